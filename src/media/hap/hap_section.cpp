/*
 * Walks the nested sections of a HAP frame without copying: each header is read and bounded by
 * read_section, and the pointers handed out point into the caller's bytes, so they last as long as
 * the frame does. The lookup by index serves the format and chunk count queries, and a complex
 * section's data goes on to the decode instruction parser. Errors are passed up as HapResult
 * codes, tested as nonzero.
 */
#include "media/hap/hap_section.h"

namespace {

struct Section {
  const uint8_t* data;  // after the header
  uint64_t length;      // bytes of data
  uint64_t total;       // header + data
  uint32_t type;
};

// Header at p with `avail` bytes left: a 24-bit size and a type byte, or a 24-bit size of 0
// followed by a 32-bit size. The section must fit in `avail`.
HapResult read_section(const uint8_t* p, uint64_t avail, Section* s) {
  if (avail < 4) return HAP_RESULT_BAD_FRAME;
  // Little-endian: the bytes 10 02 00 in hex give 0x10 + 0x200 = 528.
  uint64_t size = uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16;
  uint64_t header = 4;
  if (size == 0) {
    if (avail < 8) return HAP_RESULT_BAD_FRAME;
    size = hap_read_le32(p + 4);
    header = 8;
  }
  // With 10 bytes left and a 4-byte header, a size of 7 is refused since 7 > 6. The subtraction
  // cannot wrap because avail was checked against the header above.
  if (size > avail - header) return HAP_RESULT_BAD_FRAME;
  s->data = p + header;
  s->length = size;
  s->total = header + size;
  s->type = p[3];
  return HAP_RESULT_NO_ERROR;
}

}  // namespace

const char* hap_result_to_string(HapResult result) {
  switch (result) {
    case HAP_RESULT_NO_ERROR: return "HapResult_No_Error";
    case HAP_RESULT_BAD_ARGUMENTS: return "HapResult_Bad_Arguments";
    case HAP_RESULT_BUFFER_TOO_SMALL: return "HapResult_Buffer_Too_Small";
    case HAP_RESULT_BAD_FRAME: return "HapResult_Bad_Frame";
    case HAP_RESULT_INTERNAL_ERROR: return "HapResult_Internal_Error";
    default: return "HapResult : Error unknown";
  }
}

uint32_t hap_texture_format_code(uint32_t section_type) {
  // The low 4 bits give the format and the high 4 the compressor: 0xBE is RGBA DXT5 packed with
  // snappy.
  switch (section_type & 0x0F) {
    case 0xB: return HAP_TEX_RGB_DXT1;
    case 0xE: return HAP_TEX_RGBA_DXT5;
    case 0xF: return HAP_TEX_YCOCG_DXT5;
    case 0x1: return HAP_TEX_RED_RGTC1;
    case 0xC: return HAP_TEX_RGBA_BPTC;
    default: return 0;
  }
}

HapResult hap_get_section_at_index(const void* frame, uint64_t frame_length, uint32_t index,
                                   const uint8_t** data, uint64_t* length, uint32_t* type) {
  // Cleared first, so a failing call leaves null and zeros behind.
  if (data) *data = nullptr;
  if (length) *length = 0;
  if (type) *type = 0;
  if (!frame) return HAP_RESULT_BAD_ARGUMENTS;
  Section outer;
  if (HapResult r = read_section(static_cast<const uint8_t*>(frame), frame_length, &outer)) return r;
  Section found = outer;
  if (outer.type != HAP_SECTION_MULTIPLE_IMAGES) {
    if (index != 0) return HAP_RESULT_BAD_ARGUMENTS;
  } else {
    uint64_t pos = 0;
    for (uint32_t i = 0;; ++i) {
      // Running off the end of the container means the index is too high, which is reported as a
      // bad argument and not as a bad frame.
      if (pos >= outer.length) return HAP_RESULT_BAD_ARGUMENTS;
      if (HapResult r = read_section(outer.data + pos, outer.length - pos, &found)) return r;
      if (i == index) break;
      pos += found.total;
    }
  }
  if (data) *data = found.data;
  if (length) *length = found.length;
  if (type) *type = found.type;
  return HAP_RESULT_NO_ERROR;
}

HapResult hap_get_frame_texture_count(const void* frame, uint64_t frame_length, uint32_t* count) {
  if (!frame || !count) return HAP_RESULT_BAD_ARGUMENTS;
  Section outer;
  if (HapResult r = read_section(static_cast<const uint8_t*>(frame), frame_length, &outer)) return r;
  if (outer.type != HAP_SECTION_MULTIPLE_IMAGES) {
    *count = 1;
    return HAP_RESULT_NO_ERROR;
  }
  uint32_t n = 0;
  // Each step moves at least the 4 header bytes forward, so the loop ends; an empty container
  // gives 0.
  for (uint64_t pos = 0; pos < outer.length; ++n) {
    Section inner;
    if (HapResult r = read_section(outer.data + pos, outer.length - pos, &inner)) return r;
    pos += inner.total;
  }
  *count = n;
  return HAP_RESULT_NO_ERROR;
}

