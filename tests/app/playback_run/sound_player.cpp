#include "sound_player.h"

#include "platform/ui/harness.h"

namespace pelmo::app {

SoundPlayer::SoundPlayer() {
  MainControllerEnvironment env = default_main_controller_environment();
  env.sound_backends = {SoundIoBackendPulseAudio};
  env.on_clock_tick = [this](uint32_t frame, double media_time) {
    ticks.push_back({frame, media_time, steady_seconds()});
  };
  env.on_sound_start = [this](double start_time, float preview) {
    if (preview == 0) sound_starts.push_back({start_time, steady_seconds()});
  };
  description_ = std::make_unique<MainWindowDescription>(env);
  description_->main_window().make_key_and_order_front();
  c().draw_when_view_ready();
  testing::run_until([&] { return c().ui_video && c().ui_video->can_draw(); }, 5);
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

std::string SoundPlayer::banner_text() const {
  auto* b = description_->controller().ui_info_error;
  return b && b->isShow ? b->ui_labTitle->text() + " / " + b->ui_labContent->text() : std::string("(none)");
}

}  // namespace pelmo::app
