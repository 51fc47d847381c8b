/*
 * Checks the WAV reader by writing files with known samples and comparing what is read back. A
 * range is given in seconds, the reader allocates a matching output frame, and repeated reads fill
 * it until a block has no samples. The tests follow where a range starts and ends, how a wrong
 * frame is refused, and what null or bare handles do. Two files written once by the fixture serve
 * the suite, and each test opens readers of its own on them.
 */
#include "media/audio_demuxer/audio_demuxer_wav.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_demuxer_test_util.h"
#include "fixtures/error_text.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"

namespace {

using namespace pelmo::testing;

// 2.5 s of 44.1 kHz stereo s16, and a 40-bit file no kernel reads.
class AudioDemuxerWavTest : public ::testing::Test {
 protected:
  static inline std::unique_ptr<TempDir> dir_;
  static inline std::vector<uint8_t> samples_;
  static inline std::string path_, path40_;
  // 2.5 * 44100. With two 16-bit channels a frame takes 4 bytes, the factor used throughout this
  // fixture.
  static constexpr uint64_t kFrames = 110250;

  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>();
    samples_ = noise(kFrames * 4);
    path_ = dir_->file("a.wav");
    // The last argument makes this an RF64 file. The 40-bit one below is a plain WAV.
    write_bytes(path_, wav_build_simple({1, 2, 44100, 16, 1}, samples_, true));
    path40_ = dir_->file("b.wav");
    // 800 mono frames of 5 bytes each, which is 0.1 s at 8 kHz.
    write_bytes(path40_, wav_build_simple({1, 1, 8000, 40, 1}, noise(5 * 800)));
  }
  static void TearDownTestSuite() { dir_.reset(); }

  // Reads every block; returns the frames of each and checks the bytes against the file.
  std::vector<uint32_t> read_all(Handle& h, uint64_t first) {
    std::vector<uint32_t> counts;
    AudioPcmFrame& f = *h.frames.frames[0];
    uint64_t pos = first;
    // Bounds the loop in case the reader never returns an empty block.
    for (int i = 0; i < 10; ++i) {
      audio_demuxer_read(h.d, f, 0);
      counts.push_back(f.nb_samples);
      EXPECT_EQ(memcmp(f.buffer, samples_.data() + pos * 4, uint64_t{f.nb_samples} * 4), 0) << "block " << i;
      uint64_t stale = 0;
      // Goes up to the buffer's full size, so samples left over from an earlier, longer block
      // would be counted.
      for (uint64_t b = uint64_t{f.nb_samples} * 4; b < f.buffer_size; ++b) stale += f.buffer[b] != 0;
      EXPECT_EQ(stale, 0u) << "bytes after the samples of block " << i << " are not silence";
      pos += f.nb_samples;
      if (f.nb_samples == 0) break;
    }
    return counts;
  }
};

