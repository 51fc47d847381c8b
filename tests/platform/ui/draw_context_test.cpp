/*
 * Renders small views into images and checks which pixels carry ink and in what colour. A test
 * passes its drawing code to a Canvas, render_view runs it, and the result is read with row 0 at
 * the top, whether the view is flipped or y-up. Comparing the two kinds of view shows that
 * rectangles, lines and pictures follow the view's own coordinates. The picture tests first write
 * a small image into the resources folder and remove it afterwards.
 */
#include "platform/ui/draw_context.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "harness.h"
#include "platform/ui/font.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/view.h"

namespace pelmo::ui {
namespace {

// A view whose drawing is a function given by the test. Whatever that function captures by
// reference has to live until the view has been rendered.
class Canvas : public View {
 public:
  Canvas(Rect frame, bool flipped, std::function<void(DrawContext&)> paint)
      : View(frame, flipped), paint_(std::move(paint)) {}

 protected:
  void draw(DrawContext& dc) override { paint_(dc); }

 private:
  std::function<void(DrawContext&)> paint_;
};

// Ink means any alpha above zero, so opaque black counts and so does a faint edge pixel. This
// relies on unpainted pixels being transparent.
bool inked(const QImage& img, int x, int y) { return qAlpha(img.pixel(x, y)) > 0; }

// The rows of column x that carry ink.
std::vector<int> inked_rows(const QImage& img, int x) {
  // Collected from the top down, so the expected lists are in rising order.
  std::vector<int> rows;
  for (int y = 0; y < img.height(); ++y)
    if (inked(img, x, y)) rows.push_back(y);
  return rows;
}

class Drawing : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensure_ui_app(); }
};

TEST_F(Drawing, ARectangleAtY10LandsOnTheRowsItsViewsCoordinatesSay) {
  const Color red{1, 0, 0, 1};
  auto paint = [&](DrawContext& dc) { dc.fill_rect({5, 10, 20, 4}, red); };
  Canvas flipped({0, 0, 40, 50}, true, paint);
  Canvas y_up({0, 0, 40, 50}, false, paint);
  // Flipped views count from the top like the image, so y 10 with height 4 is rows 10 to 13.
  EXPECT_EQ(inked_rows(testing::render_view(flipped), 10), (std::vector<int>{10, 11, 12, 13}));
  // y up: from 10 to 14 above the bottom edge of a 50-point view.
  EXPECT_EQ(inked_rows(testing::render_view(y_up), 10), (std::vector<int>{36, 37, 38, 39}));
  QImage img = testing::render_view(y_up);
  EXPECT_EQ(QColor(img.pixel(10, 37)), QColor(255, 0, 0));
  // The rectangle spans x 5 to 25, which is columns 5 to 24; columns 4 and 25 are its nearest
  // neighbours outside.
  EXPECT_FALSE(inked(img, 4, 37));
  EXPECT_FALSE(inked(img, 25, 37));
}

TEST_F(Drawing, LinesAndStrokesUseTheViewsCoordinatesToo) {
  auto paint = [](DrawContext& dc) {
    // Without antialiasing no partly covered pixels can add rows to the result.
    dc.set_antialiasing(false);
    dc.draw_line({0, 2.5}, {40, 2.5}, Color{0, 1, 0, 1}, 1);
  };
  Canvas y_up({0, 0, 40, 20}, false, paint);
  EXPECT_EQ(inked_rows(testing::render_view(y_up), 20), (std::vector<int>{17}));
}

TEST_F(Drawing, TextTruncatedInTheMiddleFitsItsWidthAndKeepsBothEnds) {
  std::optional<Font> font = Font::named("Roboto-Regular", 13);
  ASSERT_TRUE(font);
  const std::string text = "a rather long line of text that goes on and on to its end";
  const double width = 90;
  std::string shown = font->truncated(text, width, Truncation::Middle);
  EXPECT_NE(shown, text);
  EXPECT_LE(font->text_width(shown), width);
  EXPECT_EQ(shown.substr(0, 3), "a r");
  EXPECT_EQ(shown.substr(shown.size() - 3), "end");
  EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos);  // the ellipsis

  TextStyle style{*font, Color{1, 1, 1, 1}, TextAlignment::Left, Truncation::Middle, true};
  Canvas view({0, 0, 160, 30}, false, [&](DrawContext& dc) {
    dc.draw_text(text, {10, 0, width, 30}, style);
  });
  QImage img = testing::render_view(view);
  // The start values are outside the image, so a picture without ink fails the last check: -1 is
  // not above 10 + 90 - 15 = 85.
  int leftmost = img.width(), rightmost = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (inked(img, x, y)) {
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
      }
  EXPECT_GE(leftmost, 10);
  EXPECT_LE(rightmost, 10 + int(width));
  EXPECT_GT(rightmost, 10 + int(width) - 15);  // the tail is drawn up to the right edge
}

