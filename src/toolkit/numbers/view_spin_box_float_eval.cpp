/*
 * Lays out, reports for and enables or disables a float spin box whose value handling comes from
 * SpinBoxEval<float>. The factory has the bounds and the default accepted before it creates the
 * parts, and the layout does nothing until the entry exists. need_display_picto_err_ ties the
 * error state to the layout: a change of it moves the entry, the arrows and the pictogram
 * together. Changes and resets go to a weakly held delegate, if there is one.
 */
#include "toolkit/numbers/view_spin_box_float_eval.h"

namespace pelmo::toolkit {

namespace {
constexpr double kMinEntryWidth = 40;
constexpr double kGap = 5;
}  // namespace

std::unique_ptr<ViewSpinBoxFloatEval> ViewSpinBoxFloatEval::init_spinbox_float(ui::Rect frame, float default_value,
                                                                                float min_value, float max_value) {
  std::unique_ptr<ViewSpinBoxFloatEval> box(new ViewSpinBoxFloatEval(frame));
  if (!box->set_default_value(default_value, min_value, max_value)) {
    log_console("Invalid default values");
    return nullptr;
  }
  box->create_parts();
  return box;
}

ViewSpinBoxFloatEval::ViewSpinBoxFloatEval(ui::Rect frame)
    : SpinBoxEval<float>(frame, "ViewSpinBoxFloatEval", /*eval_str_clears_multiple=*/true) {}

bool ViewSpinBoxFloatEval::_set_new_need_show_picto_state(bool show) {
  if (show == need_display_picto_err_) return false;
  need_display_picto_err_ = show;
  return true;
}

void ViewSpinBoxFloatEval::show_picto_err(bool show) {
  if (_set_new_need_show_picto_state(show)) resize_view();
}

void ViewSpinBoxFloatEval::resize_view() {
  if (!entry_value_) return;
  const double w = frame().width;
  const double h = frame().height;
  const ui::Size arrow = btn_up_->frame().size();
  const ui::Size picto = picto_err_->frame().size();

  // With arrows 10 wide, a shown pictogram 16 wide and w = 62, ew is 62 - 15 - 21 = 26, so the
  // arrows go and ew2 is 41, which fits. At w = 60, ew2 is 39, so the pictogram goes too and the
  // entry takes all 60.
  double ew = w - arrow.width - kGap;
  if (need_display_picto_err_) ew -= picto.width + kGap;
  const bool arrows_hidden = ew < kMinEntryWidth;
  const double ew2 = arrows_hidden ? ew + arrow.width + kGap : ew;
  const bool too_narrow = ew2 < kMinEntryWidth;
  const double e = too_narrow ? w : ew2;

  entry_value_->set_frame({0, 0, e, h});
  entry_value_->resize_view();
  const double m = round_half_away(h / 2);
  btn_up_->set_frame({e + kGap, m - 2 - arrow.height, arrow.width, arrow.height});
  btn_down_->set_frame({e + kGap, m + 2, arrow.width, arrow.height});
  btn_up_->set_hidden(arrows_hidden);
  btn_down_->set_hidden(arrows_hidden);

  const double px = arrows_hidden ? e + kGap : e + kGap + arrow.width + kGap;
  picto_err_->set_frame({px, round_half_away((h - picto.height) / 2), picto.width, picto.height});
  picto_err_->resize_view();
  picto_err_->set_hidden(too_narrow || !need_display_picto_err_);
}

void ViewSpinBoxFloatEval::perform_selector_action() {
  // The edit ends before get_value() is read, so the report carries whatever ending the edit has
  // stored.
  end_text_editing();
  if (auto* d = delegate_view_.get()) d->ViewSpinboxFloatEval_Changed(tag_view(), get_value());
}

void ViewSpinBoxFloatEval::report_reset_to_default() {
  if (auto* d = delegate_view_.get()) d->ViewSpinboxFloatEval_ValueResetToDefault(tag_view());
}

void ViewSpinBoxFloatEval::log_invalid_default(float default_value, float min_value, float max_value) const {
  const double d = default_value, lo = min_value, hi = max_value;
  // A NaN default fails both comparisons, so only the summary below is written for it.
  if (default_value < min_value) log_console(format_text("default value %f ! >= min (%f)", d, lo));
  if (default_value > max_value) log_console(format_text("default value (%f) ! <= max (%f)", d, hi));
  log_refusal(class_name_,
              format_text("set all values : Default value invalide (%f) (Min Val : %f : MaxVal : %f)", d, lo, hi));
}

void ViewSpinBoxFloatEval::enabled_state_changed(bool enabled) {
  if (!entry_value_) return;
  // Enabling restores the colour only; it does not make the entry editable again.
  if (enabled) {
    entry_value_->set_color_enable();
  } else {
    entry_value_->disable_text_edition();
    entry_value_->set_color_disable();
  }
  refresh_arrows();
}

}  // namespace pelmo::toolkit
