/*
 * Runs the WAV reader against files built in memory, both well formed and damaged, and checks the
 * fields, samples, error texts and console output it gives. Most tests build chunks with the
 * fixture writer and pass the bytes to open_bytes, which saves them in a temporary directory,
 * opens them and records the outcome. The readers stay in the fixture until TearDown closes them,
 * so a test may also close one early. Sample data comes from a fixed byte pattern, which lets a
 * read at any position be compared with the source bytes.
 */
#include "media/wav/wav_demuxer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"

namespace {

using namespace pelmo::testing;

// The factor 37 is odd, so the bytes run through all 256 values before they repeat: 11, 48, 85 and
// so on, wrapping at 256. A read shifted by less than 256 bytes therefore gives different data. A
// shorter ramp equals the start of a longer one.
std::vector<uint8_t> ramp(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + 11);
  return v;
}

// One reader with the result of its opening; error stays empty when the open succeeded.
struct Opened {
  WavDemuxer wav;
  std::string error;
  std::string out;
};

// Writes test files and opens them; every reader is closed when the test ends.
class WavFiles : public ::testing::Test {
 protected:
  TempDir dir_;
  // A deque does not move its elements when it grows at the end, so the references returned by
  // open_bytes stay valid after later opens.
  std::deque<Opened> open_;
  int count_ = 0;

  // Runs before the fixture's members are destroyed, so the readers are closed while dir_ still
  // exists. Readers that a test has already closed, or that failed to open, are closed here too,
  // so wav_demuxer_close has to accept both.
  void TearDown() override {
    for (Opened& o : open_) wav_demuxer_close(o.wav);
  }

  std::string put(const std::vector<uint8_t>& bytes) {
    // The counter gives each file its own name, f0.wav, f1.wav and so on, so a new file never
    // overwrites one that an earlier reader still has open.
    const std::string path = dir_.file("f" + std::to_string(count_++) + ".wav");
    write_bytes(path, bytes);
    return path;
  }

  Opened& open_bytes(const std::vector<uint8_t>& bytes) {
    // The reader is stored before the open is tried, so TearDown reaches it even after a failure.
    Opened& o = open_.emplace_back();
    wav_demuxer_init(o.wav);
    const std::string path = put(bytes);
    // Capturing starts after the file is written, so out holds only what the open itself prints.
    // Only a std::runtime_error counts as an expected failure; any other exception leaves this
    // function and fails the test.
    testing::internal::CaptureStdout();
    try {
      wav_demuxer_open(o.wav, path.c_str());
    } catch (const std::runtime_error& e) {
      o.error = e.what();
    }
    o.out = testing::internal::GetCapturedStdout();
    return o;
  }
};

// Tag 1, 2 channels, 48000 Hz, 16 bits, sub-format 1. One frame takes 2 x 16 / 8 = 4 bytes, which
// the sample counts below rely on.
const WavFmt kS16Stereo{1, 2, 48000, 16, 1};

struct OpenCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* error;     // "" when the file opens
  const char* out;       // what the open prints
  uint64_t nb_samples;   // when it opens
  uint64_t data_offset;  // when it opens; 0 = not checked
};

// Replaces the four characters at offset 0 and those at offset 8, and leaves the size field
// between them as it was. The bytes are taken by value, so the caller's vector does not change.
std::vector<uint8_t> with_form(std::vector<uint8_t> b, const char* form, const char* type) {
  memcpy(b.data(), form, 4);
  memcpy(b.data() + 8, type, 4);
  return b;
}

