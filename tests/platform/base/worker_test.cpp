#include "platform/base/worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "fixtures/hanging_pipe.h"

namespace pelmo {
namespace {

TEST(Worker, RunsUntilStopRequested) {
  std::atomic<int> loops{0};
  Worker w;
  w.start([&](const Worker& self) {
    while (!self.stop_requested()) {
      loops.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  while (loops.load() < 3) std::this_thread::yield();
  EXPECT_TRUE(w.running());
  w.stop();
  EXPECT_FALSE(w.running());
  const int after = loops.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(loops.load(), after);
}

// A block napping for long is woken by the stop: the caller of stop() does not wait out the
// nap. A nap with no stop lasts its time, and a worker started again naps again.
TEST(Worker, AStopEndsANap) {
  Worker w;
  for (int round = 0; round < 2; ++round) {
    std::atomic<int> naps{0};
    std::atomic<bool> woken{false};
    w.start([&](const Worker& self) {
      naps += !self.nap(std::chrono::milliseconds(1));
      woken = self.nap(std::chrono::hours(1));
    });
    while (w.running() && naps.load() == 0) std::this_thread::yield();
    const auto before = std::chrono::steady_clock::now();
    w.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30)) << round;
    EXPECT_EQ(naps.load(), 1) << round;
    EXPECT_TRUE(woken.load()) << round;
  }
}

TEST(Worker, ExceptionEndsTheWorkerQuietly) {
  Worker w;
  w.start([](const Worker&) { throw std::runtime_error("decoder failed"); });
  w.join();
  EXPECT_FALSE(w.running());
  // The same worker can be started again.
  std::atomic<bool> ran{false};
  w.start([&](const Worker&) { ran = true; });
  w.join();
  EXPECT_TRUE(ran.load());
}

TEST(Worker, RestartClearsTheStopRequest) {
  Worker w;
  w.start([](const Worker& self) {
    while (!self.stop_requested()) std::this_thread::yield();
  });
  w.stop();
  std::atomic<bool> saw_stop{true};
  w.start([&](const Worker& self) { saw_stop = self.stop_requested(); });
  w.join();
  EXPECT_FALSE(saw_stop.load());
}


// Each start runs on the same thread: what the thread was given (a sound priority) holds
// from run to run, and a start does not wait for a new thread's first turn.
TEST(Worker, EachStartRunsOnTheSameThread) {
  Worker w;
  std::thread::id first, second;
  w.start([&](const Worker&) { first = std::this_thread::get_id(); });
  w.join();
  w.start([&](const Worker&) { second = std::this_thread::get_id(); });
  w.join();
  EXPECT_NE(first, std::thread::id());
  EXPECT_NE(first, std::this_thread::get_id());
  EXPECT_EQ(first, second);
}

// A block that starts its own worker again is followed by the new block once it returns;
// the worker runs until then, and its stop() from the block does not wait for itself.
TEST(Worker, ABlockThatStartsItsWorkerIsFollowedByTheNewBlock) {
  Worker w;
  std::atomic<int> order{0};
  std::atomic<int> second_saw{-1};
  w.start([&](const Worker& self) {
    const_cast<Worker&>(self).start([&](const Worker&) { second_saw = order.load(); });
    order = 1;
  });
  while (second_saw.load() < 0) std::this_thread::yield();
  w.join();
  EXPECT_EQ(second_saw.load(), 1);
  EXPECT_FALSE(w.running());
}

// A worker whose block is in a read that hangs is let go at once; the block, owning what it
// touches, ends on its own once the read returns, and its worker goes with its thread. Until
// then it counts among the stopped blocks still running.
TEST(Worker, ALetGoWorkerInAHangingReadIsNotWaitedForAndEndsWithItsRead) {
  testing::HangingPipe read;
  auto brought = std::make_shared<std::atomic<bool>>(false);
  auto w = std::make_unique<Worker>();
  w->start([&read, brought](const Worker& self) {
    read.read();
    // What the read brings is dropped by a block asked to stop.
    if (!self.stop_requested()) brought->store(true);
  });
  while (!read.reading()) std::this_thread::yield();
  const std::size_t before = Worker::stopped_blocks_running();
  Worker::let_go(std::move(w));
  EXPECT_FALSE(read.timed_out()) << "let_go waited for the read";
  EXPECT_EQ(Worker::stopped_blocks_running(), before + 1);
  read.release();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (Worker::stopped_blocks_running() > before && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(Worker::stopped_blocks_running(), before);
  EXPECT_FALSE(brought->load());
}

// An idle worker let go ends at once; a stop that finds the block gone, or joins it, leaves
// nothing counted.
TEST(Worker, ALetGoIdleWorkerEndsAtOnceAndNothingStaysCounted) {
  const std::size_t before = Worker::stopped_blocks_running();
  auto idle = std::make_unique<Worker>();
  idle->start([](const Worker&) {});
  idle->join();
  Worker::let_go(std::move(idle));
  Worker w;
  w.start([](const Worker& self) {
    while (!self.stop_requested()) std::this_thread::yield();
  });
  w.stop();
  EXPECT_EQ(Worker::stopped_blocks_running(), before);
}

// join_for gives up on a block in a read that hangs, and answers once it has returned.
TEST(Worker, JoinForGivesUpOnABlockInAHangingRead) {
  testing::HangingPipe read;
  Worker w;
  w.start([&read](const Worker&) { read.read(); });
  while (!read.reading()) std::this_thread::yield();
  EXPECT_FALSE(w.join_for(std::chrono::milliseconds(20)));
  read.release();
  EXPECT_TRUE(w.join_for(std::chrono::seconds(20)));
  EXPECT_FALSE(read.timed_out());
}

}  // namespace
}  // namespace pelmo
