// The renderer's render pipelines as data, and the choice of the video pipeline for a
// codec and the view modes. Pure: the renderer builds the pipelines from this table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Blending of a pipeline: 0 none, 1 straight, 2 premultiplied.
enum : uint32_t {
  RENDERER_BLEND_NONE = 0,
  RENDERER_BLEND_STRAIGHT = 1,
  RENDERER_BLEND_PREMULT = 2
};

struct RendererPipelineDef {
  std::string name;
  std::string fragment;  // fragment function; the vertex function is always "vertexShaderCopy"
  bool has_constants = false;
  // Function constants 0 (codec kind), 1 (channel), 2 (straight) and 4 (filter).
  uint32_t codec_kind = 0, channel = 0, straight = 0, filter = 0;
  uint32_t blend = RENDERER_BLEND_NONE;
};

// The seven base pipelines, then the eight video families of three filters each, in
// creation order.
const std::vector<RendererPipelineDef>& renderer_pipeline_defs();
// Number of base pipelines at the head of renderer_pipeline_defs().
inline constexpr size_t kRendererBasePipelineCount = 7;

// The big-endian integer of a FourCC.
constexpr uint32_t renderer_fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 |
         uint32_t(uint8_t(s[2])) << 8 | uint32_t(uint8_t(s[3]));
}

struct VideoPipelineChoice {
  std::string name;                     // "unknown" for a codec the renderer cannot draw
  int32_t texture_plane[2] = {-1, -1};  // tile plane bound at fragment texture 0 and 1
  bool opaque = false;                  // every pixel it draws at full opacity has alpha 1
};

// The video pipeline and the planes it samples, for a codec FourCC, the movie's alpha and the
// channel, alpha and scaling modes (out-of-range modes act as alpha view, straight, bicubic).
// An unknown codec logs "Unknown dxt case pipeline selection : %d" and answers "unknown".
VideoPipelineChoice renderer_select_video_pipeline(uint32_t codec, bool have_alpha,
                                                   uint32_t channel_mode, uint32_t alpha_mode,
                                                   uint32_t scaling_quality);
