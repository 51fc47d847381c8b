#include "processing/audio/audio_resampler.h"

#include <soxr.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "media/console/engine_console.h"

namespace {

// How much output the converter holds back at most, with the block sizes set in
// runtime_spec() below (measured over every pair of the usual rates from 8 to 192 kHz, fed
// one sample at a time): up to 617 samples of the input when up-sampling (scaled to output
// samples by the ratio), up to 809 output samples when down-sampling. Rounded up.
constexpr uint64_t kHoldBackInputUp = 640;
constexpr uint64_t kHoldBackOutputDown = 832;
// The widest ratio either way.
constexpr uint32_t kMaxRatio = 256;

[[noreturn]] void throw_src_error(const char* text) {
  engine_printf("Sample rate error : %s\n", text);
  throw std::runtime_error("Frequency conversion error");
}

bool skipped(uint64_t skip_mask, uint32_t ch) { return ch < 64 && ((skip_mask >> ch) & 1); }

// Small transform blocks keep the output held back short; the cost stays far below a
// millisecond per second of sound.
soxr_runtime_spec_t runtime_spec() {
  soxr_runtime_spec_t spec = soxr_runtime_spec(1);
  spec.log2_min_dft_size = 8;
  spec.log2_large_dft_size = 10;
  return spec;
}

}  // namespace

uint64_t audio_resampler_lead(uint32_t fin, uint32_t fout) {
  if (fin == 0 || fout == 0) return 0;
  if (fout > fin) return kHoldBackInputUp;
  return (kHoldBackOutputDown * fin + fout - 1) / fout;
}

void audio_resampler_init(AudioResampler& rs) { rs = AudioResampler{}; }

void audio_resampler_free(AudioResampler& rs) {
  for (uint32_t c = 0; c < rs.channels; ++c)
    if (rs.states && rs.states[c]) soxr_delete(rs.states[c]);
  delete[] rs.states;
  audio_resampler_init(rs);
}

void audio_resampler_setup(AudioResampler& rs, uint32_t channels, uint32_t fin, uint32_t fout,
                           uint64_t skip_mask) {
  audio_resampler_free(rs);
  if (fin == 0 || fout == 0 || uint64_t{fout} > uint64_t{fin} * kMaxRatio ||
      uint64_t{fin} > uint64_t{fout} * kMaxRatio)
    throw_src_error("ratio outside [1/256, 256]");
  rs.frequence_in = fin;
  rs.frequence_out = fout;
  rs.ratio = double(fout) / fin;
  rs.lead = audio_resampler_lead(fin, fout);
  try {
    rs.states = new soxr*[channels]();
    rs.channels = channels;  // from here free() walks the table
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, SOXR_ROLLOFF_NONE);
    const soxr_runtime_spec_t runtime = runtime_spec();
    for (uint32_t c = 0; c < channels; ++c) {
      if (skipped(skip_mask, c)) continue;
      soxr_error_t err = nullptr;
      rs.states[c] = soxr_create(fin, fout, 1, &err, &io, &quality, &runtime);
      if (!rs.states[c]) throw_src_error(err ? err : "no converter");
    }
  } catch (...) {
    audio_resampler_free(rs);
    throw;
  }
  audio_resampler_reset(rs);
}

void audio_resampler_reset(AudioResampler& rs) {
  for (uint32_t c = 0; c < rs.channels; ++c)
    if (rs.states[c])
      if (soxr_error_t err = soxr_clear(rs.states[c])) throw_src_error(err);
}

void audio_resampler_feed(AudioResampler& rs, uint32_t ch, const float* in, uint64_t a) {
  if (ch >= rs.channels || !rs.states[ch] || a == 0) return;
  // No output asked: the converter queues the whole input (no count asked back).
  float none = 0;
  size_t made = 0;
  if (soxr_error_t err = soxr_process(rs.states[ch], in, a, nullptr, &none, 0, &made))
    throw_src_error(err);
}

void audio_resampler_process(AudioResampler& rs, uint32_t ch, const float* in, uint64_t a,
                             float* out, uint64_t b) {
  if (ch >= rs.channels || !rs.states[ch]) return;
  // The converter takes the whole input and gives what the block asks for; output made
  // beyond it waits inside the converter for the next block. It may give its output in
  // several pieces: it is asked again, with no more input, until the block is full or it has
  // nothing more (a non-null input of length 0 asks without ending the stream).
  uint64_t filled = 0;
  const float* give = in;
  size_t give_n = a;
  for (;;) {
    size_t made = 0;
    if (soxr_error_t err = soxr_process(rs.states[ch], give, give_n, nullptr, out + filled,
                                        b - filled, &made))
      throw_src_error(err);
    filled += made;
    give_n = 0;
    if (filled == b || made == 0) break;
  }
  if (filled < b) {
    engine_printf("Warning : not all input samples used for frequency conv (Expected %u ; found %ld)\n",
                  unsigned(b), long(filled));
    std::memset(out + filled, 0, (b - filled) * sizeof(float));
  }
}
