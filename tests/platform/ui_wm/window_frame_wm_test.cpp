// Window frames under a real window manager (openbox on a virtual X server): the frame
// includes the title bar and borders the window manager adds, which it does only once the
// window is mapped. A frame set before that must come back unchanged, start after start.
#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/ui/harness.h"
#include "platform/ui/screens.h"
#include "platform/ui/window.h"
#include "x_server.h"

namespace pelmo::ui {

void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{x " << r.x << ", y " << r.y << ", " << r.width << " x " << r.height << "}";
}

namespace {

struct FrameCase {
  std::string name;
  bool panel;
  std::function<Rect(Rect screen)> place;  // the frame on a screen of that size
  Rect frame() const { return place(screen_frames().front()); }
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class WindowFrameUnderWm : public ::testing::TestWithParam<FrameCase> {
 protected:
  static void SetUpTestSuite() { testing::ensure_screen_app("pelmo_platform_ui_wm_tests"); }
};

// A new window given `frame` before it shows, as a program restoring its saved windows
// does; shown, it waits until the window manager has framed and placed it.
std::unique_ptr<Window> show_with_frame(bool panel, Rect frame) {
  auto window = std::make_unique<Window>(Size{200, 150});
  window->set_panel(panel);
  window->set_title("frame test");
  window->set_frame(frame);
  EXPECT_EQ(window->frame(), frame) << "before it shows";
  window->make_key_and_order_front();
  testing::run_until([&] { return window->frame() == frame; }, 3.0);
  testing::run_for(0.3);  // late configure events of the window manager would move it
  return window;
}

TEST_P(WindowFrameUnderWm, FrameSetBeforeShowingComesBackAfterEachStart) {
  const FrameCase& c = GetParam();
  Rect saved = c.frame();
  for (int start = 1; start <= 3; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    auto window = show_with_frame(c.panel, saved);
    const Rect content = window->content_frame();
    // The window manager decorates: the content is inside the frame, the title bar above it.
    ASSERT_LT(content.height, saved.height) << "no decoration: is the window manager running?";
    EXPECT_GE(content.x, saved.x);
    EXPECT_LE(content.x + content.width, saved.x + saved.width);
    EXPECT_GE(content.y, saved.y);
    EXPECT_LT(content.y + content.height, saved.y + saved.height);
    EXPECT_EQ(window->frame(), saved);
    EXPECT_EQ(testing::frame_on_server(*window), saved) << "where the window manager shows it";
    saved = window->frame();  // what the preferences store at quit
  }
}

TEST_P(WindowFrameUnderWm, FrameSetOnShownWindowIsTheFrameReadBack) {
  const FrameCase& c = GetParam();
  const Rect frame = c.frame();
  auto window = show_with_frame(c.panel, frame);
  // Moved inwards, so that it stays on the screen from any edge.
  const Rect screen = screen_frames().front();
  const Rect moved{frame.x + (frame.x > screen.width / 2 ? -37 : 37),
                   frame.y + (frame.y > screen.height / 2 ? -21 : 21), frame.width - 50, frame.height - 30};
  window->set_frame(moved);
  testing::run_until([&] { return window->frame() == moved; }, 3.0);
  testing::run_for(0.3);
  EXPECT_EQ(window->frame(), moved);
  EXPECT_EQ(testing::frame_on_server(*window), moved);
}

// A floating panel changes its window flags each time the application goes inactive or
// active again. However quickly that happens, the panel stays where it was and its frame
// reads so.
TEST_P(WindowFrameUnderWm, FloatingPanelStaysInPlaceAsTheApplicationComesAndGoes) {
  const FrameCase& c = GetParam();
  if (!c.panel) GTEST_SKIP() << "only panels float";
  const Rect saved = c.frame();
  auto window = std::make_unique<Window>(Size{200, 150});
  window->set_panel(true);
  window->set_level(WindowLevel::Floating);
  window->set_title("floating frame test");
  window->order_front();  // the program shows its panels, then gives them their saved frames
  window->set_frame(saved);
  const auto in_place = [&] { return window->frame() == saved && testing::frame_on_server(*window) == saved; };
  ASSERT_TRUE(testing::run_until(in_place, 3.0)) << "not placed at first";
  for (double gap : {0.0, 0.01, 0.015, 0.02, 0.03, 0.045}) {
    SCOPED_TRACE("away for " + std::to_string(gap) + " s");
    window->application_activation_changed(false);
    testing::run_for(gap);
    window->application_activation_changed(true);
    testing::run_until(in_place, 3.0);
    testing::run_for(0.3);
    EXPECT_EQ(window->frame(), saved);
    EXPECT_EQ(testing::frame_on_server(*window), saved);
  }
}

// Panels 602 x 325 (with the decoration) touching each edge of the screen.
Rect at_edge(Rect screen, double x_share, double y_share) {
  return {std::round((screen.width - 602) * x_share), std::round((screen.height - 325) * y_share), 602, 325};
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WindowFrameUnderWm,
    ::testing::Values(
        FrameCase{"main_window", false, [](Rect) { return Rect{100, 80, 641, 433}; }},
        FrameCase{"panel", true, [](Rect) { return Rect{760, 300, 260, 180}; }},
        FrameCase{"panel_at_bottom", true, [](Rect s) { return at_edge(s, 0.55, 0); }},
        FrameCase{"panel_at_right", true, [](Rect s) { return at_edge(s, 1, 0.4); }},
        FrameCase{"panel_at_bottom_right", true, [](Rect s) { return at_edge(s, 1, 0); }},
        FrameCase{"panel_at_top", true, [](Rect s) { return at_edge(s, 0.3, 1); }},
        FrameCase{"panel_at_left", true, [](Rect s) { return at_edge(s, 0, 0.5); }}),
    [](const auto& info) { return info.param.name; });

// The application going inactive and active again (as the press on a panel's title bar makes
// it, for a moment, under openbox) changes the panel's level in its own native window: a new
// one would end the drag that the press began, and its frame would read the old place.
TEST(FloatingPanelUnderWm, KeepsItsNativeWindowAsTheApplicationComesAndGoes) {
  testing::ensure_screen_app("pelmo_platform_ui_wm_tests");
  auto window = std::make_unique<Window>(Size{200, 150});
  window->set_panel(true);
  window->set_level(WindowLevel::Floating);
  window->order_front();
  ASSERT_TRUE(testing::run_until([&] { return testing::frame_on_server(*window).has_value(); }, 3.0));
  QWidget* w = testing::qt_widget(*window);
  const WId native = w->winId();
  for (const bool active : {false, true}) {
    window->application_activation_changed(active);
    testing::run_for(0.1);
    EXPECT_EQ(w->winId(), native) << (active ? "active again" : "inactive");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), active);
  }
  // Its flags set again as they are: the same native window, whose frame then follows a
  // move by the window manager (and is what the preferences save).
  window->set_panel(true);
  testing::run_for(0.1);
  EXPECT_EQ(w->winId(), native) << "the same flags again";
  const Rect screen = screen_frames().front();
  const auto on_server = [&] {
    const auto f = testing::frame_on_server(*window);
    return f && f->x == 100 && f->y + f->height == screen.height - 120;
  };
  // A busy window manager may drop a request that comes while it is still taking in the
  // window: asked again until it has moved it.
  bool moved = false;
  for (int attempt = 0; attempt < 10 && !moved; ++attempt) {
    testing::move_from_outside(*window, 100, 120);
    moved = testing::run_until(on_server, 1.0);
  }
  ASSERT_TRUE(moved) << "the window manager left it at " << testing::frame_text(testing::frame_on_server(*window));
  EXPECT_TRUE(testing::run_until([&] { return window->frame() == testing::frame_on_server(*window); }, 3.0))
      << "the server has it at " << testing::frame_text(testing::frame_on_server(*window)) << ", the program at "
      << testing::frame_text(window->frame());
}

}  // namespace
}  // namespace pelmo::ui
