// The three spin boxes in their states, in a real window on a virtual X server at a device
// pixel ratio of 2. With PELMO_SCREENSHOT_DIR set, the window's picture is written there as
// "toolkit_spin_boxes.png" to be looked at; the test checks what a picture can prove.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/harness.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/window.h"
#include "toolkit/control/palette.h"
#include "toolkit/numbers/view_spin_box_float_eval.h"
#include "toolkit/numbers/view_spin_box_int.h"
#include "toolkit/numbers/view_spin_box_int_eval.h"

namespace pelmo::toolkit {
namespace {

class SpinBoxGallery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QApplication::instance()) return;  // started by another suite of this program
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_SCALE_FACTOR", "2", 1);
    static int argc = 1;
    static char name[] = "pelmo_toolkit_screen_tests";
    static char* argv[] = {name, nullptr};
    ui::set_resources_dir(std::filesystem::path(PELMO_BUILD_RESOURCES_DIR));
    ui::ui_start(argc, argv);
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }
};

template <class W>
W* put(ui::Window& w, std::unique_ptr<W> widget) {
  W* raw = widget.release();
  w.content_view()->add_subview(raw);
  return raw;
}

// Types `text` into a spin box's entry and ends the edit with Return.
void type_into(ViewTextEntry& entry, const std::string& text) {
  testing::click_at(entry, {5, 5});
  entry.set_text("");
  testing::type_text(entry, text);
  testing::press_key(entry, Qt::Key_Return);
}

TEST_F(SpinBoxGallery, EverySpinBoxInEachState) {
  ui::Window window({360, 160}, /*flipped_content=*/true);
  window.set_title("Spin boxes");
  window.content_view()->layer().set_background_color(palette::kPanelBackground);

  // Left column: float spin boxes, 0 to 10.
  auto* typed = put(window, ViewSpinBoxFloatEval::init_spinbox_float({10, 10, 150, 25}, 5, 0, 10));
  auto* failed = put(window, ViewSpinBoxFloatEval::init_spinbox_float({10, 45, 150, 25}, 5, 0, 10));
  auto* narrow = put(window, ViewSpinBoxFloatEval::init_spinbox_float({10, 80, 80, 25}, 5, 0, 10));
  auto* disabled = put(window, ViewSpinBoxFloatEval::init_spinbox_float({10, 115, 150, 25}, 5, 0, 10));
  // Right column: the snapshot page's integer spin boxes.
  auto* width = put(window, ViewSpinBoxIntEval::init_spinbox_int({190, 10, 150, 25}, 1920, 4, 65535));
  auto* height = put(window, ViewSpinBoxIntEval::init_spinbox_int({190, 45, 150, 25}, 1080, 4, 65535));
  auto* quality = put(window, ViewSpinBoxInt::init_spinbox_int({190, 80, 150, 25}, 90, 1, 100));
  auto* at_max = put(window, ViewSpinBoxInt::init_spinbox_int({190, 115, 150, 25}, 100, 1, 100));
  (void)width;
  (void)quality;
  (void)at_max;

  window.make_key_and_order_front();
  QWidget* qw = testing::qt_widget(window);
  ASSERT_TRUE(testing::run_until([&] { return qw->isVisible(); }));
  type_into(*typed->entry_value(), "2.5*2");
  type_into(*failed->entry_value(), "1/0");
  type_into(*narrow->entry_value(), "20");
  type_into(*height->entry_value(), "3.4");
  disabled->disable();
  testing::run_for(1.3);  // the fades of the pictures end

  const QImage img = qw->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const double ratio = img.devicePixelRatio();
  ASSERT_EQ(ratio, 2.0);
  if (const char* dir = std::getenv("PELMO_SCREENSHOT_DIR"))
    img.save(QString::fromStdString(std::string(dir) + "/toolkit_spin_boxes.png"));

  const QPoint origin =
      qw->mapFromGlobal(testing::qt_widget(*window.content_view())->mapToGlobal(QPoint(0, 0)));
  auto at = [&](double x, double y) {
    return img.pixelColor(int((origin.x() + x) * ratio), int((origin.y() + y) * ratio));
  };
  auto any = [&](double x0, double y0, double w, double h, auto test) {
    for (double y = y0; y < y0 + h; y += 0.5)
      for (double x = x0; x < x0 + w; x += 0.5)
        if (test(at(x, y))) return true;
    return false;
  };
  auto red = [](QColor c) { return c.red() > 150 && c.green() < 110 && c.blue() < 110; };
  auto light = [](QColor c) { return c.red() > 180 && c.green() > 180 && c.blue() > 180; };
  auto brightest = [&](double x0, double y0) {
    int best = 0;
    for (double y = y0; y < y0 + 7; y += 0.5)
      for (double x = x0; x < x0 + 10; x += 0.5) best = std::max(best, at(x, y).green());
    return best;
  };

  EXPECT_EQ(typed->entry_value()->text(), "5.0000");
  // Pictograms: beside the arrows at 150 points, in the arrows' place at 80 points,
  // and none in the spin box that took its value.
  EXPECT_TRUE(any(10 + 125, 45, 25, 25, red));
  EXPECT_TRUE(any(10 + 55, 80, 25, 25, red));
  EXPECT_FALSE(any(10, 10, 150, 25, red));
  EXPECT_TRUE(any(190 + 125, 45, 25, 25, red));
  // Arrows: drawn in the enabled spin boxes, dimmer in the disabled one, and the up arrow
  // of the spin box at its maximum dimmer than its down arrow.
  EXPECT_TRUE(any(10 + 140, 10 + 4, 10, 7, light));
  EXPECT_LT(brightest(10 + 140, 115 + 4), brightest(10 + 140, 10 + 4));
  EXPECT_LT(brightest(190 + 140, 115 + 3), brightest(190 + 140, 115 + 15));
}

}  // namespace
}  // namespace pelmo::toolkit
