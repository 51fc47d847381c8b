// Sample memory of the audio records: 64-byte aligned so the sample loops vectorise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <stdexcept>

inline uint8_t* audio_buffer_alloc(size_t size) {
  return static_cast<uint8_t*>(::operator new (size, std::align_val_t{64}));
}

inline void audio_buffer_free(uint8_t* p) {
  if (p) ::operator delete (p, std::align_val_t{64});
}

// Size of a sample buffer in 64 bits; a size of 0 or one that does not fit the records'
// 32-bit byte counts is refused instead of wrapping to a small buffer.
inline uint32_t audio_checked_buffer_size(uint64_t bytes_per_sample, uint64_t channels, uint64_t samples) {
  if (bytes_per_sample == 0 || channels == 0 || samples == 0) {
    throw std::runtime_error("Invalid audio data alloc size (0)");
  }
  constexpr uint64_t kMax = UINT32_MAX;
  if (samples > kMax || channels > kMax || bytes_per_sample * channels > kMax / samples) {
    const unsigned __int128 total = static_cast<unsigned __int128>(bytes_per_sample * channels) * samples;
    const std::string text =
        total > UINT64_MAX ? std::string("overflow") : std::to_string(static_cast<uint64_t>(total));
    throw std::runtime_error("Invalid audio data alloc size (" + text + ")");
  }
  return static_cast<uint32_t>(bytes_per_sample * channels * samples);
}
