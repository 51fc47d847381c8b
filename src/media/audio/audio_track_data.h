// Description of a PCM stream and a growable sample buffer of that stream, used by the
// playback chain (sound source tracks and the mixing buffer).
#pragma once

#include <cstdint>

#include "media/audio/audio_pcm_descriptor.h"

struct AudioTrackDescriptor {
  AudioPcmDescriptor descriptor;
  uint8_t is_planar;  // each channel in its own plane
  uint32_t channels;
  uint32_t frequence;           // Hz
  uint32_t nb_bytes_by_sample;  // one sample of one channel
  uint32_t nb_bytes_by_sec;     // one second of ONE channel
};

struct AudioTrackData {
  AudioPcmDescriptor descriptor;
  uint8_t is_planar;
  uint32_t channels;
  uint32_t frequence;
  uint32_t nb_bytes_by_sample;
  uint32_t nb_bytes_by_sec;

  uint8_t* buffer;         // owned
  uint32_t buffer_size;    // bytes
  uint32_t samples_count;  // samples per channel
  uint8_t** planes;        // owned table of pointers into buffer
  uint32_t nb_planes;      // channels when planar, 1 when interleaved
};

// Checks id ("Unknown audio descriptor"), channels ("Invalid channel count (0)") and
// frequence ("Invalid frequency (0)"), then fills the six descriptor fields. A rate whose
// second of samples does not fit 32 bits throws "Invalid frequency (<rate>)".
void audio_track_descriptor_set(AudioTrackDescriptor& desc, AudioPcmDescriptor id, uint32_t channels,
                                uint32_t frequence, uint8_t is_planar);
void audio_track_data_set_descriptor(AudioTrackData& data, AudioPcmDescriptor id, uint32_t channels, uint32_t frequence,
                                     uint8_t is_planar);

// S16 LE, every other field zero or null.
void audio_track_data_init(AudioTrackData& data);

// Allocates room for n samples per channel (an earlier buffer is not released). Sizes are
// computed in 64 bits: 0 throws "Invalid audio data alloc size (0)", more than 32 bits
// throws "Invalid audio data alloc size (<bytes>)".
void audio_track_data_alloc(AudioTrackData& data, uint64_t n);

// Makes the track hold n samples per channel: keeps the buffer when it is large enough,
// otherwise replaces it and re-spaces the existing plane entries for n samples.
void audio_track_data_realloc(AudioTrackData& data, uint64_t n);

// Releases buffer and planes; the other fields keep their values.
void audio_track_data_free(AudioTrackData& data);
