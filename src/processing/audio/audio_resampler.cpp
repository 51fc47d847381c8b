#include "processing/audio/audio_resampler.h"

#include <samplerate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// Look-ahead of the best-quality sinc filter: 144 input samples (half its length) when
// up-sampling, 144 output samples when down-sampling, plus a small margin.
constexpr uint64_t kFilterHalfLength = 148;
// Slack of the pending buffers over the delay (libsamplerate rounds its output counts).
constexpr uint64_t kPendingSlack = 256;
// libsamplerate's SRC_ERR_MALLOC_FAILED.
constexpr int kSrcErrMalloc = 1;

[[noreturn]] void throw_src_error(int err) {
  std::printf("Sample rate error : %s\n", src_strerror(err));
  throw std::runtime_error("Frequency conversion error");
}

bool skipped(uint64_t skip_mask, uint32_t ch) { return ch < 64 && ((skip_mask >> ch) & 1); }

}  // namespace

uint64_t audio_resampler_delay(uint32_t fin, uint32_t fout) {
  const uint64_t base = (uint64_t{fout} * 19 + 1999) / 2000;  // 9.5 ms
  uint64_t need = kFilterHalfLength;
  if (fin != 0 && fout > fin && src_is_valid_ratio(double(fout) / fin))
    need = (kFilterHalfLength * fout + fin - 1) / fin;
  return std::max(base, need);
}

void audio_resampler_init(AudioResampler& rs) { rs = AudioResampler{}; }

void audio_resampler_free(AudioResampler& rs) {
  for (uint32_t c = 0; c < rs.channels; ++c) {
    if (rs.states && rs.states[c]) src_delete(rs.states[c]);
    if (rs.pending) delete[] rs.pending[c];
  }
  delete[] rs.states;
  delete[] rs.pending;
  delete[] rs.pending_count;
  audio_resampler_init(rs);
}

void audio_resampler_setup(AudioResampler& rs, uint32_t channels, uint32_t fin, uint32_t fout,
                           uint64_t skip_mask) {
  audio_resampler_free(rs);
  rs.frequence_in = fin;
  rs.frequence_out = fout;
  rs.ratio = double(fout) / fin;
  rs.delay = audio_resampler_delay(fin, fout);
  rs.pending_capacity = rs.delay + kPendingSlack;
  try {
    rs.states = new SRC_STATE_tag*[channels]();
    rs.pending = new float*[channels]();
    rs.pending_count = new uint64_t[channels]();
    rs.channels = channels;  // from here free() walks the tables
    for (uint32_t c = 0; c < channels; ++c) {
      if (skipped(skip_mask, c)) continue;
      int err = 0;
      SRC_STATE* st = src_new(SRC_SINC_BEST_QUALITY, 1, &err);
      if (!st) {
        if (err == kSrcErrMalloc) throw std::bad_alloc();
        throw_src_error(err);
      }
      rs.states[c] = st;
      rs.pending[c] = new float[rs.pending_capacity];
    }
  } catch (...) {
    audio_resampler_free(rs);
    throw;
  }
  audio_resampler_reset(rs);
}

void audio_resampler_reset(AudioResampler& rs) {
  for (uint32_t c = 0; c < rs.channels; ++c) {
    if (!rs.states[c]) continue;
    src_reset(rs.states[c]);
    std::memset(rs.pending[c], 0, rs.delay * sizeof(float));
    rs.pending_count[c] = rs.delay;
  }
}

void audio_resampler_process(AudioResampler& rs, uint32_t ch, const float* in, uint64_t a,
                             float* out, uint64_t b) {
  if (ch >= rs.channels || !rs.states[ch]) return;
  SRC_STATE* st = rs.states[ch];
  float* pend = rs.pending[ch];
  uint64_t& pc = rs.pending_count[ch];

  // Output made during earlier blocks comes first.
  const uint64_t head = std::min(pc, b);
  std::memcpy(out, pend, head * sizeof(float));
  std::memmove(pend, pend + head, (pc - head) * sizeof(float));
  pc -= head;
  uint64_t filled = head;
  uint64_t used = 0;

  SRC_DATA d{};
  d.end_of_input = 0;
  d.src_ratio = rs.ratio;
  if (filled < b) {
    d.data_in = in;
    d.input_frames = long(a);
    d.data_out = out + filled;
    d.output_frames = long(b - filled);
    if (int err = src_process(st, &d)) throw_src_error(err);
    filled += uint64_t(d.output_frames_gen);
    used += uint64_t(d.input_frames_used);
  }
  // The block is full: what the rest of the input gives is kept for the next block.
  while (used < a && pc < rs.pending_capacity) {
    d.data_in = in + used;
    d.input_frames = long(a - used);
    d.data_out = pend + pc;
    d.output_frames = long(rs.pending_capacity - pc);
    if (int err = src_process(st, &d)) throw_src_error(err);
    pc += uint64_t(d.output_frames_gen);
    used += uint64_t(d.input_frames_used);
    if (d.input_frames_used == 0 && d.output_frames_gen == 0) break;
  }
  if (used != a)
    std::printf("Warning : not all input samples used for frequency conv (Expected %u ; found %ld)\n",
                unsigned(a), long(used));
  if (filled < b) std::memset(out + filled, 0, (b - filled) * sizeof(float));
}
