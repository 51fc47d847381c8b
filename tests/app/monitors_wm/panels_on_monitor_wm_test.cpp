// The player on two monitors side by side (A 1920 x 1080, the primary, and B 1366 x 768 at
// its right, top edges level) under a window manager: the panels, the about window and the
// sheets open on the monitor of the window the user works in, centred there, and a kept
// panel shown again after that window changed monitor follows it there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell_gl/shown_player.h"
#include "platform/ui/harness.h"
#include "platform/ui/screens.h"
#include "platform/ui/window.h"
#include "platform/ui_wm/x_server.h"

namespace pelmo::app {
namespace {

using pelmo::testing::frame_on_server;
using pelmo::testing::run_until;

using pelmo::testing::frame_inside;
using pelmo::testing::frame_text;

class TwoMonitors : public testing::ShownPlayerTest {
 protected:
  void SetUp() override {
    ShownPlayerTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    screens_ = ui::screen_frames();
    ASSERT_EQ(screens_.size(), 2u) << "run on two monitors (tests/platform/ui_wm/with_monitors.sh)";
    ASSERT_TRUE(run_until([&] { return frame_on_server(window()).has_value(); }, 5.0));
  }
  ui::Window& window() { return *c().main_window(); }
  const ui::Rect& a() const { return screens_[0]; }
  const ui::Rect& b() const { return screens_[1]; }

  // The main window centred on `screen`, with the keyboard.
  void move_main_window_to(const ui::Rect& screen) {
    const ui::Rect f = window().frame();
    window().set_frame({screen.x + (screen.width - f.width) / 2, screen.y + (screen.height - f.height) / 2,
                        f.width, f.height});
    window().make_key_and_order_front();
    // The program learns the window's new place from the server's events, which a busy
    // machine delivers later than the server has moved it.
    ASSERT_TRUE(run_until(
        [&] {
          return frame_inside(frame_on_server(window()), screen) && window().is_key_window() &&
                 ui::main_screen_frame() == screen;
        },
        5.0))
        << "the main window is at " << frame_text(frame_on_server(window())) << " on the server, at "
        << frame_text(window().frame()) << " for the program, whose main screen is "
        << frame_text(ui::main_screen_frame());
  }

  // Waits for the window to be framed inside `screen`, centred there; says where it is
  // otherwise.
  void expect_on(ui::Window* w, const ui::Rect& screen, const char* name) {
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(run_until([&] { return w->is_visible() && frame_inside(frame_on_server(*w), screen); }, 5.0))
        << name << " is at " << frame_text(frame_on_server(*w)) << ", not on the monitor " << frame_text(screen);
    // Centred there once the window manager has placed it: it keeps the program's place.
    pelmo::testing::run_for(0.5);
    const auto f = frame_on_server(*w);
    if (f && f->width < screen.width - 20 && f->height < screen.height - 20) {
      EXPECT_NEAR(f->x + f->width / 2, screen.x + screen.width / 2, 20) << name;
      EXPECT_NEAR(f->y + f->height / 2, screen.y + screen.height / 2, 40) << name;
    }
  }

  // Opens the panels and the about window as their menu commands do, checks where they
  // are, and hides them again.
  void open_each_on(const ui::Rect& screen) {
    struct Panel {
      const char* name;
      void (MainController::*command)();
      ui::Window* (*window)(MainController&);
    } panels[] = {
        {"Preferences", &MainController::act_menu_prefs, [](MainController& c) -> ui::Window* { return c.dialog_prefs(); }},
        {"Hardware Informations", &MainController::act_menu_hardware_info,
         [](MainController& c) -> ui::Window* { return c.dialog_hardware_info(); }},
        {"Keyboard Shortcuts", &MainController::act_menu_shortcuts,
         [](MainController& c) -> ui::Window* { return c.dialog_shortcuts(); }},
        {"About", &MainController::act_menu_about, [](MainController& c) -> ui::Window* { return c.about_win(); }},
        {"Audio Mapping", &MainController::act_menu_audio_mapping,
         [](MainController& c) -> ui::Window* { return c.panel_audio_mapping(); }},
    };
    for (const Panel& p : panels) {
      SCOPED_TRACE(p.name);
      window().make_key_and_order_front();
      ASSERT_TRUE(run_until([&] { return window().is_key_window(); }, 5.0));
      (c().*p.command)();
      expect_on(p.window(c()), screen, p.name);
      p.window(c())->order_out();
      pelmo::testing::run_for(0.2);
    }
  }

  std::vector<ui::Rect> screens_;
};

TEST_F(TwoMonitors, PanelsOpenOnTheSecondMonitorWhereTheWindowIs) {
  ASSERT_NO_FATAL_FAILURE(move_main_window_to(b()));
  open_each_on(b());
}

// Created on one monitor, hidden, then shown again after the window moved to the other.
TEST_F(TwoMonitors, KeptPanelsFollowTheWindowToAnotherMonitor) {
  ASSERT_NO_FATAL_FAILURE(move_main_window_to(a()));
  ASSERT_NO_FATAL_FAILURE(open_each_on(a()));
  ASSERT_NO_FATAL_FAILURE(move_main_window_to(b()));
  ASSERT_NO_FATAL_FAILURE(open_each_on(b()));
  ASSERT_NO_FATAL_FAILURE(move_main_window_to(a()));
  open_each_on(a());
}

TEST_F(TwoMonitors, ASheetOpensOnTheMonitorOfItsWindow) {
  ASSERT_NO_FATAL_FAILURE(move_main_window_to(b()));
  c().act_context_menu_snapshot_params();
  ASSERT_FALSE(c().open_sheets().empty());
  ui::Window* sheet = c().open_sheets().front().get();
  EXPECT_TRUE(run_until([&] { return sheet->is_visible() && frame_inside(frame_on_server(*sheet), b()); }, 5.0))
      << "the sheet is at " << frame_text(frame_on_server(*sheet));
}

// A window across both monitors: the main screen is the one holding most of it.
TEST_F(TwoMonitors, TheMainScreenIsTheOneHoldingMostOfTheWindow) {
  ASSERT_NO_FATAL_FAILURE(move_main_window_to(b()));
  const ui::Rect f = window().frame();
  // Three quarters on A, a quarter on B.
  window().set_frame({b().x - f.width * 3 / 4, a().y + a().height - f.height - 50, f.width, f.height});
  ASSERT_TRUE(run_until([&] { return frame_on_server(window()) && frame_on_server(window())->x < b().x - 100; }, 5.0));
  EXPECT_TRUE(run_until([&] { return ui::main_screen_frame() == a(); }, 5.0))
      << "the window is at " << frame_text(window().frame()) << ", the main screen "
      << frame_text(ui::main_screen_frame());
}

}  // namespace
}  // namespace pelmo::app
