#include "media/frame/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "media/frame/video_frame.h"

namespace {

uint64_t alignment_of(const void* p) {
  const auto a = reinterpret_cast<uintptr_t>(p);
  return a & (~a + 1);
}

TEST(LargeMemory, AlignmentFollowsTheSize) {
  constexpr uint64_t kHuge = kLargeMemoryThreshold;
  const struct {
    uint64_t size, align, at_least;
  } cases[] = {
      {0, 64, 64},                 // an empty request still gets a block
      {100, 64, 64},               // small blocks keep their alignment
      {kHuge - 1, 64, 64},         // just below the threshold
      {kHuge, 64, kHuge},          // from 2 MiB on: 2 MiB-aligned
      {3 * kHuge + 5, 16, kHuge},  // whatever alignment was asked for
  };
  for (const auto& c : cases) {
    uint8_t* p = large_memory_alloc(c.size, c.align);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(alignment_of(p), c.at_least) << c.size;
    std::memset(p, 0xAB, c.size);  // the whole size is usable
    large_memory_free(p);
  }
}

TEST(LargeMemory, ImpossibleSizeIsBadAlloc) {
  EXPECT_THROW(large_memory_alloc(UINT64_MAX - 10, 64), std::bad_alloc);
  EXPECT_THROW(large_memory_alloc(uint64_t{1} << 62, 64), std::bad_alloc);
}

// A 4K frame's planes are a large block, a small frame's are not.
TEST(LargeMemory, FramePlanesOf4KAreHugePageAligned) {
  VideoFrame* raw = video_frame_alloc();
  video_frame_alloc_raw(raw, 3840, 2160, PIX_FMT_PACKED_RGBA8, true);
  EXPECT_GE(alignment_of(raw->data[0]), kLargeMemoryThreshold);
  video_frame_free(&raw);

  VideoFrame* small = video_frame_alloc();
  video_frame_alloc_raw(small, 64, 64, PIX_FMT_PACKED_RGBA8, true);
  EXPECT_GE(alignment_of(small->data[0]), 64u);
  video_frame_free(&small);
}

}  // namespace
