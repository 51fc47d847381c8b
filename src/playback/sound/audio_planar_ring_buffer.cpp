/*
 * Keeps one libsoundio ring per audio plane and moves them together, so that a sample index means
 * the same instant in each plane. One writer asks for pointers and a free count, fills the planes,
 * then publishes with the write advance; one reader does the same with the read calls. Counts are
 * in samples per plane, while the library counts bytes. Creation must come before any exchange,
 * and without rings the other calls return without doing anything.
 */
#include "playback/sound/audio_planar_ring_buffer.h"

#include <soundio/soundio.h>

#include <climits>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "media/console/engine_console.h"

// libsoundio is not built for ThreadSanitizer: its atomic offsets are invisible to it, so
// each publish (advance) is a release and each count read an acquire on the record.
#if defined(__SANITIZE_THREAD__)
#define PELMO_TSAN_RING 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PELMO_TSAN_RING 1
#endif
#endif

#ifdef PELMO_TSAN_RING
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
static void ring_acquire(void* p) { __tsan_acquire(p); }
static void ring_release(void* p) { __tsan_release(p); }
#else
// Empty in ordinary builds, where the library's own atomic offsets order the data between the two
// threads.
static void ring_acquire(void*) {}
static void ring_release(void*) {}
#endif

void audio_planar_ring_buffer_init(AudioPlanarRingBuffer* rb) { *rb = AudioPlanarRingBuffer{}; }

void audio_planar_ring_buffer_create(SoundIo* soundio, AudioPlanarRingBuffer* rb, uint32_t planes, uint32_t frequence,
                                     uint32_t nb_samples, uint32_t bytes_by_sample) {
  if (!rb) throw std::runtime_error("Unallocated ring buffer p");
  if (planes == 0) throw std::runtime_error("Invalid plane count (0)");
  if (frequence == 0) throw std::runtime_error("Invalid frequency (0)");
  if (nb_samples == 0) throw std::runtime_error("Invalid nb samples (0)");
  if (bytes_by_sample == 0) throw std::runtime_error("Invalid byte per sample (0)");
  // The library counts in int and maps the capacity twice: keep room for its page rounding.
  const uint64_t bytes = uint64_t{nb_samples} * bytes_by_sample;
  // The product is taken in 64 bits, so two large 32-bit factors can't wrap past this test. With
  // 4-byte samples the limit is 134217727 samples per plane.
  if (bytes > (uint64_t{INT_MAX} >> 2))
    throw std::runtime_error("Invalid ring buffer size (" + std::to_string(bytes) + ")");

  rb->nb_bytes_by_sample = bytes_by_sample;
  rb->nb_planes = planes;
  rb->frequence = frequence;
  rb->nb_samples = nb_samples;
  rb->nb_extra_samples = 0;
  // Zeroed, so that if a later plane fails and this throws, destroy can free the planes already
  // made and skip the null ones.
  rb->rings = new SoundIoRingBuffer*[planes]();

  uint64_t cap = bytes;
  for (uint32_t p = 0; p < planes; ++p) {
    rb->rings[p] = soundio_ring_buffer_create(soundio, static_cast<int>(bytes));
    if (!rb->rings[p]) {
      engine_printf("ERR : Fail to create ring buffer for : %u\n", static_cast<unsigned>(bytes));
      std::fflush(stdout);
      throw std::bad_alloc();
    }
    const int c = soundio_ring_buffer_capacity(rb->rings[p]);
    if (c > 0 && static_cast<uint64_t>(c) > cap) cap = static_cast<uint64_t>(c);
  }
  const uint64_t cap_samples = cap / bytes_by_sample;
  // What the library's rounding added is held back from the writer, so the ring never holds more
  // than nb_samples. For example, 1000 samples of 4 bytes ask for 4000 bytes; a capacity of 4096
  // gives 1024 samples, hence 24 extra.
  rb->nb_extra_samples = cap_samples > nb_samples ? static_cast<uint32_t>(cap_samples - nb_samples) : 0;
}

void audio_planar_ring_buffer_destroy(AudioPlanarRingBuffer* rb) {
  if (!rb || !rb->rings) return;
  for (uint32_t p = 0; p < rb->nb_planes; ++p)
    if (rb->rings[p]) soundio_ring_buffer_destroy(rb->rings[p]);
  delete[] rb->rings;
  // Makes a second destroy, or a late read or write call, return early.
  rb->rings = nullptr;
}

