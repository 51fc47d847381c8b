// Shapes of raw, texture and byte frames, and the reuse of planes by the realloc forms.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "fixtures/error_text.h"
#include "media/frame/dxt_size.h"
#include "media/frame/video_frame.h"

namespace {

using pelmo::testing::error_text;

bool aligned64(const void* p) { return reinterpret_cast<uintptr_t>(p) % 64 == 0; }

// Frees the frame at the end of the scope, including when a failed ASSERT returns early from the
// test. A guard must not be copied, since both copies would free the same frame.
struct FrameGuard {
  VideoFrame* f = video_frame_alloc();
  ~FrameGuard() { video_frame_free(&f); }
};

// One expected layout: rows holds the bytes per line and sizes the bytes per plane. Entries past
// the plane count are zero and are not compared.
struct RawCase {
  PixFmt fmt;
  uint32_t w, h;
  bool pad;
  uint32_t planes;
  int64_t rows[4];
  uint32_t sizes[4];
};

class RawSizing : public ::testing::TestWithParam<RawCase> {};

TEST_P(RawSizing, PlanesFollowTheFormat) {
  const RawCase& c = GetParam();
  FrameGuard g;
  video_frame_alloc_raw(g.f, c.w, c.h, c.fmt, c.pad);
  EXPECT_TRUE(g.f->is_raw);
  EXPECT_FALSE(g.f->is_not_owner);
  EXPECT_EQ(g.f->pix_fmt, c.fmt);
  EXPECT_EQ(g.f->width, c.w);
  EXPECT_EQ(g.f->alloc_width, c.w);
  EXPECT_EQ(g.f->height, c.h);
  EXPECT_EQ(g.f->alloc_height, c.h);
  ASSERT_EQ(g.f->nb_planes, c.planes);
  // All four slots are visited, so a pointer left in a slot beyond the format's planes fails the
  // test.
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (i >= c.planes) {
      EXPECT_EQ(g.f->data[i], nullptr);
      continue;
    }
    EXPECT_EQ(g.f->linesize[i], c.rows[i]);
    EXPECT_EQ(g.f->alloc_size[i], c.sizes[i]);
    EXPECT_EQ(g.f->data_size[i], c.sizes[i]);
    ASSERT_NE(g.f->data[i], nullptr);
    // Plane 1 of this format starts right behind plane 0 in the same allocation. In the unpadded 5
    // x 3 case that is 36 bytes in, so only plane 0 can be expected on a 64-byte boundary.
    if (c.fmt != PIX_FMT_PACKED_UYVYA422 || i == 0) {
      EXPECT_TRUE(aligned64(g.f->data[i]));
    }
    std::memset(g.f->data[i], 0xA5, c.sizes[i]);  // the whole plane is writable (ASan checks)
  }
  if (c.fmt == PIX_FMT_PACKED_UYVYA422) {
    EXPECT_EQ(g.f->data[1], g.f->data[0] + c.sizes[0]);
  }
}

// Odd sizes exercise the rounding. Five UYVY pixels take the room of six, 12 bytes, or 64 when
// padded. V210 stores 6 pixels in 16 bytes and rounds lines to 128: 1280 pixels need 214 groups,
// 3424 bytes, hence 3456 even without padding. In 4:2:0, 101 x 51 has chroma planes of 51 x 26,
// which is 1326 bytes, or 64 x 26 = 1664 padded. The last case has no lines: its size is 0, yet
// the test still requires a non-null plane.
INSTANTIATE_TEST_SUITE_P(
    Formats, RawSizing,
    ::testing::Values(RawCase{PIX_FMT_PACKED_UYVY422, 5, 2, false, 1, {12}, {24}},
                      RawCase{PIX_FMT_PACKED_UYVY422, 5, 2, true, 1, {64}, {128}},
                      RawCase{PIX_FMT_PACKED_UYVY422, 6, 2, false, 1, {12}, {24}},
                      RawCase{PIX_FMT_PACKED_V210, 1920, 2, false, 1, {5120}, {10240}},
                      RawCase{PIX_FMT_PACKED_V210, 1280, 2, false, 1, {3456}, {6912}},
                      RawCase{PIX_FMT_PACKED_V210, 1280, 2, true, 1, {3456}, {6912}},
                      RawCase{PIX_FMT_PLANAR_YUV420, 101, 51, false, 3, {101, 51, 51}, {5151, 1326, 1326}},
                      RawCase{PIX_FMT_PLANAR_YUV420, 101, 51, true, 3, {128, 64, 64}, {6528, 1664, 1664}},
                      RawCase{PIX_FMT_PLANAR_YUV422_10_LE, 7, 3, false, 3, {14, 8, 8}, {42, 24, 24}},
                      RawCase{PIX_FMT_PACKED_UYVYA422, 5, 3, false, 2, {12, 5}, {36, 15}},
                      RawCase{PIX_FMT_PACKED_UYVYA422, 5, 3, true, 2, {64, 64}, {192, 192}},
                      RawCase{PIX_FMT_PLANAR_RGBA32F_LE, 7, 1, false, 4, {28, 28, 28, 28}, {28, 28, 28, 28}},
                      RawCase{PIX_FMT_PACKED_RGBA16_LE, 3, 3, false, 1, {24}, {72}},
                      RawCase{PIX_FMT_PACKED_CMYKA8, 3, 0, false, 1, {15}, {0}}),
    [](const ::testing::TestParamInfo<RawCase>& info) {
      // Test names must be unique within the suite, so the padding flag is part of the name: some
      // cases differ in nothing else.
      const RawCase& c = info.param;
      return "fmt" + std::to_string(c.fmt) + "_" + std::to_string(c.w) + "x" + std::to_string(c.h) +
             (c.pad ? "_pad" : "");
    });

