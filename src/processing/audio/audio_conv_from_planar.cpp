/*
 * Converts planar float samples to one of eleven sample formats, planar or interleaved. Setup
 * picks a driver and a kernel from tables indexed by the descriptor, and process only calls
 * through the stored pointer, so setup must have succeeded first. Each format is a struct with its
 * byte width and a store function, over which the kernels are templates. Samples are written byte
 * by byte, so the output needs no alignment and does not depend on the host's byte order.
 */
#include "processing/audio/audio_conv_from_planar.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

inline void put_le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put_be16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}
inline void put_le64(uint8_t* p, uint64_t v) {
  put_le32(p, uint32_t(v));
  put_le32(p + 4, uint32_t(v >> 32));
}
inline void put_be64(uint8_t* p, uint64_t v) {
  put_be32(p, uint32_t(v >> 32));
  put_be32(p + 4, uint32_t(v));
}

// NaN is the only value unequal to itself. It becomes silence here, since it would pass through
// the limits and converting it to an integer is undefined.
inline float no_nan(float v) { return v == v ? v : 0.0f; }

// x limited to [lo, hi] (integers exact in float), then rounded to nearest with halves away
// from zero as the truncation of |x| + 0.49999997 in float, carrying the sign. Limiting
// first is the same as limiting the rounded value, and keeps every conversion in range.
inline int32_t round_limited(float x, float lo, float hi) {
  x = x < lo ? lo : x;
  x = x > hi ? hi : x;
  // The constant is the largest float below 0.5. An x of 0.49999997 gives 0.99999994 and truncates
  // to 0, where adding 0.5 would round up to 1.
  const float a = (x < 0.0f ? -x : x) + 0.49999997f;
  const int32_t r = int32_t(a);
  return x < 0.0f ? -r : r;
}

// 1.0 gives 32767 and -1.0 gives -32767; -32768 is reached only by input below -1.0, such as -1.5.
inline int32_t to_s16(float v) { return round_limited(no_nan(v) * 32767.0f, -32768.0f, 32767.0f); }
inline int32_t to_s24(float v) { return round_limited(no_nan(v) * 8388607.0f, -8388608.0f, 8388607.0f); }
// Scales by 2^31 because float cannot hold 2^31 - 1. An input of 1.0 gives 2147483648, one too
// many for int32, so the rounding is done in 64 bits and capped; -1.0 gives exactly -2147483648.
inline uint32_t to_s32(float v) {
  v = no_nan(v);
  if (v < -1.0f) return 0x80000000u;
  const float x = (v > 1.0f ? 1.0f : v) * 2147483648.0f;  // within [-2^31, 2^31]
  const float a = (x < 0.0f ? -x : x) + 0.49999997f;
  int64_t r = int64_t(a);
  r = x < 0.0f ? -r : r;
  return uint32_t(int32_t(r > 2147483647 ? 2147483647 : r));
}

struct U8 {
  static constexpr size_t B = 1;
  static void store(uint8_t* p, float v) {
    // Silence sits at 127: -1.0 gives 0, 0.0 gives 127 and 1.0 gives 254. Only input above 1.0
    // reaches 255.
    p[0] = uint8_t(round_limited(no_nan(v) * 127.0f + 127.0f, 0.0f, 255.0f));
  }
};
struct S16Le {
  static constexpr size_t B = 2;
  // The cast keeps the two's complement bits: -2 becomes 0xFFFFFFFE and is stored as FE FF.
  static void store(uint8_t* p, float v) { put_le16(p, uint32_t(to_s16(v))); }
};
struct S16Be {
  static constexpr size_t B = 2;
  static void store(uint8_t* p, float v) { put_be16(p, uint32_t(to_s16(v))); }
};
struct S24Le {
  static constexpr size_t B = 3;
  static void store(uint8_t* p, float v) {
    // Dropping the top byte loses only copies of the sign, as the value is already limited to 24
    // bits.
    const uint32_t u = uint32_t(to_s24(v));
    p[0] = uint8_t(u);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u >> 16);
  }
};
struct S24Be {
  static constexpr size_t B = 3;
  static void store(uint8_t* p, float v) {
    const uint32_t u = uint32_t(to_s24(v));
    p[0] = uint8_t(u >> 16);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u);
  }
};
struct S32Le {
  static constexpr size_t B = 4;
  static void store(uint8_t* p, float v) { put_le32(p, to_s32(v)); }
};
struct S32Be {
  static constexpr size_t B = 4;
  static void store(uint8_t* p, float v) { put_be32(p, to_s32(v)); }
};
struct F32Le {
  static constexpr size_t B = 4;
  // Float formats are not limited: 1.5 is stored as 1.5.
  static void store(uint8_t* p, float v) { put_le32(p, std::bit_cast<uint32_t>(no_nan(v))); }
};
struct F32Be {
  static constexpr size_t B = 4;
  static void store(uint8_t* p, float v) { put_be32(p, std::bit_cast<uint32_t>(no_nan(v))); }
};
struct F64Le {
  static constexpr size_t B = 8;
  static void store(uint8_t* p, float v) { put_le64(p, std::bit_cast<uint64_t>(double(no_nan(v)))); }
};
struct F64Be {
  static constexpr size_t B = 8;
  static void store(uint8_t* p, float v) { put_be64(p, std::bit_cast<uint64_t>(double(no_nan(v)))); }
};

