// Window frames under a real window manager (openbox on a virtual X server): the frame
// includes the title bar and borders the window manager adds, which it does only once the
// window is mapped. A frame set before that must come back unchanged, start after start.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"

namespace pelmo::ui {

void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{x " << r.x << ", y " << r.y << ", " << r.width << " x " << r.height << "}";
}

namespace {

struct FrameCase {
  std::string name;
  bool panel;
  Rect frame;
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
  Rect saved = c.frame;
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
    saved = window->frame();  // what the preferences store at quit
  }
}

TEST_P(WindowFrameUnderWm, FrameSetOnShownWindowIsTheFrameReadBack) {
  const FrameCase& c = GetParam();
  auto window = show_with_frame(c.panel, c.frame);
  const Rect moved{c.frame.x + 37, c.frame.y - 21, c.frame.width + 50, c.frame.height + 30};
  window->set_frame(moved);
  testing::run_until([&] { return window->frame() == moved; }, 3.0);
  testing::run_for(0.3);
  EXPECT_EQ(window->frame(), moved);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WindowFrameUnderWm,
    ::testing::Values(FrameCase{"main_window", false, {100, 80, 641, 433}},
                      FrameCase{"panel", true, {760, 300, 260, 180}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pelmo::ui
