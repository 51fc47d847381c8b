// BC7 block decoder. Bits are read least significant first: the mode (a run of zeros closed
// by a one), partition, rotation and index selection, the endpoint fields channel by channel,
// the p-bits, then the indices, the anchor pixel of each subset having one bit less.
#include "media/dxt/bc7decomp.h"

#include <cassert>
#include <cstring>

#include "media/dxt/dxt_decoder.h"

namespace {

const uint32_t kWeights2[4] = {0, 21, 43, 64};
const uint32_t kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
const uint32_t kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Subset of each pixel for the 64 two-subset partitions.
const uint8_t kPartition2[64][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
    {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1}, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1},
    {0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1},
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1}, {0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0}, {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0},
    {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}, {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1},
    {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0},
    {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0}, {0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0},
    {0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0}, {0, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1},
    {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0}, {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0},
    {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0}, {0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0},
    {0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1}, {0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1},
    {0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0}, {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0},
    {0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0},
    {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0}, {0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1},
    {0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1}, {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0},
    {0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0},
    {0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1},
    {0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0},
    {0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1},
    {0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1},
    {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1}, {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},
    {0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1},
};

// Subset of each pixel for the 64 three-subset partitions.
const uint8_t kPartition3[64][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 1, 2, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 2, 0, 0, 1, 2, 2, 1, 1, 2, 2, 1, 1}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 2, 2},
    {0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2},
    {0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2}, {0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2},
    {0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0, 2, 2, 2, 0},
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2}, {0, 1, 1, 1, 0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0},
    {0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}, {0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1},
    {0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2, 0, 2, 2, 2}, {0, 0, 0, 1, 0, 0, 0, 1, 2, 2, 2, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2}, {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 1, 0, 2, 2, 1, 0},
    {0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0}, {0, 0, 1, 2, 0, 0, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2},
    {0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1},
    {0, 0, 2, 2, 1, 1, 0, 2, 1, 1, 0, 2, 0, 0, 2, 2}, {0, 1, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 2, 2, 2, 2},
    {0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1}, {0, 0, 0, 0, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1},
    {0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 2, 2, 2}, {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 2, 2, 0, 2, 2, 2}, {0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0}, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0},
    {0, 1, 2, 0, 2, 0, 1, 2, 1, 2, 0, 1, 0, 1, 2, 0}, {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1},
    {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2},
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1}, {0, 0, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2, 1, 1, 2, 2},
    {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 1, 1}, {0, 2, 2, 0, 1, 2, 2, 1, 0, 2, 2, 0, 1, 2, 2, 1},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0, 1, 0, 1}, {0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2}, {0, 2, 2, 2, 0, 1, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1},
    {0, 0, 0, 2, 1, 1, 1, 2, 0, 0, 0, 2, 1, 1, 1, 2}, {0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2}, {0, 0, 0, 2, 1, 1, 1, 2, 1, 1, 1, 2, 0, 0, 0, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2},
    {0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2},
    {0, 0, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2},
    {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1}, {0, 2, 2, 2, 1, 2, 2, 2, 0, 2, 2, 2, 1, 2, 2, 2},
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 1, 1, 2, 0, 1, 1, 2, 2, 0, 1, 2, 2, 2, 0},
};

// Anchor pixel of subset 1 in the two-subset partitions.
const uint8_t kAnchor2[64] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
    15, 2,  8,  2,  2,  8,  8,  15, 2,  8,  2,  2,  8,  8,  2,  2,
    15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,  2,  15, 15, 6,
    6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2,  15};

// Anchor pixels of subsets 1 and 2 in the three-subset partitions.
const uint8_t kAnchor3a[64] = {
    3,  3,  15, 15, 8,  3,  15, 15, 8,  8,  6,  6,  6,  5,  3,  3,
    3,  3,  8,  15, 3,  3,  6,  10, 5,  8,  8,  6,  8,  5,  15, 15,
    8,  15, 3,  5,  6,  10, 8,  15, 15, 3,  15, 5,  15, 15, 15, 15,
    3,  15, 5,  5,  5,  8,  5,  10, 5,  10, 8,  13, 15, 12, 3,  3};
