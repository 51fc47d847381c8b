// The output volume control of the transport bar: a mute button, a slider from 0 to
// 150 % and a label with the percentage or "Mute". The slider's percentage becomes a
// gain in dB on a cubic curve; the delegate hears that gain, or that the output is muted.
// A slider at 0 mutes, so unmuting with the button brings back the last volume.
// Option-click on the label returns to 100 %.
#pragma once

#include <cstdint>

#include "platform/ui/view.h"
#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/control/weak_delegate.h"
#include "toolkit/controls/view_slider.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {

class ViewVolumeControlsDelegate : public virtual DelegateProtocol {
 public:
  virtual void viewVolumeGainChanged(float gain_db) = 0;
  virtual void viewVolumeMuted() = 0;
};

class ViewVolumeControls : public ui::View, public ViewLabelDelegate {
 public:
  explicit ViewVolumeControls(ui::Rect frame);

  void set_delegate_view(ViewVolumeControlsDelegate* d) { delegateView = d; }
  void set_enable_state(bool enabled);
  void enable() { set_enable_state(true); }
  void disable() { set_enable_state(false); }
  // Stores the volume limited to 0..1.5; nothing is shown or reported.
  void set_percent_volume(float fraction);
  void refresh_btn_lab();
  void act_btn_mute();
  void act_slider_volume();
  void reset_volume();
  void perform_action();

  void ViewLabel_Clic(long tag, std::uint64_t modifiers) override;

  bool is_mute = false;
  bool is_enabled = true;
  float percent_volume = 1.0f;
  WeakDelegate<ViewVolumeControlsDelegate> delegateView;
  ViewBtnImage* ui_btn_mute = nullptr;        // null when its pictures are missing
  ViewSlider* ui_slider_volume = nullptr;     // null when its pictures are missing
  ViewLabel* ui_label_percent_son = nullptr;
};

}  // namespace pelmo::toolkit
