// What a user hears and sees at a pause while playing: the whole player on a virtual X
// server, Space pressed on the video view, playing the ramp movie through the test's sound
// server, whose null sink is recorded. Each pause stops the sound at the sink within a frame's
// time of the key, the picture stands on the frame whose sound was heard last, and the next
// play shows the frame after it first while its sound goes on from the sample after the last
// one heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/ramp_movie.h"
#include "platform/ui/harness.h"
#include "playback/sound/busy_cores.h"
#include "playback/sound/pulse_server.h"
#include "playback/sound/timed_recorder.h"
#include "ramp_runs.h"
#include "sound_player.h"

namespace pelmo::app {
namespace {

using testing::RampMovie;

constexpr double kRate = RampMovie::kSampleRate;
constexpr double kSample = 1.0 / kRate;
constexpr double kFrame = 1.0 / RampMovie::kFps;

struct Pause {
  double key_at;       // steady seconds of the key
  uint32_t frame;      // the picture paused on, once the sound was heard
  double play_key_at;  // of the next play's key
  bool at_once;        // that key came right after the pause's
};

struct PauseCase {
  const char* name;
  testing::SoundServerKind kind;
  bool busy;  // every core busy, as a build beside the test makes it
  int quantum = 0;  // PipeWire's period when forced (as Bluetooth and power saving make it), frames
};

void PrintTo(const PauseCase& k, std::ostream* os) { *os << k.name; }

class PlayerSoundPause : public PlayerSoundSteps, public ::testing::WithParamInterface<PauseCase> {
 protected:
  PlayerSoundPause() { server_kind_ = GetParam().kind; }
};

TEST_P(PlayerSoundPause, PauseStopsTheSoundAndPlayGoesOnFromTheNextFrame) {
  while (next_try()) {
    if (GetParam().quantum) {
      ASSERT_TRUE(server_->force_quantum(GetParam().quantum));
      deliveries_every_ = std::max(deliveries_every_, GetParam().quantum / kRate);
      testing::run_for(0.5);
    }
    const testing::BusyCores busy(GetParam().busy);
    key(Qt::Key_Space, 1.0);
    std::vector<Pause> pauses;
    // The last play is asked for at once, before the server has said where the sound stopped.
    for (const auto& [play, paused] : {std::pair{0.9, 0.5}, std::pair{0.7, 0.5}, std::pair{0.7, 0.01}}) {
      Pause p{};
      p.key_at = steady_seconds();
      key(Qt::Key_Space, paused);
      p.frame = c().current_frame;
      p.at_once = paused < 0.1;
      p.play_key_at = steady_seconds();
      key(Qt::Key_Space, play);
      pauses.push_back(p);
    }
    c().pause_video();
    // Beside a build the sink itself runs late, and takes what it missed at once. The queue
    // is dropped at the server's next request, and what it has mixed for its device still
    // plays: on PipeWire, up to two periods of its graph (1024 frames unless forced).
    const bool pipewire = GetParam().kind == testing::SoundServerKind::pipewire;
    const double period = pipewire ? (GetParam().quantum ? GetParam().quantum : 1024) / kRate : 0.0;
    const double stops_within = (GetParam().busy ? 2 : 1) * kFrame + 2 * period;
    // A hole that begins later than a pause's sound may run on is a starved server's.
    const std::vector<Segment> heard = recorded_across_server_holes(stops_within);
    if (judged([&] {
      ASSERT_EQ(heard.size(), pauses.size() + 1) << describe_session(heard);
      for (size_t i = 0; i < pauses.size(); ++i) {
        const Pause& p = pauses[i];
        const Segment& before = heard[i];
        const Segment& after = heard[i + 1];
        const double stopped = recorder_.sink_time_of(before.at + before.length - 1);
        ASSERT_FALSE(std::isnan(stopped)) << "pause " << i;
        std::printf("pause %zu: heard %.1f ms after the key, up to %.5f s (frame %u); paused on frame %u; "
                    "then from %.5f s\n",
                    i, (stopped - p.key_at) * 1e3, before.to, unsigned(before.to / kFrame), p.frame, after.from);
        EXPECT_LT(stopped - p.key_at, stops_within) << "pause " << i << describe(heard);
        if (GetParam().busy && starts_from_lagging_picture(before, after)) {
          std::printf("pause %zu: the picture was behind its sound; the play starts from its frame\n", i);
          continue;
        }
        // No sample heard twice or left out.
        EXPECT_NEAR(after.from, before.to + kSample, 1.5 * kSample) << "pause " << i << describe(heard);
        // The picture stands on the frame of the last sample heard, and the next play's first new
        // frame is the one after.
        const uint32_t last_heard = uint32_t(std::floor(before.to / kFrame + 1e-9));
        if (!p.at_once) {
          EXPECT_EQ(p.frame, last_heard) << "pause " << i;
        }
        const SoundPlayer::Tick* first_new = nullptr;
        for (const SoundPlayer::Tick& t : player_->ticks)
          if (t.at > p.play_key_at && t.frame != last_heard && t.frame != p.frame) {
            first_new = &t;
            break;
          }
        ASSERT_NE(first_new, nullptr) << "pause " << i;
        std::string ticks;
        for (const SoundPlayer::Tick& t : player_->ticks)
          if (t.at > p.play_key_at - 0.05 && t.at < p.play_key_at + 0.3)
            ticks += " " + std::to_string(t.frame) + "@" + std::to_string(int((t.at - p.play_key_at) * 1e3)) + "ms";
        const std::string where = "pause " + std::to_string(i) + ", ticks from the key:" + ticks;
        if (!GetParam().busy) {
          EXPECT_EQ(first_new->frame, last_heard + 1) << where;
          continue;
        }
        // Beside a build the first tick may come late: the frames whose sound was over by then
        // are passed over, as the picture keeps to its sound, and the one due then is shown (or
        // the one after it: the clock runs ahead of the sound by the path to the screen).
        const double resumed_at = recorder_.sink_time_of(after.at);
        ASSERT_FALSE(std::isnan(resumed_at)) << "pause " << i;
        const double due = after.from + (first_new->at - resumed_at);
        EXPECT_GE(first_new->frame, last_heard + 1) << where;
        EXPECT_LE(first_new->frame, std::max(last_heard + 1, uint32_t(std::floor(due / kFrame)) + 1)) << where;
      }
    })) return;
  }
  skip_as_too_busy();
}

// A loop between frames 100 and 160: pauses just before the sound wraps from the out point's
// end to the in point, and just after it. Each pause leaves the picture on the frame heard
// last, and the next play goes on from the sample after the last one heard, across the wrap
// when the pause fell after it: nothing heard twice, nothing left out.
class PlayerSoundLoopPause : public PlayerSoundSteps {
 protected:
  static constexpr uint32_t kIn = 100, kOut = 160;
  static constexpr double kLoopStart = kIn * kFrame, kLoopEnd = (kOut + 1) * kFrame;

