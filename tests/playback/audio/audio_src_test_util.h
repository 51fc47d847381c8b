// Shared helpers of the sound source tests: movies opened into a shared reader, PCM test
// signals whose sample values tell their position, and captured log lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/mov_writer.h"
#include "fixtures/wav_writer.h"
#include "media/mov/mov_demuxer.h"

namespace pelmo::testing {

// A movie reader shared the way the open-file model lends it; `released` (when given)
// becomes true once the last user let it go.
inline std::shared_ptr<Mov_Demuxer> open_mov_shared(const std::string& path, bool* released = nullptr) {
  auto* d = new Mov_Demuxer;
  mov_demuxer_init(d);
  std::shared_ptr<Mov_Demuxer> p(d, [released](Mov_Demuxer* m) {
    mov_demuxer_close_file(m);
    mov_demuxer_free(m);
    delete m;
    if (released) *released = true;
  });
  const MovDemuxerOpenParams params{path.c_str(), 0, {60, 1}};
  mov_demuxer_open(d, params);
  return p;
}

// Mono S16 LE samples whose value at position i is i + 1 (0 stays the value of silence).
inline std::vector<uint8_t> s16_ramp(uint32_t n) {
  std::vector<uint8_t> v(size_t{n} * 2);
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t x = static_cast<uint16_t>(i + 1);
    v[2 * i] = static_cast<uint8_t>(x);
    v[2 * i + 1] = static_cast<uint8_t>(x >> 8);
  }
  return v;
}

inline std::vector<int16_t> as_s16(const std::vector<uint8_t>& bytes) {
  std::vector<int16_t> v(bytes.size() / 2);
  std::memcpy(v.data(), bytes.data(), v.size() * 2);
  return v;
}

// Writes a mono S16 LE ramp as a WAV file.
inline void write_s16_ramp_wav(const std::string& path, uint32_t n, uint32_t rate) {
  WavFmt fmt;
  fmt.channels = 1;
  fmt.rate = rate;
  fmt.bits = 16;
  write_bytes(path, wav_build_simple(fmt, s16_ramp(n)));
}

// Writes a sound-only movie with one mono "sowt" (S16 LE) ramp track in chunks of 64.
inline void write_s16_ramp_mov(const std::string& path, uint32_t n, uint32_t rate) {
  MovSoundTrack t;
  t.codec = "sowt";
  t.channels = 1;
  t.sample_size = 16;
  t.rate = rate;
  t.bytes_per_frame = 2;
  t.data = s16_ramp(n);
  for (uint32_t left = n; left > 0; left -= std::min(left, 64u)) t.chunk_samples.push_back(std::min(left, 64u));
  MovSpec spec;
  spec.sound.push_back(t);
  mov_write(path, spec);
}

// Standard error (where log lines go) while running fn.
template <typename Fn>
std::string captured_log(Fn&& fn) {
  ::testing::internal::CaptureStderr();
  fn();
  return ::testing::internal::GetCapturedStderr();
}

}  // namespace pelmo::testing
