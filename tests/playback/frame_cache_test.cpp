// The read-ahead cache with a movie that stamps each frame's number into its plane: the
// synchronous prefill, the ring's front and back, the workers' waits and their failures,
// the range setters and the shaping of the frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_frame_source.h"
#include "fixtures/temp_dir.h"
#include "playback/cache/frame_compressed_buffer.h"

namespace {

using pelmo::testing::FakeFrameSource;
using Clock = std::chrono::steady_clock;

// Waits (up to a generous limit that only a hang reaches) until `done` holds.
template <class F>
bool eventually(F done) {
  const auto limit = Clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Takes the next ready frame; checks it is `expected`, stamped and good; gives it back.
void take(FrameCompressedBuffer& cache, uint32_t expected) {
  VideoFrame* frame = nullptr;
  const int64_t slot = cache.acquire_first_cache_frame(&frame);
  ASSERT_GE(slot, 0) << "no frame ready, expected " << expected;
  EXPECT_EQ(frame->frame_number, expected);
  EXPECT_TRUE(FakeFrameSource::stamped(frame, expected)) << "frame " << expected;
  EXPECT_EQ(frame->status_flags, 0u);
  cache.consume_first_cache_frame_at_index(slot);
}

// Standard error into a file for the life of the object, readable while it runs.
class StderrFile {
 public:
  StderrFile() : path_(dir_.file("stderr.txt")) {
    std::fflush(stderr);
    saved_ = dup(2);
    FILE* f = std::fopen(path_.c_str(), "w");
    dup2(fileno(f), 2);
    std::fclose(f);
  }
  ~StderrFile() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  std::string text() const {
    std::ifstream in(path_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  pelmo::testing::TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

std::shared_ptr<FakeFrameSource> movie(uint32_t frames) { return std::make_shared<FakeFrameSource>(frames); }

TEST(FrameCompressedBuffer, NoSlotsIsRefused) {
  try {
    FrameCompressedBuffer cache(0, 10);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid nb frames");
  }
}

TEST(FrameCompressedBuffer, MinimumBufferingNeverAboveTheSlots) {
  auto file = movie(100);
  FrameCompressedBuffer cache(5, 10);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(0));
  EXPECT_EQ(file->started.load(), 5u);
  EXPECT_TRUE(cache.is_queue_full());
  for (uint32_t f = 1; f <= 5; ++f) take(cache, f);
  EXPECT_TRUE(cache.is_queue_empty());
}

TEST(FrameCompressedBuffer, PrefillThenTheWorkerGoesOn) {
  auto file = movie(100);
  FrameCompressedBuffer cache(25, 10);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);

  VideoFrame* untouched = reinterpret_cast<VideoFrame*>(0x1);
  EXPECT_EQ(cache.acquire_first_cache_frame(&untouched), -1);
  EXPECT_EQ(untouched, reinterpret_cast<VideoFrame*>(0x1));

  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(20));
  EXPECT_EQ(cache.get_indice_first_cache_frame(), 0);
  EXPECT_EQ(cache.get_indice_last_cache_frame(), 9);
  for (uint32_t f = 21; f <= 30; ++f) take(cache, f);
  // The worker starts after the newest frame of the prefill.
  cache.start_bg_thread_cache_frame();
  for (uint32_t f = 31; f <= 80; ++f) {
    ASSERT_TRUE(eventually([&] { return !cache.is_queue_empty(); }));
    take(cache, f);
  }
  cache.stop_bg_thread_cache_frame();
}

TEST(FrameCompressedBuffer, FullRingWaitsForTheClock) {
  auto file = movie(100);
  FrameCompressedBuffer cache(8, 3);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(-1);
  cache.set_new_play_mode(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(2));  // 1, 0, 99
  cache.start_bg_thread_cache_frame();
  ASSERT_TRUE(eventually([&] { return cache.is_queue_full(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(file->started.load(), 8u);  // nothing decoded while full
  take(cache, 1);
  ASSERT_TRUE(eventually([&] { return cache.is_queue_full(); }));
  EXPECT_EQ(file->started.load(), 9u);
  for (uint32_t f : {0u, 99u, 98u, 97u, 96u, 95u, 94u, 93u}) take(cache, f);
  // A new prefill while the worker waits on a full ring: it wakes and fills the rest.
  ASSERT_TRUE(eventually([&] { return cache.is_queue_full(); }));
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(50));
  EXPECT_TRUE(eventually([&] { return cache.is_queue_full(); }));
  for (uint32_t f = 49; f >= 42; --f) take(cache, f);
  cache.stop_bg_thread_cache_frame();
}

// The clock takes the last ready frame while the worker is decoding the next one: that
// frame must come next, from the slot the worker wrote, not a frame already shown.
TEST(FrameCompressedBuffer, RingRunsEmptyWhileTheWorkerDecodes) {
  auto file = movie(100);
  FrameCompressedBuffer cache(25, 2);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(0));  // 1, 2 in slots 0, 1
  file->close_gate(3);
  cache.start_bg_thread_cache_frame();
  file->wait_at_gate();  // frame 3 is being decoded into slot 2
  take(cache, 1);
  take(cache, 2);
  EXPECT_TRUE(cache.is_queue_empty());
  file->open_gate();
  ASSERT_TRUE(eventually([&] { return !cache.is_queue_empty(); }));
  EXPECT_EQ(cache.get_indice_first_cache_frame(), 2);
  for (uint32_t f = 3; f <= 60; ++f) {
    ASSERT_TRUE(eventually([&] { return !cache.is_queue_empty(); }));
    take(cache, f);
  }
  cache.stop_bg_thread_cache_frame();
}

// A frame slow to decode does not hold up the decoding of the frames after it, and none of
// them is ready before it: the clock takes them in playback order once it is done.
TEST(FrameCompressedBuffer, FramesAreDecodedSideBySideAndReadyInOrder) {
  auto file = movie(100);
  FrameCompressedBuffer cache(25, 2);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(0));  // 1, 2
  file->close_gate(3);
  cache.start_bg_thread_cache_frame();
  file->wait_at_gate();
  // Every other slot is decoded meanwhile: frames 4 to 25.
  ASSERT_TRUE(eventually([&] { return file->started.load() == 2 + 23 && file->in_progress.load() == 1; }));
  take(cache, 1);
  take(cache, 2);
  EXPECT_TRUE(cache.is_queue_empty()) << "a frame after the one held became ready first";
  file->open_gate();
  ASSERT_TRUE(eventually([&] { return !cache.is_queue_empty(); }));
  for (uint32_t f = 3; f <= 60; ++f) {
    ASSERT_TRUE(eventually([&] { return !cache.is_queue_empty(); }));
    take(cache, f);
  }
  cache.stop_bg_thread_cache_frame();
}

// A clock that comes late says which tick is due: the ready frames due before it go back
// unshown, all but the newest ready one, which stands in for a due frame not decoded yet.
TEST(FrameCompressedBuffer, LateFramesAreReleasedUnshown) {
  auto file = movie(100);
  FrameCompressedBuffer cache(25, 10);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(2);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(20));  // ticks 1 to 10: frames 22 to 40
  EXPECT_EQ(cache.get_first_cache_frame_tick(), 1u);
  EXPECT_EQ(cache.release_late_cache_frames(1), 0u);
  EXPECT_EQ(cache.release_late_cache_frames(4), 3u);
  EXPECT_EQ(cache.get_first_cache_frame_tick(), 4u);
  take(cache, 28);
  // Due far past what is ready: the newest frame stays.
  EXPECT_EQ(cache.release_late_cache_frames(50), 5u);
  EXPECT_EQ(cache.get_first_cache_frame_tick(), 10u);
  take(cache, 40);
  EXPECT_TRUE(cache.is_queue_empty());
  EXPECT_EQ(cache.release_late_cache_frames(60), 0u);
  EXPECT_EQ(cache.get_first_cache_frame_tick(), 0u);
  // A new prefill starts the ticks over.
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(0));
  EXPECT_EQ(cache.get_first_cache_frame_tick(), 1u);
  take(cache, 2);
}

// A worker that fell behind the clock decodes no frame whose tick has come: it goes on from
// the first one still ahead, in both directions, and clamped or wrapped at the range ends.
TEST(FrameCompressedBuffer, WorkerSkipsFramesAlreadyLate) {
  struct Case {
    int32_t step;
    uint32_t mode;
    uint32_t from;
    uint64_t due;
    uint32_t newest_ready;  // tick 10's frame
    uint32_t next;          // the first frame the worker decodes
  };
  const Case cases[] = {
      {1, 0, 0, 15, 10, 16},   {-1, 0, 50, 15, 40, 34}, {4, 0, 0, 20, 40, 84},
      {4, 0, 50, 20, 90, 99},  {4, 1, 50, 20, 90, 34},  {-2, 1, 10, 12, 90, 84},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("step " + std::to_string(k.step) + " mode " + std::to_string(k.mode) + " from " +
                 std::to_string(k.from));
    auto file = movie(100);
    FrameCompressedBuffer cache(25, 10);
    ASSERT_TRUE(cache.set_new_file(file));
    cache.set_coeff_play(k.step);
    cache.set_new_play_mode(k.mode);
    ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(k.from));
    EXPECT_EQ(cache.release_late_cache_frames(k.due), 9u);
    cache.start_bg_thread_cache_frame();
    ASSERT_TRUE(eventually([&] { return cache.is_queue_full(); }));
    cache.stop_bg_thread_cache_frame();
    take(cache, k.newest_ready);
    EXPECT_EQ(cache.get_first_cache_frame_tick(), k.due + 1);
    take(cache, k.next);
    // The prefill's 10, then the 24 that filled the ring from the first frame still ahead.
    EXPECT_EQ(file->started.load(), 34u);
  }
}

