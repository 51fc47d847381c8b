// The movie played from storage of the test's own pace: every frame read is held as long as
// a disk reading at a share of the movie's data rate would take, or one read hangs as a
// network share or a sleeping disk does. A disk slower than the movie still brings a frame
// every few ticks; frames missed for about a second with the disk measured slower than the
// movie are told once, and play pauses. A disk a little faster than the movie plays with no
// word. A read that hangs never holds the keys: each is answered at once, and what the read
// brings back later is not shown.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

#include "app/controller/controller_fixture.h"
#include "fixtures/machine_watch.h"
#include "tasks/benchmark/player_disk_read_benchmark.h"

namespace pelmo::app::testing {
namespace {

using pelmo::testing::run_until;

// Reads at `bytes_per_second`, back-to-back reads queued one after the other: a read that
// a busy machine woke late shortens the next (time spent idle gives no more than that).
class ThrottledDisk {
 public:
  explicit ThrottledDisk(double bytes_per_second) : rate_(bytes_per_second) {}
  void read(uint64_t bytes) {
    using clock = std::chrono::steady_clock;
    clock::time_point until;
    {
      std::lock_guard lock(lock_);
      next_ = std::max(next_, clock::now() - std::chrono::milliseconds(10)) +
              std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(double(bytes) / rate_));
      until = next_;
    }
    std::this_thread::sleep_until(until);
  }

