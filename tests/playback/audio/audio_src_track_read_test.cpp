#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "audio_src_test_util.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "playback/audio/audio_src_track.h"
#include "playback/audio/mov_audio_sources.h"

namespace {

using namespace pelmo::testing;

constexpr uint32_t kRate = 1000;  // one sample per millisecond: times are easy to read
constexpr uint32_t kSamples = 1000;

struct Read {
  std::vector<int> values;
  uint64_t pos;
};

Read read_s16(AudioSrcTrack& t, uint64_t from, uint32_t n, bool loop, bool reverse) {
  std::vector<uint8_t> buf(size_t{n} * 2 + 2, 0xEE);
  uint8_t* dst = buf.data();
  Read r;
  r.pos = reverse ? t.read_reverse_samples_to(&dst, from, n, loop) : t.read_samples_to(&dst, from, n, loop);
  EXPECT_EQ(dst, buf.data() + size_t{n} * 2);
  EXPECT_EQ(buf[size_t{n} * 2], 0xEE) << "wrote past the request";
  const std::vector<int16_t> s = as_s16(std::vector<uint8_t>(buf.begin(), buf.begin() + n * 2));
  r.values.assign(s.begin(), s.end());
  return r;
}

// Values of positions a..b inclusive (either direction); position i holds i + 1.
std::vector<int> run(int a, int b) {
  std::vector<int> v;
  for (int i = a;; i += a <= b ? 1 : -1) {
    v.push_back(i + 1);
    if (i == b) break;
  }
  return v;
}
std::vector<int> zeros(int n) { return std::vector<int>(n, 0); }
std::vector<int> cat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

class AudioSrcTrackRead : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    write_s16_ramp_wav(dir_->file("ramp.wav"), kSamples, kRate);
    write_s16_ramp_mov(dir_->file("ramp.mov"), kSamples, kRate);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // The same ramp as a WAV source and as a movie source.
  static std::vector<std::pair<std::string, std::shared_ptr<AudioSrcTrack>>> sources() {
    std::vector<std::pair<std::string, std::shared_ptr<AudioSrcTrack>>> out;
    auto wav = AudioSrcTrack::init_with_wav_filepath(dir_->file("ramp.wav"));
    EXPECT_FALSE(wav->error()) << *wav->error();
    out.emplace_back("wav", wav);
    auto demuxer = open_mov_shared(dir_->file("ramp.mov"));
    auto tracks = get_array_mov_audio_tracks(demuxer, dir_->file("ramp.mov"));
    EXPECT_EQ(tracks.size(), 1u);
    out.emplace_back("mov", tracks.at(0));
    return out;
  }

  static TempDir* dir_;
};
TempDir* AudioSrcTrackRead::dir_ = nullptr;

