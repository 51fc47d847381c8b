// Scale and convert filter: way selection at creation, zimg graphs, per-frame run.
#include "processing/video/filter_scale.h"

#include <zimg.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "media/kernels/kernel_list.h"
#include "platform/base/cpu_info.h"
#include "media/console/engine_console.h"

namespace {

// Passed to zimg in its structures, which the library reads according to the API version they
// name.
constexpr unsigned kZimgVersion = ZIMG_MAKE_API_VERSION(2, 4);

PixFmtDescriptor descriptor(PixFmt fmt) {
  PixFmtDescriptor d{};
  pix_fmt_get_descriptor(fmt, d);
  return d;
}

bool has_alpha(const PixFmtDescriptor& d) { return (d.flags & PIX_FLAG_ALPHA) != 0; }

// Works on the numeric values of PixFmt: 0 to 24 and 27 to 35 pass. Renumbering the enumeration
// changes what is accepted.
bool src_format_accepted(PixFmt f) { return f < 25 || (f >= 27 && f <= 35); }

// Narrower than the source side: 18 to 21, 31 to 33 and 35 can be read but not written. It depends
// on the numeric values in the same way.
bool dst_format_accepted(PixFmt f) {
  if (f < 18) return true;
  switch (f) {
    case 22:
    case 23:
    case 24:
    case 27:
    case 28:
    case 29:
    case 30:
    case 34: return true;
    default: return false;
  }
}

// Returns 0 when no alpha is carried, 1 for straight to premultiplied, 2 for premultiplied to
// straight and 3 for alpha passed on unchanged. Cases 1 and 2 are chosen even if the destination
// has no alpha, because the colour samples still have to be weighted: a straight RGBA source into
// RGB with destination mode 0 gives 1. A mode of 2 on either side asks for no weighting.
uint32_t alpha_conversion(const PixFmtDescriptor& s, const PixFmtDescriptor& d, uint32_t src_mode, uint32_t dst_mode) {
  if (!has_alpha(s)) return 0;
  if (src_mode == 0 && dst_mode == 1) return 2;
  if (src_mode == 1 && dst_mode == 0) return 1;
  return has_alpha(d) ? 3 : 0;
}

// Wipes what a failed attempt left behind, so that the next one starts from an empty plan.
// alpha_conv must be settled before the call, since it is copied into the plane plan.
void reset_plan(ScaleFilterContext* c) {
  c->pre_fmt = c->post_fmt = PIX_FMT_UNDEFINED;
  c->first_kernel = c->second_kernel = nullptr;
  c->need_plane_step = 0;
  c->plane_plan = PlaneConvPlan{};
  c->plane_plan.alpha_conv = c->alpha_conv;
  c->plane_plan.src_width = c->src_width;
  c->plane_plan.src_height = c->src_height;
}

// Plane-by-plane copy of equal formats.
void plan_copy(ScaleFilterContext* c, PixFmt fmt) {
  PlaneConvPlan& p = c->plane_plan;
  const uint32_t w = c->src_width, h = c->src_height;
  // UYVY holds two bytes per pixel in one packed plane.
  if (fmt == PIX_FMT_PACKED_UYVY422) {
    p.row_width[0] = 2 * w;
    p.row_count[0] = h;
    p.kernel[0] = plane_copy;
  } else if (fmt == PIX_FMT_PACKED_V210) {
    // V210 packs 6 pixels into 16 bytes and pads its rows to 128 bytes. A width of 1280 takes 214
    // groups, or 3424 bytes, which rounds up to 3456.
    p.row_width[0] = static_cast<uint32_t>(((uint64_t{w} + 5) / 6 * 16 + 127) / 128 * 128);
    p.row_count[0] = h;
    p.kernel[0] = plane_copy;
  } else {
    const PixFmtDescriptor d = descriptor(fmt);
    // Row widths are in bytes and follow the subsampling of each plane. Planes beyond the format's
    // own keep the zero width from reset_plan, and the run skips them.
    for (int i = 0; i < d.nb_planes && i < 4; ++i) {
      p.row_width[i] = static_cast<uint32_t>(uint64_t{pix_fmt_plane_width(d, i, w)} * d.nb_bytes[i]);
      p.row_count[i] = pix_fmt_plane_height(d, i, h);
      p.kernel[i] = plane_copy;
    }
  }
  // The plane step carries out the copy alone, reading the input and writing the output without a
  // working frame.
  c->need_plane_step = 1;
}

// Sets pre/post formats and their kernels around a plane step; false when a kernel is missing
// or the plane converters cannot bridge the two working formats.
bool plan_chain(ScaleFilterContext* c, PixFmt src, PixFmt dst, bool keep_src_alpha, bool keep_dst_alpha,
                uint32_t first_kind) {
  const PixFmtDescriptor sd = descriptor(src), dd = descriptor(dst);
  // The chain is unpack, convert plane by plane, pack; the two planar working formats are the
  // joints between these steps.
  c->pre_fmt = pix_fmt_to_planar(src, keep_src_alpha);
  c->post_fmt = pix_fmt_to_planar(dst, keep_dst_alpha);
  // A planar source is read as it stands; only a packed one needs a kernel to unpack it.
  if (c->pre_fmt != src && !(sd.flags & PIX_FLAG_PLANAR)) {
    c->first_kernel = pix_conv_lookup(src, c->pre_fmt, first_kind, nullptr, c->use_avx2);
    if (!c->first_kernel) return false;
  }
  // Only the first kernel weights by alpha: without it the conversion would be skipped.
  if ((first_kind == PIX_CONV_PREMULT || first_kind == PIX_CONV_UNPREMULT) && !c->first_kernel) return false;
  // Packing is always plain, because any alpha weighting was done by the first kernel.
  if (c->post_fmt != dst && !(dd.flags & PIX_FLAG_PLANAR)) {
    c->second_kernel = pix_conv_lookup(c->post_fmt, dst, PIX_CONV_PLAIN, nullptr, c->use_avx2);
    if (!c->second_kernel) return false;
  }
  plane_conv_kernel_assign(c->plane_plan, c->pre_fmt, c->post_fmt, c->use_avx2);
  c->need_plane_step = c->plane_plan.plane_step;
  // The plan compares the formats without alpha when no alpha is carried; a pair it cannot
  // bridge leaves no plane step, and the chain would hand on the wrong samples.
  PixFmt a = c->pre_fmt, b = c->post_fmt;
  if (c->alpha_conv == 0) {
    a = pix_fmt_without_alpha(a);
    b = pix_fmt_without_alpha(b);
  }
  if (a != b && !c->need_plane_step) return false;
  // Without a plane step the second kernel reads the pre-conversion frame as the
  // post-conversion format. When only that one has an alpha plane, the first kernel
  // unpacks straight into it and makes the alpha opaque.
  if (!c->need_plane_step && c->second_kernel && c->pre_fmt != c->post_fmt) {
    // With no first kernel nothing could write the alpha plane that the second kernel is going to
    // read, so the chain is refused.
    if (!c->first_kernel) return false;
    c->pre_fmt = c->post_fmt;
    c->first_kernel = pix_conv_lookup(src, c->pre_fmt, first_kind, nullptr, c->use_avx2);
    if (!c->first_kernel) return false;
  }
  return true;
}

// Plans a conversion without resizing, trying the shortest route first: a plane copy or a single
// kernel, then the chain of kernels around a plane step. It returns false with the plan reset, so
// the caller can go on to another way.
bool try_direct(ScaleFilterContext* c, const PixFmtDescriptor& sd, const PixFmtDescriptor& dd) {
  const ScaleFilterParams& p = c->params;
  const PixFmt src = p.src_pix_fmt, dst = p.dst_pix_fmt;
  // A change of alpha weighting can never be a plain copy, so a kernel that does it in one pass is
  // looked up first; if there is none, the chain below is tried.
  if (c->alpha_conv == 1 || c->alpha_conv == 2) {
    c->first_kernel = pix_conv_lookup(src, dst, c->alpha_conv, nullptr, c->use_avx2);
  } else {
    // When no alpha is carried, the formats are compared without it. Planar RGBA8 into planar RGB8
    // thus becomes a copy of the three colour planes.
    const PixFmt a = c->alpha_conv == 0 ? pix_fmt_without_alpha(src) : src;
    const PixFmt b = c->alpha_conv == 0 ? pix_fmt_without_alpha(dst) : dst;
    // A copy would carry a packed X channel over as alpha: the kernel writes it opaque.
    const bool x_into_alpha = !has_alpha(sd) && has_alpha(dd) && !(dd.flags & PIX_FLAG_PLANAR);
    if (a == b && !x_into_alpha) {
      plan_copy(c, a);
      return true;
    }
    // One kernel goes from source to destination. pre_fmt stays undefined, which later tells the
    // set-up that no pre-conversion frame is needed.
    c->first_kernel = pix_conv_kernel_lookup(src, dst, nullptr, c->use_avx2);
  }
  if (c->first_kernel) return true;

  const bool both_rgb = (sd.flags & dd.flags & PIX_FLAG_RGB) != 0;
  const uint32_t sub = PIX_FLAG_420 | PIX_FLAG_422 | PIX_FLAG_444;
  // Both sides must share a subsampling flag, as the plane step works on planes of matching size.
  // Weighting is excluded because the YUV chain below asks for a plain first kernel.
  const bool both_yuv =
      (sd.flags & dd.flags & PIX_FLAG_YUV) && (sd.flags & dd.flags & sub) && c->alpha_conv != 1 && c->alpha_conv != 2;
  if (both_rgb) {
    if (plan_chain(c, src, dst, has_alpha(sd), has_alpha(dd), c->alpha_conv)) return true;
  } else if (both_yuv) {
    if (plan_chain(c, src, dst, true, true, PIX_CONV_PLAIN)) return true;
  }
  // plan_chain can fail after setting formats and kernels, so its leftovers are cleared here.
  reset_plan(c);
  return false;
}

// Plans a single kernel that halves both dimensions, for packed 8-bit RGBA and RGBX only.
// Conversions that change the alpha weighting are turned down, and so is RGBX or RGBA paired with
// any other format; the caller then falls back to the library.
bool try_half_size(ScaleFilterContext* c) {
  const ScaleFilterParams& p = c->params;
  reset_plan(c);
  if (c->alpha_conv == 0 || c->alpha_conv == 3) {
    const PixFmt s = p.src_pix_fmt, d = p.dst_pix_fmt;
    if ((s == PIX_FMT_PACKED_RGBA8 && (d == PIX_FMT_PACKED_RGBA8 || d == PIX_FMT_PACKED_RGBX8)) ||
        (s == PIX_FMT_PACKED_RGBX8 && d == PIX_FMT_PACKED_RGBX8)) {
      c->first_kernel = c->use_avx2 ? scale_half_dim_rgba8_avx2 : scale_half_dim_rgba8;
      return true;
    }
    // The source's fourth byte is not an alpha value but the destination's is, so this pair has a
    // kernel of its own.
    if (s == PIX_FMT_PACKED_RGBX8 && d == PIX_FMT_PACKED_RGBA8) {
      c->first_kernel = c->use_avx2 ? scale_half_dim_rgbx8_avx2 : scale_half_dim_rgbx8;
      return true;
    }
  }
  engine_printf("Can't find half dim bilinear optim path : %s -> %s (Alpha %s -> %s)\n", pix_fmt_name(p.src_pix_fmt),
              pix_fmt_name(p.dst_pix_fmt), scale_alpha_mode_name(p.src_alpha_mode),
              scale_alpha_mode_name(p.dst_alpha_mode));
  return false;
}

// Chooses the fill by the depth of the fourth component. A 32-bit alpha is accepted only as float,
// and any other depth makes the creation fail.
PlaneFillKernel alpha_fill_for(const PixFmtDescriptor& d) {
  switch (d.nb_bits[3]) {
    case 8: return plane_fill_u8_opaque;
    case 10: return plane_fill_u10_opaque;
    case 12: return plane_fill_u12_opaque;
    case 16: return plane_fill_u16_opaque;
    case 32:
      if (d.flags & PIX_FLAG_FLOAT) return plane_fill_f32_opaque;
      break;
    default: break;
  }
  throw std::runtime_error("Fill alpha unsupported bitdepth");
}

struct ColorSide {
  uint32_t range, siting, standard, alpha_mode;
};

// zimg description of one side. Transfer and primaries are settled by the caller.
zimg_image_format image_format(PixFmt fmt, uint32_t width, uint32_t height, const ColorSide& side, bool declare_alpha) {
  const PixFmtDescriptor d = descriptor(fmt);
  zimg_image_format f;
  // Fields not set below keep the defaults that zimg writes here.
  zimg_image_format_default(&f, kZimgVersion);
  f.width = width;
  f.height = height;
  if (d.nb_bytes[0] == 1)
    f.pixel_type = ZIMG_PIXEL_BYTE;
  else if (d.nb_bytes[0] == 2)
    f.pixel_type = ZIMG_PIXEL_WORD;
  else if (d.nb_bytes[0] == 4 && (d.flags & PIX_FLAG_FLOAT))
    f.pixel_type = ZIMG_PIXEL_FLOAT;
  else
    throw std::runtime_error("Unsupported quantif pixel type z");
  // Storage and depth are separate: 10-bit samples held in 2 bytes give ZIMG_PIXEL_WORD with a
  // depth of 10. Both are read from the first component and stand for the whole picture.
  f.depth = d.nb_bits[0];
  if (d.flags & PIX_FLAG_GREY) {
    f.color_family = ZIMG_COLOR_GREY;
    f.matrix_coefficients = ZIMG_MATRIX_BT709;
    // Grey and RGB get the same transfer and primaries, so a pair of them asks for no change of
    // light. Facing a YUV side, share_transfer replaces both values.
    f.transfer_characteristics = ZIMG_TRANSFER_470_M;
    f.color_primaries = ZIMG_PRIMARIES_BT709;
  } else if (d.flags & PIX_FLAG_RGB) {
    f.color_family = ZIMG_COLOR_RGB;
    f.matrix_coefficients = ZIMG_MATRIX_RGB;
    f.transfer_characteristics = ZIMG_TRANSFER_470_M;
    f.color_primaries = ZIMG_PRIMARIES_BT709;
    f.pixel_range = ZIMG_RANGE_FULL;
  } else if (d.flags & PIX_FLAG_YUV) {
    f.color_family = ZIMG_COLOR_YUV;
    // zimg takes subsampling as a power of two: a factor of 1 becomes 0 and a factor of 2 becomes
    // 1. 4:2:0 therefore gives 1 and 1, and 4:2:2 gives 1 and 0.
    if (d.h_sub[1] == 1)
      f.subsample_w = 0;
    else if (d.h_sub[1] == 2)
      f.subsample_w = 1;
    else
      throw std::runtime_error("Unsupported subsampling h");
    if (d.v_sub[1] == 1)
      f.subsample_h = 0;
    else if (d.v_sub[1] == 2)
      f.subsample_h = 1;
    else
      throw std::runtime_error("Unsupported subsampling v");
    // Only standard 1 selects the BT.601 set; every other value is treated as BT.709.
    if (side.standard == 1) {
      f.matrix_coefficients = ZIMG_MATRIX_BT470_BG;
      f.transfer_characteristics = ZIMG_TRANSFER_BT601;
      f.color_primaries = ZIMG_PRIMARIES_BT470_BG;
    } else {
      f.matrix_coefficients = ZIMG_MATRIX_BT709;
      f.transfer_characteristics = ZIMG_TRANSFER_BT709;
      f.color_primaries = ZIMG_PRIMARIES_BT709;
    }
    f.pixel_range = side.range == 1 ? ZIMG_RANGE_FULL : ZIMG_RANGE_LIMITED;
    // Values 1 to 5 are cast straight to zimg's enumeration, so they must keep its numbering,
    // where 2 is top left. 0 and anything above 5 mean left.
    f.chroma_location =
        side.siting >= 1 && side.siting <= 5 ? static_cast<zimg_chroma_location_e>(side.siting) : ZIMG_CHROMA_LEFT;
  } else {
    throw std::runtime_error("Scale filter : can't find pix fmt graph conv");
  }
  // Only mode 0 is declared premultiplied; Straight and Unknown are both declared straight.
  if (declare_alpha)
    f.alpha = side.alpha_mode == 0 ? ZIMG_ALPHA_PREMULTIPLIED : ZIMG_ALPHA_STRAIGHT;
  else
    f.alpha = ZIMG_ALPHA_NONE;
  return f;
}

// A YUV side and an RGB or grey side describe the same light: the non-YUV side takes the
// YUV side's transfer and primaries, so only the matrix and range change.
void share_transfer(zimg_image_format& a, zimg_image_format& b) {
  // Two YUV sides match neither branch and keep their own values, so a difference in colour
  // standard between them is still converted.
  if (a.color_family == ZIMG_COLOR_YUV && b.color_family != ZIMG_COLOR_YUV) {
    b.transfer_characteristics = a.transfer_characteristics;
    b.color_primaries = a.color_primaries;
  } else if (b.color_family == ZIMG_COLOR_YUV && a.color_family != ZIMG_COLOR_YUV) {
    a.transfer_characteristics = b.transfer_characteristics;
    a.color_primaries = b.color_primaries;
  }
}

// Builds the graph and its scratch buffer for one field, or for the whole picture at index 0. Both
// are stored in the context as soon as they exist, so a throw from here leaves them to be released
// with the context.
void build_graph(ScaleFilterContext* c, int index, const zimg_image_format& src, const zimg_image_format& dst,
                 const zimg_graph_builder_params& bp) {
  const char* suffix = index == 0 ? "" : " interlace";
  c->graph[index] = zimg_filter_graph_build(&src, &dst, &bp);
  if (!c->graph[index]) {
    char text[1024] = {};
    // zimg keeps only its latest error, so it is read before any other call to the library.
    const int code = zimg_get_last_error(text, sizeof text);
    engine_printf("ZIMG error : %d ; %s\n", code, text);
    throw std::runtime_error(std::string("Scale filter : Can't build graph") + suffix);
  }
  size_t tmp = 0;
  const zimg_error_code_e err = zimg_filter_graph_get_tmp_size(c->graph[index], &tmp);
  if (err != ZIMG_ERROR_SUCCESS) {
    engine_printf("Error val : %d\n", static_cast<int>(err));
    throw std::runtime_error(std::string("Scale filter : can't get tmp data graph") + suffix);
  }
  // aligned_alloc wants a size that is a multiple of the alignment. A tmp of 100 rounds up to 128,
  // and the extra 64 makes 192 and keeps the request above zero when tmp is 0.
  c->graph_tmp[index] = std::aligned_alloc(64, (tmp + 63) / 64 * 64 + 64);
  if (!c->graph_tmp[index])
    throw std::runtime_error(std::string("Scale filter : can't allocate tmp data graph") + suffix);
}

void build_library(ScaleFilterContext* c) {
  const ScaleFilterParams& p = c->params;
  const PixFmtDescriptor pre = descriptor(c->pre_fmt), post = descriptor(c->post_fmt);
  c->pre_planes = pre.nb_planes;
  c->post_planes = post.nb_planes;
  // Guards the lookup in the four-entry table below, whose order gives quality its meaning: 0
  // point, 1 bilinear, 2 bicubic, 3 Lanczos.
  if (p.scale_quality >= 4) throw std::runtime_error("Scale filter : scale quality unknown");
  static constexpr zimg_resample_filter_e kFilter[4] = {ZIMG_RESIZE_POINT, ZIMG_RESIZE_BILINEAR, ZIMG_RESIZE_BICUBIC,
                                                        ZIMG_RESIZE_LANCZOS};
  zimg_graph_builder_params bp;
  zimg_graph_builder_params_default(&bp, kZimgVersion);
  bp.resample_filter = kFilter[p.scale_quality];
  bp.resample_filter_uv = kFilter[p.scale_quality];
  bp.dither_type = ZIMG_DITHER_NONE;
  // zimg runs its portable code here; use_avx2 affects only the kernels around the library.
  bp.cpu_type = ZIMG_CPU_NONE;

  // zimg carries alpha only when both sides have it; a destination alpha the source lacks
  // is filled opaque after the library.
  const bool alpha = has_alpha(pre) && has_alpha(post);
  const ColorSide s{p.src_color_range, p.src_chroma_location, p.src_color_standard, p.src_alpha_mode};
  const ColorSide d{p.dst_color_range, p.dst_chroma_location, p.dst_color_standard, p.dst_alpha_mode};
  const int fields = c->is_interlaced ? 2 : 1;
  for (int i = 0; i < fields; ++i) {
    zimg_image_format sf = image_format(c->pre_fmt, c->src_width, c->field_height_src[i], s, alpha);
    zimg_image_format df = image_format(c->post_fmt, c->dst_width, c->field_height_dst[i], d, alpha);
    share_transfer(sf, df);
    if (c->is_interlaced) {
      const bool even_top = p.field_order == 1;
      // Index 0 holds the even lines. Field order 1 labels them top and the odd lines bottom; any
      // other nonzero order swaps the labels, which zimg uses to place the lines vertically.
      const bool top = (i == 0) == even_top;
      sf.field_parity = df.field_parity = top ? ZIMG_FIELD_TOP : ZIMG_FIELD_BOTTOM;
    }
    build_graph(c, i, sf, df, bp);
  }
}

// The line argument is a printf format and must take exactly one int, the plane index.
void check_planes(const VideoFrame* f, int planes, const char* line, const char* error) {
  for (int i = 0; i < planes && i < 4; ++i) {
    if (!f->data[i]) {
      engine_printf(line, i);
      throw std::runtime_error(error);
    }
  }
}

void run_library(ScaleFilterContext* c, const VideoFrame* current, VideoFrame* target) {
  check_planes(current, c->pre_planes, "WARNING : Null src plane : %d\n", "Invalid plane src scaling");
  check_planes(target, c->post_planes, "WARNING : Null dst plane : %d\n", "Invalid plane dst scaling");
  const int fields = c->is_interlaced ? 2 : 1;
  const int64_t mul = c->is_interlaced ? 2 : 1;
  for (int field = 0; field < fields; ++field) {
    // These structures start uninitialised, so the version and all four planes are set by hand;
    // planes the format lacks stay null.
    zimg_image_buffer_const sb;
    zimg_image_buffer db;
    sb.version = kZimgVersion;
    db.version = kZimgVersion;
    for (int i = 0; i < 4; ++i) {
      sb.plane[i] = {nullptr, 0, 0};
      db.plane[i] = {nullptr, 0, 0};
    }
    for (int i = 0; i < c->pre_planes && i < 4; ++i)
      sb.plane[i] = {current->data[i] + field * current->linesize[i], current->linesize[i] * mul, ZIMG_BUFFER_MAX};
    for (int i = 0; i < c->post_planes && i < 4; ++i)
      db.plane[i] = {target->data[i] + field * target->linesize[i], target->linesize[i] * mul, ZIMG_BUFFER_MAX};
    // Each field uses the graph and scratch buffer built for its own height and parity.
    const zimg_error_code_e err =
        zimg_filter_graph_process(c->graph[field], &sb, &db, c->graph_tmp[field], nullptr, nullptr, nullptr, nullptr);
    if (err != ZIMG_ERROR_SUCCESS) {
      engine_printf("Error val : %d\n", static_cast<int>(err));
      throw std::runtime_error(field == 0 ? "Scale processing error" : "Scale interlace processing error");
    }
  }
}

void fill_alpha(const ScaleFilterContext* c, VideoFrame* f) {
  if (!f->data[3]) {
    engine_printf("WARNING can't find alpha plane out\n");
    throw std::runtime_error("Invalid dst alpha plane fill");
  }
  // Covers the full destination height in one call, both fields included.
  c->alpha_fill(f->data[3], static_cast<uint64_t>(f->linesize[3]), c->dst_width, c->dst_height);
}

// Fixes the whole route for the life of the context: the direct way first, then the half-size
// kernel, then zimg. After that come the alpha fill, the graphs and the working frames, which all
// depend on the formats chosen by that route. It may throw halfway, and the caller then releases
// what has been built.
void create_steps(ScaleFilterContext* c) {
  const ScaleFilterParams& p = c->params;
  const PixFmtDescriptor sd = descriptor(p.src_pix_fmt), dd = descriptor(p.dst_pix_fmt);

  // Both the caller's permission, exactly 1, and the processor's support for AVX2 and FMA are
  // needed.
  c->use_avx2 = p.allow_avx2 == 1 && pelmo::cpu_has_avx2_fma();
  c->alpha_conv = alpha_conversion(sd, dd, p.src_alpha_mode, p.dst_alpha_mode);
  reset_plan(c);

  // The two quick ways are tried only for equal colour standards; differing ones go to zimg, which
  // is told the standard of each side.
  const bool same_std = p.src_color_standard == p.dst_color_standard;
  const bool same_size = c->src_width == c->dst_width && c->src_height == c->dst_height;
  if (same_size && !p.no_fast_path && same_std && try_direct(c, sd, dd)) c->way = SCALE_WAY_DIRECT;

  // Quality 1 is bilinear. The products are 64-bit so that a large destination cannot wrap into a
  // match; 3840x2160 into 1920x1080 qualifies, while a source width of 3841 does not.
  if (c->way == SCALE_WAY_NONE && !p.no_fast_path && same_std && p.scale_quality == 1 &&
      c->src_width == 2ull * c->dst_width && c->src_height == 2ull * c->dst_height && try_half_size(c))
    c->way = SCALE_WAY_HALF_SIZE;

  if (c->way == SCALE_WAY_NONE) {
    reset_plan(c);
    // zimg works on planar samples, so packed formats are unpacked before it and packed after it.
    // A kernel is needed only on a side whose format differs from its planar form.
    c->pre_fmt = pix_fmt_to_planar(p.src_pix_fmt, true);
    c->post_fmt = pix_fmt_to_planar(p.dst_pix_fmt, true);
    bool missing = false;
    // zimg weights by alpha only between two sides that both carry it; into a format without
    // alpha the weighting is done by the first kernel.
    const uint32_t kind = has_alpha(dd) ? PIX_CONV_PLAIN : c->alpha_conv;
    if (c->pre_fmt != p.src_pix_fmt) {
      c->first_kernel = pix_conv_lookup(p.src_pix_fmt, c->pre_fmt, kind, nullptr, c->use_avx2);
      missing |= !c->first_kernel;
    }
    if (c->post_fmt != p.dst_pix_fmt) {
      c->second_kernel = pix_conv_kernel_lookup(c->post_fmt, p.dst_pix_fmt, nullptr, c->use_avx2);
      missing |= !c->second_kernel;
    }
    if (missing) {
      engine_printf("Can't find scaling path : %s -> %s (Alpha %s -> %s)\n", pix_fmt_name(p.src_pix_fmt),
                  pix_fmt_name(p.dst_pix_fmt), scale_alpha_mode_name(p.src_alpha_mode),
                  scale_alpha_mode_name(p.dst_alpha_mode));
      throw std::runtime_error("Can't find scaling path");
    }
    c->way = SCALE_WAY_LIBRARY;
  }

  // An alpha plane the source cannot supply is filled opaque: in the output, or in the
  // post-conversion frame the last kernel packs from when the library or the plane step
  // writes it.
  if (!has_alpha(sd)) {
    // On the direct way without a plane step, the second kernel packs from the frame the first
    // kernel wrote, so the post-conversion frame plays no part and must not be the target.
    const bool post_written = c->way == SCALE_WAY_LIBRARY || c->need_plane_step;
    const PixFmt target = c->second_kernel && post_written ? c->post_fmt : p.dst_pix_fmt;
    const PixFmtDescriptor td = descriptor(target);
    // Only a planar target has a separate alpha plane that can be filled.
    if ((td.flags & PIX_FLAG_PLANAR) && has_alpha(td)) {
      c->alpha_fill = alpha_fill_for(td);
      c->need_alpha_fill = 1;
    }
  }

  if (c->way == SCALE_WAY_LIBRARY) build_library(c);

  // A lone direct or half-size kernel leaves pre_fmt undefined and writes straight to the output,
  // so it needs no frame here.
  if (c->first_kernel && c->pre_fmt != PIX_FMT_UNDEFINED)
    video_frame_alloc_raw(&c->pre_frame, c->src_width, c->src_height, c->pre_fmt, true);
  if (c->second_kernel) video_frame_alloc_raw(&c->post_frame, c->dst_width, c->dst_height, c->post_fmt, true);
  c->out_frame = video_frame_alloc();
  video_frame_alloc_raw(c->out_frame, c->dst_width, c->dst_height, p.dst_pix_fmt, true);
}

}  // namespace

