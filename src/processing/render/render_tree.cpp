// The render graph tree: input, decode and output chains built from the layout, and a run.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "processing/image/filter_jpeg_encode.h"
#include "processing/image/filter_png_encode.h"
#include "processing/render/render_params.h"
#include "processing/video/filter_bg_merge.h"
#include "processing/video/filter_dxt_decode.h"
#include "processing/video/filter_guide.h"
#include "processing/video/filter_hap_decode.h"
#include "processing/video/filter_pad.h"
#include "processing/video/filter_scale.h"
#include "media/console/engine_console.h"

namespace {

// The picture as it stands after the filters added so far.
struct RenderState {
  PixFmt fmt;
  uint32_t width, height;
  uint32_t alpha_mode;
  // These defaults equal the target values in add_scale, so its filters change size, format or
  // alpha mode but not the colour description.
  uint32_t color_range = 2, chroma_location = 6, color_standard = 3;
};

bool fmt_has_alpha(PixFmt fmt) {
  PixFmtDescriptor d{};
  pix_fmt_get_descriptor(fmt, d);
  return (d.flags & PIX_FLAG_ALPHA) != 0;
}

void add(VideoGraphTreeBranch* branch, VideoFilter* filter) {
  VideoFilterPtr f(filter);
  video_graph_tree_branch_add_filter(branch, f);
}

// A scale filter from the current state, added only when it has work.
void add_scale(VideoGraphTreeBranch* branch, RenderState& st, const PlayerRenderLayoutParams* p, PixFmt fmt,
               uint32_t alpha_mode, uint32_t width, uint32_t height, uint32_t quality) {
  // A differing alpha mode counts only when the target format has alpha; without an alpha channel
  // there is nothing to convert.
  const bool work =
      st.width != width || st.height != height || st.fmt != fmt || (fmt_has_alpha(fmt) && st.alpha_mode != alpha_mode);
  if (!work) return;
  ScaleFilterParams sp{};
  sp.src_pix_fmt = st.fmt;
  sp.src_color_range = st.color_range;
  sp.src_chroma_location = st.chroma_location;
  sp.src_color_standard = st.color_standard;
  sp.src_alpha_mode = st.alpha_mode;
  sp.src_width = st.width;
  sp.src_height = st.height;
  sp.dst_pix_fmt = fmt;
  sp.dst_color_range = 2;
  sp.dst_chroma_location = 6;
  sp.dst_color_standard = 3;
  sp.dst_alpha_mode = alpha_mode;
  sp.dst_width = width;
  sp.dst_height = height;
  sp.scale_quality = quality;
  sp.field_order = 0;
  sp.no_fast_path = 0;
  sp.use_ff_scaling = p->_use_ff_scaling;
  sp.allow_avx2 = 1;
  add(branch, filter_scale_create(sp));
  // The state must follow each filter that changes the picture, because the next one takes its
  // input size and format from here.
  st.fmt = fmt;
  st.alpha_mode = alpha_mode;
  st.width = width;
  st.height = height;
}

// Narrower than source_has_alpha: formats such as "apcn" pass the layout step but throw here,
// since this chain decodes only the Hap family.
HapCodec hap_codec_of(uint32_t fourcc) {
  switch (fourcc) {
    case render_fourcc("Hap1"): return HAP_CODEC_HAP;
    case render_fourcc("Hap5"): return HAP_CODEC_HAP_ALPHA;
    case render_fourcc("HapY"): return HAP_CODEC_HAP_Q;
    case render_fourcc("HapM"): return HAP_CODEC_HAP_Q_ALPHA;
    case render_fourcc("HapA"): return HAP_CODEC_HAP_ALPHA_ONLY;
    case render_fourcc("Hap7"): return HAP_CODEC_HAP_R;
    default:
      engine_printf("Src data format : %d\n", static_cast<int>(fourcc));
      throw std::runtime_error("Unknown src format");
  }
}

bool dst_holds_alpha(uint32_t render_video_fmt) {
  switch (render_video_fmt) {
    case 4:
    case 8:
    case 10:
    case 11:
    case 13: return true;
    default: return false;
  }
}

// The order matters. The pad restores the display area before scaling, so its size matches the
// ratio the layout used, and the background is merged after scaling, so checkerboard cells keep
// their size in output pixels instead of being stretched with the picture.
void build_decode(VideoGraphTreeBranch* b, RenderState& st, const PlayerRenderLayoutParams* p) {
  const HapCodec codec = hap_codec_of(p->src_data_format);
  HapDecodeFilterParams hp{};
  hp.codec = codec;
  hp.width = p->src_width;
  hp.height = p->src_height;
  hp.texture_select = 0;
  hp.parallel_chunks = p->_use_slice_threading_main_process;
  add(b, filter_hap_decode_create(hp));

  DxtDecodeFilterParams dp{};
  dp.codec = codec;
  dp.width = p->src_width;
  dp.height = p->src_height;
  // Choosing the X format for a source without alpha is also what makes the background merge below
  // skip it.
  dp.out_pix_fmt = p->_src_file_have_alpha ? PIX_FMT_PACKED_RGBA8 : PIX_FMT_PACKED_RGBX8;
  dp.ycocg_float = 0;
  add(b, filter_dxt_decode_create(dp));
  st.fmt = dp.out_pix_fmt;
  st.width = p->src_width;
  st.height = p->src_height;
  st.alpha_mode = p->src_alpha_mode;

  if (p->apply_crop_box_metadata == 1) {
    // The margin left after the origin and the picture: a display width of 1920 with a 1904 wide
    // picture at x = 8 gives 1920 - 1912 = 8. Signed 64-bit arithmetic lets an oversized picture
    // show up as a negative margin instead of wrapping to a huge one.
    const int64_t right = int64_t{p->crop_box_display_width} - (int64_t{p->src_width} + p->crop_box_origin_x);
    const int64_t bottom = int64_t{p->crop_box_display_height} - (int64_t{p->src_height} + p->crop_box_origin_y);
    if (right < 0) throw std::runtime_error("Invalid crop box horizontal data");
    if (bottom < 0) throw std::runtime_error("Invalid crop box vertical data");
    // With no margin on any side the decoded picture already is the display area, and no pad
    // filter is added.
    if (p->crop_box_origin_x != 0 || p->crop_box_origin_y != 0 || right != 0 || bottom != 0) {
      // Built in the decoded picture's own format, so the next filters read what they expect.
      PadFilterParams pp{};
      pp.transparent_borders = 1;
      pp.pix_fmt = st.fmt;
      pp.src_width = p->src_width;
      pp.src_height = p->src_height;
      pp.explicit_margins = 1;
      pp.left = p->crop_box_origin_x;
      pp.top = p->crop_box_origin_y;
      pp.right = static_cast<uint32_t>(right);
      pp.bottom = static_cast<uint32_t>(bottom);
      add(b, filter_pad_create(pp));
      // Now equal to `_real_src_width` and `_real_src_height`, so SNAPSHOT_SCALE_SAME finds no
      // scaling work next.
      st.width = p->crop_box_display_width;
      st.height = p->crop_box_display_height;
    }
  }

  // Format and alpha mode are passed unchanged, so this filter is added only for a change of size.
  add_scale(b, st, p, st.fmt, st.alpha_mode, p->_real_process_dst_width, p->_real_process_dst_height, p->scale_quality);

  // Premultiplied colours over black need no merge: the stored values already are the result.
  // Half-transparent white is stored as about 128, which is what it shows on black. Outputs that
  // hold alpha skip the merge as well.
  if (!dst_holds_alpha(p->render_video_fmt) && fmt_has_alpha(st.fmt) && (p->bg_mode != 0 || st.alpha_mode != 0)) {
    if (p->bg_mode > 5) throw std::runtime_error("Unknown background bg merge");
    if (!(st.fmt == 1 || (st.fmt >= 4 && st.fmt <= 8))) throw std::runtime_error("Unknown bg merge src format");
    BgMergeParams mp{};
    mp.pix_fmt = st.fmt;
    mp.width = st.width;
    mp.height = st.height;
    mp.opacity = 1.0f;
    mp.src_alpha_mode = st.alpha_mode;
    mp.bg_mode = p->bg_mode;
    std::memcpy(mp.bg_custom_col, p->bg_custom_col, sizeof mp.bg_custom_col);
    mp.in_place = p->_can_do_in_place_video_processing;
    mp.use_slice_threading = p->_use_slice_threading_main_process;
    mp.allow_avx2 = 1;
    add(b, filter_bg_merge_create(mp));
    // A merged picture is opaque, so the state moves to the X format of the same depth. Mode 3
    // keeps the alpha channel and therefore the format; a later conversion in build_output then
    // drops it.
    if (p->bg_mode != 3) {
      if (st.fmt == 1 || st.fmt == 4)
        st.fmt = PIX_FMT_PACKED_RGBX8;
      else if (st.fmt == 5 || st.fmt == 6)
        st.fmt = PIX_FMT_PACKED_RGBX16_LE;
      else
        st.fmt = PIX_FMT_PACKED_RGBX32F_LE;
    }
    if (!fmt_has_alpha(st.fmt)) st.alpha_mode = 0;
  }
}

int32_t round_half_away(double v) { return static_cast<int32_t>(std::lround(v)); }

// Overlays are drawn first, while the state still has the picture's working size, so they relate
// to the picture and not to the padding. The conversion to the output format comes before the pad,
// and the encoder is last because it needs the final size.
void build_output(VideoGraphTreeBranch* b, RenderState& st, const PlayerRenderLayoutParams* p) {
  if (p->safe_area_visible == 1) {
    SafeAreaFilterParams sp{};
    sp.action_margin = 0.05f;
    sp.title_margin = 0.10f;
    std::memcpy(sp.action_color, p->safe_area_action, sizeof sp.action_color);
    std::memcpy(sp.title_color, p->safe_area_title, sizeof sp.title_color);
    sp.in_place = 1;
    add(b, filter_safe_area_create(sp));
  }
  // The crop-box values are needed both for the position of the guide and as divisors for its
  // scale, so the flag alone is not enough.
  if (p->guide_video_area_visible == 1 && p->apply_crop_box_metadata == 1) {
    VideoAreaGuideFilterParams gp{};
    std::memcpy(gp.color, p->guide_video_area_color, sizeof gp.color);
    int32_t left, top, width, height;
    // At display size the integers are used as they are, without a trip through floating point.
    if (st.width == p->crop_box_display_width && st.height == p->crop_box_display_height) {
      left = static_cast<int32_t>(p->crop_box_origin_x);
      top = static_cast<int32_t>(p->crop_box_origin_y);
      width = static_cast<int32_t>(p->src_width);
      height = static_cast<int32_t>(p->src_height);
    } else {
      // For a display width of 1920 scaled to 960, rx is 0.5: an origin of 8 becomes 4 and a
      // picture width of 1904 becomes 952. The two axes have separate ratios because each working
      // side was rounded to whole pixels.
      const double rx = double(st.width) / double(p->crop_box_display_width);
      const double ry = double(st.height) / double(p->crop_box_display_height);
      left = round_half_away(p->crop_box_origin_x * rx);
      top = round_half_away(p->crop_box_origin_y * ry);
      width = round_half_away(p->src_width * rx);
      height = round_half_away(p->src_height * ry);
    }
    gp.left = left;
    gp.top = top;
    // The edges are inclusive, hence the minus one: left 4 and width 952 end at column 955.
    gp.right = left + width - 1;
    gp.bottom = top + height - 1;
    gp.in_place = 1;
    add(b, filter_guide_video_area_create(gp));
  }

  PixFmt out_fmt;
  uint32_t out_alpha;
  // PNG stores alpha unassociated with the colours, so the target is straight alpha (1) and
  // premultiplied pictures are converted by the scale filter below. Everything else leaves without
  // alpha.
  if (p->render_video_fmt == RENDER_VIDEO_FMT_PNG && p->_need_alpha_out) {
    out_fmt = PIX_FMT_PACKED_RGBA8;
    out_alpha = 1;
  } else {
    out_fmt = PIX_FMT_PACKED_RGBX8;
    out_alpha = p->dst_alpha_mode;
  }
  add_scale(b, st, p, out_fmt, out_alpha, st.width, st.height, p->scale_quality);

  // True only when the layout kept a box larger than the fitted picture. Here the pad gets the
  // target size instead of margins: 800x450 into 800x800 gains 350 rows.
  if (st.width != p->_real_dst_width || st.height != p->_real_dst_height) {
    PadFilterParams pp{};
    pp.transparent_borders = 0;
    pp.pix_fmt = st.fmt;
    pp.src_width = st.width;
    pp.src_height = st.height;
    pp.dst_width = p->_real_dst_width;
    pp.dst_height = p->_real_dst_height;
    pp.explicit_margins = 0;
    add(b, filter_pad_create(pp));
    st.width = p->_real_dst_width;
    st.height = p->_real_dst_height;
  }
  add_scale(b, st, p, out_fmt, out_alpha, p->_real_dst_width, p->_real_dst_height, p->scale_quality);

  if (p->render_video_fmt == RENDER_VIDEO_FMT_PNG) {
    PngEncodeFilterParams ep{};
    switch (st.fmt) {
      case 1: ep.channels = 4, ep.bit_depth = 8; break;
      case 4: ep.channels = 3, ep.bit_depth = 8; break;
      case 5: ep.channels = 4, ep.bit_depth = 16; break;
      case 6: ep.channels = 3, ep.bit_depth = 16; break;
      case 17: ep.channels = 1, ep.bit_depth = 8; break;
      case 20: ep.channels = 1, ep.bit_depth = 16; break;
      default:
        engine_printf("Invalid pix fmt for png encoding : %s\n", pix_fmt_name(st.fmt));
        throw std::runtime_error("Unsupported pix fmt");
    }
    ep.compression_mode = 2;
    add(b, filter_png_encode_create(ep));
  } else if (p->render_video_fmt == RENDER_VIDEO_FMT_JPEG) {
    if (st.fmt != 1 && st.fmt != 4) throw std::runtime_error("Unsupported pix fmt jpeg");
    JpegEncodeFilterParams jp{};
    jp.width = st.width;
    jp.height = st.height;
    jp.quality = p->jpeg_quality;
    add(b, filter_jpeg_encode_create(jp));
  } else {
    // The layout step accepts other format numbers up to 13, but this chain has encoders only for
    // PNG and JPEG.
    throw std::runtime_error("Unknown dst format");
  }
}

}  // namespace

