/*
 * Describes one HAP frame held in memory, either borrowed from the caller or read from a file into
 * a malloc'd buffer. Both entry points set the fields through fill and then parse, which asks the
 * section functions for the texture count, formats and chunk counts and derives the codec from
 * them. Failed HapResult codes become exceptions here, and owns_frame decides whether the free
 * function releases the bytes.
 */
#include "media/hap/hap_frame_info.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "media/hap/hap_section.h"
#include "media/io/file_io.h"

namespace {

void check(HapResult r) {
  if (r != HAP_RESULT_NO_ERROR) throw std::runtime_error(hap_result_to_string(r));
}

// Overwrites the whole struct without freeing anything, so an info that still owns a frame must go
// through hap_frame_info_free first.
void fill(HapFrameInfo* info, int32_t width, int32_t height, const uint8_t* frame, uint64_t size, bool owns) {
  *info = HapFrameInfo{};
  info->width = width;
  info->height = height;
  info->frame_bytes = frame;
  info->frame_size = info->frame_alloc_size = size;
  info->owns_frame = owns;
}

}  // namespace

void hap_frame_info_init(HapFrameInfo* info, int32_t width, int32_t height, const void* frame, uint64_t frame_size) {
  fill(info, width, height, static_cast<const uint8_t*>(frame), frame_size, false);
  hap_frame_info_parse(info);
}

void hap_frame_info_read_from_file(HapFrameInfo* info, int32_t width, int32_t height, FILE* file, uint64_t offset,
                                   uint64_t length) {
  // malloc(0) may return null, which the next line would take for memory running out.
  void* bytes = std::malloc(length == 0 ? 1 : length);
  if (!bytes) throw std::bad_alloc();
  fill(info, width, height, static_cast<const uint8_t*>(bytes), length, true);
  try {
    file_read_at(file, bytes, offset, length);
    hap_frame_info_parse(info);
  } catch (...) {
    // fill has already set owns_frame, so this releases the buffer whether the read or the parse
    // threw.
    hap_frame_info_free(info);
    throw;
  }
}

void hap_frame_info_parse(HapFrameInfo* info) {
  const uint8_t* f = info->frame_bytes;
  const uint64_t n = info->frame_size;
  uint32_t count;
  check(hap_get_frame_texture_count(f, n, &count));
  // An empty container, with a count of 0, already fails here because texture 0 is not found; the
  // last branch sees counts of 3 or more.
  check(hap_get_frame_texture_chunk_count(f, n, 0, &info->chunk_counts[0]));
  info->texture_count = count;
  if (count == 2) {
    uint32_t format;
    check(hap_get_frame_texture_format(f, n, 0, &format));
    if (format != HAP_TEX_YCOCG_DXT5) throw std::runtime_error("First tex (of two) not YcoCg DXT5");
    check(hap_get_frame_texture_format(f, n, 1, &format));
    if (format != HAP_TEX_RED_RGTC1) throw std::runtime_error("Second tex (of two) not RGTC1");
    check(hap_get_frame_texture_chunk_count(f, n, 1, &info->chunk_counts[1]));
    info->hap_codec = HAP_CODEC_HAP_Q_ALPHA;
  } else if (count == 1) {
    uint32_t format;
    check(hap_get_frame_texture_format(f, n, 0, &format));
    switch (format) {
      case HAP_TEX_YCOCG_DXT5: info->hap_codec = HAP_CODEC_HAP_Q; break;
      case HAP_TEX_RGB_DXT1: info->hap_codec = HAP_CODEC_HAP; break;
      case HAP_TEX_RGBA_DXT5: info->hap_codec = HAP_CODEC_HAP_ALPHA; break;
      case HAP_TEX_RED_RGTC1: info->hap_codec = HAP_CODEC_HAP_ALPHA_ONLY; break;
      case HAP_TEX_RGBA_BPTC: info->hap_codec = HAP_CODEC_HAP_R; break;
      default: throw std::runtime_error("Hap Frame format unknown");
    }
  } else {
    throw std::runtime_error("Invalid texture count");
  }
}

void hap_frame_info_free(HapFrameInfo* info) {
  if (!info || !info->frame_bytes) return;
  if (info->owns_frame) std::free(const_cast<uint8_t*>(info->frame_bytes));
  // The null pointer makes a second call return early.
  info->frame_bytes = nullptr;
  info->owns_frame = false;
}
