// The ordered set of sound sources of the open movie (embedded tracks first, then external
// WAV files) with the output layout every source channel is mapped onto. Used on the main
// thread only; it takes no lock (the tracks guard their own state).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "playback/audio/audio_src_track.h"

class AllAudioSrcTracks {
 public:
  using Track = std::shared_ptr<AudioSrcTrack>;

  AllAudioSrcTracks() = default;

  AudioLayout get_out_layout() const { return out_layout_; }
  void set_out_layout(AudioLayout layout) { out_layout_ = layout; }
  const std::vector<Track>& array_tracks() const { return array_tracks_; }

  void add_track(Track track);
  void add_tracks(const std::vector<Track>& tracks);
  // Inserts at visible position `index` but never before an embedded track; -1 or a
  // position past the last visible track appends.
  void insert_wav_tracks(const std::vector<Track>& tracks, int64_t index);
  void delete_all_tracks() { array_tracks_.clear(); }
  // An embedded track is hidden, an external one removed.
  void delete_track_at_index(int64_t index);
  void show_hidden_embed_tracks();
  void mute_embed_tracks();
  void set_start_range(double start_s, double end_s);

  uint64_t get_number_supported_audio_tracks() const;
  uint64_t get_number_unsupported_audio_tracks() const;
  bool have_audio_track_assign_for_layout() const;
  // User masks of the channels of every track to play in the output layout, one after
  // another in track order.
  std::vector<uint64_t> get_mapping_mask_channels_for_src_buffering() const;
  // Set bit k: output channel k of the layout has no source.
  uint64_t get_out_layout_mute_mask() const;
  std::vector<std::string> get_embed_audio_info_for_ui() const;
  uint64_t get_nb_all_tracks_channels() const;
  uint64_t get_nb_ext_wav_files() const;
  std::vector<Track> get_mov_pcm_tracks_for_render() const;
  std::vector<Track> get_wav_tracks_for_render() const;
  // Internal index of a visible position; -1 when there is none.
  int64_t index_visible_track_to_intern_num(int64_t index) const;
  int64_t get_index_intern_first_after_embeded() const;
  void guess_layout();
  std::string description() const;

 private:
  AudioLayout out_layout_ = AUDIO_LAYOUT_STEREO;
  std::vector<Track> array_tracks_;
};

// "Mono", "Stereo", "5.1 LRCLfeLsRs", "Dual Stereo", "7.1 LRCLfeLssRssLrsRrs"; above 7.1
// logs "ERR : Unknown audio channel layout : %u" and answers "Unknown".
const char* all_audio_src_tracks_layout_name(AudioLayout layout);
