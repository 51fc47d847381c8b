/*
 * Checks that PCM sound comes out of MOV files byte for byte, by writing movies with known samples
 * and comparing each block read with them. A test creates a reader for a range of movie frames,
 * lets it allocate one output frame per track, then reads block after block until one comes back
 * with no samples. Those steps need that order, because a read checks the output frame against the
 * track and moves the track's position on. The fixture writes one two-track movie that its tests
 * share. Further tests cover the mapping from codec and flags to a sample format and a comparison
 * with ffmpeg.
 */
#include "media/audio_demuxer/audio_demuxer_mov_pcm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_demuxer_test_util.h"
#include "fixtures/error_text.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"

namespace {

using namespace pelmo::testing;

// Sound ranges are given in movie frames, so these tests need a video track to supply the rate:
// 25000 / 1000 is 25 frames a second, or 1920 samples of 48 kHz sound per frame.
MovVideoTrack video_25fps(size_t frames) {
  MovVideoTrack v;
  v.frames = mov_frames(frames, 16);
  return v;  // timescale 25000, 1000 per frame
}

// When chunk sizes are given, data must hold bytes_per_frame bytes for each sample they count. Six
// channels of 24 bits take 6 * 24 / 8 = 18 bytes.
MovSoundTrack sound(const std::string& codec, uint32_t channels, uint16_t bits, std::vector<uint8_t> data,
                    std::vector<uint32_t> chunks) {
  MovSoundTrack s;
  s.codec = codec;
  s.channels = channels;
  s.sample_size = bits;
  s.rate = 48000;
  s.bytes_per_frame = channels * bits / 8;
  s.data = std::move(data);
  s.chunk_samples = std::move(chunks);
  return s;
}

// A 25 fps movie of 4.5 s with two sound tracks: s16 big-endian stereo in chunks of 7000
// samples, and s24 big-endian 6 channels in chunks of one second.
class AudioDemuxerMovTest : public ::testing::Test {
 protected:
  // 4.5 s at 48 kHz. Both tracks have this length, and the chunk lists below must add up to it.
  static constexpr uint64_t kSamples = 216000;
  // Shared by the whole suite, so the movie is written once. Tests also put files of their own in
  // this directory, under other names.
  static inline std::unique_ptr<TempDir> dir_;
  static inline std::vector<uint8_t> s16_, s24_;
  static inline std::string movie_;

  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    s16_ = noise(kSamples * 4, 1);
    s24_ = noise(kSamples * 18, 2);
    // 30 * 7000 + 6000 = 216000. As 7000 does not divide 48000, a one-second block has to be put
    // together from several chunks.
    std::vector<uint32_t> small(30, 7000);
    small.push_back(6000);
    MovSpec spec;
    // 113 frames last 4.52 s, just over the 4.5 s of sound, which would end in the middle of a
    // frame.
    spec.video.push_back(video_25fps(113));
    spec.sound.push_back(sound("twos", 2, 16, s16_, small));
    spec.sound.push_back(sound("in24", 6, 24, s24_, {48000, 48000, 48000, 48000, 24000}));
    movie_ = dir_->file("two_tracks.mov");
    mov_write(movie_, spec);
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // Both frame numbers are inclusive, and an out of -1 means up to the end. The rate 0/0 goes with
  // the 1 before it, which takes the rate from the movie. The path is a bare pointer into movie_,
  // which must stay unchanged while it is in use.
  static AudioDemuxerMovPcmParams params(uint32_t in, int32_t out) {
    return AudioDemuxerMovPcmParams{movie_.c_str(), 1, PelRational{0, 0}, in, out};
  }

