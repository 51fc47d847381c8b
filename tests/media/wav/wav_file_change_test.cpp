// A WAV changed under its open reader, as a render or a conversion over its name does. Its
// reads must never give another file's bytes as its samples: written again in another format
// of the same size, as a shorter file, or cut, it is told (FileChangedError, printed once);
// touched, written again with the same bytes, grown, or replaced by a rename, it is not.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "media/wav/wav_demuxer.h"

namespace {

using namespace pelmo::testing;

struct OpenWav {
  WavDemuxer wav;
  explicit OpenWav(const std::string& path) {
    wav_demuxer_init(wav);
    wav_demuxer_open(wav, path.c_str());
  }
  ~OpenWav() { wav_demuxer_close(wav); }
  OpenWav(const OpenWav&) = delete;
  OpenWav& operator=(const OpenWav&) = delete;
};

std::vector<uint8_t> samples(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 37 + seed);
  return v;
}

TEST(WavFileChange, ReadsOfAWavChangedUnderTheReaderFailInsteadOfGivingItsBytes) {
  TempDir dir;
  const std::string path = dir.file("w.wav");
  const std::string other_path = dir.file("other.wav");
  // 24-bit stereo, 1000 frames.
  const WavFmt s24{1, 2, 48000, 24, 1};
  const std::vector<uint8_t> wav = wav_build_simple(s24, samples(6000, 11));
  struct Case {
    const char* name;
    std::function<void()> change;
    bool told;
  };
  const Case cases[] = {
      {"written again as 32-bit float of the same size",
       [&] { write_bytes(path, wav_build_simple({3, 2, 48000, 32, 1}, samples(6000, 99))); }, true},
      {"written again as a shorter mono 16-bit file",
       [&] { write_bytes(path, wav_build_simple({1, 1, 48000, 16, 1}, samples(400, 99))); }, true},
      {"cut", [&] { std::filesystem::resize_file(path, wav.size() / 2); }, true},
      {"touched", [&] { ASSERT_EQ(utime(path.c_str(), nullptr), 0); }, false},
      {"written again with the same bytes", [&] { write_bytes(path, wav); }, false},
      {"grown at its end",
       [&] { std::ofstream(path, std::ios::binary | std::ios::app) << std::string(5000, 'x'); }, false},
      {"replaced by renaming another file over its name",
       [&] {
         write_bytes(other_path, wav_build_simple({3, 2, 48000, 32, 1}, samples(6000, 99)));
         std::filesystem::rename(other_path, path);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(path, wav);
    // Written long ago: a change within the same tick of the file system's clock as the
    // writing would keep its times.
    const utimbuf long_ago{1000000000, 1000000000};
    ASSERT_EQ(utime(path.c_str(), &long_ago), 0);
    OpenWav w(path);
    ASSERT_EQ(w.wav.nb_samples, 1000u);
    c.change();

    ::testing::internal::CaptureStdout();
    std::vector<uint8_t> read(6000);
    int told = 0;
    for (const uint64_t from : {0u, 900u}) {
      try {
        wav_demuxer_read_samples_locked(w.wav, read.data(), from, 100);
      } catch (const FileChangedError&) {
        ++told;
      }
    }
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(told, c.told ? 2 : 0);
    EXPECT_EQ(wav_demuxer_file_changed(w.wav), c.told);
    if (c.told) {
      EXPECT_EQ(printed.find("File changed on disk"), printed.rfind("File changed on disk")) << printed;
      EXPECT_NE(printed.find("File changed on disk : " + path), std::string::npos) << printed;
    } else {
      // The last read brought the file's own samples 900 to 999.
      const std::vector<uint8_t> expected = samples(6000, 11);
      EXPECT_TRUE(std::equal(read.begin(), read.begin() + 600, expected.begin() + 900 * 6));
    }
  }
}

}  // namespace
