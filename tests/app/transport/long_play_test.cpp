// An hour of looping play in simulated time: the sound source loops its range as the mixing
// buffer reads it, a device of its own plays it at its own rate and reports where it is (late,
// and by whole periods), the output places the run's sound from those reports (no earlier
// than its silence ahead allows), and the
// playback clock's ticks keep to that placement as the controller aligns them. At every tick
// the picture of the tick's frame is compared with the sound the device plays at that moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/transport/clock_timing.h"
#include "app/transport/frame_offset.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "playback/audio/audio_src_track.h"
#include "playback/sound/audio_monitor_device.h"

namespace pelmo::app {
namespace {

constexpr uint32_t kRate = 48000;

// A stereo S16 WAV whose frame i holds i + 1 in two halves (left: high, right: low 15 bits),
// so each sample read back tells its position in the source.
void write_position_wav(const std::string& path, uint32_t frames) {
  std::vector<uint8_t> bytes(size_t{frames} * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t v = i + 1;
    const uint16_t hi = static_cast<uint16_t>(v >> 15), lo = static_cast<uint16_t>(v & 0x7fff);
    bytes[4 * i] = static_cast<uint8_t>(hi);
    bytes[4 * i + 1] = static_cast<uint8_t>(hi >> 8);
    bytes[4 * i + 2] = static_cast<uint8_t>(lo);
    bytes[4 * i + 3] = static_cast<uint8_t>(lo >> 8);
  }
  testing::WavFmt fmt;
  fmt.channels = 2;
  fmt.rate = kRate;
  fmt.bits = 16;
  testing::write_bytes(path, testing::wav_build_simple(fmt, bytes));
}

struct LongPlay {
  const char* name;
  float fps;
  uint32_t duration_f;
  int32_t in_point, out_point;  // the loop; -1 unset
  double device_ppm;            // the device's rate against the steady clock
};

// Where each pass of the looping sound begins in the device's frames: the sound source is read
// as the mixing buffer reads it, a second per step, from the start frame's time.
std::vector<uint64_t> pass_starts(AudioSrcTrack& track, const AudioRange& range, double start_time, double seconds) {
  track.set_start_range(range.start, range.end);
  track.set_next_sample_to_read_from_time(start_time);
  const uint64_t in = static_cast<uint64_t>(std::llround(range.start * kRate));
  std::vector<uint8_t> block(size_t{kRate} * 4);
  std::vector<uint64_t> starts;
  for (uint64_t step = 0; step < static_cast<uint64_t>(seconds) + 1; ++step) {
    uint8_t* dst = block.data();
    track.read_samples_to(&dst, track.next_sample_to_read(), kRate, true);
    for (uint32_t i = 0; i < kRate; ++i) {
      const uint8_t* s = block.data() + size_t{i} * 4;
      const uint32_t v = (uint32_t(s[0] | s[1] << 8) << 15) | uint32_t(s[2] | s[3] << 8);
      if (v == in + 1) starts.push_back(step * kRate + i);
    }
  }
  return starts;
}

void PrintTo(const LongPlay& p, std::ostream* os) { *os << p.name; }

class LongLoopPlay : public ::testing::TestWithParam<LongPlay> {};

TEST_P(LongLoopPlay, ThePictureKeepsToItsSoundForAnHour) {
  const LongPlay& c = GetParam();
  constexpr double kSeconds = 3600;
  constexpr double kScreen = 0.008;   // the picture's way to the screen, measured exactly
  constexpr uint32_t kPeriod = 1024;  // the device's period: its reports count whole ones
  const AccessFrame access{c.duration_f, 1, 1, c.in_point, c.out_point};
  const double d = clock_interval_seconds(c.fps);
  const PlaybackRange r = playback_range(access);
  const AudioRange range = audio_range_seconds(c.in_point, c.out_point, c.fps, double(c.duration_f) / double(c.fps));
  const uint32_t first = static_cast<uint32_t>(r.lo);

  testing::TempDir dir;
  write_position_wav(dir.file("position.wav"), static_cast<uint32_t>(std::ceil(range.end * kRate)) + 2);
  auto track = AudioSrcTrack::init_with_wav_filepath(dir.file("position.wav"));
  ASSERT_FALSE(track->error()) << *track->error();
  const double start_time = audio_start_time(first, c.fps, 1);
  const std::vector<uint64_t> starts = pass_starts(*track, range, start_time, kSeconds + 2);
  ASSERT_GT(starts.size(), 10u);
  const uint64_t in_sample = static_cast<uint64_t>(std::llround(range.start * kRate));

  // The device plays frame i at sound_at + i / device_rate; its reports come at any moment,
  // up to 3 ms late, each counting the period under way as played, and stamped up to 1 ms
  // after the position it gives.
  const double sound_at = 1000.0;
  const double device_rate = kRate * (1.0 + c.device_ppm * 1e-6);
  // The output knows its silence ahead ends before the device plays the first sound, by the
  // device's own delay, and never places that sound earlier (but for a fast device's gain).
  const double silence_ends = sound_at - 0.003;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> late(0.0, 0.003), stamp(0.0, 0.001);
  AudioMonitorCallbackData data{};
  double placed = sound_at;  // the output's placement of the run's first sound
  double next_report = sound_at;
  double origin = placed - kScreen;
  double worst = 0, worst_at = 0;
  for (uint64_t k = 1;; ++k) {
    const double deadline = origin + double(k) * d;
    if (deadline > sound_at + kSeconds) break;
    // The reports that came before this tick.
    while (next_report < deadline) {
      const double taken = next_report - late(random);
      const double played = std::ceil(std::max(0.0, (taken - sound_at) * device_rate) / kPeriod) * kPeriod;
      const double at = taken - played / kRate + stamp(random);
      const auto ns = static_cast<int64_t>(std::llround(at * 1e9));
      placed = 1e-9 * double(audio_monitor_place_by_reports(&data, static_cast<int64_t>(std::llround(taken * 1e9)), ns));
      next_report += 0.1;
    }
    // The tick shows its frame; it appears after its way to the screen.
    const uint32_t frame = frame_from_with_offset(access, first, static_cast<int64_t>(k));
    const double appears = deadline + kScreen;
    // The sound played then, and the time of the movie it holds.
    const double device_frame = (appears - sound_at) * device_rate;
    const auto pass = std::upper_bound(starts.begin(), starts.end(), static_cast<uint64_t>(device_frame));
    const double pass_start = pass == starts.begin() ? -double(std::llround(start_time * kRate) - in_sample)
                                                     : double(*(pass - 1));
    const double heard = (double(in_sample) + device_frame - pass_start) / kRate;
    double picture_minus_sound = heard - double(frame) * d;
    // Near the loop's ends the sound may be in the pass before or after the picture's.
    const double loop = range.end - range.start;
    if (picture_minus_sound > loop / 2) picture_minus_sound -= loop;
    if (picture_minus_sound < -loop / 2) picture_minus_sound += loop;
    if (std::fabs(picture_minus_sound) > std::fabs(worst)) worst = picture_minus_sound, worst_at = deadline - sound_at;
    // As the controller does after each tick: the next ones keep to the sound as the output
    // places it.
    const double heard_at = std::max(placed, audio_monitor_earliest_run_sound(silence_ends, deadline));
    origin = aligned_clock_origin(origin, heard_at - kScreen);
  }
  EXPECT_LT(std::fabs(worst), 0.005) << c.name << ": picture - sound " << worst * 1000 << " ms, " << worst_at
                                     << " s into play";
}

INSTANTIATE_TEST_SUITE_P(
    Loops, LongLoopPlay,
    ::testing::Values(LongPlay{"24 s at 25 fps", 25.0f, 600, -1, -1, 0},
                      LongPlay{"24 s at 25 fps, a device 50 ppm fast", 25.0f, 600, -1, -1, 50},
                      LongPlay{"24 s at 25 fps, a device 50 ppm slow", 25.0f, 600, -1, -1, -50},
                      LongPlay{"24.02 s at 29.97 fps", float(30000.0 / 1001.0), 720, -1, -1, 20},
                      // 59 frames hold no whole number of samples (1601.6 each), nor does the in point
                      LongPlay{"a 59-frame cue at 29.97 fps", float(30000.0 / 1001.0), 400, 101, 159, 20}),
    [](const ::testing::TestParamInfo<LongPlay>& i) { return "Case" + std::to_string(i.index); });

}  // namespace
}  // namespace pelmo::app
