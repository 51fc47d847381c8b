/*
 * Measures a recording: interleaved stereo samples become two channels, and stateless functions
 * take level, power, steps, gaps and residuals from them. check_continuity joins these: it finds
 * the silent gaps first, then marks where each tone's residual passes the limit, and finally
 * matches those breaks against the gaps. Positions are sample indices counted from the recording's
 * start, also when a narrower range is examined. Apart from beep_onset, which clamps its range,
 * the functions index samples unchecked, so a range must end within the recording.
 */
#include "recording_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace pelmo::testing {
namespace {

bool skipped(size_t i, const std::vector<SampleRange>& skip) {
  for (const SampleRange& r : skip)
    if (r.contains(i)) return true;
  return false;
}

}  // namespace

StereoRecording deinterleave_stereo(const std::vector<float>& interleaved, double rate) {
  StereoRecording rec;
  rec.rate = rate;
  // A trailing sample without its partner is dropped: 5 values give 2 frames.
  const size_t n = interleaved.size() / 2;
  rec.left.samples.resize(n);
  rec.right.samples.resize(n);
  for (size_t i = 0; i < n; ++i) {
    rec.left.samples[i] = interleaved[2 * i];
    rec.right.samples[i] = interleaved[2 * i + 1];
  }
  return rec;
}

SampleRange audible_range(const StereoRecording& rec, float threshold) {
  auto loud = [&](size_t i) {
    return std::fabs(rec.left.samples[i]) > threshold || std::fabs(rec.right.samples[i]) > threshold;
  };
  SampleRange r;
  size_t i = 0;
  while (i < rec.size() && !loud(i)) ++i;
  if (i == rec.size()) return r;
  r.begin = i;
  // Sample i is loud, so the backward search stops at i + 1 at the latest and the range holds at
  // least one sample.
  size_t j = rec.size();
  while (j > i && !loud(j - 1)) --j;
  r.end = j;
  return r;
}

