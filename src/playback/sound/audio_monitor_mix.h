// One step of the output mixer: moves a block from the mixing ring through monitor mixing
// (gain, mute, solo, downmix) into the device's output ring, measuring one peak per input
// channel and per 1920 samples (40 ms) into the peak ring on the way. No device needed.
#pragma once

#include <cstdint>

#include "playback/sound/audio_planar_ring_buffer.h"
#include "processing/audio/audio_monitor.h"

constexpr uint32_t kAudioMonitorPeakSamples = 1920;
constexpr uint32_t kAudioMonitorMaxStep = 48000;
constexpr uint32_t kAudioMonitorMaxChannels = 8;

enum class AudioMonitorStep {
  moved,      // samples went to the output ring
  out_full,   // no room in the output ring
  no_src,     // no mixing ring connected
  src_empty,  // the mixing ring has nothing to read
  seek_done,  // the preview's samples have all been handed over
  invalid,    // no output ring
};

struct AudioMonitorMix {
  AudioPlanarRingBuffer* src;    // mixing ring, not owned
  AudioPlanarRingBuffer* out;    // output ring, not owned
  AudioPlanarRingBuffer* peaks;  // peak ring, not owned; null: no peaks
  AudioMonitorParams params;
  const float* zero_buf;  // kAudioMonitorMaxStep zeros
  // Running maximum of each input channel since the last published peak. While the peak
  // ring is full it keeps accumulating, so no part of the signal escapes the meters.
  float peak_acc[kAudioMonitorMaxChannels];
  uint32_t peak_acc_count;
  uint8_t is_seek_listen;
  uint64_t remain_samples_seek;
  uint8_t logged_src_state;  // the empty or missing source is logged once per run
  // The most samples the output ring may hold (0: its capacity): how far the mixer reads
  // ahead of the device. Gain, mute and peaks apply when a sample is mixed, so no further.
  uint32_t out_fill_limit;
};

void audio_monitor_mix_init(AudioMonitorMix& m);
// Forgets the accumulated peak and the logged state (a new run).
void audio_monitor_mix_reset_run(AudioMonitorMix& m);
// Moves min(readable, writable, 48000, remaining preview) samples.
AudioMonitorStep audio_monitor_mix_step(AudioMonitorMix& m, uint64_t muted_mask, uint64_t no_peak_mask, bool need_peak,
                                        float gain);
// Publishes the accumulated peak of a shorter remainder (playback stops); false when there
// was none or the peak ring is full.
bool audio_monitor_mix_flush_peak(AudioMonitorMix& m, uint64_t no_peak_mask);
// Samples of a preview of `duration` seconds: 480 (with "Invalid fps seek : %f") when not
// above 0, 48000 from 1 s, else duration x 48000 rounded.
uint64_t audio_monitor_seek_samples(float duration);
// Linear gain of a dB value: exactly 1 at 0 dB, else 10^(dB x 0.05f) in double.
float audio_monitor_gain_from_db(float db);
