/*
 * The view's constructor and the dialog windows share one styling function, so a change to the
 * look there reaches them all.
 */
#include "toolkit/dialogs/view_base_content_dialog.h"

#include "platform/ui/layer.h"
#include "toolkit/control/palette.h"

namespace pelmo::toolkit {

ViewBaseContentDialog::ViewBaseContentDialog(ui::Rect frame) : ui::View(frame, /*flipped=*/true) {
  style_as_dialog_content(*this);
}

void style_as_dialog_content(ui::View& view) {
  view.set_flipped(true);
  view.layer().set_background_color(palette::kWindowBackground);
}

}  // namespace pelmo::toolkit
