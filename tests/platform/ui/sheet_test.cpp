#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

#include "harness.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

class Sheets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

TEST_F(Sheets, AbortReachesTheCompletionOnceWhileTheWindowIsModal) {
  Window window({500, 400});
  window.order_front();
  auto sheet = std::make_unique<Window>(Size{300, 125});
  std::vector<int> codes;
  window.begin_sheet(sheet.get(), [&](int code) { codes.push_back(code); });
  EXPECT_EQ(window.attached_sheet(), sheet.get());
  EXPECT_TRUE(sheet->is_visible());
  EXPECT_TRUE(qt_widget(*sheet)->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), qt_widget(*sheet));
  EXPECT_FALSE(window.perform_close());  // the window stays while its sheet is up
  EXPECT_FALSE(sheet->perform_close());  // and the sheet ends only with a code
  EXPECT_TRUE(sheet->is_visible());

  sheet->end_sheet(kResponseAbort);
  sheet->end_sheet(kResponseOk);  // already ended: nothing
  EXPECT_EQ(codes, std::vector<int>{kResponseAbort});
  EXPECT_FALSE(sheet->is_visible());
  EXPECT_EQ(window.attached_sheet(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(qt_widget(*sheet)->parentWidget(), nullptr);  // the caller owns it again
}

TEST_F(Sheets, NestedSheetEndsFirstAndItsParentSheetStaysModal) {
  Window window({600, 500});
  window.order_front();
  Window dialog({400, 300});
  Window message({300, 125});
  std::vector<std::string> done;
  window.begin_sheet(&dialog, [&](int c) { done.push_back("dialog " + std::to_string(c)); });
  dialog.begin_sheet(&message, [&](int c) { done.push_back("message " + std::to_string(c)); });
  EXPECT_EQ(dialog.attached_sheet(), &message);
  EXPECT_EQ(QApplication::activeModalWidget(), qt_widget(message));

  message.end_sheet(kResponseOk);
  EXPECT_EQ(window.attached_sheet(), &dialog);
  EXPECT_EQ(QApplication::activeModalWidget(), qt_widget(dialog));
  // The ended message can be shown again, and ends again once.
  dialog.begin_sheet(&message, [&](int c) { done.push_back("again " + std::to_string(c)); });
  message.end_sheet(kResponseCancel);
  dialog.end_sheet(kResponseOk);
  EXPECT_EQ(done, (std::vector<std::string>{"message 1", "again 0", "dialog 1"}));
}

TEST_F(Sheets, ASecondSheetWaitsForTheFirstAndASheetDestroyedEarlyReportsNothing) {
  Window window({500, 400});
  auto first = std::make_unique<Window>(Size{200, 100});
  Window second({200, 100});
  std::vector<int> codes;
  window.begin_sheet(first.get(), [&](int c) { codes.push_back(c); });
  window.begin_sheet(&second, [&](int c) { codes.push_back(10 + c); });
  EXPECT_EQ(window.attached_sheet(), first.get());
  first.reset();  // its owner drops it: the next one comes up
  EXPECT_EQ(window.attached_sheet(), &second);
  second.end_sheet(kResponseOk);
  EXPECT_EQ(codes, std::vector<int>{11});

  // A window destroyed with its sheet up leaves the sheet to its owner.
  auto parent = std::make_unique<Window>(Size{300, 300});
  Window orphan({100, 100});
  parent->begin_sheet(&orphan, [&](int c) { codes.push_back(c); });
  parent.reset();
  EXPECT_EQ(qt_widget(orphan)->parentWidget(), nullptr);
  EXPECT_EQ(orphan.sheet_parent(), nullptr);
  EXPECT_EQ(codes, std::vector<int>{11});
}

}  // namespace
}  // namespace pelmo::ui
