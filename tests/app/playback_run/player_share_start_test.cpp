// The movie with its sound played from a network share: every read of the file, the sound's
// too, waits for the share's answer, and the storage is still several times faster than the
// movie. Play starts with its first sound and picture together, and plays on; a sound that
// never comes is told, and play does not sit on a still picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "fixtures/ramp_movie.h"
#include "platform/ui/harness.h"
#include "ramp_runs.h"

namespace pelmo::app {
namespace {

using testing::RampMovie;

constexpr double kRate = RampMovie::kSampleRate;

// A share's pace: each read waits a round trip, then its bytes come at `bytes_per_second`.
struct SharePace {
  double round_trip;
  double bytes_per_second;
  void operator()(uint64_t bytes) const {
    std::this_thread::sleep_for(std::chrono::duration<double>(round_trip + double(bytes) / bytes_per_second));
  }
};

class PlayerFromAShare : public PlayerSoundSteps {};

TEST_F(PlayerFromAShare, TheFirstSoundAndPictureStartTogether) {
  while (next_try()) {
    FileToPlay& file = *c().file_play_obj();
    // 6 ms a read and 8 MB/s: the movie's first second of sound is read in many small reads,
    // as slow as a share's, far longer than a local disk's.
    file.set_storage_pace(SharePace{0.006, 8e6});
    key(Qt::Key_Space, 3.0);
    const int32_t step_played = c().get_coeff_play();
    c().pause_video();
    // A machine too busy to run the sound server leaves holes the run goes on after; the
    // start itself stays judged.
    const std::vector<Segment> heard = recorded_across_server_holes();
    file.set_storage_pace({});
    if (judged([&] {
      EXPECT_EQ(step_played, 1) << player_->banner_text();
      ASSERT_FALSE(heard.empty()) << "no sound heard: " << describe_session(heard);
      EXPECT_NEAR(heard[0].from, 0.0, 0.05) << describe_session(heard);
      EXPECT_GT(double(heard[0].length), 1.5 * kRate) << describe_session(heard);
      // The picture kept to its sound from the first frame on.
      const std::vector<double> d = picture_minus_sound(player_->ticks, recorder_, 2.0);
      ASSERT_GT(d.size(), 20u) << describe_session(heard);
      const double median = quantile(d, 0.5);
      std::printf("from a share: picture minus sound %.1f ms (median) over %zu ticks\n", 1e3 * median, d.size());
      EXPECT_NEAR(median, 0.0, 0.05) << describe_session(heard);
      const double first_heard = recorder_.sink_time_of(heard[0].at) - gestures_at_.front();
      std::printf("from a share: first sound heard %.0f ms after Space\n", 1e3 * first_heard);
    })) return;
  }
  skip_as_too_busy();
}

// The share stops answering the sound's reads just as play starts: the picture does not
// run on without its sound, nor sits still under a pause button. Play pauses, told why.
TEST_F(PlayerFromAShare, ASoundThatNeverComesIsToldAndPlayPauses) {
  FileToPlay& file = *c().file_play_obj();
  // The frames a play from here shows first are read ahead while paused: the hang below
  // holds no read of the main thread.
  testing::run_for(0.5);
  std::set<uint64_t> frame_lengths;
  const Mov_Demuxer& movie = *file.get_mov_demuxer_p();
  for (uint32_t i = 0; i < movie.duration_f; ++i) frame_lengths.insert(movie.video_seek_table[i].len);
  // The first read that is no frame's hangs 4 s.
  auto hangs = std::make_shared<std::atomic<int>>(1);
  auto hanging = std::make_shared<std::atomic<bool>>(false);
  file.set_storage_pace([frame_lengths, hangs, hanging](uint64_t bytes) {
    if (frame_lengths.count(bytes) || hangs->fetch_sub(1) != 1) return;
    hanging->store(true);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    hanging->store(false);
  });
  key(Qt::Key_Space, 0.0);
  EXPECT_EQ(c().get_coeff_play(), 1);
  ASSERT_TRUE(testing::run_until([&] { return c().get_coeff_play() == 0; }, 3.5))
      << "play sat without its sound: " << player_->banner_text();
  EXPECT_TRUE(hanging->load()) << "the sound's read did not hang";
  EXPECT_TRUE(testing::run_until([&] { return player_->banner_was_titled("Playback error"); }, 2))
      << player_->banner_text();
  EXPECT_EQ(c().ui_info_error->ui_labContent->text(),
            "Not enough disk bandwidth.\nTry to put your media on a faster storage");
  EXPECT_TRUE(player_->ticks.empty()) << "the picture ran on without its sound";
  ASSERT_TRUE(testing::run_until([&] { return !hanging->load(); }, 5));
  file.set_storage_pace({});
}

// The movie PELMO_SHARE_MOVIE names, on a real network share that e2e/share_play_e2e.py
// mounts and serves: Space plays it with its sound, both starting together.
class PlayerOnARealShare : public PlayerOnSoundServerTest {
 protected:
  static void SetUpTestSuite() { start_screen_app(); }
};

TEST_F(PlayerOnARealShare, TheMovieWithItsSoundPlays) {
  const char* path = std::getenv("PELMO_SHARE_MOVIE");
  if (!path) GTEST_SKIP() << "no movie on a share: e2e/share_play_e2e.py runs this";
  SoundPlayer player;
  MainController& c = player.c();
  ASSERT_TRUE(c.audio_monitor()) << "no sound output: " << player.banner_text();
  player.open(path);
  ASSERT_TRUE(c.file_play_obj()) << player.banner_text();
  testing::TimedRecorder recorder;
  ASSERT_TRUE(recorder.start(testing::PulseNullSink::kMonitorSource));
  ASSERT_TRUE(recording_flows(recorder));
  const size_t before = recorder.frames_received();
  const double pressed = steady_seconds();
  testing::press_key(*c.ui_video, Qt::Key_Space);
  testing::run_for(4.0);
  EXPECT_EQ(c.get_coeff_play(), 1) << player.banner_text();
  c.pause_video();
  testing::run_for(0.3);
  recorder.stop();
  // The movie's sound is a tone: its first sample after Space that is not silence.
  const std::vector<float>& heard = recorder.samples();
  size_t first = heard.size() / 2;
  for (size_t i = 2 * before; i < heard.size(); ++i)
    if (heard[i] != 0.0f) {
      first = i / 2;
      break;
    }
  ASSERT_LT(first, heard.size() / 2) << "no sound heard in 4 s of play";
  ASSERT_FALSE(player.ticks.empty()) << "no frame shown in 4 s of play";
  const double sound_at = recorder.sink_time_of(first) - pressed;
  const double picture_at = player.ticks.front().at - pressed;
  std::printf("from a share: first sound %.0f ms, first frame %.0f ms after Space; %zu frames shown, the last %u\n",
              1e3 * sound_at, 1e3 * picture_at, player.ticks.size(), player.ticks.back().frame);
  // Each tick comes ahead of its sound by the picture's way to the screen, a frame at most.
  EXPECT_NEAR(picture_at, sound_at, 0.1);
  EXPECT_GT(player.ticks.back().frame, 50u) << "play did not go on";
}

}  // namespace
}  // namespace pelmo::app
