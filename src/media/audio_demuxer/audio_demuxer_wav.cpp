/*
 * Reads one WAV file as a single track. Creation opens the file and turns the range in seconds
 * into sample positions; each read then checks the caller's frame, delivers the next block and
 * moves the position forward. The output frame is built from the same format, rate and block
 * length that the check compares.
 */
#include "media/audio_demuxer/audio_demuxer_wav.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "media/audio_demuxer/audio_demuxer_block.h"
#include "media/console/engine_console.h"

namespace {

// What the record holds; the record itself goes with the builder or the handle.
void release(AudioDemuxerWav& priv) { wav_demuxer_close(priv.wav); }

}  // namespace

AudioDemuxer* audio_demuxer_wav_create(const AudioDemuxerWavParams& params, uint32_t nb_sec_read) {
  AudioDemuxerBuilder<AudioDemuxerWav, release> b(nb_sec_read, AUDIO_DEMUXER_KIND_WAV);
  AudioDemuxerWav* priv = &b.priv();
  wav_demuxer_init(priv->wav);
  priv->descriptor = AUDIO_PCM_UNSUPPORTED;
  WavDemuxer& wav = priv->wav;
  wav_demuxer_open(wav, params.filepath);
  // The range ends with the file unless an accepted end time replaces this below.
  priv->end_sample = wav.nb_samples;
  // An unsupported width keeps 11: creating the output frames then fails.
  priv->descriptor = wav_demuxer_get_descriptor(wav);
  // At 48000 Hz with blocks of 2 seconds this is 96000 sample frames.
  priv->block_samples = uint64_t{wav.frequence} * b.node().nb_sec_read;
  // A start of 1.5 seconds at 44100 Hz is sample 66150. A start at or past the end is accepted and
  // simply makes every block empty.
  if (params.start_sec > 0) priv->next_sample = audio_demuxer_round_samples(params.start_sec * wav.frequence);
  if (params.end_sec > 0) {
    const uint64_t e = audio_demuxer_round_samples(params.end_sec * wav.frequence);
    // An end past the file only prints a warning and keeps the file's length, while an end equal
    // to it is accepted silently.
    if (wav.nb_samples < e) {
      engine_printf("WARNING : Not enough sample, for end sample value\n");
    } else {
      priv->end_sample = e;
    }
  }
  return b.done(audio_demuxer_wav_read, audio_demuxer_wav_create_out_frames);
}

void audio_demuxer_wav_check_frame(const AudioDemuxerWav& priv, const AudioPcmFrame& frame) {
  if (frame.channels != priv.wav.channels) {
    engine_printf("ERR : Invalid channels out frame input wav : %d (expected : %d)\n", static_cast<int>(frame.channels),
           static_cast<int>(priv.wav.channels));
    throw std::runtime_error("Invalid channels input wav");
  }
  if (frame.frequence != priv.wav.frequence) throw std::runtime_error("Invalid freq");
  if (frame.nb_planes != 1) throw std::runtime_error("Invalid planar");
  if (frame.descriptor != priv.descriptor) throw std::runtime_error("Invalid pcm fmt");
  // The reader may write a full block into plane 0, so the frame needs room for one even when
  // little of the range is left.
  if (frame.nb_samples_alloc < priv.block_samples) throw std::runtime_error("Not enough space out f wav");
}

// The track number is ignored: whatever its value, the call advances the same single position.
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
  // One frame is made however many are allowed, so only a limit of zero has to be refused.
  if (max_tracks == 0) throw std::runtime_error("Invalid max audio tracks");
  audio_pcm_frame_array_alloc(frames, 1);
  audio_pcm_frame_alloc_data(*frames.frames[0], priv.descriptor, priv.wav.channels, priv.wav.frequence, 0,
                             priv.block_samples);
}

