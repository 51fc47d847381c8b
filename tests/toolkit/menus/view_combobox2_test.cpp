/*
 * Sends clicks with and without modifier keys to a combo box in a window and checks what its owner
 * hears and what value and text it then holds. A plain click writes the control's place and value
 * into the shared list and hands that list to the owner; Command and Option clicks change the
 * value directly and report a change. The remaining tests call the setters themselves to fix the
 * rules for ranges, defaults, "no value" and text layout. The value -1 stands for "no value"
 * throughout.
 */
#include "toolkit/menus/view_combobox2.h"

#include <gtest/gtest.h>

#include "platform/ui/harness.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {
namespace {

// Records the calls and opens no pop-up, so a test sees the combo box's own part alone.
class RecordingOwner : public ViewCombobox2Delegate {
 public:
  void ViewCombobox2_Clic(long tag, const std::shared_ptr<DataSourceSubMenu>& list) override {
    clics.push_back(tag);
    last_list = list;
  }
  void ViewCombobox2_ValueChanged(long tag) override { changes.push_back(tag); }
  std::vector<long> clics;
  std::vector<long> changes;
  std::shared_ptr<DataSourceSubMenu> last_list;
};

class Combobox : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }

  void SetUp() override {
    window_ = std::make_unique<ui::Window>(ui::Size{300, 200});
    combo_ = new ViewCombobox2({40, 60, 120, 25});
    combo_->set_tag_view(12);
    combo_->set_delegate_view(&owner_);
    window_->content_view()->add_subview(combo_);
    window_->order_front();
  }

  // Has to come before set_value, which checks the value against the items present at that moment.
  void fill(std::vector<std::string> names) { combo_->datasource()->set_array_str(names); }
  void click(std::uint64_t modifiers = 0) { testing::click_at(*combo_, {60, 12}, modifiers); }

  std::unique_ptr<ui::Window> window_;
  ViewCombobox2* combo_ = nullptr;
  RecordingOwner owner_;
};

TEST_F(Combobox, APlainClickAsksTheOwnerToOpenTheListFromTheControlsPlace) {
  fill({"a", "b", "c"});
  combo_->set_value(1);
  click();
  ASSERT_EQ(owner_.clics, (std::vector<long>{12}));
  // The same list object, not a copy: what the click writes into it can be read from either side.
  EXPECT_EQ(owner_.last_list, combo_->datasource());
  // Window y is up: the control's bottom edge sits 60 above the window's bottom.
  EXPECT_EQ(owner_.last_list->rect_in_window(), (ui::Rect{40, 60, 120, 25}));
  EXPECT_EQ(owner_.last_list->original_value(), 1);
  EXPECT_TRUE(owner_.changes.empty());
  EXPECT_EQ(combo_->get_value(), 1);
}

TEST_F(Combobox, CommandClickStepsToTheNextValueAndWraps) {
  fill({"a", "b", "c"});
  combo_->set_value(2);
  // With three items, 2 + 1 runs past the end and wraps to 0.
  click(ui::kModCommand);
  EXPECT_EQ(combo_->get_value(), 0);
  EXPECT_EQ(combo_->text(), "a");
  EXPECT_EQ(owner_.changes, (std::vector<long>{12}));
  EXPECT_TRUE(owner_.clics.empty());

  // Stepping from "no value" also lands on the first item, as -1 + 1 = 0.
  combo_->set_no_value();
  click(ui::kModCommand);
  EXPECT_EQ(combo_->get_value(), 0);
  EXPECT_EQ(owner_.changes.size(), 2u);
}

TEST_F(Combobox, OptionClickReturnsToTheDefault) {
  fill({"a", "b", "c"});
  combo_->init_default_val(1);
  click(ui::kModOption);  // already the default: reported all the same
  EXPECT_EQ(combo_->get_value(), 1);
  EXPECT_EQ(owner_.changes.size(), 1u);

  combo_->set_value(2);
  click(ui::kModOption);
  EXPECT_EQ(combo_->get_value(), 1);
  EXPECT_EQ(owner_.changes.size(), 2u);

  combo_->set_default_val(-1);  // no default: nothing at all
  combo_->set_value(2);
  click(ui::kModOption);
  EXPECT_EQ(combo_->get_value(), 2);
  EXPECT_EQ(owner_.changes.size(), 2u);
  EXPECT_TRUE(owner_.clics.empty());
}

