// The floating audio panels of the main window: the peak meters and the channel mapping.
// Both start hidden, placed on the main screen; the meters panel is missing when its GPU
// drawing cannot be made.
#include "app/controller/main_controller.h"
#include "app/shell/window_layout.h"

namespace pelmo::app {

void MainController::create_audio_panels(const ui::Rect& screen, const ui::Rect& window_frame) {
  panel_audio_meter_ = PanelAudioMeter::init_panel();
  if (panel_audio_meter_) {
    panel_audio_meter_->set_title("Audio Meters");
    panel_audio_meter_->set_frame(initial_meters_panel_frame(screen, window_frame));
    panel_audio_meter_->set_delegate(this);
  }
  panel_audio_mapping_ = PanelAudioMapping::init_panel();
  panel_audio_mapping_->set_title("Audio Mapping");
  // On the main screen from the start: a saved place no present screen holds is not taken.
  panel_audio_mapping_->set_content_frame(
      initial_mapping_panel_content_frame(screen, panel_audio_mapping_->content_frame().size()));
  panel_audio_mapping_->set_delegate(this);
  panel_audio_mapping_->set_delegate_view(this);
}

void MainController::give_tracks_to_mapping_panel() {
  if (!panel_audio_mapping_ || !all_audio_src_tracks_) return;
  if (settings_) panel_audio_mapping_->set_allow_hide_embed_audio_tracks(settings_->allow_hide_embed_audio_tracks());
  panel_audio_mapping_->set_all_audio_tracks(*all_audio_src_tracks_);
}

}  // namespace pelmo::app
