// The open file's sound as the user mapped it, block after block, for the loudness analysis:
// the movie's PCM tracks and the external WAV files, restricted to the movie's in/out range,
// converted to planar float at one rate and mixed into the channels of one layout.
#pragma once

#include <cstdint>

#include "media/audio/audio_pcm_frame.h"
#include "media/audio_demuxer/audio_demuxer.h"
#include "media/mov/mov_demuxer.h"
#include "processing/audio/audio_filter.h"
#include "processing/audio/audio_monitor.h"

// One mapped source channel.
struct PlayerAudioReaderTrackChannelInfo {
  uint32_t src_index;    // 0 the movie, n >= 1 the n-th WAV file
  uint32_t track_index;  // sound track of the movie; 0 for a WAV file
  uint32_t channel_index;
  uint64_t channel_mask;  // bit k: feeds channel k of the layout
};

struct PlayerAudioReaderParams {
  AudioLayout layout;
  char* mov_filepath;    // owned; null when unset
  char** wav_filepaths;  // owned table of owned paths
  uint32_t nb_wav_files;
  uint32_t nb_wav_files_alloc;
  PlayerAudioReaderTrackChannelInfo* track_channel_infos;  // owned
  uint32_t nb_track_channel_infos;
  uint32_t nb_track_channel_infos_alloc;
  uint32_t duration_f;  // movie duration in frames
  PelRational fps;
  int32_t in_point;   // first frame of the range, -1 when unset
  int32_t out_point;  // last frame of the range (included), -1 when unset
  uint32_t out_frequence;
};

struct PlayerAudioReaderSource {
  AudioDemuxer* demuxer;  // owned
  uint32_t src_index;
  uint32_t nb_frames;          // one per movie track read, 1 for a WAV file
  AudioFilterPool converters;  // one convert filter per frame
  AudioPcmFrameArray frames;
};

struct PlayerAudioReader {
  AudioLayout layout;
  PlayerAudioReaderSource* sources;  // owned
  uint32_t nb_sources;
  uint32_t nb_sources_alloc;
  PlayerAudioReaderTrackChannelInfo* track_channel_infos;  // owned copy
  uint32_t nb_track_channel_infos;
  uint64_t nb_samples_total;
  uint64_t nb_samples_done;
  uint32_t nb_sec_chunk;
  uint32_t out_frequence;
  AudioFilter* mapping_filter;  // owned
  uint32_t duration_f;
  PelRational fps;
  int32_t in_point;
  int32_t out_point;
  double in_sec;
  double out_sec;
};

// Empty params with room for the given numbers of WAV paths and channel infos.
void player_audio_reader_params_init(PlayerAudioReaderParams& params, uint32_t nb_wav_files_alloc,
                                     uint32_t nb_track_channel_infos_alloc);
void player_audio_reader_params_free(PlayerAudioReaderParams& params);

void player_audio_reader_params_set_mov_file(PlayerAudioReaderParams& params, const char* path);
void player_audio_reader_params_add_mov_track(PlayerAudioReaderParams& params, uint32_t track,
                                              uint32_t channel, uint64_t mask);
void player_audio_reader_params_add_wav_file(PlayerAudioReaderParams& params, const char* path);
void player_audio_reader_params_add_wav_track(PlayerAudioReaderParams& params, uint32_t channel,
                                              uint64_t mask);
// An allocated copy (released with delete[]); null for null, and null after a message when
// memory is short. The player layout uses it too.
char* str_clone(const char* text);

// Opens every source and builds the filters, on a reader that holds nothing (new or released).
// Whatever it opened before an error stays in the reader for player_audio_reader_free.
void player_audio_reader_init(PlayerAudioReader& reader, const PlayerAudioReaderParams& params,
                              uint32_t nb_sec);
void player_audio_reader_init_out_frame(AudioPcmFrame& frame, const PlayerAudioReader& reader);
// Samples delivered in this block; 0 once the range is done. The sources (the movie, each WAV
// file) are read and converted side by side on the pool's threads, each by one thread.
uint64_t player_audio_reader_process(PlayerAudioReader& reader, AudioPcmFrame& out);
void player_audio_reader_add_track_converters(PlayerAudioReaderSource& source,
                                              const PlayerAudioReader& reader);
// Releases the sources, the info copy and the mapping filter, also after a failed init.
void player_audio_reader_free(PlayerAudioReader& reader);
