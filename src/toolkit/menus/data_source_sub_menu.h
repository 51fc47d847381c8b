// The ordered items behind a combo box and the pop-up menu that shows them, with what
// the pop-up needs to place itself: the opening control's rectangle in its window, the
// value the control had when it opened the menu, and a tag that tells the owner which
// list a choice came from. Indexes run from 0 to get_count() - 1; an index out of range
// never fails: queries answer nothing (or false) and changes answer false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "toolkit/menus/data_item_menu.h"

namespace pelmo::toolkit {

class DataSourceSubMenu {
 public:
  DataSourceSubMenu() = default;
  static std::shared_ptr<DataSourceSubMenu> create() { return std::make_shared<DataSourceSubMenu>(); }

  // ---- filling
  // clear(), then one item per name, in order.
  void set_array_str(const std::vector<std::string>& names);
  // A new item with the name; nothing without a name.
  void add_str_to_array(const std::optional<std::string>& name);
  // A new item with the name and `list` as its sub-menu; nothing without a name.
  void add_data_source_to_array(std::shared_ptr<DataSourceSubMenu> list,
                                const std::optional<std::string>& name);
  // Appended at the end; a null item is ignored.
  void add_data_item(std::shared_ptr<DataItemMenu> item);
  void clear() { array_data_.clear(); }

  // ---- per-item changes: true when the index is in range and the change was made
  bool set_tooltip(std::optional<std::string> tooltip, std::size_t index);
  bool set_state(bool enabled, std::size_t index);
  bool set_checked_state(bool checked, std::size_t index);

  // ---- queries
  std::size_t get_count() const { return array_data_.size(); }
  std::optional<std::string> get_str_for_index(std::size_t index) const;
  std::optional<std::string> get_tooltip_for_index(std::size_t index) const;
  bool get_state_for_index(std::size_t index) const;
  std::shared_ptr<DataSourceSubMenu> get_data_src_for_index(std::size_t index) const;
  std::shared_ptr<DataItemMenu> get_data_item_for_index(std::size_t index) const;
  bool is_sub_menu_at_index(std::size_t index) const;
  // Index of the first item named exactly `name`; -1 for none or without a name.
  std::int64_t get_index_str(const std::optional<std::string>& name) const;
  // "DataSourceSubMenu : " and the item texts, one a line: the name, then " ; Inactif"
  // for a disabled item and " ; Tooltip : " and the tooltip when it has one.
  std::string description() const;

  // ---- what the pop-up reads when it opens
  const std::vector<std::shared_ptr<DataItemMenu>>& array_data() const { return array_data_; }
  std::int64_t original_value() const { return original_value_; }
  void set_original_value(std::int64_t value) { original_value_ = value; }
  std::uint64_t section_tag() const { return section_tag_; }
  void set_section_tag(std::uint64_t tag) { section_tag_ = tag; }
  ui::Rect rect_in_window() const { return rect_in_window_; }
  void set_rect_in_window(ui::Rect rect) { rect_in_window_ = rect; }

 private:
  DataItemMenu* item_at(std::size_t index) const {
    return index < array_data_.size() ? array_data_[index].get() : nullptr;
  }

  std::vector<std::shared_ptr<DataItemMenu>> array_data_;
  std::int64_t original_value_ = -1;
  std::uint64_t section_tag_ = 0;
  ui::Rect rect_in_window_{0, 0, 10, 10};
};

}  // namespace pelmo::toolkit
