/*
 * Routes the driver's picks and closing to the handlers of the current owner. open_for() swaps
 * owner and handlers before the driver shows the panel; after user_closed() or detach() a pick
 * changes only the stored colour.
 */
#include "platform/ui/color_panel.h"

namespace pelmo::ui {

ColorPanel& ColorPanel::shared() {
  static ColorPanel panel;
  return panel;
}

void ColorPanel::open_for(const void* owner, Color color, bool shows_alpha,
                          std::function<void(Color)> changed, std::function<void(Color)> ended) {
  owner_ = owner;
  changed_ = std::move(changed);
  ended_ = std::move(ended);
  state_ = {color, shows_alpha};
  open_ = true;
  dialog_driver().show_color_panel(state_);
}

void ColorPanel::detach(const void* owner) {
  if (!is_attached_to(owner)) return;
  owner_ = nullptr;
  changed_ = nullptr;
  ended_ = nullptr;
}

void ColorPanel::close() {
  if (!open_) return;
  dialog_driver().hide_color_panel();
  // Does nothing if the driver already reported the closing from within the hide call: open_ is
  // false by then.
  user_closed();
}

void ColorPanel::user_picked(Color color) {
  state_.color = color;
  if (changed_) {
    auto changed = changed_;  // the handler may reattach the panel
    changed(color);
  }
}

void ColorPanel::user_closed() {
  if (!open_) return;
  open_ = false;
  // Taken out before the members are cleared and called last, so an end handler may call
  // open_for() without its new attachment being wiped.
  auto ended = std::move(ended_);
  owner_ = nullptr;
  changed_ = nullptr;
  ended_ = nullptr;
  if (ended) ended(state_.color);
}

}  // namespace pelmo::ui
