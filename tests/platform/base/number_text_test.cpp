/*
 * Pins down how numbers turn into text and back. The two parsers differ on purpose in strictness:
 * parse_leading_float reads as far as it can and gives 0 when no number starts the text, while
 * parse_unsigned_integer_part rejects the whole text with nullopt if anything but spaces surrounds
 * the number.
 */
#include "platform/base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pelmo {
namespace {

TEST(NumberText, FormatFixedMatchesPrintfInTheCLocale) {
  EXPECT_EQ(format_fixed(8000000000.0, 6), "8000000000.000000");
  EXPECT_EQ(format_fixed(100.5, 6), "100.500000");
  EXPECT_EQ(format_fixed(-0.25, 6), "-0.250000");
  EXPECT_EQ(format_fixed(1.0 / 3.0, 6), "0.333333");
  EXPECT_EQ(format_fixed(2.5e-7, 6), "0.000000");
  // The largest double has 309 digits before the point, so the formatter may not rely on a small
  // fixed buffer.
  EXPECT_EQ(format_fixed(1.7976931348623157e308, 0).size(), 309u);
}

TEST(NumberText, FormatUnsigned) {
  EXPECT_EQ(format_unsigned(0), "0");
  EXPECT_EQ(format_unsigned(1920), "1920");
  EXPECT_EQ(format_unsigned(UINT64_MAX), "18446744073709551615");
}

TEST(NumberText, LeadingFloat) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* text;
    float expected;
  } cases[] = {
      {"2e9", 2e9f},       {"  1.5abc", 1.5f},
      {"-12.25", -12.25f}, {"+.5", 0.5f},
      {"7.", 7.0f},        {"1e", 1.0f},  // "e" without digits ends the number
      {"1e+", 1.0f},       {"abc", 0.0f},
      {"", 0.0f},          {"-", 0.0f},
      {".", 0.0f},         {"inf", 0.0f},   // not a decimal number here
      {"nan", 0.0f},       {"0x10", 0.0f},  // the "0" only; hexadecimal is not read
      {"1e40", inf},       {"-1e40", -inf},
      {"1e-50", 0.0f},     {"1234567890", 1234567936.0f},  // single precision
      {"100,5", 100.0f},                                   // a comma ends the number
  };
  for (const Case& c : cases) {
    // Compared exactly, not within a tolerance: 1234567890 must become 1234567936, the nearest
    // float, as neighbouring floats there are 128 apart.
    EXPECT_EQ(parse_leading_float(c.text), c.expected) << c.text;
  }
}

// The fraction is dropped, not rounded, so "10.7" gives 10. A minus sign is accepted when the
// integer part is zero, as in "-0.5", but "-2" is refused. One above UINT64_MAX gives nullopt
// instead of wrapping to 0.
TEST(NumberText, UnsignedIntegerPart) {
  struct Case {
    const char* text;
    std::optional<uint64_t> expected;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {" 42 ", 42},
      {"+7", 7},
      {"007", 7},
      {"10.7", 10},
      {".9", 0},
      {"-0.5", 0},
      {"18446744073709551615", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"-2", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {".", std::nullopt},
      {"12abc", std::nullopt},
      {"1e3", std::nullopt},
      {"1,5", std::nullopt},
      {"4 2", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_unsigned_integer_part(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace pelmo
