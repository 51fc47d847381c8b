// The video view as the window's input sink: which keys pass, how pointer, wheel, pinch
// and drop events become delegate calls, positions with the origin at the top-left, and
// the cursor.
#include "app/views/view_video.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <string>
#include <vector>

#include "app/views/video_keys.h"
#include "platform/ui/harness.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/window.h"

namespace pelmo::app {
namespace {

// Synthetic Qt events are sent to the video view's widget, and a recording delegate writes down
// each call it gets, so a test compares the order and the arguments of the calls with what it
// expects. The view sits inside a parent that counts the keys reaching it, which shows whether a
// key the view does not report was swallowed or let through. The key tables are also checked
// directly, without a window. Tests that send several rounds of events clear the records in
// between, since they pile up over a test.
class Calls : public ViewVideoDelegate {
 public:
  // One entry per call of any kind, so it holds the order across keys, pointer, scrolls and drops;
  // the lists below keep the arguments.
  std::vector<std::string> log;
  // Filled only by the calls that carry a position and go through note(). Keys, scrolls and double
  // clicks add to the log alone, so the same index in both lists need not mean the same call.
  std::vector<ui::Point> points;
  std::vector<std::uint16_t> keys_down, keys_up;
  std::vector<bool> down_repeats;  // is_repeat of each key-down
  std::vector<std::vector<std::string>> drops;
  // Shared by trackpad moves and wheel scrolls; the log tells which of the two an entry came from.
  std::vector<ui::ScrollEvent> scrolls;

  void viewVideoDropFile(const std::vector<std::string>& paths) override {
    log.push_back("Drop");
    drops.push_back(paths);
  }
  void viewVideoRightClic(const ui::MouseEvent& e) override { note("RightClic", e.location); }
  void viewVideoPressValidKey(const ui::KeyEvent& e) override {
    log.push_back("KeyDown");
    keys_down.push_back(e.key_code);
    down_repeats.push_back(e.is_repeat);
  }
  void viewVideoUpValidKey(const ui::KeyEvent& e) override {
    log.push_back("KeyUp");
    keys_up.push_back(e.key_code);
  }
  void ViewVideo_MousePress(ui::Point p) override { note("Press", p); }
  void ViewVideo_MouseDragged(ui::Point p) override { note("Dragged", p); }
  void ViewVideo_MouseRelease(ui::Point p) override { note("Release", p); }
  void ViewVideo_MiddleMousePress(ui::Point p) override { note("MiddlePress", p); }
  void ViewVideo_MiddleMouseDragged(ui::Point p) override { note("MiddleDragged", p); }
  void ViewVideo_MiddleMouseRelease(ui::Point p) override { note("MiddleRelease", p); }
  void viewVideoDoubleClick() override { log.push_back("DoubleClick"); }
  void viewVideoTrackpadMove(const ui::ScrollEvent& e) override {
    log.push_back("TrackpadMove");
    scrolls.push_back(e);
  }
  void viewVideoTrackpadZoom(const ui::MagnifyEvent&) override { log.push_back("TrackpadZoom"); }
  void viewVideoMouseScroll(const ui::ScrollEvent& e) override {
    log.push_back("MouseScroll");
    scrolls.push_back(e);
  }

 private:
  void note(const char* what, ui::Point p) {
    log.push_back(what);
    points.push_back(p);
  }
};

// The view's parent: hears any key the video view lets through.
class Backdrop : public ui::View {
 public:
  using ui::View::View;
  int keys = 0;

 protected:
  // Counts the key and reports it as handled, so a key that gets this far leaves a trace in the
  // count.
  bool key_down(const ui::KeyEvent&) override { return ++keys, true; }
  bool key_up(const ui::KeyEvent&) override { return ++keys, true; }
};

class VideoView : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  // The video view goes inside the backdrop, not beside it, so that keys it does not handle would
  // travel up to the backdrop.
  void SetUp() override {
    window.content_view()->add_subview(backdrop);
    backdrop->add_subview(video);
    video->set_delegate_view(&calls);
  }
  QWidget* w() { return testing::qt_widget(*video); }
  // Sends one event straight to the view's widget, whatever has the focus; a full key stroke takes
  // two calls.
  void key(QEvent::Type type, int qt_key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
    testing::send_key(w(), type, qt_key, mods, {}, repeat);
  }

