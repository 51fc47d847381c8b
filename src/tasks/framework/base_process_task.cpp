/*
 * Runs a subclass's core_process_func() on a worker thread and carries its state, progress and
 * logs to a delegate on the main queue. Control works by request: other threads write
 * request_state_, and the worker applies it when it polls between units of work. lock_base_params_
 * guards the task's data, while report_order_ keeps the queued reports in sequence and is taken
 * first when both are held. A run goes from start_process() to set_end_state_with_error(), which
 * sends the last reports and closes reporting until the next start.
 */
#include "tasks/framework/base_process_task.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <new>
#include <utility>

#include "platform/base/log.h"
#include "platform/base/main_queue.h"
#include "tasks/framework/task_uuid.h"

namespace pelmo::tasks {

// What the queued reports need when they run: the delegate, looked up at that moment, and
// whether the task still reports to the interface.
struct BaseProcessTask::Reports {
  // Separate from the task's own locks because a queued report can run after the task is gone; the
  // shared pointer captured in the report keeps this struct alive.
  mutable std::mutex mutex;
  std::weak_ptr<ProcessTaskMsgSendDelegate> delegate;
  bool ui_rendering = true;

  // Returns a strong reference, so the delegate cannot be destroyed during the call made on it,
  // and the mutex is already free when that call runs.
  std::shared_ptr<ProcessTaskMsgSendDelegate> lock_delegate() const {
    std::lock_guard lock(mutex);
    return delegate.lock();
  }
  bool has_delegate() const { return lock_delegate() != nullptr; }
  bool rendering() const {
    std::lock_guard lock(mutex);
    return ui_rendering;
  }
};

namespace {

void print_stdout_line(const std::string& line) {
  std::printf("%s\n", line.c_str());
  // Without the flush, a program reading the progress through a pipe would get the lines late, in
  // blocks.
  std::fflush(stdout);
}

}  // namespace

BaseProcessTask::BaseProcessTask() : uuid_(new_task_uuid()), reports_(std::make_shared<Reports>()) {
  delay_update_progress_.set_delegateObj(this);
  delay_update_logs_.set_delegateObj(this);
}

// The subclass part is already destroyed here, so a subclass whose worker uses its own members has
// to call stop_process() in its own destructor. The call below then returns at once.
BaseProcessTask::~BaseProcessTask() {
  delay_update_logs_.stop();
  delay_update_progress_.stop();
  stop_process();
  // Destroyed on its own worker, by the block's hold on it going: the worker goes with its
  // thread, which still has to come back from the block.
  if (worker_->is_own_thread()) Worker::let_go(std::exchange(worker_, std::make_unique<Worker>()));
  // The worker may have re-armed a timer before it returned; its call must find nothing.
  delay_update_logs_.set_delegateObj(nullptr);
  delay_update_progress_.set_delegateObj(nullptr);
  delay_update_logs_.stop();
  delay_update_progress_.stop();
}

// --- Control

void BaseProcessTask::start_process() {
  stop_process();
  {
    std::lock_guard lock(report_order_);
    reports_closed_ = false;
  }
  // Set before the worker starts: a very short run could otherwise clear the flag first and have
  // it set again here, leaving an ended task marked as running.
  is_bg_process_running_.store(true);
  set_new_state(ProcessTaskState_Running);
  // The block keeps the task alive, so a stop may leave it in a read that hangs.
  std::shared_ptr<BaseProcessTask> keep = weak_from_this().lock();
  // Null when no shared_ptr owns the task. The block then holds only a raw pointer, and
  // end_worker() has to wait without a limit.
  block_owns_task_ = keep != nullptr;
  worker_->start([this, keep = std::move(keep)](const Worker&) { run_worker(); });
}

void BaseProcessTask::run_worker() {
  // Nothing is thrown out of the worker: a failure the subclass did not catch ends the task
  // with an error, so the interface does not wait for an end that never comes.
  const char* failure = nullptr;
  // Holds a copy of the message, since the exception is gone once its catch block ends.
  std::string what;
  try {
    core_process_func();
  } catch (const std::bad_alloc&) {
    failure = "ERROR : Task ended by lack of memory";
  } catch (const std::exception& e) {
    failure = "ERROR : Task ended by error : ";
    what = e.what();
  } catch (...) {
    failure = "ERROR : Task ended by unknown error";
  }
  if (!failure) return;
  log_line(std::string(failure) + what);
  // A subclass may have ended the task before it threw; its end state is then kept and no second
  // end is sent.
  if (is_bg_process_running_.load()) {
    // Reporting allocates too and can fail again when memory is short. The flag is then cleared
    // anyway, so the task does not look busy for good.
    try {
      add_str_to_log(std::string(failure) + what);
      set_end_state_with_error(true, false);
    } catch (...) {
      is_bg_process_running_.store(false);
    }
  }
}

void BaseProcessTask::stop_process() {
  if (!is_bg_process_running_.load()) return;
  {
    std::lock_guard lock(lock_base_params_);
    // Stays set after the request: later pause, resume and cancel requests are ignored, and a
    // state change by the worker cannot overwrite the stop.
    ask_stop_ = true;
    request_state_ = ProcessTaskState_Cancelled;
  }
  // Wakes a worker waiting in pause_loop(), which would otherwise notice the stop only at its next
  // 0.2 s poll.
  request_changed_.notify_all();
  end_worker();
  is_bg_process_running_.store(false);
  std::lock_guard lock(lock_base_params_);
  current_state_ = ProcessTaskState_Cancelled;
}

// Chooses how long to wait by who keeps the task alive. If the block owns it, the wait is limited
// to kStopWait and the worker may then be abandoned; if not, the task could be destroyed under a
// running worker, so the join has no limit.
void BaseProcessTask::end_worker() {
  if (!block_owns_task_) {
    worker_->join();
    return;
  }
  if (worker_->join_for(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kStopWait))))
    return;
  // Still in a read: nobody hears it any more, and it ends on its own with the task.
  delay_update_logs_.stop();
  delay_update_progress_.stop();
  delay_update_logs_.set_delegateObj(nullptr);
  delay_update_progress_.set_delegateObj(nullptr);
  // Reports already queued share the same Reports object, so they find no delegate either.
  set_delegateTask({});
  // The replacement keeps worker_ non-null for the calls that use it without a check.
  Worker::let_go(std::exchange(worker_, std::make_unique<Worker>()));
}

