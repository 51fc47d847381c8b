// A movie's file changed under its open reader. The reads must never hand out another file's
// bytes as the movie's: a file rewritten in place with other bytes (as a copy or a render
// over its name does), cut shorter, or whose index differs is told (FileChangedError, once,
// then on every read). A file whose bytes stayed is not, whatever its times and status did:
// touched, written again with the same bytes, grown at its end (a copy still under way), or
// replaced by renaming another file over its name, as the open file still reads the old one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/small_hap_movie.h"
#include "fixtures/temp_dir.h"
#include "mov_test_util.h"

namespace {

using namespace pelmo::testing;

std::vector<char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_in_place(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

TEST(MovFileChange, ReadsOfAFileChangedUnderTheReaderFailInsteadOfGivingItsBytes) {
  TempDir dir;
  SmallHapMovie spec;
  spec.frames = 50;
  spec.with_sound = true;
  spec.levels = {8000, -8000};
  const std::string path = dir.file("playing.mov");
  const std::string other_path = dir.file("other.mov");
  struct Case {
    const char* name;
    std::function<void(const std::vector<char>& movie)> change;
    bool told;
  };
  const Case cases[] = {
      {"rewritten in place with other bytes of the same size",
       [&](const std::vector<char>& movie) { write_in_place(path, std::vector<char>(movie.size(), char(0x7F))); },
       true},
      {"truncated", [&](const std::vector<char>&) { write_in_place(path, {}); }, true},
      {"cut to half its size",
       [&](const std::vector<char>& movie) { std::filesystem::resize_file(path, movie.size() / 2); }, true},
      {"one byte of its index changed",
       [&](const std::vector<char>& movie) {
         std::vector<char> edited = movie;
         const size_t mdhd = std::string_view(edited.data(), edited.size()).find("mdhd");
         ASSERT_NE(mdhd, std::string_view::npos);
         edited[mdhd + 8] ^= 1;  // its creation time: the movie still parses as before
         write_in_place(path, edited);
       },
       true},
      {"replaced by renaming another file over its name",
       [&](const std::vector<char>& movie) {
         write_in_place(other_path, std::vector<char>(movie.size(), char(0x7F)));
         std::filesystem::rename(other_path, path);
       },
       false},
      {"touched", [&](const std::vector<char>&) { ASSERT_EQ(utime(path.c_str(), nullptr), 0); }, false},
      {"written again with the same bytes, its times set back as a synchronisation does",
       [&](const std::vector<char>& movie) {
         write_in_place(path, movie);
         const utimbuf other_time{1200000000, 1200000000};
         ASSERT_EQ(utime(path.c_str(), &other_time), 0);
       },
       false},
      {"grown at its end",
       [&](const std::vector<char>&) {
         std::ofstream(path, std::ios::binary | std::ios::app) << std::string(100000, 'x');
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_small_hap_movie(path, spec);
    // Written long ago: a change within the same tick of the file system's clock as the
    // writing would keep its modification time.
    const utimbuf long_ago{1000000000, 1000000000};
    ASSERT_EQ(utime(path.c_str(), &long_ago), 0);
    const std::vector<char> movie = read_file(path);
    MovOpen m(path);
    ASSERT_EQ(m.error, "") << m.out;
    ASSERT_EQ(m.d.nb_audio_tracks, 1u);
    const MovAudioTrackData& t = m.d.audio_tracks[0];
    const uint64_t samples = t.nb_samples;
    const OffsetLen last = m.d.video_seek_table[m.d.duration_f - 1];
    std::vector<uint8_t> sound(samples * t.bytes_per_frame), sound_before(sound.size());
    ASSERT_EQ(mov_demuxer_read_audio_samples_locked(&m.d, sound_before.data(), 0, 0, samples), samples);

    c.change(movie);
    ::testing::internal::CaptureStdout();
    std::vector<uint8_t> frame(last.len);
    bool frame_told = false, sound_told = false;
    try {
      std::lock_guard lock(*m.d.mutex_read);
      mov_demuxer_read_at(&m.d, frame.data(), last.offset, last.len);
    } catch (const FileChangedError&) {
      frame_told = true;
    }
    try {
      mov_demuxer_read_audio_samples_locked(&m.d, sound.data(), 0, 0, samples);
    } catch (const FileChangedError&) {
      sound_told = true;
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(frame_told, c.told);
    EXPECT_EQ(sound_told, c.told);
    EXPECT_EQ(mov_demuxer_file_changed(&m.d), c.told);
    if (c.told) {
      // One line for every read that follows.
      size_t lines = 0;
      for (size_t at = printed.find("File changed on disk"); at != std::string::npos;
           at = printed.find("File changed on disk", at + 1))
        ++lines;
      EXPECT_EQ(lines, 1u) << printed;
    } else {
      // The open file is still the movie: the same bytes.
      const auto* at = reinterpret_cast<const uint8_t*>(movie.data()) + last.offset;
      EXPECT_TRUE(std::vector<uint8_t>(at, at + last.len) == frame);
      EXPECT_TRUE(sound == sound_before);
    }
  }
}

// A movie with its index first, opened while it is still being copied: it plays what was
// there at the open, as a copy cut there would, while the copy goes on; the frames it reads
// are the movie's own.
TEST(MovFileChange, ACopyStillGrowingAtItsEndPlaysWhatWasThereAtTheOpen) {
  TempDir dir;
  SmallHapMovie spec;
  spec.frames = 50;
  spec.index_first = true;
  const std::string whole_path = dir.file("whole.mov");
  write_small_hap_movie(whole_path, spec);
  const std::vector<char> whole = read_file(whole_path);
  const std::string path = dir.file("copying.mov");
  write_in_place(path, std::vector<char>(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 6 / 10)));
  const utimbuf long_ago{1000000000, 1000000000};
  ASSERT_EQ(utime(path.c_str(), &long_ago), 0);

  MovOpen m(path);
  ASSERT_EQ(m.error, "") << m.out;
  EXPECT_TRUE(m.d.video_seek_table_result_flags & MOV_SEEK_TABLE_TRUNCATED_FILE);
  ASSERT_GT(m.d.duration_f, 10u);
  EXPECT_LT(m.d.duration_f, spec.frames);
  const auto reads_the_movie = [&] {
    for (uint32_t i = 0; i < m.d.duration_f; ++i) {
      const OffsetLen e = m.d.video_seek_table[i];
      std::vector<char> frame(e.len);
      std::lock_guard lock(*m.d.mutex_read);
      mov_demuxer_read_at(&m.d, frame.data(), e.offset, e.len);
      if (!std::equal(frame.begin(), frame.end(), whole.begin() + std::ptrdiff_t(e.offset))) return false;
    }
    return true;
  };
  EXPECT_TRUE(reads_the_movie());
  // The copy goes on in two steps, the second to the end.
  for (const size_t upto : {whole.size() * 8 / 10, whole.size()}) {
    const size_t at = std::filesystem::file_size(path);
    std::ofstream(path, std::ios::binary | std::ios::app).write(whole.data() + at, std::streamsize(upto - at));
    EXPECT_TRUE(reads_the_movie());
  }
  EXPECT_FALSE(mov_demuxer_file_changed(&m.d));

  // Another movie written over it afterwards is a change.
  SmallHapMovie other = spec;
  other.frames = 40;
  write_small_hap_movie(path, other);
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(reads_the_movie(), FileChangedError);
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(mov_demuxer_file_changed(&m.d));
}

}  // namespace
