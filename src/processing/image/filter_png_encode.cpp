#include "processing/image/filter_png_encode.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// The encoded file, grown by the write callback.
struct PngEncodeBuffer {
  uint8_t* data;
  uint64_t length;
  uint64_t capacity;
};

struct PngEncodePriv {
  VideoFrame* frame;
  uint8_t channels;
  uint8_t bit_depth;
  uint32_t compression_mode;
  PngEncodeBuffer buffer;
  png_bytep* rows;
  uint32_t rows_capacity;
};

enum PngEncodeStatus { kEncodeOk, kEncodeNoWrite, kEncodeNoInfo, kEncodeError, kEncodeChannels };

// Bytes per pixel the encoder reads from the input for these settings, 0 when the input's
// format does not hold them: RGB(A) samples in that order, of the configured depth, in one
// plane. A four-sample format written with 3 channels loses its fourth sample.
uint32_t input_pixel_bytes(PixFmt fmt, uint8_t channels, uint8_t depth) {
  struct Accepted {
    PixFmt fmt;
    uint8_t channels, depth, bytes;
  };
  static constexpr Accepted kAccepted[] = {
      {PIX_FMT_PLANAR_GREY8, 1, 8, 1},      {PIX_FMT_PLANAR_GREY16_LE, 1, 16, 2}, {PIX_FMT_PACKED_RGB8, 3, 8, 3},
      {PIX_FMT_PACKED_RGBA8, 3, 8, 4},      {PIX_FMT_PACKED_RGBX8, 3, 8, 4},      {PIX_FMT_PACKED_RGBA16_LE, 3, 16, 8},
      {PIX_FMT_PACKED_RGBX16_LE, 3, 16, 8}, {PIX_FMT_PACKED_RGBA8, 4, 8, 4},      {PIX_FMT_PACKED_RGBX8, 4, 8, 4},
      {PIX_FMT_PACKED_RGBA16_LE, 4, 16, 8}, {PIX_FMT_PACKED_RGBX16_LE, 4, 16, 8},
  };
  for (const Accepted& a : kAccepted)
    if (a.fmt == fmt && a.channels == channels && a.depth == depth) return a.bytes;
  return 0;
}

}  // namespace

// Appends to the buffer; growth doubles so a file costs few reallocations.
void filter_png_encode_write_callback(png_structp png, png_bytep bytes, png_size_t length) {
  auto* buf = static_cast<PngEncodeBuffer*>(png_get_io_ptr(png));
  if (length > buf->capacity - buf->length) {
    uint64_t cap = buf->capacity ? buf->capacity : 65536;
    while (cap - buf->length < length) cap *= 2;
    void* grown = std::realloc(buf->data, cap);
    if (!grown) png_error(png, "Write Error");
    buf->data = static_cast<uint8_t*>(grown);
    buf->capacity = cap;
  }
  std::memcpy(buf->data + buf->length, bytes, length);
  buf->length += length;
}

