// ViewProgressBar: the timeline strip of the player window. It draws the whole movie as
// a track, the part before the current frame, and the in/out range with its played part;
// a press or a drag on it asks the delegate for the frame under the pointer. It keeps
// only what it draws; the controller sets the values and then asks for a redraw.
#pragma once

#include <cstdint>

#include "platform/ui/view.h"
#include "toolkit/control/weak_delegate.h"

namespace pelmo::app {

class ViewProgressBarDelegate : public virtual toolkit::DelegateProtocol {
 public:
  virtual void viewProgressClicProgress(std::uint32_t frame) = 0;
};

class ViewProgressBar : public ui::View {
 public:
  explicit ViewProgressBar(ui::Rect frame);

  void set_delegate_view(ViewProgressBarDelegate* delegate) { delegateView = delegate; }
  ViewProgressBarDelegate* delegate_view() const { return delegateView.get(); }

  std::uint32_t total_frames() const { return total_frames_; }
  std::uint32_t current_frame() const { return current_frame_; }
  std::int32_t in_point() const { return in_point_; }
  std::int32_t out_point() const { return out_point_; }

  // Keep the current frame inside the movie; neither redraws.
  void set_total_frames(std::uint32_t frames);
  void set_current_frame(std::uint32_t frame);
  // A negative point is not set. Redraws.
  void set_in_point(std::int32_t in_point, std::int32_t out_point);
  bool have_in_or_out_point() const { return in_point_ >= 0 || out_point_ >= 0; }

  void refresh_progress() { set_needs_display(); }
  void resize_view() { refresh_progress(); }
  void clear_view();

 protected:
  void draw(ui::DrawContext& dc) override;
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_dragged(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;

 private:
  void perform_act(const ui::MouseEvent& event);

  std::uint32_t total_frames_ = 0;
  std::uint32_t current_frame_ = 0;
  std::int32_t in_point_ = 0;
  std::int32_t out_point_ = 0;
  // The last frame asked for during the press in progress: a drag over one frame asks
  // once, even before the controller has shown it.
  std::int64_t last_asked_frame_ = -1;
  toolkit::WeakDelegate<ViewProgressBarDelegate> delegateView;
};

}  // namespace pelmo::app
