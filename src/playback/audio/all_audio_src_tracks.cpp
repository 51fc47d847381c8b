/*
 * Keeps embedded and external WAV tracks in one ordered list and answers questions about it for
 * mapping, buffering, rendering and display. Callers give positions among the visible tracks,
 * which are translated to positions in the list, because a deleted embedded track stays there
 * hidden. Null tracks are refused on the way in, so the loops dereference entries unchecked. The
 * output layout, which guess_layout() derives from the PCM tracks, decides which tracks need
 * playing, their buffering masks and the mute mask.
 */
#include "playback/audio/all_audio_src_tracks.h"

#include "playback/audio/audio_src_log.h"

const char* all_audio_src_tracks_layout_name(AudioLayout layout) {
  // Indexed by the layout's value, so the entries must keep the enum's order, with
  // AUDIO_LAYOUT_7_1 last as the bound below expects.
  static constexpr const char* kNames[] = {"Mono", "Stereo", "5.1 LRCLfeLsRs", "Dual Stereo", "7.1 LRCLfeLssRssLrsRrs"};
  if (layout > AUDIO_LAYOUT_7_1) {
    audio_src_log("ERR : Unknown audio channel layout : %u", layout);
    return "Unknown";
  }
  return kNames[layout];
}

void AllAudioSrcTracks::add_track(Track track) {
  if (track) array_tracks_.push_back(std::move(track));
}

void AllAudioSrcTracks::add_tracks(const std::vector<Track>& tracks) {
  for (const Track& t : tracks) add_track(t);
}

void AllAudioSrcTracks::insert_wav_tracks(const std::vector<Track>& tracks, int64_t index) {
  const int64_t k = index_visible_track_to_intern_num(index);
  if (k < 0) {
    add_tracks(tracks);
    return;
  }
  // An index on a leading embedded track is moved on to the first WAV track. With a hidden
  // embedded track, a visible one and two WAV tracks, index 0 gives k = 1 but at = 2, before the
  // first WAV; index 2 gives 3, between the two.
  auto at = static_cast<size_t>(std::max(k, get_index_intern_first_after_embeded()));
  if (at >= array_tracks_.size()) {
    add_tracks(tracks);
    return;
  }
  for (const Track& t : tracks) {
    if (!t) continue;
    // The iterator is rebuilt each time because an insertion may reallocate the vector; stepping
    // `at` keeps the given order.
    array_tracks_.insert(array_tracks_.begin() + static_cast<std::ptrdiff_t>(at), t);
    ++at;
  }
}

