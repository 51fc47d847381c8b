#include "platform/ui/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSurfaceFormat>

#include "platform/ui/deferred.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/quit_signals.h"

namespace pelmo::ui {

void set_gl_surface_format() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setVersion(4, 1);
  f.setProfile(QSurfaceFormat::CoreProfile);
  f.setDepthBufferSize(0);
  f.setStencilBufferSize(0);
  f.setAlphaBufferSize(8);
  QSurfaceFormat::setDefaultFormat(f);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

Application& Application::shared() {
  static Application* app = new Application();  // lives until exit, as the Qt application
  return *app;
}

// Qt's own quit first asks every window to close, and gives up when one refuses (a panel
// without a close button, a sheet): the program went on without its main window. The
// program's quit is decided already (will_terminate has run): the loops simply end.
void Application::stop_event_loop() { QCoreApplication::exit(0); }

Application::Application() : quit_(&Application::stop_event_loop) {}

void Application::set_handlers(ApplicationHandlers handlers) {
  handlers_ = std::move(handlers);
  watch();
}

void Application::watch() {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (watching_ || !app) return;
  watching_ = true;
  active_ = app->applicationState() == Qt::ApplicationActive;
  // The main window's closing decides the quit, not the last window: panels may stay.
  app->setQuitOnLastWindowClosed(false);
  QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                   [this](Qt::ApplicationState state) {
                     if (state == Qt::ApplicationActive)
                       activation_changed(true);
                     else if (state == Qt::ApplicationInactive)
                       activation_changed(false);
                   });
  // Quitting through the window system (session end) also reports will_terminate.
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] {
    set_terminating_for_quit_signals(true);
    if (terminated_) return;
    terminated_ = true;
    if (handlers_.will_terminate) handlers_.will_terminate();
  });
}

void Application::activation_changed(bool active) {
  if (active == active_) return;
  active_ = active;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* window = as_window(w)) window->application_activation_changed(active);
  if (active) {
    if (handlers_.became_active) handlers_.became_active();
  } else if (handlers_.resigned_active) {
    handlers_.resigned_active();
  }
  NotificationCenter::default_center().post(active ? kApplicationDidBecomeActive
                                                   : kApplicationDidResignActive);
}

void Application::deliver_launch_paths(int argc, char** argv) {
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i)
    if (argv[i]) paths.emplace_back(argv[i]);
  if (paths.empty()) return;
  perform_later([this, paths] {
    if (handlers_.open_files) {
      handlers_.open_files(paths);
    } else if (handlers_.open_file) {
      for (const std::string& path : paths) handlers_.open_file(path);
    }
  });
}

void Application::add_window(Window* window) {
  if (!window) return;
  watch();
  for (const auto& w : windows_)
    if (w == window) return;
  windows_.emplace_back(window);
}

std::vector<Window*> Application::windows() const {
  std::vector<Window*> out;
  for (const auto& w : windows_)
    if (w) out.push_back(w);
  return out;
}

Window* Application::main_window() const {
  for (const auto& w : windows_)
    if (w) return w;
  return nullptr;
}

void Application::set_quit_function(std::function<void()> quit) {
  quit_ = std::move(quit);
  terminated_ = false;
  set_terminating_for_quit_signals(false);
}

void Application::terminate() {
  set_terminating_for_quit_signals(true);
  if (!terminated_) {
    terminated_ = true;
    if (handlers_.will_terminate) handlers_.will_terminate();
  }
  if (quit_) quit_();
}

void Application::window_closed(Window* window) {
  if (window && window == main_window()) terminate();
}

void application_window_closed(Window* window) { Application::shared().window_closed(window); }

}  // namespace pelmo::ui
