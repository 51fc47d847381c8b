/*
 * Times the disk read and the HAP decoding of each frame and turns the times into statistics.
 * Initialisation sizes one frame buffer and builds a one-filter decode graph; each measure then
 * reads the next frame into that buffer, runs the graph on it and stores two times under the
 * frame's index. The computation walks the first nb_frames_done entries, so it can run after a
 * partial measurement. Initialisation has to come first, since it sets the demuxer, the time
 * arrays and the graph the other two use.
 */
#include "tasks/benchmark/player_disk_read_benchmark.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>

#include "media/hap/hap_codec.h"
#include "playback/file/file_to_play.h"
#include "processing/render/render_params.h"
#include "processing/video/filter_hap_decode.h"

namespace {

constexpr uint64_t kLongMax = 9223372036854775807ull;  // 2^63 - 1: the largest offset a seek takes

bool hap_codec_of(uint32_t fourcc, HapCodec* codec) {
  switch (fourcc) {
    case render_fourcc("Hap1"): *codec = HAP_CODEC_HAP; return true;
    case render_fourcc("Hap5"): *codec = HAP_CODEC_HAP_ALPHA; return true;
    case render_fourcc("HapY"): *codec = HAP_CODEC_HAP_Q; return true;
    case render_fourcc("HapM"): *codec = HAP_CODEC_HAP_Q_ALPHA; return true;
    case render_fourcc("HapA"): *codec = HAP_CODEC_HAP_ALPHA_ONLY; return true;
    case render_fourcc("Hap7"): *codec = HAP_CODEC_HAP_R; return true;
    default: return false;
  }
}

// A steady clock, so that an adjustment of the system time during a run cannot distort a
// difference.
uint64_t now_ns() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Reads frame `f` into plane 0 of the bench's frame, under the movie's read lock.
void read_frame(PlayerDiskReadBenchmark* b, uint32_t f) {
  const OffsetLen where = b->demuxer->video_seek_table[f];
  VideoFrame* frame = b->frame.get();
  // The lock spans both the seek and the read, because they share the file's position: another
  // reader moving it in between would give this frame the wrong bytes.
  std::lock_guard lock(*b->demuxer->mutex_read);
  // Checked before the cast to the signed off_t, where a larger offset would not fit.
  if (where.offset >= kLongMax) {
    throw std::runtime_error("Seek from start error (offset > LONG_MAX) : " + std::to_string(where.offset) +
                             ". LONG_MAX : " + std::to_string(kLongMax) + ". ");
  }
  const int sought = fseeko(b->demuxer->pfile, static_cast<off_t>(where.offset), SEEK_SET);
  if (sought != 0) {
    throw std::runtime_error("Seek from start error (return != 0) : " + std::to_string(sought) +
                             ". Offset from start : " + std::to_string(where.offset) + ". ");
  }
  const size_t got = where.len == 0 ? 0 : std::fread(frame->data[0], 1, where.len, b->demuxer->pfile);
  if (got != where.len) {
    std::printf("Nb bytes read request : %" PRIu32 ". Nb bytes read : %zu\n", where.len, got);
    throw std::runtime_error("File read error");
  }
  // The buffer is sized for the largest frame and may still hold the tail of a longer one, so the
  // length of this frame goes with it.
  frame->data_size[0] = where.len;
}

// The first value seeds both bounds; comparing with the record's initial 0 would keep the minimum
// at 0 for good.
void add_value(PlayerBenchResult* r, double v, bool first) {
  if (first) {
    r->min = r->max = v;
  } else {
    r->min = std::min(r->min, v);
    r->max = std::max(r->max, v);
  }
}

// The shortest time gives the highest rate: a minimum of 0.002 s at a movie rate of 25 gives
// fps_max 500 and ratio_max 20. A time of 0 leaves its rates at 0, and so does an average that is
// not a number, as it fails the comparison.
void fill_rates(PlayerBenchResult* r, double src_fps) {
  if (r->min > 0) {
    r->fps_max = 1.0 / r->min;
    r->ratio_max = r->fps_max / src_fps;
  }
  if (r->max > 0) {
    r->fps_min = 1.0 / r->max;
    r->ratio_min = r->fps_min / src_fps;
  }
  if (r->average > 0) {
    r->fps_average = 1.0 / r->average;
    r->ratio_average = r->fps_average / src_fps;
  }
}

}  // namespace

