/*
 * Renders one block of planar float audio from an input layout to a monitoring layout, with a gain
 * and a mute bit per input channel. Setup picks the route for the pair of layouts and the kernels
 * for plain gain and down-mix; after that the process call handles silence itself and hands the
 * rest to the route. Routes send single channels through the gain kernels and sums through the
 * down-mix kernels or sum2_gain. Setup must run first, because the process call goes through the
 * function pointers it stores. The caller supplies a zero plane of at least n samples, which
 * stands in for muted channels in the down-mixes.
 */
#include "processing/audio/audio_monitor.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr float k3 = kAudioMonitorMinus3dB;
constexpr float k6 = kAudioMonitorMinus6dB;
constexpr float k2 = kAudioMonitorTwiceMinus3dB;

// A NaN fails both comparisons and comes out unchanged.
inline float clamp1(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

// The four elementary kernels.
void copy_plane(float* dst, const float* src, uint32_t n) {
  // memcpy needs planes that do not overlap, so a route's output must not be its input plane.
  std::memcpy(dst, src, size_t{n} * sizeof(float));
}
void clamp_copy_plane(float* dst, const float* src, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = clamp1(src[i]);
}
void scale_plane(float* dst, const float* src, uint32_t n, float g) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = src[i] * g;
}
void scale_clamp_plane(float* dst, const float* src, uint32_t n, float g) {
  for (uint32_t i = 0; i < n; ++i) dst[i] = clamp1(src[i] * g);
}

void zero_plane(float* dst, uint32_t n) { std::memset(dst, 0, size_t{n} * sizeof(float)); }

// Down-mix sums, left to right as written; g only in the gain variant, after the sum.
template <bool kGain>
inline float finish(float sum, float g) {
  // The gain goes on before the clamp, so a loud sum can be brought back into range: 0.8 + 0.6 at
  // gain 0.5 gives 0.7, while clamping first would give 0.5.
  if constexpr (kGain) sum = sum * g;
  return clamp1(sum);
}

// Shared by the stereo and dual stereo down-mixes and by sum2_gain. Without kGain, g is ignored.
template <bool kGain>
void sum2(float* d, const float* a, const float* b, uint32_t n, float g) {
  for (uint32_t i = 0; i < n; ++i) d[i] = finish<kGain>(a[i] + b[i], g);
}

// Stereo: L + R.
template <bool kGain>
void stereo_mono(float* d, const float* const* s, uint32_t n, float g) {
  sum2<kGain>(d, s[0], s[1], n, g);
}
template <bool kGain>
void stereo_stereo(float* l, float* r, const float* const* s, uint32_t n, float g) {
  // The sides do not mix here, so each output is its own input with gain and clamp.
  for (uint32_t i = 0; i < n; ++i) l[i] = finish<kGain>(s[0][i], g);
  for (uint32_t i = 0; i < n; ++i) r[i] = finish<kGain>(s[1][i], g);
}

// Dual Stereo: L1 + R1 + L2 + R2; L1 + L2 and R1 + R2.
template <bool kGain>
void dual_mono(float* d, const float* const* s, uint32_t n, float g) {
  const float *a = s[0], *b = s[1], *c = s[2], *e = s[3];
  // Clamped once, after all four are added: 0.9 + 0.9 - 0.5 - 0.5 gives 0.8, which a clamp after
  // each addition would spoil.
  for (uint32_t i = 0; i < n; ++i) d[i] = finish<kGain>(a[i] + b[i] + c[i] + e[i], g);
}
template <bool kGain>
void dual_stereo(float* l, float* r, const float* const* s, uint32_t n, float g) {
  // Planes are ordered L1 R1 L2 R2, so left takes 0 and 2, right takes 1 and 3.
  sum2<kGain>(l, s[0], s[2], n, g);
  sum2<kGain>(r, s[1], s[3], n, g);
}

