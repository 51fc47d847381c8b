// A destination folder chooser: a name and a "Choose" button on one line, the chosen
// path below as a link. The button opens the folder panel on its own; a confirmed
// choice is stored, shown and reported. A "multiple values" state stands for several
// items whose folders differ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/buttons/view_btn_text.h"
#include "toolkit/control/weak_delegate.h"
#include "toolkit/text/view_file_link2.h"
#include "toolkit/text/view_label.h"

namespace pelmo::toolkit {

class ViewChooseFolderDelegate : public virtual DelegateProtocol {
 public:
  virtual void ViewChooseFolderDelegate_FolderChange(std::uint64_t tag) = 0;
};

class ViewChooseFolder : public ui::View {
 public:
  ViewChooseFolder(ui::Rect frame, const std::string& name);

  void set_delegate_view(ViewChooseFolderDelegate* d) { delegateView = d; }
  void refresh_view();
  // The folder when it is a non-empty text.
  std::optional<std::string> get_folder_path() const;
  void set_folder_path(const std::optional<std::string>& path);  // not reported
  void set_is_multiple_val();
  bool is_multiple_val() const { return isMultipleVal; }
  void set_enabled_state(bool enabled);
  void enable() { set_enabled_state(true); }
  void disable() { set_enabled_state(false); }
  bool is_enabled() const { return enabled_; }
  void act_btn_choose();

  std::optional<std::string> dst_folder;
  bool isMultipleVal = false;
  std::uint64_t tag_view = 0;
  WeakDelegate<ViewChooseFolderDelegate> delegateView;
  ViewLabel* ui_name = nullptr;
  ViewBtnText* ui_btn_choose = nullptr;
  ViewFileLink2* ui_res_file = nullptr;

 private:
  bool enabled_ = true;
};

}  // namespace pelmo::toolkit
