#include "processing/audio/player_audio_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "processing/audio/audio_analyser_loudness.h"

namespace {

using pelmo::testing::TempDir;

// One source channel of the mapping: src 0 is the movie, n the n-th WAV file.
struct Route {
  uint32_t src, track, channel;
  uint64_t mask;
};

// Params owned for a test: movie + WAV files + routes; range in frames of 25 fps.
struct Params {
  PlayerAudioReaderParams p;
  Params(AudioLayout layout, const std::string& mov, const std::vector<std::string>& wavs,
         const std::vector<Route>& routes, uint32_t duration_f, int32_t in = -1, int32_t out = -1) {
    player_audio_reader_params_init(p, uint32_t(wavs.size()), uint32_t(routes.size()));
    p.layout = layout;
    if (!mov.empty()) player_audio_reader_params_set_mov_file(p, mov.c_str());
    for (const Route& r : routes)
      if (r.src == 0) player_audio_reader_params_add_mov_track(p, r.track, r.channel, r.mask);
    for (uint32_t j = 1; j <= wavs.size(); ++j) {
      player_audio_reader_params_add_wav_file(p, wavs[j - 1].c_str());
      for (const Route& r : routes)
        if (r.src == j) player_audio_reader_params_add_wav_track(p, r.channel, r.mask);
    }
    p.duration_f = duration_f;
    p.fps = PelRational{25, 1};
    p.in_point = in;
    p.out_point = out;
    p.out_frequence = 48000;
  }
  ~Params() { player_audio_reader_params_free(p); }
};

struct Reader {
  PlayerAudioReader r{};
  AudioPcmFrame out;
  Reader() { audio_pcm_frame_init(out); }
  void init(const PlayerAudioReaderParams& p, uint32_t sec) {
    player_audio_reader_init(r, p, sec);
    player_audio_reader_init_out_frame(out, r);
  }
  ~Reader() {
    player_audio_reader_free(r);
    audio_pcm_frame_free_data(out);
  }
};

std::string text_of(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

class PlayerAudioReaderTest : public ::testing::Test {
 protected:
  // A 20 s movie (500 frames at 25 fps, HAP video) with a stereo and a mono 48 kHz PCM track
  // whose levels change over time, a 12 s 44.1 kHz stereo WAV, and two 3 s mono WAV files
  // (48 and 44.1 kHz) of known samples.
  static void SetUpTestSuite() {
    if (!pelmo::testing::tool_available("ffmpeg")) return;
    dir_ = new TempDir;
    movie_ = dir_->file("pcm.mov");
    wav44_ = dir_->file("stereo44.wav");
    pelmo::testing::ffmpeg(
        {"-f",
         "lavfi",
         "-i",
         "testsrc2=s=64x32:r=25:d=20",
         "-f",
         "lavfi",
         "-i",
         "aevalsrc=0.1*sin(2*PI*440*t)*if(lt(t\\,10)\\,1\\,0.3)|0.05*sin(2*PI*660*t):s=48000:d=20",
         "-f",
         "lavfi",
         "-i",
         "aevalsrc=0.08*sin(2*PI*1000*t)*if(lt(t\\,5)\\,0.2\\,1):s=48000:d=20",
         "-map",
         "0",
         "-map",
         "1",
         "-map",
         "2",
         "-c:v",
         "hap",
         "-c:a",
         "pcm_s16le",
         movie_});
    pelmo::testing::ffmpeg(
        {"-f", "lavfi", "-i",
         "aevalsrc=0.1*sin(2*PI*1500*t)|0.1*sin(2*PI*2500*t)*if(lt(t\\,6)\\,1\\,0.4):s=44100:d=12",
         "-c:a", "pcm_s16le", wav44_});
    for (uint32_t rate : {48000u, 44100u}) {
      std::vector<uint8_t> bytes;
      for (uint32_t i = 0; i < 3 * rate; ++i) {
        const int16_t v = short_wav_sample(i);
        bytes.push_back(uint8_t(v & 0xff));
        bytes.push_back(uint8_t((v >> 8) & 0xff));
      }
      const std::string path = dir_->file("short" + std::to_string(rate) + ".wav");
      pelmo::testing::write_bytes(path, pelmo::testing::wav_build_simple({1, 1, rate, 16}, bytes));
      (rate == 48000 ? short48_ : short44_) = path;
    }
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "ffmpeg not available";
  }
  static int16_t short_wav_sample(uint32_t i) { return int16_t(1000 + i % 100); }

  // Integrated loudness and range of the analysis of this reader, as the analysis task runs it.
  static std::pair<double, double> analyse(const PlayerAudioReaderParams& params) {
    Reader rd;
    rd.init(params, 10);
    AudioAnalyserParams ap{
        10, audio_layout_nb_channels(params.layout), AUDIO_PCM_F32_LE, 1, 48000, 0, 0};
    AudioAnalyser* an = audio_analyser_loudness_create(ap, {1, 1, 1, 1, 1});
    while (player_audio_reader_process(rd.r, rd.out) > 0) audio_analyser_process(an, rd.out);
    audio_analyser_finish(an);
    const auto& res = *static_cast<AudioAnalyserLoudnessResults2*>(an->results);
    const std::pair<double, double> r{res.integrated[0], res.range[0]};
    audio_analyser_free(an);
    return r;
  }

  // The same mix through ffmpeg: the tracks merged into one stream, summed with pan, measured
  // by its ebur128 filter; the last integrated and range values it reports.
  static std::pair<double, double> ffmpeg_ebur128(const std::string& pan) {
    const std::string log = dir_->file("r128.txt");
    pelmo::testing::ffmpeg({"-i", movie_, "-i", wav44_, "-filter_complex",
                            "[0:a:0]aformat=sample_fmts=fltp:channel_layouts=stereo[a];"
                            "[0:a:1]aformat=sample_fmts=fltp:channel_layouts=mono[b];"
                            "[1:a]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo,"
                            "apad=whole_len=960000[w];"
                            "[a][b][w]amerge=inputs=3," +
                                pan + ",ebur128=metadata=1,ametadata=mode=print:file=" + log,
                            "-f", "null", "-"});
    std::ifstream in(log);
    std::string line;
    double i = NAN, lra = NAN;
    while (std::getline(in, line)) {
      if (line.rfind("lavfi.r128.I=", 0) == 0) i = std::stod(line.substr(13));
      if (line.rfind("lavfi.r128.LRA=", 0) == 0) lra = std::stod(line.substr(15));
    }
    return {i, lra};
  }

  static TempDir* dir_;
  static std::string movie_, wav44_, short48_, short44_;
};

TempDir* PlayerAudioReaderTest::dir_ = nullptr;
std::string PlayerAudioReaderTest::movie_, PlayerAudioReaderTest::wav44_,
    PlayerAudioReaderTest::short48_, PlayerAudioReaderTest::short44_;

// Movie tracks and a 44.1 kHz WAV (ending before the movie), summed onto the layout, measure
// as ffmpeg's ebur128 measures the same mix.
TEST_F(PlayerAudioReaderTest, LoudnessMatchesFfmpegEbur128) {
  struct Case {
    AudioLayout layout;
    std::vector<Route> routes;
    std::string pan;  // merged channels: c0 c1 movie track 0, c2 track 1, c3 c4 the WAV
  } cases[] = {
      {AUDIO_LAYOUT_STEREO,
       {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 1, 0, 3}, {1, 0, 0, 1}, {1, 0, 1, 2}},
       "pan=stereo|c0=c0+c2+c3|c1=c1+c2+c4"},
      {AUDIO_LAYOUT_5_1,
       {{0, 0, 0, 1}, {0, 0, 1, 2}, {0, 1, 0, 4}, {1, 0, 0, 8 | 16}, {1, 0, 1, 32}},
       "pan=5.1|c0=c0|c1=c1|c2=c2|c3=c3|c4=c3|c5=c4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    Params p(c.layout, movie_, {wav44_}, c.routes, 500);
    const auto ours = analyse(p.p);
    const auto ref = ffmpeg_ebur128(c.pan);
    printf("I %.3f (ffmpeg %.3f)  LRA %.3f (ffmpeg %.3f)\n", ours.first, ref.first, ours.second,
           ref.second);
    EXPECT_NEAR(ours.first, ref.first, 0.1);
    EXPECT_NEAR(ours.second, ref.second, 0.1);
    EXPECT_GT(ours.second, 1.0);  // the levels change: the range is not trivially 0
  }
}

// A WAV that ends inside a block gives exact zeros after its end, also in later blocks (never
// what an earlier block left behind); the movie goes on. Resampled, it still covers exactly
// its own time: sound from its first samples to its last, none late.
TEST_F(PlayerAudioReaderTest, ShortWavEndsInExactZeros) {
  for (const std::string& wav : {short48_, short44_}) {
    SCOPED_TRACE(wav);
    const bool exact = wav == short48_;
    // Dual Stereo: the movie's left on channel 0, the WAV alone on channel 3; 2 s blocks.
    Params p(AUDIO_LAYOUT_DUAL_STEREO, movie_, {wav}, {{0, 0, 0, 1}, {1, 0, 0, 8}}, 150);
    Reader rd;
    rd.init(p.p, 2);
    std::vector<float> ch3;
    uint64_t n;
    while ((n = player_audio_reader_process(rd.r, rd.out)) > 0) {
      const auto* s = reinterpret_cast<const float*>(rd.out.planes[3]);
      ch3.insert(ch3.end(), s, s + n);
    }
    ASSERT_EQ(ch3.size(), 288000u);  // the movie range, 6 s
    const uint32_t end = 3 * 48000;
    const uint32_t from = exact ? end : end + 2400;  // past the resampler's filter tail
    for (uint32_t i = from; i < ch3.size(); ++i) ASSERT_EQ(ch3[i], 0.0f) << i;
    if (exact) {
      for (uint32_t i = 0; i < end; ++i)
        ASSERT_EQ(ch3[i], float(short_wav_sample(i)) / 32768.0f) << i;
    } else {
      // 1000 to 1099 throughout (the edges of the converter's step response aside): a
      // sample in the first and the last half-millisecond already at that level.
      for (uint32_t i = 24; i < end - 24; ++i) ASSERT_GT(ch3[i], 980.0f / 32768.0f) << i;
      for (uint32_t i = end + 24; i < end + 100; ++i) ASSERT_LT(std::fabs(ch3[i]), 100.0f / 32768.0f) << i;
    }
  }
}

// Range of the analysis in movie frames at 25 fps on a 250-frame movie, 10 s blocks.
TEST_F(PlayerAudioReaderTest, RangeTable) {
  struct Case {
    int32_t in, out;
    uint64_t total;
    const char* log;  // expected in the output, or ""
  } cases[] = {
      {-1, -1, 480000, ""},
      {50, 149, 192000, ""},
      {50, -1, 384000, ""},
      {-1, 1000, 480000, "Out of range out point sec\n"},
      {0, 249, 480000,
       "Out of range out point sec\n"},  // the last frame: the range is the whole movie
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in * 10000 + c.out);
    Params p(AUDIO_LAYOUT_STEREO, movie_, {}, {{0, 0, 0, 1}, {0, 0, 1, 2}}, 250, c.in, c.out);
    Reader rd;
    ::testing::internal::CaptureStdout();
    rd.init(p.p, 10);
    const std::string log = ::testing::internal::GetCapturedStdout();
    if (*c.log) {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }
    EXPECT_EQ(rd.r.nb_samples_total, c.total);
    EXPECT_EQ(player_audio_reader_process(rd.r, rd.out), c.total);
    EXPECT_EQ(player_audio_reader_process(rd.r, rd.out), 0u);
  }
  // In after out.
  Params p(AUDIO_LAYOUT_STEREO, movie_, {}, {{0, 0, 0, 1}}, 250, 100, 50);
  Reader rd;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(text_of([&] { rd.init(p.p, 10); }), "Invalid audio duration");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "ERROR : Invalid audio duration : In Point : 100 ; Out Point : 50 : In Sec : 4.00, "
            "OutSec : 2.04 ; "
            "Duration Out : -1.96\n");
}

