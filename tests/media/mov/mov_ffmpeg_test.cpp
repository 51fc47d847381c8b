// The reader's view of movies written by ffmpeg, compared with ffprobe and with the bytes
// ffmpeg dumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "mov_test_util.h"

namespace {

using namespace pelmo::testing;

using Packet = MovPacket;

// mov-info's "key: value" lines and its frame lines.
struct MovInfo {
  // A key printed more than once keeps its last value.
  std::map<std::string, std::string> keys;
  std::vector<Packet> frames;
  int exit_code;
};

// Runs the tool and sorts its output into keys and frames. The exit code is handed back unchecked,
// because one test expects the tool to fail.
MovInfo mov_info(const std::string& path) {
  const ToolResult r = run_tool({PELMO_MOV_INFO, "--frames", path});
  MovInfo info{{}, {}, r.exit_code};
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    unsigned index = 0;
    Packet p{};
    const size_t colon = line.find(": ");
    // A key line has only lowercase letters, digits, underscores and dots before its first ": ".
    // "audio.0: codec=twos" passes, while "Err : Atom" does not, since its first character is
    // already outside the set.
    const bool is_key = colon != std::string::npos && colon > 0 &&
                        line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_.") == colon;
    if (is_key) {
      info.keys[line.substr(0, colon)] = line.substr(colon + 2);
    } else if (sscanf(line.c_str(), "%u %lu %u", &index, &p.pos, &p.size) == 3 && index == info.frames.size()) {
      // The printed index must equal the number of frames collected so far, so the list has no
      // gaps and a frame's position in it is its number.
      info.frames.push_back(p);
    }
  }
  return info;
}

class MovFfmpeg : public ::testing::Test {
 protected:
  // Missing tools fail the tests here instead of skipping them, and the test body does not run.
  void SetUp() override { ASSERT_TRUE(tool_available("ffmpeg") && tool_available("ffprobe")); }
  TempDir dir;
};

TEST_F(MovFfmpeg, HapMoviesMatchFfprobe) {
  struct Format {
    const char* name;
    const char* fourcc;
  };
  // Each encoder format must be reported under its own fourcc.
  const Format formats[] = {{"hap", "Hap1"}, {"hap_alpha", "Hap5"}, {"hap_q", "HapY"}};
  struct Rate {
    const char* rate;
    const char* fps;
    const char* fps_f;
  };
  // The rate is expected as an exact fraction and as six decimals: 30000/1001 is 29.970030.
  const Rate rates[] = {{"25", "25/1", "25.000000"}, {"24", "24/1", "24.000000"},
                        {"30000/1001", "30000/1001", "29.970030"}};
  for (const Format& f : formats) {
    for (const Rate& r : rates) {
      SCOPED_TRACE(std::string(f.name) + " at " + r.rate);
      const std::string path = dir.file("hap.mov");
      ffmpeg({"-f", "lavfi", "-i", std::string("testsrc2=s=64x32:r=") + r.rate, "-frames:v", "9", "-c:v", "hap",
              "-format", f.name, "-chunks", "2", path});
      const MovInfo info = mov_info(path);
      const std::vector<Packet> packets = ffprobe_video_packets(path);
      // A failed run has to stop here, since the lookups below use at(), which throws on a key the
      // tool did not print.
      ASSERT_EQ(info.exit_code, 0);
      EXPECT_EQ(info.keys.at("codec"), f.fourcc);
      EXPECT_EQ(info.keys.at("video_fps"), r.fps);
      EXPECT_EQ(info.keys.at("video_fps_f"), r.fps_f);
      EXPECT_EQ(info.keys.at("duration_f"), "9");
      EXPECT_EQ(info.keys.at("width"), "64");
      EXPECT_EQ(info.keys.at("height"), "32");
      // The std::string makes this a comparison of text; two C strings would compare their
      // addresses.
      EXPECT_EQ(info.keys.at("bitdepth"), f.fourcc == std::string("Hap5") ? "32" : "24");
      EXPECT_EQ(info.keys.at("seek_table_result_flags"), "0x0");
      // Compares the offset and size of every frame with ffprobe's packets, including their
      // number.
      EXPECT_EQ(info.frames, packets);
    }
  }
}