// Expected offsets add up the chunks before the samples. An odd payload is followed by a pad byte,
// so the 3-byte junk chunk takes 8 + 3 + 1 = 12 bytes, and data after it starts at 12 + 12 + 24 +
// 8 = 56. Sample counts keep whole frames only: 42 bytes of 4-byte frames give 10, and the last 2
// bytes are dropped.
TEST_F(WavFiles, OpenTable) {
  const auto data40 = ramp(40);  // 10 stereo s16 frames
  const auto odd = wav_chunk("junk", ramp(3));
  WavChunk short_fmt = wav_fmt_chunk(kS16Stereo);
  // A plain fmt payload has 16 bytes; 14 cut off the bits per sample field at its end.
  short_fmt.payload.resize(14);
  WavChunk short_ext = wav_fmt_chunk({0xFFFE, 2, 48000, 16, 1});
  // 24 bytes end just before the sub-format field of the extensible layout.
  short_ext.payload.resize(24);
  const uint64_t wrap = UINT64_MAX - 7;  // payload + 8 + size wraps back to the chunk itself

  // A chunk that cannot be parsed prints a warning and ends the walk: after a bad ds64 chunk, the
  // fmt chunk behind it is not found. A bad fmt chunk passes its own text on as the error, while a
  // bad data or ds64 chunk shows up as a missing chunk. In RF64 the ds64 chunk has to come before
  // the data chunk; in RIFF it only causes a warning and its size is ignored.
  const OpenCase cases[] = {
      {"43 bytes", [] {
         // The smallest headers take 12 + 24 + 8 = 44 bytes, so 43 is one byte short of them.
         auto b = wav_build_simple(kS16Stereo, ramp(40));
         b.resize(43);
         return b;
       }(),
       "Not enough bytes in wav file", "", 0, 0},
      {"not riff", with_form(wav_build_simple(kS16Stereo, data40), "RIFX", "WAVE"), "Not a riff/rf64 file", "", 0, 0},
      {"not wave", with_form(wav_build_simple(kS16Stereo, data40), "RIFF", "AVI "), "Not a wav file", "", 0, 0},
      {"odd chunk and its pad byte", wav_build({odd, wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40)}), "", "", 10,
       12 + 12 + 24 + 8},
      {"odd data then fmt", wav_build({wav_data_chunk(ramp(3)), wav_fmt_chunk({1, 1, 8000, 8, 1})}), "", "", 3, 20},
      {"data longer than the file, partial frame dropped", wav_build({wav_fmt_chunk(kS16Stereo), wav_data_chunk(ramp(42), 1000)}),
       "", "", 10, 44},
      {"streamed data size", wav_build({wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40, 0xFFFFFFFFu)}), "", "", 10, 44},
      {"empty data", wav_build({wav_fmt_chunk(kS16Stereo), wav_data_chunk({}), wav_chunk("pad ", ramp(8))}),
       "Can't calculate data samples count", "", 0, 0},
      {"no data", wav_build({wav_fmt_chunk(kS16Stereo), wav_chunk("LIST", ramp(20))}), "Can't find valid DATA Chunk", "", 0, 0},
      {"no fmt", wav_build({wav_chunk("LIST", ramp(20)), wav_data_chunk(data40)}), "Can't find valid FMT Chunk", "", 0, 0},
      {"second fmt wins", wav_build({wav_fmt_chunk({1, 1, 8000, 8, 1}), wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40)}),
       "", "", 10, 0},
      {"rf64 ds64 first", wav_build_simple(kS16Stereo, data40, true), "", "", 10, 0},
      {"rf64 ds64 between fmt and data, odd chunk", wav_build({wav_fmt_chunk(kS16Stereo), odd, wav_ds64_chunk(40),
                                                                wav_data_chunk(data40, 0xFFFFFFFFu)}, "RF64"), "", "", 10, 0},
      {"rf64 ds64 after data", wav_build({wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40, 0xFFFFFFFFu), wav_ds64_chunk(40)}, "RF64"),
       "Can't find valid DATA Chunk", "WARNING : failed to parse chunk in WAV : Invalid data chunk size in RF64\n", 0, 0},
      {"rf64 without ds64", wav_build({wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40)}, "RF64"),
       "Can't find valid DATA Chunk", "WARNING : failed to parse chunk in WAV : Invalid data chunk size in RF64\n", 0, 0},
      {"rf64 chunk table", wav_build({wav_ds64_chunk(40, 10, 1), wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40)}, "RF64"),
       "Can't find valid FMT Chunk", "WARNING : failed to parse chunk in WAV : RF64 file with chunk table unsupported\n", 0, 0},
      {"short ds64", wav_build({wav_chunk("ds64", ramp(20)), wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40)}, "RF64"),
       "Can't find valid FMT Chunk", "WARNING : failed to parse chunk in WAV : Invalid ds64 chunk size\n", 0, 0},
      {"ds64 in riff keeps the data chunk's size", wav_build({wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40), wav_ds64_chunk(1000000)}),
       "", "WARNING : DS64 chunk found in RIFF file\n", 10, 0},
      {"rf64 ds64 larger than the file", wav_build({wav_ds64_chunk(1ull << 40), wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40)}, "RF64"),
       "", "", 10, 0},
      {"rf64 wrapping ds64 size, fmt after data", wav_build({wav_ds64_chunk(wrap), wav_data_chunk(data40), wav_fmt_chunk(kS16Stereo)}, "RF64"),
       "Can't find valid FMT Chunk", "", 0, 0},
      {"rf64 largest ds64 size", wav_build({wav_ds64_chunk(UINT64_MAX), wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40)}, "RF64"),
       "", "", 10, 0},
      {"short fmt", wav_build({short_fmt, wav_data_chunk(data40)}), "Invalid fmt chunk size",
       "WARNING : failed to parse chunk in WAV : Invalid fmt chunk size\n", 0, 0},
      {"short extensible fmt", wav_build({short_ext, wav_data_chunk(data40)}), "Invalid fmt wav extensible chunk size",
       "WARNING : failed to parse chunk in WAV : Invalid fmt wav extensible chunk size\n", 0, 0},
      {"extensible sub-format 2", wav_build({wav_fmt_chunk({0xFFFE, 2, 48000, 16, 2}), wav_data_chunk(data40)}),
       "Unsupported audio format (WAV EXTENSIBLE) : MS ADPCM",
       "WARNING : failed to parse chunk in WAV : Unsupported audio format (WAV EXTENSIBLE) : MS ADPCM\n", 0, 0},
      {"extensible sub-format 0x1234", wav_build({wav_fmt_chunk({0xFFFE, 2, 48000, 16, 0x1234}), wav_data_chunk(data40)}),
       "Unsupported audio format (WAV EXTENSIBLE) : format tag 4660",
       "WARNING : failed to parse chunk in WAV : Unsupported audio format (WAV EXTENSIBLE) : format tag 4660\n", 0, 0},
      {"adpcm", wav_build({wav_fmt_chunk({2, 2, 48000, 16, 1}), wav_data_chunk(data40)}), "Unsupported audio format : MS ADPCM",
       "WARNING : failed to parse chunk in WAV : Unsupported audio format : MS ADPCM\n", 0, 0},
      {"mu-law", wav_build({wav_fmt_chunk({7, 1, 8000, 8, 1}), wav_data_chunk(data40)}), "Unsupported audio format : mu-law",
       "WARNING : failed to parse chunk in WAV : Unsupported audio format : mu-law\n", 0, 0},
      {"a-law", wav_build({wav_fmt_chunk({6, 1, 8000, 8, 1}), wav_data_chunk(data40)}), "Unsupported audio format : A-law",
       "WARNING : failed to parse chunk in WAV : Unsupported audio format : A-law\n", 0, 0},
      {"12 bits", wav_build({wav_fmt_chunk({1, 2, 48000, 12, 1}), wav_data_chunk(data40)}), "Unsupported bits per sample : 12",
       "WARNING : failed to parse chunk in WAV : Unsupported bits per sample : 12\n", 0, 0},
      {"4 bits", wav_build({wav_fmt_chunk({1, 2, 48000, 4, 1}), wav_data_chunk(data40)}), "Unsupported bits per sample : 4",
       "WARNING : failed to parse chunk in WAV : Unsupported bits per sample : 4\n", 0, 0},
      {"0 channels", wav_build({wav_fmt_chunk({1, 0, 48000, 16, 1}), wav_data_chunk(data40)}), "Invalid channels count (0)",
       "WARNING : failed to parse chunk in WAV : Invalid channels count (0)\n", 0, 0},
      {"0 Hz", wav_build({wav_fmt_chunk({1, 2, 0, 16, 1}), wav_data_chunk(data40)}), "Invalid frequency (0)",
       "WARNING : failed to parse chunk in WAV : Invalid frequency (0)\n", 0, 0},
      {"chunk header cut by the end of the file", [&] {
         // The LIST chunk takes 8 + 40 = 48 bytes. With fmt and data already found, its cut header
         // ends the walk without an error or a warning.
         auto b = wav_build({wav_fmt_chunk(kS16Stereo), wav_data_chunk(data40), wav_chunk("LIST", ramp(40))});
         b.resize(b.size() - 44);  // leaves 4 bytes of the LIST header
         return b;
       }(), "", "", 10, 0},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Opened& o = open_bytes(c.bytes);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.out, c.out);
    if (*c.error == 0) {
      EXPECT_EQ(o.wav.nb_samples, c.nb_samples);
      if (c.data_offset) {
        EXPECT_EQ(o.wav.data_offset, c.data_offset);
      }
    }
    // Closing has to clear both pointers after a failed open as well as after a good one. TearDown
    // then closes the same reader a second time.
    wav_demuxer_close(o.wav);
    EXPECT_EQ(o.wav.pfile, nullptr);
    EXPECT_EQ(o.wav.mutex_read, nullptr);
  }
}

