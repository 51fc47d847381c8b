/*
 * Computes the frames and hidden flags of a foldable group's parts from plain numbers, touching no
 * view. The header is worked out from left to right, each choice narrowing what is left for the
 * title, and the content goes below it. A part marked hidden keeps an empty rectangle, so callers
 * check the flag before using the frame.
 */
#include "toolkit/containers/closable_params_layout.h"

namespace pelmo::toolkit {

namespace {
constexpr double kHeaderTop = 7;
constexpr double kTriangleLeft = 5;
constexpr double kTriangleSize = 25;
constexpr double kTitleBesideTriangle = 35;
constexpr double kLeftMargin = 5;
constexpr double kTitleRightMargin = 5;
constexpr double kResetRightMargin = 15;
constexpr double kTitleToReset = 5;
constexpr double kRuleHeight = 2;
}  // namespace

ClosableParamsLayout layout_closable_params(const ClosableParamsLayoutInput& in) {
  ClosableParamsLayout out;
  const double w_group = in.width;

  double x = kLeftMargin;
  if (in.is_closable) {
    out.triangle = {kTriangleLeft, kHeaderTop, kTriangleSize, kTriangleSize};
    x = kTitleBesideTriangle;
  } else {
    out.triangle_hidden = true;
  }

  double title_width = w_group - x - kTitleRightMargin;
  if (in.enable_reset_btn) {
    const double r = in.reset_width;
    // For a closable group 310 wide with a 100-wide button, the title has 270 alone and 150 beside
    // the button, which just meets a minimum of 150. At 309 the button goes and the title keeps
    // its full 269.
    const double beside = title_width - r - kTitleToReset - kResetRightMargin;
    if (in.min_width_label > beside) {
      out.reset_hidden = true;
    } else {
      out.reset = {w_group - r - kResetRightMargin, kHeaderTop, r, in.title_height};
      title_width = beside;
    }
  } else {
    out.reset_hidden = true;
  }
  out.title = {x, kHeaderTop, title_width, in.title_height};

  if (in.enable_top_line) {
    out.rule = {x, 0, w_group - kResetRightMargin - x, kRuleHeight};
  } else {
    out.rule_hidden = true;
  }

  if (in.content_height == 0) {
    out.content_hidden = true;
  } else {
    out.content_placed = true;
    out.content = {0, kClosableHeaderHeight, w_group, in.content_height};
    // Folded content still gets its frame; only its visibility changes.
    out.content_hidden = in.is_closable && in.close_state;
  }
  return out;
}

double closable_params_need_height(bool is_closable, bool close_state, double content_height) {
  if (is_closable && close_state) return kClosableHeaderHeight;
  return content_height + kClosableHeaderHeight;
}

}  // namespace pelmo::toolkit
