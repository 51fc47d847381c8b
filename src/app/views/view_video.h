// ViewVideo: the view of the player window the movie is drawn on. It owns the GPU surface
// the video renderer draws into, and it is the window's keyboard and pointer sink: mouse,
// trackpad, key and file-drop events become calls of its delegate (the main window
// controller). It draws nothing itself, keeps no playback state, and decides nothing
// beyond filtering keys and converting pointer positions (flipped: origin top-left).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gl_view.h"
#include "toolkit/control/weak_delegate.h"

namespace pelmo::app {

// The cursor over the picture, as the renderer computes it.
enum VideoCursorIndex : std::uint32_t {
  kVideoCursorArrow = 0,
  kVideoCursorOpenHand = 1,    // Space held: ready to pan
  kVideoCursorClosedHand = 2,  // panning
};

class ViewVideoDelegate : public virtual toolkit::DelegateProtocol {
 public:
  virtual void viewVideoDropFile(const std::vector<std::string>& paths) = 0;
  virtual void viewVideoRightClic(const ui::MouseEvent& event) = 0;
  virtual void viewVideoPressValidKey(const ui::KeyEvent& event) = 0;
  virtual void viewVideoUpValidKey(const ui::KeyEvent& event) = 0;
  virtual void ViewVideo_MousePress(ui::Point point) = 0;
  virtual void ViewVideo_MouseDragged(ui::Point point) = 0;
  virtual void ViewVideo_MouseRelease(ui::Point point) = 0;
  virtual void ViewVideo_MiddleMousePress(ui::Point point) = 0;
  virtual void ViewVideo_MiddleMouseDragged(ui::Point point) = 0;
  virtual void ViewVideo_MiddleMouseRelease(ui::Point point) = 0;
  virtual void viewVideoDoubleClick() = 0;
  virtual void viewVideoTrackpadMove(const ui::ScrollEvent& event) = 0;
  virtual void viewVideoTrackpadZoom(const ui::MagnifyEvent& event) = 0;
  virtual void viewVideoMouseScroll(const ui::ScrollEvent& event) = 0;
};

class ViewVideo : public ui::GlView {
 public:
  explicit ViewVideo(ui::Rect frame);

  void set_delegate_view(ViewVideoDelegate* delegate) { delegateView = delegate; }
  ViewVideoDelegate* delegate_view() const { return delegateView.get(); }

  // A screen reader names the picture that has the keys when no control has them.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::Picture; }
  std::string accessible_name() const override { return "Picture"; }

  // The surface the renderer draws into (the view itself) and the GPU device behind it;
  // no device without OpenGL (nothing can be drawn then).
  ui::GlView* metal_layer() { return this; }
  const std::shared_ptr<GpuDevice>& device() const { return device_; }
  void build_device();

  // The drawable becomes the bounds times the window's backing scale factor (the bounds
  // while the view is in no window). Called after every change of the view's frame.
  void resize_view();

  // Shows the cursor of a VideoCursorIndex when it is not the current one already.
  void set_cursor(std::uint32_t index);
  std::uint32_t current_cursor_index() const { return current_cursor_index_; }
  const std::array<ui::CursorShape, 3>& arr_cursor() const { return arr_cursor_; }

  void become_first_responder() override {}

 protected:
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_dragged(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;
  bool other_mouse_down(const ui::MouseEvent& event) override;
  bool other_mouse_dragged(const ui::MouseEvent& event) override;
  bool other_mouse_up(const ui::MouseEvent& event) override;
  bool right_mouse_down(const ui::MouseEvent& event) override;
  bool scroll_wheel(const ui::ScrollEvent& event) override;
  bool magnify(const ui::MagnifyEvent& event) override;
  bool key_down(const ui::KeyEvent& event) override;
  bool key_up(const ui::KeyEvent& event) override;
  bool perform_file_drop(const ui::FileDrag& drag) override;

 private:
  std::uint32_t current_cursor_index_ = kVideoCursorArrow;
  toolkit::WeakDelegate<ViewVideoDelegate> delegateView;
  std::shared_ptr<GpuDevice> device_;
  std::array<ui::CursorShape, 3> arr_cursor_{ui::CursorShape::Arrow, ui::CursorShape::OpenHand,
                                             ui::CursorShape::ClosedHand};
};

}  // namespace pelmo::app
