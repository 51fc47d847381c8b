/*
 * Checks how the sound tracks of a movie become audio sources, on movies written by ffmpeg and by
 * the test writer. A movie is opened, its sources are listed, and expect_source compares a source
 * with an expected row. PCM tracks come with a reader and are marked for render; other tracks are
 * still listed, with their codec but no reader. Further tests read samples forwards and in
 * reverse, follow who keeps the file alive, and offer readers that do not fit.
 */
#include "playback/audio/mov_audio_sources.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio_src_test_util.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "playback/file/file_to_play.h"
#include "playback/hap_movie.h"

namespace {

using namespace pelmo::testing;
using Masks = std::vector<uint64_t>;

constexpr uint32_t kFourccMp4a = 0x6D703461;

// Keeps channel order, so comparing the result with a list checks the channel count as well as the
// values.
Masks masks_of(const AudioSrcTrack& t) {
  Masks m;
  for (uint32_t c = 0; c < t.channels(); ++c) m.push_back(t.get_default_channel_mask(c));
  return m;
}

// A HAP movie of three frames with the given sound tracks.
MovSpec hap_spec(std::vector<MovSoundTrack> sound) {
  MovSpec spec;
  MovVideoTrack video;
  video.codec = kHapVariants[0].fourcc;
  for (uint32_t i = 0; i < 3; ++i) video.frames.push_back(hap_variant_frame(kHapVariants[0], 64, 32, 1, i + 1));
  spec.video.push_back(video);
  spec.sound = std::move(sound);
  return spec;
}

std::shared_ptr<FileToPlay> open_file(const std::string& path) {
  auto file = std::make_shared<FileToPlay>(path);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return one. The error is dereferenced only when the check fails.
  EXPECT_FALSE(file->error()) << *file->error();
  return file;
}

struct Expect {
  bool pcm;
  AudioPcmDescriptor descriptor;  // PCM tracks
  uint32_t codec;                 // other tracks
  Masks masks;
};

void expect_source(const AudioSrcTrack& t, const Expect& e) {
  ASSERT_FALSE(t.error()) << *t.error();
  EXPECT_TRUE(t.is_embedded_track());
  EXPECT_EQ(t.is_pcm(), e.pcm);
  EXPECT_EQ(t.is_use_for_render(), e.pcm);
  // Being PCM decides the rest: a PCM source has a descriptor and a reader, any other has its
  // codec and a null reader.
  if (e.pcm) {
    EXPECT_EQ(t.pl_audio_src_track()->descriptor, e.descriptor);
    EXPECT_NE(t.pl_audio_src_track()->demuxer, nullptr);
  } else {
    EXPECT_EQ(t.pl_audio_src_track()->codec_dataformat, e.codec);
    EXPECT_EQ(t.pl_audio_src_track()->demuxer, nullptr);
  }
  EXPECT_EQ(masks_of(t), e.masks);
}

// Movies written by ffmpeg: one track of each codec it writes into a .mov (each marked
// default: ffmpeg enables only the first sound track otherwise).
TEST(MovAudioSources, FfmpegMovies) {
  TempDir dir;
  const std::string path = dir.file("m.mov");
  // The one mono sine is mapped five times. Tracks 0 and 4 become stereo and track 2 gets 6
  // channels, while 1 and 3 stay mono, so the masks differ by channel count.
  ffmpeg({"-f",        "lavfi",     "-i",      "testsrc2=s=64x32:r=25",
          "-f",        "lavfi",     "-i",      "sine=frequency=440:sample_rate=48000",
          "-frames:v", "5",         "-t",      "0.2",
          "-map",      "0:v",       "-map",    "1:a",
          "-map",      "1:a",       "-map",    "1:a",
          "-map",      "1:a",       "-map",    "1:a",
          "-c:v",      "hap",       "-c:a:0",  "pcm_s16be",
          "-ac:a:0",   "2",         "-c:a:1",  "pcm_s16le",
          "-c:a:2",    "pcm_s24le", "-ac:a:2", "6",
          "-c:a:3",    "pcm_f32le", "-c:a:4",  "aac",
          "-ac:a:4",   "2",         "-disposition:a", "default", path});
  auto file = open_file(path);
  EXPECT_TRUE(have_supported_audio_tracks(*file));
  const auto tracks = get_array_mov_audio_tracks(file);
  // Rows follow the order of the sound maps. Stereo gives one bit per channel, six channels give
  // 0x1 up to 0x20, and mono gives 0x3, both stereo bits together.
  const Expect expected[] = {
      {true, AUDIO_PCM_S16_BE, 0, {0x1, 0x2}},
      {true, AUDIO_PCM_S16_LE, 0, {0x3}},
      {true, AUDIO_PCM_S24_LE, 0, {0x1, 0x2, 0x4, 0x8, 0x10, 0x20}},
      {true, AUDIO_PCM_F32_LE, 0, {0x3}},
      {false, 0, kFourccMp4a, {0x1, 0x2}},
  };
  // Must stop on a mismatch: the loop indexes expected by track, and tracks[4] is used after it.
  ASSERT_EQ(tracks.size(), std::size(expected));
  for (size_t i = 0; i < tracks.size(); ++i) {
    SCOPED_TRACE(i);
    expect_source(*tracks[i], expected[i]);
    EXPECT_EQ(tracks[i]->pl_audio_src_track()->mov_track_index, i);
    EXPECT_EQ(tracks[i]->get_filepath(), path);
  }
  EXPECT_EQ(tracks[4]->get_description_for_ui(), "Stereo, AAC (Unsupported), 48000 Hz");

  // The big-endian track reads the samples ffmpeg decodes from it.
  const std::string raw = dir.file("a0.raw");
  ffmpeg({"-i", path, "-map", "0:a:0", "-f", "s16be", "-c:a", "pcm_s16be", raw});
  const std::vector<uint8_t> ref = read_file(raw);
  // 1000 samples of 2 channels at 2 bytes are 4000 bytes; 0.2 s at 48000 Hz is about 9600 samples.
  ASSERT_GE(ref.size(), 4000u);
  tracks[0]->set_start_range(0, 0.2);
  std::vector<uint8_t> got(4000);
  uint8_t* dst = got.data();
  // One destination pointer takes both channels interleaved. The result is the position after the
  // read, 0 + 1000.
  EXPECT_EQ(tracks[0]->read_samples_to(&dst, 0, 1000, false), 1000u);
  EXPECT_EQ(got, std::vector<uint8_t>(ref.begin(), ref.begin() + 4000));

  const std::string aac = dir.file("aac.mov");
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-f", "lavfi", "-i", "sine=sample_rate=48000", "-frames:v", "5",
          "-t", "0.2", "-c:v", "hap", "-c:a", "aac", aac});
  auto aac_file = open_file(aac);
  EXPECT_FALSE(have_supported_audio_tracks(*aac_file));
  const auto aac_tracks = get_array_mov_audio_tracks(aac_file);
  ASSERT_EQ(aac_tracks.size(), 1u);
  EXPECT_FALSE(aac_tracks[0]->is_pcm());
}

