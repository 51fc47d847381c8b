// The preferences panel in a real window on a virtual X server, at its default size,
// scrolled to each page in turn; each picture is written to PELMO_SCREENSHOT_DIR to be
// looked at. It needs its own process (an X application rather than the headless one):
//   PELMO_SCREENSHOT_DIR=out xvfb-run -a -s "-screen 0 1280x1024x24"
//       build/tests/pelmo_settings_panel_tests --gtest_filter='PrefsPanelScreen*'
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/harness.h"
#include "platform/ui/ui_app.h"
#include "settings/panel/dialog_prefs.h"

namespace pelmo::prefs {
namespace {

class PrefsPanelScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dir = std::getenv("PELMO_SCREENSHOT_DIR");
    if (!dir || !std::getenv("DISPLAY")) GTEST_SKIP() << "set PELMO_SCREENSHOT_DIR and run under xvfb-run";
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (unit->test_to_run_count() != unit->current_test_suite()->test_to_run_count() || QApplication::instance())
      GTEST_SKIP() << "run alone: --gtest_filter='PrefsPanelScreen*'";
    out_dir = dir;
    std::filesystem::create_directories(out_dir);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "pelmo_settings_panel_tests";
    static char* argv[] = {name, nullptr};
    // The program sits in build/tests; the fonts and pictures in build/resources.
    ui::set_resources_dir(std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "resources");
    ui::ui_start(argc, argv);
  }
  std::filesystem::path out_dir;
};

TEST_F(PrefsPanelScreen, EveryPageAtTheDefaultSize) {
  DialogPrefs panel;
  auto settings = std::make_shared<GlobalSettings>();
  settings->setWarn_about_high_bitrate(true);
  settings->setSnapshot_dst_folder_mode(2);
  settings->setSnapshot_custom_folder_path("/home/user/Pictures/Snapshots");
  panel.refresh_with_settings(settings);
  panel.display_always_front();
  ASSERT_TRUE(testing::run_until([&] { return panel.is_visible(); }));
  testing::run_for(0.3);

  for (ViewPrefsPage* page : panel.arr_all_groups()) {
    toolkit::ViewSimpleScroll* scroll = panel.ui_view_settings();
    scroll->scroll_to_top();
    scroll->invalidate_timer_scroll();
    scroll->scroll_by_offset_px(page->frame().y - 5);
    scroll->invalidate_timer_scroll();
    testing::run_for(0.2);
    const QImage picture = testing::grab_picture(&panel);
    ASSERT_FALSE(picture.isNull());
    const auto file = out_dir / ("prefs_panel_" + page->group_identifier() + ".png");
    EXPECT_TRUE(picture.save(QString::fromStdString(file.string())));
    // The panel's own background shows in the margin, outside the scroll area.
    const QColor margin = picture.pixelColor(2, picture.height() / 2);
    EXPECT_EQ(margin, QColor(6, 11, 14)) << file;
  }

  // Every group folded to its header.
  panel.ViewClosableParams_OpenCloseAllGroup(1, true);
  testing::run_for(0.2);
  const QImage folded = testing::grab_picture(&panel);
  EXPECT_TRUE(folded.save(QString::fromStdString((out_dir / "prefs_panel_folded.png").string())));
}

}  // namespace
}  // namespace pelmo::prefs
