/*
 * Writes movies whose tracks are sound or timecode, opens them and checks the track descriptions,
 * channel labels, chunk tables and the bytes that sample reads return. Tables of cases build one
 * track each, mostly through pcm() and v2(), and compare the parsed fields and the printed text.
 * The MovSoundRead fixture writes one movie of uneven chunks anew for each of its tests and keeps
 * the sample bytes, so a read at any position can be compared with them. Unlike a damaged video
 * track, a damaged sound or timecode track doesn't make the open fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/temp_dir.h"
#include "mov_test_util.h"

namespace {

using namespace pelmo::testing;

// 251 is prime, so the pattern doesn't line up with chunk or frame sizes. A chunk of 1024 stereo
// 16-bit samples is 4096 bytes, and 4096 % 251 is 80, so bytes read from the wrong chunk don't
// match.
std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i % 251);
  return v;
}

// The bit depth goes into both the old field and the version 2 field, so a test can change the
// version alone. The data is exactly `samples` frames long: 100 samples of 2 x 24 bits are 6 bytes
// each, 600 in all. With 0 channels it is empty.
MovSoundTrack pcm(const std::string& codec, uint32_t channels, uint16_t bits, uint32_t samples) {
  MovSoundTrack t;
  t.codec = codec;
  t.channels = channels;
  t.sample_size = bits;
  t.bits_v2 = bits;
  t.bytes_per_frame = channels * bits / 8;
  t.data = pattern(size_t(samples) * t.bytes_per_frame);
  return t;
}

// A depth of 0 still gets data as if for 16 bits, while the field written to the file stays 0. The
// timescale is fixed at 48000, so any other rate disagrees with it, as the 96 kHz case needs.
MovSoundTrack v2(const std::string& codec, uint32_t channels, uint32_t bits, uint32_t flags, double rate) {
  MovSoundTrack t = pcm(codec, channels, uint16_t(bits ? bits : 16), 100);
  t.version = 2;
  t.bits_v2 = bits;
  t.flags_v2 = flags;
  t.rate_v2 = rate;
  t.timescale = 48000;
  return t;
}

// A sound sample description whose entry is `entry_size` bytes: header, version, and zeros.
MovBytes short_description(uint16_t version, uint32_t entry_size) {
  // The size, type, reserved bytes, index and version take 4 + 4 + 6 + 2 + 2 = 18 bytes, and zeros
  // fill the rest, so the declared size is also the real one. entry_size must be at least 18, or
  // the unsigned subtraction wraps around.
  MovBytes b;
  b.be32(0).be32(1).be32(entry_size).str("twos").zeros(6).be16(1).be16(version).zeros(entry_size - 18);
  return b;
}

// The case rows fill this by position, so a field added anywhere but at the end shifts the values
// of every row.
struct Expect {
  bool demuxable;
  uint32_t pcm_flags, bits, channels, frequency;
  uint64_t bytes_per_frame, track_flags;
};

TEST(MovSound, SoundDescriptions) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<MovSoundTrack()> make;
    Expect e;
    const char* printed;
  };
  // Bytes per frame is channels x bits / 8, so 2 channels of 24 bits give 6, and it stays 0 for a
  // track that can't be demuxed. The "twos" and "sowt" rows differ only in the flag 0x02,
  // big-endian against little-endian. The depth follows the codec where the codec fixes it: "twos"
  // of 8 bits is reported as 16 and refused.
  const Case cases[] = {
      {"twos 2 channels", [] { return pcm("twos", 2, 16, 100); }, {true, 0x0E, 16, 2, 48000, 4, 0}, ""},
      {"sowt", [] { return pcm("sowt", 2, 16, 100); }, {true, 0x0C, 16, 2, 48000, 4, 0}, ""},
      {"raw 8-bit", [] { return pcm("raw ", 1, 8, 100); }, {true, 0x08, 8, 1, 48000, 1, 0}, ""},
      {"in24", [] { return pcm("in24", 2, 24, 100); }, {true, 0x0E, 24, 2, 48000, 6, 0}, ""},
      {"twos of 8 bits", [] { return pcm("twos", 1, 8, 100); }, {false, 0x0E, 16, 1, 48000, 0, 0},
       "Unsupported PCM Audio"},
      {"sowt of 8 bits", [] { return pcm("sowt", 1, 8, 100); }, {false, 0x0C, 16, 1, 48000, 0, 0},
       "Unsupported PCM Audio"},
      {"lpcm version 0", [] { return pcm("lpcm", 2, 16, 100); }, {false, 0, 0, 2, 48000, 0, 0},
       "Unsupported PCM Audio"},
      {"fl32 little-endian",
       [] {
         MovSoundTrack t = pcm("fl32", 2, 32, 100);
         // An "enda" of 1 selects little-endian, so 0x02 is missing from the expected flags. The
         // 64-bit case below, with 0, keeps it.
         t.extensions = {mov_wave_enda(1)};
         return t;
       },
       {true, 0x09, 32, 2, 48000, 8, 0}, ""},
      {"fl64 enda 0",
       [] {
         MovSoundTrack t = pcm("fl64", 1, 64, 100);
         t.extensions = {mov_wave_enda(0)};
         return t;
       },
       {true, 0x0B, 64, 1, 48000, 8, 0}, ""},
      {"in32 enda 7",
       [] {
         MovSoundTrack t = pcm("in32", 1, 32, 100);
         // Neither 0 nor 1: a warning is printed and the format stays big-endian, with 0x02 still
         // set.
         t.extensions = {mov_wave_enda(7)};
         return t;
       },
       {true, 0x0E, 32, 1, 48000, 4, 0}, "Warning : Invalid ENDA endianness value : 7"},
      {"version 1",
       [] {
         MovSoundTrack t = pcm("in32", 2, 32, 100);
         t.version = 1;
         return t;
       },
       {true, 0x0E, 32, 2, 48000, 8, 0}, ""},
      {"version 1, 2 samples per packet",
       [] {
         MovSoundTrack t = pcm("twos", 2, 16, 100);
         t.version = 1;
         // More than one sample per packet isn't plain PCM to the demuxer. The track opens without
         // a flag but can't be read.
         t.samples_per_packet = 2;
         return t;
       },
       {false, 0x0E, 16, 2, 48000, 0, 0}, "Unsupported PCM Audio"},
      {"version 1 of 36 bytes",
       [] {
         MovSoundTrack t = pcm("twos", 2, 16, 100);
         // 36 bytes is a whole version 0 entry; version 1 adds four 32-bit fields, so 52 would be
         // needed.
         t.atoms.replace["stsd"] = short_description(1, 36);
         return t;
       },
       {false, 0, 0, 0, 0, 0, 0x4},
       "ERROR : Failed to parse audio trak : Not enough data in Sample Description audio\n"},
      {"version 2 of 56 bytes",
       [] {
         MovSoundTrack t = pcm("twos", 2, 16, 100);
         // Longer than a version 1 entry but short of the 72 bytes of version 2.
         t.atoms.replace["stsd"] = short_description(2, 56);
         return t;
       },
       {false, 0, 0, 0, 0, 0, 0x4}, "Not enough data in Sample Description audio (v2)"},
      {"version 2 lpcm 24 bits", [] { return v2("lpcm", 2, 24, 0x0C, 48000.0); }, {true, 0x0C, 24, 2, 48000, 6, 0},
       ""},
      {"version 2, 96 kHz", [] { return v2("lpcm", 3, 16, 0x0C, 96000.0); }, {false, 0, 0, 0, 0, 0, 0x4},
       "MDHD timescale (48000) != frequency (96000) (unsupported)"},
      {"version 2, 0 bits", [] { return v2("lpcm", 2, 0, 0x0C, 48000.0); }, {false, 0x0C, 0, 2, 48000, 0, 0},
       "Unsupported PCM Audio"},
      {"version 2, 12 bits", [] { return v2("lpcm", 2, 12, 0x0C, 48000.0); }, {false, 0x0C, 12, 2, 48000, 0, 0},
       "Warning unsupported quantif : 12"},
      {"version 2, NaN rate", [] { return v2("lpcm", 2, 16, 0x0C, std::nan("")); }, {false, 0, 0, 0, 0, 0, 0x4},
       "Invalid sample rate (<= 0)"},
      {"version 2, infinite rate", [] { return v2("lpcm", 2, 16, 0x0C, INFINITY); }, {false, 0, 0, 0, 0, 0, 0x4},
       "Invalid sample rate (<= 0)"},
      {"version 2, rate 0.4", [] { return v2("lpcm", 2, 16, 0x0C, 0.4); }, {false, 0, 0, 0, 0, 0, 0x4},
       "Invalid sample rate (<= 0)"},
      {"version 2, unset flags", [] { return v2("lpcm", 2, 16, 0x80000000, 48000.0); },
       {false, 0x80000000, 16, 2, 48000, 0, 0x4}, "Unset audio flags mode (v2)"},
      {"version 2, 2 frames per packet",
       [] {
         MovSoundTrack t = v2("lpcm", 2, 16, 0x0C, 48000.0);
         t.frames_per_packet_v2 = 2;
         return t;
       },
       {false, 0x0C, 16, 2, 48000, 0, 0}, "Warning unsupported pcm frames per packet : 2"},
      {"version 3",
       [] {
         MovSoundTrack t = pcm("twos", 2, 16, 100);
         // 72 bytes would do for version 2, so the entry is refused for its version and not for
         // its length.
         t.atoms.replace["stsd"] = short_description(3, 72);
         return t;
       },
       {false, 0, 0, 0, 0, 0, 0x4}, "Invalid Stsd audio version"},
      {"0 channels", [] { return pcm("twos", 0, 16, 0); }, {false, 0, 0, 0, 0, 0, 0x4}, "Invalid channel (0)"},
      {"rate 0",
       [] {
         MovSoundTrack t = pcm("twos", 2, 16, 100);
         t.rate = 0;
         return t;
       },
       {false, 0, 0, 2, 0, 0, 0x4}, "Invalid sample rate (0)"},
      {"AAC", [] { return pcm("mp4a", 2, 16, 100); }, {false, 0, 0, 2, 48000, 0, 0}, ""},
      {"ALAC", [] { return pcm("alac", 2, 16, 100); }, {false, 0, 0, 2, 48000, 0, 0},
       "Codec audio unsupported demuxing : 1634492771;alac\n"},
      {"timescale not the rate",
       [] {
         MovSoundTrack t = pcm("twos", 2, 16, 100);
         // The description itself parses, but the media timescale of 44100 disagrees with the rate
         // of 48000, and that is enough to flag the track.
         t.timescale = 44100;
         return t;
       },
       {true, 0x0E, 16, 2, 48000, 4, 0x4}, "MDHD timescale (44100) != frequency (48000) (unsupported)"},
      {"mdhd too short",
       [] {
         MovSoundTrack t = pcm("twos", 2, 16, 100);
         t.atoms.replace["mdhd"] = MovBytes{}.zeros(20);
         return t;
       },
       {true, 0x0E, 16, 2, 48000, 4, 0x4}, "Audio Trak : MDHD invalid size ( < 24) : found : 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovSpec spec;
    spec.sound.push_back(c.make());
    mov_write(dir.file("s.mov"), spec);
    MovOpen m(dir.file("s.mov"));
    // The open succeeds in every case, and the track is still counted. What went wrong shows only
    // in the track's flags, its fields and the printed text.
    ASSERT_EQ(m.error, "") << m.out;
    ASSERT_EQ(m.d.nb_audio_tracks, 1u);
    const MovAudioTrackData& t = m.d.audio_tracks[0];
    EXPECT_EQ(t.track_flags, c.e.track_flags);
    // For a flagged track the remaining columns of the row aren't compared; the flag and the
    // printed text are the whole check.
    if (c.e.track_flags == 0) {
      EXPECT_EQ(t.is_demuxable, c.e.demuxable);
      EXPECT_EQ(t.pcm_flags, c.e.pcm_flags);
      EXPECT_EQ(t.bits_per_sample, c.e.bits);
      EXPECT_EQ(t.channels, c.e.channels);
      EXPECT_EQ(t.frequency, c.e.frequency);
      EXPECT_EQ(t.bytes_per_frame, c.e.bytes_per_frame);
      EXPECT_EQ(t.nb_samples, 100u);
      // The writer puts all 100 samples into one chunk here. A track that can't be demuxed keeps
      // its sample count but gets no chunk table.
      EXPECT_EQ(t.nb_chunks, t.is_demuxable ? 1u : 0u);
    }
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
  }
}

TEST(MovSound, ChannelLabels) {
  TempDir dir;
  struct Case {
    const char* name;
    MovBytes chan;
    std::vector<uint32_t> labels;  // empty: none stored
    const char* printed;
  };
  // The track has 2 channels, so two labels are wanted. A lone description leaves no bytes for the
  // second, and nothing is stored. With 99 behind it there is room, and both are read although the
  // count says 1. The 12-byte atom ends before its description count.
  const Case cases[] = {
      {"two descriptions", mov_chan(2, {1, 2}), {1, 2}, ""},
      {"one description", mov_chan(1, {3}), {}, ""},
      // The larger of the description count and the channel count is read.
      {"one description with room", mov_chan(1, {3, 99}), {3, 99}, ""},
      {"short", mov_atom("chan", MovBytes{}.zeros(12)), {}, "Warning invalid size CHAN STSD Audio : 12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovSpec spec;
    MovSoundTrack t = pcm("twos", 2, 16, 100);
    t.extensions = {c.chan};
    spec.sound.push_back(t);
    mov_write(dir.file("s.mov"), spec);
    MovOpen m(dir.file("s.mov"));
    ASSERT_EQ(m.error, "");
    const MovAudioTrackData& track = m.d.audio_tracks[0];
    if (c.labels.empty()) {
      EXPECT_EQ(track.channel_labels, nullptr);
    } else {
      ASSERT_NE(track.channel_labels, nullptr);
      // The 2 is the track's channel count, since the pointer carries no length. A case with
      // another number of channels has to change it.
      EXPECT_EQ(std::vector<uint32_t>(track.channel_labels, track.channel_labels + 2), c.labels);
    }
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
  }
}

class MovSoundRead : public ::testing::Test {
 protected:
  // Stereo 16-bit: chunks of 1024, 1024, 1024, 500 and 100 samples, then a second track
  // the reader cannot read.
  void SetUp() override {
    MovSpec spec;
    // With "moov" in front the sample data ends the file, so ChunkPastTheEndCutsTheTable can
    // shorten the file without harming the tables.
    spec.moov_first = true;
    // 3 x 1024 + 500 + 100 = 3672, so the chunk list accounts for every sample.
    MovSoundTrack t = pcm("twos", 2, 16, 3672);
    t.chunk_samples = {1024, 1024, 1024, 500, 100};
    spec.sound.push_back(t);
    // "lpcm" with a version 0 description can't be demuxed, as SoundDescriptions shows. Its 10
    // samples take 40 bytes behind those of track 0.
    spec.sound.push_back(pcm("lpcm", 2, 16, 10));
    path = dir.file("s.mov");
    mov_write(path, spec);
    data = t.data;
  }
  // The stored bytes of a range of samples, 4 bytes for each stereo 16-bit sample. The range must
  // lie within the 3672 samples, because nothing here clips it.
  std::vector<uint8_t> expected(uint64_t first, uint64_t count) const {
    return std::vector<uint8_t>(data.begin() + first * 4, data.begin() + (first + count) * 4);
  }
  TempDir dir;
  std::string path;
  std::vector<uint8_t> data;
};

TEST_F(MovSoundRead, ChunkTable) {
  MovOpen m(path);
  const MovAudioTrackData& t = m.d.audio_tracks[0];
  EXPECT_EQ(t.nb_chunks, 5u);
  // Only the leading run of equal chunks counts: chunks 0 to 2 hold 1024 samples each, and the
  // chunk of 500 ends the run.
  EXPECT_EQ(t.nb_first_equal_chunks, 3u);
  EXPECT_EQ(t.first_chunk_nb_samples, 1024u);
  EXPECT_EQ(t.nb_samples, 3672u);
}

TEST_F(MovSoundRead, ReadsMatchTheStoredBytes) {
  MovOpen m(path);
  struct Case {
    uint64_t first, count, got;
  };
  // Reads that cross chunks: 1000 + 100 takes 24 samples from chunk 0 and 76 from chunk 1; 2000 +
  // 1200 takes 48, 1024 and 128 from chunks 1, 2 and 3; 3072 + 600 takes the last two chunks
  // whole. From 3662 only 10 samples are left, so a request for 1000 returns 10.
  const Case cases[] = {
      {0, 10, 10},       {1000, 100, 100},   {3072, 600, 600}, {2000, 1200, 1200},
      {3662, 1000, 10},  {0, 3672, 3672},    {3671, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::vector<uint8_t> buf(c.count * 4, 0xEE);
    EXPECT_EQ(mov_demuxer_read_audio_samples_locked(&m.d, buf.data(), 0, c.first, c.count), c.got);
    // After a short read only the samples reported as read are compared.
    buf.resize(c.got * 4);
    EXPECT_EQ(buf, expected(c.first, c.got));
  }
}

TEST_F(MovSoundRead, ReadErrors) {
  MovOpen m(path);
  std::vector<uint8_t> buf(64);
  testing::internal::CaptureStdout();
  // 3672 is the first position after the last sample. Starting there is no error: the read returns
  // 0 and prints a warning.
  EXPECT_EQ(mov_demuxer_read_audio_samples_locked(&m.d, buf.data(), 0, 3672, 4), 0u);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Warning : ask audio sample after track"), std::string::npos);
  // Returns the message of the exception, or an empty string if nothing was thrown, which then
  // fails the comparison. Output is captured around the call and dropped.
  auto error_of = [&](uint32_t track, uint64_t first, uint64_t count) {
    testing::internal::CaptureStdout();
    std::string text;
    try {
      mov_demuxer_read_audio_samples_locked(&m.d, buf.data(), track, first, count);
    } catch (const std::runtime_error& e) {
      text = e.what();
    }
    testing::internal::GetCapturedStdout();
    return text;
  };
  // The movie has tracks 0 and 1, so 2 is the first index out of range.
  EXPECT_EQ(error_of(2, 0, 4), "Invalid audio track index");
  EXPECT_EQ(error_of(1, 0, 4), "Demuxing audio track unsupported");
  EXPECT_EQ(error_of(0, 0, 0), "0 sample to read");
  // The lock is released after a throw.
  EXPECT_TRUE(m.d.mutex_read->try_lock());
  m.d.mutex_read->unlock();
}

TEST_F(MovSoundRead, LockedReadsFromSeveralThreads) {
  // Every read moves the shared file position; the lock keeps each read whole.
  MovOpen m(path);
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int k = 0; k < 4; ++k) {
    // k is captured by value because the loop changes it while the threads run; the rest is shared
    // by reference and outlives them through the join below.
    threads.emplace_back([&, k] {
      std::vector<uint8_t> buf(700 * 4);
      for (int r = 0; r < 50; ++r) {
        // The start stays below 2900, so a read ends at 3599 at the latest, inside the 3672
        // samples. Every read is therefore full length, and its bytes can be compared without
        // looking at the count returned.
        const uint64_t first = uint64_t(k * 811 + r * 53) % 2900;
        mov_demuxer_read_audio_samples_locked(&m.d, buf.data(), 0, first, 700);
        if (buf != expected(first, 700)) ++mismatches;
      }
    });
  }
  // All threads must be done before the count is read and before the demuxer they share is
  // destroyed.
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(MovSoundRead, ChunkPastTheEndCutsTheTable) {
  // The last chunk of track 0 loses its final byte (track 1's 40 bytes come after it):
  // the table keeps four chunks and their samples.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 41);
  MovOpen m(path);
  const MovAudioTrackData& t = m.d.audio_tracks[0];
  EXPECT_TRUE(m.printed("ERROR : Invalid Offset Size Audio chunk (Offset : ")) << m.out;
  EXPECT_EQ(t.track_flags, 0x2u);
  EXPECT_EQ(t.nb_chunks, 4u);
  // The damaged chunk is dropped whole, with its 99 complete samples: 3672 - 100 = 3572.
  EXPECT_EQ(t.nb_samples, 3572u);
  std::vector<uint8_t> buf(200 * 4);
  // The track now ends at 3572, so of the 200 samples asked for from 3472 only 100 come back.
  EXPECT_EQ(mov_demuxer_read_audio_samples_locked(&m.d, buf.data(), 0, 3472, 200), 100u);
  buf.resize(400);
  EXPECT_EQ(buf, expected(3472, 100));
}

TEST(MovSound, MediaDurationAndChunkCountsDisagree) {
  TempDir dir;
  // One duration above and one below the 100 samples stored. The smaller number wins: 150 leaves
  // 100 samples, and 50 cuts the track to 50.
  for (uint64_t duration : {150u, 50u}) {
    SCOPED_TRACE(duration);
    MovSpec spec;
    MovSoundTrack t = pcm("twos", 2, 16, 100);
    t.media_duration = duration;
    spec.sound.push_back(t);
    mov_write(dir.file("s.mov"), spec);
    MovOpen m(dir.file("s.mov"));
    EXPECT_TRUE(m.printed("Warning : Audio MDHD duration (" + std::to_string(duration) +
                          ") not equal samples found : (100)"))
        << m.out;
    EXPECT_EQ(m.d.audio_tracks[0].nb_samples, std::min<uint64_t>(duration, 100));
  }
}

TEST(MovSound, FlagsThatSkipSound) {
  TempDir dir;
  MovSpec spec;
  spec.sound.push_back(pcm("twos", 2, 16, 100));
  mov_write(dir.file("s.mov"), spec);
  // Ignoring audio leaves no track at all, while a header-only open keeps the track's description
  // and leaves out its chunk table.
  MovOpen ignored(dir.file("s.mov"), MOV_DEMUXING_IGNORE_AUDIO);
  EXPECT_EQ(ignored.d.nb_audio_tracks, 0u);
  MovOpen header(dir.file("s.mov"), MOV_DEMUXING_HEADER_ONLY);
  ASSERT_EQ(header.d.nb_audio_tracks, 1u);
  EXPECT_TRUE(header.d.audio_tracks[0].is_demuxable);
  EXPECT_EQ(header.d.audio_tracks[0].chunks, nullptr);
}

TEST(MovTimecode, WriterMadeTracks) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<void(MovTimecodeTrack&)> shape;
    bool is_set;
    uint32_t start, flags;
    const char* printed;
  };
  // The start frame is read from the track's sample data, not from a header, so a chunk offset of
  // 1 << 30 in a tiny file fails at that read. 90000 frames at 25 fps are 3600 seconds, a start of
  // one hour.
  const Case cases[] = {
      {"25 fps", [](MovTimecodeTrack& t) { t.start_frame = 90000; }, true, 90000, 0, ""},
      {"drop frame",
       [](MovTimecodeTrack& t) {
         t.start_frame = 107892;
         t.flags = 1;
       },
       true, 107892, 1, ""},
      {"short entry", [](MovTimecodeTrack& t) { t.atoms.replace["stsd"] = MovBytes{}.be32(0).be32(1).be32(20).zeros(16); },
       false, 0, 0, "ERROR : Failed to parse tc trak : Not enough data in Sample Description timecode"},
      {"sample past the end", [](MovTimecodeTrack& t) { t.atoms.replace["stco"] = MovBytes{}.be32(0).be32(1).be32(1u << 30); },
       false, 0, 0, "ERROR : Failed to parse tc trak : Can't read value (end of file ?)"},
      {"missing atom", [](MovTimecodeTrack& t) { t.atoms.omit.insert("stts"); }, false, 0, 0, "Trak tc missing atoms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovSpec spec;
    MovTimecodeTrack t;
    c.shape(t);
    spec.timecode.push_back(t);
    mov_write(dir.file("t.mov"), spec);
    MovOpen m(dir.file("t.mov"));
    // A timecode track that can't be parsed leaves the movie usable: the open succeeds and only
    // is_set stays false.
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.d.tc_data.is_set, c.is_set);
    if (c.is_set) {
      EXPECT_EQ(m.d.tc_data.start_frame, c.start);
      EXPECT_EQ(m.d.tc_data.flags, c.flags);
    }
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
  }
}

}  // namespace