// The range starts at the in point in every source: the movie's block equals the frames
// from 2 s on, read directly.
TEST_F(PlayerAudioReaderTest, InPointStartsEverySource) {
  Params whole(AUDIO_LAYOUT_MONO, "", {short48_}, {{1, 0, 0, 1}}, 75);
  Params cut(AUDIO_LAYOUT_MONO, "", {short48_}, {{1, 0, 0, 1}}, 75, 25, 49);
  Reader a, b;
  a.init(whole.p, 10);
  b.init(cut.p, 10);
  ASSERT_EQ(player_audio_reader_process(a.r, a.out), 144000u);
  ASSERT_EQ(player_audio_reader_process(b.r, b.out), 48000u);
  const auto* x = reinterpret_cast<const float*>(a.out.planes[0]);
  const auto* y = reinterpret_cast<const float*>(b.out.planes[0]);
  for (uint32_t i = 0; i < 48000; ++i) ASSERT_EQ(y[i], x[48000 + i]) << i;
}

TEST_F(PlayerAudioReaderTest, EveryMovieTrackUpToTheHighestMappedIsRead) {
  Params p(AUDIO_LAYOUT_STEREO, movie_, {}, {{0, 1, 0, 3}}, 250);
  Reader rd;
  rd.init(p.p, 10);
  ASSERT_EQ(rd.r.nb_sources, 1u);
  EXPECT_EQ(rd.r.sources[0].nb_frames, 2u);
  EXPECT_EQ(rd.r.mapping_filter->nb_inputs, 2u);
  EXPECT_EQ(player_audio_reader_process(rd.r, rd.out), 480000u);
}

