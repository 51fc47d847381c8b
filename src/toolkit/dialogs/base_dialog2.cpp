/*
 * Each creation method adds a button to the content view and wires it to a close method or to the
 * tag callback; all but create_btn_with_name() also record it in one of two groups.
 * resize_window() places the groups in creation order, so it has to run after buttons are added or
 * their widths change. Return and Escape press the buttons themselves, so an overridden close
 * method runs for keys as well as clicks. The base close methods finish in end_sheet() with their
 * response code.
 */
#include "toolkit/dialogs/base_dialog2.h"

#include <functional>

#include "platform/base/log.h"
#include "platform/ui/layer.h"
#include "toolkit/dialogs/view_base_content_dialog.h"

namespace pelmo::toolkit {
namespace {

constexpr double kEdge = 10;
constexpr double kGap = 5;
constexpr double kButtonRow = 35;

void set_button_width(ViewBtnText* button, std::uint64_t w) {
  const ui::Rect f = button->frame();
  button->set_frame({f.x, f.y, double(w), f.height});
  button->resize_view();
}


// What the keyboard does with a dialog's button: presses it as a click does, while it can
// be clicked.
std::function<void()> press_of(ViewBtnText* button) {
  // The window keeps the returned action, possibly longer than the button lives, so it holds a
  // weak reference. Enabled and hidden are tested at the key press, so later changes to the button
  // count.
  ui::WeakRef<ViewBtnText> weak(button);
  return [weak] {
    ViewBtnText* b = weak.get();
    if (b && b->is_enabled() && !b->is_hidden()) b->press_from_keyboard();
  };
}

}  // namespace

BaseDialog2::BaseDialog2(std::uint64_t w, std::uint64_t h)
    : ui::Window({double(w), double(h)}, /*flipped_content=*/true), height(h), width(w) {
  set_resizable(false);
  set_close_button_enabled(false);
  style_as_dialog_content(*content_view());
  // Made smaller to fit a small screen (set_content_min_layout_size): laid out again.
  set_resize_handler([this] { resize_window(); });
}

BaseDialog2::~BaseDialog2() = default;

ViewBtnText* BaseDialog2::create_btn_with_name(const std::string& name) {
  auto* button = new ViewBtnText({0, 0, 100, 25}, name);
  button->set_as_rollover_btn();
  content_view()->add_subview(button);
  return button;
}

ViewBtnText* BaseDialog2::create_default_btn_with_name(const std::string& name) {
  ViewBtnText* button = create_btn_with_name(name);
  arr_btn_dialog.push_back(button);
  return button;
}

// Return presses the OK button; Escape (and the window manager's close) the Cancel button,
// or OK where there is no Cancel (a dialog that only closes).
ViewBtnText* BaseDialog2::create_ok_btn_with_name(const std::string& name) {
  ViewBtnText* button = create_default_btn_with_name(name);
  button->set_selector_action(&BaseDialog2::close_dialog_ok, this);
  set_default_action(press_of(button));
  // The flag makes the creation order irrelevant: with OK first, Cancel later takes Escape over;
  // with Cancel first, OK leaves Escape alone.
  if (!has_cancel_button_) set_cancel_action(press_of(button));
  return button;
}

ViewBtnText* BaseDialog2::create_cancel_btn_with_name(const std::string& name) {
  ViewBtnText* button = create_default_btn_with_name(name);
  button->set_selector_action(&BaseDialog2::close_dialog_cancel, this);
  has_cancel_button_ = true;
  set_cancel_action(press_of(button));
  return button;
}

ViewBtnText* BaseDialog2::create_abort_btn_with_name(const std::string& name) {
  ViewBtnText* button = create_default_btn_with_name(name);
  button->set_selector_action(&BaseDialog2::close_dialog_abort, this);
  return button;
}

// A click on this button doesn't end the sheet. It arrives in the same callback as the left-hand
// buttons, so tags must differ across both groups for an override to tell them apart.
ViewBtnText* BaseDialog2::create_bottom_right_btn_with_name(const std::string& name,
                                                            std::uint64_t tag) {
  ViewBtnText* button = create_default_btn_with_name(name);
  button->set_tag_view(static_cast<long>(tag));
  button->set_delegate_view(this);
  return button;
}

ViewBtnText* BaseDialog2::create_bottom_left_btn_with_name(const std::string& name,
                                                           std::uint64_t tag) {
  ViewBtnText* button = create_btn_with_name(name);
  arr_btn_dialog_bottom_left.push_back(button);
  button->set_tag_view(static_cast<long>(tag));
  button->set_delegate_view(this);
  return button;
}

void BaseDialog2::ViewBtnText_Clic(long tag, std::uint64_t) {
  // The tag returns to the unsigned type it was given as; the modifier keys are dropped, so an
  // override can't see them.
  act_btn_bottom_left_btn(static_cast<std::uint64_t>(tag));
}

// Empty rather than pure, so dialogs without tagged buttons needn't override it.
void BaseDialog2::act_btn_bottom_left_btn(std::uint64_t) {}

void BaseDialog2::close_dialog_ok() { end_sheet(ui::kResponseOk); }
void BaseDialog2::close_dialog_cancel() { end_sheet(ui::kResponseCancel); }
void BaseDialog2::close_dialog_abort() { end_sheet(ui::kResponseAbort); }

void BaseDialog2::resize_window() {
  const ui::Rect b = content_view()->bounds();
  // x is the right edge of the next button. In a content 500 wide with two buttons of 100, the
  // first goes to 490 - 100 = 390 and the second to 385 - 100 = 285, leaving x at 280.
  double x = b.width - kEdge;
  const double bottom = b.height - kEdge;
  for (ViewBtnText* button : arr_btn_dialog) {
    const ui::Rect r = button->bounds();
    button->set_frame({x - r.width, bottom - r.height, r.width, r.height});
    x -= r.width + kGap;
  }
  if (arr_btn_dialog_bottom_left.empty()) return;
  // A left-hand button shows only while it ends more than 10 points before the
  // right-hand group (more than 20 points from the right edge without one); hidden
  // buttons keep their place in the row.
  const double limit = x - kEdge;
  double left = kEdge;
  for (ViewBtnText* button : arr_btn_dialog_bottom_left) {
    const ui::Rect r = button->bounds();
    button->set_frame({left, bottom - r.height, r.width, r.height});
    // With x left at 280 the limit is 270: left-hand buttons of 100 end at 110, 215 and 320, so
    // the third is hidden. Every layout sets this state anew, overwriting a hidden state the
    // caller gave a left-hand button.
    button->set_hidden(limit <= left + r.width || r.width < 1);
    left += r.width + kGap;
  }
}

double BaseDialog2::get_height_without_btns() const {
  const double h = content_view()->frame().height;
  // 35 matches a button of the default height 25 plus the 10-point edge: a content 125 high leaves
  // 90. Buttons of another height don't change the figure.
  if (!arr_btn_dialog.empty() || !arr_btn_dialog_bottom_left.empty()) return h - kButtonRow;
  return h;
}

void BaseDialog2::set_height(std::uint64_t value) {
  ui::Rect f = frame();
  f.height = double(value);
  set_frame(f);
}

void BaseDialog2::set_width_right_btn(std::uint64_t index, std::uint64_t w) {
  // The index follows creation order, so 0 is the rightmost button. The test also covers an empty
  // group.
  if (index >= arr_btn_dialog.size()) {
    log_line("Invalid index btn right to resize");
    return;
  }
  set_button_width(arr_btn_dialog[index], w);
}

void BaseDialog2::set_width_left_btn(std::uint64_t index, std::uint64_t w) {
  if (index >= arr_btn_dialog_bottom_left.size()) {
    log_line("Invalid index btn left to resize");
    return;
  }
  set_button_width(arr_btn_dialog_bottom_left[index], w);
}

void BaseDialog2::set_dialog_bg_color(ui::Color color) {
  // Replaces the background the constructor set through style_as_dialog_content().
  content_view()->layer().set_background_color(color);
}

void BaseDialog2::set_tooltip(const std::string& text, const std::vector<ui::View*>& views) {
  for (ui::View* view : views)
    if (view) view->set_platform_tooltip(text);
}

}  // namespace pelmo::toolkit