TEST_F(MovFfmpeg, TwoVideoStreamsAndPng) {
  const std::string two = dir.file("two.mov");
  // The map order puts the 64x32 stream first, so the width below tells which of the two tracks
  // the reader kept. Both are still counted.
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-f", "lavfi", "-i", "testsrc2=s=32x16:r=25", "-frames:v",
          "3", "-map", "0:v", "-map", "1:v", "-c:v", "hap", two});
  MovOpen m(two);
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.d.nb_video_tracks, 2u);
  EXPECT_EQ(m.d.width, 64u);
  EXPECT_TRUE(m.printed("More than 1 video track found. Track ignored"));

  const std::string png = dir.file("png.mov");
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-frames:v", "3", "-c:v", "png", png});
  // A codec the reader cannot demux is no error: the movie opens and names its codec, but has no
  // seek table, and the average byte rate must come out as 0 without one.
  MovOpen p(png);
  ASSERT_EQ(p.error, "");
  EXPECT_EQ(p.d.codec, 0x706E6720u);  // "png "
  EXPECT_FALSE(p.d.is_supported_video_demuxing);
  EXPECT_EQ(p.d.video_seek_table, nullptr);
  EXPECT_EQ(mov_demuxer_get_avg_byte_rate(&p.d), 0.0f);
}

// With faststart the moov comes before the frames, so cutting the tail leaves the header whole and
// takes only frame data.
TEST_F(MovFfmpeg, FaststartMovieCutInsideAFrame) {
  const std::string path = dir.file("fast.mov");
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-frames:v", "10", "-c:v", "hap", "-movflags", "+faststart",
          path});
  const std::vector<Packet> packets = ffprobe_video_packets(path);
  ASSERT_EQ(packets.size(), 10u);
  // Keeps just the first frame, then some, then all but the last of the ten.
  for (uint32_t k : {1u, 6u, 9u}) {
    SCOPED_TRACE(k);
    const std::string cut = dir.file("cut.mov");
    // Overwriting is needed because the previous round left its own shortened copy under this
    // name.
    std::filesystem::copy_file(path, cut, std::filesystem::copy_options::overwrite_existing);
    // The cut falls halfway into frame k. That frame is dropped whole, so frames 0 to k - 1 remain
    // and the duration is k.
    std::filesystem::resize_file(cut, packets[k].pos + packets[k].size / 2);
    MovOpen m(cut);
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.d.duration_f, k);
    // Equality, not a bit test: both flags must be set and no other.
    EXPECT_EQ(m.d.video_seek_table_result_flags, uint64_t{MOV_SEEK_TABLE_TRUNCATED_FILE | MOV_SEEK_TABLE_INCOMPLETE});
    for (uint32_t i = 0; i < k; ++i) {
      EXPECT_EQ(m.d.video_seek_table[i].offset, packets[i].pos);
      EXPECT_EQ(m.d.video_seek_table[i].len, packets[i].size);
    }
  }
}

TEST_F(MovFfmpeg, PatchedMetadataOnFfmpegMovies) {
  // Our udta appended to the moov of ffmpeg files, moov last and moov first (where every
  // chunk offset moves with it).
  for (bool faststart : {false, true}) {
    SCOPED_TRACE(faststart ? "faststart" : "moov last");
    const std::string path = dir.file("p.mov");
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-frames:v", "4", "-c:v", "hap"};
    if (faststart) args.insert(args.end(), {"-movflags", "+faststart"});
    args.push_back(path);
    ffmpeg(args);
    // Probed before the patch, so the expected offsets do not depend on the code that moves them.
    std::vector<Packet> packets = ffprobe_video_packets(path);
    MovBytes udta;
    udta.append(mov_pely(1, 2, 1, 60, 30, 2, 1)).append(mov_alfa({0, 0, 0, 0, 0, 1, 0, 0, 0, 1}));
    const MovBytes atom = mov_atom("udta", udta);
    mov_patch_append_to_moov(path, atom);
    if (faststart) {
      // A moov in front pushes the frame data back by the whole appended atom, header included.
      // With the moov last, the frames stay where they are.
      for (Packet& p : packets) p.pos += atom.size();
    }
    // ffprobe has to agree with the patched file first; otherwise a mismatch below could come from
    // the patching and not from the reader.
    EXPECT_EQ(ffprobe_video_packets(path), packets);
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    EXPECT_TRUE(m.d.pel_metadata.is_set);
    EXPECT_EQ(m.d.pel_metadata.alpha_mode, 2);
    EXPECT_EQ(m.d.pel_metadata.crop_box_display_width, 60u);
    EXPECT_EQ(m.d.adobe_alfa_mode, 2u);
    ASSERT_EQ(m.d.duration_f, packets.size());
    for (uint32_t i = 0; i < m.d.duration_f; ++i) {
      EXPECT_EQ(m.d.video_seek_table[i].offset, packets[i].pos);
      EXPECT_EQ(m.d.video_seek_table[i].len, packets[i].size);
    }
  }
}

