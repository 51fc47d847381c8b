// A read of the playing movie that hangs (a network share whose link stopped): opening another
// movie, adding a WAV and changing the speed go on without it, answered while it still hangs,
// and what it brings back once it ends is dropped: the new movie, sound or speed plays.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "app/controller/controller_fixture.h"
#include "fixtures/wav_writer.h"

namespace pelmo::app::testing {
namespace {

using pelmo::testing::run_until;

// Reads at once until armed; the next read then hangs until released (or, should a test
// fail without releasing it, for a minute).
class HangingDisk {
 public:
  void arm() { armed_.store(true); }
  bool hanging() const { return hanging_.load(); }
  void release() {
    {
      std::lock_guard lock(lock_);
      released_ = true;
    }
    wake_.notify_all();
  }
  void read(uint64_t) {
    if (!armed_.exchange(false)) return;
    hanging_.store(true);
    std::unique_lock lock(lock_);
    wake_.wait_for(lock, std::chrono::minutes(1), [this] { return released_; });
    hanging_.store(false);
  }

 private:
  std::atomic<bool> armed_{false};
  std::atomic<bool> hanging_{false};
  std::mutex lock_;
  std::condition_variable wake_;
  bool released_ = false;
};

struct GestureCase {
  const char* name;
  // What the user does while the read hangs, given the other movie's path.
  std::function<void(MainController&, const std::string&)> gesture;
  // Whether it was done (checked right after it returns, the read still hanging).
  std::function<bool(MainController&, const std::string&)> done;
};

void PrintTo(const GestureCase& k, std::ostream* os) { *os << k.name; }

class HungRead : public ControllerTest, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(HungRead, AGestureGoesOnWithoutTheReadAndWhatItBringsIsDropped) {
  const GestureCase k = GetParam();
  MainController& c = open(600, true);
  const std::string other = media_.file("other.mov");
  pelmo::testing::SmallHapMovie movie;
  movie.frames = 50;
  movie.with_sound = true;
  pelmo::testing::write_small_hap_movie(other, movie);
  pelmo::testing::WavFmt wav;
  wav.channels = 2;
  pelmo::testing::write_bytes(media_.file("beside.wav"),
                              pelmo::testing::wav_build_simple(wav, std::vector<uint8_t>(48000 * 4, 0)));
  const std::shared_ptr<FileToPlay> playing = c.file_play_obj();
  auto disk = std::make_shared<HangingDisk>();
  playing->set_read_delay([disk](uint64_t bytes) { disk->read(bytes); });
  c.set_coeff_play(1);
  ASSERT_TRUE(run_until([&] { return ticks_.size() >= 10; }, 5));
  disk->arm();
  ASSERT_TRUE(run_until([&] { return disk->hanging(); }, 2)) << "no frame read while playing";
  // The sound's reader, a second ahead, comes to its next read and waits behind it too.
  pelmo::testing::run_for(1.2);
  ASSERT_TRUE(disk->hanging());

  const double before = steady_seconds();
  k.gesture(c, other);
  // The time it took, for the log: what matters is that the read still hangs.
  std::printf("%s answered in %.3f s\n", k.name, steady_seconds() - before);
  // Answered while the read still hangs: it did not wait for it.
  EXPECT_TRUE(disk->hanging()) << k.name << " waited for the read that hangs";
  EXPECT_TRUE(k.done(c, other)) << k.name;

  // The read ends: what it brought is not shown, and play goes on.
  disk->release();
  ASSERT_TRUE(run_until([&] { return !disk->hanging(); }, 5));
  c.set_coeff_play(1);
  const size_t shown = ticks_.size();
  EXPECT_TRUE(run_until([&] { return ticks_.size() >= shown + 10; }, 10)) << "no play after the read ended";
  c.pause_video();
  playing->set_read_delay({});
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, HungRead,
    ::testing::Values(
        GestureCase{"OpenAnotherMovie",
                    [](MainController& c, const std::string& other) { c.try_load_files({other}, -1); },
                    [](MainController& c, const std::string& other) {
                      return c.file_play_obj() && c.file_play_obj()->get_filepath() == other &&
                             c.get_coeff_play() == 0 && c.current_frame == 0;
                    }},
        // The new sound's tracks are rebuilt while the movie's sound reader waits behind the
        // hanging read: nothing the window does may wait for that reader.
        GestureCase{"AddAWav",
                    [](MainController& c, const std::string& other) {
                      c.try_load_files({other.substr(0, other.rfind('/') + 1) + "beside.wav"}, -1);
                    },
                    [](MainController& c, const std::string&) {
                      return c.all_audio_src_tracks() && c.all_audio_src_tracks()->get_nb_ext_wav_files() == 1;
                    }},
        GestureCase{"DoubleSpeed", [](MainController& c, const std::string&) { c.set_coeff_play(2); },
                    [](MainController& c, const std::string&) { return c.get_coeff_play() == 2; }},
        GestureCase{"Reverse", [](MainController& c, const std::string&) { c.set_coeff_play(-1); },
                    [](MainController& c, const std::string&) { return c.get_coeff_play() == -1; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmo::app::testing