TEST_F(Combobox, FewerThanTwoItemsOrDisabledIgnoresEveryClick) {
  fill({"only"});
  combo_->set_value(0);
  for (std::uint64_t m : {std::uint64_t{0}, ui::kModCommand, ui::kModOption}) click(m);
  EXPECT_TRUE(owner_.clics.empty());
  EXPECT_TRUE(owner_.changes.empty());
  // The list still holds its starting -1 although the combo box is at 0, so the ignored click
  // stopped before filling in the list.
  EXPECT_EQ(combo_->datasource()->original_value(), -1);  // not written either

  fill({"a", "b"});
  combo_->disable();
  EXPECT_EQ(combo_->text_alpha(), 0.6);
  for (std::uint64_t m : {std::uint64_t{0}, ui::kModCommand, ui::kModOption}) click(m);
  EXPECT_TRUE(owner_.clics.empty());
  EXPECT_TRUE(owner_.changes.empty());
  // The same click works again with the same two items, which shows that the disabled state was
  // what blocked it.
  combo_->enable();
  EXPECT_EQ(combo_->text_alpha(), 1.0);
  click();
  EXPECT_EQ(owner_.clics.size(), 1u);
}

TEST_F(Combobox, AClickEndsTheEditInProgressFirst) {
  fill({"a", "b"});
  auto* field = new ui::TextField({10, 150, 100, 22});
  window_->content_view()->add_subview(field);
  field->set_editable(true);
  ASSERT_TRUE(field->begin_editing());
  ASSERT_TRUE(field->is_editing_text());
  click();
  EXPECT_FALSE(field->is_editing_text());
  // The click leaves the window with no first responder; the combo box doesn't take the focus
  // itself.
  EXPECT_EQ(window_->first_responder(), nullptr);
  EXPECT_EQ(owner_.clics.size(), 1u);
}

TEST_F(Combobox, ValuesOutOfRangeAreRefused) {
  fill({"a", "b", "c"});
  EXPECT_TRUE(combo_->set_value(2));
  EXPECT_EQ(combo_->get_str_value(), "c");
  // Index 3 is the first one past three items. Passing -1 is refused too: "no value" is reached
  // through set_no_value, not through set_value. A refused call leaves value and text as they
  // were.
  EXPECT_FALSE(combo_->set_value(3));
  EXPECT_FALSE(combo_->set_value(-1));
  EXPECT_EQ(combo_->get_value(), 2);
  EXPECT_EQ(combo_->text(), "c");

  EXPECT_TRUE(combo_->set_value_from_str("b"));
  EXPECT_EQ(combo_->get_value(), 1);
  // Names are matched with their case.
  EXPECT_FALSE(combo_->set_value_from_str("B"));
  EXPECT_EQ(combo_->get_value(), 1);
  EXPECT_TRUE(combo_->set_value_from_number(0));
  EXPECT_EQ(combo_->get_value(), 0);
  {
    // The inner scope limits the capture to this one call, so the count of one line is exact.
    testing::LogCapture log;
    EXPECT_FALSE(combo_->set_value_from_number(std::nullopt));
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with start 0 returns 0 just when the line begins with this text.
    EXPECT_EQ(log.lines()[0].rfind("ERREUR : ViewCombobox2", 0), 0u);
  }
  EXPECT_EQ(combo_->get_value(), 0);

  // An empty list forces "no value".
  fill({});
  // Returns true although nothing gets selected: with no items the call succeeds by clearing the
  // value and the text.
  EXPECT_TRUE(combo_->set_value(0));
  EXPECT_EQ(combo_->get_value(), -1);
  EXPECT_EQ(combo_->text(), "");
  EXPECT_EQ(combo_->get_str_value(), std::nullopt);
}

TEST_F(Combobox, DefaultSetOnAnEmptyListSelectsOnceTheItemsExist) {
  // The default is kept even though index 5 doesn't exist yet, while the value stays at -1. Adding
  // items later isn't enough; the test applies the default with set_to_default_value.
  combo_->init_default_val(5);
  EXPECT_EQ(combo_->default_val(), 5);
  EXPECT_EQ(combo_->get_value(), -1);
  fill({"0", "1", "2", "3", "4", "5"});
  EXPECT_TRUE(combo_->set_to_default_value());
  EXPECT_EQ(combo_->get_value(), 5);
  EXPECT_EQ(combo_->text(), "5");
}

TEST_F(Combobox, MultipleValuesKeepTheTextAndNoValueClearsIt) {
  fill({"a", "b"});
  combo_->set_value(1);
  // Both states read as -1 and differ in the text: "multiple" leaves the last text showing, "no
  // value" empties it.
  combo_->set_is_multiple_val();
  EXPECT_EQ(combo_->get_value(), -1);
  EXPECT_EQ(combo_->text(), "b");
  combo_->set_value(1);
  combo_->set_no_value();
  EXPECT_EQ(combo_->text(), "");
}

TEST_F(Combobox, TextIsCentredVerticallyWithHalvesRoundedUp) {
  EXPECT_EQ(combo_->text_frame(), (ui::Rect{0, 3, 120, 20}));  // (25 - 20) / 2 = 2.5
  // After a new frame, resize_content lays out the text again: (30 - 20) / 2 = 5, with the width
  // following to 200.
  combo_->set_frame({40, 60, 200, 30});
  combo_->resize_content();
  EXPECT_EQ(combo_->text_frame(), (ui::Rect{0, 5, 200, 20}));
}

}  // namespace
}  // namespace pelmo::toolkit
