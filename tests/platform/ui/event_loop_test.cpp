#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "harness.h"
#include "platform/base/main_queue.h"
#include "platform/ui/deferred.h"
#include "platform/ui/media_clock.h"
#include "platform/ui/timer.h"
#include "platform/ui/uuid.h"

namespace pelmo::ui {
namespace {

using testing::ensure_ui_app;
using testing::run_until;

class EventLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensure_ui_app(); }
};

// The playback clock's case: 1/23.976 s for 5 s against the steady clock. Ticks never
// come early and stay on the grid of the start time: the average period holds within
// 0.2 % and the lateness does not grow (no drift). A loaded machine delays single ticks,
// so each end of the run is represented by its least late tick.
TEST_F(EventLoop, RepeatingTimerKeepsAnAbsoluteGrid) {
  using Clock = std::chrono::steady_clock;
  const double period = 1.0 / 23.976;  // 41.708 ms
  std::vector<double> ticks;
  Timer timer;
  Clock::time_point start = Clock::now();
  timer.start_repeating(period, [&] {
    ticks.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  });
  run_until([&] { return !ticks.empty() && ticks.back() >= 5.0; }, 20.0);
  timer.stop();
  ASSERT_GE(ticks.size(), 60u);

  // The first tick is due one period after the start: tick k is due at k periods.
  auto index = [&](double t) { return static_cast<long long>(std::floor(t / period + 1e-9)); };
  auto lateness = [&](double t) { return t - double(index(t)) * period; };
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_GE(index(ticks[i]), 1);
    if (i > 0) {
      EXPECT_GT(index(ticks[i]), index(ticks[i - 1]));  // one tick per grid point
    }
  }
  double early = -1, late = -1;  // least late tick of the first and of the last second
  for (double t : ticks) {
    if (t < 1.0 && (early < 0 || lateness(t) < lateness(early))) early = t;
    if (t > ticks.back() - 1.0 && (late < 0 || lateness(t) < lateness(late))) late = t;
  }
  ASSERT_GT(index(late), index(early));
  double average = (late - early) / double(index(late) - index(early));
  EXPECT_NEAR(average, period, period * 0.002);
  EXPECT_LT(lateness(late) - lateness(early), 0.004);
}

TEST_F(EventLoop, OneShotTimerFiresOnceAndStopCancels) {
  Timer once, cancelled;
  int fired = 0, never = 0;
  once.start_once(0.02, [&] { ++fired; });
  cancelled.start_once(0.02, [&] { ++never; });
  cancelled.stop();
  EXPECT_TRUE(once.is_active());
  EXPECT_FALSE(cancelled.is_active());
  testing::run_for(0.15);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(never, 0);
  EXPECT_FALSE(once.is_active());
}

TEST_F(EventLoop, TimerStartedFromAWorkerFiresOnTheMainThread) {
  Timer timer;
  std::atomic<bool> fired{false};
  QThread* fired_on = nullptr;
  std::thread worker([&] {
    timer.start_once(0.01, [&] {
      fired_on = QThread::currentThread();
      fired = true;
    });
  });
  worker.join();
  EXPECT_TRUE(timer.is_active());
  ASSERT_TRUE(run_until([&] { return fired.load(); }));
  EXPECT_EQ(fired_on, QCoreApplication::instance()->thread());

  // A stop from a worker after a start from the main thread wins.
  int count = 0;
  timer.start_repeating(0.01, [&] { ++count; });
  std::thread stopper([&] { timer.stop(); });
  stopper.join();
  testing::run_for(0.1);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(timer.is_active());
}

TEST_F(EventLoop, DelayZeroRunsAfterTheCurrentEventInOrderWithMainQueueBlocks) {
  std::vector<std::string> order;
  bool in_event = true;
  // Inside one event handler: nothing deferred may run before it returns.
  QTimer::singleShot(0, [&] {
    post_to_main([&] { order.push_back("block 1"); });
    perform_later([&] { order.push_back("perform"); });
    post_to_main([&] { order.push_back("block 2"); });
    order.push_back("handler end");
    in_event = false;
  });
  ASSERT_TRUE(run_until([&] { return order.size() == 4; }));
  EXPECT_FALSE(in_event);
  EXPECT_EQ(order, (std::vector<std::string>{"handler end", "block 1", "perform", "block 2"}));
}

TEST_F(EventLoop, DelayZeroIsSkippedWhenItsTargetIsGone) {
  int ran = 0;
  auto alive = std::make_shared<int>(1);
  auto dead = std::make_shared<int>(2);
  perform_later(alive, [&] { ++ran; });
  perform_later(dead, [&] { ran += 100; });
  dead.reset();
  auto* object = new QObject;
  perform_later(object, [&] { ran += 1000; });
  delete object;
  bool done = false;
  post_to_main([&] { done = true; });
  ASSERT_TRUE(run_until([&] { return done; }));
  EXPECT_EQ(ran, 1);
}

TEST_F(EventLoop, MainQueueBlocksFromWorkersRunOnTheMainThread) {
  std::atomic<int> ran{0};
  QThread* main = QCoreApplication::instance()->thread();
  std::vector<std::thread> workers;
  for (int t = 0; t < 3; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 20; ++i)
        post_to_main([&] {
          if (QThread::currentThread() == main) ++ran;
        });
    });
  for (auto& w : workers) w.join();
  ASSERT_TRUE(run_until([&] { return ran.load() == 60; }));
}

TEST_F(EventLoop, MediaClockOverrideAndUuidAndNumericLocale) {
  set_media_time_override(12.5);
  EXPECT_EQ(media_time_now(), 12.5);
  set_media_time_override(std::nullopt);
  double a = media_time_now(), b = media_time_now();
  EXPECT_LE(a, b);
  EXPECT_NE(a, 12.5);

  std::string u1 = new_uuid_string(), u2 = new_uuid_string();
  EXPECT_NE(u1, u2);
  EXPECT_TRUE(std::regex_match(u1, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
      << u1;

  // Qt set the C locale from the environment; the numeric part is back to "C".
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(std::strtod("1.5", nullptr), 1.5);
}

}  // namespace
}  // namespace pelmo::ui
