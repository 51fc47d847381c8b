// The snapshot parameters sheet: Save writes the page into the settings, Cancel leaves
// them, Reset gives the page's defaults; the combo boxes' item lists over the dialog.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "settings/global_settings.h"
#include "settings/panel/view_prefs_params_snapshot.h"
#include "tasks/snapshot_dialog/dialog_snapshot_params.h"
#include "toolkit/menus/view_items_sub_menu.h"

namespace pelmo::tasks {
namespace {

// Holds the eight snapshot settings as one value, so a single comparison covers them all and a
// stray write to any one shows up. The initialisers in values_of and in the constants below are
// positional: the order of the fields here has to match them.
struct SnapshotValues {
  std::uint64_t format, dst_folder_mode;
  std::string custom_folder;
  std::uint64_t time_mode, scale_mode, width, height, jpeg_qual;
  bool operator==(const SnapshotValues&) const = default;
};

// A custom folder path that is not set reads as an empty string, so "never set" and "set to empty"
// compare equal.
SnapshotValues values_of(const GlobalSettings& s) {
  return {s.snapshot_format(),     s.snapshot_dst_folder_mode(), s.snapshot_custom_folder_path().value_or(""),
          s.snapshot_time_mode(),  s.snapshot_scale_mode(),      s.snapshot_scale_width(),
          s.snapshot_scale_height(), s.snapshot_jpeg_qual()};
}

// The reverse of values_of. A setting added to the struct has to be added in both, or the
// comparison after a test would look at a value that was never stored.
void store(GlobalSettings& s, const SnapshotValues& v) {
  s.setSnapshot_format(v.format);
  s.setSnapshot_dst_folder_mode(v.dst_folder_mode);
  s.setSnapshot_custom_folder_path(v.custom_folder);
  s.setSnapshot_time_mode(v.time_mode);
  s.setSnapshot_scale_mode(v.scale_mode);
  s.setSnapshot_scale_width(v.width);
  s.setSnapshot_scale_height(v.height);
  s.setSnapshot_jpeg_qual(v.jpeg_qual);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SnapshotValues. A failed comparison then prints named values instead of raw bytes.
void PrintTo(const SnapshotValues& v, std::ostream* os) {
  *os << "{format " << v.format << ", folder mode " << v.dst_folder_mode << ", folder \"" << v.custom_folder
      << "\", time " << v.time_mode << ", scale " << v.scale_mode << ", " << v.width << " x " << v.height
      << ", quality " << v.jpeg_qual << "}";
}

// Away from every default: PNG, custom folder, timecode naming, fit and pad, 640 x 360.
const SnapshotValues kEdited{1, 2, "/tmp/stills", 4, 2, 640, 360, 55};
// What Reset followed by Save must leave in the settings. Each field differs from kEdited, so a
// control that Reset missed would keep its old value and fail the comparison.
const SnapshotValues kDefaults{0, 0, "", 1, 0, 1920, 1080, 90};

// Gives each test its own settings object, main window and open sheet. The tests work on the
// page's controls or the dialog's handlers, then compare the settings and the response codes.
class SnapshotParams : public ::testing::Test {
 protected:
  // Runs once before the first fixture object is built, which matters because main_window is a
  // member and is constructed ahead of SetUp.
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    settings = std::make_shared<GlobalSettings>();
    // Stored before the dialog is made, so the page has only the edited values to start from.
    store(*settings, kEdited);
    dialog = DialogSnapshotParams::init_dialog_with_settings(settings);
    main_window.make_key_and_order_front();
    // The sheet reports its end through this callback, so an empty codes means that it has not
    // ended yet. Tests wait on that before they read the settings.
    main_window.begin_sheet(dialog.get(), [this](int code) { codes.push_back(code); });
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a sheet
    // that never appeared.
    ASSERT_TRUE(testing::run_until([&] { return dialog->is_visible(); }));
  }
  prefs::ViewPrefsParamsSnapshot& page() { return *dialog->ui_view_snapshot(); }
  toolkit::ViewBtnText& button(const std::string& title) {
    // Looks a button up by its exact title. A title that matches none of these yields the first
    // bottom-left button below, so a misspelt title would click that one.
    for (auto* b : dialog->arr_btn_dialog)
      if (b->name() == title) return *b;
    return *dialog->arr_btn_dialog_bottom_left.at(0);
  }

  // Declared ahead of dialog, and members are destroyed in reverse order, so the sheet goes before
  // the window that hosts it.
  ui::Window main_window{ui::Size{900, 700}};
  std::shared_ptr<GlobalSettings> settings;
  std::unique_ptr<DialogSnapshotParams> dialog;
  std::vector<int> codes;
};

// The expected numbers are those of kEdited: format 1, folder mode 2, time mode 4, width 640. They
// differ from the defaults, so a page that ignored the settings would fail.
TEST_F(SnapshotParams, OpensWithThePageFilledFromTheSettings) {
  EXPECT_EQ(dialog->content_size(), (ui::Size{600, 400}));
  EXPECT_EQ(page().ui_combo_snapshot_format->get_value(), 1);
  EXPECT_EQ(page().ui_combo_snapshot_dst_folder_mode->get_value(), 2);
  EXPECT_EQ(page().get_combo_time_mode(), 4u);
  EXPECT_EQ(page().ui_spinbox_snapshot_scale_width->get_value(), 640);
  EXPECT_FALSE(page().is_closable());
  EXPECT_FALSE(page().close_state());
  for (long tag = 4; tag <= 7; ++tag) {
    // The assertion stops the test before the next line would go through a null pointer.
    ASSERT_NE(dialog->combo_for_tag(tag), nullptr);
    EXPECT_EQ(dialog->combo_for_tag(tag)->tag_view(), tag);
  }
  // The page stands inside 10-point margins, above the row of buttons.
  const ui::Rect f = page().frame();
  EXPECT_EQ(f.x, 10);
  EXPECT_EQ(f.y, 10);
  // The content is 600 points wide: 600 - 2 * 10 = 580.
  EXPECT_EQ(f.width, 580);
  EXPECT_LE(f.y + f.height, dialog->get_height_without_btns());
}

// Each of the eight values gets a number or path different from kEdited, so one setting written
// too early is enough to fail the final comparison.
TEST_F(SnapshotParams, CancelAfterChangingEveryControlLeavesTheSettings) {
  page().ui_combo_snapshot_format->set_value(0);
  page().ui_combo_snapshot_dst_folder_mode->set_value(1);
  page().ui_choose_fold_snapshot_dst->set_folder_path(std::string("/elsewhere"));
  page().set_combo_time_mode(2);
  page().ui_combo_snapshot_scale_mode->set_value(1);
  page().ui_spinbox_snapshot_scale_width->set_value(100);
  page().ui_spinbox_snapshot_scale_height->set_value(100);
  page().ui_spinbox_snapshot_jpeg_qual->set_value(10);
  testing::click_at(button("Cancel"), {5, 5});
  // The end of the sheet may come on a later turn of the event loop, so the loop runs until the
  // code has arrived.
  ASSERT_TRUE(testing::run_until([&] { return !codes.empty(); }));
  EXPECT_EQ(codes.front(), ui::kResponseCancel);
  EXPECT_EQ(values_of(*settings), kEdited);
}

TEST_F(SnapshotParams, ResetThenSaveStoresThePageDefaults) {
  testing::click_at(button("Reset"), {5, 5});
  // The format goes from 1 to its default 0, which serves as the sign that the reset has reached
  // the page.
  ASSERT_TRUE(testing::run_until([&] { return page().ui_combo_snapshot_format->get_value() == 0; }));
  EXPECT_EQ(values_of(*settings), kEdited);  // reset alone writes nothing
  testing::click_at(button("Save"), {5, 5});
  ASSERT_TRUE(testing::run_until([&] { return !codes.empty(); }));
  EXPECT_EQ(codes.front(), ui::kResponseOk);
  EXPECT_EQ(values_of(*settings), kDefaults);
}

TEST_F(SnapshotParams, SaveWritesTheEditedPage) {
  page().ui_combo_snapshot_format->set_value(0);
  page().ui_spinbox_snapshot_jpeg_qual->set_value(70);
  page().set_combo_time_mode(3);
  testing::click_at(button("Save"), {5, 5});
  ASSERT_TRUE(testing::run_until([&] { return !codes.empty(); }));
  // Starts from the edited values and changes three fields, so the comparison also proves that
  // Save keeps the other five.
  SnapshotValues expected = kEdited;
  expected.format = 0;
  expected.jpeg_qual = 70;
  expected.time_mode = 3;
  EXPECT_EQ(values_of(*settings), expected);
}

// Calls the dialog's handlers directly with the arguments a combo box and its item list would
// give, so the path from list to page is tested without depending on where the items are drawn.
TEST_F(SnapshotParams, ChoosingCustomFolderEnablesTheFolderChooserAtOnce) {
  // The stored mode is already 2, custom. It is moved to 0 and the page refreshed first, since an
  // already enabled chooser would make the later check prove nothing.
  page().ui_combo_snapshot_dst_folder_mode->set_value(0);
  page().refresh_snapshot_params();
  ASSERT_FALSE(page().ui_choose_fold_snapshot_dst->is_enabled());

  auto* combo = dialog->combo_for_tag(DialogSnapshotParams::kComboDstFolderMode);
  dialog->ViewCombobox2_Clic(combo->tag_view(), combo->datasource());
  toolkit::ViewItemsSubMenu* popup = dialog->ui_tmp_view_items_submenu();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->tag_view(), 5);
  EXPECT_EQ(popup->superview(), dialog->content_view());
  // The open list has to hold the keyboard focus, not the combo box it came from.
  EXPECT_EQ(dialog->first_responder(), popup);