TEST_F(AudioDemuxerWavTest, StartAtOneAndAHalfSecondsAndEndPastTheFile) {
  Handle h;
  // The start is 1.5 * 44100 = sample 66150, which leaves 44100, exactly one block. An end of 0
  // means the end of the file, and a block length of 0 becomes one second.
  h.d = audio_demuxer_wav_create({path_.c_str(), 1.5, 0}, 0);
  EXPECT_EQ(h.d->kind, AUDIO_DEMUXER_KIND_WAV);
  EXPECT_EQ(h.d->nb_sec_read, 1u);
  // Up to four tracks are allowed, but a WAV file has a single one, so one frame is made.
  audio_demuxer_create_out_frames(h.frames, h.d, 4);
  ASSERT_EQ(h.frames.count, 1u);
  const AudioPcmFrame& f = *h.frames.frames[0];
  EXPECT_EQ(f.descriptor, AUDIO_PCM_S16_LE);
  EXPECT_EQ(f.nb_samples_alloc, 44100u);
  EXPECT_EQ(f.is_planar, 0);
  // 66150 .. 110250: one full block, then 0.5 s and silence, then empty blocks.
  EXPECT_EQ(read_all(h, 66150), (std::vector<uint32_t>{44100, 0}));

  Handle g;
  testing::internal::CaptureStdout();
  // 3.0 s would be sample 132300, past the 110250 in the file. The reader warns, stops at the
  // file's end and gives the same blocks as before.
  g.d = audio_demuxer_wav_create({path_.c_str(), 1.5, 3.0}, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING : Not enough sample, for end sample value\n");
  audio_demuxer_create_out_frames(g.frames, g.d, 1);
  EXPECT_EQ(read_all(g, 66150), (std::vector<uint32_t>{44100, 0}));
}

TEST_F(AudioDemuxerWavTest, RangeEndsInsideTheFileAndEmptyBlocksAreMarked) {
  Handle h;
  h.d = audio_demuxer_wav_create({path_.c_str(), 0, 1.25}, 1);
  audio_demuxer_create_out_frames(h.frames, h.d, 1);
  // 1.25 s is 55125 samples: one full block of 44100 and 11025 more.
  EXPECT_EQ(read_all(h, 0), (std::vector<uint32_t>{44100, 11025, 0}));
  AudioPcmFrame& f = *h.frames.frames[0];
  // read_all stopped on the empty block, so the frame still shows the state of that last read.
  EXPECT_EQ(f.channel_states[0], AUDIO_CHANNEL_STATE_NO_DATA);
  EXPECT_EQ(f.channel_states[1], AUDIO_CHANNEL_STATE_NO_DATA);

  // Two-second blocks read the whole file in two blocks.
  Handle g;
  g.d = audio_demuxer_wav_create({path_.c_str(), 0, 0}, 2);
  audio_demuxer_create_out_frames(g.frames, g.d, 1);
  EXPECT_EQ(g.frames.frames[0]->nb_samples_alloc, 88200u);
  // 110250 is one full block of 88200 and a remainder of 22050.
  EXPECT_EQ(read_all(g, 0), (std::vector<uint32_t>{88200, 22050, 0}));
}

TEST_F(AudioDemuxerWavTest, FrameChecks) {
  Handle h;
  h.d = audio_demuxer_wav_create({path_.c_str(), 0, 0}, 1);
  // A refused limit does not spoil the handle, which is used again for the reads below.
  EXPECT_EQ(error_text([&] { audio_demuxer_create_out_frames(h.frames, h.d, 0); }), "Invalid max audio tracks");

  struct Case {
    AudioPcmDescriptor id;
    uint32_t channels, rate;
    uint8_t planar;
    uint64_t n;
    const char* error;
  };
  // Each row differs from the file's format in one respect, so the message shows which check
  // caught it.
  const Case cases[] = {
      {AUDIO_PCM_S16_LE, 3, 44100, 0, 44100, "Invalid channels input wav"},
      {AUDIO_PCM_S16_LE, 2, 48000, 0, 48000, "Invalid freq"},
      {AUDIO_PCM_S16_LE, 2, 44100, 1, 44100, "Invalid planar"},
      {AUDIO_PCM_S24_LE, 2, 44100, 0, 44100, "Invalid pcm fmt"},
  };
  for (const Case& c : cases) {
    AudioPcmFrame f;
    audio_pcm_frame_init(f);
    audio_pcm_frame_alloc_data(f, c.id, c.channels, c.rate, c.planar, c.n);
    // A wrong channel count also prints a line with both numbers, so output is captured for each
    // case but compared only for that one.
    testing::internal::CaptureStdout();
    EXPECT_EQ(error_text([&] { audio_demuxer_read(h.d, f, 0); }), c.error);
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.channels == 3) {
      EXPECT_EQ(out, "ERR : Invalid channels out frame input wav : 3 (expected : 2)\n");
    }
    audio_pcm_frame_free_data(f);
  }
  // Capacity below a 2-second block.
  Handle g;
  g.d = audio_demuxer_wav_create({path_.c_str(), 0, 0}, 2);
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  // Holds 44100 samples, half of what a two-second block needs.
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_S16_LE, 2, 44100, 0, 44100);
  EXPECT_EQ(error_text([&] { audio_demuxer_read(g.d, f, 0); }), "Not enough space out f wav");
  audio_pcm_frame_free_data(f);
}

TEST_F(AudioDemuxerWavTest, CreationErrorsAndNullHandles) {
  const std::string missing = dir_->file("missing.wav");
  EXPECT_EQ(error_text([&] {
              audio_demuxer_wav_create({missing.c_str(), 0, 0}, 1);
            }),
            "Can't open file : " + missing + ". Error : 2. No such file or directory");

  Handle h;
  testing::internal::CaptureStdout();
  // An unsupported bit depth does not stop creation: it only prints a message. The error comes
  // when an output frame is asked for, since there is no sample format to give it.
  h.d = audio_demuxer_wav_create({path40_.c_str(), 0, 0}, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR : Unsupported wav quantification int 40 bits");
  EXPECT_EQ(error_text([&] { audio_demuxer_create_out_frames(h.frames, h.d, 1); }), "Unknown audio descriptor");

  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  // The frame has no data yet, so the handle has to be checked before the frame is touched.
  EXPECT_EQ(error_text([&] { audio_demuxer_read(nullptr, f, 0); }), "Invalid audio demuxer (NULL)");
  AudioPcmFrameArray a{};
  // Unlike a read, this call takes a null handle without an error and leaves the array empty.
  audio_demuxer_create_out_frames(a, nullptr, 1);
  EXPECT_EQ(a.count, 0u);
  // Allocated directly and not opened on a file, so it can't make output frames even though its
  // kind is WAV. Its block length of 0 still becomes one second.
  AudioDemuxer* bare = audio_demuxer_alloc(0, AUDIO_DEMUXER_KIND_WAV);
  EXPECT_EQ(bare->nb_sec_read, 1u);
  EXPECT_EQ(error_text([&] { audio_demuxer_create_out_frames(a, bare, 1); }),
            "Out frames creation not implemented for audio demuxer");
  audio_demuxer_free(bare);
  // Freeing null must do nothing, because Handle does just that when creation throws before d is
  // set.
  audio_demuxer_free(nullptr);
}

}  // namespace
