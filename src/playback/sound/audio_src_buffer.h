// The mixing buffer: every source track to play, read forwards or backwards at speed 1 or
// 2, converted to float at 48000 Hz and routed onto the user's layout (directly, or summed
// by the channel mapping mixer), one second per step, into a planar ring of 5 seconds that
// the sound output consumes. Public methods are called on the main thread, and never wait
// long for a read: a start's first second is read by the worker (waited for unless its reads
// from the storage last longer than a quick read takes), and stopping leaves a worker still in a read to end on its own,
// writing nothing; the buffer's blocks are touched again only once it has ended.
#pragma once

#include <soundio/soundio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "media/audio/audio_track_data.h"
#include "platform/base/worker.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "playback/sound/audio_planar_ring_buffer.h"
#include "processing/audio/audio_conv_to_planar.h"
#include "processing/audio/audio_mapping.h"

constexpr uint32_t kAudioSrcBufferRate = 48000;
constexpr uint32_t kAudioSrcBufferSeconds = 5;

class AudioSrcBuffer {
 public:
  // Null context: logs "ERREUR invalid soundio" and answers null.
  static std::unique_ptr<AudioSrcBuffer> init_with_soundio(SoundIo* soundio);
  ~AudioSrcBuffer();
  AudioSrcBuffer(const AudioSrcBuffer&) = delete;
  AudioSrcBuffer& operator=(const AudioSrcBuffer&) = delete;

  // Rebuilds everything for the tracks of `tracks` to play in its output layout. Throws
  // std::runtime_error or std::bad_alloc, leaving the buffer empty.
  void rebuild_audio_buffer_from_audio_tracks(const AllAudioSrcTracks& tracks);
  // Steps -2 .. 2 (0 taken as 1); others are refused (false) and nothing changes.
  bool update_audio_buffering_for_coeff_read(int32_t coeff);
  void set_loop_mode(bool loop) { is_loop_read_ = loop; }
  // Positions every track at `time` and fills the ring: one step for a seek preview, five
  // then the worker for play. The ring's reader is stopped first (set_ring_reader_stop).
  // Returns false when there is nothing to play or a step failed; true too when the first
  // step has not begun within kStartWait, or its reads from the storage last longer: its
  // sound comes when the read does, which first_step_pending and the first step's end tell.
  bool start_cache_from_time(double time, bool is_seek);
  // The last start returned before its first step was read: its sound is not in the ring
  // yet. A play started on it would give the device nothing but silence.
  bool first_step_pending() const;
  // The last start's first step was read and is in the ring (false while pending).
  bool first_step_read() const;
  // The worker of the last start has begun its first step (it had its turn on the processor).
  bool first_step_began() const;
  // Called on the reader's thread once a start's first step has ended, read or failed, when
  // the start had returned before it. It must stay callable for the buffer's whole life.
  void set_first_step_end(std::function<void()> end) { first_step_end_ = std::move(end); }
  void start_bg_audio_cache_thread();
  void stop_bg_audio_cache_thread();
  // One mixing step of 48000 samples; false (nothing written) when the ring has less room.
  // Throws what a source read throws.
  bool act_cache_audio() { return act_cache_audio_for(nullptr); }
  static constexpr double kStartWait = 0.04;
  static constexpr double kStopWait = 0.03;
  void reset();
  void realloc_src_packed_for_coeff_read(int32_t coeff);

  // The ring is cleared, rebuilt or freed only while its reader is stopped: the output's
  // stop, called first every time. It must stay callable for the buffer's whole life.
  void set_ring_reader_stop(std::function<void()> stop) { ring_reader_stop_ = std::move(stop); }

