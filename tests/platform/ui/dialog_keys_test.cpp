// The keyboard of a dialog: Escape and the window manager's close run its cancel action,
// Return and Enter its default action, Tab walks its controls showing the focus; a dialog
// too tall for its screen scrolls inside a window that fits.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/screens.h"
#include "platform/ui/scroll_container.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

using testing::run_until;
using testing::send_key;

// A control that the keyboard can reach and press: it counts Space presses.
class KeyControl : public View {
 public:
  explicit KeyControl(Rect frame) : View(frame, true) {}
  bool accepts_keyboard_focus() const override { return true; }
  int presses = 0;

 protected:
  bool key_down(const KeyEvent& e) override {
    if (e.key_code != key::kSpace) return false;
    ++presses;
    return true;
  }
};

void press_key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  send_key(target, QEvent::KeyPress, key, modifiers);
  send_key(target, QEvent::KeyRelease, key, modifiers);
}

class DialogKeys : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void TearDown() override {
    set_screens_for_testing(std::nullopt);
    set_usable_areas_for_testing(std::nullopt);
  }
};

// The keys reach the window itself (no view has the focus) or a text field being edited;
// either way Escape cancels and Return or Enter runs the default action, each once, on a
// later turn. Keys with Ctrl or Alt are left to the menus.
TEST_F(DialogKeys, EscapeCancelsAndReturnRunsTheDefaultActionWhereverTheFocusIs) {
  Window dialog({300, 200}, true);
  std::vector<std::string> ran;
  dialog.set_cancel_action([&] { ran.push_back("cancel"); });
  dialog.set_default_action([&] { ran.push_back("default"); });
  auto* field = new TextField({10, 10, 100, 22});
  field->set_editable(true);
  dialog.content_view()->add_subview(field);
  dialog.make_key_and_order_front();

  struct Case {
    const char* where;
    int key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> want;
  } cases[] = {
      {"window", Qt::Key_Escape, Qt::NoModifier, {"cancel"}},
      {"window", Qt::Key_Return, Qt::NoModifier, {"default"}},
      {"window", Qt::Key_Enter, Qt::KeypadModifier, {"default"}},
      {"window", Qt::Key_Escape, Qt::ControlModifier, {}},
      {"window", Qt::Key_Return, Qt::AltModifier, {}},
      {"field", Qt::Key_Escape, Qt::NoModifier, {"cancel"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.where) + " key " + std::to_string(k.key));
    ran.clear();
    QWidget* target = qt_widget(dialog);
    if (std::string(k.where) == "field") {
      ASSERT_TRUE(field->begin_editing());
      target = field->qt_line_edit();
    }
    press_key(target, k.key, k.modifiers);
    EXPECT_TRUE(ran.empty()) << "the action ran inside the key's own handling";
    testing::run_for(0.05);
    EXPECT_EQ(ran, k.want);
    dialog.clear_first_responder();
  }
}

// The window manager's close (title bar, Alt+F4) is the dialog's Cancel, also where the
// title bar's button is disabled; the window stays until the action decides. A window
// without actions closes as before, and Escape does nothing there.
TEST_F(DialogKeys, TheWindowManagersCloseRunsTheCancelAction) {
  Window dialog({300, 200});
  dialog.set_close_button_enabled(false);
  int cancels = 0;
  dialog.set_cancel_action([&] {
    ++cancels;
    dialog.order_out();
  });
  dialog.order_front();
  EXPECT_FALSE(dialog.perform_close());
  EXPECT_TRUE(run_until([&] { return cancels == 1; }));
  EXPECT_FALSE(dialog.is_visible());

  Window plain({200, 100});
  plain.order_front();
  press_key(qt_widget(plain), Qt::Key_Escape);
  testing::run_for(0.05);
  EXPECT_TRUE(plain.is_visible());
  EXPECT_TRUE(plain.perform_close());

  // A window that only closes: Escape closes it as its title bar's button does.
  Window info({200, 100});
  int closes = 0;
  info.set_close_handler([&] { ++closes; });
  info.set_escape_closes(true);
  info.order_front();
  press_key(qt_widget(info), Qt::Key_Escape);
  EXPECT_TRUE(run_until([&] { return closes == 1; }));
  EXPECT_FALSE(info.is_visible());
}

