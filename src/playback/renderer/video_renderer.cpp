/*
 * Draws the player's video view and keeps everything that needs: pipelines, placeholder pictures,
 * tile textures and vertex data. Frames go through copy_video_frame_to_texture into video_tex,
 * while refresh_vertex turns the geometry in video_draw_calc into one vertex buffer and the item
 * table arr_draw_vertex_info. draw_image then reads both and records a single pass. The drawing
 * methods share fixed slots of that table: 0 placeholder, 1 to 4 guides, 5 video tiles, 6
 * background. They only read it, so refresh_vertex has to run after the view, movie or zoom
 * changes and before the next draw.
 */
#include "playback/renderer/video_renderer.h"

#include <cstring>
#include <exception>
#include <new>

#include "media/pixfmt/pixfmt.h"
#include "platform/base/log.h"
#include "playback/renderer_pipelines.h"
#include "playback/renderer_video_params.h"
#include "playback/renderer_view_modes.h"

using pelmo::GpuBlend;
using pelmo::GpuCommandEncoder;
using pelmo::GpuPixelFormat;
using pelmo::GpuPrimitive;
using pelmo::log_line;

// The steps depend on each other: textures, buffers and pipelines need the device, the pictures
// also need loader_, and init_pipelines needs library_. A picture or pipeline that fails does not
// stop creation, but a missing device or vertex storage does.
std::unique_ptr<VideoRenderer> VideoRenderer::create(
    pelmo::GpuSurface* view, RendererPictureLoader loader,
    std::span<const pelmo::GpuShaderSource> shaders, std::string* error) {
  std::string device_error;
  std::shared_ptr<pelmo::GpuDevice> device =
      pelmo::GpuDevice::create_from_current_context(&device_error);
  if (!device) {
    if (error) *error = device_error;
    return nullptr;
  }
  std::unique_ptr<VideoRenderer> r(new VideoRenderer);
  r->view = view;
  r->loader_ = std::move(loader);
  r->video_draw_calc = std::make_unique<PlayerVideoDrawCalcC>();
  // Without a view the canvas keeps its default size; draw_image then returns at once.
  if (view) r->video_draw_calc->canvas.view_size = {view->logical_width(), view->logical_height()};
  r->device = device;
  r->video_tex = std::make_unique<TileTexture>(device);
  r->set_render_layout(nullptr);
  r->library_ = std::make_unique<pelmo::GpuShaderLibrary>(shaders);

  r->load_texture_wait();
  r->load_texture_corrupt();

  // This sets nb_vertex_edit_alloc to 30, which sizes the source array just below.
  if (!r->alloc_realloc_vertex_buf_for_nb_vertex(30)) {
    if (error) *error = "Fail to allocate vertex_buf";
    return nullptr;
  }
  try {
    r->arr_vertex_edit_float_xyzuv.assign(size_t(r->nb_vertex_edit_alloc) * kVertexFloats, 0.0f);
  } catch (const std::bad_alloc&) {
    log_line("Fail to allocate arr_vertex_edit_float_xyzuv");
    if (error) *error = "Fail to allocate arr_vertex_edit_float_xyzuv";
    return nullptr;
  }

  r->init_pipelines();
  if (!r->error.empty()) log_line("Error during init : " + r->error);
  return r;
}

// create calls this before anything is drawn, so current_layout is never null where refresh_vertex
// and the drawing methods dereference it unchecked.
void VideoRenderer::set_render_layout(const PlayerLayout*) {
  current_layout = std::make_unique<PlayerLayout>();
}

// ---------------------------------------------------------------------------------------------
// Pipelines

