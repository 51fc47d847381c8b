// The application's delegate: turns each application event into a notification on the
// default notification centre and decides nothing itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/weak_ref.h"
#include "platform/ui/window.h"

namespace pelmo::app {

class AppDelegate {
 public:
  // Installs the delegate's handlers on the application.
  void install();

  void applicationDidFinishLaunching() {}
  // Posts "appWillTerminate".
  void applicationWillTerminate();
  // Posts "openFileNotif" with the path (nothing for no path); the answer is always YES,
  // whatever the import then does.
  bool application(const std::optional<std::string>& path);
  // Several files handed over together: one "openFileNotif" whose object is the list of
  // paths, so they are imported as one request (one path posts it alone, as above).
  bool application(const std::vector<std::string>& paths);
  // Closing the main window quits the application.
  bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
  void applicationDidBecomeActive();
  void applicationDidResignActive();

  ui::Window* window() const { return window_.get(); }
  void setWindow(ui::Window* window) { window_ = window; }

 private:
  ui::WeakRef<ui::Window> window_;
};

}  // namespace pelmo::app
