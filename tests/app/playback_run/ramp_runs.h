// The player on the ramp movie with its null sink recorded, and the recording cut into runs:
// the movie's left channel is a ramp, so every recorded sample tells the source time it came
// from, and a run of sound shows as a stretch whose source time runs on without a jump.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/machine_watch.h"
#include "platform/ui/harness.h"
#include "playback/sound/timed_recorder.h"
#include "sound_player.h"

namespace pelmo::app {

// A stretch of recorded sound whose source time runs on without a jump at one speed (up to 2,
// either way), with the source times of its first and last samples.
struct Segment {
  size_t at = 0;  // first recorded sample
  size_t length = 0;
  double from = 0, to = 0;
  int speed = 0;  // source samples per recorded sample, signed; 0 for a single sample
};

// The segments, one a line, for a failure's message.
std::string describe(const std::vector<Segment>& segments);

// Silence is exact zeros (the ramp is 0 only at 5 s, where no test listens). A new segment
// starts after silence, at a jump, and where the speed or the direction changes.
std::vector<Segment> ramp_segments(const std::vector<float>& interleaved);

// The same, where a sound server that was late (a loaded machine) played silence in place
// of the samples it missed and kept its timeline: a run broken by silence whose source
// jumps by that silence's length at its speed stays one segment.
std::vector<Segment> ramp_runs(const std::vector<float>& interleaved);

// A server left without a turn that waits for the stream (a prebuffer) plays its sound late:
// a hole after which the run goes on at its speed, less what the server had mixed past the
// stream's end when it found it dry (a part of one of its periods). Joins the runs across
// such holes where `machine` saw the machine starve, except holes that begin inside one of
// `kept`, where the gesture under test is and a hole is the test's to judge. A hole where
// the machine served is the player's, and stays.
using testing::Stretch;
std::vector<Segment> joined_across_server_holes(const std::vector<Segment>& runs, const testing::TimedRecorder& recorder,
                                                const testing::MachineWatch& machine, const std::vector<Stretch>& kept);

// A picture that fell far behind its sound (a starved, loaded machine) is not where the
// sound was heard: the next run starts from the frame on screen instead, by design. True
// for a run `after` that starts so: far from where `before` ended, at a frame's start,
// inside the span `before` played (the picture is behind the sound, never before the run
// began).
bool starts_from_lagging_picture(const Segment& before, const Segment& after);

// Where each tick's picture stands against its sound: the tick's moment less the moment the
// sink took the first sample of the frame it showed (negative: the picture came first), in
// seconds; where a late server played silence in its place, the moment it would have been
// taken. Ticks whose frame's first sample is not in a forward run at normal speed are left
// out. The sink's clock is read from the recording's pieces within `window` seconds of each
// sample: a short one after a sink that stopped, whose clock started again later.
std::vector<double> picture_minus_sound(const std::vector<SoundPlayer::Tick>& ticks,
                                        const testing::TimedRecorder& recorder, double window = 2.0);

// The silence between two runs heard one after the other, in seconds, printed with the
// case's name, where the first ended and where the second began.
double report_take_up(const char* name, const Segment& before, const Segment& after);

// The value at `q` (0 to 1) of the sorted values; NaN for none.
double quantile(std::vector<double> v, double q);

// The ramp movie open in a player on the test's sound server, its sink's monitor recorded.
// A case runs in tries (next_try): on a machine that starved a gesture under test, it runs
// again with a new player and server, and is skipped after the last try, saying why.
class PlayerSoundSteps : public RampMovieOnSoundServerTest {
 protected:
  void SetUp() override {
    RampMovieOnSoundServerTest::SetUp();
    if (IsSkipped()) return;
    player_ = std::make_unique<SoundPlayer>();
    ASSERT_TRUE(c().audio_monitor()) << "no sound output: " << player_->banner_text();
    player_->open(movie());
    ASSERT_TRUE(c().file_play_obj()) << player_->banner_text();
    ASSERT_TRUE(recorder_.start(testing::PulseNullSink::kMonitorSource));
    // parec needs a moment to connect; until then the sink takes nothing from the player.
    ASSERT_TRUE(recording_flows(recorder_));
  }
  void TearDown() override {
    recorder_.stop();
    player_.reset();
    PlayerOnSoundServerTest::TearDown();
  }

