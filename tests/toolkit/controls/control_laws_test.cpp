/*
 * Pins the arithmetic behind three controls to worked numbers, without creating a view: pointer
 * position to slider value and value to fill width, volume to decibels and label, and frames to
 * marker positions and back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "toolkit/controls/in_out_geometry.h"
#include "toolkit/controls/slider_law.h"
#include "toolkit/controls/volume_law.h"

namespace pelmo::toolkit {
namespace {

TEST(SliderLaw, PointerPositionsGiveValuesOnA0To150Slider) {
  struct Case {
    double x;
    std::int64_t value;
  } cases[] = {{5, 0}, {5.5, 0}, {100, 150}, {79.5, 150}, {42.5, 75}, {6.0, 1}, {79.0, 149}};
  // The cases fit a track from 5.5 to 79.5, clamped outside: 6.0 gives 0.5 / 74 * 150 = 1.01, so
  // 1.
  for (const auto& c : cases)
    EXPECT_EQ(slider_law::value_at_fraction(slider_law::fraction_at(c.x), 0, 150), c.value) << c.x;
  EXPECT_EQ(slider_law::value_at_fraction(0.5, -10, 11), 1);  // 0.5 rounds away from zero
}

TEST(SliderLaw, FillFollowsTheValue) {
  EXPECT_EQ(slider_law::fill_width(slider_law::fraction_of(100, 0, 150)), 49);
  EXPECT_EQ(slider_law::fill_width(slider_law::fraction_of(150, 0, 150)), 74);
  // An empty range divides 0 by 0, so callers must expect NaN.
  EXPECT_TRUE(std::isnan(slider_law::fraction_of(3, 3, 3)));
}

TEST(VolumeLaw, GainFollowsTheCubicCurve) {
  EXPECT_FLOAT_EQ(volume_law::gain_db(1.0f), 0.0f);
  // The gain is 60 * log10(volume): 0.75 gives about -7.50 dB.
  EXPECT_NEAR(volume_law::gain_db(0.75f), -7.50, 0.01);
  EXPECT_NEAR(volume_law::gain_db(1.5f), 10.57, 0.01);
  EXPECT_NEAR(volume_law::gain_db(0.5f), -18.06, 0.01);
  EXPECT_NEAR(volume_law::gain_db(0.01f), -120.0, 0.01);
  EXPECT_EQ(volume_law::clamp_volume(2.0f), 1.5f);
  EXPECT_EQ(volume_law::clamp_volume(-1.0f), 0.0f);
  EXPECT_EQ(volume_law::label_text(0.75f, false), "75%");
  EXPECT_EQ(volume_law::label_text(1.5f, false), "150%");
  EXPECT_EQ(volume_law::label_text(0.75f, true), "Mute");
}

TEST(InOutGeometry, MarkersStandAtTheEdgesOfTheirFrames) {
  // Duration 100 in 224 points (200 usable), 12 high.
  EXPECT_DOUBLE_EQ(in_out_geometry::in_marker_x(25, 100, 224, 12), 50);
  // -1 means no marker set, and out stands at the right margin, 12 + 200. Out on frame 49 stands
  // at that frame's end: 12 + 200 * 50 / 100 = 112.
  EXPECT_DOUBLE_EQ(in_out_geometry::out_marker_x(-1, 100, 224), 212);
  EXPECT_DOUBLE_EQ(in_out_geometry::in_marker_x(-1, 100, 224, 12), 0);
  EXPECT_DOUBLE_EQ(in_out_geometry::out_marker_x(49, 100, 224), 112);
  // A one-frame movie: the in marker ends at the left margin, the out marker starts at
  // the right one.
  EXPECT_DOUBLE_EQ(in_out_geometry::in_marker_x(0, 1, 224, 12) + 12, 12);
  EXPECT_DOUBLE_EQ(in_out_geometry::out_marker_x(0, 1, 224), 212);
}

TEST(InOutGeometry, DragPointsAtFramesInsideTheMovie) {
  EXPECT_EQ(in_out_geometry::frame_at(-40, 100, 224), 0);
  EXPECT_EQ(in_out_geometry::frame_at(12, 100, 224), 0);
  EXPECT_EQ(in_out_geometry::frame_at(112, 100, 224), 50);  // 0.5 * 99 = 49.5 -> 50
  EXPECT_EQ(in_out_geometry::frame_at(500, 100, 224), 99);
}

}  // namespace
}  // namespace pelmo::toolkit
