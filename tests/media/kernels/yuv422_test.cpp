// 4:2:2 packing and unpacking against hand-made samples and a per-pair model.
#include <gtest/gtest.h>

#include "kernel_test_util.h"
#include "media/kernels/kernel_list.h"

namespace kernel_test {
namespace {

// Both helpers build the value byte by byte, low byte first, so a plane row needs no alignment and
// the result does not depend on the host's byte order. The index counts samples, not bytes.
uint32_t get16(const uint8_t* p, size_t i) { return static_cast<uint32_t>(p[2 * i] | p[2 * i + 1] << 8); }
void set16(uint8_t* p, size_t i, uint32_t v) {
  p[2 * i] = static_cast<uint8_t>(v);
  p[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}

// One row per kernel under test. The name looks the kernel up, while kind and bits pick the branch
// and the depth in the model, so a new kernel needs all three to agree.
struct Yuv422Kernel {
  const char* name;
  enum Kind { FromUyvy, FromV210, ToUyvy } kind;
  int bits;  // of the planar side
};

const Yuv422Kernel kKernels[] = {
    {"pix_conv_packed_uyvy_to_planar_yuv422_8", Yuv422Kernel::FromUyvy, 8},
    {"pix_conv_packed_uyvy_to_planar_yuv422_10", Yuv422Kernel::FromUyvy, 10},
    {"pix_conv_packed_uyvy_to_planar_yuv422_12", Yuv422Kernel::FromUyvy, 12},
    {"pix_conv_packed_v210_to_planar_yuv422_8", Yuv422Kernel::FromV210, 8},
    {"pix_conv_packed_v210_to_planar_yuv422_10", Yuv422Kernel::FromV210, 10},
    {"pix_conv_planar_yuv422_8_to_packed_uyvy", Yuv422Kernel::ToUyvy, 8},
    {"pix_conv_planar_yuv422_10_to_packed_uyvy", Yuv422Kernel::ToUyvy, 10},
    {"pix_conv_planar_yuv422_12_to_packed_uyvy", Yuv422Kernel::ToUyvy, 12},
};

// Builds Y, U and V planes with row lengths in bytes. Chroma is half as wide, rounded up, and just
// as tall: width 5 at 10 bits gives 10 bytes of Y and 3 samples, 6 bytes, each of U and V.
std::vector<Plane> planar_planes(int bits, uint32_t w, uint32_t h, std::mt19937& rng) {
  const size_t sz = bits == 8 ? 1 : 2;
  const uint32_t cw = (w + 1) / 2;
  return {make_plane(sz * w, h, sz, rng), make_plane(sz * cw, h, sz, rng), make_plane(sz * cw, h, sz, rng)};
}

// The planar sample of an 8-bit value, widened by repeating its top bits.
uint32_t widen(uint32_t v, int bits) { return bits == 8 ? v : (v << (bits - 8)) | (v >> (16 - bits)); }

// One decoded row of V210: Y, U, V of every pixel of the whole groups covering the row.
void v210_row(const uint8_t* s, uint32_t w, std::vector<uint32_t>& y, std::vector<uint32_t>& u,
              std::vector<uint32_t>& v) {
  // Rows are the four words of a group, columns the fields from the low bits up. A group of 16
  // bytes thus carries six Y, three U and three V.
  static const char layout[4][3] = {{'U', 'Y', 'V'}, {'Y', 'U', 'Y'}, {'V', 'Y', 'U'}, {'Y', 'V', 'Y'}};
  y.clear(), u.clear(), v.clear();
  // A started group is decoded whole, so width 7 reads 32 bytes and yields 12 Y samples. The lists
  // may be longer than the row, and the caller has to stop at its own pair count.
  for (uint32_t g = 0; g < (w + 5) / 6; ++g)
    for (int word = 0; word < 4; ++word) {
      const uint8_t* p = s + 16 * g + 4 * word;
      const uint32_t bitsw = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
      for (int f = 0; f < 3; ++f) {
        // Fields start at bits 0, 10 and 20. The mask also drops bits 30 and 31, which belong to
        // no sample.
        const uint32_t sample = (bitsw >> (10 * f)) & 0x3FF;
        (layout[word][f] == 'Y' ? y : layout[word][f] == 'U' ? u : v).push_back(sample);
      }
    }
}

// Writes the expected result over dst, which comes in as a copy of the kernel's untouched
// destination. Whatever the model leaves alone is therefore a byte the kernel must leave alone
// too.
void model(const Yuv422Kernel& k, std::vector<Plane>& dst, const std::vector<Plane>& src, uint32_t w, uint32_t h) {
  // Only whole pairs are converted. With width 5 there are two pairs, and the fifth pixel keeps
  // its old bytes even though the planes have room for it.
  const uint32_t pairs = w / 2;
  std::vector<uint32_t> yy, uu, vv;
  for (uint32_t r = 0; r < h; ++r) {
    if (k.kind == Yuv422Kernel::ToUyvy) {
      // Narrowing truncates and does not round: at 12 bits, 4095 >> 4 is 255 and 31 >> 4 is 1. The
      // later cast keeps the low eight bits of whatever remains.
      const int shift = k.bits - 8;
      for (uint32_t p = 0; p < pairs; ++p) {
        auto sample = [&](int plane, size_t i) {
          const uint8_t* row = src[plane].row(r);
          return (k.bits == 8 ? row[i] : get16(row, i)) >> shift;
        };
        // A pair takes four bytes in the order U, Y, V, Y, with both pixels sharing the chroma.
        uint8_t* g = dst[0].row(r) + 4 * p;
        g[0] = static_cast<uint8_t>(sample(1, p));
        g[1] = static_cast<uint8_t>(sample(0, 2 * p));
        g[2] = static_cast<uint8_t>(sample(2, p));
        g[3] = static_cast<uint8_t>(sample(0, 2 * p + 1));
      }
      continue;
    }
    if (k.kind == Yuv422Kernel::FromUyvy) {
      yy.clear(), uu.clear(), vv.clear();
      const uint8_t* s = src[0].row(r);
      for (uint32_t p = 0; p < pairs; ++p) {
        uu.push_back(widen(s[4 * p], k.bits));
        yy.push_back(widen(s[4 * p + 1], k.bits));
        vv.push_back(widen(s[4 * p + 2], k.bits));
        yy.push_back(widen(s[4 * p + 3], k.bits));
      }
    } else {
      v210_row(src[0].row(r), w, yy, uu, vv);
      // V210 samples already have 10 bits, so the 10-bit output takes them as they are and the
      // 8-bit one drops the two low bits: 1023 becomes 255 and 3 becomes 0.
      for (auto* list : {&yy, &uu, &vv})
        for (auto& x : *list) x = k.bits == 8 ? x >> 2 : x;
    }
    auto put = [&](int plane, size_t i, uint32_t v) {
      uint8_t* row = dst[plane].row(r);
      if (k.bits == 8)
        row[i] = static_cast<uint8_t>(v);
      else
        set16(row, i, v);
    };
    for (uint32_t p = 0; p < pairs; ++p) {
      put(0, 2 * p, yy[2 * p]);
      put(0, 2 * p + 1, yy[2 * p + 1]);
      put(1, p, uu[p]);
      put(2, p, vv[p]);
    }
  }
}

// The widths from 0 to 70 take in the empty row, odd widths and partly filled V210 groups. The
// fixed seed makes a failing width repeatable.
TEST(Yuv422Kernels, EveryKernelMatchesThePerPairModelAndKeepsItsCanaries) {
  std::mt19937 rng(99);
  for (const Yuv422Kernel& k : kKernels) {
    for (uint32_t w = 0; w <= 70; ++w) {
      // Heights cycle through 1, 2 and 3, so stepping from row to row is tested along with the
      // widths.
      const uint32_t h = 1 + w % 3;
      std::vector<Plane> src, actual;
      if (k.kind == Yuv422Kernel::ToUyvy) {
        src = planar_planes(k.bits, w, h, rng);
        actual = {make_plane(4 * ((w + 1) / 2), h, 1, rng)};
      } else {
        // Packed rows are sized for started units: width 5 needs three UYVY pairs, 12 bytes, and
        // width 7 needs two V210 groups, 32 bytes.
        src = {k.kind == Yuv422Kernel::FromUyvy ? make_plane(4 * ((w + 1) / 2), h, 1, rng)
                                                 : make_plane(16 * ((w + 5) / 6), h, 4, rng)};
        actual = planar_planes(k.bits, w, h, rng);
      }
      // The copy has to be taken before the kernel runs. Taken later, it would already hold any
      // stray write and the comparison could not show it.
      std::vector<Plane> expected = actual;
      run_pix(pix_kernel(k.name), actual, src, w, h);
      model(k, expected, src, w, h);
      for (size_t p = 0; p < actual.size(); ++p)
        ASSERT_EQ(first_difference(actual[p], expected[p], false), -1) << k.name << " width " << w << " plane " << p;
    }
  }
}

TEST(Yuv422Kernels, HandMadeSamples) {
  const uint8_t uyvy[4] = {10, 20, 30, 40};
  uint8_t y8[2], u8[1], v8[1];
  uint16_t y16[2], u16[1], v16[1];
  const uint8_t* s[4] = {uyvy};
  // A single row is converted, so the stride may be larger than these tiny arrays.
  const int64_t ls[4] = {64, 64, 64, 64};
  uint8_t* d8[4] = {y8, u8, v8};
  pix_conv_packed_uyvy_to_planar_yuv422_8(d8, s, ls, ls, 2, 1);
  EXPECT_EQ(y8[0], 20);
  EXPECT_EQ(y8[1], 40);
  EXPECT_EQ(u8[0], 10);
  EXPECT_EQ(v8[0], 30);
  uint8_t* d16[4] = {reinterpret_cast<uint8_t*>(y16), reinterpret_cast<uint8_t*>(u16), reinterpret_cast<uint8_t*>(v16)};
  pix_conv_packed_uyvy_to_planar_yuv422_10(d16, s, ls, ls, 2, 1);
  // Widening 20 to 10 bits gives 20 << 2 | 20 >> 6 = 80. The samples here are too small for the
  // repeated bits to show.
  EXPECT_EQ(y16[0], 80);
  EXPECT_EQ(y16[1], 160);
  EXPECT_EQ(u16[0], 40);
  EXPECT_EQ(v16[0], 120);
  pix_conv_packed_uyvy_to_planar_yuv422_12(d16, s, ls, ls, 2, 1);
  // At 12 bits they do show: 20 << 4 | 20 >> 4 = 320 + 1 = 321.
  EXPECT_EQ(y16[0], 321);
  // White must reach the top of the range: 255 gives 1020 | 3 = 1023 and 4080 | 15 = 4095, where a
  // plain shift would stop at 1020 and 4080.
  const uint8_t white[4] = {255, 255, 255, 255};
  const uint8_t* sw[4] = {white};
  pix_conv_packed_uyvy_to_planar_yuv422_10(d16, sw, ls, ls, 2, 1);
  EXPECT_EQ(y16[0], 1023);
  pix_conv_packed_uyvy_to_planar_yuv422_12(d16, sw, ls, ls, 2, 1);
  EXPECT_EQ(y16[0], 4095);

  const uint16_t py[2] = {4095, 16}, pu[1] = {4095}, pv[1] = {16};
  const uint8_t* sp[4] = {reinterpret_cast<const uint8_t*>(py), reinterpret_cast<const uint8_t*>(pu),
                          reinterpret_cast<const uint8_t*>(pv)};
  // The second half is a canary. Width 3 holds one whole pair, so bytes 4 to 7 must still read
  // 0xAA afterwards.
  uint8_t out[8] = {0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA};
  uint8_t* dp[4] = {out};
  pix_conv_planar_yuv422_12_to_packed_uyvy(dp, sp, ls, ls, 3, 1);  // the odd third pixel is left
  const uint8_t want[8] = {255, 255, 1, 1, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(0, std::memcmp(out, want, 8));
}

TEST(Yuv422Kernels, V210FieldsByTheWordTable) {
  // Samples numbered so each field names its place: Y n = 100 + n, U k = 200 + k, V k = 300 + k.
  auto word = [](uint32_t a, uint32_t b, uint32_t c) { return a | b << 10 | c << 20 | 0xC0000000u; };
  std::vector<uint32_t> words;
  // Two groups cover 12 pixels; the second starts at Y 106, U 203 and V 303. Each word has its two
  // top bits set, so a kernel that forgot to mask the third field would read 300 as 3372.
  for (uint32_t g = 0; g < 2; ++g) {
    const uint32_t y = 100 + 6 * g, c = 200 + 3 * g, v = 300 + 3 * g;
    words.push_back(word(c, y, v));
    words.push_back(word(y + 1, c + 1, y + 2));
    words.push_back(word(v + 1, y + 3, c + 2));
    words.push_back(word(y + 4, v + 2, y + 5));
  }
  // Width 1 has no pair and must write nothing, 2, 4, 8 and 10 end inside a group, and 11 is odd,
  // leaving the last two Y entries untouched.
  for (uint32_t w : {1u, 2u, 4u, 6u, 8u, 10u, 12u, 11u}) {
    std::vector<uint16_t> y(12, 0xBEEF), u(6, 0xBEEF), v(6, 0xBEEF);
    const uint8_t* s[4] = {reinterpret_cast<const uint8_t*>(words.data())};
    uint8_t* d[4] = {reinterpret_cast<uint8_t*>(y.data()), reinterpret_cast<uint8_t*>(u.data()),
                     reinterpret_cast<uint8_t*>(v.data())};
    const int64_t ls[4] = {64, 64, 64, 64};
    pix_conv_packed_v210_to_planar_yuv422_10(d, s, ls, ls, w, 1);
    const uint32_t pairs = w / 2;
    // 0xBEEF is above 1023, so it cannot be mistaken for a 10-bit sample and shows an entry that
    // was not written.
    for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(y[i], i < 2 * pairs ? 100 + i : 0xBEEF) << "width " << w << " Y " << i;
    for (uint32_t k = 0; k < 6; ++k) {
      EXPECT_EQ(u[k], k < pairs ? 200 + k : 0xBEEF) << "width " << w << " U " << k;
      EXPECT_EQ(v[k], k < pairs ? 300 + k : 0xBEEF) << "width " << w << " V " << k;
    }
  }
}

// Widening keeps the byte in the top bits and narrowing shifts it back out: 200 becomes 803 at 10
// bits, and 803 >> 2 is 200 again.
TEST(Yuv422Kernels, UyvyRoundTripIsLossless) {
  std::mt19937 rng(5);
  // The width has to be even, since an odd last pixel would not be converted and could not come
  // back.
  const uint32_t w = 34;
  std::vector<uint8_t> uyvy(2 * w), back(2 * w);
  for (auto& b : uyvy) b = static_cast<uint8_t>(rng());
  for (int bits : {8, 10, 12}) {
    const size_t sz = bits == 8 ? 1 : 2;
    std::vector<uint8_t> y(sz * w), u(sz * w / 2), v(sz * w / 2);
    const uint8_t* s[4] = {uyvy.data()};
    uint8_t* d[4] = {y.data(), u.data(), v.data()};
    const int64_t ls[4] = {0, 0, 0, 0};
    pix_kernel(std::string("pix_conv_packed_uyvy_to_planar_yuv422_") + std::to_string(bits))(d, s, ls, ls, w, 1);
    const uint8_t* sp[4] = {y.data(), u.data(), v.data()};
    uint8_t* dp[4] = {back.data()};
    pix_kernel(std::string("pix_conv_planar_yuv422_") + std::to_string(bits) + "_to_packed_uyvy")(dp, sp, ls, ls, w, 1);
    EXPECT_EQ(back, uyvy) << bits;
  }
}

}  // namespace
}  // namespace kernel_test
