// One line of a pop-up menu: the item's name centred, a triangle on the right of a line
// that opens a sub-menu, a check mark on the left of a checked item. Lines are numbered
// within their pop-up (uid from 1); a sub-menu line knows its parent's uid, a parent line
// the uids of its sub-menu lines. The pop-up handles the pointer: a line only draws and,
// while its item has a hover text, posts it ("setTooltipNotifSubMenuLabel") when the
// pointer enters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/control/control.h"
#include "toolkit/menus/data_item_menu.h"

namespace pelmo::toolkit {

inline constexpr double kSubMenuMarkSize = 21;

class ViewItemMenu : public Control {
 public:
  ViewItemMenu(ui::Rect frame, const DataItemMenu& item);

  std::size_t uid() const { return uid_; }
  void set_uid(std::size_t uid) { uid_ = uid; }
  bool is_sub_menu_parent() const { return is_sub_menu_parent_; }
  std::uint64_t section() const { return section_; }
  void set_section(std::uint64_t section) { section_ = section; }
  std::size_t index() const { return index_; }
  void set_index(std::size_t index) { index_ = index; }
  std::size_t parent_uid() const { return parent_uid_; }
  void set_parent_uid(std::size_t uid) { parent_uid_ = uid; }
  const std::vector<std::size_t>& array_childs_uid() const { return array_childs_uid_; }
  void add_child_uid(std::size_t uid) { array_childs_uid_.push_back(uid); }

  const std::string& text() const { return name_; }
  bool shows_check_mark() const { return checked_; }
  bool is_selected() const { return selected_; }

  // disable(): the text fades (alpha 0.6) and the line can no longer be chosen or
  // highlighted.
  void set_selected();
  void set_unselected();
  bool is_root_item() const { return parent_uid_ == 0; }
  bool is_uid_in_array(const std::vector<std::size_t>& uids) const;

  // ---- accessibility: an item of a list, named by its text, selected while highlighted;
  // Press chooses it in its pop-up.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::ListItem; }
  std::string accessible_name() const override { return name_; }
  bool accessible_selected() const override { return selected_; }
  std::optional<bool> accessible_checked() const override;
  std::vector<ui::AccessibleAction> accessible_actions() const override { return {ui::AccessibleAction::Press}; }
  bool perform_accessible_action(ui::AccessibleAction action) override;

 protected:
  void draw(ui::DrawContext& context) override;
  void mouse_exited(const ui::MouseEvent& event) override;
  void enabled_state_changed(bool enabled) override;

 private:
  std::size_t uid_ = 0;
  bool is_sub_menu_parent_ = false;
  std::uint64_t section_ = 0;
  std::size_t index_ = 0;
  std::size_t parent_uid_ = 0;
  std::vector<std::size_t> array_childs_uid_;
  std::string name_;
  bool checked_ = false;
  bool selected_ = false;
};

}  // namespace pelmo::toolkit