const uint8_t kAnchor3b[64] = {
    15, 8,  8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,
    15, 8,  15, 3,  15, 8,  15, 8,  3,  15, 6,  10, 15, 15, 10, 8,
    15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15, 3,  6,  6,  8,
    15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8};

// True when the block's mode field (mode + 1 bits) is exactly `mode` zeros then a one.
inline bool mode_field_is(const uint8_t* block, uint32_t& bit_offset, uint32_t mode) {
  return read_bits32(block, bit_offset, mode + 1) == (1u << mode);
}

// Reads the sixteen indices of `bits` bits each; pixel 0 and the given anchors have one less.
inline void read_indices(const uint8_t* block, uint32_t& bit_offset, uint32_t bits,
                         uint32_t anchor1, uint32_t anchor2, uint8_t out[16]) {
  for (uint32_t i = 0; i < 16; ++i) {
    const bool anchor = i == 0 || i == anchor1 || i == anchor2;
    out[i] = uint8_t(read_bits32(block, bit_offset, anchor ? bits - 1 : bits));
  }
}

inline uint32_t interp(uint32_t bits, uint32_t l, uint32_t h, uint32_t w) {
  return bits == 2 ? bc7_interp2(l, h, w) : bits == 3 ? bc7_interp3(l, h, w) : bc7_interp4(l, h, w);
}

}  // namespace

uint32_t read_bits32(const uint8_t* block, uint32_t& bit_offset, uint32_t codesize) {
  assert(codesize <= 32);
  assert(bit_offset + codesize <= 128);
  uint64_t lo, hi;
  std::memcpy(&lo, block, 8);
  std::memcpy(&hi, block + 8, 8);
  const uint32_t off = bit_offset;
  uint64_t v;
  if (off >= 64)
    v = hi >> (off - 64);
  else if (off == 0)
    v = lo;
  else
    v = (lo >> off) | (hi << (64 - off));
  bit_offset += codesize;
  return uint32_t(v & ((uint64_t(1) << codesize) - 1));
}

uint32_t bc7_dequant(uint32_t val, uint32_t pbit, uint32_t val_bits) {
  assert(val < (1U << val_bits));
  assert(pbit < 2);
  const uint32_t total = val_bits + 1;
  val = ((val << 1) | pbit) << (8 - total);
  val |= val >> total;
  assert(val <= 255);
  return val;
}

uint32_t bc7_dequant(uint32_t val, uint32_t val_bits) {
  assert(val < (1U << val_bits));
  val <<= 8 - val_bits;
  val |= val >> val_bits;
  assert(val <= 255);
  return val;
}

uint32_t bc7_interp2(uint32_t l, uint32_t h, uint32_t w) {
  assert(w < 4);
  return (l * (64 - kWeights2[w]) + h * kWeights2[w] + 32) >> 6;
}

uint32_t bc7_interp3(uint32_t l, uint32_t h, uint32_t w) {
  assert(w < 8);
  return (l * (64 - kWeights3[w]) + h * kWeights3[w] + 32) >> 6;
}

uint32_t bc7_interp4(uint32_t l, uint32_t h, uint32_t w) {
  assert(w < 16);
  return (l * (64 - kWeights4[w]) + h * kWeights4[w] + 32) >> 6;
}

