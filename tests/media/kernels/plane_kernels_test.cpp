// Plane copy, opaque fills, bit-depth converters and half-size kernels.
#include <gtest/gtest.h>

#include <functional>

#include "kernel_test_util.h"
#include "media/kernels/kernel_list.h"
#include "rgb_model.h"

namespace kernel_test {
namespace {

// Ties a converter's name to the sample types at its two ends and to the formula for one sample.
// The tests fetch the kernel by this name through plane_kernel and compare its output with f, so a
// row with a wrong type would step through the buffers at the wrong stride.
struct PlaneConvModel {
  const char* name;
  // Storage types, not bit depths: 10-bit and 12-bit samples are both held as U16, so their depth
  // shows only in the formula.
  SampleType from, to;
  std::function<Sample(Sample)> f;
};

// Sets the integer field and leaves f at 0; fl below does the reverse. write_sample picks the
// field by the type, so a formula must use the helper that fits its row's destination type.
Sample u(uint32_t v) {
  Sample s;
  s.i = v;
  return s;
}
Sample fl(float v) {
  Sample s;
  s.f = v;
  return s;
}

// The table is built on the first call and lives until the program ends, so references into it,
// such as the one model_of returns, stay valid.
const std::vector<PlaneConvModel>& plane_models() {
  using T = SampleType;
  // Widening repeats the top bits in the new low bits, so full scale maps to full scale: 255 to 10
  // bits is 255 * 4 + (255 >> 6) = 1020 + 3 = 1023. Narrowing shifts the low bits out without
  // rounding. Integer results from 10-bit and 12-bit sources ignore bits above the depth: 1027 as
  // a 10-bit sample counts as 3, so it becomes 12 in 12 bits. The float results don't mask, so
  // 1027 gives slightly more than 1.0.
  static const std::vector<PlaneConvModel> m = {
      {"plane_conv_u8_to_u10", T::U8, T::U16, [](Sample s) { return u(s.i * 4 + (s.i >> 6)); }},
      {"plane_conv_u8_to_u12", T::U8, T::U16, [](Sample s) { return u(s.i * 16 + (s.i >> 4)); }},
      {"plane_conv_u8_to_u16", T::U8, T::U16, [](Sample s) { return u(s.i * 257); }},
      {"plane_conv_u8_to_f32", T::U8, T::F32, [](Sample s) { return fl(static_cast<float>(s.i) * k8()); }},
      {"plane_conv_u10_to_u8", T::U16, T::U8, [](Sample s) { return u((s.i >> 2) & 0xFF); }},
      {"plane_conv_u10_to_u12", T::U16, T::U16, [](Sample s) { return u((s.i & 0x3FF) * 4 + ((s.i & 0x3FF) >> 8)); }},
      {"plane_conv_u10_to_u16", T::U16, T::U16, [](Sample s) { return u((s.i & 0x3FF) * 64 + ((s.i & 0x3FF) >> 4)); }},
      {"plane_conv_u10_to_f32", T::U16, T::F32, [](Sample s) { return fl(static_cast<float>(s.i) / 1023.0f); }},
      {"plane_conv_u12_to_u8", T::U16, T::U8, [](Sample s) { return u((s.i >> 4) & 0xFF); }},
      {"plane_conv_u12_to_u10", T::U16, T::U16, [](Sample s) { return u((s.i >> 2) & 0x3FF); }},
      {"plane_conv_u12_to_u16", T::U16, T::U16, [](Sample s) { return u((s.i & 0xFFF) * 16 + ((s.i & 0xFFF) >> 8)); }},
      {"plane_conv_u12_to_f32", T::U16, T::F32, [](Sample s) { return fl(static_cast<float>(s.i) / 4095.0f); }},
      {"plane_conv_u16_to_u8", T::U16, T::U8, [](Sample s) { return u(s.i >> 8); }},
      {"plane_conv_u16_to_u10", T::U16, T::U16, [](Sample s) { return u(s.i >> 6); }},
      {"plane_conv_u16_to_u12", T::U16, T::U16, [](Sample s) { return u(s.i >> 4); }},
      {"plane_conv_u16_to_f32", T::U16, T::F32, [](Sample s) { return fl(static_cast<float>(s.i) * k16()); }},
      {"plane_conv_f32_to_u8", T::F32, T::U8, [](Sample s) { return u(model_f_to_u(s.f, 255)); }},
      {"plane_conv_f32_to_u10", T::F32, T::U16, [](Sample s) { return u(model_f_to_u(s.f, 1023)); }},
      {"plane_conv_f32_to_u12", T::F32, T::U16, [](Sample s) { return u(model_f_to_u(s.f, 4095)); }},
      {"plane_conv_f32_to_u16", T::F32, T::U16, [](Sample s) { return u(model_f_to_u(s.f, 65535)); }},
  };
  return m;
}

// Linear search by name. The reference points into the static table of plane_models.
const PlaneConvModel& model_of(const std::string& name) {
  for (const auto& m : plane_models())
    if (name == m.name) return m;
  // There is no row to refer to for an unknown name, so a misspelt case ends its test here instead
  // of being skipped.
  throw std::runtime_error("no model " + name);
}

// Passes the destination before the source, both for the pointers and for the line sizes. The
// width counts samples, not bytes, so callers don't multiply it by the sample size.
void run_plane(PlaneKernel k, Plane& dst, const Plane& src, uint32_t width, uint32_t rows) {
  k(dst.mem.data(), src.mem.data(), static_cast<uint64_t>(dst.linesize), static_cast<uint64_t>(src.linesize), width,
    rows);
}

TEST(PlaneKernels, EveryConverterCopyAndFillMatchesItsModelAndKeepsItsCanaries) {
  // The fixed seed gives the same number sequence on each run, so a failing width can be
  // reproduced.
  std::mt19937 rng(31);
  for (const PlaneConvModel& m : plane_models()) {
    const size_t ss = sample_size(m.from), ds = sample_size(m.to);
    for (uint32_t w = 0; w <= 70; ++w) {
      // The height follows the width through 0, 1, 2 and 3, so both empty pictures and multi-row
      // pictures come up without a further loop.
      const uint32_t rows = w % 4;
      Plane src = make_plane(ss * w, rows, ss, rng);
      if (m.from == SampleType::F32) fill_floats(src, rng);
      Plane actual = make_plane(ds * w, rows, ds, rng);
      // Copied before the kernel runs. The model then writes just the picture's samples, so the
      // bytes around them are expected to keep their earlier contents.
      Plane expected = actual;
      run_plane(plane_kernel(m.name), actual, src, w, rows);
      // Offsets are in bytes, and the two sides have their own step: for an 8-bit to float
      // converter, sample 5 is read at byte 5 and written at byte 20.
      for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < w; ++x)
          write_sample(expected.row(y) + x * ds, m.to, m.f(read_sample(src.row(y) + x * ss, m.from)));
      ASSERT_EQ(first_difference(actual, expected, m.to == SampleType::F32), -1) << m.name << " width " << w;
    }
  }
  // plane_copy advances by the unrounded line sizes.
  for (uint32_t w = 0; w <= 70; ++w) {
    const uint32_t rows = w % 4;
    Plane src = make_plane(w, rows, 1, rng);
    Plane actual = make_plane(w, rows, 1, rng);
    Plane expected = actual;
    run_plane(plane_copy, actual, src, w, rows);
    // The expected copy goes row by row and touches w bytes of each, leaving the rest of the line
    // as it was before the call.
    for (uint32_t y = 0; y < rows; ++y) std::memcpy(expected.row(y), src.row(y), w);
    ASSERT_EQ(first_difference(actual, expected, false), -1) << "plane_copy width " << w;
  }
  // A fill has no source, so its model is the byte pattern of one opaque sample, of which the
  // first size bytes count.
  struct Fill {
    PlaneFillKernel fn;
    size_t size;
    uint8_t bytes[4];
  };
  // Full scale with the low byte first: 1023 is 0x03FF, stored as FF 03, and 4095 is 0x0FFF,
  // stored as FF 0F. The float 1.0 is 0x3F800000, stored as 00 00 80 3F.
  const Fill fills[] = {{plane_fill_u8_opaque, 1, {0xFF}},
                        {plane_fill_u10_opaque, 2, {0xFF, 0x03}},
                        {plane_fill_u12_opaque, 2, {0xFF, 0x0F}},
                        {plane_fill_u16_opaque, 2, {0xFF, 0xFF}},
                        {plane_fill_f32_opaque, 4, {0x00, 0x00, 0x80, 0x3F}}};
  for (const Fill& f : fills)
    for (uint32_t w = 0; w <= 70; ++w) {
      const uint32_t rows = w % 4;
      Plane actual = make_plane(f.size * w, rows, f.size, rng);
      Plane expected = actual;
      f.fn(actual.mem.data(), static_cast<uint64_t>(actual.linesize), w, rows);
      for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < w; ++x) std::memcpy(expected.row(y) + x * f.size, f.bytes, f.size);
      ASSERT_EQ(first_difference(actual, expected, false), -1) << "fill of " << f.size << " bytes, width " << w;
    }
}

