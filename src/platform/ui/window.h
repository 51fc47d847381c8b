// A window of the program: a top-level widget whose content is a view filling it (below
// its menu bar, when it has one), and which keeps its own first responder. Making
// another view (or nothing) first responder ends the edit of a text field
// synchronously, before anything else happens.
//
// Frames are in screen coordinates (screens.h: origin at the primary screen's
// bottom-left, y up). A window can be a panel (a utility window that stays beside its
// application's windows), float above normal windows, go full screen, and carry sheets:
// windows modal to it that end with a return code.
#pragma once

#include <QWidget>

class QScrollArea;

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/events.h"
#include "platform/ui/geometry.h"
#include "platform/ui/view.h"


namespace pelmo::ui {

class MenuBar;

// Posted on the default notification centre, with the Window* as object, before a
// window of the application enters or leaves full screen through toggle_full_screen();
// when something outside the program (the window manager) makes the change, as soon as
// the window learns of it, the change then being made already.
inline constexpr const char* kWindowWillEnterFullScreen = "windowWillEnterFullScreen";
inline constexpr const char* kWindowWillExitFullScreen = "windowWillExitFullScreen";

// Return codes that end a sheet.
inline constexpr int kResponseOk = 1;
inline constexpr int kResponseCancel = 0;
inline constexpr int kResponseAbort = -1001;

enum class WindowLevel { Normal, Floating };

class Window;

// What the owner of a window hears from it; every method has a default. The window
// holds its delegate weakly.
//
// Key and main: the key window takes the keyboard (any window, panels too); the main
// window is the active window that is not a panel, and stays main while a panel of
// the application is key. A change reports, in this order: the old key window's
// resigned key, the old main window's resigned main, the new main window's became
// main, the new key window's became key. When the application goes inactive its key
// and main windows resign; when it comes back they become key and main again.
class WindowDelegate : public virtual WeakTarget {
 public:
  virtual ~WindowDelegate() = default;
  virtual void window_did_become_key(Window&) {}
  virtual void window_did_resign_key(Window&) {}
  virtual void window_did_become_main(Window&) {}
  virtual void window_did_resign_main(Window&) {}
  // The window's frame moved on the screen (the user or the program).
  virtual void window_did_move(Window&) {}
  // The window's content changed size (the user, the program, or the window manager
  // framing it).
  virtual void window_did_resize(Window&) {}
  // The user asks to close (title bar button, perform_close()); false keeps the window.
  virtual bool window_should_close(Window&) { return true; }
  // The window is closing; after this it is hidden.
  virtual void window_will_close(Window&) {}
};

namespace detail {
class AccessibleWindow;
// The Qt widget part of a window; lets the layer find the window of a widget.
class WindowWidget : public QWidget {
 public:
  Window* owner_window() const { return owner_window_; }

 protected:
  WindowWidget() = default;
  Window* owner_window_ = nullptr;
};
}  // namespace detail

// The widget is a non-public base, as for views.
class Window : protected detail::WindowWidget, public virtual WeakTarget {
 public:
  explicit Window(Size content_size, bool flipped_content = false);
  ~Window() override;

  View* content_view() const { return content_; }
  // Makes `view` the content view, filling the content area; the window takes ownership.
  // The previous content view and its subviews are destroyed on a later turn of the loop.
  void set_content_view(View* view);
  Size content_size() const;

  View* first_responder() const { return first_responder_.get(); }
  // Null clears the first responder. Answers false when the current responder refuses
  // to resign or `view` does not accept.
  bool make_first_responder(View* view);
  void clear_first_responder() { make_first_responder(nullptr); }

  // ---- kind and decoration
  // The title the program gave ("" for none: the title bar then shows the application's
  // display name rather than the executable's).
  void set_title(const std::string& title);
  std::string title() const { return title_; }
  // A panel: a utility window with a small title bar that does not take the taskbar.
  void set_panel(bool panel);
  bool is_panel() const { return panel_; }
  // Without it the user cannot change the size (the program still can).
  void set_resizable(bool resizable);
  // The title bar's close button: disabled, the user cannot close the window; hiding
  // it from the program still works.
  void set_close_button_enabled(bool enabled);
  bool is_close_button_enabled() const { return close_enabled_; }
  void set_content_min_size(Size size);
  void set_content_max_size(Size size);  // 0 on an axis: unlimited
  Size content_min_size() const { return min_; }
  Size content_max_size() const { return max_; }
  void set_level(WindowLevel level);
  WindowLevel level() const { return level_; }
  // Takes ownership; the content view moves below the bar.
  void set_menu_bar(MenuBar* bar);
  MenuBar* menu_bar() const { return menu_bar_; }
  // The window's Qt widget: for the window-system layer (and its tests) only.
  friend QWidget* qt_widget(Window& window);
  friend const QWidget* qt_widget(const Window& window);

