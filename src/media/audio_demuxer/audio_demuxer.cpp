/*
 * Forwards each call on a reader handle to the function pointers that its back-end installed, with
 * the back-end's record as first argument. A new handle has no pointers set, so reading and frame
 * creation throw until a back-end fills them in. Releasing destroys the record first, then the
 * handle.
 */
#include "media/audio_demuxer/audio_demuxer.h"

#include <stdexcept>

AudioDemuxer* audio_demuxer_alloc(uint32_t nb_sec_read, int32_t kind) {
  auto* demuxer = new AudioDemuxer{};
  demuxer->kind = kind;
  // Blocks of zero seconds would hold no samples, and the read position would never advance.
  demuxer->nb_sec_read = nb_sec_read == 0 ? 1 : nb_sec_read;
  return demuxer;
}

void audio_demuxer_read(AudioDemuxer* demuxer, AudioPcmFrame& frame, uint32_t track) {
  // A handle whose back-end was never set up is refused like a missing one.
  if (!demuxer || !demuxer->read_func) throw std::runtime_error("Invalid audio demuxer (NULL)");
  demuxer->read_func(demuxer->priv_data, frame, track);
}

void audio_demuxer_create_out_frames(AudioPcmFrameArray& frames, AudioDemuxer* demuxer, uint32_t max_tracks) {
  if (!demuxer) return;
  if (!demuxer->create_out_frames_func) {
    throw std::runtime_error("Out frames creation not implemented for audio demuxer");
  }
  demuxer->create_out_frames_func(demuxer->priv_data, frames, max_tracks);
}

void audio_demuxer_free(AudioDemuxer* demuxer) {
  if (!demuxer) return;
  if (demuxer->destroy_func && demuxer->priv_data) demuxer->destroy_func(demuxer->priv_data);
  delete demuxer;
}
