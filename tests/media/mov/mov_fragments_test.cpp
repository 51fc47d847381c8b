// Fragmented movies as ffmpeg writes them ("moof" atoms after "moov"): the frames, the sound
// and the figures must be those ffprobe and ffmpeg find, as for the same movie unfragmented;
// damaged fragments are warnings or errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/io/file_io.h"
#include "mov_test_util.h"

namespace {

using namespace pelmo::testing;

using Packet = MovPacket;

// One value of ffprobe's stream entries, e.g. ("a:0", "duration_ts"); "nb_read_frames" counts
// the frames by reading them.
std::string ffprobe_stream(const std::string& path, const std::string& stream, const std::string& entry) {
  const ToolResult r = run_tool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream,
                                 "-show_entries", "stream=" + entry, "-of", "default=nw=1:nk=1", path});
  EXPECT_EQ(r.exit_code, 0);
  return r.out.substr(0, r.out.find('\n'));
}

std::vector<Packet> seek_table(const Mov_Demuxer& d) {
  std::vector<Packet> out;
  for (uint32_t i = 0; d.video_seek_table && i < d.duration_f; ++i) {
    out.push_back({d.video_seek_table[i].offset, d.video_seek_table[i].len});
  }
  return out;
}

std::vector<uint8_t> read_all_sound(Mov_Demuxer& d, uint32_t track) {
  const MovAudioTrackData& t = d.audio_tracks[track];
  std::vector<uint8_t> got(t.nb_samples * t.bytes_per_frame);
  // Reads of 1000 samples cross the fragments' chunks.
  for (uint64_t s = 0; s < t.nb_samples; s += 1000) {
    const uint64_t n = mov_demuxer_read_audio_samples_locked(&d, got.data() + s * t.bytes_per_frame, track, s, 1000);
    EXPECT_EQ(n, std::min<uint64_t>(1000, t.nb_samples - s));
  }
  return got;
}

// Start offsets of the atoms at `path` ("moof/traf/trun"), in file order.
std::vector<size_t> find_atoms(const std::vector<uint8_t>& b, const std::string& path, size_t begin = 0,
                               size_t end = SIZE_MAX) {
  end = std::min(end, b.size());
  const std::string head = path.substr(0, path.find('/'));
  const std::string rest = path.find('/') == std::string::npos ? "" : path.substr(path.find('/') + 1);
  std::vector<size_t> out;
  for (size_t at = begin; at + 8 <= end;) {
    const uint32_t size = uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
    if (size < 8 || size > end - at) break;
    if (std::memcmp(&b[at + 4], head.data(), 4) == 0) {
      if (rest.empty()) {
        out.push_back(at);
      } else {
        for (size_t inner : find_atoms(b, rest, at + 8, at + size)) out.push_back(inner);
      }
    }
    at += size;
  }
  return out;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

class FragmentedMovies : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tool_available("ffmpeg") && tool_available("ffprobe")); }

  // A HAP movie with a stereo 16-bit sound track, written with the extra ffmpeg options.
  std::string movie(const std::string& name, const std::string& rate, const std::string& seconds,
                    const std::vector<std::string>& options) {
    const std::string path = dir.file(name);
    std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=64x32:r=" + rate, "-f", "lavfi", "-i",
                                     "sine=f=440:r=48000", "-t", seconds, "-ac", "2", "-c:v", "hap", "-c:a",
                                     "pcm_s16le"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    ffmpeg(args);
    return path;
  }

  TempDir dir;
};