TEST(VideoFrameRaw, RoundedKeepsVisibleSize) {
  FrameGuard g;
  // The line size follows the rounded width, 1920 x 4 = 7680 bytes, while width and height keep
  // the visible picture. Code that walks the lines must therefore step by linesize, not by width.
  video_frame_alloc_raw_rounded(g.f, 1918, 1078, PIX_FMT_PACKED_RGBA8, false, 1920, 1080);
  EXPECT_EQ(g.f->width, 1918u);
  EXPECT_EQ(g.f->height, 1078u);
  EXPECT_EQ(g.f->alloc_width, 1920u);
  EXPECT_EQ(g.f->alloc_height, 1080u);
  EXPECT_EQ(g.f->linesize[0], 1920 * 4);
  // The rounded size may not be smaller than the visible one. Width and height are tried
  // separately so that each check is reached.
  EXPECT_EQ(error_text([&] { video_frame_alloc_raw_rounded(g.f, 10, 10, PIX_FMT_PACKED_RGBA8, false, 9, 10); }),
            "Invalid round resolution");
  EXPECT_EQ(error_text([&] { video_frame_alloc_raw_rounded(g.f, 10, 10, PIX_FMT_PACKED_RGBA8, false, 10, 8); }),
            "Invalid round resolution");
}

TEST(VideoFrameRaw, UndefinedFormatThrowsAndLeavesTheFrame) {
  FrameGuard g;
  video_frame_alloc_raw(g.f, 4, 4, PIX_FMT_PLANAR_GREY8, false);
  uint8_t* before = g.f->data[0];
  EXPECT_EQ(error_text([&] { video_frame_alloc_raw(g.f, 4, 4, PIX_FMT_UNDEFINED, false); }),
            "Can't get pix descriptor : Unknown pixfmt");
  // The format has to be looked up before the old planes are released, otherwise a failed call
  // would leave the frame without its data.
  EXPECT_EQ(g.f->data[0], before);
}

TEST(VideoFrameRaw, SizesAboveThe32BitFieldsAreRefused) {
  FrameGuard g;
  video_frame_alloc_raw(g.f, 8, 8, PIX_FMT_PACKED_RGBA8, false);
  uint8_t* before = g.f->data[0];
  // 32768 x 32768 x 16 bytes = 2^34: would wrap to 0 in a 32-bit size.
  EXPECT_EQ(error_text([&] { video_frame_alloc_raw(g.f, 32768, 32768, PIX_FMT_PACKED_RGBA32F_LE, false); }),
            "Video frame : plane too large");
  // Rounding this width up to an even number gives 2^32, which would become 0 in 32-bit arithmetic
  // and pass as a tiny row.
  EXPECT_EQ(error_text([&] { video_frame_alloc_raw(g.f, 0xFFFFFFFFu, 2, PIX_FMT_PACKED_UYVY422, true); }),
            "Video frame : plane too large");
  // Row x rows above 2^64: must not wrap to a small size.
  EXPECT_EQ(error_text([&] { video_frame_alloc_raw(g.f, 0xFFFFFFFFu, 0xFFFFFFFFu, PIX_FMT_PACKED_RGBA32F_LE, true); }),
            "Video frame : plane too large");
  // A refused size changes nothing: both the plane and the recorded width are still those of the 8
  // x 8 frame.
  EXPECT_EQ(g.f->data[0], before);
  EXPECT_EQ(g.f->width, 8u);
}

