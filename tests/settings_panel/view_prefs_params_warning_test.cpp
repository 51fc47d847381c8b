/*
 * Tests the file warning preferences page, a column of checkboxes whose last one has a bitrate
 * entry beside it. Loading a settings record sets the boxes, the limit and its unit, and editing a
 * record writes them back. The last checkbox also enables or disables the entry, without affecting
 * what gets written. A reset returns the controls to their defaults and leaves the record alone
 * until the next edit.
 */
#include <gtest/gtest.h>

#include "prefs_test_support.h"
#include "settings/panel/view_prefs_params_warning.h"

namespace pelmo::prefs {
namespace {

class WarningPage : public test::PageTest {
 protected:
  ViewPrefsParamsWarning* make(double width = 425) {
    return host(new ViewPrefsParamsWarning({0, 0, width, 100}), width);
  }
};

TEST_F(WarningPage, RowsStackUnderEachOtherWithTheEntryBesideTheLastOne) {
  // Content width 400: the checkboxes keep to 200 points.
  auto* page = make(400);
  ASSERT_EQ(page->ui_content_view()->frame().width, 400);
  ASSERT_EQ(page->arr_checkbox.size(), 10u);
  // Rows are 30 apart from 5, which puts the last, number 9, at 5 + 270 = 275, level with the
  // bitrate entry.
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(page->arr_checkbox[i]->frame(), (ui::Rect{10, 5 + 30.0 * double(i), 200, 25})) << i;
  EXPECT_EQ(page->arr_checkbox.back(), page->ui_cb_warn_about_high_bitrate);
  // The entry starts where its checkbox ends, 10 + 200 = 210, and keeps its own width of 270.
  EXPECT_EQ(page->ui_high_bitrate_set->frame(), (ui::Rect{210, 275, 270, 25}));
  EXPECT_EQ(page->content_need_height(), 310);
  EXPECT_EQ(page->ui_title()->text(), "File warning");
}

TEST_F(WarningPage, ANarrowPageNarrowsTheCheckboxes) {
  auto* page = make(150);
  // The width is read back from the page, so the check holds whatever the host makes of the 150
  // asked for.
  const double content_width = page->ui_content_view()->frame().width;
  // The checkbox takes the content width less 25 until it reaches 200 points: a width of 400 would
  // give 375 and is held at 200.
  EXPECT_EQ(page->arr_checkbox[0]->frame().width, content_width - 25);
}

TEST_F(WarningPage, ShowsAndWritesBackEveryWarning) {
  auto* page = make();
  GlobalSettings shown;
  shown.setWarn_about_variable_fps(false);
  shown.setWarn_about_unsupported_audio(false);
  shown.setWarn_about_not_multiple_4(true);
  shown.setWarn_about_codec_hapq(true);
  shown.setWarn_about_codec_hapr(true);
  shown.setWarn_about_high_bitrate(true);
  shown.setWarn_bitrate_limit(2e9);
  shown.setWarn_high_bitrate_units(1);
  page->set_with_settings(shown);

  EXPECT_FALSE(page->ui_cb_warn_about_variable_fps->is_checked());
  EXPECT_TRUE(page->ui_cb_warn_about_codec_hapq->is_checked());
  EXPECT_FALSE(page->ui_cb_warn_about_codec_hapqa->is_checked());
  // The limit of 2e9 bits/s is shown in unit 1, Gbits/s, hence 2.
  EXPECT_FLOAT_EQ(page->ui_high_bitrate_set->ui_spin_bitrate()->get_value(), 2.0f);
  // The entry is enabled because the record has the high bitrate warning on.
  EXPECT_TRUE(page->ui_high_bitrate_set->ui_spin_bitrate()->is_enabled());

  GlobalSettings written;
  page->edit_settings(written);
  // The whole records are compared, so two checkboxes writing to each other's preference would
  // show up wherever their values differ.
  EXPECT_EQ(written, shown);
}

TEST_F(WarningPage, UncheckingTheBitrateWarningDisablesTheEntryButItsValueIsStillWritten) {
  auto* page = make();
  GlobalSettings s;
  s.setWarn_about_high_bitrate(true);
  s.setWarn_bitrate_limit(3e9);
  s.setWarn_high_bitrate_units(0);
  page->set_with_settings(s);
  // The window is brought to the front before the click is sent to it.
  window->order_front();
  ASSERT_TRUE(page->ui_high_bitrate_set->ui_combo_bitrate_units()->is_enabled());

  testing::click_at(*page->ui_cb_warn_about_high_bitrate, {5, 5});
  EXPECT_FALSE(page->ui_cb_warn_about_high_bitrate->is_checked());
  // The checkbox changes at once, but the entry may follow on a later turn of the loop, so this
  // waits.
  ASSERT_TRUE(testing::run_until([&] { return !page->ui_high_bitrate_set->ui_spin_bitrate()->is_enabled(); }));
  EXPECT_FALSE(page->ui_high_bitrate_set->ui_combo_bitrate_units()->is_enabled());

  GlobalSettings written;
  page->edit_settings(written);
  EXPECT_FALSE(written.warn_about_high_bitrate());
  // A disabled entry still holds its limit and unit, so turning the warning off does not lose
  // them.
  EXPECT_DOUBLE_EQ(written.warn_bitrate_limit(), 3e9);
  EXPECT_EQ(written.warn_high_bitrate_units(), 0u);
}

TEST_F(WarningPage, ResetGivesTheDefaultsWithoutTouchingThePreferences) {
  auto* page = make();
  GlobalSettings s;
  // The two warnings that are on by default are turned off here and the other eight are turned on
  // below. Each checkbox thus starts opposite to its default, and one forgotten by the reset would
  // be noticed.
  for (auto set : {&GlobalSettings::setWarn_about_variable_fps, &GlobalSettings::setWarn_about_unsupported_audio})
    (s.*set)(false);
  for (auto set : {&GlobalSettings::setWarn_about_not_multiple_4, &GlobalSettings::setWarn_about_codec_hap,
                   &GlobalSettings::setWarn_about_codec_hapa, &GlobalSettings::setWarn_about_codec_hapq,
                   &GlobalSettings::setWarn_about_codec_hapqa, &GlobalSettings::setWarn_about_codec_hapalphaonly,
                   &GlobalSettings::setWarn_about_codec_hapr, &GlobalSettings::setWarn_about_high_bitrate})
    (s.*set)(true);
  s.setWarn_bitrate_limit(1e6);
  s.setWarn_high_bitrate_units(0);
  const GlobalSettings before = s;
  page->set_with_settings(s);
  page->reset_ui();
  EXPECT_EQ(s, before);
  // The default for the high bitrate warning is off, so the reset must disable the entry as well.
  EXPECT_FALSE(page->ui_high_bitrate_set->ui_spin_bitrate()->is_enabled());

  page->edit_settings(s);
  EXPECT_TRUE(s.warn_about_variable_fps());
  EXPECT_TRUE(s.warn_about_unsupported_audio());
  EXPECT_FALSE(s.warn_about_not_multiple_4());
  EXPECT_FALSE(s.warn_about_codec_hap());
  EXPECT_FALSE(s.warn_about_codec_hapa());
  EXPECT_FALSE(s.warn_about_codec_hapq());
  EXPECT_FALSE(s.warn_about_codec_hapqa());
  EXPECT_FALSE(s.warn_about_codec_hapalphaonly());
  EXPECT_FALSE(s.warn_about_codec_hapr());
  EXPECT_FALSE(s.warn_about_high_bitrate());
  EXPECT_DOUBLE_EQ(s.warn_bitrate_limit(), 8e9);
  EXPECT_EQ(s.warn_high_bitrate_units(), 3u);
}

TEST_F(WarningPage, EachCheckboxCarriesItsText) {
  auto* page = make();
  // The texts are in the order of arr_checkbox, which is also the order of the rows.
  const char* texts[] = {"Variable fps", "Unsupported audio", "Not multiple 4", "Codec HAP", "Codec HAPA",
                         "Codec HAPQ", "Codec HAPQA", "Codec HAP Alpha Only", "Codec HAPR", "Bitrate upper than"};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(page->arr_checkbox[i]->ui_lab_name()->text(), texts[i]);
}

}  // namespace
}  // namespace pelmo::prefs