  // Begins the next try of the case, the player, its server and the recording started
  // anew after the first; false once every try was spent (then skip_as_too_busy()).
  bool next_try() {
    if (tries_.spent() || HasFatalFailure() || IsSkipped()) return false;
    if (tries_.attempt() > 0) {
      TearDown();
      gestures_at_.clear();
      own_stops_.clear();
      SetUp();
      if (HasFatalFailure() || IsSkipped()) return false;
    }
    return tries_.next();
  }
  testing::MachineWatch& machine() { return tries_.watch(); }
  // After the last try: the machine starved every one, and the case says so.
  void skip_as_too_busy() {
    if (!HasFatalFailure() && !IsSkipped()) GTEST_SKIP() << tries_.too_busy();
  }
  // A stop of the sink's deliveries that the test makes itself (a suspended sink, a stopped
  // server): not the machine's.
  void own_stop(Stretch s) { own_stops_.push_back(s); }
  // The try's verdict (MachineTries::judged): `checks` fail the case where the machine
  // served it around each gesture under test, from just before it to `shows_within` after
  // (call once the recording was taken: recorded()). A gesture is judged to a frame (40 ms)
  // or a part of one: a stall of 25 ms can move it out.
  static constexpr testing::StallAllowance kGestureAllowance{testing::MachineWatch::kSettle, 0.025};
  bool judged(const std::function<void()>& checks, double shows_within = 0.5) {
    return tries_.judged(checks, [&] {
      for (const double t : gestures_at_)
        if (!machine().served_throughout({t - 0.05, t + shows_within}, kGestureAllowance)) return false;
      return true;
    });
  }
  // The same, with the machine's part of the verdict the test's own.
  bool judged(const std::function<void()>& checks, const std::function<bool()>& served) {
    return tries_.judged(checks, served);
  }

  MainController& c() { return player_->c(); }
  // A key pressed and let go on the video view, then `wait` seconds of the player's life.
  void key(int qt_key, double wait) {
    gesture();
    testing::press_key(*c().ui_video, qt_key);
    testing::run_for(wait);
  }
  // A gesture under test begins now (a key does it itself).
  void gesture() { gestures_at_.push_back(steady_seconds()); }
  // The runs heard, through any silence a late sound server left in them. The recording
  // ends here, and the machine watch with it: the server's deliveries to the recorder that
  // came late, away from the test's own stops, are the machine's.
  std::vector<Segment> recorded() {
    testing::run_for(0.3);
    recorder_.stop();
    testing::MachineWatch& watch = machine();
    watch.stop();
    for (const Stretch& s : testing::overdue_deliveries(recorder_.read_times(), deliveries_every_,
                                                        testing::MachineWatch::kLate)) {
      bool own = false;
      for (const Stretch& o : own_stops_) own |= s.from < o.to + testing::MachineWatch::kSettle && s.to > o.from;
      if (!own) watch.note_stall(s, "the sink's recording");
    }
    watch.note_underflows(c().audio_monitor() ? c().audio_monitor()->callback_data().underflows.load() : 0);
    return ramp_runs(recorder_.samples());
  }
  // The same, joined across the holes a starved server left (joined_across_server_holes)
  // away from the gestures: a hole that begins within `shows_within` seconds of one, the
  // longest a gesture takes to be heard, is the test's to judge.
  std::vector<Segment> recorded_across_server_holes(double shows_within = 0.5) {
    std::vector<Stretch> kept;
    for (const double t : gestures_at_) kept.push_back({t - 0.05, t + shows_within});
    const std::vector<Segment> runs = recorded();
    return joined_across_server_holes(runs, recorder_, machine(), kept);
  }

  // The runs heard, with what was recorded and what the player did, for a failure's message.
  std::string describe_session(const std::vector<Segment>& heard) const {
    return describe(heard) + "\n  " + std::to_string(recorder_.frames_received() / 48000.0) +
           " s recorded; the player started its sound " + std::to_string(player_->sound_starts.size()) +
           " times and ticked " + std::to_string(player_->ticks.size()) + " times, last on frame " +
           (player_->ticks.empty() ? std::string("none") : std::to_string(player_->ticks.back().frame));
  }

  std::unique_ptr<SoundPlayer> player_;
  testing::TimedRecorder recorder_;
  std::vector<double> gestures_at_;  // steady seconds
  // The longest the sink's recording waits for the server's next delivery while it runs: a
  // few milliseconds, or a period of PipeWire's graph (1024 frames unless forced).
  double deliveries_every_ = 0.025;

 private:
  testing::MachineTries tries_;
  std::vector<Stretch> own_stops_;
};

}  // namespace pelmo::app