TEST_F(FragmentedMovies, FramesSoundAndFiguresAreThoseOfFfmpeg) {
  struct Case {
    const char* name;
    const char* rate;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      // The first fragment inside "moov", one frame per fragment.
      {"keyframe", "25", {"-movflags", "frag_keyframe"}},
      {"keyframe_half_second", "25", {"-movflags", "frag_keyframe", "-frag_duration", "500000"}},
      // 13 frames in "moov", then fragments of several frames each, sizes given per sample.
      {"half_second", "25", {"-frag_duration", "500000"}},
      {"half_second_ntsc", "30000/1001", {"-frag_duration", "500000"}},
      // Empty "moov": every sample is in a fragment, whose data is based at an explicit
      // offset, at the "moof", or where the previous track fragment's data ended.
      {"empty_moov", "25", {"-movflags", "frag_keyframe+empty_moov"}},
      {"default_base_moof", "25", {"-movflags", "frag_keyframe+empty_moov+default_base_moof"}},
      {"omit_tfhd_offset", "25", {"-movflags", "frag_keyframe+empty_moov+omit_tfhd_offset"}},
      // One fragment per frame; one sound fragment's samples have the default duration 0:
      // its 4096 bytes of PCM are its 1024 samples.
      {"every_frame", "25", {"-movflags", "+frag_every_frame"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string plain_path = movie(std::string("plain_") + c.name + ".mov", c.rate, "2", {});
    const std::string path = movie(std::string(c.name) + ".mov", c.rate, "2", c.options);
    MovOpen plain(plain_path);
    MovOpen m(path);
    ASSERT_EQ(m.error, "") << m.out;
    ASSERT_EQ(plain.error, "");

    // Every frame, where ffprobe finds it, at the rate and count it gives.
    const std::vector<Packet> packets = ffprobe_video_packets(path);
    EXPECT_EQ(seek_table(m.d), packets);
    EXPECT_EQ(std::to_string(m.d.duration_f), ffprobe_stream(path, "v:0", "nb_read_frames"));
    const std::string fps = std::to_string(m.d.video_fps.num) + "/" + std::to_string(m.d.video_fps.den);
    EXPECT_EQ(fps, ffprobe_stream(path, "v:0", "r_frame_rate"));
    EXPECT_FALSE(m.d.is_vfps);
    EXPECT_EQ(m.d.video_seek_table_result_flags, 0u);
    // As the same movie unfragmented.
    EXPECT_EQ(m.d.duration_f, plain.d.duration_f);
    EXPECT_EQ(m.d.video_fps.num, plain.d.video_fps.num);
    EXPECT_EQ(m.d.video_fps.den, plain.d.video_fps.den);
    EXPECT_EQ(m.d.width, plain.d.width);
    EXPECT_EQ(m.d.height, plain.d.height);
    EXPECT_EQ(m.d.codec, plain.d.codec);

    // The sound: ffprobe's sample count, and the bytes ffmpeg takes out of the file.
    ASSERT_EQ(m.d.nb_audio_tracks, 1u);
    const MovAudioTrackData& t = m.d.audio_tracks[0];
    ASSERT_TRUE(t.is_demuxable);
    EXPECT_EQ(t.track_flags, 0u);
    EXPECT_EQ(t.frequency, 48000u);
    EXPECT_EQ(t.channels, 2u);
    EXPECT_EQ(std::to_string(t.nb_samples), ffprobe_stream(path, "a:0", "duration_ts"));
    EXPECT_EQ(t.nb_samples, plain.d.audio_tracks[0].nb_samples);
    const std::string dump = dir.file("dump.raw");
    ffmpeg({"-i", path, "-map", "0:a:0", "-c:a", "copy", "-f", "data", dump});
    const std::vector<uint8_t> expected = read_file(dump);
    ASSERT_EQ(t.nb_samples * t.bytes_per_frame, expected.size());
    EXPECT_TRUE(read_all_sound(m.d, 0) == expected);
    EXPECT_TRUE(read_all_sound(plain.d, 0) == expected);
  }
}

TEST_F(FragmentedMovies, AFileCutInsideAFragmentKeepsTheFramesBefore) {
  const std::string path = movie("cut.mov", "25", "1", {"-movflags", "frag_keyframe+empty_moov"});
  const std::vector<Packet> packets = ffprobe_video_packets(path);
  ASSERT_EQ(packets.size(), 25u);
  const std::vector<uint8_t> bytes = read_file(path);
  const std::vector<size_t> moofs = find_atoms(bytes, "moof");
  ASSERT_EQ(moofs.size(), 25u);
  struct Case {
    const char* name;
    size_t cut;
    uint32_t frames;
  };
  const Case cases[] = {
      {"inside frame 10", packets[10].pos + packets[10].size / 2, 10},
      {"inside the 11th moof", moofs[10] + 30, 10},
      {"right after the 11th moof's header", moofs[10] + 8, 10},
  };
  const std::string cut = dir.file("cut_copy.mov");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.cut));
    MovOpen m(cut);
    ASSERT_EQ(m.error, "") << m.out;
    EXPECT_EQ(m.d.duration_f, c.frames);
    EXPECT_EQ(m.d.video_seek_table_result_flags, uint64_t{MOV_SEEK_TABLE_TRUNCATED_FILE | MOV_SEEK_TABLE_INCOMPLETE});
    EXPECT_EQ(seek_table(m.d), std::vector<Packet>(packets.begin(), packets.begin() + c.frames));
  }
}

