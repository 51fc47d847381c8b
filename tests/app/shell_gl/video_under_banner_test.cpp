// The message banner floats over the middle of the picture. Under the virtual X server,
// with a movie open, pointer events are handed to the top-level window as the window
// system hands them over, so Qt picks the widget under the pointer itself: a hidden
// banner lets them through to the video, a shown one takes its click.
#include <gtest/gtest.h>

#include <memory>

#include "app/shell/main_window_description.h"
#include "app/shell_gl/shown_player.h"
#include "app/shell_gl/window_pointer.h"
#include "fixtures/small_hap_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "platform/ui/menus.h"

namespace pelmo::app {
namespace {

using pelmo::testing::run_until;
using testing::WindowPointer;

class VideoUnderBanner : public testing::PointerOverMovieTest {
 protected:
  void SetUp() override {
    PointerOverMovieTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_FALSE(c().ui_info_error->isShow);
  }
  // The banner's centre in the coordinates of the top-level window.
  QPointF banner_centre() { return pointer().centre_of(*c().ui_info_error); }
  void click(QPointF at, Qt::MouseButton button = Qt::LeftButton) { pointer().click(at, button); }
  void double_click(QPointF at) { pointer().double_click(at); }
  ui::ContextMenu* context_menu() { return WindowPointer::context_menu(); }
};

TEST_F(VideoUnderBanner, RightClickOnTheHiddenBannerOpensTheVideosMenu) {
  click(banner_centre(), Qt::RightButton);
  ASSERT_TRUE(run_until([&] { return context_menu() != nullptr; }));
  EXPECT_EQ(context_menu()->title().toStdString(), "View Parameters");
}

TEST_F(VideoUnderBanner, DoubleClickOnTheHiddenBannerTogglesFullScreen) {
  ASSERT_FALSE(c().is_full_screen());
  double_click(banner_centre());
  EXPECT_TRUE(run_until([&] { return c().is_full_screen(); }));
  EXPECT_FALSE(c().ui_info_error->isShow);
}

TEST_F(VideoUnderBanner, AShownBannerTakesItsClickAndHides) {
  c().display_error("Error", "Something went wrong");
  ASSERT_TRUE(run_until([&] { return c().ui_info_error->isShow; }));
  ASSERT_TRUE(run_until([&] { return c().ui_info_error->alpha() == 1; }));
  const QPointF at = banner_centre();
  click(at, Qt::LeftButton);
  EXPECT_FALSE(c().ui_info_error->isShow);
  EXPECT_TRUE(run_until([&] { return c().ui_info_error->alpha() == 0; }));
  // Once hidden, the same point is the video's again.
  click(at, Qt::RightButton);
  EXPECT_TRUE(run_until([&] { return context_menu() != nullptr; }));
}

}  // namespace
}  // namespace pelmo::app
