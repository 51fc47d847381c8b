// BC7 block decoder. Bits are read least significant first: the mode (a run of zeros closed
// by a one), partition, rotation and index selection, the endpoint fields channel by channel,
// the p-bits, then the indices, the anchor pixel of each subset having one bit less.
#include "media/dxt/bc7decomp.h"

#include <cassert>
#include <cstring>

#include "media/dxt/dxt_decoder.h"

namespace {

// Interpolation weights in 64ths for 2-, 3- and 4-bit indices. Each table is symmetric, an entry
// and its mirror adding up to 64 (21 + 43, 9 + 55), so swapping the endpoints and mirroring the
// indices gives the same colours.
const uint16_t kWeights2[4] = {0, 21, 43, 64};
const uint16_t kWeights3[8] = {0, 9, 18, 27, 37, 46, 55, 64};
const uint16_t kWeights4[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// Subset of each pixel for the 64 two-subset partitions.
const uint8_t kPartition2[64][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1},  // 0
    {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},  // 1
    {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1},  // 2
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1},  // 3
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1},  // 4
    {0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1},  // 5
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1},  // 6
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1},  // 7
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1},  // 8
    {0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 9
    {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1},  // 10
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1, 1},  // 11
    {0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 12
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1},  // 13
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // 14
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1},  // 15
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1},  // 16
    {0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // 17
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0},  // 18
    {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0},  // 19
    {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0},  // 20
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0},  // 21
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0},  // 22
    {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1},  // 23
    {0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0},  // 24
    {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0},  // 25
    {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0},  // 26
    {0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0},  // 27
    {0, 0, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0},  // 28
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},  // 29
    {0, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0},  // 30
    {0, 0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0},  // 31
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1},  // 32
    {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1},  // 33
    {0, 1, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0},  // 34
    {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0},  // 35
    {0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0},  // 36
    {0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0},  // 37
    {0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 1},  // 38
    {0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1},  // 39
    {0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0},  // 40
    {0, 0, 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0},  // 41
    {0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 0},  // 42
    {0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 0},  // 43
    {0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1, 0},  // 44
    {0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1},  // 45
    {0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1},  // 46
    {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0},  // 47
    {0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0},  // 48
    {0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0},  // 49
    {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0},  // 50
    {0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0},  // 51
    {0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1},  // 52
    {0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1},  // 53
    {0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0},  // 54
    {0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 1, 1, 0},  // 55
    {0, 1, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1},  // 56
    {0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1},  // 57
    {0, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1},  // 58
    {0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1},  // 59
    {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1},  // 60
    {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0},  // 61
    {0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1, 0},  // 62
    {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1},  // 63
};

