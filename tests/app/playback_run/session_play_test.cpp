// A play session as a user has one, with every playing thread at work at once (the sound
// output, the frame cache's readers, the playback clock and the main thread): play, frame
// steps both ways, changes of speed both ways, and the system's default sound output
// changing while the movie plays. The sanitizer builds run it to watch those threads
// together; here it checks that the session goes on: each command takes effect, the clock
// keeps showing frames, and the sound reopens on the new output and plays there.
//
// Bounds are generous (seconds, not frames): a ThreadSanitizer build runs many times slower.
// The file sorts after the other suites so that the session is not the first window of the
// process (see player_sound_run_test.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/ramp_movie.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "sound_player.h"

namespace pelmo::app {
namespace {

class PlaySession : public RampMovieOnSoundServerTest {};

TEST_F(PlaySession, StepsSpeedsAndAnOutputChangeWhilePlaying) {
  SoundPlayer player;
  MainController& c = player.c();
  ASSERT_TRUE(c.audio_monitor()) << "no sound output: " << player.banner_text();
  player.open(movie());
  ASSERT_TRUE(c.file_play_obj()) << player.banner_text();
  auto key = [&](int qt_key) { testing::press_key(*c.ui_video, qt_key); };
  // The clock shows `n` more frames within a generous time.
  auto plays_on = [&](size_t n) {
    const size_t from = player.ticks.size();
    return testing::run_until([&] { return player.ticks.size() >= from + n; }, 30);
  };

  key(Qt::Key_Space);
  EXPECT_EQ(c.get_coeff_play(), 1);
  ASSERT_TRUE(plays_on(10)) << "play shows no frames: " << player.banner_text();
  key(Qt::Key_L);
  EXPECT_EQ(c.get_coeff_play(), 2);
  EXPECT_TRUE(plays_on(10)) << "double speed shows no frames: " << player.banner_text();
  key(Qt::Key_J);
  EXPECT_LT(c.get_coeff_play(), 0);
  EXPECT_TRUE(plays_on(10)) << "backwards play shows no frames: " << player.banner_text();
  key(Qt::Key_Space);
  EXPECT_EQ(c.get_coeff_play(), 0);

  // Steps each way from where play stopped.
  const uint32_t paused_at = c.current_frame;
  const uint32_t forwards = paused_at + 1 < testing::RampMovie::kFrames ? paused_at + 1 : paused_at;
  key(Qt::Key_Right);
  EXPECT_TRUE(testing::run_until([&] { return c.current_frame == forwards; }, 10)) << "at " << c.current_frame;
  key(Qt::Key_Left);
  EXPECT_TRUE(testing::run_until([&] { return c.current_frame == paused_at; }, 10)) << "at " << c.current_frame;

  // Headphones plugged in while the movie plays: a new sink becomes the default.
  key(Qt::Key_Space);
  ASSERT_TRUE(plays_on(5)) << player.banner_text();
  ASSERT_EQ(testing::run_tool({"pactl", "load-module", "module-null-sink", "sink_name=pelmo_phones",
                               "sink_properties=device.description=Phones"})
                .exit_code,
            0);
  ASSERT_EQ(testing::run_tool({"pactl", "set-default-sink", "pelmo_phones"}).exit_code, 0);
  ASSERT_TRUE(testing::run_until(
      [&] {
        return player.banner_was_titled("Sound output changed") &&
               c.audio_monitor()->get_out_device_name() == "Phones";
      },
      30))
      << "banner: " << player.banner_text();
  EXPECT_TRUE(c.audio_monitor()->have_valid_audio_stream());

  // Play goes on on the new output (the change may have paused it).
  if (c.get_coeff_play() == 0) key(Qt::Key_Space);
  EXPECT_TRUE(plays_on(10)) << "no frames after the output changed: " << player.banner_text();
  c.pause_video();
  testing::run_for(0.3);
}

}  // namespace
}  // namespace pelmo::app
