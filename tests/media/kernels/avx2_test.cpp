// The AVX2 builds against their scalar kernels: the same bytes for every width, except the
// one float the vector rounding treats differently and the documented X-channel pairs.
#include <gtest/gtest.h>

#include "kernel_test_util.h"
#include "media/kernels/kernel_list.h"
#include "platform/base/cpu_info.h"
#include "rgb_model.h"

namespace kernel_test {
namespace {

// Runs AVX2 kernels and their scalar counterparts on identical random input and compares the
// complete destination memory, padding included. The first test walks the kernel registry, strips
// the "_avx2" suffix to find the scalar twin and derives the plane shapes from that name; the
// plane kernels come from a fixed list. Where the two builds round one float differently, the
// scalar result is patched to the vector's value before the comparison. The remaining tests pin
// single values: that float, the fourth channel of X formats, alpha weighting and the ends of
// rows. The skip macro has to stand directly in a test body, because GTEST_SKIP returns from the
// function it is in.
#define SKIP_WITHOUT_AVX2()                                              \
  if (!pelmo::cpu_has_avx2_fma()) {                                      \
    GTEST_SKIP() << "the processor lacks AVX2 or FMA";                   \
  }

// For this input the scalar conversion to 8 bits gives 0 and the vector code gives 1.
const float kBelowHalf255 = std::nextafter(0.5f / 255.0f, 0.0f);  // largest float below 0.5 / 255

// The plane shapes of one kernel, as make_planes needs them. The pairs count bytes per pixel and
// then bytes per sample, so packed RGBA with 16-bit samples is {8, 2}.
struct Layout {
  std::vector<std::pair<size_t, size_t>> src, dst;  // per plane: bytes per pixel (or pair), sample size
  // A float source is filled with special values; a float destination lets two NaNs with different
  // payloads compare equal.
  bool src_float = false, dst_float = false;
  bool half = false;   // half-size: destination is (w / 2) x (h / 2)
  bool pairs = false;  // 4:2:2 planes
};

// Planes for a layout: rows of w pixels (w / 2 rounded up for pairs and chroma planes).
std::vector<Plane> make_planes(const std::vector<std::pair<size_t, size_t>>& sizes, uint32_t w, uint32_t h,
                               bool floats, bool pairs, std::mt19937& rng) {
  std::vector<Plane> planes;
  // Width 5 with pairs gives (5 + 1) / 2 = 3 units for a UYVY plane or a chroma plane, while a
  // luma plane, at index 0 with 1 or 2 bytes per sample, keeps all 5.
  for (size_t i = 0; i < sizes.size(); ++i) {
    // 4:2:2: the UYVY plane holds 4-byte pairs, the chroma planes one sample per pair.
    const uint32_t n = pairs && (i != 0 || sizes[i].first == 4) ? (w + 1) / 2 : w;
    planes.push_back(make_plane(sizes[i].first * n, h, sizes[i].second, rng));
    // Must follow make_plane, which sizes the memory; the floats then replace its random bytes,
    // padding included.
    if (floats) fill_floats(planes.back(), rng);
  }
  return planes;
}

// Works from the scalar name alone: RGB kernels are parsed, half-size ones are known by their
// prefix, and whatever remains is taken as UYVY to planar. A new kind of AVX2 kernel therefore
// needs its own branch here.
Layout layout_of(const std::string& scalar) {
  Layout l;
  RgbKernel k;
  if (parse_rgb_kernel(scalar, nullptr, k)) {
    const size_t ss = sample_size(k.src->type), ds = sample_size(k.dst->type);
    // Four channels on both sides, so this holds only for packed four-channel kernels; a float
    // source gives {16, 4}.
    l.src = {{4 * ss, ss}};
    l.dst = {{4 * ds, ds}};
    l.src_float = k.src->type == SampleType::F32;
    l.dst_float = k.dst->type == SampleType::F32;
  } else if (scalar.rfind("scale_half_dim_", 0) == 0) {
    l.src = {{4, 1}};
    l.dst = {{4, 1}};
    l.half = true;
  } else {  // UYVY to planar 8 or 10 bits
    // Only the last character is read: a name ending in "_8" gives one byte per sample, one ending
    // in "_10" ends in '0' and gives two.
    const size_t sz = scalar.back() == '8' ? 1 : 2;
    l.src = {{4, 1}};
    l.dst = {{sz, sz}, {sz, sz}, {sz, sz}};
    l.pairs = true;
  }
  return l;
}

// Widths 1 to 70 take in rows shorter than one vector step, whole steps, and tails of many
// lengths.
TEST(Avx2Builds, EveryPixelBuildEqualsItsScalarKernelAtEveryWidth) {
  SKIP_WITHOUT_AVX2();
  size_t n = 0;
  const PixKernelEntry* e = pix_kernel_registry(&n);
  // The fixed seed makes a failing run repeatable.
  std::mt19937 rng(2024);
  int builds = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string name = e[i].name;
    // The length is tested first because size() - 5 would wrap around for a shorter name.
    if (name.size() < 5 || name.substr(name.size() - 5) != "_avx2") continue;
    ++builds;
    const std::string scalar_name = name.substr(0, name.size() - 5);
    const PixKernel scalar = pix_kernel(scalar_name);
    const Layout l = layout_of(scalar_name);
    // Matches both the rgba32f and the rgbx32f sources, the kernels whose vector rounding differs.
    const bool float_to_u8 = scalar_name.find("32f_to_packed_rgba8") != std::string::npos;
    const bool x_source = scalar_name.find("rgbx32f") != std::string::npos;
    for (uint32_t w = 1; w <= 70; ++w)
      for (uint32_t h : {1u, 2u, 3u}) {
        // A half-size kernel at width 1 or height 1 has an empty destination; the planes still
        // hold canary bytes, so a stray write shows up.
        const uint32_t dw = l.half ? w / 2 : w, dh = l.half ? h / 2 : h;
        const std::vector<Plane> src = make_planes(l.src, w, h, l.src_float, l.pairs, rng);
        std::vector<Plane> from_avx2 = make_planes(l.dst, dw, dh, false, l.pairs, rng);
        // Both destinations start with the same random bytes, so a byte that only one build writes
        // shows up as a difference too.
        std::vector<Plane> from_scalar = from_avx2;
        // The kernels get the source size even when the destination is half of it.
        run_pix(e[i].fn, from_avx2, src, w, h);
        run_pix(scalar, from_scalar, src, w, h);
        if (float_to_u8) {
          // The vector part (pixels below the width rounded down to 8) rounds the largest
          // float below 0.5 / 255 up to 1.
          for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w / 8 * 8; ++x)
              for (int c = 0; c < (x_source ? 3 : 4); ++c) {
                // A pixel is 16 bytes and a channel 4. At width 13 the loop visits pixels 0 to 7
                // and leaves 8 to 12, which must match the scalar result unpatched. For an X
                // source the fourth channel is skipped, since its value does not come from the
                // source float.
                float f;
                std::memcpy(&f, src[0].row(y) + 16 * x + 4 * c, 4);
                // Patching the scalar side means the AVX2 build is required to produce 1 here, not
                // merely allowed to.
                if (f == kBelowHalf255) from_scalar[0].row(y)[4 * x + c] = 1;
              }
        }
        for (size_t p = 0; p < from_avx2.size(); ++p)
          ASSERT_EQ(first_difference(from_avx2[p], from_scalar[p], l.dst_float), -1)
              << name << " width " << w << " height " << h << " plane " << p;
      }
  }
  // Guards the name filter: if it stopped matching, the loop would compare nothing and still pass.
  EXPECT_EQ(builds, 23);
}