// 5.1 (L R C Lfe Ls Rs); Lfe is not played. The two mono variants sum in different orders.
template <bool kGain>
void surround51_mono(float* d, const float* const* s, uint32_t n, float g) {
  // Plane 3 is the Lfe and is skipped.
  const float *L = s[0], *R = s[1], *C = s[2], *Ls = s[4], *Rs = s[5];
  if constexpr (kGain) {
    for (uint32_t i = 0; i < n; ++i)
      d[i] = clamp1((L[i] + k3 * C[i] + k6 * Ls[i] + R[i] + k3 * C[i] + k6 * Rs[i]) * g);
  } else {
    for (uint32_t i = 0; i < n; ++i) d[i] = clamp1(L[i] + R[i] + k2 * C[i] + k6 * Ls[i] + k6 * Rs[i]);
  }
}
template <bool kGain>
void surround51_stereo(float* l, float* r, const float* const* s, uint32_t n, float g) {
  const float *L = s[0], *R = s[1], *C = s[2], *Ls = s[4], *Rs = s[5];
  // The centre goes to both sides at k3, and each surround only to its own side at k6.
  for (uint32_t i = 0; i < n; ++i) l[i] = finish<kGain>(L[i] + k3 * C[i] + k6 * Ls[i], g);
  for (uint32_t i = 0; i < n; ++i) r[i] = finish<kGain>(R[i] + k3 * C[i] + k6 * Rs[i], g);
}

// 7.1 (L R C Lfe Lss Rss Lrs Rrs); Lfe is not played.
template <bool kGain>
void surround71_mono(float* d, const float* const* s, uint32_t n, float g) {
  const float *L = s[0], *R = s[1], *C = s[2], *Lss = s[4], *Rss = s[5], *Lrs = s[6], *Rrs = s[7];
  for (uint32_t i = 0; i < n; ++i)
    d[i] = finish<kGain>(
        L[i] + R[i] + k2 * C[i] + k6 * Lss[i] + k6 * Rss[i] + k6 * Lrs[i] + k6 * Rrs[i], g);
}
template <bool kGain>
void surround71_stereo(float* l, float* r, const float* const* s, uint32_t n, float g) {
  const float *L = s[0], *R = s[1], *C = s[2], *Lss = s[4], *Rss = s[5], *Lrs = s[6], *Rrs = s[7];
  // Side and rear surrounds of one side are both added at k6.
  for (uint32_t i = 0; i < n; ++i) l[i] = finish<kGain>(L[i] + k3 * C[i] + k6 * Lss[i] + k6 * Lrs[i], g);
  for (uint32_t i = 0; i < n; ++i) r[i] = finish<kGain>(R[i] + k3 * C[i] + k6 * Rss[i] + k6 * Rrs[i], g);
}

// Slot adapters: the no-gain slots take no gain argument.
template <void (*K)(float*, const float* const*, uint32_t, float)>
void mono_no_gain(float* d, const float* const* s, uint32_t n) {
  // K is the variant without gain, so the 1.0f only fills the parameter and is not applied.
  K(d, s, n, 1.0f);
}
template <void (*K)(float*, float*, const float* const*, uint32_t, float)>
void stereo_no_gain(float* l, float* r, const float* const* s, uint32_t n) {
  K(l, r, s, n, 1.0f);
}

using MonoK = void (*)(float*, const float* const*, uint32_t, float);
using StereoK = void (*)(float*, float*, const float* const*, uint32_t, float);

// Fills the four down-mix slots of one input layout. The gain kernels already have the slot's
// signature; the others go through the adapters.
template <MonoK NoGain, MonoK Gain, StereoK SNoGain, StereoK SGain>
void set_downmix(AudioMonitorDsp& dsp) {
  dsp.p_to_mono_no_gain = mono_no_gain<NoGain>;
  dsp.p_to_mono_gain = Gain;
  dsp.p_to_stereo_no_gain = stereo_no_gain<SNoGain>;
  dsp.p_to_stereo_gain = SGain;
}

// G(dst, src): the gain kernel for this gain.
inline void gain_plane(const AudioMonitorParams& p, float* dst, const float* src, uint32_t n,
                       float g) {
  // Exactly 1 takes the kernel without multiplication. Gain 0 is handled in audio_monitor_process,
  // so the last branch is for negative gains.
  if (g == 1.0f)
    p.dsp.p_no_gain(dst, src, n);
  else if (g > 0.0f)
    p.dsp.p_pos_gain(dst, src, n, g);
  else
    p.dsp.p_neg_gain(dst, src, n, g);
}

