// The labels, text entries, buttons, checkboxes and image views in each of their states,
// in a real window on a virtual X server (xvfb-run) at a device pixel ratio of 2. With
// PELMO_SCREENSHOT_DIR set, the window's picture is written there as
// "toolkit_basic_widgets.png" to be looked at; the test checks what a picture can prove.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/harness.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/window.h"
#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/buttons/view_btn_text.h"
#include "toolkit/buttons/view_checkbox.h"
#include "toolkit/control/palette.h"
#include "toolkit/images/view_simple_image.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_entry.h"

namespace pelmo::toolkit {
namespace {

class Gallery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pelmo::testing::ensure_screen_app("pelmo_toolkit_screen_tests", 2);
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }
};

constexpr double kWidth = 660, kHeight = 470;

// Places a widget by its top-left corner in the flipped content.
template <class W>
W* put(ui::Window& w, W* widget) {
  w.content_view()->add_subview(widget);
  return widget;
}

ui::Color pixel(const QImage& img, double x_points, double y_points, double ratio) {
  const QColor c = img.pixelColor(int(x_points * ratio), int(y_points * ratio));
  return ui::Color::rgb255(c.red(), c.green(), c.blue(), c.alphaF());
}

TEST_F(Gallery, EveryWidgetInEachState) {
  ui::Window window({kWidth, kHeight}, /*flipped_content=*/true);
  window.set_title("Toolkit basic widgets");
  window.content_view()->layer().set_background_color(palette::kWindowBackground);

  // Labels: the eleven style types, then truncation and the disabled look, on panels.
  auto* panel = put(window, new ui::View({5, 5, 650, 170}, true));
  panel->layer().set_background_color(palette::kPanelBackground);
  for (unsigned type = 0; type < ViewLabel::kTypeCount; ++type) {
    const double x = type < 6 ? 10 : 220, y = 10 + 25 * (type < 6 ? type : type - 6);
    put(window, new ViewLabel({x, y, 200, 25}, "Type " + std::to_string(type) + " Hg", type));
  }
  const std::string long_name = "Concert_2024_Main_Stage_HAP_Q_3840x2160.mov";
  auto* head = put(window, new ViewLabel({430, 10, 220, 25}, long_name, 1));
  head->set_truncate_start();
  auto* middle = put(window, new ViewLabel({430, 35, 220, 25}, long_name, 1));
  middle->set_truncate_middle();
  auto* tail = put(window, new ViewLabel({430, 60, 220, 25}, long_name, 1));
  tail->set_truncate_end();
  auto* right = put(window, new ViewLabel({430, 85, 220, 25}, "Right aligned", 1));
  right->set_alignment_to_right();
  auto* centred = put(window, new ViewLabel({430, 110, 220, 25}, "Centred on a rule", 4));
  centred->set_alignment_to_center();
  centred->set_background_color(palette::kControlBackground);
  auto* disabled_label = put(window, new ViewLabel({430, 135, 220, 25}, "Disabled label", 1));
  disabled_label->disable();

  // Text entries: read-only, centred, disabled, grey text, editing.
  const double entry_y = 185;
  auto* e1 = put(window, new ViewTextEntry({10, entry_y, 120, 25}));
  e1->disable_text_edition();
  e1->set_text("25.000");
  auto* e2 = put(window, new ViewTextEntry({140, entry_y, 120, 25}));
  e2->disable_text_edition();
  e2->set_alignment_to_center();
  e2->set_text("00:01:02:03");
  auto* e3 = put(window, new ViewTextEntry({270, entry_y, 120, 25}));
  e3->disable_text_edition();
  e3->set_text("Disabled");
  e3->disable();
  auto* e4 = put(window, new ViewTextEntry({400, entry_y, 120, 25}));
  e4->disable_text_edition();
  e4->set_text("Grey text");
  e4->set_color_disable();
  auto* e5 = put(window, new ViewTextEntry({530, entry_y, 120, 25}));
  e5->enable_text_edition();
  e5->set_text("2*3+1");

  // Text buttons: no colours, dialog look, under the pointer, disabled, too long a name.
  const double button_y = 225;
  put(window, new ViewBtnText({10, button_y, 110, 25}, "No colours"));
  auto* b2 = put(window, new ViewBtnText({130, button_y, 110, 25}, "OK"));
  b2->set_as_rollover_btn();
  auto* b3 = put(window, new ViewBtnText({250, button_y, 110, 25}, "Rollover"));
  b3->set_as_rollover_btn();
  testing::hover_enter(*b3);
  auto* b4 = put(window, new ViewBtnText({370, button_y, 110, 25}, "Disabled"));
  b4->set_as_rollover_btn();
  b4->disable();
  auto* b5 = put(window, new ViewBtnText({490, button_y, 110, 25}, "Save results as RTF"));
  b5->set_as_rollover_btn();

  // Image buttons on the transport bar's colour: the transport set, a toggle in each
  // state, a disabled one.
  auto* bar = put(window, new ui::View({5, 262, 650, 40}, true));
  bar->layer().set_background_color(palette::kTransportBackground);
  const char* transport[] = {"SNAPSHOT.png",       "NAVIGATION_START",      "NAVIGATION_PREV_F",
                             "NAVIGATION_PLAY_REVERSE", "NAVIGATION_PLAY", "NAVIGATION_PAUSE",
                             "NAVIGATION_NEXT_F",  "NAVIGATION_END",        "NAVIGATION_PLAY_LOOP_02_OFF",
                             "NAVIGATION_PLAY_LOOP_02", "NAVIGATION_FULL_SCREEN_ON",
                             "NAVIGATION_FULL_SCREEN_OFF", "INFO.png", "SOUND_mute.png",
                             "VOLUME_plus.png"};
  double x = 10;
  ViewBtnImage* pause_button = nullptr;
  for (const char* name : transport) {
    auto* b = put(window, ViewBtnImage::init_one_state_btn({x, 266, 32, 32}, name).release());
    if (std::string(name) == "NAVIGATION_PAUSE") pause_button = b;
    x += 36;
  }
  auto* set_in = put(window, ViewBtnImage::init_one_state_btn({x, 266, 23, 32}, "SET_IN.png").release());
  (void)set_in;
  put(window, ViewBtnImage::init_one_state_btn({x + 25, 266, 23, 32}, "SET_OUT.png").release());
  auto* toggle = put(window, ViewBtnImage::init_two_state_btn({x + 52, 272, 20, 20}, "PLAY.png",
                                                              "PAUSE.png", false).release());
  toggle->set_state_num(1);
  auto* stop = put(window, ViewBtnImage::init_one_state_btn({x + 76, 272, 20, 20}, "STOP.png").release());
  stop->disable();

  // Checkboxes: both types off and on, several values, disabled off and on.
  const double box_y = 315;
  auto* c1 = put(window, new ViewCheckbox({10, box_y, 200, 20}, "Type 0 off", 10, 0));
  (void)c1;
  auto* c2 = put(window, new ViewCheckbox({10, box_y + 25, 200, 20}, "Type 0 on", 10, 0));
  c2->set_checked_state(true);
  auto* c3 = put(window, new ViewCheckbox({220, box_y, 200, 20}, "Type 1 off", 10, 1));
  (void)c3;
  auto* c4 = put(window, new ViewCheckbox({220, box_y + 25, 200, 20}, "Type 1 on", 10, 1));
  c4->set_checked_state(true);
  auto* c5 = put(window, new ViewCheckbox({220, box_y + 50, 200, 20}, "Several values", 10, 1));
  c5->set_is_multiple_val();
  auto* c6 = put(window, new ViewCheckbox({430, box_y, 200, 20}, "Disabled off", 10, 1));
  c6->disable();
  auto* c7 = put(window, new ViewCheckbox({430, box_y + 25, 200, 20}, "Disabled on", 10, 1));
  c7->set_checked_state(true);
  c7->disable();

  // Image views: the icon, the banner's pictures, the in and out marks, a filled picture.
  const double image_y = 395;
  put(window, new View_SimpleImage({10, image_y, 50, 50}, "ICON_PLAYER_100.png"));
  put(window, new View_SimpleImage({70, image_y + 9, 32, 32}, "STATE_ENDED_ERROR.png"));
  put(window, new View_SimpleImage({110, image_y + 9, 32, 32}, "STATE_ENDED_WARNING.png"));
  put(window, new View_SimpleImage({150, image_y + 19, 12, 12}, "SET_IN_COLOR.png"));
  put(window, new View_SimpleImage({170, image_y + 19, 12, 12}, "SET_OUT_COLOR.png"));
  auto* wide = put(window, new View_SimpleImage({200, image_y, 120, 50}, "ICON_PLAYER.png"));
  wide->layer().set_background_color(palette::kControlBackground);
  auto* filled = put(window, new View_SimpleImage({330, image_y, 120, 50}));
  filled->set_mode(kViewSimpleImageFill);
  filled->set_image_named("PLAYER_HAP_keyboard_SHORTCUTS_FOND.png", 0);
  put(window, new View_SimpleImage({460, image_y + 9, 32, 32}, "GRILLE_bouton_OFF.png"));
  put(window, new View_SimpleImage({500, image_y + 9, 32, 32}, "GRILLE_bouton_ON.png"));
  put(window, new View_SimpleImage({540, image_y + 17, 16, 16}, "DELETE_01.png"));
  // The small marks of menus, groups and spin boxes at the sizes they are shown.
  put(window, new View_SimpleImage({565, image_y + 14, 21, 21}, "SUBMENU_TRIANGLE"));
  put(window, new View_SimpleImage({585, image_y + 14, 21, 21}, "SUBMENU_CHECKED"));
  put(window, new View_SimpleImage({605, image_y, 25, 25}, "TRIANGLE_CLOSE.png"));
  put(window, new View_SimpleImage({605, image_y + 25, 25, 25}, "TRIANGLE_OPEN.png"));
  put(window, new View_SimpleImage({640, image_y + 16, 10, 7}, "SPINBOX_UP.png"));
  put(window, new View_SimpleImage({640, image_y + 27, 10, 7}, "SPINBOX_DOWN.png"));

  window.make_key_and_order_front();
  e5->enter_in_edit();
  QWidget* qw = testing::qt_widget(window);
  ASSERT_TRUE(testing::run_until([&] { return qw->isVisible(); }));
  testing::run_for(1.3);  // the fades of the pictures end

  const QImage img = qw->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const double ratio = img.devicePixelRatio();
  ASSERT_EQ(ratio, 2.0);
  if (const char* dir = std::getenv("PELMO_SCREENSHOT_DIR"))
    img.save(QString::fromStdString(std::string(dir) + "/toolkit_basic_widgets.png"));

  const QPoint origin = qw->mapFromGlobal(
      testing::qt_widget(*window.content_view())->mapToGlobal(QPoint(0, 0)));
  const double ox = origin.x(), oy = origin.y();

  // The type-1 bar of a checked box, and its knob at the bar's right end.
  EXPECT_EQ(pixel(img, ox + 220 + 5, oy + box_y + 25 + 10, ratio), ui::Color::rgb255(75, 161, 176));
  EXPECT_EQ(pixel(img, ox + 220 + 17, oy + box_y + 25 + 10, ratio), ui::Color::rgb255(255, 255, 255));
  // The pause sign's left bar covers 10 to 14 points of its 32: at a ratio of 2 the
  // picture of twice the pixels gives hard edges, the pixel columns either side of the
  // edge are the bar and the bar's ground.
  ASSERT_NE(pause_button, nullptr);
  const double px = ox + pause_button->frame().x, py = oy + 266 + 16;
  const QColor inside = img.pixelColor(int((px + 10) * ratio), int(py * ratio));
  const QColor outside = img.pixelColor(int((px + 10) * ratio) - 1, int(py * ratio));
  EXPECT_EQ(inside, QColor(255, 255, 255));
  EXPECT_EQ(outside, QColor(23, 43, 55));
}

}  // namespace
}  // namespace pelmo::toolkit
