// WAV back-end of the audio reader handle: one track, range in seconds.
#pragma once

#include <cstdint>

#include "media/audio_demuxer/audio_demuxer.h"
#include "media/wav/wav_demuxer.h"

struct AudioDemuxerWavParams {
  const char* filepath;
  double start_sec;  // applied only when above 0
  double end_sec;    // applied only when above 0
};

struct AudioDemuxerWav {
  WavDemuxer wav;
  uint64_t next_sample;
  uint64_t end_sample;
  uint64_t block_samples;
  AudioPcmDescriptor descriptor;
};

AudioDemuxer* audio_demuxer_wav_create(const AudioDemuxerWavParams& params, uint32_t nb_sec_read);

void audio_demuxer_wav_check_frame(const AudioDemuxerWav& priv, const AudioPcmFrame& frame);
void audio_demuxer_wav_read(void* priv, AudioPcmFrame& frame, uint32_t track);
void audio_demuxer_wav_create_out_frames(void* priv, AudioPcmFrameArray& frames, uint32_t max_tracks);
