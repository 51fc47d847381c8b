#include "playback/audio/mov_audio_sources.h"

#include <new>

#include "media/audio_demuxer/audio_demuxer_mov_pcm.h"
#include "playback/audio/audio_src_log.h"

bool have_supported_audio_tracks(const Mov_Demuxer& demuxer) {
  for (uint32_t i = 0; demuxer.audio_tracks && i < demuxer.nb_audio_tracks; ++i) {
    const MovAudioTrackData& t = demuxer.audio_tracks[i];
    if (t.is_demuxable && !(t.track_flags & MOV_AUDIO_TRACK_DISABLED)) return true;
  }
  return false;
}

uint64_t mov_audio_default_channel_mask(const uint32_t* labels, uint32_t channels, uint32_t j) {
  if (!labels) {
    if (channels == 1) return 0x3;
    return j < 6 ? uint64_t{1} << j : 0;
  }
  const uint32_t k = labels[j];
  if (k == 42) return 0x3;  // mono
  if (k >= 1 && k <= 6) return uint64_t{1} << (k - 1);
  if (k == 33) return 0x40;
  if (k == 34) return 0x80;
  return j < 8 ? uint64_t{1} << j : 0;
}

namespace {

// Descriptor of a track the sound chain can read, else AUDIO_PCM_UNSUPPORTED with the
// reason logged for a PCM codec whose flags name no format we read.
AudioPcmDescriptor track_descriptor(const MovAudioTrackData& t) {
  const AudioPcmDescriptor d = mov_pcm_get_descriptor(t);
  if (d != AUDIO_PCM_UNSUPPORTED || !t.is_demuxable) return d;
  switch (t.bits_per_sample) {
    case 8:
    case 16:
    case 24:
    case 32:
    case 64:
      audio_src_log("%u bits PCM audio unsupported mode", t.bits_per_sample);
      break;
    default:
      break;  // the descriptor mapping printed "Audio track PCM codec unsupported"
  }
  return d;
}

}  // namespace

std::vector<std::shared_ptr<AudioSrcTrack>> get_array_mov_audio_tracks(const std::shared_ptr<Mov_Demuxer>& demuxer,
                                                                       const std::string& filepath) {
  std::vector<std::shared_ptr<AudioSrcTrack>> tracks;
  if (!demuxer || !demuxer->audio_tracks) return tracks;
  for (uint32_t i = 0; i < demuxer->nb_audio_tracks; ++i) {
    const MovAudioTrackData& t = demuxer->audio_tracks[i];
    // A track the movie disables is not played; the information panel names it.
    if (t.track_flags & MOV_AUDIO_TRACK_DISABLED) continue;
    std::vector<uint64_t> masks;
    try {
      masks.resize(t.channels);
    } catch (const std::bad_alloc&) {
      audio_src_log("Mapping Memory Error");
      masks.clear();  // the source reports the failure in its error
    }
    for (uint32_t j = 0; j < masks.size(); ++j)
      masks[j] = mov_audio_default_channel_mask(t.channel_labels, t.channels, j);
    const uint64_t* mapping = masks.empty() ? nullptr : masks.data();

    AudioPcmDescriptor desc = track_descriptor(t);
    if (desc != AUDIO_PCM_UNSUPPORTED && t.nb_samples == 0) {
      audio_src_log("No samples in track");
      desc = AUDIO_PCM_UNSUPPORTED;
    }
    std::shared_ptr<AudioSrcTrack> src;
    if (desc != AUDIO_PCM_UNSUPPORTED && mapping) {
      src = AudioSrcTrack::init_mov_pcm(filepath, i, t.channels, t.frequency, desc, mapping, t.nb_samples);
      if (!src->error()) src->set_mov_demuxer(demuxer);
    } else {
      src = AudioSrcTrack::init_mov_not_pcm(filepath, i, mapping ? t.channels : 0, t.frequency, t.codec, mapping);
    }
    tracks.push_back(std::move(src));
  }
  return tracks;
}

bool have_supported_audio_tracks(FileToPlay& file) { return have_supported_audio_tracks(*file.get_mov_demuxer_p()); }

std::vector<std::shared_ptr<AudioSrcTrack>> get_array_mov_audio_tracks(const std::shared_ptr<FileToPlay>& file) {
  if (!file) return {};
  // The reader lives inside the open file: the sources share the file itself.
  const std::shared_ptr<Mov_Demuxer> demuxer(file, file->get_mov_demuxer_p());
  return get_array_mov_audio_tracks(demuxer, file->get_filepath());
}