TEST(VideoFrameRaw, ReallocKeepsPlanesOfAnUnchangedShape) {
  FrameGuard g;
  // On a frame without planes the realloc form acts as a plain allocation.
  video_frame_realloc_raw(g.f, 64, 32, PIX_FMT_PLANAR_YUV420, true);
  uint8_t* planes[3] = {g.f->data[0], g.f->data[1], g.f->data[2]};
  video_frame_realloc_raw(g.f, 64, 32, PIX_FMT_PLANAR_YUV420, true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g.f->data[i], planes[i]);
  EXPECT_EQ(g.f->data_descriptor, VIDEO_DATA_RAW);

  // Asking for padded rows that the planes lack reallocates; dropping the request keeps them.
  video_frame_realloc_raw(g.f, 64, 32, PIX_FMT_PLANAR_YUV420, false);
  // The chroma lines stay 64 bytes long although 32 would do without padding. A caller that asks
  // for unpadded rows may thus still get padded ones and has to read linesize.
  EXPECT_EQ(g.f->data[0], planes[0]);
  video_frame_realloc_raw(g.f, 60, 32, PIX_FMT_PLANAR_YUV420, false);
  // A width of 60 is a new shape, so the planes are rebuilt with tight chroma lines of 30 bytes.
  // The padded request that follows cannot use those and gets lines of 64.
  EXPECT_EQ(g.f->linesize[1], 30);
  video_frame_realloc_raw(g.f, 60, 32, PIX_FMT_PLANAR_YUV420, true);
  EXPECT_EQ(g.f->linesize[1], 64);

  video_frame_realloc_raw(g.f, 64, 32, PIX_FMT_PACKED_RGBA8, true);
  EXPECT_EQ(g.f->nb_planes, 1u);
  // Going from three planes to one must also clear the unused slots, or later code could take a
  // freed pointer for a plane.
  EXPECT_EQ(g.f->data[1], nullptr);
  EXPECT_EQ(g.f->data_size[0], 64u * 32 * 4);

  // Planes freed behind the frame's back are allocated again, not assumed present.
  video_frame_free_data(g.f);
  video_frame_realloc_raw(g.f, 64, 32, PIX_FMT_PACKED_RGBA8, true);
  ASSERT_NE(g.f->data[0], nullptr);
  std::memset(g.f->data[0], 0, g.f->data_size[0]);
}

TEST(VideoFrameRaw, ReallocOfABorrowingFrameAllocatesItsOwn) {
  FrameGuard owner, borrower;
  video_frame_alloc_raw(owner.f, 16, 16, PIX_FMT_PACKED_RGBA8, false);
  std::memset(owner.f->data[0], 7, owner.f->data_size[0]);
  video_frame_ref_copy(borrower.f, owner.f);
  // The shape matches the borrowed planes, so a test on shape alone would keep them and the writes
  // below would land in the owner's picture. Ownership has to be part of the reuse decision.
  video_frame_realloc_raw(borrower.f, 16, 16, PIX_FMT_PACKED_RGBA8, false);
  EXPECT_NE(borrower.f->data[0], owner.f->data[0]);
  EXPECT_FALSE(borrower.f->is_not_owner);
  EXPECT_EQ(borrower.f->data_descriptor, VIDEO_DATA_RAW);
  std::memset(borrower.f->data[0], 9, borrower.f->data_size[0]);
  EXPECT_EQ(owner.f->data[0][0], 7);
}

