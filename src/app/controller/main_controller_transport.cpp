// Transport: the playback step, the playback clock, seeking and the in/out points.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "app/controller/main_controller.h"
#include "app/transport/clock_timing.h"
#include "app/transport/frame_offset.h"
#include "app/transport/play_step.h"
#include "app/transport/sound_take_up.h"
#include "platform/ui/media_clock.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {
namespace {

// The preroll: frames decoded while paused, from this long after the last move.
constexpr uint32_t kPrerollFrames = 4;
constexpr double kPrerollDelay = 0.1;

}  // namespace

AccessFrame MainController::access_frame() const {
  AccessFrame a{0, 0, 0, -1, -1};
  if (file_play_obj_) a.duration_f = file_play_obj_->get_duration_f();
  if (frame_compressed_buffer_) {
    a.coeff_play = frame_compressed_buffer_->get_coeff_play();
    a.play_mode = frame_compressed_buffer_->get_play_mode();
    a.in_point = frame_compressed_buffer_->get_in_point();
    a.out_point = frame_compressed_buffer_->get_out_point();
  }
  return a;
}

int32_t MainController::get_coeff_play() const {
  return frame_compressed_buffer_ ? frame_compressed_buffer_->get_coeff_play() : 0;
}

// Sound follows only normal and double speed; the mixing buffer reads at the new step.
// The frame cache already holds the step, so reverse play starts its sound at the end
// of the current frame.
void MainController::start_sound_for_step(int32_t step, std::optional<double> from, bool after_last_run) {
  clock_follows_sound_ = false;
  sound_clock_lead_ = 0;
  sound_run_.reset();
  if (!play_step_has_sound(step)) return;
  // A read of the sound that hangs holds its track: no sound can start before it ends, and
  // the picture plays on its own clock meanwhile.
  if (audio_src_buffer_ && audio_src_buffer_->reader_hangs()) return;
  if (audio_src_buffer_) audio_src_buffer_->update_audio_buffering_for_coeff_read(step);
  if (from)
    start_sound_at(*from, step, false, after_last_run);
  else
    audio_monitor_start(false);
  clock_follows_sound_ = audio_src_buffer_ && audio_src_buffer_->have_audio_buffering() && audio_monitor_ &&
                         (audio_monitor_->is_bg_process_running() || sound_awaited_);
}

std::optional<uint32_t> MainController::take_up_sound_for_step(int32_t step) {
  if (!clock_follows_sound_ || !sound_run_ || !play_step_has_sound(step)) return std::nullopt;
  // The mixer stops where it is and the device answers with silence from its next request
  // on, so the new run's sound follows the last it was given.
  if (audio_src_buffer_) audio_src_buffer_->stop_bg_audio_cache_thread();
  audio_monitor_->stop_bg_thread_audio_process();
  const std::optional<double> end = sound_run_end();
  if (!end) return std::nullopt;
  start_sound_for_step(step, *end, true);
  const SoundFrame f =
      continue_from_shown(sound_frame_at(*end, step), current_frame, step, file_play_obj_->get_fps_float(), frame_span());
  if (clock_follows_sound_) sound_clock_lead_ = f.into / std::abs(step);
  return f.frame;
}

FrameSpan MainController::frame_span() const {
  const PlaybackRange r = playback_range(access_frame());
  return {static_cast<uint32_t>(r.lo), static_cast<uint32_t>(r.hi), frame_compressed_buffer_ && frame_compressed_buffer_->get_play_mode() == 1};
}

SoundFrame MainController::sound_frame_at(double t, int32_t step) {
  const PlaybackRange r = playback_range(access_frame());
  return frame_of_sound_time(t, step, file_play_obj_->get_fps_float(), static_cast<uint32_t>(r.lo),
                             static_cast<uint32_t>(r.hi));
}

// The sound reaches the listener after the output's own delay (the mixer's silence ahead,
// then the device's queue); the picture of each frame waits for it.
std::optional<double> MainController::sound_heard_at() {
  if (!clock_follows_sound_ || !audio_monitor_) return std::nullopt;
  const std::optional<double> heard = audio_monitor_->sound_heard_at();
  if (!heard) return std::nullopt;
  return *heard - sound_clock_lead_;
}

