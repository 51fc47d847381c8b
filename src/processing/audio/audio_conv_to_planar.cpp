/*
 * Decodes stored PCM into one float plane per channel and resamples those planes when the input
 * and output rates differ. One reader type per sample format is combined with kernel templates
 * into constant tables; audio_conv_to_planar_set_coeff_read stores the matching entry in the
 * params record, so the format is decided once and not per sample. Processing calls the stored
 * pointer, which writes straight to the caller's planes or, when resampling, to the record's
 * buffers that the resampler then reads. A record must be initialised and then set up before it
 * converts anything.
 */
#include "processing/audio/audio_conv_to_planar.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "media/console/engine_console.h"

namespace {

// Sample readers: one stored sample to float, as 32-bit float arithmetic (the integer is
// converted, then multiplied once). Float samples are clamped to [-1, 1], NaN reads as 0.

inline uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t le16(const uint8_t* p) { return uint32_t(p[1]) << 8 | p[0]; }
// The casts come before the shifts because a byte promotes to signed int, where 0x80 << 24 does
// not fit. Reading byte by byte also makes the result independent of the host's byte order and of
// the alignment of p.
inline uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }
inline uint64_t le64(const uint8_t* p) { return uint64_t(le32(p + 4)) << 32 | le32(p); }

// A NaN fails both comparisons and reaches the last line unchanged, where v == v is false and 0 is
// returned. Infinities end at 1 or -1.
inline float clamp_f(float v) {
  float r = v > 1.0f ? 1.0f : v;
  r = v < -1.0f ? -1.0f : r;
  return v == v ? r : 0.0f;
}
// Clamped in double first, so the narrowing never sees a value out of float's range.
inline float clamp_d(double v) {
  double r = v > 1.0 ? 1.0 : v;
  r = v < -1.0 ? -1.0 : r;
  return v == v ? float(r) : 0.0f;
}

// 1 / (8388607 x 256): a 24-bit sample, held in the top 24 bits, scaled by 1 / (2^23 - 1).
constexpr float kS24Scale = 4.656613428188905e-10f;

// B is the stored size in bytes, from which the kernels compute their strides. Bytes are centred
// on 128: 0 gives -1.0, 128 gives 0.0 and 255 gives 0.9921875.
struct U8 {
  static constexpr size_t B = 1;
  static float load(const uint8_t* p) { return float(int32_t(p[0]) - 128) * 0.0078125f; }
};
struct S16Le {
  static constexpr size_t B = 2;
  // The int16_t cast restores the sign: bytes 00 80 join to 0x8000, become -32768 and give -1.0.
  static float load(const uint8_t* p) { return float(int16_t(le16(p))) * (1.0f / 32768.0f); }
};
struct S16Be {
  static constexpr size_t B = 2;
  static float load(const uint8_t* p) { return float(int16_t(be16(p))) * (1.0f / 32768.0f); }
};
struct S24Le {
  static constexpr size_t B = 3;
  static float load(const uint8_t* p) {
    // The bytes fill the top of the word so that bit 23 lands on the sign bit and needs no
    // separate sign extension. 0x7FFFFF gives 1.0, while 0x800000 gives about -1.0000001, since
    // integer formats are not clamped.
    const uint32_t u = uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24;
    return float(int32_t(u)) * kS24Scale;
  }
};
struct S24Be {
  static constexpr size_t B = 3;
  static float load(const uint8_t* p) {
    const uint32_t u = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8;
    return float(int32_t(u)) * kS24Scale;
  }
};
struct S32Le {
  static constexpr size_t B = 4;
  // The conversion to float rounds to 24 significant bits, so 2147483647 becomes 2147483648 and
  // gives exactly 1.0.
  static float load(const uint8_t* p) { return float(int32_t(le32(p))) * (1.0f / 2147483648.0f); }
};
struct S32Be {
  static constexpr size_t B = 4;
  static float load(const uint8_t* p) { return float(int32_t(be32(p))) * (1.0f / 2147483648.0f); }
};
struct F32Le {
  static constexpr size_t B = 4;
  static float load(const uint8_t* p) { return clamp_f(std::bit_cast<float>(le32(p))); }
};
struct F32Be {
  static constexpr size_t B = 4;
  static float load(const uint8_t* p) { return clamp_f(std::bit_cast<float>(be32(p))); }
};
struct F64Le {
  static constexpr size_t B = 8;
  static float load(const uint8_t* p) { return clamp_d(std::bit_cast<double>(le64(p))); }
};
struct F64Be {
  static constexpr size_t B = 8;
  static float load(const uint8_t* p) { return clamp_d(std::bit_cast<double>(be64(p))); }
};

