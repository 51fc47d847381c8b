#include "playback/sound/audio_monitor_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/base/log.h"
#include "platform/base/main_queue.h"
#include "playback/sound/audio_monitor_device.h"
#include "playback/sound/audio_monitor_layout.h"
#include "playback/sound/sound_context.h"
#include "playback/sound/sound_thread_priority.h"

namespace {

constexpr uint32_t kRate = 48000;
constexpr double kRequestedLatency = 0.1;
// The longest a change of device waits for the old stream to play out (a device that stopped
// asking never does).
constexpr double kPlayOutLimit = 0.5;
// How long past the end of what the device was given a server that has not asked again is
// taken to have run out of it.
constexpr int64_t kRanOutMarginNs = 10'000'000;

std::string fmt_err(const char* what, int err) { return std::string(what) + soundio_strerror(err); }

}  // namespace

int audio_monitor_layout_for_channels(int channels) {
  switch (channels) {
    case 1:
      return AUDIO_LAYOUT_MONO;
    case 2:
      return AUDIO_LAYOUT_STEREO;
    case 6:
      return AUDIO_LAYOUT_5_1;
    case 8:
      return AUDIO_LAYOUT_7_1;
    default:
      return -1;
  }
}

std::unique_ptr<AudioMonitor> AudioMonitor::init_with_soundio(SoundIo* soundio, const SoundIoBackend* backends,
                                                              size_t nb_backends) {
  std::unique_ptr<AudioMonitor> m(new AudioMonitor);
  audio_monitor_mix_init(m->mix_);
  m->alive_ = std::make_shared<AudioMonitor*>(m.get());
  m->zero_buf_.reset(new (std::nothrow) float[kAudioMonitorMaxStep]());
  if (!m->zero_buf_) {
    m->set_error("Can't allocate tmp buf mute");
    return m;
  }
  m->mix_.zero_buf = m->zero_buf_.get();
  if (!soundio) {
    m->set_error("Invalid soundio");
    return m;
  }
  m->soundio_ = soundio;
  std::string tried;
  if (int err = sound_context_connect(soundio, backends, nb_backends, &m->is_fallback_, &tried)) {
    m->set_error("Failed to connect to " + (tried.empty() ? std::string("a sound system") : tried) + " (" +
                 soundio_strerror(err) + ")");
    return m;
  }
  // The owner tells the user (and the log) of it.
  if (m->is_fallback_)
    m->fallback_warning_ = "No sound server answered (" + tried + ").\nThe sound plays to the " +
                           sound_context_backend_name(soundio) + " output\nand is not heard.";
  AudioMonitor* self = m.get();
  sound_context_hooks(soundio).on_backend_disconnect_monitor = [self](int err) { self->on_backend_disconnect(err); };
  sound_context_hooks(soundio).on_fallback_leave_monitor = [self] { self->drop_device(); };
  soundio_flush_events(soundio);
  m->select_default_output_device();
  m->cb_.reset(new (std::nothrow) AudioMonitorCallbackData);
  if (!m->cb_) {
    m->set_allocation_error("Can't allocate output audio data (OOM)");
    return m;
  }
  m->out_ring_.reset(new (std::nothrow) AudioPlanarRingBuffer);
  if (!m->out_ring_) {
    m->set_allocation_error("Can't allocate output audio data buffer (OOM)");
    return m;
  }
  audio_planar_ring_buffer_init(m->out_ring_.get());
  m->cb_->ring = m->out_ring_.get();
  m->peak_ring_.reset(new (std::nothrow) AudioPlanarRingBuffer);
  if (!m->peak_ring_) {
    m->set_allocation_error("Can't allocate peak buffer");
    return m;
  }
  audio_planar_ring_buffer_init(m->peak_ring_.get());
  return m;
}

AudioMonitor::~AudioMonitor() {
  priority_worker_.stop();
  worker_.stop();
  destroy_stream();
  if (out_device_) soundio_device_unref(out_device_);
  if (soundio_) {
    sound_context_hooks(soundio_).on_backend_disconnect_monitor = nullptr;
    sound_context_hooks(soundio_).on_fallback_leave_monitor = nullptr;
  }
  if (alive_) *alive_ = nullptr;
  audio_planar_ring_buffer_destroy(out_ring_.get());
  audio_planar_ring_buffer_destroy(peak_ring_.get());
}

