// Picture and sound as a viewer meets them, beside mpv on the same file in the same session.
// The movie (written here by ffmpeg, 640 x 360 HAP) shows its frame number in its top half as
// 8 blocks (bit k of the number in block k from the left: white for 1, blue for 0) over a
// green bottom half; its left channel is a ramp of its own time and its right channel a
// steady level that gives the gain the sound was played at. A child process reads one row of
// the screen through Xlib every 1.5 ms and notes when each frame number first appears; parec
// records the null sink's monitor with the time of each read; the ramp says which moment of
// the movie was heard when. Printed for each case, as medians over the rounds:
//   picture - sound: when a frame appears minus when the sound of its first moment is heard
//                    (median and p10..p90 over the frames of a play, ms; positive: picture late)
//   tick -> screen:  when a frame appears minus the end of the player's clock tick that drew it
//   CPU:             processor time of the whole process per second of play (cores)
//   shown:           distinct frames of the play seen on the screen
//   stops:           times the player paused by itself before the last frame
//   unshown:         frames of the play never seen on the screen
//   start:           from the call that starts play (the player's step, mpv's unpause) to the
//                    first sound of the run at the sink, and to the first new frame on the
//                    screen; then picture - sound over the first three frames of the play
//   heard:           seconds of the movie's sound that reached the sink, of the play's length,
//                    and the holes of 5 ms or more in it (how many, and their total)
// Cases: the player (in this process, its real window and renderer) in the window and in full
// screen at steps 1, 2 and -1; its first play after 20 frame steps with their sound previews
// (picture - sound over the first 2 s and over 4 s to the end); a 59.94 fps movie for the frames
// unshown, also as 3840 x 2160 HAP Q; and mpv (when installed, unless --no-mpv) at step 1 in
// the same view sizes. Full screen needs a window manager: openbox is started here when
// installed. `--busy N` runs N busy loops (shells spinning) beside both players for the whole
// run, on the cores the bench may use: pin the run with taskset to share fewer cores.
// `--pipewire` plays through PipeWire's pulse server instead of PulseAudio, and
// `--quantum N` makes every period of its graph N frames (64 to 8192). `--by-second` also
// prints each play's picture - sound second by second (medians), to see how it settles.
// In the window, both players also play through a second's suspend of the sink, three seconds
// in: picture - sound from half a second after its return, and the frames shown meanwhile;
// and after a second sink was made the default (the player reopens its output on it).
// `--brief` keeps step 1 at 25 fps, the suspend and the small 59.94 fps movie. `--heavy` plays
// only heavy movies (3840 x 2160 HAP Q at 59.94 fps, 1920 x 1080 HAP at 120 fps) and a small one
// at 50 fps (640 x 360 HAP), quiet and then with the busy loops of `--busy` (6 when not given),
// each player in the window and in full screen: frames shown, stops (a pause before the last
// frame; play is started again) and the start; then starts after a pause, as Space meets
// them (2 s of play, a pause of 1 s and of 11 s, past the player's rest of a paused stream;
// mpv's pause property set and cleared): the start to the first sound and to the first new
// frame, each play's. `--pauses` keeps only those. `--only TEXT` keeps the movies whose name
// holds TEXT ("4K", "1080p", "360p"; repeat for several), `--window` the window only. `--cold` drops
// the movie from the page cache just before each play of the player, as a movie on a disk not
// read lately starts (the still picture and what was read while paused stay). `--long M`
// plays loops for M minutes each instead (a 24-s movie at 25 fps, one at 29.97 fps and a
// 59-frame cue of it; `--only TEXT` keeps one) and prints picture - sound per minute, with the
// output's placement of the sound and the clock's origin before it; mpv (`--loop-file=inf`)
// then loops each whole movie as long. Run under a
// virtual X server with a full HD screen:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/bench/pelmo_screen_sync_bench [rounds] [--no-mpv]
//       [--busy N] [--brief] [--heavy [--only TEXT]... [--window] [--pauses]] [--pipewire [--quantum N]] [--by-second]
//       [--long M [--only TEXT]]
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/child_process.h"
#include "fixtures/run_tool.h"
#include "platform/ui/harness.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/pulse_server.h"
#include "playback/sound/timed_recorder.h"
#include "player_window.h"
#include "screen_row_reader.h"

namespace {

bool g_cold = false;

// Gives the file's pages back to the kernel: the next reads go to the disk.
void drop_from_page_cache(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------- the bench (parent)

struct Movie {
  std::string path;
  double fps = 25;
  int frames = 250;
  double seconds() const { return frames / fps; }
};

constexpr double kRampLow = -0.9, kRampSpan = 1.8, kLevelRight = 0.5;

// `format`: the HAP variant ("hap", "hap_q"); `size`: drawn at 640x360 and scaled to it.
Movie write_movie(const std::string& path, const char* rate, double fps, int frames, const char* format = "hap",
                  const char* size = "640x360") {
  Movie m{path, fps, frames};
  char seconds[32], audio[160];
  std::snprintf(seconds, sizeof seconds, "%.6f", m.seconds());
  std::snprintf(audio, sizeof audio, "aevalsrc=%g+%g*t/%.6f|%g:s=48000:c=stereo", kRampLow, kRampSpan, m.seconds(),
                kLevelRight);
  const std::string bit = "bitand(N\\,pow(2\\,floor(X*8/W)))";
  const std::string top = "lt(Y\\,H/2)";
  const std::string video = std::string("color=c=black:s=640x360:r=") + rate + ",format=rgb24,geq=r='if(" + top +
                            "\\,if(" + bit + "\\,255\\,0)\\,0)':g='if(" + top + "\\,if(" + bit +
                            "\\,255\\,0)\\,255)':b='if(" + top + "\\,255\\,0)',scale=" + size +
                            ":flags=neighbor";
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", audio, "-t", seconds, "-c:v", "hap",
                          "-format", format, "-c:a", "pcm_s16le", "-f", "mov", path});
  return m;
}

// The processor time of a process so far, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return NAN;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

struct Appear {
  int frame;
  double at;
};

