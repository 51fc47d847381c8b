// One line of the routing grid: for one source channel, a toggle per output channel of the
// layout. A plain click routes the channel to that output alone, a Command-click adds or
// removes one output; each change reports the new mask of routed outputs.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ui/view.h"
#include "processing/audio/audio_monitor.h"
#include "toolkit/buttons/view_btn_image.h"

namespace pelmo::toolkit {
class ViewLabel;
}

namespace pelmo::app {

class ViewAudioChannelMapDelegate : public virtual toolkit::DelegateProtocol {
 public:
  virtual void ViewAudioChannelMap_Channel(uint32_t channel, uint64_t mapping_change) = 0;
};

class ViewTrackAudioChannelMap : public ui::View, public toolkit::ViewBtnImageDelegate {
 public:
  ViewTrackAudioChannelMap(ui::Rect frame, uint32_t channel_num);

  // Output channels of the shown layout; 0 (with a line on the standard output) above 7.1.
  uint32_t get_channel_count_for_layout() const;
  void set_layout(AudioLayout layout);
  // 37 points per output channel plus 45 for the label.
  double get_expected_width() const;
  uint64_t get_enabled_channel() const;
  void set_enabled_channel(uint64_t mask);
  // For sources that are not PCM: every toggle off and disabled.
  void disable_mapping();
  void resize_view();

  void set_delegate_view(ViewAudioChannelMapDelegate* d) { delegate_view_ = d; }
  AudioLayout layout_display() const { return layout_display_; }
  uint32_t channel_num() const { return channel_num_; }
  toolkit::ViewLabel* ui_lab_channel_num() const { return lab_channel_num_; }
  const std::array<toolkit::ViewBtnImage*, 8>& arr_btn_mapping() const { return btn_mapping_; }

  // ViewBtnImageDelegate
  void ViewBtnImage_Clic(long tag_view, std::uint64_t modifiers) override;

 private:
  AudioLayout layout_display_ = AUDIO_LAYOUT_STEREO;
  uint32_t channel_num_ = 0;
  toolkit::WeakDelegate<ViewAudioChannelMapDelegate> delegate_view_;
  toolkit::ViewLabel* lab_channel_num_ = nullptr;
  std::array<toolkit::ViewBtnImage*, 8> btn_mapping_{};
};

}  // namespace pelmo::app
