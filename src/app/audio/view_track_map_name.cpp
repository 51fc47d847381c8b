/*
 * Rebuilds its labels on each layout change and places them from the right edge.
 */
#include "app/audio/view_track_map_name.h"

#include "app/audio/audio_channel_names.h"
#include "toolkit/control/control_support.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {

ViewTrackMapName::ViewTrackMapName(ui::Rect frame, AudioLayout layout) : View(frame) { set_layout(layout); }

void ViewTrackMapName::set_layout(AudioLayout layout) {
  for (auto* lab : lab_names_) lab->remove_from_superview();
  lab_names_.clear();
  if (!audio_panel_channel_count(layout)) {
    toolkit::log_console(toolkit::format_text("Unknown dst channel : %d", int(layout)));
    return;
  }
  for (const std::string& name : mapping_channel_names(layout)) {
    auto* lab = new toolkit::ViewLabel({0, 0, 32, 16}, name, 5);
    lab->set_alignment_to_center();
    lab_names_.push_back(lab);
    add_subview(lab);
  }
  resize_view();
}

void ViewTrackMapName::resize_view() {
  const double w = bounds().width, h = bounds().height;
  const double y = toolkit::round_half_away((h - 16) / 2);
  double x = w - 10 - 32;
  // Starts with the last name: at a width of 200 it sits at 158 and the one before it at 121. The
  // right margin of 10 matches the rows, where 5 points follow the lines and 5 more follow the
  // last toggle.
  for (auto it = lab_names_.rbegin(); it != lab_names_.rend(); ++it, x -= 37) (*it)->set_frame({x, y, 32, 16});
}

}  // namespace pelmo::app
