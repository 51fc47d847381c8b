// Shared pieces of the tests of the labels, image views, text entries and buttons: a
// headless application, a window to hold the widgets, and recorders of the tooltip
// notifications and of target-actions.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit::test {

class WidgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    window = std::make_unique<ui::Window>(ui::Size{400, 300});
    window->order_front();
  }
  void TearDown() override { window.reset(); }

  // Adds the widget to the window's content (which owns it) and answers it.
  template <class W>
  W* host(W* widget) {
    window->content_view()->add_subview(widget);
    return widget;
  }

  std::unique_ptr<ui::Window> window;
};

// The tooltip notifications posted while it lives: the name, and the text or nothing.
struct TooltipPost {
  std::string name;
  std::optional<std::string> text;
  bool operator==(const TooltipPost&) const = default;
};

class TooltipRecorder {
 public:
  TooltipRecorder() {
    for (const char* name : {"setTooltipNotif", "setTooltipNotifSubMenuLabel"})
      registrations_.push_back(ui::NotificationCenter::default_center().add_observer(
          this, name, [this](const ui::Notification& n) {
            std::optional<std::string> text;
            if (n.object.has_value()) text = std::any_cast<std::string>(n.object);
            posts.push_back({n.name, text});
          }));
  }
  std::vector<TooltipPost> posts;

 private:
  std::vector<ui::NotificationRegistration> registrations_;
};

// A target of target-actions: counts the calls.
class ActionTarget : public virtual ui::WeakTarget {
 public:
  void act() { ++calls; }
  void act_other() { ++other_calls; }
  int calls = 0;
  int other_calls = 0;
};

}  // namespace pelmo::toolkit::test
