// A dialog driver for tests: it records every request and answers from a script on a
// later turn of the loop (Cancel when the script is empty); it launches nothing.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/ui/system_dialogs.h"

namespace pelmo::ui {

class ScriptedDialogDriver : public DialogDriver {
 public:
  struct SaveRequest {
    Window* parent = nullptr;
    SavePanelOptions options;
  };

  void answer_open(int response, std::vector<std::string> paths);
  void answer_save(int response, std::string path);

  void open_panel(const OpenPanelOptions& options, OpenPanelDone done) override;
  void save_panel(Window* parent, const SavePanelOptions& options, SavePanelDone done) override;
  void show_color_panel(const ColorPanelState& state) override;
  void hide_color_panel() override;
  void reveal_file(const std::string& path) override;
  void open_url(const std::string& url) override;

  std::vector<OpenPanelOptions> open_requests;
  std::vector<SaveRequest> save_requests;
  std::vector<ColorPanelState> color_panel_shows;
  int color_panel_hides = 0;
  std::vector<std::string> revealed;
  std::vector<std::string> opened_urls;

 private:
  struct OpenAnswer {
    int response;
    std::vector<std::string> paths;
  };
  struct SaveAnswer {
    int response;
    std::string path;
  };
  std::deque<OpenAnswer> open_answers_;
  std::deque<SaveAnswer> save_answers_;
};

}  // namespace pelmo::ui
