// A sheet dialog showing one text and one to three buttons: the first ends the sheet
// with OK (1), the second with Cancel (0), the third with Abort (-1001). DialogSimpleMsg
// is its one-button form, a centred message with an "Ok" button.
#pragma once

#include <string>
#include <vector>

#include "toolkit/dialogs/base_dialog2.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {

class DialogAsk : public BaseDialog2 {
 public:
  // 500 x 125, taller when the text, wrapped to the label's width, needs more lines.
  // Texts beyond the third are ignored; no text at all logs "ERR No buttons for dialog"
  // and builds neither label nor buttons.
  DialogAsk(const std::string& text, const std::vector<std::string>& buttons);

  ViewLabel* ui_text_question = nullptr;

  void resize_window() override;
  void set_height(std::uint64_t value) override;
  void resize_view();  // deprecated: logs and lays out
  void set_height_text(std::uint64_t h);
  // A right-hand button's new width; an index beyond the group does nothing.
  void set_width_btn(std::uint64_t w, std::uint64_t index);
};

class DialogSimpleMsg : public DialogAsk {
 public:
  explicit DialogSimpleMsg(const std::string& text);
};

}  // namespace pelmo::toolkit