TEST_F(MovFfmpeg, SoundTracksReadAsFfmpegStoresThem) {
  struct Case {
    const char* codec;
    int rate;
    // Null marks a codec the reader refuses: the test looks for the printed warning and goes on to
    // the next case.
    const char* fourcc;
    bool demuxable;
    // Bytes per frame cover both channels: 24 bits are 3 bytes, times 2 is 6. Since in24 and fl32
    // occur in both byte orders, the fourcc alone cannot tell them apart; the flags do, 0x0E
    // against 0x0C and 0x0B against 0x09.
    uint32_t pcm_flags, bits, bytes_per_frame;
  };
  const Case cases[] = {
      {"pcm_s16be", 48000, "twos", true, 0x0E, 16, 4}, {"pcm_s16le", 48000, "sowt", true, 0x0C, 16, 4},
      {"pcm_s24be", 48000, "in24", true, 0x0E, 24, 6}, {"pcm_s24le", 48000, "in24", true, 0x0C, 24, 6},
      {"pcm_f32be", 48000, "fl32", true, 0x0B, 32, 8}, {"pcm_f32le", 48000, "fl32", true, 0x09, 32, 8},
      {"pcm_f64be", 44100, "fl64", true, 0x0B, 64, 16}, {"pcm_u8", 48000, "raw ", true, 0x08, 8, 2},
      {"pcm_s24le", 96000, "lpcm", true, 0x0C, 24, 6},  {"aac", 48000, "mp4a", false, 0, 0, 0},
      {"pcm_s8", 48000, nullptr, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " " + std::to_string(c.rate));
    const std::string path = dir.file("s.mov");
    // With a video track the sound is stored in many chunks.
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-f", "lavfi", "-i",
            "sine=f=440:r=" + std::to_string(c.rate), "-t", "0.5", "-ac", "2", "-c:v", "hap", "-c:a", c.codec, path});
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    ASSERT_EQ(m.d.nb_audio_tracks, 1u);
    const MovAudioTrackData& t = m.d.audio_tracks[0];
    EXPECT_EQ(t.is_demuxable, c.demuxable);
    EXPECT_EQ(t.frequency, uint32_t(c.rate));
    EXPECT_EQ(t.channels, 2u);
    EXPECT_EQ(t.track_flags, 0u);
    if (!c.fourcc) {
      EXPECT_TRUE(m.printed("Unsupported PCM Audio"));
      continue;
    }
    // Packed with the first character in the top byte; the space that ends "raw " counts as one of
    // the four.
    EXPECT_EQ(t.codec, uint32_t(c.fourcc[0]) << 24 | uint32_t(c.fourcc[1]) << 16 | uint32_t(c.fourcc[2]) << 8 |
                           uint32_t(c.fourcc[3]));
    if (!c.demuxable) continue;
    EXPECT_EQ(t.pcm_flags, c.pcm_flags);
    EXPECT_EQ(t.bits_per_sample, c.bits);
    EXPECT_EQ(t.bytes_per_frame, c.bytes_per_frame);
    // Without a second chunk the reads below would have no boundary to cross.
    EXPECT_GT(t.nb_chunks, 1u);

    const std::string dump = dir.file("dump.raw");
    // Stream copy into the data format dumps the stored bytes without converting them, so byte
    // order and sample width must match too.
    ffmpeg({"-i", path, "-map", "0:a:0", "-c:a", "copy", "-f", "data", dump});
    const std::vector<uint8_t> expected = read_file(dump);
    ASSERT_EQ(t.nb_samples * t.bytes_per_frame, expected.size());
    // Reads of 1000 samples cross chunk boundaries.
    std::vector<uint8_t> got(expected.size());
    // The last read still asks for 1000 samples and must be cut to what is left, as the buffer
    // ends there: of 22050 samples, the read at 22000 returns 50.
    for (uint64_t s = 0; s < t.nb_samples; s += 1000) {
      const uint64_t n = mov_demuxer_read_audio_samples_locked(&m.d, got.data() + s * t.bytes_per_frame, 0, s, 1000);
      ASSERT_EQ(n, std::min<uint64_t>(1000, t.nb_samples - s));
    }
    EXPECT_TRUE(got == expected);
  }
}