HapResult hap_get_frame_texture_format(const void* frame, uint64_t frame_length, uint32_t index,
                                       uint32_t* format) {
  if (index > 1 || !format || !frame) return HAP_RESULT_BAD_ARGUMENTS;
  uint32_t type;
  if (HapResult r = hap_get_section_at_index(frame, frame_length, index, nullptr, nullptr, &type)) return r;
  *format = hap_texture_format_code(type);
  // Code 0 means the low 4 bits match no known format; it is stored in the output even though the
  // call fails.
  return *format ? HAP_RESULT_NO_ERROR : HAP_RESULT_BAD_FRAME;
}

HapResult hap_get_frame_texture_chunk_count(const void* frame, uint64_t frame_length, uint32_t index,
                                            uint32_t* chunk_count) {
  if (chunk_count) *chunk_count = 0;
  if (index > 1 || !frame || !chunk_count) return HAP_RESULT_BAD_ARGUMENTS;
  const uint8_t* data;
  uint64_t length;
  uint32_t type;
  if (HapResult r = hap_get_section_at_index(frame, frame_length, index, &data, &length, &type)) return r;
  switch (type >> 4) {
    case HAP_COMPRESSOR_COMPLEX: {
      // The parser refuses null outputs, so the tables go into locals that are dropped; just the
      // count is wanted.
      const uint8_t *c, *s, *o, *p;
      return hap_parse_decode_instructions(data, length, chunk_count, &c, &s, &o, &p);
    }
    case HAP_COMPRESSOR_NONE:
    case HAP_COMPRESSOR_SNAPPY:
      *chunk_count = 1;
      return HAP_RESULT_NO_ERROR;
    default:
      return HAP_RESULT_BAD_FRAME;
  }
}

// Takes the instruction sections in whatever order they come, noting each table and its entry
// count, then checks that the tables agree. The outputs mean something only on success: a late
// failure can leave table pointers set while the chunk count stays 0. The chunk sizes are not read
// here, so holding them against the payload is the caller's part.
HapResult hap_parse_decode_instructions(const void* data, uint64_t length, uint32_t* chunk_count,
                                        const uint8_t** compressors, const uint8_t** sizes,
                                        const uint8_t** offsets, const uint8_t** payload) {
  if (!data || !chunk_count || !compressors || !sizes || !offsets || !payload) return HAP_RESULT_BAD_ARGUMENTS;
  *chunk_count = 0;
  *compressors = *sizes = *offsets = *payload = nullptr;
  Section container;
  if (HapResult r = read_section(static_cast<const uint8_t*>(data), length, &container)) return r;
  if (container.type != HAP_SECTION_DECODE_INSTRUCTIONS) return HAP_RESULT_BAD_FRAME;

  // Entry counts of the tables found; -1 when a table is absent.
  int64_t n_comp = -1, n_size = -1, n_off = -1;
  uint64_t count = 0;
  for (uint64_t pos = 0; pos < container.length;) {
    Section s;
    if (HapResult r = read_section(container.data + pos, container.length - pos, &s)) return r;
    pos += s.total;
    uint64_t entries;
    switch (s.type) {
      case HAP_SECTION_CHUNK_COMPRESSORS:
        entries = s.length;
        *compressors = s.data;
        n_comp = static_cast<int64_t>(entries);
        break;
      case HAP_SECTION_CHUNK_SIZES:
        // Four bytes per entry; 1 to 3 odd bytes at the end are ignored, so 18 bytes make 4
        // entries.
        entries = s.length / 4;
        *sizes = s.data;
        n_size = static_cast<int64_t>(entries);
        break;
      case HAP_SECTION_CHUNK_OFFSETS:
        entries = s.length / 4;
        *offsets = s.data;
        n_off = static_cast<int64_t>(entries);
        break;
      default:
        // Goes on with the outer loop, past the entry check below; pos has already moved over this
        // section.
        continue;  // unknown instructions are skipped
    }
    if (entries != 0) {
      if (count != 0 && entries != count) return HAP_RESULT_BAD_FRAME;
      count = entries;
    }
  }
  if (n_comp < 0 || n_size < 0) return HAP_RESULT_BAD_FRAME;
  // Every table present must cover every chunk: an empty table beside full ones would be
  // read past its end.
  const auto covers = [&](int64_t n) { return n < 0 || static_cast<uint64_t>(n) == count; };
  // With 4 compressors and 16 bytes of sizes, count is 4; an absent offsets table (-1) passes, an
  // empty one (0) does not. If all tables are empty, count stays 0 and the call succeeds with no
  // chunks.
  if (!covers(n_comp) || !covers(n_size) || !covers(n_off)) return HAP_RESULT_BAD_FRAME;
  if (count > UINT32_MAX) return HAP_RESULT_BAD_FRAME;
  *chunk_count = static_cast<uint32_t>(count);
  *payload = container.data + container.length;
  return HAP_RESULT_NO_ERROR;
}