TEST(Avx2Builds, EveryPlaneBuildEqualsItsScalarKernelAtEveryWidth) {
  SKIP_WITHOUT_AVX2();
  struct Build {
    const char* name;
    // Bytes per source sample and per destination sample.
    size_t ss, ds;
  };
  const Build builds[] = {{"plane_conv_u8_to_u10", 1, 2},  {"plane_conv_u8_to_u16", 1, 2},
                          {"plane_conv_u8_to_f32", 1, 4},  {"plane_conv_u10_to_u8", 2, 1},
                          {"plane_conv_u16_to_u8", 2, 1},  {"plane_conv_u16_to_f32", 2, 4},
                          {"plane_conv_f32_to_u8", 4, 1},  {"plane_conv_f32_to_u16", 4, 2}};
  std::mt19937 rng(77);
  for (const Build& b : builds) {
    const PlaneKernel avx2 = plane_kernel(std::string(b.name) + "_avx2");
    const PlaneKernel scalar = plane_kernel(b.name);
    for (uint32_t w = 1; w <= 70; ++w)
      for (uint32_t rows : {1u, 3u}) {
        Plane src = make_plane(b.ss * w, rows, b.ss, rng);
        if (b.ss == 4) fill_floats(src, rng);
        Plane from_avx2 = make_plane(b.ds * w, rows, b.ds, rng);
        Plane from_scalar = from_avx2;
        avx2(from_avx2.mem.data(), src.mem.data(), from_avx2.linesize, src.linesize, w, rows);
        scalar(from_scalar.mem.data(), src.mem.data(), from_scalar.linesize, src.linesize, w, rows);
        // Only float to 8 bits needs the patch. At width 40 the first 32 samples are vector
        // results and the last 8 follow the scalar rule.
        if (b.ss == 4 && b.ds == 1)
          for (uint32_t y = 0; y < rows; ++y)
            for (uint32_t x = 0; x < w / 32 * 32; ++x) {
              float f;
              std::memcpy(&f, src.row(y) + 4 * x, 4);
              if (f == kBelowHalf255) from_scalar.row(y)[x] = 1;
            }
        ASSERT_EQ(first_difference(from_avx2, from_scalar, b.ds == 4), -1) << b.name << " width " << w;
      }
  }
}

