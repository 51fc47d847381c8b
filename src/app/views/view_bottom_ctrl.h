// ViewBottomCtrl: the transport bar at the bottom of the player window. It holds the
// transport buttons, the loop and full-screen toggles, the in/out, snapshot and
// information buttons, the editable time display and the volume controls; lays them out
// around the centre of the bar and hides the less important ones as the bar narrows;
// turns each click (with its modifiers) into one call of its delegate; and shows the
// play, reverse, loop and full-screen states the controller sets. It decides nothing
// about playback.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/view.h"
#include "settings/global_settings.h"
#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/control/weak_delegate.h"
#include "toolkit/controls/view_editable_time_spend_total.h"
#include "toolkit/controls/view_volume_controls.h"

namespace pelmo::app {

class ViewControlsDelegate : public virtual toolkit::DelegateProtocol {
 public:
  virtual void viewControlsClicStart() = 0;
  virtual void viewControlsClicGoToIn() = 0;
  virtual void viewControlsClicPrevFrame() = 0;
  virtual void viewControlsClicPrev10Frames() = 0;
  virtual void viewControlsClicPrevSecond() = 0;
  virtual void viewControlsClicPlayReverse() = 0;
  virtual void viewControlsClicPlay() = 0;
  virtual void viewControlsClicNextFrame() = 0;
  virtual void viewControlsClicNext10Frames() = 0;
  virtual void viewControlsClicNextSecond() = 0;
  virtual void viewControlsClicEnd() = 0;
  virtual void viewControlsClicGoToOut() = 0;
  // 1 when loop play is now on, else 0.
  virtual void viewControlsClicPlayMode(std::uint32_t loop) = 0;
  virtual void viewControlsClicFullScreen() = 0;
  virtual void viewControlsClicInformation() = 0;
  virtual void viewControlsClicSnapshot() = 0;
  virtual void viewControlsRightClicSnapshot(const ui::MouseEvent& event) = 0;
  virtual void viewControlsClicSetIn() = 0;
  virtual void viewControlsClicSetOut() = 0;
  virtual void viewControlsClicResetIn() = 0;
  virtual void viewControlsClicResetOut() = 0;
  virtual void viewControlsSetNewTimeFrame(std::uint32_t frame) = 0;
  virtual void viewControlsSetNewTimeFrameOffset(std::int64_t offset) = 0;
  // The time display changed its mode; the new mode is already in the preferences.
  virtual void viewControlsTimemodeChanged() = 0;
};

class ViewBottomCtrl : public ui::View,
                       public toolkit::ViewBtnImageDelegate,
                       public toolkit::ViewEditableTimeSpendTotalDelegate {
 public:
  // The buttons' tags.
  enum Tag : long {
    kTagSnapshot = 1,
    kTagSetIn = 2,
    kTagSetOut = 3,
    kTagStart = 4,
    kTagPrevFrame = 5,
    kTagPlay = 6,
    kTagPlayReverse = 7,
    kTagNextFrame = 8,
    kTagEnd = 9,
    kTagPlayMode = 10,
    kTagFullScreen = 11,
    kTagInfos = 12,
  };

  ViewBottomCtrl(ui::Rect frame, std::shared_ptr<GlobalSettings> global_settings);

  void set_delegate_view(ViewControlsDelegate* delegate) { delegateView = delegate; }
  ViewControlsDelegate* delegate_view() const { return delegateView.get(); }
  const std::shared_ptr<GlobalSettings>& global_settings() const { return global_settings_; }

  // Lays the controls out for the bar's bounds, hides those that do not fit, then lets
  // the time display lay itself out.
  void resize_view();
  // 0 paused, above 0 forward play, below 0 reverse play.
  void update_ui_with_play_coeff(std::int32_t coeff_play);
  void set_is_loop(bool loop);
  bool is_play_loop() const;
  // 1 in full screen, 0 otherwise.
  void set_state_full_screen_mode(std::uint64_t state);

  // ViewBtnImageDelegate
  void ViewBtnImage_Clic(long tag_view, std::uint64_t modifiers) override;
  void ViewBtnImage_RightClic(long tag_view, const ui::MouseEvent& event) override;
  // ViewEditableTimeSpendTotalDelegate
  void ViewEditableTimeSpendTotal_NewTimeValue(std::uint32_t frame) override;
  void ViewEditableTimeSpendTotal_NewTimeValueByOffset(std::int64_t offset) override;
  void ViewEditableTimeSpendTotalDelegate_ChangeTimeMode(std::uint32_t mode) override;

  // The children, owned by the bar.
  toolkit::ViewVolumeControls* ui_btn_volume = nullptr;
  toolkit::ViewBtnImage* ui_btn_set_in_point = nullptr;
  toolkit::ViewBtnImage* ui_btn_set_out_point = nullptr;
  toolkit::ViewEditableTimeSpendTotal* ui_time_spend_total = nullptr;
  toolkit::ViewBtnImage* ui_btn_start = nullptr;
  toolkit::ViewBtnImage* ui_btn_prev_frame = nullptr;
  toolkit::ViewBtnImage* ui_btn_play_reverse = nullptr;
  toolkit::ViewBtnImage* ui_btn_play = nullptr;
  toolkit::ViewBtnImage* ui_btn_next_frame = nullptr;
  toolkit::ViewBtnImage* ui_btn_end = nullptr;
  toolkit::ViewBtnImage* ui_btn_infos = nullptr;
  toolkit::ViewBtnImage* ui_btn_snapshot = nullptr;
  toolkit::ViewBtnImage* ui_btn_play_mode = nullptr;
  toolkit::ViewBtnImage* ui_btn_full_screen = nullptr;

 private:
  toolkit::ViewBtnImage* add_button(std::unique_ptr<toolkit::ViewBtnImage> button, long tag,
                                    const char* tooltip);
  void hide_by_width(double width);

  toolkit::WeakDelegate<ViewControlsDelegate> delegateView;
  std::shared_ptr<GlobalSettings> global_settings_;
};

}  // namespace pelmo::app
