// "Save results" of the analysis dialogs: the report as RTF (black text) through the save
// panel, shown as a sheet of the dialog, opening in the movie's folder with a default
// name; an empty report (or no movie) shows "No results to save" instead, and a file that
// cannot be written says so rather than passing for saved.
#pragma once

#include <memory>
#include <string>

namespace pelmo::toolkit {
class BaseDialog2;
class DialogSimpleMsg;
class ViewTextScrollable;
}  // namespace pelmo::toolkit

namespace pelmo::tasks {

// The one-button message sheets a dialog shows; it keeps them until it goes away.
class ReportMessages {
 public:
  ReportMessages();
  ~ReportMessages();
  // Shows `text` in a one-button message sheet of `dialog`.
  void show(toolkit::BaseDialog2& dialog, const std::string& text);
  toolkit::DialogSimpleMsg* last() const { return last_.get(); }

 private:
  std::shared_ptr<toolkit::DialogSimpleMsg> last_;
};

// `movie_path` empty: no movie. `default_name`: the file name the panel proposes.
void save_report_as_rtf(toolkit::BaseDialog2& dialog, const toolkit::ViewTextScrollable& report,
                        const std::string& movie_path, const std::string& default_name, ReportMessages& messages);

// "<movie name without extension>_<suffix>".
std::string report_default_name(const std::string& movie_path, const std::string& suffix);

}  // namespace pelmo::tasks
