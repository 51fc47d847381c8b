/*
 * Unpacks one texture of a HAP frame into caller memory, or works out the size it would take. A
 * section holds plain bytes, one Snappy run, or a set of chunks. For chunks, the tables are read,
 * each chunk is located and checked against the section, destinations are assigned, and then the
 * runner decodes them, possibly in parallel. A chunk writes only its own record and its own output
 * range, so no locking is needed, but a runner must have finished all its work when it returns,
 * because the results are read right after.
 */
#include "media/hap/hap_decode.h"

#include <snappy-c.h>

#include <cstring>
#include <memory>
#include <new>

#include "media/hap/hap_section.h"
#include "platform/base/parallel_for.h"

namespace {

// Only malformed input is blamed on the frame. A buffer reported as too small counts as internal,
// since callers compare the capacity before they decode.
HapResult snappy_result(snappy_status status) {
  if (status == SNAPPY_OK) return HAP_RESULT_NO_ERROR;
  return status == SNAPPY_INVALID_INPUT ? HAP_RESULT_BAD_FRAME : HAP_RESULT_INTERNAL_ERROR;
}

// Chunk records of sections with few chunks live on the stack: no allocation per frame.
constexpr uint32_t kStackChunks = 64;

// Keeps a sum of many declared lengths from wrapping to a small number that would pass the
// capacity check.
uint64_t add_saturated(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The tables of a complex section and where its chunk bytes start.
struct ChunkTables {
  uint32_t count;
  const uint8_t *compressors, *sizes, *offsets, *payload;
  uint64_t avail;  // bytes from payload to the end of the section
};

HapResult read_chunk_tables(const uint8_t* data, uint64_t length, ChunkTables* t) {
  if (HapResult r = hap_parse_decode_instructions(data, length, &t->count, &t->compressors, &t->sizes, &t->offsets,
                                                  &t->payload))
    return r;
  t->avail = static_cast<uint64_t>(data + length - t->payload);
  return HAP_RESULT_NO_ERROR;
}

// Compressor, source and decoded length of chunk i, no destination yet. Without an offset
// table chunks lie end to end from `next_src`, which moves past this one. Sources must lie
// inside the section.
HapResult locate_chunk(const ChunkTables& t, uint32_t i, uint64_t* next_src, HapChunk* c) {
  // Entries are four bytes each; the index is widened first so that the product cannot wrap.
  const uint64_t size = hap_read_le32(t.sizes + 4 * uint64_t{i});
  const uint64_t offset = t.offsets ? hap_read_le32(t.offsets + 4 * uint64_t{i}) : *next_src;
  // Testing offset first keeps the subtraction from going below zero. With avail 100 and offset
  // 90, a size of 10 fits and 11 is refused.
  if (offset > t.avail || size > t.avail - offset) return HAP_RESULT_BAD_FRAME;
  *next_src = offset + size;
  c->result = HAP_RESULT_INTERNAL_ERROR;  // until the chunk has run
  c->compressor = t.compressors[i];
  c->src = t.payload + offset;
  c->src_length = size;
  c->dst = nullptr;
  c->dst_length = size;
  if (c->compressor == HAP_CHUNK_SNAPPY) {
    // Snappy data starts with its decoded length, so the room needed is known before decoding. It
    // is only what the input declares; the body is checked when the chunk runs.
    size_t n;
    if (HapResult r = snappy_result(snappy_uncompressed_length(reinterpret_cast<const char*>(c->src), size, &n)))
      return r;
    c->dst_length = n;
  }
  return HAP_RESULT_NO_ERROR;
}

HapResult decode_complex(const uint8_t* data, uint64_t length, HapChunkRunner runner, void* runner_ctx,
                         uint8_t* dst, uint64_t dst_capacity, uint64_t* bytes) {
  ChunkTables t;
  if (HapResult r = read_chunk_tables(data, length, &t)) return r;
  *bytes = 0;
  // A section without chunks is accepted and decodes to zero bytes.
  if (t.count == 0) return HAP_RESULT_NO_ERROR;
  const uint32_t count = t.count;

  HapChunk stack_chunks[kStackChunks];
  std::unique_ptr<HapChunk[]> heap_chunks;
  HapChunk* chunks = stack_chunks;
  if (count > kStackChunks) {
    // With nothrow, a lack of memory becomes a result code instead of an exception.
    heap_chunks.reset(new (std::nothrow) HapChunk[count]);
    if (!heap_chunks) return HAP_RESULT_INTERNAL_ERROR;
    chunks = heap_chunks.get();
  }

  // Destinations are laid end to end; a total above the capacity is refused below.
  uint64_t next_src = 0, total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // All chunks are located before a byte is written, so a bad table leaves dst untouched.
    if (HapResult r = locate_chunk(t, i, &next_src, &chunks[i])) return r;
    total = add_saturated(total, chunks[i].dst_length);
  }
  if (total > dst_capacity) return HAP_RESULT_BUFFER_TOO_SMALL;
  uint64_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Chunks of 100, 50 and 70 decoded bytes start at 0, 100 and 150. The ranges do not overlap
    // and end within the capacity checked above, so the runner may take them in any order.
    chunks[i].dst = dst + at;
    at += chunks[i].dst_length;
  }

