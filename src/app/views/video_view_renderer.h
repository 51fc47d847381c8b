// The video renderer built on the video view: it draws into the view's surface with the
// view's GPU device, the bundle's shaders and its placeholder pictures.
#pragma once

#include <memory>
#include <string>

#include "app/views/view_video.h"
#include "playback/renderer/video_renderer.h"
#include "settings/global_settings.h"

namespace pelmo::app {

// Null, with `error` set, when the view has no GPU device or the renderer cannot be made.
std::unique_ptr<VideoRenderer> create_video_renderer(ViewVideo& view, std::string* error);

// The colours the renderer draws with, as the preferences hold them.
RendererColors renderer_colors_from_settings(const GlobalSettings& settings);

}  // namespace pelmo::app
