// The file name of a snapshot: the movie's name, the frame's time written as the time mode
// asks, and a free "_1", "_2"... suffix when the name is taken by a file.
#pragma once

#include <cstdint>
#include <string>

// How the time part of a snapshot's name is written.
using SnapshotTimeMode = uint64_t;
enum : SnapshotTimeMode {
  SNAPSHOT_TIME_FRAME_NUMBER = 1,
  SNAPSHOT_TIME_HH_MM_SS_FF = 2,  // counted from frame 0
  SNAPSHOT_TIME_HH_MM_SS_MMM = 3,
  SNAPSHOT_TIME_TIMECODE = 4,
};

// What the time texts need to know about the movie.
struct SnapshotTiming {
  float fps_float = 0;  // the rate after the fps interpretation
  uint32_t fps_num = 0, fps_den = 1;
  uint32_t timecode_offset = 0;  // start frame of the movie's timecode, 0 without one
  bool drop_frame = false;
};

// "1234": the frame number, unpadded.
std::string snapshot_time_frame_number(uint32_t frame);
// "HH_MM_SS_FF" counted from frame 0 at the rounded rate; all zero below 0.5 fps.
std::string snapshot_time_hh_mm_ss_ff(uint32_t frame, float fps);
// "HH_MM_SS_mmm"; all zero at a rate of 0 or below.
std::string snapshot_time_hh_mm_ss_mmm(uint32_t frame, float fps);
// "HH_MM_SS_FF" of the timecode (start offset, drop frame), wrapping after 24 hours; all
// zero for a rate that rounds to no frame per second.
std::string snapshot_time_timecode(uint32_t frame, const SnapshotTiming& timing);
// The time text for `mode`; any mode but 1, 2 and 4 writes HH_MM_SS_mmm.
std::string snapshot_time_text(SnapshotTimeMode mode, uint32_t frame, const SnapshotTiming& timing);

// The extension of a written file by render_video_fmt: 12 "jpg", 13 "png", 5 and 6 "mp4",
// any other "mov".
std::string snapshot_extension(uint32_t render_video_fmt);

// `folder`/`name`.`extension`, or the first of `folder`/`name`_1.`extension`,
// `folder`/`name`_2.`extension`... at which no file exists (a folder does not count).
std::string snapshot_free_path(const std::string& folder, const std::string& name, const std::string& extension);

// True when a file that is not a folder exists at `path`.
bool snapshot_file_exists(const std::string& path);
