// RGB conversion and alpha kernels against hand-made pixels and a per-pixel model.
#include <gtest/gtest.h>

#include "media/kernels/kernel_list.h"
#include "kernel_test_util.h"
#include "rgb_model.h"

namespace kernel_test {
namespace {

// Component c (0 R, 1 G, 2 B, 3 A) of pixel (x, y): its address in the planes.
template <class P>
auto component(P& planes, const Word& w, uint32_t x, uint32_t y, int c) {
  // P may be a const or a plain vector of planes, so the same function serves for reading the
  // source and writing the destination.
  const size_t sz = sample_size(w.type);
  // A planar word uses the channel number as the plane index and doesn't look at the r, g, b, a
  // offsets.
  if (w.planar) return planes[c].row(y) + x * sz;
  // For packed_argb8, red of pixel 2 is at byte (2 * 4 + 1) * 1 = 9. Without alpha, w.a is -1 and
  // would point before the pixel, so callers ask for component 3 only when the word has alpha.
  const int pos = c == 0 ? w.r : c == 1 ? w.g : c == 2 ? w.b : w.a;
  return planes[0].row(y) + (x * w.n + pos) * sz;
}

// Computes the expected picture one pixel at a time. It writes only the pixels' own samples into
// dst, so whatever the caller left around them stays and is compared too.
void model_image(const RgbKernel& k, std::vector<Plane>& dst, const std::vector<Plane>& src, uint32_t width,
                 uint32_t height) {
  const Word& s = *k.src;
  const Word& d = *k.dst;
  // An X channel counts as no alpha: its value is not read, and the output's fourth sample becomes
  // opaque instead.
  const bool src_alpha = s.a >= 0;
  // A packed destination of four samples has a fourth channel (A, or X for the twin).
  const bool dst_fourth = d.n == 4;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      Sample c[4];
      for (int i = 0; i < 3; ++i) c[i] = read_sample(component(src, s, x, y, i), s.type);
      if (src_alpha) c[3] = read_sample(component(src, s, x, y, 3), s.type);
      Sample o[4];
      for (int i = 0; i < 3; ++i) {
        // The colour is weighted by the alpha in the source's depth; the depth change is part of
        // the premultiply and un-premultiply formulas, not a separate step after them.
        switch (k.op) {
          case Op::Plain: o[i] = model_depth(c[i], s.type, d.type); break;
          case Op::Premult:
          // These two give the same colour and differ just in the alpha written below.
          case Op::Opaque: o[i] = model_premult(c[i], c[3], s.type, d.type); break;
          case Op::Unpremult: o[i] = model_unpremult(c[i], c[3], s.type, d.type); break;
        }
      }
      // Alpha itself is not weighted, only brought to the new depth: 128 becomes 32896 in 16 bits.
      o[3] = (src_alpha && k.op != Op::Opaque) ? model_depth(c[3], s.type, d.type) : opaque(d.type);
      for (int i = 0; i < 3; ++i) write_sample(component(dst, d, x, y, i), d.type, o[i]);
      if (dst_fourth) {
        // A packed word without alpha has a = -1, so its X sample is taken to be the last of the
        // four. It receives the same value an alpha channel would.
        uint8_t* p = d.planar ? dst[3].row(y) + x * sample_size(d.type)
                              : dst[0].row(y) + (x * 4 + (d.a >= 0 ? d.a : 3)) * sample_size(d.type);
        write_sample(p, d.type, o[3]);
      }
    }
  }
}

// Runs each parsed kernel at widths 0 to 70 and compares whole planes with model_image.
TEST(RgbKernels, EveryKernelMatchesThePerPixelModelAndKeepsItsCanaries) {
  const std::vector<RgbKernel> kernels = rgb_kernels();
  // The total is 226. A kernel added, removed or renamed so that parse_rgb_kernel no longer
  // accepts it stops the test here, rather than silently changing what the loop covers. Update the
  // sum together with the registry.
  ASSERT_EQ(kernels.size(), 97u + 126u + 3u);
  std::mt19937 rng(1234);
  for (const RgbKernel& k : kernels) {
    for (uint32_t width = 0; width <= 70; ++width) {
      const uint32_t height = width % 4;  // 0 to 3 rows
      const std::vector<Plane> src = planes_for(*k.src, width, height, rng);
      std::vector<Plane> actual = planes_for(*k.dst, width, height, rng);
      // Taken before the kernel runs, so both sides start from the same bytes and differ only
      // where the kernel and the model disagree.
      std::vector<Plane> expected = actual;
      run_pix(k.fn, actual, src, width, height);
      model_image(k, expected, src, width, height);
      // Planes are checked separately, so a failure names the plane: for a planar destination that
      // is the channel.
      for (size_t p = 0; p < actual.size(); ++p) {
        const long diff = first_difference(actual[p], expected[p], k.dst->type == SampleType::F32);
        ASSERT_EQ(diff, -1) << k.name << " width " << width << " height " << height << " plane " << p;
      }
    }
  }
}