// Only records the wish: current_state_ changes when the worker reaches
// handle_request_between_units(). The same holds for the other ask_ methods.
void BaseProcessTask::ask_pause_state() {
  {
    std::lock_guard lock(lock_base_params_);
    if (ask_stop_) return;
    request_state_ = ProcessTaskState_Paused;
  }
  request_changed_.notify_all();
}

void BaseProcessTask::ask_progress_state() {
  {
    std::lock_guard lock(lock_base_params_);
    if (ask_stop_) return;
    request_state_ = ProcessTaskState_Running;
  }
  request_changed_.notify_all();
}

void BaseProcessTask::ask_cancel_state() {
  {
    std::lock_guard lock(lock_base_params_);
    if (ask_stop_) return;
    request_state_ = ProcessTaskState_Cancelled;
  }
  request_changed_.notify_all();
}

void BaseProcessTask::ask_cancel_delete_state() {
  {
    std::lock_guard lock(lock_base_params_);
    if (ask_stop_) return;
    request_state_ = ProcessTaskState_CancelledDelete;
  }
  request_changed_.notify_all();
}

// Asks for nothing, so on a paused task it blocks until another thread resumes or cancels it.
void BaseProcessTask::wait_end() {
  worker_->join();
  is_bg_process_running_.store(false);
}

bool BaseProcessTask::is_running() const {
  {
    std::lock_guard lock(lock_base_params_);
    auto active = [](ProcessTaskState s) { return s == ProcessTaskState_Running || s == ProcessTaskState_Paused; };
    // Either state is enough: with a cancel requested but not yet applied, current_state_ is still
    // Running and the answer is true.
    if (active(request_state_) || active(current_state_)) return true;
  }
  if (is_bg_process_running_.load()) log_line("ERREUR : BG process running no pause or progress");
  return false;
}

void BaseProcessTask::set_as_cmd_rendering() {
  std::lock_guard lock(reports_->mutex);
  reports_->ui_rendering = false;
}

