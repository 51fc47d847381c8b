// The machine watch that the real-time tests judge the player by: which parts of a window the
// machine served, and a stall of the whole process seen by its watcher.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/machine_watch.h"

namespace {

using pelmo::testing::MachineTries;
using pelmo::testing::MachineWatch;
using pelmo::testing::Stretch;

struct ServedCase {
  const char* name;
  std::vector<Stretch> stalls;
  Stretch window;
  std::vector<Stretch> served;  // with a lead of 0.1 s and a settle of 0.5 s
};

void PrintTo(const ServedCase& k, std::ostream* os) { *os << k.name; }

class ServedParts : public ::testing::TestWithParam<ServedCase> {};

TEST_P(ServedParts, LeaveOutEachStallWidenedByItsLeadAndSettle) {
  const ServedCase& k = GetParam();
  const std::vector<Stretch> got = pelmo::testing::served_parts(k.stalls, k.window, 0.1, 0.5);
  ASSERT_EQ(got.size(), k.served.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_DOUBLE_EQ(got[i].from, k.served[i].from) << i;
    EXPECT_DOUBLE_EQ(got[i].to, k.served[i].to) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServedParts,
    ::testing::Values(ServedCase{"NoStall", {}, {10, 20}, {{10, 20}}},
                      ServedCase{"OneInside", {{14, 15}}, {10, 20}, {{10, 13.9}, {15.5, 20}}},
                      // Out of order and overlapping once widened: one hole.
                      ServedCase{"TwoOverlapping", {{16, 16.2}, {14, 15.8}}, {10, 20}, {{10, 13.9}, {16.7, 20}}},
                      ServedCase{"SettlingPastTheStart", {{9, 9.8}}, {10, 20}, {{10.3, 20}}},
                      ServedCase{"StartingPastTheEnd", {{20.05, 21}}, {10, 20}, {{10, 19.95}}},
                      ServedCase{"AwayFromTheWindow", {{1, 2}, {30, 31}}, {10, 20}, {{10, 20}}},
                      ServedCase{"CoveringIt", {{5, 25}}, {10, 20}, {}},
                      ServedCase{"AMomentServed", {{14, 15}}, {16, 16}, {{16, 16}}},
                      ServedCase{"AMomentSettling", {{14, 15}}, {15.2, 15.2}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverdueDeliveries, AreTheGapsLongerThanAPeriodAndItsLateness) {
  // Every 10 ms, then one 40 ms late, then one just within the lateness.
  const std::vector<double> times = {1.00, 1.01, 1.02, 1.07, 1.08, 1.105};
  const std::vector<Stretch> overdue = pelmo::testing::overdue_deliveries(times, 0.01, 0.015);
  ASSERT_EQ(overdue.size(), 1u);
  EXPECT_DOUBLE_EQ(overdue[0].from, 1.03);
  EXPECT_DOUBLE_EQ(overdue[0].to, 1.07);
}

// The whole process stopped for a fifth of a second (as a machine that gives it no turn):
// the watcher sees it, and a window inside it is not served.
TEST(MachineWatch, SeesTheProcessStoppedAndLeavesThatStretchOut) {
  MachineWatch watch;
  const double before = pelmo::testing::steady_now_seconds();
  const pid_t self = getpid();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    kill(self, SIGSTOP);
    usleep(200000);
    kill(self, SIGCONT);
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  const double after = pelmo::testing::steady_now_seconds();
  // The watcher's next wake, a turn of its own on a busy machine.
  const auto longest_stall = [&] {
    double longest = 0;
    for (const Stretch& s : watch.stalls()) longest = std::max(longest, s.length());
    return longest;
  };
  for (int i = 0; i < 200 && longest_stall() <= 0.15; ++i) usleep(10000);
  watch.stop();
  const double longest = longest_stall();
  EXPECT_GT(longest, 0.15) << watch.measures();
  EXPECT_FALSE(watch.served_throughout({before, after})) << watch.measures();
  EXPECT_NE(watch.measures().find("later than"), std::string::npos);
}

// Tries that the machine starved end after the last, with every try's measures for the skip.
TEST(MachineTries, GiveUpAfterTheLastStarvedTryAndSayWhy) {
  MachineTries tries(2);
  int attempts = 0;
  while (tries.next()) {
    ++attempts;
    const double now = pelmo::testing::steady_now_seconds();
    tries.watch().note_stall({now - 1, now + 1}, "the test's sink");
    EXPECT_FALSE(tries.judgeable({now - 0.5, now + 0.5}));
  }
  EXPECT_EQ(attempts, 2);
  const std::string why = tries.too_busy();
  EXPECT_NE(why.find("too busy"), std::string::npos) << why;
  EXPECT_NE(why.find("try 1"), std::string::npos) << why;
  EXPECT_NE(why.find("try 2"), std::string::npos) << why;
  EXPECT_NE(why.find("the test's sink"), std::string::npos) << why;
}

// A case whose tries took their time ends after the one that ran past its budget, however
// many tries are left: CI's minute per test holds.
TEST(MachineTries, BeginNoTryPastTheirBudget) {
  MachineTries tries(3, 0.01);
  ASSERT_TRUE(tries.next());
  usleep(20000);
  EXPECT_FALSE(tries.starved("a play longer than the budget"));
  EXPECT_TRUE(tries.spent());
  EXPECT_FALSE(tries.next());
  EXPECT_NE(tries.too_busy().find("a play longer than the budget"), std::string::npos) << tries.too_busy();
}

// A try whose checks fail where the machine served the case fails it, and decides it.
TEST(MachineTries, ReportTheFailuresOfATryTheMachineServed) {
  MachineTries tries;
  ASSERT_TRUE(tries.next());
  bool decided = false;
  EXPECT_NONFATAL_FAILURE(decided = tries.judged([] { ADD_FAILURE() << "the player's own"; }, [] { return true; }),
                          "the player's own");
  EXPECT_TRUE(decided);
  // Where it starved the case, the same failure is the machine's: kept out of the verdict.
  ASSERT_TRUE(tries.next());
  EXPECT_FALSE(tries.judged([] { ADD_FAILURE() << "the machine's"; }, [] { return false; }));
  EXPECT_NE(tries.too_busy().find("the machine's"), std::string::npos) << tries.too_busy();
}

}  // namespace