inline void to_mono(const AudioMonitorParams& p, float* d, const float* const* s, uint32_t n,
                    float g) {
  if (g == 1.0f)
    p.dsp.p_to_mono_no_gain(d, s, n);
  else
    p.dsp.p_to_mono_gain(d, s, n, g);
}

inline void to_stereo(const AudioMonitorParams& p, float* l, float* r, const float* const* s,
                      uint32_t n, float g) {
  if (g == 1.0f)
    p.dsp.p_to_stereo_no_gain(l, r, s, n);
  else
    p.dsp.p_to_stereo_gain(l, r, s, n, g);
}

// Clamps even when the input is known to be in range, since two such samples can add up to more
// than 1: 0.7 + 0.6 gives 1.0.
inline void sum2_gain(float* d, const float* a, const float* b, uint32_t n, float g) {
  if (g == 1.0f)
    sum2<false>(d, a, b, n, g);
  else
    sum2<true>(d, a, b, n, g);
}

// ch must be below 64; the routes pass at most 7.
inline bool muted(uint64_t mask, uint32_t ch) { return (mask >> ch) & 1; }

// Input planes with muted channels replaced by the zero plane.
inline void gather(const float** dst, const float* const* in, uint32_t count, uint64_t mask,
                   const float* zero) {
  // The down-mix formulas then need no mute cases: a muted channel simply adds 0. Only pointers
  // change, no samples are copied.
  for (uint32_t c = 0; c < count; ++c) dst[c] = muted(mask, c) ? zero : in[c];
}

void zero_from(const AudioMonitorParams& p, float* const* out, uint32_t first, uint32_t n) {
  // Does nothing when the output has no channel at or after first. Routes call it so that no
  // output plane keeps samples from an earlier block.
  for (uint32_t c = first; c < p.nb_channel_out; ++c) zero_plane(out[c], n);
}

// A muted channel plays nothing; each channel of the pair is G(itself) otherwise.
void stereo_pair(const AudioMonitorParams& p, float* l, float* r, const float* in_l,
                 const float* in_r, bool mute_l, bool mute_r, uint32_t n, float g) {
  if (mute_l)
    zero_plane(l, n);
  else
    gain_plane(p, l, in_l, n, g);
  if (mute_r)
    zero_plane(r, n);
  else
    gain_plane(p, r, in_r, n, g);
}

// One pair to one channel: a single unmuted channel is G(it), two are summed.
void pair_to_mono(const AudioMonitorParams& p, float* d, const float* a, const float* b,
                  bool mute_a, bool mute_b, uint32_t n, float g) {
  // A single channel goes through gain_plane rather than being added to zeros, so it gets the same
  // kernel as an unmixed channel.
  if (mute_a && mute_b)
    zero_plane(d, n);
  else if (mute_a)
    gain_plane(p, d, b, n, g);
  else if (mute_b)
    gain_plane(p, d, a, n, g);
  else
    sum2_gain(d, a, b, n, g);
}

// Mono in: M1, M2 (+ zeros).
void route_mono(const AudioMonitorParams& p, float* const* out, const float* const* in,
                uint32_t n, uint64_t, const float*, float g) {
  // The mask is not needed: with one input channel, its mute bit means all are muted, and
  // audio_monitor_process has then already written silence.
  gain_plane(p, out[0], in[0], n, g);
  if (p.nb_channel_out == 1) return;
  // Copies the finished plane, so both channels are identical and the gain runs once.
  std::memcpy(out[1], out[0], size_t{n} * sizeof(float));
  zero_from(p, out, 2, n);
}

// Stereo in: S1; S2 (+ zeros).
void route_stereo(const AudioMonitorParams& p, float* const* out, const float* const* in,
                  uint32_t n, uint64_t m, const float*, float g) {
  // One output needs the sum of the pair; with two or more, left and right stay apart and the rest
  // is silent.
  if (p.nb_channel_out == 1) {
    pair_to_mono(p, out[0], in[0], in[1], muted(m, 0), muted(m, 1), n, g);
    return;
  }
  stereo_pair(p, out[0], out[1], in[0], in[1], muted(m, 0), muted(m, 1), n, g);
  zero_from(p, out, 2, n);
}

