// Audio output control: the sound chain rebuilt after every change of sources or layout,
// the sound started at the current frame and stopped, the output gain and mute, the mute
// and solo masks of the meters panel, the mapping panel's changes, and the reopening of
// the output after a change of the system's sound devices.
#include <any>
#include <cmath>
#include <exception>
#include <utility>

#include "app/controller/main_controller.h"
#include "app/transport/audio_output_rules.h"
#include "app/transport/clock_timing.h"
#include "app/transport/frame_stall.h"
#include "app/transport/sound_take_up.h"
#include "platform/base/main_queue.h"
#include "playback/sound/sound_context.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {

// The ties inside the chain: the mixing buffer's ring is cleared only once the output
// mixer stopped reading it, and the end of a one-frame preview is posted for the
// transport. Both end with the controller (the mixer and the buffer go first).
void MainController::wire_sound_chain() {
  if (audio_src_buffer_) {
    audio_src_buffer_->set_ring_reader_stop([this] {
      if (audio_monitor_) audio_monitor_->stop_bg_thread_audio_process();
    });
    std::weak_ptr<bool> alive = alive_;
    audio_src_buffer_->set_first_step_end([this, alive] {
      post_to_main([this, alive] {
        const auto a = alive.lock();
        if (a && *a) act_sound_first_step_ended();
      });
    });
  }
  if (audio_monitor_)
    audio_monitor_->set_seek_end_handler([] { ui::NotificationCenter::default_center().post(kAudioBufferSeekEnd); });
}

void MainController::reap_retired_readers() {
  std::erase_if(retired_frame_caches_, [](const auto& cache) { return !cache->reader_in_read(); });
  std::erase_if(retired_sound_buffers_, [](const auto& buffer) { return !buffer->reader_in_read(); });
}

void MainController::replace_sound_buffer_in_read() {
  reap_retired_readers();
  if (!audio_src_buffer_ || !audio_src_buffer_->reader_in_read()) return;
  std::unique_ptr<AudioSrcBuffer> fresh = AudioSrcBuffer::init_with_soundio(soundio_);
  if (!fresh) return;
  audio_src_buffer_->stop_bg_audio_cache_thread();
  // Its ring is read no more, and its end later must not stop the new one's output.
  if (audio_monitor_) audio_monitor_->stop_bg_thread_audio_process();
  audio_src_buffer_->set_ring_reader_stop({});
  retired_sound_buffers_.push_back(std::exchange(audio_src_buffer_, std::move(fresh)));
  wire_sound_chain();
}

void MainController::rebuild_audio_processing() {
  pause_video();
  if (!all_audio_src_tracks_ || !audio_src_buffer_) return;
  refresh_audio_range();
  replace_sound_buffer_in_read();
  fill_sound_buffer();
}

void MainController::fill_sound_buffer() {
  if (all_audio_src_tracks_) {
    try {
      audio_src_buffer_->rebuild_audio_buffer_from_audio_tracks(*all_audio_src_tracks_);
    } catch (const std::exception& e) {
      // The buffer is left empty: the movie plays without sound.
      display_error("Audio error", e.what());
    }
  }
  audio_src_buffer_->set_loop_mode(frame_compressed_buffer_ && frame_compressed_buffer_->get_play_mode() == 1);
  connect_audio_monitor_to_chain();
}

void MainController::connect_audio_monitor_to_chain() {
  if (!all_audio_src_tracks_ || !audio_src_buffer_) return;
  const AudioLayout layout = all_audio_src_tracks_->get_out_layout();
  if (audio_monitor_) {
    try {
      audio_monitor_->set_src_ring_buffer(audio_src_buffer_->dst_buffer_ring_buffer(), layout,
                                          audio_src_buffer_->is_dst_clamp());
    } catch (const std::exception& e) {
      display_error("Audio error", e.what());
    }
  }
  if (panel_audio_meter_) {
    panel_audio_meter_->set_channel_layout(layout, all_audio_src_tracks_->get_out_layout_mute_mask());
    panel_audio_meter_->set_src_peak_buf(audio_monitor_ ? audio_monitor_->dst_peak_ring_buffer() : nullptr);
    // The panel's masks count the channels of its layout: the mixer takes them again for
    // the new one, or a mute made before would silence other channels now.
    if (audio_monitor_) {
      audio_monitor_->set_muted_output_channel_mask(panel_audio_meter_->get_mute_output_channels());
      if (audio_monitor_->need_peak_calc())
        audio_monitor_->set_no_need_peak_mask(panel_audio_meter_->get_no_need_peak_channels());
    }
  }
}

