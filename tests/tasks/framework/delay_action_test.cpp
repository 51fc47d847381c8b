/*
 * Exercises a delayed call that start() arms, that reports to a delegate with its tag, and that
 * can be disarmed or fired early. Each test drains the main queue first, so work left by an
 * earlier test cannot add to its counts. Timed fires arrive while the test's thread pumps that
 * queue, and a recorder keeps their tags and times for the checks. The last test arms from a
 * second thread to show that repeated starts neither push the deadline back nor add fires.
 */
#include "tasks/framework/delay_action.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "main_queue_pump.h"

namespace pelmo::tasks {
namespace {

using testing::pump_for;
using testing::pump_until;
using testing::seconds_since;
using Clock = std::chrono::steady_clock;

// Build it on the thread that pumps, because main_thread is taken at construction. The tests
// declare it before the timer, so it outlives the raw pointer the timer is given.
class FireRecorder : public DelayActionDelegate {
 public:
  void DelayAction_StartFunc(std::uint64_t tag) override {
    std::lock_guard lock(mutex);
    tags.push_back(tag);
    times.push_back(Clock::now());
    on_main = std::this_thread::get_id() == main_thread;
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return tags.size();
  }
  std::mutex mutex;
  std::vector<std::uint64_t> tags;
  std::vector<Clock::time_point> times;
  std::thread::id main_thread = std::this_thread::get_id();
  bool on_main = false;
};

TEST(DelayAction, StartsWithinTheWaitFireOnceWithTheTag) {
  drain_main_queue();
  FireRecorder recorder;
  DelayAction action(0.1, 7);
  action.set_delegateObj(&recorder);
  const auto start = Clock::now();
  action.start();
  EXPECT_TRUE(action.is_delay_action_in_progress());
  action.start();
  ASSERT_TRUE(pump_until([&] { return recorder.count() == 1; }));
  EXPECT_GE(seconds_since(start), 0.1);
  // Keeps pumping for more than two further waits, so a separate fire from the second start would
  // show up as {7, 7}.
  pump_for(0.25);
  EXPECT_EQ(recorder.tags, std::vector<std::uint64_t>{7});
  EXPECT_TRUE(recorder.on_main);
  EXPECT_FALSE(action.is_delay_action_in_progress());
  // Armed again after firing.
  action.start();
  ASSERT_TRUE(pump_until([&] { return recorder.count() == 2; }));
}

TEST(DelayAction, StopDisarmsAndAStoppedOrDestroyedTimerNeverFires) {
  drain_main_queue();
  FireRecorder recorder;
  {
    DelayAction idle(0.05, 1);
    idle.set_delegateObj(&recorder);
    idle.stop();  // idle: nothing
    EXPECT_FALSE(idle.is_delay_action_in_progress());

    DelayAction stopped(0.05, 2);
    stopped.set_delegateObj(&recorder);
    stopped.start();
    stopped.stop();
    EXPECT_FALSE(stopped.is_delay_action_in_progress());
    // Re-armed after a stop: fires once, from the new start, not from the stopped one.
    stopped.start();
    stopped.stop();
    stopped.start();

    auto destroyed = std::make_unique<DelayAction>(0.05, 3);
    destroyed->set_delegateObj(&recorder);
    destroyed->start();
    destroyed.reset();
    // Four times the 0.05 s wait, so a timer that survived stop() or destruction would have fired
    // by now.
    pump_for(0.2);
  }
  pump_for(0.1);
  EXPECT_EQ(recorder.tags, std::vector<std::uint64_t>{2});
}

TEST(DelayAction, StopAndFireIfNeedFiresAtOnceOnlyWhenArmed) {
  drain_main_queue();
  FireRecorder recorder;
  // With a 10 s wait the timer cannot expire during the test, and nothing pumps after the call, so
  // the count of 1 comes from a direct fire.
  DelayAction action(10, 4);
  action.set_delegateObj(&recorder);
  action.stop_and_fire_if_need();
  EXPECT_EQ(recorder.count(), 0u);
  action.start();
  action.stop_and_fire_if_need();
  EXPECT_EQ(recorder.count(), 1u);
  EXPECT_FALSE(action.is_delay_action_in_progress());
}

TEST(DelayAction, WithoutADelegateItDisarmsQuietly) {
  drain_main_queue();
  DelayAction action(0.01, 5);
  action.start();
  ASSERT_TRUE(pump_until([&] { return !action.is_delay_action_in_progress(); }));
}

// A worker that starts the timer over and over: the main thread hears it once per wait,
// from the first start of each round, not once per start and not only after the stream.
TEST(DelayAction, StartedFromAWorkerFiresOncePerWait) {
  drain_main_queue();
  FireRecorder recorder;
  DelayAction action(0.5, 1);
  action.set_delegateObj(&recorder);
  std::atomic<bool> streaming{true};
  const auto start = Clock::now();
  std::thread worker([&] {
    while (streaming.load()) {
      action.start();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // Fires are due near 0.5 s and 1.0 s, and the next near 1.5 s falls outside. Had each start
  // pushed the deadline back, the 2 ms restarts would have prevented any fire.
  pump_for(1.35);
  streaming = false;
  // Join before stop(), or the worker could arm the timer again afterwards.
  worker.join();
  action.stop();
  drain_main_queue();
  std::lock_guard lock(recorder.mutex);
  ASSERT_GE(recorder.times.size(), 2u);
  ASSERT_LE(recorder.times.size(), 3u);
  EXPECT_GE(std::chrono::duration<double>(recorder.times[0] - start).count(), 0.5);
  for (std::size_t i = 1; i < recorder.times.size(); ++i)
    EXPECT_GE(std::chrono::duration<double>(recorder.times[i] - recorder.times[i - 1]).count(), 0.5);
}

}  // namespace
}  // namespace pelmo::tasks
