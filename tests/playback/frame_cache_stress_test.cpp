// The worker against a clock that takes frames at random times, with decodes of random
// length (0 to 2 ms): for every step forwards and backwards, clamped and looped, with and
// without an in/out range, the frames delivered are exactly the playback order (nothing
// stale, nothing skipped), and stopping waits for one decode a worker at most. 10000 frames in all.
// Also run under ThreadSanitizer by scripts/test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "fake_frame_source.h"
#include "playback/cache/frame_compressed_buffer.h"

namespace {

using pelmo::testing::FakeFrameSource;

struct StressCase {
  int32_t step;
  uint32_t mode;
  int32_t in, out;
  uint32_t start;
};

constexpr uint32_t kFrames = 626;  // per case: 10016 in all

class FrameCacheStress : public ::testing::TestWithParam<StressCase> {};

TEST_P(FrameCacheStress, DeliversThePlaybackOrder) {
  const StressCase& c = GetParam();
  auto file = std::make_shared<FakeFrameSource>(100, 2000);
  FrameCompressedBuffer cache(25, 10);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_new_play_mode(c.mode);
  cache.set_coeff_play(c.step);
  if (c.in >= 0) cache.set_in_p(c.in);
  if (c.out >= 0) cache.set_out_p(c.out);
  const AccessFrame access{100, c.step, c.mode, c.in, c.out};

  std::minstd_rand rng(c.start * 7919u + static_cast<uint32_t>(c.step + 100));
  uint32_t expected = c.start;
  uint32_t delivered = 0;
  // The controller's way of playing, twice with a pause between: stop, prefill from the
  // current frame, start the worker, take frames at the clock's pace.
  for (int run = 0; run < 2; ++run) {
    cache.stop_bg_thread_cache_frame();
    ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(expected));
    cache.start_bg_thread_cache_frame();
    for (uint32_t n = 0; n < kFrames / 2; ++n) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 2001));
      VideoFrame* frame = nullptr;
      int64_t slot;
      while ((slot = cache.acquire_first_cache_frame(&frame)) < 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      expected = access_frame_next(access, expected);
      ASSERT_EQ(frame->frame_number, expected) << "frame " << delivered;
      ASSERT_TRUE(FakeFrameSource::stamped(frame, expected)) << "frame " << delivered;
      cache.consume_first_cache_frame_at_index(slot);
      ++delivered;
    }
    const uint64_t before = file->started.load();
    cache.stop_bg_thread_cache_frame();
    EXPECT_LE(file->started.load() - before, uint64_t{FrameCompressedBuffer::kWorkers});
    EXPECT_EQ(file->in_progress.load(), 0);
  }
  EXPECT_EQ(delivered, kFrames / 2 * 2);
}

const StressCase kCases[] = {
    {1, 0, -1, -1, 0},    {1, 1, -1, -1, 90},   {-1, 0, -1, -1, 99},  {-1, 1, -1, -1, 5},
    {4, 0, -1, -1, 0},    {4, 1, -1, -1, 97},   {-4, 0, -1, -1, 99},  {-4, 1, -1, -1, 2},
    {16, 0, -1, -1, 0},   {16, 1, -1, -1, 0},   {-16, 0, -1, -1, 99}, {-16, 1, -1, -1, 3},
    {1, 1, 10, 30, 0},    {-4, 1, 10, 30, 50},  {16, 1, 40, 44, 41},  {4, 0, 20, 80, 20},
};

INSTANTIATE_TEST_SUITE_P(Steps, FrameCacheStress, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StressCase>& info) {
                           const StressCase& c = info.param;
                           std::string name = c.step < 0 ? "back" : "fwd";
                           name += std::to_string(c.step < 0 ? -c.step : c.step);
                           name += c.mode ? "_loop" : "_clamp";
                           if (c.in >= 0) name += "_in" + std::to_string(c.in) + "_out" + std::to_string(c.out);
                           return name;
                         });

}  // namespace