void BaseProcessTask::core_process_func() { log_line("Warning : process from parent obj"); }

// --- State

void BaseProcessTask::set_new_state(ProcessTaskState state) {
  {
    std::lock_guard lock(lock_base_params_);
    current_state_ = state;
    // While a stop is under way the request must stay Cancelled. Copying the new state here would
    // erase the stop before the worker polls it.
    request_state_ = ask_stop_ ? ProcessTaskState_Cancelled : state;
  }
  // Taken only after lock_base_params_ is released. The reporting code locks in the order
  // report_order_, then lock_base_params_, and the reverse nesting could deadlock.
  std::lock_guard order(report_order_);
  post_state(state);
}

void BaseProcessTask::post_state(ProcessTaskState state) {
  if (!reports_->has_delegate()) return;
  // Captures copies and the shared Reports, never the task itself, so the call can run after the
  // task is destroyed.
  post_to_main([reports = reports_, state, sender = uuid_] {
    if (auto delegate = reports->lock_delegate()) delegate->processTask_update_state(state, sender);
  });
}

ProcessTaskState BaseProcessTask::get_request_state() const {
  std::lock_guard lock(lock_base_params_);
  return request_state_;
}

void BaseProcessTask::pause_loop() {
  // Banks the time run so far and stops the clock, which restarts only on resume: 10 s of work, a
  // 60 s pause and 5 s more count as 15 s.
  update_prev_time_step();
  ProcessTaskState request;
  {
    std::unique_lock lock(lock_base_params_);
    // Polls every 0.2 s, and wakes at once when the request changes.
    for (;;) {
      request_changed_.wait_for(lock, std::chrono::milliseconds(200),
                                [&] { return ask_stop_ || request_state_ != ProcessTaskState_Paused; });
      // No state change is needed here: the request is already Cancelled, and the worker finds it
      // at its next poll.
      if (ask_stop_) return;
      if (request_state_ != ProcessTaskState_Paused) break;
    }
    request = request_state_;
  }
  if (request == ProcessTaskState_Cancelled || request == ProcessTaskState_CancelledDelete) {
    set_new_state(request);
    return;
  }
  set_new_state(ProcessTaskState_Running);
  update_start_time_step();
}

// --- Steps and time

void BaseProcessTask::set_duration_process(std::uint64_t frames) {
  std::lock_guard lock(lock_base_params_);
  duration_f_process_ = frames;
}

void BaseProcessTask::set_new_step(std::uint64_t step) {
  step_.store(static_cast<std::uint32_t>(step));
  if (!ui_rendering()) {
    print_stdout_line("INFO : Start step : " + get_step_str(static_cast<std::uint32_t>(step)));
    print_stdout_line("PROGRESS : 0 %");
    prev_precent_.store(0);
  }
  delay_update_progress_.start();
}

// Unlike set_new_step(), which changes the step number and triggers a report, this also restarts
// the clock and clears the percentage and the step's saved time.
void BaseProcessTask::start_new_step(std::uint64_t step) {
  set_new_step(step);
  update_start_time_step();
  std::lock_guard lock(lock_base_params_);
  percent_f_ = 0;
  prev_elapsed_step_time_sec_ = 0;
}

// Can be called twice in a row: the first call clears both the saved time and the start date, so
// the second adds 0. set_end_state_with_error() relies on this when the subclass has already ended
// its step.
void BaseProcessTask::end_step() {
  std::lock_guard lock(lock_base_params_);
  // The whole step counts, the time before its pauses included.
  prev_steps_elapsed_time_sec_ += prev_elapsed_step_time_sec_ + get_elapsed_time_since();
  prev_elapsed_step_time_sec_ = 0;
  start_process_date_.reset();
}

void BaseProcessTask::update_prev_time_step() {
  std::lock_guard lock(lock_base_params_);
  prev_elapsed_step_time_sec_ += get_elapsed_time_since();
  start_process_date_.reset();
}

void BaseProcessTask::update_start_time_step() {
  std::lock_guard lock(lock_base_params_);
  start_process_date_ = Clock::now();
}