void player_disk_bench_init(PlayerDiskReadBenchmark* b, FileToPlay& file) {
  b->demuxer = file.get_mov_demuxer_p();
  b->nb_frames = b->demuxer->duration_f;
  if (b->nb_frames == 0) throw std::runtime_error("Empty file");
  b->read_times.assign(b->nb_frames, 0.0);
  b->decode_times.assign(b->nb_frames, 0.0);
  uint32_t largest = 0;
  if (b->demuxer->nb_video_tracks > 0) {
    if (!b->demuxer->video_seek_table) throw std::runtime_error("No seek table found");
    // One buffer serves the whole run, so it takes the length of the longest frame. Without a
    // video track this stays 0.
    for (uint32_t f = 0; f < b->nb_frames; ++f) largest = std::max(largest, b->demuxer->video_seek_table[f].len);
  }
  b->frame.reset(video_frame_alloc());
  HapCodec codec = 0;
  if (!hap_codec_of(b->demuxer->codec, &codec)) throw std::runtime_error("Unsuppoted src codec");
  video_frame_alloc_buffer(b->frame.get(), largest, VIDEO_DATA_SAMPLE);
  b->graph.reset(filter_graph_alloc(2, 1));
  HapDecodeFilterParams hp{};
  hp.codec = codec;
  hp.width = b->demuxer->width;
  hp.height = b->demuxer->height;
  hp.texture_select = 0;
  hp.parallel_chunks = 1;
  VideoFilterPtr filter(filter_hap_decode_create(hp));
  filter_graph_add(b->graph.get(), filter);
  b->src_fps = file.get_fps_float();
}

uint32_t player_disk_bench_measure(PlayerDiskReadBenchmark* b, uint32_t max_frames) {
  uint32_t measured = 0;
  // A movie without a video track has frames but nothing to read them from.
  if (!b->demuxer || !b->demuxer->video_seek_table || !b->graph) return 0;
  while (measured < max_frames && b->next_frame < b->nb_frames) {
    const uint32_t f = b->next_frame;
    const uint64_t t0 = now_ns();
    read_frame(b, f);
    const uint64_t t1 = now_ns();
    const uint64_t t2 = now_ns();
    VideoFrame* input = b->frame.get();
    try {
      filter_graph_process(b->graph.get(), &input, 1);
    } catch (...) {
      std::printf("Fail to process graph\n");
      throw;
    }
    const uint64_t t3 = now_ns();
    // Stored and counted only after both the read and the decode succeeded. A throw leaves
    // next_frame on the failing frame, and the entries below nb_frames_done stay complete, which
    // the statistics rely on.
    b->read_times[f] = double(t1 - t0) / 1e9;
    b->decode_times[f] = double(t3 - t2) / 1e9;
    b->next_frame = f + 1;
    ++b->nb_frames_done;
    ++measured;
  }
  return measured;
}

void player_disk_bench_compute_results(PlayerDiskReadBenchmark* b) {
  // Starts from empty records, so a repeated call does not add to earlier sums.
  b->res_disk_read = b->res_decode = b->res_global = b->res_bitrate = PlayerBenchResult{};
  const uint32_t n = b->nb_frames_done;
  double bytes = 0;
  for (uint32_t f = 0; f < n; ++f) {
    const double r = b->read_times[f], d = b->decode_times[f], g = r + d;
    const double len = b->demuxer && b->demuxer->video_seek_table ? double(b->demuxer->video_seek_table[f].len) : 0;
    const double rate = len / r;
    b->res_disk_read.sum += r;
    b->res_decode.sum += d;
    b->res_global.sum += g;
    b->res_bitrate.sum += r;
    bytes += len;
    add_value(&b->res_disk_read, r, f == 0);
    add_value(&b->res_decode, d, f == 0);
    add_value(&b->res_global, g, f == 0);
    add_value(&b->res_bitrate, rate, f == 0);
  }
  // With no frame measured the averages are not a number and no rate is filled.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  b->res_disk_read.average = n ? b->res_disk_read.sum / n : nan;
  b->res_decode.average = n ? b->res_decode.sum / n : nan;
  b->res_global.average = n ? b->res_global.sum / n : nan;
  // Total bytes over total read time, not the mean of the per-frame rates: 1 MB in 0.01 s and 1 MB
  // in 0.03 s give 50 MB/s, while the mean of 100 and 33.3 would be 66.7.
  b->res_bitrate.average = n ? bytes / b->res_bitrate.sum : nan;
  fill_rates(&b->res_disk_read, b->src_fps);
  fill_rates(&b->res_decode, b->src_fps);
  fill_rates(&b->res_global, b->src_fps);
}