 private:
  double rate_;
  std::mutex lock_;
  std::chrono::steady_clock::time_point next_{};
};

struct DiskCase {
  const char* name;
  double share;  // of the movie's data rate
  bool told;
};

void PrintTo(const DiskCase& k, std::ostream* os) { *os << k.name; }

class SlowDisk : public ControllerTest, public ::testing::WithParamInterface<DiskCase> {};

constexpr const char* kDiskText = "Not enough disk bandwidth.\nTry to put your media on a faster storage";

// The disk's pace against the movie's is judged over the whole play: where the machine held
// the reader or the clock back (a stall of a twentieth of a second takes a third of the
// margin of a disk 15 % faster than the movie over a second), the play is the machine's to
// answer for, and runs again.
TEST_P(SlowDisk, IsToldOnceAndPausesOnlyWhenSlowerThanTheMovie) {
  const DiskCase k = GetParam();
  pelmo::testing::MachineTries tries;
  while (tries.next()) {
    if (tries.retrying()) start_afresh();
    MainController& c = open(600, false);
    FileToPlay& file = *c.file_play_obj();
    const double movie = double(file.get_video_bitrate_bits_by_s()) / 8.0;
    ASSERT_GT(movie, 0);
    auto disk = std::make_shared<ThrottledDisk>(k.share * movie);
    file.set_read_delay([disk](uint64_t bytes) { disk->read(bytes); });
    pelmo::testing::LogCapture log;
    const double played_at = steady_seconds();
    c.set_coeff_play(1);
    // A slow disk is told within a few seconds: the ring's frames, then a second of misses.
    const bool paused = run_until([&] { return c.get_coeff_play() == 0; }, k.told ? 12.0 : 5.0);
    const pelmo::testing::Stretch play{played_at, steady_seconds()};
    int errors = 0, warnings = 0;
    for (const auto& line : log.lines()) {
      errors += line == "ERROR : Playback error";
      warnings += line == "WARNING : Playback too slow";
    }
    pelmo::testing::MachineWatch& machine = tries.watch();
    const bool decided = tries.judged(
        [&] {
          if (k.told) {
            EXPECT_TRUE(paused) << "play went on from a disk at " << k.share << " of the movie's rate";
            EXPECT_TRUE(banner_shows(c, "Playback error", kDiskText));
            EXPECT_EQ(errors, 1);
          } else {
            EXPECT_FALSE(paused) << "the machine: " << machine.measures();
            EXPECT_FALSE(c.ui_info_error->isShow) << c.ui_info_error->ui_labTitle->text();
            EXPECT_EQ(errors, 0);
          }
          EXPECT_EQ(warnings, 0) << "decoding blamed for a slow disk";
        },
        [&] { return machine.served_throughout(play, {0.3, 0.05}); });
    c.pause_video();
    file.set_read_delay({});
    if (decided) return;
  }
  GTEST_SKIP() << tries.too_busy();
}

INSTANTIATE_TEST_SUITE_P(Shares, SlowDisk,
                         ::testing::Values(DiskCase{"ThirtyPercent", 0.30, true},
                                           DiskCase{"EightyFivePercent", 0.85, true},
                                           DiskCase{"AHundredAndFifteenPercent", 1.15, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads at once until armed; the next read then hangs for `seconds`.
class StallingDisk {
 public:
  void arm(double seconds) { hang_for_.store(seconds); }
  bool hanging() const { return hanging_.load(); }
  void read(uint64_t) {
    const double seconds = hang_for_.exchange(0);
    if (!(seconds > 0)) return;
    hanging_.store(true);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    hanging_.store(false);
  }

 private:
  std::atomic<double> hang_for_{0};
  std::atomic<bool> hanging_{false};
};

struct KeyCase {
  const char* name;
  bool step;  // Right: pause and show the next frame; else Space: pause
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << k.name; }

class StallingShare : public ControllerTest, public ::testing::WithParamInterface<KeyCase> {};

// A read hangs for 2 s while the movie plays with its sound: the key pressed 0.4 s into the
// hang is answered within 100 ms, and so is Space again (play, then pause) while it still
// hangs. Once the read returns, no frame of the play it belonged to is shown.
TEST_P(StallingShare, KeysAreAnsweredAtOnceWhileAReadHangs) {
  const KeyCase k = GetParam();
  pelmo::testing::MachineTries tries;
  while (tries.next()) {
    if (tries.retrying()) start_afresh();
    MainController& c = open(600, true);
    auto disk = std::make_shared<StallingDisk>();
    c.file_play_obj()->set_read_delay([disk](uint64_t bytes) { disk->read(bytes); });
    c.set_coeff_play(1);
    ASSERT_TRUE(run_until([&] { return ticks_.size() >= 10; }, 5));
    disk->arm(2.0);
    ASSERT_TRUE(run_until([&] { return disk->hanging(); }, 2)) << "no frame read while playing";
    pelmo::testing::run_for(0.4);
    ASSERT_TRUE(disk->hanging());
    ASSERT_EQ(c.get_coeff_play(), 1);

    const uint32_t held = c.current_frame;
    std::vector<pelmo::testing::Stretch> answers;
    auto answered_in = [&](auto key) {
      const double pressed = steady_seconds();
      key();
      answers.push_back({pressed, steady_seconds()});
      return answers.back().length();
    };
    const double first = answered_in([&] { k.step ? c.seek_to_next_f() : c.act_play_pause(); });
    const int32_t after_first = c.get_coeff_play();
    const uint32_t paused_at = c.current_frame;
    // Play and pause again while the read still hangs.
    pelmo::testing::run_for(0.2);
    ASSERT_TRUE(disk->hanging());
    const double play = answered_in([&] { c.act_play_pause(); });
    const int32_t after_play = c.get_coeff_play();
    const double pause = answered_in([&] { c.act_play_pause(); });
    const int32_t after_pause = c.get_coeff_play();
    const uint32_t still = c.current_frame;

    // The read returns: nothing it brought back is shown, the picture stays where it paused.
    const size_t shown = ticks_.size();
    ASSERT_TRUE(run_until([&] { return !disk->hanging(); }, 3));
    pelmo::testing::run_for(0.3);
    c.file_play_obj()->set_read_delay({});
    // Each answer is timed where the machine served it: a main thread held back a twentieth
    // of a second is the machine's.
    pelmo::testing::MachineWatch& machine = tries.watch();
    if (tries.judged(
            [&] {
              EXPECT_LT(first, 0.1) << k.name << " answered " << first << " s after it was pressed";
              EXPECT_EQ(after_first, 0);
              if (k.step) {
                // The next frame after the one the pause stands on: the frame heard last,
                // which is the one shown or, when the main thread came late to a tick, the
                // one after it.
                EXPECT_GE(paused_at, held + 1);
                EXPECT_LE(paused_at, held + 2);
              }
              EXPECT_LT(play, 0.1) << "play answered " << play << " s after Space";
              EXPECT_EQ(after_play, 1);
              EXPECT_LT(pause, 0.1) << "pause answered " << pause << " s after Space";
              EXPECT_EQ(after_pause, 0);
              EXPECT_EQ(ticks_.size(), shown);
              EXPECT_EQ(c.current_frame, still);
              EXPECT_GE(still, paused_at);
            },
            [&] {
              for (const pelmo::testing::Stretch& a : answers)
                if (!machine.served_throughout(a, {0.05, 0.05})) return false;
              return true;
            }))
      return;
  }
  GTEST_SKIP() << tries.too_busy();
}

// Paused on a disk gone to sleep: the first read, the stepped frame's own, hangs 2 s. The
// step is answered at once, and the frame is there once the disk wakes.
TEST_F(ControllerTest, AStepFromASleepingDiskIsAnsweredAtOnce) {
  pelmo::testing::MachineTries tries;
  while (tries.next()) {
    if (tries.retrying()) start_afresh();
    MainController& c = open(600, true);
    c.refresh_pause_frame(100);
    pelmo::testing::run_for(0.3);  // the preroll's frames are read
    auto disk = std::make_shared<StallingDisk>();
    c.file_play_obj()->set_read_delay([disk](uint64_t bytes) { disk->read(bytes); });
    disk->arm(2.0);
    const double pressed = steady_seconds();
    c.seek_to_next_f();
    const pelmo::testing::Stretch step{pressed, steady_seconds()};
    const bool hanging = disk->hanging();
    const uint32_t shown = c.current_frame;
    ASSERT_TRUE(run_until([&] { return !disk->hanging(); }, 3));
    pelmo::testing::run_for(0.1);
    FrameCompressedBuffer& cache = *c.frame_compressed_buffer();
    cache.lock_buf_pause();
    const uint32_t paused_frame = cache.get_frame_pause()->frame_number, flags = cache.get_frame_pause()->status_flags;
    cache.unlock_buf_pause();
    c.file_play_obj()->set_read_delay({});
    pelmo::testing::MachineWatch& machine = tries.watch();
    if (tries.judged(
            [&] {
              EXPECT_LT(step.length(), 0.1) << "Right answered " << step.length() << " s after it was pressed";
              EXPECT_TRUE(hanging);
              EXPECT_EQ(shown, 101u);
              EXPECT_EQ(paused_frame, 101u);
              EXPECT_EQ(flags, 0u);
            },
            [&] { return machine.served_throughout(step, {0.05, 0.05}); }))
      return;
  }
  GTEST_SKIP() << tries.too_busy();
}

// With no key pressed, a read that hangs 3 s: the picture plays the frames read ahead, then
// holds while its sound plays on, for a second only: the read going on is measured as the
// disk, slower than the movie, and play pauses with its sound, told why.
TEST_F(ControllerTest, AHangingReadHoldsThePictureASecondThenPauses) {
  MainController& c = open(600, true);
  auto disk = std::make_shared<StallingDisk>();
  c.file_play_obj()->set_read_delay([disk](uint64_t bytes) { disk->read(bytes); });
  c.set_coeff_play(1);
  ASSERT_TRUE(run_until([&] { return ticks_.size() >= 10; }, 5));
  disk->arm(3.0);
  ASSERT_TRUE(run_until([&] { return disk->hanging(); }, 2)) << "no frame read while playing";
  ASSERT_TRUE(run_until([&] { return c.get_coeff_play() == 0; }, 2.9)) << "play went on through the hang";
  const double paused_at = steady_seconds();
  EXPECT_TRUE(disk->hanging());
  EXPECT_LT(paused_at - tick_times_.back(), 1.3) << "the sound played on ahead of the held picture";
  EXPECT_TRUE(banner_shows(c, "Playback error", kDiskText));
  ASSERT_TRUE(run_until([&] { return !disk->hanging(); }, 3));
  c.file_play_obj()->set_read_delay({});
}

// The movie PELMO_SHARE_MOVIE names, on a real network share whose link e2e/share_play_e2e.py
// sets faster than the movie: the benchmark's read measures the link first, and where it says
// the movie's frames are read in time, playback reads them in time too and plays on without a
// word about the disk.
TEST_F(ControllerTest, WhatTheBenchmarkReadsInTimePlaysFromARealShare) {
  const char* path = std::getenv("PELMO_SHARE_MOVIE");
  if (!path) GTEST_SKIP() << "no movie on a share: e2e/share_play_e2e.py runs this";
  double bench_ratio = 0, bench_rate = 0;
  {
    FileToPlay file(path);
    ASSERT_FALSE(file.error()) << *file.error();
    PlayerDiskReadBenchmark bench;
    player_disk_bench_init(&bench, file);
    player_disk_bench_measure(&bench, bench.nb_frames / 2);
    player_disk_bench_compute_results(&bench);
    bench_ratio = bench.res_disk_read.ratio_average;
    bench_rate = bench.res_bitrate.average;
  }
  MainController& c = start();
  pelmo::testing::LogCapture log;
  c.try_load_files({path}, -1);
  ASSERT_TRUE(c.file_play_obj());
  // The second half of the movie, which the benchmark did not read: no cache holds it.
  c.refresh_pause_frame(c.file_play_obj()->get_duration_f() / 2);
  c.set_coeff_play(1);
  const bool paused = run_until([&] { return c.get_coeff_play() == 0; }, 2.5);
  const double played = c.file_play_obj()->read_meter().bytes_per_second(FrameReadMeter::now());
  std::printf("from a share: the benchmark read %.1f MB/s (x %.2f the movie), playback %.1f MB/s\n", bench_rate / 1e6,
              bench_ratio, played / 1e6);
  // The share's relay runs on the same machine: a busy one slows the link itself, and a
  // movie read barely in time then is the machine's to judge, not the player's.
  if (bench_ratio < 1.1) GTEST_SKIP() << "the benchmark reads the movie barely in time here: x " << bench_ratio;
  EXPECT_FALSE(paused) << "play paused on a share the benchmark passes";
  EXPECT_FALSE(log.contains("ERROR : Playback error"));
  c.pause_video();
}

INSTANTIATE_TEST_SUITE_P(Keys, StallingShare,
                         ::testing::Values(KeyCase{"Right", true}, KeyCase{"Space", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmo::app::testing
