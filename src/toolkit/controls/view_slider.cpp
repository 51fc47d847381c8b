/*
 * Holds a whole number within a range and draws it as a fill and a knob. Pointer, keyboard and
 * accessibility input all end in set_current_val, which limits, stores, redraws and announces the
 * value, and then in perform_selector_action, which reports it. Code that sets a value stops after
 * the first step, so the owner hears of user changes alone. The positions come from slider_law,
 * which converts between pointer, fraction, value and fill width.
 */
#include "toolkit/controls/view_slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/base/log.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/window.h"
#include "toolkit/controls/slider_law.h"

namespace pelmo::toolkit {
namespace {

// The format must take exactly two %lld arguments; text beyond 255 characters is cut off.
std::string format(const char* fmt, long long a, long long b) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

}  // namespace

ViewSlider* ViewSlider::create(ui::Rect frame, std::int64_t min_val, std::int64_t max_val,
                               std::int64_t default_val) {
  auto* slider = new ViewSlider(frame);
  // The layers must exist before the first refresh_slider, so a failed build ends the creation
  // here and frees the slider.
  if (!slider->build()) {
    delete slider;
    return nullptr;
  }
  if (max_val < min_val) {
    log_line(format("Invalid max val : %lld (min : %lld)", max_val, min_val));
    max_val = min_val;
  }
  slider->minVal = min_val;
  slider->maxVal = max_val;
  // The range has to be stored first, as the default is limited against it. The value is then
  // assigned directly, so that creating a slider announces no change.
  slider->set_default_val(default_val);
  slider->currentVal = slider->defaultVal;
  slider->refresh_slider();
  return slider;
}

ViewSlider::ViewSlider(ui::Rect frame) : Control(frame) {}

bool ViewSlider::build() {
  ui::LayerTransaction quiet;
  quiet.disable_actions();

  // Both pictures are loaded before any layer is attached, so a missing one leaves the view's
  // layer as it was.
  auto mask = ui::Layer::create();
  mask->set_frame({0, 0, slider_law::kBarWidth, 6});
  if (!mask->set_contents_named("SLIDER_MASK_ALPHA.png")) {
    log_line("Can't find image slider : SLIDER_MASK_ALPHA.png");
    return false;
  }
  auto circle = ui::Layer::create();
  circle->set_frame({0, 0, 11, 11});
  if (!circle->set_contents_named("SLIDER_CIRCLE.png")) {
    log_line("Can't find image circle slider");
    return false;
  }
  layer().set_masks_to_bounds(true);

  layerBgBar = ui::Layer::create();
  layerBgBar->set_frame({6, 3, slider_law::kBarWidth, 6});
  layerBgBar->set_background_color(ui::Color::rgb255(11, 13, 16));
  layerBgBar->set_mask(mask);
  layer().add_sublayer(layerBgBar);

  layerFgBar = ui::Layer::create();
  layerFgBar->set_frame({0, 0, 0, 6});
  layerFgBar->set_background_color(ui::Color::rgb255(45, 78, 84));
  // As a sublayer of the masked bar, the fill is clipped to the same shape. Its width stays 0
  // until refresh_slider.
  layerBgBar->add_sublayer(layerFgBar);

  layerCircle = std::move(circle);
  layer().add_sublayer(layerCircle);
  return true;
}

void ViewSlider::set_default_val(std::int64_t value) {
  if (value < minVal) {
    log_line(format("Warn default val (%lld) < Min val : (%lld)", value, minVal));
    value = minVal;
  } else if (value > maxVal) {
    log_line(format("Warn default val (%lld) > Max val : (%lld)", value, maxVal));
    value = maxVal;
  }
  defaultVal = value;
}

bool ViewSlider::set_default_value(std::int32_t default_val, std::int32_t min_val,
                                   std::int32_t max_val) {
  // This test comes before any assignment, so a reversed range changes nothing.
  if (max_val < min_val) {
    log_line(format("ERREUR : ViewSlider : set all values : Min Value (%lld) doit etre "
                    "inferieure ou egale a maxvalue (%lld)",
                    min_val, max_val));
    return false;
  }
  minVal = min_val;
  maxVal = max_val;
  if (default_val < min_val || default_val > max_val) {
    log_line("ERREUR : ViewSlider : set all values : Default Value (" + std::to_string(default_val) +
             ") hors de [" + std::to_string(min_val) + ", " + std::to_string(max_val) + "]");
    return false;
  }
  defaultVal = default_val;
  // A value that still fits the new range is kept. With a value of 80, a new range of 0 to 50 and
  // default 10, it becomes 10. The default is stored first because the reset reads it.
  if (currentVal < minVal || currentVal > maxVal) reset_to_default();
  return true;
}

void ViewSlider::set_current_val(std::int64_t value) {
  if (value < minVal) {
    log_line(format("Warn val (%lld) < Min val : (%lld)", value, minVal));
    value = minVal;
  } else if (value > maxVal) {
    log_line(format("Warn val (%lld) > Max val : (%lld)", value, maxVal));
    value = maxVal;
  }
  // Compared after limiting: at a maximum of 100, setting 120 again and again redraws the slider
  // but announces no change.
  const bool changed = value != currentVal;
  currentVal = value;
  refresh_slider();
  if (changed) accessible_changed(ui::AccessibleChange::Value);
}

void ViewSlider::set_current_val_from_percent(double fraction) {
  set_current_val(slider_law::value_at_fraction(fraction, minVal, maxVal));
}

void ViewSlider::reset_to_default() { set_current_val(defaultVal); }

// Gives a fraction, not a percentage. NaN is replaced by 0, so that it never reaches the layer
// frames.
float ViewSlider::current_val_to_percent() const {
  const float p = slider_law::fraction_of(currentVal, minVal, maxVal);
  if (std::isnan(p)) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "SLider current val to percent Nan : %f ; %f : %f",
                  double(currentVal), double(minVal), double(maxVal));
    log_line(buf);
    return 0;
  }
  return p;
}