  // ---- frames in screen coordinates
  // The whole window, title bar included. The window manager's decoration is known only
  // once the window is on screen: a frame set before then is kept (and answered by
  // frame()) until the window is first exposed, and applied then with the real margins.
  Rect frame() const;
  void set_frame(Rect frame);
  Rect content_frame() const;  // the content area (menu bar included)
  void set_content_frame(Rect frame);
  void set_content_size(Size size);

  // ---- fitting the screen
  // Keeps the window inside the usable area of its screen (the screen less the desktop's
  // panels), decoration included: a resizable window is made smaller; the content of any
  // other keeps its size and scrolls inside the window. A sheet is fitted as it begins
  // (`near` its window), a panel as it is brought to the front.
  void fit_on_screen(const Window* near = nullptr);
  // The content scrolls inside the window (it did not fit the screen).
  bool content_scrolls() const { return scroller_ != nullptr; }
  // The smallest content its owner can lay out (0 on an axis: the content's size): a
  // window that the user cannot resize is made smaller down to it to fit the screen (its
  // resize handler lays the content out again), and scrolls only below it.
  void set_content_min_layout_size(Size size) { min_layout_ = size; }
  // A hidden window that lies on another screen than the main one (the window the user
  // works in has moved to another monitor since it was shown) is centred on the main
  // screen, its size limited to the screen's; otherwise it stays where it is.
  void come_to_main_screen();

  // ---- showing
  void order_front();  // shows and raises without taking the keyboard
  void make_key_and_order_front();
  void order_out();  // hides
  bool is_visible() const { return isVisible(); }
  // Closes as the title bar's button does (the close handler runs); answers whether
  // the window closed.
  bool perform_close();

  // ---- full screen: the notification is posted before the change (see above).
  void toggle_full_screen();
  bool is_full_screen() const;

  // Makes the next (or, backwards, the previous) tab stop of the content first
  // responder, wrapping around; with no other tab stop the first responder is cleared
  // (the edit ends).
  void select_next_key_view(bool backwards = false);
  // The views that take Tab, in reading order (line by line from the top, each line left
  // to right; views side by side whose heights differ share a line when each one's middle
  // lies within the other): text fields, and in a dialog (a window with a cancel or
  // default action) or a window whose controls the keyboard walks the controls that
  // accept the keyboard focus too; the home view, when there is one, comes first.
  std::vector<View*> tab_stops() const;
  // Tab walks the window's controls as in a dialog (a panel of controls, the player
  // window), though Escape and Return do nothing there of their own.
  void set_keyboard_walks_controls(bool on) { walks_controls_ = on; }
  // The view that has the keys while no control has them (the player's picture, which
  // takes keys of its own and hands Tab to the window): it comes first in the Tab order,
  // and Escape on a control Tab reached gives the keys back to it.
  void set_home_key_view(View* view) { home_key_view_ = view; }
  View* home_key_view() const { return home_key_view_.get(); }
  // The control Tab brought the focus to (it is first responder and shows the focus); null
  // when the first responder is no such control.
  View* keyboard_focus_view() const { return keyboard_focus_.get(); }
  // Gives a control the focus as Tab does (it shows it); a view that is a tab stop of its
  // own (a text field) becomes first responder.
  void give_keyboard_focus(View* view);

  // ---- the keyboard of a dialog
  // Escape runs the cancel action and Return (or Enter) the default action when no view
  // took the key; the window manager's close (title bar, Alt+F4) runs the cancel action in
  // place of closing, also where the close button is disabled. Either one makes the window
  // a dialog, whose controls Tab walks. Actions run on a later turn of the loop.
  void set_cancel_action(std::function<void()> action) { cancel_action_ = std::move(action); }
  void set_default_action(std::function<void()> action) { default_action_ = std::move(action); }
  bool has_cancel_action() const { return bool(cancel_action_); }
  bool has_default_action() const { return bool(default_action_); }
  // A window without buttons (an information panel): Escape closes it as its title bar's
  // button does. It is a dialog too.
  void set_escape_closes(bool on) { escape_closes_ = on; }
  bool is_dialog() const { return cancel_action_ || default_action_ || escape_closes_; }
  // A key down that no view took: Tab and Shift+Tab move the focus, Escape cancels (or,
  // from a control Tab reached, gives the keys back to the home view), Return and Enter
  // run the default action. Answers whether it was used.
  bool perform_key_equivalent(const KeyEvent& event);

  // ---- key and main (see WindowDelegate)
  bool is_key_window() const { return key_; }
  bool is_main_window() const { return main_; }
  // Floating windows float only while the application is active.
  bool is_floating_now() const;