TEST_F(AudioSrcTrackRead, ReadTable) {
  struct Case {
    const char* name;
    double start, end;  // range in seconds
    uint64_t from;
    uint32_t n;
    bool loop, reverse;
    std::vector<int> values;
    uint64_t pos;
  };
  const Case cases[] = {
      {"forward", 0, 1, 10, 5, false, false, run(10, 14), 15},
      {"forward into silence", 0, 1, 995, 10, false, false, cat({run(995, 999), zeros(5)}), 1005},
      {"forward past the end keeps counting", 0, 1, 2000, 4, false, false, zeros(4), 2004},
      {"forward loop wraps", 0, 1, 995, 10, true, false, cat({run(995, 999), run(0, 4)}), 5},
      {"reverse 100 from 99, loop", 0, 1, 99, 100, true, true, run(99, 0), 999},
      {"reverse loop goes on from the end", 0, 1, 999, 3, true, true, run(999, 997), 996},
      {"reverse loop wraps inside one read", 0, 1, 1, 4, true, true, cat({run(1, 0), run(999, 998)}), 997},
      {"reverse 100 from 99, no loop", 0, 1, 99, 100, false, true, run(99, 0), AUDIO_SRC_BEFORE_START},
      {"reverse without loop ends in silence", 0, 1, 2, 5, false, true, cat({run(2, 0), zeros(2)}),
       AUDIO_SRC_BEFORE_START},
      {"reverse from before the start", 0, 1, AUDIO_SRC_BEFORE_START, 3, false, true, zeros(3), AUDIO_SRC_BEFORE_START},
      {"reverse from past the data", 0, 1, 1002, 5, false, true, cat({zeros(3), run(999, 998)}), 997},
      {"reverse without loop stops at the in point", 0.2, 0.5, 203, 6, false, true, cat({run(203, 200), zeros(2)}),
       AUDIO_SRC_BEFORE_START},
      {"reverse without loop from below the in point", 0.2, 0.5, 150, 3, false, true, zeros(3),
       AUDIO_SRC_BEFORE_START},
      {"loop with an in point", 0.2, 0.5, 495, 10, true, false, cat({run(495, 499), run(200, 204)}), 205},
      {"loop with an in point, reverse", 0.2, 0.5, 202, 5, true, true, cat({run(202, 200), run(499, 498)}), 497},
      {"loop start outside the range goes to in", 0.2, 0.5, 700, 3, true, false, run(200, 202), 203},
      {"reverse loop start outside the range goes to out", 0.2, 0.5, 100, 3, true, true, run(499, 497), 496},
      {"range past the end of the track", 0.9, 1.2, 990, 220, true, false,
       cat({run(990, 999), zeros(200), run(900, 909)}), 910},
      {"range past the end, reverse", 0.9, 1.2, 905, 10, true, true, cat({run(905, 900), zeros(4)}), 1195},
      {"range wholly past the end", 1.5, 1.6, 1500, 250, true, false, zeros(250), 1550},
      {"range wholly past the end, no loop", 1.5, 1.6, 1500, 50, false, false, zeros(50), 1550},
  };
  for (auto& [kind, track] : sources()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(kind + ": " + c.name);
      track->set_start_range(c.start, c.end);
      const Read r = read_s16(*track, c.from, c.n, c.loop, c.reverse);
      EXPECT_EQ(r.values, c.values);
      EXPECT_EQ(r.pos, c.pos);
      EXPECT_EQ(track->next_sample_to_read(), c.pos);
    }
  }
}

TEST_F(AudioSrcTrackRead, ConsecutiveReadsMakeOneRun) {
  for (auto& [kind, track] : sources()) {
    SCOPED_TRACE(kind);
    track->set_start_range(0.1, 0.4);  // in 100, length 300
    for (bool reverse : {false, true}) {
      std::vector<int> whole;
      uint64_t p = 250;
      for (uint32_t n : {7u, 300u, 1u, 450u, 42u}) {
        const Read r = read_s16(*track, p, n, true, reverse);
        whole.insert(whole.end(), r.values.begin(), r.values.end());
        p = r.pos;
      }
      // One period is 300 samples; the run goes through the range without gaps.
      for (size_t i = 0; i < whole.size(); ++i) {
        const int64_t step = reverse ? -static_cast<int64_t>(i) : static_cast<int64_t>(i);
        const int64_t pos = 100 + ((250 - 100 + step) % 300 + 300) % 300;
        ASSERT_EQ(whole[i], pos + 1) << "sample " << i << (reverse ? " reverse" : " forward");
      }
    }
  }
}

// A range of 299.5 samples (a picture loop holds no whole number of them): the loop's passes
// are 300 and 299 samples in turn, so after any number of passes the sound is within a
// sample of the picture's period instead of half a sample further off per pass.
TEST_F(AudioSrcTrackRead, ALoopOfNoWholeNumberOfSamplesKeepsThePicturesPeriod) {
  for (auto& [kind, track] : sources()) {
    SCOPED_TRACE(kind);
    track->set_start_range(0.1, 0.3995);
    for (bool reverse : {false, true}) {
      SCOPED_TRACE(reverse ? "reverse" : "forward");
      track->set_next_sample_to_read_from_time(reverse ? 0.3995 : 0.1);
      // Where the run passes the in sample (position 100, value 101), pass after pass.
      std::vector<int64_t> at_in;
      int64_t produced = 0;
      while (at_in.size() < 1000) {
        const Read r = read_s16(*track, track->next_sample_to_read(), 997, true, reverse);
        for (size_t i = 0; i < r.values.size(); ++i)
          if (r.values[i] == 101) at_in.push_back(produced + static_cast<int64_t>(i));
        produced += 997;
      }
      for (size_t k = 1; k < at_in.size(); ++k)
        ASSERT_LE(std::abs(static_cast<double>(at_in[k] - at_in[0]) - 299.5 * static_cast<double>(k)), 1.0)
            << "pass " << k;
    }
  }
}

