/*
 * Checks the multi-plane sample ring that sits on one libsoundio ring buffer per plane: its usable
 * size, its counts, its refusals and its use from two threads. Each test makes a ring through a
 * small owner, asks for write or read pointers together with a count, touches at most that many
 * samples and then advances by what it used. The planes share one count, so a single advance moves
 * them together. The last test splits the two halves of that cycle between a producer and a
 * consumer thread.
 */
#include "playback/sound/audio_planar_ring_buffer.h"

#include <gtest/gtest.h>
#include <soundio/soundio.h>

#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// The library sets up its page size when the first context is created; no backend is needed.
SoundIo* ctx() {
  static SoundIo* s = soundio_create();
  return s;
}

// Initialises before any creation, so the destructor also has a defined ring to work on when
// creation throws.
struct Ring {
  AudioPlanarRingBuffer rb;
  Ring() { audio_planar_ring_buffer_init(&rb); }
  ~Ring() { audio_planar_ring_buffer_destroy(&rb); }
};

// The count starts at 0 because a ring without planes leaves it unwritten. The pointer array needs
// one slot per plane.
uint32_t writable(AudioPlanarRingBuffer* rb, void** p = nullptr) {
  void* tmp[64];
  uint32_t n = 0;
  audio_planar_ring_buffer_write_ptrs(rb, &n, p ? p : tmp);
  return n;
}

uint32_t readable(AudioPlanarRingBuffer* rb, void** p = nullptr) {
  void* tmp[64];
  uint32_t n = 0;
  audio_planar_ring_buffer_read_ptrs(rb, &n, p ? p : tmp);
  return n;
}

TEST(AudioPlanarRingBuffer, CapacityRoundsToPagesButOffersOnlyTheRequest) {
  struct Case {
    uint32_t planes, samples, bytes;
    int lib_bytes;  // libsoundio's capacity of one plane (4 KiB pages)
    // Samples gained by page rounding: 240000 samples take 960000 bytes, rounded up to 235 pages
    // or 962560 bytes, which hold 240640 samples, hence 640.
    uint32_t extra;
  };
  const Case cases[] = {
      {1, 240000, 4, 962560, 640},  // the 5-second mixing ring
      {2, 7680, 4, 32768, 512},     // an output ring of 80 ms
      {8, 1024, 4, 4096, 0},        // exactly one page
      {3, 3, 4, 4096, 1021},        // a small peak ring
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    Ring r;
    audio_planar_ring_buffer_create(ctx(), &r.rb, c.planes, 48000, c.samples, c.bytes);
    for (uint32_t p = 0; p < c.planes; ++p) EXPECT_EQ(soundio_ring_buffer_capacity(r.rb.rings[p]), c.lib_bytes);
    EXPECT_EQ(r.rb.nb_extra_samples, c.extra);
    EXPECT_EQ(writable(&r.rb), c.samples);
    EXPECT_EQ(readable(&r.rb), 0u);
    // Filling the whole request leaves nothing writable, though the library has room.
    audio_planar_ring_buffer_advance_write(&r.rb, c.samples);
    EXPECT_EQ(writable(&r.rb), 0u);
    EXPECT_EQ(readable(&r.rb), c.samples);
  }
}

TEST(AudioPlanarRingBuffer, CountsFollowWritesAndReads) {
  Ring r;
  audio_planar_ring_buffer_create(ctx(), &r.rb, 2, 48000, 240000, 4);
  void* w[2];
  ASSERT_EQ(writable(&r.rb, w), 240000u);
  // Plane 1 is offset by 10000, so swapped planes would show in the values read back.
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < 1000; ++i) static_cast<float*>(w[p])[i] = float(p * 10000 + i);
  audio_planar_ring_buffer_advance_write(&r.rb, 1000);
  audio_planar_ring_buffer_advance_read(&r.rb, 400);
  void* rd[2];
  EXPECT_EQ(readable(&r.rb, rd), 600u);
  EXPECT_EQ(writable(&r.rb), 240000u - 600u);
  EXPECT_EQ(static_cast<float*>(rd[0])[0], 400.0f);
  // Reading starts at sample 400, so index 599 is sample 999 of plane 1: 10000 + 999.
  EXPECT_EQ(static_cast<float*>(rd[1])[599], 10999.0f);
  // Advancing past the count is clamped (the library itself would abort).
  audio_planar_ring_buffer_advance_read(&r.rb, 5000);
  EXPECT_EQ(readable(&r.rb), 0u);
  audio_planar_ring_buffer_advance_write(&r.rb, 300000);
  EXPECT_EQ(readable(&r.rb), 240000u);
  EXPECT_EQ(writable(&r.rb), 0u);
  audio_planar_ring_buffer_clear(&r.rb);
  EXPECT_EQ(readable(&r.rb), 0u);
  EXPECT_EQ(writable(&r.rb), 240000u);
}

