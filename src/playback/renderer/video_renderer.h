// The player's video renderer: draws the video view through the GPU layer (background,
// the movie's tiles through a pipeline chosen by codec and view modes, guide frames, or a
// placeholder picture), uploads each frame's texture blocks, and keeps the view geometry.
// Main thread only, with the GPU context current.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "media/frame/video_frame.h"
#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_encoder.h"
#include "playback/renderer_pipelines.h"
#include "platform/gpu/gpu_shader_library.h"
#include "platform/gpu/gpu_surface.h"
#include "playback/file/file_to_play.h"
#include "playback/player_layout.h"
#include "playback/player_video_draw_calc.h"
#include "playback/renderer/render_pipeline_dict.h"
#include "playback/renderer/tile_texture.h"


// Loads a bundled picture by resource name ("ICON_PLAYER", "CORRUPT_FRAME") into a new
// 8-bit RGBA or RGBX frame the caller frees; null or an exception when it cannot.
using RendererPictureLoader = std::function<VideoFrame*(const std::string& name)>;

class VideoRenderer {
 public:
  // A renderer drawing into `view` with the device of the current context; null (with
  // `error` set) when the context cannot serve as a device or the vertex arrays or buffer
  // cannot be allocated ("Fail to allocate vertex_buf", "Fail to allocate
  // arr_vertex_edit_float_xyzuv", also logged). Other allocation failures are
  // std::bad_alloc. Pipeline failures leave a
  // renderer whose `error` is set and whose passes without pipeline draw nothing.
  static std::unique_ptr<VideoRenderer> create(pelmo::GpuSurface* view,
                                               RendererPictureLoader loader,
                                               std::span<const pelmo::GpuShaderSource> shaders,
                                               std::string* error);

  // Pipelines.
  void init_pipelines();
  std::shared_ptr<pelmo::GpuPipeline> metal_create_pipeline_state(
      const std::string& name, const std::string& fragment,
      std::span<const pelmo::GpuFunctionConstant> constants, uint32_t blend);

  // Frames and drawing.
  void copy_video_frame_to_texture(const VideoFrame* frame);
  void draw_image();
  void alloc_realloc_gpu_tex();
  void lock_mtl_video_text() { objLockMtlVideoText.lock(); }
  void unlock_mtl_video_text() { objLockMtlVideoText.unlock(); }
  std::shared_ptr<pelmo::GpuTexture> video_frame_to_mtl_texture(const VideoFrame* frame);

  // Movie and geometry.
  void set_video_params(const RendererVideoParams& params);
  void set_video_params(FileToPlay* file);
  void set_view_frame(double w, double h);
  // Builds the vertices of the draw items and uploads them. Throws nothing: when the larger
  // arrays or buffer it needs cannot be allocated, it logs, keeps the old ones and leaves
  // unset the items they cannot hold.
  void refresh_vertex();
  void set_zoom_fit() { gpu_canvas_set_zoom_fit(&calc().canvas); }
  void set_zoom_plus_next_center();
  void set_zoom_moins_next_center();
  void set_zoom_plus_to_view_point(double x, double y) {
    gpu_canvas_zoom_in_at_point(&calc().canvas, {x, y});
  }
  void set_zoom_moins_to_view_point(double x, double y) {
    gpu_canvas_zoom_out_at_point(&calc().canvas, {x, y});
  }
  void set_zoom_mouse_scroll(double delta, double x, double y) {
    gpu_canvas_zoom_scroll_at_point(&calc().canvas, {x, y}, delta);
  }
  void set_zoom_mouse_scroll_center(double delta);
  void set_zoom_from_menu_val(int value) {
    gpu_canvas_set_zoom_from_menu_val(&calc().canvas, value);
  }
  long get_zoom_mode_for_menu() const { return gpu_canvas_get_zoom_mode_for_menu(&calc().canvas); }
  const std::vector<std::string>& get_array_str_menu_zoom() const {
    return gpu_canvas_menu_zoom_strings();
  }
  bool set_space_press(double time) { return gpu_canvas_space_press(&calc().canvas, time); }
  bool set_space_release(bool* play_pause, double time) {
    return gpu_canvas_space_release(&calc().canvas, play_pause, time);
  }
  bool set_mouse_press_at_point(double x, double y) {
    return gpu_canvas_mouse_press(&calc().canvas, {x, y});
  }
  void set_mouse_release() { calc().canvas.is_panning = false; }
  void set_middle_mouse_press_at_point(double x, double y) {
    gpu_canvas_middle_mouse_press(&calc().canvas, {x, y});
  }
  void set_middle_mouse_dragged_at_point(double x, double y) {
    gpu_canvas_middle_mouse_dragged(&calc().canvas, {x, y});
  }
  void set_middle_mouse_release() { calc().canvas.is_panning = false; }
  void pan_video_with_mouse(double x, double y) {
    gpu_canvas_pan_with_mouse(&calc().canvas, {x, y});
  }
  void pan_video_with_trackpad(double dx, double dy) {
    gpu_canvas_pan_with_trackpad(&calc().canvas, dx, dy);
  }
  void center_video() { calc().canvas.pan = {0, 0}; }
  uint32_t get_index_cursor_video() const { return gpu_canvas_cursor_index(&calc().canvas); }