// The caller holds lock_base_params_. Returns 0 when the clock is stopped, so callers can add the
// result without checking for a pause.
double BaseProcessTask::get_elapsed_time_since() const {
  if (!start_process_date_) return 0;
  double seconds = std::chrono::duration<double>(Clock::now() - *start_process_date_).count();
  return seconds > 0 ? seconds : 0;
}

std::string BaseProcessTask::get_step_str(std::uint32_t step) const {
  {
    std::lock_guard lock(lock_base_params_);
    if (step < arr_step_to_str_.size()) return arr_step_to_str_[step];
  }
  // Logged after the lock is released. An unnamed step 3 is shown as "Step 3".
  log_line("Unknown step : " + std::to_string(step));
  return "Step " + std::to_string(step);
}

// --- Progress

void BaseProcessTask::update_progress_from_process_frames(std::uint64_t frames_done) {
  std::uint64_t duration;
  {
    std::lock_guard lock(lock_base_params_);
    duration = duration_f_process_;
  }
  // A duration of 0 would make the division below meaningless, so the update is dropped.
  if (duration == 0) {
    log_line("Error: update progress without frame duration");
    return;
  }
  if (frames_done == 0) {
    update_progress_from_percent(0);
    return;
  }
  // The value passed on is a fraction, not a percentage: 250 frames of 1000 give 0.25, printed as
  // "25 %" in command-line mode.
  update_progress_from_percent(static_cast<float>(frames_done) / static_cast<float>(duration));
}

void BaseProcessTask::update_progress_from_percent(float percent) {
  if (!ui_rendering()) {
    long rounded = std::lround(percent * 100.0f);
    // 100 is kept for set_end_state_with_error(): 0.996 rounds to 100 and is printed as 99.
    if (rounded > 99) rounded = 99;
    if (rounded < 0) rounded = 0;
    const auto q = static_cast<std::uint32_t>(rounded);
    // The exchange prints a value only when it differs from the last one, so many frames within
    // the same percent give one line.
    if (prev_precent_.exchange(q) != q) print_stdout_line("PROGRESS : " + std::to_string(q) + " %");
    return;
  }
  {
    std::lock_guard lock(lock_base_params_);
    percent_f_ = percent;
  }
  delay_update_progress_.start();
}

// The caller holds lock_base_params_, so step time, percentage and state belong to the same
// moment. The stretch since the last clock start is added only in the Running state.
ProgressTaskInfo BaseProcessTask::ui_info_locked() const {
  const double step_time =
      prev_elapsed_step_time_sec_ + (current_state_ == ProcessTaskState_Running ? get_elapsed_time_since() : 0);
  ProgressTaskInfo info;
  info.set_step(step_.load());
  info.set_percent(percent_f_);
  info.set_time_str_from_elapsed(step_time, percent_f_, static_cast<float>(prev_steps_elapsed_time_sec_));
  info.set_fps_render_from_duration(duration_f_process_, percent_f_, step_time);
  return info;
}

ProgressTaskInfo BaseProcessTask::get_ui_info() const {
  std::lock_guard lock(lock_base_params_);
  return ui_info_locked();
}

ProgressTaskInfo BaseProcessTask::get_end_ui_info() const {
  std::lock_guard lock(lock_base_params_);
  const std::uint64_t d = global_process_duration_frames_;
  const std::uint64_t r = global_process_real_nb_frames_process_;
  const double t = prev_steps_elapsed_time_sec_;
  // The totals are used only if a global duration was set and some step time was recorded;
  // otherwise the ordinary step figures are returned.
  if (d != 0 && t != 0) {
    ProgressTaskInfo info;
    info.set_end_values_from_total_dur(d, r, t);
    return info;
  }
  return ui_info_locked();
}

void BaseProcessTask::DelayAction_StartFunc(std::uint64_t tag) {
  if (tag == 1) act_delay_update_progress();
  else if (tag == 2) act_delay_update_logs();
  else log_line("Unknown delay action tag : " + std::to_string(tag));
}

