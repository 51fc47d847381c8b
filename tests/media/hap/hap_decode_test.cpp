// Decoding writer-made texture sections: every compressor, chunk layout and header form,
// capacity checks, chunk errors and how the chunk runner is used.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "fixtures/hap_writer.h"
#include "media/hap/hap_decode.h"
#include "media/hap/hap_section.h"

namespace {

using pelmo::testing::Bytes;
using pelmo::testing::hap_section;
using pelmo::testing::hap_test_blocks;
using pelmo::testing::hap_write_frame;
using pelmo::testing::hap_write_texture;
using pelmo::testing::HapTextureOptions;

// Builds texture sections in memory, with the HAP writer for regular layouts and from hand-made
// tables for odd ones, and checks what hap_decode makes of them: result code, byte count, format
// code and pixels. Most tests go through two helpers, one that decodes into a guarded buffer and
// one that only asks for the declared size. Both preset the byte count to a value no test expects,
// so a count that was never stored shows up as a mismatch.
constexpr uint8_t kCanary = 0xCD;

struct Decoded {
  HapResult result;
  uint64_t bytes;
  uint32_t format;
  Bytes out;  // capacity bytes, then 64 canary bytes
};

// Gives hap_decode exactly the stated capacity and checks the guard bytes behind it on every call,
// whatever the result. It reports with ADD_FAILURE because gtest's fatal assertions cannot be used
// in a function that returns a value.
Decoded decode(const Bytes& frame, uint32_t texture, uint64_t capacity, HapChunkRunner runner = hap_decode_callback_serial,
               void* ctx = nullptr) {
  Decoded d{};
  d.out.assign(capacity + 64, kCanary);
  d.bytes = 12345;
  d.result = hap_decode(frame.data(), frame.size(), texture, runner, ctx, d.out.data(), capacity, &d.bytes, &d.format);
  for (size_t i = capacity; i < d.out.size(); ++i)
    if (d.out[i] != kCanary) ADD_FAILURE() << "written past the capacity at " << i;
  return d;
}

struct Declared {
  HapResult result;
  uint64_t bytes;
};

// Asks for the size without giving a destination. The preset 12345 matters for failures too: the
// table of declared sizes expects 0 there, so the query itself must store it.
Declared declared_size(const Bytes& frame, uint32_t texture = 0) {
  Declared d{};
  d.bytes = 12345;
  d.result = hap_get_texture_decoded_size(frame.data(), frame.size(), texture, &d.bytes);
  return d;
}

// The nibble is the low half of a section's type byte and the compressor is the high half: 0xAB is
// a stored (0xA) DXT1 (0xB) texture.
struct FormatCase {
  uint8_t nibble;
  uint32_t block_bytes, code;
};
constexpr FormatCase kFormats[] = {{0xB, 8, HAP_TEX_RGB_DXT1},
                                   {0xE, 16, HAP_TEX_RGBA_DXT5},
                                   {0xF, 16, HAP_TEX_YCOCG_DXT5},
                                   {0x1, 8, HAP_TEX_RED_RGTC1},
                                   {0xC, 16, HAP_TEX_RGBA_BPTC}};

// The compressor is the one in the section type; chunk_compressors apply inside a 0xC section,
// where 0x0A is a stored chunk and 0x0B a snappy one.
struct LayoutCase {
  const char* name;
  uint8_t compressor;
  uint32_t chunks;
  Bytes chunk_compressors;
  bool offsets;
};
const LayoutCase kLayouts[] = {
    {"stored", 0xA, 1, {}, false},
    {"snappy", 0xB, 1, {}, false},
    {"one snappy chunk", 0xC, 1, {}, false},
    {"seven snappy chunks", 0xC, 7, {}, false},
    {"mixed chunks", 0xC, 5, {0x0A, 0x0B}, false},
    {"mixed chunks by offset", 0xC, 6, {0x0B, 0x0A, 0x0A}, true},
    {"stored chunks by offset", 0xC, 3, {0x0A}, true},
};

// Five formats, seven layouts and two header forms give 70 frames, each decoded by both runners. A
// 36x20 picture has 9 x 5 = 45 blocks, which do not divide evenly into six or seven chunks.
TEST(HapDecode, EveryFormatLayoutAndHeaderFormRoundTrips) {
  for (const FormatCase& f : kFormats) {
    const Bytes blocks = hap_test_blocks(36, 20, f.block_bytes, f.nibble);
    for (const LayoutCase& l : kLayouts) {
      for (bool long_header : {false, true}) {
        SCOPED_TRACE(testing::Message() << l.name << " format " << int(f.nibble) << " long " << long_header);
        HapTextureOptions o;
        o.format = f.nibble;
        o.compressor = l.compressor;
        o.chunks = l.chunks;
        o.chunk_compressors = l.chunk_compressors;
        o.offset_table = l.offsets;
        o.long_header = long_header;
        const Bytes frame = hap_write_texture(blocks, o);
        uint32_t chunks = 0;
        ASSERT_EQ(hap_get_frame_texture_chunk_count(frame.data(), frame.size(), 0, &chunks), HAP_RESULT_NO_ERROR);
        // Sections without a chunk table count as one chunk, which is why the stored and snappy
        // layouts list 1.
        EXPECT_EQ(chunks, l.chunks);
        EXPECT_EQ(declared_size(frame).bytes, blocks.size());
        // Both runners must give the same bytes, so the output may not depend on the order in
        // which chunks finish.
        for (HapChunkRunner runner : {hap_decode_callback_serial, hap_decode_callback_parallel}) {
          const Decoded d = decode(frame, 0, blocks.size(), runner);
          ASSERT_EQ(d.result, HAP_RESULT_NO_ERROR);
          EXPECT_EQ(d.format, f.code);
          EXPECT_EQ(d.bytes, blocks.size());
          EXPECT_EQ(std::memcmp(d.out.data(), blocks.data(), blocks.size()), 0);
        }
        // One byte short: refused before anything is written.
        const Decoded small = decode(frame, 0, blocks.size() - 1);
        EXPECT_EQ(small.result, HAP_RESULT_BUFFER_TOO_SMALL);
        for (size_t i = 0; i < blocks.size() - 1; ++i) ASSERT_EQ(small.out[i], kCanary) << i;
      }
    }
  }
}

TEST(HapDecode, StoredSectionCopiesItsBytes) {
  const Bytes data = hap_test_blocks(8, 8, 8, 1);
  const Bytes frame = hap_section(0xAB, data);
  // The capacity is larger than the texture on purpose: the reported count must be the texture's
  // size and not the capacity.
  const Decoded d = decode(frame, 0, 1000);
  ASSERT_EQ(d.result, HAP_RESULT_NO_ERROR);
  EXPECT_EQ(d.bytes, data.size());
  EXPECT_EQ(d.format, HAP_TEX_RGB_DXT1);
  // The long header form reads its data from byte 8.
  const Bytes long_frame = hap_section(0xAB, data, true);
  // Three zero length bytes mark the long form. Checking them first makes sure the writer really
  // produced it.
  ASSERT_EQ(long_frame[0] | long_frame[1] | long_frame[2], 0);
  const Decoded l = decode(long_frame, 0, data.size());
  ASSERT_EQ(l.result, HAP_RESULT_NO_ERROR);
  EXPECT_EQ(std::memcmp(l.out.data(), data.data(), data.size()), 0);
}

// Spells out the byte order instead of copying memory, so the tables are the same on any host: 6
// becomes 06 00 00 00.
Bytes le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A complex DXT1 section from explicit tables and payload.
Bytes complex_section(const Bytes& compressors, const std::vector<uint32_t>& sizes,
                      const std::vector<uint32_t>* offsets, const Bytes& payload) {
  // One four-byte entry per chunk: sizes {3, 5} become 03 00 00 00 05 00 00 00. The number of
  // compressors and sizes is not compared here, so callers must keep them equal.
  Bytes s, o;
  for (uint32_t v : sizes) s = cat({s, le32(v)});
  Bytes tables = cat({hap_section(0x02, compressors), hap_section(0x03, s)});
  // A null pointer leaves the 0x04 table out altogether, which is different from an empty one:
  // chunks are then read back to back.
  if (offsets) {
    for (uint32_t v : *offsets) o = cat({o, le32(v)});
    tables = cat({tables, hap_section(0x04, o)});
  }
  // The tables sit in a 0x01 section of their own and the payload follows it directly. Chunk
  // offsets count from the start of that payload.
  return hap_section(0xCB, cat({hap_section(0x01, tables), payload}));
}

TEST(HapDecode, OffsetsMayOverlapOrLeaveGaps) {
  const Bytes payload = {'A', 'A', 'A', 'A', 'x', 'x', 'B', 'B', 'B', 'B'};
  // Output follows the order of the table, not of the offsets. Sizes 4, 4, 4, 1 at 6, 0, 2, 9 read
  // BBBB, AAAA, AAxx and B: 13 bytes out of a 10-byte payload.
  const std::vector<uint32_t> offsets = {6, 0, 2, 9};
  const Bytes frame = complex_section({0x0A, 0x0A, 0x0A, 0x0A}, {4, 4, 4, 1}, &offsets, payload);
  const Decoded d = decode(frame, 0, 13);
  ASSERT_EQ(d.result, HAP_RESULT_NO_ERROR);
  EXPECT_EQ(d.bytes, 13u);
  EXPECT_EQ(std::string(d.out.begin(), d.out.begin() + 13), "BBBBAAAAAAxxB");
  // Without the offset table the same chunks sit back to back.
  const Bytes packed = complex_section({0x0A, 0x0A}, {3, 5}, nullptr, payload);
  const Decoded p = decode(packed, 0, 8);
  ASSERT_EQ(p.result, HAP_RESULT_NO_ERROR);
  EXPECT_EQ(std::string(p.out.begin(), p.out.begin() + 8), "AAAAxxBB");
}

TEST(HapDecode, ChunksOutsideTheSectionAreBadFrames) {
  const Bytes payload(10, 'z');
  const std::vector<uint32_t> past_end = {8}, huge = {0xFFFFFFFF};
  // Offset 8 plus size 3 ends at 11, one past the 10-byte payload.
  EXPECT_EQ(decode(complex_section({0x0A}, {3}, &past_end, payload), 0, 64).result, HAP_RESULT_BAD_FRAME);
  // Offset 0xFFFFFFFF plus size 1 is 0 in 32-bit arithmetic, so a wrapped sum would look like a
  // valid range.
  EXPECT_EQ(decode(complex_section({0x0A}, {1}, &huge, payload), 0, 64).result, HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(decode(complex_section({0x0A}, {0xFFFFFFFF}, nullptr, payload), 0, 64).result, HAP_RESULT_BAD_FRAME);
  // Each chunk would fit alone, but back to back they need 6 + 5 = 11 bytes.
  EXPECT_EQ(decode(complex_section({0x0A, 0x0A}, {6, 5}, nullptr, payload), 0, 64).result, HAP_RESULT_BAD_FRAME);
  // Their size is not declared either.
  EXPECT_EQ(declared_size(complex_section({0x0A}, {3}, &past_end, payload)).result, HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(declared_size(complex_section({0x0A, 0x0A}, {6, 5}, nullptr, payload)).result, HAP_RESULT_BAD_FRAME);
}

// Empty tables are a valid frame and not an error; the count must be stored as 0.
TEST(HapDecode, ZeroChunksDecodeZeroBytes) {
  const Bytes frame = complex_section({}, {}, nullptr, {});
  const Decoded d = decode(frame, 0, 16);
  EXPECT_EQ(d.result, HAP_RESULT_NO_ERROR);
  EXPECT_EQ(d.bytes, 0u);
}

// Counts its calls through the context pointer, which hap_decode hands on to the runner, and
// leaves the real work to the serial runner so the decode still succeeds.
struct CountingRunner {
  int calls = 0;
  static void run(HapChunkWork work, HapChunk* chunks, uint32_t count, void* ctx) {
    static_cast<CountingRunner*>(ctx)->calls++;
    hap_decode_callback_serial(work, chunks, count, nullptr);
  }
};

TEST(HapDecode, RunnerIsUsedOnlyForSeveralChunks) {
  const Bytes blocks = hap_test_blocks(16, 16, 8, 3);
  HapTextureOptions o;
  o.compressor = 0xC;
  o.chunks = 1;
  CountingRunner counter;
  EXPECT_EQ(decode(hap_write_texture(blocks, o), 0, blocks.size(), CountingRunner::run, &counter).result, 0u);
  // A single chunk is decoded without the runner.
  EXPECT_EQ(counter.calls, 0);
  o.chunks = 4;
  EXPECT_EQ(decode(hap_write_texture(blocks, o), 0, blocks.size(), CountingRunner::run, &counter).result, 0u);
  // Four chunks arrive in one call with a count of 4, not in four calls. The counter still holds
  // the 0 from the first decode.
  EXPECT_EQ(counter.calls, 1);
}

TEST(HapDecode, ChunkErrorsComeAfterEveryChunkHasRun) {
  // Chunk 1 has compressor 0x0C: the others are still decoded, then the first error is returned.
  const Bytes payload = {'a', 'b', 'c', 'd', 'e', 'f'};
  const Bytes frame = complex_section({0x0A, 0x0C, 0x0A}, {2, 2, 2}, nullptr, payload);
  const Decoded d = decode(frame, 0, 6);
  EXPECT_EQ(d.result, HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(std::string(d.out.begin(), d.out.begin() + 2), "ab");
  // Bytes 2 and 3 are left unchecked, as they belong to the failed chunk. That "ef" lands at 4
  // shows the failed chunk still takes up its two bytes of output.
  EXPECT_EQ(std::string(d.out.begin() + 4, d.out.begin() + 6), "ef");
}

TEST(HapDecode, SnappyInvalidInputIsABadFrame) {
  // A length varint that never ends.
  const Bytes bad_varint = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The same broken data is tried twice, as a whole snappy section and as a single chunk, since
  // the two are laid out differently in the frame.
  EXPECT_EQ(decode(hap_section(0xBB, bad_varint), 0, 64).result, HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(decode(complex_section({0x0B}, {6}, nullptr, bad_varint), 0, 64).result, HAP_RESULT_BAD_FRAME);
  // A valid length (10) followed by a copy that reaches before the start of the output.
  const Bytes bad_body = {10, 0x01 | (2 << 2), 0x05};
  // Tag byte 9 is a snappy copy with a one-byte offset: length 4 + 2 = 6 from 5 bytes back, while
  // the output is still empty.
  EXPECT_EQ(decode(hap_section(0xBB, bad_body), 0, 64).result, HAP_RESULT_BAD_FRAME);
  // The declared total, 10 + 1 = 11, fits in 64 bytes, so the error comes from the snappy body and
  // not from the capacity. The good second chunk must not hide it.
  const Decoded c = decode(complex_section({0x0B, 0x0A}, {3, 1}, nullptr, cat({bad_body, {'q'}})), 0, 64);
  EXPECT_EQ(c.result, HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(declared_size(hap_section(0xBB, bad_varint)).result, HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(declared_size(complex_section({0x0B}, {6}, nullptr, bad_varint)).result, HAP_RESULT_BAD_FRAME);
  // A claimed length above the capacity is refused before decompression, and declared as
  // it is, nothing of it allocated.
  const Bytes huge = hap_section(0xBB, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
  // The varint holds 4 x 7 one bits and then 0xF in the top four, which makes 0xFFFFFFFF. No
  // compressed data follows it.
  EXPECT_EQ(decode(huge, 0, 64).result, HAP_RESULT_BUFFER_TOO_SMALL);
  EXPECT_EQ(declared_size(huge).bytes, 0xFFFFFFFFu);
}

// The results fall into two groups: an index with no texture behind it is a bad argument, while a
// section that cannot be understood or is cut short is a bad frame.
TEST(HapDecode, DeclaredSizesOfEverySectionForm) {
  const Bytes payload = {'A', 'A', 'A', 'A', 'x', 'x', 'B', 'B', 'B', 'B'};
  const std::vector<uint32_t> offsets = {6, 0, 2, 9};
  HapTextureOptions snappy;
  snappy.compressor = 0xB;
  const Bytes dxt1 = hap_write_texture(Bytes(24, 7), snappy);
  // The second texture is a stored section of 40 bytes, different from the 24 of the first, so a
  // mixed-up index would be noticed.
  const Bytes two = hap_write_frame({dxt1, hap_section(0xA1, Bytes(40, 1))});
  const struct {
    const char* name;
    Bytes frame;
    uint32_t texture;
    Declared want;
  } cases[] = {
      {"stored", hap_section(0xAB, Bytes(8, 1)), 0, {HAP_RESULT_NO_ERROR, 8}},
      {"snappy", dxt1, 0, {HAP_RESULT_NO_ERROR, 24}},
      {"chunks by offset, overlapping", complex_section({0x0A, 0x0A, 0x0A, 0x0A}, {4, 4, 4, 1}, &offsets, payload),
       0, {HAP_RESULT_NO_ERROR, 13}},
      {"no chunks", complex_section({}, {}, nullptr, {}), 0, {HAP_RESULT_NO_ERROR, 0}},
      {"second of two textures", two, 1, {HAP_RESULT_NO_ERROR, 40}},
      {"no second texture", dxt1, 1, {HAP_RESULT_BAD_ARGUMENTS, 0}},
      {"third texture", two, 2, {HAP_RESULT_BAD_ARGUMENTS, 0}},
      {"unknown format", hap_section(0xA7, Bytes(8, 1)), 0, {HAP_RESULT_BAD_FRAME, 0}},
      {"unknown compressor", hap_section(0xDB, Bytes(8, 1)), 0, {HAP_RESULT_BAD_FRAME, 0}},
      {"cut section", Bytes(dxt1.begin(), dxt1.end() - 1), 0, {HAP_RESULT_BAD_FRAME, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Declared d = declared_size(c.frame, c.texture);
    EXPECT_EQ(d.result, c.want.result);
    // Compared for failures too, where the stored size must be 0.
    EXPECT_EQ(d.bytes, c.want.bytes);
  }
  uint64_t bytes;
  EXPECT_EQ(hap_get_texture_decoded_size(nullptr, 8, 0, &bytes), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(hap_get_texture_decoded_size(dxt1.data(), dxt1.size(), 0, nullptr), HAP_RESULT_BAD_ARGUMENTS);
}

// Changes one argument at a time from a call that works.
TEST(HapDecode, BadArguments) {
  const Bytes frame = hap_section(0xAB, Bytes(8, 1));
  uint8_t dst[8];
  uint32_t format;
  // The byte count pointer is null in every call here, so the successful one also proves that it
  // is optional.
  const auto call = [&](uint32_t tex, HapChunkRunner r, void* d, uint32_t* f) {
    return hap_decode(frame.data(), frame.size(), tex, r, nullptr, d, sizeof dst, nullptr, f);
  };
  // Index 2 is more than a frame of two textures could have, and index 1 is missing only because
  // this frame has one. Both get the same result.
  EXPECT_EQ(call(2, hap_decode_callback_serial, dst, &format), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(call(1, hap_decode_callback_serial, dst, &format), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(call(0, nullptr, dst, &format), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(call(0, hap_decode_callback_serial, nullptr, &format), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(call(0, hap_decode_callback_serial, dst, nullptr), HAP_RESULT_BAD_ARGUMENTS);
  EXPECT_EQ(hap_decode(nullptr, 8, 0, hap_decode_callback_serial, nullptr, dst, 8, nullptr, &format),
            HAP_RESULT_BAD_ARGUMENTS);
  // With nothing changed the call succeeds, so the failures above come from the changed argument.
  EXPECT_EQ(call(0, hap_decode_callback_serial, dst, &format), HAP_RESULT_NO_ERROR);
  // An unknown texture format stores 0.
  const Bytes odd = hap_section(0xA7, Bytes(8, 1));
  // Preset to a nonzero value, so the 0 checked below must have been stored by the failing call.
  format = 5;
  EXPECT_EQ(hap_decode(odd.data(), odd.size(), 0, hap_decode_callback_serial, nullptr, dst, 8, nullptr, &format),
            HAP_RESULT_BAD_FRAME);
  EXPECT_EQ(format, 0u);
  const Bytes odd_comp = hap_section(0xDB, Bytes(8, 1));
  EXPECT_EQ(decode(odd_comp, 0, 8).result, HAP_RESULT_BAD_FRAME);
}

TEST(HapDecode, ThrowingRunnerIsAnInternalError) {
  const Bytes blocks = hap_test_blocks(16, 16, 8, 3);
  HapTextureOptions o;
  o.compressor = 0xC;
  // Two chunks are needed, because a single one would bypass the runner and nothing would throw.
  o.chunks = 2;
  // A lambda without captures converts to the plain function pointer. Its exception must be caught
  // inside hap_decode and come back as a result code.
  const HapChunkRunner throwing = [](HapChunkWork, HapChunk*, uint32_t, void*) { throw std::runtime_error("x"); };
  EXPECT_EQ(decode(hap_write_texture(blocks, o), 0, blocks.size(), throwing).result, HAP_RESULT_INTERNAL_ERROR);
}

// Uses plain numbers instead of the constants, so renumbering the codes fails here. Values above
// 4, up to the largest 32-bit one, share the fallback text.
TEST(HapResultText, Table) {
  EXPECT_STREQ(hap_result_to_string(0), "HapResult_No_Error");
  EXPECT_STREQ(hap_result_to_string(1), "HapResult_Bad_Arguments");
  EXPECT_STREQ(hap_result_to_string(2), "HapResult_Buffer_Too_Small");
  EXPECT_STREQ(hap_result_to_string(3), "HapResult_Bad_Frame");
  EXPECT_STREQ(hap_result_to_string(4), "HapResult_Internal_Error");
  EXPECT_STREQ(hap_result_to_string(5), "HapResult : Error unknown");
  EXPECT_STREQ(hap_result_to_string(0xFFFFFFFF), "HapResult : Error unknown");
}

}  // namespace