std::shared_ptr<pelmo::GpuPipeline> VideoRenderer::metal_create_pipeline_state(
    const std::string& name, const std::string& fragment,
    std::span<const pelmo::GpuFunctionConstant> constants, uint32_t blend) {
  // Every pipeline shares this one vertex function, so the vertex layout written by refresh_vertex
  // has to suit them all.
  const auto vertex_fn = library_->function("vertexShaderCopy");
  if (!vertex_fn) {
    log_line("Failed to create vertex shader : no function vertexShaderCopy");
    return nullptr;
  }
  // The constants specialise the function, which lets one fragment source serve many pipelines;
  // the base pipelines pass none.
  const auto fragment_fn = library_->function(fragment, constants);
  if (!fragment_fn) {
    log_line("Failed to create fragment shader : no function " + fragment);
    return nullptr;
  }
  pelmo::GpuPipelineDesc desc;
  desc.label = name;
  // The descriptor only borrows the addresses of these two locals, so both must stay alive until
  // create_pipeline returns.
  desc.vertex = &*vertex_fn;
  desc.fragment = &*fragment_fn;
  // Any blend value other than the two named here turns blending off.
  desc.blend = blend == RENDERER_BLEND_STRAIGHT  ? GpuBlend::Straight
               : blend == RENDERER_BLEND_PREMULT ? GpuBlend::Premultiplied
                                                 : GpuBlend::None;
  std::string compile_error;
  auto state = device->create_pipeline(desc, &compile_error);
  // A shader that does not compile is a fault of the bundled sources: say which.
  if (!state) log_line("DEV ? : " + compile_error);
  return state;
}

// Builds the head of the definition table, whose entries take no function constants. The first
// refusal by the dictionary ends the loop, leaving the pipelines already added in place.
bool VideoRenderer::_init_pipeline_base() {
  const auto& defs = renderer_pipeline_defs();
  for (size_t i = 0; i < kRendererBasePipelineCount; ++i)
    if (!pipelines.add_pipeline(
            metal_create_pipeline_state(defs[i].name, defs[i].fragment, {}, defs[i].blend),
            defs[i].name))
      return false;
  return true;
}

// Starts where the base entries end, so kRendererBasePipelineCount must agree with the order in
// which build_defs fills the table.
bool VideoRenderer::_init_pipeline_hap() {
  const auto& defs = renderer_pipeline_defs();
  for (size_t i = kRendererBasePipelineCount; i < defs.size(); ++i) {
    const RendererPipelineDef& d = defs[i];
    // Each pair is a constant's index and its value; index 3 is not set. For hapq_to_rgbx_bicubic
    // the values are 1 for index 0, 1 for index 1, 0 for index 2 and 2 for index 4.
    const pelmo::GpuFunctionConstant constants[4] = {
        {0, d.codec_kind}, {1, d.channel}, {2, d.straight}, {4, d.filter}};
    if (!pipelines.add_pipeline(metal_create_pipeline_state(d.name, d.fragment, constants, d.blend),
                                d.name))
      return false;
  }
  return true;
}

// A base failure skips the second group, so `error` names the first group that failed.
void VideoRenderer::init_pipelines() {
  if (!_init_pipeline_base()) {
    error = "Failed to create base pipeline";
    return;
  }
  if (!_init_pipeline_hap()) error = "Failed to create hap pipeline";
}

// ---------------------------------------------------------------------------------------------
// Placeholder pictures

std::shared_ptr<pelmo::GpuTexture> VideoRenderer::video_frame_to_mtl_texture(const VideoFrame* f) {
  // Makes a new texture from a raw packed RGBA or RGBX frame and returns null for everything else.
  // The frame is only read; freeing it stays with the caller.
  if (!f) {
    log_line("srcFrame NULL");
    return nullptr;
  }
  if (f->width == 0 || f->height == 0) {
    log_line("Invalid dimensions");
    return nullptr;
  }
  GpuPixelFormat format = GpuPixelFormat::Invalid;
  // A frame that is not raw keeps the Invalid format and is refused below, even if its pix_fmt is
  // one of those listed. The X variants share a texture format with their RGBA partners because
  // the memory layout is the same.
  if (f->is_raw) {
    switch (f->pix_fmt) {
      case PIX_FMT_PACKED_RGBA8:
      case PIX_FMT_PACKED_RGBX8:
        format = GpuPixelFormat::RGBA8;
        break;
      case PIX_FMT_PACKED_RGBA16_LE:
      case PIX_FMT_PACKED_RGBX16_LE:
        format = GpuPixelFormat::RGBA16;
        break;
      case PIX_FMT_PACKED_RGBA32F_LE:
      case PIX_FMT_PACKED_RGBX32F_LE:
        format = GpuPixelFormat::RGBA32F;
        break;
      default:
        break;
    }
  }
  if (format == GpuPixelFormat::Invalid) {
    // The unsigned cast sends negative values to the unknown branch too: -1 becomes 4294967295,
    // which is above 39. pix_fmt_name is therefore called only for 0 to 39.
    const uint32_t fmt = uint32_t(f->pix_fmt);
    log_line(std::string("Video frame to MTL texture Unsupport pix fmt : ") +
             (fmt > 39 ? "Unknown pix fmt" : pix_fmt_name(f->pix_fmt)));
    return nullptr;
  }
  auto tex = device->create_texture(format, f->width, f->height);
  // The stride is checked before its cast to size_t, since a negative one would become a huge row
  // length. These failures return null without a log line here.
  if (!tex || !f->data[0] || f->linesize[0] <= 0 ||
      !tex->replace_region(0, 0, f->width, f->height, f->data[0], size_t(f->linesize[0]),
                           f->data_size[0]))
    return nullptr;
  return tex;
}

