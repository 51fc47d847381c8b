// One entry of a menu list: the name it shows, an optional hover text, whether it can be
// chosen, whether it carries a check mark, and optionally the list of its own sub-menu.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace pelmo::toolkit {

class DataSourceSubMenu;

class DataItemMenu {
 public:
  // An enabled, unchecked item without tooltip or sub-menu. Without a name there is no
  // item: logs "DataItemMenu name nil" and answers null.
  static std::shared_ptr<DataItemMenu> create(const std::optional<std::string>& name);

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::optional<std::string>& tooltip() const { return tooltip_; }
  void set_tooltip(std::optional<std::string> tooltip) { tooltip_ = std::move(tooltip); }
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }
  bool checked() const { return checked_; }
  void set_checked(bool checked) { checked_ = checked; }
  const std::shared_ptr<DataSourceSubMenu>& sub_data_src() const { return sub_data_src_; }
  void set_sub_data_src(std::shared_ptr<DataSourceSubMenu> list) { sub_data_src_ = std::move(list); }

  bool is_sub_menu_parent() const { return sub_data_src_ != nullptr; }

 private:
  explicit DataItemMenu(std::string name) : name_(std::move(name)) {}

  std::string name_;
  std::optional<std::string> tooltip_;
  bool enabled_ = true;
  bool checked_ = false;
  std::shared_ptr<DataSourceSubMenu> sub_data_src_;
};

}  // namespace pelmo::toolkit