void render_params_build_tree(VideoGraphTree* tree, PlayerRenderLayoutParams* p) {
  VideoGraphTreeBranchPtr input(video_graph_tree_branch_create(1, 1));
  video_graph_tree_branch_connect_input(input.get(), 0);
  add(input.get(), filter_passthrough_create());
  video_graph_tree_add_branch(tree, input);
  // In this mode the input branch is the whole tree: the frame passes through undecoded, and the
  // layout fields are not read.
  if (p->is_no_op == 1) {
    video_graph_tree_add_output_last(tree);
    return;
  }

  // One state runs through both builders: build_output starts from the size, format and alpha mode
  // that build_decode leaves behind.
  RenderState st{};
  // The 5 matches the most filters build_decode can add: HAP, texture, pad, scale and merge. Raise
  // it when adding a step there.
  VideoGraphTreeBranchPtr decode(video_graph_tree_branch_create(5, 1));
  video_graph_tree_connect_prev_branch(tree, decode.get());
  build_decode(decode.get(), st, p);
  video_graph_tree_add_branch(tree, decode);

  VideoGraphTreeBranchPtr output(video_graph_tree_branch_create(8, 1));
  video_graph_tree_connect_prev_branch(tree, output.get());
  build_output(output.get(), st, p);
  video_graph_tree_add_branch(tree, output);
  video_graph_tree_add_output_last(tree);
}

void render_params_build_graph(PlayerRenderLayoutParams* p, VideoGraphTree** tree_out) {
  // Overwrites the caller's value, so the layout turns slice threading on for this path. It has to
  // be set before the layout is computed.
  p->caller_mode = 0;
  render_params_compute_layout(p);
  // The smart pointer owns the tree until the end, so a throw while building frees it and leaves
  // `*tree_out` untouched.
  VideoGraphTreePtr tree(video_graph_tree_create(6, 4, 1));
  render_params_build_tree(tree.get(), p);
  *tree_out = tree.release();
}

void render_params_process_frame(PlayerRenderLayoutParams*, VideoGraphTree* tree, VideoFrame* frame) {
  // Slot 0 is the one the input branch reads. The tree was created for four inputs, so the rest
  // are passed as null.
  VideoFrame* inputs[4] = {frame, nullptr, nullptr, nullptr};
  video_graph_tree_set_inputs(tree, inputs, 4);
  video_graph_tree_process(tree);
}
