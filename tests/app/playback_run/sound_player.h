// One player window on a test's own PulseAudio server, as the program shows it at launch,
// with its clock ticks and sound starts logged on the steady clock: what the tests of the
// whole player's sound drive.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/main_window_description.h"

namespace pelmo::app {

inline double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

class SoundPlayer {
 public:
  SoundPlayer();
  MainController& c() { return description_->controller(); }
  ui::Window& window() { return description_->main_window(); }

  // Opens the movie and waits for the first device event of start-up to be handled: it
  // reopens the output and pauses play, so play starts after it.
  void open(const std::string& movie);
  bool banner_shows(const std::string& title) const;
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

}  // namespace pelmo::app
