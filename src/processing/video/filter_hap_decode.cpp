/*
 * Decodes one HAP sample per run into the texture planes of a single output frame, allocated at
 * creation and reused from run to run. Creation fixes the codec, the size and the textures to
 * decode, and every run relies on those choices. A run checks the sample, then its header against
 * the configured codec, and only then decodes the wanted textures one after another. A bad header
 * or a failed decode marks the output frame and throws, while a texture of unexpected size marks
 * the frame and leaves an error text without throwing.
 */
#include "processing/video/filter_hap_decode.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"
#include "media/console/engine_console.h"

namespace {

enum : uint32_t { kSelectBoth = 0, kSelectColour = 1, kSelectAlpha = 2 };

struct HapDecodePriv {
  VideoFrame* frame;
  HapCodec codec;
  uint32_t texture_mode;
  uint32_t width, height;
  bool parallel;
};

// Adds the status bit to those already set and throws. The output frame is attached to the filter
// before the first call, so the bit can still be read after the exception.
[[noreturn]] void fail(VideoFrame* out, uint32_t status, const char* text) {
  out->status_flags |= status;
  throw std::runtime_error(text);
}

// What the record holds; the record itself goes with the builder or the filter.
void release(HapDecodePriv& p) {
  video_frame_free(&p.frame);
}

}  // namespace

VideoFilter* filter_hap_decode_create(const HapDecodeFilterParams& params) {
  VideoFilterBuilder<HapDecodePriv, release> b(VIDEO_FILTER_HAP_DECODE, 1);
  HapDecodePriv* priv = &b.priv();
  // Tested before the codec serves as an offset into the descriptors below.
  if (params.codec > HAP_CODEC_HAP_R) throw std::runtime_error("Invalid codec");
  priv->codec = params.codec;
  priv->width = params.width;
  priv->height = params.height;
  priv->parallel = params.parallel_chunks != 0;
  // Relies on the HAP descriptors following the order of HapCodec, starting at VIDEO_DATA_HAP.
  VideoDataDescriptor descriptor = VIDEO_DATA_HAP + static_cast<VideoDataDescriptor>(params.codec);
  if (params.codec == HAP_CODEC_HAP_Q_ALPHA) {
    if (params.texture_select == 0) {
      priv->texture_mode = kSelectBoth;
    } else if (params.texture_select == 1) {
      priv->texture_mode = kSelectColour;
      // With one texture selected, the frame is described by that texture alone, which then sits
      // in plane 0.
      descriptor = VIDEO_DATA_HAP_Q;
    } else {
      priv->texture_mode = kSelectAlpha;
      descriptor = VIDEO_DATA_HAP_ALPHA_ONLY;
    }
  }
  priv->frame = video_frame_alloc();
  video_frame_alloc_dxt(priv->frame, params.width, params.height, descriptor);
  return b.done(filter_hap_decode_process);
}

void filter_hap_decode_process(VideoFilter* filter) {
  const VideoFrame* in = video_filter_input0(filter);
  auto* priv = static_cast<HapDecodePriv*>(filter->priv);
  VideoFrame* out = priv->frame;
  std::memset(filter->error_text, 0, sizeof filter->error_text);
  filter->output = out;
  if (in->data_descriptor != VIDEO_DATA_SAMPLE) throw std::runtime_error("Invalid data descriptor hap decode");
  const uint8_t* sample = in->data[0];
  // A null plane counts as size 0, so both cases take the empty-input path.
  const uint64_t sample_size = sample ? in->data_size[0] : 0;
  if (sample_size == 0) {
    // Assigned rather than added, which drops the flags of the previous run.
    out->status_flags = VIDEO_FRAME_STATUS_EMPTY_INPUT;
    throw std::runtime_error("Decoding error : invalid frame");
  }
  out->status_flags = 0;
  out->frame_number = in->frame_number;

  HapFrameInfo info;
  try {
    hap_frame_info_init(&info, static_cast<int32_t>(priv->width), static_cast<int32_t>(priv->height), sample,
                        sample_size);
  } catch (const std::runtime_error& e) {
    engine_printf("ERR decoding header tex hap : %s\n", e.what());
    fail(out, VIDEO_FRAME_STATUS_CORRUPT, "Decoding error : corrupt frame (header)");
  }
  // HAP Q Alpha samples must hold two textures even when only one of them is to be decoded.
  const uint32_t expected = priv->codec == HAP_CODEC_HAP_Q_ALPHA ? 2 : 1;
  if (info.texture_count != expected) {
    engine_printf("ERR %d textures found, %u expected\n", static_cast<int>(info.texture_count), expected);
    fail(out, VIDEO_FRAME_STATUS_WRONG_CODEC, "Decoding error : corrupt frame (textures count)");
  }
  if (info.hap_codec != priv->codec) {
    engine_printf("ERR codec found doesn't match expected\n");
    fail(out, VIDEO_FRAME_STATUS_WRONG_CODEC, "Decoding error : corrupt frame (codec)");
  }

  // (texture, plane) pairs to decode.
  uint32_t jobs[2][2];
  uint32_t nb_jobs = 1;
  if (priv->texture_mode == kSelectAlpha) {
    jobs[0][0] = 1, jobs[0][1] = 0;
  } else {
    jobs[0][0] = 0, jobs[0][1] = 0;
    // The codec is tested too because creation sets texture_mode only for HAP Q Alpha.
    if (priv->texture_mode == kSelectBoth && priv->codec == HAP_CODEC_HAP_Q_ALPHA) {
      jobs[1][0] = 1, jobs[1][1] = 1;
      nb_jobs = 2;
    }
  }
  const HapChunkRunner runner = priv->parallel ? hap_decode_callback_parallel : hap_decode_callback_serial;
  for (uint32_t j = 0; j < nb_jobs; ++j) {
    const uint32_t texture = jobs[j][0];
    const uint32_t plane = jobs[j][1];
    uint8_t* dst = out->data[plane];
    const uint64_t capacity = out->data_size[plane];
    uint64_t written = 0;
    uint32_t format = 0;
    const HapResult r = hap_decode(sample, sample_size, texture, runner, nullptr, dst, capacity, &written, &format);
    if (r != HAP_RESULT_NO_ERROR) {
      engine_printf("ERR decoding tex %u hap : %s\n", texture, hap_result_to_string(r));
      fail(out, VIDEO_FRAME_STATUS_CORRUPT, "Fail to decode hap frame");
    }
    if (written != capacity) {
      engine_printf("ERR decoding tex %u hap : Nb bytes decode (%lu) != nb bytes dxt (%u)\n", texture,
                  static_cast<unsigned long>(written), static_cast<uint32_t>(capacity));
      // The plane is reused from run to run: what this frame did not write must not show
      // the previous frame (or uninitialised memory).
      if (written < capacity) std::memset(dst + written, 0, capacity - written);
      // No throw here, so a remaining texture is still decoded. With a capacity of 8192 and 8000
      // bytes written, the last 192 bytes are zeroed and the frame is flagged.
      out->status_flags |= VIDEO_FRAME_STATUS_CORRUPT;
      std::snprintf(filter->error_text, sizeof filter->error_text, "%s", "Corrupt hap frame");
    }
  }
}
