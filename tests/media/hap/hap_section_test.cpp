// Section headers, the multiple-images container, formats, chunk counts and decode instructions.
#include <gtest/gtest.h>

#include "fixtures/hap_writer.h"
#include "media/hap/hap_decode.h"
#include "media/hap/hap_section.h"

namespace {

using pelmo::testing::Bytes;
using pelmo::testing::hap_section;

// Joins the parts in order. An empty part adds nothing, so cases can pass an empty payload.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Writes the low byte first whatever the host's byte order: le32(5) gives 5, 0, 0, 0.
Bytes le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

TEST(HapSection, ThreeByteFrameIsABadFrameEverywhere) {
  // One byte short of the smallest header, so the type byte is missing. Each entry point has to
  // notice this before it reads the header.
  const Bytes f = {0x03, 0x00, 0x00};
  const uint8_t* data;
  uint64_t len;
  uint32_t type, count, format, chunks;
  EXPECT_EQ(hap_get_section_at_index(f.data(), f.size(), 0, &data, &len, &type), HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(hap_get_frame_texture_count(f.data(), f.size(), &count), HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(hap_get_frame_texture_format(f.data(), f.size(), 0, &format), HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(hap_get_frame_texture_chunk_count(f.data(), f.size(), 0, &chunks), HAP_RESULT_BAD_FRAME);
  uint8_t dst[16];
  EXPECT_EQ(hap_decode(f.data(), f.size(), 0, hap_decode_callback_serial, nullptr, dst, sizeof dst, nullptr, &format),
            HAP_RESULT_BAD_FRAME);
}

TEST(HapSection, HeaderChecks) {
  struct Case {
    const char* name;
    Bytes frame;
    HapResult result;
    // Read only for the cases that succeed; the failing ones leave both at 0.
    uint64_t data_offset, length;
  };
  const Bytes payload = {1, 2, 3, 4, 5};
  // A header is three length bytes, low byte first, then the type. A length of zero means that
  // four more length bytes follow, which moves the data from offset 4 to 8. In the wrapping case 8
  // + 0xFFFFFFFF would become 7 in 32 bits and seem to fit the 13-byte frame, so the check must
  // not overflow.
  const Case cases[] = {
      {"short header", cat({{5, 0, 0, 0xAB}, payload}), HAP_RESULT_NO_ERROR, 4, 5},
      {"long header", cat({{0, 0, 0, 0xAB}, le32(5), payload}), HAP_RESULT_NO_ERROR, 8, 5},
      {"trailing bytes ignored", cat({{5, 0, 0, 0xAB}, payload, {9, 9}}), HAP_RESULT_NO_ERROR, 4, 5},
      {"empty long section", cat({{0, 0, 0, 0xAB}, le32(0)}), HAP_RESULT_NO_ERROR, 8, 0},
      {"short size past the end", cat({{6, 0, 0, 0xAB}, payload}), HAP_RESULT_BAD_FRAME, 0, 0},
      {"long size past the end", cat({{0, 0, 0, 0xAB}, le32(6), payload}), HAP_RESULT_BAD_FRAME, 0, 0},
      {"long size that wraps 32 bits", cat({{0, 0, 0, 0xAB}, le32(0xFFFFFFFF), payload}), HAP_RESULT_BAD_FRAME, 0, 0},
      {"long header cut", {0, 0, 0, 0xAB, 5, 0, 0}, HAP_RESULT_BAD_FRAME, 0, 0},
      {"one byte", {0xAB}, HAP_RESULT_BAD_FRAME, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t* data = nullptr;
    // Starting at 99 makes the later check for 0 prove that a failing call resets the length.
    uint64_t len = 99;
    uint32_t type = 99;
    ASSERT_EQ(hap_get_section_at_index(c.frame.data(), c.frame.size(), 0, &data, &len, &type), c.result);
    if (c.result == HAP_RESULT_NO_ERROR) {
      // The result points into the frame itself, so it is valid only as long as the frame's bytes
      // are.
      EXPECT_EQ(data, c.frame.data() + c.data_offset);
      EXPECT_EQ(len, c.length);
      EXPECT_EQ(type, 0xABu);
    } else {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(len, 0u);
    }
  }
}

TEST(HapSection, MultipleImagesContainer) {
  const Bytes a = hap_section(0xBF, {1, 2, 3}), b = hap_section(0xB1, {4, 5}, true);
  // Type 0x0D marks a container whose data is a row of complete sections, each with its own
  // header.
  const Bytes f = hap_section(0x0D, cat({a, b}));
  uint32_t count = 0, format = 0, type = 0;
  const uint8_t* data;
  uint64_t len;
  EXPECT_EQ(hap_get_frame_texture_count(f.data(), f.size(), &count), HAP_RESULT_NO_ERROR);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(hap_get_section_at_index(f.data(), f.size(), 1, &data, &len, &type), HAP_RESULT_NO_ERROR);
  EXPECT_EQ(type, 0xB1u);
  EXPECT_EQ(len, 2u);
  // The first byte of b is 4 and that of a is 1, so this shows that index 1 stepped over the whole
  // first section.
  EXPECT_EQ(data[0], 4);
  EXPECT_EQ(hap_get_frame_texture_format(f.data(), f.size(), 0, &format), HAP_RESULT_NO_ERROR);
  // Only the low half of the type selects the format: 0xBF gives F and 0xB1 gives 1.
  EXPECT_EQ(format, HAP_TEX_YCOCG_DXT5);
  EXPECT_EQ(hap_get_frame_texture_format(f.data(), f.size(), 1, &format), HAP_RESULT_NO_ERROR);
  EXPECT_EQ(format, HAP_TEX_RED_RGTC1);
  // The frame is intact and only the index is too high, so the argument is blamed and not the
  // frame.
  EXPECT_EQ(hap_get_section_at_index(f.data(), f.size(), 2, &data, &len, &type), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(hap_get_frame_texture_format(f.data(), f.size(), 2, &format), HAP_RESULT_BAD_ARGUMENTS);

  // An inner section running past the container.
  Bytes bad = hap_section(0x0D, cat({a, {9, 0, 0, 0xB1, 1}}));
  // The second header claims 9 bytes where 1 is left. Counting has to walk over every section and
  // so fails, while a lookup stops at the section it was asked for: index 0 lies before the damage
  // and still succeeds.
  EXPECT_EQ(hap_get_frame_texture_count(bad.data(), bad.size(), &count), HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(hap_get_section_at_index(bad.data(), bad.size(), 1, &data, &len, &type), HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(hap_get_section_at_index(bad.data(), bad.size(), 0, &data, &len, &type), HAP_RESULT_NO_ERROR);

  // A container without sections is valid and counts 0 textures, which puts even index 0 out of
  // range.
  const Bytes empty = hap_section(0x0D, {});
  EXPECT_EQ(hap_get_frame_texture_count(empty.data(), empty.size(), &count), HAP_RESULT_NO_ERROR);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(hap_get_section_at_index(empty.data(), empty.size(), 0, &data, &len, &type), HAP_RESULT_BAD_ARGUMENTS);
}

TEST(HapSection, SingleSectionQueries) {
  const Bytes f = hap_section(0xAB, Bytes(16, 0));
  // chunks starts at 7 so that the 0 expected after the bad index proves the call wrote it.
  uint32_t count = 0, format = 0, chunks = 7;
  EXPECT_EQ(hap_get_frame_texture_count(f.data(), f.size(), &count), HAP_RESULT_NO_ERROR);
  EXPECT_EQ(count, 1u);
  // A section outside a container counts as one texture, so index 0 is its only valid index.
  EXPECT_EQ(hap_get_frame_texture_format(f.data(), f.size(), 1, &format), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(hap_get_frame_texture_chunk_count(f.data(), f.size(), 1, &chunks), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(chunks, 0u);
  EXPECT_EQ(hap_get_frame_texture_format(nullptr, 4, 0, &format), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(hap_get_frame_texture_format(f.data(), f.size(), 0, nullptr), HAP_RESULT_BAD_ARGUMENTS);

  // The two queries have separate results because they judge different halves of the type byte.
  // Format and chunk count are expected to be 0 when their query fails.
  struct Case {
    uint8_t type;
    uint32_t format;
    HapResult format_result;
    uint32_t chunks;
    HapResult chunk_result;
  };
  // 0xA7 has an unknown format but a known compressor, so only the format query fails and the
  // count is still 1. 0xDB and 0x0B are the reverse: format B is found, but the chunk count fails.
  for (const Case c : {Case{0xAB, HAP_TEX_RGB_DXT1, 0, 1, 0}, Case{0xBE, HAP_TEX_RGBA_DXT5, 0, 1, 0},
                       Case{0xAF, HAP_TEX_YCOCG_DXT5, 0, 1, 0}, Case{0xA1, HAP_TEX_RED_RGTC1, 0, 1, 0},
                       Case{0xBC, HAP_TEX_RGBA_BPTC, 0, 1, 0}, Case{0xA7, 0, 3, 1, 0},
                       Case{0xDB, HAP_TEX_RGB_DXT1, 0, 0, 3}, Case{0x0B, HAP_TEX_RGB_DXT1, 0, 0, 3}}) {
    SCOPED_TRACE(c.type);
    // Four bytes are no complete texture block, which does not matter because these queries do not
    // decode the data.
    const Bytes s = hap_section(c.type, {1, 2, 3, 4});
    // Reset for each case, so that a value left from the previous case cannot pass for the
    // expected one.
    format = 99;
    EXPECT_EQ(hap_get_frame_texture_format(s.data(), s.size(), 0, &format), c.format_result);
    EXPECT_EQ(format, c.format);
    EXPECT_EQ(hap_get_frame_texture_chunk_count(s.data(), s.size(), 0, &chunks), c.chunk_result);
    EXPECT_EQ(chunks, c.chunks);
  }
}

// A complex section's data: the decode instructions, then the payload.
Bytes instructions(std::initializer_list<Bytes> tables, const Bytes& payload) {
  // The tables are wrapped in a single 0x01 section, and the payload starts right behind it.
  return cat({hap_section(0x01, cat(tables)), payload});
}

TEST(HapDecodeInstructions, TablesAndTheirChecks) {
  // A compressor takes one byte and a size four, so 2 and 8 bytes both describe two chunks.
  const Bytes comp2 = hap_section(0x02, {0x0A, 0x0A}), size2 = hap_section(0x03, cat({le32(2), le32(3)}));
  struct Case {
    const char* name;
    Bytes data;
    HapResult result;
    uint32_t chunks;
    // Whether an offset table must be reported; it is the only optional one of the three.
    bool offsets;
  };
  // Each table present has to give the same chunk count: 4 compressors against 12 / 4 = 3 sizes is
  // a bad frame, and so is an empty offset table beside two chunks. Two empty tables agree on 0
  // and are accepted, whereas a missing compressor or size table is not. The order of the tables
  // is free, as the case with the unknown instruction shows by putting sizes first.
  const Case cases[] = {
      {"compressors and sizes", instructions({comp2, size2}, {}), HAP_RESULT_NO_ERROR, 2, false},
      {"with offsets", instructions({comp2, size2, hap_section(0x04, cat({le32(0), le32(2)}))}, {}),
       HAP_RESULT_NO_ERROR, 2, true},
      {"unknown instruction skipped", instructions({hap_section(0x09, {1, 2, 3}), size2, comp2}, {}),
       HAP_RESULT_NO_ERROR, 2, false},
      {"4 compressors, 3 sizes",
       instructions({hap_section(0x02, {0x0A, 0x0A, 0x0A, 0x0A}), hap_section(0x03, Bytes(12, 0))}, {}),
       HAP_RESULT_BAD_FRAME, 0, false},
      {"no compressor table", instructions({size2}, {}), HAP_RESULT_BAD_FRAME, 0, false},
      {"no size table", instructions({comp2}, {}), HAP_RESULT_BAD_FRAME, 0, false},
      {"empty offset table beside two chunks", instructions({comp2, size2, hap_section(0x04, {})}, {}),
       HAP_RESULT_BAD_FRAME, 0, false},
      {"empty compressor table beside two sizes", instructions({hap_section(0x02, {}), size2}, {}),
       HAP_RESULT_BAD_FRAME, 0, false},
      {"zero chunks", instructions({hap_section(0x02, {}), hap_section(0x03, {})}, {}), HAP_RESULT_NO_ERROR, 0,
       false},
      {"not decode instructions", cat({hap_section(0x02, {0x0A})}), HAP_RESULT_BAD_FRAME, 0, false},
      {"table past its container", cat({{6, 0, 0, 0x01}, {8, 0, 0, 0x02, 0, 0}}), HAP_RESULT_BAD_FRAME, 0, false},
      {"stray bytes in the container", cat({hap_section(0x01, cat({comp2, size2, {1, 2}}))}), HAP_RESULT_BAD_FRAME,
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t chunks = 99;
    // Left unset on purpose of no value: they are read only after a successful parse.
    const uint8_t *comp, *sizes, *offsets, *payload;
    ASSERT_EQ(hap_parse_decode_instructions(c.data.data(), c.data.size(), &chunks, &comp, &sizes, &offsets, &payload),
              c.result);
    // The outputs are checked only on success, so a failing case ends here.
    if (c.result != HAP_RESULT_NO_ERROR) continue;
    EXPECT_EQ(chunks, c.chunks);
    // A missing offset table has to come back as a null pointer, not as a pointer to an empty
    // table.
    EXPECT_EQ(offsets != nullptr, c.offsets);
    // Every case that succeeds has an empty payload, so the payload pointer must equal the end of
    // the data, just behind the instructions.
    EXPECT_EQ(payload, c.data.data() + c.data.size());
  }
}

}  // namespace
