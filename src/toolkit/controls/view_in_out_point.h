// The thin strip under the timeline that shows the in and out points of the playback
// range as two square pictures, and lets the user drag either to another frame. A drag
// moves nothing by itself: it reports the frame to the delegate, which sets the range
// and hands the points back with set_in_point().
#pragma once

#include <cstdint>

#include "platform/ui/view.h"
#include "toolkit/control/weak_delegate.h"
#include "toolkit/images/view_simple_image.h"

namespace pelmo::toolkit {

class ViewInOutPointDelegate : public virtual DelegateProtocol {
 public:
  virtual void ViewInOutPointDelegate_SetIn(std::int32_t frame) = 0;
  virtual void ViewInOutPointDelegate_SetOut(std::int32_t frame) = 0;
};

class ViewInOutPoint : public ui::View {
 public:
  explicit ViewInOutPoint(ui::Rect frame);

  void set_delegate_view(ViewInOutPointDelegate* d) { delegateView = d; }
  void set_duration_f(std::uint32_t frames);  // then lays the markers out
  // Stores both points and shows or hides the markers; the owner lays out afterwards.
  void set_in_point(std::int32_t in, std::int32_t out);
  void refresh_content();
  bool have_in_or_out_set() const { return in_point >= 0 || out_point >= 0; }
  void resize_view();

  std::int32_t in_point = -1;   // -1: not set
  std::int32_t out_point = -1;  // the last frame of the range; -1: not set
  std::uint32_t duration_f = 0;
  std::uint32_t mouse_drag_mode = 0;  // 0 none, 1 the in marker, 2 the out marker
  WeakDelegate<ViewInOutPointDelegate> delegateView;
  View_SimpleImage* ui_in_point = nullptr;   // "SET_IN_COLOR.png"
  View_SimpleImage* ui_out_point = nullptr;  // "SET_OUT_COLOR.png"

 protected:
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_dragged(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;
};

}  // namespace pelmo::toolkit
