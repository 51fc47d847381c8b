// Late ticks and frames shown early: the whole player window with its real renderer plays a
// movie without sound on the real playback clock, in clamp and loop mode at steps 1, -1, 2
// and 4, while the main thread is held at every fifth tick so that the next tick comes late
// by a random time close to one frame interval (0.9 to 1.05 intervals past its deadline,
// seeded). A frame is shown early when, at the moment it has been drawn, the deadline of its
// own tick (the clock's origin plus the tick times the interval, on the steady clock) has not
// come yet. One line per step and mode, then the total; the goal is no frame shown early.
// Run under a virtual X server:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/pelmo_late_tick_bench [ticks per line] [seed]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "fixtures/small_hap_movie.h"
#include "platform/ui/harness.h"
#include "platform/ui/timer.h"
#include "playback/cache/access_frame.h"
#include "player_window.h"

namespace {

constexpr uint32_t kFrames = 1200;

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Holds the calling thread until steady time `t`: a sleep, then a short spin for the rest.
void hold_until(double t) {
  const double sleep = t - steady_seconds() - 0.001;
  if (sleep > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
  while (steady_seconds() < t) {
  }
}

struct Line {
  uint64_t ticks = 0;
  uint64_t early = 0;
  uint64_t released = 0;  // ticks of the clock that showed no frame of their own
  double earliest_ms = 0;  // the most a frame came before its deadline
};

// One play from `start` until `ticks` frames were shown in all or play paused at an end.
struct Round {
  pelmo::app::MainController& c;
  std::mt19937& random;
  Line& line;
  uint32_t start = 0;
  AccessFrame access{};
  int64_t last_tick = 0;  // the tick of the frame shown last
  uint64_t shown = 0;
  pelmo::ui::Timer hold{};

  // The tick of `frame`: the first one after the last frame's whose frame it is.
  int64_t tick_of(uint32_t frame) const {
    for (int64_t t = last_tick + 1; t <= last_tick + 4 * int64_t(kFrames); ++t)
      if (access_frame_after(access, start, t) == frame) return t;
    return -1;
  }

  void on_frame(uint32_t frame) {
    const double drawn = steady_seconds();
    const pelmo::app::PlaybackClock& clock = c.playback_clock();
    const int64_t tick = tick_of(frame);
    if (tick < 0) {
      std::fprintf(stderr, "frame %u is not one the play passes\n", frame);
      std::exit(1);
    }
    const double deadline = clock.origin() + double(tick) * clock.interval();
    ++line.ticks;
    line.released += uint64_t(tick - last_tick - 1);
    if (drawn < deadline) {
      ++line.early;
      line.earliest_ms = std::max(line.earliest_ms, 1000.0 * (deadline - drawn));
    }
    last_tick = tick;
    // Every fifth tick: the main thread is busy from a little before the next deadline until
    // long past it. The hold starts on a timer of its own, after this tick's drawing has
    // reached the screen, so that the clock's timer fires as soon as it ends.
    if (++shown % 5 == 0) {
      std::uniform_real_distribution<double> late(0.9, 1.05);
      const double next = clock.origin() + double(tick + 1) * clock.interval();
      const double until = next + late(random) * clock.interval();
      hold.start_once(next - 0.005 - steady_seconds(), [until] { hold_until(until); });
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const uint64_t ticks_per_line = argc > 1 ? std::max(1, std::atoi(argv[1])) : 250;
  const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 1;
  pelmo::testing::TempDir dir;
  if (!pelmo::bench::start_screen_app(argv[0], "pelmo_late_tick_bench", dir)) return 2;
  const std::string movie = dir.file("frames.mov");
  pelmo::testing::SmallHapMovie spec;
  spec.width = 256;
  spec.height = 144;
  spec.frames = kFrames;
  pelmo::testing::write_small_hap_movie(movie, spec);

  std::mt19937 random(seed);
  Round* round = nullptr;
  pelmo::app::MainControllerEnvironment env = pelmo::app::default_main_controller_environment();
  env.sound_backends = {SoundIoBackendDummy};
  env.on_clock_tick = [&](uint32_t frame, double) {
    if (round) round->on_frame(frame);
  };
  auto window = pelmo::bench::open_player_window(env, movie);
  if (!window) return 1;
  pelmo::app::MainController& c = window->controller();
  pelmo::testing::run_for(0.5);

  std::printf("every fifth tick held until 0.9 to 1.05 intervals past the next deadline (seed %u), %.0f fps:\n",
              seed, double(c.file_play_obj()->get_fps_float()));
  Line total;
  for (const uint32_t mode : {0u, 1u}) {
    c.set_play_mode(mode);
    for (const int32_t step : {1, -1, 2, 4}) {
      Line line;
      while (line.ticks < ticks_per_line) {
        // Clamp mode plays from the end it leaves and stops at the other; loop mode from the middle.
        const uint32_t start = mode == 1 ? kFrames / 2 : step > 0 ? 0 : kFrames - 1;
        c.pause_video();
        c.refresh_pause_frame(start);
        c.set_coeff_play(step);
        // Ticks come from the main loop only: the round is in place before the first.
        Round r{c, random, line, c.current_frame, AccessFrame{kFrames, step, mode, -1, -1}};
        round = &r;
        pelmo::testing::run_until([&] { return c.get_coeff_play() == 0 || line.ticks >= ticks_per_line; },
                                  double(ticks_per_line) * 2 / c.file_play_obj()->get_fps_float() + 10);
        c.pause_video();
        round = nullptr;
      }
      std::printf("  %s step %+d: %4llu ticks, %3llu shown before their deadline (earliest by %.1f ms), "
                  "%llu frames released\n",
                  mode == 0 ? "clamp" : "loop ", step, (unsigned long long)line.ticks,
                  (unsigned long long)line.early, line.earliest_ms, (unsigned long long)line.released);
      std::fflush(stdout);
      total.ticks += line.ticks;
      total.early += line.early;
    }
  }
  window.reset();  // what the player says as it closes comes before the result
  std::printf("frames shown before their deadline: %llu of %llu ticks\n", (unsigned long long)total.early,
              (unsigned long long)total.ticks);
  return 0;
}
