#include "media/audio_demuxer/audio_demuxer_wav.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "media/audio_demuxer/audio_demuxer_block.h"

AudioDemuxer* audio_demuxer_wav_create(const AudioDemuxerWavParams& params, uint32_t nb_sec_read) {
  AudioDemuxer* demuxer = audio_demuxer_alloc(nb_sec_read, AUDIO_DEMUXER_KIND_WAV);
  AudioDemuxerWav* priv = new (std::nothrow) AudioDemuxerWav;
  if (!priv) {
    audio_demuxer_free(demuxer);
    throw std::bad_alloc();
  }
  wav_demuxer_init(priv->wav);
  priv->next_sample = priv->end_sample = priv->block_samples = 0;
  priv->descriptor = AUDIO_PCM_UNSUPPORTED;
  try {
    WavDemuxer& wav = priv->wav;
    wav_demuxer_open(wav, params.filepath);
    priv->end_sample = wav.nb_samples;
    // An unsupported width keeps 11: creating the output frames then fails.
    priv->descriptor = wav_demuxer_get_descriptor(wav);
    priv->block_samples = uint64_t{wav.frequence} * demuxer->nb_sec_read;
    if (params.start_sec > 0) priv->next_sample = audio_demuxer_round_samples(params.start_sec * wav.frequence);
    if (params.end_sec > 0) {
      const uint64_t e = audio_demuxer_round_samples(params.end_sec * wav.frequence);
      if (wav.nb_samples < e) {
        printf("WARNING : Not enough sample, for end sample value\n");
      } else {
        priv->end_sample = e;
      }
    }
  } catch (...) {
    wav_demuxer_close(priv->wav);
    delete priv;
    audio_demuxer_free(demuxer);
    throw;
  }
  demuxer->priv_data = priv;
  demuxer->read_func = audio_demuxer_wav_read;
  demuxer->destroy_func = audio_demuxer_wav_destroy;
  demuxer->create_out_frames_func = audio_demuxer_wav_create_out_frames;
  return demuxer;
}

void audio_demuxer_wav_check_frame(const AudioDemuxerWav& priv, const AudioPcmFrame& frame) {
  if (frame.channels != priv.wav.channels) {
    printf("ERR : Invalid channels out frame input wav : %d (expected : %d)\n", static_cast<int>(frame.channels),
           static_cast<int>(priv.wav.channels));
    throw std::runtime_error("Invalid channels input wav");
  }
  if (frame.frequence != priv.wav.frequence) throw std::runtime_error("Invalid freq");
  if (frame.nb_planes != 1) throw std::runtime_error("Invalid planar");
  if (frame.descriptor != priv.descriptor) throw std::runtime_error("Invalid pcm fmt");
  if (frame.nb_samples_alloc < priv.block_samples) throw std::runtime_error("Not enough space out f wav");
}

void audio_demuxer_wav_read(void* p, AudioPcmFrame& frame, uint32_t /*track*/) {
  auto& priv = *static_cast<AudioDemuxerWav*>(p);
  audio_demuxer_wav_check_frame(priv, frame);
  audio_demuxer_read_block(frame, priv.next_sample, priv.end_sample, priv.block_samples,
                           "WARNING : Invalid wav read : %llu (expected : %llu)\n",
                           [&](uint8_t* dst, uint64_t first, uint64_t count) {
                             return wav_demuxer_read_samples_locked(priv.wav, dst, first, count);
                           });
}

void audio_demuxer_wav_create_out_frames(void* p, AudioPcmFrameArray& frames, uint32_t max_tracks) {
  const auto& priv = *static_cast<AudioDemuxerWav*>(p);
  if (max_tracks == 0) throw std::runtime_error("Invalid max audio tracks");
  audio_pcm_frame_array_alloc(frames, 1);
  audio_pcm_frame_alloc_data(*frames.frames[0], priv.descriptor, priv.wav.channels, priv.wav.frequence, 0,
                             priv.block_samples);
}

void audio_demuxer_wav_destroy(void* p) {
  auto* priv = static_cast<AudioDemuxerWav*>(p);
  wav_demuxer_close(priv->wav);
  delete priv;
}
