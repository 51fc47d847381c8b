/*
 * Covers the user interface preferences page: unit pop-ups, colour swatches and checkboxes, loaded
 * from a settings record and written back to one. Units are booleans in the record but items in a
 * pop-up, and the two trackpad options can also be unset, which the page shows as on. As on the
 * other pages, a reset touches the controls only, and the record changes when the page is next
 * asked to edit it.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/draw_context.h"
#include "prefs_test_support.h"
#include "settings/panel/view_prefs_params_user_interface.h"

namespace pelmo::prefs {
namespace {

// Reading the Qt widget rather than the view proves that the text reached the platform.
std::string platform_tooltip(ui::View& view) { return testing::qt_widget(view)->toolTip().toStdString(); }

class UserInterfacePage : public test::PageTest {
 protected:
  ViewPrefsParamsUserInterface* make(double width = 425) {
    return host(new ViewPrefsParamsUserInterface({0, 0, width, 100}), width);
  }
};

TEST_F(UserInterfacePage, LaysOutFifteenRows) {
  auto* p = make(400);
  ASSERT_EQ(p->ui_content_view()->frame().width, 400);
  // Rows are 30 apart from 5, so the fifteenth is at 5 + 14 * 30 = 425 and ends at 450; 15 more
  // give the height of 465.
  EXPECT_EQ(p->ui_lab_user_int_unit_bitrate->frame(), (ui::Rect{10, 5, 140, 25}));
  EXPECT_EQ(p->ui_combo_user_int_unit_bitrate->frame(), (ui::Rect{155, 5, 230, 25}));
  EXPECT_EQ(p->ui_combo_user_int_unit_filesize->frame(), (ui::Rect{155, 65, 230, 25}));
  // Swatches are 20 high and sit 3 below the top of their row, here 95 + 3.
  EXPECT_EQ(p->ui_color_safe_area_action->frame(), (ui::Rect{155, 98, 30, 20}));
  EXPECT_EQ(p->ui_custom_checkerboard_color->frame(), (ui::Rect{10, 275, 140, 25}));
  EXPECT_EQ(p->ui_color_custom_checkerboard_1->frame(), (ui::Rect{155, 278, 30, 20}));
  // The second swatch of the row follows the first after a gap of 10: 155 + 30 + 10 = 195.
  EXPECT_EQ(p->ui_color_custom_checkerboard_2->frame(), (ui::Rect{195, 278, 30, 20}));
  EXPECT_EQ(p->ui_cb_allow_hide_embed_audio_track->frame(), (ui::Rect{10, 305, 375, 25}));
  EXPECT_EQ(p->ui_cb_allow_trackpad_zoom->frame(), (ui::Rect{10, 425, 375, 25}));
  EXPECT_EQ(p->content_need_height(), 465);
  EXPECT_EQ(p->ui_title()->text(), "User Interface");
}

TEST_F(UserInterfacePage, UnitsAreItemZeroForTrue) {
  auto* p = make();
  GlobalSettings s;
  // False selects the second item, \"ko\", while the bitrate unit, left at its default of true,
  // shows the first.
  s.setUi_filesize_unit_ki(false);
  p->set_with_settings(s);
  EXPECT_EQ(p->ui_combo_user_int_unit_filesize->text(), "ko");
  EXPECT_EQ(p->ui_combo_user_int_unit_bitrate->text(), "bits");
  GlobalSettings written;
  p->edit_settings(written);
  EXPECT_FALSE(written.ui_filesize_unit_ki());
  EXPECT_TRUE(written.ui_bitrate_unit_bits());

  // Any item but the first reads as false.
  p->ui_combo_user_int_unit_bitrate->datasource()->set_array_str({"bits", "Bytes", "other"});
  // The list is widened to three items because the usual two could not tell \"item 0 is true\"
  // from \"item 1 is false\".
  p->ui_combo_user_int_unit_bitrate->set_value(2);
  EXPECT_FALSE(ViewPrefsParamsUserInterface::get_combo_units(p->ui_combo_user_int_unit_bitrate));
}

TEST_F(UserInterfacePage, ShowsAndWritesBackColoursOptionsAndTrackpadStates) {
  auto* p = make();
  GlobalSettings shown;
  shown.setUi_bandwidth_gpu_unit_bits(false);
  shown.setUi_col_video_area(pelmo::SrgbColor::from_bytes(10, 20, 30));
  // Only the second checkerboard colour is set, so mixing up the two swatches would break the
  // comparison at the end.
  shown.setUi_custom_checkerboard_color_2(pelmo::SrgbColor::from_bytes(1, 2, 3));
  shown.setAllow_hide_embed_audio_tracks(true);
  shown.setHide_controls_full_screen(true);
  shown.setUi_remember_windows_view_settings(false);
  shown.set_enable_trackpad_pan(false);
  shown.set_enable_trackpad_zoom(true);
  p->set_with_settings(shown);
  // The record holds an SrgbColor and the swatch a ui::Color; the same bytes must come out after
  // the conversion.
  EXPECT_EQ(p->ui_color_guide_video_area->get_value(), ui::Color::rgb255(10, 20, 30));
  EXPECT_FALSE(p->ui_cb_allow_trackpad_pan->is_checked());

  GlobalSettings written;
  p->edit_settings(written);
  EXPECT_EQ(written, shown);
}

TEST_F(UserInterfacePage, TrackpadOptionsAreOnWhenNeverSet) {
  auto* p = make();
  GlobalSettings s;
  // The test rests on the record having no stored state at all, which is not the same as a stored
  // false.
  ASSERT_FALSE(s.have_ui_bool_state("ui_trackpad_pan_enable"));
  // Both boxes are cleared first, so the checks below can pass only if loading turns them on.
  p->ui_cb_allow_trackpad_pan->set_checked_state(false);
  p->ui_cb_allow_trackpad_zoom->set_checked_state(false);
  p->set_with_settings(s);
  EXPECT_TRUE(p->ui_cb_allow_trackpad_pan->is_checked());
  EXPECT_TRUE(p->ui_cb_allow_trackpad_zoom->is_checked());
}

TEST_F(UserInterfacePage, ResetGivesTheDefaultsOnlyInTheControls) {
  auto* p = make();
  GlobalSettings s;
  s.setUi_bitrate_unit_bits(false);
  s.setUi_bandwidth_gpu_unit_bits(false);
  s.setUi_filesize_unit_ki(false);
  s.setUi_col_safe_area_action(pelmo::SrgbColor::from_bytes(1, 1, 1));
  s.setUi_letterbox_pillarbox_color(pelmo::SrgbColor::from_bytes(9, 9, 9));
  s.setUi_custom_checkerboard_color_1(pelmo::SrgbColor::from_bytes(2, 2, 2));
  s.setAllow_hide_embed_audio_tracks(true);
  s.setHide_controls_full_screen(true);
  s.setUi_remember_windows_view_settings(false);
  s.set_enable_trackpad_pan(false);
  s.set_enable_trackpad_zoom(false);
  // Kept to show that loading and resetting leave the record as it was.
  const GlobalSettings before = s;
  p->set_with_settings(s);
  p->reset_ui();
  EXPECT_EQ(s, before);

  p->edit_settings(s);
  GlobalSettings defaults;
  // Writing stores the trackpad states explicitly, whereas a new record has none. They must be set
  // here or the two records would differ.
  defaults.set_enable_trackpad_pan(true);
  defaults.set_enable_trackpad_zoom(true);
  EXPECT_EQ(s, defaults);
}

TEST_F(UserInterfacePage, SwatchesOfferNoAlpha) {
  auto* p = make();
  for (auto* swatch : {p->ui_color_safe_area_action, p->ui_color_custom_bg, p->ui_color_custom_checkerboard_2})
    EXPECT_FALSE(swatch->allow_alpha);
}

TEST_F(UserInterfacePage, TooltipsGoOnLabelsAndTheirControls) {
  auto* p = make();
  // No turn of the loop is needed here, unlike on the snapshot page: the tooltips are read
  // straight after the page is made.
  EXPECT_EQ(platform_tooltip(*p->ui_lab_user_int_unit_gpu_bandwidth), "Set unit of gpu bandwidth for file information");
  EXPECT_EQ(platform_tooltip(*p->ui_combo_user_int_unit_gpu_bandwidth),
            "Set unit of gpu bandwidth for file information");
  const std::string checker = "Background color used when choosing 'Custom checkerboard'";
  EXPECT_EQ(platform_tooltip(*p->ui_custom_checkerboard_color), checker);
  EXPECT_EQ(platform_tooltip(*p->ui_color_custom_checkerboard_1), checker);
  EXPECT_EQ(platform_tooltip(*p->ui_color_custom_checkerboard_2), checker);
  // This checkbox has no tooltip, so its text must be empty rather than one meant for a neighbour.
  EXPECT_EQ(platform_tooltip(*p->ui_cb_hide_controls_in_full_screen), "");
}

}  // namespace
}  // namespace pelmo::prefs