// Without rings, count and planes are left untouched, so the caller sets them beforehand.
void audio_planar_ring_buffer_read_ptrs(AudioPlanarRingBuffer* rb, uint32_t* count, void** planes) {
  if (!rb || !rb->rings) return;
  // -1 means no plane seen yet; a missing plane sets 0, which no later plane can raise. The result
  // is the fill of the emptiest plane, in whole samples.
  int64_t fill = -1;
  for (uint32_t p = 0; p < rb->nb_planes; ++p) {
    if (!rb->rings[p]) {
      fill = 0;
      continue;
    }
    const int f = soundio_ring_buffer_fill_count(rb->rings[p]);
    if (fill < 0 || f < fill) fill = f;
    planes[p] = soundio_ring_buffer_read_ptr(rb->rings[p]);
  }
  ring_acquire(rb);
  *count = fill < int64_t{rb->nb_bytes_by_sample} ? 0 : static_cast<uint32_t>(fill / rb->nb_bytes_by_sample);
}

// The library aborts on an advance past its count: a caller's mistake is clamped instead.
static int clamp_advance(uint64_t bytes, int avail) {
  return avail <= 0 ? 0 : static_cast<int>(bytes < static_cast<uint64_t>(avail) ? bytes : static_cast<uint64_t>(avail));
}

void audio_planar_ring_buffer_advance_read(AudioPlanarRingBuffer* rb, uint32_t samples) {
  if (!rb || !rb->rings || samples == 0) return;
  // Comes before the offsets move, because the other thread may act on a new offset at once.
  ring_release(rb);
  const uint64_t bytes = uint64_t{samples} * rb->nb_bytes_by_sample;
  for (uint32_t p = 0; p < rb->nb_planes; ++p) {
    SoundIoRingBuffer* r = rb->rings[p];
    if (r) soundio_ring_buffer_advance_read_ptr(r, clamp_advance(bytes, soundio_ring_buffer_fill_count(r)));
  }
}

void audio_planar_ring_buffer_write_ptrs(AudioPlanarRingBuffer* rb, uint32_t* count, void** planes) {
  if (!rb || !rb->rings) return;
  int64_t free_b = -1;
  for (uint32_t p = 0; p < rb->nb_planes; ++p) {
    if (!rb->rings[p]) {
      free_b = 0;
      continue;
    }
    const int f = soundio_ring_buffer_free_count(rb->rings[p]);
    if (free_b < 0 || f < free_b) free_b = f;
    planes[p] = soundio_ring_buffer_write_ptr(rb->rings[p]);
  }
  ring_acquire(rb);
  // An empty ring of 4096 bytes with 24 extra samples of 4 bytes gives 1024 - 24 = 1000.
  const uint64_t q =
      free_b < int64_t{rb->nb_bytes_by_sample} ? 0 : static_cast<uint64_t>(free_b) / rb->nb_bytes_by_sample;
  *count = q > rb->nb_extra_samples ? static_cast<uint32_t>(q - rb->nb_extra_samples) : 0;
}

void audio_planar_ring_buffer_advance_write(AudioPlanarRingBuffer* rb, uint32_t samples) {
  if (!rb || !rb->rings || samples == 0) return;
  ring_release(rb);
  const uint64_t bytes = uint64_t{samples} * rb->nb_bytes_by_sample;
  for (uint32_t p = 0; p < rb->nb_planes; ++p) {
    SoundIoRingBuffer* r = rb->rings[p];
    if (r) {
      // The same reserve as in write_ptrs, in bytes: 4096 free less 96 leaves 4000. Signed 64-bit,
      // since the free space can be smaller than the reserve.
      const int64_t offered =
          int64_t{soundio_ring_buffer_free_count(r)} - int64_t{rb->nb_extra_samples} * rb->nb_bytes_by_sample;
      soundio_ring_buffer_advance_write_ptr(r, clamp_advance(bytes, static_cast<int>(offered < 0 ? 0 : offered)));
    }
  }
}

// Planes are emptied one after another, so the other side must keep off the ring meanwhile. Sizes
// and the reserve stay as created.
void audio_planar_ring_buffer_clear(AudioPlanarRingBuffer* rb) {
  if (!rb || !rb->rings) return;
  for (uint32_t p = 0; p < rb->nb_planes; ++p)
    if (rb->rings[p]) soundio_ring_buffer_clear(rb->rings[p]);
  ring_release(rb);
}
