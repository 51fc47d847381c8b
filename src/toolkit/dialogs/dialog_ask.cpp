#include "toolkit/dialogs/dialog_ask.h"

#include <cmath>

#include "platform/base/log.h"

namespace pelmo::toolkit {

DialogAsk::DialogAsk(const std::string& text, const std::vector<std::string>& buttons)
    : BaseDialog2(500, 125) {
  if (buttons.empty()) {
    log_line("ERR No buttons for dialog");
    return;
  }
  const ui::Rect b = content_view()->bounds();
  ui_text_question = new ViewLabel({10, b.height - 70, b.width - 20, 50}, text, 1);
  content_view()->add_subview(ui_text_question);
  create_ok_btn_with_name(buttons[0]);
  if (buttons.size() >= 2) create_cancel_btn_with_name(buttons[1]);
  if (buttons.size() >= 3) create_abort_btn_with_name(buttons[2]);
  resize_window();
  // The whole text shows: wrapped to the label's width (a long path broken where it must
  // be), the dialog taller when the lines need it.
  ui_text_question->set_wraps(true);
  const ui::Rect label = ui_text_question->frame();
  const double missing = std::ceil(ui_text_question->text_height_for_width(label.width) - label.height);
  if (missing > 0) {
    const ui::Size content = content_size();
    set_content_size({content.width, content.height + missing});
    resize_window();
  }
}

void DialogAsk::resize_window() {
  BaseDialog2::resize_window();
  if (!ui_text_question) return;
  // The content's width: the frame's width on a platform whose windows have no side
  // borders, and the right measure where they have.
  const double w = content_view()->frame().width;
  ui_text_question->set_frame({10, 10, w - 20, get_height_without_btns() - 10});
}

void DialogAsk::set_height(std::uint64_t value) {
  BaseDialog2::set_height(value);
  resize_window();
}

void DialogAsk::resize_view() {
  log_line("Deprecated : DialogAsk::resize_view");
  resize_window();
}

void DialogAsk::set_height_text(std::uint64_t h) {
  if (!ui_text_question) return;
  const ui::Rect f = ui_text_question->frame();
  ui_text_question->set_frame({f.x, f.y, f.width, double(h)});
}

void DialogAsk::set_width_btn(std::uint64_t w, std::uint64_t index) {
  if (index >= arr_btn_dialog.size()) return;
  ViewBtnText* button = arr_btn_dialog[index];
  const ui::Rect f = button->frame();
  button->set_frame({f.x, f.y, double(w), f.height});
  button->resize_view();
}

DialogSimpleMsg::DialogSimpleMsg(const std::string& text) : DialogAsk(text, {"Ok"}) {
  if (ui_text_question) ui_text_question->set_alignment_to_center();
}

}  // namespace pelmo::toolkit
