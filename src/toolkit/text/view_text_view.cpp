/*
 * A rich-text view that starts read-only and can switch to editing through its owner or through a
 * click. Leaving or setting the state also drops the window's first responder, whereas a click
 * claims it.
 */
#include "toolkit/text/view_text_view.h"

#include <optional>

#include "platform/ui/font.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {

ViewTextView::ViewTextView(ui::Rect frame) : ui::RichTextLog(frame) {
  // The typing font; a missing bundle font is logged and the default one stays.
  if (std::optional<ui::Font> font = ui::Font::named_logged("Roboto-Regular", 15)) set_typing_font(*font);
  set_editable(false);
}

void ViewTextView::enable_text_edition() { set_editable(true); }

void ViewTextView::disable_text_edition() {
  set_selectable(false);
  clear_window_first_responder();
}

// Focus is cleared even when editable is true, unlike in enable_text_edition().
void ViewTextView::set_editable_state(bool editable) {
  set_editable(editable);
  clear_window_first_responder();
}

void ViewTextView::clear_window_first_responder() {
  if (ui::Window* w = host_window()) w->clear_first_responder();
}

double ViewTextView::get_need_height_for_width(double width) const {
  if (!has_text()) return 0;
  return height_for_width(width) + 1;
}

bool ViewTextView::mouse_up(const ui::MouseEvent&) {
  // Once the view is editable this test fails, so later clicks return false.
  if (isEnabled && is_edit_on_clic && !is_editable()) {
    enable_text_edition();
    if (ui::Window* w = host_window()) w->make_first_responder(this);
    return true;
  }
  return false;
}

}  // namespace pelmo::toolkit
