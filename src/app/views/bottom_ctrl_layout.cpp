/*
 * Computes the rectangle of each control from the bar's size and the controls' own sizes. Two
 * chains run outwards from the centre line, one to each side, while the information, volume and
 * snapshot controls hang from the edges. The order of the assignments matters, because most
 * rectangles are placed from one filled in just before.
 */
#include "app/views/bottom_ctrl_layout.h"

#include <cmath>

namespace pelmo::app {

namespace {
// Halves away from zero.
double nearest(double v) { return std::round(v); }
}  // namespace

BottomCtrlFrames bottom_ctrl_layout(double W, double H, const BottomCtrlSizes& s) {
  BottomCtrlFrames f;
  const double wp = s.play.width, hp = s.play.height;
  const double y_play = (H - hp) / 2;

  f.info = {W - s.info.width - 5, (H - s.info.height) / 2, s.info.width, s.info.height};
  f.volume = {f.info.x - 40 - s.volume.width, (H - s.volume.height) / 2, s.volume.width,
              s.volume.height};
  f.snapshot = {70, f.info.y, s.snapshot.width, s.snapshot.height};

  // Rounding puts the chain on whole points: with W = 1000 and 32-point buttons, play starts at
  // 503 and reverse play at 466, which leaves 5 points between them.
  f.play = {nearest(W / 2 + 2.5), y_play, wp, hp};
  f.next_frame = {f.play.x + wp + 5, y_play, wp, hp};
  f.end = {f.next_frame.x + wp + 5, y_play, wp, hp};
  const double y_mode = nearest((H - s.play_mode.height) / 2);
  f.play_mode = {f.end.x + wp + 5 + 30, y_mode, s.play_mode.width, s.play_mode.height};
  f.full_screen = {f.play_mode.x + s.play_mode.width + 40, y_mode, s.full_screen.width,
                   s.full_screen.height};

  f.play_reverse = {nearest(W / 2 - 2.5 - wp), y_play, wp, hp};
  f.prev_frame = {f.play_reverse.x - wp - 5, y_play, wp, hp};
  f.start = {f.prev_frame.x - wp - 5, y_play, wp, hp};
  f.time = {f.start.x - 40 - s.time.width, nearest((H - s.time.height) / 2), s.time.width,
            s.time.height};
  // Both in/out buttons take the set-in button's width and the play button's height, so the
  // set-out button needs no size of its own.
  const double w_in = s.set_in.width;
  f.set_out = {f.time.x - w_in - 10, y_play, w_in, hp};
  f.set_in = {f.set_out.x - 2 - w_in, y_play, w_in, hp};
  return f;
}

}  // namespace pelmo::app
