// HAP, HAP Alpha and HAP Q movies written by ffmpeg (8 chunks, snappy and stored) for a
// 1918x1082 picture: ffmpeg only writes sizes in whole blocks, so it encodes 1920x1084 and
// the track header is patched to the visible size. Frames read through the movie reader
// decode through the HAP decode filter to the same planes serially and in parallel, and
// through the DXT decode filter to RGBA within 2 levels of ffmpeg's own decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/io/file_io.h"
#include "media/mov/mov_demuxer.h"
#include "processing/video/filter_dxt_decode.h"
#include "processing/video/filter_hap_decode.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Has ffmpeg write six HAP movies once for the whole suite, then decodes their samples with the
// filters under test. SetUpTestSuite encodes, keeps ffmpeg's own RGBA decode of the snappy movies,
// patches the headers to the visible size and loads the samples into movies_, which the tests only
// read. One test compares serial with parallel decoding and stored with snappy textures; the other
// runs the HAP and DXT filters as a chain and measures the distance from ffmpeg's pixels. The
// encoded size governs block counts and the stride of the reference, the visible size governs the
// filters.
constexpr uint32_t kEncW = 1920, kEncH = 1084;  // what ffmpeg encodes
constexpr uint32_t kW = 1918, kH = 1082;        // what the track header says
constexpr int kFrames = 2;

struct Movie {
  HapCodec codec;
  std::vector<Bytes> samples;  // read through the movie reader
  Bytes rgba;                  // ffmpeg's decode of every frame (snappy movies only)
};

// Sets the track size of the (only) track header and the frames' size of its sample
// description (16-bit width and height at bytes 40 and 42 of the "stsd" payload) to w x h.
void patch_tkhd(const std::string& path, uint32_t w, uint32_t h) {
  Bytes file = pelmo::testing::read_file(path);
  const char tag[] = "tkhd";
  // Searching up to tag + 4 leaves out the terminating zero. The first match in the file is taken.
  // The edits below overwrite bytes without changing the length, so box sizes and sample offsets
  // stay valid.
  const auto it = std::search(file.begin(), file.end(), tag, tag + 4);
  ASSERT_NE(it, file.end());
  const size_t payload = static_cast<size_t>(it - file.begin()) + 4;
  // The byte after the tag is the version. Version 1 stores two times and the duration in 64 bits
  // instead of 32, which moves the width 12 bytes further, from 76 to 88.
  const size_t at = payload + (file[payload] == 1 ? 88 : 76);
  ASSERT_LE(at + 8, file.size());
  // The track header holds 16.16 fixed point, big-endian: 1918 is 0x077E, so the width becomes the
  // bytes 07 7E 00 00.
  const uint32_t fixed[2] = {w << 16, h << 16};
  for (int k = 0; k < 2; ++k)
    for (int b = 0; b < 4; ++b) file[at + 4 * k + b] = static_cast<uint8_t>(fixed[k] >> (24 - 8 * b));
  const char stsd[] = "stsd";
  const auto description = std::search(file.begin(), file.end(), stsd, stsd + 4);
  ASSERT_NE(description, file.end());
  const size_t entry = static_cast<size_t>(description - file.begin()) + 4;
  // The last byte written is entry + 43, the low byte of the height.
  ASSERT_LE(entry + 44, file.size());
  const uint32_t size[2] = {w, h};
  for (int k = 0; k < 2; ++k) {
    // High byte first: 1082 is 0x043A, so 04 goes to byte 42 and 3A to byte 43.
    file[entry + 40 + 2 * k] = static_cast<uint8_t>(size[k] >> 8);
    file[entry + 41 + 2 * k] = static_cast<uint8_t>(size[k]);
  }
  pelmo::testing::write_file(path, file);
}

std::vector<Bytes> read_samples(const std::string& path) {
  Mov_Demuxer d;
  mov_demuxer_init(&d);
  std::vector<Bytes> samples;
  mov_demuxer_open(&d, {path.c_str(), 0, {0, 0}});
  // Shows that the patched size is the one the reader reports. EXPECT is used because ASSERT
  // cannot return from a function that yields a value.
  EXPECT_EQ(d.width, kW);
  EXPECT_EQ(d.height, kH);
  for (uint32_t i = 0; i < d.duration_f; ++i) {
    Bytes s(d.video_seek_table[i].len);
    file_read_at(d.pfile, s.data(), d.video_seek_table[i].offset, s.size());
    samples.push_back(std::move(s));
  }
  mov_demuxer_close_file(&d);
  mov_demuxer_free(&d);
  return samples;
}