  // The runs heard, a run that wrapped from the loop's end to its start without a gap taken
  // as one: what a listener hears as one run.
  static std::vector<Segment> joined_across_wraps(const std::vector<Segment>& runs) {
    std::vector<Segment> joined;
    for (const Segment& s : runs) {
      if (!joined.empty()) {
        Segment& last = joined.back();
        const bool wrapped = s.at == last.at + last.length && std::fabs(last.to + kSample - kLoopEnd) < 1.5 * kSample &&
                             std::fabs(s.from - kLoopStart) < 1.5 * kSample && last.speed == 1;
        if (wrapped) {
          last.length += s.length;
          last.to = s.to;
          continue;
        }
      }
      joined.push_back(s);
    }
    return joined;
  }
  // The sample after `t` in a forward run around the loop.
  static double next_sample(double t) {
    const double next = t + kSample;
    return next > kLoopEnd - kSample / 2 ? next - (kLoopEnd - kLoopStart) : next;
  }
};

TEST_F(PlayerSoundLoopPause, APauseAtTheWrapTakesUpWhereTheSoundWasHeard) {
  while (next_try()) {
    c().set_play_mode(1);
    c().set_new_in_point(kIn);
    c().set_new_out_point(kOut);
    c().viewProgressClicProgress(150);
    struct Case {
      uint32_t shown;  // the pause comes once the picture shows this frame,
      double after;    // this long after it (seconds)
    };
    // From about two frames before the wrap to half a frame after it.
    const Case cases[] = {{159, 0.0}, {160, 0.0}, {160, 0.03}, {kIn, 0.02}};
    key(Qt::Key_Space, 0.0);
    std::vector<Pause> pauses;
    for (const Case& k : cases) {
      // Once round the loop from the last play's start: its sound runs by then.
      double shown_at = 0;
      for (const uint32_t shown : {kIn + 30, k.shown}) {
        const size_t from = player_->ticks.size();
        ASSERT_TRUE(testing::run_until(
            [&] {
              for (size_t t = from; t < player_->ticks.size(); ++t)
                if (player_->ticks[t].frame == shown) {
                  shown_at = player_->ticks[t].at;
                  return true;
                }
              return false;
            },
            10))
            << "frame " << shown << " never shown";
      }
      testing::run_for(std::max(0.0, shown_at + k.after - steady_seconds()));
      Pause p{};
      p.key_at = steady_seconds();
      key(Qt::Key_Space, 0.5);
      p.frame = c().current_frame;
      p.play_key_at = steady_seconds();
      key(Qt::Key_Space, 0.0);
      pauses.push_back(p);
    }
    testing::run_for(0.3);
    c().pause_video();
    const std::vector<Segment> heard = joined_across_wraps(recorded_across_server_holes(kFrame));
    if (judged([&] {
      ASSERT_EQ(heard.size(), pauses.size() + 1) << describe_session(heard);
      for (size_t i = 0; i < pauses.size(); ++i) {
        const Pause& p = pauses[i];
        const Segment& before = heard[i];
        const Segment& after = heard[i + 1];
        const uint32_t last_heard = std::min(kOut, uint32_t(std::floor(before.to / kFrame + 1e-9)));
        std::printf("pause %zu: heard up to %.5f s (frame %u), paused on frame %u, then from %.5f s\n", i, before.to,
                    last_heard, p.frame, after.from);
        EXPECT_NEAR(after.from, next_sample(before.to), 1.5 * kSample) << "pause " << i << describe(heard);
        EXPECT_EQ(p.frame, last_heard) << "pause " << i;
        const uint32_t next_frame = last_heard == kOut ? kIn : last_heard + 1;
        const SoundPlayer::Tick* first_new = nullptr;
        for (const SoundPlayer::Tick& t : player_->ticks)
          if (t.at > p.play_key_at && t.frame != p.frame) {
            first_new = &t;
            break;
          }
        ASSERT_NE(first_new, nullptr) << "pause " << i;
        EXPECT_EQ(first_new->frame, next_frame) << "pause " << i;
      }
    }, kFrame)) return;
  }
  skip_as_too_busy();
}

INSTANTIATE_TEST_SUITE_P(Servers, PlayerSoundPause,
                         ::testing::Values(PauseCase{"PulseAudio", testing::SoundServerKind::pulseaudio, false},
                                           PauseCase{"PulseAudioOnBusyCores", testing::SoundServerKind::pulseaudio, true},
                                           PauseCase{"PipeWire", testing::SoundServerKind::pipewire, false},
                                           PauseCase{"PipeWireAt2048", testing::SoundServerKind::pipewire, false, 2048},
                                           PauseCase{"PipeWireAt8192", testing::SoundServerKind::pipewire, false, 8192}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmo::app
