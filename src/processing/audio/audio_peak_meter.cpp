#include "processing/audio/audio_peak_meter.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include <immintrin.h>

namespace {

// The outputs of phases 1 to Factor - 1 for the n samples starting at x (with Taps - 1 earlier
// samples before x); their largest absolute value. Phase 0 reproduces the samples themselves
// (its one coefficient is 1), so its peak is the sample peak. Four outputs at a time, the
// products added in the same order as for one output, so a block edge changes nothing. A
// NaN never counts, as in libebur128's comparisons.
template <uint32_t Factor, uint32_t Taps>
float interpolated_peak(const float (&coeffs)[4][kPeakMeterMaxTaps], const float* x, size_t n) {
  constexpr uint32_t kPhases = Factor - 1;
  __m128 c[kPhases][Taps];
  for (uint32_t f = 0; f < kPhases; ++f)
    for (uint32_t k = 0; k < Taps; ++k) c[f][k] = _mm_set1_ps(coeffs[f + 1][k]);
  const __m128 sign = _mm_set1_ps(-0.0f);
  __m128 vmax = _mm_setzero_ps();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 acc[kPhases];
#pragma GCC unroll 4
    for (uint32_t f = 0; f < kPhases; ++f) acc[f] = _mm_setzero_ps();
#pragma GCC unroll 24
    for (uint32_t k = 0; k < Taps; ++k) {
      const __m128 v = _mm_loadu_ps(x + i - k);
#pragma GCC unroll 4
      for (uint32_t f = 0; f < kPhases; ++f) acc[f] = _mm_add_ps(acc[f], _mm_mul_ps(c[f][k], v));
    }
#pragma GCC unroll 4
    for (uint32_t f = 0; f < kPhases; ++f) vmax = _mm_max_ps(_mm_andnot_ps(sign, acc[f]), vmax);
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, vmax);
  float peak = 0;
  for (float l : lanes)
    if (l > peak) peak = l;
  for (; i < n; ++i) {
    for (uint32_t f = 1; f < Factor; ++f) {
      float acc = 0;
      for (uint32_t k = 0; k < Taps; ++k) acc += coeffs[f][k] * x[i - k];
      const float a = std::fabs(acc);
      if (a > peak) peak = a;
    }
  }
  return peak;
}

// One pass: the samples as float in line after the delay line, the sample peak from the
// samples as they are (in double, as libebur128 keeps it).
template <class T>
double convert_pass(float* dst, const T* src, size_t stride, size_t n, double scale) {
  double peak = 0;
  for (size_t i = 0; i < n; ++i) {
    const double v = double(src[i * stride]) / scale;
    const double a = std::fabs(v);
    if (a > peak) peak = a;
    dst[i] = float(v);
  }
  return peak;
}

}  // namespace

void audio_peak_meter_init(AudioPeakMeter& meter, uint32_t frequence) {
  meter = AudioPeakMeter{};
  // libebur128's interpolator: 49 taps of a Hann-windowed sinc cut at the original Nyquist
  // frequency, split into `factor` phases; coefficients below 1e-6 are left out.
  // Every coefficient of phase 0 but the centre one (1) falls on a zero of the sinc, and the
  // other phases have (49 - 1) / factor taps each.
  constexpr uint32_t kTaps = 49;
  meter.factor = frequence < 96000 ? 4 : frequence < 192000 ? 2 : 1;
  if (meter.factor == 1) return;
  const uint32_t factor = meter.factor;
  meter.taps = (kTaps - 1) / factor;
  for (uint32_t j = 0; j < kTaps; ++j) {
    const double m = double(j) - double(kTaps - 1) / 2.0;
    double c = 1.0;
    if (std::fabs(m) > 0.000001) c = std::sin(m * M_PI / factor) / (m * M_PI / factor);
    c *= 0.5 * (1 - std::cos(2 * M_PI * j / (kTaps - 1)));
    if (std::fabs(c) > 0.000001 && j % factor != 0) meter.coeffs[j % factor][j / factor] = float(c);
  }
}

void audio_peak_meter_add(AudioPeakMeter& meter, const void* samples,
                          AudioPcmDescriptor descriptor, size_t stride, size_t n) {
  const uint32_t history = meter.taps ? meter.taps - 1 : 0;
  float* const pass = meter.line + history;
  size_t done = 0;
  while (done < n) {
    const size_t m = n - done < kPeakMeterChunk ? n - done : kPeakMeterChunk;
    double sp;
    switch (descriptor) {
      case AUDIO_PCM_S16_LE:
        sp = convert_pass(pass, static_cast<const int16_t*>(samples) + done * stride, stride, m,
                          32768.0);
        break;
      case AUDIO_PCM_S32_LE:
        sp = convert_pass(pass, static_cast<const int32_t*>(samples) + done * stride, stride, m,
                          2147483648.0);
        break;
      case AUDIO_PCM_F32_LE:
        sp = convert_pass(pass, static_cast<const float*>(samples) + done * stride, stride, m, 1.0);
        break;
      case AUDIO_PCM_F64_LE:
        sp = convert_pass(pass, static_cast<const double*>(samples) + done * stride, stride, m,
                          1.0);
        break;
      default:
        throw std::runtime_error("Unsupported audio descriptor");
    }
    if (sp > meter.sample_peak) meter.sample_peak = sp;
    float tp = 0;
    if (meter.factor == 4)
      tp = interpolated_peak<4, 12>(meter.coeffs, pass, m);
    else if (meter.factor == 2)
      tp = interpolated_peak<2, 24>(meter.coeffs, pass, m);
    if (double(tp) > meter.true_peak) meter.true_peak = tp;
    // The last samples of this pass become the delay line of the next.
    std::memmove(meter.line, meter.line + m, history * sizeof(float));
    done += m;
  }
}
