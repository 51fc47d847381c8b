// Damaged frames: cut at every byte and with random bytes changed, every query and decode
// stays inside the frame and never writes past the destination's capacity.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "fixtures/hap_writer.h"
#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"
#include "media/hap/hap_section.h"

namespace {

using pelmo::testing::Bytes;
using pelmo::testing::hap_test_blocks;
using pelmo::testing::hap_write_frame;
using pelmo::testing::hap_write_texture;
using pelmo::testing::HapTextureOptions;

// Builds three intact frames with the HAP writer and sends damaged copies of them through one
// shared probe, which runs the section parser, the frame queries, the frame info setup and the
// decoder. Damaged bytes may still form a valid frame, so the probe mostly checks bounds and not
// which result comes back. A fatal assertion only leaves the probe, so its callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop there too.
constexpr uint8_t kCanary = 0xCD;

struct Sample {
  const char* name;
  Bytes frame;
  uint32_t sizes[2];  // decoded bytes of textures 0 and 1
};

// The samples differ in chunk count, offset table, header length and compressors, so damage lands
// in different tables. They are rebuilt on every call, and no test sees another's changes.
std::vector<Sample> samples() {
  const Bytes q = hap_test_blocks(32, 16, 16, 1), a = hap_test_blocks(32, 16, 8, 2);
  HapTextureOptions qo, ao, ho, mo;
  qo.format = 0xF;
  qo.compressor = 0xC;
  qo.chunks = 4;
  qo.offset_table = true;
  ao.format = 0x1;
  ao.compressor = 0xC;
  ao.chunks = 3;
  ao.chunk_compressors = {0x0A};
  ho.compressor = 0xB;
  ho.long_header = true;
  mo.format = 0xE;
  mo.compressor = 0xC;
  mo.chunks = 5;
  mo.chunk_compressors = {0x0B, 0x0A};
  mo.long_header = true;
  return {
      {"HAP Q Alpha, chunked", hap_write_frame({hap_write_texture(q, qo), hap_write_texture(a, ao)}),
       {uint32_t(q.size()), uint32_t(a.size())}},
      {"HAP snappy, long headers", hap_write_texture(a, ho), {uint32_t(a.size()), 0}},
      {"HAP Alpha, mixed chunks, long headers", hap_write_texture(q, mo), {uint32_t(q.size()), 0}},
  };
}

// Runs every query and decode on `f`; failures are reported through gtest.
void probe(const Bytes& f, const uint32_t sizes[2], bool parallel) {
  const uint8_t* begin = f.data();
  const uint8_t* end = f.data() + f.size();
  for (uint32_t i = 0; i < 3; ++i) {
    const uint8_t* data;
    uint64_t len;
    uint32_t type;
    if (hap_get_section_at_index(begin, f.size(), i, &data, &len, &type) == HAP_RESULT_NO_ERROR) {
      // The length is compared with the bytes left after data, because data + len could overflow
      // for a huge damaged length. An empty section may start exactly at the end.
      ASSERT_TRUE(data >= begin && data <= end && len <= static_cast<uint64_t>(end - data));
      const uint8_t *comp, *sz, *off, *payload;
      uint32_t chunks;
      // The section type is not looked at, so the parser also gets bytes that were never decode
      // instructions.
      if (hap_parse_decode_instructions(data, len, &chunks, &comp, &sz, &off, &payload) == HAP_RESULT_NO_ERROR) {
        ASSERT_TRUE(payload >= data && payload <= data + len);
        ASSERT_TRUE(comp >= data && comp + chunks <= payload);
        // Sizes take four bytes per chunk. The product is widened first, since 0x40000000 chunks
        // would wrap to 0 in 32 bits and pass.
        ASSERT_TRUE(sz >= data && sz + 4 * uint64_t{chunks} <= payload);
      }
    }
  }
  uint32_t v;
  hap_get_frame_texture_count(begin, f.size(), &v);
  for (uint32_t i = 0; i < 2; ++i) {
    hap_get_frame_texture_format(begin, f.size(), i, &v);
    hap_get_frame_texture_chunk_count(begin, f.size(), i, &v);
  }
  HapFrameInfo info;
  // A damaged frame may be refused with a runtime_error; an exception of another type escapes and
  // fails the test.
  try {
    hap_frame_info_init(&info, 32, 16, begin, f.size());
  } catch (const std::runtime_error&) {
  }
  for (uint32_t tex = 0; tex < 2; ++tex) {
    // Half the size makes an otherwise good texture too big for its buffer. Where sizes[1] is 0,
    // both passes have no capacity, so not one byte may be written.
    for (uint32_t capacity : {sizes[tex], sizes[tex] / 2}) {
      Bytes dst(capacity + 64, kCanary);
      uint64_t bytes = 0;
      uint32_t format;
      const HapResult r =
          hap_decode(begin, f.size(), tex, parallel ? hap_decode_callback_parallel : hap_decode_callback_serial,
                     nullptr, dst.data(), capacity, &bytes, &format);
      if (r == HAP_RESULT_NO_ERROR) {
        ASSERT_LE(bytes, capacity);
      }
      ASSERT_LE(r, HAP_RESULT_INTERNAL_ERROR);
      for (size_t i = capacity; i < dst.size(); ++i) ASSERT_EQ(dst[i], kCanary) << "past the capacity at " << i;
    }
  }
}

// Without this baseline, the damage tests could pass on samples that were never decodable.
TEST(HapDamage, IntactSamplesDecode) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    // A size of 0 marks a missing second texture and ends the loop.
    for (uint32_t tex = 0; tex < 2 && s.sizes[tex]; ++tex) {
      Bytes dst(s.sizes[tex]);
      uint64_t bytes = 0;
      uint32_t format;
      ASSERT_EQ(hap_decode(s.frame.data(), s.frame.size(), tex, hap_decode_callback_serial, nullptr, dst.data(),
                           dst.size(), &bytes, &format),
                HAP_RESULT_NO_ERROR);
      EXPECT_EQ(bytes, s.sizes[tex]);
    }
  }
}

