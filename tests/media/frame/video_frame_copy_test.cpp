// Reference copy, data copy and allocate-and-copy.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/error_text.h"
#include "media/frame/video_frame.h"

namespace {

using pelmo::testing::error_text;

// Owns one frame for the length of a test. The test may free the frame earlier through f: that
// sets f to null, and the destructor then has nothing left to free.
struct FrameGuard {
  VideoFrame* f = video_frame_alloc();
  ~FrameGuard() { video_frame_free(&f); }
};

// Fills each plane over its whole data_size, line padding included. As 7 is odd, the values repeat
// only after 256 bytes, and planes start differently (1, 32, 63), so shifted or swapped copies
// show up.
void fill_pattern(VideoFrame* f) {
  for (uint32_t p = 0; p < f->nb_planes; ++p)
    for (uint32_t i = 0; i < f->data_size[p]; ++i) f->data[p][i] = static_cast<uint8_t>(i * 7 + p * 31 + 1);
}

TEST(VideoFrameRefCopy, CopiesTheDescriptionAndBorrowsThePlanes) {
  FrameGuard src, dst;
  video_frame_alloc_dxt(src.f, 10, 6, VIDEO_DATA_HAP_Q_ALPHA);
  src.f->status_flags = 0x04;
  src.f->frame_number = 42;
  src.f->carried_value = 77;
  src.f->carried_data[15] = 9;
  // dst owns planes of its own: they are freed, not leaked (the sanitizer build checks).
  video_frame_alloc_raw(dst.f, 32, 32, PIX_FMT_PLANAR_RGBA8, false);
  video_frame_ref_copy(dst.f, src.f);
  EXPECT_TRUE(dst.f->is_not_owner);
  EXPECT_EQ(dst.f->status_flags, 0x04u);
  EXPECT_FALSE(dst.f->is_raw);
  EXPECT_EQ(dst.f->data_descriptor, VIDEO_DATA_HAP_Q_ALPHA);
  EXPECT_EQ(dst.f->width, 10u);
  // Six lines round up to two rows of blocks, so the allocated height is 8 while the visible one
  // stays 6.
  EXPECT_EQ(dst.f->alloc_height, 8u);
  EXPECT_EQ(dst.f->nb_planes, 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(dst.f->data[i], src.f->data[i]);
    EXPECT_EQ(dst.f->linesize[i], src.f->linesize[i]);
    EXPECT_EQ(dst.f->data_size[i], src.f->data_size[i]);
  }
  // The destination had four planes before, so the slots that the two-plane source does not use
  // must be emptied.
  EXPECT_EQ(dst.f->data[2], nullptr);
  EXPECT_EQ(dst.f->data[3], nullptr);
  EXPECT_EQ(dst.f->frame_number, 42u);
  EXPECT_EQ(dst.f->block_bytes[1], 8);
  EXPECT_EQ(dst.f->carried_value, 77u);
  EXPECT_EQ(dst.f->carried_data[15], 9);

  // Without a check for the same frame, releasing the destination's planes first would destroy the
  // source.
  video_frame_ref_copy(src.f, src.f);  // onto itself: nothing happens
  EXPECT_FALSE(src.f->is_not_owner);
  video_frame_free(&dst.f);  // the borrowed planes stay with src
  // Writing after the borrower is gone shows that its release did not take the shared plane with
  // it.
  std::memset(src.f->data[0], 0, src.f->data_size[0]);
}

TEST(VideoFrameCopyData, RowModeCopiesTheSmallerLineOfRowsThatFit) {
  FrameGuard src, dst;
  video_frame_alloc_raw(src.f, 10, 6, PIX_FMT_PLANAR_YUV420, true);  // rows of 64
  fill_pattern(src.f);
  // Smaller destination: 10 x 4, unpadded rows of 10 and 5, in planes of exactly their size
  // so the sanitizer build sees any byte written past them.
  std::vector<uint8_t> planes[3] = {std::vector<uint8_t>(40), std::vector<uint8_t>(10), std::vector<uint8_t>(10)};
  dst.f->is_raw = true;
  // The vectors own this memory, so the frame is marked as borrowing. Otherwise the guard would
  // hand vector storage to the frame's own deallocator.
  dst.f->is_not_owner = true;
  dst.f->pix_fmt = PIX_FMT_PLANAR_YUV420;
  dst.f->width = dst.f->alloc_width = 10;
  dst.f->height = dst.f->alloc_height = 4;
  dst.f->nb_planes = 3;
  for (int p = 0; p < 3; ++p) {
    dst.f->data[p] = planes[p].data();
    dst.f->linesize[p] = p == 0 ? 10 : 5;
    dst.f->alloc_size[p] = dst.f->data_size[p] = static_cast<uint32_t>(planes[p].size());
  }
  src.f->frame_number = 8;
  video_frame_copy_data(dst.f, src.f);
  EXPECT_EQ(dst.f->frame_number, 8u);
  for (int p = 0; p < 3; ++p) {
    // The copy is limited by the destination: 10 of the source's 64 bytes per luma line and 4 of
    // its 6 lines, then 5 bytes and 2 of 3 lines for each chroma plane.
    const uint32_t rows = p == 0 ? 4 : 2, cols = p == 0 ? 10 : 5;
    for (uint32_t y = 0; y < rows; ++y)
      for (uint32_t x = 0; x < cols; ++x)
        ASSERT_EQ(dst.f->data[p][y * dst.f->linesize[p] + x], src.f->data[p][y * src.f->linesize[p] + x])
            << p << " " << y << " " << x;
  }
  EXPECT_EQ(dst.f->height, 4u);  // shape untouched
}

TEST(VideoFrameCopyData, ByteModeCopiesTheSmallerSizeAndStopsAtAnEmptyPlane) {
  FrameGuard src, dst;
  video_frame_alloc_buffer(src.f, 300, VIDEO_DATA_SAMPLE);
  fill_pattern(src.f);
  video_frame_alloc_buffer(dst.f, 200, VIDEO_DATA_SAMPLE);
  // The whole allocation is cleared, spare bytes included, so that byte 200 reveals a copy running
  // past the 200 payload bytes.
  std::memset(dst.f->data[0], 0, dst.f->alloc_size[0]);
  video_frame_copy_data(dst.f, src.f);
  EXPECT_EQ(std::memcmp(dst.f->data[0], src.f->data[0], 200), 0);
  EXPECT_EQ(dst.f->data[0][200], 0);

  // A zero length leaves a plane with nothing to copy into. That is reported on standard output as
  // a warning and does not throw.
  video_frame_alloc_buffer(dst.f, 0, VIDEO_DATA_SAMPLE);
  ::testing::internal::CaptureStdout();
  video_frame_copy_data(dst.f, src.f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "WARN : Can't copy data for plane : 0 (size src : 300 ; size dst : 0)\n");
}

TEST(VideoFrameCopyData, Errors) {
  FrameGuard a, b;
  EXPECT_EQ(error_text([&] { video_frame_copy_data(nullptr, a.f); }), "Invalid dst video frame (copy)");
  EXPECT_EQ(error_text([&] { video_frame_copy_data(a.f, nullptr); }), "Invalid src video frame (copy)");
  EXPECT_EQ(error_text([&] { video_frame_alloc_and_copy(nullptr, a.f, false); }),
            "Invalid dst video frame (alloc and copy)");
  EXPECT_EQ(error_text([&] { video_frame_alloc_and_copy(a.f, nullptr, false); }),
            "Invalid src video frame (alloc and copy)");

  video_frame_alloc_raw(a.f, 4, 4, PIX_FMT_PACKED_RGBA8, false);
  video_frame_alloc_raw(b.f, 4, 4, PIX_FMT_PACKED_RGBA8, true);
  // A negative line size is rejected, not taken as a picture stored bottom-up. The sizes are
  // printed first, and the exception text itself carries no numbers.
  b.f->linesize[0] = -64;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(error_text([&] { video_frame_copy_data(b.f, a.f); }), "Invalid linesize");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERR : Src linesize : 16 ; Dst linesize : -64\n");
  b.f->linesize[0] = 64;
}

TEST(VideoFrameAllocAndCopy, ShapesLikeTheSourceThenCopies) {
  // The makers capture nothing, so they convert to plain function pointers.
  struct Shape {
    const char* name;
    void (*make)(VideoFrame*);
  };
  const Shape shapes[] = {
      {"texture", [](VideoFrame* f) { video_frame_alloc_dxt(f, 18, 10, VIDEO_DATA_HAP_Q_ALPHA); }},
      {"raw", [](VideoFrame* f) { video_frame_alloc_raw(f, 9, 5, PIX_FMT_PACKED_UYVYA422, false); }},
      {"bytes", [](VideoFrame* f) { video_frame_alloc_buffer(f, 333, VIDEO_DATA_JPEG); }},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.name);
    FrameGuard src, dst;
    s.make(src.f);
    fill_pattern(src.f);
    src.f->frame_number = 3;
    // The destination starts as a small grey picture that matches none of the shapes, so the first
    // call has to rebuild it.
    video_frame_alloc_raw(dst.f, 2, 2, PIX_FMT_PLANAR_GREY8, false);
    video_frame_alloc_and_copy(dst.f, src.f, false);
    EXPECT_EQ(dst.f->data_descriptor, src.f->data_descriptor);
    EXPECT_EQ(dst.f->is_raw, src.f->is_raw);
    ASSERT_EQ(dst.f->nb_planes, src.f->nb_planes);
    EXPECT_EQ(dst.f->frame_number, 3u);
    for (uint32_t p = 0; p < src.f->nb_planes; ++p) {
      ASSERT_EQ(dst.f->data_size[p], src.f->data_size[p]);
      // Whole planes can be compared because the source is unpadded and the copy is made without
      // padding too. With different line sizes, equal pictures would have different bytes.
      EXPECT_EQ(std::memcmp(dst.f->data[p], src.f->data[p], src.f->data_size[p]), 0);
    }
    // Same shape again: the planes are kept.
    uint8_t* kept = dst.f->data[0];
    video_frame_alloc_and_copy(dst.f, src.f, false);
    EXPECT_EQ(dst.f->data[0], kept);
  }
}

}  // namespace