TEST_F(PlayerAudioReaderTest, ParamsRules) {
  PlayerAudioReaderParams p;
  player_audio_reader_params_init(p, 1, 2);
  p.layout = AUDIO_LAYOUT_STEREO;
  EXPECT_EQ(text_of([&] { player_audio_reader_params_add_wav_track(p, 0, 1); }),
            "No wav file assigned");
  player_audio_reader_params_set_mov_file(p, movie_.c_str());
  EXPECT_EQ(text_of([&] { player_audio_reader_params_set_mov_file(p, movie_.c_str()); }),
            "input mov file already set");
  player_audio_reader_params_add_mov_track(p, 0, 0, 4);  // no bit inside Stereo: ignored
  player_audio_reader_params_add_mov_track(p, 0, 0, 0);
  EXPECT_EQ(p.nb_track_channel_infos, 0u);
  player_audio_reader_params_add_wav_file(p, short48_.c_str());
  EXPECT_EQ(text_of([&] { player_audio_reader_params_add_wav_file(p, short48_.c_str()); }),
            "Not enough space for wav file");
  ::testing::internal::CaptureStdout();
  player_audio_reader_params_add_wav_track(p, 1, 4);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Wav track ignore by mapping : Channel : 1\n");
  player_audio_reader_params_add_wav_track(p, 0, 1);
  player_audio_reader_params_add_mov_track(p, 0, 1, 2);
  EXPECT_EQ(text_of([&] { player_audio_reader_params_add_mov_track(p, 0, 0, 1); }),
            "Not enough space for audio track info mov");
  EXPECT_EQ(p.track_channel_infos[0].src_index, 1u);
  player_audio_reader_params_free(p);

  Params none(AUDIO_LAYOUT_STEREO, movie_, {}, {}, 250);
  Reader rd;
  EXPECT_EQ(text_of([&] { rd.init(none.p, 10); }), "No audio track info\n");
  none.p.duration_f = 0;
  EXPECT_EQ(text_of([&] { rd.init(none.p, 10); }),
            "Invalid video duration for audio reader (zero)");
  EXPECT_EQ(text_of([&] { rd.init(none.p, 0); }), "Invalid nb sec output");
  // A rate with a zero term has no range in seconds (and divides by zero).
  Params rate(AUDIO_LAYOUT_STEREO, movie_, {}, {{0, 0, 0, 1}}, 250);
  for (PelRational fps : {PelRational{0, 1}, PelRational{25, 0}}) {
    rate.p.fps = fps;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(text_of([&] { rd.init(rate.p, 10); }), "Invalid audio duration");
    ::testing::internal::GetCapturedStdout();
  }
}

