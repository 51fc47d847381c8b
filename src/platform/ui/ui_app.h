// Start-up of the window system: the Qt application object, the main queue on its
// event loop, the C numeric locale and the bundled fonts.
#pragma once

#include <filesystem>
#include <functional>

namespace pelmo::ui {

// Creates the Qt application when none exists (argc and argv must outlive it; the GL
// surface format is set first, application.h), then
// connects the main queue to the event loop, resets LC_NUMERIC to "C" (Qt sets the C
// library's locale from the user's, and "%f" and strtod must keep using ".") and loads
// the fonts of resources/fonts. Later calls only repeat the connections. Main thread.
void ui_start(int& argc, char** argv);

// The folder of the resources that travel beside the executable: `<executable dir>/resources`
// unless set_resources_dir() chose another (tests).
std::filesystem::path resources_dir();
void set_resources_dir(std::filesystem::path dir);

// Runs the event loop until quit (returns its exit code). When the process ends from inside
// the loop (the display connection broke and the window system's library called exit),
// Application's will_terminate handler runs first, as at a quit, unless a quit ran it
// already; then the teardown below, and the process ends with status 1 without destroying
// static objects or running the libraries' exit handlers.
int ui_run();

// What must be ended before the process when the display goes away: what the program's own
// teardown would do before the window system's part, which needs the display (threads that
// write into the program's memory stopped, connections closed). Runs on the main thread,
// after will_terminate; set before ui_run().
void set_teardown_at_lost_display(std::function<void()> teardown);

}  // namespace pelmo::ui