  // View modes and colours (stored as given; out-of-range values act as the Parts say).
  void set_channel_mode(uint32_t v) { calc().canvas.channel_mode = v; }
  void set_alpha_mode(uint32_t v) { calc().alpha_mode = v; }
  void set_scaling_quality(uint32_t v) { calc().scaling_quality = v; }
  void set_background_mode(uint32_t v) { calc().canvas.bg_mode = v; }
  void set_crop_box_display_mode(uint32_t v) { calc().crop_box_display_mode = v; }
  uint32_t get_channel_mode() const { return calc().canvas.channel_mode; }
  uint32_t get_alpha_mode() const { return calc().alpha_mode; }
  uint32_t get_scaling_quality() const { return calc().scaling_quality; }
  uint32_t get_background_mode() const { return calc().canvas.bg_mode; }
  uint32_t get_cropbox_display_mode() const { return calc().crop_box_display_mode; }
  uint32_t get_background_mode_enum() const;
  uint32_t get_alpha_mode_enum() const;
  uint32_t get_scaling_quality_enum() const;
  void set_display_safe_area(int v) { calc().show_safe_area = v == 1; }
  void set_display_video_area(int v) { calc().show_video_area = v == 1; }
  void set_display_guide_display_area(int v) { calc().show_display_area = v == 1; }
  // The colours the caller read from the preferences.
  void set_color_from_settings(const RendererColors& colors);

  // Installs a new default layout, whatever it is given.
  void set_render_layout(const PlayerLayout* layout);

  PlayerVideoDrawCalcC& calc() { return *video_draw_calc; }
  const PlayerVideoDrawCalcC& calc() const { return *video_draw_calc; }

  bool isCorruptHapFrame = false;
  uint32_t nb_vertex_edit_alloc = 30;
  uint32_t nb_vertex_edit_xyzuvw_alloc = 0;
  std::string error;
  std::shared_ptr<pelmo::GpuDevice> device;
  std::unique_ptr<PlayerVideoDrawCalcC> video_draw_calc;
  pelmo::GpuSurface* view = nullptr;
  RenderPipelineDict pipelines;
  std::shared_ptr<pelmo::GpuTexture> texture_wait, texture_corrupt;
  std::shared_ptr<pelmo::GpuBuffer> vertex_buf;
  ArrayGpuDrawVertexInfo arr_draw_vertex_info;
  std::vector<float> arr_vertex_edit;              // packed x, y, u, v
  std::vector<float> arr_vertex_edit_float_xyzuv;  // x, y, z, u, v
  std::shared_ptr<pelmo::GpuBuffer> vertex_buf_xyzuvw;
  std::vector<float> arr_vertex_edit_xyuvw;
  std::vector<float> arr_vertex_edit_float_xyzuvw;
  std::unique_ptr<TileTexture> video_tex;
  std::unique_ptr<PlayerLayout> current_layout;
  std::mutex objLockMtlVideoText;

 private:
  VideoRenderer() = default;
  bool _init_pipeline_base();
  bool _init_pipeline_hap();
  void load_texture_wait();
  void load_texture_corrupt();
  std::shared_ptr<pelmo::GpuTexture> load_picture(const char* name, const char* failure);
  // Replace the vertex arrays and GPU buffer with ones of `nb_vertex` vertices; false (the
  // failure logged, the old ones kept) when memory or OpenGL refuses them.
  bool alloc_realloc_vertex_buf_for_nb_vertex(uint32_t nb_vertex);
  bool alloc_realloc_vertex_buf_uvw_for_nb_vertex(uint32_t nb_vertex);
  bool video_hides_background(const VideoPipelineChoice& choice) const;
  void draw_background_generator(pelmo::GpuCommandEncoder& enc);
  void draw_dxt_img(pelmo::GpuCommandEncoder& enc, const VideoPipelineChoice& choice);
  void draw_guides(pelmo::GpuCommandEncoder& enc);
  void draw_default_img(pelmo::GpuCommandEncoder& enc);

  std::unique_ptr<pelmo::GpuShaderLibrary> library_;
  RendererPictureLoader loader_;
};
