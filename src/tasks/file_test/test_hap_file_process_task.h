// The file test: checks every frame of a movie with the HAP file tester and reports, frame
// by frame, what is wrong, then a summary; ends with an error when a frame is invalid or
// reading failed, with warnings when only chunk counts differ (and they are reported).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "tasks/framework/base_process_task.h"

class FileToPlay;
struct HapTester;

namespace pelmo::tasks {

class TestHapFileProcessTask : public BaseProcessTask {
 public:
  // Chunk-count differences are reported by default.
  explicit TestHapFileProcessTask(std::shared_ptr<FileToPlay> file);
  ~TestHapFileProcessTask() override;

  bool warn_inconsistent_chunk() const { return warn_inconsistent_chunk_.load(); }
  void set_warn_inconsistent_chunk(bool warn) { warn_inconsistent_chunk_.store(warn); }
  std::shared_ptr<FileToPlay> file() const { return std::atomic_load(&file_); }
  void set_file(std::shared_ptr<FileToPlay> file) { std::atomic_store(&file_, std::move(file)); }
  // Decoding threads per bank; 0 (the default) takes them from the machine.
  void set_nb_threads(std::uint32_t threads) { nb_threads_.store(threads); }

  // Turns results first_slot to first_slot + count - 1 of the tester into counters and log
  // lines, in frame order. On the worker.
  void check_and_log_result(HapTester& tester, std::uint64_t first_slot, std::uint32_t count);

 protected:
  void core_process_func() override;

 private:
  std::atomic<bool> warn_inconsistent_chunk_{true};
  std::shared_ptr<FileToPlay> file_;
  std::atomic<std::uint32_t> nb_threads_{0};
};

}  // namespace pelmo::tasks