class ScreenReader {
 public:
  ScreenReader(const std::string& self, const std::string& out, double seconds) : out_(out) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_ = pelmo::testing::start_child({self, "--read-screen", std::to_string(seconds)}, fd);
    ::close(fd);
  }
  ~ScreenReader() { stop(); }
  bool wait_ready(double timeout) {
    return pelmo::testing::run_until([&] { return contents().rfind("ready", 0) == 0; }, timeout);
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  std::vector<Appear> appears() const {
    std::vector<Appear> out;
    std::istringstream in(contents());
    std::string line;
    while (std::getline(in, line)) {
      Appear a{};
      if (std::sscanf(line.c_str(), "%d %lf", &a.frame, &a.at) == 2) out.push_back(a);
    }
    return out;
  }
  int picture_width() const {
    int x0 = 0, x1 = -1, y = 0;
    return std::sscanf(contents().c_str(), "ready %d %d %d", &x0, &x1, &y) == 3 ? x1 - x0 + 1 : 0;
  }
  std::string contents() const {
    std::ifstream f(out_);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
};

// When the sink took the sound of movie time `t`: the first recorded sample at or past t in
// the direction of play (the ramp's value, scaled by the right channel's level, is the time).
class HeardTimes {
 public:
  // `window`: seconds of the recording after a sample that place it (see sink_time_of): short
  // when the sink stood still during the play.
  HeardTimes(const pelmo::testing::TimedRecorder& rec, const Movie& m, bool reverse, double window = 2.0)
      : rec_(rec), reverse_(reverse), window_(window) {
    const std::vector<float>& s = rec.samples();
    times_.resize(s.size() / 2, NAN);
    for (size_t i = 0; i < times_.size(); ++i) {
      const float l = s[2 * i], r = s[2 * i + 1];
      if (!(r > 0.05f)) continue;
      const double v = double(l) * kLevelRight / double(r);
      if (v < kRampLow - 0.001 || v > kRampLow + kRampSpan + 0.001) continue;
      times_[i] = (v - kRampLow) / kRampSpan * m.seconds();
    }
  }
  double heard(double t) {
    for (size_t i = cursor_; i < times_.size(); ++i) {
      const double v = times_[i];
      if (std::isnan(v)) continue;
      const bool past = reverse_ ? (v <= t + 1e-5 && v > t - 0.003) : (v >= t - 1e-5 && v < t + 0.003);
      if (past) {
        cursor_ = i;
        return rec_.sink_time_of(i, window_);
      }
    }
    return NAN;
  }

 private:
  const pelmo::testing::TimedRecorder& rec_;
  bool reverse_;
  double window_;
  std::vector<double> times_;
  size_t cursor_ = 0;
};

struct Stats {
  double median = NAN, p10 = NAN, p90 = NAN;
};

Stats stats(std::vector<double> v) {
  Stats s;
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), v.end());
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))]; };
  s.median = at(0.5), s.p10 = at(0.1), s.p90 = at(0.9);
  return s;
}

struct Round {
  std::vector<double> av_ms;          // picture - sound per frame, in play order
  std::vector<double> av_at;          // seconds since play began, per figure
  std::vector<double> av_at_steady;   // steady seconds, per figure
  int ran_on = -1;                    // frames that appeared while the sink stood still
  std::vector<double> tick_ms;        // tick -> screen per frame
  double cpu = NAN;                   // cores
  int unshown = -1;
  int unticked = -1;                  // of those, frames the clock never asked for
  int width = 0;                      // of the picture on the screen
  double first_sound_ms = NAN;        // from the start of play to its first sound at the sink
  double first_picture_ms = NAN;      // to its first new frame on the screen
  double first_av_ms = NAN;           // picture - sound over the first three frames
  double heard_s = NAN;               // seconds of the movie's sound the sink took
  double played_s = NAN;              // seconds the play lasted
  int holes = -1;                     // silences of 5 ms or more inside the sound
  double holes_ms = NAN;              // and their total
  int shown = -1;                     // distinct frames of the play seen on the screen
  int stops = 0;                      // times the player paused by itself before the end
  struct Placement {
    double at, heard, origin;  // seconds into play; steady seconds of the sound's placement and the clock's origin
  };
  std::vector<Placement> placements;  // `--long`: once a second
};

// Frames between the first and the last seen, stepping by `step`, never seen.
int count_unshown(const std::vector<Appear>& seen, int step) {
  if (seen.empty()) return -1;
  std::set<int> s;
  for (const Appear& a : seen) s.insert(a.frame);
  const int lo = *s.begin(), hi = *s.rbegin();
  const int a = std::abs(step);
  int missing = 0;
  if (step > 0) {
    for (int f = lo; f <= hi; f += a) missing += s.count(f) ? 0 : 1;
  } else {
    for (int f = hi; f >= lo; f -= a) missing += s.count(f) ? 0 : 1;
  }
  return missing;
}

void judge(Round& r, const std::vector<Appear>& seen, const pelmo::testing::TimedRecorder& rec, const Movie& m,
           int step, double play_at, int first_frame, const std::map<int, double>& ticks, double window = 2.0) {
  HeardTimes heard(rec, m, step < 0, window);
  std::vector<Appear> played;
  for (const Appear& a : seen)
    if (a.at > play_at && a.frame != first_frame) played.push_back(a);
  for (const Appear& a : played) {
    const double t = (step < 0 ? a.frame + 1 : a.frame) / m.fps;
    const double h = heard.heard(t);
    r.av_ms.push_back(1000.0 * (a.at - h));
    r.av_at.push_back(a.at - play_at);
    r.av_at_steady.push_back(a.at);
    if (auto it = ticks.find(a.frame); it != ticks.end()) r.tick_ms.push_back(1000.0 * (a.at - it->second));
  }
  r.unshown = count_unshown(played, step);
  std::set<int> distinct;
  for (const Appear& a : played) distinct.insert(a.frame);
  r.shown = int(distinct.size());
  if (!played.empty()) r.first_picture_ms = 1000.0 * (played.front().at - play_at);
  std::vector<double> first_av(r.av_ms.begin(), r.av_ms.begin() + std::min<std::ptrdiff_t>(3, std::ptrdiff_t(r.av_ms.size())));
  r.first_av_ms = stats(first_av).median;
  // The movie's sound at the sink (its right channel's steady level) and the holes in it.
  const std::vector<float>& s = rec.samples();
  size_t sounding = 0, first = SIZE_MAX, last = 0;
  for (size_t i = 0; i < s.size() / 2; ++i)
    if (s[2 * i + 1] > 0.05f) ++sounding, first = std::min(first, i), last = i;
  r.heard_s = double(sounding) / 48000.0;
  r.holes = 0;
  r.holes_ms = 0;
  for (size_t i = first, run = 0; first != SIZE_MAX && i <= last; ++i) {
    if (s[2 * i + 1] > 0.05f) {
      if (run >= 240) ++r.holes, r.holes_ms += run / 48.0;
      run = 0;
    } else {
      ++run;
    }
  }
  // The first sample of the movie's sound the sink took after play began.
  for (size_t i = 0; i < s.size() / 2; ++i) {
    if (!(s[2 * i + 1] > 0.05f)) continue;
    const double at = rec.sink_time_of(i);
    if (at > play_at) {
      r.first_sound_ms = 1000.0 * (at - play_at);
      break;
    }
  }
  if (!ticks.empty() && !played.empty()) {
    // Of the frames never seen between the first and last seen, those never ticked.
    std::set<int> s;
    for (const Appear& a : played) s.insert(a.frame);
    r.unticked = 0;
    for (int f = *s.begin(); f <= *s.rbegin(); f += std::abs(step))
      if (!s.count(f) && !ticks.count(f)) ++r.unticked;
  }
}

