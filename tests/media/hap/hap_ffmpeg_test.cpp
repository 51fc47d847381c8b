// Frames of HAP, HAP Alpha and HAP Q movies written by ffmpeg (stored and snappy, 1, 4 and
// 64 chunks): every frame parses to its variant and decodes to exactly its texture plane,
// the same through the serial and the parallel runner, also from four threads at once.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/frame/video_frame.h"
#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"

namespace {

using pelmo::testing::Bytes;

// One generated movie with the settings it was encoded with, the codec the parser must report for
// it, and its frames as raw bytes. Keeping the bytes in memory lets the tests decode without
// opening the file again.
struct Movie {
  std::string format, compressor;
  int chunks;
  HapCodec codec;
  std::vector<Bytes> frames;
};

// Both are multiples of 4, so the picture is 16 x 8 = 128 blocks, enough to give each of 64 chunks
// two blocks.
constexpr uint32_t kWidth = 64, kHeight = 32;

// HAP has 8-byte blocks, so its plane is 128 x 8 = 1024 bytes; the other two codecs used here have
// 16-byte blocks and take 2048. A further codec with 8-byte blocks would need its own case.
uint32_t plane_bytes(HapCodec codec) { return (kWidth / 4) * (kHeight / 4) * (codec == HAP_CODEC_HAP ? 8 : 16); }

class HapFfmpegFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaving before movies_ is allocated keeps it null, which is what SetUp looks at to skip each
    // test.
    if (!pelmo::testing::tool_available("ffmpeg") || !pelmo::testing::tool_available("ffprobe")) return;
    dir_ = new pelmo::testing::TempDir;
    movies_ = new std::vector<Movie>;
    const struct {
      const char* name;
      HapCodec codec;
    } formats[] = {{"hap", HAP_CODEC_HAP}, {"hap_alpha", HAP_CODEC_HAP_ALPHA}, {"hap_q", HAP_CODEC_HAP_Q}};
    // 3 formats x 2 compressors x 3 chunk counts make 18 movies. For each format the stored
    // one-chunk movie comes first, and the compression test takes that one as its reference.
    for (const auto& f : formats) {
      for (const char* compressor : {"none", "snappy"}) {
        for (int chunks : {1, 4, 64}) {
          const std::string path =
              dir_->file(std::string(f.name) + "_" + compressor + "_" + std::to_string(chunks) + ".mov");
          // 0.12 s at 25 frames per second gives 3 frames. The tests rely on this: one asserts the
          // count, another reads frames[1].
          pelmo::testing::ffmpeg({"-f", "lavfi", "-i",
                                  "testsrc2=s=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":r=25",
                                  "-t", "0.12", "-c:v", "hap", "-format", f.name, "-compressor", compressor, "-chunks",
                                  std::to_string(chunks), path});
          movies_->push_back({f.name, compressor, chunks, f.codec, pelmo::testing::hap_movie_frames(path)});
        }
      }
    }
  }
  // Deleting null is harmless when the tools were missing. The pointers are cleared so that a
  // repeated run of the suite in one process does not see freed objects.
  static void TearDownTestSuite() {
    delete movies_;
    delete dir_;
    movies_ = nullptr;
    dir_ = nullptr;
  }
  // A skip in SetUp keeps the test body from running, so the bodies can dereference movies_
  // without a check.
  void SetUp() override {
    if (!movies_) GTEST_SKIP() << "ffmpeg is not installed";
  }

  static pelmo::testing::TempDir* dir_;
  static std::vector<Movie>* movies_;
};
pelmo::testing::TempDir* HapFfmpegFrames::dir_ = nullptr;
std::vector<Movie>* HapFfmpegFrames::movies_ = nullptr;

// Decodes texture 0 of `frame` into a texture plane sized for the picture; the plane is
// followed by canary bytes that must stay intact.
Bytes decode_to_plane(const Bytes& frame, uint32_t plane_size, HapChunkRunner runner, HapResult* result) {
  // The decoder is told only plane_size, so the 64 bytes behind it must keep their fill value.
  Bytes out(plane_size + 64, 0xCD);
  uint64_t bytes = 0;
  uint32_t format = 0;
  *result = hap_decode(frame.data(), frame.size(), 0, runner, nullptr, out.data(), plane_size, &bytes, &format);
  // ADD_FAILURE is used because a fatal assertion cannot stand in a function that returns a value.
  for (uint32_t i = plane_size; i < out.size(); ++i)
    if (out[i] != 0xCD) ADD_FAILURE() << "written past the plane";
  // The size is checked only after a successful decode; judging the result itself is left to the
  // caller.
  if (*result == HAP_RESULT_NO_ERROR && bytes != plane_size) ADD_FAILURE() << "decoded " << bytes << " bytes";
  out.resize(plane_size);
  return out;
}