// In AudioPcmDescriptor order.
using Formats = std::tuple<U8, S16Le, S16Be, S24Le, S24Be, S32Le, S32Be, F32Le, F32Be, F64Le, F64Be>;
// Kernels are picked by position, and the range check compares with AUDIO_PCM_LAST, not with this
// count. A new descriptor therefore needs its reader at the same place in the tuple.
constexpr size_t kFormats = std::tuple_size_v<Formats>;

// Coefficient 2: output sample k averages input frames 2k and 2k + 1 of the same channel.

template <class P, int C>
void mono_kernel(float* out, const uint8_t* in, uint64_t n) {
  constexpr size_t B = P::B;
  if constexpr (C == 1) {
    for (uint64_t i = 0; i < n; ++i) out[i] = P::load(in + i * B);
  } else {
    // Reads 2n samples for n outputs: out[3] is the mean of samples 6 and 7.
    for (uint64_t i = 0; i < n; ++i)
      out[i] = (P::load(in + 2 * i * B) + P::load(in + (2 * i + 1) * B)) * 0.5f;
  }
}

template <class P, int C>
void stereo_kernel(float* out0, float* out1, const uint8_t* in, uint64_t n) {
  constexpr size_t B = P::B;
  constexpr size_t F = 2 * B;  // one L R frame
  if constexpr (C == 1) {
    for (uint64_t i = 0; i < n; ++i) {
      out0[i] = P::load(in + i * F);
      out1[i] = P::load(in + i * F + B);
    }
  } else {
    for (uint64_t i = 0; i < n; ++i) {
      const uint8_t* f0 = in + 2 * i * F;
      const uint8_t* f1 = f0 + F;
      out0[i] = (P::load(f0) + P::load(f1)) * 0.5f;
      out1[i] = (P::load(f0 + B) + P::load(f1 + B)) * 0.5f;
    }
  }
}

// Interleaved input of 3 or more channels: channel c of frame f at index f x channels + c.
template <class P, int C>
void multi_kernel(const AudioProcessToPlanarDsp*, float* const* out, const uint8_t* const* in,
                  uint32_t channels, uint64_t n) {
  constexpr size_t B = P::B;
  // Six 24-bit channels make frames of 18 bytes, and channel 2 starts at byte 6. Each output plane
  // is filled by its own pass over the input.
  const size_t frame = size_t{channels} * B;
  for (uint32_t c = 0; c < channels; ++c) {
    float* o = out[c];
    const uint8_t* p = in[0] + size_t{c} * B;
    if constexpr (C == 1) {
      for (uint64_t i = 0; i < n; ++i) o[i] = P::load(p + i * frame);
    } else {
      for (uint64_t i = 0; i < n; ++i)
        o[i] = (P::load(p + 2 * i * frame) + P::load(p + (2 * i + 1) * frame)) * 0.5f;
    }
  }
}

