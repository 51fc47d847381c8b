/*
 * Follows a background task through start, pause, cancel, stop and end, and checks what its
 * delegate hears and in which order. GatedTask makes one pass per frame and only as many as the
 * test allows, so a test can hold the worker at a known point before it sends a request. The
 * worker's reports travel through the main queue: a recorder hears nothing until the test pumps or
 * drains that queue. Tests therefore wait for the worker first and drain second, and then compare
 * the recorded events. Tests about ownership or hanging reads build task and recorder by hand in
 * place of Fixture.
 */
#include "tasks/framework/base_process_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "fixtures/hanging_pipe.h"
#include "main_queue_pump.h"
#include "task_test_support.h"

namespace pelmo::tasks {
namespace {

using testing::GatedTask;
using testing::pump_for;
using testing::pump_until;
using testing::seconds_since;
using testing::TaskEvent;
using testing::TaskRecorder;
using Clock = std::chrono::steady_clock;
using States = std::vector<ProcessTaskState>;

// A task with its recorder already connected. Members are built in the order of their declaration,
// before the constructor body runs, and destroyed in reverse, so the recorder exists for as long
// as the task does.
struct Fixture {
  explicit Fixture(std::uint64_t frames) : task(frames) {
    // Clears reports left by an earlier test, so that the queue holds nothing but this task's own.
    drain_main_queue();
    task.set_delegateTask(recorder);
  }
  // Waits until the worker has ended, then delivers what it queued.
  void finish() {
    // A fatal assertion in a helper leaves this function and not the test, so after a timeout the
    // caller still goes on to its own checks.
    ASSERT_TRUE(pump_until([&] { return !task.is_bg_process_running(); }));
    // The order matters: a drain before the worker has returned could miss reports that it queues
    // afterwards.
    task.wait_end();
    drain_main_queue();
  }
  // Gives false when the state does not come in time, so callers wrap it in ASSERT_TRUE. The queue
  // is pumped meanwhile, so the delegate hears reports during the wait.
  bool reach_state(ProcessTaskState state) {
    return pump_until([&] { return task.current_state() == state; });
  }
  std::shared_ptr<TaskRecorder> recorder = std::make_shared<TaskRecorder>();
  GatedTask task;
};

// The last three reports of a task that ended: its state, its last log lines, its progress.
void expect_end_order(const TaskRecorder& recorder, ProcessTaskState end_state) {
  const auto& e = recorder.events;
  // Keeps the unsigned index arithmetic below from wrapping when fewer than three events were
  // recorded.
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e[e.size() - 3].kind, TaskEvent::kState);
  EXPECT_EQ(e[e.size() - 3].state, end_state);
  EXPECT_EQ(e[e.size() - 2].kind, TaskEvent::kLogs);
  EXPECT_EQ(e[e.size() - 1].kind, TaskEvent::kProgress);
}

// All four combinations of the two flags. With both set the error decides, so a warning cannot
// hide it.
TEST(BaseProcessTask, EndStatesFollowTheErrorAndWarningFlags) {
  const struct {
    bool error, warning;
    ProcessTaskState end;
  } cases[] = {{false, false, ProcessTaskState_Ended},
               {false, true, ProcessTaskState_EndedWarning},
               {true, false, ProcessTaskState_EndedError},
               {true, true, ProcessTaskState_EndedError}};
  for (const auto& c : cases) {
    Fixture f(5);
    f.task.end_error = c.error;
    f.task.end_warning = c.warning;
    // All passes are allowed before the start, so the worker runs through its 5 frames without
    // waiting for the test.
    f.task.allow_all();
    f.task.start_process();
    f.finish();
    EXPECT_EQ(f.recorder->states(), (States{ProcessTaskState_Running, c.end}));
    expect_end_order(*f.recorder, c.end);
    EXPECT_EQ(f.task.current_state(), c.end);
    EXPECT_EQ(f.recorder->all_lines(),
              (std::vector<std::string>{"frame 1", "frame 2", "frame 3", "frame 4", "frame 5"}));
    EXPECT_TRUE(f.recorder->all_on_main);
    // Each report carries the identifier of its task, which lets a delegate that serves several
    // tasks tell them apart.
    for (const auto& e : f.recorder->events) EXPECT_EQ(e.sender, f.task.uuid());
    // The end report: the last percentage, the whole elapsed time, "-" and no rate.
    const ProgressTaskInfo& end = f.recorder->events.back().info;
    EXPECT_EQ(end.percent(), 100u);
    EXPECT_EQ(end.str_remain_time(), "-");
    EXPECT_EQ(end.str_fps_render(), "");
    EXPECT_FALSE(f.task.is_running());
  }
}

// The state changes within start_process itself, while the report about it waits in the queue. No
// pass is allowed before the drain, so the worker is held at its first frame and the end cannot
// get mixed into these checks.
TEST(BaseProcessTask, RunningIsHeardOnALaterTurnOfTheMainQueue) {
  Fixture f(3);
  f.task.start_process();
  EXPECT_EQ(f.task.current_state(), ProcessTaskState_Running);
  EXPECT_TRUE(f.task.is_running());
  EXPECT_TRUE(f.recorder->events.empty());
  drain_main_queue();
  ASSERT_FALSE(f.recorder->events.empty());
  EXPECT_EQ(f.recorder->events.front().kind, TaskEvent::kState);
  EXPECT_EQ(f.recorder->events.front().state, ProcessTaskState_Running);
  f.task.allow_all();
  f.finish();
}

TEST(BaseProcessTask, PauseAndResume) {
  Fixture f(4);
  f.task.allow(1);
  f.task.start_process();
  // Waiting for the first pass makes sure that the pause is asked from a worker in the middle of
  // its loop and not from one that has yet to begin.
  ASSERT_TRUE(pump_until([&] { return f.task.passes_done() == 1; }));
  f.task.ask_pause_state();
  ASSERT_TRUE(f.reach_state(ProcessTaskState_Paused));
  // A paused task still counts as running; a caller that wants to know whether work is going on
  // has to look at the state.
  EXPECT_TRUE(f.task.is_running());
  // The three passes are available from here on, so an unchanged count after 0.3 s is due to the
  // pause and not to the gate. After the resume they are used up: 1 + 3 = 4, the whole task.
  f.task.allow(3);  // a paused task does no work
  pump_for(0.3);
  EXPECT_EQ(f.task.passes_done(), 1);
  f.task.ask_progress_state();
  f.finish();
  EXPECT_EQ(f.recorder->states(), (States{ProcessTaskState_Running, ProcessTaskState_Paused,
                                          ProcessTaskState_Running, ProcessTaskState_Ended}));
  EXPECT_EQ(f.task.passes_done(), 4);
}

TEST(BaseProcessTask, CancelWhileRunningKeepsTheCancelledStateAndStillDeliversTheEnd) {
  // Both requests lead to the same reported state: CancelledDelete can be asked for, but the task
  // ends in Cancelled.
  for (ProcessTaskState request : {ProcessTaskState_Cancelled, ProcessTaskState_CancelledDelete}) {
    Fixture f(10);
    f.task.allow(2);
    f.task.start_process();
    ASSERT_TRUE(pump_until([&] { return f.task.passes_done() == 2; }));
    if (request == ProcessTaskState_Cancelled) f.task.ask_cancel_state();
    else f.task.ask_cancel_delete_state();
    f.finish();
    EXPECT_EQ(f.recorder->states(), (States{ProcessTaskState_Running, ProcessTaskState_Cancelled}));
    EXPECT_EQ(f.task.current_state(), ProcessTaskState_Cancelled);
    EXPECT_EQ(f.recorder->all_lines(), (std::vector<std::string>{"frame 1", "frame 2"}));
    ASSERT_GE(f.recorder->events.size(), 2u);
    EXPECT_EQ(f.recorder->events.back().kind, TaskEvent::kProgress);
    // 2 of 10 passes were done. The end report after a cancel keeps the progress that was reached
    // and does not jump to 100.
    EXPECT_EQ(f.recorder->events.back().info.percent(), 20u);
  }
}

TEST(BaseProcessTask, CancelWhilePausedLeavesThePauseThenTheLoop) {
  Fixture f(10);
  f.task.allow(1);
  f.task.start_process();
  ASSERT_TRUE(pump_until([&] { return f.task.passes_done() == 1; }));
  f.task.ask_pause_state();
  ASSERT_TRUE(f.reach_state(ProcessTaskState_Paused));
  f.task.ask_cancel_state();
  f.finish();
  // Cancelled is heard twice, once when the pause is left and once at the end of the task. A
  // delegate has to cope with the repeat.
  EXPECT_EQ(f.recorder->states(), (States{ProcessTaskState_Running, ProcessTaskState_Paused,
                                          ProcessTaskState_Cancelled, ProcessTaskState_Cancelled}));
  EXPECT_EQ(f.task.passes_done(), 1);
  EXPECT_EQ(f.recorder->events.back().kind, TaskEvent::kProgress);
}

TEST(BaseProcessTask, StopProcessBlocksUntilTheWorkerEndedAndIsIdempotent) {
  // A paused worker is waiting and not working, so the stop has to wake it as well, or it would
  // block here for good.
  for (bool paused : {false, true}) {
    Fixture f(10);
    f.task.allow(1);
    f.task.start_process();
    ASSERT_TRUE(pump_until([&] { return f.task.passes_done() == 1; }));
    if (paused) {
      f.task.ask_pause_state();
      ASSERT_TRUE(f.reach_state(ProcessTaskState_Paused));
    }
    f.task.stop_process();
    // Nothing was pumped since the call, so the worker's end was awaited inside stop_process.
    EXPECT_FALSE(f.task.is_bg_process_running());
    EXPECT_TRUE(f.task.ask_stop());
    EXPECT_EQ(f.task.current_state(), ProcessTaskState_Cancelled);
    EXPECT_EQ(f.task.request_state(), ProcessTaskState_Cancelled);
    // The worker has returned: what it queued is all there is.
    drain_main_queue();
    // The number of events once everything queued has been delivered. The second stop and the
    // later requests must neither add to it nor change the request from Cancelled.
    const std::size_t heard = f.recorder->events.size();
    EXPECT_EQ(f.recorder->events.back().kind, TaskEvent::kProgress);
    f.task.stop_process();
    f.task.ask_progress_state();
    f.task.ask_pause_state();
    EXPECT_EQ(f.task.request_state(), ProcessTaskState_Cancelled);
    EXPECT_FALSE(f.task.is_running());
    pump_for(0.05);
    EXPECT_EQ(f.recorder->events.size(), heard);
  }
}

// A task owned through a shared_ptr whose worker is in a read that hangs (a share whose link
// stopped): the stop answers without waiting for the read, and leaves the task cancelled; the
// task lives on with its worker, unheard, and goes once the read has returned.
TEST(BaseProcessTask, AStopLeavesATaskInAHangingReadToEndOnItsOwnUnheard) {
  drain_main_queue();
  // The worker uses this pipe by reference, so it has to outlive the worker. It does, because the
  // test waits for the task to expire before it returns.
  pelmo::testing::HangingPipe read;
  auto recorder = std::make_shared<TaskRecorder>();
  auto task = std::make_shared<GatedTask>(1);
  task->set_delegateTask(recorder);
  task->body = [&read](GatedTask& t) {
    t.add_str_to_log("before the read");
    read.read();
    t.add_str_to_log("what the read brought");
    t.update_progress_from_percent(1);
    t.set_end_state_with_error(false, false);
  };
  task->start_process();
  // The stop must meet a worker that is already inside the read; a stop before that would end the
  // task in the ordinary way.
  ASSERT_TRUE(pump_until([&] { return read.reading(); }));
  task->stop_process();
  EXPECT_FALSE(read.timed_out()) << "the stop waited for the read";
  EXPECT_FALSE(task->is_bg_process_running());
  EXPECT_EQ(task->current_state(), ProcessTaskState_Cancelled);
  std::weak_ptr<GatedTask> alive = task;
  // Drops the test's own reference. The task still exists after this, so something on the worker's
  // side must be holding it until the read returns.
  task.reset();
  EXPECT_FALSE(alive.expired()) << "the task went while its worker still reads";
  drain_main_queue();
  // Counted after a drain, so that reports from before the stop are included and any increase
  // later on comes from the released worker.
  const std::size_t heard = recorder->events.size();
  read.release();
  ASSERT_TRUE(pump_until([&] { return alive.expired(); }));
  pump_for(1.2);  // a batch of log lines would come within a second
  EXPECT_EQ(recorder->events.size(), heard) << "the delegate heard the task after its stop";
}

TEST(BaseProcessTask, StopProcessAfterTheEndChangesNothing) {
  Fixture f(2);
  f.task.allow_all();
  f.task.start_process();
  f.finish();
  f.task.stop_process();
  // A stop that comes after a normal end must not rewrite the result as Cancelled, nor leave a
  // stop request behind.
  EXPECT_EQ(f.task.current_state(), ProcessTaskState_Ended);
  EXPECT_FALSE(f.task.ask_stop());
}

TEST(BaseProcessTask, AStoppedTaskStartedAgainIsCancelledAtOnce) {
  Fixture f(10);
  f.task.allow(1);
  f.task.start_process();
  ASSERT_TRUE(pump_until([&] { return f.task.passes_done() == 1; }));
  f.task.stop_process();
  // All passes are open for the second start, so the count staying at 1 shows that the old stop
  // request holds the worker back and not the gate. A stopped task cannot be reused; a new run
  // needs a new task.
  f.task.allow_all();
  f.task.start_process();
  f.finish();
  EXPECT_EQ(f.task.current_state(), ProcessTaskState_Cancelled);
  EXPECT_EQ(f.task.passes_done(), 1);
}

TEST(BaseProcessTask, AnExceptionInTheWorkEndsTheTaskWithAnError) {
  Fixture f(1);
  // The exception has to be caught within the task: one that leaves a thread's function ends the
  // whole program. Its text is appended to the error line in the log.
  f.task.body = [](GatedTask&) { throw std::runtime_error("disk gone"); };
  f.task.start_process();
  f.finish();
  EXPECT_EQ(f.task.current_state(), ProcessTaskState_EndedError);
  EXPECT_EQ(f.recorder->states().back(), ProcessTaskState_EndedError);
  EXPECT_EQ(f.recorder->all_lines(), std::vector<std::string>{"ERROR : Task ended by error : disk gone"});
}

// The body puts the task into Paused by itself and then ends. The end keeps that state but still
// hands over the remaining log line and the progress, so the delegate is not left waiting.
TEST(BaseProcessTask, EndingFromAnUnexpectedStateKeepsItAndStillDelivers) {
  Fixture f(1);
  f.task.body = [](GatedTask& t) {
    t.set_new_state(ProcessTaskState_Paused);
    t.add_str_to_log("late line");
    t.set_end_state_with_error(false, false);
  };
  f.task.start_process();
  f.finish();
  EXPECT_EQ(f.task.current_state(), ProcessTaskState_Paused);
  expect_end_order(*f.recorder, ProcessTaskState_Paused);
}

// The first line starts a delay of one second and later lines join it: "a" at 0 s and "b" at 0.3 s
// arrive together at 1 s or later. Lines added after that batch do not wait for another second if
// the task ends first.
TEST(BaseProcessTask, LogLinesAreCoalescedIntoOneBatchPerSecond) {
  Fixture f(1);
  std::atomic<bool> release{false};
  Clock::time_point first_line;
  f.task.body = [&](GatedTask& t) {
    t.set_duration_process(1);
    t.start_new_step(0);
    first_line = Clock::now();
    t.add_str_to_log("a");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    t.add_str_to_log("b");
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.add_str_array_to_log({"c", "d"});  // after the last batch: delivered right after the end state
    t.add_str_array_to_log({});
    t.set_end_state_with_error(false, false);
  };
  f.task.start_process();
  ASSERT_TRUE(pump_until([&] { return !f.recorder->of(TaskEvent::kLogs).empty(); }));
  const auto batches = f.recorder->of(TaskEvent::kLogs);
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_EQ(batches[0]->lines, (std::vector<std::string>{"a", "b"}));
  const double delay = std::chrono::duration<double>(batches[0]->at - first_line).count();
  EXPECT_GE(delay, 1.0);
  EXPECT_LT(delay, 2.5);
  release = true;
  f.finish();
  EXPECT_EQ(f.recorder->all_lines(), (std::vector<std::string>{"a", "b", "c", "d"}));
  const auto after = f.recorder->of(TaskEvent::kLogs);
  // Two batches in all: the empty array added by the body gives no batch of its own.
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1]->lines, (std::vector<std::string>{"c", "d"}));
  expect_end_order(*f.recorder, ProcessTaskState_Ended);
  // The argument is the index of the first line wanted: with four lines, 2 gives the last two, and
  // 9 lies past the end and gives an empty list.
  EXPECT_EQ(f.task.get_log_line_from(2), (std::vector<std::string>{"c", "d"}));
  EXPECT_TRUE(f.task.get_log_line_from(9).empty());
}

