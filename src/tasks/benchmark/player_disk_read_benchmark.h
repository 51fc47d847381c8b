// The measurement behind the benchmark: for every frame of a movie, in order, the time of
// the disk read of its bytes (under the movie's read lock) and, separately, the time of its
// HAP decoding down to texture blocks; then average, fastest and slowest times, the frame
// rates they allow and how many times the movie's own rate that is, and the disk bitrate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/frame/video_frame.h"
#include "media/mov/mov_demuxer.h"
#include "processing/video/video_filter.h"

class FileToPlay;

// Statistics of one measure. The six rate fields are filled only for the read, decode and
// global records, each only when its source value is above 0.
struct PlayerBenchResult {
  double sum = 0;  // of the per-frame values (bitrate record: of the read times)
  double min = 0, max = 0;
  double average = 0;  // sum / frames (bitrate record: bytes read / read time)
  double fps_max = 0, ratio_max = 0;  // 1 / min and that over the movie's rate
  double fps_min = 0, ratio_min = 0;  // 1 / max
  double fps_average = 0, ratio_average = 0;  // 1 / average
};

struct VideoFrameDeleter {
  void operator()(VideoFrame* f) const { video_frame_free(&f); }
};

struct PlayerDiskReadBenchmark {
  uint32_t nb_frames = 0;
  uint32_t nb_frames_done = 0;
  double src_fps = 0;  // the movie's rate after the fps interpretation
  Mov_Demuxer* demuxer = nullptr;  // lent by the movie
  std::vector<double> read_times;    // seconds, one per frame
  std::vector<double> decode_times;  // seconds, one per frame
  std::unique_ptr<VideoFrame, VideoFrameDeleter> frame;  // sized for the largest frame
  FilterGraphPtr graph;  // one HAP decode filter
  uint32_t next_frame = 0;
  PlayerBenchResult res_disk_read, res_decode, res_global, res_bitrate;
};

// Fills `bench` for `file` (frame count, buffers, decode graph, rate). Throws "Empty file",
// "No seek table found", "Unsuppoted src codec" and the graph's errors as runtime errors,
// std::bad_alloc when memory is short; what was built stays in `bench`.
void player_disk_bench_init(PlayerDiskReadBenchmark* bench, FileToPlay& file);

// Measures the next frames, at most `max_frames`, stopping at the last frame; answers how
// many were measured. A read or decode failure is thrown and the frame is not counted.
uint32_t player_disk_bench_measure(PlayerDiskReadBenchmark* bench, uint32_t max_frames);

// The four result records over the frames measured so far, in frame order.
void player_disk_bench_compute_results(PlayerDiskReadBenchmark* bench);