// One pixel of up to four samples in, one out; samples given as numbers of the format.
struct PixelCase {
  // Also decides how the numbers below are read, since parse_rgb_kernel takes both formats from
  // this name.
  const char* kernel;
  // Needs one value per sample of the word, including X: four for packed_rgbx8, three for
  // packed_bgr8.
  std::vector<double> in;   // in memory order (packed) or plane order (planar)
  std::vector<double> out;  // same
};

template <class T>
void put(std::vector<uint8_t>& b, double v) {
  // The value must fit T. Its bytes are appended in the machine's own order, and memcpy avoids any
  // alignment demand on the byte vector.
  T t = static_cast<T>(v);
  const size_t at = b.size();
  b.resize(at + sizeof(T));
  std::memcpy(&b[at], &t, sizeof(T));
}

// Samples follow each other without padding. For a planar word this places the single sample of
// each plane side by side, which the pointer set-up in HandMadePixels relies on.
std::vector<uint8_t> encode(const Word& w, const std::vector<double>& v) {
  std::vector<uint8_t> b;
  for (double x : v) {
    if (w.type == SampleType::U8) put<uint8_t>(b, x);
    if (w.type == SampleType::U16) put<uint16_t>(b, x);
    if (w.type == SampleType::F32) put<float>(b, x);
  }
  return b;
}

