/*
 * Lays out and reports for a 32-bit integer spin box built on SpinBoxEval<std::int32_t>. The
 * factory creates the parts only after the bounds and the default are accepted. The layout depends
 * on the frame and the part sizes alone, so showing or hiding the pictogram moves nothing. Edits,
 * steps and resets reach the weakly held delegate through one and the same call.
 */
#include "toolkit/numbers/view_spin_box_int_eval.h"

namespace pelmo::toolkit {

std::unique_ptr<ViewSpinBoxIntEval> ViewSpinBoxIntEval::init_spinbox_int(ui::Rect frame, std::int32_t default_value,
                                                                          std::int32_t min_value,
                                                                          std::int32_t max_value) {
  std::unique_ptr<ViewSpinBoxIntEval> box(new ViewSpinBoxIntEval(frame));
  if (!box->set_default_value(default_value, min_value, max_value)) {
    log_console("Invalid default value");
    return nullptr;
  }
  box->create_parts();
  return box;
}

ViewSpinBoxIntEval::ViewSpinBoxIntEval(ui::Rect frame)
    : SpinBoxEval<std::int32_t>(frame, "ViewSpinBoxIntEval", /*eval_str_clears_multiple=*/false) {}

void ViewSpinBoxIntEval::resize_view() {
  if (!entry_value_) return;
  const double w = frame().width;
  const double h = frame().height;
  const ui::Size arrow = btn_up_->frame().size();
  const ui::Size picto = picto_err_->frame().size();

  // The 10 is two gaps of 5, one on each side of the arrows. With arrows 10 wide, a pictogram 16
  // wide and w = 150, the entry takes 114, the arrows start at 119 and the pictogram fills 134 to
  // 150.
  const double e = w - arrow.width - picto.width - 10;
  entry_value_->set_frame({0, 0, e, h});
  entry_value_->resize_view();
  const double m = round_half_away(h / 2);
  btn_up_->set_frame({e + 5, m - 2 - arrow.height, arrow.width, arrow.height});
  btn_down_->set_frame({e + 5, m + 2, arrow.width, arrow.height});
  picto_err_->set_frame({e + arrow.width + 10, round_half_away((h - picto.height) / 2), picto.width, picto.height});
  picto_err_->resize_view();
}

// No new layout is needed, as the pictogram's room is already set aside.
void ViewSpinBoxIntEval::show_picto_err(bool show) { picto_err_->set_hidden(!show); }

void ViewSpinBoxIntEval::perform_selector_action() {
  // Ending the edit first lets get_value() return what that edit stored.
  end_text_editing();
  if (auto* d = delegate_view_.get()) d->ViewSpinboxIntEval_Changed(tag_view(), get_value());
}

void ViewSpinBoxIntEval::report_reset_to_default() {
  // Unlike perform_selector_action, this leaves a running edit alone.
  if (auto* d = delegate_view_.get()) d->ViewSpinboxIntEval_Changed(tag_view(), get_value());
}

void ViewSpinBoxIntEval::log_invalid_default(std::int32_t default_value, std::int32_t min_value,
                                             std::int32_t max_value) const {
  log_refusal(class_name_, format_text("set all values : Default value invalide (%d) (Min Val : %d : MaxVal : %d)",
                                       default_value, min_value, max_value));
}

void ViewSpinBoxIntEval::enabled_state_changed(bool enabled) {
  if (!entry_value_) return;
  entry_value_->set_enabled_state(enabled);
  refresh_arrows();
}

}  // namespace pelmo::toolkit
