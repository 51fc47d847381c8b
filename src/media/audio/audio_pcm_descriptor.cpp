/*
 * Looks up the display name and sample size of a PCM format in one table indexed by the id,
 * checking the range before each access.
 */
#include "media/audio/audio_pcm_descriptor.h"

namespace {

struct PcmRow {
  const char* name;
  uint32_t bytes;
};

constexpr PcmRow kRows[] = {
    {"PCM U8bits", 1},          {"PCM S16bits LE", 2},      {"PCM S16bits BE", 2},      {"PCM S24bits LE", 3},
    {"PCM S24bits BE", 3},      {"PCM S32bits LE", 4},      {"PCM S32bits BE", 4},      {"PCM Float 32bits LE", 4},
    {"PCM Float 32bits BE", 4}, {"PCM Float 64bits LE", 8}, {"PCM Float 64bits BE", 8},
};
// Catches a missing or extra row, but not two rows swapped.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == AUDIO_PCM_LAST + 1);

}  // namespace

const char* audio_pcm_descriptor_name(AudioPcmDescriptor id) {
  return id <= AUDIO_PCM_LAST ? kRows[id].name : "Unknown";
}

uint32_t audio_pcm_descriptor_bytes_per_sample(AudioPcmDescriptor id) {
  return id <= AUDIO_PCM_LAST ? kRows[id].bytes : 0;
}
