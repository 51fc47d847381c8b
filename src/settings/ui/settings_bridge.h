// The window system as the preferences see it: the present screens and the state of a
// live window, in screen coordinates (origin at the primary screen's bottom-left, y up).
#pragma once

#include <vector>

#include "platform/ui/window.h"
#include "settings/panel_settings.h"

namespace pelmo::ui {

class UiScreenList : public ScreenList {
 public:
  std::vector<PanelRect> screen_frames() const override;
};

// A window's frame and state; a window that is gone answers zeros and false.
class UiSettingsWindow : public SettingsWindow {
 public:
  explicit UiSettingsWindow(Window* window) : window_(window) {}
  PanelRect frame() const override;
  bool is_full_screen() const override;
  bool is_visible() const override;

 private:
  WeakRef<Window> window_;
};

// The frame of a record applied to a window.
void window_set_frame(Window& window, const PanelRect& frame);

}  // namespace pelmo::ui