// Dual Stereo in: D1, D2; to 5.1 and 7.1 the first pair alone (+ zeros).
void route_dual(const AudioMonitorParams& p, float* const* out, const float* const* in,
                uint32_t n, uint64_t m, const float* zero, float g) {
  // One mute bit per channel: bits 0 and 1 are the first pair, bits 2 and 3 the second.
  const uint64_t pairs = m & 0xF;
  // Tested before the pair cases below, so the second pair is not heard here even when the first
  // is muted.
  if (p.nb_channel_out > 2) {
    stereo_pair(p, out[0], out[1], in[0], in[1], muted(m, 0), muted(m, 1), n, g);
    zero_from(p, out, 2, n);
    return;
  }
  // 3 is binary 0011, the first pair muted, so playing starts at plane 2; 12 is 1100, the second
  // pair muted, so it starts at plane 0. All four muted does not get this far.
  if (pairs == 3 || pairs == 12) {  // one pair muted as a whole: the other pair alone
    const uint32_t first = pairs == 3 ? 2 : 0;
    if (p.nb_channel_out == 1)
      sum2_gain(out[0], in[first], in[first + 1], n, g);
    else
      stereo_pair(p, out[0], out[1], in[first], in[first + 1], false, false, n, g);
    return;
  }
  const float* src[4];
  // For the remaining masks, such as 0101: L1 and L2 become zeros, so stereo left is silent and
  // right is R1 + R2.
  gather(src, in, 4, m, zero);
  if (p.nb_channel_out == 1)
    to_mono(p, out[0], src, n, g);
  else
    to_stereo(p, out[0], out[1], src, n, g);
}

// Channel by channel (5.1 to 5.1 and 7.1, 7.1 to 7.1).
void route_per_channel(const AudioMonitorParams& p, float* const* out, const float* const* in,
                       uint32_t n, uint64_t m, const float*, float g) {
  // Needs at least as many outputs as inputs. From 5.1 to 7.1, channels 0 to 5 are carried over
  // and 6 and 7 are zeroed.
  for (uint32_t c = 0; c < p.nb_channel_in; ++c) {
    if (muted(m, c))
      zero_plane(out[c], n);
    else
      gain_plane(p, out[c], in[c], n, g);
  }
  zero_from(p, out, p.nb_channel_in, n);
}

// 5.1 and 7.1 to Mono and Stereo: the layout's down-mix with muted inputs as zeros.
void route_downmix_mono(const AudioMonitorParams& p, float* const* out, const float* const* in,
                        uint32_t n, uint64_t m, const float* zero, float g) {
  // Eight entries hold the widest layout; 5.1 fills the first six, and its kernels read no
  // further.
  const float* src[8];
  gather(src, in, p.nb_channel_in, m, zero);
  to_mono(p, out[0], src, n, g);
}

void route_downmix_stereo(const AudioMonitorParams& p, float* const* out, const float* const* in,
                          uint32_t n, uint64_t m, const float* zero, float g) {
  const float* src[8];
  gather(src, in, p.nb_channel_in, m, zero);
  // The kernel slots belong to the input layout, so this route serves 5.1 and 7.1 alike.
  to_stereo(p, out[0], out[1], src, n, g);
}

// 7.1 to 5.1: L R C Lfe kept, each side pair folded into one surround channel.
void route_71_to_51(const AudioMonitorParams& p, float* const* out, const float* const* in,
                    uint32_t n, uint64_t m, const float*, float g) {
  for (uint32_t c = 0; c < 4; ++c) {
    if (muted(m, c))
      zero_plane(out[c], n);
    else
      gain_plane(p, out[c], in[c], n, g);
  }
  // Left side (4) and left rear (6) are added at full level, without k6, then scaled and clamped.
  // If 4 is muted, 6 plays alone with the gain.
  pair_to_mono(p, out[4], in[4], in[6], muted(m, 4), muted(m, 6), n, g);
  pair_to_mono(p, out[5], in[5], in[7], muted(m, 5), muted(m, 7), n, g);
}

}  // namespace

uint32_t audio_layout_nb_channels(AudioLayout layout) {
  // Indexed by the enum's value, so the entries must stay in the enum's order; a value past 7.1
  // gives 0.
  static constexpr uint32_t counts[] = {1, 2, 6, 4, 8};
  return layout <= AUDIO_LAYOUT_7_1 ? counts[layout] : 0;
}

