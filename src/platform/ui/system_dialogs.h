// The system's dialogs and desktop services behind a replaceable driver: open panels
// for files and folders, save panels shown as sheets, the shared colour panel, showing
// a file in the file manager and opening a URL. The default driver uses Qt's dialogs
// and the desktop; tests install a scripted one (scripted_dialogs.h), so nothing is
// launched. Completions always run on a later turn of the main loop, once.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/window.h"

namespace pelmo::ui {

struct OpenPanelOptions {
  bool choose_files = true;
  bool choose_folders = false;
  bool can_create_folders = false;
  bool multiple = false;
  // File extensions without the dot, matched in any case; empty: every file.
  std::vector<std::string> extensions;
  // What the user calls those files, shown with their patterns: "QuickTime movies and WAV
  // files" reads "QuickTime movies and WAV files (*.mov *.wav)".
  std::string type_name;
  std::string start_folder;            // "" for the panel's own choice
  bool above_floating_panels = false;  // stands above floating panels
};

struct SavePanelOptions {
  std::string default_name;
  std::string start_folder;
  std::string extension;  // without the dot; added to a chosen name that lacks it
  std::string type_name;  // what such files are called ("Rich Text"), as for open panels
};

using OpenPanelDone = std::function<void(int response, std::vector<std::string> paths)>;
using SavePanelDone = std::function<void(int response, std::string path)>;

// What the colour panel shows for the swatch that opened it last.
struct ColorPanelState {
  Color color;
  bool shows_alpha = true;
};

class DialogDriver {
 public:
  virtual ~DialogDriver() = default;
  // Each answers once through `done`, with kResponseOk and the chosen paths, or
  // kResponseCancel.
  virtual void open_panel(const OpenPanelOptions& options, OpenPanelDone done) = 0;
  // Shown as a sheet of `parent` (or on its own without one).
  virtual void save_panel(Window* parent, const SavePanelOptions& options, SavePanelDone done) = 0;
  // Shows the colour panel (or brings it to the front) with this state. The driver
  // reports the user's picks and the panel's closing to ColorPanel::shared().
  virtual void show_color_panel(const ColorPanelState& state) = 0;
  virtual void hide_color_panel() = 0;
  virtual void reveal_file(const std::string& path) = 0;
  virtual void open_url(const std::string& url) = 0;
};

// The driver in use (the Qt one unless replaced).
DialogDriver& dialog_driver();
void set_dialog_driver(std::shared_ptr<DialogDriver> driver);

// Entry points of the program: they keep the promise of one completion on a later
// turn whatever the driver does.
// An open panel for files given no start folder starts in the folder of the files last
// chosen in one (as a desktop's own dialogs do), kept in the memory file when one is set.
void run_open_panel(const OpenPanelOptions& options, OpenPanelDone done);
// The file that keeps that folder across runs (one line, the folder); empty: kept for this
// run only. Its folder is created when needed; a file that cannot be read or written is
// as none.
void set_open_panel_folder_memory(std::string file);
// The OK path gets the options' extension when it lacks it (in any case).
void run_save_panel(Window* parent, const SavePanelOptions& options, SavePanelDone done);
void reveal_in_file_manager(const std::string& path);
void open_url(const std::string& url);

// "name" + "." + extension unless the name already ends with it, in any case.
std::string with_extension(const std::string& path, const std::string& extension);
// The file type as a dialog names it: "Rich Text (*.rtf)"; the patterns alone without a
// name. The dialogs match the patterns in any case.
std::string name_filter_for(const std::string& type_name, const std::vector<std::string>& extensions);

// The default driver over Qt's dialogs and the desktop (its tests install it by hand).
std::unique_ptr<DialogDriver> make_qt_dialog_driver();

}  // namespace pelmo::ui
