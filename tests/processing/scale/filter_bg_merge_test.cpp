// Background merge filter: the merge table's values, slices, pass-through, checks, the
// slice plan and the AVX2 build against the scalar one.
#include "processing/video/filter_bg_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/cpu_info.h"

namespace {

// Builds background merge filters from small parameter blocks, feeds them frames and checks the
// output against hand-computed bytes, another filter's output or another kernel's. A test usually
// goes from params() through make() to Merge::run(), which puts the frame in the filter's first
// input, processes it and returns the filter's output pointer. The tests own their input frames
// through FramePtr and leave the returned output to the filter. The last tests go below the
// filter, to the slice planner, the core count and the kernel lookups, and need no expected
// picture of their own.
struct FrameDeleter {
  // The free function takes the pointer's address; f is the deleter's own copy, so a write to it
  // does not reach the unique_ptr.
  void operator()(VideoFrame* f) const { video_frame_free(&f); }
};
using FramePtr = std::unique_ptr<VideoFrame, FrameDeleter>;

// Alpha mode 1 means straight and 0 premultiplied. Backgrounds used below are 0 black, 1 white, 2
// white and grey checkerboard, 3 keep transparency and 5 custom checkerboard.
BgMergeParams params(PixFmt fmt, uint32_t w, uint32_t h, uint32_t bg, uint32_t alpha_mode, float opacity = 1.0f) {
  BgMergeParams p{};
  p.pix_fmt = fmt;
  p.width = w;
  p.height = h;
  p.opacity = opacity;
  p.src_alpha_mode = alpha_mode;
  p.bg_mode = bg;
  // Two RGBA colours in a row: the first four floats paint the checkerboard square at the origin,
  // the last four its neighbours.
  const float cols[8] = {0.2f, 0.4f, 0.6f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f};
  std::memcpy(p.bg_custom_col, cols, sizeof cols);
  p.allow_avx2 = 0;
  return p;
}

// Nothing here writes the samples, so a caller fills the ones its checks depend on.
FramePtr frame(PixFmt fmt, uint32_t w, uint32_t h) {
  FramePtr f(video_frame_alloc());
  video_frame_alloc_raw(f.get(), w, h, fmt, true);
  return f;
}

void fill_rgba8(VideoFrame* f, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  for (uint32_t y = 0; y < f->height; ++y)
    for (uint32_t x = 0; x < f->width; ++x) {
      // Rows are stepped by linesize, which may be larger than four times the width.
      uint8_t* p = f->data[0] + y * f->linesize[0] + 4 * x;
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
}

// Random samples; float pictures get values in 0..1 with exact 0 and 1 alphas among them.
void fill_random(VideoFrame* f, uint32_t seed) {
  // The mt19937 sequence is fixed by its seed, so a failing picture can be reproduced.
  std::mt19937 rng(seed);
  const uint32_t fmt = f->pix_fmt;
  for (uint32_t y = 0; y < f->height; ++y) {
    uint8_t* row = f->data[0] + y * f->linesize[0];
    // x counts samples, four to a pixel, so x % 4 == 3 is the alpha (or unused) sample.
    for (uint32_t x = 0; x < f->width * 4; ++x) {
      const uint32_t v = rng();
      const bool alpha = x % 4 == 3;
      // The choice uses the low three bits and the values use bits 8 and up, so the two do not
      // overlap. Alpha 0 and alpha max each come up about once in eight.
      const uint32_t pick = v % 8;  // alpha 0 and max are common
      if (fmt == 1 || fmt == 4) {
        row[x] = alpha && pick == 0 ? 0 : alpha && pick == 1 ? 255 : uint8_t(v >> 8);
      } else if (fmt == 5 || fmt == 6) {
        const uint16_t s = alpha && pick == 0 ? 0 : alpha && pick == 1 ? 65535 : uint16_t(v >> 8);
        std::memcpy(row + 2 * x, &s, 2);
      } else {
        // v >> 8 has 24 bits, which a float holds exactly, and dividing by 2^24 stays below 1. An
        // exact 1.0 therefore comes only from the alpha choice.
        const float s = alpha && pick == 0 ? 0.0f : alpha && pick == 1 ? 1.0f : float(v >> 8) / float(1 << 24);
        std::memcpy(row + 4 * x, &s, 4);
      }
    }
  }
}

struct Merge {
  VideoFilterPtr filter;
  BgMergeContext* ctx() { return static_cast<BgMergeContext*>(filter->priv); }
  VideoFrame* run(VideoFrame* in) {
    filter->inputs[0] = in;
    filter->process(filter.get());
    return filter->output;
  }
};

// A refused parameter set surfaces here as std::runtime_error, which Refusals relies on.
Merge make(const BgMergeParams& p) { return Merge{VideoFilterPtr(filter_bg_merge_create(p))}; }

TEST(FilterBgMerge, CheckerboardOfTransparentPicture) {
  // 40 x 40 holds two periods of the pattern each way: (0,0) and (10,10) are white, (10,0) is
  // grey.
  Merge m = make(params(1, 40, 40, 2, 1));
  EXPECT_EQ(m.ctx()->kind, BG_MERGE_FULL);
  FramePtr in = frame(1, 40, 40);
  // With alpha 0 the colour 12, 34, 56 must leave no trace in the output.
  fill_rgba8(in.get(), 12, 34, 56, 0);
  const VideoFrame* out = m.run(in.get());
  EXPECT_EQ(out->pix_fmt, uint32_t{PIX_FMT_PACKED_RGBX8});
  for (uint32_t y = 0; y < 40; ++y)
    for (uint32_t x = 0; x < 40; ++x) {
      const uint8_t* p = out->data[0] + y * out->linesize[0] + 4 * x;
      // Single precision: 0.7f x 255 + 0.49999997f rounds up to 179 (double would give 178).
      const uint8_t want = ((y % 20 < 10) == (x % 20 < 10)) ? 255 : 179;
      ASSERT_EQ(p[0], want) << x << "," << y;
      ASSERT_EQ(p[1], want);
      ASSERT_EQ(p[2], want);
      ASSERT_EQ(p[3], 255);
    }
}

TEST(FilterBgMerge, CheckerboardAt16Bits) {
  Merge m = make(params(5, 20, 1, 2, 1));
  FramePtr in = frame(5, 20, 1);
  std::memset(in->data[0], 0, in->data_size[0]);
  const VideoFrame* out = m.run(in.get());
  EXPECT_EQ(out->pix_fmt, uint32_t{PIX_FMT_PACKED_RGBX16_LE});
  uint16_t white[4], grey[4];
  std::memcpy(white, out->data[0], 8);
  // A pixel takes 8 bytes, so this is pixel 10, the first of the second square.
  std::memcpy(grey, out->data[0] + 8 * 10, 8);
  EXPECT_EQ(white[0], 65535);
  // 0.7 x 65535 = 45874.5, stored as 45875.
  EXPECT_EQ(grey[0], 45875);
  EXPECT_EQ(grey[3], 65535);
}

TEST(FilterBgMerge, WhiteOverStraight) {
  Merge m = make(params(1, 2, 1, 1, 1));
  FramePtr in = frame(1, 2, 1);
  fill_rgba8(in.get(), 200, 100, 0, 128);
  const uint8_t* p = m.run(in.get())->data[0];
  // 200 x 128/255 + 255 x 127/255 = 100.4 + 127, giving 227. The same sum gives 177 for 100 and
  // 127 for 0.
  EXPECT_EQ(p[0], 227);
  EXPECT_EQ(p[1], 177);
  EXPECT_EQ(p[2], 127);
  EXPECT_EQ(p[3], 255);
}

TEST(FilterBgMerge, BlackOverStraightIsThePremultiply) {
  for (const uint8_t avx2 : {0, 1}) {
    BgMergeParams p = params(1, 3, 1, 0, 1);
    p.allow_avx2 = avx2;
    Merge m = make(p);
    // Straight colour still has to be multiplied by its alpha, so black is no pass-through here,
    // unlike the premultiplied case in PassThroughs.
    EXPECT_EQ(m.ctx()->kind, BG_MERGE_FULL);
    FramePtr in = frame(1, 3, 1);
    const uint8_t px[12] = {200, 100, 0, 128, 9, 9, 9, 0, 7, 8, 9, 255};
    std::memcpy(in->data[0], px, sizeof px);
    const uint8_t* o = m.run(in.get())->data[0];
    // Black adds nothing, so colour x alpha remains: 200 x 128/255 = 100.4 becomes 100. Alpha 0
    // clears the 9s and alpha 255 keeps 7, 8, 9.
    const uint8_t want[12] = {100, 50, 0, 255, 0, 0, 0, 255, 7, 8, 9, 255};
    EXPECT_EQ(std::memcmp(o, want, sizeof want), 0);
  }
}

TEST(FilterBgMerge, OpacityMerges) {
  // Opaque straight pixel at opacity 0.5 over white: halfway to white.
  Merge white = make(params(1, 1, 1, 1, 1, 0.5f));
  EXPECT_EQ(white.ctx()->kind, BG_MERGE_OPACITY);
  FramePtr in = frame(1, 1, 1);
  fill_rgba8(in.get(), 201, 101, 1, 255);
  const uint8_t* p = white.run(in.get())->data[0];
  // 201 x 0.5 + 255 x 0.5 = 228 exactly; the odd inputs keep all three results whole, so rounding
  // plays no part.
  EXPECT_EQ(p[0], 228);
  EXPECT_EQ(p[1], 178);
  EXPECT_EQ(p[2], 128);
  EXPECT_EQ(p[3], 255);

  // Keeping transparency: straight colour kept, alpha scaled; RGBX gains an alpha of op.
  Merge keep = make(params(1, 1, 1, 3, 1, 0.5f));
  EXPECT_EQ(keep.ctx()->out_fmt, uint32_t{PIX_FMT_PACKED_RGBA8});
  fill_rgba8(in.get(), 201, 101, 1, 200);
  p = keep.run(in.get())->data[0];
  EXPECT_EQ(p[0], 201);
  EXPECT_EQ(p[3], 100);
  Merge keep_x = make(params(4, 1, 1, 3, 1, 0.5f));
  EXPECT_EQ(keep_x.ctx()->out_fmt, uint32_t{PIX_FMT_PACKED_RGBA8});
  FramePtr inx = frame(4, 1, 1);
  // The fourth byte is 0, so reading it as alpha would give 0 instead of the 128 expected below.
  fill_rgba8(inx.get(), 200, 100, 0, 0);
  p = keep_x.run(inx.get())->data[0];
  // Unlike the straight RGBA case, the colour is scaled too: 200 x 0.5 = 100. The alpha is 0.5 x
  // 255 = 127.5, stored as 128.
  EXPECT_EQ(p[0], 100);
  EXPECT_EQ(p[3], 128);
}

TEST(FilterBgMerge, CustomCheckerboardAtEveryDepth) {
  for (const PixFmt fmt : {1u, 5u, 7u}) {
    SCOPED_TRACE(fmt);
    Merge m = make(params(fmt, 24, 12, 5, 1));
    FramePtr in = frame(fmt, 24, 12);
    std::memset(in->data[0], 0, in->data_size[0]);  // alpha 0: the background itself
    const VideoFrame* out = m.run(in.get());
    // These columns are both edges of the first two squares and the start of the third; rows 0 and
    // 11 lie in different rows of squares.
    for (const uint32_t x : {0u, 9u, 10u, 19u, 20u})
      for (const uint32_t y : {0u, 11u}) {
        const bool first = (y % 20 < 10) == (x % 20 < 10);
        const uint8_t* px = out->data[0] + y * out->linesize[0];
        float red, green;
        if (fmt == 1) {
          red = px[4 * x] / 255.0f, green = px[4 * x + 1] / 255.0f;
        } else if (fmt == 5) {
          uint16_t s[2];
          std::memcpy(s, px + 8 * x, 4);
          red = s[0] / 65535.0f, green = s[1] / 65535.0f;
        } else {
          std::memcpy(&red, px + 16 * x, 4);
          std::memcpy(&green, px + 16 * x + 4, 4);
        }
        // Rounding to 8 bits is off by at most half a step, about 0.002, which the tolerance
        // admits.
        EXPECT_NEAR(red, first ? 0.2f : 1.0f, 0.003f) << x << "," << y;
        EXPECT_NEAR(green, first ? 0.4f : 0.5f, 0.003f) << x << "," << y;
      }
  }
}

TEST(FilterBgMerge, PassThroughs) {
  // Premultiplied over black at full opacity: the same bytes under the format without alpha.
  Merge black = make(params(1, 5, 3, 0, 0));
  EXPECT_EQ(black.ctx()->kind, BG_MERGE_PASS);
  FramePtr in = frame(1, 5, 3);
  fill_random(in.get(), 3);
  const VideoFrame* out = black.run(in.get());
  EXPECT_EQ(out->pix_fmt, uint32_t{PIX_FMT_PACKED_RGBX8});
  for (uint32_t y = 0; y < 3; ++y)
    EXPECT_EQ(std::memcmp(out->data[0] + y * out->linesize[0], in->data[0] + y * in->linesize[0], 20), 0);

  // Keeping transparency at full opacity passes any described format through.
  Merge yuv = make(params(22, 6, 4, 3, 1));
  FramePtr y420 = frame(22, 6, 4);
  // Each plane gets its own value, so the 42 checked below can only match plane 2, not a swapped
  // plane.
  for (uint32_t p = 0; p < 3; ++p) std::memset(y420->data[p], int(40 + p), y420->data_size[p]);
  out = yuv.run(y420.get());
  EXPECT_EQ(out->pix_fmt, 22u);
  EXPECT_EQ(out->data[2][0], 42);

  // In place: the output is the input's planes.
  BgMergeParams ip = params(1, 5, 3, 2, 1);
  ip.in_place = 1;
  Merge inplace = make(ip);
  fill_rgba8(in.get(), 1, 2, 3, 0);
  out = inplace.run(in.get());
  EXPECT_EQ(out->data[0], in->data[0]);
  // The transparent pixel was overwritten with the white square in the caller's own buffer.
  EXPECT_EQ(in->data[0][0], 255);
}

TEST(FilterBgMerge, Refusals) {
  struct Case {
    const char* name;
    BgMergeParams p;
    const char* error;
  };
  // PassThroughs shows format 22 accepted with transparency kept at full opacity, so here it is
  // the 0.5 that gets it refused.
  const Case cases[] = {
      {"bg mode 6", params(1, 8, 8, 6, 1), "Unknown background bg merge"},
      {"planar source", params(10, 8, 8, 2, 1), "Unknown bg merge src format"},
      {"keep at opacity 0.5, planar", params(22, 8, 8, 3, 1, 0.5f), "Unknown bg merge src format"},
      {"keep, format 39", params(39, 8, 8, 3, 1), "Can't get pix descriptor : Unknown pixfmt"},
      {"keep, format 40", params(40, 8, 8, 3, 1), "Unknown bg merge src format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      make(c.p);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  Merge m = make(params(1, 8, 8, 2, 1));
  FramePtr short_frame = frame(1, 8, 7);
  FramePtr wrong_fmt = frame(4, 8, 8);
  FramePtr good = frame(1, 8, 8);
  fill_rgba8(good.get(), 0, 0, 0, 0);
  EXPECT_THROW(m.run(short_frame.get()), std::runtime_error);
  EXPECT_THROW(m.run(wrong_fmt.get()), std::runtime_error);
  // The same filter must still work after two rejected frames. Alpha 0 shows the white square at
  // the origin.
  EXPECT_EQ(m.run(good.get())->data[0][0], 255);
}

TEST(FilterBgMerge, SlicePlanAndCoreCount) {
  uint32_t first[64], rows[64];
  ASSERT_EQ(bg_merge_slice_plan(8, 3, first, rows), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i], 1u);
  ASSERT_EQ(bg_merge_slice_plan(8, 100, first, rows), 8u);
  // 100 = 8 x 12 + 4, so the first four slices take one extra row.
  const uint32_t want[8] = {13, 13, 13, 13, 12, 12, 12, 12};
  uint32_t at = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(rows[i], want[i]);
    // Slices are contiguous: each starts where the previous one ended.
    EXPECT_EQ(first[i], at);
    at += rows[i];
  }
  // The count stops at 64, which is also the size both arrays need.
  EXPECT_EQ(bg_merge_slice_plan(200, 1000, first, rows), 64u);

  testing::internal::CaptureStdout();
  // A physical count above the logical one, or zero, is reported and replaced by the logical
  // count; 6 of 12 is kept.
  EXPECT_EQ(bg_merge_core_count(16, 8), 8u);
  EXPECT_EQ(bg_merge_core_count(0, 4), 4u);
  EXPECT_EQ(bg_merge_core_count(6, 12), 6u);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("ERR invalid physical count : 16. Logicial count inf : 8"), std::string::npos);
  EXPECT_NE(out.find("ERR invalid physical count : 0"), std::string::npos);
}

TEST(FilterBgMerge, SlicedEqualsWhole) {
  // 37 is not a multiple of 8, so rows end in a partial group of pixels. With 8 slices the second
  // starts at row 19, inside a square, so the pattern must follow the picture's row, not the
  // slice's.
  constexpr uint32_t w = 37, h = 150;
  for (const uint32_t bg : {0u, 2u, 5u}) {
    SCOPED_TRACE(bg);
    FramePtr in = frame(1, w, h);
    fill_random(in.get(), bg + 7);
    Merge whole = make(params(1, w, h, bg, 1));
    const VideoFrame* ref = whole.run(in.get());
    for (const uint32_t slices : {1u, 3u, 8u, 64u})
      for (const uint8_t avx2 : {0, 1}) {
        SCOPED_TRACE(std::to_string(slices) + (avx2 ? " avx2" : " scalar"));
        BgMergeParams p = params(1, w, h, bg, 1);
        p.use_slice_threading = 1;
        p.allow_avx2 = avx2;
        Merge sliced = make(p);
        // Replacing the plan before the first run makes the slice count the test's choice.
        sliced.ctx()->slice_count = bg_merge_slice_plan(slices, h, sliced.ctx()->slice_first, sliced.ctx()->slice_rows);
        ASSERT_EQ(sliced.ctx()->slice_count, slices);
        const VideoFrame* out = sliced.run(in.get());
        // Only the 4 x w picture bytes are compared, as row padding is not part of the result.
        for (uint32_t y = 0; y < h; ++y)
          ASSERT_EQ(std::memcmp(out->data[0] + y * out->linesize[0], ref->data[0] + y * ref->linesize[0], 4 * w), 0)
              << "row " << y;
      }
  }
}

// Every merge member of the AVX2 build gives the scalar build's bytes.
TEST(FilterBgMerge, Avx2MatchesScalar) {
  if (!pelmo::cpu_has_avx2_fma()) GTEST_SKIP() << "no AVX2";
  constexpr uint32_t w = 45, h = 23;
  const float colors[8] = {0.2f, 0.4f, 0.6f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f};
  int members = 0;
  for (const uint32_t kind : {1u, 2u})
    for (const PixFmt fmt : {1u, 4u, 5u, 6u, 7u, 8u})
      for (const bool straight : {false, true})
        for (uint32_t bg = 0; bg <= 5; ++bg)
          for (const bool in_place : {false, true}) {
            const BgMergeKernel scalar = bg_merge_kernel_lookup(kind, fmt, straight, bg, in_place);
            const BgMergeKernel avx2 = bg_merge_kernel_lookup_avx2(kind, fmt, straight, bg, in_place);
            // Both builds must offer the same set of kernels; a combination absent from both is
            // skipped.
            ASSERT_EQ(scalar == nullptr, avx2 == nullptr);
            if (!scalar) continue;
            ++members;
            SCOPED_TRACE(std::to_string(kind) + " " + std::to_string(fmt) + " " + std::to_string(straight) + " " +
                         std::to_string(bg) + " " + std::to_string(in_place));
            FramePtr in = frame(fmt, w, h);
            fill_random(in.get(), fmt * 31 + bg);
            FramePtr a = frame(fmt, w, h), b = frame(fmt, w, h);
            // Both outputs start as copies of the input, so bytes a kernel leaves alone, padding
            // included, agree and the whole plane can be compared.
            std::memcpy(a->data[0], in->data[0], in->data_size[0]);
            std::memcpy(b->data[0], in->data[0], in->data_size[0]);
            const float op = kind == 1 ? 1.0f : 0.6f;
            scalar(a->data, in->data, a->linesize, in->linesize, w, h, op, 0, 5, colors);
            avx2(b->data, in->data, b->linesize, in->linesize, w, h, op, 0, 5, colors);
            ASSERT_EQ(std::memcmp(a->data[0], b->data[0], a->data_size[0]), 0);
          }
  // Without a minimum, lookups that returned null everywhere would pass with nothing compared.
  EXPECT_GT(members, 54);
}

}  // namespace
