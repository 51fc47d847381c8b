// Audio output control: the sound chain rebuilt after every change of sources or layout,
// and the sound started at the current frame and stopped.
#include "app/controller/main_controller.h"

namespace pelmo::app {

void MainController::rebuild_audio_processing() {}
void MainController::audio_monitor_start(bool) {}
void MainController::audio_monitor_pause() {}

}  // namespace pelmo::app
