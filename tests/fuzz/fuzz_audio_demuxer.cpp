// Audio reader handle: a WAV/RF64 input (by its first four bytes) or a movie's PCM tracks,
// opened whole and with a range, read forwards block by block.
#include <cstdint>
#include <cstring>
#include <exception>

#include "fuzz_file.h"
#include "media/audio_demuxer/audio_demuxer.h"
#include "media/audio_demuxer/audio_demuxer_mov_pcm.h"
#include "media/audio_demuxer/audio_demuxer_wav.h"

namespace {

// One second blocks of honest but extreme formats (768 kHz x 64 channels x 8 bytes) are
// valid; the target only skips reading blocks past this size to keep its own memory small.
constexpr uint64_t kMaxBlockBytes = 64 << 20;
constexpr int kMaxBlocks = 6;

uint64_t block_bytes(uint64_t samples, uint32_t channels, AudioPcmDescriptor descriptor) {
  if (descriptor > AUDIO_PCM_LAST) return 0;
  return samples * channels * audio_pcm_descriptor_bytes_per_sample(descriptor);
}

bool blocks_fit(AudioDemuxer* d) {
  if (d->kind == AUDIO_DEMUXER_KIND_WAV) {
    const auto* p = static_cast<const AudioDemuxerWav*>(d->priv_data);
    return block_bytes(p->block_samples, p->wav.channels, p->descriptor) <= kMaxBlockBytes;
  }
  const auto* p = static_cast<const AudioDemuxerMovPcm*>(d->priv_data);
  for (uint32_t i = 0; i < p->nb_tracks; ++i) {
    const AudioDemuxerTrackState& t = p->tracks[i];
    if (block_bytes(t.block_samples, t.channels, t.descriptor) > kMaxBlockBytes) return false;
  }
  return true;
}

void read_all(AudioDemuxer* d) {
  if (!blocks_fit(d)) return;
  AudioPcmFrameArray frames;
  audio_pcm_frame_array_init(frames);
  try {
    audio_demuxer_create_out_frames(frames, d, 4);
    for (uint32_t t = 0; t < frames.count; ++t) {
      for (int b = 0; b < kMaxBlocks; ++b) {
        AudioPcmFrame& f = *frames.frames[t];
        audio_demuxer_read(d, f, t);
        if (f.nb_samples > f.nb_samples_alloc) abort();
        if (f.nb_samples == 0) break;
      }
    }
  } catch (const std::exception&) {
  }
  audio_pcm_frame_array_free(&frames);
}

void open_and_read(const char* path, bool wav, bool ranged) {
  AudioDemuxer* d = nullptr;
  try {
    if (wav) {
      d = audio_demuxer_wav_create(AudioDemuxerWavParams{path, ranged ? 0.25 : 0.0, ranged ? 1.5 : 0.0}, 1);
    } else {
      AudioDemuxerMovPcmParams params{path, 0, {25, 1}, 0, -1};
      if (ranged) {
        params.use_file_fps = 1;
        params.in_frame = 3;
        params.out_frame = 40;
      }
      d = audio_demuxer_mov_pcm_create(params, 1);
    }
  } catch (const std::exception&) {
    return;
  }
  read_all(d);
  audio_demuxer_free(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pelmo::fuzz::FuzzFile file;
  const char* path = file.write(data, size);
  const bool wav = size >= 4 && (std::memcmp(data, "RIFF", 4) == 0 || std::memcmp(data, "RF64", 4) == 0);
  open_and_read(path, wav, false);
  open_and_read(path, wav, true);
  return 0;
}