TEST(Avx2Builds, TheOneFloatTheVectorRuleRoundsUp) {
  SKIP_WITHOUT_AVX2();
  // Nine pixels of four channels: eight make up one vector step and the ninth is left to the tail.
  std::vector<float> row(36, kBelowHalf255);
  std::vector<uint8_t> a8(36), s8(36);
  std::vector<uint16_t> a16(36), s16(36);
  const uint8_t* s[4] = {reinterpret_cast<const uint8_t*>(row.data())};
  // Zero line sizes are enough because a single row is converted.
  const int64_t ls[4] = {0, 0, 0, 0};
  uint8_t* d[4] = {a8.data()};
  pix_conv_packed_rgba32f_to_packed_rgba8_avx2(d, s, ls, ls, 9, 1);
  d[0] = s8.data();
  pix_conv_packed_rgba32f_to_packed_rgba8(d, s, ls, ls, 9, 1);
  for (int i = 0; i < 36; ++i) {
    // Indices 0 to 31 are the eight vector pixels; 32 to 35 belong to the tail pixel, which rounds
    // down as the scalar kernel does.
    EXPECT_EQ(a8[i], i < 32 ? 1 : 0) << i;
    EXPECT_EQ(s8[i], 0) << i;
  }
  d[0] = reinterpret_cast<uint8_t*>(a16.data());
  pix_conv_packed_rgba32f_to_packed_rgba16_avx2(d, s, ls, ls, 9, 1);
  d[0] = reinterpret_cast<uint8_t*>(s16.data());
  pix_conv_packed_rgba32f_to_packed_rgba16(d, s, ls, ls, 9, 1);
  for (int i = 0; i < 36; ++i) {
    // 0.5 / 255 * 65535 is 128.5, so this input lies just below it and both builds give 128.
    EXPECT_EQ(a16[i], 128);
    EXPECT_EQ(s16[i], 128);
  }
  // Planes: the vector part covers the width rounded down to 32 samples.
  std::vector<float> plane(33, kBelowHalf255);
  std::vector<uint8_t> out(33);
  plane_conv_f32_to_u8_avx2(out.data(), reinterpret_cast<const uint8_t*>(plane.data()), 0, 0, 33, 1);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(out[i], i < 32 ? 1 : 0) << i;
}

