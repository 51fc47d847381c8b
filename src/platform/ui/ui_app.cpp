#include "platform/ui/modifier_state.h"
#include "platform/ui/ui_app.h"

#include <QApplication>
#include <QMetaObject>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/base/log.h"
#include "platform/base/main_queue.h"
#include "platform/ui/application.h"
#include "platform/ui/fonts.h"

namespace pelmo::ui {
namespace {

std::mutex g_dir_mutex;
std::filesystem::path g_resources_dir;

// The process ending while its event loop runs: the display went away under the program (a
// desktop session that crashed), and Qt's X11 connection ends the process with exit(1) from
// inside the loop. The application's will-terminate handler runs first, as at a quit, so the
// state is saved. Only on the main thread, where the loop's objects are its own.
std::atomic<bool> g_loop_running{false};
std::thread::id g_loop_thread;

extern "C" void save_state_at_exit_during_loop() {
  if (!g_loop_running.exchange(false) || std::this_thread::get_id() != g_loop_thread) return;
  if (Application::shared().is_terminating()) return;
  log_line("The program ends without a quit (the display connection broke?): the state is saved as at a quit");
  Application::shared().terminate();
}

}  // namespace

void ui_start(int& argc, char** argv) {
  if (!QCoreApplication::instance()) {
    set_gl_surface_format();
    new QApplication(argc, argv);  // lives until exit
  }
  std::setlocale(LC_NUMERIC, "C");
  // Each post schedules one drain on a later turn of the Qt loop; a drain runs every
  // block queued so far, so the blocks keep their order and extra drains find nothing.
  QObject* app = QCoreApplication::instance();
  set_main_queue_wakeup([app] {
    QMetaObject::invokeMethod(app, [] { drain_main_queue(); }, Qt::QueuedConnection);
  });
  // Posts after the application is gone stay queued instead of reaching a dead object.
  QObject::connect(app, &QObject::destroyed, [] { set_main_queue_wakeup(nullptr); });
  load_bundle_fonts();
  track_modifier_keys();
}

std::filesystem::path resources_dir() {
  {
    std::lock_guard lock(g_dir_mutex);
    if (!g_resources_dir.empty()) return g_resources_dir;
  }
  return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) /
         "resources";
}

void set_resources_dir(std::filesystem::path dir) {
  std::lock_guard lock(g_dir_mutex);
  g_resources_dir = std::move(dir);
}

int ui_run() {
  // Registered as late as possible: what start-up made is still there when it runs.
  static const bool hooked = std::atexit(save_state_at_exit_during_loop) == 0;
  (void)hooked;
  g_loop_thread = std::this_thread::get_id();
  g_loop_running = true;
  const int code = QApplication::exec();
  g_loop_running = false;
  return code;
}

}  // namespace pelmo::ui
