// The press animations of the buttons: the button's layer shrinks to 90 % about its
// centre and comes back, under the animation key "transform". The layer's own scale is
// never changed, so the button always ends at its normal size.
#pragma once

#include "platform/ui/layer.h"

namespace pelmo::toolkit {

inline constexpr const char* kPressAnimationKey = "transform";
inline constexpr double kPressScale = 0.9;

// A click: down to 90 % and back in 0.15 s.
inline ui::LayerAnimation press_click_animation() {
  ui::LayerAnimation a;
  a.property = ui::LayerProperty::Scale;
  a.values = {1.0, kPressScale, 1.0};
  a.key_times = {0.0, 0.5, 1.0};
  a.duration = 0.15;
  return a;
}

// A press that is held: down to 90 % in 0.075 s, staying there until replaced.
inline ui::LayerAnimation press_hold_animation() {
  ui::LayerAnimation a;
  a.property = ui::LayerProperty::Scale;
  a.values = {1.0, kPressScale};
  a.duration = 0.075;
  a.hold_at_end = true;
  return a;
}

// The release of a held press: back to the normal size in 0.075 s.
inline ui::LayerAnimation press_release_animation() {
  ui::LayerAnimation a;
  a.property = ui::LayerProperty::Scale;
  a.values = {kPressScale, 1.0};
  a.duration = 0.075;
  return a;
}

}  // namespace pelmo::toolkit