// In a dialog Tab walks the controls and the text fields top to bottom, wrapping, and
// Shift+Tab goes back; the control with the focus takes the keys and shows a ring; a
// click elsewhere takes the focus away. In a window that is no dialog Tab passes the
// controls by.
TEST_F(DialogKeys, TabWalksTheControlsOfADialogWithTheFocusShown) {
  Window dialog({300, 200}, /*flipped_content=*/true);
  dialog.set_cancel_action([] {});
  auto* top = new KeyControl({10, 10, 80, 25});
  auto* field = new TextField({10, 60, 100, 22});
  field->set_editable(true);
  auto* bottom = new KeyControl({10, 150, 80, 25});
  auto* hidden = new KeyControl({100, 150, 80, 25});
  hidden->set_hidden(true);
  for (View* v : std::initializer_list<View*>{bottom, field, top, hidden}) dialog.content_view()->add_subview(v);
  dialog.make_key_and_order_front();

  EXPECT_EQ(dialog.tab_stops(), (std::vector<View*>{top, field, bottom}));
  const QImage before = testing::grab_picture(top);
  press_key(qt_widget(dialog), Qt::Key_Tab);
  EXPECT_EQ(dialog.first_responder(), top);
  EXPECT_EQ(dialog.keyboard_focus_view(), top);
  run_until([] { return false; }, 0.05);
  const QImage ring = testing::grab_picture(top);
  EXPECT_NE(ring.pixelColor(1, 12), before.pixelColor(1, 12)) << "no focus ring on the left edge";
  EXPECT_EQ(ring.pixelColor(1, 12).blue(), 253);
  press_key(qt_widget(*top), Qt::Key_Space);
  EXPECT_EQ(top->presses, 1);

  press_key(qt_widget(*top), Qt::Key_Tab);
  EXPECT_EQ(dialog.first_responder(), field);
  EXPECT_TRUE(field->is_editing_text());
  EXPECT_EQ(dialog.keyboard_focus_view(), nullptr);
  press_key(field->qt_line_edit(), Qt::Key_Tab);
  EXPECT_EQ(dialog.keyboard_focus_view(), bottom);
  press_key(qt_widget(*bottom), Qt::Key_Tab);
  EXPECT_EQ(dialog.keyboard_focus_view(), top) << "Tab does not wrap";
  press_key(qt_widget(*top), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(dialog.keyboard_focus_view(), bottom);

  testing::click(*dialog.content_view(), {200, 100});
  EXPECT_EQ(dialog.first_responder(), nullptr) << "a click elsewhere keeps the focus on the control";

  Window plain({300, 200});
  auto* control = new KeyControl({10, 10, 80, 25});
  plain.content_view()->add_subview(control);
  EXPECT_TRUE(plain.tab_stops().empty());
}

// A picture that takes every key for itself but Tab, which it lets through to the window.
class Picture : public View {
 public:
  explicit Picture(Rect frame) : View(frame, true) { set_accepts_first_responder(true); }
  std::vector<std::uint16_t> keys;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> releases;  // key and modifiers

 protected:
  bool key_down(const KeyEvent& e) override {
    if (e.key_code == key::kTab) return false;
    keys.push_back(e.key_code);
    return true;
  }
  bool key_up(const KeyEvent& e) override {
    releases.emplace_back(e.key_code, e.modifiers & kModShift);
    return true;
  }
};

void press_in(Window& window, int key, std::uint64_t flags = 0) { testing::press_key_in_window(window, key, flags); }

// A window whose controls the keyboard walks, with a home view that has the keys: Tab
// leaves the home view for the controls, in reading order (a row of controls of several
// heights left to right), Shift+Tab from it goes to the last one, Escape on a control
// gives the keys back to it, and there Escape and Space are its own again.
TEST_F(DialogKeys, TabLeavesTheHomeViewForTheControlsAndEscapeGivesTheKeysBack) {
  Window window({400, 200}, /*flipped_content=*/true);
  window.set_keyboard_walks_controls(true);
  auto* picture = new Picture({0, 0, 400, 90});
  auto* tall = new KeyControl({200, 100, 32, 32});
  auto* low = new KeyControl({50, 106, 80, 20});
  auto* right = new KeyControl({300, 100, 32, 32});
  auto* below = new KeyControl({10, 160, 80, 25});
  for (View* v : std::initializer_list<View*>{right, below, tall, picture, low}) window.content_view()->add_subview(v);
  window.set_home_key_view(picture);
  window.make_key_and_order_front();
  ASSERT_TRUE(window.make_first_responder(picture));

  EXPECT_EQ(window.tab_stops(), (std::vector<View*>{picture, low, tall, right, below}));
  press_in(window, Qt::Key_Space);
  press_in(window, Qt::Key_Tab);
  EXPECT_EQ(picture->keys, std::vector<std::uint16_t>{key::kSpace});
  EXPECT_EQ(window.keyboard_focus_view(), low);
  press_in(window, Qt::Key_Space);
  EXPECT_EQ(low->presses, 1);
  press_in(window, Qt::Key_Tab);
  EXPECT_EQ(window.keyboard_focus_view(), tall);
  press_in(window, Qt::Key_Escape);
  EXPECT_EQ(window.first_responder(), picture);
  EXPECT_EQ(window.keyboard_focus_view(), nullptr);
  press_in(window, Qt::Key_Escape);
  EXPECT_EQ(picture->keys, (std::vector<std::uint16_t>{key::kSpace, key::kEscape}));
  press_in(window, Qt::Key_Backtab, kModShift);
  EXPECT_EQ(window.keyboard_focus_view(), below);
  press_in(window, Qt::Key_Tab);
  EXPECT_EQ(window.first_responder(), picture) << "Tab past the last control does not wrap to the picture";

  // Without a home view Escape on a control of such a window does nothing.
  window.set_home_key_view(nullptr);
  window.give_keyboard_focus(right);
  press_in(window, Qt::Key_Escape);
  EXPECT_EQ(window.keyboard_focus_view(), right);
}

// The home view's keys work wherever the focus is: a control Tab reached keeps its own
// keys (Space presses it, and neither half of it reaches the home view), a field being
// edited keeps what is typed, the window keeps Tab and Escape; every other key, pressed
// and released, reaches the home view with its modifiers.
TEST_F(DialogKeys, TheHomeViewHearsTheKeysTheFocusedControlLeaves) {
  Window window({400, 200}, /*flipped_content=*/true);
  window.set_keyboard_walks_controls(true);
  auto* picture = new Picture({0, 0, 400, 90});
  auto* button = new KeyControl({10, 100, 80, 25});
  auto* field = new TextField({150, 100, 100, 22});
  field->set_editable(true);
  for (View* v : std::initializer_list<View*>{picture, button, field}) window.content_view()->add_subview(v);
  window.set_home_key_view(picture);
  window.make_key_and_order_front();
  window.give_keyboard_focus(button);
  ASSERT_EQ(window.keyboard_focus_view(), button);

  const struct {
    int key;
    std::uint64_t flags;
    std::uint16_t code;
  } passed[] = {{Qt::Key_Right, 0, key::kRight}, {Qt::Key_End, 0, key::kEnd}, {Qt::Key_L, 0, key::kL},
                {Qt::Key_I, kModShift, key::kI},  {Qt::Key_O, kModShift, key::kO}};
  std::vector<std::uint16_t> downs;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> ups;
  for (const auto& k : passed) {
    press_in(window, k.key, k.flags);
    downs.push_back(k.code);
    ups.emplace_back(k.code, k.flags);
  }
  EXPECT_EQ(picture->keys, downs);
  EXPECT_EQ(picture->releases, ups);
  EXPECT_EQ(window.keyboard_focus_view(), button) << "the keys moved the focus";

  press_in(window, Qt::Key_Space);
  EXPECT_EQ(button->presses, 1);
  EXPECT_EQ(picture->keys.size(), downs.size());
  EXPECT_EQ(picture->releases.size(), ups.size()) << "the release of the button's Space reached the picture";

  press_in(window, Qt::Key_Tab);
  EXPECT_EQ(window.first_responder(), field);
  ASSERT_TRUE(field->is_editing_text());
  testing::press_key(*field, Qt::Key_L, 0, "l");
  EXPECT_EQ(picture->keys.size(), downs.size()) << "Tab, or a letter typed in the field, reached the picture";

  window.give_keyboard_focus(button);
  press_in(window, Qt::Key_Escape);
  EXPECT_EQ(window.first_responder(), picture);
  EXPECT_EQ(picture->keys.size(), downs.size()) << "the window's Escape reached the picture";
}

// A responder whose end of edit gives the keys to another view (its owner hears of the end
// and moves the keys): that view keeps them when the window clears or moves its responder.
TEST_F(DialogKeys, AResponderChosenWhileTheOldOneResignsKeepsTheKeys) {
  class Handing : public View {
   public:
    using View::View;
    std::function<void()> on_resign;
    bool resign_first_responder() override {
      if (on_resign) std::exchange(on_resign, {})();
      return true;
    }
  };
  Window window({300, 100}, true);
  auto* editing = new Handing({0, 0, 100, 30});
  editing->set_accepts_first_responder(true);
  auto* owner_choice = new Picture({0, 40, 100, 30});
  auto* control = new KeyControl({150, 40, 80, 25});
  window.content_view()->add_subview(editing);
  window.content_view()->add_subview(owner_choice);
  window.content_view()->add_subview(control);
  window.order_front();
  for (bool by_tab : {false, true}) {
    SCOPED_TRACE(by_tab ? "the keyboard focus given" : "the responder cleared");
    ASSERT_TRUE(window.make_first_responder(editing));
    editing->on_resign = [&] { window.make_first_responder(owner_choice); };
    if (by_tab)
      window.give_keyboard_focus(control);
    else
      window.clear_first_responder();
    EXPECT_EQ(window.first_responder(), owner_choice);
    EXPECT_EQ(window.keyboard_focus_view(), nullptr);
  }
}

// Controls inside a scroll container are tab stops too, in their place in the order, and
// one out of sight scrolls into view when Tab reaches it.
TEST_F(DialogKeys, TabReachesTheControlsInsideAScrollContainer) {
  Window dialog({300, 200}, /*flipped_content=*/true);
  dialog.set_cancel_action([] {});
  auto* scroll = new ScrollContainer({0, 0, 300, 150});
  scroll->set_content_size({300, 600});
  auto* first = new KeyControl({10, 10, 80, 25});
  auto* deep = new KeyControl({10, 500, 80, 25});
  scroll->content_view()->add_subview(first);
  scroll->content_view()->add_subview(deep);
  auto* button = new KeyControl({210, 165, 80, 25});
  dialog.content_view()->add_subview(scroll);
  dialog.content_view()->add_subview(button);
  dialog.make_key_and_order_front();

  EXPECT_EQ(dialog.tab_stops(), (std::vector<View*>{first, deep, button}));
  press_key(qt_widget(dialog), Qt::Key_Tab);
  press_key(qt_widget(dialog), Qt::Key_Tab);
  ASSERT_EQ(dialog.keyboard_focus_view(), deep);
  EXPECT_GE(scroll->visible_origin().y + scroll->visible_size().height, 525) << "the control stays out of sight";
}

// A sheet of 700 x 800 on a 1366 x 768 screen whose bottom 32 points a desktop panel
// takes: the sheet is no taller than the usable area and lies inside it, its content keeps
// its size and scrolls, and a control at its bottom that Tab reaches comes into view.
TEST_F(DialogKeys, ASheetTallerThanTheScreenFitsAndItsContentScrolls) {
  set_screens_for_testing(std::vector<Rect>{{0, 0, 1366, 768}});
  set_usable_areas_for_testing(std::vector<Rect>{{0, 32, 1366, 736}});
  Window window({1280, 720});
  window.set_content_frame({43, 40, 1280, 720});
  window.order_front();
  Window sheet({700, 800}, /*flipped_content=*/true);
  sheet.set_resizable(false);
  sheet.set_cancel_action([] {});
  auto* button = new KeyControl({590, 765, 100, 25});  // where a dialog's Close stands
  sheet.content_view()->add_subview(button);
  window.begin_sheet(&sheet, [](int) {});

  const QRect usable(0, 0, 1366, 736);  // Qt's coordinates: y down from the top
  const QRect g = qt_widget(sheet)->frameGeometry();
  EXPECT_TRUE(usable.contains(g)) << "sheet at " << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
  EXPECT_TRUE(sheet.content_scrolls());
  EXPECT_EQ(sheet.content_view()->frame().size(), (Size{700, 800}));
  EXPECT_GE(qt_widget(sheet)->width(), 700) << "the scroll bar covers the content";

  const QPoint at_first = qt_widget(*button)->mapTo(qt_widget(sheet), QPoint(0, 25));
  EXPECT_GT(at_first.y(), qt_widget(sheet)->height()) << "the button was in view from the start";
  press_key(qt_widget(sheet), Qt::Key_Tab);
  EXPECT_EQ(sheet.keyboard_focus_view(), button);
  const QPoint after = qt_widget(*button)->mapTo(qt_widget(sheet), QPoint(0, 25));
  EXPECT_LE(after.y(), qt_widget(sheet)->height()) << "the focused button stays out of view";
  sheet.end_sheet(kResponseCancel);

  // One whose owner can lay it out smaller is made smaller and laid out again, without
  // scrolling; below what it can be laid out in, it scrolls at that size.
  for (const double least : {600.0, 760.0}) {
    SCOPED_TRACE(least);
    Window adapting({700, 800}, /*flipped_content=*/true);
    adapting.set_resizable(false);
    adapting.set_content_min_layout_size({0, least});
    std::vector<Size> laid_out;
    adapting.set_resize_handler([&] { laid_out.push_back(adapting.content_size()); });
    window.begin_sheet(&adapting, [](int) {});
    EXPECT_TRUE(usable.contains(qt_widget(adapting)->frameGeometry()));
    ASSERT_FALSE(laid_out.empty());
    if (least == 600) {
      EXPECT_FALSE(adapting.content_scrolls());
      EXPECT_EQ(adapting.content_size(), (Size{700, double(qt_widget(adapting)->height())}));
      EXPECT_EQ(laid_out.back(), adapting.content_size());
    } else {
      EXPECT_TRUE(adapting.content_scrolls());
      EXPECT_EQ(adapting.content_size(), (Size{700, 760}));
      EXPECT_EQ(laid_out.back(), (Size{700, 760}));
    }
    adapting.end_sheet(kResponseCancel);
  }

  // One that fits does not scroll.
  Window small({500, 300});
  window.begin_sheet(&small, [](int) {});
  EXPECT_FALSE(small.content_scrolls());
  EXPECT_EQ(qt_widget(small)->size(), QSize(500, 300));
  small.end_sheet(kResponseCancel);
}

// A resizable panel larger than the usable area is made smaller when it is brought to the
// front, and placed inside it.
TEST_F(DialogKeys, APanelLargerThanTheScreenIsMadeToFit) {
  set_screens_for_testing(std::vector<Rect>{{0, 0, 800, 600}});
  Window panel({700, 900});
  panel.set_panel(true);
  panel.set_content_frame({50, -200, 700, 900});
  panel.make_key_and_order_front();
  const QRect g = qt_widget(panel)->frameGeometry();
  EXPECT_TRUE(QRect(0, 0, 800, 600).contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
  EXPECT_FALSE(panel.content_scrolls());
  EXPECT_EQ(panel.content_size().width, 700);
  EXPECT_GT(panel.content_size().height, 550) << "smaller than the room there is";
}

}  // namespace
}  // namespace pelmo::ui