void BaseProcessTask::act_delay_update_progress() {
  // Held through the check and the post, so a late timer call cannot queue progress after the
  // final report.
  std::lock_guard order(report_order_);
  if (reports_closed_ || !reports_->has_delegate()) return;
  post_to_main([reports = reports_, info = get_ui_info(), sender = uuid_] {
    if (auto delegate = reports->lock_delegate()) delegate->processTask_update_progress(info, sender);
  });
}

// --- Logs

void BaseProcessTask::add_str_to_log(std::string line) {
  {
    std::lock_guard lock(lock_base_params_);
    array_logs_.push_back(std::move(line));
  }
  delay_update_logs_.start();
}

void BaseProcessTask::add_str_array_to_log(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  {
    std::lock_guard lock(lock_base_params_);
    array_logs_.insert(array_logs_.end(), lines.begin(), lines.end());
  }
  delay_update_logs_.start();
}

// Consumes what it returns: with 5 lines stored and 3 already handed out, it gives the last 2 and
// moves the index to 5. A second call gives an empty list.
std::vector<std::string> BaseProcessTask::get_last_log_line() {
  std::lock_guard lock(lock_base_params_);
  std::vector<std::string> lines;
  if (last_index_call_logs_ < array_logs_.size()) {
    lines.assign(array_logs_.begin() + static_cast<std::ptrdiff_t>(last_index_call_logs_), array_logs_.end());
  }
  last_index_call_logs_ = array_logs_.size();
  return lines;
}

// Leaves the reporting index alone, so reading logs this way does not take lines away from the
// delegate.
std::vector<std::string> BaseProcessTask::get_log_line_from(std::uint64_t index) const {
  std::lock_guard lock(lock_base_params_);
  if (index >= array_logs_.size()) return {};
  return {array_logs_.begin() + static_cast<std::ptrdiff_t>(index), array_logs_.end()};
}

void BaseProcessTask::act_delay_update_logs() {
  std::lock_guard order(report_order_);
  if (reports_closed_) return;
  post_new_logs();
}

void BaseProcessTask::post_new_logs() {
  // Checked before the lines are taken: with no delegate they stay pending and go out with a later
  // report.
  if (!reports_->has_delegate()) return;
  std::vector<std::string> lines = get_last_log_line();
  if (lines.empty()) return;
  post_to_main([reports = reports_, lines = std::move(lines), sender = uuid_] {
    if (auto delegate = reports->lock_delegate()) delegate->processTask_have_new_logs(lines, sender);
  });
}

void BaseProcessTask::act_end_update_progress() {
  if (!reports_->has_delegate()) return;
  post_to_main([reports = reports_, info = get_end_ui_info(), sender = uuid_] {
    // Tested when the report runs, not when it is queued, so a switch to command-line mode in
    // between still suppresses it.
    if (!reports->rendering()) return;
    if (auto delegate = reports->lock_delegate()) delegate->processTask_update_progress(info, sender);
  });
}

// --- End

void BaseProcessTask::set_end_state_with_error(bool error, bool warning) {
  end_step();
  // Pending timer reports are dropped without loss, because the remaining logs and the final
  // progress are posted directly below.
  delay_update_logs_.stop();
  delay_update_progress_.stop();

  ProcessTaskState state;
  {
    std::lock_guard lock(lock_base_params_);
    state = current_state_;
  }
  std::optional<ProcessTaskState> end_state;
  // Only a running task gets a new end state. A cancelled one keeps its state but still sends its
  // last logs and progress.
  if (state == ProcessTaskState_Running) {
    if (error) {
      end_state = ProcessTaskState_EndedError;
    } else {
      std::lock_guard lock(lock_base_params_);
      // A run without error counts as having processed every frame, which the final figures posted
      // below use.
      global_process_real_nb_frames_process_ = global_process_duration_frames_;
      end_state = warning ? ProcessTaskState_EndedWarning : ProcessTaskState_Ended;
    }
  } else if (state != ProcessTaskState_Cancelled && state != ProcessTaskState_CancelledDelete) {
    log_line("ERROR : Invalid end state : " + std::to_string(state));
  }

  {
    // One hold covers the state, the logs, the progress and the closing, so they are queued in
    // that order with no timer report between them. A timer call waiting for this lock then finds
    // reporting closed.
    std::lock_guard order(report_order_);
    if (end_state) {
      {
        std::lock_guard lock(lock_base_params_);
        current_state_ = *end_state;
        request_state_ = ask_stop_ ? ProcessTaskState_Cancelled : *end_state;
      }
      post_state(*end_state);
    }
    post_new_logs();
    act_end_update_progress();
    reports_closed_ = true;
  }

  if (!ui_rendering()) {
    print_stdout_line("PROGRESS : 100 %");
    prev_precent_.store(100);
  }
  // Comes last because stop_process() returns at once when this is false and would not wait for
  // any work placed after it.
  is_bg_process_running_.store(false);
}