template <int C, size_t... I>
constexpr std::array<AudioToPlanarMonoFn, kFormats> mono_table(std::index_sequence<I...>) {
  return {mono_kernel<std::tuple_element_t<I, Formats>, C>...};
}
template <int C, size_t... I>
constexpr std::array<AudioToPlanarStereoFn, kFormats> stereo_table(std::index_sequence<I...>) {
  return {stereo_kernel<std::tuple_element_t<I, Formats>, C>...};
}
template <int C, size_t... I>
constexpr std::array<AudioToPlanarProcessFn, kFormats> multi_table(std::index_sequence<I...>) {
  return {multi_kernel<std::tuple_element_t<I, Formats>, C>...};
}

constexpr auto kSeq = std::make_index_sequence<kFormats>{};
// [coefficient - 1][descriptor]
constexpr std::array<AudioToPlanarMonoFn, kFormats> kMono[2] = {mono_table<1>(kSeq), mono_table<2>(kSeq)};
constexpr std::array<AudioToPlanarStereoFn, kFormats> kStereo[2] = {stereo_table<1>(kSeq),
                                                                    stereo_table<2>(kSeq)};
// These entries go straight into params.process, whereas those of kMono and kStereo go into dsp
// and are reached through process_mono and process_stereo.
constexpr std::array<AudioToPlanarProcessFn, kFormats> kMulti[2] = {multi_table<1>(kSeq),
                                                                    multi_table<2>(kSeq)};

// Serves planar input of any channel count, as each plane is then a mono stream of its own.
void process_mono(const AudioProcessToPlanarDsp* dsp, float* const* out, const uint8_t* const* in,
                  uint32_t channels, uint64_t n) {
  for (uint32_t c = 0; c < channels; ++c) dsp->to_planar_mono(out[c], in[c], n);
}

void process_stereo(const AudioProcessToPlanarDsp* dsp, float* const* out,
                    const uint8_t* const* in, uint32_t, uint64_t n) {
  dsp->to_planar_stereo(out[0], out[1], in[0], n);
}

// Walks params.channels entries, so the count must still be the one the table was allocated with.
// Null planes left by a failed allocation are harmless to delete[], and the reset pointer makes a
// second call do nothing.
void free_buffers(AudioProcessToPlanarParams& params) {
  if (!params.buffers) return;
  for (uint32_t c = 0; c < params.channels; ++c) delete[] params.buffers[c];
  delete[] params.buffers;
  params.buffers = nullptr;
  params.buffers_nb_samples = 0;
}

// Channels from 64 on have no bit in the mask and are never skipped; the test also keeps the shift
// below 64, from where it is undefined. Mask 5 skips channels 0 and 2.
bool skipped(uint64_t mask, uint32_t ch) { return ch < 64 && ((mask >> ch) & 1); }

}  // namespace

// Must come before the first setup, which releases whatever buffers points to. A record already
// set up has to be freed first, since its pointer is overwritten here.
void audio_conv_to_planar_init(AudioProcessToPlanarParams& params) {
  params.channel_skip_mask = 0;
  params.descriptor = 0;
  params.channels = 1;
  params.is_planar = 0;
  params.frequence_in = 0;
  params.frequence_out = 0;
  params.ratio = 1.0;
  params.need_resample = 0;
  params.coeff_read = 1;
  params.buffers = nullptr;
  params.buffers_nb_samples = 0;
  params.process = nullptr;
  audio_resampler_init(params.resampler);
}

