// Edit lists written into ffmpeg movies: the frames and the sound the reader presents are
// the ones ffmpeg decodes from the same file, at the times ffprobe gives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/mov_editor.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "mov_test_util.h"

namespace {

using namespace pelmo::testing;
using Edits = std::vector<MovEdit::EditEntry>;

constexpr double kFps = 25.0;
constexpr uint32_t kRate = 25600;  // 1024 samples a frame: ffmpeg's sound packets end on frames

struct Frame {
  double time;
  uint64_t pos;
  uint32_t size;
};

// The frames ffmpeg decodes from the video stream, with their times and packets.
std::vector<Frame> ffprobe_frames(const std::string& path) {
  const ToolResult r = run_tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "frame=pts_time,pkt_pos,pkt_size", "-of", "csv=p=0", path});
  EXPECT_EQ(r.exit_code, 0);
  std::vector<Frame> out;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    Frame f{};
    if (sscanf(line.c_str(), "%lf,%lu,%u", &f.time, &f.pos, &f.size) == 3) out.push_back(f);
  }
  return out;
}

// ffprobe's start time and duration of stream `which` ("v:0", "a:0"), in seconds (the
// duration is the shorter of the media's and the edits' end).
std::pair<double, double> ffprobe_span(const std::string& path, const std::string& which) {
  const ToolResult r = run_tool({"ffprobe", "-v", "error", "-select_streams", which, "-show_entries",
                                 "stream=start_time,duration", "-of", "csv=p=0", path});
  double start = 0, duration = 0;
  EXPECT_EQ(sscanf(r.out.c_str(), "%lf,%lf", &start, &duration), 2) << r.out;
  return {start, duration};
}

class MovEditList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tool_available("ffmpeg") && tool_available("ffprobe"));
    source = dir.file("source.mov");
    ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-f", "lavfi", "-i",
            "sine=f=440:r=25600:samples_per_frame=1024", "-t", "2", "-c:v", "hap", "-c:a", "pcm_s16le", source});
  }
  std::string edited(const Edits& video, const Edits& sound) {
    MovEdit edit(source);
    edit.set_edit_list("vide", video);
    edit.set_edit_list("soun", sound);
    const std::string path = dir.file("edited.mov");
    edit.write(path);
    return path;
  }
  TempDir dir;
  std::string source;
};

TEST_F(MovEditList, FramesAndSoundAreTheOnesFfmpegDecodes) {
  // Video edits count 512 units a frame (12800 per second), sound ones a sample, the
  // movie's durations thousandths of a second.
  struct Case {
    const char* name;
    Edits video, sound;
  };
  const Case cases[] = {
      {"frames 0-9 then 30-49", {{400, 0}, {800, 30 * 512}}, {{400, 0}, {800, 30 * 1024}}},
      {"starts 1 s late", {{1000, -1}, {2000, 0}}, {{1000, -1}, {2000, 0}}},
      {"starts 0.4 s late from frame 25", {{400, -1}, {1000, 25 * 512}}, {{400, -1}, {1000, 25 * 1024}}},
      {"a frame twice, then from inside frame 40", {{40, 0}, {40, 0}, {400, 40 * 512 - 100}},
       {{40, 0}, {40, 0}, {400, 40 * 1024}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = edited(c.video, c.sound);
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.d.edit_list_flags, 0u);

    const std::vector<Frame> frames = ffprobe_frames(path);
    ASSERT_FALSE(frames.empty());
    EXPECT_DOUBLE_EQ(frames[0].time, ffprobe_span(path, "v:0").first);
    ASSERT_EQ(m.d.duration_f, uint32_t(std::lround(frames.back().time * kFps) + 1));
    // Before the first frame the picture waits on it; every frame sits at its time.
    const long first = std::lround(frames[0].time * kFps);
    for (long i = 0; i < first; ++i) EXPECT_EQ(m.d.video_seek_table[i].offset, frames[0].pos) << i;
    for (const Frame& f : frames) {
      const long i = std::lround(f.time * kFps);
      ASSERT_LT(i, long(m.d.duration_f));
      EXPECT_EQ(m.d.video_seek_table[i].offset, f.pos) << i;
      EXPECT_EQ(m.d.video_seek_table[i].len, f.size) << i;
    }

    // The sound: silence while the movie has not started, then what ffmpeg decodes.
    ASSERT_EQ(m.d.nb_audio_tracks, 1u);
    const MovAudioTrackData& t = m.d.audio_tracks[0];
    const uint64_t silent = std::llround(ffprobe_span(path, "a:0").first * kRate);
    const std::string dump = dir.file("sound.raw");
    ffmpeg({"-i", path, "-map", "0:a:0", "-f", "s16le", dump});
    const std::vector<uint8_t> decoded = read_file(dump);
    ASSERT_EQ(decoded.size(), (t.nb_samples - silent) * t.bytes_per_frame);
    std::vector<uint8_t> got(t.nb_samples * t.bytes_per_frame, 0xAA);
    // Reads of 1000 samples cross edits and chunks.
    for (uint64_t s = 0; s < t.nb_samples; s += 1000) {
      ASSERT_EQ(mov_demuxer_read_audio_samples_locked(&m.d, got.data() + s * t.bytes_per_frame, 0, s, 1000),
                std::min<uint64_t>(1000, t.nb_samples - s));
    }
    const auto sound_start = got.begin() + std::ptrdiff_t(silent * t.bytes_per_frame);
    EXPECT_TRUE(std::all_of(got.begin(), sound_start, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::equal(sound_start, got.end(), decoded.begin()));
  }
}

// A variable-rate movie: the edits select the samples, the conversion to a constant rate
// then holds each on its presentation time.
TEST_F(MovEditList, VariableRateFramesAtTheirTimes) {
  const std::string vfr = dir.file("vfr.mov");
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-frames:v", "20", "-vf", "setpts='if(lt(N,10),N,N*2)/25/TB'",
          "-fps_mode", "vfr", "-c:v", "hap", vfr});
  const Edits cases[] = {{{400, -1}, {2000, 0}}, {{200, 2 * 512}, {600, 20 * 512}}};
  for (const Edits& edits : cases) {
    SCOPED_TRACE(edits.size());
    MovEdit edit(vfr);
    edit.set_edit_list("vide", edits);
    const std::string path = dir.file("edited.mov");
    edit.write(path);
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    ASSERT_TRUE(m.d.is_vfps);
    const std::vector<Frame> frames = ffprobe_frames(path);
    ASSERT_FALSE(frames.empty());
    for (long i = 0; i < std::lround(frames[0].time * kFps); ++i)
      EXPECT_EQ(m.d.video_seek_table[i].offset, frames[0].pos) << i;
    for (const Frame& f : frames) {
      const long i = std::lround(f.time * kFps);
      ASSERT_LT(i, long(m.d.duration_f));
      EXPECT_EQ(m.d.video_seek_table[i].offset, f.pos) << i;
    }
  }
}

