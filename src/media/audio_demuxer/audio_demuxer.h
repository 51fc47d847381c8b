// One handle over the sound sources the analyses read: the PCM tracks of a movie and WAV or
// RF64 files. A source is read forwards in blocks of whole seconds of raw interleaved PCM
// in its own format, restricted to a range given at creation.
#pragma once

#include <cstdint>
#include <utility>

#include "media/audio/audio_pcm_frame.h"
#include "media/node/node_builder.h"

enum : int32_t {
  AUDIO_DEMUXER_KIND_WAV = 0,
  AUDIO_DEMUXER_KIND_MOV_PCM = 1,
};

struct AudioDemuxer {
  int32_t kind;
  void* priv_data;       // the back-end's record, released by destroy_func
  uint32_t nb_sec_read;  // block length in seconds, at least 1
  void (*read_func)(void* priv, AudioPcmFrame& frame, uint32_t track);
  void (*destroy_func)(void* priv);
  void (*create_out_frames_func)(void* priv, AudioPcmFrameArray& frames, uint32_t max_tracks);
};

// Read position and range of one source track, in sample frames.
struct AudioDemuxerTrackState {
  uint64_t next_sample;
  uint64_t end_sample;     // one past the last frame of the range
  uint64_t block_samples;  // rate x nb_sec_read
  AudioPcmDescriptor descriptor;
  uint32_t frequence;
  uint32_t channels;
  uint8_t is_planar;  // always 0
};

// A handle with no back-end yet; 0 seconds gives blocks of 1 second.
AudioDemuxer* audio_demuxer_alloc(uint32_t nb_sec_read, int32_t kind);

// Reads the next block of `track` into `frame`: nb_samples is what was read, the rest of
// the frame is silence; past the range the block is empty and every channel state is 2.
void audio_demuxer_read(AudioDemuxer* demuxer, AudioPcmFrame& frame, uint32_t track);

// Creates the output frames (at most `max_tracks`) into `frames`; nothing for a null handle.
void audio_demuxer_create_out_frames(AudioPcmFrameArray& frames, AudioDemuxer* demuxer, uint32_t max_tracks);

// Releases the back-end and the handle; nothing for a null handle.
void audio_demuxer_free(AudioDemuxer* demuxer);

template <>
struct NodeTraits<AudioDemuxer> {
  static AudioDemuxer* alloc(uint32_t nb_sec_read, int32_t kind) { return audio_demuxer_alloc(nb_sec_read, kind); }
  static void free(AudioDemuxer* d) { audio_demuxer_free(d); }
  static void set_routines(AudioDemuxer& d, void (*read)(void*, AudioPcmFrame&, uint32_t),
                           void (*create_out_frames)(void*, AudioPcmFrameArray&, uint32_t)) {
    d.read_func = read;
    d.create_out_frames_func = create_out_frames;
  }
  template <class Builder>
  static void attach(AudioDemuxer& d, void* priv) {
    d.priv_data = priv;
    d.destroy_func = &Builder::free_record;
  }
  static void* detach(AudioDemuxer& d) { return std::exchange(d.priv_data, nullptr); }
};

// Builds a back-end of kind Priv (see node_builder.h); `Release` frees what the record holds.
template <class Priv, void (*Release)(Priv&)>
using AudioDemuxerBuilder = NodeBuilder<AudioDemuxer, Priv, Release>;
