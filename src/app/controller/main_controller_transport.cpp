// Transport: the playback step, the playback clock, seeking and the in/out points.
#include "app/controller/main_controller.h"

namespace pelmo::app {

int32_t MainController::get_coeff_play() const {
  return frame_compressed_buffer_ ? frame_compressed_buffer_->get_coeff_play() : 0;
}

void MainController::set_coeff_play(int32_t) {}

void MainController::pause_video() {
  if (!frame_compressed_buffer_) return;
  frame_compressed_buffer_->stop_bg_thread_cache_frame();
  frame_compressed_buffer_->set_coeff_play(0);
  if (ui_controls) ui_controls->update_ui_with_play_coeff(0);
}

void MainController::act_play_pause() {}
void MainController::set_play_mode(uint32_t) {}
void MainController::start_timer_refresh() {}
void MainController::invalidate_timer_refresh() {}
void MainController::act_timer_refresh() {}
void MainController::refresh_ui_controls_for_current_f() {}
uint32_t MainController::get_frame_from(uint32_t frame, int64_t) { return frame; }
void MainController::seek_to_frame_by_offset(int64_t) {}
void MainController::seek_to_start() {}
void MainController::seek_to_end() {}
void MainController::seek_to_next_f() {}
void MainController::seek_to_next_10f() {}
void MainController::seek_to_next_sec() {}
void MainController::seek_to_prev_f() {}
void MainController::seek_to_prev_10f() {}
void MainController::seek_to_prev_sec() {}
uint32_t MainController::get_last_out_frame_num() const { return 0; }
void MainController::set_new_in_point(uint32_t) {}
void MainController::set_new_out_point(uint32_t) {}
void MainController::reset_in_point() {}
void MainController::reset_out_point() {}
void MainController::refresh_audio_range() {}
void MainController::act_notif_end_audio_seek() {}
void MainController::invalidate_timer_stop_after_seek() {}

void MainController::viewProgressClicProgress(std::uint32_t) {}
void MainController::viewControlsClicStart() {}
void MainController::viewControlsClicGoToIn() {}
void MainController::viewControlsClicPrevFrame() {}
void MainController::viewControlsClicPrev10Frames() {}
void MainController::viewControlsClicPrevSecond() {}
void MainController::viewControlsClicPlayReverse() {}
void MainController::viewControlsClicPlay() {}
void MainController::viewControlsClicNextFrame() {}
void MainController::viewControlsClicNext10Frames() {}
void MainController::viewControlsClicNextSecond() {}
void MainController::viewControlsClicEnd() {}
void MainController::viewControlsClicGoToOut() {}
void MainController::viewControlsClicPlayMode(std::uint32_t) {}
void MainController::viewControlsClicSetIn() {}
void MainController::viewControlsClicSetOut() {}
void MainController::viewControlsClicResetIn() {}
void MainController::viewControlsClicResetOut() {}
void MainController::viewControlsSetNewTimeFrame(std::uint32_t) {}
void MainController::viewControlsSetNewTimeFrameOffset(std::int64_t) {}
void MainController::viewControlsTimemodeChanged() {}
void MainController::ViewInOutPointDelegate_SetIn(std::int32_t) {}
void MainController::ViewInOutPointDelegate_SetOut(std::int32_t) {}

}  // namespace pelmo::app
