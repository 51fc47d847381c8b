#include "toolkit/containers/edge_scroll.h"

#include <gtest/gtest.h>

namespace pelmo::toolkit {
namespace {

// A 200-point-high container over 1000 points of content.
TEST(EdgeScroll, StepGrowsTowardsTheEdgeInBothBands) {
  const ui::Size size{300, 200};
  struct Case {
    double y;
    double expected;
  };
  for (const Case& c : {Case{0, -20}, Case{39, -2.45}, Case{20, -11}, Case{199, 19.55},
                        Case{160, 2}, Case{180, 11}}) {
    auto step = edge_scroll_offset({10, c.y}, size, 100, 300, 1000);
    ASSERT_TRUE(step.has_value()) << c.y;
    EXPECT_NEAR(*step, c.expected, 1e-9) << c.y;
  }
}

TEST(EdgeScroll, NothingOutsideTheBandsOrPastTheContentEnds) {
  const ui::Size size{300, 200};
  EXPECT_FALSE(edge_scroll_offset({10, 40}, size, 100, 300, 1000));     // below the top band
  EXPECT_FALSE(edge_scroll_offset({10, 159}, size, 100, 300, 1000));    // above the bottom band
  EXPECT_FALSE(edge_scroll_offset({10, 200}, size, 100, 300, 1000));    // past the edge
  EXPECT_FALSE(edge_scroll_offset({300, 10}, size, 100, 300, 1000));    // right of the container
  EXPECT_FALSE(edge_scroll_offset({10, 5}, size, 0, 200, 1000));        // already at the top
  EXPECT_FALSE(edge_scroll_offset({10, 190}, size, 800, 1000, 1000));   // already at the end
}

}  // namespace
}  // namespace pelmo::toolkit
