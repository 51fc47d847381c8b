/*
 * Defines the table of drawing pipelines and chooses the one that suits a video's codec and view
 * modes. The table is built once from fixed entries plus a family list expanded by filter, and the
 * renderer creates its pipelines from it. The selector works by name alone: it composes a name,
 * sets the texture planes, then looks the name up in the table to learn whether the result is
 * opaque. A name changed in one place must therefore change in the other.
 */
#include "playback/renderer_pipelines.h"

#include "platform/base/log.h"

namespace {

// The position is the quality value, the same number build_defs stores as the filter.
const char* const kFilterSuffix[3] = {"_nearest", "_bilinear", "_bicubic"};

// One conversion in its three filter qualities. names is indexed by quality; the other fields are
// shared by all three members and end up in the shader's function constants or the blend mode.
struct Family {
  const char* names[3];
  const char* fragment;
  uint32_t codec_kind, channel, straight, blend;
};

// The HAP Q Alpha bicubic members are named without the "a" of their family.
// clang-format off
const Family kFamilies[] = {
    {{"rgba_to_rgbx_nearest", "rgba_to_rgbx_bilinear", "rgba_to_rgbx_bicubic"},
     "samplingShader_tex1", 0, 1, 0, RENDERER_BLEND_PREMULT},
    {{"rgba_to_rgba_straight_nearest", "rgba_to_rgba_straight_bilinear", "rgba_to_rgba_straight_bicubic"},
     "samplingShader_tex1", 0, 0, 1, RENDERER_BLEND_STRAIGHT},
    {{"rgba_to_rgba_premult_nearest", "rgba_to_rgba_premult_bilinear", "rgba_to_rgba_premult_bicubic"},
     "samplingShader_tex1", 0, 0, 0, RENDERER_BLEND_PREMULT},
    {{"rgba_to_alpha_nearest", "rgba_to_alpha_bilinear", "rgba_to_alpha_bicubic"},
     "samplingShader_tex1", 0, 2, 1, RENDERER_BLEND_STRAIGHT},
    {{"hapalphaonly_to_rgbx_nearest", "hapalphaonly_to_rgbx_bilinear", "hapalphaonly_to_rgbx_bicubic"},
     "samplingShader_tex1", 3, 1, 1, RENDERER_BLEND_STRAIGHT},
    {{"hapq_to_rgbx_nearest", "hapq_to_rgbx_bilinear", "hapq_to_rgbx_bicubic"},
     "samplingShader_tex1", 1, 1, 0, RENDERER_BLEND_PREMULT},
    {{"hapqa_to_rgba_straight_nearest", "hapqa_to_rgba_straight_bilinear", "hapq_to_rgba_straight_bicubic"},
     "samplingShader_tex2", 2, 0, 1, RENDERER_BLEND_STRAIGHT},
    {{"hapqa_to_rgba_premult_nearest", "hapqa_to_rgba_premult_bilinear", "hapq_to_rgba_premult_bicubic"},
     "samplingShader_tex2", 2, 0, 0, RENDERER_BLEND_PREMULT},
};
// clang-format on

std::vector<RendererPipelineDef> build_defs() {
  // clang-format off
  std::vector<RendererPipelineDef> defs = {
      {"ui_img_straight", "frag_img_straight", false, 0, 0, 0, 0, RENDERER_BLEND_STRAIGHT},
      {"ui_fill_color", "samplingShaderFillColor", false, 0, 0, 0, 0, RENDERER_BLEND_NONE},
      {"ui_fill_white", "frag_fill_white", false, 0, 0, 0, 0, RENDERER_BLEND_STRAIGHT},
      {"ui_fill_black_opaque", "frag_fill_black_opaque", false, 0, 0, 0, 0, RENDERER_BLEND_STRAIGHT},
      {"ui_fill_white_opaque", "frag_fill_white_opaque", false, 0, 0, 0, 0, RENDERER_BLEND_STRAIGHT},
      {"bg_checkerboard", "frag_fill_checkerboard", false, 0, 0, 0, 0, RENDERER_BLEND_NONE},
      {"bg_custom_checkerboard", "frag_fill_checkerboard_custom", false, 0, 0, 0, 0, RENDERER_BLEND_NONE},
  };
  // clang-format on
  for (const Family& f : kFamilies)
    for (uint32_t q = 0; q < 3; ++q)
      defs.push_back(
          {f.names[q], f.fragment, true, f.codec_kind, f.channel, f.straight, q, f.blend});
  // The 7 fixed entries come first and the 8 families add 3 each, 31 in all. The renderer splits
  // the table by position, so a new entry without constants belongs before the families.
  return defs;
}

// The member of a family for a quality: 0 nearest, 1 bilinear, anything else bicubic.
std::string member(const char* family, uint32_t quality) {
  // Quality 1 turns "rgba_to_rgbx" into "rgba_to_rgbx_bilinear", and quality 7 gives
  // "rgba_to_rgbx_bicubic". It cannot serve the families whose bicubic name breaks the pattern.
  return std::string(family) + kFilterSuffix[quality == 0 ? 0 : quality == 1 ? 1 : 2];
}

}  // namespace

