// The playback position and the duration side by side ("elapsed / total") in one of the
// four time display modes. Command-click on either half steps to the next mode, a right
// click offers them in a menu; a plain click on the elapsed half lets the user type a
// time, or an offset with "+" or "-". The widget seeks nothing itself: it reports the
// typed frame or offset to its delegate.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/menus.h"
#include "toolkit/control/control.h"
#include "toolkit/controls/time_text.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_entry.h"

namespace pelmo::toolkit {

class ViewEditableTimeSpendTotalDelegate : public virtual DelegateProtocol {
 public:
  virtual void ViewEditableTimeSpendTotal_NewTimeValue(std::uint32_t frame) = 0;
  virtual void ViewEditableTimeSpendTotal_NewTimeValueByOffset(std::int64_t offset) = 0;
  // Optional.
  virtual void ViewEditableTimeSpendTotalDelegate_ChangeTimeMode(std::uint32_t) {}
};

class ViewEditableTimeSpendTotal : public Control,
                                   public ViewLabelDelegate,
                                   public ViewTextEntryDelegate {
 public:
  explicit ViewEditableTimeSpendTotal(ui::Rect frame);

  void set_delegate_view(ViewEditableTimeSpendTotalDelegate* d) { delegateView = d; }
  void set_fps(TimeRate rate);
  // The movie's start timecode in frames, and whether it is drop-frame; shown at the
  // next refresh.
  void set_tc_info(std::uint32_t start_tc, bool drop_frame);
  void set_total_time(std::uint32_t frames);
  void set_spend_time(std::uint32_t frame);
  void set_time_mode(std::uint32_t mode);  // above 3 shows as 0
  void setTime_mode(std::uint32_t mode) { time_mode = mode; }  // no refresh
  void refresh_time_display();
  void increment_time_mode();
  void resize_view() override;

  void ViewLabel_Clic(long tag, std::uint64_t modifiers) override;
  void ViewLabel_RightClic(long tag, const ui::MouseEvent& event) override;
  void act_context_menu_time_mode(std::int64_t tag);
  void ViewTextEntry_Clic(long tag, std::uint64_t modifiers) override;
  void ViewTextEntry_EndEdit(long tag) override;

  // The context menu "Time mode": the four modes, the current one checked.
  ui::MenuDesc time_mode_menu();

  // The keyboard, once Tab brought the focus here: Space or Return opens the typing of a
  // time with the time shown selected, and a digit, "+", "-" or separator opens it with
  // that character; Return applies it and Escape drops it, the focus staying here. Up and
  // Down step through the display modes.
  bool can_press_from_keyboard() const override { return true; }
  void press_from_keyboard() override;

  // Applies a typed time or offset as Return after typing it does.
  void apply_typed_time(const std::string& text);

  // ---- accessibility: an editable text "Time elapsed" whose text is the time shown with the
  // total; a text given is applied as a typed one.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::EditableText; }
  std::string accessible_text() const override;
  bool set_accessible_text(const std::string& text) override;

  WeakDelegate<ViewEditableTimeSpendTotalDelegate> delegateView;
  bool is_time_set = false;
  std::uint32_t time_mode = kTimeModeFrom0;
  float fps_time = 25.0f;
  TimeRate fps_rat_time{25, 1};
  std::uint32_t prev_total_time_frames = 0;
  std::uint32_t prev_spend_time_frames = 0;
  std::uint32_t start_tc = 0;
  bool is_drop_frame_tc = false;

  ViewLabel* ui_time_spend = nullptr;
  ViewLabel* ui_time_total = nullptr;
  ViewTextEntry* ui_edit_time_spend = nullptr;

 protected:
  // Escape while a time is typed drops it: the time shown stays, nothing is applied.
  bool key_down(const ui::KeyEvent& event) override;

 private:
  void begin_entry_edit(const std::string& text);
  void end_entry_edit();
  // An edit the keyboard opened gives the focus back to the display when it ends.
  void keep_keyboard_focus_after_edit();
  bool entry_cancelled_ = false;
  bool keyboard_edit_ = false;
};

}  // namespace pelmo::toolkit
