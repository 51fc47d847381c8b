// Sheets, panels, messages and pop-up lists from the keyboard: Escape is Cancel (Close
// where there is none), Return the OK button, the window manager's close the same as
// Escape; Tab walks the buttons, checkboxes and combo boxes and Space presses them.
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "toolkit/buttons/view_checkbox.h"
#include "toolkit/dialogs/base_dialog2.h"
#include "toolkit/dialogs/base_non_modal_dialog.h"
#include "toolkit/dialogs/dialog_ask.h"
#include "toolkit/menus/sub_menu_presenter.h"
#include "toolkit/menus/view_combobox2.h"

namespace pelmo::toolkit {
namespace {

using testing::run_until;

void press_key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  testing::send_key(target, QEvent::KeyPress, key, modifiers);
  testing::send_key(target, QEvent::KeyRelease, key, modifiers);
}

// Where the window system delivers a key: the widget with the focus, else the window.
QWidget* key_target(ui::Window& window) {
  QWidget* focus = QApplication::focusWidget();
  return focus && focus->window() == testing::qt_widget(window) ? focus : testing::qt_widget(window);
}

class DialogKeyboard : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

// Each kind of sheet, ended by Escape, Return and the window manager's close.
TEST_F(DialogKeyboard, EscapeReturnAndTheWindowManagersCloseEndEachKindOfSheet) {
  struct Kind {
    const char* name;
    std::function<std::unique_ptr<BaseDialog2>()> make;
    int escape, enter;
  } kinds[] = {
      {"OK and Cancel",
       [] {
         auto d = std::make_unique<BaseDialog2>(500, 300);
         d->create_ok_btn_with_name("Save");
         d->create_cancel_btn_with_name("Cancel");
         d->resize_window();
         return d;
       },
       ui::kResponseCancel, ui::kResponseOk},
      {"message", [] { return std::make_unique<DialogSimpleMsg>("No results to save"); }, ui::kResponseOk,
       ui::kResponseOk},
      {"question of three", [] { return std::make_unique<DialogAsk>("Replace?", std::vector<std::string>{"Yes", "No", "Stop"}); },
       ui::kResponseCancel, ui::kResponseOk},
      {"Close and a tagged button",
       [] {
         auto d = std::make_unique<BaseDialog2>(500, 300);
         d->create_ok_btn_with_name("Close");
         d->create_bottom_right_btn_with_name("Save results", 1);
         d->resize_window();
         return d;
       },
       ui::kResponseOk, ui::kResponseOk},
  };
  ui::Window parent({800, 600});
  parent.order_front();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (const char* how : {"escape", "return", "close"}) {
      SCOPED_TRACE(how);
      std::unique_ptr<BaseDialog2> dialog = kind.make();
      int code = 12345;
      parent.begin_sheet(dialog.get(), [&](int c) { code = c; });
      if (std::string(how) == "close")
        EXPECT_FALSE(dialog->perform_close()) << "the window manager closed the sheet without its code";
      else
        press_key(key_target(*dialog), std::string(how) == "escape" ? Qt::Key_Escape : Qt::Key_Return);
      ASSERT_TRUE(run_until([&] { return code != 12345; })) << "the sheet did not end";
      EXPECT_EQ(code, std::string(how) == "return" ? kind.enter : kind.escape);
      EXPECT_FALSE(dialog->is_visible());
    }
  }
}

struct PanelOwner : BaseNonModalDialogDelegate {
  std::vector<std::string> calls;
  void BaseNonModalDialogDelegate_CloseOk(std::uint64_t) override { calls.push_back("ok"); }
  void BaseNonModalDialogDelegate_CloseCancel(std::uint64_t) override { calls.push_back("cancel"); }
};