// Subset of each pixel for the 64 three-subset partitions.
const uint8_t kPartition3[64][16] = {
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 1, 2, 2, 2, 2},  // 0
    {0, 0, 0, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 2, 1},  // 1
    {0, 0, 0, 0, 2, 0, 0, 1, 2, 2, 1, 1, 2, 2, 1, 1},  // 2
    {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1},  // 3
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2},  // 4
    {0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 2, 2},  // 5
    {0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1},  // 6
    {0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1},  // 7
    {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2},  // 8
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2},  // 9
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2},  // 10
    {0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2},  // 11
    {0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 1, 2},  // 12
    {0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2, 0, 1, 2, 2},  // 13
    {0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2, 2},  // 14
    {0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0, 2, 2, 2, 0},  // 15
    {0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 2},  // 16
    {0, 1, 1, 1, 0, 0, 1, 1, 2, 0, 0, 1, 2, 2, 0, 0},  // 17
    {0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2},  // 18
    {0, 0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 1, 1, 1, 1},  // 19
    {0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2, 0, 2, 2, 2},  // 20
    {0, 0, 0, 1, 0, 0, 0, 1, 2, 2, 2, 1, 2, 2, 2, 1},  // 21
    {0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2},  // 22
    {0, 0, 0, 0, 1, 1, 0, 0, 2, 2, 1, 0, 2, 2, 1, 0},  // 23
    {0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1, 0, 0, 0, 0},  // 24
    {0, 0, 1, 2, 0, 0, 1, 2, 1, 1, 2, 2, 2, 2, 2, 2},  // 25
    {0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1, 0, 1, 1, 0},  // 26
    {0, 0, 0, 0, 0, 1, 1, 0, 1, 2, 2, 1, 1, 2, 2, 1},  // 27
    {0, 0, 2, 2, 1, 1, 0, 2, 1, 1, 0, 2, 0, 0, 2, 2},  // 28
    {0, 1, 1, 0, 0, 1, 1, 0, 2, 0, 0, 2, 2, 2, 2, 2},  // 29
    {0, 0, 1, 1, 0, 1, 2, 2, 0, 1, 2, 2, 0, 0, 1, 1},  // 30
    {0, 0, 0, 0, 2, 0, 0, 0, 2, 2, 1, 1, 2, 2, 2, 1},  // 31
    {0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 2, 2, 2},  // 32
    {0, 2, 2, 2, 0, 0, 2, 2, 0, 0, 1, 2, 0, 0, 1, 1},  // 33
    {0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 2, 2, 0, 2, 2, 2},  // 34
    {0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 1, 2, 0},  // 35
    {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0},  // 36
    {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0},  // 37
    {0, 1, 2, 0, 2, 0, 1, 2, 1, 2, 0, 1, 0, 1, 2, 0},  // 38
    {0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0, 0, 1, 1},  // 39
    {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 0, 0, 0, 0, 1, 1},  // 40
    {0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2},  // 41
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1},  // 42
    {0, 0, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2, 1, 1, 2, 2},  // 43
    {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 2, 2, 0, 0, 1, 1},  // 44
    {0, 2, 2, 0, 1, 2, 2, 1, 0, 2, 2, 0, 1, 2, 2, 1},  // 45
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0, 1, 0, 1},  // 46
    {0, 0, 0, 0, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1},  // 47
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 2, 2, 2},  // 48
    {0, 2, 2, 2, 0, 1, 1, 1, 0, 2, 2, 2, 0, 1, 1, 1},  // 49
    {0, 0, 0, 2, 1, 1, 1, 2, 0, 0, 0, 2, 1, 1, 1, 2},  // 50
    {0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2},  // 51
    {0, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 2, 2, 2},  // 52
    {0, 0, 0, 2, 1, 1, 1, 2, 1, 1, 1, 2, 0, 0, 0, 2},  // 53
    {0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2},  // 54
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2, 2, 1, 1, 2},  // 55
    {0, 1, 1, 0, 0, 1, 1, 0, 2, 2, 2, 2, 2, 2, 2, 2},  // 56
    {0, 0, 2, 2, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 2, 2},  // 57
    {0, 0, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2, 0, 0, 2, 2},  // 58
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 2},  // 59
    {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1},  // 60
    {0, 2, 2, 2, 1, 2, 2, 2, 0, 2, 2, 2, 1, 2, 2, 2},  // 61
    {0, 1, 0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},  // 62
    {0, 1, 1, 1, 2, 0, 1, 1, 2, 2, 0, 1, 2, 2, 2, 0},  // 63
};

// Anchor pixel of subset 1 in the two-subset partitions.
const uint8_t kAnchor2[64] = {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                              15, 2,  8,  2,  2,  8,  8,  15, 2,  8,  2,  2,  8,  8,  2,  2,
                              15, 15, 6,  8,  2,  8,  15, 15, 2,  8,  2,  2,  2,  15, 15, 6,
                              6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2,  15};

// Anchor pixels of subsets 1 and 2 in the three-subset partitions.
const uint8_t kAnchor3a[64] = {3, 3,  15, 15, 8, 3,  15, 15, 8,  8,  6,  6,  6,  5,  3,  3,
                               3, 3,  8,  15, 3, 3,  6,  10, 5,  8,  8,  6,  8,  5,  15, 15,
                               8, 15, 3,  5,  6, 10, 8,  15, 15, 3,  15, 5,  15, 15, 15, 15,
                               3, 15, 5,  5,  5, 8,  5,  10, 5,  10, 8,  13, 15, 12, 3,  3};
