// A movie rewritten in place while it plays, as a copy or a render over its name does: the
// whole player on a virtual X server playing a copy of the ramp movie through the test's
// PulseAudio server, whose file is truncated and written again with other bytes of the same
// size while it plays.
//
// Checked: what the sink took never goes beyond the movie's own level (the ramp's 0.9): the
// other bytes are never played as sound; play pauses soon after, silent, with the message
// that the file changed on disk; and opening the file again plays what it holds now.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fixtures/ramp_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "ramp_runs.h"
#include "sound_player.h"
#include "toolkit/controls/view_info_error.h"

namespace pelmo::app {
namespace {

using testing::RampMovie;

class PlayerFileRewrite : public RampMovieOnSoundServerTest {
 protected:
  void SetUp() override {
    RampMovieOnSoundServerTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::copy_file(movie(), playing());
    player_ = std::make_unique<SoundPlayer>();
    ASSERT_TRUE(c().audio_monitor()) << "no sound output: " << player_->banner_text();
    player_->open(playing());
    ASSERT_TRUE(c().file_play_obj()) << player_->banner_text();
  }
  void TearDown() override {
    player_.reset();
    PlayerOnSoundServerTest::TearDown();
  }

  MainController& c() { return player_->c(); }
  std::string playing() const { return dir_.file("playing.mov"); }
  // Truncates the file and writes `bytes` into it: the same file, other contents.
  void rewrite_in_place(const std::vector<char>& bytes) {
    std::ofstream out(playing(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good());
  }
  std::vector<char> read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string banner_content() const {
    auto* b = player_->c().ui_info_error;
    return b ? b->ui_labContent->text() : std::string();
  }

  testing::TempDir dir_;
  std::unique_ptr<SoundPlayer> player_;
};

// Above the movie's own level: the ramp reaches 0.9, the tone 0.25.
size_t samples_above_movie(const std::vector<float>& interleaved) {
  size_t n = 0;
  for (float v : interleaved) n += !(std::fabs(v) <= -RampMovie::kRampStart + 0.01);
  return n;
}

TEST_F(PlayerFileRewrite, AMovieRewrittenWhilePlayingIsNeverHeardAsNoiseAndPlayPausesWithAMessage) {
  testing::TimedRecorder recorder;
  ASSERT_TRUE(recorder.start(testing::PulseNullSink::kMonitorSource));
  ASSERT_TRUE(recording_flows(recorder));
  testing::press_key(*c().ui_video, Qt::Key_Space);
  testing::run_for(1.5);
  ASSERT_NE(c().get_coeff_play(), 0);

  // Other bytes of the same size: read as the movie's 32-bit float sound, they are noise
  // at full scale and beyond.
  std::vector<char> other(std::filesystem::file_size(playing()));
  std::mt19937 random(87);
  for (char& b : other) b = char(random());
  rewrite_in_place(other);
  const double rewritten = steady_seconds();
  // Without a pause, play runs on through its 5 s of sound read ahead into the other bytes.
  testing::run_until([&] { return c().get_coeff_play() == 0; }, 7.0);
  const double paused = steady_seconds();
  testing::run_for(0.5);
  recorder.stop();
  // The banner is given its texts on the main queue, after the pause.
  const std::string content = banner_content();

  const std::vector<float>& heard = recorder.samples();
  ASSERT_GT(heard.size(), 2u * 48000);
  EXPECT_EQ(samples_above_movie(heard), 0u) << "of " << heard.size() / 2 << " samples";
  EXPECT_EQ(c().get_coeff_play(), 0) << "play went on over the rewritten file";
  EXPECT_LT(paused - rewritten, 1.0);
  EXPECT_TRUE(player_->banner_was_titled("Playback error")) << player_->banner_text();
  EXPECT_NE(content.find("changed on disk"), std::string::npos) << content;
  // Silent once paused: the last tenth of a second of the recording is silence.
  bool silent = true;
  for (size_t i = heard.size() - 2 * 4800; i < heard.size(); ++i) silent = silent && heard[i] == 0.0f;
  EXPECT_TRUE(silent) << "sound after the pause";

  // The file holds a movie again: opened again, it plays it.
  rewrite_in_place(read_whole(movie()));
  c().try_load_files({playing()}, -1);
  ASSERT_TRUE(c().file_play_obj()) << player_->banner_text();
  testing::TimedRecorder again;
  ASSERT_TRUE(again.start(testing::PulseNullSink::kMonitorSource));
  ASSERT_TRUE(recording_flows(again));
  testing::press_key(*c().ui_video, Qt::Key_Space);
  testing::run_for(1.0);
  c().pause_video();
  testing::run_for(0.3);
  again.stop();
  const std::vector<Segment> runs = ramp_runs(again.samples());
  double longest = 0;
  for (const Segment& s : runs) longest = std::max(longest, s.to - s.from);
  EXPECT_GT(longest, 0.5) << describe(runs);
  EXPECT_EQ(samples_above_movie(again.samples()), 0u);
}

}  // namespace
}  // namespace pelmo::app
