/*
 * Compresses one packed four-byte-per-pixel picture per run into a JPEG held in memory. Create
 * fixes the size and quality; each run checks the input against them, drops the previous file,
 * compresses, and wraps the new bytes in the frame kept in the private record. TurboJPEG allocates
 * those bytes and the record owns them, so the output frame is a view that the next run or the
 * release ends.
 */
#include "processing/image/filter_jpeg_encode.h"

#include <turbojpeg.h>

#include <climits>
#include <stdexcept>
#include <string>

namespace {

struct JpegEncodePriv {
  VideoFrame* frame;
  uint32_t width, height;
  uint32_t quality;
  tjhandle handle;
  unsigned char* buffer;  // TurboJPEG's allocator
  uint64_t size;
};

// What the record holds; the record itself goes with the builder or the filter.
void release(JpegEncodePriv& p) {
  // The handle is null after a failed tjInitCompress and the buffer is null after a failed
  // compression, hence the tests.
  if (p.handle) tjDestroy(p.handle);
  if (p.buffer) tjFree(p.buffer);
  video_frame_free(&p.frame);  // a view of the buffer: frees the record only
}

}  // namespace

VideoFilter* filter_jpeg_encode_create(const JpegEncodeFilterParams& params) {
  VideoFilterBuilder<JpegEncodePriv, release> b(VIDEO_FILTER_JPEG_ENCODE, 1);
  JpegEncodePriv* priv = &b.priv();
  priv->width = params.width;
  priv->height = params.height;
  priv->quality = params.quality < 1 ? 1 : (params.quality > 100 ? 100 : params.quality);
  priv->frame = video_frame_alloc();
  priv->handle = tjInitCompress();
  if (!priv->handle) throw std::runtime_error("Fail to init jpeg encoding");
  return b.done(filter_jpeg_encode_process);
}

void filter_jpeg_encode_process(VideoFilter* filter) {
  const VideoFrame* in = video_filter_input0(filter);
  auto* priv = static_cast<JpegEncodePriv*>(filter->priv);
  if (!in->is_raw || (in->pix_fmt != PIX_FMT_PACKED_RGBA8 && in->pix_fmt != PIX_FMT_PACKED_RGBX8))
    throw std::runtime_error("Encode Jpeg : unsupported pix fmt");
  const uint64_t row = uint64_t{priv->width} * 4;
  // The last line needs its pixels but not its padding: 100 x 50 with a linesize of 512 needs 49 *
  // 512 + 400 = 25488 bytes. The INT_MAX tests keep the casts to int below from changing a value.
  if (in->width != priv->width || in->height != priv->height || priv->width == 0 || priv->height == 0 ||
      priv->width > INT_MAX || priv->height > INT_MAX || !in->data[0] || in->linesize[0] < static_cast<int64_t>(row) ||
      in->linesize[0] > INT_MAX ||
      in->data_size[0] < (uint64_t{priv->height} - 1) * static_cast<uint64_t>(in->linesize[0]) + row)
    throw std::runtime_error("Encode Jpeg : input size mismatch");

  if (priv->buffer) tjFree(priv->buffer);
  priv->buffer = nullptr;
  priv->size = 0;
  // The old bytes are freed by now, so a run that throws later leaves a frame of size 0 behind.
  priv->frame->data_size[0] = 0;
  // A fresh compressor for every picture.
  if (priv->handle) tjDestroy(priv->handle);
  priv->handle = tjInitCompress();
  if (!priv->handle) throw std::runtime_error("Fail to init jpeg encoding");

  unsigned long size = 0;
  // A null buffer makes TurboJPEG allocate the output itself, and TJPF_RGBX makes it ignore the
  // fourth byte of each pixel.
  const int r = tjCompress2(priv->handle, in->data[0], static_cast<int>(priv->width), static_cast<int>(in->linesize[0]),
                            static_cast<int>(priv->height), TJPF_RGBX, &priv->buffer, &size, TJSAMP_420,
                            static_cast<int>(priv->quality), TJFLAG_FASTDCT);
  if (r != 0) {
    const std::string text = tjGetErrorStr2(priv->handle);
    if (priv->buffer) tjFree(priv->buffer);
    priv->buffer = nullptr;
    throw std::runtime_error(text);
  }
  // The frame takes a 32-bit size. The buffer stays in the record here, to be freed by the next
  // run or by release.
  if (size > UINT32_MAX) throw std::runtime_error("Encode Jpeg : output too large");
  priv->size = size;
  video_frame_wrap_buffer(priv->frame, priv->buffer, static_cast<uint32_t>(size), VIDEO_DATA_JPEG);
  priv->frame->frame_number = in->frame_number;
  filter->output = priv->frame;
}
