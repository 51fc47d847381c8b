// ViewSpinBoxIntEval: the signed 32-bit twin of ViewSpinBoxFloatEval. The typed expression's
// result is rounded half away from zero; the layout always keeps the pictogram's room, and
// Option-click reports the default through the ordinary change report.
//
//   auto box = ViewSpinBoxIntEval::init_spinbox_int({0, 0, 150, 25}, 1920, 4, 65535);
//   box->set_delegate_view(this);
//   parent->add_subview(box.release());
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/numbers/spin_box_eval.h"

namespace pelmo::toolkit {

class ViewSpinboxIntEvalDelegate : public virtual DelegateProtocol {
 public:
  // The value was edited, stepped (also when a step was refused at a bound) or reset.
  virtual void ViewSpinboxIntEval_Changed(long tag_view, std::int32_t val) = 0;
};

class ViewSpinBoxIntEval : public SpinBoxEval<std::int32_t> {
 public:
  // Null, after "Invalid default value", when the bounds or the default are refused.
  static std::unique_ptr<ViewSpinBoxIntEval> init_spinbox_int(ui::Rect frame, std::int32_t default_value,
                                                              std::int32_t min_value, std::int32_t max_value);

  void set_delegate_view(ViewSpinboxIntEvalDelegate* delegate) { delegate_view_ = delegate; }
  ViewSpinboxIntEvalDelegate* delegate_view() const { return delegate_view_.get(); }

  // Entry, arrows and pictogram for the frame; the pictogram's room is kept while it is
  // hidden, and nothing is hidden for lack of width.
  void resize_view() override;

 protected:
  void perform_selector_action() override;
  void report_reset_to_default() override;
  void show_picto_err(bool show) override;
  void log_invalid_default(std::int32_t default_value, std::int32_t min_value,
                           std::int32_t max_value) const override;
  // The entry is dimmed and ignores clicks while disabled; the arrows follow.
  void enabled_state_changed(bool enabled) override;

 private:
  explicit ViewSpinBoxIntEval(ui::Rect frame);

  WeakDelegate<ViewSpinboxIntEvalDelegate> delegate_view_;
};

}  // namespace pelmo::toolkit