  // A single chunk runs on the calling thread and never reaches the runner.
  if (count == 1) {
    hap_decode_chunk(chunks, 0);
  } else {
    try {
      runner(hap_decode_chunk, chunks, count, runner_ctx);
    } catch (...) {
      return HAP_RESULT_INTERNAL_ERROR;
    }
  }
  // A chunk the runner skipped still carries the internal error set by locate_chunk. With several
  // failures, the lowest index decides the result.
  for (uint32_t i = 0; i < count; ++i)
    if (chunks[i].result != HAP_RESULT_NO_ERROR) return static_cast<HapResult>(chunks[i].result);
  *bytes = total;
  return HAP_RESULT_NO_ERROR;
}

}  // namespace

// Returns nothing, so that it can run on any thread; the outcome is left in the chunk's own result
// field.
void hap_decode_chunk(HapChunk* chunks, uint32_t index) {
  HapChunk& c = chunks[index];
  switch (c.compressor) {
    case HAP_CHUNK_NONE:
      std::memcpy(c.dst, c.src, c.src_length);
      c.result = HAP_RESULT_NO_ERROR;
      break;
    case HAP_CHUNK_SNAPPY: {
      // Goes in as the room at dst, which is the length declared by this same chunk.
      size_t n = c.dst_length;
      c.result = static_cast<int32_t>(snappy_result(
          snappy_uncompress(reinterpret_cast<const char*>(c.src), c.src_length, reinterpret_cast<char*>(c.dst), &n)));
      break;
    }
    default:
      // An unknown compressor passes locate_chunk, which reserves its stored size, and is refused
      // only here.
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
  // The format is already written at this point and stays set if a later step fails, whereas
  // bytes_used is written only on success.
  if (*format == 0) return HAP_RESULT_BAD_FRAME;

  uint8_t* out = static_cast<uint8_t*>(dst);
  uint64_t bytes = 0;
  // The bits above the low four select how the section is packed.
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
      // Must precede the decoding, which writes as many bytes as the data declares.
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

HapResult hap_get_texture_decoded_size(const void* frame, uint64_t frame_length, uint32_t texture_index,
                                       uint64_t* bytes) {
  // Zeroed before the argument checks, so that a failure leaves 0 and not an old value.
  if (bytes) *bytes = 0;
  if (texture_index >= 2 || !frame || !bytes) return HAP_RESULT_BAD_ARGUMENTS;
  const uint8_t* data;
  uint64_t length;
  uint32_t type;
  if (HapResult r = hap_get_section_at_index(frame, frame_length, texture_index, &data, &length, &type)) return r;
  if (hap_texture_format_code(type) == 0) return HAP_RESULT_BAD_FRAME;
  switch (type >> 4) {
    case HAP_COMPRESSOR_NONE:
      *bytes = length;
      return HAP_RESULT_NO_ERROR;
    case HAP_COMPRESSOR_SNAPPY: {
      size_t n;
      if (HapResult r = snappy_result(snappy_uncompressed_length(reinterpret_cast<const char*>(data), length, &n)))
        return r;
      *bytes = n;
      return HAP_RESULT_NO_ERROR;
    }
    case HAP_COMPRESSOR_COMPLEX: {
      ChunkTables t;
      if (HapResult r = read_chunk_tables(data, length, &t)) return r;
      uint64_t next_src = 0, total = 0;
      for (uint32_t i = 0; i < t.count; ++i) {
        // A scratch record: it passes the same checks as in decode_complex, but nothing is
        // decoded. Damage inside a Snappy body therefore shows up only in hap_decode.
        HapChunk c;
        if (HapResult r = locate_chunk(t, i, &next_src, &c)) return r;
        total = add_saturated(total, c.dst_length);
      }
      *bytes = total;
      return HAP_RESULT_NO_ERROR;
    }
    default:
      return HAP_RESULT_BAD_FRAME;
  }
}
