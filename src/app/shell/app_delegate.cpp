/*
 * Gives the application a set of callbacks that lead into the delegate's methods, which post on
 * the default notification centre, so quitting, activation and opened files reach their listeners
 * without the delegate knowing them.
 */
#include "app/shell/app_delegate.h"

#include "app/shell/notification_names.h"
#include "platform/ui/application.h"
#include "platform/ui/notification_center.h"

namespace pelmo::app {

void AppDelegate::install() {
  // The lambdas hold a bare this, so the handlers must be replaced before the delegate goes;
  // ~MainWindowDescription does that.
  ui::ApplicationHandlers h;
  h.will_terminate = [this] { applicationWillTerminate(); };
  h.became_active = [this] { applicationDidBecomeActive(); };
  h.resigned_active = [this] { applicationDidResignActive(); };
  h.open_file = [this](const std::string& path) { application(path); };
  h.open_files = [this](const std::vector<std::string>& paths) { application(paths); };
  ui::Application::shared().set_handlers(std::move(h));
}

void AppDelegate::applicationWillTerminate() {
  ui::NotificationCenter::default_center().post(kAppWillTerminate);
}

bool AppDelegate::application(const std::optional<std::string>& path) {
  if (path) ui::NotificationCenter::default_center().post(kOpenFileNotif, *path);
  return true;
}

bool AppDelegate::application(const std::vector<std::string>& paths) {
  // One path is posted as a string, two or more as a list, so a listener must accept both; an
  // empty list posts nothing.
  if (paths.size() == 1) return application(std::optional<std::string>(paths.front()));
  if (!paths.empty()) ui::NotificationCenter::default_center().post(kOpenFileNotif, paths);
  return true;
}

void AppDelegate::applicationDidBecomeActive() {
  ui::NotificationCenter::default_center().post(kAppBecomeActiv);
}

void AppDelegate::applicationDidResignActive() {
  ui::NotificationCenter::default_center().post(kAppBecomeInactiv);
}

}  // namespace pelmo::app