void audio_monitor_params_setup(AudioMonitorParams& params, AudioLayout in, AudioLayout out,
                                bool is_input_clamp) {
  if (in > AUDIO_LAYOUT_7_1) throw std::runtime_error("Unsupported audio layout in");
  // Dual stereo is accepted as input only; no route writes two separate pairs.
  if (out > AUDIO_LAYOUT_7_1 || out == AUDIO_LAYOUT_DUAL_STEREO)
    throw std::runtime_error("Unsupported audio layout out");

  params.nb_channel_in = audio_layout_nb_channels(in);
  params.nb_channel_out = audio_layout_nb_channels(out);
  params.is_input_clamp = is_input_clamp ? 1 : 0;

  AudioMonitorDsp& dsp = params.dsp;
  // Samples already within -1 to 1 can be copied as they are at gain 1; others have to be clamped.
  dsp.p_no_gain = is_input_clamp ? copy_plane : clamp_copy_plane;
  dsp.p_neg_gain = is_input_clamp ? scale_plane : scale_clamp_plane;
  // Clamps whatever the input, because a gain above 1 can push an in-range sample out: 0.8 at gain
  // 2 is 1.6.
  dsp.p_pos_gain = scale_clamp_plane;
  // Cleared first, so that a repeated setup leaves no kernels of an earlier layout. Mono input
  // sets none, and its route calls none.
  dsp.p_to_mono_no_gain = nullptr;
  dsp.p_to_mono_gain = nullptr;
  dsp.p_to_stereo_no_gain = nullptr;
  dsp.p_to_stereo_gain = nullptr;

  const bool to_mono_out = out == AUDIO_LAYOUT_MONO;
  const bool to_stereo_out = out == AUDIO_LAYOUT_STEREO;
  switch (in) {
    case AUDIO_LAYOUT_MONO:
      params.process_monitor = route_mono;
      break;
    case AUDIO_LAYOUT_STEREO:
      set_downmix<stereo_mono<false>, stereo_mono<true>, stereo_stereo<false>, stereo_stereo<true>>(dsp);
      params.process_monitor = route_stereo;
      break;
    case AUDIO_LAYOUT_DUAL_STEREO:
      set_downmix<dual_mono<false>, dual_mono<true>, dual_stereo<false>, dual_stereo<true>>(dsp);
      params.process_monitor = route_dual;
      break;
    case AUDIO_LAYOUT_5_1:
      set_downmix<surround51_mono<false>, surround51_mono<true>, surround51_stereo<false>,
                  surround51_stereo<true>>(dsp);
      // What is left after mono and stereo is 5.1 or 7.1, both with room for the six input
      // channels.
      params.process_monitor = to_mono_out     ? route_downmix_mono
                               : to_stereo_out ? route_downmix_stereo
                                               : route_per_channel;
      break;
    default:  // 7.1
      set_downmix<surround71_mono<false>, surround71_mono<true>, surround71_stereo<false>,
                  surround71_stereo<true>>(dsp);
      // 5.1 needs its own route because eight channels have to fit in six; only 7.1 to 7.1 goes
      // channel by channel.
      params.process_monitor = to_mono_out           ? route_downmix_mono
                               : to_stereo_out       ? route_downmix_stereo
                               : out == AUDIO_LAYOUT_5_1 ? route_71_to_51
                                                         : route_per_channel;
      break;
  }
}

void audio_monitor_process(const AudioMonitorParams& params, float* const* out,
                           const float* const* in, uint32_t n, uint64_t mute_mask,
                           const float* zero, float gain) {
  // One bit for each input channel, six channels giving 0x3F. Shifting a 64-bit value by 64 is
  // undefined, hence the separate case.
  const uint64_t all = params.nb_channel_in >= 64 ? ~uint64_t{0}
                                                  : (uint64_t{1} << params.nb_channel_in) - 1;
  // Bits above the input's channels are masked off, so stereo with mask 7 counts as fully muted.
  // The inputs are not read here, and the routes can rely on a nonzero gain and at least one
  // unmuted channel.
  if (params.nb_channel_in == 0 || gain == 0.0f || (mute_mask & all) == all) {
    for (uint32_t c = 0; c < params.nb_channel_out; ++c) zero_plane(out[c], n);
    return;
  }
  params.process_monitor(params, out, in, n, mute_mask, zero, gain);
}
