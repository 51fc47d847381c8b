// The renderer's view state: geometry of the view (size, draw region, fit or zoom, pan, pointer
// state), the movie's parameters and tile layout, the view modes and colours. The functions
// here compute the view's rectangles in normalised device coordinates (x right, y up, -1 to 1)
// and the vertices of the eleven draw items; they touch no GPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "playback/gpu_tile_layout.h"
#include "playback/renderer_colors.h"

class PlayerLayout;

struct GpuSize {
  double w = 0, h = 0;
};

struct GpuPoint2D {
  double x = 0, y = 0;
};

struct BaseGpu2dCanvas {
  GpuSize view_size;  // points
  GpuSize draw_size;  // picture pixels
  GpuUint32Size draw_size_px;
  GpuUint32Size max_gpu_dim{16384, 16384};
  bool is_zoom_fit = true;
  double zoom = 1.0;  // view points per picture pixel
  GpuPoint2D pan;     // points from the view centre, y up
  bool is_space_down = false;
  double space_press_time = 0;
  bool is_panning = false;
  bool space_tap_play_pause = true;
  GpuPoint2D last_point, press_point, pan_at_press;  // view points, y down
  uint32_t channel_mode = 0;
  uint32_t bg_mode = 2;
  float col_letterbox[4] = {};
  float col_custom_bg[4] = {};
  float col_checkerboard[8] = {};
};

struct PlayerVideoDrawCalcC {
  BaseGpu2dCanvas canvas;
  bool reserved_flag = false;
  double reserved_value = 0;
  GpuSize video_size;
  GpuUint32Size video_size_px;
  ArrayGpuTextureTileInfo tiles;
  bool have_video = false;
  uint32_t codec = 0;  // FourCC as a big-endian integer
  uint32_t sub_codec = 0;
  uint32_t src_video_frame_fmt = 39;
  uint32_t src_video_data_descriptor = 19;
  bool have_crop_box = false;
  GpuUint32Size crop_box_display_size;
  GpuUint32Point2D crop_box_origin;
  GpuUint32Point2D video_draw_offset;
  bool have_alpha = false;
  uint32_t alpha_mode = 0;
  uint32_t scaling_quality = 1;
  uint32_t crop_box_display_mode = 0;
  bool show_safe_area = false, show_video_area = false, show_display_area = false;
  float col_safe_area_action[4] = {};
  float col_safe_area_title[4] = {};
  float col_video_area[4] = {};
  float col_display_area[4] = {};
};

// The parameters of an open movie the renderer needs (what the open-file model answers).
struct RendererVideoParams {
  uint32_t width = 0, height = 0;
  uint32_t hap_descriptor = 19;  // texture data descriptor 13 to 18
  uint32_t codec = 0, sub_codec = 0;
  bool have_alpha = false;
  bool have_alpha_premult_black = false;
  bool have_alpha_straight = false;
  // The movie's own metadata (crop box).
  bool metadata_is_set = false;
  bool metadata_have_crop_box = false;
  uint32_t crop_box_display_width = 0, crop_box_display_height = 0;
  uint32_t crop_box_origin_x = 0, crop_box_origin_y = 0;
};

struct GpuDrawVertexInfo {
  uint32_t vertex_start = 0xFFFFFFFF;  // 0xFFFFFFFF: unset
  uint32_t vertex_count = 0;
};

// Draw items: 0 placeholder quad, 1 action-safe, 2 title-safe, 3 video area, 4 display window,
// 5 video tiles, 6 background quad, 7 to 10 the other layout modes.
struct ArrayGpuDrawVertexInfo {
  GpuDrawVertexInfo array[11];
  uint32_t count = 11;
};

inline constexpr uint32_t kDrawItemUnset = 0xFFFFFFFF;
inline constexpr uint32_t kVertexFloats = 5;  // x, y, z, u, v

// A quad in normalised device coordinates.
struct NdcQuad {
  float left = -1, right = 1, top = 1, bottom = -1;
};

// Takes a movie: alpha mode from its metadata, sizes, tile layout, codec, alpha, crop box.
// A descriptor without texture planes leaves no tiles (logged).
void video_draw_calc_set_video_params(PlayerVideoDrawCalcC* calc,
                                      const RendererVideoParams& params);

// The draw region's quad (left, right, top, bottom). When zoomed, the pan is clamped so a
// picture smaller than the view stays inside it and a larger one covers it; the clamped pan
// is stored. A zero or invalid view or draw size answers the whole view and changes nothing.
void gpu_canvas_calc_ndc_quad(BaseGpu2dCanvas* canvas, float out[4]);
NdcQuad gpu_canvas_quad(BaseGpu2dCanvas* canvas);

// Zoom about a view point (points, y down). Without a usable view or draw size, or when the
// new zoom would not be above 0, the geometry is left unchanged.
void gpu_canvas_zoom_in_at_point(BaseGpu2dCanvas* canvas, GpuPoint2D p);
void gpu_canvas_zoom_out_at_point(BaseGpu2dCanvas* canvas, GpuPoint2D p);
void gpu_canvas_zoom_scroll_at_point(BaseGpu2dCanvas* canvas, GpuPoint2D p, double delta);
void gpu_canvas_set_zoom_fit(BaseGpu2dCanvas* canvas);
void gpu_canvas_set_zoom_from_menu_val(BaseGpu2dCanvas* canvas, int value);
long gpu_canvas_get_zoom_mode_for_menu(const BaseGpu2dCanvas* canvas);
const std::vector<std::string>& gpu_canvas_menu_zoom_strings();

// Space, pointer and trackpad (points, y down); see the renderer's methods of the same names.
bool gpu_canvas_space_press(BaseGpu2dCanvas* canvas, double time);
bool gpu_canvas_space_release(BaseGpu2dCanvas* canvas, bool* play_pause, double time);
bool gpu_canvas_mouse_press(BaseGpu2dCanvas* canvas, GpuPoint2D p);
void gpu_canvas_middle_mouse_press(BaseGpu2dCanvas* canvas, GpuPoint2D p);
void gpu_canvas_middle_mouse_dragged(BaseGpu2dCanvas* canvas, GpuPoint2D p);
void gpu_canvas_pan_with_mouse(BaseGpu2dCanvas* canvas, GpuPoint2D p);
void gpu_canvas_pan_with_trackpad(BaseGpu2dCanvas* canvas, double dx, double dy);
uint32_t gpu_canvas_cursor_index(const BaseGpu2dCanvas* canvas);

// Recomputes the draw size, the draw list and the vertices (5 floats each, grown as needed)
// for the view size already in the canvas; answers the vertex count.
uint32_t video_draw_calc_build_vertices(PlayerVideoDrawCalcC* calc, const PlayerLayout& layout,
                                        std::vector<float>* xyzuv, ArrayGpuDrawVertexInfo* items);

// Loads the eight display colours from the preferences.
void video_draw_calc_set_colors(PlayerVideoDrawCalcC* calc, const RendererColors& colors);
