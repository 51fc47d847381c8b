// The Space tap through the X server: real key events (xdotool), stamped by the server, with
// the player's main thread held between handling the press and the release as a busy
// machine holds it. The tap is timed by the user's key, not by the main thread.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/shell_gl/shown_player.h"
#include "app/views/view_video.h"
#include "fixtures/small_hap_movie.h"
#include "platform/ui/harness.h"

namespace pelmo::app {
namespace {

using pelmo::testing::run_until;

class SpaceTapOnScreen : public testing::ShownPlayerTest {};

TEST_F(SpaceTapOnScreen, ATapStaysATapWhenTheMainThreadIsHeldBetweenItsEvents) {
  if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  const std::string movie = prefs_.file("tap.mov");
  pelmo::testing::write_small_hap_movie(movie, {.width = 64, .height = 32, .frames = 250});
  c().try_load_files({movie}, -1);
  ASSERT_TRUE(c().file_play_obj());
  c().assign_first_responder_video();
  QWidget* window = pelmo::testing::qt_widget(d_->main_window());
  window->activateWindow();
  ASSERT_TRUE(run_until([&] { return QApplication::activeWindow() == window; }, 5)) << "the window never got the keys";
  const BaseGpu2dCanvas& canvas = c().renderer()->calc().canvas;
  ASSERT_EQ(std::system("xdotool keydown space"), 0);
  ASSERT_TRUE(run_until([&] { return canvas.is_space_down; }, 5)) << "the press never came";
  // The release is stamped a few milliseconds after the press; the main thread gets to it
  // only 0.3 s later.
  ASSERT_EQ(std::system("xdotool sleep 0.005 keyup space"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(run_until([&] { return !canvas.is_space_down; }, 5)) << "the release never came";
  EXPECT_EQ(c().get_coeff_play(), 1) << "the tap was taken for a hold";
  c().pause_video();
}

}  // namespace
}  // namespace pelmo::app
