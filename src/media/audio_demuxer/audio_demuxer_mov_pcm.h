// Movie back-end of the audio reader handle: every PCM sound track of a .mov, read through
// the handle's own movie reader, range in movie frames.
#pragma once

#include <cstdint>

#include "media/audio_demuxer/audio_demuxer.h"
#include "media/mov/mov_demuxer.h"

struct AudioDemuxerMovPcmParams {
  const char* filepath;
  uint8_t use_file_fps;  // take the range's rate from the movie's video track
  PelRational fps;       // rate of the range when use_file_fps is clear
  uint32_t in_frame;     // first frame of the range; 0 = from the start
  int32_t out_frame;     // last frame of the range, included; -1 = to the end
};

struct AudioDemuxerMovPcm {
  Mov_Demuxer mov_demuxer;  // owned: its own file handle and read lock
  AudioDemuxerTrackState* tracks;
  uint32_t nb_tracks;
};

AudioDemuxer* audio_demuxer_mov_pcm_create(const AudioDemuxerMovPcmParams& params, uint32_t nb_sec_read);

void audio_demuxer_mov_pcm_check_frame(const AudioDemuxerMovPcm& priv, const AudioPcmFrame& frame, uint32_t track);
void audio_demuxer_mov_pcm_read(void* priv, AudioPcmFrame& frame, uint32_t track);
void audio_demuxer_mov_pcm_create_out_frames(void* priv, AudioPcmFrameArray& frames, uint32_t max_tracks);

// Sample format of a movie sound track from its codec, bits and PCM flags; 11 when no
// kernel reads it.
AudioPcmDescriptor mov_pcm_get_descriptor(const MovAudioTrackData& track);
