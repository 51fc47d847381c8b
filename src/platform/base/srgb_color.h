// A colour as four sRGB components in 0.0 to 1.0: the preferences keep their colours
// in this form and the renderer and the snapshot exporter read them from it.
#pragma once

#include <cstdint>

namespace pelmo {

struct SrgbColor {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 1.0;

  // Components n / 255.0, so that every byte value converts back to itself.
  static SrgbColor from_bytes(unsigned r, unsigned g, unsigned b, unsigned a = 255);

  bool operator==(const SrgbColor&) const = default;
};

// One component as a byte: 0 when c is 0 or less (or not a number), 255 when c is 1
// or more, otherwise c * 255 truncated towards zero.
uint8_t srgb_component_to_byte(double c);

}  // namespace pelmo