// A clock that moves three ticks on during every decode: the workers learn it and aim each
// decode at the frame due when it will be done, so the frames come ready ahead of their
// ticks instead of each one late. The clock runs on a thread of its own, as the player's
// does, and each decode waits until it has moved.
class ClockDuringDecode : public FakeFrameSource {
 public:
  explicit ClockDuringDecode(uint32_t frames) : FakeFrameSource(frames) {}
  bool read_and_decode_frame(uint32_t index, VideoFrame* frame) override {
    FakeFrameSource::read_and_decode_frame(index, frame);
    std::unique_lock lock(lock_);
    const uint64_t ticket = ++asked_;
    moved_.notify_all();
    moved_.wait(lock, [&] { return done_ >= ticket || stop_; });
    decoded.push_back({index, due_});
    return true;
  }
  void run_clock(FrameCompressedBuffer& cache) {
    std::unique_lock lock(lock_);
    while (true) {
      // A worker that took its slot but has not begun its decode holds back the frames
      // after it; once it is done they are ready, and the clock gives back the late ones at
      // its next tick even when no decode asks it to move.
      if (!moved_.wait_for(lock, std::chrono::milliseconds(5), [&] { return asked_ > done_ || stop_; })) {
        const uint64_t due = due_;
        lock.unlock();
        cache.release_late_cache_frames(due);
        lock.lock();
        continue;
      }
      if (stop_) return;
      due_ += 3;
      const uint64_t due = due_;
      lock.unlock();
      cache.release_late_cache_frames(due);
      lock.lock();
      ++done_;
      moved_.notify_all();
    }
  }
  void stop_clock() {
    std::lock_guard lock(lock_);
    stop_ = true;
    moved_.notify_all();
  }
  struct Decode {
    uint32_t frame;  // at step 1 from frame 0, the frame's tick
    uint64_t due_when_done;
  };
  std::vector<Decode> decoded;
  std::mutex lock_;