// --- Properties

void BaseProcessTask::set_delegateTask(std::weak_ptr<ProcessTaskMsgSendDelegate> delegate) {
  std::lock_guard lock(reports_->mutex);
  // Applies to reports already queued as well, since they look the delegate up when they run.
  reports_->delegate = std::move(delegate);
}

std::weak_ptr<ProcessTaskMsgSendDelegate> BaseProcessTask::delegateTask() const {
  std::lock_guard lock(reports_->mutex);
  return reports_->delegate;
}

bool BaseProcessTask::ui_rendering() const { return reports_->rendering(); }

bool BaseProcessTask::ask_stop() const {
  std::lock_guard lock(lock_base_params_);
  return ask_stop_;
}

ProcessTaskState BaseProcessTask::current_state() const {
  std::lock_guard lock(lock_base_params_);
  return current_state_;
}

ProcessTaskState BaseProcessTask::request_state() const { return get_request_state(); }

float BaseProcessTask::percent_f() const {
  std::lock_guard lock(lock_base_params_);
  return percent_f_;
}

std::uint64_t BaseProcessTask::duration_f_process() const {
  std::lock_guard lock(lock_base_params_);
  return duration_f_process_;
}

void BaseProcessTask::set_arr_step_to_str(std::vector<std::string> names) {
  std::lock_guard lock(lock_base_params_);
  arr_step_to_str_ = std::move(names);
}

std::uint64_t BaseProcessTask::global_process_duration_frames() const {
  std::lock_guard lock(lock_base_params_);
  return global_process_duration_frames_;
}

void BaseProcessTask::set_global_process_duration_frames(std::uint64_t frames) {
  std::lock_guard lock(lock_base_params_);
  global_process_duration_frames_ = frames;
}

std::uint64_t BaseProcessTask::global_process_real_nb_frames_process() const {
  std::lock_guard lock(lock_base_params_);
  return global_process_real_nb_frames_process_;
}

void BaseProcessTask::set_global_process_real_nb_frames_process(std::uint64_t frames) {
  std::lock_guard lock(lock_base_params_);
  global_process_real_nb_frames_process_ = frames;
}

std::vector<std::string> BaseProcessTask::array_logs() const {
  std::lock_guard lock(lock_base_params_);
  return array_logs_;
}

// For the worker, between two units of work; true means the caller should stop. A pause blocks
// inside this call and then returns false even if it ended by a cancel, which the next call picks
// up from the request.
bool BaseProcessTask::handle_request_between_units() {
  const ProcessTaskState request = get_request_state();
  if (request == ProcessTaskState_Paused) {
    set_new_state(ProcessTaskState_Paused);
    pause_loop();
  } else if (request == ProcessTaskState_Cancelled || request == ProcessTaskState_CancelledDelete) {
    set_new_state(ProcessTaskState_Cancelled);
    return true;
  }
  return false;
}

void BaseProcessTask::log_current_process_error() {
  try {
    // Rethrows the exception being handled so that its type can be sorted here. Call this only
    // from a catch block: with no active exception, a bare throw ends the program.
    throw;
  } catch (const std::bad_alloc&) {
    std::printf("ERREUR : process file : memory error\n");
    add_str_to_log("ERREUR : Fail to process, memory error");
  } catch (const std::exception& e) {
    std::printf("ERREUR : process file : %s\n", e.what());
    add_str_to_log(std::string("ERREUR : Fail to process : ") + e.what());
  } catch (...) {
    std::printf("ERREUR : process file : unknown error\n");
    add_str_to_log("ERREUR : Fail to process, unknown error");
  }
}

}  // namespace pelmo::tasks
