// A renderer drawing offscreen, HAP texture frames of random blocks, and the CPU reference
// of what the renderer must draw.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "media/frame/video_frame.h"
#include "platform/gpu/gpu_offscreen_target.h"
#include "playback/renderer/video_renderer.h"
#include "settings/global_settings.h"

struct RendererScene {
  std::unique_ptr<pelmo::GpuOffscreenTarget> target;
  std::unique_ptr<VideoRenderer> renderer;

  // refresh_vertex, draw_image, read back (RGBA, top row first).
  std::vector<uint8_t> draw();
};

// Placeholder pictures of one colour each: "ICON_PLAYER" blue, "CORRUPT_FRAME" red.
VideoFrame* solid_picture_loader(const std::string& name);

// The renderer's colours read from the preferences, as the player fills them.
RendererColors renderer_colors_from(const GlobalSettings& settings);

// A renderer on a width x height offscreen target; null on failure (reported).
RendererScene make_scene(uint32_t width, uint32_t height,
                         RendererPictureLoader loader = solid_picture_loader);

struct FrameDeleter {
  void operator()(VideoFrame* f) const { video_frame_free(&f); }
};
using FramePtr = std::unique_ptr<VideoFrame, FrameDeleter>;

// A frame of texture descriptor 13 to 18 filled with random blocks (BC7 blocks never in the
// reserved mode). `alpha` >= 0 makes every BC3 alpha block of HAP Alpha that constant value.
FramePtr random_texture_frame(uint32_t descriptor, uint32_t width, uint32_t height, uint32_t seed,
                              int alpha = -1);

// The frame decoded by the CPU block decoders: width x height RGBA pixels.
std::vector<uint8_t> cpu_decode(const VideoFrame* frame);

// The movie parameters of a frame's HAP variant.
RendererVideoParams video_params_for(uint32_t descriptor, uint32_t width, uint32_t height);

// Largest difference over the colour channels of two RGBA pictures of the same size.
int max_rgb_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
