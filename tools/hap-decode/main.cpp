// hap-decode FILE FRAME [--rgba]: writes frame FRAME's texture planes (texture 0, then
// texture 1 for HAP Q Alpha) to standard output; with --rgba the picture's pixels after
// block decoding instead: width x height, rows tightly packed, 4 bytes a pixel, alpha 255
// where the variant has none.
//
// hap-decode FILE --all: decodes every frame to RGBA the way playback and snapshots do
// (parallel chunk decoding, then block decoding in bands of block rows on the same pool),
// writes nothing, and prints "frames: N", "threads: T", "seconds: S" and "fps: F".
//
// A frame that cannot be decoded is a message on standard error and exit status 1. The
// movie reader's console lines go to standard error too, so standard output carries only
// the pixels.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "media/dxt/dxt_decoder.h"
#include "media/frame/video_frame.h"
#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"
#include "media/io/file_io.h"
#include "media/mov/mov_demuxer.h"
#include "platform/base/parallel_for.h"

namespace {

int32_t block_type_of(HapCodec codec) {
  switch (codec) {
    case HAP_CODEC_HAP:
      return DXT_DECODE_BC1;
    case HAP_CODEC_HAP_ALPHA:
      return DXT_DECODE_BC3;
    case HAP_CODEC_HAP_Q:
      return DXT_DECODE_YCOCG;
    case HAP_CODEC_HAP_Q_ALPHA:
      return DXT_DECODE_YCOCG_BC4;
    case HAP_CODEC_HAP_ALPHA_ONLY:
      return DXT_DECODE_BC4;
    case HAP_CODEC_HAP_R:
      return DXT_DECODE_BC7;
  }
  return -1;
}

// One movie and the buffers reused from frame to frame.
struct Decoder {
  Mov_Demuxer demuxer;
  std::vector<uint8_t> sample;
  VideoFrame* planes = nullptr;
  std::vector<uint8_t> rgba;  // whole blocks: rows and columns rounded up to 4
  uint32_t rgba_stride = 0;

  Decoder() { mov_demuxer_init(&demuxer); }
  ~Decoder() {
    video_frame_free(&planes);
    mov_demuxer_close_file(&demuxer);
    mov_demuxer_free(&demuxer);
  }

  void open(const char* path) {
    MovDemuxerOpenParams params{path, 0, {60, 1}};
    mov_demuxer_open(&demuxer, params);
    if (!demuxer.video_seek_table || demuxer.duration_f == 0) throw std::runtime_error("no video frames");
    planes = video_frame_alloc();
  }

  // Reads frame `index` and decodes its textures into `planes`; returns the variant.
  HapCodec decode_textures(uint32_t index, HapChunkRunner runner) {
    if (index >= demuxer.duration_f) throw std::runtime_error("frame " + std::to_string(index) + " out of range");
    const OffsetLen& at = demuxer.video_seek_table[index];
    sample.resize(at.len);
    file_read_at(demuxer.pfile, sample.data(), at.offset, at.len);
    HapFrameInfo info;
    hap_frame_info_init(&info, static_cast<int32_t>(demuxer.width), static_cast<int32_t>(demuxer.height), sample.data(),
                        sample.size());
    video_frame_realloc_dxt(planes, demuxer.width, demuxer.height,
                            VIDEO_DATA_HAP + static_cast<int32_t>(info.hap_codec));
    for (uint32_t t = 0; t < info.texture_count; ++t) {
      uint64_t bytes = 0;
      uint32_t format = 0;
      const HapResult r = hap_decode(sample.data(), sample.size(), t, runner, nullptr, planes->data[t],
                                     planes->data_size[t], &bytes, &format);
      if (r != HAP_RESULT_NO_ERROR)
        throw std::runtime_error("frame " + std::to_string(index) + ": " + hap_result_to_string(r));
      if (bytes != planes->data_size[t])
        throw std::runtime_error("frame " + std::to_string(index) + ": texture " + std::to_string(t) + " decoded to " +
                                 std::to_string(bytes) + " bytes, expected " + std::to_string(planes->data_size[t]));
    }
    return info.hap_codec;
  }

