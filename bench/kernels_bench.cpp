// Throughput of the hot pixel kernels, scalar and AVX2 side by side, on 1080p and 2160p
// pictures. Run: build/bench/pelmo_kernels_bench
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "media/kernels/kernel_list.h"
#include "platform/base/cpu_info.h"

namespace {

// Runs each kernel of a table on a picture of random content and reports its rate in megapixels
// per second. main turns every usable table entry into a named benchmark at two picture sizes, and
// run_case allocates the planes that the entry's kind calls for, then times nothing but the kernel
// call.
enum class Fill { Bytes, Floats };

struct Case {
  const char* what;
  PixKernel scalar;
  PixKernel avx2;  // null when there is no AVX2 build
  size_t src_bpp, dst_bpp;  // bytes per pixel (per plane 0 for the planar 4:2:2 side)
  Fill fill;
  // Decides the buffer shapes in run_case. Kinds 1 and 2 are handled alike there; their sample
  // size comes from dst_bpp.
  int kind;  // 0 packed to packed, 1 4:2:2 unpack (8-bit), 2 4:2:2 unpack (16-bit), 3 V210, 4 half-size
};

// Gives the scalar and avx2 fields of a Case in that order. Kernels without an AVX2 build spell
// out both fields instead.
#define PAIR(name) name, name##_avx2

const Case kCases[] = {
    {"rgba8_to_rgba16", PAIR(pix_conv_packed_rgba8_to_packed_rgba16), 4, 8, Fill::Bytes, 0},
    {"rgba16_to_rgba8", PAIR(pix_conv_packed_rgba16_to_packed_rgba8), 8, 4, Fill::Bytes, 0},
    {"rgba8_to_rgba32f", PAIR(pix_conv_packed_rgba8_to_packed_rgba32f), 4, 16, Fill::Bytes, 0},
    {"rgba32f_to_rgba8", PAIR(pix_conv_packed_rgba32f_to_packed_rgba8), 16, 4, Fill::Floats, 0},
    {"rgba16_to_rgba32f", PAIR(pix_conv_packed_rgba16_to_packed_rgba32f), 8, 16, Fill::Bytes, 0},
    {"rgba32f_to_rgba16", PAIR(pix_conv_packed_rgba32f_to_packed_rgba16), 16, 8, Fill::Floats, 0},
    {"premult_rgba8", PAIR(pix_premult_packed_rgba8_to_packed_rgba8), 4, 4, Fill::Bytes, 0},
    {"premult_opaque_rgba8", PAIR(pix_premult_opaque_packed_rgba8), 4, 4, Fill::Bytes, 0},
    {"unpremult_rgba8", PAIR(pix_unpremult_packed_rgba8_to_packed_rgba8), 4, 4, Fill::Bytes, 0},
    {"premult_rgba16", pix_premult_packed_rgba16_to_packed_rgba16, nullptr, 8, 8, Fill::Bytes, 0},
    {"unpremult_rgba16", PAIR(pix_unpremult_packed_rgba16_to_packed_rgba16), 8, 8, Fill::Bytes, 0},
    {"premult_rgba32f", PAIR(pix_premult_packed_rgba32f_to_packed_rgba32f), 16, 16, Fill::Floats, 0},
    {"unpremult_rgba32f", PAIR(pix_unpremult_packed_rgba32f_to_packed_rgba32f), 16, 16, Fill::Floats, 0},
    {"uyvy_to_yuv422_8", PAIR(pix_conv_packed_uyvy_to_planar_yuv422_8), 2, 1, Fill::Bytes, 1},
    {"uyvy_to_yuv422_10", PAIR(pix_conv_packed_uyvy_to_planar_yuv422_10), 2, 2, Fill::Bytes, 2},
    {"v210_to_yuv422_10", pix_conv_packed_v210_to_planar_yuv422_10, nullptr, 0, 2, Fill::Bytes, 3},
    {"half_size_rgba8", PAIR(scale_half_dim_rgba8), 4, 4, Fill::Bytes, 4},
};

void run_case(benchmark::State& state, const Case& c, PixKernel k) {
  const uint32_t w = static_cast<uint32_t>(state.range(0));
  const uint32_t h = static_cast<uint32_t>(state.range(1));
  // V210 lines are padded to whole groups of 48 pixels in 128 bytes: a width of 1920 gives 40
  // groups, or 5120 bytes. This is why the V210 entry can leave src_bpp at 0.
  const size_t src_line = c.kind == 3 ? (w + 47) / 48 * 128 : w * c.src_bpp;
  std::vector<uint8_t> src(src_line * h);
  std::mt19937 rng(1);
  if (c.fill == Fill::Floats) {
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    // Real floats from 0 to 1 are written here, because random bytes read as floats would include
    // NaNs, infinities and huge values.
    for (size_t i = 0; i + 4 <= src.size(); i += 4) {
      const float f = d(rng);
      std::memcpy(&src[i], &f, 4);
    }
  } else {
    for (auto& b : src) b = static_cast<uint8_t>(rng());
  }
  // Only the output shrinks for the half-size kernel, 1920 x 1080 to 960 x 540; the kernel call
  // still gets the source size.
  const uint32_t dw = c.kind == 4 ? w / 2 : w;
  const uint32_t dh = c.kind == 4 ? h / 2 : h;
  const size_t dst_line = dw * c.dst_bpp;
  // 4:2:2 chroma has half the width but the full height, so p1 and p2 also use dh lines. For
  // packed output the size is 0 and both planes stay empty.
  const size_t chroma_line = (c.kind == 1 || c.kind == 2 || c.kind == 3) ? (w / 2) * c.dst_bpp : 0;
  std::vector<uint8_t> p0(dst_line * dh), p1(chroma_line * dh), p2(chroma_line * dh);
  uint8_t* dst[4] = {p0.data(), p1.data(), p2.data(), nullptr};
  const uint8_t* s[4] = {src.data(), nullptr, nullptr, nullptr};
  const int64_t dl[4] = {static_cast<int64_t>(dst_line), static_cast<int64_t>(chroma_line),
                         static_cast<int64_t>(chroma_line), 0};
  const int64_t sl[4] = {static_cast<int64_t>(src_line), 0, 0, 0};
  for (auto _ : state) {
    k(dst, s, dl, sl, w, h);
    // Together these two calls make the compiler treat the output as used, so the writes cannot be
    // dropped.
    benchmark::DoNotOptimize(p0.data());
    benchmark::ClobberMemory();
  }
  // The value is for one iteration, 2.0736 for 1920 x 1080; the flag multiplies it by the
  // iterations and divides by the time. Source pixels are counted, for the half-size kernel too.
  state.counters["Mpix/s"] =
      benchmark::Counter(static_cast<double>(w) * h / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  const bool avx2 = pelmo::cpu_has_avx2_fma();
  for (const Case& c : kCases) {
    for (int build = 0; build < 2; ++build) {
      const PixKernel k = build == 0 ? c.scalar : c.avx2;
      // An AVX2 kernel must not run on a CPU without those instructions, so it is not even
      // registered there.
      if (!k || (build == 1 && !avx2)) continue;
      const std::string name = std::string(c.what) + (build == 0 ? "/scalar" : "/avx2");
      // The lambda runs after this loop has ended: k is copied, while c may stay a reference
      // because kCases is static. The Args are width, then height, as run_case reads them.
      benchmark::RegisterBenchmark(name.c_str(), [&c, k](benchmark::State& st) { run_case(st, c, k); })
          ->Args({1920, 1080})
          ->Args({3840, 2160})
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