// A looping play: each frame's sound is sought among the samples the sink took within half a
// second of the frame's appearance (the movie's time comes back each loop).
void judge_loop(Round& r, const std::vector<Appear>& seen, const pelmo::testing::TimedRecorder& rec, const Movie& m,
                double play_at) {
  const std::vector<float>& s = rec.samples();
  const size_t n = s.size() / 2;
  if (n < 96000) return;
  std::vector<double> times(n, NAN);
  for (size_t i = 0; i < n; ++i) {
    const float l = s[2 * i], rr = s[2 * i + 1];
    if (!(rr > 0.05f)) continue;
    const double v = double(l) * kLevelRight / double(rr);
    if (v < kRampLow - 0.001 || v > kRampLow + kRampSpan + 0.001) continue;
    times[i] = (v - kRampLow) / kRampSpan * m.seconds();
  }
  // The sink time of sample 0, near enough to find the half second around a frame.
  const double t0 = rec.sink_time_of(48000) - 1.0;
  for (const Appear& a : seen) {
    if (a.at <= play_at + 1.0) continue;
    const double t = a.frame / m.fps;
    const double centre = (a.at - t0) * 48000.0;
    const size_t lo = size_t(std::max(0.0, centre - 24000.0)), hi = size_t(std::min(double(n), centre + 24000.0));
    for (size_t i = lo; i < hi; ++i) {
      const double v = times[i];
      if (std::isnan(v) || !(v >= t - 1e-5 && v < t + 0.003)) continue;
      r.av_ms.push_back(1000.0 * (a.at - rec.sink_time_of(i, 2.0)));
      r.av_at.push_back(a.at - play_at);
      r.av_at_steady.push_back(a.at);
      break;
    }
  }
}

// A start after a pause at `start_at`: to the first sound at the sink after it (the first
// sample that follows half a second of silence or more: the pause's), and to the first frame
// on the screen other than the one standing there. The sink renders up to its latency ahead
// of its clock (see TimedRecorder): a sound already queued when the start comes may show a
// few milliseconds before it.
void judge_start(Round& r, const std::vector<Appear>& seen, const pelmo::testing::TimedRecorder& rec, double start_at) {
  int standing = -1;
  for (const Appear& a : seen)
    if (a.at <= start_at) standing = a.frame;
  for (const Appear& a : seen)
    if (a.at > start_at && a.frame != standing) {
      r.first_picture_ms = 1000.0 * (a.at - start_at);
      break;
    }
  const std::vector<float>& s = rec.samples();
  size_t quiet = 0;
  for (size_t i = 0; i < s.size() / 2; ++i) {
    if (!(s[2 * i + 1] > 0.05f)) {
      ++quiet;
      continue;
    }
    if (quiet >= 24000) r.first_sound_ms = 1000.0 * (rec.sink_time_of(i) - start_at);
    quiet = 0;
  }
}

// The sink suspended for a second while a player plays, from `after` seconds on: the sound
// stops and comes back where it was, as a server that hangs or lends its device does.
class SinkStall {
 public:
  static constexpr double kLength = 1.0;
  // The picture is judged from this long after the sink plays again.
  static constexpr double kSettle = 0.5;
  explicit SinkStall(double after) {
    if (!(after > 0)) return;
    thread_ = std::thread([this, after] {
      std::this_thread::sleep_for(std::chrono::duration<double>(after));
      suspend(true);
      stalled_at_ = steady_seconds();
      std::this_thread::sleep_for(std::chrono::duration<double>(kLength));
      suspend(false);
      back_at_ = steady_seconds();
    });
  }
  ~SinkStall() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  // Once joined: steady seconds when the sink stopped and played again; NaN when it did not.
  double stalled_at() const { return stalled_at_; }
  double back_at() const { return back_at_; }

 private:
  static void suspend(bool on) {
    pelmo::testing::run_tool({"pactl", "suspend-sink", pelmo::testing::PulseNullSink::kSink, on ? "1" : "0"});
  }
  std::thread thread_;
  double stalled_at_ = NAN, back_at_ = NAN;
};

// After a stall: picture - sound of the frames that appeared from kSettle after the sink's
// return on, and the frames that appeared while it stood still.
void judge_stall(Round& r, const std::vector<Appear>& seen, const SinkStall& stall) {
  std::vector<double> after;
  std::set<int> during;
  for (size_t i = 0; i < r.av_ms.size(); ++i)
    if (r.av_at_steady[i] > stall.back_at() + SinkStall::kSettle) after.push_back(r.av_ms[i]);
  for (const Appear& a : seen)
    if (a.at > stall.stalled_at() && a.at < stall.back_at()) during.insert(a.frame);
  r.av_ms = after;
  r.ran_on = int(during.size());
}

// CPU samples while playing: (time, process seconds).
struct CpuTrace {
  std::vector<std::pair<double, double>> samples;
  void note(pid_t pid) {
    const double now = steady_seconds();
    if (samples.empty() || now - samples.back().first > 0.05) samples.emplace_back(now, cpu_seconds(pid));
  }
  // Cores over [from, to].
  double cores(double from, double to) const {
    const std::pair<double, double>* a = nullptr;
    const std::pair<double, double>* b = nullptr;
    for (const auto& s : samples) {
      if (!a && s.first >= from) a = &s;
      if (s.first <= to) b = &s;
    }
    if (!a || !b || b->first - a->first < 0.5) return NAN;
    return (b->second - a->second) / (b->first - a->first);
  }
};

struct Bench {
  std::string self, tmp;
  pelmo::app::MainController* c = nullptr;
  pelmo::ui::Window* window = nullptr;
  std::map<int, double> ticks;
  bool record_ticks = false;
  // Seconds into each play when the sink is suspended for a second; 0: never.
  double stall_after = 0;
  // The source recorded: the monitor of the sink the players play to.
  std::string monitor = pelmo::testing::PulseNullSink::kMonitorSource;