// Read together with the table above: partition 0 has its anchors at pixels 3 and 15, which
// kPartition3[0] assigns to subsets 1 and 2.
const uint8_t kAnchor3b[64] = {15, 8, 8,  3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,
                               15, 8, 15, 3,  15, 8,  15, 8,  3,  15, 6,  10, 15, 15, 10, 8,
                               15, 3, 15, 10, 10, 8,  9,  10, 6,  15, 8,  15, 3,  6,  6,  8,
                               15, 3, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8};

// The block as a 128-bit little-endian number whose low bits are consumed as fields are read.
struct BitReader {
  // The next unread bit is kept at bit 0 of lo. The offset only counts consumed bits for the
  // asserts and does not position the read. Loading with memcpy accepts an unaligned block but
  // takes the words in host order, so the field order relies on a little-endian machine.
  uint64_t lo, hi;
  uint32_t offset = 0;
  explicit BitReader(const uint8_t* block) {
    std::memcpy(&lo, block, 8);
    std::memcpy(&hi, block + 8, 8);
  }
  // A width of 0 is not allowed, because the shift of hi by 64 - n would then be undefined.
  uint32_t read(uint32_t n) {
    assert(n >= 1 && n <= 32 && offset + n <= 128);
    const uint32_t v = uint32_t(lo & ((uint64_t(1) << n) - 1));
    // The low n bits of hi refill the top of lo before hi itself is shifted; in the other order
    // they would be lost.
    lo = (lo >> n) | (hi << (64 - n));
    hi >>= n;
    offset += n;
    return v;
  }
};

// True when the block's mode field (mode + 1 bits) is exactly `mode` zeros then a one.
inline bool mode_field_is(BitReader& bits, uint32_t mode) {
  // For mode 2, three bits are read and must equal 4, binary 100: the two bits read first are
  // zeros and the third is the one. The field is consumed even when the test fails, so the reader
  // can't be used to try another mode.
  return bits.read(mode + 1) == (1u << mode);
}

// Reads the sixteen indices of N bits each; pixel 0 and the given anchors have one less.
template <uint32_t N>
inline void read_indices(BitReader& bits, uint32_t anchor1, uint32_t anchor2, uint8_t out[16]) {
#pragma GCC unroll 16
  // Pixel 0 is the anchor of subset 0. A caller with fewer subsets passes 0 for the missing
  // anchors, which names pixel 0 again and shortens nothing more. The top bit of an anchor's index
  // is not stored and counts as 0, so a 3-bit anchor index lies between 0 and 3.
  for (uint32_t i = 0; i < 16; ++i) {
    const bool anchor = i == 0 || i == anchor1 || i == anchor2;
    out[i] = uint8_t(bits.read(anchor ? N - 1 : N));
  }
}

// Widens a value to 8 bits by moving it to the top and repeating its high bits below, so 0 stays 0
// and the largest value becomes 255. With 5 bits, 19 gives 152 | (152 >> 5) = 156. With 8 bits the
// value is unchanged.
inline uint32_t dequant(uint32_t val, uint32_t val_bits) {
  assert(val < (1U << val_bits));
  val <<= 8 - val_bits;
  return val | (val >> val_bits);
}

// The p-bit becomes the lowest bit of a value one bit wider: 9 in 4 bits with a p-bit of 1 becomes
// 19 in 5 bits, and then 156.
inline uint32_t dequant(uint32_t val, uint32_t pbit, uint32_t val_bits) {
  assert(pbit < 2);
  return dequant((val << 1) | pbit, val_bits + 1);
}

// Blends in 64ths, the added 32 rounding to nearest. Between 0 and 255, index 1 of the 2-bit table
// gives (255 * 21 + 32) >> 6 = 84.
inline uint32_t interp(const uint16_t* weights, uint32_t l, uint32_t h, uint32_t w) {
  return (l * (64 - weights[w]) + h * weights[w] + 32) >> 6;
}

