// The sound output: the default output device of the sound library, one stream of 32-bit
// float at 48000 Hz, and the output mixer worker that feeds it from the mixing ring with
// gain, mute and solo while measuring peaks for the meters. Public methods are called on
// the main thread.
#pragma once

#include <soundio/soundio.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/worker.h"
#include "playback/sound/audio_monitor_device.h"
#include "playback/sound/audio_monitor_mix.h"
#include "playback/sound/audio_planar_ring_buffer.h"
#include "playback/sound/sound_thread_priority.h"

class AudioMonitor {
 public:
  // Connects the context (`backends`: order of the backends to try, null for the default
  // order) and selects the default output device. Always returns the object: see error().
  // The context comes from sound_context_create and outlives the monitor.
  static std::unique_ptr<AudioMonitor> init_with_soundio(SoundIo* soundio, const SoundIoBackend* backends = nullptr,
                                                         size_t nb_backends = 0);
  ~AudioMonitor();
  AudioMonitor(const AudioMonitor&) = delete;
  AudioMonitor& operator=(const AudioMonitor&) = delete;

  void create_audio_out_stream();
  // Starts the stream the first time, resumes it afterwards.
  void start_audio_out_stream();
  // Ends the sound of the run at once: the device gets silence from its next request, which
  // takes the place of the sound the server still queued for the stream (`drop_queue`;
  // otherwise the device plays out what it was given); once it has played that out, and the
  // server has told how much was dropped, the stream is put to rest (see rest_stream). So a
  // paused stream holds only silence, and the next start plays nothing of this run.
  void pause_audio_out_stream(bool drop_queue = false);
  // The first half of a pause that drops the queue, for a caller with slower work to do
  // before the whole pause: the device gets silence from its next request on. It only sets
  // what the device's real-time callback reads, so it waits for no other thread.
  void drop_sound_now();
  // Frames of the run's own sound heard, once the feeding has stopped: those given to the
  // device less those a pause dropped from the server's queue, as the server's reports of
  // the stream tell. Empty while that is not known yet (the server reports within tens of
  // milliseconds); where the server does not report it, what was given.
  std::optional<uint64_t> run_sound_frames_heard() const;
  // How long a paused stream runs on in silence, once played out, before it rests.
  void set_running_while_paused(std::chrono::milliseconds d) { running_while_paused_ = d; }
  void update_out_default_device();
  // Throws "Invalid layout monitor" for a layout above 4. Without memory for the peak ring
  // the error is "Can't allocate peak buffer": the sound plays, no peaks are measured.
  void set_src_ring_buffer(AudioPlanarRingBuffer* ring, AudioLayout layout, bool is_input_clamp);

  void set_new_gain_in_db(float db);
  void set_mute_ecoute();
  void set_muted_output_channel_mask(uint64_t mask) { muted_mask_.store(mask); }
  void set_no_need_peak_mask(uint64_t mask) { no_need_peak_mask_.store(mask); }
  void setNeed_peak_calc(bool on) { need_peak_calc_.store(on); }
  uint64_t muted_output_channel_mask() const { return muted_mask_.load(); }
  uint64_t no_need_peak_mask() const { return no_need_peak_mask_.load(); }
  bool need_peak_calc() const { return need_peak_calc_.load(); }

  // Starts a run of the mixer. A run that takes up after the last one (`after_last_run`)
  // leaves what the device holds to play and puts no silence ahead of its sound, so its
  // first sample follows the last one the device was given.
  void start_bg_thread_play(bool after_last_run = false);
  void start_bg_thread_seek(float duration);
  // The silence put ahead of a new play's sound, in seconds: what its owner needs before the
  // sound is heard (the picture's way to the screen). Below 0 (the default), the device's
  // latency; never more than that, nor less than the few milliseconds a flushed stream drops.
  void set_play_lead(double seconds) { play_lead_ = seconds; }
  // Stops the mixer and publishes the peak of the last shorter block. The device gets
  // silence from its next request on.
  void stop_bg_thread_audio_process();
  // Frames of the current or last run's own sound (after its silence ahead) handed to the
  // device. Final once the run's feeding has stopped (stop_bg_thread_audio_process,
  // pause_audio_out_stream): it waits for a device callback under way to end.
  uint64_t run_sound_frames_given() const;

