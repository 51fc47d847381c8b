/*
 * Drives a clickable path label in a window while a scripted driver stands in for the desktop, so
 * reveals, opened URLs and save requests become lists to compare. Each test starts with a new
 * driver and window, makes its links through one helper, then sets type, path or flags and reads
 * back the text or the driver's lists. Where a click asks for a new path, the answer has to be
 * scripted before the click, and the event loop has to run before the owner's record is read.
 */
#include "toolkit/text/view_file_link2.h"

#include <gtest/gtest.h>

#include "platform/ui/harness.h"
#include "platform/ui/scripted_dialogs.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {
namespace {

class RecordingOwner : public ViewFileLink2Delegate {
 public:
  void ViewFileLink2_ChooseNewPath(long tag, const std::string& path) override {
    chosen.emplace_back(tag, path);
  }
  std::vector<std::pair<long, std::string>> chosen;
};

class FileLink : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    driver_ = std::make_shared<ui::ScriptedDialogDriver>();
    ui::set_dialog_driver(driver_);
    window_ = std::make_unique<ui::Window>(ui::Size{400, 100});
    window_->order_front();
  }
  ViewFileLink2* make(std::uint64_t type) {
    // The content view takes over the raw pointer, so tests do not delete their links; those made
    // in a loop stay in the window, one over another.
    auto* link = new ViewFileLink2({10, 40, 300, 20}, type);
    link->set_tag_view(8);
    link->set_delegate_view(&owner_);
    window_->content_view()->add_subview(link);
    return link;
  }

  std::shared_ptr<ui::ScriptedDialogDriver> driver_;
  std::unique_ptr<ui::Window> window_;
  RecordingOwner owner_;
};

TEST_F(FileLink, TextFollowsTypePathCustomNameAndMultipleValues) {
  struct Case {
    std::uint64_t type;
    std::optional<std::string> path, custom;
    bool multiple;
    std::string text;
  };
  // Type 0 shows the last path component, ignoring a closing slash: "/a/folder/" gives "folder",
  // yet "/" stays "/". A custom name replaces the path but needs one: without a path the text is
  // empty. The multiple-values text wins over both.
  for (const Case& c : {Case{0, "/a/b/movie.mov", {}, false, "movie.mov"},
                        Case{3, "/a/b/movie.mov", {}, false, "/a/b/movie.mov"},
                        Case{1, "/a/b/movie.mov", {}, false, "/a/b/movie.mov"},
                        Case{0, "/a/b/movie.mov", "My movie", false, "My movie"},
                        Case{4, "http://x", "Site", false, "Site"},
                        Case{0, {}, "My movie", false, ""},
                        Case{5, "/a/b/movie.mov", "My movie", true, "<multiple values>"},
                        Case{2, {}, {}, true, "<multiple values>"},
                        Case{0, "/a/folder/", {}, false, "folder"},
                        Case{0, "/", {}, false, "/"},
                        Case{0, "clip.mov", {}, false, "clip.mov"}}) {
    ViewFileLink2* link = make(c.type);
    link->set_filepath(c.path);
    link->set_custom_name(c.custom);
    if (c.multiple) link->set_is_multiple_val();
    EXPECT_EQ(link->text(), c.text) << c.type << " " << c.path.value_or("-");
  }
}

TEST_F(FileLink, ChangingTypeOrPathRefreshesTheText) {
  ViewFileLink2* link = make(0);
  link->set_filepath("/a/b/movie.mov");
  // The type alone changes here, so the text must be rebuilt from the path already held.
  link->set_type(2);
  EXPECT_EQ(link->text(), "/a/b/movie.mov");
  link->set_filepath(std::nullopt);
  link->set_filepath(std::nullopt);
  EXPECT_EQ(link->text(), "");
  link->set_filepath("/c/clip.mov");
  // The flag covers the path without dropping it: once cleared, "/c/clip.mov" shows again.
  link->set_is_multiple_val();
  link->set_no_multiple_val();
  EXPECT_EQ(link->text(), "/c/clip.mov");
}