// A picture of the bundle with a double-resolution version: at a device pixel ratio of
// 2 every device pixel comes from its own source pixel, and it stands upright in a
// y-up view as in a flipped one.
class Pictures : public Drawing {
 protected:
  void SetUp() override {
    Drawing::SetUp();
    dir_ = resources_dir() / "pictures";
    // The folder may not exist yet, and saving an image does not create it.
    std::filesystem::create_directories(dir_);
    // 4 x 4 pixels: a red top row, then a black and white checker.
    QImage img(4, 4, QImage::Format_ARGB32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        img.setPixel(x, y, y == 0 ? qRgb(255, 0, 0) : ((x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0)));
    ASSERT_TRUE(img.save(QString::fromStdString((dir_ / (name_ + "@2x.png")).string())));
  }
  // The resources folder is shared, so the picture must not stay behind for other tests.
  void TearDown() override { std::filesystem::remove(dir_ / (name_ + "@2x.png")); }
  std::filesystem::path dir_;
  // One name per process: the tests run side by side and share the bundle's folder.
  const std::string name_ = "TEST_CHECKER_" + std::to_string(getpid());
  // The plain name, although only the @2x file exists. It is built from name_, which therefore has
  // to be declared first.
  const std::string picture_ = name_ + ".png";
};

TEST_F(Pictures, APictureIsCrispAtADevicePixelRatioOf2AndUpright) {
  // Size is in points: 4 pixels at double resolution make 2.
  EXPECT_EQ(picture_size(picture_), (Size{2, 2}));
  for (bool flipped : {true, false}) {
    bool drawn = false;
    Canvas view({0, 0, 4, 4}, flipped, [&](DrawContext& dc) {
      // From 1 to 3 points at ratio 2 is pixels 2 to 5. The rectangle sits in the middle of the
      // view, so these are the same rows whether flipped or not, and an upside-down picture would
      // show.
      drawn = dc.draw_picture(picture_, {1, 1, 2, 2});
    });
    QImage img = testing::render_view(view, 2);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(img.width(), 8);
    for (int x = 2; x < 6; ++x) EXPECT_EQ(QColor(img.pixel(x, 2)), QColor(255, 0, 0)) << flipped;
    for (int y = 3; y < 6; ++y)
      for (int x = 2; x < 6; ++x) {
        // Taking 2 off each coordinate gives the source pixel. Image pixel (2, 3) is source (0,
        // 1), an odd sum, hence white.
        const int v = ((x - 2) + (y - 2)) % 2 ? 255 : 0;
        EXPECT_EQ(QColor(img.pixel(x, y)), QColor(v, v, v)) << flipped << " " << x << "," << y;
      }
  }
}

TEST_F(Pictures, AnUnknownNameDrawsNothing) {
  // Starts as true, so the false below has to come from draw_picture.
  bool drawn = true;
  Canvas view({0, 0, 4, 4}, true, [&](DrawContext& dc) { drawn = dc.draw_picture("NO_SUCH_PICTURE", {0, 0, 4, 4}); });
  QImage img = testing::render_view(view);
  EXPECT_FALSE(drawn);
  EXPECT_FALSE(inked(img, 1, 1));
  EXPECT_FALSE(picture_size("NO_SUCH_PICTURE"));
}

TEST_F(Drawing, ClipAndAlphaLimitWhatIsDrawn) {
  Canvas view({0, 0, 20, 20}, true, [](DrawContext& dc) {
    dc.save();
    dc.clip_to_rect({0, 0, 10, 20});
    dc.set_alpha(0.5);
    dc.fill_rect({0, 0, 20, 20}, Color{1, 1, 1, 1});
    dc.restore();
  });
  QImage img = testing::render_view(view);
  // Half of 255 is 127.5; the tolerance allows for rounding either way.
  EXPECT_NEAR(qAlpha(img.pixel(5, 5)), 128, 2);
  // Column 15 lies inside the filled rectangle but beyond the clip, which ends at 10.
  EXPECT_FALSE(inked(img, 15, 5));
}

}  // namespace
}  // namespace pelmo::ui
