/*
 * Writes a report to the place picked in a save panel and shows message sheets. The panel answers
 * through a callback, so the report text and a weak reference to the window travel with it.
 */
#include "tasks/progress/save_report.h"

#include <filesystem>

#include "platform/base/file_write.h"
#include "platform/base/log.h"
#include "platform/ui/weak_ref.h"
#include "platform/ui/window.h"
#include "toolkit/dialogs/dialog_ask.h"

namespace pelmo::tasks {

ReportMessages::ReportMessages() = default;

ReportMessages::~ReportMessages() {
  if (last_ && last_->sheet_parent()) last_->end_sheet(ui::kResponseOk);
}

void ReportMessages::show(ui::Window& window, const std::string& text) {
  // A message still shown stays until its sheet ends: the window takes one sheet at a
  // time and shows the next one after it.
  auto message = std::make_shared<toolkit::DialogSimpleMsg>(text);
  last_ = message;
  // The callback keeps its own reference, because a newer message replaces last_ while this sheet
  // may still be waiting or shown.
  window.begin_sheet(message.get(), [keep = message](int) { (void)keep; });
}

// Only the last extension is dropped: "a.b.mov" with the suffix "x" gives "a.b_x".
std::string report_default_name(const std::string& movie_path, const std::string& suffix) {
  return std::filesystem::path(movie_path).stem().string() + "_" + suffix;
}

void save_rtf_through_panel(ui::Window& window, std::string rtf, const ui::SavePanelOptions& options,
                            ReportMessages& messages) {
  ui::WeakRef<ui::Window> weak_window(&window);
  ui::SavePanelOptions rtf_options = options;
  if (rtf_options.type_name.empty()) rtf_options.type_name = "Rich Text";
  ui::run_save_panel(&window, rtf_options, [rtf = std::move(rtf), weak_window, &messages](int response, std::string path) {
    if (response != ui::kResponseOk || path.empty()) return;
    std::string error;
    if (pelmo::write_file_atomically(path, rtf, &error)) return;
    log_line("Fail to save results : " + error);
    // The window is tested before messages is touched, since that reference is good only while the
    // window exists.
    if (ui::Window* w = weak_window.get()) messages.show(*w, "Fail to save results : " + error);
  });
}

}  // namespace pelmo::tasks