TEST(HapDamage, TruncatedAtEveryByte) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    // Starts at 0, so the empty frame is covered as well.
    for (size_t n = 0; n < s.frame.size(); ++n) {
      // An exact-size copy, so reading one byte too far is a sanitizer report.
      const Bytes cut(s.frame.begin(), s.frame.begin() + n);
      ASSERT_NO_FATAL_FAILURE(probe(cut, s.sizes, n % 2 == 1)) << "cut at " << n;
      uint32_t count;
      EXPECT_NE(hap_get_frame_texture_count(cut.data(), cut.size(), &count), HAP_RESULT_NO_ERROR);
    }
  }
}

TEST(HapDamage, ThousandRandomByteChanges) {
  // The fixed seed repeats the same damage on each run. All samples draw from one generator, so
  // adding or reordering samples changes the damage of those after them.
  std::mt19937 rng(20261214);
  for (const Sample& s : samples()) {
    SCOPED_TRACE(s.name);
    for (int trial = 0; trial < 1000; ++trial) {
      Bytes f = s.frame;
      const int changes = 1 + static_cast<int>(rng() % 3);
      for (int k = 0; k < changes; ++k) {
        // Half of the changes hit the headers and tables at the front.
        const size_t span = rng() % 2 ? std::min<size_t>(f.size(), 96) : f.size();
        // The right side of an assignment is evaluated first since C++17, so the new value is
        // drawn before its position.
        f[rng() % span] = static_cast<uint8_t>(rng());
      }
      ASSERT_NO_FATAL_FAILURE(probe(f, s.sizes, trial % 2 == 1)) << "trial " << trial;
    }
  }
}

}  // namespace