TEST_F(WavFiles, WrappingDs64SizeEndsTheWalk) {
  // Guard against a walk that never ends: the open runs on its own thread.
  const std::string path =
      put(wav_build({wav_ds64_chunk(UINT64_MAX - 7), wav_data_chunk(ramp(40)), wav_fmt_chunk(kS16Stereo)}, "RF64"));
  // The reader is local to the task and the path is captured by copy, so the thread uses nothing
  // of the fixture. The ds64 size of 2^64 - 8 replaces the one in the data chunk, and adding the 8
  // header bytes gives 0 modulo 2^64, so a plain sum would lead back to the same data chunk again
  // and again.
  auto done = std::async(std::launch::async, [path] {
    WavDemuxer w;
    wav_demuxer_init(w);
    std::string error;
    try {
      wav_demuxer_open(w, path.c_str());
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    wav_demuxer_close(w);
    return error;
  });
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // The process has to end here. The future returned by std::async waits for its task when it is
    // destroyed, so leaving the test normally would hang on the same endless walk.
    ADD_FAILURE() << "the chunk walk does not end";
    std::_Exit(1);
  }
  // The fmt chunk lies behind the data chunk, so this error shows that the walk stopped at the
  // wrapping size.
  EXPECT_EQ(done.get(), "Can't find valid FMT Chunk");
}