// The 2^N colours between endpoints e0 and e1, all four channels; written as two colours
// (eight 16-bit lanes) at a time so that it vectorises.
template <uint32_t N>
inline void build_palette(Bc7Color* pal, const uint32_t e0[4], const uint32_t e1[4]) {
  // N must be 2, 3 or 4, since a larger width would read past the end of kWeights4.
  const uint16_t* w = N == 2 ? kWeights2 : N == 3 ? kWeights3 : kWeights4;
  uint16_t l[8], h[8];
  // Each endpoint is laid out twice, c & 3 repeating its four channels, because one pass of the
  // loop below makes two colours.
  for (int c = 0; c < 8; ++c) {
    l[c] = uint16_t(e0[c & 3]);
    h[c] = uint16_t(e1[c & 3]);
  }
  // Writes through all entries as one run of bytes, which needs Bc7Color to be exactly four bytes:
  // entry k starts at byte 4 * k.
  uint8_t* out = pal[0].c;
#pragma GCC unroll 8
  for (uint32_t k = 0; k < (1u << N) / 2; ++k) {
    const uint16_t w0 = w[2 * k], w1 = w[2 * k + 1];
    const uint16_t wv[8] = {w0, w0, w0, w0, w1, w1, w1, w1};
    // The sum fits 16 bits, being at most 255 * 64 + 32 = 16352, so the narrowing casts lose
    // nothing.
    for (int m = 0; m < 8; ++m)
      out[8 * k + m] = uint8_t(uint16_t(l[m] * uint16_t(64 - wv[m]) + h[m] * wv[m] + 32) >> 6);
  }
}

// Modes 0 and 2: three subsets, colour only (alpha 255). Mode 0 has 16 partitions, 4-bit
// endpoints with a p-bit each and 3-bit indices; mode 2 has 64 partitions, 5-bit endpoints
// and 2-bit indices.
template <uint32_t Mode>
bool decode_mode0_2(const uint8_t* block, Bc7Color* pixels) {
  // The fields must fill the block exactly, as asserted after the indices. Mode, partition,
  // endpoints, p-bits and indices take 1 + 4 + 72 + 6 + 45 bits in mode 0 and 3 + 6 + 90 + 0 + 29
  // in mode 2; the three anchors account for the indices being 3 bits short of 48 and 32.
  constexpr uint32_t kEpBits = Mode == 0 ? 4 : 5, kIdxBits = Mode == 0 ? 3 : 2;
  BitReader bits(block);
  // On a mismatch the pixels are left untouched.
  if (!mode_field_is(bits, Mode)) return false;
  const uint32_t part = bits.read(Mode == 0 ? 4 : 6);
  uint32_t ep[6][4];
  // The reader only moves forwards, so the nesting of these loops is the stored order: one channel
  // of all six endpoints, then the next channel.
  for (uint32_t c = 0; c < 3; ++c)
#pragma GCC unroll 6
    for (uint32_t e = 0; e < 6; ++e) ep[e][c] = bits.read(kEpBits);
#pragma GCC unroll 6
  // The p-bits are stored after all the colour fields, so in mode 0 widening has to wait until
  // here.
  for (uint32_t e = 0; e < 6; ++e) {
    if (Mode == 0) {
      const uint32_t pbit = bits.read(1);
      for (uint32_t c = 0; c < 3; ++c) ep[e][c] = dequant(ep[e][c], pbit, kEpBits);
    } else {
      for (uint32_t c = 0; c < 3; ++c) ep[e][c] = dequant(ep[e][c], kEpBits);
    }
    ep[e][3] = 255;
  }
  uint8_t idx[16];
  read_indices<kIdxBits>(bits, kAnchor3a[part], kAnchor3b[part], idx);
  assert(bits.offset == 128);
  // Subset s is coloured from endpoints 2s and 2s + 1. Eight entries serve both modes; mode 2
  // fills and indexes only the first four.
  Bc7Color palette[3][8];
  for (uint32_t s = 0; s < 3; ++s) build_palette<kIdxBits>(palette[s], ep[2 * s], ep[2 * s + 1]);
  // In partition 0, for example, pixel 9 belongs to subset 2 and so takes its colour from
  // endpoints 4 and 5.
  for (uint32_t i = 0; i < 16; ++i) pixels[i] = palette[kPartition3[part][i]][idx[i]];
  return true;
}

