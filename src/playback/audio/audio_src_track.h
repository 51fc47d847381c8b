// One sound source of the open movie: a sound track of the .mov (PCM or not) or an external
// WAV/RF64 file, with its channel mapping onto the output layout, its in/out range in source
// samples and its read position, read forwards or backwards, with or without looping.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "media/audio/audio_pcm_descriptor.h"
#include "media/audio/audio_track_data.h"
#include "media/mov/mov_demuxer.h"
#include "media/wav/wav_demuxer.h"
#include "processing/audio/audio_monitor.h"

enum : uint32_t {
  AUDIO_SRC_ORIGIN_WAV = 0,
  AUDIO_SRC_ORIGIN_MOV = 1,
};

enum : uint32_t {
  AUDIO_SRC_DEMUXER_WAV = 0,
  AUDIO_SRC_DEMUXER_MOV = 1,
  AUDIO_SRC_DEMUXER_NONE = 2,  // no reader: a movie track this system cannot read
};

// Position of a backward read that went past sample 0 without looping: nothing is left to
// produce, every further backward read gives silence.
constexpr uint64_t AUDIO_SRC_BEFORE_START = UINT64_MAX;

struct PlayerAudioSrcTrack {
  uint8_t is_shown_for_mapping = 0;
  uint32_t track_origin = AUDIO_SRC_ORIGIN_MOV;
  uint32_t mov_track_index = 0;
  uint32_t channels = 0;  // only above 0 once both mask tables exist
  uint32_t nb_bytes_by_sample = 0;
  uint32_t frequence = 0;
  AudioPcmDescriptor descriptor = AUDIO_PCM_UNSUPPORTED;
  uint8_t is_pcm = 1;
  uint32_t codec_dataformat = 0;              // FourCC, first character in the high byte
  uint64_t* default_channel_masks = nullptr;  // channels entries, owned
  uint64_t* user_channel_masks = nullptr;     // channels entries, owned
  uint64_t nb_samples = 0;
  uint64_t range_start_sample = 0;
  uint64_t range_read_end = 0;    // source data is read below this sample
  uint64_t range_nb_samples = 0;  // 0 after an invalid range
  // The range's length before rounding to whole samples (0: range_nb_samples), and the passes
  // of a looping read through the range since the position was last set: pass w ends where
  // w + 1 exact lengths end, rounded, so the loop keeps the picture's period over any number
  // of passes instead of gaining up to half a sample each.
  double range_exact_start = 0;
  double range_exact_samples = 0;
  uint64_t loop_pass = 0;
  uint64_t next_sample_to_read = 0;
  void* demuxer = nullptr;  // WavDemuxer (owned by the track) or Mov_Demuxer (shared)
  uint32_t demuxer_type = AUDIO_SRC_DEMUXER_NONE;
  uint8_t* reverse_buf = nullptr;
  uint32_t reverse_buf_size = 0;
};

// Locking: every member function that touches the range, the position or the masks takes
// the track's state mutex for a moment only. A read copies the range and position under it,
// reads the file without it (under the track's read mutex, so reads of one track never
// overlap, and the reader's read mutex), then stores the position it reached, unless the
// range or the position was set meanwhile: a change made while a read waits for its storage
// (a share that hangs) is never held up by it, and never lands in the middle of one. Code
// that writes the record through `pl_audio_src_track()` does so only while no read can run.
class AudioSrcTrack {
 public:
  // Each initialiser returns the object; a failure is reported in `error()`.
  static std::shared_ptr<AudioSrcTrack> init_mov_pcm(const std::string& path, uint32_t track_index, uint32_t channels,
                                                     uint32_t frequency, AudioPcmDescriptor descriptor,
                                                     const uint64_t* mapping, uint64_t nb_samples);
  static std::shared_ptr<AudioSrcTrack> init_mov_not_pcm(const std::string& path, uint32_t track_index,
                                                         uint32_t channels, uint32_t frequency,
                                                         uint32_t codec_dataformat, const uint64_t* mapping);
  static std::shared_ptr<AudioSrcTrack> init_with_wav_filepath(const std::string& path);

  AudioSrcTrack();
  ~AudioSrcTrack();
  AudioSrcTrack(const AudioSrcTrack&) = delete;
  AudioSrcTrack& operator=(const AudioSrcTrack&) = delete;