void ViewSlider::enabled_state_changed(bool enabled) {
  if (enabled)
    set_progress_color_enable();
  else
    set_progress_color_disable();
}

void ViewSlider::set_progress_color_enable() { layerFgBar->set_opacity(1.0); }
void ViewSlider::set_progress_color_disable() { layerFgBar->set_opacity(0.6); }

void ViewSlider::refresh_slider() {
  // The knob follows the pointer: no implicit animation.
  ui::LayerTransaction quiet;
  quiet.disable_actions();
  const double w = slider_law::fill_width(current_val_to_percent());
  layerFgBar->set_frame({0, 0, w, 6});
  // The bar starts at x 6 and the knob is 11 wide, so its centre stays half a point left of the
  // fill's end. With w 37 the fill ends at 43 and the knob spans 37 to 48. At the full 74 it ends
  // at 85, the width the view is made for.
  layerCircle->set_frame({w, 0, 11, 11});
}

// Reads currentVal for the delegate, so the new value must be stored before this call.
void ViewSlider::perform_selector_action() {
  Control::perform_selector_action();
  if (auto* d = delegateView.get()) d->ViewSlider_Changed(tag_view(), currentVal);
}

// A press changes nothing yet; the value moves on a drag or at the release.
bool ViewSlider::mouse_down(const ui::MouseEvent&) { return true; }

bool ViewSlider::mouse_dragged(const ui::MouseEvent& event) {
  if (!is_enabled()) return true;
  set_current_val_from_percent(slider_law::fraction_at(event.location.x));
  refresh_slider();
  perform_selector_action();
  return true;
}

bool ViewSlider::mouse_up(const ui::MouseEvent& event) {
  if (!is_enabled()) return true;
  // The release sets the value as well, so a click without a drag works. It reports even when the
  // value is unchanged.
  if (event.modifiers & ui::kModOption)
    reset_to_default();
  else
    set_current_val_from_percent(slider_law::fraction_at(event.location.x));
  refresh_slider();
  perform_selector_action();
  return true;
}

std::int64_t ViewSlider::keyboard_step(bool fine) const {
  if (fine) return 1;
  // A range of 0 to 100 gives 3.33, rounded to 3. For 0 to 10 the result rounds to 0, and the
  // lower limit of 1 keeps the keys working.
  return std::max<std::int64_t>(1, std::llround(double(maxVal - minVal) / 30.0));
}

std::optional<ui::AccessibleRange> ViewSlider::accessible_range() const {
  const std::int64_t read = reads_minimum_ ? minVal : currentVal;
  return ui::AccessibleRange{double(minVal), double(maxVal), double(read), double(keyboard_step(false))};
}

void ViewSlider::set_reads_minimum(bool reads_minimum) {
  if (reads_minimum == reads_minimum_) return;
  reads_minimum_ = reads_minimum;
  accessible_changed(ui::AccessibleChange::Value);
}

std::vector<ui::AccessibleAction> ViewSlider::accessible_actions() const {
  return {ui::AccessibleAction::Increase, ui::AccessibleAction::Decrease};
}

bool ViewSlider::perform_accessible_action(ui::AccessibleAction action) {
  // The step may overshoot, as set_accessible_value limits it: 98 + 3 ends at 100.
  if (action == ui::AccessibleAction::Increase) return set_accessible_value(double(currentVal + keyboard_step(false)));
  if (action == ui::AccessibleAction::Decrease) return set_accessible_value(double(currentVal - keyboard_step(false)));
  return false;
}

bool ViewSlider::set_accessible_value(double value) {
  if (!is_enabled()) return false;
  const std::int64_t v = std::clamp(std::int64_t(std::llround(value)), minVal, maxVal);
  // A value already in place counts as success but is not reported; false means the slider is
  // disabled.
  if (v != currentVal) {
    set_current_val(v);
    perform_selector_action();
  }
  return true;
}

// With the focus, the slider takes its keys as a slider does: the arrows step (Shift: by
// one), Page Up and Page Down by four steps, Home and End go to the ends.
bool ViewSlider::key_down(const ui::KeyEvent& event) {
  namespace key = ui::key;
  const ui::Window* w = host_window();
  // Without the focus, or with Command, Option or Control held, the key belongs to the base class.
  // Shift is let through because it selects the fine step.
  if (!w || w->keyboard_focus_view() != this || (event.modifiers & (ui::kModCommand | ui::kModOption | ui::kModControl)))
    return Control::key_down(event);
  const std::int64_t step = keyboard_step((event.modifiers & ui::kModShift) != 0);
  // Pages build on the coarse step even with Shift: 12 for a range of 0 to 100.
  const std::int64_t page = 4 * keyboard_step(false);
  std::int64_t value = currentVal;
  switch (event.key_code) {
    case key::kRight:
    case key::kUp: value += step; break;
    case key::kLeft:
    case key::kDown: value -= step; break;
    case key::kPageUp: value += page; break;
    case key::kPageDown: value -= page; break;
    case key::kHome: value = minVal; break;
    case key::kEnd: value = maxVal; break;
    default: return Control::key_down(event);
  }
  // Tested after the switch, so a disabled slider swallows its own keys and still passes on the
  // others.
  if (!is_enabled()) return true;
  value = std::clamp(value, minVal, maxVal);
  // At an end of the range the key is consumed without a report.
  if (value == currentVal) return true;
  set_current_val(value);
  perform_selector_action();
  return true;
}

}  // namespace pelmo::toolkit
