#include "toolkit/menus/sub_menu_presenter.h"

#include "platform/base/log.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {

SubMenuPresenter::SubMenuPresenter() : state_(std::make_shared<State>()) {}

SubMenuPresenter::~SubMenuPresenter() = default;

ViewItemsSubMenu* SubMenuPresenter::open(ui::View* content_view, long tag,
                                         std::shared_ptr<DataSourceSubMenu> list,
                                         ViewItemsSubMenuDelegate* delegate) {
  if (ViewItemsSubMenu* previous = state_->open.get()) {
    if (previous->superview()) previous->remove_from_superview();
  }
  state_->open.reset();
  if (!list) {
    log_line("invalid obj submenu");
    return nullptr;
  }
  if (!content_view) return nullptr;
  auto* popup = new ViewItemsSubMenu(content_view->bounds(), std::move(list));
  popup->set_tag_view(tag);
  popup->set_delegate_view(delegate);
  popup->set_alpha(0);
  content_view->add_subview(popup);
  popup->fade_alpha(1, kSubMenuFadeSeconds);
  state_->open = popup;
  // The pop-up takes the keyboard while it is open; the control that had the focus from
  // the keyboard (the combo box) takes it back when it closes.
  if (ui::Window* window = content_view->host_window()) {
    if (ui::View* focused = window->keyboard_focus_view()) state_->return_focus = focused;
    window->make_first_responder(popup);
  }
  return popup;
}

void SubMenuPresenter::close(ViewItemsSubMenu* popup) {
  if (!popup) return;
  // A closing pop-up takes no further choice: a second click during the fade is ignored.
  popup->set_delegate_view(nullptr);
  if (ui::Window* window = popup->host_window()) {
    if (window->first_responder() == popup) window->clear_first_responder();
    if (ui::View* back = state_->return_focus.get()) window->give_keyboard_focus(back);
  }
  state_->return_focus.reset();
  std::weak_ptr<State> weak_state = state_;
  ui::WeakRef<ViewItemsSubMenu> weak_popup(popup);
  popup->fade_alpha(0, kSubMenuFadeSeconds, [weak_state, weak_popup](bool) {
    ViewItemsSubMenu* faded = weak_popup.get();
    if (!faded) return;
    if (faded->superview()) faded->remove_from_superview();
    if (auto state = weak_state.lock(); state && state->open.get() == faded) state->open.reset();
  });
}

}  // namespace pelmo::toolkit