TEST(VideoFrameDxt, HapQAlphaPlanes) {
  FrameGuard g;
  // Flags and pixel format are set beforehand to show that a texture allocation leaves them alone,
  // unlike the byte allocation, which resets the flags.
  g.f->status_flags = 0x02;
  g.f->pix_fmt = PIX_FMT_PACKED_RGBA8;
  video_frame_alloc_dxt(g.f, 1918, 1078, VIDEO_DATA_HAP_Q_ALPHA);
  EXPECT_FALSE(g.f->is_raw);
  EXPECT_EQ(g.f->alloc_width, 1920u);
  EXPECT_EQ(g.f->alloc_height, 1080u);
  EXPECT_EQ(g.f->width, 1918u);
  EXPECT_EQ(g.f->height, 1078u);
  ASSERT_EQ(g.f->nb_planes, 2u);
  // For textures a line is one row of blocks: 1920 / 4 = 480 blocks of 16 bytes make 7680. With
  // 1080 / 4 = 270 such rows the plane has 2073600 bytes, and the 8-byte alpha blocks take half of
  // that.
  EXPECT_EQ(g.f->linesize[0], 7680);
  EXPECT_EQ(g.f->data_size[0], 2073600u);
  EXPECT_EQ(g.f->linesize[1], 3840);
  EXPECT_EQ(g.f->data_size[1], 1036800u);
  EXPECT_EQ(g.f->block_bytes[0], 16);
  EXPECT_EQ(g.f->block_bytes[1], 8);
  EXPECT_TRUE(aligned64(g.f->data[0]));
  EXPECT_TRUE(aligned64(g.f->data[1]));
  EXPECT_EQ(g.f->status_flags, 0x02u);  // left as it was
  EXPECT_EQ(g.f->pix_fmt, PIX_FMT_PACKED_RGBA8);
}

TEST(VideoFrameDxt, PlanesPerDescriptor) {
  struct Case {
    VideoDataDescriptor d;
    uint32_t planes, bytes0, bytes1;
  };
  for (const Case c : {Case{13, 1, 8, 0}, Case{14, 1, 16, 0}, Case{15, 1, 16, 0}, Case{16, 2, 16, 8},
                       Case{17, 1, 8, 0}, Case{18, 1, 16, 0}}) {
    SCOPED_TRACE(c.d);
    FrameGuard g;
    video_frame_alloc_dxt(g.f, 5, 9, c.d);  // 2 x 3 blocks
    EXPECT_EQ(g.f->nb_planes, c.planes);
    EXPECT_EQ(g.f->block_bytes[0], c.bytes0);
    EXPECT_EQ(g.f->block_bytes[1], c.bytes1);
    EXPECT_EQ(g.f->data_size[0], 6 * c.bytes0);
    // Single-plane descriptors have a zero block size in the second slot, so this also checks that
    // no stale size is left there.
    EXPECT_EQ(g.f->data_size[1], 6 * c.bytes1);
    EXPECT_EQ(g.f->data_descriptor, c.d);
  }
  FrameGuard g;
  // 12 and 19 lie directly outside the accepted range of 13 to 18, so a bound that is off by one
  // shows up here.
  for (VideoDataDescriptor d : {0, 12, 19, -1})
    EXPECT_EQ(error_text([&] { video_frame_alloc_dxt(g.f, 4, 4, d); }), "DXT frame : invalid dxt codec");
}

TEST(VideoFrameDxt, SizesAboveThe32BitFieldsAreRefused) {
  FrameGuard g;
  // 65535 x 65535 in BC3: 16384 x 16384 blocks of 16 bytes is exactly 2^32.
  EXPECT_EQ(error_text([&] { video_frame_alloc_dxt(g.f, 65535, 65535, VIDEO_DATA_HAP_ALPHA); }),
            "Video frame : plane too large");
  // With no lines the plane itself would be empty, but the width alone is too large: rounded up to
  // a multiple of 4 it becomes 2^32.
  EXPECT_EQ(error_text([&] { video_frame_alloc_dxt(g.f, 0xFFFFFFFFu, 0, VIDEO_DATA_HAP); }),
            "Video frame : plane too large");
  EXPECT_EQ(g.f->data[0], nullptr);
}

TEST(VideoFrameDxt, ReallocKeepsPlanesOfAnUnchangedShape) {
  FrameGuard g;
  video_frame_realloc_dxt(g.f, 64, 32, VIDEO_DATA_HAP_Q_ALPHA);
  uint8_t* p0 = g.f->data[0];
  uint8_t* p1 = g.f->data[1];
  video_frame_realloc_dxt(g.f, 64, 32, VIDEO_DATA_HAP_Q_ALPHA);
  EXPECT_EQ(g.f->data[0], p0);
  EXPECT_EQ(g.f->data[1], p1);
  video_frame_realloc_dxt(g.f, 64, 32, VIDEO_DATA_HAP);
  EXPECT_EQ(g.f->nb_planes, 1u);
  EXPECT_EQ(g.f->data[1], nullptr);
  // 64 x 32 pixels are 16 x 8 blocks of 8 bytes, 1024 in total.
  EXPECT_EQ(g.f->data_size[0], 16u * 8 * 8);
}

