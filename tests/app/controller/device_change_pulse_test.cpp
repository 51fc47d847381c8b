// A change of the system's sound output on a real PulseAudio server: a new sink made the
// default reaches the controller through the sound library's events, and the output
// reopens on it with the user told its name.
#include "app/controller/controller_fixture.h"
#include "fixtures/run_tool.h"
#include "playback/sound/pulse_server.h"

namespace pelmo::app::testing {
namespace {

using pelmo::testing::run_tool;
using pelmo::testing::run_until;

TEST_F(ControllerTest, NewDefaultSinkReopensTheOutputOnIt) {
  pelmo::testing::TempDir runtime;
  pelmo::testing::PulseNullSink server(runtime.path().string());
  if (!server.running()) GTEST_SKIP() << server.failure();

  MainControllerEnvironment env = environment();
  env.sound_backends = {SoundIoBackendPulseAudio};
  desc_ = std::make_unique<MainWindowDescription>(env);
  MainController& c = controller();
  ASSERT_TRUE(c.audio_monitor());
  ASSERT_FALSE(c.audio_monitor()->is_fallback_output());
  // The scan of start-up: reopened without a word.
  ASSERT_TRUE(run_until([&] { return c.first_audio_stream_set; }, 5));
  pelmo::testing::run_for(0.3);
  EXPECT_FALSE(c.ui_info_error->isShow);
  const std::string first = c.audio_monitor()->get_out_device_name();

  // Headphones plugged in: a new sink becomes the default.
  ASSERT_EQ(run_tool({"pactl", "load-module", "module-null-sink", "sink_name=pelmo_phones",
                      "sink_properties=device.description=Phones"})
                .exit_code,
            0);
  ASSERT_EQ(run_tool({"pactl", "set-default-sink", "pelmo_phones"}).exit_code, 0);
  ASSERT_TRUE(run_until([&] {
    return c.ui_info_error->isShow && c.ui_info_error->ui_labTitle->text() == "Sound output changed" &&
           c.audio_monitor()->get_out_device_name() != first;
  }, 10));
  EXPECT_EQ(c.audio_monitor()->get_out_device_name(), "Phones");
  EXPECT_EQ(c.ui_info_error->ui_labContent->text(), "New output card : Phones");
  EXPECT_TRUE(c.audio_monitor()->have_valid_audio_stream());
  EXPECT_FALSE(c.audio_monitor()->error());

  // The controller goes while the server still sends events: nothing reaches it after.
  desc_.reset();
  run_tool({"pactl", "set-default-sink", "pelmo_null"});
  pelmo::testing::run_for(0.3);
}

}  // namespace
}  // namespace pelmo::app::testing
