// A change of speed while the sound server is too busy to run: the whole player on a
// virtual X server playing the ramp movie through the test's PulseAudio server, whose
// process is stopped for a while around the change, as a loaded machine leaves it without
// a turn. Meanwhile the server neither asks for sound nor reports where the stream plays,
// and its sink's clock runs on: once it runs again it has played out what it was given and
// counts the rest of the stop as a hole.
//
// Checked: the sound goes on through the stop and the change where it was before them,
// neither skipping nor repeating any of the movie, however late the server's reports come;
// and the silence they leave is no longer than the stop, and a little.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "ramp_runs.h"
#include "sound_player.h"

namespace pelmo::app {
namespace {

// Source heard twice or skipped where the sound goes on: a few milliseconds, what the sink
// had mixed ahead of its clock when the server stopped (up to 10 ms of source at double
// speed); a skip the stop leaves at the take-up is the stop itself, tenths of a second.
constexpr double kTakeUpSource = 0.020;
// The silence at the change beyond the server's stop.
constexpr double kSilenceBeyondStop = 0.1;

struct BusyChange {
  const char* name;
  int32_t first_step, second_step;
  double stopped_before;  // seconds the server is stopped before the change
  double stopped_after;   // and after it; negative: the change comes that long after the stop ends
};

void PrintTo(const BusyChange& k, std::ostream* os) { *os << k.name; }

class PlayerSoundBusyServer : public PlayerSoundSteps, public ::testing::WithParamInterface<BusyChange> {};

TEST_P(PlayerSoundBusyServer, TheTakeUpSkipsNoMovieTime) {
  const BusyChange& k = GetParam();
  while (next_try()) {
    c().set_coeff_play(k.first_step);
    testing::run_for(0.8);
    gesture();
    const double stopped_at = steady_seconds();
    ASSERT_TRUE(server_->stop_server());
    testing::run_for(k.stopped_before);
    if (k.stopped_after >= 0) {
      gesture();
      c().set_coeff_play(k.second_step);
      testing::run_for(k.stopped_after);
      ASSERT_TRUE(server_->continue_server());
      own_stop({stopped_at, steady_seconds()});
    } else {
      ASSERT_TRUE(server_->continue_server());
      own_stop({stopped_at, steady_seconds()});
      testing::run_for(-k.stopped_after);
      gesture();
      c().set_coeff_play(k.second_step);
    }
    testing::run_for(1.0);
    c().pause_video();
    const double stop = k.stopped_before + std::max(k.stopped_after, 0.0);
    const std::vector<Segment> heard = recorded_across_server_holes();
    if (judged([&] {
      // The sound before the change may break at the stop too: a server that waited for its
      // sound plays it on after the hole, late.
      ASSERT_GE(heard.size(), 2u) << describe(heard);
      ASSERT_LE(heard.size(), 3u) << describe(heard);
      EXPECT_EQ(heard.front().speed, k.first_step) << describe(heard);
      EXPECT_EQ(heard.back().speed, k.second_step) << describe(heard);
      double silence = 0;
      for (size_t i = 1; i < heard.size(); ++i) {
        const Segment& before = heard[i - 1];
        const Segment& after = heard[i];
        const double gap = report_take_up(k.name, before, after);
        EXPECT_NEAR(after.from, before.to, kTakeUpSource) << "segment " << i << describe(heard);
        silence += gap;
      }
      EXPECT_LT(silence, stop + kSilenceBeyondStop) << describe(heard);
    })) return;
  }
  skip_as_too_busy();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PlayerSoundBusyServer,
    ::testing::Values(
        // The device still held sound when the change came: it runs out while the server is stopped.
        BusyChange{"EarlyInTheStop", 1, 2, 0.05, 0.25},
        // What the device held had run out before the change.
        BusyChange{"LateInTheStop", 2, 1, 0.25, 0.05},
        // The server runs again, its reports not yet in.
        BusyChange{"JustAfterTheStop", 1, 2, 0.3, -0.01}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmo::app
