// The program's view over QWidget. Its frame is kept as doubles in its superview's
// coordinates: origin top-left when the superview is flipped, bottom-left with y up
// otherwise, so subviews of a non-flipped view keep their distance from its bottom edge
// when its height changes. Window coordinates have their origin at the bottom-left of
// the window's content, y up. Subviews draw in the order they were added, over the
// view's own layer tree, clipped to the view.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/accessibility.h"
#include "platform/ui/draw_context.h"
#include "platform/ui/events.h"
#include "platform/ui/geometry.h"
#include "platform/ui/weak_ref.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace pelmo::ui {

class Layer;
class View;
class Window;

enum class CursorShape { Arrow, PointingHand, OpenHand, ClosedHand };

namespace detail {
class AccessibleView;
// The Qt widget part of a view; lets the layer find the view of a widget.
class ViewWidget : public QWidget {
 public:
  View* owner_view() const { return owner_view_; }

 protected:
  ViewWidget() = default;
  View* owner_view_ = nullptr;
};
}  // namespace detail

// The widget is a non-public base: callers cannot move, show or hide it behind the
// layer's back. Subclasses inside the layer use it; the layer reaches it through
// qt_widget().
class View : protected detail::ViewWidget, public virtual WeakTarget, public Accessible {
 public:
  explicit View(Rect frame = {}, bool flipped = false);
  ~View() override;

