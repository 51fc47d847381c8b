// The one preferences object of the application: user preferences, the view state
// that survives a restart, the saved window geometry, the benchmark dialog's mode and
// the named boolean states. Setters store what they receive; the range rules live in
// the file reader and writer (global_settings_file.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/srgb_color.h"
#include "settings/panel_settings.h"
#include "settings/setting_bool_state.h"
#include "settings/settings_dialog_benchmark.h"

// A forward declaration is enough because the methods below take it by reference.
class XmlAttributes;

// Values build up in layers: the member initialisers, then the states set by the constructor, then
// whatever load_xml_settings finds in the file. A key missing from the file therefore keeps the
// value it had before the load.
class GlobalSettings {
 public:
  // Every property at its default; the named states "ui_file_test_warn_chunks_state"
  // and "ui_audio_analyse_use_in_out_range" YES, "ui_safe_area_visible" NO; no
  // window geometry.
  GlobalSettings();

  // --- The preferences file "pelmo_hap_player_prefs.xml" ---
  // The preferences folder, or nothing when there is no home folder.
  std::optional<std::string> get_prefs_folder_path() const;
  // Empty exactly when get_prefs_folder_path is empty. A returned path does not mean that the file
  // or its folder exists.
  std::optional<std::string> get_prefs_path() const;
  // True when the folder exists afterwards (created with its intermediates).
  bool create_pref_dir() const;
  // The whole file text.
  std::string get_xml_str_content() const;
  // Writes the file atomically; failures are logged and leave memory as it is.
  void save_xml_settings() const;
  // Applies what the file holds up to its end or its first XML error, then checks the
  // saved window frames against `screens`. A missing file leaves everything as it is.
  void load_xml_settings(const ScreenList& screens);
  // Per-element readers: `params` and `dialog_params`.
  void set_attributes_with_xml_dict(const XmlAttributes& attrs);
  // The `d` attribute picks the dialog. "benchmark_dialog" is the one accepted name; a missing or
  // different name is logged and changes nothing.
  void set_dialog_attributes_with_xml_dict(const XmlAttributes& attrs);

  // --- Window geometry, from the live windows before each save ---
  void set_main_win_params(const SettingsWindow* window);
  // Replaces the earlier record rather than merging into it, so position and visibility come from
  // the same moment.
  void set_panel_audio_meter_params(const SettingsWindow* panel);
  void set_panel_audio_mapping_params(const SettingsWindow* panel);
  // The saved record's visibility; NO without a record.
  bool is_panel_audio_meters_visible() const;
  // Reads the stored record, so a panel opened or closed since the last
  // set_panel_audio_mapping_params call is not noticed here.
  bool is_panel_audio_mapping_visible() const;

  // --- Named boolean states ---
  void set_ui_bool_state(bool val, const std::string& key) {
    // The key is passed on without being checked against a list, so its spelling must match
    // between setter, getter and file.
    ui_bool_state_.set_val_for_key(val, key);
  }
  bool get_ui_bool_state(const std::string& key, bool default_val) const {
    // The default travels with each call and is not stored here. Callers that read the same key
    // directly must pass the same default, or they can disagree about a state that was never set.
    return ui_bool_state_.get_val_for_key(key, default_val);
  }
  bool have_ui_bool_state(const std::string& key) const {
    return ui_bool_state_.have_val_for_key(key);
  }
  void set_safe_area_visible(bool v) { set_ui_bool_state(v, "ui_safe_area_visible"); }
  // The constructor already sets this state to NO, so the default given here repeats that value;
  // keep the two in step.
  bool is_safe_area_visible() const { return get_ui_bool_state("ui_safe_area_visible", false); }
  void set_video_area_visible(bool v) { set_ui_bool_state(v, "ui_video_area_visible"); }
  // The constructor does not set this state, so the default here is what makes the area hidden
  // until someone turns it on.
  bool is_video_area_visible() const { return get_ui_bool_state("ui_video_area_visible", false); }
  void set_display_window_area_visible(bool v) {
    set_ui_bool_state(v, "ui_display_window_area_visible");
  }
  bool is_display_window_area_visible() const {
    return get_ui_bool_state("ui_display_window_area_visible", false);
  }
  void set_enable_trackpad_pan(bool v) { set_ui_bool_state(v, "ui_trackpad_pan_enable"); }
  // Defaults to true, unlike the area states above: panning works until it is explicitly turned
  // off.
  bool is_trackpad_pan_enable() const { return get_ui_bool_state("ui_trackpad_pan_enable", true); }
  void set_enable_trackpad_zoom(bool v) { set_ui_bool_state(v, "ui_trackpad_zoom_enable"); }
  bool is_trackpad_zoom_enable() const {
    return get_ui_bool_state("ui_trackpad_zoom_enable", true);
  }
  void set_display_warn_sound_card(bool v) {
    set_ui_bool_state(v, "ui_display_warn_unsupported_sound_card");
  }
  bool need_display_warn_sound_card() const {
    // Defaults to true, so the warning is wanted until a caller stores false, for example after
    // the user dismisses it for good.
    return get_ui_bool_state("ui_display_warn_unsupported_sound_card", true);
  }