TEST(VideoFrameDxt, ReallocOfAReferenceNeverWritesTheBorrowedPlanes) {
  FrameGuard owner, ref;
  video_frame_alloc_dxt(owner.f, 8, 8, VIDEO_DATA_HAP);
  std::memset(owner.f->data[0], 1, owner.f->data_size[0]);
  video_frame_ref_copy(ref.f, owner.f);
  // Same shape and same codec, so only the borrowed state can force a new plane here.
  video_frame_realloc_dxt(ref.f, 8, 8, VIDEO_DATA_HAP);
  EXPECT_NE(ref.f->data[0], owner.f->data[0]);
  EXPECT_FALSE(ref.f->is_not_owner);
}

TEST(VideoFrameRaw, UyvyaSharedPlanesAreFreedOnceAfterReshaping) {
  // Raw UYVY A shares one allocation; reshaping into textures or bytes must neither free
  // plane 1 on its own nor leak it (the sanitizer build checks both).
  FrameGuard a, b;
  video_frame_alloc_raw(a.f, 6, 4, PIX_FMT_PACKED_UYVYA422, false);
  video_frame_realloc_dxt(a.f, 8, 8, VIDEO_DATA_HAP_Q_ALPHA);
  EXPECT_EQ(a.f->nb_planes, 2u);
  video_frame_alloc_raw(b.f, 6, 4, PIX_FMT_PACKED_UYVYA422, false);
  video_frame_alloc_buffer(b.f, 10, VIDEO_DATA_SAMPLE);
  EXPECT_EQ(b.f->data[1], nullptr);
  // This outgrows the plane the frame holds, so that plane is freed after the shared pair has
  // already been dealt with.
  video_frame_alloc_buffer(b.f, 1000, VIDEO_DATA_SAMPLE);
}

TEST(VideoFrameBuffer, SmallerRequestReusesThePlane) {
  FrameGuard g;
  g.f->status_flags = 0x22;
  g.f->frame_number = 5;
  video_frame_alloc_buffer(g.f, 2000, VIDEO_DATA_PNG);
  uint8_t* plane = g.f->data[0];
  EXPECT_TRUE(aligned64(plane));
  // Byte frames carry 64 spare bytes behind the requested length: 2000 + 64. Only data_size tells
  // how many bytes are payload.
  EXPECT_EQ(g.f->alloc_size[0], 2064u);
  EXPECT_EQ(g.f->status_flags, 0u);
  EXPECT_EQ(g.f->frame_number, 0u);
  video_frame_alloc_buffer(g.f, 1000, VIDEO_DATA_JPEG);
  EXPECT_EQ(g.f->data[0], plane);
  // The capacity stays at 2064 when the plane is reused for 1000 bytes. The later request for 3000
  // exceeds it and brings a new plane of 3064.
  EXPECT_EQ(g.f->alloc_size[0], 2064u);
  EXPECT_EQ(g.f->data_size[0], 1000u);
  EXPECT_EQ(g.f->data_descriptor, VIDEO_DATA_JPEG);
  EXPECT_EQ(g.f->nb_planes, 1u);
  EXPECT_FALSE(g.f->is_raw);
  video_frame_alloc_buffer(g.f, 3000, VIDEO_DATA_SAMPLE);
  EXPECT_EQ(g.f->alloc_size[0], 3064u);
  std::memset(g.f->data[0], 0, 3064);
}

