// A sheet under a real window manager (openbox on a virtual X server): when it ends, the
// window it belonged to has the keyboard again, however soon after it showed the sheet
// ends (a slow machine, or a user quicker than the window manager).
#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

struct SheetEnd {
  std::string name;
  double shown_for;  // seconds the sheet is up; negative: until it has the keyboard
};

void PrintTo(const SheetEnd& c, std::ostream* os) { *os << c.name; }

class SheetUnderWm : public ::testing::TestWithParam<SheetEnd> {
 protected:
  static void SetUpTestSuite() { testing::ensure_screen_app("pelmo_platform_ui_wm_tests"); }
};

TEST_P(SheetUnderWm, WindowHasTheKeyboardAgainAfterItsSheetEnds) {
  const SheetEnd& c = GetParam();
  Window window({500, 400});
  window.set_title("sheet parent");
  window.make_key_and_order_front();
  ASSERT_TRUE(testing::run_until([&] { return window.is_key_window(); }, 5.0)) << "the window never took the keyboard";

  Window sheet({300, 125});
  sheet.set_title("sheet");
  int ended = 0;
  window.begin_sheet(&sheet, [&](int) { ++ended; });
  if (c.shown_for < 0)
    ASSERT_TRUE(testing::run_until([&] { return sheet.is_key_window(); }, 5.0)) << "the sheet never took the keyboard";
  else
    testing::run_for(c.shown_for);
  sheet.end_sheet(kResponseOk);
  EXPECT_EQ(ended, 1);

  EXPECT_TRUE(testing::run_until([&] { return window.is_key_window() && window.is_main_window(); }, 5.0))
      << "the window is key " << window.is_key_window() << ", main " << window.is_main_window();
  EXPECT_EQ(QApplication::activeWindow(), qt_widget(window));
  EXPECT_FALSE(sheet.is_key_window());
  // Still so once the window manager has caught up.
  testing::run_for(0.5);
  EXPECT_TRUE(window.is_key_window());
  EXPECT_EQ(QApplication::activeWindow(), qt_widget(window));
}

INSTANTIATE_TEST_SUITE_P(Ends, SheetUnderWm,
                         ::testing::Values(SheetEnd{"after_it_took_the_keyboard", -1},
                                           SheetEnd{"at_once", 0}, SheetEnd{"after_10_ms", 0.01},
                                           SheetEnd{"after_50_ms", 0.05}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace pelmo::ui
