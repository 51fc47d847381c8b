// The hardware panel, headless: its window, layout and report, the sources read from a real
// GPU device and a sound output on the dummy backend, and saving through the scripted save
// panel.
#include "tasks/hardware/dialog_hardware_information.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/temp_dir.h"
#include "platform/base/file_write.h"
#include "platform/ui/harness.h"
#include "platform/ui/scripted_dialogs.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/sound_context.h"
#include "tasks/hardware/hardware_sources.h"
#include "toolkit/buttons/view_btn_text.h"
#include "toolkit/dialogs/dialog_ask.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {
namespace {

// Returns an empty string when the file cannot be opened, so a missing report fails the content
// checks instead of crashing. Binary mode keeps the bytes exactly as written.
std::string read_text(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

// Each test gets a fresh scripted driver, so queued answers and recorded save requests never carry
// over from one test to the next. The UI application itself is set up once for the suite. The
// panel is declared after the driver and is therefore destroyed before the fixture lets go of its
// driver reference.
class HardwarePanel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pelmo::testing::ensure_ui_app(); }
  void SetUp() override {
    driver = std::make_shared<ui::ScriptedDialogDriver>();
    ui::set_dialog_driver(driver);
    panel = std::make_unique<DialogHardwareInformation>();
  }
  std::shared_ptr<ui::ScriptedDialogDriver> driver;
  std::unique_ptr<DialogHardwareInformation> panel;
};

TEST_F(HardwarePanel, WindowAndLayout) {
  EXPECT_EQ(panel->title(), "Hardware Informations");
  EXPECT_TRUE(panel->is_panel());
  // The size is only bounded, not fixed, so the expected frames below are worked out from whatever
  // size the panel really has.
  const ui::Size size = panel->content_size();
  EXPECT_LE(size.width, 400.0);
  EXPECT_LE(size.height, 600.0);
  EXPECT_EQ(panel->ui_btn_save->name(), "Save");
  // An 80 wide button starting at width - 90 leaves a margin of 10. It spans 10 to 30 vertically,
  // so the text begins at 40 and, at height - 50, ends 10 short of the far edge.
  EXPECT_EQ(panel->ui_btn_save->frame(), (ui::Rect{size.width - 90, 10, 80, 20}));
  EXPECT_EQ(panel->ui_text_scrollable->frame(), (ui::Rect{10, 40, size.width - 20, size.height - 50}));
  panel->order_front();
  panel->set_content_size({380, 500});
  // The new size may take a few turns of the event loop to arrive, and the short run after it lets
  // the layout follow before the frames are read. At 380 by 500 the button moves to 380 - 90 = 290
  // and the text becomes 360 by 450.
  ASSERT_TRUE(pelmo::testing::run_until([&] { return panel->content_size().width == 380; }));
  pelmo::testing::run_for(0.05);
  EXPECT_EQ(panel->ui_btn_save->frame(), (ui::Rect{290, 10, 80, 20}));
  EXPECT_EQ(panel->ui_text_scrollable->frame(), (ui::Rect{10, 40, 360, 450}));
}

TEST_F(HardwarePanel, ReportWithoutDevicesIsRebuiltOnRefresh) {
  panel->refresh_content(hardware_gpu_source(false, nullptr), hardware_audio_source(nullptr, nullptr));
  const std::string first = panel->ui_text_scrollable->get_string_value();
  EXPECT_EQ(first,
            "Pelmo HAP Player hardware informations\n\nOpenGL device :\nFail to find device\n\n\n"
            "Audio output device :\nFail to find audio device");
  // Changing only the flag turns the missing device into an invalid one, which shows that the two
  // cases have separate messages.
  panel->refresh_content(hardware_gpu_source(true, nullptr), hardware_audio_source(nullptr, nullptr));
  const std::string second = panel->ui_text_scrollable->get_string_value();
  EXPECT_NE(second.find("OpenGL device :\nInvalid device"), std::string::npos) << second;
  // The old message must be gone, so a refresh replaces the report rather than appending to it.
  // The audio line reads "Fail to find audio device" and does not contain this string, so it
  // cannot disturb the check.
  EXPECT_EQ(second.find("Fail to find device"), std::string::npos);
}

