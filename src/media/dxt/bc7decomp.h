// BC7 (BPTC, unsigned normalised) block decoding.
#pragma once

#include <cstdint>

struct Bc7Color {
  uint8_t c[4];  // R, G, B, A
};

// Decodes one 16-byte block into 16 pixels (p = 4 * row + column). Returns false for the
// reserved mode (byte 0 is zero), whose pixels are all zero: transparent black.
bool unpack_bc7(const uint8_t* block, Bc7Color* pixels);

// The mode decoders; each refuses (returns false) a block whose mode field is not its own.
bool unpack_bc7_mode0_2(uint32_t mode, const uint8_t* block, Bc7Color* pixels);
bool unpack_bc7_mode1_3_7(uint32_t mode, const uint8_t* block, Bc7Color* pixels);
bool unpack_bc7_mode4_5(uint32_t mode, const uint8_t* block, Bc7Color* pixels);
bool unpack_bc7_mode6(const uint8_t* block, Bc7Color* pixels);

// Endpoint expansion to 8 bits: a `val_bits`-bit value, with `pbit` appended as the lowest bit
// in the first form, shifted to the top and its high bits replicated below.
uint32_t bc7_dequant(uint32_t val, uint32_t pbit, uint32_t val_bits);
uint32_t bc7_dequant(uint32_t val, uint32_t val_bits);

// Interpolation with the 2-, 3- and 4-bit index weights.
uint32_t bc7_interp2(uint32_t l, uint32_t h, uint32_t w);
uint32_t bc7_interp3(uint32_t l, uint32_t h, uint32_t w);
uint32_t bc7_interp4(uint32_t l, uint32_t h, uint32_t w);

// Reads `codesize` (at most 32) bits starting at bit `bit_offset` of the 16-byte block, least
// significant first, and advances the offset.
uint32_t read_bits32(const uint8_t* block, uint32_t& bit_offset, uint32_t codesize);
