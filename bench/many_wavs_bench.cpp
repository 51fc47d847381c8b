// Opening a movie with many WAV files, as a mix's stems are given on the command line: the
// whole player window with its real renderer and its (hidden) mapping and meters panels,
// the movie and N stereo WAV files handed over as the launch's open-file requests, one each.
// For N = 10, 50 and 100 it prints the seconds until the last file is open, and until the
// main loop answers again (ten short timers in a row each fire within 100 ms of their
// deadline). Both should grow with N, not faster. Run under a virtual X server:
//   xvfb-run -a build/bench/pelmo_many_wavs_bench [N...]
#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/small_hap_movie.h"
#include "fixtures/wav_writer.h"
#include "platform/base/main_queue.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "platform/ui/timer.h"
#include "platform/ui/ui_app.h"
#include "playback/sound/pulse_server.h"
#include "player_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Runs the application's own event loop from `t0` until ten 20 ms one-shot timers in a row,
// started once `ready` answers true, each fire within 100 ms of their deadline, or until
// `limit` seconds; answers the seconds from `t0`.
double seconds_until_answering(Clock::time_point t0, const std::function<bool()>& ready, double limit) {
  pelmo::ui::Timer probe;
  int in_a_row = 0;
  std::function<void()> next = [&] {
    const Clock::time_point started = Clock::now();
    probe.start_once(0.02, [&, started] {
      const bool on_time = seconds_since(started) - 0.02 < 0.1;
      in_a_row = ready() && on_time ? in_a_row + 1 : 0;
      if (in_a_row >= 10 || seconds_since(t0) > limit)
        QCoreApplication::exit(0);
      else
        next();
    });
  };
  next();
  pelmo::ui::ui_run();
  return seconds_since(t0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {10, 50, 100};

  pelmo::testing::TempDir dir;
  if (!pelmo::bench::start_screen_app(argv[0], "pelmo_many_wavs_bench", dir)) return 2;
  const std::string movie = dir.file("stems.mov");
  pelmo::testing::write_small_hap_movie(movie, {.width = 640, .height = 360, .frames = 25});
  // One second of a stereo 48 kHz 16-bit signal per stem.
  std::vector<uint8_t> samples(48000 * 4);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7);
  const std::vector<uint8_t> wav = pelmo::testing::wav_build_simple({}, samples);
  int most = 0;
  for (int n : counts) most = std::max(most, n);
  std::vector<std::string> stems;
  for (int i = 0; i < most; ++i) {
    stems.push_back(dir.file("stem " + std::to_string(i + 1) + ".wav"));
    pelmo::testing::write_bytes(stems.back(), wav);
  }

  pelmo::testing::PulseNullSink server(dir.path().string());
  pelmo::app::MainControllerEnvironment env = pelmo::app::default_main_controller_environment();
  env.sound_backends = {server.running() ? SoundIoBackendPulseAudio : SoundIoBackendDummy};
  std::printf("sound output: %s\n", server.running() ? "PulseAudio null sink" : "dummy");

  for (int n : counts) {
    pelmo::app::MainWindowDescription description(env);
    pelmo::app::MainController& c = description.controller();
    description.main_window().make_key_and_order_front();
    c.draw_when_view_ready();
    pelmo::testing::run_for(0.5);

    // The launch's paths: the program's name, the movie, then the stems.
    std::vector<std::string> args = {"pelmo-hap-player", movie};
    args.insert(args.end(), stems.begin(), stems.begin() + n);
    std::vector<char*> launch_argv;
    for (auto& a : args) launch_argv.push_back(a.data());
    const Clock::time_point t0 = Clock::now();
    pelmo::ui::Application::shared().deliver_launch_paths(int(launch_argv.size()), launch_argv.data());
    // Behind the requests on the main queue: runs once they all have.
    double opened = -1;
    pelmo::post_to_main([&] { opened = seconds_since(t0); });
    const auto all_open = [&] { return c.all_audio_src_tracks()->get_nb_ext_wav_files() == uint64_t(n); };
    const double answering = seconds_until_answering(t0, all_open, 300);
    if (!all_open()) std::printf("%3d WAV files: not all open\n", n);
    std::printf("%3d WAV files: all open after %6.2f s, the window answers after %6.2f s\n", n, opened,
                answering);
    std::fflush(stdout);
  }
  return 0;
}
