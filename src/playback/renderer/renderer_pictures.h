// The renderer's placeholder pictures read from a folder of PNG files ("<name>.png").
#pragma once

#include <string>

#include "playback/renderer/video_renderer.h"

RendererPictureLoader renderer_png_picture_loader(std::string pictures_dir);
