// HAP movies of every variant written by our own writers, for the open-file tests and the
// frame cache benchmark: reproducible blocks, snappy sections or chunked ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/mov_writer.h"

namespace pelmo::testing {

struct HapVariant {
  const char* name;
  const char* fourcc;
  // Texture format nibble and block bytes of each texture (two for HAP Q Alpha).
  uint8_t formats[2];
  uint32_t block_bytes[2];
  uint32_t textures;
};

inline const HapVariant kHapVariants[] = {
    {"hap", "Hap1", {0xB, 0}, {8, 0}, 1},        {"hap_alpha", "Hap5", {0xE, 0}, {16, 0}, 1},
    {"hap_q", "HapY", {0xF, 0}, {16, 0}, 1},     {"hap_q_alpha", "HapM", {0xF, 0x1}, {16, 8}, 2},
    {"hap_alpha_only", "HapA", {0x1, 0}, {8, 0}, 1}, {"hap_r", "Hap7", {0xC, 0}, {16, 0}, 1},
};

// One frame of `variant`: snappy sections, or complex ones of `chunks` chunks when above 1.
inline Bytes hap_variant_frame(const HapVariant& v, uint32_t width, uint32_t height, uint32_t chunks,
                               uint32_t seed) {
  std::vector<Bytes> textures;
  for (uint32_t t = 0; t < v.textures; ++t) {
    HapTextureOptions options;
    options.format = v.formats[t];
    options.compressor = chunks > 1 ? 0xC : 0xB;
    options.chunks = chunks;
    textures.push_back(hap_write_texture(hap_test_blocks(width, height, v.block_bytes[t], seed * 2 + t), options));
  }
  return hap_write_frame(textures);
}

// Writes a movie of `frames` distinct frames at 25 fps; returns the frames written.
inline std::vector<Bytes> write_hap_movie(const std::string& path, const HapVariant& v, uint32_t width,
                                          uint32_t height, uint32_t frames, uint32_t chunks) {
  MovSpec spec;
  MovVideoTrack track;
  track.codec = v.fourcc;
  track.width = static_cast<uint16_t>(width);
  track.height = static_cast<uint16_t>(height);
  track.depth = v.textures == 1 && v.formats[0] == 0xB ? 24 : 32;
  for (uint32_t i = 0; i < frames; ++i) track.frames.push_back(hap_variant_frame(v, width, height, chunks, i + 1));
  spec.video.push_back(track);
  mov_write(path, spec);
  return spec.video[0].frames;
}

}  // namespace pelmo::testing
