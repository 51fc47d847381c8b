// PCM sample format ids shared by every audio record, reader and filter.
#pragma once

#include <cstdint>

using AudioPcmDescriptor = uint32_t;

enum : AudioPcmDescriptor {
  AUDIO_PCM_U8 = 0,
  AUDIO_PCM_S16_LE = 1,
  AUDIO_PCM_S16_BE = 2,
  AUDIO_PCM_S24_LE = 3,
  AUDIO_PCM_S24_BE = 4,
  AUDIO_PCM_S32_LE = 5,
  AUDIO_PCM_S32_BE = 6,
  AUDIO_PCM_F32_LE = 7,
  AUDIO_PCM_F32_BE = 8,
  AUDIO_PCM_F64_LE = 9,
  AUDIO_PCM_F64_BE = 10,
  AUDIO_PCM_UNSUPPORTED = 11,  // what the format mappers answer for a stream no kernel reads
};

constexpr AudioPcmDescriptor AUDIO_PCM_LAST = AUDIO_PCM_F64_BE;

// Display name; "Unknown" above 10.
const char* audio_pcm_descriptor_name(AudioPcmDescriptor id);

// Bytes of one sample of one channel (24-bit samples are packed in 3); 0 above 10.
uint32_t audio_pcm_descriptor_bytes_per_sample(AudioPcmDescriptor id);

// Byte that silence is made of: 0x80 for unsigned 8-bit, 0 otherwise.
inline uint8_t audio_pcm_descriptor_silence_byte(AudioPcmDescriptor id) { return id == AUDIO_PCM_U8 ? 0x80 : 0x00; }
