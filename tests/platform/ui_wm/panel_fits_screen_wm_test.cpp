// A panel centred on a screen no taller than it (Preferences on an 800 x 600 screen): its
// content placed at the screen's top edge would leave the title bar the window manager adds
// above the screen, where the panel can no longer be dragged. Brought to the front, it is
// made smaller and placed so that its whole frame, title bar included, is on the screen.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "platform/ui/screens.h"
#include "platform/ui/window.h"
#include "x_server.h"

namespace pelmo::ui {
namespace {

using testing::frame_inside;
using testing::frame_text;

TEST(PanelOnAScreenNoTallerThanIt, ItsTitleBarStaysOnTheScreen) {
  testing::ensure_screen_app("pelmo_platform_ui_wm_tests");
  const Rect screen = screen_frames().front();
  // The application's main window, framed by the window manager, as in the player.
  Window main({400, 300});
  Application::shared().add_window(&main);
  main.set_title("main");
  main.set_content_frame({50, 50, 400, 300});
  main.make_key_and_order_front();
  // Framed, and Qt knows the decoration: the panel's will be the same.
  ASSERT_TRUE(testing::run_until([&] { return main.frame() != main.content_frame(); }, 5.0));

  const double width = 700;
  for (const bool resizable : {true, false}) {
    SCOPED_TRACE(resizable ? "resizable" : "fixed size");
    Window panel({width, screen.height});
    panel.set_panel(true);
    panel.set_resizable(resizable);
    panel.set_title("panel");
    panel.set_content_frame({(screen.width - width) / 2, 0, width, screen.height});
    panel.make_key_and_order_front();
    EXPECT_TRUE(testing::run_until([&] { return frame_inside(testing::frame_on_server(panel), screen); }, 5.0))
        << "the panel's frame is " << frame_text(testing::frame_on_server(panel)) << " on a " << screen.width << " x "
        << screen.height << " screen";
    // Its top edge (the title bar) is at the screen's top, not cut off above it.
    if (const auto f = testing::frame_on_server(panel)) {
      EXPECT_EQ(f->y + f->height, screen.y + screen.height);
    }
    panel.order_out();
  }
}

}  // namespace
}  // namespace pelmo::ui