void MainController::audio_monitor_start(bool is_seek) {
  const float fps = file_play_obj_ ? file_play_obj_->get_fps_float() : 1.0f;
  start_sound_at(audio_start_time(current_frame, fps, get_coeff_play()), get_coeff_play(), is_seek, false);
}

void MainController::start_sound_at(double t, int32_t step, bool is_seek, bool after_last_run) {
  invalidate_timer_stop_after_seek();
  forget_awaited_sound();
  sound_run_.reset();
  if (!file_play_obj_ || !audio_src_buffer_ || !audio_src_buffer_->have_audio_buffering()) return;
  // Its track is held by a read that hangs: the sound would wait for it (start_sound_for_step).
  if (audio_src_buffer_->reader_hangs()) return;
  const float fps = file_play_obj_->get_fps_float();
  const float preview = is_seek ? preview_duration(fps) : 0.0f;
  // A frame's sound is heard as it is, forwards at normal speed, whatever play ran before.
  if (is_seek) audio_src_buffer_->update_audio_buffering_for_coeff_read(1);
  if (env_.on_sound_start) env_.on_sound_start(t, preview);
  audio_src_buffer_->start_cache_from_time(t, is_seek);
  // A device started before the sound is read plays silence, and a PulseAudio stream that
  // got nothing asks for nothing more: play waits for its first second instead.
  if (!is_seek && audio_monitor_ && audio_src_buffer_->first_step_pending()) {
    sound_awaited_ = AwaitedSound{t, step, after_last_run};
    std::weak_ptr<bool> alive = alive_;
    timer_sound_awaited_.start_once(kSoundWait, [this, alive] {
      const auto a = alive.lock();
      if (a && *a) act_sound_never_came();
    });
    return;
  }
  start_sound_output(t, step, is_seek, after_last_run);
}

void MainController::start_sound_output(double t, int32_t step, bool is_seek, bool after_last_run) {
  const float fps = file_play_obj_->get_fps_float();
  const float preview = is_seek ? preview_duration(fps) : 0.0f;
  if (audio_monitor_) {
    // Play's sound waits only for the picture's way to the screen, not the device's latency.
    if (!is_seek) audio_monitor_->set_play_lead(play_sound_lead(screen_latency_.median(), fps));
    if (is_seek)
      audio_monitor_->start_bg_thread_seek(preview);
    else
      audio_monitor_->start_bg_thread_play(after_last_run);
    audio_monitor_->start_audio_out_stream();
  }
  if (!is_seek) sound_run_ = SoundRun{t, step};
  if (panel_audio_meter_) panel_audio_meter_->start_timer_refresh();
}

void MainController::forget_awaited_sound() {
  sound_awaited_.reset();
  timer_sound_awaited_.stop();
}

// The first second of a play's sound has been read: the output starts, and the clock with
// it. A step that failed (logged) leaves the picture to play on its own.
void MainController::act_sound_first_step_ended() {
  if (!sound_awaited_ || !audio_src_buffer_ || audio_src_buffer_->first_step_pending()) return;
  const AwaitedSound a = *sound_awaited_;
  forget_awaited_sound();
  if (get_coeff_play() == 0 || !file_play_obj_) return;
  clock_follows_sound_ = false;
  if (audio_src_buffer_->first_step_read()) {
    start_sound_output(a.start, a.step, false, a.after_last_run);
    clock_follows_sound_ = audio_monitor_ && audio_monitor_->is_bg_process_running();
  }
  start_timer_refresh();
}

// The sound did not come: the reader is still in its reads (the storage), or never had its
// turn (the processor). Play pauses, told why, rather than showing a still picture.
void MainController::act_sound_never_came() {
  if (!sound_awaited_ || !audio_src_buffer_) return;
  forget_awaited_sound();
  const StallMessage m = stall_message(audio_src_buffer_->first_step_began() ? StallCause::disk : StallCause::decoding);
  toolkit::log_console("The sound of play was not read in time");
  display_error(m.title, m.content);
  pause_video();
}

