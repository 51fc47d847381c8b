// ViewSpinBoxFloatEval: a single-precision value between a minimum and a maximum, typed as
// an arithmetic expression (kept, so the user finds the same text when editing again) or
// stepped with the arrows. The error pictogram takes room only while it is shown; a frame
// too narrow hides the arrows, then the pictogram.
//
//   auto box = ViewSpinBoxFloatEval::init_spinbox_float({0, 0, 150, 25}, 1, 0.0001f, 1e10f);
//   box->set_delegate_view(this);
//   parent->add_subview(box.release());
#pragma once

#include <memory>

#include "toolkit/numbers/spin_box_eval.h"

namespace pelmo::toolkit {

class ViewSpinboxFloatEvalDelegate : public virtual DelegateProtocol {
 public:
  // The value was edited or stepped (also when a step was refused at a bound).
  virtual void ViewSpinboxFloatEval_Changed(long tag_view, float val) = 0;
  // The user reset the value with Option-click.
  virtual void ViewSpinboxFloatEval_ValueResetToDefault(long tag_view) = 0;
};

class ViewSpinBoxFloatEval : public SpinBoxEval<float> {
 public:
  // Null, after "Invalid default values", when the bounds or the default are refused.
  static std::unique_ptr<ViewSpinBoxFloatEval> init_spinbox_float(ui::Rect frame, float default_value,
                                                                  float min_value, float max_value);

  void set_delegate_view(ViewSpinboxFloatEvalDelegate* delegate) { delegate_view_ = delegate; }
  ViewSpinboxFloatEvalDelegate* delegate_view() const { return delegate_view_.get(); }

  // Whether the pictogram is shown and room is made for it.
  bool need_display_picto_err() const { return need_display_picto_err_; }
  // Stores the state; true when it changed.
  bool _set_new_need_show_picto_state(bool show);

  // Entry, arrows and pictogram for the frame: the entry takes what the arrows (and the
  // shown pictogram) leave; below 40 points the arrows go, then the pictogram.
  void resize_view() override;

 protected:
  void perform_selector_action() override;
  void report_reset_to_default() override;
  void show_picto_err(bool show) override;
  void log_invalid_default(float default_value, float min_value, float max_value) const override;
  // Enabled: white text; disabled: the edit ends and the text turns grey. The arrows follow.
  void enabled_state_changed(bool enabled) override;

 private:
  explicit ViewSpinBoxFloatEval(ui::Rect frame);

  WeakDelegate<ViewSpinboxFloatEvalDelegate> delegate_view_;
  bool need_display_picto_err_ = false;
};

}  // namespace pelmo::toolkit
