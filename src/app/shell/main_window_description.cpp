#include "app/shell/main_window_description.h"

#include "platform/ui/application.h"

namespace pelmo::app {

MainWindowDescription::MainWindowDescription(MainControllerEnvironment env) {
  app_delegate_.install();
  main_window_ = std::make_unique<ui::Window>(ui::Size{1280, 720});
  ui::Application::shared().add_window(main_window_.get());
  app_delegate_.setWindow(main_window_.get());
  controller_ = std::make_unique<MainController>(std::move(env));
  main_window_->set_delegate(controller_.get());
  main_window_->set_resize_handler([this] { controller_->resize_main_win(); });
  controller_->awakeFromNib();
}

MainWindowDescription::~MainWindowDescription() {
  controller_->viewWillDisappear();
  ui::Application::shared().set_handlers({});  // they call the delegate, which goes now
  main_window_->set_resize_handler(nullptr);
  controller_.reset();
  main_window_.reset();
}

}  // namespace pelmo::app