 private:
  std::condition_variable moved_;
  uint64_t due_ = 0, asked_ = 0, done_ = 0;
  bool stop_ = false;
};

TEST(FrameCompressedBuffer, WorkersAimAtTheFrameDueWhenTheirDecodeIsDone) {
  auto file = std::make_shared<ClockDuringDecode>(1000);
  FrameCompressedBuffer cache(25, 0);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(0));
  std::thread clock([&] { file->run_clock(cache); });
  cache.start_bg_thread_cache_frame();
  const bool enough = eventually([&] {
    std::lock_guard lock(file->lock_);
    return file->decoded.size() >= 40;
  });
  cache.stop_bg_thread_cache_frame();
  file->stop_clock();
  clock.join();
  ASSERT_TRUE(enough);
  std::lock_guard lock(file->lock_);
  // The first decodes are late: nothing was known yet. Without the aim every decode would
  // be; with it most are on time (two decodes side by side see the clock move three to six
  // ticks, so a few still come late).
  size_t on_time = 0;
  for (size_t i = 20; i < 40; ++i) on_time += file->decoded[i].frame >= file->decoded[i].due_when_done ? 1 : 0;
  EXPECT_GE(on_time, 10u);
  EXPECT_LT(file->decoded[0].frame, file->decoded[0].due_when_done);
}