  // ---- geometry
  Rect frame() const { return frame_; }
  void set_frame(Rect frame);
  Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }
  bool is_flipped() const { return flipped_; }
  void set_flipped(bool flipped);

  // Takes ownership; the subview draws above the ones added before.
  void add_subview(View* subview);
  // Detaches the view and destroys it on a later turn of the loop.
  void remove_from_superview();
  View* superview() const;
  std::vector<View*> subviews() const;

  Point convert_to_window(Point p) const;
  Point convert_from_window(Point p) const;
  Rect convert_rect_to_window(Rect r) const;  // the window rectangle covering r
  Window* host_window() const;

  // ---- appearance
  // Asks for draw() to run again on a later turn of the loop.
  void set_needs_display();
  // Device pixels per point of the screen the view is on (2 on a high-density screen).
  double backing_scale_factor() const;
  void set_hidden(bool hidden);
  bool is_hidden() const { return hidden_; }
  // Alpha of the view and its subviews. Setting it stops a running fade there.
  double alpha() const { return alpha_; }
  void set_alpha(double alpha);
  // Animates the alpha to `target`; `done` runs once when the fade ends, with false
  // when it was stopped early (a new fade or set_alpha()).
  void fade_alpha(double target, double seconds, std::function<void(bool finished)> done = {});
  bool is_fading() const;
  // Transparent to the user: its alpha is 0 or fading to 0, or a superview's is.
  bool is_transparent() const;

  // The view's layer tree, created on first use, its root as large as the bounds.
  Layer& layer();
  bool has_layer() const { return root_layer_ != nullptr; }
  void layer_tree_changed();  // called by the layers
  // One frame of the layers' animations (the ticker calls it): asks for a redraw and
  // answers whether an animation still runs.
  bool animation_frame();

  // ---- input
  // Enter and exit, and moves without a button, reach the view only while asked for.
  // A view tracking moves hears them over its whole area, its subviews included.
  void set_tracks_enter_exit(bool on) { tracks_enter_exit_ = on; }
  void set_tracks_moves(bool on);
  // A view that lets the pointer through: presses, moves and the wheel over it and its
  // subviews go to what lies under it, as if it were not there. It still draws.
  void set_ignores_pointer(bool on);
  bool ignores_pointer() const;
  void set_cursor_shape(CursorShape shape);
  void set_platform_tooltip(const std::string& text);
  std::string platform_tooltip() const;
  // Views that take keys (and text fields) accept being the window's first responder.
  virtual bool accepts_first_responder() const { return accepts_first_responder_; }
  void set_accepts_first_responder(bool on);
  // Called by the window when it stops being first responder (text fields end their
  // edit here); false keeps the responder.
  virtual bool resign_first_responder() { return true; }
  virtual void become_first_responder() {}
  // True while a text edit runs in the view (a click elsewhere ends it).
  virtual bool is_editing_text() const { return false; }
  // Tab and Shift+Tab move between the views of a window that answer true here
  // (editable text fields), ordered top to bottom, then left to right.
  virtual bool is_tab_stop() const { return false; }
  // A control that Tab reaches in a dialog (a button, a checkbox) though it takes no click
  // focus: it then takes the keys and shows the focus.
  virtual bool accepts_keyboard_focus() const { return false; }
  // Drags carrying file URLs reach the drag handlers while this is on; others never do.
  void set_accepts_file_drops(bool on);

  // ---- accessibility (accessibility.h)
  // Tells a screen reader listening that the view's name, value or state changed.
  void accessible_changed(AccessibleChange change);
  // The platform tooltip, by default.
  std::string accessible_description() const override { return platform_tooltip(); }

 protected:
  // Event handlers: return true when handled; an unhandled event goes to the superview.
  virtual bool mouse_down(const MouseEvent&) { return false; }
  virtual bool mouse_dragged(const MouseEvent&) { return false; }
  virtual bool mouse_up(const MouseEvent&) { return false; }
  virtual bool right_mouse_down(const MouseEvent&) { return false; }
  virtual bool right_mouse_up(const MouseEvent&) { return false; }
  virtual bool other_mouse_down(const MouseEvent&) { return false; }
  virtual bool other_mouse_dragged(const MouseEvent&) { return false; }
  virtual bool other_mouse_up(const MouseEvent&) { return false; }
  virtual bool mouse_moved(const MouseEvent&) { return false; }
  virtual void mouse_entered(const MouseEvent&) {}
  virtual void mouse_exited(const MouseEvent&) {}
  virtual bool scroll_wheel(const ScrollEvent&) { return false; }
  virtual bool magnify(const MagnifyEvent&) { return false; }
  // Every key but the modifier keys themselves reaches the window's first responder,
  // then its superviews until one answers true.
  virtual bool key_down(const KeyEvent&) { return false; }
  virtual bool key_up(const KeyEvent&) { return false; }
  // A file drag: it entered, moved over, or left the view; a drop answers whether it
  // was taken.
  virtual void drag_entered(const FileDrag&) {}
  virtual void drag_updated(const FileDrag&) {}
  virtual void drag_exited() {}
  virtual bool perform_file_drop(const FileDrag&) { return false; }
  // Draws over the layer tree and under the subviews, in the view's coordinates.
  virtual void draw(DrawContext&) {}

  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend QWidget* qt_widget(View& view);
  friend const QWidget* qt_widget(const View& view);
  friend class detail::AccessibleView;
  enum class MouseKind { Down, Dragged, Up, Moved };
  void place();
  void place_subviews();
  double top_of_child(const Rect& child) const;
  Point local_from_qt(QPointF p) const;
  QPointF origin_in_root(const QWidget** root) const;
  bool dispatch_mouse(MouseKind kind, MouseEvent ev);
  bool handle_drag(QEvent* e);
  void stop_fade(bool finished);
  void apply_alpha(double alpha);
  // The alpha the view shows or fades to; a screen reader hears when it leaves or reaches 0.
  void set_alpha_target(double target);
  void pass_key_home(const KeyEvent& ev, bool down);

  Rect frame_;
  bool flipped_ = false;
  bool hidden_ = false;
  double alpha_ = 1;
  double alpha_target_ = 1;
  QGraphicsOpacityEffect* opacity_effect_ = nullptr;
  QVariantAnimation* fade_ = nullptr;
  std::function<void(bool)> fade_done_;
  std::shared_ptr<Layer> root_layer_;
  bool tracks_enter_exit_ = false;
  bool tracks_moves_ = false;
  bool accepts_first_responder_ = false;
  int press_click_count_ = 1;
  Qt::MouseButton pressed_button_ = Qt::NoButton;
  detail::AccessibleView* accessible_ = nullptr;  // Qt's interface of the view, once asked for
  std::vector<std::uint16_t> keys_passed_home_;   // on the home key view: pressed keys it was given
};

// The view whose Qt widget is `w`, or null.
View* as_view(QWidget* w);
const View* as_view(const QWidget* w);
// The Qt widget of a view: for the window-system layer (and its tests) only.
QWidget* qt_widget(View& view);
const QWidget* qt_widget(const View& view);

}  // namespace pelmo::ui