void MainController::set_coeff_play(int32_t step) {
  if (!file_play_obj_ || !frame_compressed_buffer_) return;
  FrameCompressedBuffer& cache = *frame_compressed_buffer_;
  const uint32_t duration = file_play_obj_->get_duration_f();
  const int32_t c = clamp_play_step(step, duration);
  const int32_t previous = cache.get_coeff_play();
  if (c == previous) return;
  // A file played from changed on disk: play is refused, the picture stays.
  if (c != 0 && stop_for_changed_file()) return;

  if (previous != 0 && c != 0 && change_comes_from_pause()) {
    // A change of step right after a play from a pause (L L, J J) is a pause and a play at
    // the new step from the frame on screen: the sound the device queued at the old step is
    // dropped unheard, and the new run takes up where the sound was heard last. Taking up
    // behind the queue would play sound of frames never shown, the picture still. Backwards
    // play may show its first frame within milliseconds, so a frame shown does not end it.
    set_coeff_play(0);
    set_coeff_play(c);
    return;
  }

  if (previous != 0 && c != 0) {
    // A change of speed or direction while playing. From sound to sound, the new run takes
    // up where the sound given to the device ends, at once, and the picture goes on from
    // that sound's frame; otherwise the sound stops and starts again at the current frame.
    invalidate_timer_refresh();
    cache.stop_bg_thread_cache_frame();
    play_begun_ = false;
    play_from_pause_ = false;
    const std::optional<uint32_t> taken_up = take_up_sound_for_step(c);
    if (!taken_up) audio_monitor_pause();
    cache.set_coeff_play(c);
    // As at a start of play, the sound starts before the frames are decoded.
    if (!taken_up) start_sound_for_step(c);
    cache.cache_min_buffer_frame_from_frame(taken_up.value_or(current_frame));
    cache.start_bg_thread_cache_frame();
    start_timer_refresh();
  } else if (previous != 0) {
    // Pause. The sound stops at once, the device's queue dropped: a play from the same frame
    // takes up where it was heard last (until the output knows it, where what the device
    // was given ends). The drop comes first: stopping the decoders waits for the frames
    // they are on, and on a busy machine for them to be scheduled at all.
    if (!keep_sound_on_pause_ && audio_monitor_) audio_monitor_->drop_sound_now();
    invalidate_timer_refresh();
    cache.stop_bg_thread_cache_frame();
    cache.set_coeff_play(0);
    forget_awaited_sound();
    play_begun_ = false;
    play_from_pause_ = false;
    if (!keep_sound_on_pause_) audio_monitor_pause(true);
    sound_resume_.reset();
    timer_sound_heard_.stop();
    if (clock_follows_sound_)
      if (const std::optional<double> end = sound_run_end()) {
        sound_resume_ = SoundResume{*end, current_frame};
        if (!keep_sound_on_pause_) follow_sound_heard(*sound_resume_, 100);
      }
    clock_follows_sound_ = false;
    schedule_preroll();
  } else {
    await_sound_heard();
    start_play_from_pause(c);
  }
  if (ui_controls) ui_controls->update_ui_with_play_coeff(c);
}

void MainController::start_play_from_pause(int32_t c) {
  FrameCompressedBuffer& cache = *frame_compressed_buffer_;
  timer_preroll_.stop();
  if (ui_info_error) ui_info_error->hide_view();
  play_begun_ = true;
  play_from_pause_ = true;
  const PlayStart start = play_start(c);
  current_frame = start.first;
  const std::optional<double> resume = start.resume;
  const SoundFrame from = start.from;
  cache.set_coeff_play(c);
  sound_resume_.reset();
  // The sound runs on its own clock from the current frame's time and starts first, so
  // nothing of the start delays it; the cache's workers then decode the first frames. The
  // clock follows the sound, so the picture keeps to it from its first new frame. The step
  // is in the cache already: the start time depends on the direction.
  start_sound_for_step(c, resume);
  cache.cache_min_buffer_frame_from_frame(from.frame);
  cache.start_bg_thread_cache_frame();
  if (clock_follows_sound_) sound_clock_lead_ = from.into / std::abs(c);
  start_timer_refresh();
}

