// Speed of the texture block decoders: one thread decoding a whole 1080p or 4K texture to
// RGBA through dxt_decoder_decode_frame. The "Mpixel" counter is a rate: Mpixel/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "media/dxt/dxt_decoder.h"

namespace {

// Builds random compressed blocks and an RGBA buffer, then times decoding the whole texture again
// and again on the calling thread. Most benchmarks pass a type, a block size and a BC7 mode to
// decode_frame, which sets up a decoder context; BM_YCoCgInt walks the blocks itself. The
// benchmark's argument is an index into kSizes, and the pixel rate is derived from that size.
struct Size {
  int w, h;
};
const Size kSizes[] = {{1920, 1080}, {3840, 2160}};

// Random blocks; for BC7 each block gets a random mode (or `bc7_mode` when >= 0).
std::vector<uint8_t> random_texture(size_t blocks, size_t block_bytes, int32_t type, int bc7_mode) {
  // The fixed seed gives the same blocks on each run, which keeps timings comparable.
  std::mt19937_64 rng(1234);
  std::vector<uint8_t> t(blocks * block_bytes);
  for (auto& v : t) v = uint8_t(rng());
  if (type == DXT_DECODE_BC7)
    for (size_t b = 0; b < blocks; ++b) {
      const int mode = bc7_mode >= 0 ? bc7_mode : int(rng() % 8);
      uint8_t& first = t[b * 16];
      // A BC7 block's mode is the position of the lowest set bit in its first byte, so plain
      // random bytes would pick mode 0 half the time. This clears bits 0 to mode, then sets bit
      // mode: for mode 6, 0xFF becomes 0xC0.
      first = uint8_t((first & ~((2u << mode) - 1)) | (1u << mode));
    }
  return t;
}

void decode_frame(benchmark::State& state, int32_t type, bool ycocg_float, size_t block_bytes,
                  int bc7_mode) {
  const Size s = kSizes[state.range(0)];
  // Rounds up to whole 4x4 blocks; 1920x1080 gives 480 by 270.
  const size_t bw = size_t(s.w + 3) / 4, bh = size_t(s.h + 3) / 4;
  const auto src = random_texture(bw * bh, block_bytes, type, bc7_mode);
  // The second texture has 8-byte BC4 blocks and is passed for every type, so the call stays the
  // same with or without alpha.
  const auto src2 = random_texture(bw * bh, 8, DXT_DECODE_BC4, -1);
  // A block row is 4 pixels of 4 bytes, so 480 blocks make a stride of 7680 bytes. The buffer is
  // sized in whole blocks, leaving room for edge blocks that reach past the picture.
  const ptrdiff_t stride = ptrdiff_t(bw) * 16;
  std::vector<uint8_t> dst(size_t(stride) * bh * 4);
  DxtDecoderCtx ctx;
  if (dxt_decoder_ctx_init(&ctx, s.w, s.h, type, ycocg_float) != 0) {
    state.SkipWithError("dxt_decoder_ctx_init failed");
    return;
  }
  for (auto _ : state) {
    dxt_decoder_decode_frame(&ctx, src.data(), src2.data(), dst.data(), stride);
    benchmark::DoNotOptimize(dst.data());
    // Together with the escaped pointer, this keeps the compiler from dropping the writes to dst.
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(s.w) + "x" + std::to_string(s.h));
  // The value is for one iteration; the flag multiplies it by the iteration count and divides by
  // time. A 1080p frame is 2.0736 Mpixel, so 2 ms per frame reads as about 1037.
  state.counters["Mpixel"] =
      benchmark::Counter(double(s.w) * s.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The integer YCoCg decoder alone (the context offers it only with an alpha texture).
void BM_YCoCgInt(benchmark::State& state) {
  const Size s = kSizes[state.range(0)];
  const size_t bw = size_t(s.w + 3) / 4, bh = size_t(s.h + 3) / 4;
  const auto src = random_texture(bw * bh, 16, DXT_DECODE_YCOCG, -1);
  const ptrdiff_t stride = ptrdiff_t(bw) * 16;
  std::vector<uint8_t> dst(size_t(stride) * bh * 4);
  for (auto _ : state) {
    const uint8_t* p = src.data();
    // Block (x, y) starts 4*y rows down and 16*x bytes across: at 1080p, block (1, 1) is at byte
    // 30736. The decoder's return value moves p to the next block.
    for (size_t y = 0; y < bh; ++y)
      for (size_t x = 0; x < bw; ++x)
        p += ycocg_dxt5_decode_block(dst.data() + ptrdiff_t(y) * 4 * stride + 16 * ptrdiff_t(x),
                                     stride, p);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(s.w) + "x" + std::to_string(s.h));
  state.counters["Mpixel"] =
      benchmark::Counter(double(s.w) * s.h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BC1(benchmark::State& st) { decode_frame(st, DXT_DECODE_BC1, true, 8, -1); }
void BM_BC3(benchmark::State& st) { decode_frame(st, DXT_DECODE_BC3, true, 16, -1); }
void BM_BC4(benchmark::State& st) { decode_frame(st, DXT_DECODE_BC4, true, 8, -1); }
void BM_YCoCgFloat(benchmark::State& st) { decode_frame(st, DXT_DECODE_YCOCG, true, 16, -1); }
void BM_YCoCgIntWithAlpha(benchmark::State& st) {
  decode_frame(st, DXT_DECODE_YCOCG_BC4, false, 16, -1);
}
void BM_YCoCgFloatWithAlpha(benchmark::State& st) {
  decode_frame(st, DXT_DECODE_YCOCG_BC4, true, 16, -1);
}
void BM_BC7AllModes(benchmark::State& st) { decode_frame(st, DXT_DECODE_BC7, true, 16, -1); }
void BM_BC7Mode6(benchmark::State& st) { decode_frame(st, DXT_DECODE_BC7, true, 16, 6); }

// The range 0 to 1 covers both entries of kSizes; a size added there runs only if these ranges
// grow too.
BENCHMARK(BM_BC1)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BC3)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BC4)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YCoCgFloat)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YCoCgInt)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YCoCgIntWithAlpha)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_YCoCgFloatWithAlpha)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BC7AllModes)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BC7Mode6)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
