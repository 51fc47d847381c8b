// Start-up where no sound server answers: the sound goes to the dummy output, which nobody
// hears, and the user is told so in the banner, once.
#include "app/controller/controller_fixture.h"
#include "fixtures/scoped_env.h"
#include "playback/sound/sound_context.h"

namespace pelmo::app::testing {
namespace {

using pelmo::testing::LogCapture;
using pelmo::testing::run_for;
using pelmo::testing::ScopedEnv;

TEST_F(ControllerTest, NoSoundServerIsShownOnceAtStartUp) {
  pelmo::testing::TempDir runtime;
  // The server's socket names nothing; the runtime folder holds no other server.
  ScopedEnv server("PULSE_SERVER", "unix:" + runtime.file("no-server"));
  ScopedEnv folder("XDG_RUNTIME_DIR", runtime.path().string());
  LogCapture log;
  MainControllerEnvironment env = environment();
  env.sound_backends = {SoundIoBackendPulseAudio, SoundIoBackendDummy};
  MainController& c = start(env);
  ASSERT_TRUE(c.audio_monitor());
  ASSERT_TRUE(c.audio_monitor()->is_fallback_output());

  const std::string warning =
      "No sound server answered (PulseAudio).\nThe sound plays to the Dummy output\nand is not heard.";
  EXPECT_TRUE(banner_shows(c, "Audio error", warning));
  EXPECT_FALSE(c.ui_info_error->ui_image_warning->is_hidden());  // a warning, not an error
  EXPECT_TRUE(c.ui_info_error->ui_image_error->is_hidden());

  // A movie opened while it shows (as one given at launch is) leaves it shown.
  const std::string movie = media_.file("silent.mov");
  pelmo::testing::write_small_hap_movie(movie, pelmo::testing::SmallHapMovie{});
  c.try_load_files({movie}, -1);
  run_for(0.3);
  ASSERT_TRUE(c.file_play_obj());
  EXPECT_TRUE(banner_shows(c, "Audio error", warning));

  // Once: dismissed, it does not come back, not with the next movie either.
  c.ui_info_error->hide_view();
  run_for(0.5);
  EXPECT_FALSE(c.ui_info_error->isShow);
  c.try_load_files({movie}, -1);
  run_for(0.3);
  EXPECT_FALSE(c.ui_info_error->isShow);
  int written = 0;
  for (const std::string& line : log.lines()) written += line.find("No sound server answered") != std::string::npos;
  EXPECT_EQ(written, 2) << "once at start-up, once after the import" << ::testing::PrintToString(log.lines());
}

}  // namespace
}  // namespace pelmo::app::testing
