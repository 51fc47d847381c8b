// Render request setters and the layout derived from them: working sizes and alpha decisions.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "processing/render/render_params.h"

#include "media/console/engine_console.h"

// The setters only store the request and check nothing. Unknown formats and zero sizes are found
// later, in render_params_compute_layout, so call the setters before it and run it again after any
// change.
void render_params_set_source(PlayerRenderLayoutParams* p, uint32_t src_width, uint32_t src_height,
                              uint32_t src_data_format, uint32_t src_sub_codec, uint8_t ignore_alpha_src,
                              uint8_t is_full_range) {
  p->src_width = src_width;
  p->src_height = src_height;
  p->src_data_format = src_data_format;
  p->src_sub_codec = src_sub_codec;
  p->ignore_alpha_src = ignore_alpha_src;
  p->is_full_range = is_full_range;
}

void render_params_set_background(PlayerRenderLayoutParams* p, uint32_t bg_mode, uint32_t src_alpha_mode,
                                  const float bg_custom_col[8]) {
  p->bg_mode = bg_mode;
  p->src_alpha_mode = src_alpha_mode;
  // `bg_custom_col` arrives as a pointer, so the size is taken from the field: eight floats are
  // read whatever `bg_mode` is, and the caller must supply all of them.
  std::memcpy(p->bg_custom_col, bg_custom_col, sizeof p->bg_custom_col);
}

void render_params_set_output_png(PlayerRenderLayoutParams* p) { p->render_video_fmt = RENDER_VIDEO_FMT_PNG; }

void render_params_set_output_jpeg(PlayerRenderLayoutParams* p, uint32_t quality) {
  p->render_video_fmt = RENDER_VIDEO_FMT_JPEG;
  p->jpeg_quality = quality;
}

void render_params_set_scale(PlayerRenderLayoutParams* p, uint32_t dst_width, uint32_t dst_height, uint32_t scale_mode,
                             uint32_t scale_quality) {
  p->dst_width = dst_width;
  p->dst_height = dst_height;
  p->scale_mode = scale_mode;
  p->scale_quality = scale_quality;
}

// Passing colours also switches the overlay on. None of these setters clears the flag, so a reused
// record keeps its safe areas.
void render_params_set_safe_area(PlayerRenderLayoutParams* p, const float action[4], const float title[4]) {
  std::memcpy(p->safe_area_action, action, sizeof p->safe_area_action);
  std::memcpy(p->safe_area_title, title, sizeof p->safe_area_title);
  p->safe_area_visible = 1;
}

void render_params_set_guide(PlayerRenderLayoutParams* p, const float color[4]) {
  std::memcpy(p->guide_video_area_color, color, sizeof p->guide_video_area_color);
  p->guide_video_area_visible = 1;
}

namespace {

// Answers in three ways: formats without alpha, formats where alpha counts regardless of
// `ignore_alpha_src` (Hap5, HapM), and formats where that flag decides. An unlisted format throws,
// so no alpha decision is made by default.
bool source_has_alpha(const PlayerRenderLayoutParams* p) {
  switch (p->src_data_format) {
    case render_fourcc("jpeg"):
    case render_fourcc("v210"):
    case render_fourcc("apch"):
    case render_fourcc("apcn"):
    case render_fourcc("apco"):
    case render_fourcc("apcs"):
    case render_fourcc("2vuy"):
    case render_fourcc("AVdh"):
    case render_fourcc("AVdn"):
    case render_fourcc("Hap1"):
    case render_fourcc("HapA"):
    case render_fourcc("HapY"): return false;
    case render_fourcc("Hap5"):
    case render_fourcc("HapM"): return true;
    case render_fourcc("Hap7"):
    case render_fourcc("ap4h"):
    case render_fourcc("ap4x"):
    case render_fourcc("nclc"): return !p->ignore_alpha_src;
    case render_fourcc("DXD3"):
      // The outer code does not settle alpha for DXD3, so the sub codec must be set for this
      // format.
      switch (p->src_sub_codec) {
        case render_fourcc("DXT1"):
        case render_fourcc("YCG6"): return false;
        case render_fourcc("DXT5"):
        case render_fourcc("YG10"): return true;
        default:
          engine_printf("Unknown subcodec dxv : %d\n", static_cast<int>(p->src_sub_codec));
          throw std::runtime_error("Unknown subcodec dxv");
      }
    default: engine_printf("ERROR : Have alpha unknown src format\n"); throw std::runtime_error("Unknown src format");
  }
}

uint32_t round_half_away(float v) { return static_cast<uint32_t>(std::lround(v)); }

}  // namespace

