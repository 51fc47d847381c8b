/*
 * Converts between frames and horizontal positions on the timeline, in both directions. Both
 * functions take the same margins off the bar's width, so a change to the track's extent must
 * reach both. The fills come back in painting order, later ones covering earlier ones, and none of
 * them needs a drawing surface.
 */
#include "app/views/progress_bar_geometry.h"

#include <algorithm>
#include <cmath>

namespace pelmo::app {

std::vector<ProgressFill> progress_bar_fills(double bar_width, std::uint32_t total_frames,
                                             std::uint32_t current_frame, std::int32_t in_point,
                                             std::int32_t out_point) {
  const double w = bar_width - 2 * kProgressMargin;
  const double t = total_frames;
  auto span = [&](double from_ratio, double to_ratio, ui::Color color) {
    return ProgressFill{{kProgressMargin + w * from_ratio, kProgressTrackY, w * (to_ratio - from_ratio),
                         kProgressTrackHeight},
                        color};
  };
  std::vector<ProgressFill> fills;
  fills.push_back(span(0, 1, progress_colors::kTrack));
  // Skipping a zero count also keeps the division by t from being reached.
  if (total_frames != 0 && current_frame != 0)
    fills.push_back(span(0, current_frame / t, progress_colors::kBeforeCurrent));

  const bool have_range = in_point >= 0 || out_point >= 0;
  if (!have_range || total_frames == 0) return fills;
  // Frames compare as unsigned; the end is exclusive.
  const std::uint64_t in = in_point >= 0 ? std::uint64_t(in_point) : 0;
  // The out point is itself part of the range, hence the 1 added, in 64 bits so that the largest
  // out point cannot overflow. In 10 and out 19 of 100 frames fill from 0.10 to 0.20 of the track.
  const std::uint64_t end = out_point >= 0 ? std::uint64_t(out_point) + 1 : total_frames;
  const double r_in = in / t, r_end = end / t;
  const double r_cur = std::min(r_end, current_frame / t);
  if (current_frame < in) {
    fills.push_back(span(r_in, r_end, progress_colors::kInOutRange));
  } else if (current_frame <= end) {
    // The whole range goes first and its played part over it: for in 10, out 19 and current 15 of
    // 100, the second fill covers 0.10 to 0.15.
    fills.push_back(span(r_in, r_end, progress_colors::kInOutRange));
    fills.push_back(span(r_in, r_cur, progress_colors::kPlayedRange));
  } else {
    fills.push_back(span(r_in, r_end, progress_colors::kPlayedRange));
  }
  return fills;
}

std::optional<std::uint32_t> progress_bar_frame_at(double x, double bar_width,
                                                   std::uint32_t total_frames) {
  if (total_frames == 0) return std::nullopt;
  const double w = bar_width - 2 * kProgressMargin;
  // A bar no wider than its margins has no track: every position is its start.
  if (!(w > 0)) return 0u;
  // With a 124-point bar and 101 frames the track is 100 points wide, so x = 62 gives 0.5 and
  // frame 50.
  const double ratio = (x - kProgressMargin) / w;
  if (!(ratio > 0)) return 0u;
  const std::uint32_t last = total_frames - 1;
  const float wanted = std::round(static_cast<float>(ratio) * static_cast<float>(last));
  // Tested before the cast because a float cannot hold every large frame number: last may round
  // up, and converting a value beyond the 32-bit range is undefined.
  if (!(wanted < static_cast<float>(last))) return last;
  return static_cast<std::uint32_t>(wanted);
}

}  // namespace pelmo::app
