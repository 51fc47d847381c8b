/*
 * Drives the folder chooser with a scripted dialog driver in place of the real open panel. A test
 * queues an answer with answer_open(), presses the button through choose(), then looks at three
 * places: the request the driver recorded, the path the chooser and its link hold, and the tags
 * the owner received. The answer has to be queued before the press, and the driver installed
 * before the chooser can ask for a panel.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/window.h"
#include "toolkit/dialogs/view_choose_folder.h"

namespace pelmo::toolkit {
namespace {

struct Owner : ViewChooseFolderDelegate {
  std::vector<std::uint64_t> changes;
  void ViewChooseFolderDelegate_FolderChange(std::uint64_t tag) override { changes.push_back(tag); }
};

class FolderChooser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    // Each test gets a new driver, so recorded requests and queued answers do not carry over from
    // one test to the next.
    driver = std::make_shared<ui::ScriptedDialogDriver>();
    ui::set_dialog_driver(driver);
    window = std::make_unique<ui::Window>(ui::Size{400, 100});
    chooser = new ViewChooseFolder({10, 10, 300, 45}, "Folder path");
    chooser->tag_view = 3;
    chooser->set_delegate_view(&owner);
    window->content_view()->add_subview(chooser);
    window->order_front();
  }
  // Presses "Choose" and waits for the panel's answer to be handled.
  void choose() {
    // Waiting for more requests than before, rather than for any request, keeps a second call in
    // the same test from being satisfied by the first one's.
    const std::size_t before = driver->open_requests.size();
    testing::click_at(*chooser->ui_btn_choose, {5, 5});
    // A failed ASSERT here leaves only this helper; the calling test goes on with its own checks.
    ASSERT_TRUE(testing::run_until([&] { return driver->open_requests.size() > before; }));
    // The request is recorded before the chooser has dealt with the answer, so the loop runs a
    // little longer.
    testing::run_for(0.05);
  }

  std::shared_ptr<ui::ScriptedDialogDriver> driver;
  std::unique_ptr<ui::Window> window;
  ViewChooseFolder* chooser = nullptr;
  Owner owner;
};

TEST_F(FolderChooser, LaysOutNameButtonAndLink) {
  // Frames are relative to the chooser, so its own offset of 10 does not appear. The button takes
  // the last 70 of 300 points, and the name ends 5 points before it: 230 - 5 = 225.
  EXPECT_EQ(chooser->ui_btn_choose->frame(), (ui::Rect{230, 20, 70, 25}));
  EXPECT_EQ(chooser->ui_name->frame(), (ui::Rect{0, 20, 225, 20}));
  EXPECT_EQ(chooser->ui_res_file->frame(), (ui::Rect{0, 0, 300, 20}));
  EXPECT_EQ(chooser->ui_btn_choose->name(), "Choose");
  EXPECT_EQ(chooser->ui_name->text(), "Folder path");
}

TEST_F(FolderChooser, AConfirmedFolderIsStoredShownAndReported) {
  // An empty path counts as no folder and reads back as an empty optional, not as an empty string.
  chooser->set_folder_path("");
  EXPECT_FALSE(chooser->get_folder_path());
  driver->answer_open(ui::kResponseOk, {"/tmp/snapshots"});
  choose();
  const ui::OpenPanelOptions& asked = driver->open_requests.back();
  EXPECT_TRUE(asked.choose_folders);
  EXPECT_FALSE(asked.choose_files);
  EXPECT_TRUE(asked.can_create_folders);
  EXPECT_FALSE(asked.multiple);
  EXPECT_TRUE(asked.above_floating_panels);
  EXPECT_EQ(asked.start_folder, "");  // no folder: the panel's own choice
  EXPECT_EQ(chooser->get_folder_path(), "/tmp/snapshots");
  EXPECT_EQ(chooser->ui_res_file->filepath(), "/tmp/snapshots");
  // Exactly one entry, holding tag_view: setting the path from code a few lines earlier did not
  // notify the owner.
  EXPECT_EQ(owner.changes, std::vector<std::uint64_t>{3});

  // Cancelling keeps the folder and reports nothing; the panel started there.
  driver->answer_open(ui::kResponseCancel, {});
  choose();
  EXPECT_EQ(driver->open_requests.back().start_folder, "/tmp/snapshots");
  EXPECT_EQ(chooser->get_folder_path(), "/tmp/snapshots");
  EXPECT_EQ(owner.changes.size(), 1u);
}

TEST_F(FolderChooser, AChoiceEndsTheMultipleValuesState) {
  chooser->set_folder_path("/a");
  chooser->set_is_multiple_val();
  EXPECT_TRUE(chooser->is_multiple_val());
  // While the state is on, no path is answered even though "/a" was set before, so callers cannot
  // mistake it for the common value.
  EXPECT_FALSE(chooser->get_folder_path());
  EXPECT_TRUE(chooser->ui_res_file->is_multiple_val());
  driver->answer_open(ui::kResponseOk, {"/b"});
  choose();
  EXPECT_FALSE(chooser->is_multiple_val());
  EXPECT_FALSE(chooser->ui_res_file->is_multiple_val());
  EXPECT_EQ(chooser->ui_res_file->filepath(), "/b");
}

TEST_F(FolderChooser, DisablingReachesEveryPart) {
  chooser->disable();
  EXPECT_FALSE(chooser->ui_name->is_enabled());
  EXPECT_FALSE(chooser->ui_btn_choose->is_enabled());
  EXPECT_FALSE(chooser->ui_res_file->is_enabled());
  testing::click_at(*chooser->ui_btn_choose, {5, 5});
  // A panel opens on a later turn, so an immediate check would pass even if the disabled button
  // still worked.
  testing::run_for(0.05);
  EXPECT_TRUE(driver->open_requests.empty());
  chooser->enable();
  EXPECT_TRUE(chooser->ui_name->is_enabled());
  EXPECT_TRUE(chooser->ui_btn_choose->is_enabled());
  EXPECT_TRUE(chooser->ui_res_file->is_enabled());
}

}  // namespace
}  // namespace pelmo::toolkit
