// Monitor mixing: one block of planar float sound in the user's layout to the layout of the
// output device, with output gain, per-channel mute and solo, and clamping to -1 .. 1.
#pragma once

#include <cstdint>

// Channel layout code of the whole sound chain. Planes are always in this channel order;
// bit k of a 64-bit channel mask is channel k of the layout.
using AudioLayout = uint32_t;
enum : AudioLayout {
  AUDIO_LAYOUT_MONO = 0,         // M
  AUDIO_LAYOUT_STEREO = 1,       // L R
  AUDIO_LAYOUT_5_1 = 2,          // L R C Lfe Ls Rs
  AUDIO_LAYOUT_DUAL_STEREO = 3,  // L1 R1 L2 R2
  AUDIO_LAYOUT_7_1 = 4,          // L R C Lfe Lss Rss Lrs Rrs
};

// Channel count of a layout (1, 2, 6, 4, 8); 0 for a code above 4.
uint32_t audio_layout_nb_channels(AudioLayout layout);

// Down-mix coefficients: -3 dB, -6 dB, and exactly twice -3 dB.
inline constexpr float kAudioMonitorMinus3dB = 0.70794576f;
inline constexpr float kAudioMonitorMinus6dB = 0.50118721f;
inline constexpr float kAudioMonitorTwiceMinus3dB = 1.41589153f;

using AudioMonitorCopyFn = void (*)(float* dst, const float* src, uint32_t n);
using AudioMonitorGainFn = void (*)(float* dst, const float* src, uint32_t n, float gain);
// Down-mix of all channels of the input layout (muted ones replaced by the zero plane).
using AudioMonitorToMonoFn = void (*)(float* dst, const float* const* src, uint32_t n);
using AudioMonitorToMonoGainFn = void (*)(float* dst, const float* const* src, uint32_t n,
                                          float gain);
using AudioMonitorToStereoFn = void (*)(float* dst_l, float* dst_r, const float* const* src,
                                        uint32_t n);
using AudioMonitorToStereoGainFn = void (*)(float* dst_l, float* dst_r, const float* const* src,
                                            uint32_t n, float gain);

struct AudioMonitorDsp {
  AudioMonitorCopyFn p_no_gain;   // gain exactly 1
  AudioMonitorGainFn p_neg_gain;  // gain not above 0
  AudioMonitorGainFn p_pos_gain;  // gain above 0 and not 1
  AudioMonitorToMonoFn p_to_mono_no_gain;
  AudioMonitorToMonoGainFn p_to_mono_gain;
  AudioMonitorToStereoFn p_to_stereo_no_gain;
  AudioMonitorToStereoGainFn p_to_stereo_gain;
};

struct AudioMonitorParams;
using AudioMonitorProcessFn = void (*)(const AudioMonitorParams& params, float* const* out,
                                       const float* const* in, uint32_t n, uint64_t mute_mask,
                                       const float* zero, float gain);

struct AudioMonitorParams {
  uint32_t nb_channel_in;
  uint32_t nb_channel_out;
  uint8_t is_input_clamp;  // the caller guarantees input values within -1 .. 1
  AudioMonitorDsp dsp;
  AudioMonitorProcessFn process_monitor;
};

// Chooses the kernels and the routing of (in, out, clamp). Throws "Unsupported audio layout in"
// for an input above 4 and "Unsupported audio layout out" for an output other than 0, 1, 2, 4.
void audio_monitor_params_setup(AudioMonitorParams& params, AudioLayout in, AudioLayout out,
                                bool is_input_clamp);
// Writes every output plane for n samples. Bit i of mute_mask mutes input channel i; `zero`
// holds at least n samples of 0.0. Allocates nothing.
void audio_monitor_process(const AudioMonitorParams& params, float* const* out,
                           const float* const* in, uint32_t n, uint64_t mute_mask,
                           const float* zero, float gain);
