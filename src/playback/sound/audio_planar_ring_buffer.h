// Planar audio from one producer thread to one consumer thread without locks: one
// libsoundio ring per plane (mirrored memory, so a plane's region is contiguous for the
// whole fill or free count), all planes advanced together.
#pragma once

#include <cstdint>

struct SoundIo;
struct SoundIoRingBuffer;

struct AudioPlanarRingBuffer {
  uint32_t nb_bytes_by_sample;
  uint32_t nb_planes;
  uint32_t frequence;         // for information
  uint32_t nb_samples;        // capacity offered to the producer, per plane
  uint32_t nb_extra_samples;  // page rounding of the library's capacity, never offered
  SoundIoRingBuffer** rings;  // owned, nb_planes entries
};

void audio_planar_ring_buffer_init(AudioPlanarRingBuffer* rb);
// Checks "Unallocated ring buffer p", "Invalid plane count (0)", "Invalid frequency (0)",
// "Invalid nb samples (0)", "Invalid byte per sample (0)" in that order; a plane of more
// bytes than the library can map throws "Invalid ring buffer size (<bytes>)". A plane the
// library cannot create prints "ERR : Fail to create ring buffer for : <bytes>" and throws
// std::bad_alloc (planes made so far stay for destroy). Owners destroy an earlier create first.
void audio_planar_ring_buffer_create(SoundIo* soundio, AudioPlanarRingBuffer* rb, uint32_t planes, uint32_t frequence,
                                     uint32_t nb_samples, uint32_t bytes_by_sample);
void audio_planar_ring_buffer_destroy(AudioPlanarRingBuffer* rb);

// Readable samples and the read pointer of each plane. Without planes *count is untouched.
void audio_planar_ring_buffer_read_ptrs(AudioPlanarRingBuffer* rb, uint32_t* count, void** planes);
void audio_planar_ring_buffer_advance_read(AudioPlanarRingBuffer* rb, uint32_t samples);
// Writable samples (never more than nb_samples in the ring) and each plane's write pointer.
void audio_planar_ring_buffer_write_ptrs(AudioPlanarRingBuffer* rb, uint32_t* count, void** planes);
void audio_planar_ring_buffer_advance_write(AudioPlanarRingBuffer* rb, uint32_t samples);
// Only while neither side runs.
void audio_planar_ring_buffer_clear(AudioPlanarRingBuffer* rb);
