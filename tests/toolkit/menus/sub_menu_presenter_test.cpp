/*
 * Runs the presenter in a live 300 x 300 window: a click on a combo box makes its owner open the
 * pop-up, and a click on the pop-up comes back to that owner as a choice or a cancel. The owner
 * then writes the value, notes the change and asks the presenter to close. Opening and closing are
 * animated, so the tests wait on run_until before looking at the end state. The presenter's
 * current pop-up pointer and the content view's subviews are checked separately, because a closed
 * pop-up has to leave both. The last cases call open directly, for a flipped content view, a
 * replaced pop-up and a null list.
 */
#include "toolkit/menus/sub_menu_presenter.h"

#include <gtest/gtest.h>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "toolkit/menus/view_combobox2.h"

namespace pelmo::toolkit {
namespace {

// An owner of one combo box, as a dialog owns its combo boxes: it opens the pop-up on the
// combo box's click and writes the choice back.
class ComboOwner : public ViewCombobox2Delegate, public ViewItemsSubMenuDelegate {
 public:
  // The list is filled before the value is set, because a value is checked against the items and
  // an empty list forces "no value".
  explicit ComboOwner(ui::Window& window) : window_(window) {
    combo = new ViewCombobox2({50, 150, 120, 25});
    combo->set_tag_view(3);
    combo->set_delegate_view(this);
    combo->datasource()->set_array_str({"low", "medium", "high"});
    combo->set_value(0);
    window.content_view()->add_subview(combo);
  }

  // The list already carries the control's rectangle and current value when it arrives here, so it
  // can go straight to the presenter, along with the tag that the pop-up will report.
  void ViewCombobox2_Clic(long tag, const std::shared_ptr<DataSourceSubMenu>& list) override {
    presenter.open(window_.content_view(), tag, list, this);
  }
  void ViewCombobox2_ValueChanged(long tag) override { changes.push_back(tag); }
  // The index is cast to signed because the combo box uses -1 for "no value". The value is written
  // before the change is recorded, so whoever reacts to the change already reads the new one.
  void viewItemsSubMenuClose(ViewItemsSubMenu* popup, std::size_t index, std::uint64_t) override {
    if (popup->tag_view() == combo->tag_view()) combo->set_value(static_cast<std::int64_t>(index));
    ViewCombobox2_ValueChanged(popup->tag_view());
    presenter.close(popup);
  }
  void viewItemsSubMenuCancel(ViewItemsSubMenu* popup) override { presenter.close(popup); }

  ui::Window& window_;
  ViewCombobox2* combo = nullptr;
  SubMenuPresenter presenter;
  std::vector<long> changes;
};

class Presenter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override {
    window_ = std::make_unique<ui::Window>(ui::Size{300, 300});
    owner_ = std::make_unique<ComboOwner>(*window_);
    window_->order_front();
  }
  bool popup_in_content() const {
    for (ui::View* v : window_->content_view()->subviews())
      if (dynamic_cast<ViewItemsSubMenu*>(v)) return true;
    return false;
  }

  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<ComboOwner> owner_;
};

TEST_F(Presenter, AChoiceFadesThePopUpInAndOutAndIsReportedOnce) {
  testing::click_at(*owner_->combo, {60, 12});
  ViewItemsSubMenu* popup = owner_->presenter.ui_tmp_view_items_submenu();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->frame(), window_->content_view()->bounds());
  EXPECT_EQ(popup->tag_view(), 3u);
  EXPECT_TRUE(popup->is_fading());
  EXPECT_LT(popup->alpha(), 1.0);
  // Full opacity is reached when the fade-in ends, so the exact comparison with 1.0 has to wait
  // for it.
  ASSERT_TRUE(testing::run_until([&] { return !popup->is_fading(); }));
  EXPECT_EQ(popup->alpha(), 1.0);

  // "high" is the third line, 50 points below the combo box's place.
  ui::Rect high = popup->array_view_line().at(2)->frame();
  EXPECT_EQ(high.y, 100);
  testing::click_at(*popup, {high.x + 10, high.y + 10});
  // This point is y 135, inside "medium" (125 to 150). If the click were taken, the value would
  // become 1 and a second change would be recorded.
  testing::click_at(*popup, {high.x + 10, high.y + 35});  // during the fade: ignored
  EXPECT_EQ(owner_->combo->get_value(), 2);
  EXPECT_EQ(owner_->combo->text(), "high");
  EXPECT_EQ(owner_->changes, (std::vector<long>{3}));
  EXPECT_TRUE(popup->is_fading());

