// The content of every sheet dialog and floating panel: a flipped view (y grows down
// from the top-left corner) with the dialog background (6, 11, 14).
#pragma once

#include "platform/ui/view.h"

namespace pelmo::toolkit {

class ViewBaseContentDialog : public ui::View {
 public:
  explicit ViewBaseContentDialog(ui::Rect frame);
};

// Gives a window's own content view the same look: the dialog bases make their window's
// flipped content view a dialog content in place.
void style_as_dialog_content(ui::View& view);

}  // namespace pelmo::toolkit