void audio_conv_to_planar_setup(AudioProcessToPlanarParams& params, const AudioTrackDescriptor& desc,
                                uint64_t skip_mask, uint32_t frequence_out, int32_t coeff_read,
                                uint32_t seconds) {
  // Checked before anything is released, so a refused call leaves an earlier setup as it was.
  if (desc.channels == 0 || desc.frequence == 0 || seconds == 0 || coeff_read == 0 ||
      frequence_out == 0) {
    engine_printf("ERR : Channels : %u ; Freq : %u ; Freq Out ; %u ; Coeff Read : %d, Initial sec intern : %u\n",
                desc.channels, desc.frequence, frequence_out, coeff_read, seconds);
    throw std::runtime_error("Zero value audio process p f");
  }
  // The intermediate table is sized by the channel count: drop an earlier one first.
  free_buffers(params);
  audio_resampler_free(params.resampler);

  params.channel_skip_mask = skip_mask;
  params.channels = desc.channels;
  params.frequence_in = desc.frequence;
  params.descriptor = desc.descriptor;
  // One channel is laid out the same either way; marking it planar sends it through the mono
  // kernels.
  params.is_planar = desc.channels == 1 ? 1 : desc.is_planar;
  params.frequence_out = frequence_out;
  params.need_resample = frequence_out != desc.frequence;
  params.ratio = params.need_resample ? double(frequence_out) / double(desc.frequence) : 1.0;

  audio_conv_to_planar_set_coeff_read(params, coeff_read);
  // Sized ahead so that blocks up to this length need no allocation while processing: 2 seconds at
  // 44100 Hz take 88200 samples per channel.
  audio_conv_to_planar_alloc_buffers(params, uint64_t{seconds} * desc.frequence);
  if (params.need_resample)
    audio_resampler_setup(params.resampler, params.channels, params.frequence_in,
                          params.frequence_out, skip_mask);
}

void audio_conv_to_planar_setup_from_track(AudioProcessToPlanarParams& params,
                                           const AudioTrackData& track, uint64_t skip_mask,
                                           uint32_t frequence_out, int32_t coeff_read,
                                           uint32_t seconds) {
  const AudioTrackDescriptor desc{track.descriptor,         track.is_planar,
                                  track.channels,           track.frequence,
                                  track.nb_bytes_by_sample, track.nb_bytes_by_sec};
  audio_conv_to_planar_setup(params, desc, skip_mask, frequence_out, coeff_read, seconds);
}

void audio_conv_to_planar_set_coeff_read(AudioProcessToPlanarParams& params, int32_t coeff_read) {
  if (coeff_read != 1 && coeff_read != 2) throw std::runtime_error("Coeff read not supported");
  params.coeff_read = coeff_read;
  const int k = coeff_read - 1;
  // Interleaved input of two or more channels has its own kernels; planar or single-channel input
  // falls through to mono. Each branch tests the descriptor before using it as a table index.
  if (!params.is_planar && params.channels == 2) {
    if (params.descriptor > AUDIO_PCM_LAST) throw std::runtime_error("Unsupported pcm codec stereo");
    params.process = process_stereo;
    params.dsp.to_planar_stereo = kStereo[k][params.descriptor];
  } else if (!params.is_planar && params.channels >= 3) {
    if (params.descriptor > AUDIO_PCM_LAST)
      throw std::runtime_error("Unsupported pcm codec multi channels");
    params.process = kMulti[k][params.descriptor];
  } else {
    if (params.descriptor > AUDIO_PCM_LAST) throw std::runtime_error("Unsupported pcm codec mono");
    params.process = process_mono;
    params.dsp.to_planar_mono = kMono[k][params.descriptor];
  }
}

void audio_conv_to_planar_alloc_buffers(AudioProcessToPlanarParams& params, uint64_t n) {
  if (!params.buffers) {
    params.buffers = new float*[params.channels]();
    params.buffers_nb_samples = 0;
  }
  if (params.buffers_nb_samples >= n) return;
  // Old samples are not kept. The pointers are nulled and the size zeroed before allocating, so
  // that if new throws part way the record can still be freed or grown by a later call.
  for (uint32_t c = 0; c < params.channels; ++c) {
    delete[] params.buffers[c];
    params.buffers[c] = nullptr;
  }
  params.buffers_nb_samples = 0;
  if (n > SIZE_MAX / sizeof(float)) throw std::bad_alloc();
  for (uint32_t c = 0; c < params.channels; ++c) params.buffers[c] = new float[n];
  params.buffers_nb_samples = n;
}

void audio_conv_to_planar_free(AudioProcessToPlanarParams& params) {
  free_buffers(params);
  audio_resampler_free(params.resampler);
}

