// Ctrl+Q is the application's command: it quits from an analysis sheet too (idle, running
// or finished), the task stopped first as the sheet's Close stops it, the dialog's choices
// and the player's state written to the preferences. Headless: the key goes to the sheet as
// the window system delivers it to the active window.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/controller/controller_fixture.h"
#include "app/shell/main_window_description.h"
#include "fixtures/small_hap_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "settings/ui/settings_bridge.h"
#include "tasks/benchmark/dialog_benchmark.h"
#include "tasks/benchmark/player_benchmark_task.h"
#include "tasks/file_test/test_hap_file_process_task.h"
#include "tasks/file_test_dialog/dialog_analyse.h"
#include "tasks/loudness/dialog_audio_analyse.h"

namespace pelmo::app {
namespace {

using pelmo::testing::run_until;

class QuitOverSheets : public ::testing::Test {
 protected:
  void SetUp() override {
    pelmo::testing::ensure_ui_app();
    setenv("XDG_CONFIG_HOME", prefs_.path().c_str(), 1);
    // Long enough that a file test started just before the key is still running.
    pelmo::testing::write_small_hap_movie(movie_, {.width = 64, .height = 32, .frames = 400, .with_sound = true});
  }
  std::filesystem::path prefs_file() const { return prefs_.path() / "PelmoHapEncoder" / "pelmo_hap_player_prefs.xml"; }

  pelmo::testing::TempDir prefs_;
  pelmo::testing::TempDir media_;
  const std::string movie_ = media_.file("long.mov");
};

TEST_F(QuitOverSheets, CtrlQOverEachAnalysisSheetQuitsAndWritesThePreferences) {
  struct Case {
    const char* name;
    void (MainController::*command)();
    // Run on the open sheet before the key.
    std::function<void(toolkit::BaseDialog2&)> before = nullptr;
    // Checked after the quit.
    std::function<void(toolkit::BaseDialog2&, const GlobalSettings&)> after = nullptr;
  } cases[] = {
      {"file test, idle", &MainController::act_menu_file_test},
      {"audio analyse, idle", &MainController::act_menu_audio_analyse},
      {"benchmark, idle", &MainController::act_menu_benchmark},
      {"file test, running", &MainController::act_menu_file_test,
       [](toolkit::BaseDialog2& sheet) {
         auto& dialog = dynamic_cast<tasks::DialogAnalyse&>(sheet);
         dialog.start_process();
         dialog.pause_process();  // kept from ending on its own before the key
       },
       [](toolkit::BaseDialog2& sheet, const GlobalSettings&) {
         auto* task = dynamic_cast<tasks::DialogAnalyse&>(sheet).test_task();
         ASSERT_TRUE(task);
         EXPECT_FALSE(task->is_bg_process_running()) << "the task still runs";
         EXPECT_EQ(task->current_state(), tasks::ProcessTaskState_Cancelled);
       }},
      {"benchmark, finished, another level of detail", &MainController::act_menu_benchmark,
       [](toolkit::BaseDialog2& sheet) {
         auto& dialog = dynamic_cast<tasks::DialogBenchmark&>(sheet);
         dialog.ui_combo_ui_mode->set_value(2);
         dialog.start_process();
         ASSERT_TRUE(run_until([&] { return !dialog.task()->is_bg_process_running(); }, 60));
         ASSERT_EQ(dialog.task()->current_state(), tasks::ProcessTaskState_Ended);
       },
       [](toolkit::BaseDialog2&, const GlobalSettings& saved) {
         EXPECT_EQ(saved.dialog_benchmark().ui_mode(), 2u) << "the dialog's choice was not kept";
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::filesystem::remove(prefs_file());
    int quits = 0;
    ui::Application::shared().set_quit_function([&] { ++quits; });
    {
      MainWindowDescription d(app::testing::headless_environment());
      MainController& c = d.controller();
      c.try_load_files({movie_}, -1);
      ASSERT_TRUE(c.file_play_obj());
      c.is_controls_display = false;  // a state to find in the file
      d.main_window().make_key_and_order_front();
      (c.*k.command)();
      ASSERT_EQ(c.open_sheets().size(), 1u);
      toolkit::BaseDialog2& sheet = *c.open_sheets()[0];
      ASSERT_TRUE(run_until([&] { return QApplication::activeWindow() == pelmo::testing::qt_widget(sheet); }))
          << "the sheet never became the active window";
      if (k.before) k.before(sheet);
      if (HasFatalFailure()) return;

      pelmo::testing::send_key(&sheet, QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
      pelmo::testing::send_key(&sheet, QEvent::KeyRelease, Qt::Key_Q, Qt::ControlModifier);
      EXPECT_EQ(quits, 1) << "Ctrl+Q did not quit";
      EXPECT_FALSE(sheet.is_visible()) << "the sheet was not closed";
      ASSERT_TRUE(std::filesystem::exists(prefs_file())) << "no preferences written";
      GlobalSettings saved;
      saved.load_xml_settings(ui::UiScreenList());
      EXPECT_FALSE(saved.view_show_controls());
      if (k.after) k.after(sheet, saved);
    }
  }
  ui::Application::shared().set_quit_function([] {});
}

}  // namespace
}  // namespace pelmo::app