const char* scale_alpha_mode_name(uint32_t mode) {
  switch (mode) {
    case 1: return "Straight";
    case 2: return "Unknown";
    default: return "Premult Black";
  }
}

// Checks formats and dimensions before allocating anything, then plans the steps. The returned
// context is owned by the caller and is released with filter_scale_free_priv.
ScaleFilterContext* filter_scale_ctx_create(const ScaleFilterParams& p) {
  if (!src_format_accepted(p.src_pix_fmt)) {
    if (p.src_pix_fmt != 36 && p.src_pix_fmt != 39)
      engine_printf("Warning : Unsupported pix fmt for scaling : %u\n", p.src_pix_fmt);
    engine_printf("Unsupported input fmt : %s\n", pix_fmt_name(p.src_pix_fmt));
    throw std::runtime_error("Unsupported input pix fmt\n");
  }
  if (!dst_format_accepted(p.dst_pix_fmt)) {
    engine_printf("Unsupported output fmt : %s\n", pix_fmt_name(p.dst_pix_fmt));
    throw std::runtime_error("Unsupported output pix fmt");
  }
  // This setting is only reported; the choice of way takes no account of it.
  if (p.use_ff_scaling == 1) engine_printf("Warning, FF scaling without ENABLE_FF_SCALE Flag\n");
  if (p.src_width == 0 || p.src_height == 0 || p.dst_width == 0 || p.dst_height == 0) {
    engine_printf("Invalid scaling dim src : %u x %u ; Dst : %u x %u\n", p.src_width, p.src_height, p.dst_width,
                p.dst_height);
    throw std::runtime_error("Invalid dimensions (zero)");
  }
  // Each field of an interlaced picture needs at least one line on both sides.
  if (p.field_order != 0 && (p.src_height < 2 || p.dst_height < 2)) {
    engine_printf("Invalid scaling dim src : %u x %u ; Dst : %u x %u\n", p.src_width, p.src_height, p.dst_width,
                p.dst_height);
    throw std::runtime_error("Invalid dimensions (interlaced height below 2)");
  }

  auto* c = new ScaleFilterContext{};
  c->params = p;
  c->src_width = p.src_width;
  c->src_height = p.src_height;
  c->dst_width = p.dst_width;
  c->dst_height = p.dst_height;
  c->way = SCALE_WAY_NONE;
  c->is_interlaced = p.field_order != 0;
  // The even lines are the first field: with an odd height it holds the extra line.
  c->field_height_src[0] = c->is_interlaced ? (p.src_height + 1) / 2 : p.src_height;
  // A height of 1081 splits into 541 even lines and 540 odd ones. A progressive picture uses only
  // entry 0.
  c->field_height_src[1] = p.src_height / 2;
  c->field_height_dst[0] = c->is_interlaced ? (p.dst_height + 1) / 2 : p.dst_height;
  c->field_height_dst[1] = p.dst_height / 2;
  // Both frames are initialised before the try block because a failure in create_steps releases
  // them even if they were never allocated.
  video_frame_init(&c->pre_frame);
  video_frame_init(&c->post_frame);
  try {
    create_steps(c);
  } catch (...) {
    filter_scale_free_priv(c);
    throw;
  }
  return c;
}

