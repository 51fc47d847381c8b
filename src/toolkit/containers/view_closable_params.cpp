/*
 * Builds a foldable group from five child views and keeps its fold state, leaving the arithmetic
 * of placing them to layout_closable_params. resize_view gathers the flags and the children's
 * current sizes, asks for the layout and applies it. A click on the triangle or on Reset takes
 * effect here before the delegate hears of it, so an owner that lays out again from inside the
 * report already reads the new state. Folding from code or changing a flag moves no child until
 * resize_view runs.
 */
#include "toolkit/containers/view_closable_params.h"

#include "toolkit/containers/closable_params_layout.h"

namespace pelmo::toolkit {

namespace {
constexpr unsigned kTitleLabelType = 2;
constexpr unsigned long kTriangleFolded = 0;
constexpr unsigned long kTriangleOpen = 1;
}  // namespace

ViewClosableParams::ViewClosableParams(ui::Rect frame, const std::string& title)
    : Control(frame, /*flipped=*/true) {
  set_disabled_alpha(std::nullopt);  // the title shows the state
  const double w = frame.width;

  // release() gives up the factory's ownership, because the view tree owns the button once it is
  // added below.
  ui_btn_close_ = ViewBtnImage::init_two_state_btn({0, 0, 25, 25}, "TRIANGLE_CLOSE.png",
                                                   "TRIANGLE_OPEN.png", true)
                      .release();
  ui_btn_close_->set_delegate_view(this);
  // Read as the group's title, checked while the group is open.
  ui_btn_close_->set_accessible_name(title);
  add_subview(ui_btn_close_);

  ui_title_ = new ViewLabel({0, 0, w, 25}, title, kTitleLabelType);
  add_subview(ui_title_);

  ui_btn_reset_ = new ViewBtnText({0, 0, 100, 25}, "Reset");
  ui_btn_reset_->set_as_rollover_btn();
  ui_btn_reset_->set_selector_action(&ViewClosableParams::act_btn_reset, this);
  add_subview(ui_btn_reset_);

  ui_top_line_ = new ViewBarInsertScroll({0, 0, w, 2});
  ui_top_line_->set_background_color(palette::kControlBackground);
  add_subview(ui_top_line_);

  ui_content_view_ = new ViewClosableParamsContent({0, 0, w, 0});
  add_subview(ui_content_view_);
}

void ViewClosableParams::set_close_state(bool folded) {
  if (folded == close_state_) return;
  // The triangle must turn together with the flag: ViewBtnImage_Clic later derives the fold state
  // from the button's state number.
  ui_btn_close_->set_state_num(folded ? kTriangleFolded : kTriangleOpen);
  close_state_ = folded;
}

double ViewClosableParams::get_need_height_for_width(double width) const {
  return closable_params_need_height(is_closable_, close_state_, get_content_height_for_width(width));
}

double ViewClosableParams::get_content_height_for_width(double) const { return content_need_height_; }

void ViewClosableParams::resize_view() {
  ClosableParamsLayoutInput in;
  in.width = frame().width;
  in.is_closable = is_closable_;
  in.close_state = close_state_;
  in.enable_reset_btn = enable_reset_btn_;
  in.enable_top_line = enable_top_line_;
  // Read from the button's own frame, which is left alone while the button is hidden, so its width
  // is still there when the group grows wide enough to show it again.
  in.reset_width = ui_btn_reset_->frame().width;
  in.title_height = ui_title_->frame().height;
  in.min_width_label = min_width_label_;
  in.content_height = get_content_height_for_width(in.width);
  const ClosableParamsLayout l = layout_closable_params(in);

  ui_btn_close_->set_hidden(l.triangle_hidden);
  if (!l.triangle_hidden) ui_btn_close_->set_frame(l.triangle);
  ui_btn_reset_->set_hidden(l.reset_hidden);
  if (!l.reset_hidden) {
    ui_btn_reset_->set_frame(l.reset);
    // The button lays out its inside for the frame just set, so this has to follow set_frame.
    ui_btn_reset_->resize_view();
  }
  ui_title_->set_frame(l.title);
  ui_top_line_->set_hidden(l.rule_hidden);
  if (!l.rule_hidden) ui_top_line_->set_frame(l.rule);
  if (l.content_placed) ui_content_view_->set_frame(l.content);
  ui_content_view_->set_hidden(l.content_hidden);
}

void ViewClosableParams::reset_ui() { log_console("Reset UI from parent class"); }

void ViewClosableParams::act_btn_reset() {
  // This method is public, so the flag is checked here as well as in the layout that hides the
  // button.
  if (!enable_reset_btn_) return;
  // A virtual call: the subclass restores its parameters before the owner is told.
  reset_ui();
  if (ViewClosableParamsDelegate* delegate = delegate_.get())
    delegate->ViewClosableParams_ClicReset(tag_view());
}

void ViewClosableParams::set_tooltip_to_views(const std::string& text,
                                              const std::vector<ui::View*>& views) {
  for (ui::View* view : views) {
    if (view) view->set_platform_tooltip(text);
  }
}

void ViewClosableParams::ViewBtnImage_Clic(long, std::uint64_t modifiers) {
  if (!is_closable_) return;
  // The button has already turned, so its new state is read rather than toggled: state 0 means the
  // group is now folded. This is stored before the delegate check, so the group stays in step with
  // its triangle even without an owner.
  close_state_ = ui_btn_close_->get_state_num() == kTriangleFolded;
  ViewClosableParamsDelegate* delegate = delegate_.get();
  if (!delegate) return;
  if (is_command_click(modifiers)) {
    delegate->ViewClosableParams_OpenCloseAllGroup(tag_view(), close_state_);
  } else {
    delegate->ViewClosableParams_OpenCloseGroup(tag_view(), close_state_);
  }
}

// Replaces the base's alpha change: only the title is updated, and subclasses handle the controls
// they put in the content view.
void ViewClosableParams::enabled_state_changed(bool enabled) { ui_title_->set_enabled_state(enabled); }

}  // namespace pelmo::toolkit