TEST(VideoFrameBuffer, WrappedBytesAreNeitherAdoptedNorFreed) {
  uint8_t bytes[5000];
  std::memset(bytes, 3, sizeof bytes);
  FrameGuard g;
  video_frame_wrap_buffer(g.f, bytes, sizeof bytes, VIDEO_DATA_SAMPLE);
  EXPECT_TRUE(g.f->is_not_owner);
  EXPECT_EQ(g.f->data[0], bytes);
  EXPECT_EQ(g.f->data_size[0], 5000u);
  // A wrapped plane is larger than the request, yet the frame gets memory of its own.
  video_frame_alloc_buffer(g.f, 100, VIDEO_DATA_SAMPLE);
  EXPECT_NE(g.f->data[0], bytes);
  EXPECT_FALSE(g.f->is_not_owner);
  // The new plane has 100 + 64 bytes, and writing all of them must not reach the wrapped array.
  std::memset(g.f->data[0], 0, 164);
  EXPECT_EQ(bytes[0], 3);

  VideoFrame* view = video_frame_alloc();
  video_frame_wrap_buffer(view, bytes, sizeof bytes, VIDEO_DATA_SAMPLE);
  video_frame_free(&view);  // frees the record only: a stack array would crash the allocator
  EXPECT_EQ(view, nullptr);
  // Freeing set the pointer to null, and a second call on it is accepted.
  video_frame_free(&view);
}

TEST(VideoFrameBuffer, WrappingReleasesThePlanesTheFrameOwned) {
  // The sanitizer build reports the planes as leaked if wrapping drops them.
  uint8_t bytes[16] = {};
  FrameGuard g;
  video_frame_alloc_raw(g.f, 8, 8, PIX_FMT_PLANAR_YUVA444, false);
  // The frame owned four planes. Wrapping has to free them all and clear slots 1 to 3, since the
  // wrapped bytes use only the first.
  video_frame_wrap_buffer(g.f, bytes, sizeof bytes, VIDEO_DATA_SAMPLE);
  EXPECT_EQ(g.f->nb_planes, 1u);
  EXPECT_EQ(g.f->data[0], bytes);
  EXPECT_EQ(g.f->data[1], nullptr);
  EXPECT_EQ(g.f->data[3], nullptr);
}

TEST(VideoFrameBuffer, LengthAboveThePlaneFieldsIsRefused) {
  FrameGuard g;
  // With the 64 spare bytes this length comes to exactly 2^32, one more than the field can hold.
  EXPECT_EQ(error_text([&] { video_frame_alloc_buffer(g.f, 0xFFFFFFFFull - 63, VIDEO_DATA_SAMPLE); }),
            "Video frame : plane too large");
  // Adding 64 here wraps even in 64 bits and leaves 53, so the length must be checked before the
  // sum is trusted.
  EXPECT_EQ(error_text([&] { video_frame_alloc_buffer(g.f, UINT64_MAX - 10, VIDEO_DATA_SAMPLE); }),
            "Video frame : plane too large");
}

TEST(DxtSize, Helpers) {
  EXPECT_EQ(dxt_round_up_4(0), 0);
  EXPECT_EQ(dxt_round_up_4(1), 4);
  EXPECT_EQ(dxt_round_up_4(4), 4);
  EXPECT_EQ(dxt_round_up_4(1078), 1080);
  EXPECT_EQ(dxt_codec_block_size(0), 8);
  EXPECT_EQ(dxt_codec_block_size(1), 16);
  EXPECT_EQ(dxt_codec_block_size(2), 8);
  EXPECT_EQ(dxt_codec_block_size(3), 16);
  // 4 and -1 are the neighbours of the valid codes 0 to 3, and both throw rather than return a
  // default size.
  EXPECT_EQ(error_text([] { dxt_codec_block_size(4); }), "Unknown dxt codec");
  EXPECT_EQ(error_text([] { dxt_codec_block_size(-1); }), "Unknown dxt codec");
}

TEST(VideoFrame, InitAndFree) {
  VideoFrame* f = video_frame_alloc();
  EXPECT_TRUE(f->is_raw);
  EXPECT_EQ(f->data_descriptor, VIDEO_DATA_RAW);
  EXPECT_EQ(f->pix_fmt, PIX_FMT_UNDEFINED);
  EXPECT_EQ(f->nb_planes, 0u);
  EXPECT_EQ(f->data[0], nullptr);
  video_frame_alloc_raw(f, 3, 3, PIX_FMT_PLANAR_YUVA444, false);
  video_frame_free_data(f);
  for (auto* p : f->data) EXPECT_EQ(p, nullptr);
  // Only the pointers are cleared, so a nonzero data_size does not prove that a plane exists. Code
  // that reuses a frame must look at the pointer as well.
  EXPECT_EQ(f->data_size[0], 9u);  // sizes stay
  video_frame_free_data(f);
  video_frame_free_data(nullptr);
  video_frame_free(&f);
  video_frame_free(nullptr);
}

}  // namespace