// Keeps two sizes apart: `_real_process_dst_*` is the scaled picture, `_real_dst_*` the finished
// file with any padding. The tree builder relies on both, and on the alpha flags set at the end.
void render_params_compute_layout(PlayerRenderLayoutParams* p) {
  p->_real_src_width = p->apply_crop_box_metadata == 1 ? p->crop_box_display_width : p->src_width;
  p->_real_src_height = p->apply_crop_box_metadata == 1 ? p->crop_box_display_height : p->src_height;

  // The requested size is ignored here, so a zero `dst_width` or `dst_height` is accepted in this
  // mode.
  if (p->scale_mode == SNAPSHOT_SCALE_SAME) {
    p->_real_process_dst_width = p->_real_dst_width = p->_real_src_width;
    p->_real_process_dst_height = p->_real_dst_height = p->_real_src_height;
  } else {
    // A fit into nothing has no picture to make.
    if (p->dst_width == 0 || p->dst_height == 0) throw std::runtime_error("Invalid dst dimensions (zero)");
    p->_real_process_dst_width = p->dst_width;
    p->_real_process_dst_height = p->dst_height;
    if (p->_real_src_width != 0 && p->_real_src_height != 0) {
      const float a = static_cast<float>(p->_real_src_width) / static_cast<float>(p->_real_src_height);
      const float b = static_cast<float>(p->dst_width) / static_cast<float>(p->dst_height);
      // The side that would overflow the box is shrunk. 1920x1080 into 800x800 has a = 1.78 and b
      // = 1, so the height becomes 800 / 1.78 = 450; 1080x1920 has a = 0.5625, so the width
      // becomes 450. Equal ratios keep the full box.
      if (a > b)
        p->_real_process_dst_height = round_half_away(static_cast<float>(p->dst_width) / a);
      else if (a < b)
        p->_real_process_dst_width = round_half_away(a * static_cast<float>(p->dst_height));
    } else {
      engine_printf("DEV ? : Invalid src dim fit\n");
    }
    // With the 800x450 picture above, FIT makes an 800x450 file, while the other modes keep
    // 800x800 and leave the difference to the pad filter.
    if (p->scale_mode == SNAPSHOT_SCALE_FIT) {
      p->_real_dst_width = p->_real_process_dst_width;
      p->_real_dst_height = p->_real_process_dst_height;
    } else {
      p->_real_dst_width = p->dst_width;
      p->_real_dst_height = p->dst_height;
    }
  }

  p->_src_file_have_alpha = source_has_alpha(p) ? 1 : 0;
  if (p->render_video_fmt > 13) throw std::runtime_error("Unknown dst format");
  // These formats can hold alpha. dst_holds_alpha in render_tree.cpp repeats the list, and the two
  // must stay the same or the background merge and the alpha flags disagree.
  switch (p->render_video_fmt) {
    case 4:
    case 8:
    case 10:
    case 11:
    case 13:
      p->_dst_file_have_alpha = 1;
      // Follows the source, so a PNG made from an opaque codec is encoded without an alpha
      // channel.
      p->_need_alpha_out = p->_src_file_have_alpha;
      // A PNG of a picture with alpha keeps it, whatever background was chosen.
      if (p->_src_file_have_alpha) p->bg_mode = 3;
      break;
    default:
      p->_dst_file_have_alpha = 0;
      p->_need_alpha_out = 0;
      break;
  }
  p->_use_slice_threading_main_process = p->caller_mode < 2 ? 1 : 0;
  p->_use_ff_scaling = 0;
}