// The descriptor follows from the format tag, or the sub-format when the tag is 0xFFFE, together
// with the bits per sample. Integer 40 bits and float 16 bits still open; only the descriptor call
// reports them, by a printed text and AUDIO_PCM_UNSUPPORTED instead of an exception.
TEST_F(WavFiles, FormatsAndDescriptors) {
  struct Case {
    WavFmt fmt;
    AudioPcmDescriptor desc;
    const char* out;
  };
  const Case cases[] = {
      {{1, 1, 8000, 8, 1}, AUDIO_PCM_U8, ""},
      {{1, 2, 44100, 16, 1}, AUDIO_PCM_S16_LE, ""},
      {{1, 2, 96000, 24, 1}, AUDIO_PCM_S24_LE, ""},
      {{1, 2, 48000, 32, 1}, AUDIO_PCM_S32_LE, ""},
      {{3, 2, 48000, 32, 1}, AUDIO_PCM_F32_LE, ""},
      {{3, 1, 48000, 64, 1}, AUDIO_PCM_F64_LE, ""},
      {{0xFFFE, 6, 48000, 24, 1}, AUDIO_PCM_S24_LE, ""},
      {{0xFFFE, 2, 48000, 64, 3}, AUDIO_PCM_F64_LE, ""},
      {{1, 2, 48000, 40, 1}, AUDIO_PCM_UNSUPPORTED, "ERROR : Unsupported wav quantification int 40 bits"},
      {{3, 2, 48000, 16, 1}, AUDIO_PCM_UNSUPPORTED, "ERROR : Unsupported wav quantification float 16 bits"},
  };
  for (const Case& c : cases) {
    // Multiplying first keeps the division exact: 6 channels of 24 bits give 144 / 8 = 18 bytes.
    const uint32_t frame = c.fmt.channels * c.fmt.bits / 8;
    Opened& o = open_bytes(wav_build_simple(c.fmt, ramp(frame * 25)));
    SCOPED_TRACE(std::to_string(c.fmt.tag) + " " + std::to_string(c.fmt.bits));
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.wav.channels, c.fmt.channels);
    EXPECT_EQ(o.wav.frequence, c.fmt.rate);
    EXPECT_EQ(o.wav.bits_per_sample, c.fmt.bits);
    EXPECT_EQ(o.wav.bytes_per_frame, frame);
    EXPECT_EQ(o.wav.nb_samples, 25u);
    EXPECT_FLOAT_EQ(o.wav.duration_sec, 25.0f / c.fmt.rate);
    // open_bytes has ended its own capture by now; gtest allows only one capture of stdout at a
    // time.
    testing::internal::CaptureStdout();
    EXPECT_EQ(wav_demuxer_get_descriptor(o.wav), c.desc);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
  }
}

