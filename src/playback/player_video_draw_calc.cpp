/*
 * Turns the canvas state and a movie's parameters into vertices and draw items.
 * video_draw_calc_set_video_params stores the size, tiles and crop box, and
 * video_draw_calc_build_vertices later derives the draw size from them and lays everything out
 * around the quad from gpu_canvas_quad. The zoom, pan and key functions edit the same canvas, so
 * their effect shows at the next build. gpu_canvas_quad is not a pure query: when zoomed it writes
 * the clamped pan back. Pointer positions run y down while pan and quads run y up, hence the sign
 * changes on y.
 */
#include "playback/player_video_draw_calc.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/base/log.h"
#include "playback/player_layout.h"

void video_draw_calc_set_video_params(PlayerVideoDrawCalcC* calc, const RendererVideoParams& p) {
  // Premultiplied wins when both flags are set; with neither, the mode keeps its previous value.
  if (p.have_alpha_premult_black)
    calc->alpha_mode = 0;
  else if (p.have_alpha_straight)
    calc->alpha_mode = 1;
  calc->video_size = {double(p.width), double(p.height)};
  calc->video_size_px = {p.width, p.height};
  calc->have_video = true;
  try {
    gpu_tile_layout_build(&calc->tiles, p.width, p.height, calc->canvas.max_gpu_dim,
                          p.hap_descriptor);
  } catch (const std::runtime_error& e) {
    // No texture planes: nothing of this movie can be drawn or uploaded.
    pelmo::log_line(std::string("ERROR : ") + e.what());
    calc->tiles.count = 0;
    calc->tiles._video_size = {};
    calc->tiles._data_descriptor = 19;
  }
  calc->codec = p.codec;
  calc->sub_codec = p.sub_codec;
  calc->have_alpha = p.have_alpha;
  // A box with a zero side counts as no box, so it cannot become the draw size later.
  if (p.metadata_is_set && p.metadata_have_crop_box && p.crop_box_display_width != 0 &&
      p.crop_box_display_height != 0) {
    calc->have_crop_box = true;
    calc->crop_box_display_size = {p.crop_box_display_width, p.crop_box_display_height};
    calc->crop_box_origin = {p.crop_box_origin_x, p.crop_box_origin_y};
  } else {
    calc->have_crop_box = false;
    calc->crop_box_display_size = {};
    calc->crop_box_origin = {};
  }
}

namespace {

bool usable(double v) { return std::isfinite(v) && v > 0; }

bool canvas_usable(const BaseGpu2dCanvas* c) {
  return usable(c->view_size.w) && usable(c->view_size.h) && usable(c->draw_size.w) &&
         usable(c->draw_size.h);
}

// Shift that brings [lo, hi] against the view edges at -half and half: a span inside the
// view stays inside, a larger one covers it.
double clamp_shift(double lo, double hi, double half) {
  // With half = 100, a span of -50 to 130 moves by -min(30, 50) = -30 and ends at the edge, while
  // -90 to 310 moves by -min(210, 10) = -10, just enough to close the gap on the left. The second
  // test mirrors this for the other side.
  if (hi > half && lo > -half) return -std::min(hi - half, lo + half);
  if (hi < half && lo < -half) return std::min(half - hi, -half - lo);
  return 0;
}

// Current scale: the zoom, or the fit scale when fitting.
double current_scale(const BaseGpu2dCanvas* c) {
  if (!c->is_zoom_fit) return c->zoom;
  const double av = c->view_size.w / c->view_size.h, ad = c->draw_size.w / c->draw_size.h;
  // The side that limits the fit sets the scale: a 1920 x 1080 picture in an 800 x 600 view is
  // wider in shape, so the scale is 800 / 1920, about 0.417.
  return av <= ad ? c->view_size.w / c->draw_size.w : c->view_size.h / c->draw_size.h;
}

}  // namespace

