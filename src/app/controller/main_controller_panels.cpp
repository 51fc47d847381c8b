// The floating audio panels of the main window. The meters and mapping panels are built
// elsewhere; until they are, the controller keeps two hidden panels with their geometry,
// so placement, restoring and saving work as they will with the real ones.
#include "app/controller/main_controller.h"
#include "app/shell/window_layout.h"

namespace pelmo::app {

void MainController::create_audio_panels(ui::Size screen, const ui::Rect& window_frame) {
  panel_audio_meter_ = std::make_unique<ui::Window>(ui::Size{144, 500});
  panel_audio_meter_->set_panel(true);
  panel_audio_meter_->set_title("Audio Meters");
  panel_audio_meter_->set_frame(initial_meters_panel_frame(screen, window_frame));
  panel_audio_meter_->set_delegate(this);
  panel_audio_mapping_ = std::make_unique<ui::Window>(ui::Size{600, 400});
  panel_audio_mapping_->set_panel(true);
  panel_audio_mapping_->set_title("Audio Mapping");
  panel_audio_mapping_->set_delegate(this);
}

void MainController::give_tracks_to_mapping_panel() {
  // The mapping panel takes the layout and the track set here once it exists.
}

}  // namespace pelmo::app
