/*
 * Checks which hooks windows and the application call on activation, moving and closing, and in
 * what order. A Journal set as delegate turns each window hook into a line of text, so a test can
 * compare a whole sequence at once and also notice extra calls. Most activation changes are fed in
 * by calling activation_changed directly, which makes their order exact; tests that go through the
 * window system wait for the event loop instead.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/ui/application.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

// Writes every hook of the windows it watches into one journal, "name: hook".
class Journal : public WindowDelegate {
 public:
  std::vector<std::string> lines;
  // The answer given to window_should_close; false vetoes the close.
  bool allow_close = true;

  void watch(Window& w, std::string name) {
    names_.push_back({&w, std::move(name)});
    w.set_delegate(this);
  }
  void window_did_become_key(Window& w) override { add(w, "became key"); }
  void window_did_resign_key(Window& w) override { add(w, "resigned key"); }
  void window_did_become_main(Window& w) override { add(w, "became main"); }
  void window_did_resign_main(Window& w) override { add(w, "resigned main"); }
  void window_did_move(Window& w) override { add(w, "moved"); }
  bool window_should_close(Window& w) override {
    // The question is noted before it is answered, so a vetoed close leaves a line as well.
    add(w, "should close");
    return allow_close;
  }
  void window_will_close(Window& w) override { add(w, "will close"); }

 private:
  void add(Window& w, const char* what) {
    // A window that was never passed to watch matches no entry and adds no line.
    for (auto& [win, name] : names_)
      if (win == &w) lines.push_back(name + ": " + what);
  }
  // The pointers serve only to tell the windows apart and are never followed, so an entry may
  // outlast its window.
  std::vector<std::pair<Window*, std::string>> names_;
};

class WindowHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensure_ui_app();
    Window::activation_changed(nullptr);  // start with no key window
  }
};

TEST_F(WindowHooks, KeyAndMainChangesAreReportedInOrder) {
  // Declared before the windows, the journal is destroyed after them, so a hook called while a
  // window goes away still finds it.
  Journal journal;
  Window document({200, 100}), other({200, 100}), panel({100, 100});
  panel.set_panel(true);
  journal.watch(document, "document");
  journal.watch(other, "other");
  journal.watch(panel, "panel");

  Window::activation_changed(&document);
  Window::activation_changed(&panel);  // a panel takes the keyboard, not main
  EXPECT_TRUE(panel.is_key_window());
  EXPECT_TRUE(document.is_main_window());
  // The two roles sit on different windows here: panel gives up key and document gives up main.
  // Both are resigned before other gains either, and it becomes main before key.
  Window::activation_changed(&other);
  // With no window to follow, other gives up key first and then main.
  Window::activation_changed(nullptr);  // the application goes inactive
  EXPECT_EQ(journal.lines, (std::vector<std::string>{
                               "document: became main", "document: became key",
                               "document: resigned key", "panel: became key",
                               "panel: resigned key", "document: resigned main",
                               "other: became main", "other: became key",
                               "other: resigned key", "other: resigned main"}));
  EXPECT_FALSE(other.is_key_window());
  EXPECT_FALSE(other.is_main_window());
}

// The window system's own activation reaches the hooks.
TEST_F(WindowHooks, ActivatingAWindowMakesItKeyAndMain) {
  Journal journal;
  Window window({200, 100});
  journal.watch(window, "window");
  window.make_key_and_order_front();
  // The window system answers through the event loop, so the state is polled for up to two seconds
  // and not read at once.
  ASSERT_TRUE(testing::run_until([&] { return window.is_key_window(); }, 2.0));
  EXPECT_TRUE(window.is_main_window());
  // The full list is compared, so a hook that came twice would fail.
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"window: became main", "window: became key"}));
  window.order_out();
}

TEST_F(WindowHooks, MovingTheFrameIsReported) {
  Journal journal;
  Window window({200, 100});
  // Shown before it is watched, so that hooks called by showing it stay out of the journal.
  window.order_front();
  journal.watch(window, "window");
  Rect f = window.frame();
  f.x += 40;
  window.set_frame(f);
  ASSERT_TRUE(testing::run_until([&] { return !journal.lines.empty(); }, 2.0));
  // Only the last line is checked, since one change of frame may be reported more than once.
  EXPECT_EQ(journal.lines.back(), "window: moved");
  window.order_out();
}

TEST_F(WindowHooks, AVetoedCloseKeepsTheWindowAndAnAllowedOneWarnsFirst) {
  Journal journal;
  Window window({200, 100});
  window.order_front();
  journal.watch(window, "window");
  journal.allow_close = false;
  EXPECT_FALSE(window.perform_close());
  EXPECT_TRUE(window.is_visible());
  // A vetoed close only asks: the warning that the window will close must not appear.
  EXPECT_EQ(journal.lines, (std::vector<std::string>{"window: should close"}));

  journal.lines.clear();
  journal.allow_close = true;
  EXPECT_TRUE(window.perform_close());
  EXPECT_FALSE(window.is_visible());
  EXPECT_EQ(journal.lines,
            (std::vector<std::string>{"window: should close", "window: will close"}));
}

TEST_F(WindowHooks, ADelegateThatIsGoneHearsNothing) {
  Window window({200, 100});
  auto journal = std::make_unique<Journal>();
  journal->watch(window, "window");
  // The delegate is destroyed while still set on the window, so the calls below must not reach it.
  // With nobody left to object, the close goes through.
  journal.reset();
  Window::activation_changed(&window);
  EXPECT_TRUE(window.perform_close());
}

TEST_F(WindowHooks, ApplicationActivationReachesHandlersThenObserversInOrder) {
  Application& app = Application::shared();
  std::vector<std::string> events;
  ApplicationHandlers h;
  h.became_active = [&] { events.push_back("handler: active"); };
  h.resigned_active = [&] { events.push_back("handler: inactive"); };
  // The shared application may be active from before. It is made inactive while the handlers are
  // not yet set, so this change is not recorded and the next one is a real change.
  app.activation_changed(false);
  app.set_handlers(h);
  auto& center = NotificationCenter::default_center();
  auto r1 = center.add_observer(this, kApplicationDidBecomeActive,
                                [&](const Notification&) { events.push_back("posted: active"); });
  auto r2 = center.add_observer(this, kApplicationDidResignActive,
                                [&](const Notification&) { events.push_back("posted: inactive"); });
  Window floating({100, 100});
  // The level alone does not make the window float: it floats while the application is active and
  // stops when that ends.
  floating.set_level(WindowLevel::Floating);
  EXPECT_FALSE(floating.is_floating_now());
  app.activation_changed(true);
  EXPECT_TRUE(floating.is_floating_now());
  app.activation_changed(false);
  EXPECT_FALSE(floating.is_floating_now());
  // For each change the handler runs before the observers of the posted notification.
  EXPECT_EQ(events, (std::vector<std::string>{"handler: active", "posted: active",
                                              "handler: inactive", "posted: inactive"}));
  // The handlers hold references to this test's local events, and the shared application outlives
  // the test, so they are removed before it returns.
  app.set_handlers({});
}

}  // namespace
}  // namespace pelmo::ui
