/*
 * Builds what renderer tests compare: a scene that draws into an offscreen target and is read back
 * as pixels, seeded random texture frames, and the same frames decoded on the CPU. One descriptor
 * yields both a frame and its movie parameters; the drawn pixels can then be held against
 * cpu_decode with max_rgb_difference. The tables here are indexed by descriptor - 13, so callers
 * must keep to descriptors 13 to 18.
 */
#include "playback/renderer/renderer_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "media/dxt/dxt_decoder.h"
#include "platform/gpu/gpu_test_context.h"
#include "playback/renderer/renderer_shaders.h"

std::vector<uint8_t> RendererScene::draw() {
  renderer->refresh_vertex();
  renderer->draw_image();
  return target->read_pixels();
}

VideoFrame* solid_picture_loader(const std::string& name) {
  VideoFrame* f = video_frame_alloc();
  video_frame_alloc_raw(f, 16, 16, PIX_FMT_PACKED_RGBA8, false);
  const uint8_t px[4] = {uint8_t(name == "CORRUPT_FRAME" ? 255 : 0), 0,
                         uint8_t(name == "ICON_PLAYER" ? 255 : 0), 255};
  // Rows start linesize bytes apart, which may be more than 16 * 4, so the row offset is taken
  // from linesize.
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x) std::memcpy(f->data[0] + y * f->linesize[0] + x * 4, px, 4);
  return f;
}

RendererColors renderer_colors_from(const GlobalSettings& s) {
  return {s.ui_letterbox_pillarbox_color(), s.ui_custom_bg_color(),       s.ui_custom_checkerboard_color_1(),
          s.ui_custom_checkerboard_color_2(), s.ui_col_safe_area_action(), s.ui_col_safe_area_title(),
          s.ui_col_video_area(),             s.ui_col_display_area()};
}

RendererScene make_scene(uint32_t width, uint32_t height, RendererPictureLoader loader) {
  RendererScene s;
  // Without a GPU context the scene returns with both pointers null and no failure added here, so
  // a caller must check them before draw(), which dereferences both.
  if (!gpu_test_context()) return s;
  s.target = pelmo::GpuOffscreenTarget::create(width, height);
  if (!s.target) {
    ADD_FAILURE() << "no offscreen target";
    return s;
  }
  std::string error;
  s.renderer =
      VideoRenderer::create(s.target.get(), std::move(loader), renderer_shader_sources(), &error);
  if (!s.renderer)
    ADD_FAILURE() << "no renderer: " << error;
  else if (!s.renderer->error.empty())
    ADD_FAILURE() << s.renderer->error;
  return s;
}

FramePtr random_texture_frame(uint32_t descriptor, uint32_t width, uint32_t height, uint32_t seed,
                              int alpha) {
  FramePtr f(video_frame_alloc());
  video_frame_alloc_dxt(f.get(), width, height, VideoDataDescriptor(descriptor));
  std::mt19937 rng(seed);
  for (uint32_t p = 0; p < f->nb_planes; ++p)
    for (uint32_t i = 0; i < f->data_size[p]; ++i) f->data[p][i] = uint8_t(rng());
  const uint32_t block = f->block_bytes[0];
  for (uint32_t off = 0; off + block <= f->data_size[0]; off += block) {
    uint8_t* b = f->data[0] + off;
    // The lowest set bit of a BC7 block's first byte gives its mode, so a zero byte is the
    // reserved mode; 0x40 has only bit 6 set.
    if (descriptor == 18 && b[0] == 0) b[0] = 0x40;  // mode 6
    if (descriptor == 14 && alpha >= 0) {
      // A BC3 block starts with two alpha endpoints and 6 bytes of indices; equal endpoints and
      // zero indices give all 16 pixels this alpha.
      b[0] = b[1] = uint8_t(alpha);
      std::memset(b + 2, 0, 6);
    }
  }
  return f;
}

std::vector<uint8_t> cpu_decode(const VideoFrame* f) {
  static constexpr int32_t kTypes[6] = {DXT_DECODE_BC1, DXT_DECODE_BC3, DXT_DECODE_YCOCG,
                                        DXT_DECODE_YCOCG_BC4, DXT_DECODE_BC4_GREY, DXT_DECODE_BC7};
  DxtDecoderCtx ctx;
  EXPECT_EQ(dxt_decoder_ctx_init(&ctx, f->width, f->height, kTypes[f->data_descriptor - 13], true),
            0);
  // Blocks are 4x4 pixels, so the decode buffer is rounded up to multiples of 4: width 30 gives
  // 32. The row copy below drops the extra columns and rows.
  const uint32_t aw = (f->width + 3) & ~3u, ah = (f->height + 3) & ~3u;
  std::vector<uint8_t> padded(size_t(aw) * ah * 4);
  EXPECT_EQ(
      dxt_decoder_decode_frame(&ctx, f->data[0], f->data[1], padded.data(), ptrdiff_t(aw) * 4), 0);
  std::vector<uint8_t> out(size_t(f->width) * f->height * 4);
  for (uint32_t y = 0; y < f->height; ++y)
    std::memcpy(out.data() + size_t(y) * f->width * 4, padded.data() + size_t(y) * aw * 4,
                size_t(f->width) * 4);
  return out;
}

RendererVideoParams video_params_for(uint32_t descriptor, uint32_t width, uint32_t height) {
  static constexpr uint32_t kCodecs[6] = {0x48617031, 0x48617035, 0x48617059,
                                          0x4861704D, 0x48617041, 0x48617037};
  RendererVideoParams p;
  p.width = width;
  p.height = height;
  p.hap_descriptor = descriptor;
  p.codec = kCodecs[descriptor - 13];
  p.have_alpha = descriptor == 14 || descriptor == 16 || descriptor == 18;
  return p;
}

int max_rgb_difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // 256 is above the largest possible byte difference, 255, so a size mismatch fails every
  // tolerance up to 255.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (i % 4 != 3) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}
