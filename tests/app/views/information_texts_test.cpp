// Duration and rate lines of the information panel, including rates too low to count
// whole seconds in.
#include "app/views/information_texts.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelmo::app {
namespace {

TEST(InformationTexts, DurationAtTheMoviesOwnRate) {
  struct Case {
    std::uint32_t frames;
    float fps;
    const char* text;
  } cases[] = {
      {250, 25.0f, "00:00:10:00 (250 frames)"},
      {1, 25.0f, "00:00:00:01 (1 frame)"},
      {2, 25.0f, "00:00:00:02 (2 frames)"},
      {90000, 29.97003f, "00:50:03:10 (90000 frames)"},  // 1798 frames a minute
      {360000 * 3 + 7, 100.0f, "03:00:00:07 (1080007 frames)"},
      {4294967295u, 1.0f, "1193046:28:15:00 (4294967295 frames)"},  // hours beyond two digits
      {100, 0.3f, "00:00:00:00 (100 frames)"},                       // no whole frame a second
      {100, 0.0f, "00:00:00:00 (100 frames)"},
      {100, std::nanf(""), "00:00:00:00 (100 frames)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(information_duration_text(c.frames, c.fps), c.text);
  }
}

TEST(InformationTexts, RateWithTwoDecimals) {
  EXPECT_EQ(information_fps_text(25.0f, false), "25.00 fps");
  EXPECT_EQ(information_fps_text(29.97003f, false), "29.97 fps");
  EXPECT_EQ(information_fps_text(12.345f, true), "12.35 fps (Variable Fps)");
}

}  // namespace
}  // namespace pelmo::app