  // The screen reader has found the player's picture (within `wait_s`) and the recorder hears
  // the sink (a tenth of a second received); false, said when the picture was not found,
  // otherwise.
  bool start_watching(ScreenReader& reader, pelmo::testing::TimedRecorder& rec, double wait_s = 10) {
    if (!reader.wait_ready(wait_s)) {
      std::fprintf(stderr, "the screen reader did not find the picture\n");
      return false;
    }
    if (!rec.start(monitor)) return false;
    pelmo::testing::run_until([&] { return rec.frames_received() > 4800; }, 10);
    return true;
  }

  Round play_player(const Movie& m, int step, bool steps_first) {
    Round r;
    const int first = step > 0 ? 0 : m.frames - 1;
    c->pause_video();
    c->refresh_pause_frame(first);
    pelmo::testing::run_for(0.4);
    if (steps_first) {
      for (int i = 0; i < 20; ++i) {
        c->seek_to_next_f();
        pelmo::testing::run_for(0.15);
      }
      pelmo::testing::run_for(0.5);
    }
    const int shown_first = int(c->current_frame);
    if (g_cold) drop_from_page_cache(m.path);
    ScreenReader reader(self, tmp + "/screen.txt", m.seconds() / std::abs(step) + 30);
    pelmo::testing::TimedRecorder rec;
    if (!start_watching(reader, rec)) return r;
    ticks.clear();
    record_ticks = true;
    CpuTrace cpu;
    const double play_at = steady_seconds();
    SinkStall stall(stall_after);
    c->set_coeff_play(step);
    // A pause before the last frame is a stop: counted, and play goes on as a user would
    // start it again.
    const int last = step > 0 ? m.frames - 1 : 0;
    const double give_up = play_at + m.seconds() / std::abs(step) + 10;
    while (steady_seconds() < give_up) {
      pelmo::testing::run_until(
          [&] {
            cpu.note(getpid());
            return c->get_coeff_play() == 0;
          },
          give_up - steady_seconds());
      if (c->get_coeff_play() != 0 || int(c->current_frame) == last) break;
      ++r.stops;
      c->set_coeff_play(step);
    }
    const double end = steady_seconds();
    r.played_s = end - play_at;
    record_ticks = false;
    pelmo::testing::run_for(0.3);
    rec.stop();
    reader.stop();
    stall.join();
    r.cpu = cpu.cores(play_at + 1.0, end - 0.3);
    judge(r, reader.appears(), rec, m, step, play_at, shown_first, ticks, stall_after > 0 ? 0.4 : 2.0);
    if (stall_after > 0) judge_stall(r, reader.appears(), stall);
    r.width = reader.picture_width();
    return r;
  }

  // One looping play of `seconds` from the loop's first frame (the movie's play mode is set to
  // loop first): the whole movie, or frames [in, out] when `in` is not below 0.
  Round play_long(const Movie& m, double seconds, int in = -1, int out = -1) {
    Round r;
    c->pause_video();
    c->set_play_mode(1);
    if (in >= 0) {
      c->set_new_in_point(uint32_t(in));
      c->set_new_out_point(uint32_t(out));
    } else {
      c->reset_in_point();
      c->reset_out_point();
    }
    c->refresh_pause_frame(uint32_t(std::max(in, 0)));
    pelmo::testing::run_for(0.4);
    ScreenReader reader(self, tmp + "/screen.txt", seconds + 30);
    pelmo::testing::TimedRecorder rec;
    if (!start_watching(reader, rec)) return r;
    const double play_at = steady_seconds();
    c->set_coeff_play(1);
    // Once a second: where the output places the run's first sound, and the clock's origin.
    while (steady_seconds() < play_at + seconds) {
      pelmo::testing::run_for(1.0);
      if (AudioMonitor* out = c->audio_monitor())
        if (const auto heard = out->sound_heard_at())
          r.placements.push_back({steady_seconds() - play_at, *heard, c->playback_clock().origin()});
    }
    r.played_s = steady_seconds() - play_at;
    c->pause_video();
    pelmo::testing::run_for(0.3);
    rec.stop();
    reader.stop();
    judge_loop(r, reader.appears(), rec, m, play_at);
    c->set_play_mode(0);
    return r;
  }

  // A start after a pause, as Space meets it, on the movie loaded: from the first frame, play
  // for kPlayBefore s, pause, wait `paused_s` and start again, then play on for kPlayAfter s.
  static constexpr double kPlayBefore = 2.0, kPlayAfter = 1.0;
  Round play_player_after_pause(double paused_s) {
    Round r;
    c->pause_video();
    c->refresh_pause_frame(0);
    pelmo::testing::run_for(0.4);
    ScreenReader reader(self, tmp + "/screen.txt", kPlayBefore + paused_s + kPlayAfter + 30);
    pelmo::testing::TimedRecorder rec;
    if (!start_watching(reader, rec)) return r;
    c->act_play_pause();
    pelmo::testing::run_for(kPlayBefore);
    if (c->get_coeff_play() != 0) c->act_play_pause();
    pelmo::testing::run_for(paused_s);
    const double start_at = steady_seconds();
    c->act_play_pause();
    pelmo::testing::run_for(kPlayAfter);
    c->pause_video();
    pelmo::testing::run_for(0.3);
    rec.stop();
    reader.stop();
    judge_start(r, reader.appears(), rec, start_at);
    return r;
  }

  // The same with mpv: its pause property set and cleared.
  std::vector<Round> mpv_rounds_after_pause(const Movie& m, bool full_screen, const pelmo::ui::Rect& view,
                                            int rounds, double paused_s) {
    std::vector<Round> rs;
    with_player_hidden([&] {
      for (int i = 0; i < rounds; ++i)
        rs.push_back(run_mpv(m, full_screen, view, kPlayBefore + paused_s + kPlayAfter + 30,
                             [&](pid_t, const std::string& socket, ScreenReader& reader,
                                 pelmo::testing::TimedRecorder& rec) {
                               Round r;
                               send_mpv(socket, "{\"command\":[\"set_property\",\"pause\",false]}\n");
                               pelmo::testing::run_for(kPlayBefore);
                               send_mpv(socket, "{\"command\":[\"set_property\",\"pause\",true]}\n");
                               pelmo::testing::run_for(paused_s);
                               const double start_at = steady_seconds();
                               send_mpv(socket, "{\"command\":[\"set_property\",\"pause\",false]}\n");
                               pelmo::testing::run_for(kPlayAfter);
                               send_mpv(socket, "{\"command\":[\"set_property\",\"pause\",true]}\n");
                               pelmo::testing::run_for(0.3);
                               rec.stop();
                               reader.stop();
                               judge_start(r, reader.appears(), rec, start_at);
                               return r;
                             }));
    });
    return rs;
  }

