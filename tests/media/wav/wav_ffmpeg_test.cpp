// WAV and RF64 files written by ffmpeg, read back and compared with what ffmpeg decodes.
#include "media/wav/wav_demuxer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"

namespace {

using namespace pelmo::testing;

struct FfmpegCase {
  const char* codec;  // ffmpeg encoder, its raw format is the name without "pcm_"
  uint32_t rate;
  uint32_t channels;
  bool rf64;
  AudioPcmDescriptor desc;
  uint32_t bytes;  // per sample
};

// Every format, rate, channel count and container appears more than once.
const FfmpegCase kCases[] = {
    {"pcm_u8", 44100, 1, false, AUDIO_PCM_U8, 1},        {"pcm_u8", 48000, 6, true, AUDIO_PCM_U8, 1},
    {"pcm_s16le", 48000, 2, false, AUDIO_PCM_S16_LE, 2}, {"pcm_s16le", 96000, 1, true, AUDIO_PCM_S16_LE, 2},
    {"pcm_s24le", 96000, 6, false, AUDIO_PCM_S24_LE, 3}, {"pcm_s24le", 44100, 2, true, AUDIO_PCM_S24_LE, 3},
    {"pcm_s32le", 44100, 2, true, AUDIO_PCM_S32_LE, 4},  {"pcm_s32le", 48000, 1, false, AUDIO_PCM_S32_LE, 4},
    {"pcm_f32le", 48000, 6, false, AUDIO_PCM_F32_LE, 4}, {"pcm_f32le", 44100, 2, true, AUDIO_PCM_F32_LE, 4},
    {"pcm_f64le", 96000, 1, true, AUDIO_PCM_F64_LE, 8},  {"pcm_f64le", 48000, 2, false, AUDIO_PCM_F64_LE, 8},
};

// Builds the file stem that both the suite setup and the test use to find a case's files, so it
// must differ for every row of kCases. The first row gives "pcm_u8_44100_1_riff".
std::string name_of(const FfmpegCase& c) {
  return std::string(c.codec) + "_" + std::to_string(c.rate) + "_" + std::to_string(c.channels) +
         (c.rf64 ? "_rf64" : "_riff");
}

// Stream-buffer iterators copy raw bytes without skipping whitespace as formatted reads would. A
// file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class WavFfmpeg : public ::testing::Test {
 protected:
  // Shared by the whole suite so that ffmpeg encodes the cases once. It stays null when the tools
  // are missing, and SetUp then skips the test before its body can use it.
  static inline std::unique_ptr<TempDir> dir_;
  static inline bool have_ffmpeg_ = false;

  static void SetUpTestSuite() {
    have_ffmpeg_ = tool_available("ffmpeg") && tool_available("ffprobe");
    if (!have_ffmpeg_) return;
    dir_ = std::make_unique<TempDir>();
    for (const FfmpegCase& c : kCases) {
      // One distinct tone per channel, so a channel mix-up shows.
      std::string exprs;
      for (uint32_t ch = 0; ch < c.channels; ++ch) {
        // The "|" separates aevalsrc's channel expressions. Frequencies step by 170 Hz from 300,
        // so a stereo case has 300 and 470 Hz and the sixth channel of a 5.1-sized case has 1150
        // Hz.
        exprs += (ch ? "|" : "") + std::string("0.8*sin(2*PI*") + std::to_string(300 + 170 * ch) + "*t)";
      }
      const std::string wav = dir_->file(name_of(c) + ".wav");
      std::vector<std::string> args = {
          "-f", "lavfi", "-i", "aevalsrc=" + exprs + ":s=" + std::to_string(c.rate) + ":d=0.5", "-c:a", c.codec};
      // Half a second of audio is far below the size that needs RF64, so the muxer has to be
      // forced to write that header.
      if (c.rf64) args.insert(args.end(), {"-rf64", "always"});
      args.push_back(wav);
      ffmpeg(args);
      // Dropping the four characters of "pcm_" turns "pcm_s16le" into "s16le", ffmpeg's headerless
      // format. The raw file is decoded from the finished WAV, so both hold the same encoded
      // samples and can be compared byte for byte.
      ffmpeg({"-i", wav, "-c:a", c.codec, "-f", std::string(c.codec).substr(4), dir_->file(name_of(c) + ".raw")});
    }
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    if (!have_ffmpeg_) GTEST_SKIP() << "ffmpeg and ffprobe are needed";
  }
};

TEST_F(WavFfmpeg, FormatCountAndSamplesMatchFfmpeg) {
  for (const FfmpegCase& c : kCases) {
    SCOPED_TRACE(name_of(c));
    const std::string wav_path = dir_->file(name_of(c) + ".wav");
    const std::vector<uint8_t> raw = slurp(dir_->file(name_of(c) + ".raw"));
    // The output options strip section wrappers and keys, leaving a bare number for stoull. A WAV
    // stream's time base is one over its rate, so duration_ts counts frames, not single-channel
    // samples.
    const ToolResult probe = run_tool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                       "stream=duration_ts", "-of", "default=nw=1:nk=1", wav_path});
    ASSERT_EQ(probe.exit_code, 0);
    const uint64_t duration_ts = std::stoull(probe.out);

    WavDemuxer w;
    wav_demuxer_init(w);
    wav_demuxer_open(w, wav_path.c_str());
    EXPECT_EQ(w.is_rf64, c.rf64 ? 1 : 0);
    EXPECT_EQ(wav_demuxer_get_descriptor(w), c.desc);
    EXPECT_EQ(w.channels, c.channels);
    EXPECT_EQ(w.frequence, c.rate);
    EXPECT_EQ(w.nb_samples, duration_ts);
    const uint64_t frame = uint64_t{c.bytes} * c.channels;
    EXPECT_EQ(w.bytes_per_frame, frame);
    // Fatal on a mismatch, because the comparisons below index into raw using nb_samples.
    ASSERT_EQ(raw.size(), w.nb_samples * frame);

    const uint64_t n = w.nb_samples;
    // Pairs of first frame and frames asked for: the whole file, one frame, a stretch from the
    // middle, a request running past the end and the last frame. Asking for 1000 frames at n - 7
    // must return 7.
    const uint64_t positions[][2] = {{0, n}, {1, 1}, {n / 3, 4801}, {n - 7, 1000}, {n - 1, 1}};
    std::vector<uint8_t> got(n * frame);
    for (const auto& p : positions) {
      const uint64_t expect = std::min(p[1], n - p[0]);
      ASSERT_EQ(wav_demuxer_read_samples_locked(w, got.data(), p[0], p[1]), expect) << "at " << p[0];
      EXPECT_EQ(memcmp(got.data(), raw.data() + p[0] * frame, expect * frame), 0) << "at " << p[0];
    }
    wav_demuxer_close(w);
  }
}

}  // namespace
