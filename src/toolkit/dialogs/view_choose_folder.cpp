/*
 * The chosen path lives in dst_folder and is mirrored in the link view; set_folder_path() and
 * set_is_multiple_val() change both together, so writing the field directly would leave the link
 * outdated. A choice in the folder panel goes through set_folder_path() before the delegate is
 * told, so the delegate can already read the new folder.
 */
#include "toolkit/dialogs/view_choose_folder.h"

#include "platform/ui/system_dialogs.h"

namespace pelmo::toolkit {

ViewChooseFolder::ViewChooseFolder(ui::Rect frame, const std::string& name) : ui::View(frame) {
  ui_name = new ViewLabel({0, 0, 100, 20}, name, 1);
  add_subview(ui_name);
  ui_btn_choose = new ViewBtnText({0, 0, 70, 25}, "Choose");
  ui_btn_choose->set_as_rollover_btn();
  ui_btn_choose->set_selector_action(&ViewChooseFolder::act_btn_choose, this);
  add_subview(ui_btn_choose);
  ui_res_file = new ViewFileLink2({0, 0, 100, 20}, kFileLinkFolderRevealing);
  add_subview(ui_res_file);
  refresh_view();
}

void ViewChooseFolder::refresh_view() {
  const ui::Rect b = bounds();
  const ui::Rect btn = ui_btn_choose->bounds();
  // y grows upwards here, so the name and button sit at the top and the link at 0. With bounds of
  // 300 x 50 and a 70 x 25 button, the name is 225 wide and the button starts at (230, 25).
  ui_name->set_frame({0, b.height - btn.height, b.width - btn.width - 5, 20});
  ui_btn_choose->set_frame({b.width - btn.width, b.height - btn.height, btn.width, btn.height});
  ui_res_file->set_frame({0, 0, b.width, 20});
  ui_res_file->resize_content();
}

std::optional<std::string> ViewChooseFolder::get_folder_path() const {
  // An empty path counts as no folder, so callers have one case to test.
  if (dst_folder && !dst_folder->empty()) return dst_folder;
  return std::nullopt;
}

void ViewChooseFolder::set_folder_path(const std::optional<std::string>& path) {
  isMultipleVal = false;
  ui_res_file->set_no_multiple_val();
  dst_folder = path;
  ui_res_file->set_filepath(path);
}

void ViewChooseFolder::set_is_multiple_val() {
  isMultipleVal = true;
  // Without this, get_folder_path() would still return the folder of an earlier single choice.
  dst_folder.reset();
  ui_res_file->set_is_multiple_val();
}

void ViewChooseFolder::set_enabled_state(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  ui_name->set_enabled_state(enabled);
  ui_btn_choose->set_enabled_state(enabled);
  ui_res_file->set_enabled_state(enabled);
}

void ViewChooseFolder::act_btn_choose() {
  ui::OpenPanelOptions options;
  options.choose_files = false;
  options.choose_folders = true;
  options.can_create_folders = true;
  options.multiple = false;
  options.start_folder = get_folder_path().value_or("");
  options.above_floating_panels = true;
  // The answer may come after this view is gone, so the callback holds it weakly.
  ui::WeakRef<ViewChooseFolder> self(this);
  ui::run_open_panel(options, [self](int response, std::vector<std::string> paths) {
    ViewChooseFolder* chooser = self.get();
    // A cancelled panel changes nothing: the old folder or the multiple-values state stays and no
    // report is sent.
    if (!chooser || response != ui::kResponseOk || paths.empty()) return;
    chooser->set_folder_path(paths.front());
    if (auto* d = chooser->delegateView.get()) d->ViewChooseFolderDelegate_FolderChange(chooser->tag_view);
  });
}

}  // namespace pelmo::toolkit
