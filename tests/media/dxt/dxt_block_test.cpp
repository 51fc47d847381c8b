// Block decoders and the frame walk, on hand-made blocks whose pixels follow from the formats.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "media/dxt/dxt_decoder.h"

namespace {

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

// Decodes one block into a 4x4 picture.
std::vector<Rgba> decode(DxtBlockFunc fn, const std::vector<uint8_t>& block, int expect_bytes) {
  std::vector<Rgba> px(16, Rgba{1, 2, 3, 4});
  EXPECT_EQ(fn(reinterpret_cast<uint8_t*>(px.data()), 16, block.data()), expect_bytes);
  return px;
}

uint16_t rgb565(uint32_t r5, uint32_t g6, uint32_t b5) { return uint16_t(r5 << 11 | g6 << 5 | b5); }

// An 8-byte colour block: two endpoints and the 2-bit index of each pixel.
std::vector<uint8_t> bc1_block(uint16_t c0, uint16_t c1, const int idx[16]) {
  uint32_t bits = 0;
  for (int p = 0; p < 16; ++p) bits |= uint32_t(idx[p]) << (2 * p);
  return {uint8_t(c0),   uint8_t(c0 >> 8),   uint8_t(c1),         uint8_t(c1 >> 8),
          uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

// An 8-byte BC4 block (the alpha half of BC3): two endpoints and the 3-bit index of each pixel.
std::vector<uint8_t> bc4_block(uint8_t a0, uint8_t a1, const int idx[16]) {
  uint64_t bits = 0;
  for (int p = 0; p < 16; ++p) bits |= uint64_t(idx[p]) << (3 * p);
  std::vector<uint8_t> b = {a0, a1};
  for (int i = 0; i < 6; ++i) b.push_back(uint8_t(bits >> (8 * i)));
  return b;
}

const int kRamp4[16] = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
const int kRamp8[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};

TEST(DxtBlock, Rgb565ExpansionIsTheRoundedFormNotReplication) {
  // (t + (t >> 5)) >> 5 with t = 255 c + 16: red 20 gives 164 (replication would give 165).
  const struct {
    uint32_t r, g, b;
    Rgba want;
  } cases[] = {
      {20, 0, 0, {164, 0, 0, 255}},
      {31, 63, 31, {255, 255, 255, 255}},
      {1, 1, 1, {8, 4, 8, 255}},
      {16, 32, 15, {132, 130, 123, 255}},
  };
  for (const auto& c : cases) {
    const int zero[16] = {};
    const auto px = decode(dxt1_decode_block, bc1_block(rgb565(c.r, c.g, c.b), 0, zero), 8);
    EXPECT_EQ(px[0], c.want) << c.r << " " << c.g << " " << c.b;
  }
}

TEST(DxtBlock, Bc1FourColourModeUsesFlooredThirds) {
  // c0 = (31,63,31) -> 255; c1 = (1,1,1) -> (8,4,8); c0 > c1.
  const auto px = decode(dxt1_decode_block, bc1_block(0xFFFF, rgb565(1, 1, 1), kRamp4), 8);
  EXPECT_EQ(px[0], (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(px[1], (Rgba{8, 4, 8, 255}));
  EXPECT_EQ(px[2], (Rgba{172, 171, 172, 255}));  // (2*255 + 8) / 3 = 172.67
  EXPECT_EQ(px[3], (Rgba{90, 87, 90, 255}));     // (255 + 16) / 3 = 90.33
  EXPECT_EQ(px[15], px[3]);
}

TEST(DxtBlock, Bc1ThreeColourModeHasOpaqueBlack) {
  // c0 == c1 selects three-colour mode: index 2 is the mean (here c0), index 3 opaque black.
  const uint16_t c = rgb565(20, 40, 10);
  const auto px = decode(dxt1_decode_block, bc1_block(c, c, kRamp4), 8);
  EXPECT_EQ(px[2], px[0]);
  EXPECT_EQ(px[3], (Rgba{0, 0, 0, 255}));
  // c0 < c1: index 2 is the floored mean.
  const auto px2 = decode(dxt1_decode_block, bc1_block(rgb565(1, 1, 1), 0xFFFF, kRamp4), 8);
  EXPECT_EQ(px2[2], (Rgba{131, 129, 131, 255}));  // (8 + 255) / 2 = 131.5
  EXPECT_EQ(px2[3], (Rgba{0, 0, 0, 255}));
}

TEST(DxtBlock, BuildPaletteModesAndFourthAlpha) {
  uint32_t pal[4];
  // c0 < c1 without forcing: three-colour mode, fourth colour black with the given alpha.
  dxt1_build_palette(pal, rgb565(1, 1, 1), 0xFFFF, false, 0);
  EXPECT_EQ(pal[0], 0xFF080408u);
  EXPECT_EQ(pal[1], 0xFFFFFFFFu);
  EXPECT_EQ(pal[2], 0xFF838183u);  // floored means 131, 129, 131
  EXPECT_EQ(pal[3], 0x00000000u);
  // Forced four-colour mode ignores the order of the endpoints.
  dxt1_build_palette(pal, rgb565(1, 1, 1), 0xFFFF, true, 0);
  EXPECT_EQ(pal[2], 0xFF5A575Au);  // 90, 87, 90
  EXPECT_EQ(pal[3], 0xFFACABACu);  // 172, 171, 172
}

TEST(DxtBlock, Bc3AlphaTablesAndFourColourMode) {
  struct Case {
    uint8_t a0, a1;
    uint8_t want[8];
  } cases[] = {
      // a0 > a1: sevenths, floored.
      {200, 10, {200, 10, 172, 145, 118, 91, 64, 37}},
      // a0 <= a1: fifths, floored, then 0 and 255; a0 == a1 takes this table too.
      {10, 200, {10, 200, 48, 86, 124, 162, 0, 255}},
      {77, 77, {77, 77, 77, 77, 77, 77, 0, 255}},
  };
  for (const auto& c : cases) {
    // Colour endpoints in the order that would mean three-colour mode in BC1.
    std::vector<uint8_t> block = bc4_block(c.a0, c.a1, kRamp8);
    const auto colour = bc1_block(rgb565(1, 1, 1), 0xFFFF, kRamp4);
    block.insert(block.end(), colour.begin(), colour.end());
    const auto px = decode(dxt5_decode_block, block, 16);
    for (int p = 0; p < 16; ++p)
      EXPECT_EQ(px[p].a, c.want[p % 8]) << "a0 " << int(c.a0) << " p " << p;
    EXPECT_EQ(px[2], (Rgba{90, 87, 90, c.want[2]}));  // (2*8 + 255) / 3: four-colour mode
    EXPECT_EQ(px[3], (Rgba{172, 171, 172, c.want[3]}));
  }
}

TEST(DxtBlock, Bc4GreyAndAlphaWriters) {
  const auto block = bc4_block(200, 10, kRamp8);
  const uint8_t want[8] = {200, 10, 172, 145, 118, 91, 64, 37};
  const auto grey = decode(rgtc1_decode_block_to_grey, block, 8);
  const auto alpha = decode(rgtc1_decode_block_to_alpha, block, 8);
  for (int p = 0; p < 16; ++p) {
    const uint8_t v = want[p % 8];
    EXPECT_EQ(grey[p], (Rgba{v, v, v, 255}));
    EXPECT_EQ(alpha[p], (Rgba{1, 2, 3, v}));  // colour bytes untouched
  }
}

// A BC3 block of one colour: palette colour 2 of the endpoints c0 and c1 for every pixel,
// alpha y everywhere. In HAP Q terms R carries Co, G Cg, B the scale code and A carries Y.
std::vector<uint8_t> flat_bc3_block(uint16_t c0, uint16_t c1, uint8_t y) {
  const int zero[16] = {};
  int two[16];
  for (int& v : two) v = 2;
  std::vector<uint8_t> block = bc4_block(y, y, zero);
  const auto colour = bc1_block(c0, c1, two);
  block.insert(block.end(), colour.begin(), colour.end());
  return block;
}

TEST(DxtBlock, YCoCgNeutralChromaGivesGreyForEveryScale) {
  // Red 15 -> 123 and 17 -> 140, green 31 -> 125 and 33 -> 134: colour 2 has R = G = 128,
  // so Co = Cg = 0 and both variants give R = G = B = Y whatever the scale code in B.
  for (uint32_t b0 = 0; b0 < 32; ++b0) {
    for (uint32_t b1 : {0u, 7u, 31u}) {
      const auto block = flat_bc3_block(rgb565(15, 31, b0), rgb565(17, 33, b1), 0);
      for (int y : {0, 1, 77, 128, 254, 255}) {
        auto b = block;
        b[0] = b[1] = uint8_t(y);
        const Rgba grey{uint8_t(y), uint8_t(y), uint8_t(y), 255};
        EXPECT_EQ(decode(ycocg_dxt5_decode_block, b, 16)[5], grey) << b0 << " " << b1;
        EXPECT_EQ(decode(ycocg_dxt5_decode_block_float, b, 16)[5], grey) << b0 << " " << b1;
      }
    }
  }
}

TEST(DxtBlock, YCoCgIntegerTruncatesTheScaleAndFloatDoesNot) {
  // Colour 2: Co = 255, Cg = 128, scale code (2*0 + 16) / 3 = 5, Y = 100.
  const auto block = flat_bc3_block(rgb565(31, 31, 0), rgb565(31, 33, 2), 100);
  // Integer: scale (5 >> 3) + 1 = 1, Co = 127: R = 227, G = 100, B = -27 clamped to 0.
  EXPECT_EQ(decode(ycocg_dxt5_decode_block, block, 16)[9], (Rgba{227, 100, 0, 255}));
  // Float: scale 5/8 + 1 = 1.625, Co = 127 / 1.625 = 78.15: R = 178.15, B = 21.85.
  EXPECT_EQ(decode(ycocg_dxt5_decode_block_float, block, 16)[9], (Rgba{178, 100, 22, 255}));
  // A scale code that is a multiple of 8 (blue 1 -> 8) gives scale 2 in both; they differ only
  // in rounding: Co = 63 truncated, 63.5 rounded half away from zero.
  const auto even = flat_bc3_block(rgb565(31, 31, 1), rgb565(31, 33, 1), 100);
  EXPECT_EQ(decode(ycocg_dxt5_decode_block, even, 16)[0], (Rgba{163, 100, 37, 255}));
  EXPECT_EQ(decode(ycocg_dxt5_decode_block_float, even, 16)[0], (Rgba{164, 100, 37, 255}));
}

TEST(DxtBlock, YCoCgIntegerMatchesTruncatingDivisionOnRandomBlocks) {
  std::mt19937 rng(7);
  std::vector<uint8_t> block(16);
  for (int n = 0; n < 20000; ++n) {
    for (auto& v : block) v = uint8_t(rng());
    uint32_t px[16];
    dxt5_unpack_block(px, block.data());
    const auto got = decode(ycocg_dxt5_decode_block, block, 16);
    for (int p = 0; p < 16; ++p) {
      const int co = int(px[p] & 255) - 128, cg = int((px[p] >> 8) & 255) - 128;
      const int scale = int((px[p] >> 16) & 255) / 8 + 1, y = int(px[p] >> 24);
      auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
      const Rgba want{clamp(y + co / scale - cg / scale), clamp(y + cg / scale),
                      clamp(y - co / scale - cg / scale), 255};
      ASSERT_EQ(got[p], want) << "block " << n << " pixel " << p;
    }
  }
}

TEST(DxtDecoder, CtxInitRefusesBadTypesAndSizes) {
  DxtDecoderCtx ctx;
  EXPECT_EQ(dxt_decoder_ctx_init(&ctx, 16, 16, 7, true), 1);
  EXPECT_EQ(dxt_decoder_ctx_init(&ctx, 16, 16, -1, true), 1);
  // A side above 65535 does not fit the context: refused, not truncated to 16 bits.
  EXPECT_EQ(dxt_decoder_ctx_init(&ctx, 65536, 16, 0, true), 1);
  EXPECT_EQ(dxt_decoder_ctx_init(&ctx, 16, 65536 + 8, 0, true), 1);
  EXPECT_EQ(dxt_decoder_ctx_init(&ctx, -4, 16, 0, true), 1);
  uint8_t dst[64] = {};
  const uint8_t src[8] = {};
  EXPECT_EQ(dxt_decoder_decode_frame(&ctx, src, nullptr, dst, 16), 1);  // unusable context

  EXPECT_EQ(dxt_decoder_ctx_init(&ctx, 65535, 65535, 6, true), 0);
  EXPECT_EQ(ctx.width, 65535);
  EXPECT_EQ(ctx.height, 65535);

  const struct {
    int32_t type;
    bool ycocg_float;
    DxtBlockFunc block, alpha;
  } cases[] = {
      {0, true, dxt1_decode_block, nullptr},
      {1, true, dxt5_decode_block, nullptr},
      {2, true, rgtc1_decode_block_to_grey, nullptr},
      {3, false, rgtc1_decode_block_to_grey, nullptr},
      {4, false, ycocg_dxt5_decode_block_float, nullptr},  // type 4 is always float
      {5, true, ycocg_dxt5_decode_block_float, rgtc1_decode_block_to_alpha},
      {5, false, ycocg_dxt5_decode_block, rgtc1_decode_block_to_alpha},
      {6, true, bc7_decode_block, nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(dxt_decoder_ctx_init(&ctx, 8, 4, c.type, c.ycocg_float), 0);
    EXPECT_EQ(ctx.block_type, c.type);
    EXPECT_EQ(ctx.block_func, c.block) << c.type;
    EXPECT_EQ(ctx.alpha_block_func, c.alpha) << c.type;
  }
}

// A destination with a canary border: the frame walk must write exactly the rounded-up area.
TEST(DxtDecoder, FrameWalkWritesWholeBlocksInRowMajorOrder) {
  // 5x3 texture: 2 x 1 blocks, an 8x4 area. Each block a flat colour of its own.
  DxtDecoderCtx ctx;
  ASSERT_EQ(dxt_decoder_ctx_init(&ctx, 5, 3, 0, true), 0);
  const int zero[16] = {};
  auto src = bc1_block(rgb565(31, 0, 0), 0, zero);
  const auto second = bc1_block(rgb565(0, 0, 31), 0, zero);
  src.insert(src.end(), second.begin(), second.end());
  src.insert(src.end(), 8, 0xEE);   // must not be read
  const ptrdiff_t stride = 4 * 12;  // wider than the texture
  std::vector<uint8_t> dst(stride * 6, 0xCD);
  ASSERT_EQ(dxt_decoder_decode_frame(&ctx, src.data(), nullptr, dst.data(), stride), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 12; ++x) {
      Rgba px;
      std::memcpy(&px, &dst[y * stride + 4 * x], 4);
      const Rgba want = y >= 4 || x >= 8 ? Rgba{0xCD, 0xCD, 0xCD, 0xCD}
                        : x < 4          ? Rgba{255, 0, 0, 255}
                                         : Rgba{0, 0, 255, 255};
      ASSERT_EQ(px, want) << x << "," << y;
    }
  // Height 0 decodes nothing.
  ASSERT_EQ(dxt_decoder_ctx_init(&ctx, 8, 0, 0, true), 0);
  std::vector<uint8_t> untouched(64, 0xCD);
  ASSERT_EQ(dxt_decoder_decode_frame(&ctx, src.data(), nullptr, untouched.data(), 16), 0);
  EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0xCD));
}

TEST(DxtDecoder, YCoCgWithAlphaTextureTakesAlphaFromTheSecondTexture) {
  // 8x8: 2 x 2 blocks in each texture. Neutral grey Y = 90 colour, alpha 10, 20, 30, 40.
  DxtDecoderCtx ctx;
  for (bool use_float : {true, false}) {
    ASSERT_EQ(dxt_decoder_ctx_init(&ctx, 8, 8, 5, use_float), 0);
    std::vector<uint8_t> colour, alpha;
    const int zero[16] = {};
    for (int b = 0; b < 4; ++b) {
      const auto c = flat_bc3_block(rgb565(15, 31, 4), rgb565(17, 33, 4), 90);
      colour.insert(colour.end(), c.begin(), c.end());
      const auto a = bc4_block(uint8_t(10 * (b + 1)), 0, zero);
      alpha.insert(alpha.end(), a.begin(), a.end());
    }
    std::vector<Rgba> dst(64);
    // Without the alpha texture nothing is decoded.
    EXPECT_EQ(dxt_decoder_decode_frame(&ctx, colour.data(), nullptr,
                                       reinterpret_cast<uint8_t*>(dst.data()), 32),
              1);
    EXPECT_EQ(dst[0], (Rgba{0, 0, 0, 0}));
    ASSERT_EQ(dxt_decoder_decode_frame(&ctx, colour.data(), alpha.data(),
                                       reinterpret_cast<uint8_t*>(dst.data()), 32),
              0);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const uint8_t a = uint8_t(10 * ((y / 4) * 2 + x / 4 + 1));
        ASSERT_EQ(dst[y * 8 + x], (Rgba{90, 90, 90, a})) << x << "," << y;
      }
  }
}

}  // namespace

namespace {

// Every block function reads only its own bytes and writes only its 4x4 block, whatever the
// bytes: the source is a buffer of exactly the block's size and the destination is guarded
// by canary bytes (and, under AddressSanitizer, by the heap's bounds).
TEST(DxtBlock, AnyBytesDecodeWithinTheBlock) {
  const struct {
    DxtBlockFunc fn;
    int bytes;
  } funcs[] = {
      {dxt1_decode_block, 8},          {dxt5_decode_block, 16},
      {ycocg_dxt5_decode_block, 16},   {ycocg_dxt5_decode_block_float, 16},
      {rgtc1_decode_block_to_grey, 8}, {rgtc1_decode_block_to_alpha, 8},
      {bc7_decode_block, 16},
  };
  std::mt19937 rng(11);
  const ptrdiff_t stride = 24;  // 4 pixels of block plus 8 canary bytes per row
  for (const auto& f : funcs) {
    for (int n = 0; n < 2000; ++n) {
      std::vector<uint8_t> block(f.bytes);
      for (auto& v : block) v = uint8_t(rng());
      if (n < 256) block[0] = uint8_t(n);  // every BC7 mode byte, and the reserved one
      std::vector<uint8_t> dst(stride * 4, 0xCD);
      ASSERT_EQ(f.fn(dst.data(), stride, block.data()), f.bytes);
      for (int y = 0; y < 4; ++y)
        for (int x = 16; x < stride; ++x) ASSERT_EQ(dst[y * stride + x], 0xCD) << x << "," << y;
    }
  }
}

}  // namespace
