/*
 * Opens a movie, gives each of its sound tracks a read position and a range in sample frames, and
 * serves blocks from them. Creation fills the per-track states; each read checks the caller's
 * frame against one state and then advances that state alone. The output frames are sized from the
 * same states, so that they match what reading checks.
 */
#include "media/audio_demuxer/audio_demuxer_mov_pcm.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "media/audio_demuxer/audio_demuxer_block.h"
#include "media/console/engine_console.h"

namespace {

// What the record holds; the record itself goes with the builder or the handle.
void release(AudioDemuxerMovPcm& priv) {
  mov_demuxer_close_file(&priv.mov_demuxer);
  mov_demuxer_free(&priv.mov_demuxer);
  delete[] priv.tracks;
}

// Start and end of the range of one track, from movie frames at `fps`.
void apply_range(AudioDemuxerTrackState& t, const AudioDemuxerMovPcmParams& params, PelRational rate) {
  // The default range returns before the rate is looked at, so a movie without a usable rate can
  // still be read whole.
  if (params.in_frame == 0 && params.out_frame == -1) return;
  if (params.out_frame < -1) throw std::runtime_error("Invalid end f");
  // A rate with a zero term would divide by zero.
  if (rate.num == 0 || rate.den == 0) throw std::runtime_error("Invalid fps (zero)");
  const double fps = double(rate.num) / double(rate.den);
  // Frame 50 at 25 fps and 48000 Hz starts at sample 48000 x 50 / 25 = 96000.
  if (params.in_frame > 0) t.next_sample = audio_demuxer_round_samples(double(t.frequence) * params.in_frame / fps);
  if (params.out_frame != -1) {
    // One bound is unsigned and the other signed, so both are widened to compare by value.
    if (int64_t{params.out_frame} < int64_t{params.in_frame}) throw std::runtime_error("Invalid end f");
    // Both ends are included: frames 50 to 74 are 25 frames, which at 25 fps and 48000 Hz last
    // 48000 samples and, from 96000, end at 144000.
    const int64_t frames = int64_t{params.out_frame} - params.in_frame + 1;
    const uint64_t len = audio_demuxer_round_samples(double(t.frequence) * double(frames) / fps);
    // The sum saturates, as a wrapped one would give a small end and cut the range short.
    const uint64_t e = len > UINT64_MAX - t.next_sample ? UINT64_MAX : len + t.next_sample;
    // A range can only shorten the track, never extend end_sample past the samples it has.
    if (e < t.end_sample) {
      t.end_sample = e;
    } else {
      engine_printf("Not enough samples in audio track mov pcm\n");
    }
  }
}

}  // namespace

AudioDemuxer* audio_demuxer_mov_pcm_create(const AudioDemuxerMovPcmParams& params, uint32_t nb_sec_read) {
  AudioDemuxerBuilder<AudioDemuxerMovPcm, release> b(nb_sec_read, AUDIO_DEMUXER_KIND_MOV_PCM);
  AudioDemuxerMovPcm* priv = &b.priv();
  mov_demuxer_init(&priv->mov_demuxer);
  Mov_Demuxer& mov = priv->mov_demuxer;
  MovDemuxerOpenParams open{};
  open.filepath = params.filepath;
  open.demuxing_flags = 0;
  open.demuxing_max_vfr_to_cfr_fps = PelRational{60, 1};
  mov_demuxer_open(&mov, open);
  if (mov.nb_audio_tracks == 0 || !mov.audio_tracks) throw std::runtime_error("Can't find audio");

  priv->tracks = new AudioDemuxerTrackState[mov.nb_audio_tracks];
  priv->nb_tracks = mov.nb_audio_tracks;
  for (uint32_t i = 0; i < priv->nb_tracks; ++i) {
    // Every state gets defined values first, since the loop below can throw partway through the
    // tracks.
    priv->tracks[i] = AudioDemuxerTrackState{0, 0, 0, AUDIO_PCM_UNSUPPORTED, 0, 0, 0};
  }
  const PelRational rate = params.use_file_fps ? mov.video_fps : params.fps;
  for (uint32_t i = 0; i < priv->nb_tracks; ++i) {
    const MovAudioTrackData& src = mov.audio_tracks[i];
    AudioDemuxerTrackState& t = priv->tracks[i];
    t.next_sample = 0;
    t.end_sample = src.nb_samples;
    // The length comes from the handle, where a requested 0 has become 1, and is multiplied in 64
    // bits so that it can't wrap.
    t.block_samples = uint64_t{src.frequency} * b.node().nb_sec_read;
    t.descriptor = mov_pcm_get_descriptor(src);
    // One unsupported track refuses the whole movie, even if the caller would only read the
    // others.
    if (t.descriptor == AUDIO_PCM_UNSUPPORTED) throw std::runtime_error("Invalid pcm data");
    t.frequence = src.frequency;
    t.channels = src.channels;
    // Comes last because it converts with t.frequence and shortens the end_sample set above.
    apply_range(t, params, rate);
  }
  return b.done(audio_demuxer_mov_pcm_read, audio_demuxer_mov_pcm_create_out_frames);
}

// Has to pass before each read, because the block reader writes up to block_samples frames
// straight into plane 0: a smaller buffer would be overrun, and another format would misread the
// bytes.
void audio_demuxer_mov_pcm_check_frame(const AudioDemuxerMovPcm& priv, const AudioPcmFrame& frame, uint32_t track) {
  if (track >= priv.nb_tracks) throw std::runtime_error("Invalid track num");
  const AudioDemuxerTrackState& t = priv.tracks[track];
  if (frame.channels != t.channels) throw std::runtime_error("Invalid channels");
  if (frame.frequence != t.frequence) throw std::runtime_error("Invalid freq");
  if (frame.nb_planes != 1) throw std::runtime_error("Invalid planar");
  if (frame.descriptor != t.descriptor) throw std::runtime_error("Invalid pcm fmt");
  if (frame.nb_samples_alloc < t.block_samples) throw std::runtime_error("Not enough space out f mov pcm");
}

void audio_demuxer_mov_pcm_read(void* p, AudioPcmFrame& frame, uint32_t track) {
  auto& priv = *static_cast<AudioDemuxerMovPcm*>(p);
  audio_demuxer_mov_pcm_check_frame(priv, frame, track);
  AudioDemuxerTrackState& t = priv.tracks[track];
  audio_demuxer_read_block(frame, t.next_sample, t.end_sample, t.block_samples,
                           "WARNING : Invalid mov pcm read : %llu (expected : %llu)\n",
                           [&](uint8_t* dst, uint64_t first, uint64_t count) {
                             return mov_demuxer_read_audio_samples_locked(&priv.mov_demuxer, dst, track, first, count);
                           });
}

void audio_demuxer_mov_pcm_create_out_frames(void* p, AudioPcmFrameArray& frames, uint32_t max_tracks) {
  const auto& priv = *static_cast<AudioDemuxerMovPcm*>(p);
  const uint32_t m = priv.nb_tracks < max_tracks ? priv.nb_tracks : max_tracks;
  // Creation refuses a movie without audio, so m is 0 only when max_tracks is 0.
  if (m == 0) throw std::runtime_error("No out audio track");
  audio_pcm_frame_array_alloc(frames, m);
  for (uint32_t i = 0; i < m; ++i) {
    const AudioDemuxerTrackState& t = priv.tracks[i];
    audio_pcm_frame_alloc_data(*frames.frames[i], t.descriptor, t.channels, t.frequence, 0, t.block_samples);
  }
}

