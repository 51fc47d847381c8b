/*
 * Synthetic Qt events go into small View subclasses that record what their handlers receive, and
 * the tests compare the records with the program's own codes, flags and coordinates. The first
 * group covers keys, clicks, wheel and pinch; the second runs edit sessions of a TextField and
 * counts their callbacks; the third checks button routing, tracking of moves and of enter and
 * exit, cursors and focus. Most events are sent straight to a widget, so results can be checked at
 * once. Only the last focus test needs a window that is shown and active.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <string>
#include <vector>

#include "harness.h"
#include "platform/ui/key_map.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

class Input : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because no view can be made before the
  // application exists. Editing inherits it.
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

// Records what reaches it; answers `handles` for mouse downs.
class Probe : public View {
 public:
  using View::View;
  std::vector<KeyEvent> downs, ups;
  std::vector<MouseEvent> presses, releases;
  std::vector<ScrollEvent> scrolls;
  std::vector<MagnifyEvent> pinches;
  // False makes mouse_down and mouse_up answer that the event was not handled, though they still
  // record it.
  bool handles = true;
  std::function<void()> on_press;

 protected:
  bool key_down(const KeyEvent& e) override {
    downs.push_back(e);
    return true;
  }
  bool key_up(const KeyEvent& e) override {
    ups.push_back(e);
    return true;
  }
  bool mouse_down(const MouseEvent& e) override {
    // The hook runs before the press is recorded, so a test can look at the state as it was when
    // the event arrived.
    if (on_press) on_press();
    presses.push_back(e);
    return handles;
  }
  bool mouse_up(const MouseEvent& e) override {
    releases.push_back(e);
    return handles;
  }
  bool scroll_wheel(const ScrollEvent& e) override {
    scrolls.push_back(e);
    return true;
  }
  bool magnify(const MagnifyEvent& e) override {
    pinches.push_back(e);
    return true;
  }
};

// Each press must give exactly one key_down with the expected code. The keypad flag selects
// another code for the same Qt key: Plus is 44 on the main keys and 69 on the keypad, Minus 24 and
// 78.
TEST_F(Input, KeyTableGivesTheProgramsCodes) {
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers mods;
    std::uint16_t code;
  };
  const Case cases[] = {
      {Qt::Key_Left, {}, 123},   {Qt::Key_Right, {}, 124},  {Qt::Key_Down, {}, 125},
      {Qt::Key_Up, {}, 126},     {Qt::Key_Home, {}, 115},   {Qt::Key_End, {}, 119},
      {Qt::Key_Escape, {}, 53},  {Qt::Key_Space, {}, 49},   {Qt::Key_J, {}, 38},
      {Qt::Key_K, {}, 40},       {Qt::Key_L, {}, 37},       {Qt::Key_I, {}, 34},
      {Qt::Key_O, {}, 31},       {Qt::Key_Plus, {}, 44},    {Qt::Key_Minus, {}, 24},
      {Qt::Key_Z, {}, 13},       {Qt::Key_Plus, Qt::KeypadModifier, 69},
      {Qt::Key_Minus, Qt::KeypadModifier, 78},
  };
  // The view needs no window here, as the events are sent directly to its widget.
  Probe view({0, 0, 10, 10});
  for (const Case& c : cases) {
    // One view serves all cases, so the list is emptied to keep index 0 on the current case.
    view.downs.clear();
    testing::send_key(&view, QEvent::KeyPress, c.qt_key, c.mods);
    // An ASSERT stops the test here, before downs[0] would be read from an empty list.
    ASSERT_EQ(view.downs.size(), 1u) << c.qt_key;
    EXPECT_EQ(view.downs[0].key_code, c.code) << c.qt_key;
  }
  view.ups.clear();
  testing::send_key(&view, QEvent::KeyRelease, Qt::Key_I);
  ASSERT_EQ(view.ups.size(), 1u);
  EXPECT_EQ(view.ups[0].key_code, 34);
}

// A chord's modifier often goes up before its key (typed chords always, users often): the
// release still carries what was held at the press. A key taken by a menu shortcut passes
// only as a shortcut candidate, and its release carries its modifiers too.
TEST_F(Input, ReleaseCarriesTheModifiersHeldAtThePress) {
  Probe view({0, 0, 10, 10});
  testing::send_key(&view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  testing::send_key(&view, QEvent::KeyPress, Qt::Key_I, Qt::ShiftModifier);
  testing::send_key(&view, QEvent::KeyRelease, Qt::Key_Shift);
  testing::send_key(&view, QEvent::KeyRelease, Qt::Key_I);
  testing::send_key(&view, QEvent::KeyPress, Qt::Key_O);
  testing::send_key(&view, QEvent::KeyRelease, Qt::Key_O);
  // Qt offers a key as ShortcutOverride before the real press. No KeyPress follows here, as when a
  // shortcut takes the key, so this event alone must supply the modifiers. They also replace the
  // Shift remembered from the first press of I, and Qt's Control comes out as Command.
  QKeyEvent candidate(QEvent::ShortcutOverride, Qt::Key_I, Qt::ControlModifier);
  QApplication::sendEvent(ui::qt_widget(view), &candidate);
  testing::send_key(&view, QEvent::KeyRelease, Qt::Key_I);
  ASSERT_EQ(view.ups.size(), 3u);
  EXPECT_EQ(view.ups[0].modifiers, kModShift);
  EXPECT_EQ(view.ups[1].modifiers, 0u);  // a later press without modifiers
  EXPECT_EQ(view.ups[2].modifiers, kModCommand);
}

// Flags are translated one by one: Qt's Control becomes Command, and Meta becomes Control. The
// keypad flag sent with Left has no counterpart and must vanish, so the exact comparison for the
// second press would fail if it leaked through.
TEST_F(Input, ModifiersUseTheProgramsBitsOnly) {
  Probe view({0, 0, 10, 10});
  testing::send_key(&view, QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier);
  testing::send_key(&view, QEvent::KeyPress, Qt::Key_Left,
                    Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier);
  testing::send_key(&view, QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, "k", true);
  ASSERT_EQ(view.downs.size(), 3u);
  EXPECT_EQ(view.downs[0].modifiers, kModCommand);
  // The number itself is pinned, so changing the constant would fail here even if the translation
  // followed it.
  EXPECT_EQ(view.downs[0].modifiers, 0x100000u);
  EXPECT_EQ(view.downs[1].modifiers, kModShift | kModOption | kModControl);
  // The low 16 bits must stay clear for each recorded press.
  for (const KeyEvent& e : view.downs) EXPECT_EQ(e.modifiers & 0xFFFF, 0u);
  EXPECT_TRUE(view.downs[2].is_repeat);
}

// Every kind of key reaches the first responder's handler with the program's code,
// its characters and the device-independent modifier flags.
TEST_F(Input, EveryKeyKindReachesTheViewWithCodeFlagsAndCharacters) {
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers qt_mods;
    QString qt_text;
    std::uint16_t code;
    std::uint64_t flags;
    std::string text;
  };
  // The text is not always what Qt supplies. Backtab has none but must give "\x19" with the code
  // of Tab, and Backspace turns "\b" into "\x7f". Delete, arrows and Command with C give empty
  // text, while Command with Plus keeps its "+". A key without a code still arrives, as kUnknown.
  const Case cases[] = {
      {Qt::Key_Return, Qt::NoModifier, "\r", key::kReturn, 0, "\r"},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", key::kKeypadEnter, 0, "\r"},
      {Qt::Key_Tab, Qt::NoModifier, "\t", key::kTab, 0, "\t"},
      {Qt::Key_Backtab, Qt::ShiftModifier, {}, key::kTab, kModShift, "\x19"},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", key::kBackspace, 0, "\x7f"},
      {Qt::Key_Delete, Qt::NoModifier, {}, key::kForwardDelete, 0, ""},
      {Qt::Key_7, Qt::NoModifier, "7", key::k7, 0, "7"},
      {Qt::Key_7, Qt::KeypadModifier, "7", key::kKeypad7, 0, "7"},
      {Qt::Key_A, Qt::NoModifier, "a", key::kA, 0, "a"},
      {Qt::Key_A, Qt::ShiftModifier, "A", key::kA, kModShift, "A"},
      {Qt::Key_Left, Qt::AltModifier, {}, key::kLeft, kModOption, ""},
      {Qt::Key_C, Qt::ControlModifier, {}, key::kC, kModCommand, ""},
      {Qt::Key_PageDown, Qt::NoModifier, {}, key::kPageDown, 0, ""},
      {Qt::Key_Home, Qt::NoModifier, {}, key::kHome, 0, ""},
      {Qt::Key_Plus, Qt::ControlModifier, "+", key::kPlus, kModCommand, "+"},
      {Qt::Key_MediaPlay, Qt::NoModifier, {}, key::kUnknown, 0, ""},
  };
  for (const Case& c : cases) {
    // A new view for each case starts with empty lists, so one press and one release are expected
    // each time.
    Probe view({0, 0, 10, 10});
    testing::send_key(&view, QEvent::KeyPress, c.qt_key, c.qt_mods, c.qt_text);
    testing::send_key(&view, QEvent::KeyRelease, c.qt_key, c.qt_mods, c.qt_text);
    ASSERT_EQ(view.downs.size(), 1u) << c.qt_key;
    ASSERT_EQ(view.ups.size(), 1u) << c.qt_key;
    EXPECT_EQ(view.downs[0].key_code, c.code) << c.qt_key;
    EXPECT_EQ(view.downs[0].modifiers, c.flags) << c.qt_key;
    EXPECT_EQ(view.downs[0].text, c.text) << c.qt_key;
    EXPECT_EQ(view.ups[0].key_code, c.code) << c.qt_key;
  }
}

// Modifier keys never count as key presses of their own; they show only in the flags of other
// keys.
TEST_F(Input, ModifierKeysAloneTypeNothing) {
  Probe view({0, 0, 10, 10});
  testing::send_key(&view, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  testing::send_key(&view, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_TRUE(view.downs.empty());
}

TEST_F(Input, DoubleClickCountsTwoOnTheSecondRelease) {
  // The second argument makes the view flipped, with y running down from the top as in Qt.
  Probe view({0, 0, 40, 40}, true);
  testing::double_click(view, {5, 6});
  // The double-click event must also reach mouse_down, or only one press would be recorded.
  ASSERT_EQ(view.presses.size(), 2u);
  ASSERT_EQ(view.releases.size(), 2u);
  // The count belongs to the click being completed: 1 on the first release, 2 on the release after
  // the double-click event.
  EXPECT_EQ(view.releases[0].click_count, 1);
  EXPECT_EQ(view.releases[1].click_count, 2);
  EXPECT_EQ(view.presses[0].location, (Point{5, 6}));

  testing::click(view, {1, 1}, Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(view.presses.size(), 2u);  // right clicks go to their own handlers
}

TEST_F(Input, UnhandledPointerEventsPassToTheParentInItsCoordinates) {
  // The parent is unflipped and the child flipped, so passing the event up must both shift the
  // point and turn its y around.
  Probe parent({0, 0, 100, 100}, false);
  auto* child = new Probe({10, 20, 30, 30}, true);
  // The child records the press and then declines it; one entry in each list shows that both were
  // asked, once each.
  child->handles = false;
  parent.add_subview(child);
  testing::click(*child, {4, 5});
  ASSERT_EQ(child->presses.size(), 1u);
  ASSERT_EQ(parent.presses.size(), 1u);
  // child (4, 5) from its top-left: parent's x 14, y = 20 + 30 - 5 = 45 (y up).
  EXPECT_EQ(parent.presses[0].location, (Point{14, 45}));
}

TEST_F(Input, WheelTrackpadAndPinch) {
  Probe view({0, 0, 50, 50}, true);
  // Qt counts 120 units of angle to a wheel notch, so 480 is four notches and delta_y is 4.
  testing::send_wheel(&view, {10, 10}, {0, 480}, {}, Qt::NoScrollPhase, Qt::AltModifier);
  // With a pixel delta, the scrolling deltas take those pixels, 3 and 7, and not the angle of 30.
  testing::send_wheel(&view, {10, 10}, {0, 30}, {3, 7}, Qt::ScrollUpdate);
  testing::send_wheel(&view, {10, 10}, {0, 30}, {0, 4}, Qt::ScrollMomentum);
  // The gesture's value must arrive unchanged as the magnification, at the same point since the
  // view is flipped.
  testing::send_pinch(&view, {20, 30}, 0.25);
  ASSERT_EQ(view.scrolls.size(), 3u);
  EXPECT_EQ(view.scrolls[0].phase, ScrollPhase::None);
  EXPECT_EQ(view.scrolls[0].delta_y, 4);
  EXPECT_EQ(view.scrolls[0].modifiers, kModOption);
  EXPECT_EQ(view.scrolls[1].phase, ScrollPhase::Changed);
  EXPECT_EQ(view.scrolls[1].scrolling_delta_x, 3);
  EXPECT_EQ(view.scrolls[1].scrolling_delta_y, 7);
  // Momentum after a swipe has no phase of its own, as a wheel.
  EXPECT_EQ(view.scrolls[2].phase, ScrollPhase::None);
  EXPECT_TRUE(view.scrolls[2].momentum);
  ASSERT_EQ(view.pinches.size(), 1u);
  EXPECT_DOUBLE_EQ(view.pinches[0].magnification, 0.25);
  EXPECT_EQ(view.pinches[0].location, (Point{20, 30}));
}

// Sets up a window with an editable field holding "12" and a second view beside it. The callbacks
// count ended sessions and text changes, so the tests can tell a missing call from a repeated one.
class Editing : public Input {
 protected:
  void SetUp() override {
    window = std::make_unique<Window>(Size{200, 100});
    field = new TextField({10, 10, 100, 25});
    other = new Probe({10, 60, 50, 25});
    window->content_view()->add_subview(field);
    window->content_view()->add_subview(other);
    field->set_editable(true);
    field->set_text("12");
    field->on_end_editing = [this] {
      ++ends;
      // The text is read inside the callback, which shows that the field already holds its final
      // text when the end is reported.
      text_at_end = field->text();
    };
    // Installed after set_text("12"), so filling the field during setup is not counted as a
    // change.
    field->on_text_changed = [this] { ++changes; };
  }
  std::unique_ptr<Window> window;
  TextField* field = nullptr;
  Probe* other = nullptr;
  int ends = 0, changes = 0;
  std::string text_at_end;
};

// Ending by clearing the first responder must report at once, and exactly once, even when the
// first responder is cleared a second time.
TEST_F(Editing, ClearingTheFirstResponderEndsTheEditOnceSynchronously) {
  ASSERT_TRUE(field->begin_editing());
  EXPECT_TRUE(field->is_editing_text());
  EXPECT_EQ(window->first_responder(), field);
  // An empty selection at 1 puts the caret between "1" and "2". Typing 5 there gives "152" with
  // the caret at 2.
  field->set_selection(1, 0);
  testing::send_key(field->qt_line_edit(), QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, "5");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(field->text(), "152");
  EXPECT_EQ(field->caret_position(), 2u);
  window->clear_first_responder();
  EXPECT_EQ(ends, 1);  // before clear_first_responder returned
  EXPECT_EQ(text_at_end, "152");
  EXPECT_FALSE(field->is_editing_text());
  // Gives events still queued after the first ending a chance to arrive; neither they nor the
  // second clear may report another end.
  testing::run_for(0.05);
  window->clear_first_responder();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(field->text(), "152");
}

// Return and Tab both finish the session. An end is reported even though nothing was typed, with
// the text still "12" and no change counted, and begin_editing works again after the first session
// has ended.
TEST_F(Editing, ReturnTabAndUnchangedTextEachEndOneSession) {
  field->begin_editing();
  testing::send_key(field->qt_line_edit(), QEvent::KeyPress, Qt::Key_Return);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(window->first_responder(), nullptr);
  field->begin_editing();
  testing::send_key(field->qt_line_edit(), QEvent::KeyPress, Qt::Key_Tab);
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(text_at_end, "12");
  EXPECT_EQ(changes, 0);
}

TEST_F(Editing, AClickOnAnotherWidgetEndsTheEditBeforeThatWidgetReports) {
  // Starts at -1 so that a press that never arrived cannot be taken for a count of zero.
  int ends_seen_by_click = -1;
  // Takes the number of ended sessions at the moment of the press. Had the edit ended only after
  // the press was handled, this would hold 0 although the final count is 1.
  other->on_press = [&] { ends_seen_by_click = ends; };
  field->begin_editing();
  testing::click(*other, {5, 5});
  EXPECT_EQ(ends_seen_by_click, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(other->presses.size(), 1u);
}

TEST_F(Editing, InsertAtCaretReplacesTheSelection) {
  field->begin_editing();
  // Selects one character from position 1, the "2". Inserting "5" replaces it, giving "15" with
  // the caret after the new character, at 2.
  field->set_selection(1, 1);
  EXPECT_TRUE(field->has_selection());
  field->insert_at_caret("5");
  EXPECT_EQ(field->text(), "15");
  EXPECT_EQ(field->caret_position(), 2u);
  window->clear_first_responder();
  // Outside a session the caret reads 0, even though the text still has two characters.
  EXPECT_EQ(field->caret_position(), 0u);  // not editing
}

// A field that is not editable refuses to start a session and does not become first responder.
TEST_F(Editing, AReadOnlyFieldLeavesItsClicksToTheView) {
  field->set_editable(false);
  EXPECT_FALSE(field->begin_editing());
  EXPECT_EQ(window->first_responder(), nullptr);
  // With this attribute Qt passes over the line edit when it looks for the widget under the
  // pointer, so the click lands on the view that contains it.
  EXPECT_TRUE(field->qt_line_edit()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
}  // namespace pelmo::ui

namespace pelmo::ui {
namespace {

// Writes all pointer events to a single list, so the order across different handlers can be
// checked as well as the handler chosen.
class Pointer : public View {
 public:
  using View::View;
  std::vector<std::string> log;

 protected:
  bool mouse_down(const MouseEvent& e) override { return note("down", e); }
  bool mouse_dragged(const MouseEvent& e) override { return note("drag", e); }
  bool mouse_up(const MouseEvent& e) override { return note("up", e); }
  bool right_mouse_down(const MouseEvent& e) override { return note("rdown", e); }
  bool right_mouse_up(const MouseEvent& e) override { return note("rup", e); }
  bool other_mouse_down(const MouseEvent& e) override { return note("odown", e); }
  bool other_mouse_dragged(const MouseEvent& e) override { return note("odrag", e); }
  bool other_mouse_up(const MouseEvent& e) override { return note("oup", e); }
  bool mouse_moved(const MouseEvent& e) override { return note("move", e); }
  // Enter and exit are noted without a position, since only their arrival is tested.
  void mouse_entered(const MouseEvent&) override { log.push_back("enter"); }
  void mouse_exited(const MouseEvent&) override { log.push_back("exit"); }

 private:
  // An entry is the handler's short name and the whole coordinates, as in "down 1,2"; fractions
  // are cut off. The answer is true, so no event is declined and passed on to a parent.
  bool note(const char* what, const MouseEvent& e) {
    log.push_back(std::string(what) + " " + std::to_string(int(e.location.x)) + "," +
                  std::to_string(int(e.location.y)));
    return true;
  }
};

class PointerInput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

TEST_F(PointerInput, ButtonsDragsAndMovesGoToTheirHandlers) {
  // In a flipped view the Qt positions sent below are the view's own coordinates, so they appear
  // unchanged in the log.
  Pointer view({0, 0, 50, 50}, true);
  auto send = [&](QEvent::Type t, int x, int y, Qt::MouseButton b) {
    testing::send_mouse(&view, t, QPointF(x, y), b);
  };
  send(QEvent::MouseButtonPress, 1, 2, Qt::LeftButton);
  send(QEvent::MouseMove, 3, 4, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, 3, 4, Qt::LeftButton);
  send(QEvent::MouseButtonPress, 5, 5, Qt::RightButton);
  send(QEvent::MouseButtonRelease, 5, 5, Qt::RightButton);
  // Every button other than left and right counts as the middle one.
  send(QEvent::MouseButtonPress, 6, 6, Qt::ExtraButton1);
  // The move has this button in its held set, which makes it a drag of the middle kind and not a
  // plain move.
  send(QEvent::MouseMove, 7, 7, Qt::ExtraButton1);
  send(QEvent::MouseButtonRelease, 7, 7, Qt::ExtraButton1);
  // Moves without a button arrive only while the view asks for them.
  send(QEvent::MouseMove, 8, 8, Qt::NoButton);
  // The move to 8,8 came before this call and must be missing from the log; only the one to 9,9
  // appears.
  view.set_tracks_moves(true);
  send(QEvent::MouseMove, 9, 9, Qt::NoButton);
  EXPECT_EQ(view.log, (std::vector<std::string>{"down 1,2", "drag 3,4", "up 3,4", "rdown 5,5",
                                                "rup 5,5", "odown 6,6", "odrag 7,7", "oup 7,7",
                                                "move 9,9"}));
}

// The window system gives a move to the widget under the pointer, and the application
// drops it there unless that widget tracks moves: a view tracking moves must hear them over
// its subviews, which do not.
TEST_F(PointerInput, AViewTrackingMovesHearsThemOverItsSubviews) {
  Pointer outer({0, 0, 100, 100}, true);
  auto* inner = new Pointer({20, 30, 40, 40}, true);
  outer.add_subview(inner);
  auto move_over_inner = [&](Qt::MouseButton button) {
    testing::send_mouse(inner, QEvent::MouseMove, QPointF(5, 6), button);
  };
  // While neither view tracks moves, both must stay silent.
  move_over_inner(Qt::NoButton);
  EXPECT_TRUE(outer.log.empty());
  EXPECT_TRUE(inner->log.empty());

  // The move is still sent to the inner widget. The outer view must receive it in its own
  // coordinates: 20 + 5 = 25 and 30 + 6 = 36, both views being flipped.
  outer.set_tracks_moves(true);
  move_over_inner(Qt::NoButton);
  EXPECT_EQ(outer.log, (std::vector<std::string>{"move 25,36"}));
  EXPECT_TRUE(inner->log.empty());

  // A drag still goes to the view that was pressed.
  testing::send_mouse(inner, QEvent::MouseButtonPress, QPointF(5, 6));
  // With a button held, tracking by the outer view must not divert the event; its log keeps the
  // single earlier move.
  move_over_inner(Qt::LeftButton);
  EXPECT_EQ(inner->log, (std::vector<std::string>{"down 5,6", "drag 5,6"}));
  EXPECT_EQ(outer.log.size(), 1u);
}

// The same pair of events is sent three times: before tracking is asked for, while it is on, and
// after it is turned off. Only the middle pair may be logged, which also shows that tracking is
// off at first.
TEST_F(PointerInput, EnterAndExitOnlyWhileAskedFor) {
  Pointer view({0, 0, 50, 50}, true);
  auto enter_exit = [&] {
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(qt_widget(view), &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(qt_widget(view), &leave);
  };
  enter_exit();
  EXPECT_TRUE(view.log.empty());
  view.set_tracks_enter_exit(true);
  enter_exit();
  EXPECT_EQ(view.log, (std::vector<std::string>{"enter", "exit"}));
  view.set_tracks_enter_exit(false);
  enter_exit();
  EXPECT_EQ(view.log.size(), 2u);
}

TEST_F(PointerInput, CursorsAndTooltips) {
  View view({0, 0, 10, 10});
  // Arrow comes last so that it is tested as a change back from a hand; as the first case it would
  // pass on an untouched widget, whose cursor is an arrow anyway.
  const std::pair<CursorShape, Qt::CursorShape> cases[] = {
      {CursorShape::PointingHand, Qt::PointingHandCursor},
      {CursorShape::OpenHand, Qt::OpenHandCursor},
      {CursorShape::ClosedHand, Qt::ClosedHandCursor},
      {CursorShape::Arrow, Qt::ArrowCursor},
  };
  for (auto [ours, qt] : cases) {
    view.set_cursor_shape(ours);
    EXPECT_EQ(qt_widget(view)->cursor().shape(), qt);
  }
  view.set_platform_tooltip("Mute/Unmute sound output");
  EXPECT_EQ(qt_widget(view)->toolTip(), "Mute/Unmute sound output");
}

// With a shown, active window the edit also follows Qt's own focus: a click into a
// second editable field ends the first field's session once and begins the second's.
TEST_F(PointerInput, FocusMovingToAnotherFieldEndsTheSessionOnce) {
  Window window({200, 100});
  auto* a = new TextField({10, 10, 80, 25});
  auto* b = new TextField({10, 50, 80, 25});
  window.content_view()->add_subview(a);
  window.content_view()->add_subview(b);
  a->set_editable(true);
  b->set_editable(true);
  int a_begins = 0, a_ends = 0, b_begins = 0;
  // Begins and ends are counted apart for the two fields, so a session reported on the wrong field
  // or reported twice is noticed.
  a->on_begin_editing = [&] { ++a_begins; };
  a->on_end_editing = [&] { ++a_ends; };
  b->on_begin_editing = [&] { ++b_begins; };
  qt_widget(window)->show();
  qt_widget(window)->activateWindow();
  // A widget has the keyboard focus only while its window is active, and activation may take some
  // turns of the event loop. The wait below gives it up to two seconds, and the test is skipped if
  // it never happens.
  QApplication::setActiveWindow(qt_widget(window));
  testing::run_until([&] { return qt_widget(window)->isActiveWindow(); }, 2.0);
  if (!qt_widget(window)->isActiveWindow()) GTEST_SKIP() << "the platform gives no active window";
  ASSERT_TRUE(a->begin_editing());
  // Starting a session by call must also move Qt's focus into the field's inner editor.
  EXPECT_TRUE(a->qt_line_edit()->hasFocus());
  b->qt_line_edit()->setFocus(Qt::MouseFocusReason);  // what a click into b does
  EXPECT_EQ(a_begins, 1);
  // The first field loses both Qt's focus and its place as first responder, but its end may be
  // reported only once.
  EXPECT_EQ(a_ends, 1);
  EXPECT_EQ(b_begins, 1);
  EXPECT_EQ(window.first_responder(), b);
  window.clear_first_responder();
  // Clearing the first responder must take Qt's focus from the second editor too, while the first
  // field, whose session is long over, reports nothing more.
  EXPECT_FALSE(b->qt_line_edit()->hasFocus());
  EXPECT_EQ(a_ends, 1);
}

}  // namespace
}  // namespace pelmo::ui
