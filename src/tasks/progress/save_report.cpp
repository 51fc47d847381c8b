#include "tasks/progress/save_report.h"

#include <filesystem>

#include "platform/base/file_write.h"
#include "platform/base/log.h"
#include "platform/ui/system_dialogs.h"
#include "platform/ui/weak_ref.h"
#include "toolkit/dialogs/dialog_ask.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {

ReportMessages::ReportMessages() = default;

ReportMessages::~ReportMessages() {
  if (last_ && last_->sheet_parent()) last_->end_sheet(ui::kResponseOk);
}

void ReportMessages::show(toolkit::BaseDialog2& dialog, const std::string& text) {
  // A message still shown stays until its sheet ends: the window takes one sheet at a
  // time and shows the next one after it.
  auto message = std::make_shared<toolkit::DialogSimpleMsg>(text);
  last_ = message;
  dialog.begin_sheet(message.get(), [keep = message](int) { (void)keep; });
}

std::string report_default_name(const std::string& movie_path, const std::string& suffix) {
  return std::filesystem::path(movie_path).stem().string() + "_" + suffix;
}

void save_report_as_rtf(toolkit::BaseDialog2& dialog, const toolkit::ViewTextScrollable& report,
                        const std::string& movie_path, const std::string& default_name, ReportMessages& messages) {
  if (!report.have_text() || movie_path.empty()) {
    log_line("No text");
    messages.show(dialog, "No results to save");
    return;
  }
  const std::string rtf = report.get_rtf_data(true);
  ui::SavePanelOptions options;
  options.default_name = default_name;
  options.extension = "rtf";
  options.start_folder = std::filesystem::path(movie_path).parent_path().string();
  ui::WeakRef<toolkit::BaseDialog2> weak_dialog(&dialog);
  ui::run_save_panel(&dialog, options, [rtf, weak_dialog, &messages](int response, std::string path) {
    if (response != ui::kResponseOk || path.empty()) return;
    std::string error;
    if (pelmo::write_file_atomically(path, rtf, &error)) return;
    log_line("Fail to save results : " + error);
    if (toolkit::BaseDialog2* d = weak_dialog.get()) messages.show(*d, "Fail to save results : " + error);
  });
}

}  // namespace pelmo::tasks
