/*
 * Copies frames between the window system's rectangles and the records' own type, field by field
 * and without converting coordinates. The window is held by a weak reference, so each query tests
 * it before use.
 */
#include "settings/ui/settings_bridge.h"

#include "platform/ui/screens.h"

namespace pelmo::ui {

std::vector<PanelRect> UiScreenList::screen_frames() const {
  std::vector<PanelRect> out;
  for (const Rect& r : ui::screen_frames()) out.push_back({r.x, r.y, r.width, r.height});
  return out;
}

PanelRect UiSettingsWindow::frame() const {
  if (!window_) return {};
  const Rect r = window_->frame();
  return {r.x, r.y, r.width, r.height};
}

bool UiSettingsWindow::is_full_screen() const { return window_ && window_->is_full_screen(); }

bool UiSettingsWindow::is_visible() const { return window_ && window_->is_visible(); }

void window_set_frame(Window& window, const PanelRect& frame) {
  window.set_frame({frame.x, frame.y, frame.width, frame.height});
}

}  // namespace pelmo::ui
