// The base of the background analyses. A subclass puts its work in core_process_func(),
// which runs on a worker thread of its own; the task keeps its state together with the
// state the interface asks for (pause, resume, cancel), and reports state changes, progress
// snapshots and new log lines to a delegate on the main queue. Progress and log reports are
// coalesced by two one-shot timers: the worker may report as often as it likes, and the
// interface hears at most one progress report per 0.5 s and one batch of log lines per
// second, plus the immediate reports at the end, in this order: end state, last log lines,
// end progress.
//
// Threads: the owner calls the control functions on the main thread; the subclass calls the
// protected functions from its worker; the timers fire on the main thread; every delegate
// call is queued on the main queue. The worker never waits for the main thread.
//
// A task owned through a shared_ptr is kept alive by its own worker while it runs, so
// stop_process() never waits for a read that hangs: it waits kStopWait for the worker, then
// leaves it to end on its own, unheard (its timers and reports no longer reach anyone), and
// the task goes with it. A task owned otherwise is waited for without a time limit.
//
// A subclass's destructor calls stop_process() first, so its worker never runs on a
// half-destroyed object. A stopped task cannot run again: its requests stay "cancelled".
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/worker.h"
#include "tasks/framework/delay_action.h"
#include "tasks/framework/process_task_delegate.h"
#include "tasks/framework/process_task_state.h"
#include "tasks/framework/progress_task_info.h"

namespace pelmo::tasks {

class BaseProcessTask : private DelayActionDelegate, public std::enable_shared_from_this<BaseProcessTask> {
 public:
  BaseProcessTask();
  virtual ~BaseProcessTask();
  BaseProcessTask(const BaseProcessTask&) = delete;
  BaseProcessTask& operator=(const BaseProcessTask&) = delete;

  // --- Control, on the main thread.
  // Ends a previous run, then starts core_process_func() on a new worker; the delegate
  // hears "running" (2) on a later turn of the main queue, before any progress.
  void start_process();
  // When a worker runs: asks it to stop, waits for it (see above), and leaves the state at
  // 4 (without a delegate call). Nothing when no worker runs. Idempotent.
  void stop_process();
  static constexpr double kStopWait = 0.05;
  // Requests 3, 2, 4 or 5; nothing once stop_process() was called.
  void ask_pause_state();
  void ask_progress_state();
  void ask_cancel_state();
  void ask_cancel_delete_state();
  // Waits without a time limit for the worker, then clears is_bg_process_running.
  void wait_end();
  // True when the requested or the current state is 2 or 3.
  bool is_running() const;
  // Console mode: steps and progress are printed on standard output.
  void set_as_cmd_rendering();

  // --- Snapshots, from any thread.
  ProgressTaskInfo get_ui_info() const;
  ProgressTaskInfo get_end_ui_info() const;
  // The lines not yet delivered; marks them delivered.
  std::vector<std::string> get_last_log_line();
  // Copies of the lines from `index` to the end.
  std::vector<std::string> get_log_line_from(std::uint64_t index) const;

  // --- Properties.
  const std::string& uuid() const { return uuid_; }
  void set_delegateTask(std::weak_ptr<ProcessTaskMsgSendDelegate> delegate);
  std::weak_ptr<ProcessTaskMsgSendDelegate> delegateTask() const;
  bool ui_rendering() const;
  bool ask_stop() const;
  bool is_bg_process_running() const { return is_bg_process_running_.load(); }
  ProcessTaskState current_state() const;
  ProcessTaskState request_state() const;
  std::uint32_t step() const { return step_.load(); }
  float percent_f() const;
  std::uint32_t prev_precent() const { return prev_precent_.load(); }
  std::uint64_t duration_f_process() const;
  void set_arr_step_to_str(std::vector<std::string> names);
  std::uint64_t global_process_duration_frames() const;
  void set_global_process_duration_frames(std::uint64_t frames);
  std::uint64_t global_process_real_nb_frames_process() const;
  void set_global_process_real_nb_frames_process(std::uint64_t frames);
  std::vector<std::string> array_logs() const;