  // Called on the main queue when a seek preview has been played out ("audioBufferSeekEnd"),
  // once per preview, and not when another start came in between.
  void set_seek_end_handler(std::function<void()> fn) { seek_end_handler_ = std::move(fn); }

  std::string get_out_device_name() const;
  std::string get_output_device_info() const;
  std::string description() const;

  // Null only when the monitor could not allocate it (see error()).
  AudioPlanarRingBuffer* dst_peak_ring_buffer() { return peak_ring_.get(); }
  SoundIoDevice* out_device() const { return out_device_; }
  bool have_valid_audio_stream() const { return have_valid_audio_stream_; }
  std::optional<std::string> error() const;
  // Forgets the last error, so the next operation's own outcome can be read.
  void clear_error();
  // True when the sound plays to the dummy backend because no sound server answered; false
  // again once the output opens on a server that appeared.
  bool is_fallback_output() const { return is_fallback_; }
  // Then, what to tell the user, in lines short enough for the banner: which servers did
  // not answer and that nothing is heard.
  const std::string& fallback_warning() const { return fallback_warning_; }
  AudioLayout layout_out() const { return layout_out_; }
  uint32_t nb_channels_out() const { return nb_channels_out_; }
  double software_latency() const { return outstream_ ? outstream_->software_latency : 0.0; }
  // The most sound, in seconds, the device may have been given and not played yet: its
  // queue and its largest request (a server with long periods takes a whole one ahead).
  double device_holds_seconds() const;
  // Steady-clock seconds at which the first sample of the sound the mixer started with is
  // heard, after the silence ahead and the device's own delay. Once the device has reported
  // its latency during the run, where that report places it (every device callback updates
  // it, so it follows the device's pace); until then, the silence ahead plus the device's
  // delay of the last run. Empty while no mixer runs.
  std::optional<double> sound_heard_at();
  // Steady-clock seconds at which the sound handed to the device so far runs out, as the
  // device's last request placed it (a request without a report: no sooner than what it
  // took lasts): past it, a device that asked for nothing more has stopped playing. Empty
  // before the run's first request, or while no mixer runs.
  std::optional<double> sound_given_until() const;
  // Steady-clock seconds of the device request that last moved sound_heard_at's placement;
  // empty before the run's first.
  std::optional<double> sound_placed_at() const;
  float get_coeff_gain_ecoute() const;
  bool is_bg_process_running() const { return worker_.running(); }
  // Counters of the device side (tests, benchmark).
  AudioMonitorCallbackData& callback_data() { return *cb_; }
  // What the system granted the device callback's thread and the mixer's (tests, benchmark).
  SoundThreadPriority device_thread_priority() const { return device_thread_priority_.load(); }
  SoundThreadPriority mixer_thread_priority() const { return mixer_thread_priority_.load(); }
  AudioPlanarRingBuffer* out_ring_buffer() { return out_ring_.get(); }

  // One mixer step; exposed for tests.
  AudioMonitorStep act_bg_thread_audio_process();

 private:
  AudioMonitor() = default;
  void set_error(std::string text);
  // Logs the text as an error, then sets it.
  void set_allocation_error(std::string text);
  void select_default_output_device();
  void destroy_stream();
  // Destroys the library's stream, the drop timer kept off it.
  void destroy_outstream();
  // Creates and opens a stream on the output device, not started; false, with the error
  // set, when the device refuses it.
  bool open_stream();
  // Main thread, a while after a pause (token: the pause's own, see pause_audio_out_stream;
  // `waits`: how many more times it waits for the server to tell the pause's drop).
  void rest_stream(uint64_t token, int waits = 50);
  // Posts rest_stream(token, waits) to the main queue after `delay`, unless the stream is
  // used first.
  void post_rest(uint64_t token, std::chrono::milliseconds delay, int waits);
  // Waits, at most `limit_s` seconds, until a stream being paused has played out what it
  // was given (see pause_audio_out_stream).
  void wait_played_out(double limit_s);
  void start_worker(bool after_last_run = false);
  // Empties the output ring and the device's queue, then puts `fill` frames of silence ahead
  // of the new run's sound; the device callback keeps off the ring meanwhile.
  void begin_run(uint32_t fill, bool clear_device);
  void create_peak_ring();
  void on_backend_disconnect(int err);
  // Drops the stream and the device, which the context is about to take away.
  void drop_device();
  void post_seek_end(uint64_t gen);

