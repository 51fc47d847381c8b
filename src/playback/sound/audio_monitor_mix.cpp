/*
 * Moves audio block by block from a source ring to an output ring, mixing on the way and gathering
 * one running peak per input channel. A step settles the room in the output first, then looks at
 * the source, so a full output is reported even when the source is missing. Peaks and preview
 * progress live in the mix state and carry over from one step to the next. That state has no lock,
 * so steps, resets and flushes must not overlap.
 */
#include "playback/sound/audio_monitor_mix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "media/console/engine_console.h"

void audio_monitor_mix_init(AudioMonitorMix& m) {
  m = AudioMonitorMix{};
  m.params.nb_channel_in = 0;
}

void audio_monitor_mix_reset_run(AudioMonitorMix& m) {
  std::fill(std::begin(m.peak_acc), std::end(m.peak_acc), 0.0f);
  m.peak_acc_count = 0;
  m.logged_src_state = 0;
}

// m is the maximum so far and comes back unchanged when n is 0. With n = 10, two rounds take eight
// samples and the last two go to a[0].
static float abs_max(const float* x, uint32_t n, float m) {
  // Four running maxima so the loop vectorises without reassociating a single chain.
  float a[4] = {m, m, m, m};
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int k = 0; k < 4; ++k) a[k] = std::max(a[k], std::fabs(x[i + k]));
  for (; i < n; ++i) a[0] = std::max(a[0], std::fabs(x[i]));
  return std::max(std::max(a[0], a[1]), std::max(a[2], a[3]));
}

static bool publish_peak(AudioMonitorMix& m, uint64_t no_peak_mask) {
  if (!m.peaks || !m.peaks->rings) return false;
  void* p[kAudioMonitorMaxChannels];
  uint32_t room = 0;
  audio_planar_ring_buffer_write_ptrs(m.peaks, &room, p);
  if (room == 0) return false;
  // Bounded by the peak ring's own planes, since p holds pointers for no others.
  const uint32_t ch = std::min(m.peaks->nb_planes, kAudioMonitorMaxChannels);
  for (uint32_t i = 0; i < ch; ++i) static_cast<float*>(p[i])[0] = (no_peak_mask >> i) & 1 ? 0.0f : m.peak_acc[i];
  audio_planar_ring_buffer_advance_write(m.peaks, 1);
  // Reached only after a successful write; a missing or full ring leaves the accumulator as it
  // was.
  std::fill(std::begin(m.peak_acc), std::end(m.peak_acc), 0.0f);
  m.peak_acc_count = 0;
  return true;
}

bool audio_monitor_mix_flush_peak(AudioMonitorMix& m, uint64_t no_peak_mask) {
  return m.peak_acc_count > 0 && publish_peak(m, no_peak_mask);
}

// Cuts the block at peak periods. With 1500 samples accumulated and n = 1000, the first take is
// 420, which completes 1920; the peak is published and the other 580 start the next one.
static void measure_peaks(AudioMonitorMix& m, void* const* in, uint32_t n, uint64_t no_peak_mask) {
  const uint32_t ch = std::min(m.params.nb_channel_in, kAudioMonitorMaxChannels);
  uint32_t pos = 0;
  while (pos < n) {
    if (m.peak_acc_count >= kAudioMonitorPeakSamples) publish_peak(m, no_peak_mask);
    // A failed publish leaves the count at or above the period, where the subtraction would wrap,
    // so the whole rest is taken at once.
    const uint32_t take = m.peak_acc_count < kAudioMonitorPeakSamples
                              ? std::min(n - pos, kAudioMonitorPeakSamples - m.peak_acc_count)
                              : n - pos;
    for (uint32_t i = 0; i < ch; ++i)
      if (!((no_peak_mask >> i) & 1))
        m.peak_acc[i] = abs_max(static_cast<const float*>(in[i]) + pos, take, m.peak_acc[i]);
    m.peak_acc_count += take;
    pos += take;
  }
  // A period that ends exactly with the block is published now, not at the next step.
  if (m.peak_acc_count >= kAudioMonitorPeakSamples) publish_peak(m, no_peak_mask);
}

AudioMonitorStep audio_monitor_mix_step(AudioMonitorMix& m, uint64_t muted_mask, uint64_t no_peak_mask, bool need_peak,
                                        float gain) {
  if (!m.out || !m.out->rings || m.out->nb_planes < m.params.nb_channel_out) return AudioMonitorStep::invalid;
  if (m.is_seek_listen && m.remain_samples_seek == 0) return AudioMonitorStep::seek_done;
  void* out[kAudioMonitorMaxChannels];
  uint32_t w = 0;
  audio_planar_ring_buffer_write_ptrs(m.out, &w, out);
  // With a limit of 4800, a ring of 9600 and 6000 writable, 3600 are held, so w becomes 1200.
  if (m.out_fill_limit > 0) {
    const uint32_t held = m.out->nb_samples > w ? m.out->nb_samples - w : 0;
    w = held >= m.out_fill_limit ? 0 : std::min(w, m.out_fill_limit - held);
  }
  if (w == 0) return AudioMonitorStep::out_full;
  if (!m.src || !m.src->rings || m.src->nb_planes < m.params.nb_channel_in ||
      m.params.nb_channel_in > kAudioMonitorMaxChannels) {
    // Bit 0 marks the missing source as logged, bit 1 the empty one; both clear once samples can
    // be read again.
    if (!(m.logged_src_state & 1)) engine_printf("Audio monitor src ring buffer NULL\n");
    m.logged_src_state |= 1;
    return AudioMonitorStep::no_src;
  }
  void* in[kAudioMonitorMaxChannels];
  uint32_t a = 0;
  audio_planar_ring_buffer_read_ptrs(m.src, &a, in);
  if (a == 0) {
    if (!(m.logged_src_state & 2)) engine_printf("Src ring buffer monitor empty\n");
    m.logged_src_state |= 2;
    return AudioMonitorStep::src_empty;
  }
  m.logged_src_state = 0;
  // The cap matches the length of zero_buf, which the mixing is given along with n.
  uint32_t n = std::min({a, w, kAudioMonitorMaxStep});
  if (m.is_seek_listen) {
    n = static_cast<uint32_t>(std::min<uint64_t>(n, m.remain_samples_seek));
    m.remain_samples_seek -= n;
  }
  // Measured on the input, so gain and mute do not alter the peaks.
  if (need_peak) measure_peaks(m, in, n, no_peak_mask);
  audio_monitor_process(m.params, reinterpret_cast<float* const*>(out), reinterpret_cast<const float* const*>(in), n,
                        muted_mask, m.zero_buf, gain);
  // Both rings advance only after mixing, because in and out point straight into their storage.
  audio_planar_ring_buffer_advance_write(m.out, n);
  audio_planar_ring_buffer_advance_read(m.src, n);
  return AudioMonitorStep::moved;
}

uint64_t audio_monitor_seek_samples(float duration) {
  // Written as a negation so that NaN lands here too.
  if (!(duration > 0.0f)) {
    engine_printf("Invalid fps seek : %f\n", static_cast<double>(duration));
    return 480;
  }
  if (duration >= 1.0f) return 48000;
  // Rounding matters: 0.04f is slightly below 0.04, and truncation would give 1919 instead of
  // 1920.
  return static_cast<uint64_t>(std::llround(static_cast<double>(duration) * 48000.0));
}

float audio_monitor_gain_from_db(float db) {
  if (db == 0.0f) return 1.0f;
  // -20 dB gives about 0.1, and negative infinity gives 0.
  return static_cast<float>(std::pow(10.0, static_cast<double>(db) * static_cast<double>(0.05f)));
}
