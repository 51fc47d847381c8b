// The processor time of a paused player: the whole player window with its real renderer
// and a 1080p HAP movie open, its sound stream open on a PulseAudio null sink (started here;
// the dummy backend where no server can start), left alone for 10 s. An idle player should
// take well under 2 % of one core. Run under a virtual X server:
//   xvfb-run -a build/bench/pelmo_paused_player_bench [seconds]
// Prints the process's figure and the threads that used the most.
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "fixtures/tone_movie.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "platform/ui/timer.h"
#include "platform/ui/ui_app.h"
#include "playback/sound/pulse_server.h"
#include "player_window.h"

namespace {

double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Processor seconds of each thread of this process, by thread id, with its name.
std::map<int, std::pair<std::string, double>> thread_cpu_seconds() {
  std::map<int, std::pair<std::string, double>> out;
  const double tick = double(sysconf(_SC_CLK_TCK));
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return out;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    std::vector<std::string> fields;
    while (rest >> field) fields.push_back(field);
    if (fields.size() < 13) continue;  // utime and stime are fields 14 and 15 of the line
    const double cpu = (std::stod(fields[11]) + std::stod(fields[12])) / tick;
    out[std::atoi(e->d_name)] = {text.substr(open + 1, close - open - 1), cpu};
  }
  closedir(dir);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  pelmo::testing::TempDir dir;
  if (!pelmo::bench::start_screen_app(argv[0], "pelmo_paused_player_bench", dir)) return 2;
  const std::string movie = dir.file("tones.mov");
  pelmo::testing::write_tone_movie(movie);

  pelmo::testing::PulseNullSink server(dir.path().string());
  pelmo::app::MainControllerEnvironment env = pelmo::app::default_main_controller_environment();
  if (server.running()) {
    env.sound_backends = {SoundIoBackendPulseAudio};
  } else {
    std::printf("no PulseAudio server (%s): the dummy sound backend\n", server.failure().c_str());
    env.sound_backends = {SoundIoBackendDummy};
  }
  const auto window = pelmo::bench::open_player_window(env, movie);
  if (!window) return 1;
  pelmo::app::MainController& c = window->controller();
  // Start-up settles: the first device event, the first draws.
  pelmo::testing::run_until([&] { return c.first_audio_stream_set; }, 5);
  pelmo::testing::run_for(1.0);

  const auto threads_before = thread_cpu_seconds();
  const double cpu_before = process_cpu_seconds();
  // The application's own event loop, as the player runs it, until a timer quits it.
  pelmo::ui::Timer quit;
  quit.start_once(seconds, [] { pelmo::ui::Application::shared().terminate(); });
  pelmo::ui::ui_run();
  const double cpu = process_cpu_seconds() - cpu_before;
  const auto threads_after = thread_cpu_seconds();

  std::printf("paused player, %ux%u HAP movie open, sound output %s: %.2f %% of one core over %.0f s "
              "(%.3f s of processor time)\n",
              pelmo::testing::ToneMovie::kWidth, pelmo::testing::ToneMovie::kHeight,
              server.running() ? "PulseAudio null sink" : "dummy", 100.0 * cpu / seconds, seconds, cpu);
  std::vector<std::pair<double, std::string>> busiest;
  for (const auto& [tid, after] : threads_after) {
    const auto before = threads_before.find(tid);
    const double used = after.second - (before == threads_before.end() ? 0.0 : before->second.second);
    if (used > 0) busiest.push_back({used, after.first + " (" + std::to_string(tid) + ")"});
  }
  std::sort(busiest.rbegin(), busiest.rend());
  for (size_t i = 0; i < std::min<size_t>(busiest.size(), 6); ++i)
    std::printf("  %-32s %.2f %%\n", busiest[i].second.c_str(), 100.0 * busiest[i].first / seconds);
  return 0;
}