void AudioMonitor::set_error(std::string text) {
  std::lock_guard<std::mutex> lock(error_mutex_);
  error_ = std::move(text);
}

void AudioMonitor::set_allocation_error(std::string text) {
  pelmo::log_line("ERROR : " + text);
  set_error(std::move(text));
}

void AudioMonitor::clear_error() {
  std::lock_guard<std::mutex> lock(error_mutex_);
  error_.reset();
}

std::optional<std::string> AudioMonitor::error() const {
  std::lock_guard<std::mutex> lock(error_mutex_);
  return error_;
}

void AudioMonitor::select_default_output_device() {
  const int index = soundio_default_output_device_index(soundio_);
  if (index < 0) {
    set_error("Can't found default output device");
    return;
  }
  if (out_device_) soundio_device_unref(out_device_);
  out_device_ = soundio_get_output_device(soundio_, index);
  if (!out_device_) {
    set_error("Can't create output audio device (OOM)");
    return;
  }
  if (out_device_->probe_error)
    set_error(std::string("Failed to connect to ") + sound_context_backend_name(soundio_) + " (" +
              soundio_strerror(out_device_->probe_error) + ")");
}

void AudioMonitor::destroy_outstream() {
  if (!outstream_) return;
  // The drop timer's ticks keep off the stream, and nothing arms the timer again: a tick
  // under way holds the connection's lock, which the destruction takes.
  cb_->timer_stream.store(AudioMonitorCallbackData::kTimerStreamClosing);
  cb_->stop_feeding();
  soundio_outstream_destroy(outstream_);  // joins the device thread
  outstream_ = nullptr;
  // The stream's timer goes with it; a tick is due within its 4 ms while the connection
  // lasts (one that ended took its timers with it).
  if (cb_->drop_timer) {
    const bool connected = soundio_ && soundio_->current_backend != SoundIoBackendNone;
    pulse_timer_release(std::exchange(cb_->drop_timer, nullptr), connected ? 50 : 0);
  }
  cb_->timer_stream.store(nullptr);
}

void AudioMonitor::destroy_stream() {
  worker_.stop();
  quiet_worker_.stop();
  destroy_outstream();
  is_stream_started_ = false;
  is_stream_playing_ = false;
}

bool AudioMonitor::open_stream() {
  outstream_ = soundio_outstream_create(out_device_);
  if (!outstream_) {
    pelmo::log_line("ERROR : Can't create stream (OOM)");
    set_error("Can't create stream (OOM)");
    return false;
  }
  // Each stream has a drop timer of its own, on the connection it plays through: made by
  // its callbacks on a PulseAudio server with long periods.
  if (cb_->drop_timer) pulse_timer_release(std::exchange(cb_->drop_timer, nullptr), 0);
  cb_->drop_timer = new (std::nothrow) PulseTimer;
  if (cb_->drop_timer) {
    cb_->drop_timer->tick = audio_monitor_drop_tick;
    cb_->drop_timer->owner.store(cb_.get());
  }
  if (!soundio_device_supports_format(out_device_, SoundIoFormatFloat32LE)) {
    pelmo::log_line("ERROR : Audio output doesn't support float fmt");
    set_error("Audio output doesn't support float fmt");
    return false;
  }
  outstream_->format = SoundIoFormatFloat32LE;
  outstream_->sample_rate = static_cast<int>(kRate);
  // 0 would leave one or two seconds of queued sound in some backends.
  outstream_->software_latency = kRequestedLatency;
  outstream_->userdata = cb_.get();
  outstream_->write_callback = audio_monitor_write_callback;
  outstream_->underflow_callback = audio_monitor_underflow_callback;
  outstream_->error_callback = audio_monitor_error_callback;
  outstream_->name = "Pelmo HAP Player output";
  // The device's own speakers, each channel of the mix on its own one. PulseAudio (and
  // PipeWire's server for its clients) routes the stream's channels by their positions.
  if (const auto chosen =
          audio_monitor_stream_layout(*out_device_, soundio_ && soundio_->current_backend == SoundIoBackendPulseAudio))
    outstream_->layout = chosen->layout;
  if (int err = soundio_outstream_open(outstream_)) {
    pelmo::log_line(fmt_err("Can't open device : ", err));
    set_error(fmt_err("Can't open sound device : ", err));
    return false;
  }
  if (outstream_->layout_error) {
    pelmo::log_line(fmt_err("Can't set channel layout : ", outstream_->layout_error));
    set_error("Can't set layout");
    return false;
  }
  cb_->reset_stream_positions();
  // The stream's first callback asks its server for small requests again.
  cb_->largest_request.store(0);
  cb_->requests.store(0);
  return true;
}

