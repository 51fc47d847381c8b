// Start and cancel cycles of a task that reports as fast as it can: run under
// ThreadSanitizer by scripts/test, where any race in the framework shows.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "main_queue_pump.h"
#include "task_test_support.h"

namespace pelmo::tasks {
namespace {

using testing::GatedTask;
using testing::pump_until;
using testing::TaskEvent;
using testing::TaskRecorder;

TEST(TaskStress, HundredStartCancelCycles) {
  drain_main_queue();
  for (int cycle = 0; cycle < 100; ++cycle) {
    auto recorder = std::make_shared<TaskRecorder>();
    auto task = std::make_unique<GatedTask>(1u << 30);
    task->set_delegateTask(recorder);
    task->after_pass = [](GatedTask& t, std::uint64_t done) {
      if (done % 16 == 0) t.add_str_array_to_log({"a", "b"});
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
    task->allow_all();
    task->start_process();
    std::this_thread::sleep_for(std::chrono::microseconds(200 * (cycle % 7)));
    switch (cycle % 5) {
      case 0:  // stop at once
        task->stop_process();
        break;
      case 1:  // cancel request, then wait for the worker
        task->ask_cancel_state();
        task->wait_end();
        break;
      case 2:  // stop while paused
        task->ask_pause_state();
        ASSERT_TRUE(pump_until([&] { return task->current_state() == ProcessTaskState_Paused; }));
        task->stop_process();
        break;
      case 3:  // pause, resume, cancel
        task->ask_pause_state();
        ASSERT_TRUE(pump_until([&] { return task->current_state() == ProcessTaskState_Paused; }));
        task->ask_progress_state();
        ASSERT_TRUE(pump_until([&] { return task->current_state() == ProcessTaskState_Running; }));
        task->ask_cancel_delete_state();
        task->wait_end();
        break;
      default:  // the owner goes away while the task runs
        break;
    }
    if (cycle % 5 != 4) {
      EXPECT_EQ(task->current_state(), ProcessTaskState_Cancelled) << cycle;
      drain_main_queue();
      ASSERT_FALSE(recorder->events.empty());
      EXPECT_EQ(recorder->events.front().state, ProcessTaskState_Running);
      EXPECT_EQ(recorder->events.back().kind, TaskEvent::kProgress) << cycle;
    }
    task.reset();
    drain_main_queue();
  }
}

}  // namespace
}  // namespace pelmo::tasks
