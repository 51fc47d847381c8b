/*
 * Surrounds a raw picture with borders using nothing but row copies. Creation works out the four
 * margins, allocates the output frame and fills one destination-wide row of border pixels for each
 * plane. A run checks the input against the configured format, size and plane storage, then writes
 * each plane from top to bottom: full border rows, picture rows between a left and a right slice,
 * and full border rows again. The output frame and the border rows belong to the filter's record
 * and are reused from run to run.
 */
#include "processing/video/filter_pad.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "media/console/engine_console.h"

namespace {

struct PadPriv {
  VideoFrame* frame;
  PixFmt pix_fmt;
  PixFmtDescriptor desc;
  uint32_t src_width, src_height;
  uint32_t left, top, right, bottom;
  // Picture bytes in a source row, without the padding that linesize may add.
  uint64_t src_row_bytes[4];
  // One destination row of border pixels per plane, built once: every border is a slice of it.
  uint8_t* border_rows[4];
};

// Border pixel of each plane, opaque and transparent; false for a refused format.
bool border_pixels(PixFmt fmt, bool transparent, uint8_t pixels[4][16]) {
  // Zero is black in the accepted formats, so only alpha or X samples are written below. Sixteen
  // bytes hold the largest pixel, four 32-bit floats.
  std::memset(pixels, 0, 4 * 16);
  auto set16 = [](uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); };
  auto setf = [](uint8_t* p, float v) { std::memcpy(p, &v, 4); };
  switch (fmt) {
    case PIX_FMT_PACKED_RGBA8:
      pixels[0][3] = transparent ? 0 : 255;
      return true;
    case PIX_FMT_PACKED_RGBX8:
      // X is not an alpha channel, so it stays at full value whatever the flag.
      pixels[0][3] = 255;
      return true;
    case PIX_FMT_PACKED_RGBA16_LE:
      // The fourth 16-bit sample starts at byte 3 * 2 = 6; for 32-bit floats it starts at 3 * 4 =
      // 12.
      set16(pixels[0] + 6, transparent ? 0 : 65535);
      return true;
    case PIX_FMT_PACKED_RGBX16_LE:
      set16(pixels[0] + 6, 65535);
      return true;
    case PIX_FMT_PACKED_RGBA32F_LE:
      setf(pixels[0] + 12, transparent ? 0.0f : 1.0f);
      return true;
    case PIX_FMT_PACKED_RGBX32F_LE:
      setf(pixels[0] + 12, 1.0f);
      return true;
    case PIX_FMT_PLANAR_RGBA8:
      // Planar alpha has a plane of its own, so it is the first byte of plane 3.
      pixels[3][0] = transparent ? 0 : 255;
      return true;
    case PIX_FMT_PACKED_RGB8:
    case PIX_FMT_PLANAR_RGB8:
    case PIX_FMT_PLANAR_RGB16_LE:
    case PIX_FMT_PLANAR_RGBA16_LE:  // alpha 0 whatever the flag
    case PIX_FMT_PLANAR_GREY8:
      return true;
    default:
      return false;
  }
}

// What the record holds; the record itself goes with the builder or the filter.
void release(PadPriv& p) {
  video_frame_free(&p.frame);
  for (uint8_t* row : p.border_rows) delete[] row;
}

}  // namespace

