// A small horizontal slider for a whole number between a minimum and a maximum, drawn
// with layers: a 74-point masked bar, a fill showing the value and a round knob. The
// view is made 85 x 11 points. Pointer changes are reported to the target-action (on a
// later turn of the loop) and to the delegate (at once); values set by code are not.
// Option-release returns it to its default value.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/layer.h"
#include "toolkit/control/control.h"

namespace pelmo::toolkit {

class ViewSliderDelegate : public virtual DelegateProtocol {
 public:
  virtual void ViewSlider_Changed(long tag, std::int64_t value) = 0;
};

// Enabled state, tag and target-action come from the control base; the disabled state
// shows as a dimmed fill.
class ViewSlider : public Control {
 public:
  // Null when a picture is missing (logged). A maximum below the minimum becomes the
  // minimum; the value starts at the default.
  static ViewSlider* create(ui::Rect frame, std::int64_t min_val, std::int64_t max_val,
                            std::int64_t default_val);

  void set_default_val(std::int64_t value);  // limited to the range, with a warning
  // Changes the range and the default together; false (logged) when max < min, or when
  // the default lies outside the new range (the range is kept then).
  bool set_default_value(std::int32_t default_val, std::int32_t min_val, std::int32_t max_val);
  void set_current_val(std::int64_t value);  // limited to the range, shown, not reported
  void set_current_val_from_percent(double fraction);
  void reset_to_default();
  std::int64_t get_value() const { return currentVal; }
  float current_val_to_percent() const;

  void set_progress_color_enable();   // fill at full opacity
  void set_progress_color_disable();  // fill at 60 %

  void set_delegate_view(ViewSliderDelegate* delegate) { delegateView = delegate; }

  // The keyboard: Tab reaches an enabled slider; with the focus, Right and Up raise its
  // value by a thirtieth of the range (at least 1), Left and Down lower it, with Shift by
  // 1; each change is reported as a pointer's is.
  bool accepts_keyboard_focus() const override { return is_enabled(); }
  std::int64_t keyboard_step(bool fine) const;

  // ---- accessibility: a slider whose value is the current value; Increase and Decrease
  // move it by the keyboard's step, a value given is set; each is reported as the user's.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::Slider; }
  std::optional<ui::AccessibleRange> accessible_range() const override;
  std::vector<ui::AccessibleAction> accessible_actions() const override;
  bool perform_accessible_action(ui::AccessibleAction action) override;
  bool set_accessible_value(double value) override;
  // While set, a screen reader reads the slider at its minimum though the knob stays where
  // it is: the volume's mute, which 0 sets, keeps the last volume in sight.
  void set_reads_minimum(bool reads_minimum);

  void refresh_slider();
  // The target-action on a later turn of the main loop, then the delegate at once.
  void perform_selector_action();

  std::int64_t minVal = 0;
  std::int64_t maxVal = 0;
  std::int64_t defaultVal = 0;
  std::int64_t currentVal = 0;
  bool reads_minimum_ = false;
  WeakDelegate<ViewSliderDelegate> delegateView;

  std::shared_ptr<ui::Layer> layerBgBar;
  std::shared_ptr<ui::Layer> layerFgBar;
  std::shared_ptr<ui::Layer> layerCircle;

 protected:
  void enabled_state_changed(bool enabled) override;
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_dragged(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;
  bool key_down(const ui::KeyEvent& event) override;

 private:
  explicit ViewSlider(ui::Rect frame);
  bool build();
};

}  // namespace pelmo::toolkit