// Channel labels and sample flags, on movies of our own writer.
TEST(MovAudioSources, LabelsAndFlags) {
  TempDir dir;
  // A track of 48 sample frames of zero bytes. For 8 channels of 16 bits a frame is 8 * 16 / 8 =
  // 16 bytes, so the data is 768 bytes.
  auto pcm = [](const std::string& codec, uint32_t channels, uint16_t bits) {
    MovSoundTrack t;
    t.codec = codec;
    t.channels = channels;
    t.sample_size = bits;
    t.bits_v2 = bits;
    t.bytes_per_frame = channels * bits / 8;
    t.data.assign(size_t{t.bytes_per_frame} * 48, 0);
    return t;
  };
  // In a version 2 description the code lpcm leaves the format to the bit count and the flags. In
  // the rows below 0x1 is float, 0x2 big-endian and 0x4 signed integer.
  auto v2 = [&](uint32_t channels, uint32_t bits, uint32_t flags) {
    MovSoundTrack t = pcm("lpcm", channels, static_cast<uint16_t>(bits));
    t.version = 2;
    t.flags_v2 = flags;
    return t;
  };
  auto labelled = [&](MovSoundTrack t, std::vector<uint32_t> labels) {
    t.extensions.push_back(mov_chan(static_cast<uint32_t>(labels.size()), labels));
    return t;
  };
  // make builds the track when its row runs. A null log means the log is not checked, not that it
  // must be empty.
  struct Case {
    const char* name;
    std::function<MovSoundTrack()> make;
    Expect e;
    const char* log;
  };
  // Without labels the first six channels get one bit each and the seventh and eighth get 0. Mono
  // gets 0x3, with label 42 as well as without one. The refused lpcm formats keep their masks but
  // are listed as non-PCM, with the reason logged.
  const Case cases[] = {
      {"twos labelled L R",
       [&] {
         return labelled(pcm("twos", 2, 16), {1, 2});
       },
       {true, AUDIO_PCM_S16_BE, 0, {1, 2}},
       nullptr},
      {"labels of every kind",
       [&] {
         // Labels 3 to 6 give bit label - 1, so 3 becomes 0x4; 33 and 34 become 0x40 and 0x80. The
         // last two labels get the bit of the channel's own index: channel 6 gives 1 << 6 = 0x40.
         // Two channels may therefore share a mask.
         return labelled(pcm("sowt", 8, 16), {3, 4, 33, 34, 5, 6, 0xFFFFFFFF, 99});
       },
       {true, AUDIO_PCM_S16_LE, 0, {0x4, 0x8, 0x40, 0x80, 0x10, 0x20, 0x40, 0x80}},
       nullptr},
      {"mono label", [&] { return labelled(pcm("sowt", 1, 16), {42}); }, {true, AUDIO_PCM_S16_LE, 0, {0x3}}, nullptr},
      {"mono without labels", [&] { return pcm("sowt", 1, 16); }, {true, AUDIO_PCM_S16_LE, 0, {0x3}}, nullptr},
      {"8 channels without labels",
       [&] { return pcm("twos", 8, 16); },
       {true, AUDIO_PCM_S16_BE, 0, {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0, 0}},
       nullptr},
      {"raw 8 bits", [&] { return pcm("raw ", 2, 8); }, {true, AUDIO_PCM_U8, 0, {1, 2}}, nullptr},
      {"float 32 little-endian", [&] { return v2(2, 32, 0x1 | 0x8); }, {true, AUDIO_PCM_F32_LE, 0, {1, 2}}, nullptr},
      {"float 32 big-endian", [&] { return v2(2, 32, 0x1 | 0x2 | 0x8); }, {true, AUDIO_PCM_F32_BE, 0, {1, 2}}, nullptr},
      {"signed 32 big-endian", [&] { return v2(2, 32, 0x4 | 0x2); }, {true, AUDIO_PCM_S32_BE, 0, {1, 2}}, nullptr},
      {"float 64", [&] { return v2(2, 64, 0x1); }, {true, AUDIO_PCM_F64_LE, 0, {1, 2}}, nullptr},
      {"16 bits with the float bit",
       [&] { return v2(2, 16, 0x1 | 0x4); },
       {false, 0, 0x6C70636D, {1, 2}},
       "16 bits PCM audio unsupported mode"},
      {"signed 8 bits",
       [&] { return v2(2, 8, 0x4); },
       {false, 0, 0x6C70636D, {1, 2}},
       "8 bits PCM audio unsupported mode"},
      {"24 bits float",
       [&] { return v2(2, 24, 0x1); },
       {false, 0, 0x6C70636D, {1, 2}},
       "24 bits PCM audio unsupported mode"},
      {"64 bits signed",
       [&] { return v2(2, 64, 0x4); },
       {false, 0, 0x6C70636D, {1, 2}},
       "64 bits PCM audio unsupported mode"},
      {"no samples",
       [&] {
         MovSoundTrack t = pcm("twos", 2, 16);
         // A PCM code with empty tables: the size table counts 0 samples and the chunk tables have
         // no entries. The source is then listed as non-PCM under its own code, twos.
         t.media_duration = 0;
         t.atoms.replace["stsz"] = MovBytes().be32(0).be32(1).be32(0, true);
         t.atoms.replace["stsc"] = MovBytes().be32(0).be32(0, true);
         t.atoms.replace["stco"] = MovBytes().be32(0).be32(0, true);
         return t;
       },
       {false, 0, 0x74776F73, {1, 2}},
       "No samples in track"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("t.mov");
    mov_write(path, hap_spec({c.make()}));
    auto file = open_file(path);
    std::vector<std::shared_ptr<AudioSrcTrack>> tracks;
    const std::string log = captured_log([&] { tracks = get_array_mov_audio_tracks(file); });
    ASSERT_EQ(tracks.size(), 1u);
    expect_source(*tracks[0], c.e);
    if (c.log) {
      EXPECT_NE(log.find(c.log), std::string::npos) << log;
    }
  }
}

// The sources keep the open file's reader alive: a source read after the file was replaced
// reads its samples, and the file goes with the last source.
TEST(MovAudioSources, SourcesOutliveTheReplacedFile) {
  TempDir dir;
  MovSoundTrack t;
  t.codec = "sowt";
  t.channels = 1;
  // At 1000 Hz the 1000 samples last 1 s, the range set below. With chunks of 100 samples, the
  // read of 300 crosses chunk borders.
  t.rate = 1000;
  t.bytes_per_frame = 2;
  t.data = s16_ramp(1000);
  t.chunk_samples.assign(10, 100);
  const std::string path = dir.file("ramp.mov");
  mov_write(path, hap_spec({t, t}));

  auto file = open_file(path);
  std::weak_ptr<FileToPlay> weak = file;
  auto tracks = get_array_mov_audio_tracks(file);
  ASSERT_EQ(tracks.size(), 2u);
  // Drops the test's own reference, so only the two sources still own the first file.
  file = open_file(path);  // the next import replaces the open file
  EXPECT_FALSE(weak.expired());

  tracks[1]->set_start_range(0, 1);
  std::vector<uint8_t> buf(2 * 300);
  uint8_t* dst = buf.data();
  // The read starts at 999, takes 300 samples and returns the next position downwards, 999 - 300 =
  // 699. The ramp holds index + 1, so sample 999 reads as 1000 and sample 700 as 701.
  EXPECT_EQ(tracks[1]->read_reverse_samples_to(&dst, 1099, 300, true), 699u);
  const std::vector<int16_t> got = as_s16(buf);
  EXPECT_EQ(got[0], 1000);  // from 999 (1099 is past the range) down to 700
  EXPECT_EQ(got[299], 701);

  // The source that was read goes first; the other, never read, must still hold the file.
  tracks.pop_back();
  EXPECT_FALSE(weak.expired());
  tracks.clear();
  EXPECT_TRUE(weak.expired());
}

// set_mov_demuxer compares what the source claims with the track in the reader. A refusal returns
// false, logs a line and leaves the source without a reader.
TEST(MovAudioSources, ReaderMustMatchTheTrack) {
  TempDir dir;
  MovSoundTrack t;
  t.codec = "sowt";
  t.channels = 1;
  t.bytes_per_frame = 2;
  t.data = s16_ramp(100);
  const std::string path = dir.file("one.mov");
  mov_write(path, hap_spec({t}));
  auto demuxer = open_mov_shared(path);
  const uint64_t masks[2] = {1, 2};
  struct Case {
    const char* name;
    uint32_t index, channels;
    AudioPcmDescriptor descriptor;
    uint64_t samples;
    bool accepted;
  };
  // Each refused row differs from the matching one in a single value, so a failure points at one
  // check. The track holds 100 samples, so 101 is one too many.
  const Case cases[] = {
      {"matching", 0, 1, AUDIO_PCM_S16_LE, 100, true},
      {"no such track", 1, 1, AUDIO_PCM_S16_LE, 100, false},
      {"other channel count", 0, 2, AUDIO_PCM_S16_LE, 100, false},
      {"other sample size", 0, 1, AUDIO_PCM_S24_LE, 100, false},
      {"more samples than the track", 0, 1, AUDIO_PCM_S16_LE, 101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto src = AudioSrcTrack::init_mov_pcm(path, c.index, c.channels, 48000, c.descriptor, masks, c.samples);
    bool accepted = false;
    const std::string log = captured_log([&] { accepted = src->set_mov_demuxer(demuxer); });
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(src->pl_audio_src_track()->demuxer != nullptr, c.accepted);
    if (!c.accepted) {
      EXPECT_NE(log.find("Invalid movie reader for track"), std::string::npos);
    }
  }
  // Index and channel count fit the track, but a non-PCM source refuses a reader all the same.
  auto wav_like = AudioSrcTrack::init_mov_not_pcm(path, 0, 1, 48000, kFourccMp4a, masks);
  captured_log([&] { EXPECT_FALSE(wav_like->set_mov_demuxer(demuxer)); });
}

}  // namespace

// A sound track of 0 channels is refused; its line names the code the file gives.
TEST(MovAudioSources, TrackOfNoChannelsNamesItsCode) {
  TempDir dir;
  MovSoundTrack t;
  t.codec = "sowt";
  t.channels = 0;
  t.bytes_per_frame = 2;
  t.data.assign(96, 0);
  const std::string path = dir.file("none.mov");
  mov_write(path, hap_spec({t}));
  auto file = open_file(path);
  const auto tracks = get_array_mov_audio_tracks(file);
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_FALSE(tracks[0]->is_pcm());
  // The text gives the four characters of the code and a rate of 0 Hz, where the AAC track above
  // shows a codec name and 48000 Hz.
  EXPECT_EQ(tracks[0]->get_description_for_ui(), "0 channels, sowt (Unsupported), 0 Hz");
}
