/*
 * Handles the parts of the settings object that do more than store a value: the first named
 * states, the window records and the codec warnings. Each window record is rebuilt as a whole from
 * the window passed in, and the visibility queries look at that record rather than the window, so
 * they answer as of the last set call or file load. Codec warnings come from a table that pairs
 * each code with the preference flag that switches its text on.
 */
#include "settings/global_settings.h"

GlobalSettings::GlobalSettings() {
  ui_bool_state_.set_val_for_key(true, "ui_file_test_warn_chunks_state");
  ui_bool_state_.set_val_for_key(true, "ui_audio_analyse_use_in_out_range");
  ui_bool_state_.set_val_for_key(false, "ui_safe_area_visible");
}

void GlobalSettings::set_main_win_params(const SettingsWindow* window) {
  main_window_settings_ = PanelSettings::create_with_window(window);
}

void GlobalSettings::set_panel_audio_meter_params(const SettingsWindow* panel) {
  audio_meters_settings_ = PanelSettings::create_with_window(panel);
}

void GlobalSettings::set_panel_audio_mapping_params(const SettingsWindow* panel) {
  audio_mapping_settings_ = PanelSettings::create_with_window(panel);
}

bool GlobalSettings::is_panel_audio_meters_visible() const {
  return audio_meters_settings_ && audio_meters_settings_->is_visible();
}

bool GlobalSettings::is_panel_audio_mapping_visible() const {
  return audio_mapping_settings_ && audio_mapping_settings_->is_visible();
}

namespace {

// The array size 5 admits four characters plus the terminator. Going through uint8_t first keeps a
// negative char from spreading sign bits into the higher bytes.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
         (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

}  // namespace

std::optional<std::string> GlobalSettings::get_warning_video_data_format(uint32_t codec) const {
  struct Row {
    uint32_t fourcc;
    bool GlobalSettings::*warn;
    const char* text;
  };
  static const Row rows[] = {
      {fourcc("Hap1"), &GlobalSettings::warn_about_codec_hap_, "Codec HAP"},
      {fourcc("Hap5"), &GlobalSettings::warn_about_codec_hapa_, "Codec HAPA"},
      {fourcc("HapY"), &GlobalSettings::warn_about_codec_hapq_, "Codec HAPQ"},
      {fourcc("HapM"), &GlobalSettings::warn_about_codec_hapqa_, "Codec HAPQA"},
      {fourcc("HapA"), &GlobalSettings::warn_about_codec_hapalphaonly_, "Codec HAP Alpha Only"},
      {fourcc("Hap7"), &GlobalSettings::warn_about_codec_hapr_, "Codec HAPR"},
  };
  for (const Row& r : rows) {
    if (r.fourcc == codec) {
      // A known codec with its flag off ends the search with the same empty result as an unknown
      // one.
      if (this->*r.warn) return std::string(r.text);
      return std::nullopt;
    }
  }
  return std::nullopt;
}
