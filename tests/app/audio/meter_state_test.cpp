// The meters' level law, held peaks and clip lamp state, and the geometry of their drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/audio/audio_channel_names.h"
#include "app/audio/audio_meters_geometry.h"
#include "app/audio/panel_audio_meter_track_descriptor.h"

namespace pelmo::app {
namespace {

// The level is 1 + 20 * log10(|x|) / 48, kept within 0 and 1. For 0.1 that is 1 - 20 / 48 =
// 0.58333.
TEST(MeterLevel, FollowsTheDecibelScaleFromMinus48To0) {
  struct Case {
    float x;
    float level;
  };
  // 0.00390625 is 1/256, or -48.2 dB, just under the scale, so it gives 0. The sign is ignored and
  // -2 is cut to 1. NaN must give 0, or it would spread into the drawing.
  const Case cases[] = {{1.0f, 1.0f},   {0.5f, 0.8746f}, {0.00390625f, 0.0f}, {0.0f, 0.0f},
                        {-2.0f, 1.0f},  {-0.5f, 0.8746f}, {NAN, 0.0f}, {0.1f, 0.58333f}};
  for (const Case& c : cases)
    EXPECT_NEAR(PanelAudioMeterTrackDescriptor::peak_lin_to_log(c.x), c.level, 5e-5) << "x = " << c.x;
}

TEST(MeterLevel, HoldsAFullScalePeakFor51UpdatesThenFalls) {
  PanelAudioMeterTrackDescriptor d;
  d.set_new_peak_lin(1.0f);
  EXPECT_TRUE(d.need_red_clip());
  // Lower peaks do not disturb the hold, they only count towards its end; tick 51 is the last one
  // that keeps it.
  for (int tick = 1; tick <= 51; ++tick) {
    d.set_new_peak_lin(0.0f);
    ASSERT_FLOAT_EQ(d.persistent_peak_log, 1.0f) << "tick " << tick;
    ASSERT_TRUE(d.need_red_clip()) << "tick " << tick;
  }
  d.set_new_peak_lin(0.1f);  // the 52nd update
  // The held value falls to the current level, not to zero, and the count starts again from there.
  EXPECT_FLOAT_EQ(d.persistent_peak_log, d.instant_peak_log);
  EXPECT_NEAR(d.persistent_peak_log, 0.58333f, 1e-4);  // -20 dB
  EXPECT_EQ(d.persistent_peak_duration, 0u);
  EXPECT_FALSE(d.need_red_clip());
}

TEST(MeterLevel, AHigherPeakReplacesTheHeldOneAtOnce) {
  PanelAudioMeterTrackDescriptor d;
  d.set_new_peak_lin(0.25f);
  d.set_new_peak_lin(0.1f);
  // The lower peak left 0.25 held and counted one update. The higher one then takes over without
  // waiting for the hold to end, and resets the count.
  EXPECT_EQ(d.persistent_peak_duration, 1u);
  d.set_new_peak_lin(0.5f);
  EXPECT_FLOAT_EQ(d.persistent_peak_log, d.instant_peak_log);
  EXPECT_EQ(d.persistent_peak_duration, 0u);
}

TEST(MeterLevel, MutedAndDisabledMetersAreSilentButOnlyMutedOnesHoldAPeak) {
  PanelAudioMeterTrackDescriptor d;
  d.set_new_peak_lin(1.0f);
  d.is_muted = true;
  EXPECT_TRUE(d.is_silent_track());
  EXPECT_TRUE(d.need_persistent_peak());
  EXPECT_FALSE(d.need_red_clip());  // a muted channel's lamp stays out
  d.is_muted = false;
  // Disabling hides the held peak but does not erase it, as the description still shows 1.00;
  // clear_peak is what sets it to zero.
  d.is_enabled = false;
  EXPECT_TRUE(d.is_silent_track());
  EXPECT_FALSE(d.need_persistent_peak());
  EXPECT_EQ(d.description(),
            "AudioMeterTrackDescription : Enabled : 0 ; Muted : 0 ; Instant Peak : 1.00, Pers Peak : 1.00, Pers Peak "
            "Dur : 0");
  d.clear_peak();
  EXPECT_EQ(d.persistent_peak_log, 0.0f);
}

TEST(ChannelNames, PerLayoutInEachPanel) {
  EXPECT_EQ(mapping_channel_names(AUDIO_LAYOUT_DUAL_STEREO), (std::vector<std::string>{"L", "R", "L", "R"}));
  EXPECT_EQ(meter_channel_names(AUDIO_LAYOUT_DUAL_STEREO), (std::vector<std::string>{"L1", "R1", "L2", "R2"}));
  EXPECT_EQ(mapping_channel_names(AUDIO_LAYOUT_5_1),
            (std::vector<std::string>{"L", "R", "C", "Lfe", "Ls", "Rs"}));
  // The meters name an unknown layout such as 9 as if it were 7.1, while the mapping panel gives
  // an unknown layout no names at all.
  EXPECT_EQ(meter_channel_names(9), meter_channel_names(AUDIO_LAYOUT_7_1));
  EXPECT_TRUE(mapping_channel_names(5).empty());
  EXPECT_EQ(two_digit_number(1), "01");
  EXPECT_EQ(two_digit_number(10), "10");
  EXPECT_EQ(two_digit_number(123), "123");
}

// Pixel rectangle (from the top-left) of the quad starting at vertex `first`.
struct PixelRect {
  double x0, y0, w, h;
};
// Undoes the clip space mapping, where x runs from -1 to 1 and y from 1 at the top down to -1. The
// quad's first vertex is its bottom right corner and its third the top left, so those two give the
// whole rectangle; a new vertex order would break this.
PixelRect quad_pixels(const AudioMetersGeometry& g, uint32_t first) {
  const MeterVertex& right_bottom = g.vertices[first];
  const MeterVertex& left_top = g.vertices[first + 2];
  const double sx = g.pixel_size[0], sy = g.pixel_size[1];
  return {(left_top.x + 1) / sx, (1 - left_top.y) / sy, (right_bottom.x - left_top.x) / sx,
          (left_top.y - right_bottom.y) / sy};
}

void expect_rect(const PixelRect& r, double x0, double y0, double w, double h, const char* what) {
  EXPECT_NEAR(r.x0, x0, 1e-3) << what;
  EXPECT_NEAR(r.y0, y0, 1e-3) << what;
  EXPECT_NEAR(r.w, w, 1e-3) << what;
  EXPECT_NEAR(r.h, h, 1e-3) << what;
}

TEST(MetersGeometry, TwoMetersOnAn84By387Surface) {
  const AudioMetersGeometry g = audio_meters_geometry(84, 387);
  EXPECT_FLOAT_EQ(g.pixel_size[0], 2.0f / 84);
  EXPECT_FLOAT_EQ(g.pixel_size[1], 2.0f / 387);
  EXPECT_EQ(sizeof(g.vertices), 6528u);
  // A meter takes 34 pixels: meter 1 starts at 15 + 34 = 49, the right scale at 2 * 34 + 5 = 73,
  // and the space after meter 0 at 15 + 20 = 35.
  EXPECT_EQ(audio_meters_right_scale_x(2), 73);
  EXPECT_EQ(audio_meters_meter_x(1), 49);
  EXPECT_EQ(audio_meters_inter_marks_x(0), 35);

  // Every quad: two triangles, v = 0 on top.
  const MeterVertex* q = &g.vertices[0];
  EXPECT_EQ(q[0].u, 1);
  EXPECT_EQ(q[0].v, 1);
  EXPECT_EQ(q[1].u, 0);
  EXPECT_EQ(q[2].v, 0);
  EXPECT_EQ(q[3].x, q[0].x);
  EXPECT_EQ(q[4].y, q[2].y);
  EXPECT_EQ(q[5].u, 1);
  EXPECT_EQ(q[5].v, 0);
  EXPECT_FLOAT_EQ(q[2].x, -1.0f);
  EXPECT_FLOAT_EQ(q[2].y, 1.0f);

  expect_rect(quad_pixels(g, kMeterBarFirst), 0, 0, 20, 387, "bar");
  expect_rect(quad_pixels(g, kPeakLineFirst), 0, 386, 20, 1, "held-peak line");
  // Left scale: major at 0 dB, minors at one and two thirds towards -3 dB, ... major at -48.
  expect_rect(quad_pixels(g, kLeftScaleFirst), 0, 1, 10, 2, "0 dB");
  // Marks are 2 high, so their tops range over 385 pixels from row 1. The step to -3 dB is 3 / 48
  // = 0.0625 of that, and a third of it puts the first minor at about row 9.02.
  expect_rect(quad_pixels(g, kLeftScaleFirst + 6), 4, 1 + 385 * 0.0625 / 3, 6, 2, "first minor");
  // Each major mark and its two minors take three quads, 18 vertices, so this is the sixth major
  // mark.
  expect_rect(quad_pixels(g, kLeftScaleFirst + 5 * 18), 0, 1 + 385 * 0.5, 10, 2, "-24 dB");
  // Quad 27 is the last: nine steps of three marks, then the closing major one. Its top is given
  // as 385.
  expect_rect(quad_pixels(g, kLeftScaleFirst + 27 * 6), 0, 385, 10, 2, "-48 dB");
  expect_rect(quad_pixels(g, kInterMarksFirst + 9 * 6), 4, 385, 6, 2, "last mark between meters");
  // Right scale: minors at x 0, next to the meter on its left.
  expect_rect(quad_pixels(g, kRightScaleFirst + 6), 0, 1 + 385 * 0.0625 / 3, 6, 2, "right minor");
  expect_rect(quad_pixels(g, kRightScaleFirst + 27 * 6), 0, 385, 10, 2, "right -48 dB");
}

TEST(MetersGeometry, DependsOnlyOnTheDrawableSize) {
  const AudioMetersGeometry a = audio_meters_geometry(84, 387);
  const AudioMetersGeometry b = audio_meters_geometry(84, 387);
  // Compares bytes, so equal sizes must give exactly the same vertices, not just close ones.
  EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), sizeof a.vertices), 0);
  const AudioMetersGeometry c = audio_meters_geometry(84, 200);
  // The line keeps its height of one pixel on any surface, so at 200 rows it starts at 199.
  expect_rect(quad_pixels(c, kPeakLineFirst), 0, 199, 20, 1, "line on a shorter surface");
}

}  // namespace
}  // namespace pelmo::app
