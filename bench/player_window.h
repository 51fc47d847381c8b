// The whole player in a window, for the benchmark programs run under a virtual X server.
#pragma once

#include <memory>
#include <string>

#include "app/shell/main_window_description.h"
#include "fixtures/temp_dir.h"

namespace pelmo::bench {

// Starts the application on the X display with its preferences in `prefs`; false, after
// saying how to run `argv0`, when there is no display.
bool start_screen_app(const char* argv0, const char* program_name, const testing::TempDir& prefs);

// The main window shown, drawing, with `movie` open; null, after saying so, when the movie
// did not open.
std::unique_ptr<app::MainWindowDescription> open_player_window(const app::MainControllerEnvironment& env,
                                                               const std::string& movie);

}  // namespace pelmo::bench
