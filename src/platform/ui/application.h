// The application: the GL surface format chosen before Qt starts, the application's
// events (will terminate, became active, resigned active, open files), its main window
// and quitting. The open-file request of a Linux desktop is the paths given at launch (a
// desktop entry's %F): all of them reach the handler together, as one request, once the
// loop runs. Closing the main window quits, whatever panels are visible.
#pragma once

#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace pelmo::ui {

// OpenGL 4.1 core, contexts shared between surfaces. Must run before the Qt
// application exists; ui_start() calls it when it creates the application.
void set_gl_surface_format();

// Posted on the default notification centre, with no object, after the handlers.
inline constexpr const char* kApplicationDidBecomeActive = "applicationDidBecomeActive";
inline constexpr const char* kApplicationDidResignActive = "applicationDidResignActive";

struct ApplicationHandlers {
  std::function<void()> will_terminate;
  std::function<void()> became_active;
  std::function<void()> resigned_active;
  std::function<void(const std::string& path)> open_file;
  // Several files handed over at once (in the order given); without it each path goes to
  // open_file on its own.
  std::function<void(const std::vector<std::string>& paths)> open_files;
};

class Application {
 public:
  static Application& shared();

  // The program's name as its users know it ("" until set): the title bar of a window
  // without a title of its own (a message sheet) shows it. Set before windows are made.
  void set_display_name(std::string name) { display_name_ = std::move(name); }
  const std::string& display_name() const { return display_name_; }

  // Installs the handlers (replacing earlier ones) and watches the application state.
  void set_handlers(ApplicationHandlers handlers);
  // Every argument after the program name is a path; together they are one request,
  // delivered to open_files (else to open_file, path by path) on a later turn of the loop.
  // The program reads no options.
  void deliver_launch_paths(int argc, char** argv);

  // The application's windows in the order they were registered; the first one is the
  // main window, whose closing quits.
  void add_window(Window* window);
  std::vector<Window*> windows() const;
  Window* main_window() const;

  // Runs will_terminate once, then stops the event loop. SIGTERM, SIGINT and SIGHUP run
  // it too once terminate_on_quit_signals() has installed their handlers (quit_signals.h).
  void terminate();
  bool is_terminating() const { return terminated_; }
  // What stops the loop unless replaced: every running event loop ends, whatever window is
  // open (none is asked whether it may close).
  static void stop_event_loop();
  // Replaces what stops the loop (tests keep their loop running). The application is no
  // longer terminating: the next terminate() runs will_terminate again.
  void set_quit_function(std::function<void()> quit);

  void window_closed(Window* window);

  // The application became active or inactive: floating windows float only while it is
  // active; then the handler runs and kApplicationDidBecomeActive or
  // kApplicationDidResignActive is posted. Repeats of the same state do nothing. The
  // window system's state changes arrive here (tests may call it).
  void activation_changed(bool active);
  // Starts following the Qt application's state (once it exists); windows call it.
  void watch();
  bool is_active() const { return active_; }

 private:
  Application();
  ApplicationHandlers handlers_;
  std::vector<WeakRef<Window>> windows_;
  bool watching_ = false;
  bool terminated_ = false;
  bool active_ = true;
  std::function<void()> quit_;
  std::string display_name_;
};

}  // namespace pelmo::ui
