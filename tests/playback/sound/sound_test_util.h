// Shared helpers of the sound tests: a library context for rings (no backend), rings held
// by the test, and filling or draining them.
#pragma once

#include <soundio/soundio.h>

#include <cstdint>
#include <vector>

#include "playback/sound/audio_planar_ring_buffer.h"

namespace pelmo::testing {

// The library sets up its page size when the first context is created.
inline SoundIo* ring_context() {
  static SoundIo* s = soundio_create();
  return s;
}

struct TestRing {
  AudioPlanarRingBuffer rb;
  TestRing(uint32_t planes, uint32_t samples, uint32_t freq = 48000) {
    audio_planar_ring_buffer_init(&rb);
    audio_planar_ring_buffer_create(ring_context(), &rb, planes, freq, samples, 4);
  }
  ~TestRing() { audio_planar_ring_buffer_destroy(&rb); }
  TestRing(const TestRing&) = delete;
  TestRing& operator=(const TestRing&) = delete;

  static uint32_t readable_of(AudioPlanarRingBuffer* r) {
    void* p[64];
    uint32_t n = 0;
    audio_planar_ring_buffer_read_ptrs(r, &n, p);
    return n;
  }
  uint32_t readable() {
    void* p[64];
    uint32_t n = 0;
    audio_planar_ring_buffer_read_ptrs(&rb, &n, p);
    return n;
  }
  uint32_t writable() {
    void* p[64];
    uint32_t n = 0;
    audio_planar_ring_buffer_write_ptrs(&rb, &n, p);
    return n;
  }
  // Appends the same samples to every plane, or plane by plane (fn(plane, i)).
  template <class Fn>
  void push(uint32_t n, Fn fn) {
    void* p[64];
    uint32_t w = 0;
    audio_planar_ring_buffer_write_ptrs(&rb, &w, p);
    if (n > w) n = w;
    for (uint32_t c = 0; c < rb.nb_planes; ++c)
      for (uint32_t i = 0; i < n; ++i) static_cast<float*>(p[c])[i] = fn(c, i);
    audio_planar_ring_buffer_advance_write(&rb, n);
  }
  // Takes up to n samples of every plane.
  std::vector<std::vector<float>> pop(uint32_t n) {
    void* p[64];
    uint32_t a = 0;
    audio_planar_ring_buffer_read_ptrs(&rb, &a, p);
    if (n > a) n = a;
    std::vector<std::vector<float>> out(rb.nb_planes);
    for (uint32_t c = 0; c < rb.nb_planes; ++c) out[c].assign(static_cast<float*>(p[c]), static_cast<float*>(p[c]) + n);
    audio_planar_ring_buffer_advance_read(&rb, n);
    return out;
  }
};

}  // namespace pelmo::testing
