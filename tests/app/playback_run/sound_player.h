// One player window on a test's own PulseAudio server, as the program shows it at launch,
// with its clock ticks and sound starts logged on the steady clock: what the tests of the
// whole player's sound drive.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/main_window_description.h"
#include "fixtures/temp_dir.h"
#include "playback/sound/pulse_server.h"
#include "playback/sound/timed_recorder.h"

namespace pelmo::app {

inline double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs the event loop until `recorder` has a tenth of a second of sound; when it gives up
// after `seconds`, says what parec did.
::testing::AssertionResult recording_flows(const testing::TimedRecorder& recorder, double seconds = 10);

class SoundPlayer {
 public:
  // `backends`: the sound systems the player tries, in order.
  explicit SoundPlayer(std::vector<SoundIoBackend> backends = {SoundIoBackendPulseAudio});
  MainController& c() { return description_->controller(); }
  ui::Window& window() { return description_->main_window(); }

  // Opens the movie and waits for the first device event of start-up to be handled: it
  // reopens the output and pauses play, so play starts after it.
  void open(const std::string& movie);
  bool banner_shows(const std::string& title) const;
  // The banner's last title, shown or faded since: a main thread stalled past the banner's
  // few seconds (as under ThreadSanitizer, waiting for the sound library's lock) may never
  // see it shown.
  bool banner_was_titled(const std::string& title) const;
  std::string banner_text() const;

  struct Tick {
    uint32_t frame;
    double media_time;
    double at;  // steady seconds
  };
  struct SoundStart {
    double media_time;
    double at;  // steady seconds
  };
  std::vector<Tick> ticks;
  std::vector<SoundStart> sound_starts;  // play only, not one-frame previews

 private:
  std::unique_ptr<MainWindowDescription> description_;
};

// Runs a tool to its end (30 s at most) while the player goes on: its main loop runs
// meanwhile, as it does while the system changes its outputs. True when the tool succeeded.
bool run_tool_meanwhile(const std::vector<std::string>& argv);

// The base of the suites that play through a sound server of their own: each test gets the
// server with its null sink and a preferences folder of its own; without an X display or a
// server the test is skipped (a derived SetUp returns when IsSkipped()).
class PlayerOnSoundServerTest : public ::testing::Test {
 protected:
  // The application on the X display, once per suite; quitting it ends nothing.
  static void start_screen_app();
  void SetUp() override;
  void TearDown() override { server_.reset(); }

  testing::TempDir prefs_, runtime_;
  std::unique_ptr<testing::PulseNullSink> server_;
  // The server SetUp starts: a derived suite may choose PipeWire's in its constructor.
  testing::SoundServerKind server_kind_ = testing::SoundServerKind::pulseaudio;
};

// The suites that play the ramp movie (its left channel the source time): written once per
// suite.
class RampMovieOnSoundServerTest : public PlayerOnSoundServerTest {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  static std::string movie();

 private:
  static std::unique_ptr<testing::TempDir> movie_dir_;
};

}  // namespace pelmo::app