// Modes 1, 3 and 7: two subsets. Mode 1: 6-bit colour endpoints, one p-bit per subset, 3-bit
// indices. Mode 3: 7-bit colour endpoints, a p-bit per endpoint, 2-bit indices. Mode 7: 5-bit
// colour and alpha endpoints, a p-bit per endpoint, 2-bit indices. Modes 1 and 3 are opaque.
template <uint32_t Mode>
bool decode_mode1_3_7(const uint8_t* block, Bc7Color* pixels) {
  // Mode, partition, endpoints, p-bits and indices again add up to 128 bits: 2 + 6 + 72 + 2 + 46
  // in mode 1, 4 + 6 + 84 + 4 + 30 in mode 3 and 8 + 6 + 80 + 4 + 30 in mode 7. A change to one
  // width has to be balanced by another.
  constexpr uint32_t kEpBits = Mode == 1 ? 6 : Mode == 3 ? 7 : 5;
  constexpr uint32_t kComps = Mode == 7 ? 4 : 3;
  constexpr uint32_t kIdxBits = Mode == 1 ? 3 : 2;
  BitReader bits(block);
  if (!mode_field_is(bits, Mode)) return false;
  const uint32_t part = bits.read(6);
  uint32_t ep[4][4];
  for (uint32_t c = 0; c < kComps; ++c)
#pragma GCC unroll 4
    for (uint32_t e = 0; e < 4; ++e) ep[e][c] = bits.read(kEpBits);
  uint32_t pbits[4];
  // The shared bit is copied to both endpoints of its subset, so the widening below can treat the
  // three modes alike.
  if (Mode == 1) {
    pbits[0] = pbits[1] = bits.read(1);
    pbits[2] = pbits[3] = bits.read(1);
  } else {
    for (uint32_t e = 0; e < 4; ++e) pbits[e] = bits.read(1);
  }
  for (uint32_t e = 0; e < 4; ++e) {
    for (uint32_t c = 0; c < kComps; ++c) ep[e][c] = dequant(ep[e][c], pbits[e], kEpBits);
    // The fourth channel has no stored bits in the opaque modes, but build_palette blends all
    // four, so it must be set before the palettes are built.
    if (kComps == 3) ep[e][3] = 255;
  }
  uint8_t idx[16];
  // With two subsets there is a single further anchor, and the 0 only names pixel 0 again.
  read_indices<kIdxBits>(bits, kAnchor2[part], 0, idx);
  assert(bits.offset == 128);
  Bc7Color palette[2][8];
  for (uint32_t s = 0; s < 2; ++s) build_palette<kIdxBits>(palette[s], ep[2 * s], ep[2 * s + 1]);
  for (uint32_t i = 0; i < 16; ++i) pixels[i] = palette[kPartition2[part][i]][idx[i]];
  return true;
}

// Modes 4 and 5: one subset with separate colour and alpha indices, and a rotation that
// swaps alpha with R, G or B afterwards. Mode 4: 5-bit colour and 6-bit alpha endpoints,
// 2-bit and 3-bit index sets, the selection bit choosing which set colour uses. Mode 5:
// 7-bit colour and 8-bit alpha endpoints, 2-bit indices for both.
template <uint32_t Mode>
bool decode_mode4_5(const uint8_t* block, Bc7Color* pixels) {
  // Mode, rotation, selection, colour, alpha and the two index sets take 5 + 2 + 1 + 30 + 12 + 31
  // + 47 bits in mode 4, and 6 + 2 + 0 + 42 + 16 + 31 + 31 in mode 5.
  constexpr uint32_t kColBits = Mode == 4 ? 5 : 7, kAlphaBits = Mode == 4 ? 6 : 8;
  constexpr uint32_t kBits2 = Mode == 4 ? 3 : 2;
  BitReader bits(block);
  if (!mode_field_is(bits, Mode)) return false;
  const uint32_t rotation = bits.read(2);
  const uint32_t index_sel = Mode == 4 ? bits.read(1) : 0;
  uint32_t ep[2][4];
  // These modes have no p-bits, so each field can be widened as soon as it is read.
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t e = 0; e < 2; ++e) ep[e][c] = dequant(bits.read(kColBits), kColBits);
  for (uint32_t e = 0; e < 2; ++e) ep[e][3] = dequant(bits.read(kAlphaBits), kAlphaBits);
  uint8_t idx1[16], idx2[16];
  // The sets are stored in this order whatever the selection bit says; that bit changes which one
  // colour uses, not where it lies. Each set has its own short index at pixel 0.
  read_indices<2>(bits, 0, 0, idx1);
  read_indices<kBits2>(bits, 0, 0, idx2);
  assert(bits.offset == 128);
  // Palettes of both index widths; colour takes channels 0-2 of one, alpha channel 3 of the
  // other.
  Bc7Color pal2[4], pal3[8];
  build_palette<2>(pal2, ep[0], ep[1]);
  build_palette<kBits2>(pal3, ep[0], ep[1]);
  // Palette and index set are switched together, because an index only suits the palette of its
  // own width: a 3-bit index of 7 would run past the four entries of pal2.
  const Bc7Color* col_pal = index_sel ? pal3 : pal2;
  const Bc7Color* alpha_pal = index_sel ? pal2 : pal3;
  const uint8_t* col_idx = index_sel ? idx2 : idx1;
  const uint8_t* alpha_idx = index_sel ? idx1 : idx2;
  for (uint32_t i = 0; i < 16; ++i) {
    Bc7Color& p = pixels[i];
    p = col_pal[col_idx[i]];
    // Replaces the alpha that came along with the colour entry. This has to precede the rotation,
    // which moves the final alpha into a colour channel.
    p.c[3] = alpha_pal[alpha_idx[i]].c[3];
    // Rotations 1, 2 and 3 swap alpha with channel 0, 1 or 2, and 0 changes nothing. Rotation 2
    // turns {10, 20, 30, 40} into {10, 40, 30, 20}.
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

}  // namespace