// Every 8-bit and 16-bit input through each converter of that source depth.
TEST(PlaneKernels, EveryIntegerInputOfEachConverter) {
  for (const PlaneConvModel& m : plane_models()) {
    // Float inputs can't be listed by counting, so they are left to the random and hand-made
    // tests.
    if (m.from == SampleType::F32) continue;
    // 10-bit and 12-bit sources also get all 65536 values, including those above their depth. This
    // checks the masking: 0x0400 into plane_conv_u10_to_u16 must give 0.
    const uint32_t n = m.from == SampleType::U8 ? 256 : 65536;
    const size_t ss = sample_size(m.from), ds = sample_size(m.to);
    std::vector<uint8_t> in(n * ss), out(n * ds);
    for (uint32_t v = 0; v < n; ++v) write_sample(&in[v * ss], m.from, u(v));
    // The whole input range is one row of n samples. With a single row there is no next line to
    // reach, so both line sizes can be 0.
    plane_kernel(m.name)(out.data(), in.data(), 0, 0, n, 1);
    for (uint32_t v = 0; v < n; ++v) {
      const Sample want = m.f(u(v));
      const Sample got = read_sample(&out[v * ds], m.to);
      // Floats are compared exactly, so a model must use the same arithmetic as its kernel. The
      // 8-bit and 16-bit formulas multiply by a rounded reciprocal while the 10-bit and 12-bit
      // ones divide, and the two ways can differ in the last bit.
      if (m.to == SampleType::F32) {
        ASSERT_EQ(got.f, want.f) << m.name << " " << v;
      } else {
        ASSERT_EQ(got.i, want.i) << m.name << " " << v;
      }
    }
  }
}

