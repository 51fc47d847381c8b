/*
 * Holds the routing of one source channel in the states of eight toggles, read and written as a
 * mask whose bit k stands for output k. The toggles are created once; a layout change hides or
 * shows them without touching their states. A click arrives in ViewBtnImage_Clic, which edits the
 * states, reads the mask back and passes it to the delegate.
 */
#include "app/audio/view_track_audio_channel_map.h"

#include <cstdio>

#include "app/audio/audio_channel_names.h"
#include "platform/ui/events.h"
#include "toolkit/control/control_support.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {

ViewTrackAudioChannelMap::ViewTrackAudioChannelMap(ui::Rect frame, uint32_t channel_num)
    : View(frame), channel_num_(channel_num) {
  lab_channel_num_ = new toolkit::ViewLabel({0, 0, 35, 20}, "Ch " + two_digit_number(uint64_t{channel_num} + 1), 5);
  lab_channel_num_->set_alignment_to_right();
  add_subview(lab_channel_num_);
  for (uint32_t k = 0; k < btn_mapping_.size(); ++k) {
    auto btn = toolkit::ViewBtnImage::init_btn(
        {0, 0, 32, 32}, toolkit::ViewBtnImage::ImageNames{"GRILLE_bouton_OFF.png", "GRILLE_bouton_ON.png"});
    // One click can change several toggles, so their states are set by this view in
    // ViewBtnImage_Clic.
    btn->set_mode(toolkit::ViewBtnImage::kModeOwnerState);
    // The tag is the toggle's index and comes back as tag_view on a click.
    btn->set_tag_view(long(k));
    btn->set_delegate_view(this);
    btn_mapping_[k] = btn.release();
    add_subview(btn_mapping_[k]);
  }
  // Has to come last, as it uses the label's text and every toggle.
  set_layout(AUDIO_LAYOUT_STEREO);
}

uint32_t ViewTrackAudioChannelMap::get_channel_count_for_layout() const {
  if (auto n = audio_panel_channel_count(layout_display_)) return *n;
  std::printf("ERR : Unknown audio channel layout : %u\n", layout_display_);
  std::fflush(stdout);
  return 0;
}

void ViewTrackAudioChannelMap::set_layout(AudioLayout layout) {
  const std::optional<uint32_t> count = audio_panel_channel_count(layout);
  // An unknown layout changes nothing: the previous layout and its toggles stay on show.
  if (!count) {
    toolkit::log_console(toolkit::format_text("Unknown channel layout : %d", int(layout)));
    return;
  }
  layout_display_ = layout;
  // Each toggle is named for a screen reader by the channel and the output it routes to.
  const std::vector<std::string> outputs = mapping_channel_names(layout);
  for (uint32_t k = 0; k < btn_mapping_.size(); ++k) {
    btn_mapping_[k]->set_hidden(k >= *count);
    if (k < outputs.size()) btn_mapping_[k]->set_accessible_name(lab_channel_num_->text() + " to " + outputs[k]);
  }
}

double ViewTrackAudioChannelMap::get_expected_width() const {
  // With two outputs, a toggle width of 32 and a label width of 35, this gives 2 * 37 + 45 = 119.
  return get_channel_count_for_layout() * (btn_mapping_[0]->frame().width + 5) +
         (lab_channel_num_->frame().width + 10);
}

// Toggles 0 and 2 on give 1 + 4 = 5. Hidden toggles count too, so bits beyond the current layout
// can remain in the mask.
uint64_t ViewTrackAudioChannelMap::get_enabled_channel() const {
  uint64_t mask = 0;
  for (uint32_t k = 0; k < btn_mapping_.size(); ++k)
    if (btn_mapping_[k]->get_state_num() == 1) mask |= uint64_t{1} << k;
  return mask;
}

void ViewTrackAudioChannelMap::set_enabled_channel(uint64_t mask) {
  // Bits above 7 have no toggle and are dropped.
  for (uint32_t k = 0; k < btn_mapping_.size(); ++k) btn_mapping_[k]->set_state_num((mask >> k) & 1);
}

void ViewTrackAudioChannelMap::disable_mapping() {
  for (auto* b : btn_mapping_) {
    b->set_state_num(0);
    b->disable();
  }
}

void ViewTrackAudioChannelMap::resize_view() {
  const double h = bounds().height;
  const ui::Rect lab = lab_channel_num_->frame();
  lab_channel_num_->set_frame({0, (h - lab.height) / 2, lab.width, lab.height});
  const uint32_t n = get_channel_count_for_layout();
  for (uint32_t k = 0; k < n && k < btn_mapping_.size(); ++k) {
    const ui::Rect b = btn_mapping_[k]->frame();
    // With the label 35 wide, toggle 0 starts at 45 and toggle 1 at 82. The 5 points after each
    // toggle are part of the expected width, so the last one ends 5 points before the line does.
    btn_mapping_[k]->set_frame(
        {lab.width + 10 + k * (b.width + 5), toolkit::round_half_away((h - b.height) / 2), b.width, b.height});
  }
}

void ViewTrackAudioChannelMap::ViewBtnImage_Clic(long tag_view, std::uint64_t modifiers) {
  if (tag_view < 0 || tag_view > 7) {
    toolkit::log_console(toolkit::format_text("Invalid tag btn map : %lu", static_cast<unsigned long>(tag_view)));
    return;
  }
  const auto t = static_cast<uint32_t>(tag_view);
  // A Command-click may switch off the last output and report a mask of 0; a plain click leaves
  // the clicked output on.
  if (modifiers & ui::kModCommand) {
    toolkit::ViewBtnImage* b = btn_mapping_[t];
    b->set_state_num(b->get_state_num() == 1 ? 0 : 1);
  } else {
    bool changed = false;
    for (uint32_t k = 0; k < btn_mapping_.size(); ++k) {
      toolkit::ViewBtnImage* b = btn_mapping_[k];
      if (k == t && b->get_state_num() == 0) {
        b->set_state_num(1);
        changed = true;
      } else if (k != t && b->get_state_num() == 1) {
        b->set_state_num(0);
        changed = true;
      }
    }
    // A plain click on the one toggle that is already on alters nothing and is not reported. With
    // mask 5, a plain click on toggle 2 gives mask 4.
    if (!changed) return;
  }
  const uint64_t mask = get_enabled_channel();
  if (auto* d = delegate_view_.get()) d->ViewAudioChannelMap_Channel(channel_num_, mask);
}

}  // namespace pelmo::app
