#include "media/hap/hap_decode.h"

#include <snappy-c.h>

#include <cstring>
#include <memory>
#include <new>

#include "media/hap/hap_section.h"
#include "platform/base/parallel_for.h"

namespace {

HapResult snappy_result(snappy_status status) {
  if (status == SNAPPY_OK) return HAP_RESULT_NO_ERROR;
  return status == SNAPPY_INVALID_INPUT ? HAP_RESULT_BAD_FRAME : HAP_RESULT_INTERNAL_ERROR;
}

// Chunk records of sections with few chunks live on the stack: no allocation per frame.
constexpr uint32_t kStackChunks = 64;

HapResult decode_complex(const uint8_t* data, uint64_t length, HapChunkRunner runner, void* runner_ctx,
                         uint8_t* dst, uint64_t dst_capacity, uint64_t* bytes) {
  uint32_t count;
  const uint8_t *compressors, *sizes, *offsets, *payload;
  if (HapResult r = hap_parse_decode_instructions(data, length, &count, &compressors, &sizes, &offsets, &payload))
    return r;
  *bytes = 0;
  if (count == 0) return HAP_RESULT_NO_ERROR;

  HapChunk stack_chunks[kStackChunks];
  std::unique_ptr<HapChunk[]> heap_chunks;
  HapChunk* chunks = stack_chunks;
  if (count > kStackChunks) {
    heap_chunks.reset(new (std::nothrow) HapChunk[count]);
    if (!heap_chunks) return HAP_RESULT_INTERNAL_ERROR;
    chunks = heap_chunks.get();
  }

  // Sources must lie inside the section; destinations are laid end to end.
  const uint64_t avail = static_cast<uint64_t>(data + length - payload);
  uint64_t next_src = 0, total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    HapChunk& c = chunks[i];
    const uint64_t size = hap_read_le32(sizes + 4 * uint64_t{i});
    const uint64_t offset = offsets ? hap_read_le32(offsets + 4 * uint64_t{i}) : next_src;
    if (offset > avail || size > avail - offset) return HAP_RESULT_BAD_FRAME;
    next_src = offset + size;
    c.result = HAP_RESULT_INTERNAL_ERROR;  // until the chunk has run
    c.compressor = compressors[i];
    c.src = payload + offset;
    c.src_length = size;
    if (c.compressor == HAP_CHUNK_SNAPPY) {
      size_t n;
      if (HapResult r = snappy_result(snappy_uncompressed_length(reinterpret_cast<const char*>(c.src), size, &n)))
        return r;
      c.dst_length = n;
    } else {
      c.dst_length = size;
    }
    c.dst = nullptr;
    // Saturates rather than wraps; anything above the capacity is refused below.
    total = c.dst_length > UINT64_MAX - total ? UINT64_MAX : total + c.dst_length;
  }
  if (total > dst_capacity) return HAP_RESULT_BUFFER_TOO_SMALL;
  uint64_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    chunks[i].dst = dst + at;
    at += chunks[i].dst_length;
  }

  if (count == 1) {
    hap_decode_chunk(chunks, 0);
  } else {
    try {
      runner(hap_decode_chunk, chunks, count, runner_ctx);
    } catch (...) {
      return HAP_RESULT_INTERNAL_ERROR;
    }
  }
  for (uint32_t i = 0; i < count; ++i)
    if (chunks[i].result != HAP_RESULT_NO_ERROR) return static_cast<HapResult>(chunks[i].result);
  *bytes = total;
  return HAP_RESULT_NO_ERROR;
}

}  // namespace

void hap_decode_chunk(HapChunk* chunks, uint32_t index) {
  HapChunk& c = chunks[index];
  switch (c.compressor) {
    case HAP_CHUNK_NONE:
      std::memcpy(c.dst, c.src, c.src_length);
      c.result = HAP_RESULT_NO_ERROR;
      break;
    case HAP_CHUNK_SNAPPY: {
      size_t n = c.dst_length;
      c.result = static_cast<int32_t>(snappy_result(
          snappy_uncompress(reinterpret_cast<const char*>(c.src), c.src_length, reinterpret_cast<char*>(c.dst), &n)));
      break;
    }
    default:
      c.result = HAP_RESULT_BAD_FRAME;
  }
}

void hap_decode_callback_serial(HapChunkWork work, HapChunk* chunks, uint32_t count, void*) {
  for (uint32_t i = 0; i < count; ++i) work(chunks, i);
}

void hap_decode_callback_parallel(HapChunkWork work, HapChunk* chunks, uint32_t count, void*) {
  try {
    pelmo::parallel_for(count, [work, chunks](std::size_t i) { work(chunks, static_cast<uint32_t>(i)); });
  } catch (...) {
    // The pool could not take the job: decode here (rerunning a chunk writes the same bytes).
    hap_decode_callback_serial(work, chunks, count, nullptr);
  }
}

HapResult hap_decode(const void* frame, uint64_t frame_length, uint32_t texture_index, HapChunkRunner runner,
                     void* runner_ctx, void* dst, uint64_t dst_capacity, uint64_t* bytes_used, uint32_t* format) {
  if (texture_index >= 2 || !dst || !runner || !frame || !format) return HAP_RESULT_BAD_ARGUMENTS;
  const uint8_t* data;
  uint64_t length;
  uint32_t type;
  if (HapResult r = hap_get_section_at_index(frame, frame_length, texture_index, &data, &length, &type)) return r;
  *format = hap_texture_format_code(type);
  if (*format == 0) return HAP_RESULT_BAD_FRAME;

  uint8_t* out = static_cast<uint8_t*>(dst);
  uint64_t bytes = 0;
  switch (type >> 4) {
    case HAP_COMPRESSOR_NONE:
      if (dst_capacity < length) return HAP_RESULT_BUFFER_TOO_SMALL;
      std::memcpy(out, data, length);
      bytes = length;
      break;
    case HAP_COMPRESSOR_SNAPPY: {
      const char* src = reinterpret_cast<const char*>(data);
      size_t n;
      if (HapResult r = snappy_result(snappy_uncompressed_length(src, length, &n))) return r;
      if (dst_capacity < n) return HAP_RESULT_BUFFER_TOO_SMALL;
      if (HapResult r = snappy_result(snappy_uncompress(src, length, reinterpret_cast<char*>(out), &n))) return r;
      bytes = n;
      break;
    }
    case HAP_COMPRESSOR_COMPLEX:
      if (HapResult r = decode_complex(data, length, runner, runner_ctx, out, dst_capacity, &bytes)) return r;
      break;
    default:
      return HAP_RESULT_BAD_FRAME;
  }
  if (bytes_used) *bytes_used = bytes;
  return HAP_RESULT_NO_ERROR;
}