// Loads one picture and turns it into a texture. `failure` is logged when there is no loader or
// something throws; a null frame or an unsupported format is logged by the conversion instead. No
// exception leaves this method, so create carries on without the picture.
std::shared_ptr<pelmo::GpuTexture> VideoRenderer::load_picture(const char* name,
                                                               const char* failure) {
  if (!loader_) {
    log_line(failure);
    return nullptr;
  }
  // Declared outside the try block so that the frame is freed below even when the conversion
  // throws after the loader succeeded.
  VideoFrame* frame = nullptr;
  std::shared_ptr<pelmo::GpuTexture> tex;
  try {
    frame = loader_(name);
    tex = video_frame_to_mtl_texture(frame);
  } catch (...) {
    log_line(failure);
  }
  if (frame) video_frame_free(&frame);
  return tex;
}

void VideoRenderer::load_texture_wait() {
  texture_wait = load_picture("ICON_PLAYER", "Fail to load wait img");
}

void VideoRenderer::load_texture_corrupt() {
  texture_corrupt = load_picture("CORRUPT_FRAME", "Fail to load corrupt frame img");
}

// ---------------------------------------------------------------------------------------------
// Movie, upload and geometry

void VideoRenderer::set_video_params(const RendererVideoParams& params) {
  // The tile layout must be computed first, because the textures are allocated from it.
  video_draw_calc_set_video_params(video_draw_calc.get(), params);
  alloc_realloc_gpu_tex();
}

void VideoRenderer::set_video_params(FileToPlay* file) {
  set_video_params(renderer_video_params_from_file(file));
}

void VideoRenderer::alloc_realloc_gpu_tex() {
  video_tex->alloc_realloc_buffer_from_tiles_infos(&video_draw_calc->tiles);
}

// Takes one decoded frame into the tile textures, or only notes that it is corrupt. The mutex is
// not recursive: a thread that holds it through lock_mtl_video_text must not call this method or
// draw_image.
void VideoRenderer::copy_video_frame_to_texture(const VideoFrame* frame) {
  if (!frame) {
    log_line("ERROR : can't copy from null frame");
    return;
  }
  // The textures are left untouched. draw_image shows the corrupt picture until a frame without
  // this flag arrives.
  if (frame->status_flags & VIDEO_FRAME_STATUS_CORRUPT) {
    isCorruptHapFrame = true;
    return;
  }
  isCorruptHapFrame = false;
  std::lock_guard<std::mutex> lock(objLockMtlVideoText);
  // The textures are fitted to the current tiles before the copy, so the data has somewhere to go
  // when the layout has changed.
  if (video_tex->need_update_tile_texture(frame)) {
    alloc_realloc_gpu_tex();
    video_tex->copy_data_from_video_frame(frame);
  } else {
    log_line("No need update video tex");
  }
}

void VideoRenderer::set_view_frame(double w, double h) {
  video_draw_calc->canvas.view_size = {w, h};
}