 protected:
  // The task's work, on the worker. It follows this pattern between units of work:
  // before the loop set_duration_process() and start_new_step(0); at the top of each pass
  // R = get_request_state(): 3 -> set_new_state(3) and pause_loop(); 4 or 5 ->
  // set_new_state(4) and leave; then one unit of work, its log lines and
  // update_progress_from_process_frames(); after the loop the summary and, as the last
  // action, set_end_state_with_error().
  virtual void core_process_func();

  // Stores the state and acknowledges the request (which stays 4 after a stop), then
  // queues the state report.
  void set_new_state(ProcessTaskState state);
  ProcessTaskState get_request_state() const;
  // Blocks while the request is "paused"; the clock of the step stops meanwhile. Returns
  // at once on a stop; on a cancel request sets that state; otherwise sets "running" again.
  void pause_loop();
  // The request check between units of work: a pause request blocks in pause_loop(); a
  // cancel sets state 4 and answers true, so the loop leaves.
  bool handle_request_between_units();
  // Inside a catch block of core_process_func(): the console line and the log line of the
  // exception being handled ("memory error", its text, or "unknown error").
  void log_current_process_error();
  void set_duration_process(std::uint64_t frames);
  void start_new_step(std::uint64_t step);
  void end_step();
  void update_progress_from_process_frames(std::uint64_t frames_done);
  void update_progress_from_percent(float percent);
  void add_str_to_log(std::string line);
  void add_str_array_to_log(const std::vector<std::string>& lines);
  // The last action of the worker: the end state (8 with an error, else 7 with warnings,
  // else 6; a cancelled task stays cancelled), then the last log lines and the end progress.
  void set_end_state_with_error(bool error, bool warning);

  std::string get_step_str(std::uint32_t step) const;

 private:
  using Clock = std::chrono::steady_clock;
  struct Reports;

  void DelayAction_StartFunc(std::uint64_t tag) override;
  void run_worker();
  void set_new_step(std::uint64_t step);
  void update_prev_time_step();
  void update_start_time_step();
  double get_elapsed_time_since() const;  // caller holds lock_base_params_
  ProgressTaskInfo ui_info_locked() const;
  void post_state(ProcessTaskState state);
  void act_delay_update_progress();
  void act_delay_update_logs();
  void post_new_logs();
  void act_end_update_progress();

  const std::string uuid_;
  // Shared with the reports queued on the main queue: they look the delegate up when they
  // run, so a report that runs after the delegate or the task went away does nothing.
  const std::shared_ptr<Reports> reports_;

  mutable std::mutex lock_base_params_;
  std::condition_variable request_changed_;  // wakes pause_loop()
  bool ask_stop_ = false;
  ProcessTaskState current_state_ = ProcessTaskState_Initial;
  ProcessTaskState request_state_ = ProcessTaskState_Initial;
  float percent_f_ = 0;
  double prev_steps_elapsed_time_sec_ = 0;
  double prev_elapsed_step_time_sec_ = 0;
  std::optional<Clock::time_point> start_process_date_;
  std::uint64_t duration_f_process_ = 0;
  std::uint64_t global_process_duration_frames_ = 0;
  std::uint64_t global_process_real_nb_frames_process_ = 0;
  std::vector<std::string> array_logs_;
  std::uint64_t last_index_call_logs_ = 0;
  std::vector<std::string> arr_step_to_str_;

  std::atomic<bool> is_bg_process_running_{false};
  std::atomic<std::uint32_t> prev_precent_{0xFFFFFFFFu};
  std::atomic<std::uint32_t> step_{0};

  // Orders the reports: the end sequence and the timers' reports never interleave, and no
  // timer report follows the end report.
  std::mutex report_order_;
  bool reports_closed_ = false;

  DelayAction delay_update_progress_{0.5, 1};
  DelayAction delay_update_logs_{1.0, 2};

  // Lets the worker go when it is still in a read kStopWait after its stop (and the task
  // is its block's own); otherwise waits for it.
  void end_worker();

  // Set at each start: the block holds the task (it is owned through a shared_ptr).
  bool block_owns_task_ = false;
  // Last: joined before the members above go away. Replaced when a stopped block is left
  // to end on its own.
  std::unique_ptr<Worker> worker_ = std::make_unique<Worker>();
};

}  // namespace pelmo::tasks