  // Block-decodes the textures in `planes` into `rgba`, cut into bands of block rows that
  // run on the parallel pool.
  void decode_blocks(HapCodec codec) {
    const uint32_t block_cols = (demuxer.width + 3) / 4, block_rows = (demuxer.height + 3) / 4;
    rgba_stride = block_cols * 16;
    rgba.resize(static_cast<size_t>(rgba_stride) * block_rows * 4);
    const int32_t type = block_type_of(codec);
    const size_t bands = std::min<size_t>(block_rows, (pelmo::parallel_pool_size() + 1) * 4);
    auto band = [&](size_t b) {
      const uint32_t first = static_cast<uint32_t>(block_rows * b / bands);
      const uint32_t last = static_cast<uint32_t>(block_rows * (b + 1) / bands);
      DxtDecoderCtx ctx;
      const int64_t rows = std::min<int64_t>(int64_t(last - first) * 4, int64_t(demuxer.height) - int64_t(first) * 4);
      if (dxt_decoder_ctx_init(&ctx, demuxer.width, rows, type, true) != 0)
        throw std::runtime_error("Can't create dxt decodeur ctx");
      const uint8_t* src = planes->data[0] + size_t(first) * block_cols * planes->block_bytes[0];
      const uint8_t* src2 =
          planes->nb_planes > 1 ? planes->data[1] + size_t(first) * block_cols * planes->block_bytes[1] : nullptr;
      if (dxt_decoder_decode_frame(&ctx, src, src2, rgba.data() + size_t(first) * 4 * rgba_stride, rgba_stride) != 0)
        throw std::runtime_error("block decoding failed");
    };
    pelmo::parallel_for(bands, band);
  }
};

FILE* g_out = stdout;  // the original standard output

bool write_all(const void* p, size_t n) { return fwrite(p, 1, n, g_out) == n; }

int decode_one(Decoder& d, uint32_t index, bool rgba) {
  const HapCodec codec = d.decode_textures(index, hap_decode_callback_parallel);
  if (!rgba) {
    for (uint32_t t = 0; t < d.planes->nb_planes; ++t)
      if (!write_all(d.planes->data[t], d.planes->data_size[t])) return 1;
    return 0;
  }
  d.decode_blocks(codec);
  for (uint32_t y = 0; y < d.demuxer.height; ++y)
    if (!write_all(d.rgba.data() + size_t(y) * d.rgba_stride, size_t(d.demuxer.width) * 4)) return 1;
  return 0;
}

int decode_all(Decoder& d) {
  const auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < d.demuxer.duration_f; ++i)
    d.decode_blocks(d.decode_textures(i, hap_decode_callback_parallel));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fprintf(g_out, "frames: %u\n", d.demuxer.duration_f);
  fprintf(g_out, "threads: %zu\n", pelmo::parallel_pool_size() + 1);
  fprintf(g_out, "seconds: %.6f\n", seconds);
  fprintf(g_out, "fps: %.2f\n", seconds > 0 ? d.demuxer.duration_f / seconds : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  const char* frame = nullptr;
  bool rgba = false, all = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rgba") == 0) {
      rgba = true;
    } else if (std::strcmp(argv[i], "--all") == 0) {
      all = true;
    } else if (!path) {
      path = argv[i];
    } else if (!frame) {
      frame = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  uint32_t index = 0;
  if (frame) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(frame, &end, 10);
    if (*frame < '0' || *frame > '9' || *end != '\0' || v > UINT32_MAX) frame = nullptr;
    index = static_cast<uint32_t>(v);
  }
  if (!path || all == (frame != nullptr) || (all && rgba)) {
    fprintf(stderr, "usage: hap-decode FILE FRAME [--rgba]\n       hap-decode FILE --all\n");
    return 2;
  }
  const int out_fd = dup(STDOUT_FILENO);
  if (out_fd < 0 || !(g_out = fdopen(out_fd, "wb")) || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    perror("hap-decode");
    return 1;
  }
  try {
    Decoder d;
    d.open(path);
    const int status = all ? decode_all(d) : decode_one(d, index, rgba);
    if (fflush(g_out) != 0 || status != 0) {
      fprintf(stderr, "hap-decode: write error\n");
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    fflush(g_out);
    fprintf(stderr, "hap-decode: %s\n", e.what());
    return 1;
  }
}
