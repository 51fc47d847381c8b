/*
 * Drives one benchmark run on the worker: it builds the measurement record, measures frames one at
 * a time in groups, then computes the statistics and sets the end state. A failure while measuring
 * is logged and still leads through the statistics.
 */
#include "tasks/benchmark/player_benchmark_task.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "playback/file/file_to_play.h"

namespace pelmo::tasks {

namespace {
constexpr std::uint32_t kFramesPerGroup = 25;
}

PlayerBenchmarkTask::PlayerBenchmarkTask(std::shared_ptr<FileToPlay> file) : file_(std::move(file)) {}

// Stops the worker while this class's members still exist, because the worker uses bench_ and the
// base destructor runs after it is gone.
PlayerBenchmarkTask::~PlayerBenchmarkTask() { stop_process(); }

bool PlayerBenchmarkTask::create_disk_bench() {
  const std::shared_ptr<FileToPlay> movie = file();
  if (!movie) {
    add_str_to_log("ERROR : No input file");
    set_new_state(ProcessTaskState_EndedError);
    return false;
  }
  try {
    bench_ = std::make_unique<PlayerDiskReadBenchmark>();
    player_disk_bench_init(bench_.get(), *movie);
    return true;
  } catch (const std::bad_alloc&) {
    add_str_to_log("ERREUR : Fail to initialize (OOM)");
  } catch (const std::exception& e) {
    std::printf("ERREUR : Init reader bench faile : %s\n", e.what());
    add_str_to_log("ERREUR : Fail to initialize");
  }
  return false;
}

void PlayerBenchmarkTask::core_process_func() {
  if (!create_disk_bench()) {
    set_end_state_with_error(true, false);
    return;
  }
  PlayerDiskReadBenchmark* b = bench_.get();
  start_new_step(0);
  set_duration_process(b->nb_frames);
  bool failed = false;
  try {
    for (;;) {
      // A 60-frame movie runs as groups of 25, 25 and 10, with requests handled after the first
      // two.
      std::uint32_t in_group = 0;
      while (in_group < kFramesPerGroup && b->next_frame < b->nb_frames) {
        if (player_disk_bench_measure(b, 1) == 0) break;
        ++in_group;
        frame_measured(b->nb_frames_done);
      }
      update_progress_from_process_frames(b->nb_frames_done);
      // An empty group must end the loop: without a seek table nothing advances and it would spin.
      if (in_group == 0 || b->next_frame >= b->nb_frames) break;
      if (handle_request_between_units()) break;
    }
  } catch (...) {
    log_current_process_error();
    failed = true;
  }
  player_disk_bench_compute_results(b);
  set_end_state_with_error(failed, false);
}

}  // namespace pelmo::tasks
