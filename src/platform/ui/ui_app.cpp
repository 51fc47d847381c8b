#include "platform/ui/modifier_state.h"
#include "platform/ui/ui_app.h"

#include <QApplication>
#include <QMetaObject>

#include <clocale>
#include <mutex>

#include "platform/base/main_queue.h"
#include "platform/ui/application.h"
#include "platform/ui/fonts.h"

namespace pelmo::ui {
namespace {

std::mutex g_dir_mutex;
std::filesystem::path g_resources_dir;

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

int ui_run() { return QApplication::exec(); }

}  // namespace pelmo::ui
