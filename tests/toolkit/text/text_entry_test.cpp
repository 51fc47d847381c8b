/*
 * Checks the text entry: when a click starts an edit, how an edit ends, where inserted text goes
 * and who is told. An entry is editable, read-only, or read-only with edit-on-click, which makes
 * it editable for one edit. Editing lasts while the entry is the window's first responder, so the
 * tests end it by clearing that. The entry reports clicks and ends of edits to its delegate by
 * tag, unless an owner has taken over as text delegate.
 */
#include <gtest/gtest.h>

#include "toolkit/widget_test_support.h"
#include "toolkit/control/palette.h"
#include "toolkit/text/view_text_entry.h"

namespace pelmo::toolkit {
namespace {

class EntryDelegate : public ViewTextEntryDelegate {
 public:
  void ViewTextEntry_Clic(long tag, std::uint64_t modifiers) override {
    clicks.push_back({tag, modifiers});
  }
  void ViewTextEntry_EndEdit(long tag) override { end_edits.push_back(tag); }
  std::vector<std::pair<long, std::uint64_t>> clicks;
  std::vector<long> end_edits;
};

// Stands for an owner that handles the editing events itself. It only counts them, which shows how
// often each is sent.
class OwnerTextDelegate : public ControlTextEditingDelegate {
 public:
  void controlTextDidChange(ViewTextEntry&) override { ++changes; }
  void controlTextDidEndEditing(ViewTextEntry&) override { ++ends; }
  int changes = 0;
  int ends = 0;
};

class TextEntry : public test::WidgetTest {
 protected:
  // Gives the entry the fixture's delegate and tag 3, so each reported click or end of edit
  // carries a 3.
  ViewTextEntry* make_entry(bool editable) {
    auto* e = host(new ViewTextEntry({10, 10, 120, 25}));
    if (editable)
      e->enable_text_edition();
    else
      e->disable_text_edition();
    e->set_delegate_view(&delegate);
    e->set_tag_view(3);
    return e;
  }
  EntryDelegate delegate;
};

TEST_F(TextEntry, StartsWithItsLook) {
  auto* e = make_entry(false);
  EXPECT_EQ(e->layer().background_color(), ui::Color::rgb255(35, 45, 54));
  EXPECT_EQ(e->text(), "textfield");
  EXPECT_TRUE(e->is_enabled());
  EXPECT_FALSE(e->is_edit_on_clic());
}

TEST_F(TextEntry, DisabledEntryIgnoresClicksEntirely) {
  auto* e = make_entry(false);
  // Edit-on-click is turned on so that only the disabled state can be what stops the click.
  e->set_edit_on_clic(true);
  e->disable();
  EXPECT_EQ(e->alpha(), 0.6);
  testing::click_at(*e, {5, 5});
  EXPECT_TRUE(delegate.clicks.empty());
  EXPECT_FALSE(e->is_editable());
  EXPECT_FALSE(e->is_editing_text());
}

TEST_F(TextEntry, ReadOnlyEntryReportsTheClickAndStaysReadOnly) {
  auto* e = make_entry(false);
  testing::click_at(*e, {5, 5}, ui::kModOption);
  ASSERT_EQ(delegate.clicks.size(), 1u);
  EXPECT_EQ(delegate.clicks[0], (std::pair<long, std::uint64_t>{3, ui::kModOption}));
  EXPECT_FALSE(e->is_editable());
  EXPECT_FALSE(e->is_editing_text());
}

// One click does two things on an editable entry: it starts the edit and is reported to the
// delegate.
TEST_F(TextEntry, ClickOnAnEditableEntryStartsTheEditAndIsReported) {
  auto* e = make_entry(true);
  testing::click_at(*e, {5, 5});
  EXPECT_EQ(delegate.clicks.size(), 1u);
  EXPECT_TRUE(e->is_editing_text());

  // Ends the first edit, so that the final check can tell whether the second click started
  // another.
  window->clear_first_responder();
  e->disable();
  testing::click_at(*e, {5, 5});
  EXPECT_EQ(delegate.clicks.size(), 1u);
  EXPECT_FALSE(e->is_editing_text());
}

// Moving on from the last editable entry wraps round to the first, and the read-only entry is
// passed over.
TEST_F(TextEntry, TabMovesBetweenEditableEntries) {
  auto* first = make_entry(true);
  auto* second = host(new ViewTextEntry({10, 60, 120, 25}));
  second->enable_text_edition();
  auto* read_only = host(new ViewTextEntry({10, 110, 120, 25}));
  read_only->disable_text_edition();
  first->enter_in_edit();
  window->select_next_key_view();
  EXPECT_FALSE(first->is_editing_text());
  EXPECT_TRUE(second->is_editing_text());
  window->select_next_key_view();
  EXPECT_TRUE(first->is_editing_text());
  EXPECT_FALSE(read_only->is_editing_text());
}

// The click makes the read-only entry editable for a single edit. When the edit ends, the entry
// becomes read-only again and reports its tag.
TEST_F(TextEntry, EditOnClickEditsThenFallsBackToReadOnly) {
  auto* e = make_entry(false);
  e->set_edit_on_clic(true);
  testing::click_at(*e, {5, 5});
  EXPECT_EQ(delegate.clicks.size(), 1u);
  EXPECT_TRUE(e->is_editable());
  EXPECT_TRUE(e->is_editing_text());

  window->clear_first_responder();
  EXPECT_FALSE(e->is_editing_text());
  EXPECT_FALSE(e->is_editable());
  EXPECT_EQ(delegate.end_edits, std::vector<long>{3});
}

struct InsertCase {
  const char* name;
  bool editable;
  const char* text;
  std::size_t sel_start, sel_length;  // while editing
  const char* insert;
  const char* result;
  // This is sel_start plus the length of the inserted text: replacing the 2 of "12", selected from
  // 1, by "5" leaves the caret at 2.
  std::size_t caret_after;
};

TEST_F(TextEntry, InsertingAtTheCaret) {
  const InsertCase cases[] = {
      {"caret between", true, "12", 1, 0, "5", "152", 2},
      {"selection replaced", true, "12", 1, 1, "5", "15", 2},
      {"caret at the start", true, "12", 0, 0, "5", "512", 1},
      {"caret at the end", true, "12", 2, 0, "5", "125", 3},
      {"empty text", true, "", 0, 0, "5", "5", 1},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* e = make_entry(c.editable);
    e->set_text(c.text);
    e->enter_in_edit();
    ASSERT_TRUE(e->is_editing_text());
    // The selection is set once the edit has started, because the caret has a place only while the
    // entry is being edited.
    e->set_selection(c.sel_start, c.sel_length);
    e->insert_str_at_cursor(c.insert);
    EXPECT_EQ(e->text(), c.result);
    EXPECT_EQ(e->get_cursor_pos(), c.caret_after);
    EXPECT_FALSE(e->have_selected_text());
    // Ends this row's edit before the next row hosts a new entry and starts its own.
    window->clear_first_responder();
  }
}

// A read-only entry has no caret, so the text is added at the end.
TEST_F(TextEntry, InsertingIntoReadOnlyEntryAppends) {
  auto* e = make_entry(false);
  e->set_text("12");
  e->insert_str_at_cursor("5");
  EXPECT_EQ(e->text(), "125");
}

// Without an edit the position is 0 whatever the text. It therefore counts as the end only when
// the text is empty.
TEST_F(TextEntry, CursorIsAtZeroWhileNotEditing) {
  auto* e = make_entry(true);
  e->set_text("12");
  EXPECT_EQ(e->get_cursor_pos(), 0u);
  EXPECT_FALSE(e->is_cursor_at_end());
  e->set_text("");
  EXPECT_TRUE(e->is_cursor_at_end());
}

// While an owner is set as text delegate, the end of an edit goes to it and the entry's own
// delegate hears nothing. Passing null returns the task to the entry.
TEST_F(TextEntry, OwnerAsTextDelegateHandlesTheEndOfEditing) {
  auto* e = make_entry(true);
  OwnerTextDelegate owner;
  e->set_text_delegate(&owner);
  e->enter_in_edit();
  testing::type_text(*e, "7");
  EXPECT_EQ(owner.changes, 1);
  window->clear_first_responder();
  EXPECT_EQ(owner.ends, 1);
  EXPECT_TRUE(delegate.end_edits.empty());

  // Given back to the entry, the end of an edit is reported again.
  e->set_text_delegate(nullptr);
  e->enter_in_edit();
  window->clear_first_responder();
  EXPECT_EQ(delegate.end_edits, std::vector<long>{3});
}

// Turning editing off during an edit does not drop it silently: it ends as usual, with one report.
TEST_F(TextEntry, DisablingTextEditionEndsTheEdit) {
  auto* e = make_entry(true);
  e->enter_in_edit();
  ASSERT_TRUE(e->is_editing_text());
  e->disable_text_edition();
  EXPECT_FALSE(e->is_editing_text());
  EXPECT_EQ(delegate.end_edits, std::vector<long>{3});
}

}  // namespace
}  // namespace pelmo::toolkit
