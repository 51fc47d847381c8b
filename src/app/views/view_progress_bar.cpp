/*
 * Turns pointer positions into frame requests and draws the fills computed from the stored frame
 * numbers. A press or drag does not move the bar itself: the shown position changes only through
 * the setters.
 */
#include "app/views/view_progress_bar.h"

#include "app/views/progress_bar_geometry.h"

namespace pelmo::app {

ViewProgressBar::ViewProgressBar(ui::Rect frame) : ui::View(frame, /*flipped=*/false) {}

void ViewProgressBar::set_total_frames(std::uint32_t frames) {
  total_frames_ = frames;
  // Pulls the position back when the movie gets shorter: frame 150 with a new total of 100 becomes
  // 99.
  if (frames == 0)
    current_frame_ = 0;
  else if (current_frame_ >= frames)
    current_frame_ = frames - 1;
}

void ViewProgressBar::set_current_frame(std::uint32_t frame) {
  if (total_frames_ == 0)
    current_frame_ = 0;
  else
    current_frame_ = frame < total_frames_ ? frame : total_frames_ - 1;
}

void ViewProgressBar::set_in_point(std::int32_t in_point, std::int32_t out_point) {
  in_point_ = in_point;
  out_point_ = out_point;
  refresh_progress();
}

void ViewProgressBar::clear_view() {
  set_total_frames(0);
  refresh_progress();
}

void ViewProgressBar::draw(ui::DrawContext& dc) {
  dc.fill_rect(bounds(), progress_colors::kBackground);
  for (const ProgressFill& fill :
       progress_bar_fills(bounds().width, total_frames_, current_frame_, in_point_, out_point_))
    dc.fill_rect(fill.rect, fill.color);
}

bool ViewProgressBar::mouse_down(const ui::MouseEvent& event) {
  last_asked_frame_ = -1;
  perform_act(event);
  return true;
}

bool ViewProgressBar::mouse_dragged(const ui::MouseEvent& event) {
  perform_act(event);
  return true;
}

bool ViewProgressBar::mouse_up(const ui::MouseEvent&) {
  // No frame equals -1, so the next press starts with nothing asked.
  last_asked_frame_ = -1;
  return true;
}

void ViewProgressBar::perform_act(const ui::MouseEvent& event) {
  const auto frame = progress_bar_frame_at(event.location.x, bounds().width, total_frames_);
  // With frame 10 shown, a press at 40 asks once, and moving within 40 asks nothing more.
  if (!frame || *frame == current_frame_ || *frame == last_asked_frame_) return;
  if (auto* d = delegateView.get()) {
    last_asked_frame_ = *frame;
    d->viewProgressClicProgress(*frame);
  }
}

}  // namespace pelmo::app