TEST_F(AudioSrcTrackRead, ZeroSamplesLeavesThePosition) {
  for (auto& [kind, track] : sources()) {
    SCOPED_TRACE(kind);
    track->set_start_range(0, 1);
    track->set_next_sample_to_read_from_time(0.25);
    uint8_t byte = 0xEE;
    uint8_t* dst = &byte;
    std::string log = captured_log([&] {
      EXPECT_EQ(track->read_samples_to(&dst, 77, 0, true), 77u);
      EXPECT_EQ(track->read_reverse_samples_to(&dst, 78, 0, false), 78u);
    });
    EXPECT_NE(log.find("Warning, requested 0 sample to read"), std::string::npos);
    EXPECT_EQ(dst, &byte);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(track->next_sample_to_read(), 250u);
  }
}

TEST_F(AudioSrcTrackRead, InvalidRangeReadsWithoutLoop) {
  auto track = AudioSrcTrack::init_with_wav_filepath(dir_->file("ramp.wav"));
  track->set_start_range(0, 1);
  const std::string log = captured_log([&] { track->set_start_range(0.5, 0.2); });
  EXPECT_NE(log.find("ERROR : Invalid in point samples : 500 and out_point : 200"), std::string::npos);
  EXPECT_EQ(track->pl_audio_src_track()->range_nb_samples, 0u);
  EXPECT_EQ(track->pl_audio_src_track()->range_read_end, 1000u);  // the rest is left as it was
  const Read r = read_s16(*track, 998, 4, true, false);
  EXPECT_EQ(r.values, cat({run(998, 999), zeros(2)}));
  EXPECT_EQ(r.pos, 1002u);
}

TEST_F(AudioSrcTrackRead, SilenceIsTheFormatsOwn) {
  struct Case {
    uint16_t bits;
    uint16_t tag;
    uint8_t silence;
  };
  for (const Case c : {Case{8, 1, 0x80}, Case{16, 1, 0}, Case{24, 1, 0}, Case{32, 3, 0}}) {
    SCOPED_TRACE(c.bits);
    WavFmt fmt;
    fmt.tag = c.tag;
    fmt.channels = 2;
    fmt.bits = c.bits;
    fmt.rate = kRate;
    const size_t frame = size_t{c.bits} / 8 * 2;
    const std::string path = dir_->file("silence.wav");
    write_bytes(path, wav_build_simple(fmt, std::vector<uint8_t>(frame * 10, 0x11)));
    auto track = AudioSrcTrack::init_with_wav_filepath(path);
    ASSERT_FALSE(track->error());
    track->set_start_range(0, 1);
    std::vector<uint8_t> buf(frame * 16, 0xEE);
    uint8_t* dst = buf.data();
    EXPECT_EQ(track->read_samples_to(&dst, 6, 16, false), 22u);
    for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], i < frame * 4 ? 0x11 : c.silence) << i;
  }
}

TEST_F(AudioSrcTrackRead, TracksWithoutReaderWriteNothing) {
  const uint64_t masks[2] = {1, 2};
  auto not_pcm = AudioSrcTrack::init_mov_not_pcm("a.mov", 0, 2, 48000, 0x6D703461, masks);
  auto no_reader = AudioSrcTrack::init_mov_pcm("a.mov", 0, 2, 48000, AUDIO_PCM_S16_LE, masks, 100);
  uint8_t byte = 0xEE;
  uint8_t* dst = &byte;
  std::string log = captured_log([&] {
    EXPECT_EQ(not_pcm->read_samples_to(&dst, 5, 1, false), 0u);
    EXPECT_EQ(no_reader->read_reverse_samples_to(&dst, 5, 1, true), 0u);
  });
  EXPECT_NE(log.find("No audio demuxer"), std::string::npos);
  EXPECT_EQ(dst, &byte);
  EXPECT_EQ(byte, 0xEE);
}

