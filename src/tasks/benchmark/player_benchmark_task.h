// The benchmark task: measures the disk read and the HAP decoding of every frame of the
// open movie on the task's worker, 25 frames between looks at pause and cancel requests,
// then computes the statistics (also over the frames measured before a cancel or a
// failure). The results are read from bench_p() once the task reached state 6.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "tasks/benchmark/player_disk_read_benchmark.h"
#include "tasks/framework/base_process_task.h"

class FileToPlay;

namespace pelmo::tasks {

class PlayerBenchmarkTask : public BaseProcessTask {
 public:
  explicit PlayerBenchmarkTask(std::shared_ptr<FileToPlay> file);
  ~PlayerBenchmarkTask() override;

  std::shared_ptr<FileToPlay> file() const { return std::atomic_load(&file_); }
  void set_file(std::shared_ptr<FileToPlay> file) { std::atomic_store(&file_, std::move(file)); }
  // The measurement record; null before the worker built it. Read it after the end state.
  const PlayerDiskReadBenchmark* bench_p() const { return bench_.get(); }

  // Builds the record for the file; false after logging why not. On the worker.
  bool create_disk_bench();

 protected:
  void core_process_func() override;
  // Runs on the worker after each measured frame (frames measured so far); nothing here.
  virtual void frame_measured(std::uint32_t frames_done) { (void)frames_done; }

 private:
  std::shared_ptr<FileToPlay> file_;
  std::unique_ptr<PlayerDiskReadBenchmark> bench_;
};

}  // namespace pelmo::tasks