// Reads a field at a given position by reloading the block each time, and moves bit_offset past it
// for the caller. With a first byte of 0x40, offset 6 and size 2 return 1 and leave the offset at
// 8.
uint32_t read_bits32(const uint8_t* block, uint32_t& bit_offset, uint32_t codesize) {
  assert(codesize <= 32);
  assert(bit_offset + codesize <= 128);
  // An offset of 128 passes the assert when the size is 0; returning here keeps it from the shift
  // of hi by 64 below, which would be undefined.
  if (codesize == 0) return 0;
  BitReader bits(block);
  // The cases are split because a 64-bit shift by 64 is undefined: from 64 on the field lies
  // wholly in hi, and offset 0 needs no shift at all.
  if (bit_offset >= 64) {
    bits.lo = bits.hi >> (bit_offset - 64);
    bits.hi = 0;
  } else if (bit_offset > 0) {
    bits.lo = (bits.lo >> bit_offset) | (bits.hi << (64 - bit_offset));
    bits.hi >>= bit_offset;
  }
  bit_offset += codesize;
  return uint32_t(bits.lo & ((uint64_t(1) << codesize) - 1));
}

// val_bits may be at most 7 here, as the p-bit adds one bit and the result has 8.
uint32_t bc7_dequant(uint32_t val, uint32_t pbit, uint32_t val_bits) {
  assert(val < (1U << val_bits));
  assert(pbit < 2);
  val = dequant(val, pbit, val_bits);
  assert(val <= 255);
  return val;
}

// Without a p-bit val_bits may go up to 8, where the value comes back unchanged.
uint32_t bc7_dequant(uint32_t val, uint32_t val_bits) {
  assert(val < (1U << val_bits));
  val = dequant(val, val_bits);
  assert(val <= 255);
  return val;
}

// The endpoints are 8-bit values, already widened. Index 0 returns l and index 3 returns h
// exactly, their weights being 0 and 64.
uint32_t bc7_interp2(uint32_t l, uint32_t h, uint32_t w) {
  assert(w < 4);
  return interp(kWeights2, l, h, w);
}

// Mirrored indices complement each other: between 0 and 255, index 3 gives 108 and index 4 gives
// 147.
uint32_t bc7_interp3(uint32_t l, uint32_t h, uint32_t w) {
  assert(w < 8);
  return interp(kWeights3, l, h, w);
}

// Between 0 and 255, index 8 gives (255 * 34 + 32) >> 6 = 135.
uint32_t bc7_interp4(uint32_t l, uint32_t h, uint32_t w) {
  assert(w < 16);
  return interp(kWeights4, l, h, w);
}

