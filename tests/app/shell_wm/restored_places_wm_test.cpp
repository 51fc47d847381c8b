// The player started on one screen (1280 x 1024) under a window manager (openbox) with the
// places of its windows saved elsewhere: on a second monitor that is gone, off each edge,
// partly off, larger than the screen. The main window, the meters panel and the mapping panel
// come back wholly on the screen, their title bars included; a place the screen holds is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell_gl/shown_player.h"
#include "platform/ui/harness.h"
#include "platform/ui/screens.h"
#include "platform/ui/window.h"
#include "platform/ui_wm/x_server.h"

namespace pelmo::app {
namespace {

using pelmo::testing::frame_inside;
using pelmo::testing::frame_on_server;
using pelmo::testing::frame_text;
using pelmo::testing::run_until;

struct Saved {
  const char* name;
  double x, y;          // the bottom-left corner of each saved frame (y up)
  bool larger = false;  // frames larger than the screen
};

class RestoredPlaces : public testing::ShownPlayerTest {
 protected:
  // Quits the player, saves the three windows visible at `saved`, and starts it again.
  void restart_with(const Saved& saved) {
    d_.reset();
    const std::filesystem::path folder = std::filesystem::path(prefs_.path()) / "PelmoHapEncoder";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / "pelmo_hap_player_prefs.xml");
    const auto panel = [&](const char* name, double w, double h) {
      if (saved.larger) w = 1600, h = 1200;
      out << "<panel name=\"" << name << "\" is_visible=\"YES\" is_full_screen=\"NO\" x=\"" << saved.x
          << "\" y=\"" << saved.y << "\" w=\"" << w << "\" h=\"" << h << "\"/>\n";
    };
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<root>\n";
    panel("main_win", 900, 600);
    panel("audio_meters", 144, 500);
    panel("audio_mapping", 600, 320);
    out << "</root>\n";
    out.close();
    d_ = std::make_unique<MainWindowDescription>(testing::headless_environment());
    d_->main_window().make_key_and_order_front();
  }

  // Waits until the window is framed wholly inside the screen; says where it is otherwise.
  void expect_on_screen(ui::Window* w, const char* name) {
    ASSERT_NE(w, nullptr) << name;
    const ui::Rect screen = ui::screen_frames().front();
    EXPECT_TRUE(run_until([&] { return w->is_visible() && frame_inside(frame_on_server(*w), screen); }, 5.0))
        << name << " is at " << frame_text(frame_on_server(*w)) << ", not wholly on the screen "
        << frame_text(screen);
  }
};

TEST_F(RestoredPlaces, EachWindowComesBackWhollyOnThePresentScreen) {
  ASSERT_EQ(ui::screen_frames().size(), 1u);
  const Saved cases[] = {
      {"on a second monitor that is gone", 2100, 300},
      {"off the left edge", -1000, 300},
      {"off the bottom edge", 100, -900},
      {"off the top edge", 100, 1100},
      {"partly off the right edge", 1000, 300},
      {"partly above the top edge", 100, 700},
      {"larger than the screen", 0, 0, true},
  };
  for (const Saved& saved : cases) {
    SCOPED_TRACE(saved.name);
    ASSERT_NO_FATAL_FAILURE(restart_with(saved));
    expect_on_screen(c().main_window(), "the main window");
    expect_on_screen(c().panel_audio_meter(), "the meters panel");
    expect_on_screen(c().panel_audio_mapping(), "the mapping panel");
  }
}

// A place the screen holds is where the mapping panel comes back, also touching its edges.
TEST_F(RestoredPlaces, APlaceTheScreenHoldsIsKept) {
  const ui::Rect screen = ui::screen_frames().front();
  const Saved cases[] = {
      {"inside", 300, 200},
      {"at the bottom left corner", 0, 0},
      {"at the top right corner", screen.width - 600, screen.height - 320},
  };
  for (const Saved& saved : cases) {
    SCOPED_TRACE(saved.name);
    ASSERT_NO_FATAL_FAILURE(restart_with(saved));
    ui::Window* mapping = c().panel_audio_mapping();
    ASSERT_NE(mapping, nullptr);
    const ui::Rect want{saved.x, saved.y, 600, 320};
    EXPECT_TRUE(run_until([&] { return mapping->is_visible() && frame_on_server(*mapping) == want; }, 5.0))
        << "the mapping panel is at " << frame_text(frame_on_server(*mapping)) << ", saved at " << frame_text(want);
  }
}

}  // namespace
}  // namespace pelmo::app
