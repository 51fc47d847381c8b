/*
 * Sizes and owns the one or two texture buffers of a record. Init must come first, because alloc
 * compares and frees whatever pointers it finds; later alloc calls reuse buffers of unchanged
 * size, and free nulls the pointers so that the record can be allocated again.
 */
#include "media/frame/video_dxt_frame.h"

#include <cstring>
#include <stdexcept>

#include "media/frame/plane_memory.h"

void video_dxt_frame_init(VideoDXTFrame* frame) { std::memset(frame, 0, sizeof *frame); }

void video_dxt_frame_alloc(VideoDXTFrame* frame) {
  if (frame->width == 0 || frame->height == 0) throw std::runtime_error("size unset");
  if (frame->hap_codec > HAP_CODEC_HAP_R) throw std::runtime_error("codec hap unknown");
  // Block bytes of textures 0 and 1 per HAP variant.
  static constexpr uint32_t kBlockBytes[6][2] = {{8, 0}, {16, 0}, {16, 0}, {16, 8}, {8, 0}, {16, 0}};
  // Partial blocks count as whole ones: a width of 1921 gives 481. The 64-bit sum cannot wrap.
  const uint64_t bw = (uint64_t{frame->width} + 3) / 4, bh = (uint64_t{frame->height} + 3) / 4;

  uint64_t sizes[2] = {};
  for (int t = 0; t < 2; ++t) {
    sizes[t] = plane_mul(plane_mul(bw, bh), kBlockBytes[frame->hap_codec][t]);
    plane_check_size(sizes[t]);
  }
  for (int t = 0; t < 2; ++t) {
    const uint32_t bb = kBlockBytes[frame->hap_codec][t];
    frame->block_bytes[t] = bb;
    if (bb == 0) continue;
    frame->row_bytes[t] = bw * bb;
    if (!frame->textures[t] || frame->texture_sizes[t] != sizes[t]) {
      plane_memory_free(frame->textures[t]);
      // Cleared before the allocation, so that a throw leaves no freed pointer behind for the next
      // free.
      frame->textures[t] = nullptr;
      frame->texture_sizes[t] = 0;
      frame->textures[t] = plane_memory_alloc(sizes[t]);
      frame->texture_sizes[t] = static_cast<uint32_t>(sizes[t]);
    }
  }
}

void video_dxt_frame_free(VideoDXTFrame* frame) {
  if (!frame) return;
  for (auto& t : frame->textures) {
    plane_memory_free(t);
    t = nullptr;
  }
}