// One reader goes through a failed open, a read, two closes in a row and another open, so each
// call has to leave it in a state the next can handle.
TEST_F(WavFiles, MissingFileAndReadsOfAnUnopenedReader) {
  WavDemuxer w;
  wav_demuxer_init(w);
  const std::string path = dir_.file("none.wav");
  try {
    wav_demuxer_open(w, path.c_str());
    ADD_FAILURE() << "opened a missing file";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Can't open file : " + path + ". Error : 2. No such file or directory");
  }
  // The path stays readable in the reader after the failed open.
  EXPECT_STREQ(w.filepath, path.c_str());
  uint8_t b[4];
  EXPECT_THROW(wav_demuxer_read_samples_locked(w, b, 0, 1), std::runtime_error);
  wav_demuxer_close(w);
  wav_demuxer_close(w);
  // A null path ends in std::bad_alloc, which open_bytes would not catch, so the open is called
  // directly.
  EXPECT_THROW(wav_demuxer_open(w, nullptr), std::bad_alloc);
  wav_demuxer_close(w);
}

// A frame is 6 x 3 = 18 bytes, and the bext chunk of 7 bytes plus a pad byte comes before the fmt
// chunk.
TEST_F(WavFiles, ReadsAtAnyPositionAndTheEnd) {
  const auto data = ramp(6 * 3 * 1000);  // 1000 frames of 6-channel s24, EXTENSIBLE
  Opened& o = open_bytes(
      wav_build({wav_chunk("bext", ramp(7)), wav_fmt_chunk({0xFFFE, 6, 48000, 24, 1}), wav_data_chunk(data)}));
  ASSERT_EQ(o.error, "");
  ASSERT_EQ(o.wav.nb_samples, 1000u);
  // One frame more than the file holds, so the byte behind a full read of 1000 frames can still be
  // checked.
  std::vector<uint8_t> got(18 * 1001);
  // Each row gives the start frame, the frames asked for and the frames expected. A request past
  // the end is shortened: from 990 only 10 of 100 frames remain.
  const uint64_t positions[][3] = {{0, 1000, 1000}, {1, 1, 1}, {517, 100, 100}, {990, 100, 10}, {999, 5, 1}, {3, 0, 0}};
  for (const auto& p : positions) {
    SCOPED_TRACE(p[0]);
    // Refilling removes the result of the previous row, which could otherwise hide a read that
    // wrote nothing.
    std::fill(got.begin(), got.end(), 0xEE);
    ASSERT_EQ(wav_demuxer_read_samples(o.wav, got.data(), p[0], p[1]), p[2]);
    EXPECT_EQ(memcmp(got.data(), data.data() + p[0] * 18, p[2] * 18), 0);
    EXPECT_EQ(got[p[2] * 18], 0xEE) << "wrote past the frames read";
  }
  try {
    // A start equal to the sample count is an error, not a read of 0 frames.
    wav_demuxer_read_samples(o.wav, got.data(), 1000, 1);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can't read samples (invalid start sample : 1000 ; Max samples count : 1000");
  }
}

