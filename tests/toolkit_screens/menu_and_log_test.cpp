// A combo box's pop-up menu and the scrolling text log in real windows on a virtual X
// server (xvfb-run). The pop-up is opened and followed by the real pointer (xdotool), so
// that the moves take the window system's own way to the line under the pointer. With
// PELMO_SCREENSHOT_DIR set, the windows' pictures are written there as
// "toolkit_combo_menu.png", "toolkit_combo_sub_menu.png" and "toolkit_text_log.png".
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/layer.h"
#include "platform/ui/window.h"
#include "toolkit/control/palette.h"
#include "toolkit/menus/sub_menu_presenter.h"
#include "toolkit/menus/view_combobox2.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::toolkit {
namespace {

// Owns a combo box as a dialog does: opens the pop-up on its click, writes the choice back.
class ComboOwner : public ViewCombobox2Delegate, public ViewItemsSubMenuDelegate {
 public:
  ComboOwner(ui::Window& window, ui::Rect frame) : window_(window) {
    combo = new ViewCombobox2(frame);
    combo->set_delegate_view(this);
    window.content_view()->add_subview(combo);
  }
  void ViewCombobox2_Clic(long tag, const std::shared_ptr<DataSourceSubMenu>& list) override {
    presenter.open(window_.content_view(), tag, list, this);
  }
  void ViewCombobox2_ValueChanged(long) override {}
  void viewItemsSubMenuClose(ViewItemsSubMenu* popup, std::size_t index, std::uint64_t) override {
    combo->set_value(static_cast<std::int64_t>(index));
    presenter.close(popup);
  }
  void viewItemsSubMenuCancel(ViewItemsSubMenu* popup) override { presenter.close(popup); }

  ui::Window& window_;
  ViewCombobox2* combo = nullptr;
  SubMenuPresenter presenter;
};

class RealWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pelmo::testing::ensure_screen_app("pelmo_toolkit_screen_tests", 2); }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }
  static bool has_xdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

  // Moves the real pointer to a point of a view (its own coordinates) on the X screen.
  static void pointer_to(ui::View& view, ui::Point p) {
    QWidget* w = testing::qt_widget(view);
    const QPointF global = w->mapToGlobal(testing::qt_point(view, p));
    const double ratio = w->devicePixelRatioF();  // X pixels per point
    const std::string command = "xdotool mousemove " + std::to_string(std::lround(global.x() * ratio)) +
                                " " + std::to_string(std::lround(global.y() * ratio));
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  static void real_click() { ASSERT_EQ(std::system("xdotool click 1"), 0); }
  static ui::Point centre(const ui::View& line) {
    return {line.frame().width / 2, line.frame().height / 2};
  }
};

// The window's picture, written to PELMO_SCREENSHOT_DIR as `name` when set, read at points
// of its flipped content view.
class Shot {
 public:
  Shot(ui::Window& window, const std::string& name) {
    QWidget* qw = testing::qt_widget(window);
    img_ = qw->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (const char* dir = std::getenv("PELMO_SCREENSHOT_DIR"))
      img_.save(QString::fromStdString(std::string(dir) + "/" + name));
    origin_ = qw->mapFromGlobal(testing::qt_widget(*window.content_view())->mapToGlobal(QPoint(0, 0)));
  }
  QColor at(double x, double y) const {
    const double ratio = img_.devicePixelRatio();
    return img_.pixelColor(int((origin_.x() + x) * ratio), int((origin_.y() + y) * ratio));
  }

 private:
  QImage img_;
  QPoint origin_;
};