void VideoRenderer::set_zoom_plus_next_center() {
  // The anchor is the middle of the view in logical units: a 1280 by 720 view gives (640, 360).
  const GpuSize v = video_draw_calc->canvas.view_size;
  gpu_canvas_zoom_in_at_point(&video_draw_calc->canvas, {v.w / 2, v.h / 2});
}

void VideoRenderer::set_zoom_moins_next_center() {
  const GpuSize v = video_draw_calc->canvas.view_size;
  gpu_canvas_zoom_out_at_point(&video_draw_calc->canvas, {v.w / 2, v.h / 2});
}

void VideoRenderer::set_zoom_mouse_scroll_center(double delta) {
  const GpuSize v = video_draw_calc->canvas.view_size;
  gpu_canvas_zoom_scroll_at_point(&video_draw_calc->canvas, {v.w / 2, v.h / 2}, delta);
}

// The new arrays and buffer are all made before they replace the old ones, so a failure (no
// memory, or OpenGL refusing the buffer) leaves the renderer as it was.
bool VideoRenderer::alloc_realloc_vertex_buf_for_nb_vertex(uint32_t nb_vertex) {
  // A null buffer and a bad_alloc both end at the log line below. Once everything has been
  // allocated, the moves cannot fail, so the arrays, the buffer and the count change together.
  try {
    // Four floats per vertex (x, y, u, v), the packed form that is uploaded; it has to match
    // kGpuVertexBytes.
    std::vector<float> arr(size_t(nb_vertex) * 4, 0.0f);
    std::shared_ptr<pelmo::GpuBuffer> buf = device->create_vertex_buffer(size_t(nb_vertex) * pelmo::kGpuVertexBytes);
    if (buf) {
      arr_vertex_edit = std::move(arr);
      vertex_buf = std::move(buf);
      nb_vertex_edit_alloc = nb_vertex;
      return true;
    }
  } catch (const std::bad_alloc&) {
  }
  log_line("Fail to allocate vertex_buf");
  return false;
}

bool VideoRenderer::alloc_realloc_vertex_buf_uvw_for_nb_vertex(uint32_t nb_vertex) {
  try {
    // Six floats per source vertex: x, y, z, u, v, w. One vertex thus takes 6 floats here, 8 in
    // the packed array and 32 bytes in the buffer.
    std::vector<float> src(size_t(nb_vertex) * 6, 0.0f);
    // 32 bytes per vertex: x, y, two unused floats, then u, v, 0, w.
    std::vector<float> arr(size_t(nb_vertex) * 8, 0.0f);
    std::shared_ptr<pelmo::GpuBuffer> buf = device->create_vertex_buffer(size_t(nb_vertex) * 32);
    if (buf) {
      arr_vertex_edit_float_xyzuvw = std::move(src);
      arr_vertex_edit_xyuvw = std::move(arr);
      vertex_buf_xyzuvw = std::move(buf);
      nb_vertex_edit_xyzuvw_alloc = nb_vertex;
      return true;
    }
  } catch (const std::bad_alloc&) {
  }
  log_line("Fail to allocate vertex_buf_xyzuvw");
  return false;
}