// For these pairs the lookup returns an rgbx kernel without AVX2, which writes full scale into the
// fourth channel, and an rgba kernel with it, which converts the source's X value.
TEST(Avx2Builds, XChannelOfTheFourXPairsDependsOnTheBuildChosen) {
  SKIP_WITHOUT_AVX2();
  uint32_t scratch = 0;
  const uint16_t x16[8] = {0x1000, 0x2000, 0x3000, 0x1234, 0, 0, 0, 0};
  const float x32[4] = {0.25f, 0.5f, 0.75f, 0.5f};
  const int64_t ls[4] = {0, 0, 0, 0};
  uint8_t out8[4];
  uint16_t out16[4];
  float outf[4];
  for (bool avx2 : {false, true}) {
    const uint8_t* s16[4] = {reinterpret_cast<const uint8_t*>(x16)};
    const uint8_t* sf[4] = {reinterpret_cast<const uint8_t*>(x32)};
    uint8_t* d8[4] = {out8};
    uint8_t* d16[4] = {reinterpret_cast<uint8_t*>(out16)};
    uint8_t* df[4] = {reinterpret_cast<uint8_t*>(outf)};
    pix_conv_kernel_lookup(6, 4, &scratch, avx2)(d8, s16, ls, ls, 1, 1);
    // 0x1234 is 4660, and 4660 / 257 is about 18.1, hence 0x12 when X is converted.
    EXPECT_EQ(out8[3], avx2 ? 0x12 : 255);
    EXPECT_EQ(out8[0], 0x10);
    pix_conv_kernel_lookup(6, 8, &scratch, avx2)(df, s16, ls, ls, 1, 1);
    EXPECT_EQ(outf[3], avx2 ? 0x1234 * (1.0f / 65535.0f) : 1.0f);
    pix_conv_kernel_lookup(8, 6, &scratch, avx2)(d16, sf, ls, ls, 1, 1);
    // 0.5 * 65535 is 32767.5, which rounds up to 32768; the second channel below has the same
    // input and gives that in both builds.
    EXPECT_EQ(out16[3], avx2 ? 32768 : 65535);
    EXPECT_EQ(out16[1], 32768);
    pix_conv_kernel_lookup(8, 4, &scratch, avx2)(d8, sf, ls, ls, 1, 1);
    EXPECT_EQ(out8[3], avx2 ? 128 : 255);
  }
}