std::optional<double> MainController::sound_run_end() {
  if (!sound_run_ || !audio_monitor_ || !file_play_obj_ || !frame_compressed_buffer_) return std::nullopt;
  const AudioRange range =
      audio_range_seconds(frame_compressed_buffer_->get_in_point(), frame_compressed_buffer_->get_out_point(),
                          file_play_obj_->get_fps_float(), file_play_obj_->get_duration_sec());
  const double end = sound_position_after(sound_run_->start, sound_run_->step, audio_monitor_->run_sound_frames_given(),
                                         kAudioSrcBufferRate, range, frame_compressed_buffer_->get_play_mode() == 1);
  // The sound given to the device runs ahead of the picture by what the device holds at
  // most. A device that took less (stalled, or a server slow to start) was not heard where
  // the picture is: the next run starts from the frame on screen instead of going back to
  // where it stopped.
  constexpr double kMostAhead = 0.25;  // seconds: a late tick and the silence ahead, generously
  const double ahead = kMostAhead + audio_monitor_->device_holds_seconds();
  const double frame = 1.0 / file_play_obj_->get_fps_float();
  const double shown = (current_frame + 0.5) * frame;
  // In a loop the sound may have wrapped while the picture is still at the range's end.
  const bool loop = frame_compressed_buffer_->get_play_mode() == 1;
  if (sound_distance(end, shown, range, loop) > 1.5 * frame + ahead * std::abs(sound_run_->step)) return std::nullopt;
  return end;
}

void MainController::audio_monitor_pause(bool drop_queue) {
  forget_awaited_sound();
  if (audio_src_buffer_) audio_src_buffer_->stop_bg_audio_cache_thread();
  if (audio_monitor_) {
    audio_monitor_->pause_audio_out_stream(drop_queue);
    audio_monitor_->stop_bg_thread_audio_process();
  }
  if (panel_audio_meter_) panel_audio_meter_->stop_refresh_meters();
}

// A gain unmutes, as the mixer's own does.
void MainController::set_output_gain_db(float db) {
  output_gain_db_ = db;
  output_muted_ = false;
  if (audio_monitor_) audio_monitor_->set_new_gain_in_db(db);
}

void MainController::viewVolumeGainChanged(float gain_db) {
  set_output_gain_db(gain_db);
  assign_first_responder_video();
}

void MainController::viewVolumeMuted() {
  output_muted_ = true;
  if (audio_monitor_) audio_monitor_->set_mute_ecoute();
  assign_first_responder_video();
}

void MainController::act_notif_view_audio_gain_output_changed(const ui::Notification& notification) {
  // The gain comes as a number; any numeric type is taken for its float value.
  const std::any& o = notification.object;
  if (const auto* f = std::any_cast<float>(&o))
    set_output_gain_db(*f);
  else if (const auto* d = std::any_cast<double>(&o))
    set_output_gain_db(static_cast<float>(*d));
  else if (const auto* i = std::any_cast<int>(&o))
    set_output_gain_db(static_cast<float>(*i));
  else
    toolkit::log_console("Error : audio gain notification without a number");
}

void MainController::act_notif_view_audio_mute_solo_changed() {
  if (!audio_monitor_ || !panel_audio_meter_) return;
  const MixerMuteSolo m = mixer_mute_solo(panel_audio_meter_->get_mute_output_channels(),
                                          panel_audio_meter_->get_no_need_peak_channels(),
                                          panel_audio_meter_->is_visible());
  audio_monitor_->set_muted_output_channel_mask(m.muted_mask);
  audio_monitor_->setNeed_peak_calc(m.need_peak_calc);
  if (m.no_need_peak_mask) audio_monitor_->set_no_need_peak_mask(*m.no_need_peak_mask);
}

void MainController::PanelAudioMap_LayoutChange(uint32_t layout) {
  if (!all_audio_src_tracks_) return;
  all_audio_src_tracks_->set_out_layout(layout);
  rebuild_audio_processing();
}