  SoundIo* soundio_ = nullptr;
  SoundIoDevice* out_device_ = nullptr;
  SoundIoOutStream* outstream_ = nullptr;
  bool is_stream_started_ = false;
  bool is_stream_playing_ = false;
  bool have_valid_audio_stream_ = false;
  bool is_fallback_ = false;
  std::string fallback_warning_;
  mutable std::mutex error_mutex_;
  std::optional<std::string> error_;

  std::unique_ptr<AudioMonitorCallbackData> cb_;
  // The ring records are allocated with the callback data; a monitor whose creation
  // stopped before may lack them, and then never gets a stream.
  std::unique_ptr<AudioPlanarRingBuffer> out_ring_;
  std::unique_ptr<AudioPlanarRingBuffer> peak_ring_;
  AudioPlanarRingBuffer* src_ring_buffer_ = nullptr;
  AudioLayout layout_src_ = 1;
  AudioLayout layout_out_ = 1;
  uint32_t nb_channels_in_ = 2;
  uint32_t nb_channels_out_ = 2;
  bool is_input_clamp_ = true;
  bool have_monitor_params_ = false;
  AudioMonitorMix mix_{};
  std::unique_ptr<float[]> zero_buf_;

  std::atomic<float> coeff_gain_ecoute_{1.0f};
  std::atomic<bool> is_mute_ecoute_{false};
  std::atomic<uint64_t> muted_mask_{0};
  std::atomic<bool> need_peak_calc_{true};
  std::atomic<uint64_t> no_need_peak_mask_{0};

  std::function<void()> seek_end_handler_;
  // Each start of the mixer is a new run; the end of an older preview is not reported.
  uint64_t run_generation_ = 0;
  // Steady seconds of the last run's start, and the device's own delay (beyond the silence
  // ahead) last measured.
  double run_started_at_ = 0;
  // The device callback's count of frames taken from the ring when the run began.
  uint64_t run_ring_base_ = 0;
  double silence_ahead(bool seek, double latency) const;
  double play_lead_ = -1;            // seconds of silence ahead of play; below 0: the latency
  double device_delay_ = 0;          // of play on a running stream
  double start_device_delay_ = 0;    // of play that starts the stream
  bool run_starts_stream_ = false;   // the current run started the stream
  double preview_device_delay_ = 0;  // of one-frame previews
  std::string delay_device_id_;      // the device they were measured on
  // Shared with posted notifications so none runs after the monitor is gone.
  std::shared_ptr<AudioMonitor*> alive_;
  pelmo::Worker worker_;
  // Puts the stream to rest a while after the device holds only silence (see
  // pause_audio_out_stream). Every other use of the stream stops it first, so the two never meet.
  pelmo::Worker quiet_worker_;
  std::atomic<bool> played_out_{true};  // a paused stream has played out its run's sound
  // A stream at rest starts sooner than a running one, which a start flushes and then waits
  // for its next request (10-35 ms on PipeWire): the rest comes soon after the pause.
  std::chrono::milliseconds running_while_paused_{200};
  // Each pause and each start of the stream or the mixer takes a new one: a rest posted by an
  // older pause finds the stream in use, or another pause under way, and leaves it.
  uint64_t rest_token_ = 0;
  // Asks, off the sound threads, for their priority once each is known (a new mixer thread
  // each run; a new device thread with each connection).
  void raise_sound_threads();
  pelmo::Worker priority_worker_;
  std::atomic<pid_t> mixer_thread_{0};
  pid_t raised_device_thread_ = 0;  // the priority worker's own
  pid_t raised_mixer_thread_ = 0;
  std::atomic<SoundThreadPriority> device_thread_priority_{SoundThreadPriority::normal};
  std::atomic<SoundThreadPriority> mixer_thread_priority_{SoundThreadPriority::normal};
};

// AudioLayout of a device channel count: 1 -> 0, 2 -> 1, 6 -> 2, 8 -> 4; -1 otherwise.
int audio_monitor_layout_for_channels(int channels);