void AudioMonitor::create_audio_out_stream() {
  destroy_stream();
  have_valid_audio_stream_ = out_device_ && cb_ && out_ring_ && peak_ring_ && open_stream();
  audio_planar_ring_buffer_destroy(out_ring_.get());
  if (have_valid_audio_stream_) {
    const int c = outstream_->layout.channel_count;
    const int layout = audio_monitor_layout_for_channels(c);
    if (layout < 0) {
      set_error("Unsupported Output Channel Count : " + std::to_string(c));
      have_valid_audio_stream_ = false;
    } else {
      layout_out_ = static_cast<AudioLayout>(layout);
      nb_channels_out_ = static_cast<uint32_t>(c);
      cb_->queue_frames = outstream_->software_latency > 0
                              ? static_cast<uint32_t>(std::llround(outstream_->software_latency * kRate))
                              : 0;
      cb_->owner_thread.store(sound_thread_id());
      // Room for the mixer to read ahead of the device (audio_monitor_read_ahead) on any
      // device: the ring's content is not yet given to the device, so it adds no latency.
      const double lat = std::max(outstream_->software_latency, 0.01);
      const uint32_t cap = std::max({static_cast<uint32_t>(2.0 * lat * kRate),
                                     2 * kAudioMonitorLargestPeriod + kAudioMonitorBusyReadAhead});
      try {
        audio_planar_ring_buffer_create(soundio_, out_ring_.get(), nb_channels_out_, kRate, cap, 4);
      } catch (const std::bad_alloc&) {
        pelmo::log_line("ERROR : Memory error out buffer");
        set_error("Can't allocate out ring buffer");
        have_valid_audio_stream_ = false;
      } catch (const std::exception& e) {
        pelmo::log_line(std::string("ERROR : Buffer out Runtime error : ") + e.what());
        set_error(std::string("Failed to created out buffer : ") + e.what());
        have_valid_audio_stream_ = false;
      }
    }
  }
  if (!have_valid_audio_stream_) {
    destroy_outstream();
    audio_planar_ring_buffer_destroy(out_ring_.get());
    return;
  }
  // Until a new device reports where it plays, its delay is not the last one's.
  const std::string device_id = out_device_->id ? out_device_->id : "";
  if (device_id != delay_device_id_) {
    device_delay_ = 0;
    start_device_delay_ = 0;
    preview_device_delay_ = 0;
    delay_device_id_ = device_id;
  }
  // A new device may have another layout: the mixer never writes more planes than exist.
  if (src_ring_buffer_) {
    create_peak_ring();
    audio_monitor_params_setup(mix_.params, layout_src_, layout_out_, is_input_clamp_);
    have_monitor_params_ = true;
  }
}

void AudioMonitor::start_audio_out_stream() {
  if (!outstream_ || !have_valid_audio_stream_) return;
  quiet_worker_.stop();
  ++rest_token_;
  if (!is_stream_started_) {
    // A stream is started once; libsoundio aborts on a second start.
    if (int err = soundio_outstream_start(outstream_)) {
      pelmo::log_line(fmt_err("Can't start device : ", err));
      return;
    }
    is_stream_started_ = true;
  } else if (int err = soundio_outstream_pause(outstream_, false)) {
    pelmo::log_line(fmt_err("Can't start device : ", err));
    return;
  }
  is_stream_playing_ = true;
}

void AudioMonitor::drop_sound_now() {
  if (!outstream_ || !is_stream_started_ || !cb_->feeding.load()) return;
  cb_->frames_dropped.store(-1);
  cb_->drop_requested.store(true);
  cb_->stop_feeding();
}