// Emptying the ring while the worker decodes drops that frame: the ring holds only the
// new prefill, then what follows it.
TEST(FrameCompressedBuffer, FrameInFlightIsDroppedWhenTheRingIsEmptied) {
  auto file = movie(100);
  FrameCompressedBuffer cache(25, 10);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(0));
  file->close_gate(11);
  cache.start_bg_thread_cache_frame();
  file->wait_at_gate();
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(50));
  file->open_gate();
  for (uint32_t f = 51; f <= 90; ++f) {
    ASSERT_TRUE(eventually([&] { return !cache.is_queue_empty(); }));
    take(cache, f);
  }
  cache.stop_bg_thread_cache_frame();
}

// A decode that hangs (a read from a stalled share): stopping returns with it still held,
// a new play starts with its first frames meanwhile, and the frame the hanging decode
// brings back once it ends is never in the ring.
TEST(FrameCompressedBuffer, StopLeavesADecodeThatHangsAndDropsItsFrame) {
  auto file = movie(100);
  FrameCompressedBuffer cache(25, 10);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(0));
  file->close_gate(11);
  cache.start_bg_thread_cache_frame();
  file->wait_at_gate();
  cache.stop_bg_thread_cache_frame();
  EXPECT_FALSE(cache.is_bg_thread_running());
  EXPECT_EQ(file->in_progress.load(), 1) << "stop waited for the decode that hangs";
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(50));
  cache.start_bg_thread_cache_frame();
  for (uint32_t f = 51; f <= 60; ++f) take(cache, f);
  EXPECT_EQ(file->in_progress.load(), 1);
  file->open_gate();
  for (uint32_t f = 61; f <= 90; ++f) {
    ASSERT_TRUE(eventually([&] { return !cache.is_queue_empty(); }));
    take(cache, f);
  }
  cache.stop_bg_thread_cache_frame();
}

TEST(FrameCompressedBuffer, WorkerEndsOnARangeThatCannotPlay) {
  StderrFile err;
  auto file = movie(0);
  FrameCompressedBuffer cache(4, 2);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);
  EXPECT_FALSE(cache.cache_min_buffer_frame_from_frame(0));
  cache.start_bg_thread_cache_frame();
  const std::string line = "frame cache worker stopped : durationf zero";
  EXPECT_TRUE(eventually([&] { return err.text().find(line) != std::string::npos; }));
  cache.stop_bg_thread_cache_frame();
  EXPECT_TRUE(cache.is_queue_empty());
  EXPECT_EQ(file->started.load(), 0u);
}