// The expected outputs are literals, so they also check the formulas of plane_models indirectly.
// The model row is used here just for its sample types.
TEST(PlaneKernels, HandMadeSamples) {
  // A double holds 16-bit integers, floats, NaN and the infinities exactly, so one case type
  // serves the integer and float converters alike.
  struct Case {
    const char* name;
    double in;
    double out;
  };
  // The largest float below 0.5 / 255. Together with 0.5 / 255 itself it pins the rounding
  // threshold: this value must give 0 and its upper neighbour 1.
  const float below = std::nextafter(0.5f / 255.0f, 0.0f);
  // Some of the sums: 128 to 10 bits is 512 + 2 = 514, 512 from 10 to 16 bits is 32768 + 32 =
  // 32800, and 0x1234 >> 6 is 72. From float, 0.75 * 255 = 191.25 goes to 191, while 0.5 * 4095 =
  // 2047.5 goes up to 2048.
  const Case cases[] = {
      {"plane_conv_u8_to_u10", 1, 4},        {"plane_conv_u8_to_u10", 128, 514},   {"plane_conv_u8_to_u10", 255, 1023},
      {"plane_conv_u8_to_u12", 128, 2056},   {"plane_conv_u8_to_u16", 128, 32896}, {"plane_conv_u10_to_u16", 1, 64},
      {"plane_conv_u10_to_u16", 512, 32800}, {"plane_conv_u10_to_u16", 1023, 65535},
      {"plane_conv_u12_to_u16", 2048, 32776}, {"plane_conv_u16_to_u10", 0xFFFF, 1023},
      {"plane_conv_u16_to_u10", 0x8000, 512}, {"plane_conv_u16_to_u10", 0x1234, 72},
      {"plane_conv_u16_to_u12", 0xFFFF, 4095}, {"plane_conv_u16_to_u12", 0x1234, 0x123},
      {"plane_conv_u16_to_u8", 0x1234, 0x12}, {"plane_conv_u10_to_u8", 1027, 0},
      {"plane_conv_u10_to_u12", 1027, 12},    {"plane_conv_u8_to_f32", 255, 1.0},
      {"plane_conv_u10_to_f32", 512, 0.50048876f}, {"plane_conv_u16_to_f32", 65535, 1.0},
      {"plane_conv_f32_to_u8", NAN, 0},       {"plane_conv_f32_to_u8", INFINITY, 255},
      {"plane_conv_f32_to_u8", -INFINITY, 0}, {"plane_conv_f32_to_u8", 0.5f / 255.0f, 1},
      {"plane_conv_f32_to_u8", below, 0},     {"plane_conv_f32_to_u8", 0.5f, 128},
      {"plane_conv_f32_to_u8", 0.25f, 64},    {"plane_conv_f32_to_u8", 0.75f, 191},
      {"plane_conv_f32_to_u8", 1.5f, 255},    {"plane_conv_f32_to_u8", -0.1f, 0},
      {"plane_conv_f32_to_u16", 0.5f, 32768}, {"plane_conv_f32_to_u16", 0.75f, 49151},
      {"plane_conv_f32_to_u10", 0.75f, 767},  {"plane_conv_f32_to_u12", 0.5f, 2048},
  };
  for (const Case& c : cases) {
    const PlaneConvModel& m = model_of(c.name);
    uint8_t in[4], out[4];
    Sample s;
    // Converting NaN or an infinity to an integer is undefined in C++, so these become 0 here.
    // Both fields are set, and write_sample stores the one that fits the source type.
    s.i = static_cast<uint32_t>(std::isnan(c.in) || std::isinf(c.in) ? 0 : c.in);
    s.f = static_cast<float>(c.in);
    write_sample(in, m.from, s);
    plane_kernel(c.name)(out, in, 4, 4, 1, 1);
    const Sample got = read_sample(out, m.to);
    if (m.to == SampleType::F32)
      EXPECT_EQ(got.f, static_cast<float>(c.out)) << c.name << " " << c.in;
    else
      EXPECT_EQ(got.i, static_cast<uint32_t>(c.out)) << c.name << " " << c.in;
  }
}

