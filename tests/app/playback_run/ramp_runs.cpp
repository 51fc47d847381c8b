/*
 * Cuts an interleaved recording into runs by comparing each left sample's source time with the one
 * before it, then merges neighbouring pieces in two passes: ramp_runs bridges silence that
 * replaced sound, joined_across_server_holes bridges silence that delayed it. Both passes take
 * their input in recorded order and stretch a merged length over the silence, so at + length stays
 * the run's end in the recording. The other functions measure or print the runs.
 */
#include "ramp_runs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

#include "fixtures/ramp_movie.h"

namespace pelmo::app {

using testing::RampMovie;

namespace {
constexpr double kRate = RampMovie::kSampleRate;
}  // namespace

std::string describe(const std::vector<Segment>& segments) {
  std::string s;
  char line[160];
  for (const Segment& g : segments) {
    std::snprintf(line, sizeof line, "\n  at %.3f s: %zu samples, source %.5f -> %.5f s (x%d)", double(g.at) / kRate,
                  g.length, g.from, g.to, g.speed);
    s += line;
  }
  return s.empty() ? "\n  (silence)" : s;
}

std::vector<Segment> ramp_segments(const std::vector<float>& interleaved) {
  std::vector<Segment> out;
  bool open = false;
  double previous = 0;
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    const float left = interleaved[i];
    if (left == 0.0f) {
      open = false;
      continue;
    }
    const double t = RampMovie::source_time(left);
    const double step = (t - previous) * kRate;
    const long k = std::lround(step);
    // The step must lie within a quarter sample of 1, 2, -1 or -2, and a segment's second sample
    // fixes its speed. Source samples 10, 11, 12, 14, 16 give steps 1, 1, 2, 2: 14 does not fit
    // speed 1, so it opens a segment whose speed stays 0 until 16 makes it 2.
    const bool joins = open && std::fabs(step - double(k)) < 0.25 && k != 0 && std::labs(k) <= 2 &&
                       (out.back().speed == 0 || out.back().speed == k);
    if (!joins) {
      out.push_back({i / 2, 0, t, t, 0});
      open = true;
    } else {
      out.back().speed = int(k);
    }
    out.back().length++;
    out.back().to = t;
    previous = t;
  }
  return out;
}

std::vector<Segment> ramp_runs(const std::vector<float>& interleaved) {
  std::vector<Segment> out;
  for (const Segment& g : ramp_segments(interleaved)) {
    if (!out.empty()) {
      Segment& last = out.back();
      // The 1 makes this the distance between the samples on either side of the gap: 48 silent
      // samples are 49 steps, so at speed 2 the source must have moved by 98 samples, give or take
      // 2 ms.
      const double silence = double(g.at - (last.at + last.length) + 1) / kRate;
      // A lone sample has no speed and takes its neighbour's; two lone samples in a row stay
      // apart.
      const int speed = last.speed != 0 ? last.speed : g.speed;
      if (speed != 0 && (g.speed == 0 || g.speed == speed) && g.at > last.at + last.length &&
          std::fabs(g.from - last.to - speed * silence) < 0.002) {
        last.length = g.at + g.length - last.at;
        last.to = g.to;
        last.speed = speed;
        continue;
      }
    }
    out.push_back(g);
  }
  return out;
}

std::vector<Segment> joined_across_server_holes(const std::vector<Segment>& runs, const testing::TimedRecorder& recorder,
                                                const testing::MachineWatch& machine, const std::vector<Stretch>& kept) {
  constexpr double kServerDrySkip = 0.010;  // source seconds at speed 1
  std::vector<Segment> joined;
  for (const Segment& s : runs) {
    if (!joined.empty()) {
      Segment& last = joined.back();
      const double hole_at = recorder.sink_time_of(last.at + last.length - 1);
      // With no sink time for the last sample before the hole, the machine cannot be blamed and
      // the runs stay apart.
      bool stays = std::isnan(hole_at) || machine.served_at(hole_at);
      for (const Stretch& w : kept) stays |= hole_at > w.from && hole_at < w.to;
      // Source passed over in the direction of play, beyond the one step due between neighbouring
      // samples. At speed -2 a move of -2 samples gives 2 - 2 = 0, nothing lost; 20 ms or more
      // lost at that speed keeps the runs apart.
      const double skipped = (s.from - last.to) * (last.speed < 0 ? -1 : 1) - std::abs(last.speed) / kRate;
      if (!stays && last.speed != 0 && s.speed == last.speed && skipped > -1.5 / kRate &&
          skipped < kServerDrySkip * std::abs(last.speed)) {
        last.length = s.at + s.length - last.at;
        last.to = s.to;
        continue;
      }
    }
    joined.push_back(s);
  }
  return joined;
}

bool starts_from_lagging_picture(const Segment& before, const Segment& after) {
  const double frame = RampMovie::frame_time(1);
  // With 40 ms frames this is 0.31 s at speed 1 and 0.56 s at speed 2.
  const double far = 1.5 * frame + 0.25 * std::abs(before.speed);
  const double frames_in = after.from / frame;
  const double lo = std::min(before.from, before.to), hi = std::max(before.from, before.to);
  return std::fabs(after.from - before.to) > far && std::fabs(frames_in - std::round(frames_in)) < 1e-3 &&
         after.from > lo + frame / 2 && after.from < hi;
}

std::vector<double> picture_minus_sound(const std::vector<SoundPlayer::Tick>& ticks,
                                        const testing::TimedRecorder& recorder, double window) {
  const std::vector<Segment> runs = ramp_runs(recorder.samples());
  std::vector<double> out;
  for (const SoundPlayer::Tick& t : ticks) {
    const double at = RampMovie::frame_time(t.frame);
    for (const Segment& g : runs) {
      if (g.speed != 1 || at < g.from || at > g.to) continue;
      // At speed 1 source and recorded samples advance alike, so the offset holds even past
      // silence that ramp_runs bridged.
      const size_t sample = g.at + size_t(std::llround((at - g.from) * kRate));
      const double heard = recorder.sink_time_of(sample, window);
      if (!std::isnan(heard)) out.push_back(t.at - heard);
      break;
    }
  }
  return out;
}

double report_take_up(const char* name, const Segment& before, const Segment& after) {
  const double silence = double(after.at - (before.at + before.length)) / kRate;
  std::printf("%s: heard up to %.5f s, then %.1f ms of silence, then from %.5f s (x%d)\n", name, before.to,
              silence * 1e3, after.from, after.speed);
  return silence;
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  // Nothing is interpolated: four values at 0.5 give the third, and the clamp makes q = 1 the
  // largest.
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

}  // namespace pelmo::app