  // `rounds` plays of mpv, with the player's window out of the way meanwhile.
  std::vector<Round> mpv_rounds(const Movie& m, bool full_screen, const pelmo::ui::Rect& view, int rounds) {
    std::vector<Round> rs;
    with_player_hidden([&] {
      for (int i = 0; i < rounds; ++i) rs.push_back(play_mpv(m, full_screen, view));
    });
    return rs;
  }

  // `f` runs with the player's window out of the way, for mpv's own window.
  template <typename F>
  void with_player_hidden(F f) {
    window->order_out();
    pelmo::testing::run_for(0.3);
    f();
    window->make_key_and_order_front();
    pelmo::testing::run_for(1.0);
  }

  Round play_mpv(const Movie& m, bool full_screen, const pelmo::ui::Rect& view) {
    return run_mpv(m, full_screen, view, m.seconds() + 30,
                   [&](pid_t mpv, const std::string& socket, ScreenReader& reader, pelmo::testing::TimedRecorder& rec) {
                     Round r;
                     CpuTrace cpu;
                     const double play_at = steady_seconds();
                     SinkStall stall(stall_after);
                     send_mpv(socket, "{\"command\":[\"set_property\",\"pause\",false]}\n");
                     pelmo::testing::run_until(
                         [&] {
                           cpu.note(mpv);
                           const auto seen = reader.appears();
                           return !seen.empty() && seen.back().frame == m.frames - 1;
                         },
                         m.seconds() + 10);
                     const double end = steady_seconds();
                     r.played_s = end - play_at;
                     pelmo::testing::run_for(0.3);
                     rec.stop();
                     reader.stop();
                     stall.join();
                     r.cpu = cpu.cores(play_at + 1.0, end - 0.3);
                     judge(r, reader.appears(), rec, m, 1, play_at, -1, {}, stall_after > 0 ? 0.4 : 2.0);
                     if (stall_after > 0) judge_stall(r, reader.appears(), stall);
                     r.width = reader.picture_width();
                     return r;
                   });
  }

  // mpv paused on `m`, taking commands on `socket`; `loop`: it loops the file.
  pid_t start_mpv(const Movie& m, bool full_screen, const pelmo::ui::Rect& view, const std::string& socket,
                  bool loop) {
    std::vector<std::string> argv = {"mpv", "--no-config", "--pause", "--keep-open=yes", "--no-osc", "--osd-level=0",
                                     "--no-input-default-bindings", "--input-ipc-server=" + socket, "--vo=gpu", "--gpu-sw=yes",
                                     "--ao=pulse", "--no-border", "--hwdec=no"};
    char geometry[96];
    std::snprintf(geometry, sizeof geometry, "--geometry=%dx%d+%d+%d", int(view.width), int(view.height), int(view.x),
                  int(view.y));
    argv.push_back(geometry);
    if (full_screen) argv.push_back("--fs");
    if (loop) argv.push_back("--loop-file=inf");
    argv.push_back(m.path);
    ::unlink(socket.c_str());
    return pelmo::testing::start_child(argv, -1, tmp + "/mpv.log");
  }

  static void stop_mpv(pid_t mpv, const std::string& socket) {
    send_mpv(socket, "{\"command\":[\"quit\"]}\n");
    for (int i = 0; i < 100 && waitpid(mpv, nullptr, WNOHANG) == 0; ++i) pelmo::testing::run_for(0.05);
    kill(mpv, SIGKILL);
    waitpid(mpv, nullptr, 0);
  }

  // mpv looping `m` for `seconds`, judged as the player's looping play is.
  Round play_mpv_long(const Movie& m, const pelmo::ui::Rect& view, double seconds) {
    Round r;
    with_player_hidden([&] {
      r = run_mpv(
          m, false, view, seconds + 30,
          [&](pid_t, const std::string& socket, ScreenReader& reader, pelmo::testing::TimedRecorder& rec) {
            Round l;
            const double play_at = steady_seconds();
            send_mpv(socket, "{\"command\":[\"set_property\",\"pause\",false]}\n");
            pelmo::testing::run_for(seconds);
            l.played_s = steady_seconds() - play_at;
            send_mpv(socket, "{\"command\":[\"set_property\",\"pause\",true]}\n");
            pelmo::testing::run_for(0.3);
            rec.stop();
            reader.stop();
            judge_loop(l, reader.appears(), rec, m, play_at);
            return l;
          },
          true);
    });
    return r;
  }

  // mpv started paused on `m` in the view's place (`loop`: looping it), the screen reader and
  // the recorder running (`seconds`: how long the reader may run); `play` drives it and judges
  // the round.
  template <typename Play>
  Round run_mpv(const Movie& m, bool full_screen, const pelmo::ui::Rect& view, double seconds, Play play,
                bool loop = false) {
    Round r;
    const std::string socket = tmp + "/mpv.sock";
    const pid_t mpv = start_mpv(m, full_screen, view, socket, loop);
    if (mpv <= 0) return r;
    ScreenReader reader(self, tmp + "/screen.txt", seconds);
    pelmo::testing::TimedRecorder rec;
    if (start_watching(reader, rec, 15)) r = play(mpv, socket, reader, rec);
    stop_mpv(mpv, socket);
    return r;
  }

  static void send_mpv(const std::string& path, const std::string& command) {
    for (int tries = 0; tries < 50; ++tries) {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
      if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        [[maybe_unused]] const ssize_t n = write(fd, command.data(), command.size());
        ::close(fd);
        return;
      }
      ::close(fd);
      pelmo::testing::run_for(0.1);
    }
  }
};

// `--by-second`: each round's picture - sound, as medians over each second of its play.
bool g_by_second = false;

void print_by_second(const std::vector<Round>& rounds) {
  for (const Round& r : rounds) {
    std::printf("    by second:");
    for (int s = 0; s < 60; ++s) {
      std::vector<double> in;
      for (size_t i = 0; i < r.av_ms.size(); ++i)
        if (r.av_at[i] >= s && r.av_at[i] < s + 1) in.push_back(r.av_ms[i]);
      if (in.empty()) break;
      std::printf(" %+.1f", stats(in).median);
    }
    std::printf("\n");
  }
}

// The movie's sound at the sink: seconds heard of the play's length, and the holes in it.
void print_heard(const std::vector<Round>& rounds) {
  std::vector<double> heard, played, holes, holes_ms;
  for (const Round& r : rounds)
    heard.push_back(r.heard_s), played.push_back(r.played_s), holes.push_back(r.holes), holes_ms.push_back(r.holes_ms);
  std::printf("  heard %.2f of %.2f s, holes %.0f (%.0f ms)\n", stats(heard).median, stats(played).median,
              stats(holes).median, stats(holes_ms).median);
}

