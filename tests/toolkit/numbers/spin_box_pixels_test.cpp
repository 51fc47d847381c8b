// What the spin boxes draw: entry, arrow pictures and the error pictogram where the layout
// puts them.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "toolkit/numbers/spin_box_test_support.h"
#include "toolkit/numbers/view_spin_box_float_eval.h"
#include "toolkit/widget_test_support.h"

namespace pelmo::toolkit {
namespace {

class SpinBoxPixels : public test::WidgetTest {};

bool is_red(QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; }
bool is_light(QColor c) { return c.red() > 150 && c.green() > 150 && c.blue() > 150; }

// Any pixel of the rectangle (points, at a ratio of 1) that passes `test`.
template <class Test>
bool any_pixel(const QImage& img, int x0, int y0, int w, int h, Test test) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      if (test(img.pixelColor(x, y))) return true;
  return false;
}

TEST_F(SpinBoxPixels, ArrowsAndPictogramAppearWhereLaidOut) {
  auto made = ViewSpinBoxFloatEval::init_spinbox_float({0, 0, 150, 25}, 5, 0, 10);
  ASSERT_NE(made, nullptr);
  auto* box = host(made.release());

  // The arrows' pictures fade in when the buttons are made, each on its own: both are
  // waited for.
  QImage img;
  testing::run_until([&] {
    img = testing::render_view(*box);
    return any_pixel(img, 140, 4, 10, 7, is_light) && any_pixel(img, 140, 15, 10, 7, is_light);
  });
  // The entry's dark background, with white digits in it.
  EXPECT_EQ(img.pixelColor(3, 3), QColor(35, 45, 54));
  EXPECT_TRUE(any_pixel(img, 40, 5, 60, 15, is_light));
  // Both arrows (at x 140, y 4 and y 15), no pictogram.
  EXPECT_TRUE(any_pixel(img, 140, 4, 10, 7, is_light));
  EXPECT_TRUE(any_pixel(img, 140, 15, 10, 7, is_light));
  EXPECT_FALSE(any_pixel(img, 0, 0, 150, 25, is_red));

  test::type_into(*box->entry_value(), "1/0");
  testing::run_until([&] {
    img = testing::render_view(*box);
    return any_pixel(img, 110, 4, 10, 7, is_light) && any_pixel(img, 125, 0, 25, 25, is_red);
  });
  // The entry shrinks to 105 points, the arrows move to x 110, the pictogram stands at 125.
  EXPECT_TRUE(any_pixel(img, 110, 4, 10, 7, is_light));
  EXPECT_TRUE(any_pixel(img, 125, 0, 25, 25, is_red));
  EXPECT_FALSE(any_pixel(img, 0, 0, 120, 25, is_red));
}

}  // namespace
}  // namespace pelmo::toolkit