TEST(PlaneKernels, CopyRowsAndSingleBlock) {
  std::vector<uint8_t> src(4000 * 3), dst(4096 * 3, 0xAB);
  // The pattern wraps at 256, and row 1 starts at 4000 * 7 mod 256 = 96 where row 0 starts at 0,
  // so a row copied from the wrong line is noticed.
  for (size_t i = 0; i < src.size(); ++i) src[i] = static_cast<uint8_t>(i * 7);
  // Source and destination lines differ in length and both exceed the 3840 bytes copied, so the
  // 256 bytes after each destination row must keep 0xAB.
  plane_copy(dst.data(), src.data(), 4096, 4000, 3840, 3);
  for (size_t y = 0; y < 3; ++y) {
    EXPECT_EQ(0, std::memcmp(&dst[y * 4096], &src[y * 4000], 3840));
    for (size_t x = 3840; x < 4096; ++x) ASSERT_EQ(dst[y * 4096 + x], 0xAB);
  }
  // Here both line sizes equal the width, so the rows touch and one comparison covers the 11520
  // bytes.
  std::vector<uint8_t> block(3840 * 3);
  plane_copy(block.data(), src.data(), 3840, 3840, 3840, 3);
  EXPECT_EQ(0, std::memcmp(block.data(), src.data(), block.size()));
}

TEST(PlaneKernels, Fills) {
  std::vector<uint8_t> p(201 * 3, 0);
  plane_fill_u16_opaque(p.data(), 200, 100, 3);  // rows follow each other: one block
  for (size_t i = 0; i < 600; ++i) ASSERT_EQ(p[i], 0xFF);
  EXPECT_EQ(p[600], 0);
  std::fill(p.begin(), p.end(), 0);
  // Advancing by 201 would leave byte 200 at 0, which the loop below would catch.
  plane_fill_u16_opaque(p.data(), 201, 100, 3);  // odd line size: rows advance by 200
  for (size_t i = 0; i < 600; ++i) ASSERT_EQ(p[i], 0xFF);
  EXPECT_EQ(p[600], 0);
  std::fill(p.begin(), p.end(), 0);
  // A width of 0 must write nothing, even with three rows.
  plane_fill_u10_opaque(p.data(), 8, 0, 3);
  for (uint8_t b : p) ASSERT_EQ(b, 0);
  // Two 10-bit samples take 4 bytes; the rest of the 8-byte line has to stay 0.
  plane_fill_u10_opaque(p.data(), 8, 2, 1);
  const uint8_t want[8] = {0xFF, 0x03, 0xFF, 0x03, 0, 0, 0, 0};
  EXPECT_EQ(0, std::memcmp(p.data(), want, 8));
  std::fill(p.begin(), p.end(), 0);
  plane_fill_u8_opaque(p.data(), 7, 7, 3);
  for (size_t i = 0; i < 21; ++i) ASSERT_EQ(p[i], 0xFF);
  EXPECT_EQ(p[21], 0);
}