bool MainController::change_comes_from_pause() {
  if (play_begun_) return true;
  if (!play_from_pause_ || !clock_follows_sound_ || !audio_monitor_ || !file_play_obj_) return false;
  const std::optional<double> heard = audio_monitor_->sound_heard_at();
  return heard && PlaybackClock::now() < *heard + 1.0 / file_play_obj_->get_fps_float();
}

void MainController::follow_sound_heard(SoundResume given, int tries) {
  const bool still_paused = get_coeff_play() == 0 && sound_resume_ && sound_resume_->time == given.time &&
                            sound_resume_->frame == given.frame && current_frame == given.frame;
  if (!still_paused || !audio_monitor_ || !sound_run_ || !file_play_obj_ || !frame_compressed_buffer_) return;
  const std::optional<uint64_t> heard = audio_monitor_->run_sound_frames_heard();
  if (!heard) {
    if (tries <= 1) return;  // the device stopped asking: what it was given stands
    std::weak_ptr<bool> alive = alive_;
    timer_sound_heard_.start_once(0.005, [this, alive, given, tries] {
      const auto a = alive.lock();
      if (a && *a) follow_sound_heard(given, tries - 1);
    });
    return;
  }
  const FrameCompressedBuffer& cache = *frame_compressed_buffer_;
  const AudioRange range = audio_range_seconds(cache.get_in_point(), cache.get_out_point(),
                                               file_play_obj_->get_fps_float(), file_play_obj_->get_duration_sec());
  const SoundRun run = *sound_run_;
  const double end = sound_position_after(run.start, run.step, *heard, kAudioSrcBufferRate, range,
                                          cache.get_play_mode() == 1);
  // The picture stands on the frame of the last sample heard: where the heard sound ends on
  // a frame's edge, the frame before it in the run's direction (in a loop, the range's last
  // frame when the sound stopped just as it wrapped).
  SoundFrame f = sound_frame_at(end, run.step);
  if (*heard > 0 && f.into == 0)
    if (const std::optional<uint32_t> before = adjacent_frame(f.frame, -run.step, frame_span())) f.frame = *before;
  if (f.frame != current_frame) refresh_pause_frame(f.frame);
  sound_resume_ = SoundResume{end, f.frame};
  schedule_preroll();
}

