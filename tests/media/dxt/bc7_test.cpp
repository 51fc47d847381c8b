// BC7 against Mesa's BPTC decompression: the table bc7_reference.txt holds full vectors (edge
// patterns and random blocks of every mode) and digests of 4096 random blocks per mode, made
// by tools/bc7_reference/bc7_reference_gen.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "media/dxt/bc7decomp.h"
#include "media/dxt/dxt_decoder.h"

namespace {

// The generator's: splitmix64, two draws per block, the mode bits forced in byte 0.
uint64_t splitmix64(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void random_block(uint64_t& s, int mode, uint8_t b[16]) {
  // The declarators run left to right, so lo gets the first draw. Swapping them would change the
  // blocks and break the digests.
  const uint64_t lo = splitmix64(s), hi = splitmix64(s);
  for (int i = 0; i < 8; ++i) {
    b[i] = uint8_t(lo >> (8 * i));
    b[8 + i] = uint8_t(hi >> (8 * i));
  }
  // Mode m is m zero bits followed by a one, from the low end. For mode 3 the mask clears the low
  // four bits and 0x08 is set; the bits above stay random.
  b[0] = uint8_t((b[0] & ~((2u << mode) - 1)) | (1u << mode));
}

std::vector<uint8_t> from_hex(const std::string& s) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(uint8_t(std::stoi(s.substr(i, 2), nullptr, 16)));
  return out;
}

std::string to_hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// Decodes through the block function into a 4x4 RGBA picture.
std::vector<uint8_t> decode(const uint8_t* block) {
  std::vector<uint8_t> px(64, 0xCD);
  // The stride is 4 pixels x 4 bytes, and the function returns the source bytes it used. The 0xCD
  // fill makes an unwritten byte visible.
  EXPECT_EQ(bc7_decode_block(px.data(), 16, block), 16);
  return px;
}

struct Reference {
  std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> vectors;
  struct Digest {
    int mode, count;
    uint64_t seed, digest;
  };
  std::vector<Digest> digests;
};

const Reference& reference() {
  static const Reference ref = [] {
    Reference r;
    // A file that cannot be opened gives empty lists, which the size checks at the start of the
    // two reference tests turn into failures.
    std::ifstream f(PELMO_SOURCE_DIR "/tests/media/dxt/bc7_reference.txt");
    std::string line;
    while (std::getline(f, line)) {
      std::istringstream ss(line);
      std::string kind;
      ss >> kind;
      if (kind == "v") {
        std::string block, pixels;
        ss >> block >> pixels;
        r.vectors.emplace_back(from_hex(block), from_hex(pixels));
      } else if (kind == "d") {
        Reference::Digest d;
        // std::hex stays in force once set, so the decimal mode and count must be read before it.
        ss >> d.mode >> d.count >> std::hex >> d.seed >> d.digest;
        r.digests.push_back(d);
      }
    }
    return r;
  }();
  return ref;
}

TEST(Bc7, MatchesMesaVectors) {
  const auto& ref = reference();
  ASSERT_GE(ref.vectors.size(), 250u);
  int modes_seen = 0;
  for (const auto& [block, pixels] : ref.vectors) {
    ASSERT_EQ(block.size(), 16u);
    ASSERT_EQ(pixels.size(), 64u);
    // Keeps the lowest set bit, which names the mode: 0x68 gives 0x08, mode 3. A zero byte names
    // no mode and is skipped.
    if (block[0]) modes_seen |= block[0] & -block[0];
    const auto got = decode(block.data());
    EXPECT_EQ(to_hex(got.data(), 64), to_hex(pixels.data(), 64))
        << "block " << to_hex(block.data(), 16);
  }
  EXPECT_EQ(modes_seen, 0xFF);
}

TEST(Bc7, MatchesMesaOnThousandsOfRandomBlocksPerMode) {
  const auto& ref = reference();
  ASSERT_EQ(ref.digests.size(), 8u);
  for (const auto& d : ref.digests) {
    uint64_t s = d.seed;
    uint64_t h = 0xCBF29CE484222325ull;
    uint8_t block[16];
    for (int i = 0; i < d.count; ++i) {
      random_block(s, d.mode, block);
      // Xor followed by multiply makes the digest depend on the order of the bytes. The state s
      // runs on from block to block, so the blocks must be drawn in sequence too.
      for (uint8_t v : decode(block)) h = (h ^ v) * 0x100000001B3ull;
    }
    EXPECT_EQ(h, d.digest) << "mode " << d.mode;
  }
}

TEST(Bc7, ReservedModeIsTransparentBlack) {
  uint8_t block[16] = {};
  EXPECT_EQ(decode(block), std::vector<uint8_t>(64, 0));
  // The other fifteen bytes are filled to show that a zero in byte 0 alone decides. unpack_bc7
  // then returns false, while the block function still writes 64 zero bytes.
  std::memset(block, 0xA5, 16);
  block[0] = 0;
  Bc7Color px[16];
  EXPECT_FALSE(unpack_bc7(block, px));
  EXPECT_EQ(decode(block), std::vector<uint8_t>(64, 0));
}

TEST(Bc7, Mode6EndpointsAndWeights) {
  // Byte 0 = 0x40: mode 6. All endpoint fields zero except R1 = 127 with p-bit 1 on endpoint
  // 1: R runs from 0 to 255 over the 4-bit weights; alpha endpoints 0 give alpha 0 (p-bit 0)
  // and 1 (p-bit 1).
  uint8_t block[16] = {};
  block[0] = 0x40;
  uint32_t bit = 7 + 7;  // mode bits, then R0
  // Writes the lowest bit first and can set bits but not clear them, so the block must start
  // zeroed and a field be written once.
  auto put = [&](uint32_t value, uint32_t bits) {
    for (uint32_t i = 0; i < bits; ++i, ++bit)
      if (value >> i & 1) block[bit / 8] |= uint8_t(1u << (bit % 8));
  };
  put(127, 7);       // R1
  // The eight 7-bit fields take bits 7 to 62 and p-bit 0 is bit 63, so p-bit 1 is bit 64. The
  // indices then fill the block: 65 + 3 + 15 x 4 = 128.
  bit = 7 + 56 + 1;  // after the eight endpoint fields and p-bit 0
  put(1, 1);         // p-bit 1
  put(0, 3);         // anchor index (3 bits): pixel 0 weight 0
  for (uint32_t i = 1; i < 16; ++i) put(i, 4);
  const auto px = decode(block);
  const uint8_t weights[16] = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};
  for (int i = 0; i < 16; ++i) {
    const uint8_t e1 = 255, a1 = 1;  // (127 << 1 | 1) = 255; alpha (0 << 1 | 1) = 1
    // Endpoint 0 is zero and drops out of the blend. Pixel 8 has weight 34: (255 x 34 + 32) >> 6 =
    // 135.
    EXPECT_EQ(px[4 * i + 0], (e1 * weights[i] + 32) >> 6) << i;
    EXPECT_EQ(px[4 * i + 1], (1 * weights[i] + 32) >> 6) << i;
    EXPECT_EQ(px[4 * i + 3], (a1 * weights[i] + 32) >> 6) << i;
  }
}

