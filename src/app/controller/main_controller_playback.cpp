// The picture of the main window: the paused frame, the in/out strip, drawing.
#include <filesystem>
#include <optional>
#include <string>

#include "app/controller/main_controller.h"
#include "platform/base/delayed_main_call.h"
#include "platform/base/main_queue.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {

void MainController::refresh_pause_frame(uint32_t frame) {
  if (!file_play_obj_ || !frame_compressed_buffer_) return;
  if (!file_play_obj_->is_frame_valid(frame)) {
    toolkit::log_console(toolkit::format_text("Refresh pause frame : invalid frame request : %u", frame));
    return;
  }
  // Nothing of a movie whose file changed can be read any more: the picture and the
  // position stay as they are (the message was given when the change was found).
  if (file_play_obj_->file_changed_on_disk()) return;
  // The renderer gets the pause frame whether or not it could be read: a failed read marks
  // it corrupt, and the renderer then shows its corrupt-frame picture, as in play, rather
  // than keep the picture of the frame shown before. While a read hangs, the frame is read
  // behind it and shown when it comes, still the one asked for; the position moves now.
  std::weak_ptr<bool> alive = alive_;
  const bool decoded = frame_compressed_buffer_->load_pause_frame_or_later(frame, [this, alive](uint32_t f) {
    post_to_main([this, alive, f] {
      const auto a = alive.lock();
      if (a && *a && get_coeff_play() == 0 && current_frame == f && file_play_obj_ &&
          !file_play_obj_->file_changed_on_disk())
        show_pause_frame(false);
    });
  });
  // This read found the change: told now, and nothing moves.
  if (file_play_obj_->file_changed_on_disk()) {
    stop_for_changed_file();
    return;
  }
  current_frame = frame;
  sound_resume_.reset();  // play from here starts at this frame's sound
  refresh_ui_controls_for_current_f();
  if (decoded) show_pause_frame(true);
  schedule_preroll();
}

void MainController::show_pause_frame(bool decoded_here) {
  const double draw_started = PlaybackClock::now();
  if (renderer_) {
    // The pause reader may be decoding a frame asked for since: that one is shown instead.
    if (decoded_here)
      frame_compressed_buffer_->lock_buf_pause();
    else if (!frame_compressed_buffer_->try_lock_buf_pause())
      return;
    if (ui_video) ui_video->make_context_current();  // the uploads go to the view's context
    if (const VideoFrame* f = frame_compressed_buffer_->get_frame_pause()) renderer_->copy_video_frame_to_texture(f);
    frame_compressed_buffer_->unlock_buf_pause();
  }
  redraw_video();
  note_still_screen_latency(draw_started);
}

std::optional<std::string> MainController::changed_file_message() const {
  if (file_play_obj_ && file_play_obj_->file_changed_on_disk())
    return std::string("File changed on disk.\nOpen it again to play the new file");
  if (!all_audio_src_tracks_) return std::nullopt;
  for (const AllAudioSrcTracks::Track& t : all_audio_src_tracks_->array_tracks()) {
    if (t && t->is_external_wav_track() && t->file_changed_on_disk())
      return "Wav file changed on disk : " + std::filesystem::path(t->src_filepath()).filename().string() +
             ".\nOpen the movie and its wav files again to play the new file";
  }
  return std::nullopt;
}

bool MainController::stop_for_changed_file() {
  const std::optional<std::string> message = changed_file_message();
  if (!message) return false;
  // Its bytes are another file's now: play stops at once, so its sound stops with it, stays
  // refused, and the user is told what to do.
  pause_video();
  if (ui_controls) ui_controls->update_ui_with_play_coeff(0);
  display_error("Playback error", *message);
  return true;
}

void MainController::refresh_in_out_point_view() {
  if (!frame_compressed_buffer_) return;
  const int32_t in = frame_compressed_buffer_->get_in_point();
  const int32_t out = frame_compressed_buffer_->get_out_point();
  if (ui_progress) ui_progress->set_in_point(in, out);
  if (ui_in_out_point) ui_in_out_point->set_in_point(in, out);
  refresh_audio_range();
  need_in_out_view = in >= 0 || out >= 0;
  resize_main_win();  // shows or hides the in/out strip
}

void MainController::redraw_video() {
  if (renderer_) renderer_->draw_image();
}

void MainController::draw_when_view_ready(int tries_left) {
  if (!renderer_ || !ui_video) return;
  // The view gets a context of its own only once the window system has shown it; until
  // then nothing can be presented, so the first picture waits for it.
  if (ui_video->can_draw() && main_window() && main_window()->is_visible()) {
    resize_main_win();
    // The window system may give the view its final context only when it first exposes
    // the window; drawing once more a little later puts the picture on that one too.
    std::weak_ptr<bool> alive = alive_;
    for (double delay : {0.2, 0.6}) {
      post_to_main_after(delay, [this, alive] {
        const auto a = alive.lock();
        if (a && *a) resize_main_win();
      });
    }
    return;
  }
  if (tries_left <= 0) return;
  std::weak_ptr<bool> alive = alive_;
  post_to_main_after(0.05, [this, alive, tries_left] {
    const auto a = alive.lock();
    if (a && *a) draw_when_view_ready(tries_left - 1);
  });
}

}  // namespace pelmo::app
