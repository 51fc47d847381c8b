// Every picture the program asks for by name is in the bundle, drawn for the box it is
// shown in (pictures are stretched over their layer, so another shape would distort),
// with a version of twice the pixels for screens of device pixel ratio 2.
#include <gtest/gtest.h>

#include "platform/ui/draw_context.h"
#include "platform/ui/harness.h"

namespace pelmo::toolkit {
namespace {

struct PictureCase {
  const char* name;
  double width, height;  // the box the picture is shown in, in points
};

const PictureCase kPictures[] = {
    {"SUBMENU_TRIANGLE", 21, 21},
    {"SUBMENU_CHECKED", 21, 21},
    {"TRIANGLE_CLOSE.png", 25, 25},
    {"TRIANGLE_OPEN.png", 25, 25},
    {"SPINBOX_UP.png", 10, 7},
    {"SPINBOX_DOWN.png", 10, 7},
    {"STATE_ENDED_ERROR.png", 32, 32},
    {"STATE_ENDED_WARNING.png", 32, 32},
    {"CB_CIRCLE.png", 16, 16},
    {"CB_BG_ENABLE_COL1.png", 25, 10},
    {"CB_BG_ENABLE_COL2.png", 25, 10},
    {"CB_BG_DISABLE.png", 25, 10},
    {"SET_IN_COLOR.png", 12, 12},
    {"SET_OUT_COLOR.png", 12, 12},
    {"PROGRESS_BAR_MASK_ALPHA.png", 186, 7},
    {"SLIDER_MASK_ALPHA.png", 74, 6},
    {"SLIDER_CIRCLE.png", 11, 11},
    {"SOUND_mute.png", 32, 32},
    {"VOLUME_plus.png", 32, 32},
    {"PLAY.png", 20, 20},
    {"PAUSE.png", 20, 20},
    {"STOP.png", 20, 20},
    {"ICON_PLAYER_100.png", 50, 50},
    {"ICON_PLAYER.png", 256, 256},
    {"PLAYER_HAP_keyboard_SHORTCUTS_FOND.png", 1280, 720},
    {"SNAPSHOT.png", 32, 32},
    {"SET_IN.png", 23, 32},
    {"SET_OUT.png", 23, 32},
    {"NAVIGATION_START", 32, 32},
    {"NAVIGATION_PREV_F", 32, 32},
    {"NAVIGATION_PLAY_REVERSE", 32, 32},
    {"NAVIGATION_PLAY", 32, 32},
    {"NAVIGATION_PAUSE", 32, 32},
    {"NAVIGATION_NEXT_F", 32, 32},
    {"NAVIGATION_END", 32, 32},
    {"NAVIGATION_PLAY_LOOP_02_OFF", 32, 32},
    {"NAVIGATION_PLAY_LOOP_02", 32, 32},
    {"NAVIGATION_FULL_SCREEN_ON", 32, 32},
    {"NAVIGATION_FULL_SCREEN_OFF", 32, 32},
    {"INFO.png", 32, 32},
    {"DELETE_01.png", 16, 16},
    {"GRILLE_bouton_OFF.png", 32, 32},
    {"GRILLE_bouton_ON.png", 32, 32},
};

std::string double_name(std::string name) {
  const auto dot = name.rfind(".png");
  if (dot == std::string::npos) return name + "@2x.png";
  return name.insert(dot, "@2x");
}

TEST(BundlePictures, EveryNamedPictureFitsItsBoxAtBothResolutions) {
  testing::ensure_ui_app();
  for (const PictureCase& c : kPictures) {
    SCOPED_TRACE(c.name);
    const std::optional<ui::Size> one = ui::picture_size(c.name);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(*one, (ui::Size{c.width, c.height}));
    const std::optional<ui::Size> two = ui::picture_size(double_name(c.name));
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(*two, (ui::Size{2 * c.width, 2 * c.height}));
  }
}

TEST(BundlePictures, MissingNameAnswersNothing) {
  testing::ensure_ui_app();
  EXPECT_FALSE(ui::picture_size("NO_SUCH_PICTURE.png").has_value());
}

}  // namespace
}  // namespace pelmo::toolkit
