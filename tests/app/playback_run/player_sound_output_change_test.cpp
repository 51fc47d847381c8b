// What a user sees and hears when the system's sound output changes under the player: the
// whole player on a virtual X server playing the ramp movie through the test's PulseAudio
// server, whose float null sinks are recorded.
//
// Checked: after headphones are plugged in (a new sink made the default), each play on the
// new output shows every frame with its sound: the clock's tick for a frame comes when the
// recording has that frame's first sample at the sink, as on the first output; play after
// the pause that a change of the outputs makes takes up where the sound stopped; and a
// player started before its sound server, on the Dummy output, opens the server's output
// once the server starts, and plays there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/child_process.h"
#include "fixtures/ramp_movie.h"
#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "playback/sound/sound_context.h"
#include "playback/sound/timed_recorder.h"
#include "ramp_runs.h"
#include "sound_player.h"

namespace pelmo::app {
namespace {

using testing::RampMovie;

constexpr double kRate = RampMovie::kSampleRate;
constexpr double kSample = 1.0 / kRate;
constexpr const char* kPhones = "pelmo_phones";

// A second float sink, as headphones plugged in, its monitor recorded by `recorder` when
// given; made the default when `as_default`.
bool plug_phones(bool as_default, testing::TimedRecorder* recorder = nullptr) {
  if (!run_tool_meanwhile({"pactl", "load-module", "module-null-sink", std::string("sink_name=") + kPhones,
                           "sink_properties=device.description=Phones", "format=float32le", "rate=48000",
                           "channels=2"}))
    return false;
  if (recorder && !recorder->start(std::string(kPhones) + ".monitor")) return false;
  return !as_default || run_tool_meanwhile({"pactl", "set-default-sink", kPhones});
}

// True, and said, when the take-up between two runs is not the player's to judge: the
// server was starved at the change and dropped more than the stream's queue (a tenth of a
// second or more; sound lost with the queue is the player's), or the picture was far
// behind its sound (see starts_from_lagging_picture).
bool starves_or_lags(bool starved, const Segment& before, const Segment& after) {
  if (starts_from_lagging_picture(before, after)) {
    std::printf("the picture was behind its sound at the change; play starts from its frame\n");
    return true;
  }
  if (starved && after.from - before.to > 0.1) {
    std::printf("the server was starved at the change and dropped sound; not judged\n");
    return true;
  }
  return false;
}

class PlayerSoundOutputChange : public PlayerSoundSteps {
 protected:
  // Waits for the player to say that its output changed, naming `card`.
  void expect_output_changed(const std::string& card) {
    ASSERT_TRUE(testing::run_until(
        [&] {
          return player_->banner_shows("Sound output changed") && c().audio_monitor() &&
                 c().audio_monitor()->get_out_device_name() == card;
        },
        30))
        << "banner: " << player_->banner_text();
    EXPECT_EQ(c().get_coeff_play(), 0) << "the change pauses play";
    EXPECT_TRUE(c().audio_monitor()->have_valid_audio_stream());
  }
  // One play started and paused by Space, `seconds` long: its ticks.
  std::vector<SoundPlayer::Tick> play(double seconds) {
    player_->ticks.clear();
    key(Qt::Key_Space, seconds);
    key(Qt::Key_Space, 0.5);
    return player_->ticks;
  }
  // Whether the machine served each play, from its first tick to its last: the picture is
  // judged against its sound there to tens of milliseconds.
  bool plays_served(const std::vector<std::vector<SoundPlayer::Tick>>& plays) {
    for (const std::vector<SoundPlayer::Tick>& p : plays)
      if (!p.empty() && !machine().served_throughout({p.front().at, p.back().at}, kGestureAllowance)) return false;
    return true;
  }
  // The picture minus sound of a play's ticks in the recording of the output it played on,
  // said and returned as its lower fifth and median, in seconds.
  struct Kept {
    double lower, median;
  };
  Kept picture_against_sound(const std::vector<SoundPlayer::Tick>& ticks, const testing::TimedRecorder& output,
                             const std::string& what, double window = 2.0) {
    const std::vector<double> d = picture_minus_sound(ticks, output, window);
    EXPECT_GT(d.size(), 20u) << what << ": the ticks' frames were not heard ("
                             << describe(ramp_runs(output.samples())) << ")";
    const Kept k{quantile(d, 0.2), quantile(d, 0.5)};
    std::printf("%s: picture minus sound %.1f ms (lower fifth), %.1f ms (median) over %zu ticks\n", what.c_str(),
                1e3 * k.lower, 1e3 * k.median, d.size());
    return k;
  }
};

// A first output that plays its sound a fifth of a second late: its null sink's monitor
// listened to with that latency, so the sink takes the sound that much ahead of its clock.
class SlowOutputListener {
 public:
  explicit SlowOutputListener(const std::string& log) {
    pid_ = testing::start_child({"parec", std::string("--device=") + testing::PulseNullSink::kMonitorSource,
                                 "--format=float32le", "--rate=48000", "--channels=2", "--raw", "--latency-msec=200",
                                 "/dev/null"},
                                -1, log);
  }
  ~SlowOutputListener() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The picture of every frame comes with its sound on the new output, from the first play
// on: the ticks (each at most the screen's own delay ahead of its picture) keep within a
// frame's part of the recorded sound. The first output is slow and the new one quick, as
// a wireless headset and the speakers are: a clock placed by the first output's delay, or
// by the new stream's first reports, puts the picture a fifth of a second or more behind.
TEST_F(PlayerSoundOutputChange, ThePictureKeepsToItsSoundOnTheNewDefaultOutput) {
  while (next_try()) {
    // Within this, at the tick, in seconds: a loaded machine makes some ticks late, so the
    // lower part of the ticks is judged.
    constexpr double kKept = 0.035;
    recorder_.stop();
    SlowOutputListener slow(runtime_.file("parec_slow.log"));
    ASSERT_TRUE(slow.running());
    // Long enough for the first output to report where it plays.
    key(Qt::Key_Space, 3.0);
    testing::TimedRecorder phones;
    ASSERT_TRUE(plug_phones(true, &phones));
    ASSERT_NO_FATAL_FAILURE(expect_output_changed("Phones"));
    ASSERT_TRUE(recording_flows(phones));
    // Two plays: the first on the new stream, the next taking up after its pause.
    std::vector<std::vector<SoundPlayer::Tick>> plays;
    for (int i = 0; i < 2; ++i) plays.push_back(play(2.0));
    testing::run_for(0.3);
    phones.stop();
    if (judged([&] {
      for (size_t i = 0; i < plays.size(); ++i) {
        const std::string what = "new output, play " + std::to_string(i);
        const Kept k = picture_against_sound(plays[i], phones, what);
        EXPECT_NEAR(k.lower, 0.0, kKept) << what;
        EXPECT_LT(k.median, 3 * kKept) << what;
      }
    }, [&] { return plays_served(plays); })) return;
  }
  skip_as_too_busy();
}

// Device events in a row, as a user meets them: headphones plugged in just as play starts
// (the player pauses: its outputs changed), made the default output two seconds later, a
// play there, then the first output made the default again and a play there. After each,
// the picture of every frame comes with its sound: the sound's clock is the new stream's,
// not one left over from the streams before it.
TEST_F(PlayerSoundOutputChange, ThePictureKeepsToItsSoundAfterDeviceEventsInARow) {
  while (next_try()) {
    constexpr double kKept = 0.020;
    // The recordings stay on their sinks: the server would move a recording of the default
    // sink's monitor to the new default's along with the sound.
    ASSERT_TRUE(run_tool_meanwhile({"pactl", "set-default-source", testing::PulseNullSink::kMonitorSource}));
    const std::string first = c().audio_monitor()->get_out_device_name();
    testing::TimedRecorder phones;
    testing::press_key(*c().ui_video, Qt::Key_Space);
    ASSERT_TRUE(plug_phones(false, &phones));
    testing::run_for(2.0);
    ASSERT_TRUE(run_tool_meanwhile({"pactl", "set-default-sink", kPhones}));
    ASSERT_NO_FATAL_FAILURE(expect_output_changed("Phones"));
    ASSERT_TRUE(recording_flows(phones));
    const std::vector<SoundPlayer::Tick> on_phones = play(2.0);
    ASSERT_TRUE(run_tool_meanwhile({"pactl", "set-default-sink", testing::PulseNullSink::kSink}));
    ASSERT_NO_FATAL_FAILURE(expect_output_changed(first));
    const std::vector<SoundPlayer::Tick> back_on_first = play(2.0);
    testing::run_for(0.3);
    phones.stop();
    recorder_.stop();
    if (judged([&] {
      // Each sink's clock is read near each sample: a sink stands still while nothing plays on it.
      const Kept k1 = picture_against_sound(on_phones, phones, "on the headphones", 0.4);
      const Kept k2 = picture_against_sound(back_on_first, recorder_, "back on the first output", 0.4);
      EXPECT_NEAR(k1.lower, 0.0, kKept);
      EXPECT_NEAR(k1.median, 0.0, kKept);
      EXPECT_NEAR(k2.lower, 0.0, kKept);
      EXPECT_NEAR(k2.median, 0.0, kKept);
    }, [&] { return plays_served({on_phones, back_on_first}); })) return;
  }
  skip_as_too_busy();
}

// A change of the outputs pauses play; play then takes up where the sound stopped, as after
// a pause by the user: nothing skipped, nothing heard twice. A server starved on a loaded
// machine drops what the stream gave it while it was late (the stream hears of it as an
// underflow): that sound is not the player's to keep.
TEST_F(PlayerSoundOutputChange, PlayAfterTheChangesPauseTakesUpWhereTheSoundStopped) {
  while (next_try()) {
    key(Qt::Key_Space, 1.2);
    const uint32_t underflows = c().audio_monitor()->callback_data().underflows.load();
    ASSERT_TRUE(plug_phones(false));
    ASSERT_NO_FATAL_FAILURE(expect_output_changed(c().audio_monitor()->get_out_device_name()));
    const bool starved = c().audio_monitor()->callback_data().underflows.load() != underflows;
    testing::run_for(0.5);
    key(Qt::Key_Space, 1.0);
    c().pause_video();
    const std::vector<Segment> heard = recorded();
    if (judged([&] {
      ASSERT_EQ(heard.size(), 2u) << describe(heard);
      std::printf("heard up to %.5f s, then from %.5f s\n", heard[0].to, heard[1].from);
      if (starves_or_lags(starved, heard[0], heard[1])) return;
      EXPECT_NEAR(heard[1].from, heard[0].to + kSample, 0.002) << describe(heard);
      EXPECT_GT(double(heard[1].length), 0.5 * kRate) << describe(heard);
    })) return;
  }
  skip_as_too_busy();
}

// Started while no sound server runs, the player plays to the Dummy output and says that
// nothing is heard; once a server starts, it opens the server's default output as after a
// restart of the server (play paused, "Sound output changed" naming the card), and the next
// play is heard there, from where it starts.
class PlayerStartedBeforeItsServer : public RampMovieOnSoundServerTest {};

TEST_F(PlayerStartedBeforeItsServer, OpensTheServersOutputOnceItStarts) {
  server_.reset();
  SoundPlayer player({SoundIoBackendPulseAudio, SoundIoBackendDummy});
  MainController& c = player.c();
  ASSERT_TRUE(c.audio_monitor()) << player.banner_text();
  EXPECT_TRUE(c.audio_monitor()->is_fallback_output());
  EXPECT_STREQ(sound_context_backend_name(c.soundio()), "Dummy");
  player.open(movie());
  ASSERT_TRUE(c.file_play_obj()) << player.banner_text();
  EXPECT_TRUE(player.banner_shows("Audio error")) << player.banner_text();
  EXPECT_NE(player.banner_text().find("Dummy"), std::string::npos) << player.banner_text();
  c.set_coeff_play(1);
  ASSERT_TRUE(testing::run_until([&] { return player.ticks.size() > 10; }, 10)) << "no play on the Dummy output";

  server_ = std::make_unique<testing::PulseNullSink>(runtime_.path().string());
  ASSERT_TRUE(server_->running()) << server_->failure();
  ASSERT_TRUE(testing::run_until(
      [&] { return player.banner_shows("Sound output changed") && c.audio_monitor()->have_valid_audio_stream(); }, 30))
      << "banner: " << player.banner_text();
  EXPECT_STREQ(sound_context_backend_name(c.soundio()), "PulseAudio");
  EXPECT_EQ(c.ui_info_error->ui_labContent->text(), "New output card : " + c.audio_monitor()->get_out_device_name());
  EXPECT_FALSE(c.audio_monitor()->is_fallback_output());
  EXPECT_FALSE(c.audio_monitor()->error());
  EXPECT_EQ(c.get_coeff_play(), 0) << "the new output pauses play";

  testing::TimedRecorder recorder;
  ASSERT_TRUE(recorder.start(testing::PulseNullSink::kMonitorSource));
  ASSERT_TRUE(recording_flows(recorder));
  c.refresh_pause_frame(50);
  c.set_coeff_play(1);
  testing::run_for(1.5);
  c.pause_video();
  testing::run_for(0.3);
  recorder.stop();
  const std::vector<Segment> heard = ramp_runs(recorder.samples());
  ASSERT_EQ(heard.size(), 1u) << describe(heard);
  EXPECT_NEAR(heard[0].from, RampMovie::frame_time(50), 3 * kSample) << describe(heard);
  EXPECT_GT(double(heard[0].length), 1.0 * kRate) << describe(heard);
}

}  // namespace
}  // namespace pelmo::app