TEST(AudioPlanarRingBuffer, RefusesBadParametersInOrder) {
  struct Case {
    uint32_t planes, freq, samples, bytes;
    const char* text;
  };
  // Each row makes one more parameter valid, which pins the order of the checks. The last size is
  // 4294967295 * 4, a product that 32 bits would cut to 4294967292.
  const Case cases[] = {
      {0, 0, 0, 0, "Invalid plane count (0)"},
      {1, 0, 0, 0, "Invalid frequency (0)"},
      {1, 48000, 0, 0, "Invalid nb samples (0)"},
      {1, 48000, 10, 0, "Invalid byte per sample (0)"},
      {1, 48000, 0xFFFFFFFFu, 4, "Invalid ring buffer size (17179869180)"},
  };
  for (const Case& c : cases) {
    Ring r;
    try {
      audio_planar_ring_buffer_create(ctx(), &r.rb, c.planes, c.freq, c.samples, c.bytes);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_EQ(r.rb.rings, nullptr);
  }
  try {
    audio_planar_ring_buffer_create(nullptr, nullptr, 1, 1, 1, 1);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unallocated ring buffer p");
  }
}

TEST(AudioPlanarRingBuffer, DestroyedRingLeavesCountsUntouched) {
  Ring r;
  audio_planar_ring_buffer_create(ctx(), &r.rb, 3, 48000, 100, 4);
  audio_planar_ring_buffer_destroy(&r.rb);
  EXPECT_EQ(r.rb.rings, nullptr);
  EXPECT_EQ(r.rb.nb_planes, 3u);
  // An arbitrary mark: both pointer calls must leave it alone, so callers have to set the count
  // beforehand.
  uint32_t n = 77;
  void* p[3];
  audio_planar_ring_buffer_read_ptrs(&r.rb, &n, p);
  audio_planar_ring_buffer_write_ptrs(&r.rb, &n, p);
  EXPECT_EQ(n, 77u);
  audio_planar_ring_buffer_advance_write(&r.rb, 10);
  audio_planar_ring_buffer_clear(&r.rb);
  audio_planar_ring_buffer_destroy(nullptr);
}

// One producer and one consumer on 8 planes, blocks of changing sizes that wrap the ring
// many times; every sample of every plane must arrive once, in order. Run under
// ThreadSanitizer too.
TEST(AudioPlanarRingBufferStress, EightPlanesArriveInOrder) {
  constexpr uint32_t kPlanes = 8;
  constexpr uint32_t kTotal = 3000000;
  Ring r;
  audio_planar_ring_buffer_create(ctx(), &r.rb, kPlanes, 48000, 4000, 4);
  // Set by the consumer on a mismatch. Without it the producer would spin on a full ring and the
  // join would never return.
  std::atomic<bool> bad{false};
  std::thread producer([&] {
    uint32_t next = 0, step = 1;
    while (next < kTotal && !bad.load()) {
      void* w[kPlanes];
      uint32_t n = 0;
      audio_planar_ring_buffer_write_ptrs(&r.rb, &n, w);
      if (n == 0) {
        std::this_thread::yield();
        continue;
      }
      // Steps run 8, 57, 400, 327 and so on, between 1 and 1237. The consumer uses another
      // sequence, so block edges keep shifting against each other.
      step = step * 7 % 1237 + 1;
      n = std::min({n, step, kTotal - next});
      // The value encodes both position and plane: sample 5 of plane 3 holds 43.
      for (uint32_t p = 0; p < kPlanes; ++p)
        for (uint32_t i = 0; i < n; ++i) static_cast<uint32_t*>(w[p])[i] = (next + i) * kPlanes + p;
      // Advancing publishes the block, so it must follow the writes to all eight planes.
      audio_planar_ring_buffer_advance_write(&r.rb, n);
      next += n;
    }
  });
  uint32_t got = 0, step = 3;
  while (got < kTotal && !bad.load()) {
    void* rd[kPlanes];
    uint32_t n = 0;
    audio_planar_ring_buffer_read_ptrs(&r.rb, &n, rd);
    if (n == 0) {
      std::this_thread::yield();
      continue;
    }
    step = step * 5 % 1999 + 1;
    n = std::min(n, step);
    for (uint32_t p = 0; p < kPlanes && !bad.load(); ++p)
      for (uint32_t i = 0; i < n; ++i)
        if (static_cast<uint32_t*>(rd[p])[i] != (got + i) * kPlanes + p) {
          ADD_FAILURE() << "plane " << p << " sample " << got + i;
          bad = true;
          break;
        }
    // Frees the space for the producer, so it comes only after the comparison has finished with
    // these samples.
    audio_planar_ring_buffer_advance_read(&r.rb, n);
    got += n;
  }
  producer.join();
  EXPECT_EQ(got, kTotal);
}

}  // namespace