  // ---- handlers of the owner (the window's delegate)
  void set_delegate(WindowDelegate* delegate) { delegate_ = delegate; }
  WindowDelegate* delegate() const { return delegate_.get(); }
  void set_resize_handler(std::function<void()> handler) { on_resize_ = std::move(handler); }
  void set_close_handler(std::function<void()> handler) { on_close_ = std::move(handler); }

  // ---- for the layer: activation changes as the window system reports them
  static void activation_changed(Window* now_active);
  void application_activation_changed(bool active);

  // ---- sheets
  // Shows `sheet` modal to this window; `done` runs once with the code given to
  // end_sheet(). A window takes one sheet at a time: a second one waits until the
  // first ends. The caller keeps ownership of the sheet.
  void begin_sheet(Window* sheet, std::function<void(int code)> done);
  // Ends the sheet this window is showing (as a sheet of another window) with `code`.
  // Does nothing when it is not an attached sheet.
  void end_sheet(int code);
  Window* attached_sheet() const { return attached_sheet_.get(); }
  Window* sheet_parent() const { return sheet_parent_.get(); }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct PendingSheet {
    WeakRef<Window> sheet;
    std::function<void(int)> done;
  };
  void layout_content();
  void apply_flags();
  Qt::WindowFlags own_flags() const;
  void set_qt_geometry(const QRect& r);
  // Places the frame's corner (the decoration included) there.
  void move_frame_to(QPoint corner);
  // The last place was given to the frame (move_frame_to), not to the content: until the
  // window manager frames the window, Qt's position is then the frame's.
  bool placed_by_frame_ = false;
  bool positioned_ = false;  // the program set where the window stands
  void apply_frame(Rect frame);
  QMargins decoration_margins() const;
  void apply_size_limits();
  void attach_sheet(Window* sheet, std::function<void(int)> done);
  void detach_sheet(int code, bool report);
  double menu_bar_height() const;

  void run_later(const std::function<void()>& action);
  QMargins expected_decoration(const Window* near) const;
  void start_scrolling();
  QScrollArea* scroller_ = nullptr;  // a child widget, while the content scrolls
  Size scrolled_content_size_;
  Size min_layout_{0, 0};

  View* content_ = nullptr;
  WeakRef<View> first_responder_;
  WeakRef<View> keyboard_focus_;
  WeakRef<View> home_key_view_;
  bool walks_controls_ = false;
  std::function<void()> cancel_action_;
  std::function<void()> default_action_;
  bool escape_closes_ = false;
  MenuBar* menu_bar_ = nullptr;
  std::string title_;
  bool panel_ = false;
  bool resizable_ = true;
  bool close_enabled_ = true;
  WindowLevel level_ = WindowLevel::Normal;
  Size min_{0, 0};
  Size max_{0, 0};
  std::function<void()> on_resize_;
  std::function<void()> on_close_;
  WeakRef<Window> attached_sheet_;
  std::function<void(int)> sheet_done_;
  WeakRef<Window> sheet_parent_;
  // The window an ended sheet belonged to: it takes the keyboard back when the window
  // system gives it to the sheet, hidden (ended before the window manager had shown it).
  WeakRef<Window> ended_sheet_parent_;
  // Asks the window system to give this window the keyboard; the last window asked is kept.
  void ask_for_keyboard();
  std::deque<PendingSheet> pending_sheets_;
  std::optional<Rect> requested_frame_;  // until the decoration is known
  // A frame applied at the first expose, applied again while the window manager's margins
  // change in the moments after (Qt may learn them only after the expose); `frame_serial_`
  // counts the program's frame changes, which end that.
  void settle_frame(Rect frame, QMargins used, int delay_index);
  // Full screen or maximized, as the widget or its platform window knows it.
  bool full_screen_or_maximized() const;
  std::uint64_t frame_serial_ = 0;
  WeakRef<WindowDelegate> delegate_;
  // Full screen as the notifications last told it; changes from outside the program are
  // posted when the window's state leaves it.
  void full_screen_state_reported();
  void announce_full_screen_change();
  bool announced_full_screen_ = false;
  bool toggling_full_screen_ = false;  // inside toggle_full_screen()
  bool awaiting_full_screen_ = false;  // the program's own change is not yet confirmed
  std::uint64_t full_screen_serial_ = 0;
  bool key_ = false;
  bool main_ = false;
  bool app_active_ = true;
  friend class detail::AccessibleWindow;
  detail::AccessibleWindow* accessible_ = nullptr;  // Qt's interface of the window, once asked for
};

QWidget* qt_widget(Window& window);
const QWidget* qt_widget(const Window& window);
// The window whose Qt widget is `w`, or null.
Window* as_window(QWidget* w);

}  // namespace pelmo::ui