  // The import warning of a HAP variant ("Codec HAP", ...) when its warning property
  // is on; nothing for other codecs. `fourcc` has its first character in the most
  // significant byte ("Hap1" is 0x48617031).
  std::optional<std::string> get_warning_video_data_format(uint32_t fourcc) const;

  // --- Properties ---
  bool ui_bitrate_unit_bits() const { return ui_bitrate_unit_bits_; }
  // Like the other property setters, this changes memory alone; the value reaches the disk with
  // the next save_xml_settings call.
  void setUi_bitrate_unit_bits(bool v) { ui_bitrate_unit_bits_ = v; }
  bool ui_bandwidth_gpu_unit_bits() const { return ui_bandwidth_gpu_unit_bits_; }
  void setUi_bandwidth_gpu_unit_bits(bool v) { ui_bandwidth_gpu_unit_bits_ = v; }
  bool ui_filesize_unit_ki() const { return ui_filesize_unit_ki_; }
  void setUi_filesize_unit_ki(bool v) { ui_filesize_unit_ki_ = v; }
  bool allow_hide_embed_audio_tracks() const { return allow_hide_embed_audio_tracks_; }
  void setAllow_hide_embed_audio_tracks(bool v) { allow_hide_embed_audio_tracks_ = v; }
  // Saved under the key "hide_controls_in_full_screen", which differs from the property name.
  bool hide_controls_full_screen() const { return hide_controls_full_screen_; }
  void setHide_controls_full_screen(bool v) { hide_controls_full_screen_ = v; }
  bool ui_remember_windows_view_settings() const { return ui_remember_windows_view_settings_; }
  void setUi_remember_windows_view_settings(bool v) { ui_remember_windows_view_settings_ = v; }
  bool import_auto_load_wave_files() const { return import_auto_load_wave_files_; }
  void setImport_auto_load_wave_files(bool v) { import_auto_load_wave_files_ = v; }
  bool warn_about_variable_fps() const { return warn_about_variable_fps_; }
  void setWarn_about_variable_fps(bool v) { warn_about_variable_fps_ = v; }
  bool warn_about_unsupported_audio() const { return warn_about_unsupported_audio_; }
  void setWarn_about_unsupported_audio(bool v) { warn_about_unsupported_audio_ = v; }
  bool warn_about_not_multiple_4() const { return warn_about_not_multiple_4_; }
  void setWarn_about_not_multiple_4(bool v) { warn_about_not_multiple_4_ = v; }
  bool warn_about_codec_hap() const { return warn_about_codec_hap_; }
  void setWarn_about_codec_hap(bool v) { warn_about_codec_hap_ = v; }
  bool warn_about_codec_hapa() const { return warn_about_codec_hapa_; }
  void setWarn_about_codec_hapa(bool v) { warn_about_codec_hapa_ = v; }
  bool warn_about_codec_hapq() const { return warn_about_codec_hapq_; }
  void setWarn_about_codec_hapq(bool v) { warn_about_codec_hapq_ = v; }
  bool warn_about_codec_hapqa() const { return warn_about_codec_hapqa_; }
  void setWarn_about_codec_hapqa(bool v) { warn_about_codec_hapqa_ = v; }
  bool warn_about_codec_hapalphaonly() const { return warn_about_codec_hapalphaonly_; }
  void setWarn_about_codec_hapalphaonly(bool v) { warn_about_codec_hapalphaonly_ = v; }
  bool warn_about_codec_hapr() const { return warn_about_codec_hapr_; }
  void setWarn_about_codec_hapr(bool v) { warn_about_codec_hapr_ = v; }
  // Saved under the key "play_audio_frame_by_frame", not under the property name.
  bool playback_play_audio_seek_frame_by_frame() const {
    return playback_play_audio_seek_frame_by_frame_;
  }
  void setPlayback_play_audio_seek_frame_by_frame(bool v) {
    playback_play_audio_seek_frame_by_frame_ = v;
  }
  bool view_show_controls() const { return view_show_controls_; }
  void setView_show_controls(bool v) { view_show_controls_ = v; }
  // Saved under the key "play_loop", not under the property name.
  bool is_loop_playback() const { return is_loop_playback_; }
  void setIs_loop_playback(bool v) { is_loop_playback_ = v; }
  bool mute_embed_audio_tracks_when_adding_wav() const {
    return mute_embed_audio_tracks_when_adding_wav_;
  }
  void setMute_embed_audio_tracks_when_adding_wav(bool v) {
    mute_embed_audio_tracks_when_adding_wav_ = v;
  }
  bool warn_about_high_bitrate() const { return warn_about_high_bitrate_; }
  void setWarn_about_high_bitrate(bool v) { warn_about_high_bitrate_ = v; }
  uint32_t view_bg_mode() const { return view_bg_mode_; }
  // Takes any number. The writer keeps 1 to 4 and saves the rest as 0, so after setting 9 the
  // getter returns 9 while the file holds 0.
  void setView_bg_mode(uint32_t v) { view_bg_mode_ = v; }
  uint32_t view_alpha_mode() const { return view_alpha_mode_; }
  // The writer reduces this to two values: 0 stays 0 and any other number is saved as 1.
  void setView_alpha_mode(uint32_t v) { view_alpha_mode_ = v; }
  uint32_t view_channels() const { return view_channels_; }
  // The file format knows 0, 1 and 2; a larger value is saved as 0.
  void setView_channels(uint32_t v) { view_channels_ = v; }
  uint32_t view_scaling_quality() const { return view_scaling_quality_; }
  // The file format knows 0, 1 and 2. A larger value is saved as 0, which is not the default of 1.
  void setView_scaling_quality(uint32_t v) { view_scaling_quality_ = v; }
  uint32_t warn_high_bitrate_units() const { return warn_high_bitrate_units_; }
  void setWarn_high_bitrate_units(uint32_t v) { warn_high_bitrate_units_ = v; }
  uint32_t view_cropbox_display_mode() const { return view_cropbox_display_mode_; }
  // Two-valued in the file, like the alpha mode: anything but 0 is saved as 1.
  void setView_cropbox_display_mode(uint32_t v) { view_cropbox_display_mode_ = v; }
  uint32_t ui_timemode() const { return ui_timemode_; }
  // The file keeps 0 to 3, and a larger value is saved as 0.
  void setUi_timemode(uint32_t v) { ui_timemode_ = v; }
  uint64_t snapshot_format() const { return snapshot_format_; }
  // The snapshot numbers are 64-bit and, unlike the view modes, are saved and loaded without a
  // range rule. Code that uses them has to cope with any value.
  void setSnapshot_format(uint64_t v) { snapshot_format_ = v; }
  uint64_t snapshot_dst_folder_mode() const { return snapshot_dst_folder_mode_; }
  void setSnapshot_dst_folder_mode(uint64_t v) { snapshot_dst_folder_mode_ = v; }
  // Empty means that no custom folder was chosen, in which case the writer leaves the element out.
  // Loading a file without the element keeps the present path rather than clearing it.
  const std::optional<std::string>& snapshot_custom_folder_path() const {
    return snapshot_custom_folder_path_;
  }
  void setSnapshot_custom_folder_path(std::optional<std::string> v) {
    snapshot_custom_folder_path_ = std::move(v);
  }
  uint64_t snapshot_scale_mode() const { return snapshot_scale_mode_; }
  void setSnapshot_scale_mode(uint64_t v) { snapshot_scale_mode_ = v; }
  uint64_t snapshot_scale_width() const { return snapshot_scale_width_; }
  // Zero is stored like any other number; neither this setter nor the file code sets a minimum.
  void setSnapshot_scale_width(uint64_t v) { snapshot_scale_width_ = v; }
  uint64_t snapshot_scale_height() const { return snapshot_scale_height_; }
  void setSnapshot_scale_height(uint64_t v) { snapshot_scale_height_ = v; }
  uint64_t snapshot_jpeg_qual() const { return snapshot_jpeg_qual_; }
  void setSnapshot_jpeg_qual(uint64_t v) { snapshot_jpeg_qual_ = v; }
  uint64_t snapshot_time_mode() const { return snapshot_time_mode_; }
  void setSnapshot_time_mode(uint64_t v) { snapshot_time_mode_ = v; }
  // The returned reference points into this object. The next set or load can replace or reset the
  // record behind it, so copy the record if it must outlive that.
  const std::optional<PanelSettings>& main_window_settings() const { return main_window_settings_; }
  // Passing an empty optional drops the record, and the next save then writes no "main_win" panel
  // element.
  void setMain_window_settings(std::optional<PanelSettings> v) {
    main_window_settings_ = std::move(v);
  }
  const std::optional<PanelSettings>& audio_meters_settings() const {
    return audio_meters_settings_;
  }
  void setAudio_meters_settings(std::optional<PanelSettings> v) {
    audio_meters_settings_ = std::move(v);
  }
  const std::optional<PanelSettings>& audio_mapping_settings() const {
    return audio_mapping_settings_;
  }
  void setAudio_mapping_settings(std::optional<PanelSettings> v) {
    audio_mapping_settings_ = std::move(v);
  }
  const pelmo::SrgbColor& ui_col_safe_area_action() const { return ui_col_safe_area_action_; }
  // Colours are saved as whole bytes per component, so one set with finer steps than 1/255 comes
  // back slightly different after a save and load.
  void setUi_col_safe_area_action(pelmo::SrgbColor v) { ui_col_safe_area_action_ = std::move(v); }
  const pelmo::SrgbColor& ui_col_safe_area_title() const { return ui_col_safe_area_title_; }
  void setUi_col_safe_area_title(pelmo::SrgbColor v) { ui_col_safe_area_title_ = std::move(v); }
  const pelmo::SrgbColor& ui_col_video_area() const { return ui_col_video_area_; }
  void setUi_col_video_area(pelmo::SrgbColor v) { ui_col_video_area_ = std::move(v); }
  const pelmo::SrgbColor& ui_col_display_area() const { return ui_col_display_area_; }
  void setUi_col_display_area(pelmo::SrgbColor v) { ui_col_display_area_ = std::move(v); }
  const pelmo::SrgbColor& ui_letterbox_pillarbox_color() const {
    return ui_letterbox_pillarbox_color_;
  }
  void setUi_letterbox_pillarbox_color(pelmo::SrgbColor v) {
    ui_letterbox_pillarbox_color_ = std::move(v);
  }
  const pelmo::SrgbColor& ui_custom_bg_color() const { return ui_custom_bg_color_; }
  void setUi_custom_bg_color(pelmo::SrgbColor v) { ui_custom_bg_color_ = std::move(v); }
  const pelmo::SrgbColor& ui_custom_checkerboard_color_1() const {
    return ui_custom_checkerboard_color_1_;
  }
  void setUi_custom_checkerboard_color_1(pelmo::SrgbColor v) {
    ui_custom_checkerboard_color_1_ = std::move(v);
  }
  const pelmo::SrgbColor& ui_custom_checkerboard_color_2() const {
    return ui_custom_checkerboard_color_2_;
  }
  void setUi_custom_checkerboard_color_2(pelmo::SrgbColor v) {
    ui_custom_checkerboard_color_2_ = std::move(v);
  }
  double warn_bitrate_limit() const { return warn_bitrate_limit_; }
  // Not checked here. The reader accepts finite values above 1.0 only, so a limit of 0.5 would be
  // saved but ignored by the next load.
  void setWarn_bitrate_limit(double v) { warn_bitrate_limit_ = v; }
  const SettingsDialogBenchmark& dialog_benchmark() const { return dialog_benchmark_; }
  // Gives write access in place, so a dialog can change single fields without copying the whole
  // record back through the setter.
  SettingsDialogBenchmark& dialog_benchmark() { return dialog_benchmark_; }
  void setDialog_benchmark(SettingsDialogBenchmark v) { dialog_benchmark_ = v; }
  const SettingBoolState& ui_bool_state() const { return ui_bool_state_; }
  SettingBoolState& ui_bool_state() { return ui_bool_state_; }
  // Swaps the whole collection, including the three states set by the constructor.
  void setUi_bool_state(SettingBoolState v) { ui_bool_state_ = std::move(v); }