TEST_F(MovEditList, ListsThatShowTheWholeMediaChangeNothing) {
  MovOpen plain(source);
  ASSERT_EQ(plain.error, "");
  const std::vector<Frame> frames = ffprobe_frames(source);
  // ffmpeg's own list, none, one a little shorter than the media and one at half speed
  // (played whole, as ffmpeg does, and said so).
  struct Case {
    const char* name;
    Edits video, sound;
    uint64_t flags;
  };
  const Case cases[] = {
      {"none", {}, {}, 0},
      {"whole", {{2000, 0}}, {{2000, 0}}, 0},
      {"ends inside the last frame", {{1990, 0}}, {{2000, 0}}, 0},
      {"half speed", {{4000, 0, 0x8000}}, {{4000, 0, 0x8000}}, MOV_EDITS_RATE_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = edited(c.video, c.sound);
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.d.edit_list_flags, c.flags);
    ASSERT_EQ(m.d.duration_f, frames.size());
    for (uint32_t i = 0; i < m.d.duration_f; ++i) EXPECT_EQ(m.d.video_seek_table[i].offset, frames[i].pos) << i;
    ASSERT_EQ(m.d.nb_audio_tracks, 1u);
    EXPECT_EQ(m.d.audio_tracks[0].nb_samples, 2u * kRate);
    EXPECT_EQ(m.d.audio_tracks[0].nb_chunks, plain.d.audio_tracks[0].nb_chunks);
  }
}

TEST_F(MovEditList, ListsThatCannotBeAppliedLeaveTheMediaWhole) {
  struct Case {
    const char* name;
    Edits edits;
    const char* printed;
  };
  const Case cases[] = {
      {"media time below -1", {{1000, -2}}, "Invalid edit media time"},
      {"no frame selected", {{1000, 60 * 512}}, "No video frame in the edit list"},
      {"49 days late", {{0xFFFFFFFF, -1}, {2000, 0}}, "Edit list too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovEdit edit(source);
    edit.set_edit_list("vide", c.edits);
    const std::string path = dir.file("damaged.mov");
    edit.write(path);
    MovOpen m(path);
    ASSERT_EQ(m.error, "");
    EXPECT_TRUE(m.printed(c.printed)) << m.out;
    EXPECT_EQ(m.d.duration_f, 50u);
  }
  // An entry count beyond the atom: the entries it holds are read.
  MovEdit edit(source);
  edit.set_edit_list("vide", {{400, 0}});
  edit.trak("vide").find("elst")->payload.at(7) = 9;
  const std::string path = dir.file("count.mov");
  edit.write(path);
  MovOpen m(path);
  ASSERT_EQ(m.error, "");
  EXPECT_TRUE(m.printed("clamp to 1")) << m.out;
  EXPECT_EQ(m.d.duration_f, 10u);
}

}  // namespace
