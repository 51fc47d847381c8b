// A mute ("M") or solo ("S") toggle of the meters panel: a click flips it and reports the
// channel to its delegate. Orange when a checked mute, violet when a checked solo; at
// alpha 0.3 and inert while disabled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view.h"
#include "toolkit/control/weak_delegate.h"

namespace pelmo::toolkit {
class ViewLabel;
}

namespace pelmo::app {

class ViewMuteSoloDelegate : public virtual toolkit::DelegateProtocol {
 public:
  virtual void viewBtnMuteChanged(uint32_t channel) = 0;
  virtual void viewBtnSoloChanged(uint32_t channel) = 0;
};

class ViewBtnMuteSolo : public ui::View {
 public:
  enum Mode : uint64_t { kModeMute = 0, kModeSolo = 1 };
  // `label_frame` is the label's frame; the owner places the button.
  static ViewBtnMuteSolo* init_mute_with_frame(ui::Rect label_frame, uint32_t channel);
  static ViewBtnMuteSolo* init_solo_with_frame(ui::Rect label_frame, uint32_t channel);

  void set_delegate_view(ViewMuteSoloDelegate* d) { delegate_view_ = d; }
  void set_enable_state(bool enabled);
  void set_checked_state(bool checked) { is_checked_ = checked; }
  bool is_checked() const { return is_checked_; }
  bool is_enabled() const { return is_enabled_; }
  bool is_enabled_and_checked() const { return is_enabled_ && is_checked_; }
  uint32_t channel_num() const { return channel_num_; }
  uint64_t mode() const { return mode_; }
  void refresh_background();
  // Flips the toggle and reports it, as a click does (nothing while disabled).
  void toggle();

  // ---- accessibility: a toggle named "Mute channel 1" or "Solo channel 1", pressed as a click.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::PushButton; }
  std::string accessible_name() const override;
  std::optional<bool> accessible_checked() const override { return is_checked_; }
  bool accessible_enabled() const override { return is_enabled_; }
  std::vector<ui::AccessibleAction> accessible_actions() const override { return {ui::AccessibleAction::Press}; }
  bool perform_accessible_action(ui::AccessibleAction action) override;

 protected:
  bool mouse_down(const ui::MouseEvent& e) override;

 private:
  ViewBtnMuteSolo(uint64_t mode, ui::Rect label_frame, uint32_t channel);

  bool is_checked_ = false;
  bool is_enabled_ = true;
  uint32_t channel_num_ = 0;
  toolkit::WeakDelegate<ViewMuteSoloDelegate> delegate_view_;
  uint64_t mode_ = kModeMute;
  toolkit::ViewLabel* lab_name_ = nullptr;
};

}  // namespace pelmo::app
