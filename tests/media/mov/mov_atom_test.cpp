/*
 * Checks how a movie atom header is decoded from a memory buffer and from an open file, and how a
 * fourcc is printed. Tables pair header bytes with the number of bytes the parser may use and the
 * expected return code, sizes and message. The header sits a few bytes into the buffer or file, so
 * the returned offsets must count from its start, not from the atom. Messages go to stdout, which
 * is captured around the call. A result of 1 stands for errors and also for the zero type that
 * ends a list; sizes are compared only when it is 0.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "media/mov/mov_demuxer.h"

namespace {

using pelmo::testing::MovBytes;

struct HeaderCase {
  const char* name;
  std::vector<uint8_t> bytes;  // from the parse offset on
  // The limit handed to the parser, independent of how many bytes exist: "short" supplies 8 and
  // allows 7.
  uint64_t remaining;
  int result;
  uint64_t size, data_offset, data_len;  // relative to the parse offset
  // Searched for as a substring, so an empty one matches any output.
  const char* message;
};

// The 64-bit size is written only when size is 1: head(1, "mdat", 40, 24) makes 8 + 8 + 24 = 40
// bytes. The padding stands in for the data and may be shorter than the size claims.
std::vector<uint8_t> head(uint32_t size, const char* type, uint64_t size64 = 0, size_t pad = 0) {
  MovBytes b;
  b.be32(size).str(type);
  if (size == 1) b.be64(size64);
  b.zeros(pad);
  return b.data;
}

// Size 0 runs to the limit, 32 - 8 = 24 bytes of data; size 1 has a 16-byte header, 40 - 16 = 24.
// A 64-bit size of 16, a header with no data, is refused.
std::vector<HeaderCase> header_cases() {
  return {
      {"short", head(16, "free"), 7, 1, 0, 0, 0, "Invalid size for atom parse"},
      {"zero type ends a list", {0, 0, 0, 16, 0, 0, 0, 0}, 8, 1, 0, 0, 0, ""},
      {"classic", head(16, "free", 0, 8), 16, 0, 16, 8, 8, ""},
      {"size 0 takes the rest", head(0, "mdat", 0, 24), 32, 0, 32, 8, 24, ""},
      {"size 1, 64-bit size", head(1, "mdat", 40, 24), 40, 0, 40, 16, 24, ""},
      {"size 1 without room", head(1, "mdat", 40), 15, 1, 0, 0, 0, "Not enough data for extended parse atom : 15"},
      {"size 1, 64-bit size 16", head(1, "mdat", 16), 16, 1, 0, 0, 0, "Invalid 64bits size : 16"},
      {"size 1 past the end", head(1, "mdat", 48, 16), 32, 1, 0, 0, 0, "Invalid data size and header"},
      {"size 5", head(5, "free", 0, 8), 16, 1, 0, 0, 0, "Invalid size atom : 5"},
      {"size past the end", head(100, "free", 0, 42), 50, 1, 0, 0, 0,
       "Err : Atom classic Invalid data size and header : Data len : 92 ; Max size : 50"},
  };
}

TEST(MovAtom, ParseHeaderInMemory) {
  for (const HeaderCase& c : header_cases()) {
    SCOPED_TRACE(c.name);
    // Parse at offset 3 of a larger buffer: offsets in the result are buffer offsets.
    std::vector<uint8_t> buf(3 + c.bytes.size() + 64, 0xEE);
    std::copy(c.bytes.begin(), c.bytes.end(), buf.begin() + 3);
    MovAtomHeader h{};
    testing::internal::CaptureStdout();
    const int r = mov_atom_parse_header(&h, buf.data(), 3, c.remaining);
    // Capture ends before the checks, so that their failure messages are not swallowed.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, c.result);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    if (c.result == 0) {
      EXPECT_EQ(h.size, c.size);
      EXPECT_EQ(h.data_offset, 3 + c.data_offset);
      EXPECT_EQ(h.data_len, c.data_len);
    }
  }
}

TEST(MovAtom, ReadHeaderFromFile) {
  struct FileCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // May promise more than the file holds, which makes the read itself fail in the last case.
    uint64_t available;
    int result;
    uint64_t size, data_len;
    const char* message;
  };
  const FileCase cases[] = {
      {"too little", head(16, "free", 0, 8), 7, 1, 0, 0, "Not enough data for atom parse : 7"},
      {"classic", head(16, "free", 0, 8), 16, 0, 16, 8, ""},
      {"size 0", head(0, "mdat", 0, 8), 16, 0, 16, 8, ""},
      {"64-bit", head(1, "mdat", 24, 8), 24, 0, 24, 8, ""},
      {"64-bit, no room", head(1, "mdat", 24), 15, 1, 0, 0, "Not enough data for extended parse atom : 15"},
      {"64-bit too small", head(1, "mdat", 12), 16, 1, 0, 0, "Invalid 64bits size : 12"},
      {"size 7", head(7, "free", 0, 8), 16, 1, 0, 0, "Invalid size atom : 7"},
      {"past the available bytes", head(32, "free", 0, 8), 16, 1, 0, 0, "Invalid data size and header"},
      {"file shorter than said", {0, 0, 0}, 8, 1, 0, 0, "Error reading header size : Can't read value (end of file ?)"},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    fwrite("abcd", 1, 4, f);  // the header starts at offset 4
    fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    // The reader starts at the current position. C also requires a seek between writing and
    // reading the same stream.
    fseek(f, 4, SEEK_SET);
    MovAtomHeader h{};
    testing::internal::CaptureStdout();
    const int r = mov_atom_read_header(&h, f, c.available);
    const std::string out = testing::internal::GetCapturedStdout();
    fclose(f);
    EXPECT_EQ(r, c.result);
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    if (c.result == 0) {
      EXPECT_EQ(h.size, c.size);
      EXPECT_EQ(h.data_len, c.data_len);
      // Size minus data length is the header length: 8 for a classic atom, 24 - 8 = 16 for a
      // 64-bit one, so data starts at 12 or 20.
      EXPECT_EQ(h.data_offset, 4 + c.size - c.data_len);
    }
  }
}

TEST(MovAtom, PrintFourcc) {
  testing::internal::CaptureStdout();
  // The top byte prints first: 0x48 is H, 0x61 a, 0x70 p and 0x31 1.
  mov_print_fourcc(0x48617031);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Hap1");
}

}  // namespace
