/*
 * Puts the whole player on an X display for a benchmark. start_screen_app comes first, because it
 * sets up the environment and the application that open_player_window builds its window in.
 */
#include "player_window.h"

#include <cstdio>
#include <cstdlib>

#include "platform/ui/harness.h"

namespace pelmo::bench {

bool start_screen_app(const char* argv0, const char* program_name, const testing::TempDir& prefs) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs an X display: xvfb-run -a %s\n", argv0);
    return false;
  }
  // The 1 replaces a value inherited from the shell; set before ensure_screen_app so that start-up
  // already sees it.
  setenv("XDG_CONFIG_HOME", prefs.path().c_str(), 1);
  testing::ensure_screen_app(program_name);
  return true;
}

std::unique_ptr<app::MainWindowDescription> open_player_window(const app::MainControllerEnvironment& env,
                                                               const std::string& movie) {
  auto description = std::make_unique<app::MainWindowDescription>(env);
  app::MainController& c = description->controller();
  description->main_window().make_key_and_order_front();
  c.draw_when_view_ready();
  c.try_load_files({movie}, -1);
  // A null play object marks the failed load; returning here destroys the window description too.
  if (!c.file_play_obj()) {
    std::fprintf(stderr, "the movie did not open\n");
    return nullptr;
  }
  return description;
}

}  // namespace pelmo::bench