TEST_F(HardwarePanel, SoundOutputOnTheDummyBackend) {
  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  // Offering just the dummy backend keeps the test independent of the machine's sound hardware.
  const SoundIoBackend dummy[] = {SoundIoBackendDummy};
  auto monitor = AudioMonitor::init_with_soundio(ctx, dummy, 1);
  ASSERT_NE(monitor, nullptr);
  ASSERT_NE(monitor->out_device(), nullptr);
  panel->refresh_content(hardware_gpu_source(false, nullptr), hardware_audio_source(monitor.get(), ctx));
  const std::string text = panel->ui_text_scrollable->get_string_value();
  EXPECT_NE(text.find("Name : " + monitor->get_out_device_name() + "\nSound backend : Dummy\n"), std::string::npos)
      << text;
  // The trailing "- " requires at least one entry under the heading, so an empty list would fail.
  // The entries themselves are left open.
  EXPECT_NE(text.find("\nSupported audio layouts :\n- "), std::string::npos) << text;
  EXPECT_NE(text.find("\nSupported frequencies :\n- "), std::string::npos) << text;
  EXPECT_NE(text.find("\nSupported audio formats :\n- "), std::string::npos) << text;
  // The monitor was built on ctx, so it has to go before the context is destroyed.
  monitor.reset();
  sound_context_destroy(ctx);
}

TEST_F(HardwarePanel, SavesTheReportThroughTheSavePanel) {
  pelmo::testing::TempDir dir;
  panel->refresh_content(hardware_gpu_source(false, nullptr), hardware_audio_source(nullptr, nullptr));
  const std::string target = dir.file("report.rtf");
  // The answer is queued before the click, ready for when the save panel asks for it.
  driver->answer_save(ui::kResponseOk, target);
  panel->order_front();
  pelmo::testing::click_at(*panel->ui_btn_save, {5, 5});
  ASSERT_TRUE(pelmo::testing::run_until([&] { return std::filesystem::exists(target); }));
  ASSERT_EQ(driver->save_requests.size(), 1u);
  EXPECT_EQ(driver->save_requests[0].options.default_name, "PelmoHAPPlayer_HardwareInformations.rtf");
  EXPECT_EQ(driver->save_requests[0].options.extension, "rtf");
  EXPECT_EQ(driver->save_requests[0].parent, panel.get());
  const std::string rtf = read_text(target);
  // rfind with position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
  EXPECT_NE(rtf.find("Fail to find audio device"), std::string::npos);

  // Cancel writes nothing.
  std::filesystem::remove(target);
  // The earlier file was removed first, so finding one later would prove that Cancel had written
  // it. Requests accumulate in the driver, which is why the second click is awaited as a count of
  // 2, and the extra 0.05 s gives a mistaken write time to appear.
  driver->answer_save(ui::kResponseCancel, "");
  pelmo::testing::click_at(*panel->ui_btn_save, {5, 5});
  ASSERT_TRUE(pelmo::testing::run_until([&] { return driver->save_requests.size() == 2; }));
  pelmo::testing::run_for(0.05);
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(HardwarePanel, AFailedWriteIsReportedInAMessageSheet) {
  pelmo::testing::TempDir dir;
  panel->refresh_content(hardware_gpu_source(false, nullptr), hardware_audio_source(nullptr, nullptr));
  // The parent folder is never created here, so opening the target for writing fails.
  const std::string target = dir.file("missing_folder/report.rtf");
  driver->answer_save(ui::kResponseOk, target);
  panel->order_front();
  pelmo::testing::click_at(*panel->ui_btn_save, {5, 5});
  ASSERT_TRUE(pelmo::testing::run_until([&] { return panel->attached_sheet() != nullptr; }, 30));
  auto* message = dynamic_cast<toolkit::DialogSimpleMsg*>(panel->attached_sheet());
  ASSERT_NE(message, nullptr);
  // Only the start of the message is fixed, which leaves the reason after it free to vary.
  EXPECT_EQ(message->ui_text_question->text().rfind("Fail to save results : ", 0), 0u)
      << message->ui_text_question->text();
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace pelmo::tasks
