// One block of samples passed between the audio readers, filters and analysers, and a
// counted array of such blocks.
#pragma once

#include <cstdint>

#include "media/audio/audio_pcm_descriptor.h"

// Channel states.
enum : int32_t {
  AUDIO_CHANNEL_STATE_DATA = 0,     // the channel carries the samples of this block
  AUDIO_CHANNEL_STATE_NO_DATA = 2,  // an empty block, or an output channel with no source
};

constexpr uint32_t AUDIO_PCM_FRAME_MAX_CHANNELS = 64;

struct AudioPcmFrame {
  AudioPcmDescriptor descriptor;
  uint8_t is_planar;  // always set for one channel
  uint32_t channels;  // 1 to 64
  uint32_t frequence;
  uint32_t nb_bytes_by_sample;
  uint32_t nb_bytes_by_sec;  // one second of ONE channel

  uint8_t* buffer;            // owned; null in a reference frame
  uint32_t buffer_size;       // bytes; 0 in a reference frame
  uint32_t nb_samples_alloc;  // capacity per channel, whole seconds of frequence
  uint64_t plane_stride;      // bytes between two planes of a planar frame
  uint8_t** planes;           // owned table; one entry (buffer) when interleaved
  uint32_t nb_planes;
  uint64_t* channel_masks;  // owned, one per channel
  int32_t* channel_states;  // owned, one per channel
  uint32_t nb_samples;      // valid samples per channel
};

struct AudioPcmFrameArray {
  AudioPcmFrame** frames;  // owned table of owned frames
  uint32_t count;
};

// S16 LE, interleaved, every count zero and every pointer null.
void audio_pcm_frame_init(AudioPcmFrame& frame);
// A new initialised record, released with audio_pcm_frame_free_data then delete.
AudioPcmFrame* audio_pcm_frame_new();

// Allocates room for n samples per channel, rounded up to whole seconds of frequence. The
// planes of a planar frame are spaced by that capacity. Not to be repeated on a frame that
// holds buffers.
void audio_pcm_frame_alloc_data(AudioPcmFrame& frame, AudioPcmDescriptor id, uint32_t channels, uint32_t frequence,
                                uint8_t is_planar, uint64_t n);

// Releases the buffer and tables that are present; the record itself stays.
void audio_pcm_frame_free_data(AudioPcmFrame& frame);

void audio_pcm_frame_reset_channel_states(AudioPcmFrame& frame);

// Silence after the valid samples, up to the next whole second / up to the capacity.
// Neither throws nor changes nb_samples; filling an empty frame marks every channel 2.
void audio_pcm_frame_pad_silence_to_second(AudioPcmFrame& frame);
void audio_pcm_frame_fill_silence_to_end(AudioPcmFrame& frame);

// Copies the samples, masks and states of src into dst (same layout required), then fills
// dst with silence to its end.
void audio_pcm_frame_copy(AudioPcmFrame& dst, const AudioPcmFrame& src);

// Points dst into the planes of src without copying samples.
void audio_pcm_frame_ref(AudioPcmFrame& dst, const AudioPcmFrame& src);

// Drops the first k samples of a reference frame.
void audio_pcm_frame_skip_start_samples(AudioPcmFrame& frame, uint32_t k);

void audio_pcm_frame_array_init(AudioPcmFrameArray& array);
// n new initialised frames; an earlier table is not released.
void audio_pcm_frame_array_alloc(AudioPcmFrameArray& array, uint32_t n);
void audio_pcm_frame_array_free(AudioPcmFrameArray* array);
