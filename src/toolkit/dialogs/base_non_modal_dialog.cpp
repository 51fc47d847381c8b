/*
 * Builds a reusable panel whose buttons and keys lead to one of three close methods. Each close
 * method tells the delegate, if there is one, and then takes the panel off the screen without
 * destroying it, so display_always_front() can bring it back with its buttons and fields intact.
 * resize_window() lays the button row out from arr_btn_dialog in creation order.
 */
#include "toolkit/dialogs/base_non_modal_dialog.h"

#include <algorithm>
#include <functional>

#include "platform/ui/screens.h"
#include "toolkit/dialogs/view_base_content_dialog.h"

namespace pelmo::toolkit {
namespace {


// What the keyboard does with a dialog's button: presses it as a click does, while it can
// be clicked.
std::function<void()> press_of(ViewBtnText* button) {
  // A weak reference, because the window's stored key action may outlive the button. The state is
  // read at the key press, so a disabled or hidden button ignores the key.
  ui::WeakRef<ViewBtnText> weak(button);
  return [weak] {
    ViewBtnText* b = weak.get();
    if (b && b->is_enabled() && !b->is_hidden()) b->press_from_keyboard();
  };
}

}  // namespace

// The window base takes just a size, so the centred rectangle is computed once for its size and
// again below for the position. style_mask_ merely records the bits, for instance 16 becomes 27;
// the calls in the body set the behaviour.
BaseNonModalDialog::BaseNonModalDialog(std::uint64_t width, std::uint64_t height,
                                       const std::string& title, std::uint64_t supp_flags)
    : ui::Window(ui::centred_on_main_screen({double(width), double(height)}).size(), /*flipped_content=*/true),
      style_mask_(supp_flags | kStyleTitled | kStyleClosable | kStyleResizable) {
  set_panel(true);
  set_resizable(true);
  set_close_button_enabled(false);
  set_title(title);
  style_as_dialog_content(*content_view());
  // Centred on the main screen: the monitor of the window the user works in.
  set_content_frame(ui::centred_on_main_screen({double(width), double(height)}));
}

ViewBtnText* BaseNonModalDialog::create_btn_with_name(const std::string& name) {
  auto* button = new ViewBtnText({0, 0, 100, 25}, name);
  button->set_as_rollover_btn();
  content_view()->add_subview(button);
  arr_btn_dialog.push_back(button);
  return button;
}

// Return presses the OK button; Escape (and the window manager's close) the Cancel button,
// or OK where there is no Cancel.
ViewBtnText* BaseNonModalDialog::create_ok_btn_with_name(const std::string& name) {
  ViewBtnText* button = create_btn_with_name(name);
  button->set_selector_action(&BaseNonModalDialog::call_delegate_close_ok, this);
  set_default_action(press_of(button));
  // OK takes Escape only while no Cancel exists; a Cancel created later replaces it, and one
  // created earlier keeps it.
  if (!has_cancel_button_) set_cancel_action(press_of(button));
  return button;
}

ViewBtnText* BaseNonModalDialog::create_cancel_btn_with_name(const std::string& name) {
  ViewBtnText* button = create_btn_with_name(name);
  button->set_selector_action(&BaseNonModalDialog::call_delegate_close_cancel, this);
  has_cancel_button_ = true;
  set_cancel_action(press_of(button));
  return button;
}

ViewBtnText* BaseNonModalDialog::create_abort_btn_with_name(const std::string& name) {
  ViewBtnText* button = create_btn_with_name(name);
  button->set_selector_action(&BaseNonModalDialog::call_delegate_close_abort, this);
  return button;
}

void BaseNonModalDialog::call_delegate_close_ok() {
  // The delegate is called while the panel is still up, and order_out() then runs on this same
  // object, so the delegate must not destroy the panel inside the callback.
  if (auto* d = delegateView.get()) d->BaseNonModalDialogDelegate_CloseOk(tag_dialog);
  order_out();
}

void BaseNonModalDialog::call_delegate_close_cancel() {
  if (auto* d = delegateView.get()) d->BaseNonModalDialogDelegate_CloseCancel(tag_dialog);
  order_out();
}

void BaseNonModalDialog::call_delegate_close_abort() {
  if (auto* d = delegateView.get()) d->BaseNonModalDialogDelegate_CloseAbort(tag_dialog);
  order_out();
}

void BaseNonModalDialog::display_always_front() { make_key_and_order_front(); }

void BaseNonModalDialog::resize_window() {
  const ui::Rect f = content_view()->frame();
  // x is the right edge of the next button, 10 points in from the side. In a content 400 wide,
  // buttons of 100 start at 290 and then 185, with 5 points between them.
  double x = f.width - 10;
  for (ViewBtnText* button : arr_btn_dialog) {
    const ui::Rect r = button->bounds();
    button->set_frame({x - r.width, f.height - r.height - 10, r.width, r.height});
    x -= r.width + 5;
  }
}

}  // namespace pelmo::toolkit
