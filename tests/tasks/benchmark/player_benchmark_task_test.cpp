// The benchmark: its measurement record on movies of our own writer (groups, statistics,
// set-up errors) and the task around it (end states, cancel between groups, a corrupt
// frame).
#include "tasks/benchmark/player_benchmark_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/error_text.h"
#include "fixtures/mov_writer.h"
#include "fixtures/temp_dir.h"
#include "playback/file/file_to_play.h"
#include "playback/hap_movie.h"
#include "tasks/framework/main_queue_pump.h"
#include "tasks/framework/task_test_support.h"

namespace pelmo::tasks {
namespace {

using pelmo::testing::Bytes;
using pelmo::testing::TempDir;
using testing::pump_until;
using testing::TaskRecorder;

// A 64 x 32 HAP movie of `count` frames at 25 fps; frame `corrupt` (when below count) is
// not HAP data.
std::shared_ptr<FileToPlay> open_movie(const TempDir& dir, uint32_t count, uint32_t corrupt = UINT32_MAX,
                                       const std::string& fourcc = "Hap1") {
  // A new MOV is written on each call, and frame i gets i + 1 as the seed of its picture, so no
  // two good frames are built from the same number.
  pelmo::testing::MovSpec spec;
  pelmo::testing::MovVideoTrack track;
  track.codec = fourcc;
  track.width = 64;
  track.height = 32;
  const auto& hap = pelmo::testing::kHapVariants[0];
  // With the default of UINT32_MAX, i stays below corrupt for the whole loop and no frame is
  // damaged. A damaged frame is 40 bytes of 0x55: the container still lists it as a sample, so the
  // fault shows at decoding rather than at opening.
  for (uint32_t i = 0; i < count; ++i)
    track.frames.push_back(i == corrupt ? Bytes(40, 0x55) : pelmo::testing::hap_variant_frame(hap, 64, 32, 1, i + 1));
  spec.video.push_back(track);
  const std::string path = dir.file("movie.mov");
  pelmo::testing::mov_write(path, spec);
  // The player refuses an empty or non-HAP movie; the benchmark is given it all the same.
  auto file = std::make_shared<FileToPlay>(path);
  // EXPECT does not stop the helper, so the file is returned even when the check fails.
  if (count > 0 && fourcc == "Hap1") {
    EXPECT_FALSE(file->error()) << *file->error();
  }
  return file;
}

TEST(PlayerDiskReadBenchmark, MeasuresInGroupsUpToTheLastFrame) {
  TempDir dir;
  // 60 is not a multiple of the group size of 25, so the third group holds the 10 frames that
  // remain. The fourth call returns 0, which ends the loop below.
  auto file = open_movie(dir, 60);
  PlayerDiskReadBenchmark b;
  player_disk_bench_init(&b, *file);
  EXPECT_EQ(b.nb_frames, 60u);
  EXPECT_DOUBLE_EQ(b.src_fps, 25.0);
  std::vector<uint32_t> done;
  while (player_disk_bench_measure(&b, 25) > 0) done.push_back(b.nb_frames_done);
  EXPECT_EQ(done, (std::vector<uint32_t>{25, 50, 60}));
  // Times are stored by frame number over the whole movie, not by place in the group, so a slot
  // left at zero points to a frame that was passed over.
  for (uint32_t f = 0; f < 60; ++f) {
    EXPECT_GT(b.read_times[f], 0.0) << f;
    EXPECT_GT(b.decode_times[f], 0.0) << f;
  }
  player_disk_bench_compute_results(&b);
  EXPECT_GT(b.res_global.fps_average, 0.0);
  // Both parts cover the same 60 frames, so the average of the sums equals the sum of the
  // averages. The tolerance absorbs the different order of the additions.
  EXPECT_NEAR(b.res_global.average, b.res_disk_read.average + b.res_decode.average, 1e-12);
}

TEST(PlayerDiskReadBenchmark, Statistics) {
  TempDir dir;
  auto file = open_movie(dir, 3);
  PlayerDiskReadBenchmark b;
  player_disk_bench_init(&b, *file);
  // Sample sizes depend on how well the test pictures compress, so they are read from the seek
  // table instead of being written as constants.
  const double lengths[3] = {double(b.demuxer->video_seek_table[0].len), double(b.demuxer->video_seek_table[1].len),
                             double(b.demuxer->video_seek_table[2].len)};
  // Times are put in by hand in place of a measurement, which makes the results exact. Read plus
  // decode gives 10, 5 and 15 ms for the three frames.
  b.read_times = {0.004, 0.002, 0.006};
  b.decode_times = {0.006, 0.003, 0.009};
  b.nb_frames_done = 3;
  player_disk_bench_compute_results(&b);

  EXPECT_DOUBLE_EQ(b.res_disk_read.sum, 0.012);
  EXPECT_DOUBLE_EQ(b.res_disk_read.min, 0.002);
  EXPECT_DOUBLE_EQ(b.res_disk_read.max, 0.006);
  EXPECT_DOUBLE_EQ(b.res_disk_read.average, 0.004);
  // The highest rate comes from the shortest time: 1 / 0.002 is 500 fps, and 500 / 25 is 20 times
  // the movie's rate.
  EXPECT_DOUBLE_EQ(b.res_disk_read.fps_max, 500.0);
  EXPECT_DOUBLE_EQ(b.res_disk_read.ratio_max, 20.0);
  // A global average of 10 ms at 25 fps: 100 fps, 4 times the movie's rate.
  EXPECT_NEAR(b.res_global.average, 0.010, 1e-15);
  EXPECT_NEAR(b.res_global.fps_average, 100.0, 1e-9);
  EXPECT_NEAR(b.res_global.ratio_average, 4.0, 1e-9);
  // The lowest global rate comes from one frame's total, 6 + 9 = 15 ms, the slowest of the three.
  EXPECT_NEAR(b.res_global.fps_min, 1 / 0.015, 1e-9);
  EXPECT_NEAR(b.res_decode.ratio_min, 1 / 0.009 / 25, 1e-9);
  // Bitrate: bytes over read time, per-frame extremes; no rates.
  EXPECT_DOUBLE_EQ(b.res_bitrate.sum, 0.012);
  // The average is total bytes over total time, not the mean of the three per-frame bitrates,
  // which would give a different number. The sum field holds the read time, not the bytes.
  EXPECT_DOUBLE_EQ(b.res_bitrate.average, (lengths[0] + lengths[1] + lengths[2]) / 0.012);
  EXPECT_DOUBLE_EQ(b.res_bitrate.max, std::max({lengths[0] / 0.004, lengths[1] / 0.002, lengths[2] / 0.006}));
  EXPECT_DOUBLE_EQ(b.res_bitrate.fps_average, 0.0);

  // Nothing measured: averages are not numbers and no rate is filled.
  b.nb_frames_done = 0;
  // The time vectors still hold three values and the record still holds the results above, so this
  // shows that the count alone decides what is covered and that old rates such as the 100 fps are
  // cleared.
  player_disk_bench_compute_results(&b);
  EXPECT_TRUE(std::isnan(b.res_global.average));
  EXPECT_EQ(b.res_global.fps_average, 0.0);
  EXPECT_EQ(b.res_global.fps_max, 0.0);
}

TEST(PlayerDiskReadBenchmark, SetUpErrors) {
  TempDir dir;
  PlayerDiskReadBenchmark empty;
  auto no_frames = open_movie(dir, 0);
  EXPECT_EQ(pelmo::testing::error_text([&] { player_disk_bench_init(&empty, *no_frames); }), "Empty file");
  // open_movie uses the same file name each time, so a second directory keeps the first movie,
  // still open here, from being overwritten.
  TempDir other;
  PlayerDiskReadBenchmark dxv;
  auto not_hap = open_movie(other, 2, UINT32_MAX, "DXD3");
  EXPECT_EQ(pelmo::testing::error_text([&] { player_disk_bench_init(&dxv, *not_hap); }), "Unsuppoted src codec");
}

// Stops the worker after `hold_at` frames until the test lets it go.
class HeldBenchmarkTask : public PlayerBenchmarkTask {
 public:
  HeldBenchmarkTask(std::shared_ptr<FileToPlay> file, uint32_t hold_at)
      : PlayerBenchmarkTask(std::move(file)), hold_at_(hold_at) {}
  // The worker is released first, because one waiting in frame_measured leaves its loop only once
  // released_ is set. The process is stopped here and not left to the base class, since by then
  // the override and the atomics it reads would be gone.
  ~HeldBenchmarkTask() override {
    release();
    stop_process();
  }
  // Written by the worker and polled by the test thread, hence atomic. Once true, the worker stays
  // in frame_measured until release().
  std::atomic<bool> held{false};
  void release() { released_ = true; }

