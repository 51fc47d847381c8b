// The progress bar of a background task: a 7-point bar shaped by a mask picture, filled
// from the left in proportion to a percentage written above it. The owner switches the
// fill colour for running, paused and failed tasks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/layer.h"
#include "platform/ui/view.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {

class ViewTaskProgressBar : public ui::View {
 public:
  // Null, after logging "Can't find image progress PROGRESS_BAR_MASK_ALPHA.png", when
  // the mask picture is missing.
  static ViewTaskProgressBar* create(ui::Rect frame);

  // The percentage, at most 100; the fill slides with the layer's implicit animation.
  void set_progress_val(std::uint64_t percent);
  // Empties the bar at once, without animation.
  void reset_progress();
  void set_color_bg_progress(ui::Color color);
  void set_progress_color_progress();  // green (0, 159, 115)
  void set_progress_color_pause();     // amber (254, 178, 7)
  void set_progress_color_error();     // grey (101, 101, 101)
  void set_progress_color_default();   // grey (111, 111, 111)

  // ---- accessibility: a progress bar whose value is the percentage.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::ProgressBar; }
  std::optional<ui::AccessibleRange> accessible_range() const override {
    return ui::AccessibleRange{0, 100, double(percent_), 1};
  }
  std::string accessible_text() const override { return ui_lab_percent ? ui_lab_percent->text() : std::string(); }

  ViewLabel* ui_lab_percent = nullptr;
  std::shared_ptr<ui::Layer> layerBgBar;
  std::shared_ptr<ui::Layer> layerFgBar;

 private:
  explicit ViewTaskProgressBar(ui::Rect frame);
  bool build();

  std::uint64_t percent_ = 0;
};

}  // namespace pelmo::toolkit
