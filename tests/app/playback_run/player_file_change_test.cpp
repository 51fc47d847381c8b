// Files changed under the playing player as a folder kept in sync, or rendered and copied
// into, changes them: the whole player on a virtual X server playing through the test's
// PulseAudio server while the folder changes with the tools people use on it.
//
// A file whose bytes the player read did not change (only its times moved, a copy of it is
// still growing at its end) plays on and nothing is said. A file whose bytes did (a movie
// copied over, a WAV written again in another format or shorter) is never heard as noise:
// play pauses with a message naming what changed, stays refused on Space with the same
// message, and the picture and position stay as they were.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/ramp_movie.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "ramp_runs.h"
#include "sound_player.h"
#include "toolkit/controls/view_info_error.h"

namespace pelmo::app {
namespace {

using testing::RampMovie;

// Sets the file's times as a synchronisation does for a copy whose bytes it found equal.
void set_times(const std::string& path, time_t when) {
  const utimbuf times{when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
}

void copy_file(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  set_times(to, 1000000000);  // long ago: a change made in the same clock tick keeps the times
}

// A copy in progress: the first part of `whole` is there when the player opens it, the rest
// comes while it plays.
class GrowingCopy {
 public:
  void start_with(const std::string& whole, const std::string& copy, double part) {
    whole_ = whole;
    copy_ = copy;
    const auto size = std::filesystem::file_size(whole);
    const auto first = static_cast<std::streamsize>(double(size) * part);
    std::ifstream in(whole, std::ios::binary);
    std::vector<char> bytes(static_cast<size_t>(first));
    in.read(bytes.data(), first);
    std::ofstream(copy, std::ios::binary).write(bytes.data(), first);
    set_times(copy, 1000000000);
  }
  // The rest, 256 KB every 50 ms (5 MB/s), on a thread of its own.
  void go_on() {
    writer_ = std::thread([this] {
      std::ifstream in(whole_, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(std::filesystem::file_size(copy_)));
      std::ofstream out(copy_, std::ios::binary | std::ios::app);
      std::vector<char> bytes(256 * 1024);
      while (!stop_ && in.read(bytes.data(), std::streamsize(bytes.size())).gcount() > 0) {
        out.write(bytes.data(), in.gcount());
        out.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    });
  }
  ~GrowingCopy() {
    stop_ = true;
    if (writer_.joinable()) writer_.join();
  }

 private:
  std::string whole_, copy_;
  std::thread writer_;
  std::atomic<bool> stop_{false};
};

// The folder of one case, with the ramp movie the suite wrote.
struct Folder {
  testing::TempDir dir;
  std::string ramp;
  GrowingCopy copy;  // ends before the folder goes
  std::string file(const std::string& name) const { return dir.file(name); }
};

// The ramp movie with its index first, as a copy made for streaming has it.
std::string index_first_ramp(Folder& f) {
  const std::string path = f.file("index_first.mov");
  testing::ffmpeg({"-i", f.ramp, "-c", "copy", "-movflags", "+faststart", "-f", "mov", path});
  return path;
}

// The ramp movie without its sound, and its sound as a 24-bit WAV.
std::vector<std::string> silent_movie_and_wav(Folder& f) {
  const std::string movie = f.file("silent.mov"), wav = f.file("w.wav");
  testing::ffmpeg({"-i", f.ramp, "-an", "-c", "copy", "-f", "mov", movie});
  testing::ffmpeg({"-i", f.ramp, "-vn", "-c:a", "pcm_s24le", wav});
  set_times(wav, 1000000000);
  return {movie, wav};
}

// Writes `source` over the WAV the player plays, as `ffmpeg -y` does.
void ffmpeg_over_wav(Folder& f, const std::string& source) {
  ASSERT_TRUE(run_tool_meanwhile({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", source, "-c", "copy",
                                  f.file("w.wav")}));
}

struct FolderChange {
  const char* name;
  // Writes the files to open into the folder and answers them: the movie, then WAV files.
  std::function<std::vector<std::string>(Folder&)> prepare;
  // What happens to the folder while the player plays.
  std::function<void(Folder&)> change;
  // The import's warning; empty: none.
  std::string import_warning;
  // The start of the message once play paused by itself; empty: play goes on, unsaid.
  std::string told;
};

void PrintTo(const FolderChange& change, std::ostream* out) { *out << change.name; }

const char* const kMovieChanged = "File changed on disk.\nOpen it again to play the new file";
const char* const kWavChanged = "Wav file changed on disk : w.wav.";

const FolderChange kChanges[] = {
    {"Touched",
     [](Folder& f) {
       copy_file(f.ramp, f.file("playing.mov"));
       return std::vector<std::string>{f.file("playing.mov")};
     },
     [](Folder& f) { ASSERT_TRUE(run_tool_meanwhile({"touch", f.file("playing.mov")})); }, "", ""},
    {"TimesSetBySyncOfAnIdenticalCopy",
     [](Folder& f) {
       copy_file(f.ramp, f.file("playing.mov"));
       return std::vector<std::string>{f.file("playing.mov")};
     },
     [](Folder& f) { set_times(f.file("playing.mov"), 1500000000); }, "", ""},
    {"GrowingCopyWithItsIndexFirst",
     [](Folder& f) {
       f.copy.start_with(index_first_ramp(f), f.file("copying.mov"), 0.6);
       return std::vector<std::string>{f.file("copying.mov")};
     },
     [](Folder& f) { f.copy.go_on(); }, "Incomplete mov file", ""},
    {"MovieCopiedOver",
     [](Folder& f) {
       copy_file(f.ramp, f.file("playing.mov"));
       index_first_ramp(f);
       return std::vector<std::string>{f.file("playing.mov")};
     },
     [](Folder& f) { ASSERT_TRUE(run_tool_meanwhile({"cp", f.file("index_first.mov"), f.file("playing.mov")})); },
     "", kMovieChanged},
    {"WavWrittenAgainAsFloatNoise",
     [](Folder& f) {
       // Full-scale noise: heard, it is beyond anything of the movie's sound.
       testing::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=a=1:c=white:r=48000", "-ac", "2", "-t", "10", "-c:a",
                        "pcm_f32le", f.file("noise.wav")});
       return silent_movie_and_wav(f);
     },
     [](Folder& f) { ffmpeg_over_wav(f, f.file("noise.wav")); }, "", kWavChanged},
    {"WavWrittenAgainShorterMono",
     [](Folder& f) {
       testing::ffmpeg({"-f", "lavfi", "-i", "sine=f=440:r=48000", "-t", "2", "-c:a", "pcm_s16le",
                        f.file("short.wav")});
       return silent_movie_and_wav(f);
     },
     [](Folder& f) { ffmpeg_over_wav(f, f.file("short.wav")); }, "", kWavChanged},
};

class PlayerFileChange : public RampMovieOnSoundServerTest, public ::testing::WithParamInterface<FolderChange> {
 protected:
  void SetUp() override {
    RampMovieOnSoundServerTest::SetUp();
    if (IsSkipped()) return;
    folder_.ramp = movie();
    files_ = GetParam().prepare(folder_);
    player_ = std::make_unique<SoundPlayer>();
    ASSERT_TRUE(c().audio_monitor()) << "no sound output: " << player_->banner_text();
    c().try_load_files(files_, -1);
    ASSERT_TRUE(c().file_play_obj()) << player_->banner_text();
    testing::run_until([&] { return c().first_audio_stream_set; }, 5);
    testing::run_for(0.3);
    // The banner is given its texts on the main queue.
    if (auto* b = c().ui_info_error) import_banner_ = b->ui_labTitle->text() + " / " + b->ui_labContent->text();
  }
  void TearDown() override {
    player_.reset();
    PlayerOnSoundServerTest::TearDown();
  }