// `--long`: a looping play's picture - sound, as medians over each minute (and p10..p90).
void print_by_minute(const char* name, const Round& r) {
  std::printf("  %s, picture-sound by minute:", name);
  for (int minute = 0; 60.0 * (minute + 1) <= r.played_s + 1.0; ++minute) {
    std::vector<double> in;
    for (size_t i = 0; i < r.av_ms.size(); ++i)
      if (r.av_at[i] >= 60.0 * minute && r.av_at[i] < 60.0 * (minute + 1)) in.push_back(r.av_ms[i]);
    if (in.empty()) break;
    const Stats s = stats(in);
    std::printf(" %+.1f (%+.1f..%+.1f)", s.median, s.p10, s.p90);
  }
  std::printf("\n");
  // The output's placement of the run's first sound, and the clock's origin before it, at
  // each minute (ms, from the first placement).
  if (!r.placements.empty()) {
    std::printf("    sound placed (ms from the first) / origin before it (ms):");
    for (size_t i = 0; i < r.placements.size(); i += 60)
      std::printf(" %+.2f/%.2f", 1000.0 * (r.placements[i].heard - r.placements.front().heard),
                  1000.0 * (r.placements[i].heard - r.placements[i].origin));
    std::printf("\n");
  }
  std::fflush(stdout);
}

void print_case(const char* name, const std::vector<Round>& rounds, bool with_ticks) {
  std::vector<double> med, p10, p90, tick_med, tick_p10, tick_p90, cpu, unshown, unticked, width;
  std::vector<double> first_sound, first_picture, first_av;
  for (const Round& r : rounds) {
    first_sound.push_back(r.first_sound_ms);
    first_picture.push_back(r.first_picture_ms);
    first_av.push_back(r.first_av_ms);
    const Stats s = stats(r.av_ms), t = stats(r.tick_ms);
    med.push_back(s.median), p10.push_back(s.p10), p90.push_back(s.p90);
    tick_med.push_back(t.median), tick_p10.push_back(t.p10), tick_p90.push_back(t.p90);
    cpu.push_back(r.cpu);
    unshown.push_back(r.unshown);
    unticked.push_back(r.unticked);
    width.push_back(r.width);
  }
  std::printf("  %-34s picture-sound %+6.1f (%+.1f..%+.1f) ms", name, stats(med).median, stats(p10).median,
              stats(p90).median);
  if (with_ticks)
    std::printf("  tick->screen %5.1f (%.1f..%.1f) ms", stats(tick_med).median, stats(tick_p10).median,
                stats(tick_p90).median);
  std::vector<double> shown, stops;
  for (const Round& r : rounds) shown.push_back(r.shown), stops.push_back(r.stops);
  std::printf("  CPU %.2f cores  shown %.0f  stops %.0f  unshown %.0f", stats(cpu).median, stats(shown).median,
              stats(stops).median, stats(unshown).median);
  if (with_ticks) std::printf(" (never ticked %.0f)", stats(unticked).median);
  std::printf("  start: sound %.0f ms, picture %.0f ms, picture-sound %+.1f ms", stats(first_sound).median,
              stats(first_picture).median, stats(first_av).median);
  std::printf("  (%.0f px wide)", stats(width).median);
  print_heard(rounds);
  if (g_by_second) print_by_second(rounds);
  std::fflush(stdout);
}

// A play through a stall of the sink: picture - sound from half a second after its return,
// and the frames shown while it stood still.
void print_stall(const char* name, const std::vector<Round>& rounds) {
  std::vector<double> med, p10, p90, ran_on;
  for (const Round& r : rounds) {
    const Stats s = stats(r.av_ms);
    med.push_back(s.median), p10.push_back(s.p10), p90.push_back(s.p90);
    ran_on.push_back(r.ran_on);
  }
  std::printf("  %-34s picture-sound from 0.5 s after the return %+6.1f (%+.1f..%+.1f) ms  frames shown in the stall %.0f",
              name, stats(med).median, stats(p10).median, stats(p90).median, stats(ran_on).median);
  print_heard(rounds);
  std::fflush(stdout);
}

// The first play after frame steps: picture - sound over its first 2 s and from 4 s on.
void print_after_steps(const std::vector<Round>& rounds) {
  std::vector<double> early, late;
  for (const Round& r : rounds) {
    std::vector<double> e, l;
    for (size_t i = 0; i < r.av_ms.size(); ++i) {
      if (r.av_at[i] < 2.0) e.push_back(r.av_ms[i]);
      if (r.av_at[i] >= 4.0) l.push_back(r.av_ms[i]);
    }
    early.push_back(stats(e).median), late.push_back(stats(l).median);
  }
  std::printf("  %-34s picture-sound first 2 s %+6.1f ms, from 4 s %+6.1f ms\n", "after 20 steps, window",
              stats(early).median, stats(late).median);
}

// Starts after a pause: start -> first sound and -> first new frame, each play's and the
// median.
void print_starts(const char* name, const std::vector<Round>& rounds) {
  std::vector<double> sound, picture;
  std::printf("  %-44s start -> sound", name);
  for (const Round& r : rounds) std::printf(" %.0f", r.first_sound_ms), sound.push_back(r.first_sound_ms);
  std::printf(" (median %.0f) ms, -> picture", stats(sound).median);
  for (const Round& r : rounds) std::printf(" %.0f", r.first_picture_ms), picture.push_back(r.first_picture_ms);
  std::printf(" (median %.0f) ms\n", stats(picture).median);
  std::fflush(stdout);
}

std::vector<pid_t> start_busy_loops(int n) {
  std::vector<pid_t> loops;
  for (int i = 0; i < n; ++i) loops.push_back(pelmo::testing::start_child({"sh", "-c", "while :; do :; done"}));
  return loops;
}

void stop_busy_loops(std::vector<pid_t>& loops) {
  for (const pid_t loop : loops) {
    kill(loop, SIGKILL);
    waitpid(loop, nullptr, 0);
  }
  loops.clear();
}

// The player at step 1 on `m`, then mpv (when asked) in the same view size.
void play_both(Bench& b, const Movie& m, bool full, const pelmo::ui::Rect& view, const char* view_name,
               const char* label, int rounds, bool with_mpv) {
  char name[64];
  std::vector<Round> rs;
  for (int i = 0; i < rounds; ++i) rs.push_back(b.play_player(m, 1, false));
  std::snprintf(name, sizeof name, "player %s %s", view_name, label);
  print_case(name, rs, true);
  if (!with_mpv) return;
  rs = b.mpv_rounds(m, full, view, rounds);
  std::snprintf(name, sizeof name, "mpv %s %s", view_name, label);
  print_case(name, rs, false);
}

