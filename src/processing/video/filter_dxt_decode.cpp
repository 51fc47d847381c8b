#include "processing/video/filter_dxt_decode.h"

#include <stdexcept>

#include "media/dxt/dxt_decoder.h"

namespace {

// Decoder block type per HapCodec.
constexpr int32_t kBlockTypes[6] = {DXT_DECODE_BC1,      DXT_DECODE_BC3,  DXT_DECODE_YCOCG,
                                    DXT_DECODE_YCOCG_BC4, DXT_DECODE_BC4, DXT_DECODE_BC7};
// Bytes per 4x4 block of texture planes 0 and 1 per HapCodec (0: no plane).
constexpr uint32_t kBlockBytes[6][2] = {{8, 0}, {16, 0}, {16, 0}, {16, 8}, {8, 0}, {16, 0}};

struct DxtDecodePriv {
  VideoFrame* frame;
  HapCodec codec;
  uint32_t width, height;
  DxtDecoderCtx ctx;
};

uint32_t round_up_4(uint32_t n) { return static_cast<uint32_t>((uint64_t{n} + 3) & ~uint64_t{3}); }

// What the record holds; the record itself goes with the builder or the filter.
void release(DxtDecodePriv& p) {
  video_frame_free(&p.frame);
}

}  // namespace

VideoFilter* filter_dxt_decode_create(const DxtDecodeFilterParams& params) {
  VideoFilterBuilder<DxtDecodePriv, release> b(VIDEO_FILTER_DXT_DECODE, 1);
  DxtDecodePriv* priv = &b.priv();
  if (params.codec > HAP_CODEC_HAP_R) throw std::runtime_error("invalid codec");
  if (params.out_pix_fmt != PIX_FMT_PACKED_RGBA8 && params.out_pix_fmt != PIX_FMT_PACKED_RGBX8)
    throw std::runtime_error("Invalid out pix fmt");
  priv->codec = params.codec;
  priv->width = params.width;
  priv->height = params.height;
  if (dxt_decoder_ctx_init(&priv->ctx, params.width, params.height, kBlockTypes[params.codec],
                           params.ycocg_float != 0) != 0)
    throw std::runtime_error("Can't create dxt decodeur ctx");
  priv->frame = video_frame_alloc();
  // Whole 4x4 blocks are written: the plane holds the size rounded up to 4.
  video_frame_alloc_raw_rounded(priv->frame, params.width, params.height, params.out_pix_fmt, false,
                                round_up_4(params.width), round_up_4(params.height));
  return b.done(filter_dxt_decode_process);
}

void filter_dxt_decode_process(VideoFilter* filter) {
  const VideoFrame* in = video_filter_input0(filter);
  auto* priv = static_cast<DxtDecodePriv*>(filter->priv);
  if (in->data_descriptor != VIDEO_DATA_HAP + static_cast<VideoDataDescriptor>(priv->codec))
    throw std::runtime_error("Invalid data descriptor dxt decode");
  if (in->width != priv->width || in->height != priv->height)
    throw std::runtime_error("Invalid input size dxt decode");
  // The decoders read every block of the texture: the planes must hold them all.
  const uint64_t blocks = uint64_t{round_up_4(priv->width) / 4} * (round_up_4(priv->height) / 4);
  const uint8_t* planes[2] = {};
  for (int p = 0; p < 2; ++p) {
    const uint32_t bytes = kBlockBytes[priv->codec][p];
    if (bytes == 0) continue;
    if (in->nb_planes <= static_cast<uint32_t>(p) || !in->data[p] || in->data_size[p] < blocks * bytes)
      throw std::runtime_error("Invalid input size dxt decode");
    planes[p] = in->data[p];
  }
  VideoFrame* out = priv->frame;
  if (dxt_decoder_decode_frame(&priv->ctx, planes[0], planes[1], out->data[0], out->linesize[0]) != 0)
    throw std::runtime_error("Fail to decode dxt frame");
  out->frame_number = in->frame_number;
  filter->output = out;
}