void AudioMonitor::pause_audio_out_stream(bool drop_queue) {
  if (!outstream_ || !is_stream_started_) return;
  // Pausing the stream at the server would keep what it still queues, and the next start
  // would play it first. The stream runs on: its next request is answered with silence put
  // in place of the queue (libsoundio's clearing takes effect at the next write), so the
  // sound stops within that request and what the server has already mixed for its device.
  if (drop_queue) drop_sound_now();
  cb_->stop_feeding();
  is_stream_playing_ = false;
  quiet_worker_.stop();
  AudioMonitorCallbackData* d = cb_.get();
  std::atomic<bool>* played_out = &played_out_;
  played_out->store(false);
  // The device holds a queue of the run's sound ahead of the silence, and a server that
  // pauses a stream takes back what its device rendered ahead and had not played yet: a
  // second queue of silence after the first keeps that silence too.
  const uint64_t silence = 2 * std::max<uint64_t>({d->queue_frames, d->largest_request.load(), 1});
  const auto running = running_while_paused_;
  const uint64_t token = ++rest_token_;
  std::weak_ptr<AudioMonitor*> alive = alive_;
  quiet_worker_.start([d, silence, played_out, running, token, alive](const pelmo::Worker& w) {
    // Bounded: a device that stopped asking is paused anyway.
    for (int i = 0; i < 400 && !w.stop_requested(); ++i) {
      if (d->quiet_frames.load() >= silence) break;
      w.nap(std::chrono::milliseconds(5));
    }
    played_out->store(true);
    // Then the stream rests: a play after it is written within its start, where a running
    // stream's first sound waits for the server's next request after the start's flush.
    if (w.nap(running)) return;
    pelmo::post_to_main([alive, token] {
      const auto p = alive.lock();
      if (p && *p) (*p)->rest_stream(token);
    });
  });
}

// A stream paused at the server asks for sound again only once the server's mix has taken
// up its queue of silence: tens of milliseconds after the start, more on a busy machine, and
// the play's first sound waits for that. A stream not yet started is written within the
// start itself. So a stream at rest is a new one, opened and not started, which the server
// counts as paused.
void AudioMonitor::rest_stream(uint64_t token, int waits) {
  if (token != rest_token_ || !outstream_ || !is_stream_started_ || is_stream_playing_ || worker_.running()) return;
  quiet_worker_.stop();
  // How much of its queue the pause dropped comes from the server's reports of this stream,
  // which a new stream would not get: the rest waits for them (a server that never reports
  // is given a second).
  if (cb_->frames_dropped.load(std::memory_order_acquire) == -1 && waits > 0) {
    post_rest(token, std::chrono::milliseconds(20), waits - 1);
    return;
  }
  const int channels = outstream_->layout.channel_count;
  const double latency = outstream_->software_latency;
  destroy_outstream();
  is_stream_started_ = false;
  if (open_stream() && outstream_->layout.channel_count == channels && outstream_->software_latency == latency) return;
  // The device is not what it was: everything that depends on it anew.
  create_audio_out_stream();
}

void AudioMonitor::post_rest(uint64_t token, std::chrono::milliseconds delay, int waits) {
  std::weak_ptr<AudioMonitor*> alive = alive_;
  quiet_worker_.start([delay, token, waits, alive](const pelmo::Worker& w) {
    if (w.nap(delay)) return;
    pelmo::post_to_main([alive, token, waits] {
      const auto p = alive.lock();
      if (p && *p) (*p)->rest_stream(token, waits);
    });
  });
}