NdcQuad gpu_canvas_quad(BaseGpu2dCanvas* c) {
  NdcQuad q;
  if (!canvas_usable(c)) return q;
  const double vw = c->view_size.w, vh = c->view_size.h, dw = c->draw_size.w, dh = c->draw_size.h;
  if (c->is_zoom_fit) {
    const double av = vw / vh, ad = dw / dh;
    if (ad == av) return q;
    if (ad > av) {
      // The width fills the view and the height follows from the aspect ratio. For 1920 x 1080 in
      // 800 x 600 the picture is 450 points high, so the quad runs from 0.75 to -0.75.
      const double fy = (vw / ad) / vh;
      q.top = float(fy);
      q.bottom = float(-fy);
    } else {
      // The fitted picture spans from the bottom edge to one point below the top edge.
      const double fx = (vh - 2) * ad / vw;
      q.left = float(-fx);
      q.right = float(fx);
      q.top = float(1 - 2 / vh);
    }
    return q;
  }
  // Half the picture's size in view points. The product is taken in float and can overflow or
  // shrink to 0, in which case the whole view is answered and the pan stays untouched.
  const double a = double(float(dw / 2) * float(c->zoom));
  const double h = double(float(dh / 2) * float(c->zoom));
  if (!usable(a) || !usable(h)) return q;
  const double hw = vw / 2, hh = vh / 2;
  double left = c->pan.x - a, right = c->pan.x + a, top = c->pan.y + h, bottom = c->pan.y - h;
  const double sx = clamp_shift(left, right, hw), sy = clamp_shift(bottom, top, hh);
  left += sx, right += sx, top += sy, bottom += sy;
  // Storing the shift keeps the pan equal to what is seen. A 400-wide picture at zoom 1 with pan
  // 300 in an 800-wide view would span 100 to 500 from the centre; it is moved to 0 to 400 and the
  // pan becomes 200.
  c->pan.x += sx;
  c->pan.y += sy;
  q.left = float(left / hw);
  q.right = float(right / hw);
  q.top = float(top / hh);
  q.bottom = float(bottom / hh);
  return q;
}

void gpu_canvas_calc_ndc_quad(BaseGpu2dCanvas* canvas, float out[4]) {
  const NdcQuad q = gpu_canvas_quad(canvas);
  out[0] = q.left, out[1] = q.right, out[2] = q.top, out[3] = q.bottom;
}

namespace {

enum class ZoomStep { In, Out, Scroll };

// Changes the scale while keeping the picture point under p in place. Starting from current_scale
// lets a zoom out of fit mode continue from the size on screen.
void zoom_at_point(BaseGpu2dCanvas* c, GpuPoint2D p, ZoomStep step, double delta) {
  if (!canvas_usable(c)) return;
  const double vw = c->view_size.w, vh = c->view_size.h, dw = c->draw_size.w, dh = c->draw_size.h;
  const double s = current_scale(c);
  double zoom = s;
  switch (step) {
    case ZoomStep::In:
      zoom = 2 * s;
      break;
    case ZoomStep::Out:
      zoom = s / 2;
      break;
    case ZoomStep::Scroll:
      // A delta that would make the scale negative keeps the current one; a sum of exactly 0 is
      // refused by the check after the switch.
      zoom = s + delta < 0 ? s : s + delta;
      break;
  }
  // A zoom of 0 (or one that overflows) would divide by zero at the next step.
  if (!usable(s) || !usable(zoom) || !usable(double(float(zoom)))) return;
  // The quad has to be read before zoom and pan change, since it tells which picture pixel lies
  // under the pointer. The clamps make a pointer outside the picture anchor at the nearest edge.
  const NdcQuad q = gpu_canvas_quad(c);
  const double hx = std::clamp((p.x / vw - (double(q.left) + 1) / 2) * vw / s, 0.0, dw);
  const double hy = std::clamp((p.y / vh + (double(q.top) - 1) / 2) * vh / s, 0.0, dh);
  c->zoom = zoom;
  c->is_zoom_fit = false;
  // With the pan at 0 the new quad is centred, and the pan is then the distance from where the
  // anchor pixel lands to the pointer. For an 800 x 600 picture in a view of that size, zooming
  // from 1 to 2 at x = 600 puts pixel 600 at -400 + 1200 = 800, so pan.x is -200. The next
  // gpu_canvas_quad call clamps it.
  c->pan = {0, 0};
  const NdcQuad q2 = gpu_canvas_quad(c);
  c->pan = {p.x - ((double(q2.left) + 1) / 2 * vw + zoom * hx),
            ((1 - double(q2.top)) / 2 * vh + zoom * hy) - p.y};
}

}  // namespace

void gpu_canvas_zoom_in_at_point(BaseGpu2dCanvas* c, GpuPoint2D p) {
  zoom_at_point(c, p, ZoomStep::In, 0);
}
void gpu_canvas_zoom_out_at_point(BaseGpu2dCanvas* c, GpuPoint2D p) {
  zoom_at_point(c, p, ZoomStep::Out, 0);
}
void gpu_canvas_zoom_scroll_at_point(BaseGpu2dCanvas* c, GpuPoint2D p, double delta) {
  zoom_at_point(c, p, ZoomStep::Scroll, delta);
}

