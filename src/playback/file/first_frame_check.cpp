/*
 * Compares a parsed first frame with the planes that its movie's size and descriptor call for.
 * Texture count and variant are tested first, because the loop after them asks the frame for one
 * texture per expected plane. Each texture's declared decoded size must then match its plane
 * exactly. A failed test ends in a throw.
 */
#include "playback/file/first_frame_check.h"

#include <cinttypes>
#include <stdexcept>
#include <string>

#include "media/hap/hap_decode.h"
#include "playback/file/play_log.h"

using pelmo::play_log;

// The texts are short enough for the banner; the log line says what was found.
void check_first_frame_picture(const HapFrameInfo& info, VideoDataDescriptor descriptor) {
  const uint32_t width = static_cast<uint32_t>(info.width);
  const uint32_t height = static_cast<uint32_t>(info.height);
  // The planes the frame cache and the renderer will make for this picture.
  const DxtPlaneSizes planes = video_frame_dxt_plane_sizes(width, height, descriptor);
  // hap_codec counts from the first HAP descriptor, so 0 is VIDEO_DATA_HAP itself and 3 is the
  // descriptor three above it.
  const int64_t variant = static_cast<int64_t>(VIDEO_DATA_HAP) + info.hap_codec;
  if (info.texture_count != planes.planes || variant != descriptor) {
    play_log("First frame : %u texture(s) of descriptor %" PRId64 ", the movie's codec needs %u of descriptor %d",
             info.texture_count, variant, planes.planes, descriptor);
    throw std::runtime_error("not the movie's HAP variant");
  }
  for (uint32_t i = 0; i < planes.planes; ++i) {
    uint64_t bytes = 0;
    if (HapResult r = hap_get_texture_decoded_size(info.frame_bytes, info.frame_size, i, &bytes))
      throw std::runtime_error(hap_result_to_string(r));
    // A 640 x 360 HAP picture has 160 * 90 blocks of 8 bytes, so 115200 is the only size accepted.
    if (bytes != planes.size[i]) {
      play_log("First frame : texture %u of %" PRIu64 " bytes, %" PRIu64 " expected for %u x %u", i, bytes,
               planes.size[i], width, height);
      throw std::runtime_error("not a " + std::to_string(width) + " x " + std::to_string(height) + " picture");
    }
  }
}