void AudioMonitor::wait_played_out(double limit_s) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit_s);
  while (quiet_worker_.running() && !played_out_.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void AudioMonitor::update_out_default_device() {
  const bool was_running = worker_.running() && !mix_.is_seek_listen;
  const bool was_previewing = worker_.running() && mix_.is_seek_listen;
  const bool was_playing = is_stream_playing_;
  worker_.stop();
  // A preview cut short by the change still ends once, so the controller stops the sound.
  if (was_previewing) post_seek_end(run_generation_);
  pause_audio_out_stream();
  // The stream plays out what it was given before it goes, or that sound would be lost with
  // its queue: play after the change takes up where the sound stopped, as after a pause.
  wait_played_out(kPlayOutLimit);
  destroy_stream();
  if (soundio_ && soundio_->current_backend == SoundIoBackendNone) {
    // The connection was lost: the device comes with the next one.
    if (out_device_) soundio_device_unref(out_device_);
    out_device_ = nullptr;
    set_error("No sound server connected");
    have_valid_audio_stream_ = false;
    return;
  }
  if (soundio_) {
    soundio_flush_events(soundio_);
    select_default_output_device();
    // The context left the dummy backend for a sound server that appeared.
    if (is_fallback_ && soundio_->current_backend != SoundIoBackendDummy) {
      is_fallback_ = false;
      fallback_warning_.clear();
    }
  }
  create_audio_out_stream();
  if (!have_valid_audio_stream_) return;
  if (was_running && have_monitor_params_) start_bg_thread_play();
  if (was_playing) start_audio_out_stream();
}

void AudioMonitor::drop_device() {
  const bool was_previewing = worker_.running() && mix_.is_seek_listen;
  worker_.stop();
  if (was_previewing) post_seek_end(run_generation_);
  destroy_stream();
  audio_planar_ring_buffer_destroy(out_ring_.get());
  have_valid_audio_stream_ = false;
  if (out_device_) soundio_device_unref(out_device_);
  out_device_ = nullptr;
}

void AudioMonitor::on_backend_disconnect(int err) {
  // The context disconnects after this and connects again for a new device.
  drop_device();
  const std::string text =
      std::string("Connection to ") + sound_context_backend_name(soundio_) + " lost (" + soundio_strerror(err) + ")";
  pelmo::log_line("ERROR : " + text);
  set_error(text);
}

void AudioMonitor::create_peak_ring() {
  if (!peak_ring_) return;
  audio_planar_ring_buffer_destroy(peak_ring_.get());
  if (!outstream_) {
    pelmo::log_line("Not outstream when setting src buffer");
    return;
  }
  const double lat = outstream_->software_latency > 0.01 ? 2.0 * outstream_->software_latency : 0.02;
  uint32_t peaks = static_cast<uint32_t>(2.0 * lat * 50.0);
  if (peaks < 4) peaks = 3;
  try {
    audio_planar_ring_buffer_create(soundio_, peak_ring_.get(), nb_channels_in_, kAudioMonitorPeakSamples, peaks, 4);
  } catch (const std::bad_alloc&) {
    // The sound still plays; the meters show nothing.
    audio_planar_ring_buffer_destroy(peak_ring_.get());
    set_allocation_error("Can't allocate peak buffer");
  }
}

void AudioMonitor::set_src_ring_buffer(AudioPlanarRingBuffer* ring, AudioLayout layout, bool is_input_clamp) {
  stop_bg_thread_audio_process();
  if (layout > AUDIO_LAYOUT_7_1) throw std::runtime_error("Invalid layout monitor");
  src_ring_buffer_ = ring;
  layout_src_ = layout;
  is_input_clamp_ = is_input_clamp;
  nb_channels_in_ = audio_layout_nb_channels(layout);
  create_peak_ring();
  audio_monitor_params_setup(mix_.params, layout_src_, layout_out_, is_input_clamp_);
  have_monitor_params_ = true;
}

void AudioMonitor::set_new_gain_in_db(float db) {
  is_mute_ecoute_.store(false);
  coeff_gain_ecoute_.store(audio_monitor_gain_from_db(db));
}

void AudioMonitor::set_mute_ecoute() { is_mute_ecoute_.store(true); }

float AudioMonitor::get_coeff_gain_ecoute() const { return is_mute_ecoute_.load() ? 0.0f : coeff_gain_ecoute_.load(); }

void AudioMonitor::begin_run(uint32_t fill, bool clear_device) {
  // The device callback may run: keep it off the ring, and off the run's counters, until
  // the new run is in place.
  cb_->ring_blocked.store(true);
  while (cb_->in_callback.load() != 0) std::this_thread::yield();
  audio_planar_ring_buffer_clear(out_ring_.get());
  if (clear_device && is_stream_started_) soundio_outstream_clear_buffer(outstream_);
  if (fill) {
    void* p[kAudioMonitorMaxChannels];
    uint32_t space = 0;
    audio_planar_ring_buffer_write_ptrs(out_ring_.get(), &space, p);
    if (space == 0) {
      pelmo::log_line("Not space for latency fill");
      fill = 0;
    } else if (space < fill) {
      pelmo::log_line("Not enough space for latency fill (" + std::to_string(fill) + " ; " + std::to_string(space) +
                      ")");
      fill = space;
    }
    for (uint32_t c = 0; c < nb_channels_out_ && fill; ++c) std::memset(p[c], 0, size_t{fill} * 4);
    audio_planar_ring_buffer_advance_write(out_ring_.get(), fill);
  }
  cb_->drop_requested.store(false);
  cb_->frames_dropped.store(0);
  run_ring_base_ = cb_->frames_from_ring.load();
  cb_->run_frames_written.store(0);
  cb_->run_silence_ahead.store(fill);
  cb_->run_sound_placed_ns.store(0);
  cb_->run_sound_placed_at_ns.store(0);
  cb_->run_sound_unsettled.store(0);
  cb_->run_sound_heard_ns.store(0);
  cb_->run_sound_heard_set_ns.store(0);
  cb_->run_given_until_ns.store(0);
  cb_->run_reports_reset.store(true, std::memory_order_release);
  cb_->feeding.store(true);
  run_started_at_ = static_cast<double>(audio_monitor_now_ns()) * 1e-9;
  // The run's first mix is in the ring before the device may take it. A device that came
  // first would take only the silence ahead and find the ring empty at its next request:
  // a PulseAudio stream just cleared holds no more than that, runs dry, and the server
  // drops the start of the sound that comes after.
  act_bg_thread_audio_process();
  cb_->ring_blocked.store(false);
}

std::optional<double> AudioMonitor::sound_heard_at() {
  if (!cb_ || !worker_.running()) return std::nullopt;
  const double sound_starts = run_started_at_ + static_cast<double>(cb_->run_silence_ahead.load()) / kRate;
  const int64_t ns = cb_->run_sound_heard_ns.load(std::memory_order_acquire);
  // Until the device reports, the delay last measured in a run of the same kind: a one-frame
  // preview, started while the output still plays the one before, meets a shorter queue than
  // play, and play started with it would keep the picture early until the first report; a
  // play that starts the stream (the first, or one after a rest) is written within the start
  // and is heard sooner than one that waits for a running stream's next request.
  const bool preview = mix_.is_seek_listen != 0;
  double& delay = preview ? preview_device_delay_ : run_starts_stream_ ? start_device_delay_ : device_delay_;
  const double unmeasured = !preview && run_starts_stream_ && device_delay_ > 0 ? device_delay_ : preview_device_delay_;
  if (ns == 0) return sound_starts + (preview || delay > 0 ? delay : unmeasured);
  // No report places the run's sound before its silence ahead has played (a report taken
  // across the run's start, a server's report of the stream before its flush, can), less
  // what a fast device has gained on the steady clock since.
  const double now = static_cast<double>(audio_monitor_now_ns()) * 1e-9;
  const double at = std::max(static_cast<double>(ns) * 1e-9, audio_monitor_earliest_run_sound(sound_starts, now));
  delay = std::max(at - sound_starts, 0.0);
  return at;
}

namespace {
std::optional<double> steady_of_ns(int64_t ns) {
  if (ns == 0) return std::nullopt;
  return static_cast<double>(ns) * 1e-9;
}
}  // namespace

std::optional<double> AudioMonitor::sound_given_until() const {
  if (!cb_ || !worker_.running()) return std::nullopt;
  return steady_of_ns(cb_->run_given_until_ns.load(std::memory_order_acquire));
}

std::optional<double> AudioMonitor::sound_placed_at() const {
  if (!cb_ || !worker_.running()) return std::nullopt;
  return steady_of_ns(cb_->run_sound_heard_set_ns.load(std::memory_order_acquire));
}

AudioMonitorStep AudioMonitor::act_bg_thread_audio_process() {
  if (!have_valid_audio_stream_ || !have_monitor_params_) return AudioMonitorStep::invalid;
  mix_.src = src_ring_buffer_;
  mix_.out = out_ring_.get();
  mix_.peaks = peak_ring_.get();
  mix_.out_fill_limit = audio_monitor_read_ahead(*cb_, out_ring_->nb_samples);
  return audio_monitor_mix_step(mix_, muted_mask_.load(), no_need_peak_mask_.load(), need_peak_calc_.load(),
                                get_coeff_gain_ecoute());
}

void AudioMonitor::start_bg_thread_play(bool after_last_run) {
  mix_.is_seek_listen = 0;
  start_worker(after_last_run);
}

void AudioMonitor::start_bg_thread_seek(float duration) {
  mix_.is_seek_listen = 1;
  mix_.remain_samples_seek = audio_monitor_seek_samples(duration);
  start_worker();
}

void AudioMonitor::stop_bg_thread_audio_process() {
  worker_.stop();
  if (cb_) cb_->stop_feeding();
  audio_monitor_mix_flush_peak(mix_, no_need_peak_mask_.load());
}

uint64_t AudioMonitor::run_sound_frames_given() const {
  if (!cb_) return 0;
  while (cb_->in_callback.load() != 0) std::this_thread::yield();
  const uint64_t from_ring = cb_->frames_from_ring.load() - run_ring_base_;
  const uint64_t ahead = cb_->run_silence_ahead.load();
  return from_ring > ahead ? from_ring - ahead : 0;
}

double AudioMonitor::device_holds_seconds() const {
  return cb_ ? static_cast<double>(cb_->queue_frames + cb_->largest_request.load()) / kRate : 0.0;
}

std::optional<uint64_t> AudioMonitor::run_sound_frames_heard() const {
  if (!cb_) return 0;
  const int64_t dropped = cb_->frames_dropped.load(std::memory_order_acquire);
  if (dropped == -1) return std::nullopt;
  const uint64_t given = run_sound_frames_given();
  if (dropped < 0) return given;
  return given - std::min(given, static_cast<uint64_t>(dropped));
}

// A flushed stream drops the first few milliseconds written after the flush: the silence
// ahead of a run is never shorter, so its own sound is heard from its first sample.
double AudioMonitor::silence_ahead(bool seek, double latency) const {
  constexpr double kLeast = 0.008;
  if (seek || play_lead_ < 0) return latency;
  return std::clamp(play_lead_, std::min(kLeast, latency), latency);
}

void AudioMonitor::start_worker(bool after_last_run) {
  const uint8_t seek = mix_.is_seek_listen;
  const uint64_t remain = mix_.remain_samples_seek;
  stop_bg_thread_audio_process();
  mix_.is_seek_listen = seek;
  mix_.remain_samples_seek = remain;
  if (!have_valid_audio_stream_ || !cb_) return;
  // A stream about to rest stays as it is: the run starts it again.
  quiet_worker_.stop();
  ++rest_token_;
  run_starts_stream_ = !is_stream_started_;
  audio_planar_ring_buffer_clear(peak_ring_.get());
  audio_monitor_mix_reset_run(mix_);

  const double lat = outstream_->software_latency;
  uint32_t fill = 0;
  if (lat <= 0)
    pelmo::log_line("Software latency 0");
  else if (!after_last_run)
    fill = static_cast<uint32_t>(std::llround(silence_ahead(seek != 0, lat) * kRate));
  // A run that takes up after the last one keeps what the device holds. A server that does
  // not wait for the stream when it runs dry is taken to have run out once it has not asked
  // for sound since what it was given ran out (a machine too busy to run it): its read
  // position has moved past what it was given, and the new run's first sound, put where the
  // last one ended, would land behind it and be dropped, a stretch of the movie never
  // heard. It goes at the read position instead, after the hole the server left. A server
  // that waits needs no such guess, which a late report makes wrong: its queue, dropped,
  // would be a stretch never heard too.
  const int64_t given_until = cb_->run_given_until_ns.load(std::memory_order_acquire);
  const bool ran_out = after_last_run && !cb_->waits_when_dry.load(std::memory_order_relaxed) && given_until != 0 &&
                       audio_monitor_now_ns() > given_until + kRanOutMarginNs;
  begin_run(fill, !after_last_run || ran_out);

  // Short naps instead of spinning: a quarter of the device latency, 1 to 10 ms.
  const auto nap = std::chrono::microseconds(std::clamp<int64_t>(static_cast<int64_t>(lat * 250000.0), 1000, 10000));
  const uint64_t gen = ++run_generation_;
  mixer_thread_.store(0);
  worker_.start([this, nap, gen](const pelmo::Worker& w) {
    mixer_thread_.store(sound_thread_id());
    try {
      while (!w.stop_requested()) {
        if (int err = cb_->write_error.exchange(0)) {
          pelmo::log_line(std::string(cb_->write_error_is_end.load() ? "end write error: " : "begin write error: ") +
                          soundio_strerror(err));
        }
        const AudioMonitorStep r = act_bg_thread_audio_process();
        if (r == AudioMonitorStep::moved) continue;
        if (mix_.is_seek_listen && (r == AudioMonitorStep::seek_done || r == AudioMonitorStep::src_empty ||
                                    r == AudioMonitorStep::no_src || r == AudioMonitorStep::invalid)) {
          // Played out: wait (bounded) until the device has taken the last samples.
          for (int i = 0; i < 1000 && !w.stop_requested(); ++i) {
            void* p[kAudioMonitorMaxChannels];
            uint32_t left = 0;
            audio_planar_ring_buffer_read_ptrs(out_ring_.get(), &left, p);
            if (left == 0 || cb_->ring_blocked.load()) break;
            w.nap(std::chrono::milliseconds(1));
          }
          cb_->stop_feeding();
          post_seek_end(gen);
          return;
        }
        w.nap(nap);
      }
    } catch (const std::exception& e) {
      pelmo::log_line(std::string("ERROR : Audio monitor : ") + e.what());
    }
  });
  raise_sound_threads();
}

void AudioMonitor::raise_sound_threads() {
  if (priority_worker_.running()) return;
  priority_worker_.start([this](const pelmo::Worker& w) {
    // The device thread is known from its first callback, the mixer's as it starts.
    for (int i = 0; i < 400 && !w.stop_requested(); ++i) {
      const pid_t device = cb_->device_thread.load(std::memory_order_relaxed);
      const pid_t mixer = mixer_thread_.load();
      if (device != 0 && device != raised_device_thread_) {
        device_thread_priority_.store(sound_thread_raise_priority(device, kDeviceThreadRtPriority, kSoundThreadNice));
        raised_device_thread_ = device;
      }
      if (mixer != 0 && mixer != raised_mixer_thread_) {
        mixer_thread_priority_.store(sound_thread_raise_priority(mixer, kMixerThreadRtPriority, kSoundThreadNice));
        raised_mixer_thread_ = mixer;
      }
      if (device == raised_device_thread_ && mixer == raised_mixer_thread_ && device != 0 && mixer != 0) return;
      w.nap(std::chrono::milliseconds(5));
    }
  });
}

// Any thread: the handler runs on the main queue unless another start came in between.
void AudioMonitor::post_seek_end(uint64_t gen) {
  std::weak_ptr<AudioMonitor*> alive = alive_;
  pelmo::post_to_main([alive, gen] {
    auto p = alive.lock();
    if (p && *p && (*p)->run_generation_ == gen && (*p)->seek_end_handler_) (*p)->seek_end_handler_();
  });
}

std::string AudioMonitor::get_out_device_name() const {
  if (!out_device_) return "Undefined";
  if (!out_device_->name) return "Unnamed";
  return out_device_->name;
}

std::string AudioMonitor::get_output_device_info() const {
  std::string s = "Output device :\n";
  if (!out_device_) return s + "Undefined";
  const SoundIoDevice* d = out_device_;
  s += std::string("Id : ") + (d->id ? d->id : "");
  if (d->probe_error) return s + "\n" + "Probe error : " + soundio_strerror(d->probe_error);
  s += "\nChannel Layout";
  for (int i = 0; i < d->layout_count; ++i) {
    const SoundIoChannelLayout& l = d->layouts[i];
    if (l.name) {
      s += std::string("\n") + l.name;
    } else {
      s += "\n";
      for (int c = 0; c < l.channel_count; ++c)
        s += std::string(c ? ", " : "") + soundio_get_channel_name(l.channels[c]);
    }
  }
  s += "\nSample rates";
  for (int i = 0; i < d->sample_rate_count; ++i) {
    const SoundIoSampleRateRange& r = d->sample_rates[i];
    s += "\n" + (r.min == r.max ? std::to_string(r.min) : std::to_string(r.min) + " - " + std::to_string(r.max));
  }
  if (d->sample_rate_current) s += "\nCurrent sample rate " + std::to_string(d->sample_rate_current);
  s += "\nFormats";
  for (int i = 0; i < d->format_count; ++i) s += std::string("\n") + soundio_format_string(d->formats[i]);
  if (d->current_format != SoundIoFormatInvalid)
    s += std::string("\nCurrent format ") + soundio_format_string(d->current_format);
  char buf[96];
  std::snprintf(buf, sizeof buf, "\nMin software latency : %0.8f", d->software_latency_min);
  s += buf;
  std::snprintf(buf, sizeof buf, "\nMax software latency : %0.8f", d->software_latency_max);
  s += buf;
  if (d->software_latency_current != 0.0) {
    std::snprintf(buf, sizeof buf, "\nCurrent software latency : %0.8f", d->software_latency_current);
    s += buf;
  }
  return s;
}

std::string AudioMonitor::description() const { return "Audio Monitor :\n" + get_output_device_info(); }