// A file cut after it was opened is no longer the one read: every read completes with
// silence, also where samples are still there, and it is not logged at every read.
TEST_F(AudioSrcTrackRead, AFileCutShorterGivesSilenceAndIsTakenForChanged) {
  const std::string path = dir_->file("cut.wav");
  write_s16_ramp_wav(path, 20000, kRate);
  auto track = AudioSrcTrack::init_with_wav_filepath(path);
  ASSERT_FALSE(track->error());
  track->set_start_range(0, 20);
  std::filesystem::resize_file(path, 44 + 2 * 10000);
  Read r;
  std::string log = captured_log([&] { r = read_s16(*track, 15000, 10, true, false); });
  EXPECT_EQ(r.values, zeros(10));
  EXPECT_EQ(r.pos, 15010u);
  EXPECT_TRUE(track->file_changed_on_disk());
  log += captured_log([&] { r = read_s16(*track, 9000, 5, true, false); });
  EXPECT_EQ(r.values, zeros(5));
  EXPECT_EQ(log.find("can't read"), std::string::npos) << log;
  EXPECT_EQ(log.find("Audio read error"), std::string::npos) << log;
}

TEST_F(AudioSrcTrackRead, OversizedReverseReadIsAnError) {
  auto track = AudioSrcTrack::init_with_wav_filepath(dir_->file("ramp.wav"));
  track->set_start_range(0, 1);
  uint8_t byte = 0xEE;
  uint8_t* dst = &byte;
  // 2^32 - 1 frames of 2 bytes do not fit the scratch buffer's 32-bit size.
  EXPECT_THROW(track->read_reverse_samples_to(&dst, 10, UINT32_MAX, true), std::runtime_error);
  EXPECT_EQ(dst, &byte);
  EXPECT_EQ(track->next_sample_to_read(), 0u);
}

// Range changes made while sound is read wait for the read in progress: every block is
// read wholly inside one of the two ranges.
TEST_F(AudioSrcTrackRead, RangeChangesDuringReadsAreLocked) {
  auto track = AudioSrcTrack::init_with_wav_filepath(dir_->file("ramp.wav"));
  track->set_start_range(0, 0.5);
  std::atomic<bool> stop{false};
  std::atomic<int> mixed{0}, reads{0};
  std::thread reader([&] {
    std::vector<uint8_t> buf(2 * 20000);
    while (!stop) {
      uint8_t* dst = buf.data();
      // From 600: outside the first range (the loop starts at its in point), inside the second.
      track->read_samples_to(&dst, 600, 20000, true);
      const std::vector<int16_t> v = as_s16(buf);
      const bool first = v[0] <= 500;
      for (int16_t x : v) {
        if ((x <= 500) != first || x < 1) {
          ++mixed;
          break;
        }
      }
      ++reads;
    }
  });
  for (int i = 0; i < 2000 || reads < 200; ++i) {
    if (i % 2) {
      track->set_start_range(0, 0.5);
    } else {
      track->set_start_range(0.5, 1.0);
    }
    track->set_user_audio_mapping(i % 2 ? 1 : 2, 0);
  }
  stop = true;
  reader.join();
  EXPECT_EQ(mixed, 0);
}

