// Pieces shared by the audio reader handle tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/audio_demuxer/audio_demuxer.h"

// Reproducible pseudo-random bytes.
inline std::vector<uint8_t> noise(size_t n, uint32_t seed = 12345) {
  std::vector<uint8_t> v(n);
  uint32_t x = seed;
  for (auto& b : v) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return v;
}

// A reader handle and its output frames, freed at the end of a test.
struct Handle {
  AudioDemuxer* d = nullptr;
  AudioPcmFrameArray frames{};
  ~Handle() {
    audio_pcm_frame_array_free(&frames);
    audio_demuxer_free(d);
  }
};
