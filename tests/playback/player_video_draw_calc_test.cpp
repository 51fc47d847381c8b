/*
 * Checks the geometry and colours behind the video view. A canvas holds the picture and view
 * sizes, zoom and pan; pointer, key and menu calls change them, and gpu_canvas_calc_ndc_quad turns
 * them into the picture's edges, from -1 to 1 across the view with y up. PlayerVideoDrawCalcC adds
 * the movie's tiles and crop box to that canvas: its parameters are set first, then
 * video_draw_calc_build_vertices writes one vertex list and the range of each draw item in it.
 */
#include "playback/player_video_draw_calc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "playback/player_layout.h"

namespace {

// A canvas showing a w x h picture in a vw x vh view, fitting.
BaseGpu2dCanvas canvas(double w, double h, double vw, double vh) {
  BaseGpu2dCanvas c;
  c.draw_size = {w, h};
  c.view_size = {vw, vh};
  return c;
}

// The quad's order is left, right, top, bottom, and top is the larger of the last two because y
// points up.
void expect_quad(BaseGpu2dCanvas& c, float l, float r, float t, float b) {
  float q[4];
  gpu_canvas_calc_ndc_quad(&c, q);
  EXPECT_NEAR(q[0], l, 1e-6);
  EXPECT_NEAR(q[1], r, 1e-6);
  EXPECT_NEAR(q[2], t, 1e-6);
  EXPECT_NEAR(q[3], b, 1e-6);
}

TEST(ViewGeometry, FitWiderPicture) {
  auto c = canvas(1920, 1080, 1000, 1000);
  // The width fills the view; the height is 1000 x 1080 / 1920 = 562.5 points of 1000, hence
  // 0.5625 either side of the centre.
  expect_quad(c, -1, 1, 0.5625f, -0.5625f);
}

TEST(ViewGeometry, FitNarrowerPictureStopsOnePointBelowTheTop) {
  auto c = canvas(1080, 1920, 1000, 500);
  // The width comes from two points less than the view's height: 498 x 1080 / 1920 = 280.125 of
  // 1000 points. The top is 1 - 2 / 500 = 0.996, as one point is 2 / 500 here.
  expect_quad(c, -0.280125f, 0.280125f, 0.996f, -1);
}

TEST(ViewGeometry, FitSameAspectFillsTheView) {
  auto c = canvas(1920, 1080, 960, 540);
  expect_quad(c, -1, 1, 1, -1);
}

TEST(ViewGeometry, ZoomInAtCentreFromFit) {
  auto c = canvas(1920, 1080, 960, 540);
  gpu_canvas_zoom_in_at_point(&c, {480, 270});
  EXPECT_FALSE(c.is_zoom_fit);
  // Leaving fit mode starts from the scale on screen, 960 / 1920 = 0.5, and one step doubles it.
  // Zooming about the centre needs no pan.
  EXPECT_DOUBLE_EQ(c.zoom, 1.0);
  EXPECT_DOUBLE_EQ(c.pan.x, 0);
  EXPECT_DOUBLE_EQ(c.pan.y, 0);
  gpu_canvas_zoom_out_at_point(&c, {480, 270});
  EXPECT_DOUBLE_EQ(c.zoom, 0.5);
}

TEST(ViewGeometry, ZoomKeepsThePixelUnderThePointer) {
  auto c = canvas(1920, 1080, 960, 540);
  gpu_canvas_zoom_in_at_point(&c, {100, 50});  // picture pixel (200, 100) at scale 0.5
  float q[4];
  gpu_canvas_calc_ndc_quad(&c, q);
  // Picture pixel under the view point (100, 50) after the zoom to 1.0.
  const double px = (100.0 / 960 - (q[0] + 1) / 2) * 960 / c.zoom;
  // View y points down and the quad's y points up, so the share of the picture hidden above the
  // view is added: 50 points hidden and 50 down to the pointer make pixel 100 at zoom 1.
  const double py = (50.0 / 540 + (q[2] - 1) / 2) * 540 / c.zoom;
  EXPECT_NEAR(px, 200, 1e-3);
  EXPECT_NEAR(py, 100, 1e-3);
}

TEST(ViewGeometry, DragsAreClampedToTheViewEdges) {
  // A picture larger than the view: its left edge stops at the view's left edge.
  auto big = canvas(1920, 1080, 960, 540);
  gpu_canvas_set_zoom_from_menu_val(&big, 4);  // zoom 1
  big.is_panning = true;
  gpu_canvas_pan_with_mouse(&big, {100000, 0});
  float q[4];
  gpu_canvas_calc_ndc_quad(&big, q);
  EXPECT_FLOAT_EQ(q[0], -1);
  // At zoom 1 the picture is 1920 points wide, twice the view, so it spans 4 units: from -1 to 3.
  EXPECT_FLOAT_EQ(q[1], 3);
  // Half of the excess width: (1920 - 960) / 2 = 480.
  EXPECT_DOUBLE_EQ(big.pan.x, 480);  // the clamp is stored

  // A picture smaller than the view: its right edge stops at the view's right edge.
  auto small = canvas(1920, 1080, 960, 540);
  gpu_canvas_set_zoom_from_menu_val(&small, 2);  // zoom 0.25: 480 x 270 points
  gpu_canvas_pan_with_trackpad(&small, 100000, -100000);
  gpu_canvas_calc_ndc_quad(&small, q);
  EXPECT_FLOAT_EQ(q[1], 1);
  EXPECT_FLOAT_EQ(q[0], 0);
  EXPECT_FLOAT_EQ(q[2], 1);  // dragged up: its top edge stops at the view's top
  // Half of the free width: (960 - 480) / 2 = 240.
  EXPECT_DOUBLE_EQ(small.pan.x, 240);
}

TEST(ViewGeometry, PansChangeNothingWhileFitting) {
  auto c = canvas(1920, 1080, 960, 540);
  EXPECT_FALSE(gpu_canvas_mouse_press(&c, {10, 10}));
  gpu_canvas_middle_mouse_press(&c, {10, 10});
  // The middle button shows the panning cursor even while fitting, although the pan itself stays
  // 0.
  EXPECT_EQ(gpu_canvas_cursor_index(&c), 2u);
  gpu_canvas_middle_mouse_dragged(&c, {300, 200});
  gpu_canvas_pan_with_trackpad(&c, 50, 50);
  EXPECT_DOUBLE_EQ(c.pan.x, 0);
  EXPECT_DOUBLE_EQ(c.pan.y, 0);
  // 300 from the drag plus 50 from the trackpad.
  EXPECT_DOUBLE_EQ(c.last_point.x, 350);  // the pointer is still followed
}

TEST(ViewGeometry, SpaceDragPansAndSetsTheCursor) {
  auto c = canvas(1920, 1080, 960, 540);
  gpu_canvas_set_zoom_from_menu_val(&c, 4);
  // Cursor 0 is the idle one, 1 means space is held, 2 means a pan is going on.
  EXPECT_EQ(gpu_canvas_cursor_index(&c), 0u);
  EXPECT_TRUE(gpu_canvas_space_press(&c, 10.0));
  EXPECT_FALSE(gpu_canvas_space_press(&c, 10.1));  // key repeat
  EXPECT_EQ(gpu_canvas_cursor_index(&c), 1u);
  EXPECT_TRUE(gpu_canvas_mouse_press(&c, {100, 100}));
  EXPECT_EQ(gpu_canvas_cursor_index(&c), 2u);
  gpu_canvas_pan_with_mouse(&c, {110, 130});
  EXPECT_DOUBLE_EQ(c.pan.x, 10);
  EXPECT_DOUBLE_EQ(c.pan.y, -30);  // pointer y down, pan y up
  c.is_panning = false;
  // Starts as true so that the check below proves the release wrote false.
  bool play = true;
  EXPECT_TRUE(gpu_canvas_space_release(&c, &play, 11.0));
  EXPECT_FALSE(play);  // held a second: no play/pause
}

TEST(ViewGeometry, SpaceTapAsksForPlayPause) {
  BaseGpu2dCanvas c;
  bool play = false;
  // A release with no press before it is not taken.
  EXPECT_FALSE(gpu_canvas_space_release(&c, &play, 1.0));
  gpu_canvas_space_press(&c, 5.0);
  EXPECT_TRUE(gpu_canvas_space_release(&c, &play, 5.1));
  EXPECT_TRUE(play);
}

TEST(ViewGeometry, MenuStateAfterScrolls) {
  auto c = canvas(1920, 1080, 960, 540);
  EXPECT_EQ(gpu_canvas_get_zoom_mode_for_menu(&c), 0);
  gpu_canvas_set_zoom_from_menu_val(&c, 3);
  EXPECT_DOUBLE_EQ(c.zoom, 0.5);
  EXPECT_EQ(gpu_canvas_get_zoom_mode_for_menu(&c), 3);
  // A copy, so that both scrolls below start from zoom 0.5. The step is added to the zoom: 0.6
  // matches no menu entry, while 1.0 is entry 4.
  auto d = c;
  gpu_canvas_zoom_scroll_at_point(&c, {17, 300}, 0.1);
  EXPECT_EQ(gpu_canvas_get_zoom_mode_for_menu(&c), -1);
  gpu_canvas_zoom_scroll_at_point(&d, {17, 300}, 0.5);
  EXPECT_EQ(gpu_canvas_get_zoom_mode_for_menu(&d), 4);
  // Past the last of the seven entries, 0 to 6: the zoom is still 1.0 and the canvas does not go
  // back to fitting.
  gpu_canvas_set_zoom_from_menu_val(&d, 9);
  EXPECT_DOUBLE_EQ(d.zoom, 1.0);
  EXPECT_FALSE(d.is_zoom_fit);
  gpu_canvas_set_zoom_from_menu_val(&d, 0);
  EXPECT_TRUE(d.is_zoom_fit);
  EXPECT_EQ(gpu_canvas_menu_zoom_strings().size(), 7u);
  EXPECT_EQ(gpu_canvas_menu_zoom_strings()[1], "12.5 %");
}

TEST(ViewGeometry, ZeroViewOrZeroZoomLeavesTheGeometryUnchanged) {
  auto c = canvas(1920, 1080, 0, 0);
  gpu_canvas_set_zoom_from_menu_val(&c, 4);
  c.pan = {5, 6};
  // With no view size there is no point to zoom about, so neither call may touch the zoom or the
  // pan.
  gpu_canvas_zoom_in_at_point(&c, {0, 0});
  gpu_canvas_zoom_scroll_at_point(&c, {0, 0}, 1);
  float q[4];
  gpu_canvas_calc_ndc_quad(&c, q);
  EXPECT_DOUBLE_EQ(c.zoom, 1.0);
  EXPECT_DOUBLE_EQ(c.pan.x, 5);
  EXPECT_DOUBLE_EQ(c.pan.y, 6);
  for (float v : q) EXPECT_TRUE(std::isfinite(v));

  // A scroll step that would reach exactly 0, and halving down to nothing.
  auto d = canvas(1920, 1080, 960, 540);
  gpu_canvas_set_zoom_from_menu_val(&d, 3);
  gpu_canvas_zoom_scroll_at_point(&d, {480, 270}, -0.5);
  EXPECT_DOUBLE_EQ(d.zoom, 0.5);
  // Halving 0.5 reaches 0 in a double after fewer than 1100 steps, so 2000 show that the zoom is
  // stopped before that.
  for (int i = 0; i < 2000; ++i) gpu_canvas_zoom_out_at_point(&d, {480, 270});
  EXPECT_GT(d.zoom, 0);
  gpu_canvas_zoom_in_at_point(&d, {480, 270});
  gpu_canvas_calc_ndc_quad(&d, q);
  EXPECT_TRUE(std::isfinite(d.pan.x) && std::isfinite(d.pan.y));
  for (float v : q) EXPECT_TRUE(std::isfinite(v));

  // Then a real size again: zooming works from where it was left.
  d.view_size = {0, 540};
  // One zero side is enough to leave the zoom as it is.
  const double before = d.zoom;
  gpu_canvas_zoom_in_at_point(&d, {1, 1});
  EXPECT_DOUBLE_EQ(d.zoom, before);
}

// The codec is the same whatever the descriptor, so the tests vary only the size and the
// descriptor.
RendererVideoParams params(uint32_t w, uint32_t h, uint32_t descriptor) {
  RendererVideoParams p;
  p.width = w;
  p.height = h;
  p.hap_descriptor = descriptor;
  p.codec = 0x48617031;
  return p;
}

TEST(ViewGeometry, DrawListWithoutAMovieIsThePlaceholderOnly) {
  PlayerVideoDrawCalcC calc;
  calc.canvas.view_size = {200, 100};
  PlayerLayout layout;
  std::vector<float> v;
  ArrayGpuDrawVertexInfo items;
  EXPECT_EQ(video_draw_calc_build_vertices(&calc, layout, &v, &items), 4u);
  EXPECT_EQ(items.array[0].vertex_start, 0u);
  EXPECT_EQ(items.array[0].vertex_count, 4u);
  // Items that are not drawn carry kDrawItemUnset as their start; item 0 is the placeholder.
  for (int i = 1; i < 11; ++i) EXPECT_EQ(items.array[i].vertex_start, kDrawItemUnset) << i;
  // A square of half the smaller side, centred: (left, bottom) first.
  EXPECT_FLOAT_EQ(v[0], -0.25f);
  // A vertex is five floats: x and y come first, the texture coordinates are at 3 and 4. The
  // square is 50 points wide, so it reaches 25 / 100 sideways and 25 / 50 up and down.
  EXPECT_FLOAT_EQ(v[1], -0.5f);
  EXPECT_FLOAT_EQ(v[3], 0);
  EXPECT_FLOAT_EQ(v[4], 1);
}

TEST(ViewGeometry, DrawListOfATiledMovie) {
  PlayerVideoDrawCalcC calc;
  calc.canvas.max_gpu_dim = {64, 64};
  calc.canvas.view_size = {100, 50};
  video_draw_calc_set_video_params(&calc, params(100, 50, 13));
  // The width of 100 is cut into 64 + 36; the height of 50 fits in one row.
  ASSERT_EQ(calc.tiles.count, 2u);
  PlayerLayout layout;
  std::vector<float> v;
  ArrayGpuDrawVertexInfo items;
  EXPECT_EQ(video_draw_calc_build_vertices(&calc, layout, &v, &items), 60u);
  // Item 5 holds the tiles, six vertices each, so tile 0 starts at vertex 44 and tile 1 at 50.
  // Items 1 to 4 take ten each, and the counts add up to 60.
  const uint32_t starts[7] = {0, 4, 14, 24, 34, 44, 56}, counts[7] = {4, 10, 10, 10, 10, 12, 4};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(items.array[i].vertex_start, starts[i]) << i;
    EXPECT_EQ(items.array[i].vertex_count, counts[i]) << i;
  }
  for (int i = 7; i < 11; ++i) EXPECT_EQ(items.array[i].vertex_start, kDrawItemUnset);
  // Tile 1 starts at 64/100 of the picture: x = -1 + 1.28; its last vertex is (right, top).
  EXPECT_NEAR(v[50 * 5 + 0], 0.28f, 1e-6);
  EXPECT_NEAR(v[55 * 5 + 0], 1.0f, 1e-6);
  EXPECT_NEAR(v[55 * 5 + 1], 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(v[55 * 5 + 3], 1);
  EXPECT_FLOAT_EQ(v[55 * 5 + 4], 0);
  // Video-area ring: outer top-left is the picture's corner, inner one point inside.
  EXPECT_FLOAT_EQ(v[25 * 5 + 0], -1);
  EXPECT_FLOAT_EQ(v[25 * 5 + 1], 1);
  EXPECT_NEAR(v[24 * 5 + 0], -1 + 2.0 / 100, 1e-6);
  EXPECT_NEAR(v[24 * 5 + 1], 1 - 2.0 / 50, 1e-6);
  // Action-safe ring centred on the 5 % rectangle.
  EXPECT_NEAR(v[5 * 5 + 0], -0.9 - 0.01, 1e-6);
  EXPECT_NEAR(v[4 * 5 + 0], -0.9 + 0.01, 1e-6);
}

TEST(ViewGeometry, CropBoxWindowPlacesThePictureAtItsOrigin) {
  PlayerVideoDrawCalcC calc;
  calc.canvas.view_size = {1920, 1080};
  RendererVideoParams p = params(1440, 1080, 15);
  // Both flags and a display size above zero are needed for a crop box; MovieParameters covers the
  // zero size.
  p.metadata_is_set = p.metadata_have_crop_box = true;
  p.crop_box_display_width = 1920;
  p.crop_box_display_height = 1080;
  p.crop_box_origin_x = 240;
  video_draw_calc_set_video_params(&calc, p);
  calc.crop_box_display_mode = 1;
  PlayerLayout layout;
  std::vector<float> v;
  ArrayGpuDrawVertexInfo items;
  video_draw_calc_build_vertices(&calc, layout, &v, &items);
  EXPECT_EQ(calc.canvas.draw_size_px, (GpuUint32Size{1920, 1080}));
  EXPECT_NEAR(v[44 * 5 + 0], -0.75f, 1e-6);  // an eighth of R's width from its left edge
  // The right edge is at 240 + 1440 = 1680 of 1920, which is 0.75.
  EXPECT_NEAR(v[49 * 5 + 0], 0.75f, 1e-6);
  EXPECT_FLOAT_EQ(v[35 * 5 + 0], -1);  // display-window ring on R

  // The mode is read at each build, so switching it needs no new video parameters.
  calc.crop_box_display_mode = 0;
  video_draw_calc_build_vertices(&calc, layout, &v, &items);
  EXPECT_EQ(calc.canvas.draw_size_px, (GpuUint32Size{1440, 1080}));
  // Fitted narrower picture: (vh - 2) x aspect points wide.
  EXPECT_NEAR(v[44 * 5 + 0], -(1078.0 * 1440 / 1080) / 1920, 1e-6);
}

TEST(ViewGeometry, MovieParameters) {
  PlayerVideoDrawCalcC calc;
  RendererVideoParams p = params(64, 32, 16);
  p.have_alpha = true;
  p.have_alpha_straight = true;
  p.metadata_is_set = true;
  p.metadata_have_crop_box = true;  // zero display size: no crop box
  video_draw_calc_set_video_params(&calc, p);
  EXPECT_TRUE(calc.have_video);
  EXPECT_TRUE(calc.have_alpha);
  EXPECT_EQ(calc.alpha_mode, 1u);
  EXPECT_FALSE(calc.have_crop_box);
  EXPECT_EQ(calc.tiles.count, 1u);
  p.have_alpha_premult_black = true;
  video_draw_calc_set_video_params(&calc, p);
  // The straight flag is still set: premultiplied alpha wins when both are given.
  EXPECT_EQ(calc.alpha_mode, 0u);
  // An unsupported descriptor raises no exception here; it only leaves the movie without tiles.
  video_draw_calc_set_video_params(&calc, params(64, 32, 3));  // not texture planes
  EXPECT_EQ(calc.tiles.count, 0u);
}

TEST(ViewGeometry, ZeroDrawSidesFallBackToHd) {
  PlayerVideoDrawCalcC calc;
  calc.canvas.view_size = {100, 100};
  video_draw_calc_set_video_params(&calc, params(0, 0, 13));
  PlayerLayout layout;
  std::vector<float> v;
  ArrayGpuDrawVertexInfo items;
  // The 60 vertices of the tiled movie less its 12 for tiles: a picture without sides has none,
  // but the other items are still built.
  EXPECT_EQ(video_draw_calc_build_vertices(&calc, layout, &v, &items), 48u);
  EXPECT_EQ(calc.canvas.draw_size_px, (GpuUint32Size{1920, 1080}));
  for (float f : v) EXPECT_TRUE(std::isfinite(f));
}

TEST(ViewColours, EachColourReachesItsPlace) {
  // Neighbouring colours differ in the components checked below, so one that lands in another's
  // place is noticed.
  RendererColors c;
  c.letterbox_pillarbox = {0.25, 0.5, 0.75, 0.5};
  c.custom_bg = pelmo::SrgbColor::from_bytes(27, 43, 54);
  c.custom_checkerboard_1 = {0.1, 0.1, 0.1, 1};
  c.custom_checkerboard_2 = pelmo::SrgbColor::from_bytes(228, 85, 87);
  c.safe_area_action = {0.3, 0, 0, 1};
  c.safe_area_title = {0, 0.3, 0, 1};
  c.video_area = {1, 1, 0, 1};
  c.display_area = {0, 0, 1, 0.25};
  PlayerVideoDrawCalcC calc;
  video_draw_calc_set_colors(&calc, c);
  EXPECT_FLOAT_EQ(calc.canvas.col_letterbox[0], 0.25f);
  EXPECT_FLOAT_EQ(calc.canvas.col_letterbox[3], 0.5f);
  EXPECT_FLOAT_EQ(calc.canvas.col_custom_bg[0], 27 / 255.0f);
  EXPECT_FLOAT_EQ(calc.canvas.col_checkerboard[0], 0.1f);
  // Both checkerboard colours share one array of four floats each, so the second starts at index
  // 4.
  EXPECT_FLOAT_EQ(calc.canvas.col_checkerboard[4], 228 / 255.0f);
  EXPECT_FLOAT_EQ(calc.col_safe_area_action[0], 0.3f);
  EXPECT_FLOAT_EQ(calc.col_safe_area_title[1], 0.3f);
  EXPECT_FLOAT_EQ(calc.col_video_area[1], 1);
  EXPECT_FLOAT_EQ(calc.col_video_area[2], 0);
  EXPECT_FLOAT_EQ(calc.col_display_area[2], 1);
  EXPECT_FLOAT_EQ(calc.col_display_area[3], 0.25f);
}

}  // namespace