  ui::Window window{{800, 500}};
  Backdrop* backdrop = new Backdrop({0, 0, 800, 500});
  // Placed 40 points from the left and 60 from the bottom of a y-up content view.
  ViewVideo* video = new ViewVideo({40, 60, 640, 360});
  Calls calls;
};

// Goes through every code below 256 and compares both ways, so a key missing from a table fails as
// well as one too many. The tables overlap only in 49 and 40, the keys reported both going down
// and going up.
TEST(VideoKeys, TablesOfKeysPassed) {
  const std::vector<std::uint16_t> down = {123, 125, 126, 124, 44, 69, 24, 78, 38, 40, 37, 53, 13, 115, 119, 49};
  const std::vector<std::uint16_t> up = {49, 40, 34, 31};
  for (std::uint16_t code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(is_video_key_down(code), std::find(down.begin(), down.end(), code) != down.end());
    EXPECT_EQ(is_video_key_up(code), std::find(up.begin(), up.end(), code) != up.end());
  }
}

// A key can be in the key-down table, the key-up table, both or neither, and each kind appears
// here. Modifiers do not change the outcome: Left passes with Shift and Alt held.
TEST_F(VideoView, KeysOutsideTheTablesAreDroppedWithoutReachingOtherViews) {
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers mods;
    std::vector<std::string> calls;  // for a press and a release
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, {}},
      {Qt::Key_I, Qt::NoModifier, {"KeyUp"}},
      {Qt::Key_O, Qt::ShiftModifier, {"KeyUp"}},
      {Qt::Key_K, Qt::NoModifier, {"KeyDown", "KeyUp"}},
      {Qt::Key_Space, Qt::NoModifier, {"KeyDown", "KeyUp"}},
      {Qt::Key_J, Qt::NoModifier, {"KeyDown"}},
      {Qt::Key_Left, Qt::ShiftModifier | Qt::AltModifier, {"KeyDown"}},
      {Qt::Key_Plus, Qt::KeypadModifier, {"KeyDown"}},
      {Qt::Key_Minus, Qt::ControlModifier, {"KeyDown"}},
      {Qt::Key_Return, Qt::NoModifier, {}},
      {Qt::Key_Tab, Qt::NoModifier, {}},
      {Qt::Key_Delete, Qt::NoModifier, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qt_key);
    // Only the log is cleared per case; the key codes keep piling up, which the last check of the
    // test relies on.
    calls.log.clear();
    key(QEvent::KeyPress, c.qt_key, c.mods);
    key(QEvent::KeyRelease, c.qt_key, c.mods);
    EXPECT_EQ(calls.log, c.calls);
  }
  EXPECT_EQ(backdrop->keys, 0);
  // A is in neither table, so the first release recorded in the whole run is that of I.
  EXPECT_EQ(calls.keys_up.front(), ui::key::kI);
}