TEST(FrameCompressedBuffer, StopReturnsWithinOneDecode) {
  auto file = std::make_shared<FakeFrameSource>(100, 2000);
  FrameCompressedBuffer cache(25, 1);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(0));
  for (int round = 0; round < 20; ++round) {
    cache.start_bg_thread_cache_frame();
    std::this_thread::sleep_for(std::chrono::microseconds(round * 500));
    const uint64_t before = file->started.load();
    cache.stop_bg_thread_cache_frame();
    // At most the decodes that were starting, one a worker.
    EXPECT_LE(file->started.load() - before, uint64_t{FrameCompressedBuffer::kWorkers});
    EXPECT_EQ(file->in_progress.load(), 0);
  }
  // A full ring: the waiting worker is woken by stop.
  cache.start_bg_thread_cache_frame();
  ASSERT_TRUE(eventually([&] { return cache.is_queue_full(); }));
  const uint64_t before = file->started.load();
  cache.stop_bg_thread_cache_frame();
  EXPECT_EQ(file->started.load(), before);
}

// While paused the workers decode the preroll and nothing more; a play from its frame at its
// step keeps those frames as its first and goes on after them.
TEST(FrameCompressedBuffer, PlayFromThePrerollStartsWithItsFrames) {
  auto file = movie(100);
  FrameCompressedBuffer cache(25, 0);
  ASSERT_TRUE(cache.set_new_file(file));
  // Paused, without a preroll, started workers decode nothing.
  cache.start_bg_thread_cache_frame();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(file->started.load(), 0u);

  cache.preroll_from_frame(40, 1, 4);
  ASSERT_TRUE(eventually([&] { return file->started.load() == 4 && file->in_progress.load() == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(file->started.load(), 4u) << "the workers went past the preroll";
  EXPECT_EQ(cache.get_first_cache_frame_tick(), 1u);

  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(40));
  EXPECT_FALSE(cache.is_queue_empty()) << "the play emptied its preroll";
  cache.start_bg_thread_cache_frame();
  for (uint32_t f = 41; f <= 44; ++f) take(cache, f);
  for (uint32_t f = 45; f <= 80; ++f) {
    ASSERT_TRUE(eventually([&] { return !cache.is_queue_empty(); }));
    take(cache, f);
  }
  cache.stop_bg_thread_cache_frame();
}

// A play that is not the one the preroll was decoded for empties it and starts with its own frames.
TEST(FrameCompressedBuffer, AnotherPlayEmptiesThePreroll) {
  struct Case {
    const char* what;
    uint32_t from;
    int32_t step;
    void (*change)(FrameCompressedBuffer&);
    uint32_t first;  // the first frame the play shows
  };
  const Case cases[] = {
      {"another frame", 30, 1, [](FrameCompressedBuffer&) {}, 31},
      {"another step", 40, 2, [](FrameCompressedBuffer&) {}, 42},
      {"backwards", 40, -1, [](FrameCompressedBuffer&) {}, 39},
      {"an out point set since", 40, 1, [](FrameCompressedBuffer& c) { c.set_out_p(60); }, 41},
      {"another mode", 40, 1, [](FrameCompressedBuffer& c) { c.set_new_play_mode(1); }, 41},
  };
  for (const Case& k : cases) {
    auto file = movie(100);
    FrameCompressedBuffer cache(25, 0);
    ASSERT_TRUE(cache.set_new_file(file));
    cache.preroll_from_frame(40, 1, 4);
    cache.start_bg_thread_cache_frame();
    ASSERT_TRUE(eventually([&] { return file->started.load() == 4 && file->in_progress.load() == 0; })) << k.what;
    k.change(cache);
    cache.set_coeff_play(k.step);
    ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(k.from)) << k.what;
    cache.start_bg_thread_cache_frame();
    ASSERT_TRUE(eventually([&] { return !cache.is_queue_empty(); })) << k.what;
    SCOPED_TRACE(k.what);
    take(cache, k.first);
    cache.stop_bg_thread_cache_frame();
  }
}

// A preroll asked for while playing would empty the play's frames: it is ignored.
TEST(FrameCompressedBuffer, PrerollIsIgnoredWhilePlaying) {
  auto file = movie(100);
  FrameCompressedBuffer cache(25, 3);
  ASSERT_TRUE(cache.set_new_file(file));
  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(10));
  cache.preroll_from_frame(60, 1, 4);
  for (uint32_t f = 11; f <= 13; ++f) take(cache, f);
}

