// What a frame holds: variant, texture and chunk counts, and the errors of a bad frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "fixtures/hap_writer.h"
#include "fixtures/temp_dir.h"
#include "media/hap/hap_frame_info.h"

namespace {

using pelmo::testing::Bytes;
using pelmo::testing::hap_section;
using pelmo::testing::hap_test_blocks;
using pelmo::testing::hap_write_frame;
using pelmo::testing::hap_write_texture;
using pelmo::testing::HapTextureOptions;

// Builds one texture section. Formats 0xB and 0x1 get 8-byte blocks, the others 16. The tests pair
// compressor 0xC with more than one chunk, and 0xA and 0xB with exactly one.
Bytes texture(uint8_t format, uint8_t compressor = 0xA, uint32_t chunks = 1, bool long_header = false) {
  HapTextureOptions o;
  o.format = format;
  o.compressor = compressor;
  o.chunks = chunks;
  o.long_header = long_header;
  return hap_write_texture(hap_test_blocks(16, 8, format == 0xB || format == 0x1 ? 8 : 16, format), o);
}

// Returns the message of the exception, or "no error" so that a frame wrongly accepted shows up as
// a readable mismatch. Only std::runtime_error is caught; another type would escape and fail the
// test.
std::string parse_error(const Bytes& frame) {
  HapFrameInfo info;
  try {
    hap_frame_info_init(&info, 16, 8, frame.data(), frame.size());
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

TEST(HapFrameInfo, VariantsAndChunkCounts) {
  // chunks1 is 0 for frames with one texture, so the parser has to set the second count as well.
  // The first two-texture case uses 3 and 2 chunks, which would reveal swapped counts.
  struct Case {
    const char* name;
    Bytes frame;
    HapCodec codec;
    uint32_t textures, chunks0, chunks1;
  };
  const Case cases[] = {
      {"HAP", texture(0xB), HAP_CODEC_HAP, 1, 1, 0},
      {"HAP Alpha", texture(0xE, 0xB), HAP_CODEC_HAP_ALPHA, 1, 1, 0},
      {"HAP Q", texture(0xF, 0xC, 4), HAP_CODEC_HAP_Q, 1, 4, 0},
      {"HAP Q Alpha", hap_write_frame({texture(0xF, 0xC, 3), texture(0x1, 0xC, 2)}), HAP_CODEC_HAP_Q_ALPHA, 2, 3, 2},
      {"HAP Q Alpha long", hap_write_frame({texture(0xF, 0xB, 1, true), texture(0x1, 0xA, 1, true)}, true),
       HAP_CODEC_HAP_Q_ALPHA, 2, 1, 1},
      {"HAP Alpha Only", texture(0x1, 0xC, 2), HAP_CODEC_HAP_ALPHA_ONLY, 1, 2, 0},
      {"HAP R", texture(0xC), HAP_CODEC_HAP_R, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HapFrameInfo info;
    hap_frame_info_init(&info, 16, 8, c.frame.data(), c.frame.size());
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 8);
    // The pointers are compared, not the contents: the info borrows the caller's buffer, which
    // therefore has to outlive it.
    EXPECT_EQ(info.frame_bytes, c.frame.data());
    EXPECT_EQ(info.frame_size, c.frame.size());
    EXPECT_EQ(info.frame_alloc_size, c.frame.size());
    EXPECT_EQ(info.hap_codec, c.codec);
    EXPECT_EQ(info.texture_count, c.textures);
    EXPECT_EQ(info.chunk_counts[0], c.chunks0);
    EXPECT_EQ(info.chunk_counts[1], c.chunks1);
    hap_frame_info_free(&info);  // the caller's bytes are not the info's to free
    EXPECT_EQ(info.frame_bytes, nullptr);
  }
  // Freeing null must be accepted and do nothing.
  hap_frame_info_free(nullptr);
}

TEST(HapFrameInfo, Errors) {
  // Both textures are valid by themselves; only their order is wrong, and the first one is
  // reported.
  EXPECT_EQ(parse_error(hap_write_frame({texture(0x1), texture(0xF)})), "First tex (of two) not YcoCg DXT5");
  EXPECT_EQ(parse_error(hap_write_frame({texture(0xF), texture(0xB)})), "Second tex (of two) not RGTC1");
  // The first two would form a valid pair, so the third alone causes the error.
  EXPECT_EQ(parse_error(hap_write_frame({texture(0xF), texture(0x1), texture(0x1)})), "Invalid texture count");
  // Three bytes are less than the 4-byte section header.
  EXPECT_EQ(parse_error({1, 2, 3}), "HapResult_Bad_Frame");
  // The low half of the type, 7, names no known format. In the next case the format B is known but
  // the high half, D, is not a known compressor. Both end in the same message.
  EXPECT_EQ(parse_error(hap_section(0xA7, {1, 2, 3, 4})), "HapResult_Bad_Frame");
  EXPECT_EQ(parse_error(hap_section(0xDB, {1, 2, 3, 4})), "HapResult_Bad_Frame");
  Bytes cut = texture(0xF, 0xC, 4);
  // The header still states the full length, which now runs one byte past the data.
  cut.resize(cut.size() - 1);
  EXPECT_EQ(parse_error(cut), "HapResult_Bad_Frame");
}

TEST(HapFrameInfo, ReadFromFile) {
  pelmo::testing::TempDir dir;
  const Bytes frame = hap_write_frame({texture(0xF, 0xC, 2), texture(0x1)});
  const std::string path = dir.file("frames.bin");
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  // Nine bytes in front put the frame at offset 9, so a reader that ignored the offset would parse
  // junk.
  std::fwrite("junk-junk", 1, 9, out);
  std::fwrite(frame.data(), 1, frame.size(), out);
  std::fclose(out);

  FILE* in = std::fopen(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  HapFrameInfo info;
  hap_frame_info_read_from_file(&info, 16, 8, in, 9, frame.size());
  // This flag marks the buffer as the info's own, unlike the borrowed bytes of
  // hap_frame_info_init, so the free below has to release it.
  EXPECT_TRUE(info.owns_frame);
  EXPECT_NE(info.frame_bytes, frame.data());
  EXPECT_EQ(info.hap_codec, HAP_CODEC_HAP_Q_ALPHA);
  EXPECT_EQ(info.chunk_counts[0], 2u);
  hap_frame_info_free(&info);  // the sanitizer build reports a leak if it does not
  EXPECT_EQ(info.frame_bytes, nullptr);

  // Reading past the end and parsing junk both throw and leave nothing allocated.
  EXPECT_THROW(hap_frame_info_read_from_file(&info, 16, 8, in, 9, frame.size() + 1), std::runtime_error);
  EXPECT_EQ(info.frame_bytes, nullptr);
  // Here the read succeeds and the parsing fails: the bytes "jun" give a length of 0x6E756A, far
  // more than the 5 bytes left. The buffer already read has to be released on this path.
  EXPECT_THROW(hap_frame_info_read_from_file(&info, 16, 8, in, 0, 9), std::runtime_error);
  EXPECT_EQ(info.frame_bytes, nullptr);
  // The file stays the caller's: neither the free nor the failed reads close it.
  std::fclose(in);
}

}  // namespace
