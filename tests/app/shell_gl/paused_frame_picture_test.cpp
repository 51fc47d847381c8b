// The paused picture in the player window with the real renderer, under the virtual X
// server: a frame that cannot be read shows the renderer's corrupt-frame picture, never the
// frame shown before it, whichever way the user moved onto it, and a good frame after it
// shows its own picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/shell_gl/shown_player.h"
#include "app/views/progress_bar_geometry.h"
#include "app/views/view_bottom_ctrl.h"
#include "app/views/view_progress_bar.h"
#include "app/views/view_video.h"
#include "fixtures/hap_writer.h"
#include "fixtures/mov_writer.h"
#include "platform/ui/harness.h"
#include "toolkit/controls/view_editable_time_spend_total.h"

namespace pelmo::app {
namespace {

using pelmo::testing::run_until;

// DXT1 blocks of one colour (RGB565): colour 0 everywhere.
pelmo::testing::Bytes plain_blocks(uint32_t width, uint32_t height, uint16_t rgb565) {
  pelmo::testing::Bytes b;
  for (uint32_t i = 0; i < (width / 4) * (height / 4); ++i)
    b.insert(b.end(), {uint8_t(rgb565), uint8_t(rgb565 >> 8), 0, 0, 0, 0, 0, 0});
  return b;
}

enum class Shown { kRed, kGreen, kCorrupt, kOther };

const char* name_of(Shown s) {
  switch (s) {
    case Shown::kRed: return "frame 0 (red)";
    case Shown::kGreen: return "frame 2 (green)";
    case Shown::kCorrupt: return "the corrupt-frame picture";
    default: return "something else";
  }
}

class PausedFramePicture : public testing::ShownPlayerTest {
 protected:
  // Frame 0 red, frame 1 bytes that are no HAP frame, frame 2 green.
  void open_movie() {
    pelmo::testing::MovSpec spec;
    pelmo::testing::MovVideoTrack t;
    const pelmo::testing::HapTextureOptions raw;
    t.frames.push_back(pelmo::testing::hap_write_frame(
        {pelmo::testing::hap_write_texture(plain_blocks(t.width, t.height, 0xF800), raw)}));
    t.frames.push_back(pelmo::testing::Bytes(600, 0x5A));
    t.frames.push_back(pelmo::testing::hap_write_frame(
        {pelmo::testing::hap_write_texture(plain_blocks(t.width, t.height, 0x07E0), raw)}));
    spec.video.push_back(t);
    const std::string movie = prefs_.file("damaged.mov");
    pelmo::testing::mov_write(movie, spec);
    c().try_load_files({movie}, -1);
    ASSERT_TRUE(c().file_play_obj());
  }

  // What the video view presents: the picture of frame 0 or 2 fills the view's centre; the
  // corrupt-frame picture has the white bar of its warning sign there, on its dark
  // blue-grey ground, and no red or green anywhere.
  Shown shown() {
    const std::vector<uint8_t> px = c().ui_video->read_pixels();
    const auto size = c().ui_video->drawable_size();
    if (px.size() != size_t{size.width} * size.height * 4 || px.empty()) return Shown::kOther;
    auto near = [](const uint8_t* p, int r, int g, int b, int tol) {
      return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
    };
    const uint8_t* centre = &px[(size_t{size.height / 2} * size.width + size.width / 2) * 4];
    if (near(centre, 255, 0, 0, 12)) return Shown::kRed;
    if (near(centre, 0, 255, 0, 12)) return Shown::kGreen;
    size_t ground = 0, coloured = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      ground += near(&px[i], 6, 11, 14, 3);
      coloured += near(&px[i], 255, 0, 0, 40) || near(&px[i], 0, 255, 0, 40);
    }
    return near(centre, 255, 255, 255, 8) && ground > 1000 && coloured == 0 ? Shown::kCorrupt : Shown::kOther;
  }

  void save(const std::string& name) {
    if (const char* dir = std::getenv("PELMO_SCREENSHOT_DIR"))
      pelmo::testing::grab_picture(&d_->main_window()).save(QString::fromStdString(std::string(dir) + "/" + name));
  }
};

// Each way a user moves the paused position, to a frame next to the current one.
struct Way {
  const char* name;
  std::function<void(MainController&, uint32_t)> go;
};

TEST_F(PausedFramePicture, DamagedFrameShowsTheCorruptPictureAndGoodFramesTheirOwn) {
  open_movie();
  ASSERT_TRUE(run_until([&] { return shown() == Shown::kRed; })) << "frame 0 never shown: " << name_of(shown());

  const std::vector<Way> ways = {
      {"arrow keys",
       [](MainController& c, uint32_t to) {
         pelmo::testing::press_key(*c.ui_video, to > c.current_frame ? Qt::Key_Right : Qt::Key_Left);
       }},
      {"a typed time",
       [](MainController& c, uint32_t to) {
         toolkit::ViewEditableTimeSpendTotal& time = *c.ui_controls->ui_time_spend_total;
         pelmo::testing::click_at(*time.ui_time_spend, {5, 5});
         ASSERT_FALSE(time.ui_edit_time_spend->is_hidden()) << "the time is not editable";
         time.ui_edit_time_spend->set_text("");
         pelmo::testing::type_text(*time.ui_edit_time_spend, "00:00:00:0" + std::to_string(to));
         pelmo::testing::press_key(*time.ui_edit_time_spend, Qt::Key_Return);
       }},
      {"a click on the timeline",
       [](MainController& c, uint32_t to) {
         ViewProgressBar& bar = *c.ui_progress;
         const ui::Rect b = bar.bounds();
         std::vector<double> xs;  // the points of the timeline that ask for the frame
         for (double x = 0; x < b.width; x += 1)
           if (progress_bar_frame_at(x, b.width, 3) == to) xs.push_back(x);
         ASSERT_FALSE(xs.empty()) << "no point of the timeline for frame " << to;
         pelmo::testing::click_at(bar, {xs[xs.size() / 2], b.height / 2});
       }},
  };
  const std::vector<std::pair<uint32_t, Shown>> steps = {{1, Shown::kCorrupt}, {0, Shown::kRed},
                                                         {1, Shown::kCorrupt}, {2, Shown::kGreen},
                                                         {1, Shown::kCorrupt}, {0, Shown::kRed}};
  bool saved = false;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    for (const auto& [to, expected] : steps) {
      SCOPED_TRACE("to frame " + std::to_string(to));
      way.go(c(), to);
      EXPECT_EQ(c().current_frame, to);
      EXPECT_EQ(c().get_coeff_play(), 0);
      EXPECT_TRUE(run_until([&] { return shown() == expected; }, 3))
          << "shows " << name_of(shown()) << ", not " << name_of(expected);
      if (expected == Shown::kCorrupt && !saved) {
        save("paused_damaged_frame.png");
        saved = true;
      }
    }
  }
  save("paused_good_frame.png");
}

}  // namespace
}  // namespace pelmo::app