// Turns the run-time mode into a template instance with fixed field widths. A mode of another
// family returns false without writing pixels, and so does one that disagrees with the block,
// since the decoder checks the mode field itself.
bool unpack_bc7_mode0_2(uint32_t mode, const uint8_t* block, Bc7Color* pixels) {
  if (mode == 0) return decode_mode0_2<0>(block, pixels);
  if (mode == 2) return decode_mode0_2<2>(block, pixels);
  return false;
}

bool unpack_bc7_mode1_3_7(uint32_t mode, const uint8_t* block, Bc7Color* pixels) {
  if (mode == 1) return decode_mode1_3_7<1>(block, pixels);
  if (mode == 3) return decode_mode1_3_7<3>(block, pixels);
  if (mode == 7) return decode_mode1_3_7<7>(block, pixels);
  return false;
}

bool unpack_bc7_mode4_5(uint32_t mode, const uint8_t* block, Bc7Color* pixels) {
  if (mode == 4) return decode_mode4_5<4>(block, pixels);
  if (mode == 5) return decode_mode4_5<5>(block, pixels);
  return false;
}

// Mode 6: one subset, 7-bit RGBA endpoints with a p-bit each, 4-bit indices.
bool unpack_bc7_mode6(const uint8_t* block, Bc7Color* pixels) {
  // The fields take 7 + 56 + 2 + 63 bits, which fills the block.
  BitReader bits(block);
  if (!mode_field_is(bits, 6)) return false;
  uint32_t ep[2][4];
  for (uint32_t c = 0; c < 4; ++c)
    for (uint32_t e = 0; e < 2; ++e) ep[e][c] = bits.read(7);
  // Each p-bit serves all four channels of its endpoint.
  const uint32_t p0 = bits.read(1);
  const uint32_t p1 = bits.read(1);
  // Seven bits and a p-bit already make 8, so widening repeats nothing: 100 with a p-bit of 1
  // becomes 201.
  for (uint32_t c = 0; c < 4; ++c) {
    ep[0][c] = dequant(ep[0][c], p0, 7);
    ep[1][c] = dequant(ep[1][c], p1, 7);
  }
  uint8_t idx[16];
  // With a single subset only pixel 0 has a shortened index, of 3 bits.
  read_indices<4>(bits, 0, 0, idx);
  assert(bits.offset == 128);
  Bc7Color palette[16];
  build_palette<4>(palette, ep[0], ep[1]);
  for (uint32_t i = 0; i < 16; ++i) pixels[i] = palette[idx[i]];
  return true;
}

// Finds the mode from the first byte and hands the block to the decoder of that family, which
// writes sixteen pixels row by row.
bool unpack_bc7(const uint8_t* block, Bc7Color* pixels) {
  const uint32_t first = block[0];
  // Without a set bit in the first byte the block has none of the modes 0 to 7. The pixels become
  // zero in all channels, alpha included, so the output is defined although the result is false.
  if (first == 0) {
    std::memset(pixels, 0, 16 * sizeof(Bc7Color));
    return false;
  }
  // The lowest set bit is the one that closes the run of zeros: 0x50 is binary 01010000, so the
  // mode is 4. The builtin is undefined for 0, which has been handled above.
  const uint32_t mode = uint32_t(__builtin_ctz(first));
  switch (mode) {
    case 0:
    case 2:
      return unpack_bc7_mode0_2(mode, block, pixels);
    case 1:
    case 3:
    case 7:
      return unpack_bc7_mode1_3_7(mode, block, pixels);
    case 4:
    case 5:
      return unpack_bc7_mode4_5(mode, block, pixels);
    // A non-zero byte gives a mode from 0 to 7, so only 6 is left here.
    default:
      return unpack_bc7_mode6(block, pixels);
  }
}

int bc7_decode_block(uint8_t* dst, ptrdiff_t stride, const uint8_t* block) {
  Bc7Color px[16];
  // The result can be ignored, as px is filled either way: a block without a mode has been zeroed,
  // and otherwise the mode comes from the very bits that the decoder checks.
  unpack_bc7(block, px);
  // A row is four pixels of four bytes. The stride counts bytes between row starts in dst, and
  // bytes beyond the 16 of each row are not touched.
  for (int y = 0; y < 4; ++y) std::memcpy(dst + y * stride, px + 4 * y, 16);
  return 16;
}