void MainController::await_sound_heard() {
  if (!timer_sound_heard_.is_active() || !sound_resume_ || !audio_monitor_) return;
  timer_sound_heard_.stop();
  // The server answers within tens of milliseconds, after the device's next request: a
  // period of its graph, up to 170 ms.
  constexpr auto kMostWait = std::chrono::milliseconds(250);
  const auto until = std::chrono::steady_clock::now() + kMostWait;
  while (!audio_monitor_->run_sound_frames_heard() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  follow_sound_heard(*sound_resume_, 1);
}

MainController::PlayStart MainController::play_start(int32_t step) {
  const FrameCompressedBuffer& cache = *frame_compressed_buffer_;
  const uint32_t first = start_frame_for_play(current_frame, step, file_play_obj_->get_duration_f(), cache.get_play_mode());
  PlayStart s{first, {first, 0}, std::nullopt};
  // Play from the frame a pause left resumes the sound where it stopped.
  if (!sound_resume_ || sound_resume_->frame != first || !play_step_has_sound(step)) return s;
  const AudioRange range = audio_range_seconds(cache.get_in_point(), cache.get_out_point(),
                                               file_play_obj_->get_fps_float(), file_play_obj_->get_duration_sec());
  s.resume = sound_position_after(sound_resume_->time, step, 0, kAudioSrcBufferRate, range, cache.get_play_mode() == 1);
  s.from = continue_from_shown(sound_frame_at(*s.resume, step), first, step, file_play_obj_->get_fps_float(), frame_span());
  return s;
}

void MainController::schedule_preroll() {
  timer_preroll_.stop();
  if (!frame_compressed_buffer_ || get_coeff_play() != 0) return;
  // Frames decoded for the last still picture are no play's any more.
  frame_compressed_buffer_->clear_current_cache();
  std::weak_ptr<bool> alive = alive_;
  timer_preroll_.start_once(kPrerollDelay, [this, alive] {
    const auto a = alive.lock();
    if (a && *a) preroll_play();
  });
}

void MainController::preroll_play() {
  if (!file_play_obj_ || !frame_compressed_buffer_ || get_coeff_play() != 0) return;
  if (file_play_obj_->file_changed_on_disk()) return;
  if (clamp_play_step(1, file_play_obj_->get_duration_f()) == 0) return;
  frame_compressed_buffer_->preroll_from_frame(play_start(1).from.frame, 1, kPrerollFrames);
  frame_compressed_buffer_->start_bg_thread_cache_frame();
}

void MainController::pause_video() { set_coeff_play(0); }

void MainController::act_play_pause() {
  if (get_coeff_play() != 0)
    pause_video();
  else
    set_coeff_play(1);
}

void MainController::set_play_mode(uint32_t mode) {
  if (!frame_compressed_buffer_) return;
  const int32_t previous = get_coeff_play();
  if (previous != 0) pause_video();
  frame_compressed_buffer_->set_new_play_mode(mode);
  // The sound buffer takes the mode before play restarts: the restart fills seconds of
  // sound at once, which must already loop (or stop) as the picture will.
  if (audio_src_buffer_) audio_src_buffer_->set_loop_mode(mode == 1);
  if (previous != 0) set_coeff_play(previous);
}

void MainController::start_timer_refresh() {
  timer_refresh_play_.stop();
  sound_stall_.reset();
  // A sound still being read starts the clock when it comes.
  if (!file_play_obj_ || sound_awaited_) return;
  // Tick k shows the k-th frame after the current one, whose sound is heard k frames after
  // the first sample: the clock's origin is that sample's moment, less the time a picture has
  // been measured to take from its tick to the screen, so that it appears with its sound.
  double delay = 0;
  if (const auto heard = sound_heard_at()) delay = *heard - screen_latency_.median() - timer_refresh_play_.now();
  frame_stall_.start();
  timer_refresh_play_.start(file_play_obj_->get_fps_float(), [this](uint64_t due) { act_timer_refresh(due); },
                            delay);
}

void MainController::invalidate_timer_refresh() { timer_refresh_play_.stop(); }

ScreenPath MainController::screen_path() const {
  if (!ui_video) return {};
  const auto size = ui_video->drawable_size();
  return {size.width, size.height, ui_video->shows_natively()};
}

// The last tick's picture reached the screen when the view last composed after its deadline.
void MainController::note_screen_latency() {
  if (!ui_video || !(last_tick_at_ > 0)) return;
  const double shown = ui_video->shown_at();
  if (shown > last_tick_at_) screen_latency_.note(shown - last_tick_at_, screen_path());
  last_tick_at_ = 0;
}

void MainController::note_still_screen_latency(double draw_started) {
  if (!ui_video || get_coeff_play() != 0) return;
  const double shown = ui_video->shown_at();
  if (shown >= draw_started) screen_latency_.note_still(shown - draw_started, screen_path());
}

bool MainController::sound_stalls() {
  if (!clock_follows_sound_ || !audio_monitor_) return false;
  return sound_stall_.holds(PlaybackClock::now(), audio_monitor_->sound_given_until(),
                            audio_monitor_->sound_placed_at());
}

void MainController::act_timer_refresh(uint64_t due_tick) {
  if (!frame_compressed_buffer_ || stop_for_changed_file()) return;
  note_screen_latency();
  // A sound that stopped (a suspended sink, a server that hangs, a starved device) holds
  // the picture: the tick is due again at the next deadline. Once the device has placed its
  // sound again, the clock takes up from there before the tick's frame is shown: when the
  // sound went on meanwhile, the frames it passed are given back; when it waited, the
  // picture waits for it.
  // After the process was stopped, the device's placement dates from before the stop: the
  // picture holds as for a stall until the sound is placed anew.
  if (timer_refresh_play_.after_stop() && clock_follows_sound_ && audio_monitor_)
    sound_stall_.stopped(PlaybackClock::now());
  const bool was_holding = sound_stall_.holding();
  if (sound_stalls()) {
    timer_refresh_play_.hold();
    return;
  }
  if (was_holding) {
    if (const auto heard = sound_heard_at()) {
      timer_refresh_play_.hold();
      timer_refresh_play_.align(*heard - screen_latency_.median());
      return;
    }
  }
  // The path to the screen counts from the tick's deadline: a timer that fires late is part of it.
  const double tick_at = timer_refresh_play_.origin() + double(due_tick) * timer_refresh_play_.interval();
  FrameCompressedBuffer& cache = *frame_compressed_buffer_;
  // The frame shown is the one due: a tick that came late (a busy main thread, sound heard
  // earlier than thought) gives back unshown the frames it is late for, so the picture
  // keeps to its sound instead of falling one frame further behind each time. The first
  // frame of a play from a still picture is the next one, however late its tick: the
  // frames after it wait for it, and the ticks after it keep to the sound again.
  if (!play_begun_) cache.release_late_cache_frames(due_tick);
  VideoFrame* frame = nullptr;
  // A frame decoded ahead of its tick waits for it.
  const int64_t slot = cache.get_first_cache_frame_tick() > due_tick ? -1 : cache.acquire_first_cache_frame(&frame);
  if (slot < 0) {
    // No frame ready: the picture holds its last frame and play goes on with its sound; the
    // next frame ready is shown at its tick. Told only when it lasts, or when frames keep
    // being missed for as long and the disk is the cause.
    const bool missing = frame_stall_.missed(due_tick, timer_refresh_play_.interval());
    if (frame_stall_.no_frame(due_tick, timer_refresh_play_.interval()))
      report_frame_stall(false);
    else if (missing)
      report_frame_stall(true);
    return;
  }
  if (!frame) {
    toolkit::log_console("Possible ?? : Null Video Frame");
    cache.consume_first_cache_frame_at_index(slot);
    return;
  }
  if (renderer_) {
    if (ui_video) ui_video->make_context_current();
    renderer_->copy_video_frame_to_texture(frame);
  }
  current_frame = frame->frame_number;
  play_begun_ = false;
  cache.consume_first_cache_frame_at_index(slot);
  frame_stall_.frame_shown(due_tick);
  refresh_ui_controls_for_current_f();
  redraw_video();
  last_tick_at_ = tick_at;
  if (env_.on_clock_tick) env_.on_clock_tick(current_frame, ui::media_time_now());
  if (file_play_obj_ && clock_reaches_range_end(access_frame(), current_frame)) {
    end_play_at_range_end();
    return;
  }
  // The device says when the sound is heard, more exactly once it has taken samples, and
  // at its own pace: the next ticks keep to it.
  if (const auto heard = sound_heard_at()) timer_refresh_play_.align(*heard - screen_latency_.median());
}

// Frames have not come for a while: the disk is the cause when it reads slower than the
// movie is played, and play pauses; otherwise decoding is behind and play goes on. With
// `disk_only` (frames missed now and then, not a hold), only a slow disk is told. True when
// play paused.
bool MainController::report_frame_stall(bool disk_only) {
  double disk = -1, movie = 0;
  if (file_play_obj_) {
    disk = file_play_obj_->read_meter().bytes_per_second(FrameReadMeter::now());
    const float file_fps = file_play_obj_->get_fps_float_src_file();
    if (file_fps > 0)
      movie = double(file_play_obj_->get_video_bitrate_bits_by_s()) / 8.0 * file_play_obj_->get_fps_float() / file_fps;
  }
  const StallCause cause = stall_cause(disk, movie);
  if (disk_only && cause != StallCause::disk) return false;
  const StallMessage m = stall_message(cause);
  char rates[128];
  std::snprintf(rates, sizeof rates, "Frames late : disk %.1f MB/s, movie %.1f MB/s", disk / 1e6, movie / 1e6);
  toolkit::log_console(rates);
  if (!m.pauses) {
    display_warning(m.title, m.content);
    return false;
  }
  display_error(m.title, m.content);
  pause_video();
  return true;
}

void MainController::refresh_ui_controls_for_current_f() {
  if (ui_progress) {
    ui_progress->set_current_frame(current_frame);
    ui_progress->refresh_progress();
  }
  if (ui_controls && ui_controls->ui_time_spend_total)
    ui_controls->ui_time_spend_total->set_spend_time(current_frame);
}

uint32_t MainController::get_frame_from(uint32_t frame, int64_t offset) {
  if (!file_play_obj_) {
    toolkit::log_console("WARN : get frame sans video");
    return 0;
  }
  return frame_from_with_offset(access_frame(), frame, offset);
}

void MainController::seek_to_frame_by_offset(int64_t offset) {
  if (!file_play_obj_) return;
  uint32_t target;
  try {
    target = get_frame_from(current_frame, offset);
  } catch (const std::exception& e) {
    // The cache's setters keep the range valid; a broken one moves nothing.
    toolkit::log_console(std::string("ERROR : seek : ") + e.what());
    return;
  }
  if (target == current_frame) return;
  refresh_pause_frame(target);
  if (settings_ && settings_->playback_play_audio_seek_frame_by_frame()) audio_monitor_start(true);
}

void MainController::seek_to_start() {
  pause_video();
  refresh_pause_frame(0);
}

void MainController::seek_to_end() {
  pause_video();
  refresh_pause_frame(get_last_out_frame_num());
}

void MainController::seek_to_next_f() {
  pause_video();
  seek_to_frame_by_offset(1);
}

void MainController::seek_to_next_10f() {
  pause_video();
  seek_to_frame_by_offset(10);
}

void MainController::seek_to_next_sec() {
  pause_video();
  if (file_play_obj_) seek_to_frame_by_offset(file_play_obj_->get_fps_int());
}

void MainController::seek_to_prev_f() {
  pause_video();
  seek_to_frame_by_offset(-1);
}

void MainController::seek_to_prev_10f() {
  pause_video();
  seek_to_frame_by_offset(-10);
}

void MainController::seek_to_prev_sec() {
  pause_video();
  if (file_play_obj_) seek_to_frame_by_offset(-static_cast<int64_t>(file_play_obj_->get_fps_int()));
}

uint32_t MainController::get_last_out_frame_num() const {
  if (!file_play_obj_) return 0;
  const uint32_t d = file_play_obj_->get_duration_f();
  return d == 0 ? 0 : d - 1;
}

void MainController::set_new_in_point(uint32_t frame) {
  pause_video();
  if (!frame_compressed_buffer_) return;
  frame_compressed_buffer_->set_in_p(static_cast<int32_t>(frame));
  refresh_in_out_point_view();
}

void MainController::set_new_out_point(uint32_t frame) {
  pause_video();
  if (!frame_compressed_buffer_) return;
  frame_compressed_buffer_->set_out_p(static_cast<int32_t>(frame));
  refresh_in_out_point_view();
}

void MainController::reset_in_point() {
  pause_video();
  if (!frame_compressed_buffer_) return;
  frame_compressed_buffer_->reset_in_p();
  refresh_in_out_point_view();
}

void MainController::reset_out_point() {
  pause_video();
  if (!frame_compressed_buffer_) return;
  frame_compressed_buffer_->reset_out_p();
  refresh_in_out_point_view();
}

void MainController::refresh_audio_range() {
  if (!file_play_obj_ || !frame_compressed_buffer_ || !all_audio_src_tracks_) return;
  const AudioRange r = audio_range_seconds(frame_compressed_buffer_->get_in_point(),
                                           frame_compressed_buffer_->get_out_point(),
                                           file_play_obj_->get_fps_float(), file_play_obj_->get_duration_sec());
  all_audio_src_tracks_->set_start_range(r.start, r.end);
}

void MainController::act_notif_end_audio_seek() {
  invalidate_timer_stop_after_seek();
  const float fps = file_play_obj_ ? file_play_obj_->get_fps_float() : 1.0f;
  std::weak_ptr<bool> alive = alive_;
  timer_stop_after_seek_.start_once(preview_stop_delay(fps), [this, alive] {
    const auto a = alive.lock();
    if (a && *a) audio_monitor_pause();
  });
}

void MainController::invalidate_timer_stop_after_seek() { timer_stop_after_seek_.stop(); }

// Play ends on the range's last frame. Its tick came ahead of its sound by the path to the
// screen, so the sound stops that much later and the last frame is heard whole (past the
// range the sound is silence); any sound started meanwhile cancels the stop.
void MainController::end_play_at_range_end() {
  const double ahead = clock_follows_sound_ ? screen_latency_.median() : 0;
  keep_sound_on_pause_ = ahead > 0;
  pause_video();
  keep_sound_on_pause_ = false;
  if (!(ahead > 0)) return;
  std::weak_ptr<bool> alive = alive_;
  timer_stop_after_seek_.start_once(ahead, [this, alive] {
    const auto a = alive.lock();
    if (a && *a) audio_monitor_pause();
  });
}

void MainController::viewProgressClicProgress(std::uint32_t frame) {
  pause_video();
  refresh_pause_frame(frame);
  assign_first_responder_video();
}

void MainController::viewControlsClicStart() {
  if (file_play_obj_) seek_to_start();
  assign_first_responder_video();
}

void MainController::viewControlsClicGoToIn() {
  if (file_play_obj_ && frame_compressed_buffer_) {
    const int32_t in = frame_compressed_buffer_->get_in_point();
    if (in < 0)
      seek_to_start();
    else
      refresh_pause_frame(static_cast<uint32_t>(in));
  }
  assign_first_responder_video();
}

void MainController::viewControlsClicPrevFrame() {
  if (file_play_obj_) seek_to_prev_f();
  assign_first_responder_video();
}

void MainController::viewControlsClicPrev10Frames() {
  if (file_play_obj_) seek_to_prev_10f();
  assign_first_responder_video();
}

void MainController::viewControlsClicPrevSecond() {
  if (file_play_obj_) seek_to_prev_sec();
  assign_first_responder_video();
}

void MainController::viewControlsClicPlayReverse() {
  if (!file_play_obj_) {
    if (ui_controls) ui_controls->update_ui_with_play_coeff(0);
  } else if (get_coeff_play() < 0) {
    pause_video();
  } else if (file_play_obj_->get_duration_f() == 1) {
    if (ui_controls) ui_controls->update_ui_with_play_coeff(0);
  } else {
    set_coeff_play(-1);
  }
  assign_first_responder_video();
}

void MainController::viewControlsClicPlay() {
  if (!file_play_obj_) {
    if (ui_controls) ui_controls->update_ui_with_play_coeff(0);
  } else if (get_coeff_play() > 0) {
    pause_video();
  } else if (file_play_obj_->get_duration_f() == 1) {
    if (ui_controls) ui_controls->update_ui_with_play_coeff(0);
  } else {
    set_coeff_play(1);
  }
  assign_first_responder_video();
}

void MainController::viewControlsClicNextFrame() {
  if (file_play_obj_) seek_to_next_f();
  assign_first_responder_video();
}

void MainController::viewControlsClicNext10Frames() {
  if (file_play_obj_) seek_to_next_10f();
  assign_first_responder_video();
}

void MainController::viewControlsClicNextSecond() {
  if (file_play_obj_) seek_to_next_sec();
  assign_first_responder_video();
}

void MainController::viewControlsClicEnd() {
  if (file_play_obj_) seek_to_end();
  assign_first_responder_video();
}

void MainController::viewControlsClicGoToOut() {
  if (file_play_obj_ && frame_compressed_buffer_) {
    const int32_t out = frame_compressed_buffer_->get_out_point();
    if (out < 0)
      seek_to_end();
    else
      refresh_pause_frame(static_cast<uint32_t>(out));
  }
  assign_first_responder_video();
}

void MainController::viewControlsClicPlayMode(std::uint32_t mode) {
  set_play_mode(mode);
  assign_first_responder_video();
}

void MainController::viewControlsClicSetIn() {
  set_new_in_point(current_frame);
  assign_first_responder_video();
}

void MainController::viewControlsClicSetOut() {
  set_new_out_point(current_frame);
  assign_first_responder_video();
}

void MainController::viewControlsClicResetIn() {
  reset_in_point();
  assign_first_responder_video();
}

void MainController::viewControlsClicResetOut() {
  reset_out_point();
  assign_first_responder_video();
}

void MainController::viewControlsSetNewTimeFrame(std::uint32_t frame) {
  viewProgressClicProgress(frame);
}

void MainController::viewControlsSetNewTimeFrameOffset(std::int64_t offset) {
  pause_video();
  seek_to_frame_by_offset(offset);
  assign_first_responder_video();
}

void MainController::viewControlsTimemodeChanged() { assign_first_responder_video(); }

void MainController::ViewInOutPointDelegate_SetIn(std::int32_t frame) {
  set_new_in_point(static_cast<uint32_t>(frame));
}

void MainController::ViewInOutPointDelegate_SetOut(std::int32_t frame) {
  set_new_out_point(static_cast<uint32_t>(frame));
}

}  // namespace pelmo::app