// Carries out the steps fixed at creation on one input. Nothing is planned again here, so the
// input must have exactly the configured size and format. The result lands in out_frame, which
// each run overwrites.
void filter_scale_ctx_process(ScaleFilterContext* c, const VideoFrame* in) {
  if (!c) throw std::runtime_error("Invalid intern data");
  if (!in) throw std::runtime_error("Invalid inputs");
  VideoFrame* out = c->out_frame;
  out->frame_number = in->frame_number;
  if (in->width != c->src_width || in->height != c->src_height) {
    engine_printf("ERROR input frame doesn't match expected resolution (found : %u x%u), expected : (%ux%u)\n", in->width,
                in->height, c->src_width, c->src_height);
    throw std::runtime_error("Invalid input scaling resolution");
  }
  // Kernels and buffers were planned for one format: another one would be misread.
  if (in->pix_fmt != c->params.src_pix_fmt || !in->is_raw) {
    engine_printf("ERROR input frame scale pix fmt (%s) not in expected fmt : %s\n", pix_fmt_name(in->pix_fmt),
                pix_fmt_name(c->params.src_pix_fmt));
    throw std::runtime_error("Invalid input scaling pix fmt");
  }
  const PixFmtDescriptor sd = descriptor(c->params.src_pix_fmt);
  check_planes(in, sd.nb_planes, "WARNING : Null src plane : %d\n", "Invalid plane src scaling");

  const VideoFrame* current = in;
  // What the library or the plane step writes, and where an opaque alpha is filled: the
  // post-conversion frame when the second kernel packs from it, otherwise the output.
  VideoFrame* stage_out = c->second_kernel ? &c->post_frame : out;
  if (c->way == SCALE_WAY_LIBRARY) {
    if (c->first_kernel) {
      c->first_kernel(c->pre_frame.data, current->data, c->pre_frame.linesize, current->linesize, current->width,
                      current->height);
      current = &c->pre_frame;
    }
    run_library(c, current, stage_out);
    // The fill comes after the library and before packing, since the second kernel reads the alpha
    // plane from stage_out.
    if (c->need_alpha_fill) fill_alpha(c, stage_out);
    if (c->second_kernel)
      c->second_kernel(out->data, stage_out->data, out->linesize, stage_out->linesize, c->dst_width, c->dst_height);
    return;
  }

  if (c->first_kernel) {
    // The first kernel writes the output itself only when it is the last step; otherwise its
    // result waits in the pre-conversion frame.
    VideoFrame* w = (c->second_kernel || c->need_plane_step) ? &c->pre_frame : out;
    c->first_kernel(w->data, current->data, w->linesize, current->linesize, current->width, current->height);
    current = w;
  }
  if (c->need_plane_step) {
    VideoFrame* w = stage_out;
    const PlaneConvPlan& pl = c->plane_plan;
    for (int i = 0; i < 4; ++i) {
      // Planes the plan does not use have zero sizes or no kernel and are passed over.
      if (pl.row_width[i] && pl.row_count[i] && pl.kernel[i])
        pl.kernel[i](w->data[i], current->data[i], static_cast<uint64_t>(w->linesize[i]),
                     static_cast<uint64_t>(current->linesize[i]), pl.row_width[i], pl.row_count[i]);
    }
    current = w;
  }
  if (c->need_alpha_fill) fill_alpha(c, stage_out);
  // Reads current rather than stage_out: without a plane step that is the pre-conversion frame,
  // which plan_chain has given the format this kernel expects. Source and destination sizes are
  // equal on this path, so current's size is the right one.
  if (c->second_kernel)
    c->second_kernel(out->data, current->data, out->linesize, current->linesize, current->width, current->height);
}

