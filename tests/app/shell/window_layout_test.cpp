/*
 * Pins the frames computed for the main window, the meters and mapping panels, and the rule that
 * hides the controls in full screen. The tests pass plain numbers to free functions and compare
 * the results, so no window is opened. Rects read x, y, width, height with y growing upward: the
 * control strips sit at the bottom and the picture starts above them. The meters panel is placed
 * from the main window's frame, so that frame is computed first.
 */
#include <gtest/gtest.h>

#include "app/shell/window_layout.h"

namespace pelmo::app {
namespace {

using ui::Rect;

TEST(WindowLayout, ControlsShownAt800By600) {
  const auto l = compute_main_window_layout(800, 600, true, true, {350, 150});
  // The strips take 5 of margin, 55 of transport and 18 of timeline, 78 in all, which leaves 600 -
  // 78 = 522 for the picture.
  EXPECT_EQ(l.video, (Rect{0, 78, 800, 522}));
  EXPECT_EQ(l.information, (Rect{400, 78, 400, 522}));
  EXPECT_EQ(l.timeline, (Rect{5, 60, 790, 18}));
  EXPECT_EQ(l.transport, (Rect{5, 5, 790, 55}));
  ASSERT_TRUE(l.in_out);
  EXPECT_EQ(*l.in_out, (Rect{5, 53, 790, 12}));
  // Centred within the picture's size, its y of 78 not added: (800 - 350) / 2 = 225 and (522 -
  // 150) / 2 = 186.
  EXPECT_EQ(l.banner_origin, (ui::Point{225, 186}));
  EXPECT_FALSE(compute_main_window_layout(800, 600, true, false, {350, 150}).in_out);
}

TEST(WindowLayout, ControlsHiddenAndNarrowWindows) {
  const auto hidden = compute_main_window_layout(800, 600, false, true, {350, 150});
  EXPECT_EQ(hidden.video, (Rect{0, 0, 800, 600}));
  // The in/out strip was asked for, but hidden controls take it away too.
  EXPECT_FALSE(hidden.in_out);
  EXPECT_EQ(hidden.banner_origin, (ui::Point{225, 225}));
  const auto narrow = compute_main_window_layout(300, 400, true, false, {350, 150});
  EXPECT_EQ(narrow.information, (Rect{0, 78, 300, 322}));
  // (300 - 350) / 2 = -25; (322 - 150) / 2 = 86; halves round away from zero.
  EXPECT_EQ(narrow.banner_origin, (ui::Point{-25, 86}));
  // -24.5 becomes -25 and, below, -23.5 becomes -24; truncation would give -24 and -23.
  EXPECT_EQ(compute_main_window_layout(301, 400, true, false, {350, 150}).banner_origin.x, -25);
  EXPECT_EQ(compute_main_window_layout(303, 400, true, false, {350, 150}).banner_origin.x, -24);
}

TEST(WindowLayout, FirstPlacementOnTheScreen) {
  const Rect w = initial_main_window_frame({0, 0, 1024, 768});
  EXPECT_EQ(w, (Rect{0, 24, 1024, 720}));
  // x is the smaller of the window's right edge and the screen's right edge less 212: min(1024,
  // 812) here, min(1600, 1708) on the larger screen below.
  EXPECT_EQ(initial_meters_panel_frame({0, 0, 1024, 768}, w), (Rect{812, 24, 144, 500}));
  const Rect big = initial_main_window_frame({0, 0, 1920, 1080});
  EXPECT_EQ(big, (Rect{320, 180, 1280, 720}));
  EXPECT_EQ(initial_meters_panel_frame({0, 0, 1920, 1080}, big).x, 1600);
  EXPECT_EQ(initial_main_window_frame({}), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(initial_meters_panel_frame({}, Rect{}).x, -212);
}

// A second monitor (1366 x 768 right of a 1920 x 1080 primary, its top edges level): the
// window and the meters panel stay on it, the panel inside its right edge.
TEST(WindowLayout, FirstPlacementOnASecondMonitor) {
  const Rect second{1920, 312, 1366, 768};
  const Rect w = initial_main_window_frame(second);
  EXPECT_EQ(w, (Rect{1920 + 43, 312 + 24, 1280, 720}));
  // The window ends at 1920 + 43 + 1280 = 3243, past the limit of 3074, so the limit wins.
  EXPECT_EQ(initial_meters_panel_frame(second, w), (Rect{1920 + 1366 - 212, 312 + 24, 144, 500}));
  EXPECT_EQ(initial_mapping_panel_content_frame(second, {600, 300}), (Rect{1920 + 383, 312 + 234, 600, 300}));
}

// The mapping panel starts centred on the screen, no larger than it.
TEST(WindowLayout, MappingPanelFirstPlacement) {
  EXPECT_EQ(initial_mapping_panel_content_frame({0, 0, 1024, 768}, {600, 300}), (Rect{212, 234, 600, 300}));
  EXPECT_EQ(initial_mapping_panel_content_frame({0, 0, 500, 240}, {600, 300}), (Rect{0, 0, 500, 240}));
  EXPECT_EQ(initial_mapping_panel_content_frame({}, {600, 300}), (Rect{0, 0, 0, 0}));
}

TEST(WindowLayout, FullScreenHidesAndShowsTheControls) {
  struct Case {
    bool pref, full, shown, hidden_for_fs;
    bool want_shown, want_hidden_for_fs, want_layout;
  };
  // The mark hidden_for_fs tells controls hidden by full screen from those hidden by the user;
  // only the former come back on leaving.
  const Case cases[] = {
      {true, true, true, false, false, true, true},     // entering hides
      {true, false, false, true, true, false, true},    // leaving shows again
      {true, false, false, false, false, false, false},  // hidden by the user: stays hidden
      {true, true, false, false, false, false, false},   // already hidden in full screen
      {false, true, true, false, true, false, false},    // preference off: untouched
      {false, false, false, true, false, true, false},
  };
  for (const auto& c : cases) {
    const auto r = full_screen_controls_rule(c.pref, c.full, c.shown, c.hidden_for_fs);
    EXPECT_EQ(r.controls_display, c.want_shown);
    EXPECT_EQ(r.hidden_for_full_screen, c.want_hidden_for_fs);
    EXPECT_EQ(r.needs_layout, c.want_layout);
  }
}

}  // namespace
}  // namespace pelmo::app
