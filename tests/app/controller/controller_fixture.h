// The main controller as start-up builds it, with a movie of its own: a small HAP movie at
// 25 frames per second, with or without sound, the dummy sound backend, the preferences in
// a folder of the test's own, and the controller's clock and sound hooks recorded.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/controller/main_controller.h"
#include "app/shell/main_window_description.h"
#include "fixtures/small_hap_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"

namespace pelmo::app::testing {


// Start-up's environment with the dummy sound backend: no sound server needed.
inline MainControllerEnvironment headless_environment() {
  MainControllerEnvironment env = default_main_controller_environment();
  env.sound_backends = {SoundIoBackendDummy};
  return env;
}

inline double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct SoundStart {
  double time;
  float preview;
};

class ControllerTest : public ::testing::Test {
 protected:
  // Headless by default; the tests that draw start the application on the X server instead.
  virtual void start_app() { pelmo::testing::ensure_ui_app(); }

  void SetUp() override {
    start_app();
    ui::Application::shared().set_quit_function([] {});
    setenv("XDG_CONFIG_HOME", prefs_.path().c_str(), 1);
  }

  MainControllerEnvironment environment() {
    MainControllerEnvironment env = headless_environment();
    env.on_clock_tick = [this](uint32_t frame, double) {
      ticks_.push_back(frame);
      tick_times_.push_back(steady_seconds());
    };
    env.on_sound_start = [this](double t, float preview) { sound_starts_.push_back({t, preview}); };
    return env;
  }

  // Start-up, as far as the first device event (the scan made while the output was
  // created), which pauses play when it arrives.
  MainController& start() { return start(environment()); }
  MainController& start(MainControllerEnvironment env) {
    desc_ = std::make_unique<MainWindowDescription>(std::move(env));
    MainController& c = desc_->controller();
    if (c.audio_monitor()) {
      EXPECT_TRUE(pelmo::testing::run_until([&] { return c.first_audio_stream_set; }, 5));
    }
    return c;
  }

  // Start-up, then a movie of `frames` frames opened at frame 0.
  MainController& open(uint32_t frames, bool with_sound) { return open(environment(), frames, with_sound); }
  MainController& open(MainControllerEnvironment env, uint32_t frames, bool with_sound) {
    start(std::move(env));
    const std::string path = media_.file(with_sound ? "sound.mov" : "silent.mov");
    pelmo::testing::SmallHapMovie movie;
    movie.frames = frames;
    movie.with_sound = with_sound;
    pelmo::testing::write_small_hap_movie(path, movie);
    MainController& c = desc_->controller();
    c.try_load_files({path}, -1);
    EXPECT_TRUE(c.file_play_obj());
    return c;
  }

  MainController& controller() { return desc_->controller(); }
  // The controller gone, with what its hooks logged: a case that runs again starts afresh.
  void start_afresh() {
    desc_.reset();
    ticks_.clear();
    tick_times_.clear();
    sound_starts_.clear();
  }

  static bool banner_shows(MainController& c, const std::string& title, const std::string& content) {
    return pelmo::testing::run_until([&] {
      return c.ui_info_error && c.ui_info_error->isShow && c.ui_info_error->ui_labTitle->text() == title &&
             c.ui_info_error->ui_labContent->text() == content;
    }, 5);
  }

  pelmo::testing::TempDir prefs_;
  pelmo::testing::TempDir media_;
  std::vector<uint32_t> ticks_;
  std::vector<double> tick_times_;  // steady-clock seconds of each tick
  std::vector<SoundStart> sound_starts_;
  std::unique_ptr<MainWindowDescription> desc_;  // goes first: its hooks write above
};

}  // namespace pelmo::app::testing