const std::vector<RendererPipelineDef>& renderer_pipeline_defs() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const std::vector<RendererPipelineDef> defs = build_defs();
  return defs;
}

// Picks the pipeline name and the frame plane for each shader slot. Here channel 0 shows the
// picture with its alpha, 1 colour only and 2 alpha only.
VideoPipelineChoice renderer_select_video_pipeline(uint32_t codec, bool have_alpha,
                                                   uint32_t channel_mode, uint32_t alpha_mode,
                                                   uint32_t q) {
  // Any larger mode acts as 2, so 5 also selects the alpha view.
  const uint32_t channel = channel_mode > 2 ? 2 : channel_mode;
  // These two codecs may or may not carry alpha: with it they follow the Hap5 branch, without it
  // the Hap1 branch.
  const bool bc_rgba = codec == renderer_fourcc("Hap7") || codec == renderer_fourcc("DXD3");
  VideoPipelineChoice c;
  auto plane0 = [&](std::string name) {
    c.name = std::move(name);
    c.texture_plane[0] = 0;
  };
  // Used where there is no alpha plane to show: full coverage is plain white, and no texture is
  // needed.
  auto white = [&] { c.name = "ui_fill_white"; };

  if (codec == renderer_fourcc("Hap1") || (bc_rgba && !have_alpha)) {
    if (channel == 2)
      white();
    else
      plane0(member("rgba_to_rgbx", q));
  } else if (codec == renderer_fourcc("Hap5") || bc_rgba) {
    // alpha_mode counts only in this view; 0 is premultiplied and any other value straight.
    if (channel == 0)
      plane0(member(alpha_mode == 0 ? "rgba_to_rgba_premult" : "rgba_to_rgba_straight", q));
    else if (channel == 1)
      plane0(member("rgba_to_rgbx", q));
    else
      plane0(member("rgba_to_alpha", q));
  } else if (codec == renderer_fourcc("HapY")) {
    if (channel == 2)
      white();
    else
      plane0(member("hapq_to_rgbx", q));
  } else if (codec == renderer_fourcc("HapM")) {
    if (channel == 0) {
      // Spelled out because the bicubic names begin with hapq, not hapqa, and must match the table
      // exactly.
      static const char* const kPremult[3] = {"hapqa_to_rgba_premult_nearest",
                                              "hapqa_to_rgba_premult_bilinear",
                                              "hapq_to_rgba_premult_bicubic"};
      static const char* const kStraight[3] = {"hapqa_to_rgba_straight_nearest",
                                               "hapqa_to_rgba_straight_bilinear",
                                               "hapq_to_rgba_straight_bicubic"};
      const uint32_t k = q == 0 ? 0 : q == 1 ? 1 : 2;
      c.name = alpha_mode == 0 ? kPremult[k] : kStraight[k];
      c.texture_plane[0] = 0;
      c.texture_plane[1] = 1;
    } else if (channel == 1) {
      // Colour alone needs only plane 0, so the one-texture pipeline of HapY does the job.
      plane0(member("hapq_to_rgbx", q));
    } else {
      // The alpha of this codec is its second plane, which is bound to the first shader slot.
      c.name = member("hapalphaonly_to_rgbx", q);
      c.texture_plane[0] = 1;
    }
  } else if (codec == renderer_fourcc("HapA")) {
    if (channel == 2)
      white();
    else
      plane0(member("hapalphaonly_to_rgbx", q));
  } else {
    // "unknown" matches no table entry, so opaque keeps its default.
    pelmo::log_line("Unknown dxt case pipeline selection : " + std::to_string(int32_t(codec)));
    c.name = "unknown";
  }
  // Only the video pipelines with channel 1 count as opaque: rgba_to_rgbx_nearest does, while
  // ui_fill_white has no constants and does not. The renderer relies on this to skip the
  // background and switch off blending.
  for (const RendererPipelineDef& d : renderer_pipeline_defs())
    if (d.name == c.name) c.opaque = d.has_constants && d.channel == 1;
  return c;
}