TEST(FrameCompressedBuffer, InAndOutSetters) {
  FrameCompressedBuffer cache(4, 2);
  cache.set_out_p(40);
  cache.set_in_p(50);  // past the out point: the out point goes
  EXPECT_EQ(cache.get_in_point(), 50);
  EXPECT_EQ(cache.get_out_point(), -1);
  cache.set_in_p(10);
  cache.set_out_p(5);  // before the in point: the in point goes
  EXPECT_EQ(cache.get_in_point(), -1);
  EXPECT_EQ(cache.get_out_point(), 5);
  cache.set_in_p(3);
  cache.set_out_p(-1);
  EXPECT_EQ(cache.get_in_point(), 3);
  cache.set_out_p(8);
  cache.reset_in_p();
  cache.reset_out_p();
  EXPECT_EQ(cache.get_in_point(), -1);
  EXPECT_EQ(cache.get_out_point(), -1);
}

TEST(FrameCompressedBuffer, NewFileShapesTheFramesAndResetsTheRange) {
  FrameCompressedBuffer cache(4, 2);
  cache.set_new_play_mode(1);
  cache.set_coeff_play(4);
  cache.set_in_p(2);
  cache.set_out_p(3);
  auto file = std::make_shared<FakeFrameSource>(10, 0, 20, 12);
  file->descriptor = VIDEO_DATA_HAP_Q_ALPHA;
  ASSERT_TRUE(cache.set_new_file(file));
  EXPECT_EQ(cache.get_coeff_play(), 0);
  EXPECT_EQ(cache.get_play_mode(), 1u);
  EXPECT_EQ(cache.get_in_point(), -1);
  EXPECT_EQ(cache.get_out_point(), -1);

  ASSERT_TRUE(cache.load_pause_frame(7));
  cache.lock_buf_pause();
  const VideoFrame* pause = cache.get_frame_pause();
  EXPECT_EQ(pause->data_descriptor, VIDEO_DATA_HAP_Q_ALPHA);
  EXPECT_EQ(pause->nb_planes, 2u);
  EXPECT_EQ(pause->data_size[0], 5u * 3 * 16);
  EXPECT_EQ(pause->data_size[1], 5u * 3 * 8);
  EXPECT_TRUE(FakeFrameSource::stamped(pause, 7));
  cache.unlock_buf_pause();

  cache.set_coeff_play(1);
  ASSERT_TRUE(cache.cache_min_buffer_frame_from_frame(0));
  VideoFrame* frame = nullptr;
  const int64_t slot = cache.acquire_first_cache_frame(&frame);
  ASSERT_EQ(slot, 0);
  EXPECT_EQ(frame->data_descriptor, VIDEO_DATA_HAP_Q_ALPHA);
  EXPECT_EQ(frame->width, 20u);
  cache.consume_first_cache_frame_at_index(slot);

  // A movie the frames cannot be shaped for: reported, and the ring holds nothing of
  // the previous movie.
  auto other = movie(10);
  other->descriptor = VIDEO_DATA_RAW;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(cache.set_new_file(other));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Runtime error : "), std::string::npos);
  EXPECT_TRUE(cache.is_queue_empty());
}

}  // namespace