TEST(Bc7, ModeFunctionsRefuseOtherModes) {
  uint8_t block[16] = {};
  Bc7Color px[16];
  for (uint32_t mode = 0; mode < 8; ++mode) {
    block[0] = uint8_t(1u << mode);
    // Each call asks for a mode that the block does not have, picking another of the same group
    // when the first would match.
    EXPECT_EQ(unpack_bc7_mode0_2(mode == 0 ? 2 : 0, block, px), false) << mode;
    EXPECT_EQ(unpack_bc7_mode1_3_7(mode == 1 ? 3 : 1, block, px), false) << mode;
    EXPECT_EQ(unpack_bc7_mode4_5(mode == 4 ? 5 : 4, block, px), false) << mode;
    if (mode != 6) {
      EXPECT_FALSE(unpack_bc7_mode6(block, px)) << mode;
    }
    EXPECT_TRUE(unpack_bc7(block, px)) << mode;
  }
}

TEST(Bc7, ReadBits32ReadsLeastSignificantFirstAcrossTheHalves) {
  uint8_t block[16];
  for (int i = 0; i < 16; ++i) block[i] = uint8_t(0x11 * i);  // 00 11 22 ... ff
  uint32_t offset = 0;
  EXPECT_EQ(read_bits32(block, offset, 4), 0x0u);
  EXPECT_EQ(read_bits32(block, offset, 8), 0x10u);  // high nibble of 00, low of 11
  EXPECT_EQ(offset, 12u);
  offset = 60;
  // Byte 7 gives its high nibble 7 as the lowest digit, then come 88, 99 and AA, and byte 11 adds
  // its low nibble B at the top.
  EXPECT_EQ(read_bits32(block, offset, 32), 0xBAA99887u);  // bits 60..91 span both halves
  offset = 96;
  EXPECT_EQ(read_bits32(block, offset, 32), 0xFFEEDDCCu);
  // A read may end exactly at the end of the block.
  EXPECT_EQ(offset, 128u);
}

TEST(Bc7, DequantReplicatesHighBits) {
  EXPECT_EQ(bc7_dequant(0x1F, 5), 255u);
  // The value moves up to fill eight bits and its own top bits fill the gap: 0x10 << 3 is 0x80,
  // and 0x10 >> 2 adds 4.
  EXPECT_EQ(bc7_dequant(0x10, 5), 0x84u);     // 10000 -> 10000100
  EXPECT_EQ(bc7_dequant(0x3F, 0, 6), 0xFDu);  // 1111110 -> 11111101
  EXPECT_EQ(bc7_dequant(0x7F, 1, 7), 255u);
  // Seven bits and the p-bit already make eight, so nothing is replicated: 0 << 1 | 1 = 1.
  EXPECT_EQ(bc7_dequant(0, 1, 7), 1u);
}

}  // namespace