 protected:
  // The test is for equality, so the worker passes freely before hold_at_ and after it.
  void frame_measured(uint32_t done) override {
    if (done != hold_at_) return;
    held = true;
    while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  const uint32_t hold_at_;
  std::atomic<bool> released_{false};
};

// The recorder is shared with the task as its delegate. A run has ended when the worker has
// stopped and the last recorded state is neither Running nor Paused; checking both covers a final
// state that is recorded after the worker is done. With no state recorded it has not ended, so
// back() is valid once ended() is true.
struct TaskRun {
  std::shared_ptr<TaskRecorder> recorder = std::make_shared<TaskRecorder>();
  bool ended(const BaseProcessTask& task) const {
    const auto s = recorder->states();
    return !task.is_bg_process_running() && !s.empty() && s.back() != ProcessTaskState_Running &&
           s.back() != ProcessTaskState_Paused;
  }
};

TEST(PlayerBenchmarkTask, MeasuresEveryFrame) {
  TempDir dir;
  PlayerBenchmarkTask task(open_movie(dir, 60));
  TaskRun run;
  task.set_delegateTask(run.recorder);
  task.start_process();
  ASSERT_TRUE(pump_until([&] { return run.ended(task); }));
  EXPECT_EQ(run.recorder->states().back(), ProcessTaskState_Ended);
  ASSERT_NE(task.bench_p(), nullptr);
  EXPECT_EQ(task.bench_p()->nb_frames_done, 60u);
  EXPECT_GT(task.bench_p()->res_global.fps_average, 0.0);
  EXPECT_EQ(task.get_ui_info().percent(), 100u);
}

TEST(PlayerBenchmarkTask, CancelIsSeenAfterTheGroup) {
  TempDir dir;
  // Frame 40 lies inside a group, not at its end: the cancel arrives there, yet the count goes on
  // to 50, where that group finishes.
  HeldBenchmarkTask task(open_movie(dir, 100), 40);
  TaskRun run;
  task.set_delegateTask(run.recorder);
  task.start_process();
  ASSERT_TRUE(pump_until([&] { return task.held.load(); }));
  // The cancel must come before the release, or the worker could measure further groups, even all
  // 100 frames, before it is asked to stop.
  task.ask_cancel_state();
  task.release();
  ASSERT_TRUE(pump_until([&] { return run.ended(task); }));
  EXPECT_EQ(task.current_state(), ProcessTaskState_Cancelled);
  EXPECT_EQ(run.recorder->states().back(), ProcessTaskState_Cancelled);
  EXPECT_EQ(task.bench_p()->nb_frames_done, 50u);
  // The statistics cover the frames measured.
  EXPECT_GT(task.bench_p()->res_disk_read.average, 0.0);
}

TEST(PlayerBenchmarkTask, CorruptFrameEndsInError) {
  TempDir dir;
  // Frame numbers start at 0, so frames 0 to 29 are measured and the count stays at 30: the frame
  // that fails is not counted.
  PlayerBenchmarkTask task(open_movie(dir, 60, 30));
  TaskRun run;
  task.set_delegateTask(run.recorder);
  task.start_process();
  ASSERT_TRUE(pump_until([&] { return run.ended(task); }));
  EXPECT_EQ(run.recorder->states().back(), ProcessTaskState_EndedError);
  EXPECT_EQ(task.bench_p()->nb_frames_done, 30u);
  const auto lines = run.recorder->all_lines();
  ASSERT_EQ(lines.size(), 1u);
  // rfind from position 0 finds the text only at the start of the line, so whatever follows this
  // prefix is left open.
  EXPECT_EQ(lines[0].rfind("ERREUR : Fail to process : Decoding error", 0), 0u) << lines[0];
}

TEST(PlayerBenchmarkTask, WithoutAFileOrFrames) {
  PlayerBenchmarkTask no_file(nullptr);
  TaskRun run;
  no_file.set_delegateTask(run.recorder);
  no_file.start_process();
  ASSERT_TRUE(pump_until([&] { return run.ended(no_file); }));
  EXPECT_EQ(no_file.current_state(), ProcessTaskState_EndedError);
  EXPECT_EQ(run.recorder->all_lines(), (std::vector<std::string>{"ERROR : No input file"}));

  TempDir dir;
  PlayerBenchmarkTask empty(open_movie(dir, 0));
  // A recorder of its own keeps the line of the first task out of the comparison below. Set-up on
  // an empty movie throws its own text, but the task reports this general line.
  TaskRun run2;
  empty.set_delegateTask(run2.recorder);
  empty.start_process();
  ASSERT_TRUE(pump_until([&] { return run2.ended(empty); }));
  EXPECT_EQ(run2.recorder->states().back(), ProcessTaskState_EndedError);
  EXPECT_EQ(run2.recorder->all_lines(), (std::vector<std::string>{"ERREUR : Fail to initialize"}));
}

}  // namespace
}  // namespace pelmo::tasks
