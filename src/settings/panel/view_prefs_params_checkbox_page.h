// A page made only of checkboxes, each bound to one boolean preference: the "Import"
// and "Playback" pages. Checkbox i stands at (10, 5 + 30 i), as wide as the content
// view allows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "settings/panel/view_prefs_page.h"
#include "toolkit/buttons/view_checkbox.h"

namespace pelmo::prefs {

struct CheckboxPreference {
  std::string text;
  std::optional<std::string> tooltip;
  bool (GlobalSettings::*get)() const;
  void (GlobalSettings::*set)(bool);
  bool reset_state;
};

class ViewPrefsParamsCheckboxPage : public ViewPrefsPage {
 public:
  ViewPrefsParamsCheckboxPage(ui::Rect frame, const std::string& title, double content_height,
                              std::vector<CheckboxPreference> rows);

  void create_ui() override;
  void set_with_settings(const GlobalSettings& settings) override;
  void edit_settings(GlobalSettings& settings) const override;
  void reset_ui() override;
  void resize_view() override;

 protected:
  // The checkboxes in row order; owned by the view tree.
  const std::vector<toolkit::ViewCheckbox*>& checkboxes() const { return checkboxes_; }

 private:
  std::vector<CheckboxPreference> rows_;
  std::vector<toolkit::ViewCheckbox*> checkboxes_;
};

// "Import": loading WAV files beside a movie.
class ViewPrefsParamsImport : public ViewPrefsParamsCheckboxPage {
 public:
  explicit ViewPrefsParamsImport(ui::Rect frame);
  toolkit::ViewCheckbox* ui_cb_import_auto_load_wave_files() const { return checkboxes()[0]; }
  toolkit::ViewCheckbox* ui_cb_mute_embed_audio_track_when_adding_wav() const { return checkboxes()[1]; }
};

// "Playback": the sound of single-frame steps.
class ViewPrefsParamsPlayback : public ViewPrefsParamsCheckboxPage {
 public:
  explicit ViewPrefsParamsPlayback(ui::Rect frame);
  toolkit::ViewCheckbox* ui_cb_playback_play_audio_seek_frame_by_frame() const { return checkboxes()[0]; }
};

}  // namespace pelmo::prefs