  // Compares member by member, and a newly added field joins in by itself. The bitrate limit is
  // compared as an exact double, so a NaN there makes an object unequal even to itself.
  bool operator==(const GlobalSettings&) const = default;

 private:
  // Handles one `panel` element during a load. An element without a name or without a usable
  // record is dropped.
  void set_panel_with_xml_dict(const XmlAttributes& attrs);
  // Takes a pointer so that one parser serves all eight colour members. The colour stays untouched
  // unless r, g and b are all valid.
  void set_color_with_xml_dict(pelmo::SrgbColor* color, const XmlAttributes& attrs);

  // The initialisers below are the defaults a fresh object keeps for keys its file lacks, so
  // changing one also changes what such users see.
  bool ui_bitrate_unit_bits_ = true;
  bool ui_bandwidth_gpu_unit_bits_ = true;
  bool ui_filesize_unit_ki_ = true;
  bool allow_hide_embed_audio_tracks_ = false;
  bool hide_controls_full_screen_ = false;
  bool ui_remember_windows_view_settings_ = true;
  bool import_auto_load_wave_files_ = false;
  bool warn_about_variable_fps_ = true;
  bool warn_about_unsupported_audio_ = true;
  bool warn_about_not_multiple_4_ = false;
  // The six codec flags are also reached through member pointers, both in the reader's key table
  // and in get_warning_video_data_format. This one belongs to "Hap1".
  bool warn_about_codec_hap_ = false;
  // Switches the warning for "Hap5".
  bool warn_about_codec_hapa_ = false;
  // Switches the warning for "HapY".
  bool warn_about_codec_hapq_ = false;
  // Switches the warning for "HapM".
  bool warn_about_codec_hapqa_ = false;
  // Switches the warning for "HapA".
  bool warn_about_codec_hapalphaonly_ = false;
  // Switches the warning for "Hap7".
  bool warn_about_codec_hapr_ = false;
  bool playback_play_audio_seek_frame_by_frame_ = true;
  bool view_show_controls_ = true;
  bool is_loop_playback_ = false;
  bool mute_embed_audio_tracks_when_adding_wav_ = false;
  bool warn_about_high_bitrate_ = false;
  uint32_t view_bg_mode_ = 0;
  uint32_t view_alpha_mode_ = 0;
  uint32_t view_channels_ = 0;
  // The one view mode whose default is not 0. The reader's mode table repeats this 1 for text that
  // is not a number and for values out of range, so change them together.
  uint32_t view_scaling_quality_ = 1;
  // The reader also uses 3 in place of any saved value of 4 or more.
  uint32_t warn_high_bitrate_units_ = 3;
  uint32_t view_cropbox_display_mode_ = 0;
  uint32_t ui_timemode_ = 0;
  uint64_t snapshot_format_ = 0;
  uint64_t snapshot_dst_folder_mode_ = 0;
  // The reader skips an empty path, so a loaded value is never an empty string.
  std::optional<std::string> snapshot_custom_folder_path_;
  uint64_t snapshot_scale_mode_ = 0;
  uint64_t snapshot_scale_width_ = 1920;
  uint64_t snapshot_scale_height_ = 1080;
  uint64_t snapshot_jpeg_qual_ = 90;
  uint64_t snapshot_time_mode_ = 1;
  // The three window records stay empty until a live window is captured, a record is set directly
  // or a `panel` element is loaded.
  std::optional<PanelSettings> main_window_settings_;
  std::optional<PanelSettings> audio_meters_settings_;
  std::optional<PanelSettings> audio_mapping_settings_;
  pelmo::SrgbColor ui_col_safe_area_action_ = pelmo::SrgbColor::from_bytes(255, 0, 0);
  pelmo::SrgbColor ui_col_safe_area_title_ = pelmo::SrgbColor::from_bytes(0, 255, 0);
  pelmo::SrgbColor ui_col_video_area_ = pelmo::SrgbColor::from_bytes(255, 255, 0);
  pelmo::SrgbColor ui_col_display_area_ = pelmo::SrgbColor::from_bytes(255, 0, 255);
  pelmo::SrgbColor ui_letterbox_pillarbox_color_ = pelmo::SrgbColor::from_bytes(0, 0, 0);
  pelmo::SrgbColor ui_custom_bg_color_ = pelmo::SrgbColor::from_bytes(27, 43, 54);
  pelmo::SrgbColor ui_custom_checkerboard_color_1_ = pelmo::SrgbColor::from_bytes(255, 255, 255);
  pelmo::SrgbColor ui_custom_checkerboard_color_2_ = pelmo::SrgbColor::from_bytes(228, 85, 87);
  // Written with six decimals, so this default appears in the file as 8000000000.000000.
  double warn_bitrate_limit_ = 8000000000.0;
  SettingsDialogBenchmark dialog_benchmark_;
  SettingBoolState ui_bool_state_;
};
