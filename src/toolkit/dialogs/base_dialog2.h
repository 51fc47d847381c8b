// The base of every dialog shown as a sheet: a titled window (no close, minimise or
// resize button) whose flipped content holds two groups of text buttons along the
// bottom edge. OK, Cancel and Abort buttons end the sheet with 1, 0 and -1001.
// Subclasses add their controls to the content view, override resize_window() (calling
// this one for the buttons), act_btn_bottom_left_btn() for their tagged buttons, and
// close_dialog_ok() to save their state or stop their task before calling this one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "toolkit/buttons/view_btn_text.h"

namespace pelmo::toolkit {

class BaseDialog2 : public ui::Window, public ViewBtnTextDelegate {
 public:
  BaseDialog2(std::uint64_t width, std::uint64_t height);
  ~BaseDialog2() override;

  std::int64_t dialogTag = 0;  // free for the owner
  std::uint64_t height = 0;    // content size given at creation
  std::uint64_t width = 0;
  // Right-hand group: the first created stands rightmost. Left-hand group: the first
  // created stands leftmost. Every button is also a subview of the content view.
  std::vector<ViewBtnText*> arr_btn_dialog;
  std::vector<ViewBtnText*> arr_btn_dialog_bottom_left;

  // A 100 x 25 rollover button in the content view, in neither group.
  ViewBtnText* create_btn_with_name(const std::string& name);
  // A button appended to the right-hand group.
  ViewBtnText* create_default_btn_with_name(const std::string& name);
  ViewBtnText* create_ok_btn_with_name(const std::string& name);
  ViewBtnText* create_cancel_btn_with_name(const std::string& name);
  ViewBtnText* create_abort_btn_with_name(const std::string& name);
  // Tagged buttons reported to act_btn_bottom_left_btn().
  ViewBtnText* create_bottom_right_btn_with_name(const std::string& name, std::uint64_t tag);
  ViewBtnText* create_bottom_left_btn_with_name(const std::string& name, std::uint64_t tag);

  void ViewBtnText_Clic(long tag, std::uint64_t modifiers) override;
  virtual void act_btn_bottom_left_btn(std::uint64_t tag);

  virtual void close_dialog_ok();
  virtual void close_dialog_cancel();
  virtual void close_dialog_abort();

  // Lays the buttons out along the bottom edge (nothing else moves).
  virtual void resize_window();
  // The content height, less 35 when the dialog has buttons.
  double get_height_without_btns() const;
  // The window frame's height, origin and width kept.
  virtual void set_height(std::uint64_t value);
  // Gives a button of the right- or left-hand group a new width (it lays out its text);
  // the caller lays the dialog out again.
  void set_width_right_btn(std::uint64_t index, std::uint64_t w);
  void set_width_left_btn(std::uint64_t index, std::uint64_t w);

  void set_dialog_bg_color(ui::Color color);
  // The platform tooltip of each view.
  static void set_tooltip(const std::string& text, const std::vector<ui::View*>& views);

 private:
  bool has_cancel_button_ = false;
};

}  // namespace pelmo::toolkit
