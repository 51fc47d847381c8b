// What a user hears around frame steps and starts of play: the whole player on a virtual X
// server, its keys pressed on the video view, playing through a real PulseAudio server
// whose float null sink is recorded. The movie's left channel is a ramp, so every recorded
// sample tells the source time it came from: the recording is cut into segments of sound
// that runs on without a jump at one speed, each with the source times of its first and
// last samples; silence a late sound server left inside a run, its timeline kept, is
// passed over.
//
// Checked: each of several frame steps in a row plays its own frame's sound, whole; play
// after a step gives the step's preview, then a run from the current frame's time from its
// first sample; no start (play, a change of speed, a preview) first plays what was left
// of the run before it; a change of speed or direction, and play after a pause, take up
// the source where the sound before them ended; and play stops its sound at the ends of
// the in/out range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/ramp_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "playback/sound/timed_recorder.h"
#include "ramp_runs.h"
#include "sound_player.h"

namespace pelmo::app {
namespace {

using testing::RampMovie;

constexpr double kRate = RampMovie::kSampleRate;
constexpr double kSample = 1.0 / kRate;
// A few samples of source time.
constexpr double kTolerance = 3 * kSample;

// One frame's sound, whole: from its first sample to its last.
void expect_frame(const Segment& g, uint32_t frame) {
  const double start = RampMovie::frame_time(frame), end = RampMovie::frame_time(frame + 1);
  EXPECT_NEAR(g.from, start, kTolerance) << "frame " << frame;
  EXPECT_NEAR(g.to, end - kSample, kTolerance) << "frame " << frame;
  EXPECT_NEAR(double(g.length), (end - start) * kRate, 3) << "frame " << frame;
}

TEST_F(PlayerSoundSteps, EveryStepPlaysItsOwnFrame) {
  while (next_try()) {
    // Forwards four times, then back one: frames 1, 2, 3, 4, 3.
    const std::vector<std::pair<int, uint32_t>> steps = {
        {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 4}, {Qt::Key_Left, 3}};
    for (const auto& [k, frame] : steps) {
      key(k, 0.7);
      EXPECT_EQ(c().current_frame, frame);
    }
    const std::vector<Segment> heard = recorded();
    if (judged([&] {
      ASSERT_EQ(heard.size(), steps.size()) << describe(heard);
      for (size_t i = 0; i < steps.size(); ++i) expect_frame(heard[i], steps[i].second);
    })) return;
  }
  skip_as_too_busy();
}

// Play after a step: the step's preview, then the run from the current frame's first sample.
struct StepThenPlay {
  const char* name;
  int32_t in_point;  // -1: none
  uint32_t from;     // the frame stepped from
};

void PrintTo(const StepThenPlay& k, std::ostream* os) { *os << k.name; }

class PlayerSoundStepThenPlay : public PlayerSoundSteps, public ::testing::WithParamInterface<StepThenPlay> {};

TEST_P(PlayerSoundStepThenPlay, PlayStartsAtTheCurrentFrame) {
  while (next_try()) {
    const StepThenPlay& k = GetParam();
    if (k.in_point >= 0) c().ViewInOutPointDelegate_SetIn(k.in_point);
    c().refresh_pause_frame(k.from);
    key(Qt::Key_Right, 1.0);
    const uint32_t frame = c().current_frame;
    key(Qt::Key_Space, 1.0);
    key(Qt::Key_Space, 0.5);
    const std::vector<Segment> heard = recorded();
    if (judged([&] {
      ASSERT_EQ(heard.size(), 2u) << describe(heard);
      expect_frame(heard[0], frame);
      EXPECT_NEAR(heard[1].from, RampMovie::frame_time(frame), kTolerance) << describe(heard);
      EXPECT_GT(double(heard[1].length), 0.8 * kRate) << describe(heard);
    })) return;
  }
  skip_as_too_busy();
}

INSTANTIATE_TEST_SUITE_P(Starts, PlayerSoundStepThenPlay,
                         ::testing::Values(StepThenPlay{"FromTheStart", -1, 0},
                                           // The step from 49 lands inside the range: on 51.
                                           StepThenPlay{"FromAnInPoint", 50, 49}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each start plays only its own sound, from its own time: play, pause near 1.2 s, back to
// the start, play; a change of speed while playing; a step after a pause; backwards play
// and a step after it.
TEST_F(PlayerSoundSteps, NoStartReplaysTheRunBeforeIt) {
  while (next_try()) {
    key(Qt::Key_Space, 1.2);
    key(Qt::Key_Space, 0.5);
    key(Qt::Key_Home, 0.5);
    key(Qt::Key_Space, 1.0);
    key(Qt::Key_L, 1.0);  // double speed
    key(Qt::Key_Space, 0.5);
    const uint32_t paused_at = c().current_frame;
    key(Qt::Key_Right, 0.7);
    key(Qt::Key_J, 0.8);  // backwards
    key(Qt::Key_Space, 0.5);
    const uint32_t reversed_to = c().current_frame;
    key(Qt::Key_Right, 0.7);
    const std::vector<Segment> heard = recorded_across_server_holes();
    if (judged([&] {
      const std::vector<SoundPlayer::SoundStart>& starts = player_->sound_starts;
      ASSERT_EQ(starts.size(), 4u);
      ASSERT_EQ(heard.size(), 6u) << describe(heard);
      for (size_t i : {0, 1, 2})
        EXPECT_NEAR(heard[i].from, starts[i].media_time, kTolerance) << "run " << i << describe(heard);
      EXPECT_NEAR(heard[1].from, 0.0, kTolerance) << describe(heard);
      // The step's preview is its own frame forwards at normal speed, whatever play ran before.
      expect_frame(heard[3], paused_at + 1);
      EXPECT_NEAR(heard[4].from, starts[3].media_time, kTolerance) << "the run backwards" << describe(heard);
      EXPECT_LT(heard[4].to, heard[4].from) << "the run backwards" << describe(heard);
      expect_frame(heard[5], reversed_to + 1);
    })) return;
  }
  skip_as_too_busy();
}

// Play after Home starts its sound at once, as play after a pause does: the sink has the
// movie's first sample within a few frames of the key, and the first new frame is frame 1.
TEST_F(PlayerSoundSteps, PlayAfterHomeIsHeardAtOnce) {
  while (next_try()) {
    key(Qt::Key_Space, 1.2);
    key(Qt::Key_Space, 0.5);
    key(Qt::Key_Home, 0.5);
    const double play_key_at = steady_seconds();
    key(Qt::Key_Space, 1.0);
    // Only the play after Home is under test: a starved server's holes elsewhere are joined.
    const std::vector<Segment> heard =
        joined_across_server_holes(recorded(), recorder_, machine(), {{play_key_at - 0.05, play_key_at + 0.5}});
    if (judged([&] {
      ASSERT_EQ(heard.size(), 2u) << describe_session(heard);
      EXPECT_NEAR(heard[1].from, 0.0, kTolerance) << describe(heard);
      const double heard_at = recorder_.sink_time_of(heard[1].at);
      ASSERT_FALSE(std::isnan(heard_at));
      std::printf("play after Home: heard %.1f ms after the key\n", (heard_at - play_key_at) * 1e3);
      EXPECT_LT(heard_at - play_key_at, 0.15) << describe(heard);
      const SoundPlayer::Tick* first_new = nullptr;
      for (const SoundPlayer::Tick& t : player_->ticks)
        if (t.at > play_key_at) {
          first_new = &t;
          break;
        }
      ASSERT_NE(first_new, nullptr);
      EXPECT_EQ(first_new->frame, 1u);
    })) return;
  }
  skip_as_too_busy();
}

// Double speed from a pause, its two keys 10 ms apart (L L, J J): the play goes on from the
// frame heard last at the new speed. Its sound takes up at double speed from the sample
// after the last one heard, and its first new frame is the next one at the new speed.
struct SpeedFromPause {
  const char* name;
  int qt_key;
  int32_t step;
};

void PrintTo(const SpeedFromPause& k, std::ostream* os) { *os << k.name; }

class PlayerSoundSpeedFromPause : public PlayerSoundSteps, public ::testing::WithParamInterface<SpeedFromPause> {};

TEST_P(PlayerSoundSpeedFromPause, GoesOnFromTheFrameHeardLastAtTheNewSpeed) {
  const SpeedFromPause& k = GetParam();
  while (next_try()) {
    c().viewProgressClicProgress(100);
    key(Qt::Key_Space, 1.0);
    key(Qt::Key_Space, 0.5);
    const uint32_t paused_on = c().current_frame;
    const double keys_at = steady_seconds();
    key(k.qt_key, 0.01);
    gesture();
    // A play backwards from early in a frame reaches the frame before within milliseconds: a
    // frame shown before the second key makes it a change while playing, not judged here.
    const size_t ticks_before_second_key = player_->ticks.size();
    testing::press_key(*c().ui_video, k.qt_key);
    const double second_key_at = steady_seconds();
    testing::run_for(1.0);
    const int32_t step_played = c().get_coeff_play();
    c().pause_video();
    const std::vector<Segment> heard = recorded_across_server_holes();
    if (judged([&] {
      EXPECT_EQ(step_played, k.step);
      ASSERT_GE(heard.size(), 2u) << describe_session(heard);
      const Segment& last = heard.back();
      EXPECT_EQ(last.speed, k.step) << describe(heard);
      // Nothing heard twice, nothing left out: each run takes up after the sample heard last
      // (backwards, with that sample).
      for (size_t i = 1; i < heard.size(); ++i) {
        const double takes_up_at = heard[i - 1].to + (heard[i].speed > 0 ? kSample : 0.0);
        EXPECT_NEAR(heard[i].from, takes_up_at, kTolerance) << "run " << i << describe(heard);
      }
      const Segment& before = heard[heard.size() - 2];
      const uint32_t heard_last = uint32_t(std::floor(before.to / RampMovie::frame_time(1) + 1e-9));
      std::printf("%s: paused on %u, %.1f ms of the first key's sound heard, the new speed from frame %u\n", k.name,
                  paused_on, (heard.size() > 2 ? double(before.length) / kRate * 1e3 : 0.0), heard_last);
      if (ticks_before_second_key > 0 && player_->ticks[ticks_before_second_key - 1].at > keys_at)
        std::printf("%s: the first key's play showed a frame before the second key\n", k.name);
      // The first key's sound is dropped with its queue: less than a frame of it is heard,
      // even when its play showed a frame (backwards, within milliseconds of the key).
      if (heard.size() > 2) EXPECT_LT(double(before.length) / kRate, RampMovie::frame_time(1)) << describe(heard);
      const SoundPlayer::Tick* first_new = nullptr;
      for (const SoundPlayer::Tick& t : player_->ticks)
        if (t.at > second_key_at && t.frame != heard_last) {
          first_new = &t;
          break;
        }
      ASSERT_NE(first_new, nullptr);
      EXPECT_EQ(int64_t(first_new->frame), int64_t(heard_last) + k.step) << describe(heard);
    })) return;
  }
  skip_as_too_busy();
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayerSoundSpeedFromPause,
                         ::testing::Values(SpeedFromPause{"LL", Qt::Key_L, 2}, SpeedFromPause{"JJ", Qt::Key_J, -2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A change of speed or direction while playing, and play after a pause, take up the source
// where the sound before them ended: each run recorded starts within 10 ms of source of the
// last sample of the run before it, after little silence at a change.
struct TakeUp {
  const char* name;
  // Each action: a key pressed on the video view (or, with a key of 0, the step given to the
  // controller, for a change no key makes), then a wait.
  struct Action {
    int qt_key;
    int32_t step;
    double wait;
  };
  std::vector<Action> actions;
  size_t runs;     // of sound, one per speed and direction
  bool is_change;  // changes while playing (their silence is judged), not a pause
};

void PrintTo(const TakeUp& k, std::ostream* os) { *os << k.name; }

class PlayerSoundTakeUp : public PlayerSoundSteps, public ::testing::WithParamInterface<TakeUp> {};

// Source heard twice or skipped at a take-up, and the silence a change leaves between the runs.
constexpr double kTakeUpSource = 0.010;
constexpr double kChangeSilence = 0.1;

TEST_P(PlayerSoundTakeUp, TheNextRunTakesUpWhereTheSoundEnded) {
  while (next_try()) {
    const TakeUp& k = GetParam();
    for (const TakeUp::Action& a : k.actions) {
      if (a.qt_key) {
        key(a.qt_key, a.wait);
      } else {
        gesture();
        c().set_coeff_play(a.step);
        testing::run_for(a.wait);
      }
    }
    c().pause_video();
    const std::vector<Segment> heard = recorded_across_server_holes();
    if (judged([&] {
      ASSERT_EQ(heard.size(), k.runs) << describe(heard);
      for (size_t i = 1; i < heard.size(); ++i) {
        const Segment& before = heard[i - 1];
        const Segment& after = heard[i];
        const double silence = report_take_up(k.name, before, after);
        if (starts_from_lagging_picture(before, after)) {
          std::printf("%s: the picture was behind its sound; run %zu starts from its frame\n", k.name, i);
          continue;
        }
        EXPECT_NEAR(after.from, before.to, kTakeUpSource + kTolerance) << "run " << i << describe(heard);
        if (k.is_change) {
          EXPECT_LT(silence, kChangeSilence) << "run " << i << describe(heard);
        }
        EXPECT_GT(double(after.length), 0.5 * kRate) << "run " << i << describe(heard);
      }
    })) return;
  }
  skip_as_too_busy();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PlayerSoundTakeUp,
    ::testing::Values(TakeUp{"OneToTwo", {{Qt::Key_Space, 0, 1.0}, {Qt::Key_L, 0, 1.0}}, 2, true},
                      TakeUp{"OneToReverse", {{Qt::Key_Space, 0, 1.5}, {Qt::Key_J, 0, 1.0}}, 2, true},
                      TakeUp{"TwoToOne", {{Qt::Key_Space, 0, 0.6}, {Qt::Key_L, 0, 0.8}, {0, 1, 1.0}}, 3, true},
                      // Reverse play from the start begins at the movie's end.
                      TakeUp{"ReverseToDoubleReverse", {{Qt::Key_J, 0, 1.0}, {Qt::Key_J, 0, 1.0}}, 2, true},
                      TakeUp{"PauseThenPlay",
                             {{Qt::Key_Space, 0, 1.2}, {Qt::Key_Space, 0, 0.5}, {Qt::Key_Space, 0, 1.0}},
                             2,
                             false}),
    [](const auto& info) { return std::string(info.param.name); });

// In clamp mode play stops its sound exactly at the end of its range: forwards after the out
// point's last sample, backwards at the in point's first.
struct RangeEnd {
  const char* name;
  int32_t in_point, out_point;  // -1: none
  uint32_t from;
  int qt_key;
  double sound_from, sound_to;  // source seconds of the first and last samples heard
};

void PrintTo(const RangeEnd& k, std::ostream* os) { *os << k.name; }

class PlayerSoundRangeEnd : public PlayerSoundSteps, public ::testing::WithParamInterface<RangeEnd> {};

TEST_P(PlayerSoundRangeEnd, PlayStopsItsSoundAtTheRangeEnd) {
  while (next_try()) {
    const RangeEnd& k = GetParam();
    if (k.in_point >= 0) c().ViewInOutPointDelegate_SetIn(k.in_point);
    if (k.out_point >= 0) c().ViewInOutPointDelegate_SetOut(k.out_point);
    c().refresh_pause_frame(k.from);
    key(k.qt_key, 0.1);
    ASSERT_TRUE(testing::run_until([&] { return c().get_coeff_play() == 0; }, 10)) << "play did not stop";
    EXPECT_EQ(c().current_frame, uint32_t(k.in_point >= 0 ? k.in_point : k.out_point));
    testing::run_for(0.3);
    const std::vector<Segment> heard = recorded();
    if (judged([&] {
      ASSERT_EQ(heard.size(), 1u) << describe(heard);
      EXPECT_NEAR(heard[0].from, k.sound_from, kTolerance) << describe(heard);
      EXPECT_NEAR(heard[0].to, k.sound_to, kTolerance) << describe(heard);
    })) return;
  }
  skip_as_too_busy();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PlayerSoundRangeEnd,
    ::testing::Values(RangeEnd{"ForwardsToTheOutPoint", -1, 100, 60, Qt::Key_Space, RampMovie::frame_time(60),
                               RampMovie::frame_time(101) - kSample},
                      RangeEnd{"BackwardsToTheInPoint", 50, -1, 90, Qt::Key_J, RampMovie::frame_time(91),
                               RampMovie::frame_time(50)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmo::app
