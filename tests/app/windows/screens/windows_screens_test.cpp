// The about window and the keyboard shortcuts panel in real windows on a virtual X server
// (xvfb-run). With PELMO_SCREENSHOT_DIR set, their pictures are written there as
// "about_window.png" and "shortcuts_panel.png" to be looked at; the tests check what a
// picture can prove.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/windows/about_window.h"
#include "app/windows/dialog_shortcuts.h"
#include "platform/ui/harness.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/view.h"
#include "toolkit/containers/view_simple_scroll.h"

namespace pelmo::app {
namespace {

class WindowsOnScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pelmo::testing::ensure_screen_app("pelmo_app_windows_screen_tests");
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }

  // The content view's picture, one pixel per point, saved when asked.
  static QImage shot(ui::View& content, const char* file) {
    const QImage img = testing::qt_widget(content)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* dir = std::getenv("PELMO_SCREENSHOT_DIR"))
      img.save(QString::fromStdString(std::string(dir) + "/" + file));
    return img;
  }
};

bool is_black(QColor c) { return c.red() < 8 && c.green() < 8 && c.blue() < 8; }

// Counts pixels brighter than `level` in a row band (text is light on a dark ground).
int bright_pixels(const QImage& img, int x0, int x1, int y0, int y1, int level = 160) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (qGray(img.pixel(x, y)) > level) ++n;
  return n;
}

TEST_F(WindowsOnScreen, AboutWindow) {
  std::unique_ptr<SplashScreenWin> about;
  show_about_window(about);
  QWidget* qw = testing::qt_widget(*about->content_view());
  ASSERT_TRUE(testing::run_until([&] { return qw->isVisible(); }));
  testing::run_for(1.3);  // the picture's fade ends
  const QImage img = shot(*about->content_view(), "about_window.png");
  ASSERT_EQ(img.width(), 512);
  ASSERT_EQ(img.height(), 512);

  // Black ground in the corners and between the picture and the edges.
  EXPECT_TRUE(is_black(img.pixelColor(3, 3)));
  EXPECT_TRUE(is_black(img.pixelColor(508, 508)));
  EXPECT_TRUE(is_black(img.pixelColor(50, 180)));
  // The picture fills a 300 x 300 square from (106, 30) (top-down); outside it, black.
  int picture = 0;
  for (int y = 30; y < 330; y += 10)
    for (int x = 106; x < 406; x += 10)
      if (!is_black(img.pixelColor(x, y))) ++picture;
  EXPECT_GT(picture, 100);
  // Text on each of the four lines (top-down: name 340-380, version 390-415, website
  // 425-450, copyright 460-485), none between the picture's bottom and the name line.
  EXPECT_GT(bright_pixels(img, 0, 512, 340, 380), 50);
  EXPECT_GT(bright_pixels(img, 0, 512, 390, 415), 20);
  EXPECT_GT(bright_pixels(img, 0, 512, 425, 450, 100), 20);
  EXPECT_GT(bright_pixels(img, 0, 512, 460, 485, 100), 20);
  EXPECT_EQ(bright_pixels(img, 0, 512, 488, 512, 100), 0);
}

TEST_F(WindowsOnScreen, ShortcutsPanel) {
  auto panel = DialogShortcuts::init_dialog();
  panel->make_key_and_order_front();
  QWidget* qw = testing::qt_widget(*panel->content_view());
  ASSERT_TRUE(testing::run_until([&] { return qw->isVisible(); }));
  testing::run_for(1.3);
  const QImage img = shot(*panel->content_view(), "shortcuts_panel.png");
  ASSERT_EQ(img.width(), 1280);
  ASSERT_EQ(img.height(), 720);

  // The header of each column is drawn in its blue-green.
  auto has_header_colour = [&](int x0, int x1) {
    for (int y = 250; y < 270; ++y)
      for (int x = x0; x < x1; ++x) {
        const QColor c = img.pixelColor(x, y);
        if (std::abs(c.red() - 75) < 20 && std::abs(c.green() - 161) < 20 && std::abs(c.blue() - 176) < 20)
          return true;
      }
    return false;
  };
  EXPECT_TRUE(has_header_colour(50, 450));
  EXPECT_TRUE(has_header_colour(490, 890));
  EXPECT_TRUE(has_header_colour(840, 1190));
  // The title and the lines of each column are there, light over the background.
  EXPECT_GT(bright_pixels(img, 540, 840, 160, 200), 50);
  EXPECT_GT(bright_pixels(img, 50, 450, 645, 665), 20);   // the fifteenth Navigation line
  EXPECT_GT(bright_pixels(img, 490, 890, 370, 390), 20);  // the fourth View line
  EXPECT_GT(bright_pixels(img, 840, 1190, 495, 515), 20); // the ninth Pan / Zoom line
  // Nothing of the toolkit's grey panel shows through: the background picture covers it.
  EXPECT_NE(img.pixelColor(5, 5), QColor(50, 64, 77));
}

}  // namespace
}  // namespace pelmo::app