// A panel (the preferences): Escape and its window manager's close are Cancel, Return is
// Save; each tells the owner and hides the panel.
TEST_F(DialogKeyboard, APanelsKeysAndCloseTellItsOwner) {
  BaseNonModalDialog panel(400, 300, "Panel");
  panel.create_ok_btn_with_name("Save");
  panel.create_cancel_btn_with_name("Cancel");
  panel.resize_window();
  PanelOwner owner;
  panel.delegateView = &owner;
  const std::pair<const char*, const char*> cases[] = {{"escape", "cancel"}, {"return", "ok"}, {"close", "cancel"}};
  for (const auto& [how, want] : cases) {
    SCOPED_TRACE(how);
    owner.calls.clear();
    panel.make_key_and_order_front();
    if (std::string(how) == "close")
      panel.perform_close();
    else
      press_key(key_target(panel), std::string(how) == "escape" ? Qt::Key_Escape : Qt::Key_Return);
    ASSERT_TRUE(run_until([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls, std::vector<std::string>{want});
    EXPECT_FALSE(panel.is_visible());
  }
}

class CheckboxOwner : public ViewCheckboxDelegateProtocol {
 public:
  int toggles = 0;
  void ViewCheckboxDelegate(long) override { ++toggles; }
};

// Tab reaches the checkbox and the buttons that can be pressed (a disabled one is passed
// by); Space toggles the box and presses a button, which keeps the focus.
TEST_F(DialogKeyboard, TabWalksTheControlsAndSpacePressesThem) {
  ui::Window parent({800, 600});
  parent.order_front();
  BaseDialog2 dialog(500, 300);
  auto* box = new ViewCheckbox({20, 20, 200, 25}, std::string("Use In/Out Range"), 10, 1);
  CheckboxOwner owner;
  box->set_delegate_view(&owner);
  dialog.content_view()->add_subview(box);
  ViewBtnText* ok = dialog.create_ok_btn_with_name("Close");
  ViewBtnText* save = dialog.create_bottom_right_btn_with_name("Save results", 7);
  ViewBtnText* reset = dialog.create_bottom_left_btn_with_name("Reset", 8);
  reset->disable();
  dialog.resize_window();
  int code = 12345;
  parent.begin_sheet(&dialog, [&](int c) { code = c; });

  EXPECT_EQ(dialog.tab_stops(), (std::vector<ui::View*>{box, save, ok}));
  press_key(key_target(dialog), Qt::Key_Tab);
  EXPECT_EQ(dialog.keyboard_focus_view(), box);
  press_key(key_target(dialog), Qt::Key_Space);
  EXPECT_TRUE(box->is_checked());
  EXPECT_EQ(owner.toggles, 1);
  press_key(key_target(dialog), Qt::Key_Tab);
  press_key(key_target(dialog), Qt::Key_Tab);
  EXPECT_EQ(dialog.keyboard_focus_view(), ok);
  press_key(key_target(dialog), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(dialog.keyboard_focus_view(), save);
  press_key(key_target(dialog), Qt::Key_Space);
  testing::run_for(0.05);
  EXPECT_EQ(code, 12345) << "Space on Save results ended the sheet";
  EXPECT_EQ(dialog.keyboard_focus_view(), save) << "the pressed button lost the focus";
  // Return on a focused button presses that button, not the default one; on a checkbox it
  // is the dialog's default button, the box untouched.
  press_key(key_target(dialog), Qt::Key_Return);
  testing::run_for(0.05);
  EXPECT_EQ(code, 12345) << "Return on Save results pressed the default button";
  press_key(key_target(dialog), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(dialog.keyboard_focus_view(), box);
  press_key(key_target(dialog), Qt::Key_Return);
  EXPECT_TRUE(run_until([&] { return code != 12345; }));
  EXPECT_EQ(code, ui::kResponseOk);
  EXPECT_TRUE(box->is_checked());
  EXPECT_EQ(owner.toggles, 1);
}

struct PopupOwner : ViewItemsSubMenuDelegate, ViewCombobox2Delegate {
  SubMenuPresenter presenter;
  ViewCombobox2* combo = nullptr;
  ui::View* content = nullptr;
  std::vector<std::string> calls;
  void ViewCombobox2_Clic(long tag, const std::shared_ptr<DataSourceSubMenu>& list) override {
    presenter.open(content, tag, list, this);
  }
  void ViewCombobox2_ValueChanged(long) override {}
  void viewItemsSubMenuClose(ViewItemsSubMenu* view, std::size_t index, std::uint64_t) override {
    calls.push_back("chose " + std::to_string(index));
    combo->set_value(static_cast<std::int64_t>(index));
    presenter.close(view);
  }
  void viewItemsSubMenuCancel(ViewItemsSubMenu* view) override {
    calls.push_back("cancel");
    presenter.close(view);
  }
};

// A combo box reached by Tab opens its list with Space; Down and Return choose the next
// item, Escape closes the list without a choice (the dialog stays), and the combo box has
// the focus again after either.
TEST_F(DialogKeyboard, APopUpListIsChosenFromAndLeftByTheKeyboard) {
  ui::Window parent({800, 600});
  parent.order_front();
  BaseDialog2 dialog(500, 300);
  dialog.create_ok_btn_with_name("Close");
  dialog.resize_window();
  PopupOwner owner;
  owner.content = dialog.content_view();
  owner.combo = new ViewCombobox2({20, 20, 120, 25});
  owner.combo->set_delegate_view(&owner);
  owner.combo->datasource()->set_array_str({"Basic", "Advanced", "Expert"});
  owner.combo->init_default_val(0);
  dialog.content_view()->add_subview(owner.combo);
  int code = 12345;
  parent.begin_sheet(&dialog, [&](int c) { code = c; });

  press_key(key_target(dialog), Qt::Key_Tab);
  ASSERT_EQ(dialog.keyboard_focus_view(), owner.combo);
  press_key(key_target(dialog), Qt::Key_Space);
  ASSERT_TRUE(owner.presenter.ui_tmp_view_items_submenu());
  press_key(key_target(dialog), Qt::Key_Escape);
  EXPECT_EQ(owner.calls, std::vector<std::string>{"cancel"});
  EXPECT_EQ(dialog.keyboard_focus_view(), owner.combo);

  press_key(key_target(dialog), Qt::Key_Space);
  for (int key : {Qt::Key_Down, Qt::Key_Return}) press_key(key_target(dialog), key);  // from the current line
  EXPECT_EQ(owner.calls, (std::vector<std::string>{"cancel", "chose 1"}));
  EXPECT_EQ(owner.combo->get_value(), 1);
  EXPECT_EQ(dialog.keyboard_focus_view(), owner.combo);
  testing::run_for(0.05);
  EXPECT_EQ(code, 12345) << "a key of the list reached the dialog";
  press_key(key_target(dialog), Qt::Key_Escape);
  EXPECT_TRUE(run_until([&] { return code != 12345; }));
}

}  // namespace
}  // namespace pelmo::toolkit
