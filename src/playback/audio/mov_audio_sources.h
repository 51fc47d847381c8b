// The sound tracks of an open movie as sound sources: one AudioSrcTrack per track, in track
// order, with a default channel mapping from the track's channel labels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/mov/mov_demuxer.h"
#include "playback/audio/audio_src_track.h"
#include "playback/file/file_to_play.h"

// True when some sound track of the movie can be read.
bool have_supported_audio_tracks(const Mov_Demuxer& demuxer);

// One source per sound track (index i is the movie's track i); never fails. The PCM sources
// read through `demuxer` and share its ownership, so the reader (file, read lock, chunk
// tables) lives until its last source is gone, even after the open file was replaced.
std::vector<std::shared_ptr<AudioSrcTrack>> get_array_mov_audio_tracks(const std::shared_ptr<Mov_Demuxer>& demuxer,
                                                                       const std::string& filepath);

// The same for the open file. Each PCM source holds a share of `file`, whose reader it reads
// through: replacing the open file leaves the sources able to read until they go too.
bool have_supported_audio_tracks(FileToPlay& file);
std::vector<std::shared_ptr<AudioSrcTrack>> get_array_mov_audio_tracks(const std::shared_ptr<FileToPlay>& file);

// Default output-channel mask of channel j of a track of `channels` channels; `labels`
// holds the track's channel labels or is null.
uint64_t mov_audio_default_channel_mask(const uint32_t* labels, uint32_t channels, uint32_t j);
