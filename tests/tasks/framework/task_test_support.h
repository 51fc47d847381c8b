// A task whose passes a test lets through one at a time, and a delegate that records every
// report it hears, for the tests of the task framework.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tasks/framework/base_process_task.h"

namespace pelmo::tasks::testing {

// Follows the worker pattern of every analysis: one frame per pass, one log line per frame.
// A pass waits at the gate until the test allows it (or a pause or cancel request arrives,
// which the top of the next pass then honours).
class GatedTask : public BaseProcessTask {
 public:
  explicit GatedTask(std::uint64_t frames) : frames_(frames) {}
  ~GatedTask() override { stop_process(); }

  void allow(int passes) { allowed_.fetch_add(passes); }
  void allow_all() { allowed_.store(1 << 30); }
  int passes_done() const { return passes_.load(); }

  bool end_error = false;
  bool end_warning = false;
  // Runs on the worker after each pass's own log line (frames done so far).
  std::function<void(GatedTask&, std::uint64_t)> after_pass;
  // Runs on the worker in place of the whole pattern when set.
  std::function<void(GatedTask&)> body;

  // The worker's side, for the bodies and hooks of tests.
  using BaseProcessTask::add_str_array_to_log;
  using BaseProcessTask::add_str_to_log;
  using BaseProcessTask::end_step;
  using BaseProcessTask::get_request_state;
  using BaseProcessTask::set_duration_process;
  using BaseProcessTask::set_end_state_with_error;
  using BaseProcessTask::set_new_state;
  using BaseProcessTask::start_new_step;
  using BaseProcessTask::update_progress_from_percent;
  using BaseProcessTask::update_progress_from_process_frames;

 protected:
  void core_process_func() override {
    if (body) {
      body(*this);
      return;
    }
    set_duration_process(frames_);
    start_new_step(0);
    for (std::uint64_t done = 0; done < frames_;) {
      const ProcessTaskState request = get_request_state();
      if (request == ProcessTaskState_Paused) {
        set_new_state(ProcessTaskState_Paused);
        pause_loop();
      } else if (request == ProcessTaskState_Cancelled || request == ProcessTaskState_CancelledDelete) {
        set_new_state(ProcessTaskState_Cancelled);
        break;
      }
      while (passes_.load() >= allowed_.load() && !request_pending()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (passes_.load() >= allowed_.load()) continue;  // honour the request first
      ++done;
      passes_.fetch_add(1);
      add_str_to_log("frame " + std::to_string(done));
      if (after_pass) after_pass(*this, done);
      update_progress_from_process_frames(done);
    }
    set_end_state_with_error(end_error, end_warning);
  }

 private:
  bool request_pending() const {
    const ProcessTaskState r = get_request_state();
    return r == ProcessTaskState_Paused || r == ProcessTaskState_Cancelled ||
           r == ProcessTaskState_CancelledDelete;
  }

  const std::uint64_t frames_;
  std::atomic<int> allowed_{0};
  std::atomic<int> passes_{0};
};

struct TaskEvent {
  enum Kind { kState, kProgress, kLogs } kind;
  ProcessTaskState state = 0;
  ProgressTaskInfo info;
  std::vector<std::string> lines;
  std::string sender;
  std::chrono::steady_clock::time_point at;
};

// Reports arrive on the main thread (the test's), so no lock is needed; each call checks it.
class TaskRecorder : public ProcessTaskMsgSendDelegate {
 public:
  void processTask_update_state(ProcessTaskState state, const std::string& sender) override {
    add({TaskEvent::kState, state, {}, {}, sender, {}});
  }
  void processTask_update_progress(const ProgressTaskInfo& info, const std::string& sender) override {
    add({TaskEvent::kProgress, 0, info, {}, sender, {}});
  }
  void processTask_have_new_logs(const std::vector<std::string>& lines, const std::string& sender) override {
    add({TaskEvent::kLogs, 0, {}, lines, sender, {}});
  }

  std::vector<ProcessTaskState> states() const {
    std::vector<ProcessTaskState> out;
    for (const auto& e : events)
      if (e.kind == TaskEvent::kState) out.push_back(e.state);
    return out;
  }
  std::vector<std::string> all_lines() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e.kind == TaskEvent::kLogs) out.insert(out.end(), e.lines.begin(), e.lines.end());
    return out;
  }
  std::vector<const TaskEvent*> of(TaskEvent::Kind kind) const {
    std::vector<const TaskEvent*> out;
    for (const auto& e : events)
      if (e.kind == kind) out.push_back(&e);
    return out;
  }

  std::vector<TaskEvent> events;
  bool all_on_main = true;

 private:
  void add(TaskEvent e) {
    if (std::this_thread::get_id() != main_thread_) all_on_main = false;
    e.at = std::chrono::steady_clock::now();
    events.push_back(std::move(e));
  }
  std::thread::id main_thread_ = std::this_thread::get_id();
};

}  // namespace pelmo::tasks::testing