TEST(RgbKernels, HandMadePixels) {
  const float half8 = 0.5f / 255.0f;
  const float below = std::nextafter(half8, 0.0f);
  // Sample sums: 30 * 257 = 7710 when widening, and 511 >> 8 = 1 when narrowing, without rounding.
  // Un-premultiplying 100 by alpha 128 gives 100 / 128 * 255 = 199.2, so 199, while 200 would give
  // 398 and is limited to 255. Alpha -0.0 counts as zero for the colour but must come out with its
  // sign.
  const PixelCase cases[] = {
      {"pix_conv_packed_argb8_to_packed_rgba8", {0x11, 0x22, 0x33, 0x44}, {0x22, 0x33, 0x44, 0x11}},
      {"pix_conv_packed_bgr8_to_packed_rgba16", {10, 20, 30}, {7710, 5140, 2570, 65535}},
      {"pix_conv_packed_rgba16_to_packed_rgba8", {511, 65535, 256, 255}, {1, 255, 1, 0}},
      {"pix_conv_packed_rgba32f_to_packed_rgba8", {half8, 0.49f / 255.0f, -0.25f, 1.5f}, {1, 0, 0, 255}},
      {"pix_conv_packed_rgba32f_to_packed_rgba8", {NAN, below, INFINITY, -INFINITY}, {0, 0, 255, 0}},
      {"pix_conv_packed_rgba32f_to_packed_rgba16", {1.0f, 0.5f, 0.75f, below}, {65535, 32768, 49151, 128}},
      {"pix_conv_packed_rgbx16_to_packed_rgba8", {256, 512, 768, 1234}, {1, 2, 3, 255}},
      {"pix_conv_packed_rgba8_to_packed_rgba16", {1, 2, 3, 18}, {257, 514, 771, 4626}},  // RGBX8 to RGBX16
      {"pix_conv_planar_rgb32f_to_packed_rgba32f", {0.25f, 0.5f, 2.0f}, {0.25f, 0.5f, 2.0f, 1.0f}},
      {"pix_conv_packed_rgbx8_to_packed_argb8", {1, 2, 3, 99}, {255, 1, 2, 3}},
      // Premultiply.
      {"pix_premult_packed_rgba8_to_packed_rgba8", {100, 127, 1, 128}, {50, 64, 1, 128}},
      {"pix_premult_packed_rgba8_to_packed_rgba8", {213, 0, 255, 3}, {2, 0, 3, 3}},
      {"pix_premult_packed_rgba8_to_packed_rgba8", {213, 7, 255, 0}, {0, 0, 0, 0}},
      {"pix_premult_packed_rgba8_to_packed_rgba8", {213, 7, 255, 255}, {213, 7, 255, 255}},
      {"pix_premult_packed_rgba8_to_packed_rgba16", {255, 128, 0, 255}, {65535, 32896, 0, 65535}},
      {"pix_premult_packed_rgba8_to_packed_rgba16", {128, 255, 0, 128}, {16512, 32896, 0, 32896}},
      {"pix_premult_packed_rgba16_to_packed_rgba8", {256, 65535, 0, 47253}, {0, 184, 0, 184}},
      {"pix_premult_packed_argb8_to_planar_rgb8", {128, 200, 100, 50}, {100, 50, 25}},
      {"pix_premult_opaque_packed_rgba8", {200, 100, 50, 128}, {100, 50, 25, 255}},
      {"pix_premult_opaque_packed_rgba32f", {0.5f, 1.0f, 0.0f, 0.5f}, {0.25f, 0.5f, 0.0f, 1.0f}},
      // Un-premultiply.
      {"pix_unpremult_packed_rgba8_to_packed_rgba8", {100, 50, 200, 128}, {199, 100, 255, 128}},
      {"pix_unpremult_packed_rgba8_to_packed_rgba8", {10, 0, 255, 0}, {0, 0, 0, 0}},
      {"pix_unpremult_packed_rgba16_to_packed_rgba8", {257, 0, 17968, 17968}, {3, 0, 255, 70}},
      {"pix_unpremult_packed_rgba32f_to_packed_rgba32f", {0.8f, 0.2f, 0.0f, 0.4f}, {2.0f, 0.5f, 0.0f, 0.4f}},
      {"pix_unpremult_packed_rgba32f_to_packed_rgba32f", {0.8f, 0.2f, 0.0f, -0.0f}, {0.0f, 0.0f, 0.0f, -0.0f}},
      {"pix_unpremult_planar_rgba8_to_planar_rgb8", {100, 50, 200, 128}, {199, 100, 255}},
  };
  for (const PixelCase& c : cases) {
    const std::string name = c.kernel;
    RgbKernel k;
    // Fills in the formats for encode; a name that isn't an RGB kernel stops the test before k is
    // used.
    ASSERT_TRUE(parse_rgb_kernel(name, pix_kernel(name), k)) << name;
    const Word* s = k.src;
    const Word* d = k.dst;
    const std::vector<uint8_t> in = encode(*s, c.in);
    const std::vector<uint8_t> want = encode(*d, c.out);
    const size_t ssz = sample_size(s->type), dsz = sample_size(d->type);
    // Sized to the expected pixel and filled with 0xEE, so a sample the kernel leaves unwritten
    // shows up as a difference.
    std::vector<uint8_t> out(want.size(), 0xEE);
    uint8_t* dp[4] = {};
    const uint8_t* sp[4] = {};
    int64_t dl[4] = {}, sl[4] = {};
    // Planar pointers step by one sample inside the same buffer, as each plane is one sample wide.
    // With three planes the fourth pointer is just past the end and must not be accessed. For
    // packed words the four pointers are equal.
    for (int i = 0; i < 4; ++i) {
      sp[i] = in.data() + (s->planar ? i * ssz : 0);
      dp[i] = out.data() + (d->planar ? i * dsz : 0);
      sl[i] = dl[i] = 64;
    }
    k.fn(dp, sp, dl, sl, 1, 1);
    // Compares raw bytes, so float results must match to the bit, including the sign of zero.
    EXPECT_EQ(out, want) << name;
  }
}

// In float, 3 * (1 / 255) and 3 / 255 round to different values. This fixes the kernel to the
// product, which model_depth also uses, and shows that 255 still reaches exactly 1.0.
TEST(RgbKernels, ThreeTimesK8RoundsLikeTheProductNotTheQuotient) {
  const uint8_t in[4] = {3, 0, 255, 0};
  float out[4];
  const uint8_t* s[4] = {in};
  uint8_t* d[4] = {reinterpret_cast<uint8_t*>(out)};
  const int64_t ls[4] = {16, 0, 0, 0};
  pix_conv_packed_rgba8_to_packed_rgba32f(d, s, ls, ls, 1, 1);
  EXPECT_EQ(out[0], 0.011764707f);
  EXPECT_NE(out[0], 3.0f / 255.0f);
  EXPECT_EQ(out[2], 1.0f);
}