// Every (c, a) pair of the 8-bit un-premultiply and premultiply, and many of the 16-bit one.
TEST(Avx2Builds, AlphaWeightingOverAllEightBitPairs) {
  SKIP_WITHOUT_AVX2();
  std::vector<uint8_t> in(4 * 65536), a(4 * 65536), s(4 * 65536);
  for (uint32_t c = 0; c < 256; ++c)
    for (uint32_t al = 0; al < 256; ++al) {
      // Pixel c * 256 + al holds the pair: c = 2 with al = 3 is pixel 515, at byte 2060.
      uint8_t* p = &in[4 * (c * 256 + al)];
      // The three colours differ, so a build that swapped channels would be noticed.
      p[0] = static_cast<uint8_t>(c), p[1] = static_cast<uint8_t>(255 - c), p[2] = static_cast<uint8_t>(c / 2);
      p[3] = static_cast<uint8_t>(al);
    }
  const uint8_t* src[4] = {in.data()};
  const int64_t ls[4] = {0, 0, 0, 0};
  uint8_t* da[4] = {a.data()};
  uint8_t* ds[4] = {s.data()};
  pix_unpremult_packed_rgba8_to_packed_rgba8_avx2(da, src, ls, ls, 65536, 1);
  pix_unpremult_packed_rgba8_to_packed_rgba8(ds, src, ls, ls, 65536, 1);
  EXPECT_EQ(a, s);
  pix_premult_packed_rgba8_to_packed_rgba8_avx2(da, src, ls, ls, 65536, 1);
  pix_premult_packed_rgba8_to_packed_rgba8(ds, src, ls, ls, 65536, 1);
  EXPECT_EQ(a, s);
  pix_premult_opaque_packed_rgba8_avx2(da, src, ls, ls, 65536, 1);
  pix_premult_opaque_packed_rgba8(ds, src, ls, ls, 65536, 1);
  EXPECT_EQ(a, s);

  // 16-bit: every colour against a spread of alphas, the extremes included.
  std::mt19937 rng(3);
  // Alpha 0 is the case where un-premultiplying has nothing to divide by, and 65535 is full
  // opacity.
  std::vector<uint16_t> alphas = {0, 1, 2, 3, 255, 256, 257, 17968, 32768, 65534, 65535};
  while (alphas.size() < 40) alphas.push_back(static_cast<uint16_t>(rng()));
  std::vector<uint16_t> in16(4 * 65536), a16(4 * 65536), s16(4 * 65536);
  for (uint16_t al : alphas) {
    for (uint32_t c = 0; c < 65536; ++c) {
      uint16_t* p = &in16[4 * c];
      // The XOR maps the 16-bit range onto itself, so the second channel also takes every value;
      // the third runs from 0 to 21845.
      p[0] = static_cast<uint16_t>(c), p[1] = static_cast<uint16_t>(c ^ 0x5555), p[2] = static_cast<uint16_t>(c / 3);
      p[3] = al;
    }
    const uint8_t* src16[4] = {reinterpret_cast<const uint8_t*>(in16.data())};
    uint8_t* da16[4] = {reinterpret_cast<uint8_t*>(a16.data())};
    uint8_t* ds16[4] = {reinterpret_cast<uint8_t*>(s16.data())};
    pix_unpremult_packed_rgba16_to_packed_rgba16_avx2(da16, src16, ls, ls, 65536, 1);
    pix_unpremult_packed_rgba16_to_packed_rgba16(ds16, src16, ls, ls, 65536, 1);
    ASSERT_EQ(a16, s16) << "alpha " << al;
  }
}

TEST(Avx2Builds, TailsAndShortPictures) {
  SKIP_WITHOUT_AVX2();
  // UYVY of width 33: 16 pairs per step, pixel 32 (and its chroma) not written.
  std::vector<uint8_t> uyvy(68, 9), y(33, 0xEE), u(17, 0xEE), v(17, 0xEE);
  const uint8_t* s[4] = {uyvy.data()};
  uint8_t* d[4] = {y.data(), u.data(), v.data()};
  const int64_t ls[4] = {0, 0, 0, 0};
  pix_conv_packed_uyvy_to_planar_yuv422_8_avx2(d, s, ls, ls, 33, 1);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(y[i], 9);
  EXPECT_EQ(y[32], 0xEE);
  // Chroma index 15 is the last pair of the vector step, and index 16 belongs to pixel 32.
  EXPECT_EQ(u[15], 9);
  EXPECT_EQ(u[16], 0xEE);
  EXPECT_EQ(v[16], 0xEE);
  // Half-size with one source row writes nothing.
  std::vector<uint8_t> rgba(4 * 16, 50), out(4 * 8, 0xEE);
  const uint8_t* hs[4] = {rgba.data()};
  uint8_t* hd[4] = {out.data()};
  const int64_t hl[4] = {64, 0, 0, 0};
  scale_half_dim_rgba8_avx2(hd, hs, hl, hl, 16, 1);
  for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
}

}  // namespace
}  // namespace kernel_test
