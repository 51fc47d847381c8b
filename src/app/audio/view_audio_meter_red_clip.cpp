/*
 * Derives the lamp's background from two independent states, enabled and lit.
 */
#include "app/audio/view_audio_meter_red_clip.h"

#include "platform/ui/layer.h"

namespace pelmo::app {

ViewAudioMeterRedClip::ViewAudioMeterRedClip(ui::Rect frame) : View(frame) { refresh_color(); }

void ViewAudioMeterRedClip::set_enabled_state(bool enabled) {
  if (enabled == is_enabled_) return;
  is_enabled_ = enabled;
  set_alpha(enabled ? 1.0 : 0.6);
  refresh_color();
}

void ViewAudioMeterRedClip::set_red_clip_state(bool lit) {
  if (lit == is_red_clip_) return;
  // Recorded even while the lamp is disabled, so a clip that arrives then shows in red once the
  // lamp is enabled again.
  is_red_clip_ = lit;
  refresh_color();
}

void ViewAudioMeterRedClip::refresh_color() {
  layer().set_background_color(is_enabled_ && is_red_clip_ ? ui::Color::rgb255(245, 70, 70)
                                                           : ui::Color::rgb255(23, 29, 35));
}

}  // namespace pelmo::app