uint64_t audio_conv_to_planar_lead(const AudioProcessToPlanarParams& params) {
  return params.need_resample ? params.resampler.lead : 0;
}

void audio_conv_to_planar_start_run(AudioProcessToPlanarParams& params,
                                    const uint8_t* const* lead_in) {
  if (!params.need_resample) return;
  AudioResampler& rs = params.resampler;
  // The old state is cleared before the lead is fed, or samples of the previous run would be
  // filtered into this one.
  audio_resampler_reset(rs);
  audio_conv_to_planar_alloc_buffers(params, rs.lead);
  if (lead_in)
    params.process(&params.dsp, params.buffers, lead_in, params.channels, rs.lead);
  else
    for (uint32_t c = 0; c < params.channels; ++c) std::fill_n(params.buffers[c], rs.lead, 0.0f);
  for (uint32_t c = 0; c < params.channels; ++c)
    if (!skipped(params.channel_skip_mask, c)) audio_resampler_feed(rs, c, params.buffers[c], rs.lead);
}

// The planes are read in the format given at setup; the track's own format fields are not
// consulted.
void audio_conv_to_planar_process(AudioProcessToPlanarParams* params, float* const* out,
                                  const AudioTrackData* track, uint32_t seconds) {
  if (seconds == 0) throw std::runtime_error("Invalid sec duration audio process");
  if (!params) throw std::runtime_error("Invalid params\n");
  if (!track) throw std::runtime_error("Invalid track_in\n");
  audio_conv_to_planar_process_seconds(params, out, track->planes, seconds);
}

void audio_conv_to_planar_process_seconds(AudioProcessToPlanarParams* params, float* const* out,
                                          const uint8_t* const* in, uint32_t seconds) {
  if (seconds == 0) throw std::runtime_error("Invalid sec duration audio process");
  if (!params) throw std::runtime_error("Invalid params\n");
  AudioProcessToPlanarParams& p = *params;
  const uint64_t b = uint64_t{seconds} * p.frequence_out;
  if (!p.need_resample) {
    p.process(&p.dsp, out, in, p.channels, b);
    return;
  }
  // Both counts cover the same duration: 2 seconds from 44100 to 48000 Hz decode a = 88200 samples
  // and yield b = 96000. With coeff_read 2 the kernel reads 2a input frames.
  const uint64_t a = uint64_t{seconds} * p.frequence_in;
  audio_conv_to_planar_alloc_buffers(p, a);
  p.process(&p.dsp, p.buffers, in, p.channels, a);
  for (uint32_t c = 0; c < p.channels; ++c) {
    // A skipped channel has been decoded, but its output plane stays unwritten. Without resampling
    // the mask has no effect.
    if (skipped(p.channel_skip_mask, c)) continue;
    audio_resampler_process(p.resampler, c, p.buffers[c], a, out[c], b);
  }
}

// Bytes inside an element keep their order, so passing a whole interleaved frame as the element
// reverses time without swapping channels: 16-bit stereo uses elem_size 4. A count of 0 copies
// nothing.
void audio_conv_copy_reversed(void* dst, const void* src, uint64_t count, uint64_t elem_size) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  for (uint64_t i = 0; i < count; ++i)
    std::memcpy(d + i * elem_size, s + (count - 1 - i) * elem_size, elem_size);
}

void audio_conv_fill_silence(void* buffer, AudioPcmDescriptor descriptor, uint64_t n,
                             uint32_t channels) {
  if (descriptor > AUDIO_PCM_LAST) throw std::runtime_error("Unknown audio descriptor");
  // The product is 64-bit because n is: 48000 frames of 2 channels at 2 bytes a sample fill 192000
  // bytes. The buffer must hold them all; for a single plane, channels is 1.
  const uint64_t bytes = n * channels * audio_pcm_descriptor_bytes_per_sample(descriptor);
  std::memset(buffer, audio_pcm_descriptor_silence_byte(descriptor), bytes);
}