namespace {

// All libpng calls of one encode; errors come back by long jump to the setjmp below, so
// nothing here has a destructor.
PngEncodeStatus png_encode_guarded(PngEncodePriv* priv, const VideoFrame* in) {
  png_structp png = png_create_write_struct("1.6.37", nullptr, nullptr, nullptr);
  if (!png) return kEncodeNoWrite;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return kEncodeNoInfo;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return kEncodeError;
  }
  static constexpr int kColorTypes[5] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                         PNG_COLOR_TYPE_RGB_ALPHA};
  if (priv->channels < 1 || priv->channels > 4) {
    png_destroy_write_struct(&png, &info);
    return kEncodeChannels;
  }
  png_set_IHDR(png, info, in->width, in->height, priv->bit_depth, kColorTypes[priv->channels], PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (priv->compression_mode == 0) {
    png_set_compression_level(png, 2);
    png_set_filter(png, 0, PNG_FILTER_NONE | PNG_FILTER_UP);
  } else if (priv->compression_mode == 1) {
    png_set_compression_level(png, 3);
    png_set_filter(png, 0, PNG_FILTER_NONE | PNG_FILTER_SUB | PNG_FILTER_UP);
  }
  for (uint32_t i = 0; i < in->height; ++i) priv->rows[i] = in->data[0] + uint64_t{i} * in->linesize[0];
  png_set_rows(png, info, priv->rows);
  png_set_write_fn(png, &priv->buffer, filter_png_encode_write_callback, nullptr);
  int transforms = PNG_TRANSFORM_IDENTITY;
  const PixFmt fmt = in->pix_fmt;
  const bool four_samples = fmt == PIX_FMT_PACKED_RGBA8 || fmt == PIX_FMT_PACKED_RGBX8 ||
                            fmt == PIX_FMT_PACKED_RGBA16_LE || fmt == PIX_FMT_PACKED_RGBX16_LE;
  if (four_samples && priv->channels == 3) transforms |= PNG_TRANSFORM_STRIP_FILLER_AFTER;
  if (fmt == PIX_FMT_PACKED_RGBA16_LE || fmt == PIX_FMT_PACKED_RGBX16_LE || fmt == PIX_FMT_PLANAR_GREY16_LE)
    transforms |= PNG_TRANSFORM_SWAP_ENDIAN;
  png_write_png(png, info, transforms, nullptr);
  png_destroy_write_struct(&png, &info);
  return kEncodeOk;
}

// What the record holds; the record itself goes with the builder or the filter.
void release(PngEncodePriv& p) {
  video_frame_free(&p.frame);  // a view of the buffer: frees the record only
  std::free(p.buffer.data);
  delete[] p.rows;
}

}  // namespace

VideoFilter* filter_png_encode_create(const PngEncodeFilterParams& params) {
  VideoFilterBuilder<PngEncodePriv, release> b(VIDEO_FILTER_PNG_ENCODE, 1);
  PngEncodePriv* priv = &b.priv();
  priv->channels = params.channels;
  priv->bit_depth = params.bit_depth;
  priv->compression_mode = params.compression_mode;
  priv->frame = video_frame_alloc();
  return b.done(filter_png_encode_process);
}

void filter_png_encode_process(VideoFilter* filter) {
  const VideoFrame* in = video_filter_input0(filter);
  auto* priv = static_cast<PngEncodePriv*>(filter->priv);
  priv->buffer.length = 0;  // the previous file is gone: its output frame is no longer valid
  priv->frame->data_size[0] = 0;
  if (priv->channels < 1 || priv->channels > 4) throw std::runtime_error("Invalid channel count");

  const uint32_t bpp = in->is_raw ? input_pixel_bytes(in->pix_fmt, priv->channels, priv->bit_depth) : 0;
  const uint64_t row = uint64_t{in->width} * bpp;
  if (bpp == 0 || in->width == 0 || in->height == 0 || !in->data[0] || in->linesize[0] < static_cast<int64_t>(row) ||
      in->data_size[0] < (uint64_t{in->height} - 1) * static_cast<uint64_t>(in->linesize[0]) + row)
    throw std::runtime_error("Encode Png : input does not match configuration");
  if (priv->rows_capacity < in->height) {
    delete[] priv->rows;
    priv->rows = nullptr;
    priv->rows_capacity = 0;
    priv->rows = new png_bytep[in->height];
    priv->rows_capacity = in->height;
  }
  switch (png_encode_guarded(priv, in)) {
    case kEncodeOk:
      break;
    case kEncodeNoWrite:
      throw std::runtime_error("Fail to encode png 1");
    case kEncodeNoInfo:
      throw std::runtime_error("Fail to encode png 2");
    case kEncodeError:
      throw std::runtime_error("Fail to encode png 3");
    case kEncodeChannels:
      throw std::runtime_error("Invalid channel count");
  }
  if (priv->buffer.length > UINT32_MAX) throw std::runtime_error("Fail to encode png 3");
  video_frame_wrap_buffer(priv->frame, priv->buffer.data, static_cast<uint32_t>(priv->buffer.length), VIDEO_DATA_PNG);
  priv->frame->frame_number = in->frame_number;
  filter->output = priv->frame;
}