// A WAV file none of whose channels is mapped takes no source slot: init succeeds even when
// it comes after the mapped ones.
TEST_F(PlayerAudioReaderTest, UnmappedWavFileIsSkipped) {
  Params p(AUDIO_LAYOUT_STEREO, movie_, {short48_, short44_}, {{0, 0, 0, 1}, {1, 0, 0, 2}}, 250);
  Reader rd;
  ::testing::internal::CaptureStdout();
  rd.init(p.p, 10);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("INFO : No audio track to read in wav"),
            std::string::npos);
  EXPECT_EQ(rd.r.nb_sources, 2u);
}

// Errors after some sources were opened leave them in the reader; the release frees them
// (the sanitizer build checks for leaks).
TEST_F(PlayerAudioReaderTest, FailedInitIsReleased) {
  const std::string missing = dir_->file("missing.wav");
  Params bad_wav(AUDIO_LAYOUT_STEREO, movie_, {missing}, {{0, 0, 0, 1}, {1, 0, 0, 2}}, 250);
  Params bad_mov(AUDIO_LAYOUT_STEREO, wav44_, {short48_}, {{0, 0, 0, 1}, {1, 0, 0, 2}}, 250);
  Params bad_layout(AUDIO_LAYOUT_STEREO, movie_, {short48_}, {{0, 0, 0, 1}, {1, 0, 0, 2}}, 250);
  bad_layout.p.layout = 7;
  for (PlayerAudioReaderParams* p : {&bad_wav.p, &bad_mov.p, &bad_layout.p}) {
    Reader rd;
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(rd.init(*p, 10), std::runtime_error);
    ::testing::internal::GetCapturedStdout();
    if (p != &bad_mov.p) {
      ASSERT_GE(rd.r.nb_sources, 1u);
      EXPECT_NE(rd.r.sources[0].demuxer, nullptr);  // the movie was open when init failed
    }
    player_audio_reader_free(rd.r);
    player_audio_reader_free(rd.r);  // twice is harmless
  }
}

}  // namespace