TEST(BaseProcessTask, ProgressReportsComeAtMostTwicePerSecondWithTheNewestValue) {
  Fixture f(1000);
  std::atomic<bool> release{false};
  f.task.body = [&](GatedTask& t) {
    t.set_duration_process(1000);
    t.start_new_step(0);
    const auto start = Clock::now();
    std::uint64_t done = 0;
    // An update about every half millisecond for 1.3 s, far more often than reports may be sent,
    // so nearly all of them have to be merged.
    while (seconds_since(start) < 1.3) {
      // Capped at 999 of 1000, so that 100 % can come from the single update after the loop and
      // from nowhere else. Seeing it reported proves that the newest value was not dropped.
      done = std::min<std::uint64_t>(done + 1, 999);
      t.update_progress_from_process_frames(done);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    t.update_progress_from_process_frames(1000);
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.set_end_state_with_error(false, false);
  };
  f.task.start_process();
  pump_for(2.3);  // the report with 100 % is due at about 1.5 s
  const auto reports = f.recorder->of(TaskEvent::kProgress);
  ASSERT_GE(reports.size(), 2u);
  // At two reports per second, 2.3 s leave room for four at most.
  ASSERT_LE(reports.size(), 4u);
  for (std::size_t i = 1; i < reports.size(); ++i) {
    // The interval is half a second; 0.45 allows for a little jitter in the delivery times.
    EXPECT_GE(std::chrono::duration<double>(reports[i]->at - reports[i - 1]->at).count(), 0.45);
    EXPECT_GE(reports[i]->info.percent(), reports[i - 1]->info.percent());
  }
  EXPECT_EQ(reports.back()->info.percent(), 100u);
  release = true;
  f.finish();
}

// The clock of a step stops while the task is paused; the time before the pause still
// counts in the end report's elapsed time.
TEST(BaseProcessTask, ElapsedTimeCountsWorkOnBothSidesOfAPauseButNotThePause) {
  Fixture f(2);
  // Each pass takes at least 0.4 s, so the two passes add up to 0.8 s. With the pause of 1 s
  // included the result would be at least 1.8 s, above the limit of 1.6 checked below.
  f.task.after_pass = [](GatedTask&, std::uint64_t) { std::this_thread::sleep_for(std::chrono::milliseconds(400)); };
  f.task.allow(1);
  f.task.start_process();
  ASSERT_TRUE(pump_until([&] { return f.task.passes_done() == 1; }));
  f.task.ask_pause_state();
  ASSERT_TRUE(f.reach_state(ProcessTaskState_Paused));
  pump_for(1.0);
  f.task.allow(1);
  f.task.ask_progress_state();
  f.finish();
  const ProgressTaskInfo& end = f.recorder->events.back().info;
  EXPECT_GE(end.elapsed_time(), 0.8);
  EXPECT_LT(end.elapsed_time(), 1.6);
  EXPECT_EQ(end.percent(), 100u);
}

TEST(BaseProcessTask, ReportsQueuedForADelegateOrATaskThatWentAwayDoNothing) {
  drain_main_queue();
  auto recorder = std::make_shared<TaskRecorder>();
  std::weak_ptr<TaskRecorder> weak = recorder;
  {
    GatedTask task(3);
    task.set_delegateTask(recorder);
    task.allow_all();
    task.start_process();
    // Waits for the worker without pumping, so its reports are still in the queue when the
    // delegate or the task goes away.
    task.wait_end();
    recorder.reset();  // the dialog closed before the reports ran
  }
  // The undelivered reports are still queued at this point, so they do not keep the delegate
  // alive.
  EXPECT_TRUE(weak.expired());
  drain_main_queue();  // nothing to call, nothing touched

  // The opposite case: the delegate stays and the task goes. The reports must carry their own
  // data, as there is no task left to ask.
  auto kept = std::make_shared<TaskRecorder>();
  {
    GatedTask task(3);
    task.set_delegateTask(kept);
    task.allow_all();
    task.start_process();
    task.wait_end();
  }  // the task is gone; its queued reports still reach the delegate
  drain_main_queue();
  EXPECT_EQ(kept->states().back(), ProcessTaskState_Ended);
}

TEST(BaseProcessTask, ProgressByFramesNeedsADuration) {
  Fixture f(1);
  f.task.body = [](GatedTask& t) {
    t.start_new_step(0);
    t.update_progress_from_percent(0.5f);
    t.update_progress_from_process_frames(10);  // no duration: refused
    t.set_end_state_with_error(false, false);
  };
  f.task.start_process();
  f.finish();
  // The refused call leaves the 0.5 set before it untouched, and a normal end does not raise it
  // either: the end report says 50.
  EXPECT_FLOAT_EQ(f.task.percent_f(), 0.5f);
  EXPECT_EQ(f.recorder->events.back().info.percent(), 50u);
}

TEST(BaseProcessTask, ConsoleModePrintsStepsAndProgressAndSkipsTheEndReport) {
  Fixture f(4);
  // Chosen before the start, so that the first step is already printed to the console.
  f.task.set_as_cmd_rendering();
  f.task.allow_all();
  ::testing::internal::CaptureStdout();
  f.task.start_process();
  f.finish();
  // Taken after finish(), when the worker can no longer print; ending the capture earlier would
  // lose its last lines.
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Four frames give steps of 25 %. The 100 appears just once, as the last line, with 99 before
  // it, so whoever reads the output can take 100 as the sign of the end.
  EXPECT_EQ(out,
            "INFO : Start step : Step 0\nPROGRESS : 0 %\nPROGRESS : 25 %\nPROGRESS : 50 %\n"
            "PROGRESS : 75 %\nPROGRESS : 99 %\nPROGRESS : 100 %\n");
  EXPECT_EQ(f.task.prev_precent(), 100u);
  // Progress goes to the console in place of the delegate, while the state reports are still
  // delivered to it.
  EXPECT_TRUE(f.recorder->of(TaskEvent::kProgress).empty());
  EXPECT_EQ(f.recorder->states().back(), ProcessTaskState_Ended);
}

}  // namespace
}  // namespace pelmo::tasks
