/*
 * Compares 8-bit colours by their exact components after building them from wider integers,
 * setting a grey, and passing them through a JSON dictionary. What the dictionary writer produces
 * is fed back to the reader, so both must agree on the keys r, g, b and a. Bad entries fall back
 * one by one, while input that is no dictionary at all changes nothing and is logged.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "platform/ui/harness.h"
#include "toolkit/color/pel_color_8b.h"

namespace pelmo::toolkit {
namespace {

TEST(PelColor8b, ConstructionKeepsTheLowBitsAndTextsDescribeIt) {
  // 257 is 256 + 1, so the low eight bits leave 1.
  const PelColor8b c(257, 2, 3);
  EXPECT_EQ(c.red, 1);
  EXPECT_EQ(c.alpha, 255);
  EXPECT_EQ(PelColor8b(1, 2, 3, 256 + 4).alpha, 4);
  EXPECT_EQ(PelColor8b().description(), "PelColorRGBA8 : RGBA : 0/0/0/255");
  PelColor8b g;
  g.set_with(1, 2, 3, 4);
  // Grey also puts alpha back to 255, replacing the 4 set just before.
  g.set_grey(9);
  EXPECT_EQ(g, PelColor8b(9, 9, 9, 255));
}

TEST(PelColor8b, DictionaryForm) {
  const Dict opaque = PelColor8b(27, 43, 54).get_json_dict();
  // An opaque colour leaves "a" out; the reader takes a missing alpha as 255, so nothing is lost.
  EXPECT_EQ(opaque, (Dict{{"r", std::int64_t{27}}, {"g", std::int64_t{43}}, {"b", std::int64_t{54}}}));
  const Dict seen = PelColor8b(27, 43, 54, 128).get_json_dict();
  EXPECT_EQ(seen.at("a"), DictValue{std::int64_t{128}});

  PelColor8b back;
  back.set_with_json_dict(std::any(seen));
  EXPECT_EQ(back, PelColor8b(27, 43, 54, 128));

  // Bad values read as 0 (alpha 255), one component at a time.
  PelColor8b c(5, 5, 5, 5);
  c.set_with_json_dict(std::any(Dict{{"r", std::int64_t{300}}, {"g", std::int64_t{10}},
                                     {"b", std::string("x")}, {"a", std::int64_t{-1}}}));
  EXPECT_EQ(c, PelColor8b(0, 10, 0, 255));
  // Missing keys are reset, not kept: green held 10 and becomes 0. The fraction of 12.7 is cut
  // off.
  c.set_with_json_dict(std::any(Dict{{"r", 12.7}}));
  EXPECT_EQ(c, PelColor8b(12, 0, 0, 255));

  testing::LogCapture log;
  c.set_with_json_dict(std::any(std::string("r=1")));
  EXPECT_EQ(c, PelColor8b(12, 0, 0, 255));
  EXPECT_TRUE(log.contains("Invalid color json data"));
}

}  // namespace
}  // namespace pelmo::toolkit