void gpu_canvas_set_zoom_fit(BaseGpu2dCanvas* c) {
  c->is_zoom_fit = true;
  c->pan = {0, 0};
  c->zoom = 1.0;
}

static constexpr double kMenuZooms[6] = {0.125, 0.25, 0.5, 1, 2, 4};

void gpu_canvas_set_zoom_from_menu_val(BaseGpu2dCanvas* c, int value) {
  // Zoom and pan keep their values here, unlike in gpu_canvas_set_zoom_fit; they have no effect on
  // the quad while fitting.
  if (value == 0) {
    c->is_zoom_fit = true;
    return;
  }
  const uint32_t v = uint32_t(value);
  c->is_zoom_fit = false;
  // Values 1 to 6 index the table, so 4 gives 1.0. A negative value becomes a large unsigned one
  // and falls back to 1.0 like other values out of range.
  c->zoom = v >= 1 && v <= 6 ? kMenuZooms[v - 1] : 1.0;
  c->pan = {0, 0};
}

long gpu_canvas_get_zoom_mode_for_menu(const BaseGpu2dCanvas* c) {
  if (c->is_zoom_fit) return 0;
  // Exact comparison works because the table holds powers of two, which doubling and halving
  // reproduce exactly. A scrolled zoom such as 0.3 matches no entry and gives -1.
  for (int i = 0; i < 6; ++i)
    if (c->zoom == kMenuZooms[i]) return i + 1;
  return -1;
}

const std::vector<std::string>& gpu_canvas_menu_zoom_strings() {
  // The order must follow the menu values: index 0 is fit and index i is kMenuZooms[i - 1].
  static const std::vector<std::string> s = {"Fit",   "12.5 %", "25 %", "50 %",
                                             "100 %", "200 %",  "400 %"};
  return s;
}

bool gpu_canvas_space_press(BaseGpu2dCanvas* c, double time) {
  // Repeated presses while the key is held are ignored, so the press time stays that of the first
  // one and a long hold cannot pass for a tap.
  if (c->is_space_down) return false;
  c->space_press_time = time;
  c->is_space_down = true;
  return true;
}

bool gpu_canvas_space_release(BaseGpu2dCanvas* c, bool* play_pause, double time) {
  if (!c->is_space_down) {
    if (play_pause) *play_pause = false;
    return false;
  }
  c->is_space_down = false;
  // A press at 10.0 released at 10.15 counts as a tap, one released at 10.3 does not. play_pause
  // may be null.
  if (play_pause) *play_pause = c->space_tap_play_pause && time - c->space_press_time < 0.2;
  return true;
}

static void start_pan(BaseGpu2dCanvas* c, GpuPoint2D p) {
  c->last_point = c->press_point = p;
  c->pan_at_press = c->pan;
  c->is_panning = true;
}

bool gpu_canvas_mouse_press(BaseGpu2dCanvas* c, GpuPoint2D p) {
  c->last_point = c->press_point = p;
  if (c->is_space_down) {
    start_pan(c, p);
    return true;
  }
  // Without space a press starts no pan, but the answer is still true when one is already running.
  return c->is_panning;
}

void gpu_canvas_middle_mouse_press(BaseGpu2dCanvas* c, GpuPoint2D p) { start_pan(c, p); }

void gpu_canvas_pan_with_mouse(BaseGpu2dCanvas* c, GpuPoint2D p) {
  if (!c->is_panning) return;
  if (!c->is_zoom_fit) {
    c->pan.x += p.x - c->last_point.x;
    c->pan.y -= p.y - c->last_point.y;
  }
  // Updated in fit mode too, so that leaving fit during a drag does not make the picture jump by
  // the distance covered so far.
  c->last_point = p;
}

void gpu_canvas_middle_mouse_dragged(BaseGpu2dCanvas* c, GpuPoint2D p) {
  if (!c->is_panning) return;
  // Overshoot from earlier moves would otherwise have to be dragged back before the picture moved
  // again.
  gpu_canvas_quad(c);  // applies the clamp to the pan first
  gpu_canvas_pan_with_mouse(c, p);
}

// Needs no running pan. The result may pass the edges until the next gpu_canvas_quad call clamps
// it.
void gpu_canvas_pan_with_trackpad(BaseGpu2dCanvas* c, double dx, double dy) {
  if (!c->is_zoom_fit) {
    c->pan.x += dx;
    c->pan.y -= dy;
  }
  c->last_point.x += dx;
  c->last_point.y += dy;
}

