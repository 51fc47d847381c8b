// The toolkit's pop-up menu. Its owner lays it over the whole content view of a window
// (so its coordinates are the window's, y up) when a combo box asks for its choices. It
// shows one line per item of a list in a column on the combo box, the current value's
// line exactly over it, highlights the line under the pointer, opens one level of
// sub-menus to the right of a parent line, and tells its delegate which item was clicked
// or that the click fell outside every line that can be chosen. It never removes itself:
// its owner does, after either report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/view.h"
#include "toolkit/control/weak_delegate.h"
#include "toolkit/menus/data_source_sub_menu.h"
#include "toolkit/menus/view_item_menu.h"

namespace pelmo::toolkit {

class ViewItemsSubMenu;

class ViewItemsSubMenuDelegate : public virtual DelegateProtocol {
 public:
  virtual ~ViewItemsSubMenuDelegate() = default;
  // The item at `index` of the list tagged `data_src_tag` was chosen.
  virtual void viewItemsSubMenuClose(ViewItemsSubMenu* view, std::size_t index,
                                     std::uint64_t data_src_tag) = 0;
  // The click chose nothing.
  virtual void viewItemsSubMenuCancel(ViewItemsSubMenu* view) = 0;
};

class ViewItemsSubMenu : public ui::View {
 public:
  // `frame`: the bounds of the owner window's content view. The list is read once, here.
  ViewItemsSubMenu(ui::Rect frame, std::shared_ptr<DataSourceSubMenu> data);

  ViewItemsSubMenuDelegate* delegate_view() const { return delegate_.get(); }
  void set_delegate_view(ViewItemsSubMenuDelegate* delegate) { delegate_ = delegate; }
  // The owner's number for the pop-up: the tag of the combo box that opened it.
  long tag_view() const { return tag_view_; }
  void set_tag_view(long tag) { tag_view_ = tag; }
  // An object of the owner kept with the pop-up; the pop-up never reads it.
  const std::shared_ptr<void>& src_obj() const { return src_obj_; }
  void set_src_obj(std::shared_ptr<void> object) { src_obj_ = std::move(object); }
  const std::shared_ptr<DataSourceSubMenu>& data() const { return data_; }
  // Each line of the top list followed by the lines of its sub-menu.
  const std::vector<ViewItemMenu*>& array_view_line() const { return lines_; }

  // Shows the sub-menu of a parent line and hides every other; a root line without
  // sub-menu hides them all; any other sub-menu line changes nothing.
  void refresh_view_sub_menu(ViewItemMenu* line);
  // Highlights the line numbered `uid`; 0 does nothing.
  void set_selected_state_for_uid(std::size_t uid);
  // Chooses a line as a click on it does (a line that cannot be chosen does nothing).
  void choose_line(ViewItemMenu* line);

  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::List; }

 protected:
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;
  bool mouse_moved(const ui::MouseEvent& event) override;
  // The keyboard while the pop-up is open (it is first responder): Up and Down move the
  // highlight over the lines that can be chosen (a parent line shows its sub-menu), Return,
  // Enter or Space choose the highlighted line (or enter a sub-menu), Escape chooses
  // nothing. Every other key is kept from the window.
  bool key_down(const ui::KeyEvent& event) override;

 private:
  WeakDelegate<ViewItemsSubMenuDelegate> delegate_;
  long tag_view_ = 0;
  std::shared_ptr<void> src_obj_;
  std::shared_ptr<DataSourceSubMenu> data_;
  std::vector<ViewItemMenu*> lines_;  // owned by the view tree
};

}  // namespace pelmo::toolkit