namespace {

// What the context holds; the context itself goes with its owner.
void release(ScaleFilterContext& c) {
  // pre_frame and post_frame are members of the context, so only their data is freed, while
  // out_frame was allocated separately and goes as a whole.
  video_frame_free_data(&c.pre_frame);
  video_frame_free_data(&c.post_frame);
  video_frame_free(&c.out_frame);
  for (int i = 0; i < 2; ++i) {
    // Either graph may be absent, after a failed creation, on a way without zimg or for a
    // progressive picture. std::free accepts null by itself.
    if (c.graph[i]) zimg_filter_graph_free(c.graph[i]);
    std::free(c.graph_tmp[i]);
  }
}

}  // namespace

void filter_scale_free_priv(ScaleFilterContext* c) {
  if (!c) return;
  release(*c);
  delete c;
}

VideoFilter* filter_scale_create(const ScaleFilterParams& params) {
  // The context is checked and built first, so a refused creation allocates no filter.
  VideoFilterBuilder<ScaleFilterContext, release> b(AdoptRecord{}, filter_scale_ctx_create(params),
                                                    VIDEO_FILTER_SCALE, 1);
  // The output frame already has its final size and format, so it is attached before the first
  // run.
  b.node().output = b.priv().out_frame;
  return b.done(filter_scale_process);
}

void filter_scale_process(VideoFilter* filter) {
  const VideoFrame* in = video_filter_input0(filter);
  auto* ctx = static_cast<ScaleFilterContext*>(filter->priv);
  filter_scale_ctx_process(ctx, in);
  // The same frame is handed out on every run, so its content lasts only until the next one.
  filter->output = ctx->out_frame;
}