uint32_t gpu_canvas_cursor_index(const BaseGpu2dCanvas* c) {
  if (c->is_panning) return 2;
  return c->is_space_down ? 1 : 0;
}

namespace {

// Writes into a buffer it neither owns nor checks; the caller must size it for the highest index
// used. Indices count vertices, not floats.
struct VertexWriter {
  float* v;
  void put(uint32_t index, float x, float y, float u, float t) {
    float* d = v + size_t(index) * kVertexFloats;
    d[0] = x, d[1] = y, d[2] = 0, d[3] = u, d[4] = t;
  }
  // Strip of four: (left, bottom), (left, top), (right, bottom), (right, top).
  void quad(uint32_t first, const NdcQuad& q) {
    // The second texture coordinate is 0 at the top and 1 at the bottom, opposite to y, so the
    // first texture row is drawn at the top.
    put(first, q.left, q.bottom, 0, 1);
    put(first + 1, q.left, q.top, 0, 0);
    put(first + 2, q.right, q.bottom, 1, 1);
    put(first + 3, q.right, q.top, 1, 0);
  }
  // Ring between an outer and an inner rectangle as a strip of ten.
  void ring(uint32_t first, const NdcQuad& o, const NdcQuad& i) {
    // Inner and outer corners alternate clockwise from the top left, and the first pair is
    // repeated to close the ring.
    const float pts[10][2] = {{i.left, i.top},    {o.left, o.top},     {i.right, i.top},
                              {o.right, o.top},   {i.right, i.bottom}, {o.right, o.bottom},
                              {i.left, i.bottom}, {o.left, o.bottom},  {i.left, i.top},
                              {o.left, o.top}};
    for (uint32_t k = 0; k < 10; ++k) put(first + k, pts[k][0], pts[k][1], 0, 0);
  }
};

// Moves every edge inwards; negative distances make the quad larger.
NdcQuad inset(const NdcQuad& q, double dx, double dy) {
  return {float(q.left + dx), float(q.right - dx), float(q.top - dy), float(q.bottom + dy)};
}

}  // namespace