  // Item 2 is chosen, and the combo box and the folder chooser are checked straight after, with no
  // event loop turn between: the page must follow within this call.
  dialog->viewItemsSubMenuClose(popup, 2, 0);  // "Custom"
  EXPECT_EQ(combo->get_value(), 2);
  EXPECT_TRUE(page().ui_choose_fold_snapshot_dst->is_enabled());
  // The list itself may go away later than the choice takes effect, hence the wait here.
  EXPECT_TRUE(testing::run_until([&] { return dialog->ui_tmp_view_items_submenu() == nullptr; }));
  EXPECT_EQ(values_of(*settings), kEdited);  // nothing saved before "Save"
}

// Opens a second list without closing the first. The dialog's pointer must then refer to the newer
// one, with tag 6 for the scale mode.
TEST_F(SnapshotParams, ASecondComboReplacesTheOpenItemList) {
  auto* format = dialog->combo_for_tag(DialogSnapshotParams::kComboFormat);
  auto* scale = dialog->combo_for_tag(DialogSnapshotParams::kComboScaleMode);
  dialog->ViewCombobox2_Clic(format->tag_view(), format->datasource());
  dialog->ViewCombobox2_Clic(scale->tag_view(), scale->datasource());
  ASSERT_NE(dialog->ui_tmp_view_items_submenu(), nullptr);
  EXPECT_EQ(dialog->ui_tmp_view_items_submenu()->tag_view(), 6);
  // Leaves time for the replaced list to be taken out of the view tree. Counting subviews then
  // catches an old list that is still shown though the dialog no longer points to it.
  testing::run_for(0.05);
  int lists = 0;
  for (ui::View* v : dialog->content_view()->subviews())
    if (dynamic_cast<toolkit::ViewItemsSubMenu*>(v)) ++lists;
  EXPECT_EQ(lists, 1);

  dialog->viewItemsSubMenuCancel(dialog->ui_tmp_view_items_submenu());
  EXPECT_TRUE(testing::run_until([&] { return dialog->ui_tmp_view_items_submenu() == nullptr; }));
  EXPECT_EQ(scale->get_value(), 2);  // the cancel changed nothing
}

// Covers two refusals: a combo box tag that exists but comes without a data source, and a
// bottom-left button tag the dialog does not know. The format still being 1 shows that tag 9 was
// not taken for a reset.
TEST_F(SnapshotParams, UnknownSendersAreLoggedAndChangeNothing) {
  testing::LogCapture log;
  dialog->ViewCombobox2_Clic(4, nullptr);
  EXPECT_EQ(dialog->ui_tmp_view_items_submenu(), nullptr);
  dialog->act_btn_bottom_left_btn(9);
  EXPECT_EQ(page().ui_combo_snapshot_format->get_value(), 1);
  EXPECT_TRUE(log.contains("invalid obj submenu"));
  EXPECT_TRUE(log.contains("Unknown bottom left btn : 9"));
}

}  // namespace
}  // namespace pelmo::tasks
