// One 16 ms tick for every view whose layers are animating, as one display link drives all
// of a screen's animations. The event loop's cost per tick is that of one timer however
// many views animate: a timer for each view made every tick cost in proportion to the
// number of timers, and a few thousand views animating at once froze the loop.
#pragma once

namespace pelmo::ui {

class View;

namespace detail {

// Main thread only. A view is ticked until View::animation_frame() answers false, or until
// it is removed (a view leaving calls remove()).
class AnimationTicker {
 public:
  static void add(View* view);
  static void remove(View* view);
  static bool contains(const View* view);
};

}  // namespace detail
}  // namespace pelmo::ui