double tone_power(const Channel& x, SampleRange range, double hz, double rate) {
  const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (size_t i = range.begin; i < range.end; ++i) {
    const double s = x.samples[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // The recurrence's last two states give the squared magnitude whatever the tone's phase. It
  // grows with n squared, hence the division: amplitude 0.5 gives 0.0625 for any length of whole
  // cycles.
  const double n = double(range.size());
  return n > 0 ? (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n) : 0.0;
}

double sine_amplitude(const Channel& x, SampleRange range) {
  double sum = 0;
  for (size_t i = range.begin; i < range.end; ++i) sum += double(x.samples[i]) * x.samples[i];
  // A sine's mean square is half its squared amplitude: 0.5 gives 0.125, doubled 0.25, root 0.5.
  // Everything in the channel counts, not one frequency alone.
  return range.size() ? std::sqrt(2.0 * sum / double(range.size())) : 0.0;
}

double largest_step(const Channel& x, SampleRange range, const std::vector<SampleRange>& skip) {
  double m = 0;
  // Sample 0 has no predecessor. With a later begin, the first step reaches back to the sample
  // just before the range.
  for (size_t i = std::max<size_t>(range.begin, 1); i < range.end; ++i) {
    if (skipped(i, skip) || skipped(i - 1, skip)) continue;
    m = std::max(m, std::fabs(double(x.samples[i]) - x.samples[i - 1]));
  }
  return m;
}

double tone_max_step(double hz, double amplitude, double rate) {
  // Neighbouring samples differ most around the zero crossing: 1000 Hz at amplitude 0.5 and 48000
  // samples per second gives about 0.0654.
  return 2 * amplitude * std::sin(M_PI * hz / rate);
}

std::vector<float> tone_residual(const Channel& x, double hz, double rate) {
  const double c = 2 * std::cos(2 * M_PI * hz / rate);
  std::vector<float> r(x.samples.size(), 0.0f);
  // One sample off by d disturbs three residuals: d, then -c * d, then d.
  for (size_t i = 2; i < x.samples.size(); ++i)
    r[i] = static_cast<float>(double(x.samples[i]) - c * x.samples[i - 1] + x.samples[i - 2]);
  return r;
}

std::vector<SampleRange> silent_gaps(const StereoRecording& rec, SampleRange range, size_t min_samples,
                                     float threshold) {
  std::vector<SampleRange> gaps;
  size_t run_start = range.begin;
  bool in_run = false;
  // Runs one past the range: at range.end quiet is false without reading a sample, which closes a
  // run that lasts to the end.
  for (size_t i = range.begin; i <= range.end; ++i) {
    const bool quiet = i < range.end && std::fabs(rec.left.samples[i]) < threshold &&
                       std::fabs(rec.right.samples[i]) < threshold;
    if (quiet && !in_run) {
      in_run = true;
      run_start = i;
    } else if (!quiet && in_run) {
      in_run = false;
      if (i - run_start >= min_samples) gaps.push_back({run_start, i});
    }
  }
  return gaps;
}

size_t beep_onset(const std::vector<float>& residual, SampleRange range, float threshold, size_t hold) {
  const size_t end = std::min(range.end, residual.size());
  // A beep starting fewer than hold samples before the end is not found, since its whole window
  // must fit.
  for (size_t i = range.begin; i + hold <= end; ++i) {
    if (std::fabs(residual[i]) <= threshold) continue;
    size_t above = 0;
    for (size_t k = i; k < i + hold; ++k) above += std::fabs(residual[k]) > threshold / 2;
    // Three quarters suffice because a beep's residual swings through zero. With hold 960, 720
    // samples must pass; a lone click raises only about three.
    if (above * 4 >= hold * 3) return i;
  }
  return std::string::npos;
}

size_t ContinuityReport::breaks_without_silence() const {
  return size_t(std::count_if(breaks.begin(), breaks.end(), [](const ToneBreak& b) { return !b.silence; }));
}

size_t ContinuityReport::longest_gap() const {
  size_t m = 0;
  for (const SampleRange& g : gaps) m = std::max(m, g.size());
  return m;
}

std::string ContinuityReport::describe(double rate) const {
  std::string s;
  char line[160];
  std::snprintf(line, sizeof line,
                "largest step L %.4f R %.4f; largest tone residual %.5f; %zu gap(s), longest %.1f ms; %zu break(s)",
                left_largest_step, right_largest_step, largest_residual, gaps.size(),
                1000.0 * double(longest_gap()) / rate, breaks.size());
  s += line;
  for (const ToneBreak& b : breaks) {
    std::snprintf(line, sizeof line, "\n  break at %.4f s (residual %.3f)%s", double(b.at) / rate, b.residual,
                  b.silence ? " beside a silent gap" : " without silence");
    s += line;
  }
  return s;
}

ContinuityReport check_continuity(const StereoRecording& rec, SampleRange range, double left_hz, double right_hz,
                                  const std::vector<SampleRange>& skip, ContinuityLimits limits) {
  ContinuityReport report;
  report.left_largest_step = largest_step(rec.left, range, skip);
  report.right_largest_step = largest_step(rec.right, range, skip);
  report.gaps = silent_gaps(rec, range);

  const std::vector<float> res_l = tone_residual(rec.left, left_hz, rec.rate);
  const std::vector<float> res_r = tone_residual(rec.right, right_hz, rec.rate);
  // A residual uses its sample and the two before it, so the first one wholly inside the range is
  // at begin + 2.
  for (size_t i = range.begin + 2; i < range.end; ++i) {
    if (skipped(i, skip) || skipped(i - 1, skip) || skipped(i - 2, skip)) continue;
    const double r = std::max(std::fabs(res_l[i]), std::fabs(res_r[i]));
    report.largest_residual = std::max(report.largest_residual, r);
    if (r <= limits.residual) continue;
    // Distance counts from the break's first sample, which never moves. With merge 480, a break at
    // 1000 absorbs residuals up to 1480, and 1481 opens another, so a long disturbance yields
    // several.
    if (!report.breaks.empty() && i - report.breaks.back().at <= limits.merge) {
      report.breaks.back().residual = std::max(report.breaks.back().residual, r);
      continue;
    }
    report.breaks.push_back({i, r, false});
  }
  // The margin is added on both sides because subtracting from an unsigned index near 0 would
  // wrap. For a gap from 48000 to 49440 and a margin of 960, breaks from 47040 to 50400 count as
  // silence.
  for (ToneBreak& b : report.breaks)
    for (const SampleRange& g : report.gaps)
      if (b.at + limits.silence_near >= g.begin && b.at <= g.end + limits.silence_near) b.silence = true;
  return report;
}

}  // namespace pelmo::testing
