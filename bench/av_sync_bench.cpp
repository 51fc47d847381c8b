// Picture and sound in step: the whole player window with its real renderer plays the tone
// movie (a one-frame beep at frame 250) through a PulseAudio null sink started here, at each
// step that has sound, while parec records the sink's monitor. For each step play starts 50
// ticks before frame 250, and the offset printed is the moment the sink took the beep's
// first sample minus the moment the tick that showed frame 250 came (positive: the sound
// after its picture). A round where the main thread let a clock deadline pass shows its
// figure in brackets with the frames the picture fell behind, and is left out of the median.
// An idle machine should stay within 10 ms. Run under a virtual X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/pelmo_av_sync_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/main_window_description.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tone_movie.h"
#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "playback/sound/recording_analysis.h"
#include "playback/sound/timed_recorder.h"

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
  int behind = 0;  // clock deadlines passed without a tick before the beep's frame
};

// One play at `step` from 50 ticks before the beep's frame; NaN when no beep or no tick.
Figure offset_ms(pelmo::app::MainController& c, std::vector<Shown>& shown, int32_t step) {
  Figure figure;
  const uint32_t beep = ToneMovie::kBeepFrame;
  const uint32_t start = uint32_t(int64_t(beep) - 50 * step);
  c.pause_video();
  c.refresh_pause_frame(start);
  pelmo::testing::TimedRecorder recorder;
  if (!recorder.start(pelmo::testing::PulseNullSink::kMonitorSource)) return figure;
  pelmo::testing::run_until([&] { return recorder.frames_received() > 4800; }, 10);
  shown.clear();
  c.set_coeff_play(step);
  const auto past_beep = [&] {
    return !shown.empty() && std::abs(int64_t(shown.back().frame) - int64_t(beep)) >= 25 &&
           (step > 0 ? shown.back().frame > beep : shown.back().frame < beep);
  };
  pelmo::testing::run_until(past_beep, 10);
  c.pause_video();
  pelmo::testing::run_for(0.2);
  recorder.stop();

  const Shown* tick = nullptr;
  for (const Shown& s : shown)
    if (s.frame == beep) tick = &s;
  if (!tick) return figure;
  // A busy main thread that lets a deadline pass puts the picture a frame behind for the
  // rest of the play: such rounds say more about the machine than about the player.
  const double interval = 1.0 / ToneMovie::kFps;
  figure.behind = int(std::lround((tick->at - shown.front().at) / interval)) - int(tick - shown.data());
  const pelmo::testing::StereoRecording rec = pelmo::testing::deinterleave_stereo(recorder.samples());
  const double speed = std::abs(step);
  const std::vector<float> residual =
      pelmo::testing::tone_residual(rec.left, ToneMovie::kLeftHz * speed, ToneMovie::kSampleRate);
  const size_t beep_samples = size_t(ToneMovie::kSampleRate / ToneMovie::kFps / speed);
  const size_t at = pelmo::testing::beep_onset(residual, pelmo::testing::audible_range(rec), 0.02f, beep_samples / 2);
  if (at == std::string::npos) return figure;
  figure.offset_ms = 1000.0 * (recorder.sink_time_of(at) - tick->at);
  return figure;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs an X display: xvfb-run -a %s\n", argv[0]);
    return 2;
  }
  pelmo::testing::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  pelmo::testing::ensure_screen_app("pelmo_av_sync_bench");
  const std::string movie = dir.file("tones.mov");
  pelmo::testing::write_tone_movie(movie);
  pelmo::testing::PulseNullSink server(dir.path().string());
  if (!server.running()) {
    std::fprintf(stderr, "no PulseAudio server: %s\n", server.failure().c_str());
    return 2;
  }

  std::vector<Shown> shown;
  pelmo::app::MainControllerEnvironment env = pelmo::app::default_main_controller_environment();
  env.sound_backends = {SoundIoBackendPulseAudio};
  env.on_clock_tick = [&](uint32_t frame, double) { shown.push_back({frame, steady_seconds()}); };
  pelmo::app::MainWindowDescription description(env);
  pelmo::app::MainController& c = description.controller();
  description.main_window().make_key_and_order_front();
  c.draw_when_view_ready();
  c.try_load_files({movie}, -1);
  if (!c.file_play_obj() || !c.audio_monitor()) {
    std::fprintf(stderr, "the movie or the sound output did not open\n");
    return 1;
  }
  // Start-up settles: the first device event pauses play, the first draws.
  pelmo::testing::run_until([&] { return c.first_audio_stream_set; }, 5);
  pelmo::testing::run_for(0.5);

  std::printf("beep heard minus the tick that showed its frame (ms), %d round(s) per step:\n", rounds);
  for (const int32_t step : {1, -1, 2, -2}) {
    std::vector<double> figures;
    std::printf("  step %+d:", step);
    for (int r = 0; r < rounds; ++r) {
      const Figure f = offset_ms(c, shown, step);
      if (f.behind > 0)
        std::printf(" (%+.1f, %d behind)", f.offset_ms, f.behind);
      else
        std::printf(" %+.1f", f.offset_ms);
      std::fflush(stdout);
      if (!std::isnan(f.offset_ms) && f.behind <= 0) figures.push_back(f.offset_ms);
    }
    if (!figures.empty()) {
      std::sort(figures.begin(), figures.end());
      std::printf("   median of the rounds that kept up %+.1f", figures[figures.size() / 2]);
    }
    std::printf("\n");
  }
  return 0;
}
