// Byte buffer and the file tester's texture record.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "fixtures/error_text.h"
#include "media/frame/buffer.h"
#include "media/frame/video_dxt_frame.h"

namespace {

using pelmo::testing::error_text;

TEST(Buffer, GrowsOnlyAndKeepsItsPaddingZeroed) {
  Buffer b;
  // The counter is set before the init call because init clears the buffer but must leave this
  // field as it finds it.
  b.aux_frame_number = 12;
  buffer_init(&b);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.aux_frame_number, 12u);
  b.padding = 16;
  buffer_alloc(&b, 100);
  EXPECT_EQ(b.length, 116u);
  std::memset(b.data, 0xFF, b.length);
  uint8_t* kept = b.data;
  buffer_alloc(&b, 50);
  EXPECT_EQ(b.data, kept);
  EXPECT_EQ(b.length, 116u);
  // The padding follows the requested size, not the end of the block: after a request for 50 in
  // the 116-byte block, bytes 50 to 65 are cleared and byte 66 still holds the old 0xFF.
  for (int i = 50; i < 66; ++i) EXPECT_EQ(b.data[i], 0) << i;
  EXPECT_EQ(b.data[66], 0xFF);
  buffer_alloc(&b, 1000);
  EXPECT_EQ(b.length, 1016u);
  buffer_free(&b);
  EXPECT_EQ(b.data, nullptr);
  EXPECT_EQ(b.length, 0u);
  buffer_free(&b);
  buffer_free(nullptr);
}

TEST(Buffer, Errors) {
  EXPECT_EQ(error_text([] { buffer_alloc(nullptr, 1); }), "buf obj est null");
  Buffer b;
  buffer_init(&b);
  b.padding = 8;
  // 4294967287 + 8 is exactly the 32-bit maximum and is already refused, so the largest accepted
  // total lies below it.
  EXPECT_EQ(error_text([&] { buffer_alloc(&b, 4294967295ull - 8); }),
            "Alloc buffer : Taille demandee ne laisse pas la place au padding : New size : 4294967287 ; padding : 8");
  EXPECT_EQ(error_text([&] { buffer_alloc(&b, 1ull << 40); }),
            "Alloc buffer : Taille demandee ne laisse pas la place au padding : New size : 1099511627776 ; padding : 8");
  EXPECT_EQ(b.data, nullptr);
}

TEST(VideoDxtFrame, SizesPerCodec) {
  struct Case {
    HapCodec codec;
    uint32_t bytes0, bytes1;
  };
  for (const Case c : {Case{0, 8, 0}, Case{1, 16, 0}, Case{2, 16, 0}, Case{3, 16, 8}, Case{4, 8, 0}, Case{5, 16, 0}}) {
    SCOPED_TRACE(c.codec);
    VideoDXTFrame f;
    video_dxt_frame_init(&f);
    f.width = 10;  // 3 x 2 blocks
    f.height = 5;
    f.hap_codec = c.codec;
    video_dxt_frame_alloc(&f);
    EXPECT_EQ(f.block_bytes[0], c.bytes0);
    EXPECT_EQ(f.block_bytes[1], c.bytes1);
    // Ten pixels need 3 blocks and five lines need 2, so codec 3 gets rows of 48 bytes, a first
    // texture of 96 bytes and a second of 48.
    EXPECT_EQ(f.row_bytes[0], 3 * c.bytes0);
    EXPECT_EQ(f.texture_sizes[0], 6 * c.bytes0);
    EXPECT_EQ(f.textures[1] != nullptr, c.bytes1 != 0);
    if (c.bytes1) {
      EXPECT_EQ(f.texture_sizes[1], 6 * c.bytes1);
    }
    std::memset(f.textures[0], 0, f.texture_sizes[0]);

    uint8_t* kept = f.textures[0];
    video_dxt_frame_alloc(&f);
    EXPECT_EQ(f.textures[0], kept);
    f.width = 100;
    video_dxt_frame_alloc(&f);
    // The wider frame has 25 x 2 = 50 blocks, so the 6-block texture no longer fits and must be
    // replaced.
    EXPECT_EQ(f.texture_sizes[0], 25 * 2 * c.bytes0);
    std::memset(f.textures[0], 0, f.texture_sizes[0]);
    video_dxt_frame_free(&f);
    EXPECT_EQ(f.textures[0], nullptr);
    EXPECT_EQ(f.textures[1], nullptr);
  }
  video_dxt_frame_free(nullptr);
}

TEST(VideoDxtFrame, Errors) {
  VideoDXTFrame f;
  video_dxt_frame_init(&f);
  EXPECT_EQ(error_text([&] { video_dxt_frame_alloc(&f); }), "size unset");
  f.width = 4;
  // Width alone is not enough: a zero height is refused with the same message.
  EXPECT_EQ(error_text([&] { video_dxt_frame_alloc(&f); }), "size unset");
  f.height = 4;
  f.hap_codec = 6;
  EXPECT_EQ(error_text([&] { video_dxt_frame_alloc(&f); }), "codec hap unknown");
  f.hap_codec = HAP_CODEC_HAP_ALPHA;
  // Each side rounds up to 16384 blocks, and 16384 x 16384 x 16 bytes overflows a 32-bit size by
  // one.
  f.width = f.height = 65535;  // 2^32 bytes: above the size field
  EXPECT_EQ(error_text([&] { video_dxt_frame_alloc(&f); }), "Video frame : plane too large");
  EXPECT_EQ(f.textures[0], nullptr);
}

}  // namespace