// P8 against round(c * a / 255): equal except on 10632 pairs, 9156 one lower, 1476 one higher.
TEST(RgbKernels, EightBitPremultiplyOverAllPairs) {
  std::vector<uint8_t> in(4 * 65536), out(4 * 65536);
  for (uint32_t c = 0; c < 256; ++c)
    for (uint32_t a = 0; a < 256; ++a) {
      // Pixel c * 256 + a holds the pair (c, a), so each of the 65536 pairs occurs once: c = 2, a
      // = 3 is pixel 515 at byte 2060.
      uint8_t* p = &in[4 * (c * 256 + a)];
      p[0] = p[1] = p[2] = static_cast<uint8_t>(c), p[3] = static_cast<uint8_t>(a);
    }
  const uint8_t* s[4] = {in.data()};
  uint8_t* d[4] = {out.data()};
  const int64_t ls[4] = {4 * 65536, 0, 0, 0};
  pix_premult_packed_rgba8_to_packed_rgba8(d, s, ls, ls, 65536, 1);
  int lower = 0, higher = 0;
  for (uint32_t c = 0; c < 256; ++c)
    for (uint32_t a = 0; a < 256; ++a) {
      const int got = out[4 * (c * 256 + a)];
      const int exact = static_cast<int>(std::lround(c * a / 255.0));
      ASSERT_LE(std::abs(got - exact), 1);
      // A premultiplied colour may not exceed its alpha, so an error of one upwards is not allowed
      // to break this bound.
      ASSERT_LE(got, static_cast<int>(a));
      lower += got < exact;
      higher += got > exact;
      // Opaque pixels pass unchanged. For c = 100, t = 255 * 101 = 25755; the mask is 0 and t >> 8
      // is 100.
      if (a == 255) {
        ASSERT_EQ(got, static_cast<int>(c));
      }
      if (c == 255) {
        ASSERT_EQ(got, static_cast<int>(a));
      }
      ASSERT_EQ(out[4 * (c * 256 + a) + 3], a);
    }
  // The exact counts pin the formula: another rounding that also stays within one of the exact
  // value would still fail here.
  EXPECT_EQ(lower, 9156);
  EXPECT_EQ(higher, 1476);
}

TEST(RgbKernels, RoundTripsThroughWiderSamplesAreLossless) {
  std::mt19937 rng(7);
  // 37 is odd, so a kernel that works in blocks of 2, 4, 8 or more pixels also has a remainder to
  // handle.
  const uint32_t w = 37;
  std::vector<uint8_t> rgba(4 * w), back(4 * w);
  std::vector<uint16_t> wide(4 * w);
  std::vector<float> flt(4 * w);
  for (auto& b : rgba) b = static_cast<uint8_t>(rng());
  const uint8_t* s[4] = {rgba.data()};
  const int64_t ls[4] = {0, 0, 0, 0};
  uint8_t* d16[4] = {reinterpret_cast<uint8_t*>(wide.data())};
  pix_conv_packed_rgba8_to_packed_rgba16(d16, s, ls, ls, w, 1);
  const uint8_t* s16[4] = {reinterpret_cast<const uint8_t*>(wide.data())};
  uint8_t* d8[4] = {back.data()};
  // Widening by 257 puts the value in both bytes and narrowing keeps the high one: 18 becomes
  // 4626, and 4626 >> 8 is 18.
  pix_conv_packed_rgba16_to_packed_rgba8(d8, s16, ls, ls, w, 1);
  EXPECT_EQ(back, rgba);
  uint8_t* df[4] = {reinterpret_cast<uint8_t*>(flt.data())};
  pix_conv_packed_rgba8_to_packed_rgba32f(df, s, ls, ls, w, 1);
  const uint8_t* sf[4] = {reinterpret_cast<const uint8_t*>(flt.data())};
  // Cleared so that the result of the 16-bit trip can't pass for that of the float trip.
  std::fill(back.begin(), back.end(), 0);
  pix_conv_packed_rgba32f_to_packed_rgba8(d8, sf, ls, ls, w, 1);
  EXPECT_EQ(back, rgba);
  // Premultiplied colour never exceeds alpha, so un-premultiplying a premultiplied opaque
  // picture gives it back.
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  std::vector<uint8_t> pm(4 * w);
  uint8_t* dpm[4] = {pm.data()};
  // s still points at rgba, so the kernel sees the alphas just set to 255. Smaller alphas would
  // lose colour: 213 at alpha 3 is stored as 2, which comes back as 2 / 3 * 255 = 170.
  pix_premult_packed_rgba8_to_packed_rgba8(dpm, s, ls, ls, w, 1);
  const uint8_t* spm[4] = {pm.data()};
  pix_unpremult_packed_rgba8_to_packed_rgba8(d8, spm, ls, ls, w, 1);
  EXPECT_EQ(back, rgba);
}

}  // namespace
}  // namespace kernel_test
