/*
 * Creates the renderer on a view's metal layer and gathers its colours from the settings. Creation
 * needs the view's device and a current context first, then takes the pictures and shaders from
 * the application's resources.
 */
#include "app/views/video_view_renderer.h"

#include "platform/ui/ui_app.h"
#include "playback/renderer/renderer_pictures.h"
#include "playback/renderer/renderer_shaders.h"

namespace pelmo::app {

std::unique_ptr<VideoRenderer> create_video_renderer(ViewVideo& view, std::string* error) {
  // The device is tested first, so no context is made current on a view without one.
  if (!view.device() || !view.make_context_current()) {
    if (error) *error = "No GPU device";
    return nullptr;
  }
  // A local string takes the reason, since the caller may pass a null error; the caller's string
  // is written only on failure.
  std::string failure;
  auto renderer = VideoRenderer::create(
      view.metal_layer(), renderer_png_picture_loader((ui::resources_dir() / "pictures").string()),
      renderer_shader_sources(), &failure);
  if (!renderer && error) *error = failure;
  return renderer;
}

// A colour added to RendererColors does not follow the settings until it gets its own line here.
RendererColors renderer_colors_from_settings(const GlobalSettings& s) {
  RendererColors c;
  c.letterbox_pillarbox = s.ui_letterbox_pillarbox_color();
  c.custom_bg = s.ui_custom_bg_color();
  c.custom_checkerboard_1 = s.ui_custom_checkerboard_color_1();
  c.custom_checkerboard_2 = s.ui_custom_checkerboard_color_2();
  c.safe_area_action = s.ui_col_safe_area_action();
  c.safe_area_title = s.ui_col_safe_area_title();
  c.video_area = s.ui_col_video_area();
  c.display_area = s.ui_col_display_area();
  return c;
}

}  // namespace pelmo::app
