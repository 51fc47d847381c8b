// The information panel lies over the right of the picture, faded out while hidden. Under
// the virtual X server, with a movie open, pointer events are handed to the top-level window
// as the window system hands them over: over a hidden panel (never shown, or shown and hidden
// again) they reach the video, over a shown one the panel takes them.
#include <gtest/gtest.h>

#include <memory>

#include "app/shell/main_window_description.h"
#include "app/shell_gl/shown_player.h"
#include "app/shell_gl/window_pointer.h"
#include "fixtures/small_hap_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"

namespace pelmo::app {
namespace {

using pelmo::testing::run_for;
using pelmo::testing::run_until;
using testing::WindowPointer;

class VideoUnderInformation : public testing::PointerOverMovieTest {
 protected:
  BaseGpu2dCanvas& canvas() { return c().renderer()->calc().canvas; }
  void toggle_information() {
    c().act_menu_show_hide_information();
    const double target = c().is_info_display ? 1.0 : 0.0;
    ASSERT_TRUE(run_until([&] { return c().ui_information->alpha() == target; }));
  }

  // Right click, wheel, middle drag and double click over the panel's centre; each either
  // reaches the video (menu, zoom, pan, full screen) or does nothing.
  void expect_video_gets_the_pointer(bool reaches) {
    const QPointF at = pointer().centre_of(*c().ui_information);

    pointer().click(at, Qt::RightButton);
    if (reaches) {
      EXPECT_TRUE(run_until([&] { return WindowPointer::context_menu() != nullptr; })) << "right click";
      if (WindowPointer::context_menu()) {
        EXPECT_EQ(WindowPointer::context_menu()->title().toStdString(), "View Parameters");
        WindowPointer::close_popup();
      }
    } else {
      run_for(0.2);
      EXPECT_EQ(WindowPointer::context_menu(), nullptr) << "right click";
    }

    ASSERT_TRUE(canvas().is_zoom_fit);
    pointer().wheel(at);
    EXPECT_EQ(canvas().is_zoom_fit, !reaches) << "wheel zoom";

    c().renderer()->set_zoom_from_menu_val(4);  // 100 %: a picture that can be moved
    const GpuPoint2D before = canvas().pan;
    pointer().drag(at, at + QPointF(-30, 0), Qt::MiddleButton);
    EXPECT_EQ(canvas().pan.x != before.x, reaches) << "middle drag";

    ASSERT_FALSE(c().is_full_screen());
    pointer().double_click(at);
    if (reaches) {
      EXPECT_TRUE(run_until([&] { return c().is_full_screen(); })) << "double click";
    } else {
      run_for(0.2);
      EXPECT_FALSE(c().is_full_screen()) << "double click";
    }
  }

};

TEST_F(VideoUnderInformation, ANeverShownPanelLetsThePointerThrough) {
  ASSERT_FALSE(c().is_info_display);
  expect_video_gets_the_pointer(true);
}

TEST_F(VideoUnderInformation, APanelShownThenHiddenLetsThePointerThrough) {
  toggle_information();
  toggle_information();
  ASSERT_FALSE(c().is_info_display);
  expect_video_gets_the_pointer(true);
}

TEST_F(VideoUnderInformation, AShownPanelTakesThePointer) {
  toggle_information();
  ASSERT_TRUE(c().is_info_display);
  expect_video_gets_the_pointer(false);
}

}  // namespace
}  // namespace pelmo::app