// Starts after a pause of a second and of eleven, both past the player's rest of a paused
// stream: the player, then mpv (when asked).
void pause_both(Bench& b, const Movie& m, bool full, const pelmo::ui::Rect& view, const char* view_name,
                const char* label, int rounds, bool with_mpv) {
  for (const double paused : {1.0, 11.0}) {
    char name[96];
    std::vector<Round> rs;
    for (int i = 0; i < rounds; ++i) rs.push_back(b.play_player_after_pause(paused));
    std::snprintf(name, sizeof name, "player %s %s, paused %.0f s", view_name, label, paused);
    print_starts(name, rs);
    if (!with_mpv) continue;
    rs = b.mpv_rounds_after_pause(m, full, view, rounds, paused);
    std::snprintf(name, sizeof name, "mpv %s %s, paused %.0f s", view_name, label, paused);
    print_starts(name, rs);
  }
}

// Heavy movies, quiet and then with `busy` loops, in the window and in full screen: the
// player and mpv one after the other on the same file.
// `only`: kept when empty, or when one of its texts is in the name.
bool case_kept(const std::vector<std::string>& only, const std::string& name) {
  if (only.empty()) return true;
  for (const std::string& o : only)
    if (name.find(o) != std::string::npos) return true;
  return false;
}

void run_heavy(Bench& b, const std::vector<std::pair<const Movie*, const char*>>& movies, int busy, int rounds,
               bool with_mpv, const std::vector<std::string>& only, bool window_only, bool pauses_only) {
  pelmo::app::MainController& c = *b.c;
  for (const int loops_n : {0, busy}) {
    std::vector<pid_t> loops = start_busy_loops(loops_n);
    std::printf("%d busy loop(s)\n", loops_n);
    for (const bool full : {false, true}) {
      if (full && window_only) continue;
      if (full != c.is_full_screen()) {
        c.toggle_full_screen();
        pelmo::testing::run_until([&] { return c.is_full_screen() == full; }, 5);
        pelmo::testing::run_for(1.5);
      }
      const pelmo::ui::Rect view{0, 0, c.ui_video->frame().width, c.ui_video->frame().height};
      for (const auto& [m, label] : movies) {
        if (!case_kept(only, label)) continue;
        c.try_load_files({m->path}, -1);
        pelmo::testing::run_for(1.0);
        c.set_play_mode(0);
        if (!pauses_only) play_both(b, *m, full, view, full ? "full" : "window", label, rounds, with_mpv);
        pause_both(b, *m, full, view, full ? "full" : "window", label, rounds, with_mpv);
      }
    }
    stop_busy_loops(loops);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--read-screen") == 0) return pelmo::bench::read_screen(std::atof(argv[2]));
  int rounds = 3, busy = 0, quantum = 0;
  auto server_kind = pelmo::testing::SoundServerKind::pulseaudio;
  bool with_mpv = pelmo::testing::tool_available("mpv"), brief = false, heavy = false;
  std::vector<std::string> only;
  bool window_only = false, pauses_only = false;
  double long_minutes = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-mpv") == 0)
      with_mpv = false;
    else if (std::strcmp(argv[i], "--brief") == 0)
      brief = true;
    else if (std::strcmp(argv[i], "--heavy") == 0)
      heavy = true;
    else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
      only.push_back(argv[++i]);
    else if (std::strcmp(argv[i], "--window") == 0)
      window_only = true;
    else if (std::strcmp(argv[i], "--pauses") == 0)
      pauses_only = true;
    else if (std::strcmp(argv[i], "--busy") == 0 && i + 1 < argc)
      busy = std::max(0, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--by-second") == 0)
      g_by_second = true;
    else if (std::strcmp(argv[i], "--long") == 0 && i + 1 < argc)
      long_minutes = std::max(0.0, std::atof(argv[++i]));
    else if (std::strcmp(argv[i], "--cold") == 0)
      g_cold = true;
    else if (std::strcmp(argv[i], "--pipewire") == 0)
      server_kind = pelmo::testing::SoundServerKind::pipewire;
    else if (std::strcmp(argv[i], "--quantum") == 0 && i + 1 < argc)
      quantum = std::max(0, std::atoi(argv[++i]));
    else
      rounds = std::max(1, std::atoi(argv[i]));
  }
  pelmo::testing::TempDir dir;
  if (!pelmo::bench::start_screen_app(argv[0], "pelmo_screen_sync_bench", dir)) return 2;
  // Full screen needs a window manager that grants it: openbox when installed.
  pid_t wm = -1;
  if (pelmo::testing::tool_available("openbox")) {
    wm = pelmo::testing::start_child({"openbox", "--sm-disable"});
    pelmo::testing::run_for(1.0);
  }
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return 2;
  const Movie movie = write_movie(dir.file("numbers25.mov"), "25", 25, 250);
  const Movie movie60 = write_movie(dir.file("numbers5994.mov"), "60000/1001", 60000.0 / 1001, 235);
  const Movie movie60_4k =
      brief ? Movie{} : write_movie(dir.file("numbers5994_4k.mov"), "60000/1001", 60000.0 / 1001, 235, "hap_q", "3840x2160");
  const Movie movie120_hd =
      heavy ? write_movie(dir.file("numbers120_hd.mov"), "120", 120, 240, "hap", "1920x1080") : Movie{};
  const Movie movie50 = heavy ? write_movie(dir.file("numbers50.mov"), "50", 50, 250) : Movie{};
  pelmo::testing::PulseNullSink server(dir.path().string(), true, server_kind);
  if (!server.running()) {
    std::fprintf(stderr, "no sound server: %s\n", server.failure().c_str());
    return 2;
  }
  if (quantum > 0 && !server.force_quantum(quantum)) {
    std::fprintf(stderr, "the period of %d frames could not be set (PipeWire only)\n", quantum);
    return 2;
  }
  Bench b;
  b.self = self;
  b.tmp = dir.path().string();
  pelmo::app::MainControllerEnvironment env = pelmo::app::default_main_controller_environment();
  env.sound_backends = {SoundIoBackendPulseAudio};
  env.on_clock_tick = [&](uint32_t frame, double at) {
    if (b.record_ticks) b.ticks[int(frame)] = at;
  };
  auto window = pelmo::bench::open_player_window(env, movie.path);
  if (!window) return 1;
  pelmo::app::MainController& c = window->controller();
  b.c = &c;
  b.window = c.main_window();
  pelmo::testing::run_until([&] { return c.first_audio_stream_set; }, 5);
  pelmo::testing::run_for(0.5);
  c.set_play_mode(0);
  // Full screen without the transport bar: the picture fills the screen as mpv's does.
  c.settings()->setHide_controls_full_screen(true);

  if (long_minutes > 0) {
    // Loops played for minutes: the picture must keep to its sound.
    std::vector<pid_t> loops = start_busy_loops(busy);
    std::printf("looping plays of %.1f minutes; %d busy loop(s) beside the player\n", long_minutes, busy);
    const Movie loop25 = write_movie(dir.file("loop25.mov"), "25", 25, 600);
    const Movie loop2997 = write_movie(dir.file("loop2997.mov"), "30000/1001", 30000.0 / 1001, 720);
    struct Loop {
      const Movie* movie;
      const char* label;
      int in, out;
    };
    // The cue's 59 frames hold no whole number of samples (1601.6 each).
    for (const Loop& l : {Loop{&loop25, "24 s at 25 fps", -1, -1}, Loop{&loop2997, "24.02 s at 29.97 fps", -1, -1},
                          Loop{&loop2997, "a 59-frame cue at 29.97 fps", 101, 159}}) {
      if (!only.empty() && std::string(l.label).find(only.front()) == std::string::npos) continue;
      c.try_load_files({l.movie->path}, -1);
      pelmo::testing::run_for(1.0);
      print_by_minute(l.label, b.play_long(*l.movie, long_minutes * 60.0, l.in, l.out));
      // mpv loops only whole files.
      if (with_mpv && l.in < 0) {
        const pelmo::ui::Rect view{0, 0, c.ui_video->frame().width, c.ui_video->frame().height};
        const std::string label = std::string("mpv, ") + l.label;
        print_by_minute(label.c_str(), b.play_mpv_long(*l.movie, view, long_minutes * 60.0));
      }
    }
    stop_busy_loops(loops);
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
    return 0;
  }
  if (heavy) {
    std::printf("%d round(s) per case; medians over the rounds\n", rounds);
    run_heavy(b, {{&movie60_4k, "4K Q 59.94"}, {&movie120_hd, "1080p 120"}, {&movie50, "360p 50"}},
              busy > 0 ? busy : 6, rounds, with_mpv, only, window_only, pauses_only);
    if (wm > 0) {
      kill(wm, SIGTERM);
      waitpid(wm, nullptr, 0);
    }
    return 0;
  }
  // The busy loops: what a show machine runs beside the player, on the same cores.
  std::vector<pid_t> loops = start_busy_loops(busy);
  std::printf("%d round(s) per case; medians over the rounds; %d busy loop(s) beside the players; %s", rounds, busy,
              server_kind == pelmo::testing::SoundServerKind::pipewire ? "PipeWire" : "PulseAudio");
  if (quantum > 0) std::printf(", period %d frames", quantum);
  std::printf("\n");
  for (const bool full : {false, true}) {
    if (full != c.is_full_screen()) {
      c.toggle_full_screen();
      pelmo::testing::run_until([&] { return c.is_full_screen() == full; }, 5);
      pelmo::testing::run_for(1.5);
    }
    const char* view_name = full ? "full screen" : "window";
    // mpv's window: the size of the player's video view, at the screen's corner.
    const pelmo::ui::Rect view{0, 0, c.ui_video->frame().width, c.ui_video->frame().height};
    for (const int step : {1, 2, -1}) {
      if (brief && step != 1) continue;
      std::vector<Round> rs;
      for (int i = 0; i < rounds; ++i) rs.push_back(b.play_player(movie, step, false));
      char name[64];
      std::snprintf(name, sizeof name, "player %s %+dx", view_name, step);
      print_case(name, rs, true);
    }
    if (!full && !brief) {
      std::vector<Round> rs;
      for (int i = 0; i < rounds; ++i) rs.push_back(b.play_player(movie, 1, true));
      print_after_steps(rs);
    }
    if (!full) {
      // The sink suspended for a second, three seconds into play.
      b.stall_after = 3.0;
      std::vector<Round> rs;
      for (int i = 0; i < rounds; ++i) rs.push_back(b.play_player(movie, 1, false));
      print_stall("player window, sink suspended 1 s", rs);
      if (with_mpv) {
        rs = b.mpv_rounds(movie, false, view, rounds);
        print_stall("mpv window, sink suspended 1 s", rs);
      }
      b.stall_after = 0;
    }
    if (!full) {
      // A second sink made the default: the player reopens its output on it (and says so),
      // then both players play to it; the first sink is the default again afterwards.
      const std::string other = "pelmo_other";
      const auto load = pelmo::testing::run_tool({"pactl", "load-module", "module-null-sink", "sink_name=" + other,
                                                  "format=float32le", "rate=48000", "channels=2"});
      const std::string module = load.out.substr(0, load.out.find_first_of("\r\n"));
      const auto set_default = [](const std::string& sink) {
        pelmo::testing::run_until(
            [&] {
              pelmo::testing::run_tool({"pactl", "set-default-sink", sink});
              return pelmo::testing::run_tool({"pactl", "get-default-sink"}).out.find(sink) != std::string::npos;
            },
            5);
      };
      set_default(other);
      pelmo::testing::run_for(2.0);
      b.monitor = other + ".monitor";
      std::vector<Round> rs;
      for (int i = 0; i < rounds; ++i) rs.push_back(b.play_player(movie, 1, false));
      print_case("player window after a default change", rs, true);
      if (with_mpv) {
        rs = b.mpv_rounds(movie, false, view, rounds);
        print_case("mpv window after a default change", rs, false);
      }
      b.monitor = pelmo::testing::PulseNullSink::kMonitorSource;
      set_default(pelmo::testing::PulseNullSink::kSink);
      if (!module.empty()) pelmo::testing::run_tool({"pactl", "unload-module", module});
      pelmo::testing::run_for(2.0);
    }
    if (with_mpv) {
      std::vector<Round> rs = b.mpv_rounds(movie, full, view, rounds);
      char name[64];
      std::snprintf(name, sizeof name, "mpv %s 1x", view_name);
      print_case(name, rs, false);
    }
    // 59.94 fps: the frames never shown, of a small picture and of a 4K HAP Q one.
    for (const auto& [m, label] : {std::pair{&movie60, "59.94 fps"}, std::pair{&movie60_4k, "59.94 fps 4K Q"}}) {
      if (brief && m == &movie60_4k) continue;
      c.try_load_files({m->path}, -1);
      pelmo::testing::run_for(1.0);
      play_both(b, *m, full, view, view_name, label, rounds, with_mpv);
    }
    c.try_load_files({movie.path}, -1);
    pelmo::testing::run_for(1.0);
    c.set_play_mode(0);
  }
  stop_busy_loops(loops);
  if (wm > 0) {
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
  }
  return 0;
}
