// The owner's side of a combo box's pop-up menu, which every owner of combo boxes (a
// dialog or a panel) repeats: on the combo box's click it lays a pop-up menu over its
// window's content view and fades it in over 0.1 s; once the pop-up reports a choice or
// a cancel, the owner sets the value (its own business) and has the pop-up faded out
// over 0.1 s and removed. At most one pop-up is open per owner: opening another removes
// the previous one at once, without fade.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/view.h"
#include "platform/ui/weak_ref.h"
#include "toolkit/menus/view_items_sub_menu.h"

namespace pelmo::toolkit {

inline constexpr double kSubMenuFadeSeconds = 0.1;

class SubMenuPresenter {
 public:
  SubMenuPresenter();
  ~SubMenuPresenter();
  SubMenuPresenter(const SubMenuPresenter&) = delete;
  SubMenuPresenter& operator=(const SubMenuPresenter&) = delete;

  // Opens a pop-up for `list` over `content_view`, tagged `tag` (the combo box's tag),
  // reporting to `delegate`, and answers it. Without a list: logs "invalid obj submenu",
  // forgets the open pop-up and answers null.
  ViewItemsSubMenu* open(ui::View* content_view, long tag,
                         std::shared_ptr<DataSourceSubMenu> list, ViewItemsSubMenuDelegate* delegate);
  // Fades `popup` out and removes it once the fade ends; it ignores clicks meanwhile.
  void close(ViewItemsSubMenu* popup);

  // The open pop-up (also while it fades out), or null.
  ViewItemsSubMenu* ui_tmp_view_items_submenu() const { return state_->open.get(); }

 private:
  struct State {
    ui::WeakRef<ViewItemsSubMenu> open;
    ui::WeakRef<ui::View> return_focus;
  };
  std::shared_ptr<State> state_;
};

}  // namespace pelmo::toolkit
