/*
 * Puts a whole player window on a sound server private to the test and logs what it plays. The
 * constructor hooks the clock and sound callbacks into the log vectors, then builds and shows the
 * window; open() loads a movie and runs the event loop until start-up settles. The banner queries
 * read the controller's error view afresh at each call. The fixtures come first in time: the suite
 * writes its movie once, and SetUp points the preferences at a fresh folder and starts the server
 * before a test builds its player.
 */
#include "sound_player.h"

#include <chrono>
#include <cstdlib>
#include <future>

#include "fixtures/ramp_movie.h"
#include "fixtures/run_tool.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"

namespace pelmo::app {

::testing::AssertionResult recording_flows(const testing::TimedRecorder& recorder, double seconds) {
  if (testing::run_until([&] { return recorder.frames_received() > 4800; }, seconds))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "parec records nothing in " << seconds << " s: " << recorder.state();
}

// The callbacks must be in env before the window description is built from it. They capture this,
// so the player must stay at one address while its window lives.
SoundPlayer::SoundPlayer(std::vector<SoundIoBackend> backends) {
  MainControllerEnvironment env = default_main_controller_environment();
  env.sound_backends = std::move(backends);
  env.on_clock_tick = [this](uint32_t frame, double media_time) {
    ticks.push_back({frame, media_time, steady_seconds()});
  };
  env.on_sound_start = [this](double start_time, float preview) {
    if (preview == 0) sound_starts.push_back({start_time, steady_seconds()});
  };
  description_ = std::make_unique<MainWindowDescription>(env);
  description_->main_window().make_key_and_order_front();
  c().draw_when_view_ready();
  // The result is dropped: after 5 s the constructor returns even if the view still cannot draw.
  testing::run_until([&] { return c().ui_video && c().ui_video->can_draw(); }, 5);
}

bool run_tool_meanwhile(const std::vector<std::string>& argv) {
  auto done = std::async(std::launch::async, [argv] { return testing::run_tool(argv).exit_code == 0; });
  // A wait of zero seconds only polls the future, so the event loop keeps running between looks.
  testing::run_until([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30);
  return done.get();
}

void SoundPlayer::open(const std::string& movie) {
  c().try_load_files({movie}, -1);
  testing::run_until([&] { return c().first_audio_stream_set; }, 5);
  testing::run_for(0.3);
}

bool SoundPlayer::banner_shows(const std::string& title) const {
  auto* b = description_->controller().ui_info_error;
  return b && b->isShow && b->ui_labTitle->text() == title;
}

bool SoundPlayer::banner_was_titled(const std::string& title) const {
  auto* b = description_->controller().ui_info_error;
  return b && b->ui_labTitle->text() == title;
}

std::string SoundPlayer::banner_text() const {
  auto* b = description_->controller().ui_info_error;
  return b && b->isShow ? b->ui_labTitle->text() + " / " + b->ui_labContent->text() : std::string("(none)");
}

void PlayerOnSoundServerTest::start_screen_app() {
  testing::ensure_screen_app("pelmo_app_playback_run_tests");
  ui::Application::shared().set_quit_function([] {});
}

void PlayerOnSoundServerTest::SetUp() {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  // The final 1 replaces a value already set, such as the one from the previous test.
  setenv("XDG_CONFIG_HOME", prefs_.path().c_str(), 1);
  server_ = std::make_unique<testing::PulseNullSink>(runtime_.path().string(), true, server_kind_);
  if (!server_->running()) GTEST_SKIP() << "no PulseAudio server for the sound test: " << server_->failure();
}

std::unique_ptr<testing::TempDir> RampMovieOnSoundServerTest::movie_dir_;

void RampMovieOnSoundServerTest::SetUpTestSuite() {
  start_screen_app();
  movie_dir_ = std::make_unique<testing::TempDir>();
  testing::write_ramp_movie(movie());
}

void RampMovieOnSoundServerTest::TearDownTestSuite() { movie_dir_.reset(); }

// Dereferences movie_dir_, so it may be called only between SetUpTestSuite and TearDownTestSuite.
std::string RampMovieOnSoundServerTest::movie() { return movie_dir_->file("ramp.mov"); }

}  // namespace pelmo::app