void MainController::PanelAudioMap_DeleteTrack(uint32_t row_index) {
  if (!all_audio_src_tracks_) return;
  all_audio_src_tracks_->delete_track_at_index(row_index);
  refresh_informations();
  if (panel_audio_mapping_) panel_audio_mapping_->set_all_audio_tracks(*all_audio_src_tracks_);
  rebuild_audio_processing();
}

void MainController::PanelAudioMap_MappingChange() { rebuild_audio_processing(); }

void MainController::PanelAudioMap_DropFiles(const std::vector<std::string>& paths, int64_t at_index) {
  try_load_files(paths, at_index);
}

// The sound library's events are processed on the main thread only: the context's event
// signal wakes the main queue, which flushes them (see sound_context.h), and a second
// thread waiting in the library would race with it. Listening is therefore no thread of
// its own: the device-change callback hands each change to the main queue, where it
// becomes "audioOutputEvent" while listening is on. Stopping drops the changes that
// arrive later; the controller ends the callbacks before it destroys the context.
void MainController::install_sound_device_callbacks() {
  if (!soundio_) return;
  std::weak_ptr<bool> alive = alive_;
  SoundContextHooks& hooks = sound_context_hooks(soundio_);
  hooks.on_devices_change = [this, alive] {
    post_to_main([this, alive] {
      const auto a = alive.lock();
      if (a && *a && devices_listening_) ui::NotificationCenter::default_center().post(kAudioOutputEvent);
    });
  };
  hooks.on_backend_disconnect = [this, alive](int) {
    post_to_main([this, alive] {
      const auto a = alive.lock();
      if (a && *a) act_sound_backend_lost();
    });
  };
}

void MainController::end_sound_device_callbacks() {
  devices_listening_ = false;
  if (!soundio_) return;
  SoundContextHooks& hooks = sound_context_hooks(soundio_);
  hooks.on_devices_change = nullptr;
  hooks.on_backend_disconnect = nullptr;
}

void MainController::start_listen_thread_devices_changed() {
  if (!soundio_) {
    toolkit::log_console("Error : can't listen output device (NULL)");
    return;
  }
  devices_listening_ = true;
}

void MainController::stop_listen_thread_devices_changed() {
  if (!soundio_) {
    toolkit::log_console("Error : can't stop listen output device (NULL)");
    return;
  }
  devices_listening_ = false;
}

void MainController::act_event_audio_out_changed() {
  pause_video();
  std::optional<std::string> error;
  std::string name;
  // Start-up had no output mixer, as when the sound server had no output then: the change
  // may have brought one, and the mixer is made now, at the volume set meanwhile.
  bool made = false;
  if (!audio_monitor_ && soundio_) {
    auto monitor = AudioMonitor::init_with_soundio(
        soundio_, env_.sound_backends.empty() ? nullptr : env_.sound_backends.data(), env_.sound_backends.size());
    error = monitor->error();
    if (!error && monitor->is_fallback_output()) toolkit::log_console("WARNING : " + monitor->fallback_warning());
    if (!error) {
      audio_monitor_ = std::move(monitor);
      wire_sound_chain();
      audio_monitor_->set_new_gain_in_db(output_gain_db_);
      if (output_muted_) audio_monitor_->set_mute_ecoute();
      made = true;
    }
  }
  if (audio_monitor_) {
    audio_monitor_->clear_error();
    audio_monitor_->update_out_default_device();
    error = audio_monitor_->error();
    name = audio_monitor_->get_out_device_name();
    // The new mixer takes the sources and the meters take its peaks, even when its output
    // did not open: it keeps its source, so whichever later change opens the output plays it.
    if (made) connect_audio_monitor_to_chain();
  }
  const DeviceChangeMessage m = device_change_message(error, name, first_audio_stream_set);
  if (m.report == DeviceChangeReport::Error)
    display_error(m.title, m.content);
  else if (m.report == DeviceChangeReport::Info)
    display_info(m.title, m.content);
}

// The sound server went away: the output mixer has dropped its stream and holds the
// reason. Play stops and the user is told; a later device event tries the output again.
void MainController::act_sound_backend_lost() {
  pause_video();
  const std::optional<std::string> error = audio_monitor_ ? audio_monitor_->error() : std::nullopt;
  display_error("Sound output changed error", error.value_or("Sound output lost"));
}

}  // namespace pelmo::app