// Halving w and h as integers drops an odd last column or row: 5 x 3 gives 2 x 1. The caller sizes
// dst to match.
void model_half(std::vector<Plane>& dst, const std::vector<Plane>& src, uint32_t w, uint32_t h, bool opaque) {
  for (uint32_t y = 0; y < h / 2; ++y)
    for (uint32_t x = 0; x < w / 2; ++x)
      for (int c = 0; c < 4; ++c) {
        // Adds channel c of a 2 x 2 block: two neighbouring pixels, 4 bytes apart, on two
        // successive rows.
        const uint32_t s = src[0].row(2 * y)[8 * x + c] + src[0].row(2 * y)[8 * x + 4 + c] +
                           src[0].row(2 * y + 1)[8 * x + c] + src[0].row(2 * y + 1)[8 * x + 4 + c];
        // Nearest integer to s / 4, a half (s = 4n + 2) going down, three quarters up.
        const uint32_t avg = (s % 4 == 3) ? s / 4 + 1 : s / 4;
        // The sum is at most 4 * 255 = 1020, so the average fits a byte. The opaque variant
        // discards the averaged fourth channel.
        dst[0].row(y)[4 * x + c] = (opaque && c == 3) ? 255 : static_cast<uint8_t>(avg);
      }
}

TEST(HalfSize, BothKernelsMatchTheModelAndKeepTheirCanaries) {
  std::mt19937 rng(8);
  for (bool opaque : {false, true}) {
    const PixKernel k = opaque ? scale_half_dim_rgbx8 : scale_half_dim_rgba8;
    // Heights 0 and 1 give no output rows, and 5 gives two with the last source row left over.
    for (uint32_t w = 0; w <= 70; ++w)
      for (uint32_t h : {0u, 1u, 2u, 5u}) {
        std::vector<Plane> src = {make_plane(4 * w, h, 1, rng)};
        std::vector<Plane> actual = {make_plane(4 * (w / 2), h / 2, 1, rng)};
        std::vector<Plane> expected = actual;
        // The kernel takes the size of the source, not of the halved picture.
        run_pix(k, actual, src, w, h);
        model_half(expected, src, w, h, opaque);
        ASSERT_EQ(first_difference(actual[0], expected[0], false), -1) << opaque << " " << w << "x" << h;
      }
  }
}

TEST(HalfSize, HandMadeSums) {
  // 5 x 3 source: the top-left 4 x 2 block gives 2 x 1 pixels.
  std::vector<uint8_t> src(20 * 3, 0), dst(8 + 4, 0xCC);
  const uint8_t quad[4][4] = {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 2, 1, 2}, {2, 2, 2, 2}};  // sums 2, 3, 6, 8: 0, 1, 1, 2
  for (int c = 0; c < 4; ++c) {
    // Each channel carries its own sum, so one output pixel checks four rounding cases. Source
    // rows are 20 bytes apart, which puts the lower half of the block at 20 and 24.
    src[c] = quad[c][0], src[4 + c] = quad[c][1], src[20 + c] = quad[c][2], src[24 + c] = quad[c][3];
    src[8 + c] = 7, src[12 + c] = 7, src[28 + c] = 0, src[32 + c] = 0;  // second pixel: sum 14 -> 3.5 -> 3
  }
  src[16] = src[36] = src[40] = 200;  // the odd column and row are not read
  const uint8_t* s[4] = {src.data()};
  uint8_t* d[4] = {dst.data()};
  const int64_t sl[4] = {20, 0, 0, 0}, dl[4] = {8, 0, 0, 0};
  scale_half_dim_rgba8(d, s, dl, sl, 5, 3);
  // The last four bytes lie past the two output pixels and must keep the 0xCC they were filled
  // with.
  const uint8_t want[12] = {0, 1, 1, 2, 3, 3, 3, 3, 0xCC, 0xCC, 0xCC, 0xCC};
  EXPECT_EQ(0, std::memcmp(dst.data(), want, 12));
  // Same input into the same buffer: the fourth channel held 2 and 3 after the first call and must
  // now be 255.
  scale_half_dim_rgbx8(d, s, dl, sl, 5, 3);
  EXPECT_EQ(dst[3], 255);
  EXPECT_EQ(dst[7], 255);
}

}  // namespace
}  // namespace kernel_test
