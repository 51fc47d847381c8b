// HapFrameInfo: what one HAP frame holds (textures, chunk counts, variant).
#pragma once

#include <cstdint>
#include <cstdio>

#include "media/hap/hap_codec.h"

struct HapFrameInfo {
  int32_t width, height;  // from the caller
  const uint8_t* frame_bytes;
  uint64_t frame_size;
  uint64_t frame_alloc_size;  // same as frame_size
  uint32_t texture_count;
  uint32_t chunk_counts[2];  // one per texture
  HapCodec hap_codec;
  bool owns_frame;  // frame_bytes were allocated by hap_frame_info_read_from_file
};

// Describes the caller's frame (not copied), then hap_frame_info_parse.
void hap_frame_info_init(HapFrameInfo* info, int32_t width, int32_t height, const void* frame, uint64_t frame_size);
// Reads `length` bytes at `offset` of `file` into bytes the info owns, then hap_frame_info_parse.
// Nothing stays allocated when it throws.
void hap_frame_info_read_from_file(HapFrameInfo* info, int32_t width, int32_t height, FILE* file, uint64_t offset,
                                   uint64_t length);
// Fills texture_count, chunk_counts and hap_codec; throws std::runtime_error.
void hap_frame_info_parse(HapFrameInfo* info);
// Frees the frame bytes the info owns; a borrowed frame is left alone.
void hap_frame_info_free(HapFrameInfo* info);