uint32_t video_draw_calc_build_vertices(PlayerVideoDrawCalcC* calc, const PlayerLayout& layout,
                                        std::vector<float>* xyzuv, ArrayGpuDrawVertexInfo* items) {
  BaseGpu2dCanvas* c = &calc->canvas;
  // Items not filled below stay unset, which is how a skipped item is told from an empty one.
  for (GpuDrawVertexInfo& it : items->array) it = {kDrawItemUnset, 0};
  items->count = 11;

  uint32_t needed = 4;
  if (calc->have_video) {
    calc->video_draw_offset = {0, 0};
    GpuUint32Size draw = calc->video_size_px;
    const PlayerLayoutC* lc = layout.obj_c();
    if (layout.is_default_render_or_image_overlay()) {
      if (calc->have_crop_box && calc->crop_box_display_mode == 1) {
        draw = calc->crop_box_display_size;
        calc->video_draw_offset = calc->crop_box_origin;
      }
    } else if (lc->draw_width != 0 && lc->draw_height != 0) {
      draw = {lc->draw_width, lc->draw_height};
    }
    if (draw.w == 0) {
      pelmo::log_line("Invalid draw size w");
      draw.w = 1920;
    }
    if (draw.h == 0) {
      pelmo::log_line("Invalid draw size h");
      draw.h = 1080;
    }
    c->draw_size_px = draw;
    c->draw_size = {double(float(draw.w)), double(float(draw.h))};
    // Four vertices for the placeholder, four rings of ten, six per tile and four for the
    // background: two tiles need 60.
    needed = 48 + 6 * calc->tiles.count;
  }
  // The buffer only grows, so its size can exceed the answered count. The writer takes its pointer
  // afterwards because resizing may move the data.
  if (xyzuv->size() < size_t(needed) * kVertexFloats) xyzuv->resize(size_t(needed) * kVertexFloats);
  VertexWriter w{xyzuv->data()};

  const double vw = c->view_size.w, vh = c->view_size.h;
  const bool view_ok = usable(vw) && usable(vh);
  // Must follow the draw size update above, which it reads.
  const NdcQuad r = gpu_canvas_quad(c);

  // Item 0: a square centred in the view, its side half the smaller view side.
  double hx = 0.5, hy = 0.5;
  if (view_ok) {
    const double av = vw / vh;
    if (av > 1)
      hx = 0.5 * vh / vw;
    else if (av < 1)
      hy = 0.5 * av;
  }
  w.quad(0, {float(-hx), float(hx), float(hy), float(-hy)});
  items->array[0] = {0, 4};
  if (!calc->have_video) return needed;

  NdcQuad v = r;
  const double dw = c->draw_size.w, dh = c->draw_size.h;
  const double W = calc->video_size.w, H = calc->video_size.h;
  const double ox = calc->video_draw_offset.x, oy = calc->video_draw_offset.y;
  if (!(dw == W && dh == H && ox == 0 && oy == 0)) {
    // r shows the draw region, so the movie's own rectangle is scaled from it. A 1920 x 1080 movie
    // at offset 0 in a 3840 x 2160 region filling the view takes the top left quarter, x -1 to 0
    // and y 1 to 0. rh is negative because rows count downwards.
    const double rw = double(r.right) - r.left, rh = double(r.bottom) - r.top;
    v.left = float(r.left + ox / dw * rw);
    v.right = float(r.left + (ox + W) / dw * rw);
    v.top = float(r.top + oy / dh * rh);
    v.bottom = float(r.top + (oy + H) / dh * rh);
  }

  if (layout.is_default_render_or_image_overlay()) {
    // One view point in device coordinates, as the view is 2 units wide. It sets the line width of
    // the rings.
    const double px = view_ok ? 2 / vw : 0, py = view_ok ? 2 / vh : 0;
    const double rw = double(r.right) - r.left, rh = double(r.top) - r.bottom;
    const double safe[2] = {0.05, 0.10};
    for (int k = 0; k < 2; ++k) {
      // When r fills the view, the insets are 0.1 and 0.2, giving edges at 0.9 and 0.8. These
      // rings straddle their edge by half a point, while the two below lie inside theirs.
      const NdcQuad s = inset(r, safe[k] * rw, safe[k] * rh);
      w.ring(4 + 10 * k, inset(s, -px / 2, -py / 2), inset(s, px / 2, py / 2));
      items->array[1 + k] = {uint32_t(4 + 10 * k), 10};
    }
    w.ring(24, v, inset(v, px, py));
    items->array[3] = {24, 10};
    w.ring(34, r, inset(r, px, py));
    items->array[4] = {34, 10};

    const double vw_ndc = double(v.right) - v.left, vh_ndc = double(v.bottom) - v.top;
    for (uint32_t i = 0; i < calc->tiles.count; ++i) {
      // tile_rect holds left, top, width and height as fractions of the movie. With the movie
      // filling the view, {0.5, 0, 0.5, 1} gives x 0 to 1 and y 1 to -1.
      const float* tr = calc->tiles.array[i].tile_rect;
      const float left = float(v.left + tr[0] * vw_ndc), top = float(v.top + tr[1] * vh_ndc);
      const float right = float(left + tr[2] * vw_ndc), bottom = float(top + tr[3] * vh_ndc);
      const uint32_t f = 44 + 6 * i;
      // Two separate triangles per tile, so that one item can hold all tiles without joining
      // neighbours as a strip would.
      w.put(f, left, bottom, 0, 1);
      w.put(f + 1, left, top, 0, 0);
      w.put(f + 2, right, bottom, 1, 1);
      w.put(f + 3, right, bottom, 1, 1);
      w.put(f + 4, left, top, 0, 0);
      w.put(f + 5, right, top, 1, 0);
    }
    items->array[5] = {44, 6 * calc->tiles.count};
  }
  // Placed after the tiles in every layout mode, even when the vertices in between were not
  // written and no item refers to them.
  const uint32_t bg = 44 + 6 * calc->tiles.count;
  w.quad(bg, r);
  items->array[6] = {bg, 4};
  return needed;
}

static void to_floats(const pelmo::SrgbColor& c, float* out) {
  out[0] = float(c.red), out[1] = float(c.green), out[2] = float(c.blue), out[3] = float(c.alpha);
}

void video_draw_calc_set_colors(PlayerVideoDrawCalcC* calc, const RendererColors& c) {
  to_floats(c.letterbox_pillarbox, calc->canvas.col_letterbox);
  to_floats(c.custom_bg, calc->canvas.col_custom_bg);
  to_floats(c.custom_checkerboard_1, calc->canvas.col_checkerboard);
  // The array holds two colours of four floats, so the second starts at index 4.
  to_floats(c.custom_checkerboard_2, calc->canvas.col_checkerboard + 4);
  to_floats(c.safe_area_action, calc->col_safe_area_action);
  to_floats(c.safe_area_title, calc->col_safe_area_title);
  to_floats(c.video_area, calc->col_video_area);
  to_floats(c.display_area, calc->col_display_area);
}
