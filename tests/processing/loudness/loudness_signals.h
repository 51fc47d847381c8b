// Test signals in the manner of EBU Tech 3341/3342: sine tones at a level in dBFS (peak),
// written block after block into planar float frames and fed to an analyser.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "media/audio/audio_pcm_frame.h"
#include "processing/audio/audio_analyser.h"

namespace pelmo::testing {

// One tone per channel; amplitude 0 is a silent channel.
struct Tone {
  double dbfs = -200;  // below -199: silence
  double freq = 1000;
  double phase_deg = 0;
};

struct Segment {
  double seconds;
  std::vector<Tone> channels;
};

// Feeds the segments, one after the other, as planar float blocks of `block_sec` seconds
// at 48 kHz (the last block of the signal may be partial).
inline void feed_tones(AudioAnalyser* analyser, const std::vector<Segment>& segments,
                       uint32_t block_sec = 10, uint32_t rate = 48000) {
  const uint32_t ch = uint32_t(segments.at(0).channels.size());
  AudioPcmFrame f;
  audio_pcm_frame_init(f);
  audio_pcm_frame_alloc_data(f, AUDIO_PCM_F32_LE, ch, rate, 1, uint64_t{block_sec} * rate);
  uint64_t t = 0;  // absolute sample index: the tones run on across segments
  uint32_t fill = 0;
  for (const Segment& s : segments) {
    const uint64_t n = uint64_t(std::llround(s.seconds * rate));
    for (uint64_t i = 0; i < n; ++i, ++t) {
      for (uint32_t c = 0; c < ch; ++c) {
        const Tone& tone = s.channels[c];
        const double a = tone.dbfs < -199 ? 0.0 : std::pow(10.0, tone.dbfs / 20.0);
        reinterpret_cast<float*>(f.planes[c])[fill] = float(
            a * std::sin(2 * M_PI * tone.freq * double(t) / rate + tone.phase_deg * M_PI / 180.0));
      }
      if (++fill == f.nb_samples_alloc) {
        f.nb_samples = fill;
        audio_analyser_process(analyser, f);
        fill = 0;
      }
    }
  }
  if (fill) {
    f.nb_samples = fill;
    audio_analyser_process(analyser, f);
  }
  audio_pcm_frame_free_data(f);
}

}  // namespace pelmo::testing
