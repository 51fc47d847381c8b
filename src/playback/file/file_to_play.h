// FileToPlay: the open HAP movie as the player sees it. Owns the movie reader and the
// buffer frames are read into; decodes any frame into texture planes; answers the
// information panel, the title, the warnings and the timeline with ready-made texts; and
// lends its reader (borrowers lock around file access and never free it).
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/frame/buffer.h"
#include "media/frame/video_frame.h"
#include "media/mov/mov_demuxer.h"
#include "playback/file/frame_read_meter.h"
#include "playback/file/frame_source.h"

// How the movie's rate is interpreted for playback ("Interpret Fps" menu).
using FpsInterpretMode = uint32_t;

class FileToPlay : public FrameSource {
 public:
  // Opens `filepath` (empty: no path). Never throws: check error() afterwards.
  explicit FileToPlay(const std::string& filepath);
  ~FileToPlay() override;
  FileToPlay(const FileToPlay&) = delete;
  FileToPlay& operator=(const FileToPlay&) = delete;

  // Nothing, or why the last operation failed; an import is refused when it is set
  // after opening.
  std::optional<std::string> error() const;
  // Forgets the last failure, so the next operation's error is its own.
  void clear_error();

  // Reads frame 0 and keeps the chunk count of its first texture.
  void set_chunk_from_first_frame();

  void lock_file();
  void unlock_file();
  // The reader, lent: lock around file access (lock_file or mov_demuxer_lock), never free.
  Mov_Demuxer* get_mov_demuxer_p() { return &mov_demuxer; }

  bool is_frame_valid(uint32_t index) const;
  // The frame's encoded bytes; nothing after a logged failure.
  std::shared_ptr<const std::vector<uint8_t>> get_frame_buf_at_frame(uint32_t index);
  // The frame becomes a one-plane byte frame holding the encoded sample.
  bool load_frame(uint32_t index, VideoFrame* frame);
  bool read_and_decode_frame(uint32_t index, VideoFrame* frame) override;
  // True once a read found the movie's file changed on disk since it was opened (rewritten
  // in place): its frames and sound are no longer read. Opening it again reads the new file.
  bool file_changed_on_disk() const { return mov_demuxer_file_changed(&mov_demuxer); }
  // How fast the frames read for playback came off the disk.
  FrameReadMeter& read_meter() { return read_meter_; }
  // Runs inside every frame read, once it has started and before its bytes are read: the
  // storage's own pace, for the tests that play from a slow or stalling disk.
  using ReadDelay = std::function<void(uint64_t bytes)>;
  void set_read_delay(ReadDelay delay);
  // Runs before every read of the movie's bytes, its sound's too: a storage whose every
  // read takes its time, as a network share's does.
  void set_storage_pace(ReadDelay pace);
  bool read_waits() const override { return read_meter_.lasting(FrameReadMeter::now()) > kReadWaits; }
  static constexpr double kReadWaits = 0.02;

  uint32_t get_duration_f() const override { return mov_demuxer.duration_f; }
  double get_duration_sec() const;
  float get_fps_float() const;
  float get_fps_float_src_file() const { return static_cast<float>(mov_demuxer.video_fps_f); }
  int32_t get_fps_int() const;
  PelRational get_fps_rat() const;
  PelRational get_fps_rat_src_file() const { return mov_demuxer.video_fps; }
  FpsInterpretMode get_fps_mode() const { return fps_mode; }
  // False when `mode` is already the current one.
  bool set_new_fps_mode(FpsInterpretMode mode);

  uint32_t get_width() const override { return mov_demuxer.width; }
  uint32_t get_height() const override { return mov_demuxer.height; }
  uint32_t get_width_multiple_4() const { return (get_width() + 3) & ~3u; }
  uint32_t get_height_multiple_4() const { return (get_height() + 3) & ~3u; }
  bool is_multiple_4() const { return get_width() % 4 == 0 && get_height() % 4 == 0; }

  uint32_t get_mov_data_format() const { return mov_demuxer.codec; }
  uint32_t get_mov_subcodec() const { return mov_demuxer.sub_codec; }
  bool is_hap_codec() const;
  VideoDataDescriptor get_hap_descriptor() const override;
  std::string get_codec_str_for_info() const;

  bool have_alpha() const override;
  bool have_alpha_premult_black() const;
  bool have_alpha_straight() const;
  std::string get_alpha_str_for_info() const;

  // How the movie is meant to be shown, where that is not its frames as they are: the
  // pixel aspect (the "pasp" atom's, else the one the track header's size, taken before
  // its matrix, implies), a rotation of the track matrix and the size shown once both are
  // applied. 1:1 and no lines otherwise.
  PelRational get_pixel_aspect() const;
  uint32_t get_display_rotation() const { return mov_demuxer.display_rotation; }
  std::vector<std::string> get_display_arr_str_for_info() const;

  // The tracks the movie holds but does not show or play: the video tracks other than the
  // one shown, and the sound tracks its track headers disable.
  std::vector<std::string> get_left_out_tracks_arr_str_for_info() const;

  bool have_crop_box_metadata() const;
  std::vector<std::string> get_crop_box_arr_str_for_info() const;

  float get_video_bitrate_bits_by_s() const;
  std::string get_bitrate_str(bool in_bits) const;
  std::string get_gpu_bandwidth_str(bool in_bits) const;
  std::string get_filesize_str(bool units_1024) const;

  bool have_timecode() const { return mov_demuxer.tc_data.is_set; }
  uint32_t get_timecode_offset() const;
  bool is_drop_frame_tc() const;
  std::string get_str_start_tc() const;

  std::string get_filepath() const;
  std::string get_basename() const;
  std::string get_basename_no_ext() const;

  bool is_variable_fps() const { return mov_demuxer.is_vfps; }
  std::vector<std::string> get_mov_parser_warning() const;

  // The texts behind the getters above, for any value.
  // Rate of `bits_per_s`: "%llu %@/s", "%.2f k%@/s", ... in bits or bytes.
  static std::string rate_str(uint64_t bits_per_s, bool in_bits);
  // "%llu Bytes", "%.2f kiB" ... or "%.2f kB" ...
  static std::string size_str(uint64_t size, bool units_1024);
  // "hh:mm:ss:ff", or "hh;mm;ss;ff" with drop frame, of frame `offset` at `fps`.
  static std::string start_tc_str(uint32_t offset, PelRational fps, bool drop_frame);
  // The rate of an interpretation mode; any unknown mode reads as 24000/1001.
  static PelRational fps_rat_for_mode(FpsInterpretMode mode);

 private:
  void set_error(std::string text);
  void open(const std::string& filepath);
  // Reads and decodes with `buf`, held by the caller.
  bool read_and_decode_locked(uint32_t index, VideoFrame* frame, Buffer& buf);

  FpsInterpretMode fps_mode = 0;
  mutable std::mutex error_lock;
  std::optional<std::string> error_;
  uint64_t chunk_count = 0;
  // Decodes from the cache's workers and the main thread overlap: each takes a free read
  // buffer, and waits for one only when all are in use.
  struct ReadBuffer {
    std::mutex lock;
    Buffer buf{};
  };
  static constexpr size_t kReadBuffers = 3;
  std::array<ReadBuffer, kReadBuffers> read_bufs;
  Mov_Demuxer mov_demuxer{};
  FrameReadMeter read_meter_;
  ReadDelay read_delay_;  // under the reader's read lock
  ReadDelay storage_pace_;  // the same
};
