/*
 * Maps colour bytes to fractions of 255 and back.
 */
#include "platform/base/srgb_color.h"

namespace pelmo {

SrgbColor SrgbColor::from_bytes(unsigned r, unsigned g, unsigned b, unsigned a) {
  return SrgbColor{r / 255.0, g / 255.0, b / 255.0, a / 255.0};
}

uint8_t srgb_component_to_byte(double c) {
  if (!(c > 0.0)) return 0;  // also NaN
  if (c >= 1.0) return 255;
  // 0.5 gives 127.5 and so 127.
  return static_cast<uint8_t>(c * 255.0);
}

}  // namespace pelmo