// Modes 0 and 2: three subsets, colour only (alpha 255). Mode 0 has 16 partitions, 4-bit
// endpoints with a p-bit each and 3-bit indices; mode 2 has 64 partitions, 5-bit endpoints
// and 2-bit indices.
bool unpack_bc7_mode0_2(uint32_t mode, const uint8_t* block, Bc7Color* pixels) {
  uint32_t bit_offset = 0;
  if ((mode != 0 && mode != 2) || !mode_field_is(block, bit_offset, mode)) return false;
  const uint32_t part = read_bits32(block, bit_offset, mode == 0 ? 4 : 6);
  const uint32_t ep_bits = mode == 0 ? 4 : 5;
  const uint32_t idx_bits = mode == 0 ? 3 : 2;
  uint32_t ep[6][3];
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t e = 0; e < 6; ++e) ep[e][c] = read_bits32(block, bit_offset, ep_bits);
  if (mode == 0) {
    uint32_t pbits[6];
    for (uint32_t e = 0; e < 6; ++e) pbits[e] = read_bits32(block, bit_offset, 1);
    for (uint32_t e = 0; e < 6; ++e)
      for (uint32_t c = 0; c < 3; ++c) ep[e][c] = bc7_dequant(ep[e][c], pbits[e], ep_bits);
  } else {
    for (uint32_t e = 0; e < 6; ++e)
      for (uint32_t c = 0; c < 3; ++c) ep[e][c] = bc7_dequant(ep[e][c], ep_bits);
  }
  uint8_t idx[16];
  read_indices(block, bit_offset, idx_bits, kAnchor3a[part], kAnchor3b[part], idx);
  assert(bit_offset == 128);
  Bc7Color palette[3][8];
  for (uint32_t s = 0; s < 3; ++s)
    for (uint32_t w = 0; w < (1u << idx_bits); ++w) {
      for (uint32_t c = 0; c < 3; ++c)
        palette[s][w].c[c] = uint8_t(interp(idx_bits, ep[2 * s][c], ep[2 * s + 1][c], w));
      palette[s][w].c[3] = 255;
    }
  for (uint32_t i = 0; i < 16; ++i) pixels[i] = palette[kPartition3[part][i]][idx[i]];
  return true;
}

// Modes 1, 3 and 7: two subsets. Mode 1: 6-bit colour endpoints, one p-bit per subset, 3-bit
// indices. Mode 3: 7-bit colour endpoints, a p-bit per endpoint, 2-bit indices. Mode 7: 5-bit
// colour and alpha endpoints, a p-bit per endpoint, 2-bit indices. Modes 1 and 3 are opaque.
bool unpack_bc7_mode1_3_7(uint32_t mode, const uint8_t* block, Bc7Color* pixels) {
  uint32_t bit_offset = 0;
  if ((mode != 1 && mode != 3 && mode != 7) || !mode_field_is(block, bit_offset, mode))
    return false;
  const uint32_t part = read_bits32(block, bit_offset, 6);
  const uint32_t ep_bits = mode == 1 ? 6 : mode == 3 ? 7 : 5;
  const uint32_t comps = mode == 7 ? 4 : 3;
  const uint32_t idx_bits = mode == 1 ? 3 : 2;
  uint32_t ep[4][4];
  for (uint32_t c = 0; c < comps; ++c)
    for (uint32_t e = 0; e < 4; ++e) ep[e][c] = read_bits32(block, bit_offset, ep_bits);
  uint32_t pbits[4];
  if (mode == 1) {
    pbits[0] = pbits[1] = read_bits32(block, bit_offset, 1);
    pbits[2] = pbits[3] = read_bits32(block, bit_offset, 1);
  } else {
    for (uint32_t e = 0; e < 4; ++e) pbits[e] = read_bits32(block, bit_offset, 1);
  }
  for (uint32_t e = 0; e < 4; ++e) {
    for (uint32_t c = 0; c < comps; ++c) ep[e][c] = bc7_dequant(ep[e][c], pbits[e], ep_bits);
    if (comps == 3) ep[e][3] = 255;
  }
  uint8_t idx[16];
  read_indices(block, bit_offset, idx_bits, kAnchor2[part], 0, idx);
  assert(bit_offset == 128);
  Bc7Color palette[2][8];
  for (uint32_t s = 0; s < 2; ++s)
    for (uint32_t w = 0; w < (1u << idx_bits); ++w)
      for (uint32_t c = 0; c < 4; ++c)
        palette[s][w].c[c] = uint8_t(interp(idx_bits, ep[2 * s][c], ep[2 * s + 1][c], w));
  for (uint32_t i = 0; i < 16; ++i) pixels[i] = palette[kPartition2[part][i]][idx[i]];
  return true;
}

