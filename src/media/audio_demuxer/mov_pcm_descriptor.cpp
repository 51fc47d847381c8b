/*
 * Chooses the sample format of a movie sound track in steps: the track must be demuxable, its
 * codec on a fixed list and its width one of five, and the float, signed and byte order flags must
 * then form a combination which that width supports. A track that fails a step yields
 * AUDIO_PCM_UNSUPPORTED, which makes the movie back-end refuse the file.
 */
#include <cstdio>

#include "media/audio_demuxer/audio_demuxer_mov_pcm.h"

#include "media/console/engine_console.h"

namespace {

// Puts the first character in the highest byte, so "twos" becomes 0x74776F73. The array of 5
// admits four characters and their terminator, and constexpr lets the result be a case label.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 | uint8_t(s[3]);
}

}  // namespace

// The codec only says the track is PCM; the flags and bits choose the format.
AudioPcmDescriptor mov_pcm_get_descriptor(const MovAudioTrackData& track) {
  if (track.is_demuxable != 1) return AUDIO_PCM_UNSUPPORTED;
  switch (track.codec) {
    case fourcc("fl32"):
    case fourcc("fl64"):
    case fourcc("in24"):
    case fourcc("in32"):
    case fourcc("lpcm"):
    case fourcc("raw "):
    case fourcc("sowt"):
    case fourcc("twos"):
      break;
    default:
      return AUDIO_PCM_UNSUPPORTED;
  }
  const uint32_t bits = track.bits_per_sample;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32 && bits != 64) {
    engine_printf("Audio track PCM codec unsupported\n");
    return AUDIO_PCM_UNSUPPORTED;
  }
  const bool is_float = track.pcm_flags & MOV_PCM_FLAG_FLOAT;
  const bool is_signed = track.pcm_flags & MOV_PCM_FLAG_SIGNED_INT;
  const bool be = track.pcm_flags & MOV_PCM_FLAG_BIG_ENDIAN;
  // A track with both flags set matches neither test, so it is unsupported at every width.
  const bool float_only = is_float && !is_signed;
  const bool signed_only = is_signed && !is_float;
  switch (bits) {
    case 8:
      // Single bytes have no byte order, so the big-endian flag is not looked at.
      if (!is_float && !is_signed) return AUDIO_PCM_U8;
      engine_printf("Mov Pcm : 8 bits PCM audio unsupported mode");
      break;
    case 16:
      if (signed_only) return be ? AUDIO_PCM_S16_BE : AUDIO_PCM_S16_LE;
      engine_printf("Mov Pcm 16 bits PCM audio unsupported mode");
      break;
    case 24:
      if (signed_only) return be ? AUDIO_PCM_S24_BE : AUDIO_PCM_S24_LE;
      engine_printf("Mov Pcm 24 bits PCM audio unsupported mode");
      break;
    case 32:
      if (float_only) return be ? AUDIO_PCM_F32_BE : AUDIO_PCM_F32_LE;
      if (signed_only) return be ? AUDIO_PCM_S32_BE : AUDIO_PCM_S32_LE;
      engine_printf("Mov Pcm 32 bits PCM audio unsupported mode");
      break;
    default:  // 64
      if (float_only) return be ? AUDIO_PCM_F64_BE : AUDIO_PCM_F64_LE;
      engine_printf("64 bits PCM audio unsupported mode");
      break;
  }
  return AUDIO_PCM_UNSUPPORTED;
}