using Formats = std::tuple<U8, S16Le, S16Be, S24Le, S24Be, S32Le, S32Be, F32Le, F32Be, F64Le, F64Be>;
// The order in `Formats` must follow the descriptor's numeric values, which index the tables
// directly.
constexpr size_t kFormats = std::tuple_size_v<Formats>;

template <class P>
void mono_kernel(uint8_t* out, const float* in, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) P::store(out + i * P::B, in[i]);
}

template <class P>
void stereo_kernel(uint8_t* out, const float* in0, const float* in1, uint64_t n) {
  // With 2-byte samples, frame 1 puts its first channel at byte 4 and its second at byte 6.
  for (uint64_t i = 0; i < n; ++i) {
    P::store(out + 2 * i * P::B, in0[i]);
    P::store(out + (2 * i + 1) * P::B, in1[i]);
  }
}

// Interleaved output of 3 or more channels: channel c of frame f at index f x channels + c.
template <class P>
void multi_kernel(const AudioProcessFromPlanarDsp*, uint8_t* const* out, const float* const* in,
                  uint32_t channels, uint64_t n) {
  // Six channels of 2 bytes make a 12-byte frame, so channel 2 is written at bytes 4, 16, 28 and
  // so on.
  const size_t frame = size_t{channels} * P::B;
  for (uint32_t c = 0; c < channels; ++c) {
    uint8_t* o = out[0] + size_t{c} * P::B;
    const float* s = in[c];
    for (uint64_t i = 0; i < n; ++i) P::store(o + i * frame, s[i]);
  }
}

template <size_t... I>
constexpr std::array<AudioFromPlanarMonoFn, kFormats> mono_table(std::index_sequence<I...>) {
  return {mono_kernel<std::tuple_element_t<I, Formats>>...};
}
template <size_t... I>
constexpr std::array<AudioFromPlanarStereoFn, kFormats> stereo_table(std::index_sequence<I...>) {
  return {stereo_kernel<std::tuple_element_t<I, Formats>>...};
}
template <size_t... I>
constexpr std::array<AudioFromPlanarProcessFn, kFormats> multi_table(std::index_sequence<I...>) {
  return {multi_kernel<std::tuple_element_t<I, Formats>>...};
}

constexpr auto kSeq = std::make_index_sequence<kFormats>{};
constexpr auto kMono = mono_table(kSeq);
constexpr auto kStereo = stereo_table(kSeq);
constexpr auto kMulti = multi_table(kSeq);

void process_mono(const AudioProcessFromPlanarDsp* dsp, uint8_t* const* out, const float* const* in,
                  uint32_t channels, uint64_t n) {
  for (uint32_t c = 0; c < channels; ++c) dsp->from_planar_mono(out[c], in[c], n);
}

void process_stereo(const AudioProcessFromPlanarDsp* dsp, uint8_t* const* out,
                    const float* const* in, uint32_t, uint64_t n) {
  dsp->from_planar_stereo(out[0], in[0], in[1], n);
}

}  // namespace

void audio_conv_from_planar_setup(AudioProcessFromPlanarParams& writer, const AudioTrackDescriptor& desc) {
  if (desc.channels == 0 || desc.frequence == 0) throw std::runtime_error("invalid dest audio params");
  writer.channels = desc.channels;
  writer.frequence = desc.frequence;
  writer.descriptor = desc.descriptor;
  // One channel has the same layout either way, so mono takes the planar path.
  writer.is_planar = desc.channels == 1 ? 1 : desc.is_planar;
  if (writer.is_planar) {
    if (desc.descriptor > AUDIO_PCM_LAST) throw std::runtime_error("Unsupported pcm codec p");
    writer.process = process_mono;
    writer.dsp.from_planar_mono = kMono[desc.descriptor];
  } else if (desc.channels == 2) {
    if (desc.descriptor > AUDIO_PCM_LAST) throw std::runtime_error("Unsupported pcm codec p");
    writer.process = process_stereo;
    writer.dsp.from_planar_stereo = kStereo[desc.descriptor];
  } else {
    if (desc.descriptor > AUDIO_PCM_LAST) throw std::runtime_error("Unsupported pcm codec gen");
    // The multi-channel kernel has the driver's own signature and is stored as `process` directly,
    // with no `dsp` pointer needed.
    writer.process = kMulti[desc.descriptor];
  }
}

void audio_conv_from_planar_process(const AudioProcessFromPlanarParams& writer, uint8_t* const* out,
                                    const float* const* in, uint64_t n) {
  // `n` counts samples per channel, and 0 writes nothing.
  writer.process(&writer.dsp, out, in, writer.channels, n);
}
