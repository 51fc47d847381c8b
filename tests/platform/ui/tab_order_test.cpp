/*
 * Sends Tab and Shift+Tab to views in a window and checks which one becomes first responder and
 * how text edits begin and end on the way. The cases are several fields in a ring, a single field,
 * and a Tab pressed in a view that is no text field. Fields become tab stops by being editable and
 * visible, and their order comes from their frames, not from the order they were added in.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "harness.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

class TabOrder : public ::testing::Test {
 protected:
  // Widgets need a running Qt application, so it is set up before a test builds its window.
  void SetUp() override { testing::ensure_ui_app(); }
};

// Three fields added out of order in a y-up window: Tab goes top to bottom, then left
// to right, and wraps; Shift+Tab goes back. Each move ends the previous edit once.
TEST_F(TabOrder, TabAndShiftTabMoveBetweenTheTextFieldsOfTheWindow) {
  Window window({300, 200});
  auto make = [&](Rect r, const char* name, std::vector<std::string>& log) {
    auto* f = new TextField(r);
    f->set_editable(true);
    f->on_begin_editing = [&log, name] { log.push_back(std::string("begin ") + name); };
    f->on_end_editing = [&log, name] { log.push_back(std::string("end ") + name); };
    window.content_view()->add_subview(f);
    return f;
  };
  std::vector<std::string> log;
  TextField* bottom = make({10, 10, 100, 22}, "bottom", log);
  TextField* top_right = make({150, 150, 100, 22}, "top right", log);
  TextField* top_left = make({10, 150, 100, 22}, "top left", log);
  // This field and the label lie at y 80, between the two rows, so if either counted as a stop it
  // would show up between top_right and bottom.
  auto* hidden = new TextField({10, 80, 100, 22});
  hidden->set_editable(true);
  hidden->set_hidden(true);
  window.content_view()->add_subview(hidden);
  auto* label = new TextField({150, 80, 100, 22});  // not editable: no tab stop
  window.content_view()->add_subview(label);

  EXPECT_EQ(window.tab_stops(), (std::vector<View*>{top_left, top_right, bottom}));

  ASSERT_TRUE(top_left->begin_editing());
  testing::press_key(*top_left, Qt::Key_Tab, 0, "\t");
  EXPECT_EQ(window.first_responder(), top_right);
  testing::press_key(*top_right, Qt::Key_Tab, 0, "\t");
  EXPECT_EQ(window.first_responder(), bottom);
  // bottom is the last stop, so Tab wraps round to the first.
  testing::press_key(*bottom, Qt::Key_Tab, 0, "\t");
  EXPECT_EQ(window.first_responder(), top_left);
  // Qt reports Shift+Tab as its own key, Key_Backtab, not as Key_Tab with a modifier.
  testing::press_key(*top_left, Qt::Key_Backtab, kModShift);
  EXPECT_EQ(window.first_responder(), bottom);
  // Each end comes before the next begin. The last entry has no end because bottom is still being
  // edited.
  EXPECT_EQ(log, (std::vector<std::string>{"begin top left", "end top left", "begin top right",
                                           "end top right", "begin bottom", "end bottom",
                                           "begin top left", "end top left", "begin bottom"}));
}

TEST_F(TabOrder, TabInTheOnlyFieldEndsTheEdit) {
  Window window({300, 200}, true);
  auto* f = new TextField({10, 10, 100, 22});
  f->set_editable(true);
  int ends = 0;
  f->on_end_editing = [&] { ++ends; };
  window.content_view()->add_subview(f);
  ASSERT_TRUE(f->begin_editing());
  testing::press_key(*f, Qt::Key_Tab, 0, "\t");
  // With no other stop to go to, the field gives up first responder instead of starting a new edit
  // on itself.
  EXPECT_EQ(window.first_responder(), nullptr);
  EXPECT_EQ(ends, 1);
}

// A Tab that the first responder does not take moves into the window's text fields.
TEST_F(TabOrder, ATabNobodyTakesEntersTheFirstField) {
  Window window({300, 200}, true);
  auto* keys = new View({0, 100, 50, 50});
  // A plain view can hold the keyboard without being a tab stop; it has no use for the Tab, which
  // is then left to the window.
  keys->set_accepts_first_responder(true);
  auto* f = new TextField({10, 10, 100, 22});
  f->set_editable(true);
  window.content_view()->add_subview(keys);
  window.content_view()->add_subview(f);
  ASSERT_TRUE(window.make_first_responder(keys));
  testing::press_key(*keys, Qt::Key_Tab, 0, "\t");
  EXPECT_EQ(window.first_responder(), f);
  // Being first responder is not enough: arriving by Tab must also open the edit, as it does
  // between fields.
  EXPECT_TRUE(f->is_editing_text());
}

}  // namespace
}  // namespace pelmo::ui