// Whether thread `tid` of this process sleeps (waits on a lock, here).
bool thread_sleeps(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

// A read that waits for its storage (here: its reader's lock, held as a share that stopped
// answering holds it) holds up no change of the track: the range, the position and the
// mapping are set at once, and a position set meanwhile is kept once the read ends.
TEST_F(AudioSrcTrackRead, AReadWaitingForItsStorageHoldsUpNoChange) {
  auto track = AudioSrcTrack::init_with_wav_filepath(dir_->file("ramp.wav"));
  track->set_start_range(0, 1.0);
  std::mutex& storage = *static_cast<WavDemuxer*>(track->pl_audio_src_track()->demuxer)->mutex_read;
  std::unique_lock held(storage);
  std::atomic<pid_t> reader_tid{0};
  std::vector<uint8_t> buf(2 * 100);
  std::thread reader([&] {
    reader_tid = static_cast<pid_t>(syscall(SYS_gettid));
    uint8_t* dst = buf.data();
    track->read_samples_to(&dst, 0, 100, false);
  });
  while (reader_tid == 0 || !thread_sleeps(reader_tid)) std::this_thread::yield();

  auto changes = std::async(std::launch::async, [&] {
    track->set_start_range(0, 0.8);
    track->set_user_audio_mapping(2, 0);
    track->set_next_sample_to_read_from_time(0.5);
    return track->get_enabled_user_channels();
  });
  const bool answered = changes.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  held.unlock();
  reader.join();
  ASSERT_TRUE(answered) << "a change of the track waited for the read";
  EXPECT_EQ(changes.get(), 2u);
  // The read brought its samples, read in the range it started with...
  EXPECT_EQ(as_s16(buf)[0], 1);
  EXPECT_EQ(as_s16(buf)[99], 100);
  // ...and the position set while it waited stands.
  EXPECT_EQ(track->next_sample_to_read(), 500u);
}

// One hour of looping at 48 kHz in one-second blocks, with an in point and a range that
// runs past the end of the track: exact counts and a period of the picture loop.
class AudioSrcTrackHour : public ::testing::Test {
 protected:
  static constexpr uint32_t kHourRate = 48000;
  static constexpr uint32_t kTrackSamples = 120000;  // 2.5 s

  static void SetUpTestSuite() {
    dir_ = new TempDir;
    std::vector<uint8_t> data(size_t{kTrackSamples} * 4);
    for (uint32_t i = 0; i < kTrackSamples; ++i) {
      const uint32_t v = i + 1;
      std::memcpy(&data[size_t{i} * 4], &v, 4);
    }
    WavFmt fmt;
    fmt.channels = 1;
    fmt.bits = 32;
    fmt.rate = kHourRate;
    write_bytes(dir_->file("hour.wav"), wav_build_simple(fmt, data));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static TempDir* dir_;
};
TempDir* AudioSrcTrackHour::dir_ = nullptr;

TEST_F(AudioSrcTrackHour, LoopsForOneHour) {
  auto track = AudioSrcTrack::init_with_wav_filepath(dir_->file("hour.wav"));
  ASSERT_FALSE(track->error());
  // Picture loop of frames 25 to 74 at 25 fps: 50 frames, 96000 samples from 48000.
  track->set_start_range(25.0 / 25.0, (74.0 + 1.0) / 25.0);
  constexpr int64_t in = 48000, len = 96000, data_end = kTrackSamples;
  std::vector<int32_t> block(kHourRate);
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reverse" : "forward");
    uint64_t p = 100000;
    int64_t produced = 0;
    for (int s = 0; s < 3600; ++s) {
      auto* dst = reinterpret_cast<uint8_t*>(block.data());
      p = reverse ? track->read_reverse_samples_to(&dst, p, kHourRate, true)
                  : track->read_samples_to(&dst, p, kHourRate, true);
      ASSERT_EQ(dst, reinterpret_cast<uint8_t*>(block.data() + kHourRate));
      // Expected position of output sample i: the start, stepped through the loop.
      auto expected = [&](int64_t i) {
        const int64_t step = reverse ? -(produced + i) : produced + i;
        const int64_t pos = in + (((100000 - in + step) % len) + len) % len;
        return pos < data_end ? static_cast<int32_t>(pos + 1) : 0;
      };
      for (int64_t i : {int64_t{0}, int64_t{1}, int64_t{kHourRate / 2}, int64_t{kHourRate - 1}}) {
        ASSERT_EQ(block[i], expected(i)) << "second " << s << " sample " << i;
      }
      // Every place inside the block where the run wraps or the data ends.
      for (int64_t i = 1; i < kHourRate; ++i) {
        if ((block[i] == 0) != (block[i - 1] == 0) || (block[i] && block[i] - block[i - 1] != (reverse ? -1 : 1))) {
          ASSERT_EQ(block[i - 1], expected(i - 1)) << "second " << s << " sample " << i - 1;
          ASSERT_EQ(block[i], expected(i)) << "second " << s << " sample " << i;
        }
      }
      produced += kHourRate;
    }
    // 3600 s is a whole number of 2 s periods: back where it started.
    EXPECT_EQ(p, 100000u);
  }
}

}  // namespace