TEST_F(MovFfmpeg, Timecode) {
  struct Case {
    const char* rate;
    const char* timecode;
    uint32_t start_frame;
    bool drop;
  };
  // One hour at 25 is 3600 * 25 = 90000 frames. Drop-frame counts 30 a second but skips 2 numbers
  // a minute except in every tenth: 108000 - 54 * 2 = 107892.
  const Case cases[] = {{"25", "01:00:00:00", 90000, false}, {"30000/1001", "01:00:00;00", 107892, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timecode);
    const std::string path = dir.file("tc.mov");
    ffmpeg({"-f", "lavfi", "-i", std::string("testsrc2=s=64x32:r=") + c.rate, "-frames:v", "3", "-c:v", "hap",
            "-timecode", c.timecode, path});
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    EXPECT_TRUE(m.d.tc_data.is_set);
    EXPECT_EQ(m.d.tc_data.start_frame, c.start_frame);
    // Only bit 0 tells drop-frame; other flag bits are not checked.
    EXPECT_EQ((m.d.tc_data.flags & 1) != 0, c.drop);
  }
}

}  // namespace

namespace {

// Needs no ffmpeg: the movie is built in memory, written, then shortened twice to see what the
// tool reports. The moov goes first so that the cuts remove media data and leave the header
// readable.
TEST(MovInfoTool, ReportsWarningsMetadataAndErrors) {
  TempDir dir;
  MovSpec spec;
  spec.moov_first = true;
  MovVideoTrack v;
  v.frames = mov_frames(6, 100);
  spec.video.push_back(v);
  MovSoundTrack s;
  // 400 bytes at 4 bytes per frame, two channels of 16 bits, give the 100 samples expected below.
  s.data.assign(400, 3);
  spec.sound.push_back(s);
  MovTimecodeTrack tc;
  tc.start_frame = 90000;
  spec.timecode.push_back(tc);
  spec.udta = {mov_pely(1, 2, 1, 60, 30, 2, 1)};
  const MovBytes movie = mov_build(spec);
  const std::string path = dir.file("m.mov");
  write_file(path, movie.data);
  MovInfo info = mov_info(path);
  ASSERT_EQ(info.exit_code, 0);
  EXPECT_EQ(info.keys.at("codec"), "Hap1");
  EXPECT_EQ(info.keys.at("duration_f"), "6");
  EXPECT_EQ(info.keys.at("pel_metadata"), "set=1 version=1 alpha_mode=2 crop_box=1 crop=60x30+2+1");
  EXPECT_EQ(info.keys.at("timecode"), "set=1 start_frame=90000 flags=0x0");
  EXPECT_EQ(info.keys.at("audio.0"),
            "codec=twos channels=2 frequency=48000 demuxable=1 pcm_flags=0xE bits=16 samples=100 bytes_per_frame=4 "
            "chunks=1 track_flags=0x0");

  // Cut inside the sound data, after the 6 frames: the sound chunk (and the timecode
  // sample after it) are lost, the frames are kept.
  write_file(path, std::vector<uint8_t>(movie.data.begin(), movie.data.end() - 300));
  info = mov_info(path);
  ASSERT_EQ(info.exit_code, 0);
  EXPECT_EQ(info.keys.at("duration_f"), "6");
  EXPECT_EQ(info.keys.at("timecode"), "set=0 start_frame=0 flags=0x0");
  // The single chunk is dropped whole, although its first bytes are still in the file, so the
  // count falls to 0. The format fields stay, as they come from the header.
  EXPECT_EQ(info.keys.at("audio.0"),
            "codec=twos channels=2 frequency=48000 demuxable=1 pcm_flags=0xE bits=16 samples=0 bytes_per_frame=4 "
            "chunks=0 track_flags=0x2");
  EXPECT_EQ(info.frames.size(), 6u);

  // Frame 5 cut: the seek table warnings.
  const uint64_t frame5 = info.frames[5].pos;
  // The offset comes from the tool's own frame list, which the previous cut left complete. Ending
  // 50 bytes into the last frame leaves five.
  write_file(path, std::vector<uint8_t>(movie.data.begin(), movie.data.begin() + frame5 + 50));
  info = mov_info(path);
  EXPECT_EQ(info.keys.at("duration_f"), "5");
  EXPECT_EQ(info.keys.at("seek_table_result_flags"), "0x12");
  EXPECT_EQ(info.keys.at("warning"), "Incomplete mov file");

  // Too short to be a movie at all: the tool must exit with 1 and still print its reason as a key
  // line.
  write_file(path, std::vector<uint8_t>(11, 0));
  info = mov_info(path);
  EXPECT_EQ(info.exit_code, 1);
  EXPECT_EQ(info.keys.at("error"), "Not a mov file (too small)");
}

}  // namespace