TEST_F(FileLink, ClicksRevealOrOpenAsTheTypeSaysAndLaunchNothing) {
  // The path need not exist: it is handed to the file manager as it is.
  const std::string gone = "/nonexistent/folder/gone.mov";
  struct Case {
    std::uint64_t type;
    std::optional<std::string> path;
    bool multiple;
    std::size_t revealed, opened;
  };
  for (const Case& c : {Case{0, gone, false, 1, 0}, Case{2, gone, false, 1, 0},
                        Case{3, gone, false, 1, 0}, Case{1, gone, false, 0, 0},
                        Case{4, "https://example.org/help", false, 0, 1},
                        Case{0, {}, false, 0, 0}, Case{0, gone, true, 0, 0}}) {
    // One driver serves all the cases; without clearing, the second would count two reveals
    // instead of one.
    driver_->revealed.clear();
    driver_->opened_urls.clear();
    ViewFileLink2* link = make(c.type);
    link->set_filepath(c.path);
    if (c.multiple) link->set_is_multiple_val();
    testing::click_at(*link, {20, 10});
    // Asserted rather than expected, so that a missing entry stops the test before element 0 is
    // read.
    ASSERT_EQ(driver_->revealed.size(), c.revealed) << c.type;
    ASSERT_EQ(driver_->opened_urls.size(), c.opened) << c.type;
    if (c.revealed) {
      EXPECT_EQ(driver_->revealed[0], *c.path);
    }
    if (c.opened) {
      EXPECT_EQ(driver_->opened_urls[0], *c.path);
    }
  }
}

TEST_F(FileLink, ADisabledLinkFadesButStillReacts) {
  ViewFileLink2* link = make(0);
  link->set_filepath("/a/b/movie.mov");
  link->disable();
  EXPECT_EQ(link->text_alpha(), 0.6);
  testing::click_at(*link, {20, 10});
  EXPECT_EQ(driver_->revealed.size(), 1u);
  link->enable();
  EXPECT_EQ(link->text_alpha(), 1.0);
}

TEST_F(FileLink, ChoosingANewPathStartsAtTheCurrentFileAndReportsAChange) {
  ViewFileLink2* link = make(5);
  link->set_filepath("/data/out/report.rtf");
  driver_->answer_save(ui::kResponseOk, "/data/other/new.rtf");
  link->act_clic();
  ASSERT_EQ(driver_->save_requests.size(), 1u);
  EXPECT_EQ(driver_->save_requests[0].parent, window_.get());
  // The current path is split for the panel: "/data/out/report.rtf" gives the folder "/data/out"
  // and the name "report.rtf".
  EXPECT_EQ(driver_->save_requests[0].options.start_folder, "/data/out");
  EXPECT_EQ(driver_->save_requests[0].options.default_name, "report.rtf");
  ASSERT_TRUE(testing::run_until([&] { return !owner_.chosen.empty(); }));
  // 8 is the tag given in make().
  EXPECT_EQ(owner_.chosen[0], (std::pair<long, std::string>{8, "/data/other/new.rtf"}));
  EXPECT_EQ(link->filepath(), "/data/other/new.rtf");
  EXPECT_EQ(link->text(), "/data/other/new.rtf");
}

TEST_F(FileLink, ConfirmingTheSamePathOrCancellingChangesNothing) {
  ViewFileLink2* link = make(5);
  link->set_filepath("/data/out/report.rtf");
  driver_->answer_save(ui::kResponseOk, "/data/out/report.rtf");
  // The answers are used in order: the first click confirms the unchanged path, the second
  // cancels.
  driver_->answer_save(ui::kResponseCancel, "");
  link->act_clic();
  link->act_clic();
  // The condition is never true, so this runs the loop for the full 0.1 s and gives an unwanted
  // report time to arrive.
  testing::run_until([&] { return false; }, 0.1);
  EXPECT_EQ(driver_->save_requests.size(), 2u);
  EXPECT_TRUE(owner_.chosen.empty());
  EXPECT_EQ(link->filepath(), "/data/out/report.rtf");
}

}  // namespace
}  // namespace pelmo::toolkit
