// Pieces shared by the BC3 and BC4 decoders.
#pragma once

#include <cstdint>

// The eight values of a BC3 alpha block or a BC4 block: interpolated sevenths when
// a0 > a1, else fifths plus 0 and 255.
inline void alpha_palette(uint32_t pal[8], uint32_t a0, uint32_t a1) {
  pal[0] = a0;
  pal[1] = a1;
  if (a0 > a1) {
    for (uint32_t i = 2; i < 8; ++i) pal[i] = ((8 - i) * a0 + (i - 1) * a1) / 7;
  } else {
    for (uint32_t i = 2; i < 6; ++i) pal[i] = ((6 - i) * a0 + (i - 1) * a1) / 5;
    pal[6] = 0;
    pal[7] = 255;
  }
}

// The 48-bit little-endian field of sixteen 3-bit indices.
inline uint64_t load48(const uint8_t* p) {
  return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
         uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40;
}
