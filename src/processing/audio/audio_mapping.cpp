/*
 * Builds a routing table from per-input bit masks and uses it to sum input planes into output
 * planes. Setup turns the masks round, from "which outputs does this input feed" to "which inputs
 * feed this output", so that processing walks only the planes it needs. Params must go through
 * init before setup or free, since both test the table pointer.
 */
#include "processing/audio/audio_mapping.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// No restrict: the destination may be one of the sources (running sums).
void add_p_f_2(float* dst, const float* a, const float* b, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) dst[i] = a[i] + b[i];
}

void add_p_f_3(float* dst, const float* a, const float* b, const float* c, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) dst[i] = a[i] + b[i] + c[i];
}

void add_p_f_4(float* dst, const float* a, const float* b, const float* c, const float* d,
               uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) dst[i] = a[i] + b[i] + c[i] + d[i];
}

}  // namespace

void audio_mapping_params_init(AudioMappingProcessParams& params) {
  params.nb_tracks_in = 0;
  params.nb_tracks_out = 0;
  params.channel_map = nullptr;
}

// Sets count to the full capacity; setup resets it to 0 and then uses it as the fill position.
void mapping_ch_alloc(MappingCh& ch, uint32_t nb_in) {
  if (nb_in == 0) throw std::runtime_error("Invalid track in (0)");
  ch.inputs = new uint32_t[nb_in]();
  ch.count = nb_in;
}

void audio_mapping_params_free(AudioMappingProcessParams& params) {
  if (!params.channel_map) return;
  for (uint32_t k = 0; k < params.nb_tracks_out; ++k) delete[] params.channel_map[k].inputs;
  delete[] params.channel_map;
  // Clearing the pointer makes a second free do nothing and lets setup run again.
  params.channel_map = nullptr;
}

void audio_mapping_params_setup(AudioMappingProcessParams& params, uint32_t nb_in, uint32_t nb_out,
                                const uint64_t* masks) {
  if (nb_in == 0 || nb_out == 0) throw std::runtime_error("Invalid tracks count In,out (0)");
  // Must come before the new counts are stored: free walks the old table by the old nb_tracks_out.
  audio_mapping_params_free(params);

  params.nb_tracks_in = nb_in;
  params.nb_tracks_out = nb_out;
  params.channel_map = new MappingCh[nb_out]();  // zeroed: free() skips entries not yet built
  try {
    for (uint32_t k = 0; k < nb_out; ++k) {
      MappingCh& ch = params.channel_map[k];
      mapping_ch_alloc(ch, nb_in);
      ch.count = 0;
      const uint64_t bit = uint64_t{1} << (k % 64);
      // Masks {1, 3, 2} give output 0 the inputs 0 and 1, and output 1 the inputs 1 and 2.
      for (uint32_t c = 0; c < nb_in; ++c)
        if (masks[c] & bit) ch.inputs[ch.count++] = c;
    }
  } catch (...) {
    audio_mapping_params_free(params);
    throw;
  }
  params.dsp = {add_p_f_2, add_p_f_3, add_p_f_4};
}

void audio_mapping_process(const AudioMappingProcessParams& params, float* const* out,
                           const float* const* in, uint64_t n) {
  const AudioAddDsp& dsp = params.dsp;
  for (uint32_t k = 0; k < params.nb_tracks_out; ++k) {
    const MappingCh& ch = params.channel_map[k];
    const uint32_t* idx = ch.inputs;
    float* dst = out[k];
    // Each continue goes on to the next output; only counts of four or more reach the code after
    // the switch.
    switch (ch.count) {
      case 0:
        std::memset(dst, 0, n * sizeof(float));
        continue;
      case 1:
        if (dst != in[idx[0]]) std::memmove(dst, in[idx[0]], n * sizeof(float));
        continue;
      case 2:
        dsp.add_p_f_2(dst, in[idx[0]], in[idx[1]], n);
        continue;
      case 3:
        dsp.add_p_f_3(dst, in[idx[0]], in[idx[1]], in[idx[2]], n);
        continue;
      default:
        break;
    }
    // Four at a time, then the running sum takes up to three more per pass.
    dsp.add_p_f_4(dst, in[idx[0]], in[idx[1]], in[idx[2]], in[idx[3]], n);
    // Nine inputs take three passes: 4, then 3, then 2. From the second pass on dst holds the
    // running sum, so it must not be the plane of an input still to be added.
    uint32_t next = 4;
    while (next < ch.count) {
      const uint32_t left = ch.count - next;
      if (left >= 3) {
        dsp.add_p_f_4(dst, dst, in[idx[next]], in[idx[next + 1]], in[idx[next + 2]], n);
        next += 3;
      } else if (left == 2) {
        dsp.add_p_f_3(dst, dst, in[idx[next]], in[idx[next + 1]], n);
        next += 2;
      } else {
        dsp.add_p_f_2(dst, dst, in[idx[next]], n);
        next += 1;
      }
    }
  }
}
