// The shared colour panel: one panel for the whole program, attached to the swatch
// that opened it last. Picks reach only that swatch, continuously; closing the panel
// sends that swatch its end report and detaches it. The panel itself is shown by the
// dialog driver, which reports picks and closing here.
#pragma once

#include <functional>

#include "platform/ui/geometry.h"
#include "platform/ui/system_dialogs.h"

namespace pelmo::ui {

class ColorPanel {
 public:
  static ColorPanel& shared();

  // Attaches the panel to `owner` (the previous owner stops receiving, without any
  // report), shows `color` with or without the alpha control, and brings it to the front.
  void open_for(const void* owner, Color color, bool shows_alpha,
                std::function<void(Color)> changed, std::function<void(Color)> ended);
  // Detaches `owner` when it is attached (a swatch going away).
  void detach(const void* owner);
  bool is_attached_to(const void* owner) const { return owner && owner == owner_; }
  ColorPanelState state() const { return state_; }
  bool is_open() const { return open_; }
  // Closes the panel as the user does.
  void close();

  // From the driver.
  void user_picked(Color color);
  void user_closed();

 private:
  const void* owner_ = nullptr;
  ColorPanelState state_;
  bool open_ = false;
  std::function<void(Color)> changed_;
  std::function<void(Color)> ended_;
};

}  // namespace pelmo::ui
