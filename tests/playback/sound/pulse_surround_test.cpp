// A 5.1 source on surround sinks of a real PulseAudio server: a WAV with a tone of its own
// on each channel plays through the mixing buffer, the output mixer and the device, and the
// sink's monitor records every speaker. Each channel lands on its own speaker, Lfe
// included; a 7.1 sink gets the surround pair on its sides and silence at the back; a mono
// sink gets the mixer's own mono mix-down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "processing/audio/audio_monitor.h"
#include "pulse_chain_play.h"
#include "pulse_server.h"
#include "recording_analysis.h"

namespace {

using namespace pelmo::testing;

constexpr double kRate = 48000.0;
constexpr double kAmp = 0.15;  // each tone; the mono mix-down of all stays below full scale
constexpr int kSeconds = 6;
// The source's channels L R C Lfe Ls Rs, each with its tone (whole cycles in a second).
enum Tone { kL, kR, kC, kLfe, kLs, kRs, kTones };
constexpr double kHz[kTones] = {400, 600, 800, 100, 1000, 1200};

std::string write_surround_tones(TempDir& dir) {
  WavFmt fmt;
  fmt.channels = kTones;
  std::vector<uint8_t> pcm;
  for (int i = 0; i < kSeconds * 48000; ++i) {
    for (double hz : kHz) {
      const auto s = static_cast<int16_t>(std::lround(kAmp * std::sin(2 * M_PI * hz * i / kRate) * 32767.0));
      pcm.push_back(static_cast<uint8_t>(s & 0xFF));
      pcm.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
    }
  }
  const std::string path = dir.file("surround.wav");
  write_bytes(path, wav_build_simple(fmt, pcm));
  return path;
}

// A speaker of the sink and the source tones it must carry, with their gains; every other
// tone must be absent from it.
struct Speaker {
  const char* position;  // PulseAudio's name
  std::vector<std::pair<Tone, double>> tones;
};

struct SinkCase {
  const char* name;
  std::vector<Speaker> speakers;  // in the sink's channel order
};

void PrintTo(const SinkCase& c, std::ostream* os) { *os << c.name; }

std::string channel_map(const SinkCase& c) {
  std::string map;
  for (const Speaker& s : c.speakers) map += (map.empty() ? "" : ",") + std::string(s.position);
  return map;
}

const double k3 = kAudioMonitorMinus3dB, k6 = kAudioMonitorMinus6dB;

const SinkCase kSinks[] = {
    {"FivePointOne",
     {{"front-left", {{kL, 1}}},
      {"front-right", {{kR, 1}}},
      {"front-center", {{kC, 1}}},
      {"lfe", {{kLfe, 1}}},
      {"rear-left", {{kLs, 1}}},
      {"rear-right", {{kRs, 1}}}}},
    // The server's own order for six channels: the stream's channels find their speakers.
    {"FivePointOneServerOrder",
     {{"front-left", {{kL, 1}}},
      {"front-right", {{kR, 1}}},
      {"rear-left", {{kLs, 1}}},
      {"rear-right", {{kRs, 1}}},
      {"front-center", {{kC, 1}}},
      {"lfe", {{kLfe, 1}}}}},
    {"SevenPointOne",
     {{"front-left", {{kL, 1}}},
      {"front-right", {{kR, 1}}},
      {"rear-left", {}},
      {"rear-right", {}},
      {"front-center", {{kC, 1}}},
      {"lfe", {{kLfe, 1}}},
      {"side-left", {{kLs, 1}}},
      {"side-right", {{kRs, 1}}}}},
    // One speaker: the mixer's mono mix-down (centre at twice -3 dB, surrounds at -6 dB, no
    // Lfe), not a server's average of a stereo stream.
    {"Mono", {{"mono", {{kL, 1}, {kR, 1}, {kC, 2 * k3}, {kLs, k6}, {kRs, k6}}}}},
};

class PulseSurroundTest : public ::testing::TestWithParam<SinkCase> {};

TEST_P(PulseSurroundTest, EveryChannelLandsOnItsOwnSpeaker) {
  const SinkCase& sink = GetParam();
  const int nb_speakers = static_cast<int>(sink.speakers.size());
  TempDir dir;
  PulseNullSink server(dir.path().string(), true, SoundServerKind::pulseaudio, channel_map(sink));
  if (!server.running()) GTEST_SKIP() << "no PulseAudio server for the sound test: " << server.failure();
  const std::string wav = write_surround_tones(dir);

  // 3.5 s: a loaded machine may start the recorder or the sound late.
  PulseChainRecording run;
  ASSERT_NO_FATAL_FAILURE(play_wav_through_pulse(server, wav, dir.file("rec.raw"), {kSeconds, 1, 0.1, 3500}, &run));
  ASSERT_EQ(run.source_layout, AUDIO_LAYOUT_5_1);
  // The stream has the sink's speakers.
  EXPECT_EQ(run.device_channels, static_cast<uint32_t>(nb_speakers));
  const std::vector<float>& rec = run.samples;

  // One second of every speaker from 0.1 s after the first audible sample, in windows of
  // 0.1 s (whole cycles of every tone): the median window's amplitude of a tone is what the
  // speaker carries, even where a loaded machine left a hole in one window.
  size_t first = 0;
  while (first < rec.size() && std::fabs(rec[first]) < 1e-3f) ++first;
  first -= first % nb_speakers;
  const size_t begin = first + size_t(nb_speakers) * 4800, end = begin + size_t(nb_speakers) * 48000;
  ASSERT_LE(end, rec.size()) << "less than 1.1 s of sound reached the sink (" << rec.size() / nb_speakers
                             << " frames recorded, the sound from frame " << first / nb_speakers << ")";
  for (int k = 0; k < nb_speakers; ++k) {
    const Speaker& speaker = sink.speakers[k];
    SCOPED_TRACE(speaker.position);
    Channel ch;
    for (size_t i = begin + k; i < end; i += nb_speakers) ch.samples.push_back(rec[i]);
    for (int t = 0; t < kTones; ++t) {
      double gain = 0;
      for (const auto& [tone, g] : speaker.tones)
        if (tone == t) gain = g;
      std::vector<double> windows;
      for (size_t w = 0; w < 10; ++w)  // a sine of amplitude A has the power A^2 / 4 at its frequency
        windows.push_back(2 * std::sqrt(tone_power(ch, SampleRange{w * 4800, (w + 1) * 4800}, kHz[t], kRate)));
      std::nth_element(windows.begin(), windows.begin() + 5, windows.end());
      const double amplitude = windows[5];
      if (gain > 0)
        EXPECT_NEAR(amplitude, gain * kAmp, 0.05 * gain * kAmp) << "the tone of " << kHz[t] << " Hz";
      else
        EXPECT_LT(amplitude, 0.01 * kAmp) << "the tone of " << kHz[t] << " Hz does not belong here";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sinks, PulseSurroundTest, ::testing::ValuesIn(kSinks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
