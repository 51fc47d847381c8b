/*
 * Pins the renderer's pipeline table and the choices made from it: names, fragment shaders,
 * constants and blending, then which pipeline and planes a codec, channel view, alpha mode and
 * quality lead to, and last how view codes map to mode numbers. The tests share no state. Names
 * are the link between the parts: the selector returns a pipeline name, and the definitions are
 * looked up by name.
 */
#include "playback/renderer_pipelines.h"

#include <gtest/gtest.h>

#include <set>

#include "playback/renderer_view_modes.h"

namespace {

// The video pipeline names in the tables below form eight families, such as rgba_to_rgbx, each
// with nearest, bilinear and bicubic: 8 * 3 = 24, and 7 base ones make 31. The set drops repeated
// names, so a size below 31 means a duplicate.
TEST(RendererPipelines, SevenBaseAndTwentyFourVideoPipelinesWithUniqueNames) {
  const auto& defs = renderer_pipeline_defs();
  ASSERT_EQ(defs.size(), 31u);
  std::set<std::string> names;
  for (const auto& d : defs) names.insert(d.name);
  EXPECT_EQ(names.size(), 31u);
  EXPECT_EQ(defs[0].name, "ui_img_straight");
  EXPECT_EQ(defs[6].name, "bg_custom_checkerboard");
  for (size_t i = 0; i < kRendererBasePipelineCount; ++i) EXPECT_FALSE(defs[i].has_constants);
}

TEST(RendererPipelines, FamilyConstantsAndBlending) {
  struct Row {
    const char* name;
    const char* fragment;
    uint32_t codec, channel, straight, filter, blend;
  };
  // In the video rows, straight 1 goes with straight blending and 0 with premultiplied. The
  // bicubic pipelines for two planes are named hapq_, not hapqa_, yet have codec 2 and the
  // two-texture shader. The zeros in the last three rows are compared only if the pipeline has
  // constants.
  const Row rows[] = {
      {"rgba_to_rgbx_nearest", "samplingShader_tex1", 0, 1, 0, 0, RENDERER_BLEND_PREMULT},
      {"rgba_to_rgba_straight_bilinear", "samplingShader_tex1", 0, 0, 1, 1, RENDERER_BLEND_STRAIGHT},
      {"rgba_to_rgba_premult_bicubic", "samplingShader_tex1", 0, 0, 0, 2, RENDERER_BLEND_PREMULT},
      {"rgba_to_alpha_nearest", "samplingShader_tex1", 0, 2, 1, 0, RENDERER_BLEND_STRAIGHT},
      {"hapalphaonly_to_rgbx_bilinear", "samplingShader_tex1", 3, 1, 1, 1, RENDERER_BLEND_STRAIGHT},
      {"hapq_to_rgbx_bicubic", "samplingShader_tex1", 1, 1, 0, 2, RENDERER_BLEND_PREMULT},
      {"hapqa_to_rgba_straight_nearest", "samplingShader_tex2", 2, 0, 1, 0, RENDERER_BLEND_STRAIGHT},
      {"hapq_to_rgba_straight_bicubic", "samplingShader_tex2", 2, 0, 1, 2, RENDERER_BLEND_STRAIGHT},
      {"hapqa_to_rgba_premult_bilinear", "samplingShader_tex2", 2, 0, 0, 1, RENDERER_BLEND_PREMULT},
      {"hapq_to_rgba_premult_bicubic", "samplingShader_tex2", 2, 0, 0, 2, RENDERER_BLEND_PREMULT},
      {"ui_fill_color", "samplingShaderFillColor", 0, 0, 0, 0, RENDERER_BLEND_NONE},
      {"bg_checkerboard", "frag_fill_checkerboard", 0, 0, 0, 0, RENDERER_BLEND_NONE},
      {"ui_fill_white", "frag_fill_white", 0, 0, 0, 0, RENDERER_BLEND_STRAIGHT},
  };
  for (const Row& r : rows) {
    const RendererPipelineDef* d = nullptr;
    for (const auto& x : renderer_pipeline_defs())
      if (x.name == r.name) d = &x;
    // A missing name ends the whole test here, before d is dereferenced.
    ASSERT_NE(d, nullptr) << r.name;
    EXPECT_EQ(d->fragment, r.fragment) << r.name;
    EXPECT_EQ(d->blend, r.blend) << r.name;
    if (d->has_constants) {
      EXPECT_EQ(d->codec_kind, r.codec) << r.name;
      EXPECT_EQ(d->channel, r.channel) << r.name;
      EXPECT_EQ(d->straight, r.straight) << r.name;
      EXPECT_EQ(d->filter, r.filter) << r.name;
    }
  }
}

// Every codec, channel view, alpha mode and filter: pipeline name and the planes bound at
// texture slots 0 and 1.
TEST(RendererPipelines, SelectionTable) {
  const uint32_t hap1 = renderer_fourcc("Hap1"), hap5 = renderer_fourcc("Hap5"),
                 hapy = renderer_fourcc("HapY"), hapm = renderer_fourcc("HapM"),
                 hapa = renderer_fourcc("HapA"), hap7 = renderer_fourcc("Hap7"),
                 dxd3 = renderer_fourcc("DXD3");
  // The first character is the highest byte: H, a, p, 1 are 0x48, 0x61, 0x70, 0x31.
  EXPECT_EQ(hap1, 0x48617031u);
  struct Row {
    uint32_t codec;
    bool alpha;
    uint32_t channel, alpha_mode, quality;
    const char* name;
    // Frame plane bound to each texture slot, -1 for none. The alpha view of HapM has 1, -1: plane
    // 1 alone, read through slot 0.
    int32_t slot0, slot1;
  };
  // The alpha view with the alpha flag false picks ui_fill_white and binds no texture, as opaque
  // alpha shows as white. In the colour view the flag decides for Hap7, where false gives rgbx,
  // but the Hap5 row with false still gets an rgba pipeline.
  const Row rows[] = {
      {hap1, false, 0, 0, 0, "rgba_to_rgbx_nearest", 0, -1},
      {hap1, false, 1, 1, 1, "rgba_to_rgbx_bilinear", 0, -1},
      {hap1, false, 2, 0, 2, "ui_fill_white", -1, -1},
      {hap7, false, 0, 1, 2, "rgba_to_rgbx_bicubic", 0, -1},
      {dxd3, false, 2, 0, 0, "ui_fill_white", -1, -1},
      {hap5, true, 0, 0, 0, "rgba_to_rgba_premult_nearest", 0, -1},
      {hap5, true, 0, 1, 1, "rgba_to_rgba_straight_bilinear", 0, -1},
      {hap5, false, 0, 7, 2, "rgba_to_rgba_straight_bicubic", 0, -1},  // any alpha mode but 0: straight
      {hap5, true, 1, 0, 0, "rgba_to_rgbx_nearest", 0, -1},
      {hap5, true, 2, 0, 1, "rgba_to_alpha_bilinear", 0, -1},
      {hap7, true, 0, 0, 2, "rgba_to_rgba_premult_bicubic", 0, -1},
      {hap7, true, 2, 1, 0, "rgba_to_alpha_nearest", 0, -1},
      {dxd3, true, 1, 1, 1, "rgba_to_rgbx_bilinear", 0, -1},
      {hapy, false, 0, 0, 0, "hapq_to_rgbx_nearest", 0, -1},
      {hapy, false, 1, 1, 2, "hapq_to_rgbx_bicubic", 0, -1},
      {hapy, false, 2, 0, 1, "ui_fill_white", -1, -1},
      {hapm, true, 0, 0, 0, "hapqa_to_rgba_premult_nearest", 0, 1},
      {hapm, true, 0, 0, 1, "hapqa_to_rgba_premult_bilinear", 0, 1},
      {hapm, true, 0, 0, 2, "hapq_to_rgba_premult_bicubic", 0, 1},
      {hapm, true, 0, 1, 0, "hapqa_to_rgba_straight_nearest", 0, 1},
      {hapm, true, 0, 1, 1, "hapqa_to_rgba_straight_bilinear", 0, 1},
      {hapm, true, 0, 1, 2, "hapq_to_rgba_straight_bicubic", 0, 1},
      {hapm, true, 0, 1, 7, "hapq_to_rgba_straight_bicubic", 0, 1},  // quality 7 acts as bicubic
      {hapm, true, 1, 0, 1, "hapq_to_rgbx_bilinear", 0, -1},
      {hapm, true, 2, 0, 0, "hapalphaonly_to_rgbx_nearest", 1, -1},
      {hapm, true, 5, 0, 2, "hapalphaonly_to_rgbx_bicubic", 1, -1},  // channel 5 acts as alpha
      {hapa, false, 0, 0, 0, "hapalphaonly_to_rgbx_nearest", 0, -1},
      {hapa, false, 1, 0, 1, "hapalphaonly_to_rgbx_bilinear", 0, -1},
      {hapa, false, 2, 0, 2, "ui_fill_white", -1, -1},
      {renderer_fourcc("avc1"), false, 0, 0, 0, "unknown", -1, -1},
      {0, false, 0, 0, 0, "unknown", -1, -1},
  };
  for (const Row& r : rows) {
    const VideoPipelineChoice c =
        renderer_select_video_pipeline(r.codec, r.alpha, r.channel, r.alpha_mode, r.quality);
    // std::hex stays on for the rest of the message, so channel and quality are printed in hex
    // too.
    EXPECT_EQ(c.name, r.name) << std::hex << r.codec << " ch " << r.channel << " q " << r.quality;
    EXPECT_EQ(c.texture_plane[0], r.slot0) << r.name;
    EXPECT_EQ(c.texture_plane[1], r.slot1) << r.name;
  }
}

TEST(RendererViewModes, StillImageCodes) {
  // Codes 3 and 4 become 4 and 5, so no code tested here gives 3; the tested codes above 4 fall
  // back to 0.
  const uint32_t bg[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 0}, {99, 0}};
  for (const auto& b : bg) EXPECT_EQ(renderer_background_mode_enum(b[0]), b[1]) << b[0];
  EXPECT_EQ(renderer_alpha_mode_enum(0), 0u);
  EXPECT_EQ(renderer_alpha_mode_enum(1), 1u);
  EXPECT_EQ(renderer_alpha_mode_enum(9), 1u);
  EXPECT_EQ(renderer_scaling_quality_enum(0), 0u);
  EXPECT_EQ(renderer_scaling_quality_enum(1), 1u);
  EXPECT_EQ(renderer_scaling_quality_enum(2), 2u);
  // An unknown quality falls back to 0 here, unlike in renderer_select_video_pipeline, where
  // quality 7 acts as bicubic.
  EXPECT_EQ(renderer_scaling_quality_enum(5), 0u);
}

}  // namespace