// Tab and Shift+Tab reach no view but go to the window, which gives the keys to its
// controls: the picture's keys are left for the controls Tab walks to.
TEST_F(VideoView, TabAndShiftTabGoToTheWindowsControls) {
  // A bare view that does nothing but accept the keyboard focus, standing in for a control of the
  // window.
  class FocusTarget : public ui::View {
   public:
    using ui::View::View;
    bool accepts_keyboard_focus() const override { return true; }
  };
  auto* first = new FocusTarget({10, 450, 40, 30});
  auto* last = new FocusTarget({100, 450, 40, 30});
  window.content_view()->add_subview(first);
  window.content_view()->add_subview(last);
  window.set_keyboard_walks_controls(true);
  // The video view is where the walk starts, so Tab leads to the first control added and Shift+Tab
  // backwards to the last.
  window.set_home_key_view(video);
  ASSERT_TRUE(window.make_first_responder(video));
  key(QEvent::KeyPress, Qt::Key_Tab);
  EXPECT_EQ(window.keyboard_focus_view(), first);
  // The first Tab moved the focus away, so the video view has to take it back for the second
  // direction to start from the same place.
  ASSERT_TRUE(window.make_first_responder(video));
  // Qt reports Shift+Tab as a key of its own, Backtab, so checking for Tab with Shift alone would
  // not catch it.
  key(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(window.keyboard_focus_view(), last);
  EXPECT_EQ(backdrop->keys, 0);
  EXPECT_TRUE(calls.log.empty());
}

// A held key as X11 sends it: the press, then for each automatic repeat a release and a
// press both marked as repeats, then the real release. Every repeated press passes; the
// key goes up once, when it is let go.
TEST_F(VideoView, EveryAutoRepeatPassesAndTheKeyGoesUpOnce) {
  // K and Space are in both tables, Right only in the key-down one, so it shows the repeats
  // without a final release.
  for (int qt_key : {Qt::Key_K, Qt::Key_Space, Qt::Key_Right}) {
    SCOPED_TRACE(qt_key);
    // Replaces the contents of the recorder, not the object, so the view's delegate pointer stays
    // valid and every list starts empty.
    calls = Calls();
    key(QEvent::KeyPress, qt_key);
    for (int i = 0; i < 3; ++i) {
      key(QEvent::KeyRelease, qt_key, Qt::NoModifier, /*repeat=*/true);
      key(QEvent::KeyPress, qt_key, Qt::NoModifier, /*repeat=*/true);
    }
    key(QEvent::KeyRelease, qt_key);
    const bool has_up = qt_key != Qt::Key_Right;  // not in the key-up table
    // Four presses are expected: the real one and three repeats. The three repeated releases must
    // leave nothing in the log, or the key would seem to be let go while it is still held.
    std::vector<std::string> want(4, "KeyDown");
    if (has_up) want.push_back("KeyUp");
    EXPECT_EQ(calls.log, want);
    // The delegate can tell a held key from a new press: only the first of the four is not a
    // repeat.
    EXPECT_EQ(calls.down_repeats, (std::vector<bool>{false, true, true, true}));
    EXPECT_EQ(calls.keys_up.size(), has_up ? 1u : 0u);
  }
  EXPECT_EQ(backdrop->keys, 0);  // the repeated releases reach no other view either
}

// Positions are relative to the view, so its place in the window, 40 and 60 points in, must not
// appear in them.
TEST_F(VideoView, PointerPositionsHaveTheirOriginAtTheTopLeft) {
  testing::click_at(*video, {0, 0});
  testing::drag(*video, {10, 30}, {200, 300});
  EXPECT_EQ(calls.log, (std::vector<std::string>{"Press", "Release", "Press", "Dragged", "Release"}));
  // The click gives two equal points; the drag gives its start, its one move and its release, the
  // last two at the same place.
  EXPECT_EQ(calls.points, (std::vector<ui::Point>{{0, 0}, {0, 0}, {10, 30}, {200, 300}, {200, 300}}));
  // The same point through the raw Qt widget: y is not turned upside down.
  calls.points.clear();
  // The view is 360 high, so a y turned upside down would come out as 20 instead of 340.
  testing::send_mouse(w(), QEvent::MouseButtonPress, QPointF(25, 340));
  EXPECT_EQ(calls.points.back(), (ui::Point{25, 340}));
}

// Middle, back and forward buttons give the same three calls, so the delegate cannot tell which of
// them was used.
TEST_F(VideoView, OtherButtonsActAsTheMiddleButtonAndRightClickPassesItsEvent) {
  for (Qt::MouseButton b : {Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton}) {
    SCOPED_TRACE(int(b));
    calls.log.clear();
    QPointF q = testing::qt_point(*video, {50, 70});
    testing::send_mouse(w(), QEvent::MouseButtonPress, q, b);
    // The button is passed with the move as well, so that it counts as a drag rather than plain
    // pointer motion.
    testing::send_mouse(w(), QEvent::MouseMove, testing::qt_point(*video, {60, 75}), b);
    testing::send_mouse(w(), QEvent::MouseButtonRelease, q, b);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"MiddlePress", "MiddleDragged", "MiddleRelease"}));
  }
  calls.log.clear();
  calls.points.clear();
  testing::right_click_at(*video, {5, 6});
  EXPECT_EQ(calls.log, std::vector<std::string>{"RightClic"});
  // The right click is reported once, with its position in the same top-left coordinates as the
  // other buttons.
  EXPECT_EQ(calls.points, (std::vector<ui::Point>{{5, 6}}));
}

TEST_F(VideoView, DoubleClickAlsoReportsItself) {
  testing::double_click(*video, {100, 100});
  // The second press is reported as an ordinary press before the double click, so a delegate that
  // starts something on a press has already done so twice when the double click arrives.
  EXPECT_EQ(calls.log, (std::vector<std::string>{"Press", "Release", "Press", "DoubleClick", "Release"}));
}

