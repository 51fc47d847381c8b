// The picture after its sound stopped for a while under the player: the whole player on a
// virtual X server playing the ramp movie through the test's PulseAudio server, whose null
// sink is suspended for a second while it plays, as a server does when it hangs or hands
// its device to another program.
//
// Checked: the picture waits for its sound. Half a second after the sink plays again, each
// tick's frame comes with its sound, as before the stall; and the sound itself takes up
// where it stopped.
//
// The same for the whole process stopped for seconds (SIGSTOP, then SIGCONT, as a debugger
// or a stalled system does): its clock jumps, and its sound stopped with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/ramp_movie.h"
#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "ramp_runs.h"
#include "sound_player.h"

namespace pelmo::app {
namespace {

using testing::RampMovie;

class PlayerSoundStall : public PlayerSoundSteps {
 protected:
  bool suspend_sink(bool suspended) {
    return run_tool_meanwhile({"pactl", "suspend-sink", testing::PulseNullSink::kSink, suspended ? "1" : "0"});
  }

  // A child stops this process `seconds` after a moment and continues it; the steady seconds
  // of the continue, empty when the child could not be made.
  static std::optional<double> stop_process_for(double seconds) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
      close(fds[0]);
      close(fds[1]);
      return std::nullopt;
    }
    if (child == 0) {
      // Only what is safe in the child of a process with threads.
      timespec t{0, 50'000'000};
      nanosleep(&t, nullptr);
      kill(parent, SIGSTOP);
      t = {static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
      nanosleep(&t, nullptr);
      kill(parent, SIGCONT);
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      ssize_t ignored = write(fds[1], &now, sizeof now);
      (void)ignored;
      _exit(0);
    }
    close(fds[1]);
    testing::run_for(0.3);  // the stop falls in here
    timespec continued{};
    const bool read_all = read(fds[0], &continued, sizeof continued) == static_cast<ssize_t>(sizeof continued);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    if (!read_all) return std::nullopt;
    return static_cast<double>(continued.tv_sec) + 1e-9 * static_cast<double>(continued.tv_nsec);
  }
};

TEST_F(PlayerSoundStall, ThePictureFollowsItsSoundOnceASuspendedSinkPlaysAgain) {
  // Within this, at the tick, in seconds: the median of the ticks, and their lower fifth a
  // little further (a loaded machine makes some ticks late).
  constexpr double kKept = 0.020, kLowerKept = 0.035;
  // The time the picture has to find its sound again once the sink plays.
  constexpr double kSettle = 0.5;
  while (next_try()) {
    key(Qt::Key_Space, 1.5);
    const double suspended = steady_seconds();
    ASSERT_TRUE(suspend_sink(true));
    testing::run_for(1.0);
    ASSERT_TRUE(suspend_sink(false));
    const double back = steady_seconds();
    own_stop({suspended, back});
    testing::run_for(2.5);
    c().pause_video();
    const std::vector<Segment> heard = recorded();
    const std::vector<SoundPlayer::Tick>& ticks = player_->ticks;
    std::vector<SoundPlayer::Tick> after;
    for (const SoundPlayer::Tick& t : ticks)
      if (t.at > back + kSettle) after.push_back(t);
    ASSERT_FALSE(after.empty()) << "no tick after the sink played again";
    // The return is judged where the machine served it whole (the picture is judged there
    // within a fifth of a second), and each tick after it where the machine served that
    // tick (judged within tens of milliseconds: any stall counts).
    constexpr testing::StallAllowance kReturn{0.3, 0.05}, kTick{0.1, 0};
    std::vector<SoundPlayer::Tick> served;
    for (const SoundPlayer::Tick& t : after)
      if (machine().served_at(t.at, kTick)) served.push_back(t);
    const bool return_served = machine().served_throughout({back, after.front().at}, kReturn);
    if (judged(
            [&] {
              // The sink's clock stood still during the stall: it is read from the recording after it.
              const std::vector<double> d = picture_minus_sound(served, recorder_, 0.4);
              ASSERT_GT(d.size(), 10u) << "of " << served.size() << " ticks served, the frames were not heard:"
                                       << describe(heard);
              const double lower = quantile(d, 0.2), median = quantile(d, 0.5);
              std::printf("after the stall: picture minus sound %.1f ms (lower fifth), %.1f ms (median) over %zu ticks\n",
                          1e3 * lower, 1e3 * median, d.size());
              const std::string machine_did = "\n  the machine: " + machine().measures();
              EXPECT_NEAR(lower, 0.0, kLowerKept) << describe(heard) << machine_did;
              EXPECT_NEAR(median, 0.0, kKept) << describe(heard) << machine_did;
              // The picture waited with its sound: from the return on it moves on as the sound does. A
              // picture that ran on through the stall waits then for its sound instead, a second long.
              const SoundPlayer::Tick* last_in_stall = nullptr;
              for (const SoundPlayer::Tick& t : ticks)
                if (t.at < back) last_in_stall = &t;
              ASSERT_NE(last_in_stall, nullptr);
              const double moved = RampMovie::frame_time(after.front().frame) - RampMovie::frame_time(last_in_stall->frame);
              const double elapsed = after.front().at - back;
              std::printf("from the return: the picture moved %.3f s in %.3f s\n", moved, elapsed);
              EXPECT_NEAR(moved, elapsed, 0.2) << "the picture ran on while nothing was heard" << machine_did;
              // The sound takes up where it stopped: a sink drops at most the little it had rendered.
              ASSERT_FALSE(heard.empty());
              for (size_t i = 1; i < heard.size(); ++i) EXPECT_NEAR(heard[i].from, heard[i - 1].to, 0.05) << describe(heard);
            },
            [&] { return return_served && served.size() > 10; }))
      return;
  }
  skip_as_too_busy();
}

// The process stopped for three seconds in the middle of a play: once it goes on, the
// picture moves again at once (it used to stand as long as the stop while the sound played),
// and half a second later each tick's frame comes with its sound.
TEST_F(PlayerSoundStall, ThePictureGoesOnWithItsSoundAfterTheProcessWasStopped) {
  constexpr double kKept = 0.020, kLowerKept = 0.035;
  constexpr double kSettle = 0.5;
  constexpr double kStop = 3.0;
  while (next_try()) {
    key(Qt::Key_Space, 1.5);
    const std::vector<SoundPlayer::Tick>& ticks = player_->ticks;
    const size_t before_stop = ticks.size();
    ASSERT_GT(before_stop, 0u);
    const std::optional<double> back = stop_process_for(kStop);
    ASSERT_TRUE(back) << "no child to stop the process";
    // The stop is the test's own, not the machine's.
    own_stop({*back - kStop - 0.1, *back + 0.02});
    testing::run_for(2.5);
    const double end = steady_seconds();
    c().pause_video();
    std::vector<SoundPlayer::Tick> after;
    const SoundPlayer::Tick* first_back = nullptr;
    for (size_t i = before_stop; i < ticks.size(); ++i) {
      if (ticks[i].at > *back && !first_back) first_back = &ticks[i];
      if (ticks[i].at > *back + kSettle) after.push_back(ticks[i]);
    }
    const std::vector<Segment> heard = recorded();
    // Judged where the machine served the player from just after the continue on (the stop
    // itself is a stall the watcher saw).
    const auto served = [&] {
      return machine().served_throughout({*back + testing::MachineWatch::kLead + 0.01, end}, {0.0, 0.025});
    };
    if (judged(
            [&] {
              ASSERT_NE(first_back, nullptr) << "the picture stood still after the stop";
              std::printf("after the stop: the first new frame %.3f s after the continue\n", first_back->at - *back);
              EXPECT_LT(first_back->at - *back, kSettle) << "the picture stood still after the stop";
              const std::vector<double> d = picture_minus_sound(after, recorder_, 0.4);
              ASSERT_GT(d.size(), 10u) << "of " << after.size() << " ticks, the frames were not heard:"
                                       << describe(heard);
              const double lower = quantile(d, 0.2), median = quantile(d, 0.5);
              std::printf("after the stop: picture minus sound %.1f ms (lower fifth), %.1f ms (median) over %zu ticks\n",
                          1e3 * lower, 1e3 * median, d.size());
              EXPECT_NEAR(lower, 0.0, kLowerKept) << describe(heard);
              EXPECT_NEAR(median, 0.0, kKept) << describe(heard);
            },
            served))
      return;
  }
  skip_as_too_busy();
}

}  // namespace
}  // namespace pelmo::app
