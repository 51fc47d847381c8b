/*
 * Drives a page of checkboxes from a table of rows, each pairing a text with a getter, a setter
 * and a reset state of the settings. Loading, saving and resetting walk the table by index, so
 * checkbox i must belong to row i. A concrete page is just a title, a height and its rows.
 */
#include "settings/panel/view_prefs_params_checkbox_page.h"

namespace pelmo::prefs {

ViewPrefsParamsCheckboxPage::ViewPrefsParamsCheckboxPage(ui::Rect frame, const std::string& title,
                                                         double content_height,
                                                         std::vector<CheckboxPreference> rows)
    : ViewPrefsPage(frame, title), rows_(std::move(rows)) {
  // The heights passed in follow 15 + 30 per row: 45 for one checkbox, 75 for two.
  set_content_need_height(content_height);
  enable();
  // rows_ is already filled here, which create_ui needs. A virtual call from this constructor
  // reaches this class's version, not an override in a derived page.
  create_ui();
}

// Meant to run once: a second call would append another set of boxes and break the match with
// rows_.
void ViewPrefsParamsCheckboxPage::create_ui() {
  for (const CheckboxPreference& row : rows_) {
    auto* box = new toolkit::ViewCheckbox({0, 0, 350, 20}, row.text, 10, 1);
    ui_content_view()->add_subview(box);
    if (row.tooltip) box->set_macos_tooltip(*row.tooltip);
    checkboxes_.push_back(box);
  }
}

void ViewPrefsParamsCheckboxPage::set_with_settings(const GlobalSettings& s) {
  for (std::size_t i = 0; i < rows_.size(); ++i) checkboxes_[i]->set_checked_state((s.*rows_[i].get)());
}

void ViewPrefsParamsCheckboxPage::edit_settings(GlobalSettings& s) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) (s.*rows_[i].set)(checkboxes_[i]->is_checked());
}

void ViewPrefsParamsCheckboxPage::reset_ui() {
  for (std::size_t i = 0; i < rows_.size(); ++i) checkboxes_[i]->set_checked_state(rows_[i].reset_state);
}

void ViewPrefsParamsCheckboxPage::resize_view() {
  // The base lays out first, since the width of the content view is read next.
  ViewPrefsPage::resize_view();
  const double w = ui_content_view()->frame().width;
  for (std::size_t i = 0; i < checkboxes_.size(); ++i) {
    checkboxes_[i]->set_frame({10, 5 + 30 * double(i), w - 25, 25});
    checkboxes_[i]->resize_content();
  }
}

// The row order is fixed by the named accessors, which take checkboxes 0 and 1.
ViewPrefsParamsImport::ViewPrefsParamsImport(ui::Rect frame)
    : ViewPrefsParamsCheckboxPage(
          frame, "Import", 75,
          {{"Auto import wav files",
            "Load wav file, if mov file doesn't have supported audio, and wav file with same name is found",
            &GlobalSettings::import_auto_load_wave_files, &GlobalSettings::setImport_auto_load_wave_files, false},
           {"Mute embedded audio tracks when adding wav file(s)",
            "When importing wav files, disable audio mapping of mov embedded tracks",
            &GlobalSettings::mute_embed_audio_tracks_when_adding_wav,
            &GlobalSettings::setMute_embed_audio_tracks_when_adding_wav, false}}) {}

// The reset state is true here, so Reset ticks this box.
ViewPrefsParamsPlayback::ViewPrefsParamsPlayback(ui::Rect frame)
    : ViewPrefsParamsCheckboxPage(frame, "Playback", 45,
                                  {{"Play audio in frame by frame navigation", std::nullopt,
                                    &GlobalSettings::playback_play_audio_seek_frame_by_frame,
                                    &GlobalSettings::setPlayback_play_audio_seek_frame_by_frame, true}}) {}

}  // namespace pelmo::prefs