  // Reads every block of `track` from `first`; returns the sample count of each block and
  // checks the bytes against `data` and the silence after them.
  static std::vector<uint32_t> read_all(Handle& h, uint32_t track, const std::vector<uint8_t>& data, uint64_t first) {
    std::vector<uint32_t> counts;
    AudioPcmFrame& f = *h.frames.frames[track];
    // Bytes for one sample of all channels: 4 for the first track, 18 for the second. It is 64-bit
    // so that the offsets computed from it are too.
    const uint64_t bpf = uint64_t{f.channels} * f.nb_bytes_by_sample;
    uint64_t pos = first;
    // The limit keeps a reader that never returns an empty block from hanging the test. The
    // caller's expected counts then fail instead.
    for (int i = 0; i < 10; ++i) {
      audio_demuxer_read(h.d, f, track);
      counts.push_back(f.nb_samples);
      EXPECT_EQ(memcmp(f.buffer, data.data() + pos * bpf, f.nb_samples * bpf), 0) << "block " << i;
      uint64_t stale = 0;
      // Counts nonzero bytes up to the end of the buffer. The frame is reused for each block, so
      // anything left from the block before would show up here.
      for (uint64_t b = f.nb_samples * bpf; b < f.buffer_size; ++b) stale += f.buffer[b] != 0;
      EXPECT_EQ(stale, 0u) << "bytes after the samples of block " << i << " are not silence";
      pos += f.nb_samples;
      // An empty block marks the end of the range, and every channel must then be flagged as
      // having no data.
      if (f.nb_samples == 0) {
        for (uint32_t c = 0; c < f.channels; ++c) EXPECT_EQ(f.channel_states[c], AUDIO_CHANNEL_STATE_NO_DATA);
        break;
      }
    }
    return counts;
  }
};

TEST_F(AudioDemuxerMovTest, RangeInMovieFramesReadsByteExact) {
  Handle h;
  h.d = audio_demuxer_mov_pcm_create(params(50, 99), 1);
  EXPECT_EQ(h.d->kind, AUDIO_DEMUXER_KIND_MOV_PCM);
  // 8 is only an upper limit: the movie has two tracks, so two frames are made. With a limit of 1
  // below, only the first track gets one.
  audio_demuxer_create_out_frames(h.frames, h.d, 8);
  ASSERT_EQ(h.frames.count, 2u);
  EXPECT_EQ(h.frames.frames[0]->descriptor, AUDIO_PCM_S16_BE);
  EXPECT_EQ(h.frames.frames[1]->descriptor, AUDIO_PCM_S24_BE);
  EXPECT_EQ(h.frames.frames[1]->channels, 6u);
  // Frames 50 to 99 at 25 fps are the samples 96000 to 191999.
  EXPECT_EQ(read_all(h, 0, s16_, 96000), (std::vector<uint32_t>{48000, 48000, 0}));
  // Still starts at 96000 although the first track has been read to its end, so each track keeps
  // its own position.
  EXPECT_EQ(read_all(h, 1, s24_, 96000), (std::vector<uint32_t>{48000, 48000, 0}));

  // In 3-second blocks the range is one block padded with silence, then an empty block.
  Handle g;
  g.d = audio_demuxer_mov_pcm_create(params(50, 99), 3);
  audio_demuxer_create_out_frames(g.frames, g.d, 1);
  ASSERT_EQ(g.frames.count, 1u);
  // Three seconds at 48 kHz. The range fills only 96000 of them.
  EXPECT_EQ(g.frames.frames[0]->nb_samples_alloc, 144000u);
  EXPECT_EQ(read_all(g, 0, s16_, 96000), (std::vector<uint32_t>{96000, 0}));
}

TEST_F(AudioDemuxerMovTest, RangeToTheEndWithAGivenRate) {
  Handle h;
  // Here the rate comes from the caller: 50/2 is 25 frames a second, so frame 50 is again sample
  // 96000. A block length of 0 seconds acts as 1, as the 48000-sample blocks show.
  h.d = audio_demuxer_mov_pcm_create({movie_.c_str(), 0, PelRational{50, 2}, 50, -1}, 0);
  audio_demuxer_create_out_frames(h.frames, h.d, 2);
  // 216000 - 96000 leaves 120000 samples: two full blocks and a half one.
  EXPECT_EQ(read_all(h, 1, s24_, 96000), (std::vector<uint32_t>{48000, 48000, 24000, 0}));

  Handle g;
  testing::internal::CaptureStdout();
  // Frame 500 lies far past the end. Creation still succeeds, prints one message for each of the
  // two tracks and cuts the range, so from sample 192000 only 24000 are left.
  g.d = audio_demuxer_mov_pcm_create(params(100, 500), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Not enough samples in audio track mov pcm\nNot enough samples in audio track mov pcm\n");
  audio_demuxer_create_out_frames(g.frames, g.d, 2);
  EXPECT_EQ(read_all(g, 0, s16_, 192000), (std::vector<uint32_t>{24000, 0}));
}

TEST_F(AudioDemuxerMovTest, CreationErrors) {
  struct Case {
    AudioDemuxerMovPcmParams p;
    const char* error;
  };
  // An end before the start is refused, and so is a negative end other than -1. A given rate fails
  // when either its numerator or its denominator is zero.
  const Case cases[] = {
      {{movie_.c_str(), 1, {0, 0}, 60, 59}, "Invalid end f"},
      {{movie_.c_str(), 1, {0, 0}, 0, -2}, "Invalid end f"},
      {{movie_.c_str(), 0, {25, 0}, 50, -1}, "Invalid fps (zero)"},
      {{movie_.c_str(), 0, {0, 1}, 0, 10}, "Invalid fps (zero)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_text([&] { audio_demuxer_mov_pcm_create(c.p, 1); }), c.error);
  }
  // The whole movie needs no rate at all.
  Handle h;
  h.d = audio_demuxer_mov_pcm_create({movie_.c_str(), 0, {0, 0}, 0, -1}, 1);

  MovSpec silent;
  silent.video.push_back(video_25fps(10));
  const std::string no_sound = dir_->file("no_sound.mov");
  mov_write(no_sound, silent);
  EXPECT_EQ(error_text([&] {
              audio_demuxer_mov_pcm_create({no_sound.c_str(), 1, {0, 0}, 0, -1}, 1);
            }),
            "Can't find audio");

  // Signed 8-bit PCM is readable by the movie reader but has no sample format here.
  MovSpec s8;
  s8.video.push_back(video_25fps(10));
  // One channel of 8 bits makes one byte a sample, so the 4800 bytes are 0.1 s. Flags 0x0C mean
  // signed and packed.
  MovSoundTrack t = sound("lpcm", 1, 8, noise(4800, 3), {});
  t.version = 2;
  t.rate_v2 = 48000.0;
  t.bits_v2 = 8;
  t.flags_v2 = 0x0C;
  s8.sound.push_back(t);
  const std::string signed8 = dir_->file("s8.mov");
  mov_write(signed8, s8);
  testing::internal::CaptureStdout();
  EXPECT_EQ(error_text([&] {
              audio_demuxer_mov_pcm_create({signed8.c_str(), 1, {0, 0}, 0, -1}, 1);
            }),
            "Invalid pcm data");
  // Looks for the message inside the output, so other text around it does not matter.
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Mov Pcm : 8 bits PCM audio unsupported mode"),
            std::string::npos);

  const std::string missing = dir_->file("missing.mov");
  // Only asks for some error, because the wording is not fixed here.
  EXPECT_NE(error_text([&] { audio_demuxer_mov_pcm_create({missing.c_str(), 1, {0, 0}, 0, -1}, 1); }), "");
}

TEST_F(AudioDemuxerMovTest, OutFramesAndFrameChecks) {
  Handle h;
  h.d = audio_demuxer_mov_pcm_create(params(0, -1), 1);
  // The failed call leaves the reader usable: the same handle serves the reads below.
  EXPECT_EQ(error_text([&] { audio_demuxer_create_out_frames(h.frames, h.d, 0); }), "No out audio track");

  struct Case {
    uint32_t track;
    AudioPcmDescriptor id;
    uint32_t channels, rate;
    uint8_t planar;
    uint64_t n;
    const char* error;
  };
  // Each row spoils one property of a frame that would suit track 0, so its message shows which
  // check fired. Track 2 is the first number past the two tracks.
  const Case cases[] = {
      {2, AUDIO_PCM_S16_BE, 2, 48000, 0, 48000, "Invalid track num"},
      {0, AUDIO_PCM_S16_BE, 6, 48000, 0, 48000, "Invalid channels"},
      {0, AUDIO_PCM_S16_BE, 2, 44100, 0, 44100, "Invalid freq"},
      {0, AUDIO_PCM_S16_BE, 2, 48000, 1, 48000, "Invalid planar"},
      {0, AUDIO_PCM_S16_LE, 2, 48000, 0, 48000, "Invalid pcm fmt"},
  };
  for (const Case& c : cases) {
    AudioPcmFrame f;
    audio_pcm_frame_init(f);
    // This frame is outside the handle, so the test has to free it itself after each case.
    audio_pcm_frame_alloc_data(f, c.id, c.channels, c.rate, c.planar, c.n);
    EXPECT_EQ(error_text([&] { audio_demuxer_read(h.d, f, c.track); }), c.error);
    audio_pcm_frame_free_data(f);
  }
  Handle g;
  g.d = audio_demuxer_mov_pcm_create(params(0, -1), 2);
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  // Room for one second, while the reader works in blocks of two and needs 96000 samples.
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_S16_BE, 2, 48000, 0, 48000);
  EXPECT_EQ(error_text([&] { audio_demuxer_read(g.d, f, 0); }), "Not enough space out f mov pcm");
  audio_pcm_frame_free_data(f);
}

TEST_F(AudioDemuxerMovTest, ZeroSampleChunkGivesAShortBlockWithoutStaleSamples) {
  const auto data = noise(168000 * 4, 4);
  MovSpec spec;
  spec.video.push_back(video_25fps(10));
  // The chunks add up to 168000 samples, the length of data. The empty one sits at sample 68000,
  // in the middle of the second one-second block.
  spec.sound.push_back(sound("sowt", 2, 16, data, {48000, 20000, 0, 100000}));
  const std::string path = dir_->file("zero_chunk.mov");
  mov_write(path, spec);

  Handle h;
  h.d = audio_demuxer_mov_pcm_create({path.c_str(), 1, {0, 0}, 0, -1}, 1);
  audio_demuxer_create_out_frames(h.frames, h.d, 1);
  AudioPcmFrame& f = *h.frames.frames[0];
  EXPECT_EQ(f.descriptor, AUDIO_PCM_S16_LE);

  audio_demuxer_read(h.d, f, 0);
  ASSERT_EQ(f.nb_samples, 48000u);
  EXPECT_EQ(memcmp(f.buffer, data.data(), 48000 * 4), 0);

  // The read stops at the empty chunk: the block holds the 20000 samples read, then
  // silence where the previous block's samples were.
  testing::internal::CaptureStdout();
  audio_demuxer_read(h.d, f, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR empty data to read\nWARNING : Invalid mov pcm read : 20000 (expected : 48000)\n");
  ASSERT_EQ(f.nb_samples, 20000u);
  EXPECT_EQ(memcmp(f.buffer, data.data() + 48000 * 4, 20000 * 4), 0);
  uint64_t stale = 0;
  for (uint32_t b = 20000 * 4; b < f.buffer_size; ++b) stale += f.buffer[b] != 0;
  EXPECT_EQ(stale, 0u);
  // A short block still counts as data. Only an empty one is flagged otherwise.
  EXPECT_EQ(f.channel_states[0], AUDIO_CHANNEL_STATE_DATA);

  // The position moved on by the whole block.
  audio_demuxer_read(h.d, f, 0);
  // Starts at 96000 and not at 68000, so the 28000 samples behind the empty chunk that belonged to
  // the short block are not delivered.
  ASSERT_EQ(f.nb_samples, 48000u);
  EXPECT_EQ(memcmp(f.buffer, data.data() + 96000 * 4, 48000 * 4), 0);
  audio_demuxer_read(h.d, f, 0);
  // 168000 - 144000 leaves 24000 samples.
  EXPECT_EQ(f.nb_samples, 24000u);
  audio_demuxer_read(h.d, f, 0);
  EXPECT_EQ(f.nb_samples, 0u);
}

TEST(MovPcmDescriptor, CodecBitsAndFlags) {
  struct Case {
    const char* codec;
    bool demuxable;
    uint32_t bits, flags;
    AudioPcmDescriptor expect;
    const char* out;
  };
  // The flags are the Core Audio ones: 1 float, 2 big-endian, 4 signed, 8 packed. So 0x0E is
  // signed big-endian and 0x09 is little-endian float. Float and signed together, as in 0x0D,
  // match no format. The last two rows are turned down without a message.
  const Case cases[] = {
      {"twos", true, 16, 0x0E, AUDIO_PCM_S16_BE, ""},
      {"sowt", true, 16, 0x0C, AUDIO_PCM_S16_LE, ""},
      {"in24", true, 24, 0x0E, AUDIO_PCM_S24_BE, ""},
      {"in32", true, 32, 0x0C, AUDIO_PCM_S32_LE, ""},
      {"lpcm", true, 32, 0x06, AUDIO_PCM_S32_BE, ""},
      {"fl32", true, 32, 0x09, AUDIO_PCM_F32_LE, ""},
      {"fl32", true, 32, 0x0B, AUDIO_PCM_F32_BE, ""},
      {"fl64", true, 64, 0x09, AUDIO_PCM_F64_LE, ""},
      {"fl64", true, 64, 0x0B, AUDIO_PCM_F64_BE, ""},
      {"raw ", true, 8, 0x08, AUDIO_PCM_U8, ""},
      {"lpcm", true, 20, 0x0C, AUDIO_PCM_UNSUPPORTED, "Audio track PCM codec unsupported\n"},
      {"lpcm", true, 8, 0x0C, AUDIO_PCM_UNSUPPORTED, "Mov Pcm : 8 bits PCM audio unsupported mode"},
      {"lpcm", true, 16, 0x09, AUDIO_PCM_UNSUPPORTED, "Mov Pcm 16 bits PCM audio unsupported mode"},
      {"lpcm", true, 24, 0x0D, AUDIO_PCM_UNSUPPORTED, "Mov Pcm 24 bits PCM audio unsupported mode"},
      {"lpcm", true, 32, 0x0D, AUDIO_PCM_UNSUPPORTED, "Mov Pcm 32 bits PCM audio unsupported mode"},
      {"lpcm", true, 64, 0x0C, AUDIO_PCM_UNSUPPORTED, "64 bits PCM audio unsupported mode"},
      {"twos", false, 16, 0x0E, AUDIO_PCM_UNSUPPORTED, ""},
      {"mp4a", true, 16, 0x0C, AUDIO_PCM_UNSUPPORTED, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.bits) + " " + std::to_string(c.flags));
    // The braces zero the fields that are not set here, so each case depends only on the values in
    // its row.
    MovAudioTrackData t{};
    // Packs the four letters with the first in the top byte, so "twos" becomes 0x74776F73. The
    // casts to uint8_t keep a negative char from spreading its sign over the upper bits.
    t.codec = uint32_t(uint8_t(c.codec[0])) << 24 | uint32_t(uint8_t(c.codec[1])) << 16 |
              uint32_t(uint8_t(c.codec[2])) << 8 | uint8_t(c.codec[3]);
    t.is_demuxable = c.demuxable;
    t.bits_per_sample = c.bits;
    t.pcm_flags = c.flags;
    testing::internal::CaptureStdout();
    EXPECT_EQ(mov_pcm_get_descriptor(t), c.expect);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
  }
}

// Gives an empty vector when the file can't be opened. The size check before the comparison then
// fails the test.
std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A movie written by ffmpeg with a HAP video track and two PCM tracks, compared with
// what ffmpeg decodes from each track.
TEST(AudioDemuxerMovFfmpeg, TracksMatchFfmpeg) {
  if (!tool_available("ffmpeg")) GTEST_SKIP() << "ffmpeg is needed";
  TempDir dir;
  const std::string movie = dir.file("ff.mov");
  ffmpeg(
      {"-f",     "lavfi",     "-i",     "testsrc=size=64x32:rate=25",
       "-f",     "lavfi",     "-i",     "aevalsrc=0.8*sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=48000",
       "-f",     "lavfi",     "-i",     "aevalsrc=0.8*sin(2*PI*300*t)|0.7*sin(2*PI*500*t)|0.6*sin(2*PI*700*t):s=48000",
       "-map",   "0",         "-map",   "1",
       "-map",   "2",         "-c:v",   "hap",
       "-c:a:0", "pcm_s16be", "-c:a:1", "pcm_s24le",
       "-t",     "3",         movie});
  // Each track is decoded to headerless samples in its own format, so an offset in the raw file is
  // simply the sample number times the bytes per sample frame.
  ffmpeg({"-i", movie, "-map", "0:a:0", "-c:a", "pcm_s16be", "-f", "s16be", dir.file("a0.raw")});
  ffmpeg({"-i", movie, "-map", "0:a:1", "-c:a", "pcm_s24le", "-f", "s24le", dir.file("a1.raw")});
  const std::vector<uint8_t> raw[2] = {slurp(dir.file("a0.raw")), slurp(dir.file("a1.raw"))};

  Handle h;
  testing::internal::CaptureStdout();  // the range ends exactly at the end of the tracks
  // Frames 25 to 74 are the samples 48000 to 143999, which makes two full blocks of one second.
  h.d = audio_demuxer_mov_pcm_create({movie.c_str(), 1, {0, 0}, 25, 74}, 1);
  testing::internal::GetCapturedStdout();
  audio_demuxer_create_out_frames(h.frames, h.d, 2);
  ASSERT_EQ(h.frames.count, 2u);
  EXPECT_EQ(h.frames.frames[0]->descriptor, AUDIO_PCM_S16_BE);
  EXPECT_EQ(h.frames.frames[1]->descriptor, AUDIO_PCM_S24_LE);
  EXPECT_EQ(h.frames.frames[1]->channels, 3u);
  for (uint32_t t = 0; t < 2; ++t) {
    AudioPcmFrame& f = *h.frames.frames[t];
    const uint64_t bpf = uint64_t{f.channels} * f.nb_bytes_by_sample;
    // Stops the test before memcmp could run past the decoded data: the last block compared ends
    // at sample 144000.
    ASSERT_GE(raw[t].size(), 144000 * bpf);
    for (uint64_t first : {48000u, 96000u}) {
      audio_demuxer_read(h.d, f, t);
      ASSERT_EQ(f.nb_samples, 48000u);
      EXPECT_EQ(memcmp(f.buffer, raw[t].data() + first * bpf, 48000 * bpf), 0) << "track " << t << " at " << first;
    }
    audio_demuxer_read(h.d, f, t);
    EXPECT_EQ(f.nb_samples, 0u);
  }
}

}  // namespace
