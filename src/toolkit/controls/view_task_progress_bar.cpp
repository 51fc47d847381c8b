/*
 * Draws a task's progress as a percentage label over a masked bar. The fill keeps the full width
 * of the bar and is slid sideways, so progress changes its position and never its size. create
 * builds the layers and hands out a bar at 0 %, or null if the mask picture is missing. The colour
 * setters are independent of the progress.
 */
#include "toolkit/controls/view_task_progress_bar.h"

#include <algorithm>

#include "platform/base/log.h"

namespace pelmo::toolkit {
namespace {

constexpr double kBarHeight = 7;

}  // namespace

ViewTaskProgressBar* ViewTaskProgressBar::create(ui::Rect frame) {
  auto* bar = new ViewTaskProgressBar(frame);
  if (!bar->build()) {
    delete bar;
    return nullptr;
  }
  return bar;
}

ViewTaskProgressBar::ViewTaskProgressBar(ui::Rect frame) : ui::View(frame) {}

bool ViewTaskProgressBar::build() {
  const double w = bounds().width;
  const double h = bounds().height;
  auto mask = ui::Layer::create();
  mask->set_frame({0, 0, w, kBarHeight});
  // Checked before anything is attached, so that create can simply delete the bar on failure.
  if (!mask->set_contents_named("PROGRESS_BAR_MASK_ALPHA.png")) {
    log_line("Can't find image progress PROGRESS_BAR_MASK_ALPHA.png");
    return false;
  }
  layer().set_masks_to_bounds(true);

  ui_lab_percent = new ViewLabel({0, h - 21, w, 20}, "", 4);
  ui_lab_percent->set_alignment_to_center();
  add_subview(ui_lab_percent);

  layerBgBar = ui::Layer::create();
  layerBgBar->set_frame({0, 0, w, kBarHeight});
  layerBgBar->set_background_color(ui::Color::rgb255(23, 43, 55));
  layerBgBar->set_mask(mask);
  layer().add_sublayer(layerBgBar);

  layerFgBar = ui::Layer::create();
  layerFgBar->set_frame({0, 0, w, kBarHeight});
  layerFgBar->set_anchor_point({1.0, 0.5});
  layerFgBar->set_background_color(ui::Color{0.0, 0.478, 1.0, 1.0});  // the system blue
  layerBgBar->add_sublayer(layerFgBar);

  {
    ui::LayerTransaction quiet;
    quiet.disable_actions();
    // Needs the label and the fill in place, as it writes to both; it also moves the fill out of
    // its initial full position.
    set_progress_val(0);
  }
  return true;
}

void ViewTaskProgressBar::set_progress_val(std::uint64_t percent) {
  const std::uint64_t p = std::min<std::uint64_t>(percent, 100);
  ui_lab_percent->set_text(std::to_string(p) + " %");
  // Repeated reports of one percentage are announced once; the label and the fill are still set.
  if (p != percent_) {
    percent_ = p;
    accessible_changed(ui::AccessibleChange::Value);
  }
  // The fill's anchor is its right edge: at 0 % it stands wholly left of the bar.
  const float fraction = static_cast<float>(p) / 100.0f;
  const ui::Point pos = layerFgBar->position();
  // For a bar 200 wide, 25 % puts the right edge at 50 and the fill spans -150 to 50, the part
  // left of 0 being masked away. Only x changes.
  layerFgBar->set_position({fraction * layerFgBar->bounds_size().width, pos.y});
}

// With actions disabled the fill jumps back to the start instead of sliding there.
void ViewTaskProgressBar::reset_progress() {
  ui::LayerTransaction quiet;
  quiet.disable_actions();
  set_progress_val(0);
}

void ViewTaskProgressBar::set_color_bg_progress(ui::Color color) {
  layerBgBar->set_background_color(color);
}

void ViewTaskProgressBar::set_progress_color_progress() {
  layerFgBar->set_background_color(ui::Color::rgb255(0, 159, 115));
}
void ViewTaskProgressBar::set_progress_color_pause() {
  layerFgBar->set_background_color(ui::Color::rgb255(254, 178, 7));
}
void ViewTaskProgressBar::set_progress_color_error() {
  layerFgBar->set_background_color(ui::Color::rgb255(101, 101, 101));
}
// This grey differs from the blue that build gives the fill, so calling it does not bring back the
// initial look.
void ViewTaskProgressBar::set_progress_color_default() {
  layerFgBar->set_background_color(ui::Color::rgb255(111, 111, 111));
}

}  // namespace pelmo::toolkit
