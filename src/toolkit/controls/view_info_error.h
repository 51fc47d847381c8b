// The banner in which the main window shows messages: a title, a text, and a warning or
// error picture, over a translucent black ground. Information goes away by itself after
// 5 seconds; warnings and errors stay until clicked or hidden by the owner.
#pragma once

#include <string>

#include "platform/ui/timer.h"
#include "platform/ui/view.h"
#include "toolkit/images/view_simple_image.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {

class ViewInfoError : public ui::View {
 public:
  explicit ViewInfoError(ui::Rect frame);

  void set_title(const std::string& title, const std::string& content);  // not shown yet
  void display_info();     // no picture; hides after 5 s
  void display_warning();  // warning picture; stays
  void display_error();    // error picture; stays
  void hide_view();        // at once, without a fade
  void invalide_timer();
  void start_timer_hide();
  void target_timer_hide();  // fades out

  bool isShow = false;
  ViewLabel* ui_labTitle = nullptr;
  ViewLabel* ui_labContent = nullptr;
  View_SimpleImage* ui_image_error = nullptr;    // "STATE_ENDED_ERROR.png"
  View_SimpleImage* ui_image_warning = nullptr;  // "STATE_ENDED_WARNING.png"
  ui::Timer timerHide;  // active while a hide is pending

  // ---- accessibility: an alert named by its title, its text the message; each message
  // shown is announced. Faded out, it reads as not showing.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::Alert; }
  std::string accessible_name() const override;
  std::string accessible_description() const override { return accessible_text(); }
  std::string accessible_text() const override;

 protected:
  bool mouse_down(const ui::MouseEvent& event) override;

 private:
  void fade_in_if_hidden();
  void show_message();
};

}  // namespace pelmo::toolkit
