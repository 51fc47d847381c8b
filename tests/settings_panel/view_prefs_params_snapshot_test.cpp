/*
 * Exercises the snapshot preferences page: loading a settings record into its pop-ups, number
 * fields and folder chooser, and writing them back. The modes chosen decide which other controls
 * are enabled, and a refresh applies that after a pop-up is changed by hand. A scripted driver
 * answers the folder panel, so no real panel has to open. Some effects, such as the chosen folder
 * and the tooltips, arrive only when the event loop turns, and those tests wait for them.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "platform/ui/scripted_dialogs.h"
#include "prefs_test_support.h"
#include "settings/panel/view_prefs_params_snapshot.h"

namespace pelmo::prefs {
namespace {

class SnapshotPage : public test::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    driver = std::make_shared<ui::ScriptedDialogDriver>();
    // The driver is installed before a page exists and is kept in the fixture, so a test can queue
    // answers and look at the requests made.
    ui::set_dialog_driver(driver);
  }
  ViewPrefsParamsSnapshot* make(double width = 425) {
    return host(new ViewPrefsParamsSnapshot({0, 0, width, 100}), width);
  }
  std::shared_ptr<ui::ScriptedDialogDriver> driver;
};

TEST_F(SnapshotPage, TimeNamingListsTheModesInItsOwnOrder) {
  auto* p = make();
  struct Case {
    std::uint64_t mode;
    std::int64_t index;
    const char* item;
  };
  // Modes 3 and 4 trade places in the list: mode 4 is item 2 and mode 3 is item 3. Taking the
  // index plus one as the mode would swap Timecode and HH:MM:SS.Mill.
  const Case cases[] = {{1, 0, "Frames"}, {2, 1, "HH:MM:SS:FF"}, {4, 2, "Timecode"}, {3, 3, "HH:MM:SS.Mill"}};
  for (const Case& c : cases) {
    GlobalSettings s;
    s.setSnapshot_time_mode(c.mode);
    p->set_with_settings(s);
    EXPECT_EQ(p->ui_combo_snapshot_time_mode->get_value(), c.index) << c.mode;
    EXPECT_EQ(p->ui_combo_snapshot_time_mode->text(), c.item);
    // A fresh record makes sure that the mode read back comes from the pop-up.
    GlobalSettings written;
    p->edit_settings(written);
    EXPECT_EQ(written.snapshot_time_mode(), c.mode);
  }
}

TEST_F(SnapshotPage, AnInvalidTimeModeShowsFrames) {
  auto* p = make();
  for (std::uint64_t mode : {0ull, 7ull}) {
    // Starting from item 2 makes the fall back to item 0 visible; without it the second turn would
    // already be at 0.
    p->ui_combo_snapshot_time_mode->set_value(2);
    testing::LogCapture log;
    p->set_combo_time_mode(mode);
    EXPECT_TRUE(log.contains("Invalid snapshot time mode : " + std::to_string(mode))) << mode;
    EXPECT_EQ(p->ui_combo_snapshot_time_mode->get_value(), 0);
    // Reading the page after an invalid mode gives 1, the mode of Frames, so the bad number is not
    // written back.
    EXPECT_EQ(p->get_combo_time_mode(), 1u);
  }
}

TEST_F(SnapshotPage, ComboIndexesAreTheStoredModes) {
  auto* p = make();
  GlobalSettings shown;
  // Format, folder mode and scale mode are stored as the plain item index, unlike the time mode,
  // whose 4 stands for item 2.
  shown.setSnapshot_format(1);
  shown.setSnapshot_dst_folder_mode(2);
  shown.setSnapshot_custom_folder_path("/tmp/shots");
  shown.setSnapshot_scale_mode(2);
  shown.setSnapshot_scale_width(1280);
  shown.setSnapshot_scale_height(720);
  shown.setSnapshot_jpeg_qual(75);
  shown.setSnapshot_time_mode(4);
  p->set_with_settings(shown);
  EXPECT_EQ(p->ui_combo_snapshot_format->text(), "Png");
  EXPECT_EQ(p->ui_combo_snapshot_dst_folder_mode->text(), "Custom");
  EXPECT_EQ(p->ui_combo_snapshot_scale_mode->text(), "Fit and pad");
  EXPECT_EQ(p->ui_choose_fold_snapshot_dst->get_folder_path(), "/tmp/shots");

  GlobalSettings written;
  p->edit_settings(written);
  EXPECT_EQ(written, shown);
}

TEST_F(SnapshotPage, OnlyTheControlsTheModesUseAreEnabled) {
  auto* p = make();
  struct Case {
    std::int64_t format, dst, scale;
    bool quality, folder, size;
  };
  // Quality goes with format 0, the folder with folder mode 2, and both size fields with any scale
  // mode but 0. The third case mixes them, so the three rules are seen to be independent.
  const Case cases[] = {{0, 0, 0, true, false, false}, {1, 2, 1, false, true, true}, {0, 1, 2, true, false, true}};
  for (const Case& c : cases) {
    p->ui_combo_snapshot_format->set_value(c.format);
    p->ui_combo_snapshot_dst_folder_mode->set_value(c.dst);
    p->ui_combo_snapshot_scale_mode->set_value(c.scale);
    // The enabled states are worked out here from the pop-ups' current items.
    p->refresh_snapshot_params();
    EXPECT_EQ(p->ui_spinbox_snapshot_jpeg_qual->is_enabled(), c.quality);
    EXPECT_EQ(p->ui_lab_snapshot_jpeg_qual->is_enabled(), c.quality);
    EXPECT_EQ(p->ui_choose_fold_snapshot_dst->is_enabled(), c.folder);
    EXPECT_EQ(p->ui_spinbox_snapshot_scale_width->is_enabled(), c.size);
    EXPECT_EQ(p->ui_lab_snapshot_scale_height->is_enabled(), c.size);
    EXPECT_EQ(p->ui_spinbox_snapshot_scale_height->is_enabled(), c.size);
  }
}

TEST_F(SnapshotPage, TheCustomFolderComesFromTheFolderPanelAndStaysInAnyMode) {
  auto* p = make();
  window->order_front();
  GlobalSettings s;
  s.setSnapshot_dst_folder_mode(2);
  p->set_with_settings(s);
  // The answer has to be queued before the click that opens the panel.
  driver->answer_open(ui::kResponseOk, {"/tmp/snapshots"});
  testing::click_at(*p->ui_choose_fold_snapshot_dst->ui_btn_choose, {5, 5});
  // The path is not there as soon as the click returns, so the loop runs until it arrives.
  ASSERT_TRUE(testing::run_until([&] { return p->ui_choose_fold_snapshot_dst->get_folder_path().has_value(); }));
  ASSERT_EQ(driver->open_requests.size(), 1u);
  EXPECT_TRUE(driver->open_requests[0].choose_folders);

  // Leaving Custom mode disables the chooser but keeps its path, which is still written and so is
  // there when the user returns to that mode.
  p->ui_combo_snapshot_dst_folder_mode->set_value(0);
  p->refresh_snapshot_params();
  p->edit_settings(s);
  EXPECT_EQ(s.snapshot_dst_folder_mode(), 0u);
  EXPECT_EQ(s.snapshot_custom_folder_path(), "/tmp/snapshots");
}

TEST_F(SnapshotPage, ResetGivesTheDefaultsOnlyInTheControls) {
  auto* p = make();
  GlobalSettings s;
  s.setSnapshot_format(1);
  s.setSnapshot_dst_folder_mode(2);
  s.setSnapshot_custom_folder_path("/x");
  s.setSnapshot_scale_mode(1);
  s.setSnapshot_scale_width(100);
  s.setSnapshot_scale_height(200);
  s.setSnapshot_jpeg_qual(10);
  s.setSnapshot_time_mode(3);
  // This copy shows that neither loading nor resetting writes into the record.
  const GlobalSettings before = s;
  p->set_with_settings(s);
  p->reset_ui();
  EXPECT_EQ(s, before);
  // After the reset the enabled states must match the default modes, not those loaded before.
  EXPECT_TRUE(p->ui_spinbox_snapshot_jpeg_qual->is_enabled());
  EXPECT_FALSE(p->ui_choose_fold_snapshot_dst->is_enabled());
  EXPECT_FALSE(p->ui_spinbox_snapshot_scale_width->is_enabled());

  p->edit_settings(s);
  EXPECT_EQ(s, GlobalSettings());
}

TEST_F(SnapshotPage, ASizeOutOfRangeIsRefusedAndTheShownValueKept) {
  auto* p = make();
  GlobalSettings s;
  s.setSnapshot_scale_width(1000);
  p->set_with_settings(s);
  // 1 << 40 is far beyond what the field accepts; the load leaves the earlier 1000 in place
  // instead of wrapping or clamping.
  s.setSnapshot_scale_width(1ull << 40);
  p->set_with_settings(s);
  EXPECT_EQ(p->ui_spinbox_snapshot_scale_width->get_value(), 1000);
}

TEST_F(SnapshotPage, LaysOutRowsAroundTheFolderChooser) {
  auto* p = make(400);
  EXPECT_EQ(p->ui_lab_snapshot_format->frame(), (ui::Rect{10, 5, 100, 25}));
  // The controls start at 10 + 100 + 5 = 115 and end 15 short of the width: 400 - 115 - 15 = 270.
  EXPECT_EQ(p->ui_combo_snapshot_format->frame(), (ui::Rect{115, 5, 270, 25}));
  EXPECT_EQ(p->ui_combo_snapshot_dst_folder_mode->frame(), (ui::Rect{115, 35, 270, 25}));
  // The chooser is 45 high where other rows are 25, so the next row starts at 65 + 45 + 5 = 115.
  EXPECT_EQ(p->ui_choose_fold_snapshot_dst->frame(), (ui::Rect{10, 65, 375, 45}));
  EXPECT_EQ(p->ui_combo_snapshot_time_mode->frame(), (ui::Rect{115, 115, 270, 25}));
  EXPECT_EQ(p->ui_combo_snapshot_scale_mode->frame(), (ui::Rect{115, 145, 270, 25}));
  EXPECT_EQ(p->ui_spinbox_snapshot_scale_width->frame(), (ui::Rect{115, 175, 150, 25}));
  EXPECT_EQ(p->ui_lab_snapshot_jpeg_qual->frame(), (ui::Rect{10, 235, 100, 25}));
  EXPECT_EQ(p->ui_spinbox_snapshot_jpeg_qual->frame(), (ui::Rect{115, 235, 150, 25}));
  // The last row ends at 235 + 25 = 260, with 15 points below it.
  EXPECT_EQ(p->content_need_height(), 275);
}

TEST_F(SnapshotPage, TooltipsArriveOnTheNextTurnOfTheLoop) {
  auto* p = make();
  // Right after the page is made the tooltip is still empty, so reading it without running the
  // loop would fail.
  EXPECT_EQ(testing::qt_widget(*p->ui_choose_fold_snapshot_dst)->toolTip().toStdString(), "");
  ASSERT_TRUE(testing::run_until([&] {
    return testing::qt_widget(*p->ui_choose_fold_snapshot_dst)->toolTip().toStdString() ==
           "Snapshot folder in Custom mode";
  }));
  EXPECT_EQ(testing::qt_widget(*p->ui_lab_snapshot_format)->toolTip().toStdString(), "Snapshot format");
  EXPECT_EQ(testing::qt_widget(*p->ui_combo_snapshot_format)->toolTip().toStdString(), "Snapshot format");
}

}  // namespace
}  // namespace pelmo::prefs