TEST_F(HapFfmpegFrames, EveryFrameParsesAndDecodesToItsPlane) {
  for (const Movie& m : *movies_) {
    SCOPED_TRACE(m.format + " " + m.compressor + " " + std::to_string(m.chunks));
    ASSERT_EQ(m.frames.size(), 3u);
    // ffmpeg cuts snappy textures into chunks; stored textures stay one section.
    const uint32_t chunks = m.compressor == "snappy" ? m.chunks : 1;
    // A picture 2 x 2 pixels smaller needs the same blocks: its plane is what the frame fills.
    for (uint32_t w : {kWidth, kWidth - 2}) {
      // For 62 x 30, (62 + 3) / 4 = 16 and (30 + 3) / 4 = 8, the same 128 blocks as 64 x 32.
      const uint32_t h = w == kWidth ? kHeight : kHeight - 2;
      // This frame is allocated only to learn the plane size the allocator picks. Size and
      // block_bytes have to be read before it is freed.
      VideoFrame* plane = video_frame_alloc();
      // The sum works only while the video data types for HAP follow VIDEO_DATA_HAP in the order
      // of HapCodec.
      video_frame_alloc_dxt(plane, w, h, VIDEO_DATA_HAP + static_cast<int32_t>(m.codec));
      const uint32_t size = plane->data_size[0];
      EXPECT_EQ(size, (kWidth / 4) * (kHeight / 4) * plane->block_bytes[0]);
      video_frame_free(&plane);
      for (const Bytes& frame : m.frames) {
        HapFrameInfo info;
        hap_frame_info_init(&info, w, h, frame.data(), frame.size());
        EXPECT_EQ(info.hap_codec, m.codec);
        EXPECT_EQ(info.texture_count, 1u);
        EXPECT_EQ(info.chunk_counts[0], chunks);
        HapResult serial_result, parallel_result;
        const Bytes serial = decode_to_plane(frame, size, hap_decode_callback_serial, &serial_result);
        const Bytes parallel = decode_to_plane(frame, size, hap_decode_callback_parallel, &parallel_result);
        // Both results are asserted first, since comparing planes says nothing after a failed
        // decode.
        ASSERT_EQ(serial_result, HAP_RESULT_NO_ERROR);
        ASSERT_EQ(parallel_result, HAP_RESULT_NO_ERROR);
        EXPECT_EQ(serial, parallel);
      }
    }
  }
}

TEST_F(HapFfmpegFrames, SameTexturesWhateverTheCompression) {
  // ffmpeg compresses the same texture blocks: stored, snappy and chunked frames agree.
  for (const char* format : {"hap", "hap_alpha", "hap_q"}) {
    // This serves only as a "first movie seen" flag; the comparison uses ref_blocks.
    const Bytes* reference = nullptr;
    Bytes ref_blocks;
    for (const Movie& m : *movies_) {
      if (m.format != format) continue;
      SCOPED_TRACE(m.format + " " + m.compressor + " " + std::to_string(m.chunks));
      const uint32_t size = plane_bytes(m.codec);
      HapResult r;
      const Bytes blocks = decode_to_plane(m.frames[1], size, hap_decode_callback_serial, &r);
      ASSERT_EQ(r, HAP_RESULT_NO_ERROR);
      if (!reference) {
        reference = &m.frames[1];
        ref_blocks = blocks;
      }
      EXPECT_EQ(blocks, ref_blocks);
    }
  }
}

TEST_F(HapFfmpegFrames, ParallelRunnerFromFourThreadsMatchesSerial) {
  // Only movies with several chunks are kept, because a single chunk leaves the runner nothing to
  // split: 3 formats with 4 and 64 chunks give 6 movies.
  std::vector<const Movie*> chunked;
  for (const Movie& m : *movies_)
    if (m.compressor == "snappy" && m.chunks > 1) chunked.push_back(&m);
  // With an empty list the loops below would do nothing and the test would pass without decoding.
  ASSERT_FALSE(chunked.empty());
  // expected[m][f] belongs to chunked[m]->frames[f]. It is filled before the threads start and
  // only read afterwards, so it needs no lock.
  std::vector<std::vector<Bytes>> expected;
  for (const Movie* m : chunked) {
    expected.emplace_back();
    for (const Bytes& frame : m->frames) {
      HapResult r;
      expected.back().push_back(decode_to_plane(frame, plane_bytes(m->codec), hap_decode_callback_serial, &r));
    }
  }
  // Each thread counts in its own element, so no two threads write the same int.
  std::vector<int> mismatches(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined before the test returns.
    threads.emplace_back([&, t] {
      // 20 rounds x 6 movies x 3 frames are 360 decodes per thread, so that parallel runs overlap
      // many times.
      for (int round = 0; round < 20; ++round) {
        for (size_t m = 0; m < chunked.size(); ++m) {
          for (size_t f = 0; f < chunked[m]->frames.size(); ++f) {
            const Bytes& frame = chunked[m]->frames[f];
            Bytes out(plane_bytes(chunked[m]->codec), 0);
            uint64_t bytes = 0;
            uint32_t format = 0;
            const HapResult r = hap_decode(frame.data(), frame.size(), 0, hap_decode_callback_parallel, nullptr,
                                           out.data(), out.size(), &bytes, &format);
            if (r != HAP_RESULT_NO_ERROR || out != expected[m][f]) mismatches[t]++;
          }
        }
      }
    });
  }
  // The counters may be read only after every thread has been joined.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