  MainController& c() { return player_->c(); }
  std::string banner_content() const {
    auto* b = player_->c().ui_info_error;
    return b ? b->ui_labContent->text() : std::string();
  }

  Folder folder_;
  std::vector<std::string> files_;
  std::unique_ptr<SoundPlayer> player_;
  std::string import_banner_;
};

// Above the movie's own level: the ramp reaches 0.9, the tone 0.25.
size_t samples_above_movie(const std::vector<float>& interleaved) {
  size_t n = 0;
  for (float v : interleaved) n += !(std::fabs(v) <= -RampMovie::kRampStart + 0.01);
  return n;
}

bool uniform(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != image.pixel(0, 0)) return false;
  return true;
}

TEST_P(PlayerFileChange, PlaysOnWhenItsBytesStayAndPausesSilentWithAMessageWhenTheyChange) {
  const FolderChange& change = GetParam();
  if (change.import_warning.empty())
    EXPECT_FALSE(player_->banner_was_titled("File import Warning")) << import_banner_;
  else
    EXPECT_EQ(import_banner_, "File import Warning / " + change.import_warning);

  testing::TimedRecorder recorder;
  ASSERT_TRUE(recorder.start(testing::PulseNullSink::kMonitorSource));
  ASSERT_TRUE(recording_flows(recorder));
  testing::press_key(*c().ui_video, Qt::Key_Space);
  testing::run_for(1.5);
  ASSERT_NE(c().get_coeff_play(), 0);
  const uint32_t frame_before = c().current_frame;

  change.change(folder_);
  if (change.told.empty()) {
    testing::run_for(2.0);
    recorder.stop();
    EXPECT_NE(c().get_coeff_play(), 0) << player_->banner_text();
    EXPECT_FALSE(player_->banner_was_titled("Playback error")) << banner_content();
    EXPECT_EQ(samples_above_movie(recorder.samples()), 0u);
    // Picture and sound ran on through the change (1.5 s before it, 2 s after), when they
    // ran before it: a play whose start stalled says nothing of the change.
    if (frame_before < RampMovie::kFps) {
      std::printf("play had reached frame %u only when the file changed: its run is not judged\n", frame_before);
      c().pause_video();
      return;
    }
    EXPECT_GT(c().current_frame, frame_before + RampMovie::kFps);
    const std::vector<Segment> runs = ramp_runs(recorder.samples());
    double longest = 0;
    for (const Segment& r : runs) longest = std::max(longest, r.to - r.from);
    EXPECT_GT(longest, 1.5) << describe(runs);
    c().pause_video();
    return;
  }

  // The WAV is read seconds ahead, in blocks: its change is found at the next block's read.
  EXPECT_TRUE(testing::run_until([&] { return c().get_coeff_play() == 0; }, 4.0)) << "play went on";
  testing::run_for(0.5);
  recorder.stop();
  const std::string content = banner_content();
  EXPECT_TRUE(player_->banner_was_titled("Playback error")) << player_->banner_text();
  EXPECT_EQ(content.rfind(change.told, 0), 0u) << content;
  const std::vector<float>& heard = recorder.samples();
  ASSERT_GT(heard.size(), 2u * 48000);
  EXPECT_EQ(samples_above_movie(heard), 0u) << "of " << heard.size() / 2 << " samples";
  bool silent = true;
  for (size_t i = heard.size() - 2 * 4800; i < heard.size(); ++i) silent = silent && heard[i] == 0.0f;
  EXPECT_TRUE(silent) << "sound after the pause";

  // Play stays refused, told again; the picture and the position stay.
  const uint32_t paused_at = c().current_frame;
  const QImage picture = testing::grab_picture(c().ui_video);
  ASSERT_FALSE(uniform(picture)) << "no picture to compare";
  if (auto* b = c().ui_info_error) b->hide_view();
  testing::press_key(*c().ui_video, Qt::Key_Space);
  testing::run_for(0.5);
  EXPECT_EQ(c().get_coeff_play(), 0);
  EXPECT_EQ(c().current_frame, paused_at);
  EXPECT_TRUE(player_->banner_shows("Playback error")) << player_->banner_text();
  EXPECT_EQ(banner_content(), content);
  EXPECT_TRUE(testing::grab_picture(c().ui_video) == picture) << "the picture changed";
}

INSTANTIATE_TEST_SUITE_P(Folder, PlayerFileChange, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<FolderChange>& info) { return info.param.name; });

}  // namespace
}  // namespace pelmo::app
