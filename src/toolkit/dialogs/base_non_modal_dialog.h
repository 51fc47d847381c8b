// The base of the floating panels that stay open beside the main window: a panel
// centred on the main screen and never larger than it, with a right-aligned row of text
// buttons at the bottom. OK, Cancel and Abort tell the delegate (with tag_dialog) and
// then hide the panel; the owner keeps it and shows it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/window.h"
#include "toolkit/buttons/view_btn_text.h"
#include "toolkit/control/weak_delegate.h"

namespace pelmo::toolkit {

class BaseNonModalDialogDelegate : public virtual DelegateProtocol {
 public:
  virtual void BaseNonModalDialogDelegate_CloseOk(std::uint64_t tag) = 0;
  // Optional: does nothing unless overridden.
  virtual void BaseNonModalDialogDelegate_CloseCancel(std::uint64_t) {}
  virtual void BaseNonModalDialogDelegate_CloseAbort(std::uint64_t) {}
};

class BaseNonModalDialog : public ui::Window {
 public:
  // Style bits of the panel's window, joined with titled, closable and resizable.
  static constexpr std::uint64_t kStyleTitled = 1;
  static constexpr std::uint64_t kStyleClosable = 2;
  static constexpr std::uint64_t kStyleMiniaturizable = 4;
  static constexpr std::uint64_t kStyleResizable = 8;
  static constexpr std::uint64_t kStyleUtility = 16;

  // `title` in the title bar. The panel is closable only through its own buttons and
  // stays resizable by the user. Every such panel is a utility window here, so
  // kStyleUtility changes nothing; the other bits are always on.
  BaseNonModalDialog(std::uint64_t width, std::uint64_t height, const std::string& title,
                     std::uint64_t supp_flags = 0);

  // The style bits the panel was made with.
  std::uint64_t style_mask() const { return style_mask_; }

  std::uint64_t tag_dialog = 0;
  WeakDelegate<BaseNonModalDialogDelegate> delegateView;
  std::vector<ViewBtnText*> arr_btn_dialog;  // the first created stands rightmost

  // A 100 x 25 rollover button in the content view, appended to the row.
  ViewBtnText* create_btn_with_name(const std::string& name);
  ViewBtnText* create_ok_btn_with_name(const std::string& name);
  ViewBtnText* create_cancel_btn_with_name(const std::string& name);
  ViewBtnText* create_abort_btn_with_name(const std::string& name);

  // Tell the delegate (when set), then hide the panel.
  virtual void call_delegate_close_ok();
  virtual void call_delegate_close_cancel();
  virtual void call_delegate_close_abort();

  // Makes the panel key and brings it to the front.
  void display_always_front();
  virtual void resize_window();

 private:
  std::uint64_t style_mask_ = 0;
  bool has_cancel_button_ = false;
};

}  // namespace pelmo::toolkit
