// The rich-text view of the log: white text on a transparent background, read-only or
// editable, optionally turning editable on a click.
#pragma once

#include "platform/ui/rich_text_log.h"

namespace pelmo::toolkit {

class ViewTextView : public ui::RichTextLog {
 public:
  explicit ViewTextView(ui::Rect frame);

  bool isEnabled = true;
  bool is_edit_on_clic = false;

  void set_edit_on_clic(bool on) { is_edit_on_clic = on; }
  void enable_text_edition();   // editable and selectable
  void disable_text_edition();  // neither; the window's first responder is cleared
  void set_editable_state(bool editable);

  // 0 for an empty text; otherwise the height of the text laid out in `width`, plus 1.
  double get_need_height_for_width(double width) const;

 protected:
  bool mouse_up(const ui::MouseEvent& event) override;

 private:
  void clear_window_first_responder();
};

}  // namespace pelmo::toolkit
