// Still-image render pipeline: one encoded HAP frame to the bytes of a PNG or JPEG file
// that looks like the viewer (crop-box display area, scaling, background, guides, padding).
// The request is a PlayerRenderLayoutParams record; the work is a graph tree of three
// chains: input, decode (HAP, texture blocks, crop-box pad, scale, background) and output
// (guides, output format, pad, encoder).
#pragma once

#include <cstdint>

#include "media/frame/video_frame.h"
#include "processing/video/video_graph_tree.h"

using RenderVideoFmt = uint32_t;
enum : RenderVideoFmt {
  RENDER_VIDEO_FMT_JPEG = 12,
  RENDER_VIDEO_FMT_PNG = 13,
};

using SnapshotScaleMode = uint32_t;
enum : SnapshotScaleMode {
  SNAPSHOT_SCALE_SAME = 0,
  SNAPSHOT_SCALE_FIT = 1,
  SNAPSHOT_SCALE_FIT_PAD = 2,
};

struct PlayerRenderLayoutParams {
  uint32_t caller_mode;
  uint32_t src_alpha_mode;  // 0 premultiplied over black, 1 straight
  uint8_t ignore_alpha_src;
  uint32_t src_data_format;  // codec FourCC, first character in the most significant byte
  uint32_t src_sub_codec;
  uint8_t is_full_range;
  uint32_t src_width, src_height;
  uint8_t overwrite_tc, src_have_timecode;
  uint32_t src_start_tc_frame;
  uint8_t src_is_drop_f_tc;
  uint8_t is_no_op;
  uint32_t render_video_fmt;  // RenderVideoFmt
  uint32_t dst_alpha_mode;
  uint32_t jpeg_quality;
  uint8_t apply_crop_box_metadata;
  uint32_t crop_box_display_width, crop_box_display_height;
  uint32_t crop_box_origin_x, crop_box_origin_y;
  uint32_t scale_mode;  // SnapshotScaleMode
  uint32_t dst_width, dst_height;
  uint32_t scale_quality;  // 0 nearest, 1 bilinear, 2 bicubic
  uint32_t bg_mode;        // 0 black, 1 white, 2 checkerboard, 3 keep transparency, 4 custom, 5 custom checkerboard
  float bg_custom_col[8];
  uint8_t safe_area_visible;
  float safe_area_action[4];
  float safe_area_title[4];
  uint8_t guide_video_area_visible;
  float guide_video_area_color[4];
  // Derived by render_params_compute_layout.
  uint8_t _use_slice_threading_main_process;
  uint8_t _use_ff_scaling;
  uint8_t _need_alpha_out;
  uint32_t _real_src_width, _real_src_height;
  uint32_t _real_process_dst_width, _real_process_dst_height;
  uint32_t _real_dst_width, _real_dst_height;
  uint8_t _src_file_have_alpha;
  uint8_t _dst_file_have_alpha;
  uint8_t _can_do_in_place_video_processing;
};

// FourCC as a 32-bit value, first character in the most significant byte.
constexpr uint32_t render_fourcc(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
         uint32_t(uint8_t(s[3]));
}

void render_params_set_source(PlayerRenderLayoutParams* p, uint32_t src_width, uint32_t src_height,
                              uint32_t src_data_format, uint32_t src_sub_codec, uint8_t ignore_alpha_src,
                              uint8_t is_full_range);
void render_params_set_background(PlayerRenderLayoutParams* p, uint32_t bg_mode, uint32_t src_alpha_mode,
                                  const float bg_custom_col[8]);
void render_params_set_output_png(PlayerRenderLayoutParams* p);
void render_params_set_output_jpeg(PlayerRenderLayoutParams* p, uint32_t quality);
void render_params_set_scale(PlayerRenderLayoutParams* p, uint32_t dst_width, uint32_t dst_height, uint32_t scale_mode,
                             uint32_t scale_quality);
void render_params_set_safe_area(PlayerRenderLayoutParams* p, const float action[4], const float title[4]);
void render_params_set_guide(PlayerRenderLayoutParams* p, const float color[4]);

// Fills the derived fields. Throws "Unknown src format", "Unknown subcodec dxv",
// "Unknown dst format", or "Invalid dst dimensions (zero)" for a fit into a zero size.
void render_params_compute_layout(PlayerRenderLayoutParams* p);
// Adds the branches and the output to a tree made for 6 branches, 4 inputs and 1 output.
void render_params_build_tree(VideoGraphTree* tree, PlayerRenderLayoutParams* p);
// Layout and tree; on success the caller owns *tree_out, on failure nothing is left.
void render_params_build_graph(PlayerRenderLayoutParams* p, VideoGraphTree** tree_out);
// Runs the tree on the raw sample of one movie frame (data descriptor 0).
void render_params_process_frame(PlayerRenderLayoutParams* p, VideoGraphTree* tree, VideoFrame* frame);
// Writes the encoded bytes of the last run to `path` through a temporary file in the same
// folder, renamed over `path` only once every byte is written and the file closed.
void render_params_write_output_file(PlayerRenderLayoutParams* p, VideoGraphTree* tree, const char* path);