VideoFilter* filter_pad_create(const PadFilterParams& params) {
  VideoFilterBuilder<PadPriv, release> b(VIDEO_FILTER_PAD, 1);
  PadPriv* priv = &b.priv();

  uint8_t pixels[4][16];
  if (!border_pixels(params.pix_fmt, params.transparent_borders != 0, pixels)) {
    engine_printf("Error, unknown pix fmt : %s\n", pix_fmt_name(params.pix_fmt));
    throw std::runtime_error("Filter Pad : unsupported pix fmt");
  }
  uint64_t dst_w, dst_h;
  if (params.explicit_margins) {
    priv->left = params.left;
    priv->top = params.top;
    priv->right = params.right;
    priv->bottom = params.bottom;
    // Summed in 64 bits so that the limit test sees the true size: a width of 4294967295 with a
    // left margin of 1 gives 4294967296 and is refused instead of wrapping to 0.
    dst_w = uint64_t{params.src_width} + params.left + params.right;
    dst_h = uint64_t{params.src_height} + params.top + params.bottom;
    if (dst_w > UINT32_MAX || dst_h > UINT32_MAX) throw std::runtime_error("Pad filter : dst size too large");
  } else {
    // These two tests keep the unsigned subtractions below from wrapping.
    if (params.dst_width < params.src_width) throw std::runtime_error("Pad filter : src > dst W");
    if (params.dst_height < params.src_height) throw std::runtime_error("Pad filter : src > dst H");
    const uint32_t dw = params.dst_width - params.src_width;
    const uint32_t dh = params.dst_height - params.src_height;
    // For a width of 1915 in 1920, dw is 5, so left is 5 - 2 = 3 and right is 2.
    priv->left = dw - dw / 2;  // an odd extra column goes to the left, an odd row to the top
    priv->right = dw / 2;
    priv->top = dh - dh / 2;
    priv->bottom = dh / 2;
    dst_w = params.dst_width;
    dst_h = params.dst_height;
  }
  priv->pix_fmt = params.pix_fmt;
  priv->src_width = params.src_width;
  priv->src_height = params.src_height;
  pix_fmt_get_descriptor(params.pix_fmt, priv->desc);

  priv->frame = video_frame_alloc();
  video_frame_alloc_raw(priv->frame, static_cast<uint32_t>(dst_w), static_cast<uint32_t>(dst_h), params.pix_fmt, true);
  for (uint32_t p = 0; p < priv->desc.nb_planes && p < 4; ++p) {
    const uint32_t bpp = priv->desc.nb_bytes[p];
    priv->src_row_bytes[p] = uint64_t{params.src_width} * bpp;
    const uint64_t row = dst_w * bpp;
    priv->border_rows[p] = new uint8_t[row ? row : 1];
    // The row is a whole number of pixels, so the last copy ends exactly at its end.
    for (uint64_t x = 0; x < row; x += bpp) std::memcpy(priv->border_rows[p] + x, pixels[p], bpp);
  }
  return b.done(filter_pad_process);
}

void filter_pad_process(VideoFilter* filter) {
  const VideoFrame* in = video_filter_input0(filter);
  auto* priv = static_cast<PadPriv*>(filter->priv);
  if (!in->is_raw || in->data_descriptor != VIDEO_DATA_RAW || in->pix_fmt != priv->pix_fmt)
    throw std::runtime_error("Pad filter : invalid input pix fmt");
  if (in->width != priv->src_width || in->height != priv->src_height)
    throw std::runtime_error("Pad filter : invalid input size");
  const uint32_t planes = priv->desc.nb_planes;
  // All planes are checked before any is written, so a refused input leaves the output pixels as
  // they were.
  for (uint32_t p = 0; p < planes; ++p) {
    const uint64_t rows = priv->src_height;
    // The last row needs only its picture bytes, not a full linesize: two rows of 7680 bytes at
    // linesize 8192 need 8192 + 7680 = 15872.
    const uint64_t need = rows == 0 ? 0 : (rows - 1) * static_cast<uint64_t>(in->linesize[p]) + priv->src_row_bytes[p];
    if (rows > 0 &&
        (!in->data[p] || in->linesize[p] < static_cast<int64_t>(priv->src_row_bytes[p]) || in->data_size[p] < need))
      throw std::runtime_error("Pad filter : invalid input size");
  }

  VideoFrame* out = priv->frame;
  for (uint32_t p = 0; p < planes; ++p) {
    const uint64_t bpp = priv->desc.nb_bytes[p];
    const uint64_t dst_row = uint64_t{out->width} * bpp;
    const uint64_t left = priv->left * bpp, right = priv->right * bpp;
    const uint8_t* border = priv->border_rows[p];
    uint8_t* dst = out->data[p];
    const int64_t dls = out->linesize[p];
    const uint8_t* src = in->data[p];
    // dst runs on through the three loops, each starting at the row where the one before stopped,
    // so their order matters.
    for (uint32_t y = 0; y < priv->top; ++y, dst += dls) std::memcpy(dst, border, dst_row);
    for (uint32_t y = 0; y < priv->src_height; ++y, dst += dls, src += in->linesize[p]) {
      // The three copies fill one destination row exactly: for RGBA8 with margins 3 and 2 around
      // 1915 pixels, 12 + 7660 + 8 = 7680 bytes.
      std::memcpy(dst, border, left);
      std::memcpy(dst + left, src, priv->src_row_bytes[p]);
      std::memcpy(dst + left + priv->src_row_bytes[p], border, right);
    }
    for (uint32_t y = 0; y < priv->bottom; ++y, dst += dls) std::memcpy(dst, border, dst_row);
  }
  out->frame_number = in->frame_number;
  filter->output = out;
}