class HapDxtFfmpeg : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Leaving dir_ null is the signal by which SetUp skips each test.
    if (!pelmo::testing::tool_available("ffmpeg")) return;
    dir_ = std::make_unique<pelmo::testing::TempDir>();
    const std::string src = "testsrc2=s=" + std::to_string(kEncW) + "x" + std::to_string(kEncH) + ":r=25";
    // The colours pass through unchanged while alpha becomes a pattern, for example (3 * 100 + 5 *
    // 0) mod 256 = 44 at (100, 0). The inner quotes keep ffmpeg from taking the commas of the
    // expressions as filter separators.
    const std::string alpha_src = src + ",format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='mod(3*X+5*Y,256)'";
    const struct {
      const char* format;
      HapCodec codec;
      std::string input;
    } kinds[] = {
        {"hap", HAP_CODEC_HAP, src}, {"hap_alpha", HAP_CODEC_HAP_ALPHA, alpha_src}, {"hap_q", HAP_CODEC_HAP_Q, src}};
    for (const auto& k : kinds) {
      for (const char* compressor : {"none", "snappy"}) {
        const std::string name = std::string(k.format) + "_" + compressor;
        const std::string mov = dir_->file(name + ".mov");
        pelmo::testing::ffmpeg({"-f", "lavfi", "-i", k.input, "-frames:v", std::to_string(kFrames), "-c:v", "hap",
                                "-format", k.format, "-compressor", compressor, "-chunks", "8", mov});
        Movie m{k.codec, {}, {}};
        // The reference must be taken before patch_tkhd runs, while the header still says
        // 1920x1084, because DecodeChainMatchesFfmpegRgba steps through it with rows of kEncW
        // pixels.
        if (std::string(compressor) == "snappy") {
          const std::string raw = dir_->file(name + ".rgba");
          pelmo::testing::ffmpeg({"-i", mov, "-f", "rawvideo", "-pix_fmt", "rgba", raw});
          m.rgba = pelmo::testing::read_file(raw);
          // The raw file is already in memory here; two frames take 2 * 1920 * 1084 * 4 = 16650240
          // bytes on disk.
          std::filesystem::remove(raw);
        }
        patch_tkhd(mov, kW, kH);
        m.samples = read_samples(mov);
        movies_[name] = std::move(m);
      }
    }
  }
  static void TearDownTestSuite() {
    movies_.clear();
    dir_.reset();
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "ffmpeg is not installed";
  }

  // Static because gtest builds a new fixture object for each test, while the movies are made
  // once.
  static inline std::unique_ptr<pelmo::testing::TempDir> dir_;
  static inline std::map<std::string, Movie> movies_;
};

// Runs a one-filter graph on a sample and returns the filter's output planes.
std::vector<Bytes> hap_planes(FilterGraph* g, const Bytes& sample, uint32_t number) {
  VideoFrame* in = video_frame_alloc();
  video_frame_alloc_buffer(in, sample.size(), VIDEO_DATA_SAMPLE);
  std::memcpy(in->data[0], sample.data(), sample.size());
  in->frame_number = number;
  // The graph takes an array of inputs, and &in serves as an array of one. The sample is freed
  // straight after, so the output is read without it.
  filter_graph_process(g, &in, 1);
  video_frame_free(&in);
  std::vector<Bytes> planes;
  const VideoFrame* out = g->output;
  EXPECT_EQ(out->status_flags, 0u);
  EXPECT_EQ(out->frame_number, number);
  // Copies the planes out, so that the results of different graphs and movies can be compared
  // after further frames have been processed.
  for (uint32_t p = 0; p < out->nb_planes; ++p) planes.emplace_back(out->data[p], out->data[p] + out->data_size[p]);
  return planes;
}