void AllAudioSrcTracks::delete_track_at_index(int64_t index) {
  const int64_t k = index_visible_track_to_intern_num(index);
  if (k < 0) {
    audio_src_log("Can't find track to delete");
    return;
  }
  const auto at = static_cast<size_t>(k);
  // An embedded track is only hidden, so show_hidden_embed_tracks() can bring it back; any other
  // leaves the list.
  if (array_tracks_[at]->is_embedded_track()) {
    array_tracks_[at]->hide_track_for_mapping();
  } else {
    array_tracks_.erase(array_tracks_.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

void AllAudioSrcTracks::show_hidden_embed_tracks() {
  for (const Track& t : array_tracks_) t->show_track_for_mapping();
}

void AllAudioSrcTracks::mute_embed_tracks() {
  for (const Track& t : array_tracks_) {
    if (t->is_embedded_track()) t->mute_track();
  }
}

void AllAudioSrcTracks::set_start_range(double start_s, double end_s) {
  for (const Track& t : array_tracks_) t->set_start_range(start_s, end_s);
}

uint64_t AllAudioSrcTracks::get_number_supported_audio_tracks() const {
  uint64_t n = 0;
  for (const Track& t : array_tracks_) n += t->is_pcm() ? 1 : 0;
  return n;
}

uint64_t AllAudioSrcTracks::get_number_unsupported_audio_tracks() const {
  return array_tracks_.size() - get_number_supported_audio_tracks();
}

bool AllAudioSrcTracks::have_audio_track_assign_for_layout() const {
  for (const Track& t : array_tracks_) {
    if (t->need_be_play_for_layout(out_layout_)) return true;
  }
  return false;
}

std::vector<uint64_t> AllAudioSrcTracks::get_mapping_mask_channels_for_src_buffering() const {
  std::vector<uint64_t> masks;
  for (const Track& t : array_tracks_) {
    if (!t->need_be_play_for_layout(out_layout_)) continue;
    // One mask per source channel, in list order: a played stereo track followed by a mono one
    // gives three entries, the last for the mono channel.
    for (uint32_t c = 0; c < t->channels(); ++c) masks.push_back(t->get_enabled_user_channel_mask(c));
  }
  return masks;
}

uint64_t AllAudioSrcTracks::get_out_layout_mute_mask() const {
  // Starts with all bits set, so an output stays muted only when every visible PCM track mutes it:
  // 0b1100 and 0b0110 leave 0b0100. Without such tracks all bits stay set.
  uint64_t m = ~uint64_t{0};
  for (const Track& t : array_tracks_) {
    if (t->is_pcm() && !t->is_embeded_hidden()) m &= t->get_out_mute_mask_for_layout(out_layout_);
  }
  return m;
}

std::vector<std::string> AllAudioSrcTracks::get_embed_audio_info_for_ui() const {
  std::vector<const AudioSrcTrack*> embedded;
  for (const Track& t : array_tracks_) {
    if (t->is_embedded_track()) embedded.push_back(t.get());
  }
  if (embedded.empty()) return {};
  if (embedded.size() == 1) return {"1 track : " + embedded[0]->get_description_for_ui()};
  const PlayerAudioSrcTrack* first = embedded[0]->pl_audio_src_track();
  bool all_equal = true;
  for (const AudioSrcTrack* t : embedded) {
    const PlayerAudioSrcTrack* r = t->pl_audio_src_track();
    // A track without its source record counts as different, so the single summary line needs all
    // formats known and equal.
    if (!first || !r || r->channels != first->channels || r->frequence != first->frequence ||
        r->is_pcm != first->is_pcm || r->descriptor != first->descriptor) {
      all_equal = false;
      break;
    }
  }
  if (all_equal) {
    return {std::to_string(embedded.size()) + " tracks : " + embedded[0]->get_description_for_ui()};
  }
  std::vector<std::string> lines;
  for (const AudioSrcTrack* t : embedded) lines.push_back(t->get_description_for_ui());
  return lines;
}

uint64_t AllAudioSrcTracks::get_nb_all_tracks_channels() const {
  uint64_t n = 0;
  for (const Track& t : array_tracks_) {
    if (t->is_use_for_render()) n += t->channels();
  }
  return n;
}

uint64_t AllAudioSrcTracks::get_nb_ext_wav_files() const {
  uint64_t n = 0;
  for (const Track& t : array_tracks_) n += t->is_external_wav_track() ? 1 : 0;
  return n;
}

std::vector<AllAudioSrcTracks::Track> AllAudioSrcTracks::get_mov_pcm_tracks_for_render() const {
  std::vector<Track> out;
  for (const Track& t : array_tracks_) {
    if (t->is_embedded_track() && t->is_use_for_render()) out.push_back(t);
  }
  return out;
}

std::vector<AllAudioSrcTracks::Track> AllAudioSrcTracks::get_wav_tracks_for_render() const {
  std::vector<Track> out;
  for (const Track& t : array_tracks_) {
    if (t->is_external_wav_track() && t->is_use_for_render()) out.push_back(t);
  }
  return out;
}

int64_t AllAudioSrcTracks::index_visible_track_to_intern_num(int64_t index) const {
  if (index < 0) return -1;
  int64_t visible = 0;
  for (size_t i = 0; i < array_tracks_.size(); ++i) {
    // Hidden tracks take no number: with the first of three hidden, index 0 gives 1 and index 2
    // gives -1.
    if (array_tracks_[i]->is_embeded_hidden()) continue;
    if (visible == index) return static_cast<int64_t>(i);
    ++visible;
  }
  return -1;
}

int64_t AllAudioSrcTracks::get_index_intern_first_after_embeded() const {
  for (size_t i = 0; i < array_tracks_.size(); ++i) {
    if (array_tracks_[i]->is_external_wav_track()) return static_cast<int64_t>(i);
  }
  return static_cast<int64_t>(array_tracks_.size());
}

void AllAudioSrcTracks::guess_layout() {
  std::vector<AudioSrcTrack*> pcm;
  uint64_t channels = 0, embedded = 0, mask = 0;
  bool all_mono = true;
  for (const Track& t : array_tracks_) {
    if (!t->is_pcm()) continue;
    pcm.push_back(t.get());
    channels += t->channels();
    embedded += t->is_embedded_track() ? 1 : 0;
    mask |= t->get_enabled_user_channels();
    all_mono = all_mono && t->is_src_channels_mono();
  }
  // The empty case comes first because all_mono is still true then and would select Mono. The
  // masks go from the highest bits down, as a wide layout may use the lower ones too: 0x3F meets
  // both 0x30 and 0x0C, and comes out as 5.1.
  if (pcm.empty()) {
    out_layout_ = AUDIO_LAYOUT_STEREO;
  } else if (mask & 0xC0) {
    out_layout_ = AUDIO_LAYOUT_7_1;
  } else if (mask & 0x30) {
    out_layout_ = AUDIO_LAYOUT_5_1;
  } else if (mask & 0x0C) {
    out_layout_ = AUDIO_LAYOUT_DUAL_STEREO;
  } else if (all_mono) {
    out_layout_ = AUDIO_LAYOUT_MONO;
  } else {
    // No PCM track has bits 2 to 7 enabled here, so two stereo tracks would both land on the first
    // pair.
    out_layout_ = AUDIO_LAYOUT_STEREO;
    // Two embedded stereo tracks: the second one feeds the second pair of Dual Stereo.
    if (pcm.size() == 2 && channels == 4 && embedded == 2 && pcm[1]->channels() == 2) {
      pcm[1]->set_stereo_to_second_stereo();
      out_layout_ = AUDIO_LAYOUT_DUAL_STEREO;
    }
  }
}

std::string AllAudioSrcTracks::description() const {
  std::string text = std::string("AllAudioSrcTracks : Layout Cible : ") +
                     all_audio_src_tracks_layout_name(out_layout_) + "\nTracks :\n(";
  for (size_t i = 0; i < array_tracks_.size(); ++i) {
    text += (i ? ",\n    " : "\n    ") + array_tracks_[i]->description();
  }
  text += array_tracks_.empty() ? ")" : "\n)";
  return text;
}
