// Saving a report as RTF through the save panel, shown as a sheet of the window that
// holds the report; a file that cannot be written says so in a message sheet of that
// window ("Fail to save results : ...") rather than passing for saved.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/system_dialogs.h"

namespace pelmo::ui {
class Window;
}
namespace pelmo::toolkit {
class DialogSimpleMsg;
}

namespace pelmo::tasks {

// The one-button message sheets a window shows; it keeps them until it goes away.
class ReportMessages {
 public:
  ReportMessages();
  ~ReportMessages();
  // Shows `text` in a one-button message sheet of `window`.
  void show(ui::Window& window, const std::string& text);
  toolkit::DialogSimpleMsg* last() const { return last_.get(); }

 private:
  std::shared_ptr<toolkit::DialogSimpleMsg> last_;
};

// Asks through the save panel where to put `rtf` (offered as "Rich Text" unless the options
// name the type) and writes it there in one atomic write;
// a failed write is logged and shown in a message sheet of `window`. `messages` belongs to
// `window`: nothing is shown once the window has gone away.
void save_rtf_through_panel(ui::Window& window, std::string rtf, const ui::SavePanelOptions& options,
                            ReportMessages& messages);

// "<movie name without extension>_<suffix>".
std::string report_default_name(const std::string& movie_path, const std::string& suffix);

}  // namespace pelmo::tasks