// Rebuilds the vertices on the CPU, grows the storage if needed, packs them and uploads them. Item
// table and buffer are renewed together, and the drawing methods rely on their agreement.
void VideoRenderer::refresh_vertex() {
  PlayerVideoDrawCalcC* c = video_draw_calc.get();
  // The size is read from the view on every refresh, so one given through set_view_frame lasts
  // only until then.
  c->canvas.view_size = view ? GpuSize{view->logical_width(), view->logical_height()} : GpuSize{};
  uint32_t needed = 0;
  try {
    needed = video_draw_calc_build_vertices(c, *current_layout, &arr_vertex_edit_float_xyzuv, &arr_draw_vertex_info);
  } catch (const std::bad_alloc&) {
    // Every draw item was unset first: nothing is drawn until a later refresh succeeds.
    log_line("Fail to allocate arr_vertex_edit_float_xyzuv");
    return;
  }
  // With 30 vertices allocated, an item starting at 24 with 12 vertices ends at 36 and is unset,
  // while one ending exactly at 30 is kept. The sum is taken in 64 bits so that it cannot wrap.
  if (needed > nb_vertex_edit_alloc && !alloc_realloc_vertex_buf_for_nb_vertex(needed)) {
    // The old buffer stays: the items whose vertices it cannot hold are not drawn.
    for (GpuDrawVertexInfo& it : arr_draw_vertex_info.array)
      if (it.vertex_start != kDrawItemUnset && uint64_t{it.vertex_start} + it.vertex_count > nb_vertex_edit_alloc)
        it = {kDrawItemUnset, 0};
    // Limits the packing loop and the upload to what the old array and buffer can hold.
    needed = nb_vertex_edit_alloc;
  }
  // The UV map pair holds one vertex with the default layout; it is never bound.
  const uint32_t needed_uvw = 1;
  // The count starts at 0, so the first refresh allocates this pair. After a failure it is still 0
  // and the next refresh tries again.
  if (needed_uvw > nb_vertex_edit_xyzuvw_alloc) alloc_realloc_vertex_buf_uvw_for_nb_vertex(needed_uvw);
  // The loop below reads kVertexFloats floats for each vertex, so a shorter source array must stop
  // here.
  if (arr_vertex_edit_float_xyzuv.size() < size_t(needed) * kVertexFloats) {
    log_line("Invalid vertex data arr");
    return;
  }
  for (uint32_t i = 0; i < needed; ++i) {
    const float* s = &arr_vertex_edit_float_xyzuv[size_t(i) * kVertexFloats];
    float* d = &arr_vertex_edit[size_t(i) * 4];
    // Drops z, which is s[2]: (10, 20, 0, 0.5, 1) becomes (10, 20, 0.5, 1).
    d[0] = s[0], d[1] = s[1], d[2] = s[3], d[3] = s[4];
  }
  if (vertex_buf)
    vertex_buf->write(0, arr_vertex_edit.data(), size_t(needed) * pelmo::kGpuVertexBytes);
  if (vertex_buf_xyzuvw) {
    const float* s = arr_vertex_edit_float_xyzuvw.data();
    float* d = arr_vertex_edit_xyuvw.data();
    // d[2] and d[3] are the unused floats and keep the zeros they were allocated with.
    d[0] = s[0], d[1] = s[1], d[4] = s[3], d[5] = s[4], d[6] = 0, d[7] = s[5];
    vertex_buf_xyzuvw->write(0, d, 32);
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing

void VideoRenderer::draw_image() {
  // Without a view or a drawable this frame is skipped and nothing is presented.
  if (!view) return;
  const std::optional<pelmo::GpuDrawable> drawable = view->next_drawable();
  if (!drawable) return;
  const PlayerVideoDrawCalcC& c = *video_draw_calc;
  // Opaque black unless a movie is set. Only red, green and blue come from the letterbox colour,
  // so alpha stays 1.
  float clear[4] = {0, 0, 0, 1};
  if (c.have_video) {
    clear[0] = c.canvas.col_letterbox[0];
    clear[1] = c.canvas.col_letterbox[1];
    clear[2] = c.canvas.col_letterbox[2];
  }
  GpuCommandEncoder enc;
  enc.begin_pass(*drawable, clear);
  if (c.have_video && !isCorruptHapFrame) {
    // Chosen once per frame, so the background test and the tile drawing work from the same
    // pipeline. The order below matters: background first, then the video blended over it, then
    // the guides on top.
    const VideoPipelineChoice choice = renderer_select_video_pipeline(
        c.codec, c.have_alpha, c.canvas.channel_mode, c.alpha_mode, c.scaling_quality);
    if (!video_hides_background(choice)) draw_background_generator(enc);
    if (current_layout->need_draw_video()) draw_dxt_img(enc, choice);
    if ((c.show_safe_area || c.show_video_area || c.show_display_area) &&
        current_layout->is_default_render_or_image_overlay())
      draw_guides(enc);
  } else {
    draw_default_img(enc);
  }
  enc.end_pass();
  enc.present(*view, *drawable);
}

// An opaque picture at full opacity drawn in one tile over the whole background quad leaves
// none of the background to see: drawing it would only cost a full-size pass.
bool VideoRenderer::video_hides_background(const VideoPipelineChoice& choice) const {
  // Each test has to pass before the background may be skipped; a doubtful case answers false,
  // which costs a pass but leaves no hole.
  const PlayerVideoDrawCalcC& c = *video_draw_calc;
  if (!current_layout->need_draw_video() || current_layout->obj_c()->video_opacity < 1.0f) return false;
  const bool covers = c.canvas.draw_size.w == c.video_size.w && c.canvas.draw_size.h == c.video_size.h &&
                      c.video_draw_offset.x == 0 && c.video_draw_offset.y == 0;
  if (c.tiles.count != 1 || !covers) return false;
  // With slot 5 unset draw_dxt_img draws nothing, so the background would be visible after all.
  const GpuDrawVertexInfo item = arr_draw_vertex_info.array[5];
  if (item.vertex_start == kDrawItemUnset) return false;
  return choice.opaque;
}

void VideoRenderer::draw_background_generator(GpuCommandEncoder& enc) {
  const GpuDrawVertexInfo item = arr_draw_vertex_info.array[6];
  if (item.vertex_start == kDrawItemUnset) {
    log_line("Unset draw info quad bg");
    return;
  }
  const BaseGpu2dCanvas& cv = video_draw_calc->canvas;
  // Stays in use for any mode without a case below, since bg_mode is stored unchecked.
  const char* name = "ui_fill_black_opaque";
  switch (cv.bg_mode) {
    case BG_MODE_WHITE:
      name = "ui_fill_white_opaque";
      break;
    case BG_MODE_CHECKERBOARD:
      name = "bg_checkerboard";
      break;
    case BG_MODE_CUSTOM_COLOR:
      name = "ui_fill_color";
      break;
    case BG_MODE_CUSTOM_CHECKERBOARD:
      name = "bg_custom_checkerboard";
      break;
    default:
      break;
  }
  pelmo::GpuPipeline* p = pipelines.get_pipeline(name);
  if (!p || !vertex_buf) return;
  enc.set_pipeline(*p);
  enc.set_vertex_buffer(*vertex_buf);
  if (cv.bg_mode == BG_MODE_CUSTOM_COLOR) enc.set_fragment_bytes(1, cv.col_custom_bg, 16);
  // Both colours sit in one array, four values each: the first goes to slot 1, the second, from
  // index 4, to slot 2.
  if (cv.bg_mode == BG_MODE_CUSTOM_CHECKERBOARD) {
    enc.set_fragment_bytes(1, cv.col_checkerboard, 16);
    enc.set_fragment_bytes(2, cv.col_checkerboard + 4, 16);
  }
  enc.draw(GpuPrimitive::TriangleStrip, item.vertex_start, item.vertex_count);
}

// Draws the movie tile by tile with the chosen pipeline. The tile count comes from video_draw_calc
// but the vertices from the last refresh_vertex, so a changed tile layout needs a refresh before
// this runs.
void VideoRenderer::draw_dxt_img(GpuCommandEncoder& enc, const VideoPipelineChoice& choice) {
  const GpuDrawVertexInfo item = arr_draw_vertex_info.array[5];
  if (item.vertex_start == kDrawItemUnset) {
    log_line("Unset draw info draw tile");
    return;
  }
  const PlayerVideoDrawCalcC& c = *video_draw_calc;
  pelmo::GpuPipeline* p = pipelines.get_pipeline(choice.name);
  if (!p || !vertex_buf) return;
  enc.set_pipeline(*p);
  const float opacity = current_layout->obj_c()->video_opacity;
  // An opaque picture at full opacity replaces what is below it: blending would give the
  // same pixels after reading every one of the target back.
  if (choice.opaque && opacity >= 1.0f) enc.disable_blending();
  enc.set_vertex_buffer(*vertex_buf);
  // Held over the whole loop so that copy_video_frame_to_texture cannot replace or refill the
  // textures between two tiles.
  std::lock_guard<std::mutex> lock(objLockMtlVideoText);
  for (uint32_t i = 0; i < c.tiles.count; ++i) {
    for (uint32_t slot = 0; slot < 2; ++slot) {
      // Maps a shader slot to a plane of the frame; a negative value means the pipeline does not
      // use that slot. The alpha view of HapM, for instance, reads plane 1 through slot 0.
      const int32_t plane = choice.texture_plane[slot];
      if (plane < 0) continue;
      pelmo::GpuTexture* tex = video_tex->get_texture_for_tile(i, uint32_t(plane));
      if (!tex)
        log_line("Fail to find text : i tile : " + std::to_string(i) +
                 " ; srcPlane : " + std::to_string(plane));
      enc.set_fragment_texture(slot, tex);
    }
    enc.set_fragment_bytes(0, &opacity, sizeof opacity);
    // Each tile is two triangles, six vertices, stored in tile order: tile 2 starts at
    // vertex_start + 12.
    enc.draw(GpuPrimitive::Triangles, item.vertex_start + 6 * i, 6);
  }
}

void VideoRenderer::draw_guides(GpuCommandEncoder& enc) {
  // All four guide items must be set, even when only one guide is switched on; otherwise none is
  // drawn.
  const GpuDrawVertexInfo* items = arr_draw_vertex_info.array;
  for (int i = 1; i <= 4; ++i)
    if (items[i].vertex_start == kDrawItemUnset) {
      log_line("Unset draw info guides");
      return;
    }
  pelmo::GpuPipeline* p = pipelines.get_pipeline("ui_fill_color");
  if (!p || !vertex_buf) return;
  const PlayerVideoDrawCalcC& c = *video_draw_calc;
  enc.set_pipeline(*p);
  enc.set_vertex_buffer(*vertex_buf);
  // Binds the colour to slot 1, where ui_fill_color also reads it for the custom background, then
  // draws one item as a strip.
  auto frame = [&](int item, const float* colour) {
    enc.set_fragment_bytes(1, colour, 16);
    enc.draw(GpuPrimitive::TriangleStrip, items[item].vertex_start, items[item].vertex_count);
  };
  if (c.show_safe_area) {
    frame(1, c.col_safe_area_action);
    frame(2, c.col_safe_area_title);
  }
  // The display area also needs a movie with a crop box and crop box mode 1; the switch alone is
  // not enough.
  if (c.show_display_area && c.have_video && c.have_crop_box && c.crop_box_display_mode == 1)
    frame(4, c.col_display_area);
  // Drawn last, so it covers the other guides where they overlap.
  if (c.show_video_area) frame(3, c.col_video_area);
}

void VideoRenderer::draw_default_img(GpuCommandEncoder& enc) {
  // draw_image comes here with a movie only when its frame is corrupt, so have_video is enough to
  // tell the two pictures apart.
  pelmo::GpuTexture* tex = video_draw_calc->have_video ? texture_corrupt.get() : texture_wait.get();
  if (!tex) {
    log_line("Texture default Not load");
    return;
  }
  pelmo::GpuPipeline* p = pipelines.get_pipeline("ui_img_straight");
  if (!p) return;
  const GpuDrawVertexInfo item = arr_draw_vertex_info.array[0];
  if (item.vertex_start == kDrawItemUnset) {
    log_line("Unset draw info default img");
    return;
  }
  if (!vertex_buf) return;
  enc.set_pipeline(*p);
  enc.set_vertex_buffer(*vertex_buf);
  enc.set_fragment_texture(0, tex);
  enc.draw(GpuPrimitive::TriangleStrip, item.vertex_start, item.vertex_count);
}

// ---------------------------------------------------------------------------------------------
// View modes

uint32_t VideoRenderer::get_background_mode_enum() const {
  // Converts the stored value, whereas get_background_mode returns it as it was set; the two
  // getters below differ from their plain forms in the same way.
  return renderer_background_mode_enum(video_draw_calc->canvas.bg_mode);
}
uint32_t VideoRenderer::get_alpha_mode_enum() const {
  return renderer_alpha_mode_enum(video_draw_calc->alpha_mode);
}
uint32_t VideoRenderer::get_scaling_quality_enum() const {
  return renderer_scaling_quality_enum(video_draw_calc->scaling_quality);
}

void VideoRenderer::set_color_from_settings(const RendererColors& colors) {
  video_draw_calc_set_colors(video_draw_calc.get(), colors);
}
