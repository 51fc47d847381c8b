// ViewBtnImage: the button with a picture face, one picture of the bundle per state.
// One class serves as a plain icon button (one state), a toggle (two states, with or
// without a cross-fade of the pictures) and a button of any number of states, which
// either advances by itself on each click (mode 0) or is set by its owner (mode 2). In
// mode 1 a held press repeats its report: at once, 0.3 s later, then every
// set_auto_repeat_time() seconds (0.1 by default) until the release. Reports go to the
// delegate at once or to the target-action on a later turn; the tooltip notification is
// posted while the pointer is over the button. A disabled button (alpha 0.5) ignores
// presses, releases and right clicks; its owner can still set its state.
//
//   auto btn = ViewBtnImage::init_two_state_btn({0, 0, 25, 25}, "TRIANGLE_CLOSE.png",
//                                               "TRIANGLE_OPEN.png", true);
//   btn->set_delegate_view(this);
//   parent->add_subview(btn.release());
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/layer.h"
#include "platform/ui/timer.h"
#include "toolkit/control/control.h"

namespace pelmo::toolkit {

class ViewBtnImageDelegate : public virtual DelegateProtocol {
 public:
  // A click (on the press), with the device-independent modifier flags.
  virtual void ViewBtnImage_Clic(long tag_view, std::uint64_t modifiers) = 0;
  // A right click (released). Optional.
  virtual void ViewBtnImage_RightClic(long /*tag_view*/, const ui::MouseEvent& /*event*/) {}
};

class ViewBtnImage : public Control {
 public:
  // Picture names per state; an empty entry is a state without picture (the picture of
  // the previous state stays).
  using ImageNames = std::vector<std::optional<std::string>>;

  enum Mode : unsigned {
    kModeClick = 0,       // a click advances a button of two or more states, then reports
    kModeRepeat = 1,      // press and hold repeats the report
    kModeOwnerState = 2,  // a click reports; only the owner changes the state
  };

  // One state; no name: no picture.
  static std::unique_ptr<ViewBtnImage> init_one_state_btn(ui::Rect frame,
                                                         std::optional<std::string> image_name);
  // Two states; `with_animation` cross-fades the pictures when the state changes.
  static std::unique_ptr<ViewBtnImage> init_two_state_btn(ui::Rect frame,
                                                         std::optional<std::string> image_name,
                                                         std::optional<std::string> sec_image,
                                                         bool with_animation);
  // As many states as names; no list logs "Nil array multistate" and makes no button.
  static std::unique_ptr<ViewBtnImage> init_btn(ui::Rect frame,
                                               std::optional<ImageNames> image_arr_name);

  void set_delegate_view(ViewBtnImageDelegate* delegate) { delegate_view_ = delegate; }
  ViewBtnImageDelegate* delegate_view() const { return delegate_view_.get(); }

  // ---- state
  unsigned long get_state_num() const { return state_num_; }
  unsigned long get_state_count() const { return nb_state_; }
  // An index below the state count clears the several-values mark, becomes the state
  // and shows its picture; another index is ignored.
  void set_state_num(unsigned long state);
  void increment_state_num();
  bool is_multiple_val() const { return is_multiple_val_; }
  void set_is_multiple_val() { is_multiple_val_ = true; }

  unsigned mode() const { return mode_; }
  void set_mode(unsigned mode) { mode_ = mode; }
  // Seconds between two repeats after the first, for the next press.
  void set_auto_repeat_time(double seconds) { timer_time_interval_ = seconds; }
  void set_have_animation(bool on) { have_animation_ = on; }
  bool have_animation() const { return have_animation_; }

  const ImageNames& arr_name_image() const { return arr_name_image_; }
  // The picture name of a state, or nothing.
  std::optional<std::string> get_image_for_state(unsigned long state) const;
  // The name of the picture shown (empty when none has been shown).
  const std::string& shown_image_name() const { return shown_image_name_; }
  ui::Layer& layer_image() { return *layer_image_; }

  // Reports a click: ends any edit in the window, then tells the delegate (with the
  // event's flags, or without an event the current modifier flags), or sends the action.
  void perform_selector_action(const ui::MouseEvent* event);

 public:
  // A held button that repeats (a spin box's arrows) is no keyboard stop.
  bool can_press_from_keyboard() const override { return mode_ != kModeRepeat; }
  bool is_push_button() const override { return true; }
  // Space with Shift, Option or Command reports them as a click with them does.
  bool takes_modifiers_with_space() const override { return true; }
  void press_from_keyboard() override;

  // ---- accessibility: a push button named by its platform tooltip's first clause (or
  // the name given it); a button of two states that the keyboard can press is a toggle, on
  // in its second state unless the owner names another.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::PushButton; }
  std::string accessible_name() const override;
  std::optional<bool> accessible_checked() const override;
  void set_accessible_on_state(unsigned long state) { accessible_on_state_ = state; }
  // Names by state, for a button whose name says what a press does now (Play, then Pause):
  // they come before the tooltip's.
  void set_accessible_state_names(std::vector<std::string> names) { accessible_state_names_ = std::move(names); }

 protected:
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;
  bool right_mouse_up(const ui::MouseEvent& event) override;
  void enabled_state_changed(bool enabled) override;

 private:
  ViewBtnImage(ui::Rect frame, ImageNames names);
  void refresh_content_image();
  void start_timer_auto_repeat();
  void act_first_fire_timer();
  void invalidation_timer_auto_repeat();

  WeakDelegate<ViewBtnImageDelegate> delegate_view_;
  bool have_animation_ = true;
  bool is_multiple_val_ = false;
  unsigned mode_ = kModeClick;
  unsigned long state_num_ = 0;
  unsigned long nb_state_ = 1;
  ImageNames arr_name_image_;
  std::shared_ptr<ui::Layer> layer_image_;
  std::string shown_image_name_;
  ui::Timer timer_repeat_;
  double timer_time_interval_ = 0.1;
  unsigned long accessible_on_state_ = 1;
  std::vector<std::string> accessible_state_names_;
};

}  // namespace pelmo::toolkit