  // From here the pop-up is not dereferenced again; its removal is checked through the presenter
  // and the content view.
  ASSERT_TRUE(testing::run_until([&] { return owner_->presenter.ui_tmp_view_items_submenu() == nullptr; }));
  EXPECT_FALSE(popup_in_content());
  EXPECT_EQ(owner_->changes.size(), 1u);
}

TEST_F(Presenter, ACancelRemovesThePopUpWithoutAChange) {
  testing::click_at(*owner_->combo, {60, 12});
  ViewItemsSubMenu* popup = owner_->presenter.ui_tmp_view_items_submenu();
  ASSERT_NE(popup, nullptr);
  // The column covers x 50 to 170, so x 290 is outside the lines and the click counts as a cancel.
  testing::click_at(*popup, {290, 290});
  ASSERT_TRUE(testing::run_until([&] { return owner_->presenter.ui_tmp_view_items_submenu() == nullptr; }));
  EXPECT_FALSE(popup_in_content());
  EXPECT_EQ(owner_->combo->get_value(), 0);
  EXPECT_TRUE(owner_->changes.empty());
}

TEST_F(Presenter, OpeningAgainRemovesThePreviousPopUpAtOnce) {
  auto list = owner_->combo->datasource();
  ViewItemsSubMenu* first = owner_->presenter.open(window_->content_view(), 3, list, owner_.get());
  ViewItemsSubMenu* second = owner_->presenter.open(window_->content_view(), 3, list, owner_.get());
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(owner_->presenter.ui_tmp_view_items_submenu(), second);
  int popups = 0;
  // No run_until comes before this count: the second open must have taken the first pop-up out by
  // itself, without a fade.
  for (ui::View* v : window_->content_view()->subviews())
    if (dynamic_cast<ViewItemsSubMenu*>(v)) ++popups;
  EXPECT_EQ(popups, 1);
}

TEST(PresenterInADialog, TheCurrentLineLiesOverTheComboBoxInAFlippedContentView) {
  testing::ensure_ui_app();
  ui::Window dialog({300, 300}, /*flipped_content=*/true);
  auto* combo = new ViewCombobox2({60, 100, 120, 25});  // 100 below the top: window y 175
  combo->datasource()->set_array_str({"a", "b", "c", "d"});
  combo->set_value(2);
  dialog.content_view()->add_subview(combo);
  dialog.order_front();
  auto list = combo->datasource();
  // Does by hand what the combo box does on a plain click, since this dialog has no owner to
  // receive it.
  list->set_rect_in_window(combo->get_rect_in_window());
  list->set_original_value(combo->get_value());
  SubMenuPresenter presenter;
  ViewItemsSubMenu* popup = presenter.open(dialog.content_view(), 0, list, nullptr);
  ASSERT_NE(popup, nullptr);
  ViewItemMenu* current = popup->array_view_line().at(2);
  EXPECT_TRUE(current->is_selected());
  // Compared in window coordinates, because the content view is flipped and frames in the two
  // views can't be compared directly.
  EXPECT_EQ(current->convert_rect_to_window(current->bounds()), combo->get_rect_in_window());
  EXPECT_EQ(combo->get_rect_in_window(), (ui::Rect{60, 175, 120, 25}));
  // Value 2 puts two lines above the control: 175 + 2 * 25 = 225.
  EXPECT_EQ(popup->array_view_line().at(0)->frame().y, 225);
}

TEST_F(Presenter, NoListOpensNothing) {
  // A pop-up is opened first so that the refused call has something to clear: a null list also
  // removes the one on show.
  owner_->presenter.open(window_->content_view(), 3, owner_->combo->datasource(), owner_.get());
  testing::LogCapture log;
  EXPECT_EQ(owner_->presenter.open(window_->content_view(), 3, nullptr, owner_.get()), nullptr);
  EXPECT_TRUE(log.contains("invalid obj submenu"));
  EXPECT_EQ(owner_->presenter.ui_tmp_view_items_submenu(), nullptr);
  EXPECT_FALSE(popup_in_content());
}

}  // namespace
}  // namespace pelmo::toolkit