// Modes 4 and 5: one subset with separate colour and alpha indices, and a rotation that
// swaps alpha with R, G or B afterwards. Mode 4: 5-bit colour and 6-bit alpha endpoints,
// 2-bit and 3-bit index sets, the selection bit choosing which set colour uses. Mode 5:
// 7-bit colour and 8-bit alpha endpoints, 2-bit indices for both.
bool unpack_bc7_mode4_5(uint32_t mode, const uint8_t* block, Bc7Color* pixels) {
  uint32_t bit_offset = 0;
  if ((mode != 4 && mode != 5) || !mode_field_is(block, bit_offset, mode)) return false;
  const uint32_t rotation = read_bits32(block, bit_offset, 2);
  const uint32_t index_sel = mode == 4 ? read_bits32(block, bit_offset, 1) : 0;
  const uint32_t col_bits = mode == 4 ? 5 : 7;
  const uint32_t alpha_bits = mode == 4 ? 6 : 8;
  uint32_t ep[2][4];
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t e = 0; e < 2; ++e)
      ep[e][c] = bc7_dequant(read_bits32(block, bit_offset, col_bits), col_bits);
  for (uint32_t e = 0; e < 2; ++e)
    ep[e][3] = bc7_dequant(read_bits32(block, bit_offset, alpha_bits), alpha_bits);
  const uint32_t bits1 = 2, bits2 = mode == 4 ? 3 : 2;
  uint8_t idx1[16], idx2[16];
  read_indices(block, bit_offset, bits1, 0, 0, idx1);
  read_indices(block, bit_offset, bits2, 0, 0, idx2);
  assert(bit_offset == 128);
  const uint8_t* col_idx = index_sel ? idx2 : idx1;
  const uint8_t* alpha_idx = index_sel ? idx1 : idx2;
  const uint32_t col_ibits = index_sel ? bits2 : bits1;
  const uint32_t alpha_ibits = index_sel ? bits1 : bits2;
  for (uint32_t i = 0; i < 16; ++i) {
    Bc7Color& p = pixels[i];
    for (uint32_t c = 0; c < 3; ++c)
      p.c[c] = uint8_t(interp(col_ibits, ep[0][c], ep[1][c], col_idx[i]));
    p.c[3] = uint8_t(interp(alpha_ibits, ep[0][3], ep[1][3], alpha_idx[i]));
    if (rotation) {
      const uint32_t index = rotation - 1;
      assert(index < 4);
      const uint8_t t = p.c[index];
      p.c[index] = p.c[3];
      p.c[3] = t;
    }
  }
  return true;
}

// Mode 6: one subset, 7-bit RGBA endpoints with a p-bit each, 4-bit indices.
bool unpack_bc7_mode6(const uint8_t* block, Bc7Color* pixels) {
  uint32_t bit_offset = 0;
  if (!mode_field_is(block, bit_offset, 6)) return false;
  uint32_t ep[2][4];
  for (uint32_t c = 0; c < 4; ++c)
    for (uint32_t e = 0; e < 2; ++e) ep[e][c] = read_bits32(block, bit_offset, 7);
  const uint32_t p0 = read_bits32(block, bit_offset, 1);
  const uint32_t p1 = read_bits32(block, bit_offset, 1);
  for (uint32_t c = 0; c < 4; ++c) {
    ep[0][c] = bc7_dequant(ep[0][c], p0, 7);
    ep[1][c] = bc7_dequant(ep[1][c], p1, 7);
  }
  uint8_t idx[16];
  read_indices(block, bit_offset, 4, 0, 0, idx);
  assert(bit_offset == 128);
  Bc7Color palette[16];
  for (uint32_t w = 0; w < 16; ++w)
    for (uint32_t c = 0; c < 4; ++c) palette[w].c[c] = uint8_t(bc7_interp4(ep[0][c], ep[1][c], w));
  for (uint32_t i = 0; i < 16; ++i) pixels[i] = palette[idx[i]];
  return true;
}

bool unpack_bc7(const uint8_t* block, Bc7Color* pixels) {
  const uint32_t first = block[0];
  if (first == 0) {
    std::memset(pixels, 0, 16 * sizeof(Bc7Color));
    return false;
  }
  const uint32_t mode = uint32_t(__builtin_ctz(first));
  switch (mode) {
    case 0:
    case 2: return unpack_bc7_mode0_2(mode, block, pixels);
    case 1:
    case 3:
    case 7: return unpack_bc7_mode1_3_7(mode, block, pixels);
    case 4:
    case 5: return unpack_bc7_mode4_5(mode, block, pixels);
    default: return unpack_bc7_mode6(block, pixels);
  }
}

int bc7_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  Bc7Color px[16];
  unpack_bc7(block, px);
  for (int y = 0; y < 4; ++y) std::memcpy(dst + y * stride, px + 4 * y, 16);
  return 16;
}
