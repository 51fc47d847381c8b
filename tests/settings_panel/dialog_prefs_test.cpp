/*
 * Drives the whole preferences panel as a user and its controller would: settings are loaded into
 * the pages, the panel is shown, controls are clicked or set, and Save or Cancel closes it. Edits
 * stay in the controls until Save copies them into the shared settings object, so the tests
 * compare that object before and after. Combo boxes take a longer path: the panel opens a pop-up
 * for them and uses a tag to bring the choice back to the right control.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/events.h"
#include "prefs_test_support.h"
#include "settings/panel/dialog_prefs.h"

namespace pelmo::prefs {
namespace {

// Records the tag of each closing, so a test can check both which way the panel closed and that it
// did so once.
struct Controller : toolkit::BaseNonModalDialogDelegate {
  void BaseNonModalDialogDelegate_CloseOk(std::uint64_t tag) override { oks.push_back(tag); }
  void BaseNonModalDialogDelegate_CloseCancel(std::uint64_t tag) override { cancels.push_back(tag); }
  std::vector<std::uint64_t> oks, cancels;
};

// In page order. The same strings are the keys under which each group's open state is saved.
const char* const kIdentifiers[] = {"prefs_user_interface", "prefs_warning", "prefs_import", "prefs_playback",
                                    "prefs_snapshot"};

class PrefsPanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    panel = std::make_unique<DialogPrefs>();
    panel->tag_dialog = 1;
    panel->delegateView = &controller;
    settings = std::make_shared<GlobalSettings>();
  }
  // What the controller does on the Preferences command.
  void show() {
    // The pages are filled before the panel appears, and again at each later showing, which is
    // what drops edits left from a cancelled one.
    panel->refresh_with_settings(settings);
    panel->display_always_front();
  }
  // Closing may finish after the click, so this waits for the panel to hide. A failed ASSERT
  // leaves only this helper, not the calling test.
  void press(toolkit::ViewBtnText* button) {
    testing::click_at(*button, {5, 5});
    ASSERT_TRUE(testing::run_until([&] { return !panel->is_visible(); }));
  }
  toolkit::ViewBtnText* save_button() const { return panel->arr_btn_dialog[0]; }
  toolkit::ViewBtnText* cancel_button() const { return panel->arr_btn_dialog[1]; }

  // Declared before the panel and therefore destroyed after it, so the panel's delegate pointer
  // stays valid for the panel's whole life.
  Controller controller;
  std::unique_ptr<DialogPrefs> panel;
  std::shared_ptr<GlobalSettings> settings;
};

TEST_F(PrefsPanel, LaysOutTheScrollAreaThePagesAndTheButtons) {
  show();
  ASSERT_EQ(panel->content_view()->bounds().width, 700);
  ASSERT_EQ(panel->content_view()->bounds().height, 600);
  // The width is 700 less a margin of 10 on each side. The area ends at 555, which leaves 10 above
  // the buttons at 565.
  EXPECT_EQ(panel->ui_view_settings()->frame(), (ui::Rect{10, 10, 680, 545}));

  // Pages stack from 5 with gaps of 5. With heights of 100 and 50 they would sit at 5 and 110, y
  // would end at 165, and the content would be 160 high.
  double y = 5;
  for (ViewPrefsPage* page : panel->arr_all_groups()) {
    const double h = page->get_need_height_for_width(680);
    EXPECT_EQ(page->frame(), (ui::Rect{0, y, 680, h})) << page->group_identifier();
    y += h + 5;
  }
  // The content ends with the last page and its spacing.
  EXPECT_EQ(panel->ui_view_settings()->ui_content_view()->frame().height, y - 5);
  EXPECT_TRUE(panel->ui_view_settings()->need_scroll_bar());

  EXPECT_EQ(save_button()->name(), "Save");
  // Save sits 10 from the right edge, as 590 + 100 + 10 = 700, and Cancel ends 5 before it.
  EXPECT_EQ(save_button()->frame(), (ui::Rect{590, 565, 100, 25}));
  EXPECT_EQ(cancel_button()->name(), "Cancel");
  EXPECT_EQ(cancel_button()->frame(), (ui::Rect{485, 565, 100, 25}));
  EXPECT_EQ(panel->title(), "Preferences");
}

TEST_F(PrefsPanel, PagesHaveTheirOrderIdentifiersAndTags) {
  ASSERT_EQ(panel->arr_all_groups().size(), 5u);
  const ViewPrefsPage* pages[] = {panel->ui_group_user_interface(), panel->ui_group_warning(),
                                  panel->ui_group_import(), panel->ui_group_playback(), panel->ui_group_snapshot()};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(panel->arr_all_groups()[i], pages[i]);
    EXPECT_EQ(pages[i]->group_identifier(), kIdentifiers[i]);
    EXPECT_EQ(pages[i]->tag_view(), long(i + 1));
    EXPECT_EQ(pages[i]->delegate_group_view(), panel.get());
  }
  // Combo boxes have their own tags from 1 to 8, separate from the page tags above, and report to
  // the panel, not to their page.
  for (long tag = 1; tag <= 8; ++tag) {
    ASSERT_NE(panel->combo_for_tag(tag), nullptr);
    EXPECT_EQ(panel->combo_for_tag(tag)->tag_view(), tag);
    EXPECT_EQ(panel->combo_for_tag(tag)->delegate_view(), panel.get());
  }
}

TEST_F(PrefsPanel, FirstShowingWithoutSavedStatesHasEveryGroupOpen) {
  show();
  for (ViewPrefsPage* page : panel->arr_all_groups()) EXPECT_FALSE(page->close_state()) << page->group_identifier();
}

TEST_F(PrefsPanel, AClosedSnapshotGroupStaysClosedAtTheNextShowing) {
  show();
  toolkit::ViewClosableParams* snapshot = panel->ui_group_snapshot();
  testing::click_at(*snapshot->ui_btn_close(), {5, 5});
  ASSERT_TRUE(snapshot->close_state());
  // Folding relayouts: the closed group only takes its header.
  EXPECT_EQ(snapshot->frame().height, snapshot->get_need_height_for_width(680));
  EXPECT_LT(snapshot->frame().height, 275);

  press(save_button());
  EXPECT_EQ(controller.oks, std::vector<std::uint64_t>{1});
  // The saved flag means open, the inverse of close_state. Each default here is the opposite of
  // the expected value, so a missing entry would fail.
  EXPECT_FALSE(settings->get_ui_bool_state("prefs_snapshot", true));
  for (const char* id : {"prefs_user_interface", "prefs_warning", "prefs_import", "prefs_playback"})
    EXPECT_TRUE(settings->get_ui_bool_state(id, false)) << id;

  // A new panel, as after a restart, shows the saved state.
  DialogPrefs fresh;
  fresh.refresh_with_settings(settings);
  EXPECT_TRUE(fresh.ui_group_snapshot()->close_state());
  EXPECT_FALSE(fresh.ui_group_warning()->close_state());
}

TEST_F(PrefsPanel, CommandClickFoldsAndUnfoldsEveryGroup) {
  show();
  // With the modifier, one header's new state is applied to every group. Folded, they all fit and
  // the scroll bar goes; a click on a different header then opens them all again.
  testing::click_at(*panel->ui_group_import()->ui_btn_close(), {5, 5}, ui::kModCommand);
  for (ViewPrefsPage* page : panel->arr_all_groups()) {
    EXPECT_TRUE(page->close_state()) << page->group_identifier();
    EXPECT_EQ(page->frame().height, page->get_need_height_for_width(680));
  }
  EXPECT_FALSE(panel->ui_view_settings()->need_scroll_bar());

  testing::click_at(*panel->ui_group_playback()->ui_btn_close(), {5, 5}, ui::kModCommand);
  for (ViewPrefsPage* page : panel->arr_all_groups()) EXPECT_FALSE(page->close_state());
  EXPECT_EQ(panel->ui_group_user_interface()->frame().height, panel->ui_group_user_interface()->get_need_height_for_width(680));
}

TEST_F(PrefsPanel, SaveWritesEveryPage) {
  show();
  // One control is changed on each page, so a page left out of the save would show up below.
  panel->ui_group_user_interface()->ui_cb_hide_controls_in_full_screen->set_checked_state(true);
  panel->ui_group_warning()->ui_cb_warn_about_codec_hapa->set_checked_state(true);
  panel->ui_group_import()->ui_cb_import_auto_load_wave_files()->set_checked_state(true);
  panel->ui_group_playback()->ui_cb_playback_play_audio_seek_frame_by_frame()->set_checked_state(false);
  panel->ui_group_snapshot()->ui_combo_snapshot_time_mode->set_value(3);
  press(save_button());
  EXPECT_TRUE(settings->hide_controls_full_screen());
  EXPECT_TRUE(settings->warn_about_codec_hapa());
  EXPECT_TRUE(settings->import_auto_load_wave_files());
  EXPECT_FALSE(settings->playback_play_audio_seek_frame_by_frame());
  EXPECT_EQ(settings->snapshot_time_mode(), 3u);
}

TEST_F(PrefsPanel, CancelWritesNothingAndTheNextShowingDropsTheEdits) {
  settings->setWarn_about_codec_hapq(true);
  show();
  // A copy by value, because the panel shares the settings object and comparing through the
  // pointer would hide a change. It is taken after showing, so only the edits that follow could
  // make a difference.
  const GlobalSettings before = *settings;
  panel->ui_group_warning()->ui_cb_warn_about_codec_hapq->set_checked_state(false);
  // A page reset and a folded group are edits too, and Cancel must discard them like the check
  // box.
  panel->ui_group_snapshot()->reset_ui();
  testing::click_at(*panel->ui_group_snapshot()->ui_btn_close(), {5, 5});
  press(cancel_button());
  EXPECT_EQ(controller.cancels, std::vector<std::uint64_t>{1});
  EXPECT_TRUE(controller.oks.empty());
  EXPECT_EQ(*settings, before);

  show();
  EXPECT_TRUE(panel->ui_group_warning()->ui_cb_warn_about_codec_hapq->is_checked());
}

TEST_F(PrefsPanel, ResetTouchesOnlyThePage) {
  settings->setUi_filesize_unit_ki(false);
  show();
  const GlobalSettings before = *settings;
  testing::click_at(*panel->ui_group_user_interface()->ui_btn_reset(), {5, 5});
  // Reset changes only the page's controls; the stored setting keeps its false until a save.
  ASSERT_TRUE(testing::run_until(
      [&] { return panel->ui_group_user_interface()->ui_combo_user_int_unit_filesize->get_value() == 0; }));
  EXPECT_EQ(*settings, before);
}

TEST_F(PrefsPanel, RefreshWithoutSettingsKeepsThePages) {
  settings->setImport_auto_load_wave_files(true);
  show();
  testing::LogCapture log;
  // A null pointer is logged and otherwise ignored: the panel keeps the earlier settings object
  // and what its controls show.
  panel->refresh_with_settings(nullptr);
  EXPECT_TRUE(log.contains("Error : no settings at refresh"));
  EXPECT_EQ(panel->settings(), settings);
  EXPECT_TRUE(panel->ui_group_import()->ui_cb_import_auto_load_wave_files()->is_checked());
}

TEST_F(PrefsPanel, AGroupWithoutIdentifierIsNotStoredButTheRestIsSaved) {
  show();
  panel->ui_group_playback()->set_group_identifier("");
  panel->ui_group_import()->ui_cb_import_auto_load_wave_files()->set_checked_state(true);
  testing::LogCapture log;
  // Calls the save path directly, without the button. The nameless group is skipped with a
  // message, and no entry appears under the empty key.
  panel->call_delegate_close_ok();
  EXPECT_TRUE(log.contains("Unset group identifier, for settings save"));
  EXPECT_TRUE(settings->import_auto_load_wave_files());
  EXPECT_TRUE(settings->have_ui_bool_state("prefs_snapshot"));
  EXPECT_FALSE(settings->have_ui_bool_state(""));
}

TEST_F(PrefsPanel, AChosenUnitGoesBackToItsBitrateEntry) {
  settings->setWarn_about_high_bitrate(true);
  // The limit is kept in bits per second whatever the unit. In unit 1 it shows as 8; in MBytes/s
  // it is 8e9 / 8 / 1e6 = 1000.
  settings->setWarn_bitrate_limit(8e9);
  settings->setWarn_high_bitrate_units(1);
  show();
  ViewBitrateSet* entry = panel->ui_group_warning()->ui_high_bitrate_set;
  ASSERT_FLOAT_EQ(entry->ui_spin_bitrate()->get_value(), 8.0f);

  // A click on the combo box has the panel open the pop-up over its content.
  testing::click_at(*entry->ui_combo_bitrate_units(), {5, 5});
  ASSERT_TRUE(testing::run_until([&] { return panel->ui_tmp_view_items_submenu() != nullptr; }));
  toolkit::ViewItemsSubMenu* popup = panel->ui_tmp_view_items_submenu();
  // The pop-up carries the tag of the combo box that opened it, which is how the panel finds the
  // entry to update.
  EXPECT_EQ(popup->tag_view(), 8);
  EXPECT_EQ(popup->superview(), panel->content_view());
  EXPECT_EQ(popup->frame(), panel->content_view()->bounds());

  panel->viewItemsSubMenuClose(popup, 2, 0);  // "MBytes/s"
  // Choosing a unit converts the number shown, so the limit saved below is still 8e9.
  EXPECT_FLOAT_EQ(entry->ui_spin_bitrate()->get_value(), 1000.0f);
  EXPECT_EQ(entry->get_units(), 2u);
  // The new value is in place at once, but the pop-up may go away later, hence the wait.
  ASSERT_TRUE(testing::run_until([&] { return panel->ui_tmp_view_items_submenu() == nullptr; }));

  press(save_button());
  EXPECT_DOUBLE_EQ(settings->warn_bitrate_limit(), 8e9);
  EXPECT_EQ(settings->warn_high_bitrate_units(), 2u);
}

TEST_F(PrefsPanel, AChosenFormatRefreshesTheSnapshotPage) {
  show();
  ViewPrefsParamsSnapshot* page = panel->ui_group_snapshot();
  ASSERT_TRUE(page->ui_spinbox_snapshot_jpeg_qual->is_enabled());
  // Tag 4 is the format combo box. Calling the delegate methods directly stands in for the click
  // and the choice of a row.
  panel->ViewCombobox2_Clic(4, page->ui_combo_snapshot_format->datasource());
  panel->viewItemsSubMenuClose(panel->ui_tmp_view_items_submenu(), 1, 0);  // "Png"
  EXPECT_EQ(page->ui_combo_snapshot_format->get_value(), 1);
  // JPEG quality has no meaning for PNG, so the choice must also refresh the page's other
  // controls.
  EXPECT_FALSE(page->ui_spinbox_snapshot_jpeg_qual->is_enabled());

  // A modifier click on a combo box reports the new value at once.
  testing::click_at(*page->ui_combo_snapshot_scale_mode, {5, 5}, ui::kModCommand);
  // The click moves the value on from 0 to 1 without a pop-up, and the page must react as it does
  // to a chosen row.
  EXPECT_EQ(page->ui_combo_snapshot_scale_mode->get_value(), 1);
  EXPECT_TRUE(page->ui_spinbox_snapshot_scale_width->is_enabled());
}

TEST_F(PrefsPanel, APopUpCancelChangesNothing) {
  show();
  toolkit::ViewCombobox2* combo = panel->ui_group_user_interface()->ui_combo_user_int_unit_filesize;
  panel->ViewCombobox2_Clic(3, combo->datasource());
  panel->viewItemsSubMenuCancel(panel->ui_tmp_view_items_submenu());
  ASSERT_TRUE(testing::run_until([&] { return panel->ui_tmp_view_items_submenu() == nullptr; }));
  EXPECT_EQ(combo->get_value(), 0);
}

TEST_F(PrefsPanel, UnknownTagsAndMissingListsAreLogged) {
  show();
  {
    testing::LogCapture log;
    // Without a list there is nothing to show, so no pop-up is created.
    panel->ViewCombobox2_Clic(3, nullptr);
    EXPECT_TRUE(log.contains("invalid obj submenu"));
    EXPECT_EQ(panel->ui_tmp_view_items_submenu(), nullptr);
  }
  testing::LogCapture log;
  // A valid list under an unknown tag still gets a pop-up, but its choice has no combo box to go
  // to. Both messages name the tag.
  panel->ViewCombobox2_Clic(42, panel->combo_for_tag(1)->datasource());
  panel->viewItemsSubMenuClose(panel->ui_tmp_view_items_submenu(), 1, 0);
  EXPECT_TRUE(log.contains("Unknown sender combo : 42"));
  EXPECT_TRUE(log.contains("Unknown combo sender : 42"));
  // Every combo box still has its starting value, which is 3 for the bitrate units at tag 8 and 0
  // for the others.
  for (long tag = 1; tag <= 8; ++tag) EXPECT_EQ(panel->combo_for_tag(tag)->get_value(), tag == 8 ? 3 : 0) << tag;
}

TEST_F(PrefsPanel, NothingIsClippedOrOverlappingOnAnyPage) {
  show();
  for (ViewPrefsPage* page : panel->arr_all_groups()) {
    test::expect_tidy_children(*page->ui_content_view(), page->group_identifier());
    // The controls are checked against the content view, so the content view itself must also end
    // within its page or they could still be cut off.
    EXPECT_LE(page->ui_content_view()->frame().y + page->ui_content_view()->frame().height,
              page->frame().height);
  }
  // The same check one level up: the pages must not overlap each other or leave the scrolled
  // content.
  test::expect_tidy_children(*panel->ui_view_settings()->ui_content_view(), "scroll content");
}

}  // namespace
}  // namespace pelmo::prefs
