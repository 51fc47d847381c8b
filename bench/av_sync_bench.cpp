// Picture and sound in step: the whole player window with its real renderer plays the tone
// movie (a one-frame beep at frame 250) in loop mode through a PulseAudio null sink started
// here, at each step that has sound, while parec records the sink's monitor. Each round
// starts 50 or 200 ticks before the beep's frame, and the figure printed is the moment the
// sink took the beep's first sample minus the moment of the tick that showed the first frame
// at or past the beep's frame (positive: the sound after its picture), with the frames late
// ticks released unshown before it in brackets. An idle machine should stay within 10 ms; a
// loaded one within three frames (120 ms), and the 200-tick rounds no further off than the
// 50-tick ones, whatever the movie's sample rate (the second argument: 48000 when absent,
// 44100 or 96000 to hear it through the resampler). It measures the clock's tick, the moment
// the player decides to show the frame, not the screen: the picture reaches the screen later
// (pelmo_screen_sync_bench measures there). Run under a virtual X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/pelmo_av_sync_bench [rounds [rate]]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/tone_movie.h"
#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "playback/sound/recording_analysis.h"
#include "playback/sound/timed_recorder.h"
#include "player_window.h"

namespace {

using pelmo::testing::ToneMovie;

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Shown {
  uint32_t frame;
  double at;
};

struct Figure {
  double offset_ms = NAN;
  int64_t released = 0;  // frames released unshown before the one judged
};

constexpr int64_t kFrames = ToneMovie::kFrames;

int64_t wrap(int64_t frame) { return ((frame % kFrames) + kFrames) % kFrames; }

// The clock's tick of each frame shown, counted from the frame play started from.
std::vector<int64_t> tick_numbers(const std::vector<Shown>& shown, uint32_t start, int32_t step) {
  std::vector<int64_t> ticks;
  int64_t previous = start, k = 0;
  for (const Shown& s : shown) {
    const int64_t ahead = wrap((int64_t(s.frame) - previous) * (step < 0 ? -1 : 1));
    k += std::max<int64_t>(1, ahead / std::abs(step));
    ticks.push_back(k);
    previous = s.frame;
  }
  return ticks;
}

// One play at `step` from `lead` ticks before the beep's frame; NaN when no beep or no tick.
Figure play_round(pelmo::app::MainController& c, std::vector<Shown>& shown, int32_t step, int64_t lead) {
  Figure figure;
  const uint32_t start = uint32_t(wrap(int64_t(ToneMovie::kBeepFrame) - lead * step));
  c.pause_video();
  c.refresh_pause_frame(start);
  pelmo::testing::TimedRecorder recorder;
  if (!recorder.start(pelmo::testing::PulseNullSink::kMonitorSource)) return figure;
  pelmo::testing::run_until([&] { return recorder.frames_received() > 4800; }, 10);
  shown.clear();
  c.set_coeff_play(step);
  pelmo::testing::run_until(
      [&] {
        const std::vector<int64_t> ticks = tick_numbers(shown, start, step);
        return !ticks.empty() && ticks.back() >= lead + 25;
      },
      double(lead) / ToneMovie::kFps + 10);
  c.pause_video();
  pelmo::testing::run_for(0.2);
  recorder.stop();

  const std::vector<int64_t> ticks = tick_numbers(shown, start, step);
  size_t judged = 0;
  while (judged < ticks.size() && ticks[judged] < lead) ++judged;
  if (judged == ticks.size()) return figure;
  figure.released = ticks[judged] - int64_t(judged + 1);
  const pelmo::testing::StereoRecording rec = pelmo::testing::deinterleave_stereo(recorder.samples());
  const double speed = std::abs(step);
  const std::vector<float> residual =
      pelmo::testing::tone_residual(rec.left, ToneMovie::kLeftHz * speed, ToneMovie::kSampleRate);
  const size_t beep_samples = size_t(ToneMovie::kSampleRate / ToneMovie::kFps / speed);
  const size_t at = pelmo::testing::beep_onset(residual, pelmo::testing::audible_range(rec), 0.02f, beep_samples / 2);
  if (at == std::string::npos) return figure;
  figure.offset_ms = 1000.0 * (recorder.sink_time_of(at) - shown[judged].at);
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const uint32_t rate = argc > 2 ? uint32_t(std::max(0, std::atoi(argv[2]))) : 48000;
  if (rate != 44100 && rate != 48000 && rate != 96000) {
    std::fprintf(stderr, "the tone movie's sample rate: 44100, 48000 or 96000\n");
    return 2;
  }
  pelmo::testing::TempDir dir;
  if (!pelmo::bench::start_screen_app(argv[0], "pelmo_av_sync_bench", dir)) return 2;
  const std::string movie = dir.file("tones.mov");
  pelmo::testing::write_tone_movie(movie, rate);
  pelmo::testing::PulseNullSink server(dir.path().string());
  if (!server.running()) {
    std::fprintf(stderr, "no PulseAudio server: %s\n", server.failure().c_str());
    return 2;
  }

  std::vector<Shown> shown;
  pelmo::app::MainControllerEnvironment env = pelmo::app::default_main_controller_environment();
  env.sound_backends = {SoundIoBackendPulseAudio};
  env.on_clock_tick = [&](uint32_t frame, double) { shown.push_back({frame, steady_seconds()}); };
  const auto window = pelmo::bench::open_player_window(env, movie);
  if (!window) return 1;
  pelmo::app::MainController& c = window->controller();
  if (!c.audio_monitor()) {
    std::fprintf(stderr, "the sound output did not open\n");
    return 1;
  }
  // Start-up settles: the first device event pauses play, the first draws.
  pelmo::testing::run_until([&] { return c.first_audio_stream_set; }, 5);
  pelmo::testing::run_for(0.5);

  // Loop mode: a round of 200 ticks at double speed starts before the movie's first frame.
  c.set_play_mode(1);
  std::printf("tone movie's sound at %u Hz; beep heard minus the tick that showed the first frame at or past its\n"
              "frame (ms), [frames released late before it], %d round(s) per step and lead:\n", rate, rounds);
  for (const int32_t step : {1, -1, 2, -2}) {
    for (const int64_t lead : {50, 200}) {
      std::vector<double> figures;
      std::printf("  step %+d, %3lld ticks:", step, (long long)lead);
      for (int r = 0; r < rounds; ++r) {
        const Figure f = play_round(c, shown, step, lead);
        if (f.released > 0)
          std::printf(" %+.1f [%lld]", f.offset_ms, (long long)f.released);
        else
          std::printf(" %+.1f", f.offset_ms);
        std::fflush(stdout);
        if (!std::isnan(f.offset_ms)) figures.push_back(f.offset_ms);
      }
      if (!figures.empty()) {
        std::sort(figures.begin(), figures.end());
        const double worst = std::max(std::fabs(figures.front()), std::fabs(figures.back()));
        std::printf("   median %+.1f, furthest %.1f", figures[figures.size() / 2], worst);
      }
      std::printf("\n");
    }
  }
  return 0;
}
