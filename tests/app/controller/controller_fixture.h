// The main controller as start-up builds it, with a movie of its own: a small HAP movie at
// 25 frames per second, with or without sound, the dummy sound backend, the preferences in
// a folder of the test's own, and the controller's clock and sound hooks recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/controller/main_controller.h"
#include "app/shell/main_window_description.h"
#include "fixtures/hap_writer.h"
#include "fixtures/mov_writer.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"

namespace pelmo::app::testing {

// `frames` frames of 16 x 16 Hap1 at 25 fps; with sound, a stereo track of the same length.
inline void write_test_movie(const std::string& path, uint32_t frames, bool with_sound) {
  pelmo::testing::MovSpec spec;
  pelmo::testing::MovVideoTrack t;
  t.width = 16;
  t.height = 16;
  for (uint32_t i = 0; i < frames; ++i) {
    pelmo::testing::HapTextureOptions o;
    t.frames.push_back(pelmo::testing::hap_write_frame(
        {pelmo::testing::hap_write_texture(pelmo::testing::hap_test_blocks(16, 16, 8, i), o)}));
  }
  spec.video.push_back(t);
  if (with_sound) {
    pelmo::testing::MovSoundTrack s;
    std::vector<uint8_t> data(static_cast<size_t>(frames) * (48000 / 25) * 4);
    for (size_t i = 0; i < data.size(); i += 2) data[i + 1] = 0x10;  // a constant level
    s.data = std::move(data);
    spec.sound.push_back(s);
  }
  pelmo::testing::mov_write(path, spec);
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
    MainControllerEnvironment env = default_main_controller_environment();
    env.sound_backends = {SoundIoBackendDummy};
    env.on_clock_tick = [this](uint32_t frame, double) { ticks_.push_back(frame); };
    env.on_sound_start = [this](double t, float preview) { sound_starts_.push_back({t, preview}); };
    return env;
  }

  // Start-up, as far as the first device event (the scan made while the output was
  // created), which pauses play when it arrives.
  MainController& start() {
    desc_ = std::make_unique<MainWindowDescription>(environment());
    MainController& c = desc_->controller();
    if (c.audio_monitor()) EXPECT_TRUE(pelmo::testing::run_until([&] { return c.first_audio_stream_set; }, 5));
    return c;
  }

  // Start-up, then a movie of `frames` frames opened at frame 0.
  MainController& open(uint32_t frames, bool with_sound) {
    start();
    const std::string path = media_.file(with_sound ? "sound.mov" : "silent.mov");
    write_test_movie(path, frames, with_sound);
    MainController& c = desc_->controller();
    c.try_load_files({path}, -1);
    EXPECT_TRUE(c.file_play_obj());
    return c;
  }

  MainController& controller() { return desc_->controller(); }

  static bool banner_shows(MainController& c, const std::string& title, const std::string& content) {
    return pelmo::testing::run_until([&] {
      return c.ui_info_error && c.ui_info_error->isShow && c.ui_info_error->ui_labTitle->text() == title &&
             c.ui_info_error->ui_labContent->text() == content;
    }, 5);
  }

  pelmo::testing::TempDir prefs_;
  pelmo::testing::TempDir media_;
  std::vector<uint32_t> ticks_;
  std::vector<SoundStart> sound_starts_;
  std::unique_ptr<MainWindowDescription> desc_;  // goes first: its hooks write above
};

}  // namespace pelmo::app::testing
