/*
 * Records each dialog request in a public list or counter and answers open and save panels from
 * two separate queues, first in, first out. A test must queue an answer before the panel is
 * requested, because the queue is read at the request and not when the callback runs.
 */
#include "platform/ui/scripted_dialogs.h"

#include "platform/ui/deferred.h"

namespace pelmo::ui {

void ScriptedDialogDriver::answer_open(int response, std::vector<std::string> paths) {
  open_answers_.push_back({response, std::move(paths)});
}

void ScriptedDialogDriver::answer_save(int response, std::string path) {
  save_answers_.push_back({response, std::move(path)});
}

void ScriptedDialogDriver::open_panel(const OpenPanelOptions& options, OpenPanelDone done) {
  open_requests.push_back(options);
  OpenAnswer a{kResponseCancel, {}};
  if (!open_answers_.empty()) {
    a = std::move(open_answers_.front());
    open_answers_.pop_front();
  }
  // Both the callback and the answer are copied into the closure, so the later call touches
  // neither the driver nor its queues.
  perform_later([done, a] { done(a.response, a.paths); });
}

void ScriptedDialogDriver::save_panel(Window* parent, const SavePanelOptions& options,
                                      SavePanelDone done) {
  save_requests.push_back({parent, options});
  SaveAnswer a{kResponseCancel, {}};
  if (!save_answers_.empty()) {
    a = std::move(save_answers_.front());
    save_answers_.pop_front();
  }
  perform_later([done, a] { done(a.response, a.path); });
}

void ScriptedDialogDriver::show_color_panel(const ColorPanelState& state) {
  color_panel_shows.push_back(state);
}

void ScriptedDialogDriver::hide_color_panel() { ++color_panel_hides; }

void ScriptedDialogDriver::reveal_file(const std::string& path) { revealed.push_back(path); }

void ScriptedDialogDriver::open_url(const std::string& url) { opened_urls.push_back(url); }

}  // namespace pelmo::ui
