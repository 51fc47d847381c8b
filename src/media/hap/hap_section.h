// Sections of a HAP frame: headers, the multiple-images container, texture formats and the
// decode instructions of chunked (complex) sections. Every function checks every size against
// the bytes it was given and never reads outside them.
#pragma once

#include <cstdint>

#include "media/hap/hap_codec.h"

// Section type bytes.
enum : uint32_t {
  HAP_SECTION_MULTIPLE_IMAGES = 0x0D,
  HAP_SECTION_DECODE_INSTRUCTIONS = 0x01,
  HAP_SECTION_CHUNK_COMPRESSORS = 0x02,
  HAP_SECTION_CHUNK_SIZES = 0x03,
  HAP_SECTION_CHUNK_OFFSETS = 0x04,
};
// Second-stage compressors: high 4 bits of a texture section type; chunk compressor bytes.
enum : uint32_t {
  HAP_COMPRESSOR_NONE = 0xA,
  HAP_COMPRESSOR_SNAPPY = 0xB,
  HAP_COMPRESSOR_COMPLEX = 0xC,
  HAP_CHUNK_NONE = 0x0A,
  HAP_CHUNK_SNAPPY = 0x0B,
};

// Data, length and type byte of texture section `index`: index 0 of a single texture section,
// or any index inside a multiple-images container. Outputs may be null.
HapResult hap_get_section_at_index(const void* frame, uint64_t frame_length, uint32_t index,
                                   const uint8_t** data, uint64_t* length, uint32_t* type);

// 1 for a single texture section, else the number of sections in the container.
HapResult hap_get_frame_texture_count(const void* frame, uint64_t frame_length, uint32_t* count);

// Texture format code (HAP_TEX_*) of texture `index`.
HapResult hap_get_frame_texture_format(const void* frame, uint64_t frame_length, uint32_t index,
                                       uint32_t* format);

// Chunk count of texture `index`: 1 unless the section is complex.
HapResult hap_get_frame_texture_chunk_count(const void* frame, uint64_t frame_length, uint32_t index,
                                            uint32_t* chunk_count);

// Tables of a complex section's data: one compressor byte, one little-endian 32-bit size and
// (when `offsets` is not null) one 32-bit offset per chunk; `payload` is where chunks start.
HapResult hap_parse_decode_instructions(const void* data, uint64_t length, uint32_t* chunk_count,
                                        const uint8_t** compressors, const uint8_t** sizes,
                                        const uint8_t** offsets, const uint8_t** payload);

// Format code of the low 4 bits of a texture section type; 0 when there is none.
uint32_t hap_texture_format_code(uint32_t section_type);

inline uint32_t hap_read_le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