// Four threads read through one shared reader, so a seek and read that were not kept together by
// the lock would return another thread's samples.
TEST_F(WavFiles, LockedReadsFromSeveralThreads) {
  const auto data = ramp(4 * 20000);
  Opened& o = open_bytes(wav_build_simple(kS16Stereo, data, true));
  ASSERT_EQ(o.error, "");
  std::vector<std::thread> threads;
  // Each thread writes only its own element, and the counts are looked at after the join, so they
  // need no lock.
  std::vector<int> bad(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 rng(t);
      std::vector<uint8_t> buf(4 * 300);
      for (int i = 0; i < 300; ++i) {
        // Starts go up to 19999 and lengths up to 300, so reads near the end come back shorter.
        // The comparison uses the returned count, and buf has room for the longest request.
        const uint64_t start = rng() % 20000;
        const uint64_t n = wav_demuxer_read_samples_locked(o.wav, buf.data(), start, 1 + rng() % 300);
        if (memcmp(buf.data(), data.data() + start * 4, n * 4) != 0) ++bad[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(bad[t], 0) << "thread " << t;
}

TEST_F(WavFiles, RF64BeyondFourGigabytes) {
  // A sparse 5 GB RF64 file: positions past 4 GiB are reached, a single read of 4 GiB is refused.
  const uint64_t data_size = 5000000000ull;
  // The data chunk has no payload, so head ends exactly where the samples begin and head.size() is
  // the offset of frame 0.
  auto head =
      wav_build({wav_ds64_chunk(data_size), wav_fmt_chunk(kS16Stereo), wav_data_chunk({}, 0xFFFFFFFFu)}, "RF64");
  const std::string path = put(head);
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // Frame 1249999999, whose byte offset within the data is 4999999996, above 2^32 = 4294967296.
  const uint64_t last = data_size / 4 - 1;
  const uint8_t marker[4] = {1, 2, 3, 4};
  // Extending the file leaves a hole that reads as zeros, so only the marker in the last frame
  // needs writing. The write is skipped when the extension fails.
  const bool ok = ::ftruncate(fd, static_cast<off_t>(head.size() + data_size)) == 0 &&
                  ::pwrite(fd, marker, 4, static_cast<off_t>(head.size() + last * 4)) == 4;
  ::close(fd);
  if (!ok) GTEST_SKIP() << "no room for a sparse 5 GB file";

  // The file is too large to pass to open_bytes as a vector, but the reader still goes into open_
  // so that TearDown closes it.
  WavDemuxer& w = open_.emplace_back().wav;
  wav_demuxer_init(w);
  wav_demuxer_open(w, path.c_str());
  EXPECT_EQ(w.data_size, data_size);
  EXPECT_EQ(w.nb_samples, data_size / 4);
  uint8_t got[8] = {};
  // Two frames are asked for at the last one, so a single frame comes back.
  EXPECT_EQ(wav_demuxer_read_samples_locked(w, got, last, 2), 1u);
  EXPECT_EQ(memcmp(got, marker, 4), 0);
  EXPECT_THROW(
      {
        try {
          // 2^30 frames of 4 bytes are 2^32 bytes, one more than 32 bits can hold. The null buffer
          // relies on the refusal coming before any data is written.
          wav_demuxer_read_samples(w, nullptr, 0, 1ull << 30);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Invalid wave size read samples");
          // EXPECT_THROW checks only the type, so the text is compared here and the exception is
          // thrown on for the macro to see.
          throw;
        }
      },
      std::runtime_error);
}

}  // namespace

namespace {

// Every header byte set to extreme values, and every cut of the header: the open either
// succeeds with samples that lie inside the file or fails with a runtime error.
TEST_F(WavFiles, DamagedHeadersNeverCrash) {
  const auto rf64 = wav_build({wav_chunk("junk", ramp(3)), wav_ds64_chunk(40), wav_fmt_chunk({0xFFFE, 2, 48000, 16, 1}),
                               wav_data_chunk(ramp(40), 0xFFFFFFFFu)},
                              "RF64");
  const auto riff = wav_build({wav_fmt_chunk(kS16Stereo), wav_chunk("LIST", ramp(5)), wav_data_chunk(ramp(40))});
  int opened = 0, failed = 0;
  for (const auto* base : {&rf64, &riff}) {
    std::vector<std::vector<uint8_t>> files;
    // Leaves out the last 40 bytes, which are the samples. The RIFF base has 12 + 24 + 14 + 48 =
    // 98 bytes, so 58 positions with 4 values each give 232 files.
    for (size_t i = 0; i + 40 < base->size(); ++i) {
      for (uint8_t v : {0x00, 0x01, 0x7F, 0xFF}) {
        auto b = *base;
        b[i] = v;
        files.push_back(std::move(b));
      }
    }
    // Cuts start at 44 bytes because shorter files are already refused for their size.
    for (size_t cut = 44; cut < base->size(); cut += 3) files.emplace_back(base->begin(), base->begin() + cut);
    for (const auto& bytes : files) {
      Opened& o = open_bytes(bytes);
      if (!o.error.empty()) {
        ++failed;
        continue;
      }
      ++opened;
      ASSERT_GT(o.wav.bytes_per_frame, 0u);
      // Has to hold before the next check, since the unsigned subtraction there would wrap if the
      // offset lay behind the end of the file.
      ASSERT_LE(o.wav.data_offset, bytes.size());
      ASSERT_LE(o.wav.nb_samples * o.wav.bytes_per_frame, bytes.size() - o.wav.data_offset);
      std::vector<uint8_t> buf(o.wav.nb_samples * o.wav.bytes_per_frame);
      EXPECT_EQ(wav_demuxer_read_samples_locked(o.wav, buf.data(), 0, o.wav.nb_samples), o.wav.nb_samples);
      // open_ keeps its entries until the end of the test, so closing here stops hundreds of open
      // files from piling up.
      wav_demuxer_close(o.wav);
    }
  }
  // Both outcomes have to occur, or the loop would have tested only one of its two paths.
  EXPECT_GT(opened, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