TEST_F(RealWindow, TheRealPointerLightsTheLineUnderItAndOpensSubMenus) {
  if (!has_xdotool()) GTEST_SKIP() << "no xdotool";
  ui::Window window({360, 300}, /*flipped_content=*/true);
  window.set_title("Combo box menu");
  window.content_view()->layer().set_background_color(palette::kPanelBackground);
  // The window's picture shows the lines lit or plain (their colour left of the text).
  auto expect_in_picture = [&](const std::string& name, std::vector<ViewItemMenu*> lit,
                               std::vector<ViewItemMenu*> plain) {
    testing::run_for(0.2);
    const Shot shot(window, name);
    auto colour = [&](const ViewItemMenu& line) {
      const ui::Rect f = line.frame();  // window coordinates, y up; the content is flipped
      const QColor c = shot.at(f.x + 30, 300 - f.y - f.height / 2);
      return ui::Color::rgb255(c.red(), c.green(), c.blue());
    };
    for (ViewItemMenu* line : lit) EXPECT_EQ(colour(*line), palette::kHighlight) << line->text();
    for (ViewItemMenu* line : plain) EXPECT_EQ(colour(*line), palette::kControlBackground) << line->text();
  };
  ComboOwner owner(window, {40, 120, 140, 25});
  auto sizes = DataSourceSubMenu::create();
  sizes->set_array_str({"Half", "Quarter"});
  auto& list = *owner.combo->datasource();
  list.set_array_str({"Lossless", "Fast", "Balanced"});
  list.add_data_source_to_array(sizes, "Scaled");
  owner.combo->set_value(0);
  window.make_key_and_order_front();
  QWidget* qw = testing::qt_widget(window);
  // The window is mapped and drawn on the X screen before the pointer goes there.
  ASSERT_TRUE(testing::run_until(
      [&] { return qw->isVisible() && qw->windowHandle() && qw->windowHandle()->isExposed(); }, 10));
  testing::run_for(0.3);

  pointer_to(*owner.combo, centre(*owner.combo));
  real_click();
  ASSERT_TRUE(testing::run_until([&] {
    ViewItemsSubMenu* p = owner.presenter.ui_tmp_view_items_submenu();
    return p && !p->is_fading();
  }, 10));
  ViewItemsSubMenu* popup = owner.presenter.ui_tmp_view_items_submenu();
  const auto& lines = popup->array_view_line();  // Lossless, Fast, Balanced, Scaled, Half, Quarter
  ASSERT_EQ(lines.size(), 6u);
  ASSERT_TRUE(lines[0]->is_selected());  // the current value

  // Over the second line: it lights, the first goes out.
  pointer_to(*lines[1], centre(*lines[1]));
  EXPECT_TRUE(testing::run_until([&] { return lines[1]->is_selected() && !lines[0]->is_selected(); }, 10));

  // Over the parent line its sub-menu opens; over a child both stay lit.
  pointer_to(*lines[3], centre(*lines[3]));
  ASSERT_TRUE(testing::run_until([&] { return !lines[4]->is_hidden(); }, 10));
  EXPECT_TRUE(lines[3]->is_selected());
  EXPECT_FALSE(lines[1]->is_selected());
  pointer_to(*lines[5], centre(*lines[5]));
  EXPECT_TRUE(testing::run_until([&] { return lines[5]->is_selected(); }, 10));
  EXPECT_TRUE(lines[3]->is_selected());
  EXPECT_FALSE(lines[4]->is_selected());
  expect_in_picture("toolkit_combo_sub_menu.png", {lines[3], lines[5]}, {lines[4], lines[2]});

  // Back on a plain line: the sub-menu closes.
  pointer_to(*lines[2], centre(*lines[2]));
  ASSERT_TRUE(testing::run_until([&] { return lines[2]->is_selected() && lines[5]->is_hidden(); }, 10));
  EXPECT_FALSE(lines[3]->is_selected());

  expect_in_picture("toolkit_combo_menu.png", {lines[2]}, {lines[0], lines[1], lines[3]});

  // A real click on the hovered line chooses it.
  real_click();
  EXPECT_TRUE(testing::run_until([&] { return owner.combo->get_value() == 2; }, 10));
}

// The log's text higher than the log, scrolled to the end.
TEST_F(RealWindow, TheTextLogScrollerIsAThinKnobOnThePanel) {
  ui::Window window({320, 180}, /*flipped_content=*/true);
  window.set_title("Text log");
  window.content_view()->layer().set_background_color(ui::Color::rgb255(6, 11, 14));
  auto* log = new ViewTextScrollable({10, 10, 300, 160});
  window.content_view()->add_subview(log);
  log->add_main_line("Benchmark source file\n", true);
  for (int i = 1; i <= 30; ++i) log->add_small_line("Frame " + std::to_string(i) + " : 2.1 ms", true);
  log->resize_view();
  window.make_key_and_order_front();
  QWidget* qw = testing::qt_widget(window);
  ASSERT_TRUE(testing::run_until([&] { return qw->isVisible(); }));
  log->scroll_to_bottom();
  testing::run_for(0.4);

  const Shot shot(window, "toolkit_text_log.png");
  // The log's right edge, 3 points in: at the top the track shows the panel (scrolled to
  // the end, the knob is at the bottom), no grey bar and no arrow; lower down the light knob.
  const double x = 10 + 300 - 3;
  for (double y : {12.0, 20.0, 40.0}) {
    const QColor c = shot.at(x, y);
    EXPECT_EQ(c, QColor(50, 64, 77)) << "track at y " << y << ": " << c.name().toStdString();
  }
  const QColor knob = shot.at(x, 10 + 160 - 12);
  EXPECT_GT(knob.red(), 100) << knob.name().toStdString();
  EXPECT_NEAR(knob.red(), knob.blue(), 40) << knob.name().toStdString();  // white over the panel
}

}  // namespace
}  // namespace pelmo::toolkit
