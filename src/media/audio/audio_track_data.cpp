/*
 * Sets the sample layout of track records and manages the single buffer and plane table that hold
 * a track's samples. The expected order is init, descriptor, then alloc, because the sizes are
 * computed from the descriptor fields; realloc then changes the sample count, and free releases
 * the memory. Sizes pass through audio_checked_buffer_size, which throws on zero or on more than
 * 32 bits.
 */
#include "media/audio/audio_track_data.h"

#include <stdexcept>
#include <string>

#include "media/audio/audio_alloc.h"

namespace {

// Shared checks of the descriptor setters; returns the bytes of one second of one channel.
uint32_t check_descriptor(AudioPcmDescriptor id, uint32_t channels, uint32_t frequence) {
  if (id > AUDIO_PCM_LAST) throw std::runtime_error("Unknown audio descriptor");
  if (channels == 0) throw std::runtime_error("Invalid channel count (0)");
  if (frequence == 0) throw std::runtime_error("Invalid frequency (0)");
  const uint64_t by_sec = uint64_t{frequence} * audio_pcm_descriptor_bytes_per_sample(id);
  if (by_sec > UINT32_MAX) throw std::runtime_error("Invalid frequency (" + std::to_string(frequence) + ")");
  return static_cast<uint32_t>(by_sec);
}

// One template serves both record types, which share these field names. The checks run first, so a
// refused descriptor leaves the record unchanged.
template <typename D>
void set_descriptor(D& d, AudioPcmDescriptor id, uint32_t channels, uint32_t frequence, uint8_t is_planar) {
  const uint32_t by_sec = check_descriptor(id, channels, frequence);
  d.descriptor = id;
  d.is_planar = is_planar;
  d.channels = channels;
  d.frequence = frequence;
  d.nb_bytes_by_sample = audio_pcm_descriptor_bytes_per_sample(id);
  d.nb_bytes_by_sec = by_sec;
}

void point_planes(AudioTrackData& data, uint64_t n) {
  // For planar 16-bit samples and n = 48000, plane 1 starts 96000 bytes into the buffer.
  const uint64_t plane_bytes = uint64_t{data.nb_bytes_by_sample} * n;
  for (uint32_t i = 0; i < data.nb_planes; ++i) data.planes[i] = data.buffer + i * plane_bytes;
}

}  // namespace

void audio_track_descriptor_set(AudioTrackDescriptor& desc, AudioPcmDescriptor id, uint32_t channels,
                                uint32_t frequence, uint8_t is_planar) {
  set_descriptor(desc, id, channels, frequence, is_planar);
}

void audio_track_data_set_descriptor(AudioTrackData& data, AudioPcmDescriptor id, uint32_t channels, uint32_t frequence,
                                     uint8_t is_planar) {
  set_descriptor(data, id, channels, frequence, is_planar);
}

void audio_track_data_init(AudioTrackData& data) {
  data = AudioTrackData{};
  data.descriptor = AUDIO_PCM_S16_LE;
}

void audio_track_data_alloc(AudioTrackData& data, uint64_t n) {
  // A record whose descriptor was never set after init has 0 bytes per sample and is refused here.
  const uint32_t total = audio_checked_buffer_size(data.nb_bytes_by_sample, data.channels, n);
  const uint32_t nb_planes = data.is_planar ? data.channels : 1;
  uint8_t** planes = new uint8_t*[nb_planes];
  uint8_t* buffer;
  try {
    buffer = audio_buffer_alloc(total);
  } catch (...) {
    delete[] planes;
    throw;
  }
  // The record changes only after both allocations succeeded. Memory it already held is not
  // released.
  data.buffer = buffer;
  data.buffer_size = total;
  data.samples_count = static_cast<uint32_t>(n);
  data.planes = planes;
  data.nb_planes = nb_planes;
  point_planes(data, n);
}

void audio_track_data_realloc(AudioTrackData& data, uint64_t n) {
  const uint32_t needed = audio_checked_buffer_size(data.nb_bytes_by_sample, data.channels, n);
  // A request that fits keeps the buffer and the planes where they are. After going from 48000 to
  // 24000 planar 16-bit samples, plane 1 still starts at byte 96000, so reach samples through the
  // planes.
  if (needed <= data.buffer_size) {
    data.samples_count = static_cast<uint32_t>(n);
    return;
  }
  // The old samples are not carried over when the buffer grows.
  audio_buffer_free(data.buffer);
  data.buffer = nullptr;
  data.buffer_size = 0;
  data.samples_count = 0;
  // No plane may keep pointing into the released buffer if the new one cannot be had.
  for (uint32_t i = 0; i < data.nb_planes; ++i) data.planes[i] = nullptr;
  data.buffer = audio_buffer_alloc(needed);
  data.buffer_size = needed;
  data.samples_count = static_cast<uint32_t>(n);
  // The plane table keeps its size from audio_track_data_alloc; only its pointers are renewed.
  point_planes(data, n);
}

// The descriptor fields stay, so audio_track_data_alloc can follow without setting them again.
void audio_track_data_free(AudioTrackData& data) {
  audio_buffer_free(data.buffer);
  data.buffer = nullptr;
  delete[] data.planes;
  data.planes = nullptr;
}