TEST_F(FragmentedMovies, DamagedFragmentsAreWarningsOrErrors) {
  const std::string path = movie("small.mov", "25", "0.2", {"-movflags", "frag_keyframe+empty_moov"});
  const std::vector<uint8_t> bytes = read_file(path);
  const std::vector<size_t> truns = find_atoms(bytes, "moof/traf/trun");
  const std::vector<size_t> tfhds = find_atoms(bytes, "moof/traf/tfhd");
  // Video and sound track fragments alternate: one of each per "moof".
  ASSERT_EQ(truns.size(), 10u);
  ASSERT_EQ(tfhds.size(), 10u);
  const size_t trun = truns[4];  // the third frame's
  const size_t tfhd = tfhds[4];
  const size_t first_tfhd = tfhds[0];
  const std::vector<Packet> packets = ffprobe_video_packets(path);
  ASSERT_EQ(packets.size(), 5u);
  // A track fragment left out keeps its time: the rate conversion shows the nearest frame
  // (here the next) in its place.
  const std::vector<size_t> third_left_out = {0, 1, 3, 3, 4};
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, uint32_t>> writes;  // 32-bit values put at these offsets
    const char* error;    // the opening's error, or "" when it opens
    std::vector<size_t> frames;  // then the frames of the intact movie that it shows
    const char* printed;  // a console line that tells of the damage
  };
  const Case cases[] = {
      // The trun says its samples have sizes, and holds none.
      {"trun with more samples than entries", {{trun + 8, 0x000205}}, "", third_left_out, "Warning : truncated trun"},
      {"trun with sizes of 2^32 - 1 samples", {{trun + 8, 0x000205}, {trun + 12, 0xFFFFFFFF}}, "", third_left_out,
       "Warning : truncated trun"},
      {"trun of 2^31 - 1 samples of the default size", {{trun + 12, 0x7FFFFFFF}}, "", third_left_out,
       "Warning : too many samples in one track fragment"},
      {"trun data offset past the end of the file", {{trun + 16, 0x7FFFFFFF}}, "", third_left_out,
       "Warning : trun data offset outside the file"},
      {"trun data offset before the file", {{trun + 16, 0x80000000}}, "", third_left_out,
       "Warning : trun data offset outside the file"},
      {"tfhd base offset past the end of the file", {{tfhd + 16, 0x7FFFFFFF}}, "", third_left_out,
       "Warning : track fragment data offset past the end of the file"},
      {"tfhd claiming more fields than it holds", {{tfhd + 8, 0x3B}}, "", third_left_out, "Warning : Invalid tfhd size"},
      {"sample size of 0", {{tfhd + 28, 0}}, "", third_left_out, "Warning : fragment sample of size 0"},
      {"a later frame past the end of the file", {{tfhd + 28, 0x7FFFFFFF}}, "", {0, 1},
       "Warning : fragment sample of track 1 past the end of the file"},
      {"the first frame past the end of the file", {{first_tfhd + 28, 0x7FFFFFFF}}, "Invalid offset size", {},
       "Warning : fragment sample of track 1 past the end of the file"},
      {"track fragment of another track", {{tfhd + 12, 9}}, "", third_left_out, ""},
  };
  const std::string damaged = dir.file("damaged.mov");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> b = bytes;
    for (const auto& [at, value] : c.writes) put32(b, at, value);
    write_file(damaged, b);
    MovOpen m(damaged);
    EXPECT_EQ(m.error, c.error) << m.out;
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
    std::vector<Packet> shown;
    for (size_t i : c.frames) shown.push_back(packets[i]);
    EXPECT_EQ(seek_table(m.d), shown);
  }
}

}  // namespace
