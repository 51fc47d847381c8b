#include "toolkit/control/control.h"

#include "platform/ui/notification_center.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {

void ControlCore::set_tooltip(std::string text) {
  tooltip_ = std::move(text);
  view_.set_tracks_enter_exit(!tooltip_.empty());
}

void ControlCore::pointer_entered() const {
  if (tooltip_.empty()) return;
  ui::NotificationCenter::default_center().post(tooltip_name_, tooltip_);
}

void ControlCore::pointer_exited() const {
  if (tooltip_.empty()) return;
  // Leaving always posts the plain name, whatever name entering used.
  ui::NotificationCenter::default_center().post(kSetTooltipNotif);
}

void ControlCore::end_text_editing() const {
  // A control pressed from the keyboard keeps the focus Tab gave it.
  ui::Window* w = view_.host_window();
  if (w && w->keyboard_focus_view() != &view_) w->make_first_responder(nullptr);
}

void ControlCore::show_enabled_state(bool enabled) const {
  if (!disabled_alpha) return;
  view_.set_alpha(enabled ? 1.0 : *disabled_alpha);
}

}  // namespace pelmo::toolkit