TEST_F(HapDxtFfmpeg, SerialAndParallelChunksGiveTheSamePlanes) {
  for (const char* format : {"hap", "hap_alpha", "hap_q"}) {
    // Filled during the first pass, which is why "snappy" has to lead the compressor list.
    std::vector<std::vector<Bytes>> reference;  // the snappy movie's planes, per frame
    for (const char* compressor : {"snappy", "none"}) {
      const std::string name = std::string(format) + "_" + compressor;
      SCOPED_TRACE(name);
      const Movie& m = movies_.at(name);
      ASSERT_EQ(m.samples.size(), size_t(kFrames));
      FilterGraphPtr serial(filter_graph_alloc(2, 1)), parallel(filter_graph_alloc(2, 1));
      VideoFilterPtr s(filter_hap_decode_create({m.codec, kW, kH, 0, 0}));
      VideoFilterPtr p(filter_hap_decode_create({m.codec, kW, kH, 0, 1}));
      filter_graph_add(serial.get(), s);
      filter_graph_add(parallel.get(), p);
      for (int i = 0; i < kFrames; ++i) {
        const std::vector<Bytes> a = hap_planes(serial.get(), m.samples[i], i);
        const std::vector<Bytes> b = hap_planes(parallel.get(), m.samples[i], i);
        ASSERT_EQ(a.size(), 1u);
        // The plane holds whole blocks: 1918x1082 rounds up to 480 x 271 blocks, giving 1040640
        // bytes at 8 bytes per block and 2081280 at 16.
        EXPECT_EQ(a[0].size(), (kEncW / 4) * (kEncH / 4) * (m.codec == HAP_CODEC_HAP ? 8u : 16u));
        EXPECT_TRUE(a == b);
        // True for both frames of the snappy pass and false afterwards, when the list already has
        // two entries. The comparison below therefore says something new in the "none" pass.
        if (reference.size() <= size_t(i)) reference.push_back(a);
        EXPECT_TRUE(a == reference[i]) << "stored and snappy textures differ";
      }
    }
  }
}

TEST_F(HapDxtFfmpeg, DecodeChainMatchesFfmpegRgba) {
  for (const char* format : {"hap", "hap_alpha", "hap_q"}) {
    const std::string name = std::string(format) + "_snappy";
    SCOPED_TRACE(name);
    const Movie& m = movies_.at(name);
    // Guards the pointer arithmetic below, which reads kFrames full frames from the reference.
    ASSERT_EQ(m.rgba.size(), size_t(kFrames) * kEncW * kEncH * 4);
    FilterGraphPtr g(filter_graph_alloc(2, 1));
    VideoFilterPtr hap(filter_hap_decode_create({m.codec, kW, kH, 0, 1}));
    VideoFilterPtr dxt(filter_dxt_decode_create({m.codec, kW, kH, PIX_FMT_PACKED_RGBA8, 1}));
    filter_graph_add(g.get(), hap);
    filter_graph_add(g.get(), dxt);
    int worst = 0;
    for (int i = 0; i < kFrames; ++i) {
      VideoFrame* in = video_frame_alloc();
      video_frame_alloc_buffer(in, m.samples[i].size(), VIDEO_DATA_SAMPLE);
      std::memcpy(in->data[0], m.samples[i].data(), m.samples[i].size());
      in->frame_number = 100 + i;
      filter_graph_process(g.get(), &in, 1);
      video_frame_free(&in);
      const VideoFrame* out = g->output;
      ASSERT_EQ(out->width, kW);
      ASSERT_EQ(out->height, kH);
      EXPECT_EQ(out->frame_number, uint32_t(100 + i));
      // Frame 1 starts 1920 * 1084 * 4 = 8325120 bytes in. The reference has rows of 7680 bytes,
      // whereas the output is walked by its own linesize.
      const uint8_t* want = m.rgba.data() + size_t(i) * kEncW * kEncH * 4;
      for (uint32_t y = 0; y < kH; ++y) {
        const uint8_t* got = out->data[0] + y * out->linesize[0];
        const uint8_t* ref = want + size_t(y) * kEncW * 4;
        // Compares the visible 1918 columns; the two extra columns and rows of the encoded picture
        // are left out.
        for (uint32_t x = 0; x < kW * 4; ++x) worst = std::max(worst, std::abs(int(got[x]) - int(ref[x])));
      }
    }
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