  // Gives a movie PCM track the reader it reads through. The track keeps the reader alive
  // for as long as it exists. Refused (false, logged) for a track that is not a movie PCM
  // track, for another track count or sample size than the track's, or a null reader.
  bool set_mov_demuxer(std::shared_ptr<Mov_Demuxer> demuxer);

  const std::optional<std::string>& error() const { return error_; }
  const std::string& src_filepath() const { return src_filepath_; }
  PlayerAudioSrcTrack* pl_audio_src_track() { return rec_.get(); }
  const PlayerAudioSrcTrack* pl_audio_src_track() const { return rec_.get(); }

  // Mapping.
  uint64_t get_enabled_user_channel_mask(uint32_t channel) const;
  void set_user_audio_mapping(uint64_t mask, uint32_t channel);
  uint64_t get_enabled_user_channels() const;
  bool have_src_channel_assign() const;
  bool is_src_channels_mono() const;
  uint64_t get_out_mute_mask_for_layout(AudioLayout layout) const;
  bool need_be_play_for_layout(AudioLayout layout) const;
  void mute_track();
  void set_stereo_to_second_stereo();
  void hide_track_for_mapping();
  void show_track_for_mapping();
  bool is_embedded_track() const;
  bool is_external_wav_track() const;
  bool is_embeded_hidden() const;
  bool is_pcm() const;
  bool is_use_for_render() const;
  uint32_t channels() const { return rec_ ? rec_->channels : 0; }
  uint64_t get_default_channel_mask(uint32_t channel) const;

  // Range and position.
  void set_start_range(double start_s, double end_s);
  void set_next_sample_to_read_from_time(double s);
  uint64_t next_sample_to_read() const;

  // Reads n sample frames of interleaved PCM in the source's format into *dst, which is
  // left just past them; returns the position reached, stored as the next one to read
  // unless the range or the position was set while the read ran.
  // Every read with a reader produces exactly n frames (data, or silence where the range
  // has none). Throws std::runtime_error or std::bad_alloc (scratch memory for backward
  // reads); a failed file read is logged and replaced by silence.
  uint64_t read_samples_to(uint8_t** dst, uint64_t from_sample, uint32_t nb_samples, bool with_loop);
  uint64_t read_reverse_samples_to(uint8_t** dst, uint64_t from_sample, uint32_t nb_samples, bool with_loop);

  // True once a read found the file this source reads (the movie's or the WAV) changed
  // on disk since it was opened: its reads give silence from then on. Any thread.
  bool file_changed_on_disk() const;

  // Other.
  void get_audio_track_descriptor(AudioTrackDescriptor* desc) const;
  const std::string& get_filepath() const { return src_filepath_; }
  std::string get_description_for_ui() const;
  std::string description() const;

 private:
  // A new track whose record `fill` sets up; any failure is kept in error().
  template <typename Fill>
  static std::shared_ptr<AudioSrcTrack> create(const std::string& path, Fill&& fill);
  void alloc_masks(uint32_t channels, const uint64_t* mapping);
  void fail(const std::exception* e, bool is_alloc);
  // The record as a read starts (its range, position and passes), and the count of range
  // and position changes it saw; null when the track has no reader (told in the log).
  std::optional<PlayerAudioSrcTrack> record_for_read(uint64_t* changes) const;
  // Stores where a read that started at `changes` ended, unless the range or the position
  // was set since.
  void store_read_end(uint64_t changes, uint64_t next_sample, uint64_t loop_pass);
  // Forward run of `r`'s range without wrapping: data below the read end, silence from there.
  void produce_forward(const PlayerAudioSrcTrack& r, uint8_t* dst, uint64_t p, uint64_t n, uint64_t frame_bytes);
  uint64_t read_from_reader(const PlayerAudioSrcTrack& r, uint8_t* dst, uint64_t p, uint64_t n);

  std::optional<std::string> error_;
  std::string src_filepath_;
  std::unique_ptr<PlayerAudioSrcTrack> rec_;
  std::unique_ptr<WavDemuxer> wav_;           // owned reader of a WAV track
  std::shared_ptr<Mov_Demuxer> mov_demuxer_;  // shared reader of a movie PCM track
  mutable std::mutex mutex_state_;
  uint64_t range_or_position_changes_ = 0;  // under mutex_state_
  // Held for a whole read; the record's reverse_buf is the reads' own, touched under it.
  std::mutex mutex_read_;
};
