/*
 * Checks the conversion between bytes and colour components in both directions, including
 * out-of-range and non-finite input, and the default colour.
 */
#include "platform/base/srgb_color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmo {
namespace {

TEST(SrgbColor, EveryByteSurvivesTheRoundTrip) {
  for (unsigned n = 0; n < 256; ++n) {
    const SrgbColor c = SrgbColor::from_bytes(n, n, n, n);
    // The conversion truncates, so a component even slightly too small would come back as n - 1.
    ASSERT_EQ(srgb_component_to_byte(c.red), n);
    ASSERT_EQ(srgb_component_to_byte(c.alpha), n);
  }
}

TEST(SrgbColor, ComponentToByteClampsAndTruncates) {
  EXPECT_EQ(srgb_component_to_byte(-0.1), 0);
  EXPECT_EQ(srgb_component_to_byte(1.5), 255);
  // 0.999 * 255 = 254.745, which rounding would turn into 255.
  EXPECT_EQ(srgb_component_to_byte(0.999), 254);
  EXPECT_EQ(srgb_component_to_byte(std::nan("")), 0);
  EXPECT_EQ(srgb_component_to_byte(INFINITY), 255);
}

TEST(SrgbColor, DefaultIsOpaqueBlack) {
  EXPECT_EQ(SrgbColor{}, SrgbColor::from_bytes(0, 0, 0));
  EXPECT_DOUBLE_EQ(SrgbColor::from_bytes(27, 43, 54).red, 0.10588235294117647);
}

}  // namespace
}  // namespace pelmo
