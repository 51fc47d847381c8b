// Helpers shared by the back-ends of the audio reader handle.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "media/audio/audio_pcm_frame.h"
#include "media/console/engine_console.h"

// x rounded to the nearest integer, halves away from zero, as a sample count; negative
// values give 0 and values past the 64-bit range the largest count.
inline uint64_t audio_demuxer_round_samples(double x) {
  if (!(x > 0)) return 0;
  const double r = std::round(x);
  if (r >= 18446744073709551616.0) return UINT64_MAX;
  return static_cast<uint64_t>(r);
}

// One block: resets the channel states, reads up to block samples from `next` (capped at
// `end`) with read(dst, first, count) -> count read, advances `next` by the block asked for,
// and fills the rest of the frame with silence. A short read only keeps what was read: the
// frame never hands stale samples of an earlier block to the caller.
template <typename Read>
void audio_demuxer_read_block(AudioPcmFrame& frame, uint64_t& next, uint64_t end, uint64_t block,
                              const char* short_read_warning, Read read) {
  audio_pcm_frame_reset_channel_states(frame);
  if (next < end) {
    const uint64_t k = block < end - next ? block : end - next;
    uint64_t got = read(frame.planes[0], next, k);
    if (got < k) engine_printf(short_read_warning, static_cast<unsigned long long>(got), static_cast<unsigned long long>(k));
    if (got > k) got = k;
    next += k;
    frame.nb_samples = static_cast<uint32_t>(got);
  } else {
    frame.nb_samples = 0;
  }
  audio_pcm_frame_fill_silence_to_end(frame);
}