TEST_F(VideoView, ScrollsWithAPhaseAreTrackpadMovesOthersAreWheelScrolls) {
  const QPointF at = testing::qt_point(*video, {100, 100});
  // The deltas sent are the same in each case, so the phase alone decides which call is made.
  struct Case {
    Qt::ScrollPhase phase;
    const char* call;
  } cases[] = {
      {Qt::NoScrollPhase, "MouseScroll"},
      {Qt::ScrollBegin, "TrackpadMove"},
      {Qt::ScrollUpdate, "TrackpadMove"},
      {Qt::ScrollEnd, "TrackpadMove"},
      {Qt::ScrollMomentum, "MouseScroll"},  // momentum after a swipe has no phase
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    calls.log.clear();
    testing::send_wheel(w(), at, QPoint(0, 120), QPoint(0, 12), c.phase);
    EXPECT_EQ(calls.log, std::vector<std::string>{c.call});
  }
  // The last case was the momentum scroll: it is reported as a wheel scroll, but its event still
  // carries the momentum mark for the delegate to look at.
  EXPECT_TRUE(calls.scrolls.back().momentum);
  calls.log.clear();
  testing::send_pinch(w(), at, 0.25);
  EXPECT_EQ(calls.log, std::vector<std::string>{"TrackpadZoom"});
}

// Plays both steps of a drop, entering and then releasing, and gives up when the entry is refused,
// as a real drag would. The mime data is a local because both events only point to it, so it has
// to outlive them.
bool drop(QWidget* target, const QList<QUrl>& urls) {
  QMimeData mime;
  mime.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                        Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent e(QPointF(10, 10), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
  return e.isAccepted();
}

TEST_F(VideoView, DroppedFilesArePassedInOrderWhateverTheirKind) {
  window.order_front();
  // The three kinds are mixed and not sorted by name, so filtering or sorting in the view would
  // show in the recorded list.
  EXPECT_TRUE(drop(w(), {QUrl::fromLocalFile("/tmp/b.mov"), QUrl::fromLocalFile("/tmp/notes.txt"),
                         QUrl::fromLocalFile("/tmp/a.wav")}));
  // The files arrive in one call together, not one call per file.
  ASSERT_EQ(calls.drops.size(), 1u);
  EXPECT_EQ(calls.drops[0], (std::vector<std::string>{"/tmp/b.mov", "/tmp/notes.txt", "/tmp/a.wav"}));
  video->set_delegate_view(nullptr);
  EXPECT_TRUE(drop(w(), {QUrl::fromLocalFile("/tmp/c.mov")}));  // taken even without delegate
  // Still the one drop from before: the second was accepted by the view but had no one to go to.
  EXPECT_EQ(calls.drops.size(), 1u);
}

// Clicks, keys and scrolls must do no harm while no delegate is set, and the keys must still not
// go on to the parent.
TEST_F(VideoView, WithoutDelegateEverythingIsSwallowed) {
  video->set_delegate_view(nullptr);
  testing::click_at(*video, {10, 10});
  testing::right_click_at(*video, {10, 10});
  key(QEvent::KeyPress, Qt::Key_Space);
  key(QEvent::KeyRelease, Qt::Key_Space);
  testing::send_wheel(w(), QPointF(5, 5), QPoint(0, 120), QPoint(), Qt::NoScrollPhase);
  EXPECT_TRUE(calls.log.empty());
  EXPECT_EQ(backdrop->keys, 0);
}

TEST_F(VideoView, CursorChangesOnlyForAnotherIndex) {
  // A new view starts with index 0, the arrow.
  EXPECT_EQ(video->current_cursor_index(), 0u);
  video->set_cursor(kVideoCursorOpenHand);
  EXPECT_EQ(w()->cursor().shape(), Qt::OpenHandCursor);
  video->set_cursor(kVideoCursorClosedHand);
  EXPECT_EQ(w()->cursor().shape(), Qt::ClosedHandCursor);
  // Something else set the cursor meanwhile: the same index does not set it again.
  w()->setCursor(Qt::IBeamCursor);
  // The view compares with the index it last set, not with the widget's real cursor, so a cursor
  // changed from outside stays until another index is asked for.
  video->set_cursor(kVideoCursorClosedHand);
  EXPECT_EQ(w()->cursor().shape(), Qt::IBeamCursor);
  video->set_cursor(kVideoCursorArrow);
  EXPECT_EQ(w()->cursor().shape(), Qt::ArrowCursor);
  video->set_cursor(7);  // no such cursor: nothing changes
  // An unknown index is not stored either: the arrow set just before remains the current one.
  EXPECT_EQ(video->current_cursor_index(), 0u);
}

TEST_F(VideoView, TakesKeysAsFirstResponder) {
  EXPECT_TRUE(video->accepts_first_responder());
  // Flipped means that y grows downwards from the top edge, which the positions in the pointer
  // tests rely on.
  EXPECT_TRUE(video->is_flipped());
  // Accepting the role is not enough by itself; the window must also give it to the view when
  // asked.
  window.make_first_responder(video);
  EXPECT_EQ(window.first_responder(), video);
}

}  // namespace
}  // namespace pelmo::app
