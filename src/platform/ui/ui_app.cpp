#include "platform/ui/modifier_state.h"
#include "platform/ui/ui_app.h"

#include <QApplication>
#include <QMetaObject>

#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/base/end_process.h"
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
// inside the loop. The loop never returns, so nothing that main() owns is destroyed, while
// exit() goes on to destroy static objects and the libraries' own state under the threads
// that still run: the sound library's thread posts the sound server's events into the main
// queue as it is freed. So the program's own way out runs here, on the main thread, where
// the loop's objects are its own: the application's will-terminate handler, as at a quit
// (the state is saved), then the teardown that must come first (the sound stopped, its
// library's threads ended), and the process ends at once with Qt's status, the rest left
// to the system.
std::atomic<bool> g_loop_running{false};
std::thread::id g_loop_thread;
std::function<void()> g_teardown_at_lost_display;

extern "C" void end_program_at_exit_during_loop() {
  if (!g_loop_running.exchange(false) || std::this_thread::get_id() != g_loop_thread) return;
  // A quit under way already ran will_terminate; its teardown had not come yet.
  if (!Application::shared().is_terminating())
    log_line("The program ends without a quit (the display connection broke?): the state is saved as at a quit");
  Application::shared().terminate();
  if (auto teardown = std::move(g_teardown_at_lost_display)) teardown();
  end_process_now(1);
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

void set_teardown_at_lost_display(std::function<void()> teardown) {
  g_teardown_at_lost_display = std::move(teardown);
}

int ui_run() {
  // Registered as late as possible: what start-up made is still there when it runs.
  static const bool hooked = std::atexit(end_program_at_exit_during_loop) == 0;
  (void)hooked;
  g_loop_thread = std::this_thread::get_id();
  g_loop_running = true;
  const int code = QApplication::exec();
  g_loop_running = false;
  return code;
}

}  // namespace pelmo::ui