  AudioPlanarRingBuffer* dst_buffer_ring_buffer() { return &ring_; }
  AudioLayout dst_layout() const { return dst_layout_; }
  uint32_t dst_nb_planes() const { return dst_nb_planes_; }
  bool is_dst_clamp() const { return is_dst_clamp_; }
  bool have_audio_buffering() const { return have_audio_buffering_; }
  bool have_simple_mapping() const { return have_simple_mapping_; }
  bool is_reverse_read() const { return is_reverse_read_; }
  bool is_bg_process_running() const { return worker_ && worker_->running(); }
  // True while a reader stopped before is still in a read: a rebuild, a reset or a change of
  // speed now would wait for it (a storage that hangs). Main thread.
  bool reader_in_read() const;
  // True when that read has lasted longer than kHangingRead: a storage that hangs. The
  // track it reads is held meanwhile, so no new sound of it can start before it ends.
  bool reader_hangs() const;
  static constexpr double kHangingRead = 0.1;
  uint64_t nb_src_track_count() const { return tracks_.size(); }
  uint64_t nb_channels_src() const { return nb_channels_src_; }
  // Source samples read per step of track i (its rate times the speed).
  uint32_t src_samples_per_step(size_t i) const { return i < src_data_.size() ? src_data_[i].samples_count : 0; }
  const std::vector<int32_t>& simple_mapping_src_to_target() const { return simple_mapping_src_to_target_; }

 private:
  AudioSrcBuffer() = default;
  // Reads the next `frames` frames of track i, in the play direction, into its source block.
  void read_next(size_t i, uint32_t frames);
  // Starts track i's converter on a new run from the track's position (which it moves past
  // the converter's lead).
  void start_run(size_t i);
  // A step for `worker` writes nothing once it is asked to stop.
  bool act_cache_audio_for(const pelmo::Worker* worker);
  // Positions the tracks at `time` and reads the first step.
  bool first_step(double time, const pelmo::Worker* worker);
  void cache_loop(const pelmo::Worker& w);
  // Waits for the workers left in a read to end: the blocks they read into are the
  // caller's again.
  void settle();

  SoundIo* soundio_ = nullptr;
  AudioLayout dst_layout_ = AUDIO_LAYOUT_STEREO;
  uint32_t dst_nb_planes_ = 0;
  AudioPlanarRingBuffer ring_{};
  std::vector<float*> dst_ring_buffer_write_p_;
  std::vector<AllAudioSrcTracks::Track> tracks_;  // the tracks to play, in order
  uint64_t nb_channels_src_ = 0;
  std::vector<AudioTrackData> src_data_;  // one second (two at double speed) per track
  std::vector<AudioProcessToPlanarParams> to_planar_;
  AudioTrackData tracks_inter_48Khz_1s_{};
  std::vector<float*> dst_planar_assignment_;
  bool have_simple_mapping_ = false;
  std::vector<int32_t> simple_mapping_src_to_target_;
  AudioMappingProcessParams mapping_process_{};
  bool is_dst_clamp_ = true;
  bool is_reverse_read_ = false;
  std::atomic<bool> is_loop_read_ = false;  // read by the worker at each step
  int32_t coeff_read_ = 1;
  bool have_audio_buffering_ = false;
  std::function<void()> ring_reader_stop_;
  std::unique_ptr<pelmo::Worker> worker_;
  // Workers stopped while still in a read; joined by the next worker before it reads.
  std::shared_ptr<std::vector<std::unique_ptr<pelmo::Worker>>> left_ =
      std::make_shared<std::vector<std::unique_ptr<pelmo::Worker>>>();
  // Held while a step writes into the ring, and while the ring is cleared.
  std::mutex write_lock_;
  // The first step of the last start, shared with the worker that reads it.
  struct FirstStep {
    std::mutex lock;
    std::condition_variable read;
    bool began = false, done = false, ok = false;
    bool caller_left = false;  // the start returned before the step was done
  };
  std::shared_ptr<FirstStep> first_;
  std::function<void()> first_step_end_;
  // Since when (steady clock, ns) a step has been reading its sources; 0 while none is.
  std::atomic<int64_t> reading_since_ns_{0};
  static int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};
