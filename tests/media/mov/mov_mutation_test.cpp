// Damaged movies: every count and size field of a small movie set to extreme values, and
// the movie cut at every offset. Each open succeeds or throws a runtime error; what
// opened can be read through its tables without leaving the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "media/io/file_io.h"
#include "mov_test_util.h"

namespace {

using namespace pelmo::testing;

MovBytes small_movie(bool moov_first, bool co64) {
  MovSpec spec;
  spec.moov_first = moov_first;
  MovVideoTrack v;
  for (size_t size : {40, 50, 60, 70}) v.frames.push_back(std::vector<uint8_t>(size, uint8_t(size)));
  v.chunk_frames = {2, 2};
  v.co64 = co64;
  v.stts = {{2, 1000}, {2, 2000}};
  v.extensions = {mov_atom("pasp", MovBytes{}.be32(4).be32(3)), mov_atom("fiel", MovBytes{}.u8(2).u8(1))};
  spec.video.push_back(v);

  MovSoundTrack s;
  s.data.assign(240, 7);
  s.chunk_samples = {30, 30};
  s.extensions = {mov_chan(2, {1, 2})};
  spec.sound.push_back(s);
  MovSoundTrack s2 = s;
  s2.version = 2;
  s2.codec = "lpcm";
  s2.extensions = {mov_wave_enda(1)};
  spec.sound.push_back(s2);

  MovTimecodeTrack tc;
  tc.start_frame = 90000;
  spec.timecode.push_back(tc);
  spec.udta = {mov_pely(1, 2, 1, 60, 30), mov_pela("straight"), mov_alfa({})};
  return mov_build(spec);
}

// Opens `path`; a success must leave tables that stay inside the file.
void open_and_read(const std::string& path) {
  MovOpen m(path);
  if (!m.error.empty()) return;
  const Mov_Demuxer& d = m.d;
  if (d.video_seek_table) {
    std::vector<uint8_t> buf;
    for (uint32_t i = 0; i < d.duration_f; ++i) {
      const OffsetLen& e = d.video_seek_table[i];
      // A frame shown longer repeats its entry: read once.
      if (i > 0 && e.offset == d.video_seek_table[i - 1].offset && e.len == d.video_seek_table[i - 1].len) continue;
      ASSERT_LE(e.len, d.filesize);
      ASSERT_LE(e.offset, d.filesize - e.len);
      buf.resize(e.len);
      file_read_at(d.pfile, buf.data(), e.offset, e.len);
    }
  }
  for (uint32_t t = 0; t < d.nb_audio_tracks; ++t) {
    const MovAudioTrackData& a = d.audio_tracks[t];
    if (!a.is_demuxable || a.nb_samples > 4096 || a.bytes_per_frame > 64) continue;
    std::vector<uint8_t> buf(a.nb_samples * a.bytes_per_frame);
    ::testing::internal::CaptureStdout();
    try {
      mov_demuxer_read_audio_samples_locked(&m.d, buf.data(), t, 0, a.nb_samples);
    } catch (const std::runtime_error&) {
    }
    ::testing::internal::GetCapturedStdout();
  }
}

TEST(MovMutation, CountAndSizeFields) {
  TempDir dir;
  const std::string path = dir.file("m.mov");
  for (bool moov_first : {false, true}) {
    const MovBytes movie = small_movie(moov_first, !moov_first);
    ASSERT_GT(movie.fields.size(), 60u);
    {
      write_file(path, movie.data);
      MovOpen intact(path);
      ASSERT_EQ(intact.error, "");
      ASSERT_EQ(intact.d.duration_f, 6u);  // 2 x 1000 + 2 x 2000 at the rate of 1000
      ASSERT_EQ(intact.d.nb_audio_tracks, 2u);
      ASSERT_TRUE(intact.d.audio_tracks[1].is_demuxable);
      ASSERT_TRUE(intact.d.tc_data.is_set);
      ASSERT_TRUE(intact.d.pel_metadata.is_set);
    }
    for (size_t field : movie.fields) {
      for (uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE("field at " + std::to_string(field) + " = " + std::to_string(value));
        std::vector<uint8_t> bytes = movie.data;
        for (int i = 0; i < 4; ++i) bytes[field + i] = uint8_t(value >> (24 - 8 * i));
        write_file(path, bytes);
        open_and_read(path);
      }
    }
  }
}

TEST(MovMutation, TruncationAtEveryOffset) {
  TempDir dir;
  const std::string path = dir.file("m.mov");
  for (bool moov_first : {false, true}) {
    const MovBytes movie = small_movie(moov_first, false);
    for (size_t cut = 0; cut < movie.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut));
      write_file(path, std::vector<uint8_t>(movie.data.begin(), movie.data.begin() + cut));
      open_and_read(path);
    }
  }
}

// A fragmented movie of ffmpeg (the first fragment inside "moov", then one fragment per
// frame): every 32-bit word of "mvex" and of the fragments set to extreme values, and the
// movie cut at every offset after "moov".
TEST(MovMutation, Fragments) {
  ASSERT_TRUE(tool_available("ffmpeg"));
  TempDir dir;
  const std::string source = dir.file("fragmented.mov");
  ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=16x16:r=25", "-f", "lavfi", "-i", "sine=r=8000", "-t", "0.16", "-c:v",
          "hap", "-c:a", "pcm_s16le", "-movflags", "frag_keyframe", source});
  const std::vector<uint8_t> movie = read_file(source);
  const auto be32 = [&](size_t at) {
    return uint32_t(movie[at]) << 24 | uint32_t(movie[at + 1]) << 16 | uint32_t(movie[at + 2]) << 8 | movie[at + 3];
  };
  // The words of "mvex" (last in "moov") and of every "moof".
  std::vector<size_t> words;
  const size_t mvex = size_t(std::search(movie.begin(), movie.end(), "mvex", "mvex" + 4) - movie.begin()) - 4;
  ASSERT_LT(mvex, movie.size());
  for (size_t w = mvex; w < mvex + be32(mvex); w += 4) words.push_back(w);
  for (size_t at = 0; at + 8 <= movie.size() && be32(at) >= 8; at += be32(at)) {
    if (std::memcmp(&movie[at + 4], "moof", 4) != 0) continue;
    for (size_t w = at; w < at + be32(at); w += 4) words.push_back(w);
  }
  ASSERT_GT(words.size(), 80u);
  {
    MovOpen intact(source);
    ASSERT_EQ(intact.error, "");
    ASSERT_EQ(intact.d.duration_f, 4u);
  }
  const std::string path = dir.file("m.mov");
  for (size_t field : words) {
    for (uint32_t value : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
      SCOPED_TRACE("word at " + std::to_string(field) + " = " + std::to_string(value));
      std::vector<uint8_t> bytes = movie;
      for (int i = 0; i < 4; ++i) bytes[field + i] = uint8_t(value >> (24 - 8 * i));
      write_file(path, bytes);
      open_and_read(path);
    }
  }
  for (size_t cut = mvex; cut < movie.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    write_file(path, std::vector<uint8_t>(movie.begin(), movie.begin() + cut));
    open_and_read(path);
  }
}

}  // namespace
