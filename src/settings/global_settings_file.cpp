// The preferences file: its location, its writer (fixed layout and key order) and
// its lenient reader (each known value applied as met, out-of-range modes back to
// their default with a message, everything unknown ignored).
#include <cmath>
#include <exception>

#include "platform/base/file_write.h"
#include "platform/base/log.h"
#include "platform/base/number_text.h"
#include "platform/base/standard_folders.h"
#include "settings/global_settings.h"
#include "settings/prefs_output.h"
#include "settings/prefs_xml_reader.h"
#include "settings/prefs_xml_writer.h"

using pelmo::format_fixed;
using pelmo::format_unsigned;
using pelmo::parse_unsigned_integer_part;

namespace {

// Appended to the folder by get_prefs_path, for loading and saving alike.
constexpr char kPrefsFileName[] = "pelmo_hap_player_prefs.xml";

// Integer reading of an attribute that may be absent.
std::optional<uint64_t> read_integer(const std::string* text) {
  // Lets callers pass the result of attrs.find directly: an absent attribute and unreadable text
  // both end up as an empty result.
  if (!text) return std::nullopt;
  return parse_unsigned_integer_part(*text);
}

// Integer reading for 32-bit properties: 2^32 or more counts as not a number.
std::optional<uint32_t> read_integer_32(const std::string* text) {
  const std::optional<uint64_t> v = read_integer(text);
  // The check has to come before the cast, which would wrap: 4294967297 would turn into a
  // plausible 1. The largest value let through is 4294967295.
  if (!v || *v > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(*v);
}

// Produces one `params` element with the key in `k` and the value in `v`, the pair that
// set_attributes_with_xml_dict looks up.
void write_params(PrefsXmlWriter& w, const char* key, std::string_view value) {
  w.start_element("params");
  w.write_attribute("k", key);
  w.write_attribute("v", value);
  w.end_element();
}

void write_bool(PrefsXmlWriter& w, const char* key, bool value) {
  // The reader compares with exactly "YES", so this spelling must not change on one side only.
  write_params(w, key, value ? "YES" : "NO");
}

// Colours use the same `params` element but carry r, g and b in place of `v`, which is why the
// reader has to treat them before it asks for `v`.
void write_color(PrefsXmlWriter& w, const char* key, const pelmo::SrgbColor& c) {
  w.start_element("params");
  w.write_attribute("k", key);
  w.write_attribute("r", format_unsigned(pelmo::srgb_component_to_byte(c.red)));
  w.write_attribute("g", format_unsigned(pelmo::srgb_component_to_byte(c.green)));
  w.write_attribute("b", format_unsigned(pelmo::srgb_component_to_byte(c.blue)));
  const uint8_t a = pelmo::srgb_component_to_byte(c.alpha);
  // Opaque colours leave `a` out. The reader accepts its absence and keeps the alpha that
  // from_bytes gives.
  if (a != 255) w.write_attribute("a", format_unsigned(a));
  w.end_element();
}

// Stored modes outside the set `kept` are written as `other`.
uint64_t clamp_mode(uint64_t v, uint64_t lo, uint64_t hi, uint64_t other) {
  // Both bounds are inclusive. With bounds 1 and 3 and `other` 0, a 2 stays 2 while 0 and 7 both
  // give 0.
  return v >= lo && v <= hi ? v : other;
}

}  // namespace

std::optional<std::string> GlobalSettings::get_prefs_folder_path() const {
  return pelmo::preferences_folder();
}

std::optional<std::string> GlobalSettings::get_prefs_path() const {
  std::optional<std::string> folder = get_prefs_folder_path();
  // Checked before the folder is used, since dereferencing an empty optional is undefined.
  if (!folder) return std::nullopt;
  // The empty test must come first because back() on an empty string is undefined. The slash is
  // added only where needed: "/a" and "/a/" both lead to "/a/pelmo_hap_player_prefs.xml".
  if (folder->empty() || folder->back() != '/') folder->push_back('/');
  return *folder + kPrefsFileName;
}

bool GlobalSettings::create_pref_dir() const {
  const std::optional<std::string> folder = get_prefs_folder_path();
  if (!folder) {
    pelmo::log_line("Can't create directory (unset path)");
    return false;
  }
  // An empty path is kept apart from an unset one so that the log tells which of the two happened.
  if (folder->empty()) {
    pelmo::log_line("Can't create directory (empty path)");
    return false;
  }
  std::string error;
  if (!pelmo::create_folder_with_intermediates(*folder, &error)) {
    pelmo::log_line("Failed to create directory \"" + *folder + "\". Error: " + error);
    return false;
  }
  return true;
}

// Builds the text in memory without touching the disk. The key order is fixed, so equal settings
// give the same sequence of elements; the reader matches by key and does not depend on that order.
std::string GlobalSettings::get_xml_str_content() const {
  PrefsXmlWriter w;
  w.start_document();
  w.start_element("root");

  write_bool(w, "ui_bitrate_unit_bits", ui_bitrate_unit_bits_);
  write_bool(w, "ui_bandwidth_gpu_unit_bits", ui_bandwidth_gpu_unit_bits_);
  write_bool(w, "ui_filesize_unit_ki", ui_filesize_unit_ki_);
  write_color(w, "ui_col_safe_area_action", ui_col_safe_area_action_);
  write_color(w, "ui_col_safe_area_title", ui_col_safe_area_title_);
  write_color(w, "ui_col_video_area", ui_col_video_area_);
  write_color(w, "ui_col_display_area", ui_col_display_area_);
  write_color(w, "ui_letterbox_pillarbox_color", ui_letterbox_pillarbox_color_);
  write_color(w, "ui_custom_bg_color", ui_custom_bg_color_);
  write_color(w, "ui_custom_checkerboard_color_1", ui_custom_checkerboard_color_1_);
  write_color(w, "ui_custom_checkerboard_color_2", ui_custom_checkerboard_color_2_);
  write_bool(w, "allow_hide_embed_audio_tracks", allow_hide_embed_audio_tracks_);
  write_bool(w, "mute_embed_audio_tracks_when_adding_wav",
             mute_embed_audio_tracks_when_adding_wav_);
  // This key and the reader's table must agree; here the key has an extra "in" compared with the
  // member name.
  write_bool(w, "hide_controls_in_full_screen", hide_controls_full_screen_);
  write_bool(w, "ui_remember_windows_view_settings", ui_remember_windows_view_settings_);
  write_bool(w, "import_auto_load_wave_files", import_auto_load_wave_files_);
  write_bool(w, "warn_about_variable_fps", warn_about_variable_fps_);
  write_bool(w, "warn_about_unsupported_audio", warn_about_unsupported_audio_);
  write_bool(w, "warn_about_not_multiple_4", warn_about_not_multiple_4_);
  write_bool(w, "warn_about_codec_hap", warn_about_codec_hap_);
  write_bool(w, "warn_about_codec_hapa", warn_about_codec_hapa_);
  write_bool(w, "warn_about_codec_hapq", warn_about_codec_hapq_);
  write_bool(w, "warn_about_codec_hapqa", warn_about_codec_hapqa_);
  write_bool(w, "warn_about_codec_hapalphaonly", warn_about_codec_hapalphaonly_);
  write_bool(w, "warn_about_codec_hapr", warn_about_codec_hapr_);
  write_bool(w, "warn_about_high_bitrate", warn_about_high_bitrate_);
  // Fixed notation with six decimals; digits beyond those are lost on saving.
  write_params(w, "warn_bitrate_limit", format_fixed(warn_bitrate_limit_, 6));
  write_params(w, "warn_high_bitrate_units",
               format_unsigned(clamp_mode(warn_high_bitrate_units_, 1, 3, 0)));
  write_bool(w, "play_audio_frame_by_frame", playback_play_audio_seek_frame_by_frame_);
  write_bool(w, "view_show_controls", view_show_controls_);
  write_params(w, "view_bg_mode", format_unsigned(clamp_mode(view_bg_mode_, 1, 4, 0)));
  // Any nonzero mode is saved as 1, so the reader, which accepts 0 and 1, has nothing to correct.
  write_params(w, "view_alpha_mode", format_unsigned(view_alpha_mode_ == 0 ? 0 : 1));
  write_params(w, "view_channels", format_unsigned(clamp_mode(view_channels_, 1, 2, 0)));
  write_params(w, "view_scaling_quality",
               format_unsigned(clamp_mode(view_scaling_quality_, 1, 2, 0)));
  write_params(w, "view_cropbox_display_mode",
               format_unsigned(view_cropbox_display_mode_ == 0 ? 0 : 1));
  write_params(w, "ui_timemode", format_unsigned(clamp_mode(ui_timemode_, 1, 3, 0)));
  write_bool(w, "play_loop", is_loop_playback_);
  // The snapshot numbers go out as they are, matching a reader that sets no range for them either.
  write_params(w, "snapshot_format", format_unsigned(snapshot_format_));
  write_params(w, "snapshot_dst_folder_mode", format_unsigned(snapshot_dst_folder_mode_));
  // No element is written for an unset path, so unset and empty remain different things in the
  // file.
  if (snapshot_custom_folder_path_) {
    write_params(w, "snapshot_custom_folder_path", *snapshot_custom_folder_path_);
  }
  write_params(w, "snapshot_scale_mode", format_unsigned(snapshot_scale_mode_));
  write_params(w, "snapshot_scale_width", format_unsigned(snapshot_scale_width_));
  write_params(w, "snapshot_scale_height", format_unsigned(snapshot_scale_height_));
  write_params(w, "snapshot_jpeg_qual", format_unsigned(snapshot_jpeg_qual_));
  write_params(w, "snapshot_time_mode", format_unsigned(snapshot_time_mode_));

  // The names must match those tested in set_panel_with_xml_dict. The table holds pointers to the
  // members, so no record is copied for writing.
  const std::pair<const char*, const std::optional<PanelSettings>*> panels[] = {
      {"main_win", &main_window_settings_},
      {"audio_meters", &audio_meters_settings_},
      {"audio_mapping", &audio_mapping_settings_},
  };
  for (const auto& [name, panel] : panels) {
    // `panel` is a pointer to the optional, so this tests whether a record exists, not whether the
    // pointer is null.
    if (!*panel) continue;
    w.start_element("panel");
    // The name is written before the record adds its own attributes, because attributes have to be
    // in place before the element closes.
    w.write_attribute("name", name);
    (*panel)->write(w);
    w.end_element();
  }

  dialog_benchmark_.write(w);
  ui_bool_state_.write(w);

  // Closes `root`. Every start_element needs its end_element before the text is taken.
  w.end_element();
  return w.text();
}

// Nothing is returned to the caller: each failure ends in the log, except an unset path after the
// folder step, which returns quietly.
void GlobalSettings::save_xml_settings() const {
  try {
    // The text is complete before the disk is touched, so an exception while building it leaves
    // the previous file as it was.
    const std::string text = get_xml_str_content();
    // The folder must exist before the file can be written. create_pref_dir logs the cause itself,
    // and the line below adds what it meant for the save.
    if (!create_pref_dir()) {
      pelmo::log_line("Fail to create pref dir");
      return;
    }
    const std::optional<std::string> path = get_prefs_path();
    if (!path) return;
    std::string error;
    if (!pelmo::write_file_atomically(*path, text, &error)) {
      pelmo::log_line("Fail to write prefs file : " + error);
    }
  } catch (const std::exception& e) {
    pelmo::log_line(std::string("Error during pref save : ") + e.what());
  }
}

// Values are applied directly to this object while the file is being parsed, so an exception
// midway keeps those already applied and skips the window check below.
void GlobalSettings::load_xml_settings(const ScreenList& screens) {
  try {
    const std::optional<std::string> path = get_prefs_path();
    if (path) {
      // The outcome does not matter: a damaged file keeps what was read before the
      // damage, and the parser's error is not reported.
      prefs_xml_read_file(*path, [this](const std::string& name, const XmlAttributes& attrs) {
        // Elements are told apart by name alone. `root` and unknown names match no branch and pass
        // without a message.
        if (name == "params") {
          set_attributes_with_xml_dict(attrs);
        } else if (name == "dialog_params") {
          set_dialog_attributes_with_xml_dict(attrs);
        } else if (name == "ui_bool_setting") {
          ui_bool_state_.set_entry_for_xml_attribute(attrs);
        } else if (name == "panel") {
          set_panel_with_xml_dict(attrs);
        }
      });
    }
    // Must follow the parse, since `panel` elements create the records to be checked. It sits
    // outside the path test so that records already in memory are checked even when there is no
    // preferences path.
    const std::vector<PanelRect> frames = screens.screen_frames();
    // Iterates over pointers so that each member is updated in place; a list of plain optionals
    // would update copies.
    for (std::optional<PanelSettings>* panel :
         {&main_window_settings_, &audio_meters_settings_, &audio_mapping_settings_}) {
      if (*panel) (*panel)->update_is_valid_pos(frames);
    }
  } catch (const std::exception& e) {
    pelmo::log_line(std::string("Error during pref load : ") + e.what());
  }
}

void GlobalSettings::set_color_with_xml_dict(pelmo::SrgbColor* color, const XmlAttributes& attrs) {
  const std::optional<uint64_t> r = read_integer(attrs.find("r"));
  const std::optional<uint64_t> g = read_integer(attrs.find("g"));
  const std::optional<uint64_t> b = read_integer(attrs.find("b"));
  // One missing, unreadable or too large component rejects the whole colour, and the test comes
  // before any write so that no mix of old and new components can arise. For example, r="300"
  // leaves all three as they were.
  if (!r || !g || !b || *r > 255 || *g > 255 || *b > 255) {
    pelmo::log_line("ERREUR : Fail to parse RGB component : " + attrs.description());
    return;
  }
  const std::optional<uint64_t> a = read_integer(attrs.find("a"));
  *color = pelmo::SrgbColor::from_bytes(static_cast<unsigned>(*r), static_cast<unsigned>(*g),
                                        static_cast<unsigned>(*b));
  // Has to come after the assignment above, which replaces the whole colour including alpha.
  // Dividing by 255.0 keeps the fraction: 51 gives 0.2, where integer division would give 0. An
  // absent or too large `a` is ignored without rejecting the colour.
  if (a && *a <= 255) color->alpha = *a / 255.0;
}

// Tries the key against one group after another and returns at the first match, so each key should
// appear in one group only. A new property needs an entry here and a matching line in
// get_xml_str_content.
void GlobalSettings::set_attributes_with_xml_dict(const XmlAttributes& attrs) {
  const std::string* k = attrs.find("k");
  if (!k) {
    pelmo::log_line("Invalid xml params (no key) : " + attrs.description());
    return;
  }
  const std::string& key = *k;

  // Member pointers let one static table serve every instance. The colours come first because
  // their elements have no `v` and would be lost at the test for it further down.
  static const std::pair<const char*, pelmo::SrgbColor GlobalSettings::*> colors[] = {
      {"ui_col_safe_area_action", &GlobalSettings::ui_col_safe_area_action_},
      {"ui_col_safe_area_title", &GlobalSettings::ui_col_safe_area_title_},
      {"ui_col_video_area", &GlobalSettings::ui_col_video_area_},
      {"ui_col_display_area", &GlobalSettings::ui_col_display_area_},
      {"ui_letterbox_pillarbox_color", &GlobalSettings::ui_letterbox_pillarbox_color_},
      {"ui_custom_bg_color", &GlobalSettings::ui_custom_bg_color_},
      {"ui_custom_checkerboard_color_1", &GlobalSettings::ui_custom_checkerboard_color_1_},
      {"ui_custom_checkerboard_color_2", &GlobalSettings::ui_custom_checkerboard_color_2_},
  };
  for (const auto& [name, member] : colors) {
    if (key == name) {
      set_color_with_xml_dict(&(this->*member), attrs);
      return;
    }
  }

  const std::string* v = attrs.find("v");
  // Without a value nothing can be applied, whatever the key, so the element is skipped silently.
  if (!v) return;

  // The keys are those of the file, not of the members: "hide_controls_in_full_screen",
  // "play_audio_frame_by_frame" and "play_loop" differ from the names they point to.
  static const std::pair<const char*, bool GlobalSettings::*> bools[] = {
      {"ui_bitrate_unit_bits", &GlobalSettings::ui_bitrate_unit_bits_},
      {"ui_bandwidth_gpu_unit_bits", &GlobalSettings::ui_bandwidth_gpu_unit_bits_},
      {"ui_filesize_unit_ki", &GlobalSettings::ui_filesize_unit_ki_},
      {"allow_hide_embed_audio_tracks", &GlobalSettings::allow_hide_embed_audio_tracks_},
      {"mute_embed_audio_tracks_when_adding_wav",
       &GlobalSettings::mute_embed_audio_tracks_when_adding_wav_},
      {"hide_controls_in_full_screen", &GlobalSettings::hide_controls_full_screen_},
      {"ui_remember_windows_view_settings", &GlobalSettings::ui_remember_windows_view_settings_},
      {"import_auto_load_wave_files", &GlobalSettings::import_auto_load_wave_files_},
      {"warn_about_variable_fps", &GlobalSettings::warn_about_variable_fps_},
      {"warn_about_unsupported_audio", &GlobalSettings::warn_about_unsupported_audio_},
      {"warn_about_not_multiple_4", &GlobalSettings::warn_about_not_multiple_4_},
      {"warn_about_codec_hap", &GlobalSettings::warn_about_codec_hap_},
      {"warn_about_codec_hapa", &GlobalSettings::warn_about_codec_hapa_},
      {"warn_about_codec_hapq", &GlobalSettings::warn_about_codec_hapq_},
      {"warn_about_codec_hapqa", &GlobalSettings::warn_about_codec_hapqa_},
      {"warn_about_codec_hapalphaonly", &GlobalSettings::warn_about_codec_hapalphaonly_},
      {"warn_about_codec_hapr", &GlobalSettings::warn_about_codec_hapr_},
      {"warn_about_high_bitrate", &GlobalSettings::warn_about_high_bitrate_},
      {"play_audio_frame_by_frame", &GlobalSettings::playback_play_audio_seek_frame_by_frame_},
      {"view_show_controls", &GlobalSettings::view_show_controls_},
      {"play_loop", &GlobalSettings::is_loop_playback_},
  };
  for (const auto& [name, member] : bools) {
    if (key == name) {
      // Anything other than exactly "YES" switches the flag off, including "yes", "1" and an empty
      // value.
      this->*member = *v == "YES";
      return;
    }
  }

  if (key == "warn_bitrate_limit") {
    const double limit = pelmo::parse_leading_float(*v);
    // NaN, infinity and values up to and including 1.0 leave the present limit in place. The
    // finite test is needed for infinity, which would pass the comparison.
    if (std::isfinite(limit) && limit > 1.0) warn_bitrate_limit_ = limit;
    return;
  }
  if (key == "warn_high_bitrate_units") {
    const std::optional<uint32_t> units = read_integer_32(v);
    // Text that is not a number keeps the present units, unlike the view modes below, which are
    // set to a fixed value.
    if (!units) return;
    // Valid units are 0 to 3. A saved 2 is taken as it is, while 7 is reported and becomes 3.
    if (*units >= 4) {
      prefs_print("Invalid player high bitrate units : " + format_unsigned(*units) + "\n");
      warn_high_bitrate_units_ = 3;
    } else {
      warn_high_bitrate_units_ = *units;
    }
    return;
  }

  // View modes: a value that is not a number gives `rejected` silently; one out of
  // range gives `fallback` and a message without a line end.
  struct Mode {
    const char* key;
    uint32_t GlobalSettings::*member;
    // Kept separate from `fallback` so that a mode could treat unreadable text and a bad number
    // differently; in the rows below the two are equal.
    uint32_t rejected;
    uint32_t count;  // valid values are 0 .. count-1
    uint32_t fallback;
    const char* before;
    const char* after;
  };
  // Example with view_scaling_quality, whose count is 3: "2" is stored, while "5" prints "Unknown
  // scaling Mode val : 5 (default bilinear)" and stores 1. When adding a mode value, raise the
  // count here and the upper bound in get_xml_str_content together.
  static const Mode modes[] = {
      {"view_bg_mode", &GlobalSettings::view_bg_mode_, 0, 5, 0,
       "Unknown BaseGpu2dCanvas_BackgroundMode val : ", " (default Black)"},
      {"view_alpha_mode", &GlobalSettings::view_alpha_mode_, 0, 2, 0,
       "Unknown alpha Mode val : ", " (default premult)"},
      {"view_channels", &GlobalSettings::view_channels_, 0, 3, 0,
       "Unknown BaseGpu2dCanvas_ChannelMode val : ", " (default RGBA)"},
      {"view_scaling_quality", &GlobalSettings::view_scaling_quality_, 1, 3, 1,
       "Unknown scaling Mode val : ", " (default bilinear)"},
      {"view_cropbox_display_mode", &GlobalSettings::view_cropbox_display_mode_, 0, 2, 0,
       "Unknown crop box display Mode val : ", " (default video data)"},
  };
  for (const Mode& m : modes) {
    if (key != m.key) continue;
    const std::optional<uint32_t> val = read_integer_32(v);
    if (!val) {
      this->*m.member = m.rejected;
    } else if (*val >= m.count) {
      prefs_print(m.before + format_unsigned(*val) + m.after);
      this->*m.member = m.fallback;
    } else {
      this->*m.member = *val;
    }
    return;
  }

  if (key == "ui_timemode") {
    const std::optional<uint32_t> val = read_integer_32(v);
    // Kept out of the mode table because a bad value is replaced without a message: "3" is stored,
    // and "4" or unreadable text gives 0.
    ui_timemode_ = val && *val <= 3 ? *val : 0;
    return;
  }

  static const std::pair<const char*, uint64_t GlobalSettings::*> snapshot_values[] = {
      {"snapshot_format", &GlobalSettings::snapshot_format_},
      {"snapshot_dst_folder_mode", &GlobalSettings::snapshot_dst_folder_mode_},
      {"snapshot_scale_mode", &GlobalSettings::snapshot_scale_mode_},
      {"snapshot_scale_width", &GlobalSettings::snapshot_scale_width_},
      {"snapshot_scale_height", &GlobalSettings::snapshot_scale_height_},
      {"snapshot_jpeg_qual", &GlobalSettings::snapshot_jpeg_qual_},
      {"snapshot_time_mode", &GlobalSettings::snapshot_time_mode_},
  };
  for (const auto& [name, member] : snapshot_values) {
    if (key == name) {
      // Unreadable text keeps the present number, and any 64-bit value that can be read is stored.
      if (const std::optional<uint64_t> val = read_integer(v)) this->*member = *val;
      return;
    }
  }

  if (key == "snapshot_custom_folder_path") {
    // An empty value does not clear a path that is already set.
    if (!v->empty()) snapshot_custom_folder_path_ = *v;
    return;
  }
  if (key == "file_test_warn_chunks") {
    // This key arrives as an ordinary `params` element but ends up among the named states,
    // overriding the YES set by the constructor. get_xml_str_content writes no `params` line for
    // it.
    ui_bool_state_.set_val_for_key(*v == "YES", "ui_file_test_warn_chunks_state");
    return;
  }
  // Any other key: ignored.
}

void GlobalSettings::set_dialog_attributes_with_xml_dict(const XmlAttributes& attrs) {
  const std::string* d = attrs.find("d");
  if (!d) {
    pelmo::log_line("Invalid dialog xml params (no dialog key) : " + attrs.description());
    return;
  }
  if (*d == "benchmark_dialog") {
    // The benchmark record interprets the remaining attributes itself; this method only chooses
    // the receiver.
    dialog_benchmark_.set_with_xml_attribute(attrs);
  } else {
    pelmo::log_line("Unknown dialog key : " + *d);
  }
}

void GlobalSettings::set_panel_with_xml_dict(const XmlAttributes& attrs) {
  std::optional<PanelSettings> panel = PanelSettings::create_with_xml_dict(attrs);
  const std::string* name = attrs.find("name");
  // Tested after parsing, so an element lacking either part leaves the stored records alone and no
  // message is logged here.
  if (!panel || !name) return;
  if (*name == "main_win") {
    // The parsed record replaces the whole earlier one. If the file holds several panels with the
    // same name, the last usable one stays.
    main_window_settings_ = std::move(panel);
  } else if (*name == "audio_meters") {
    audio_meters_settings_ = std::move(panel);
  } else if (*name == "audio_mapping") {
    audio_mapping_settings_ = std::move(panel);
  } else {
    // The record is discarded, but the name is logged, so a spelling that differs from the
    // writer's panel table shows up there.
    pelmo::log_line("Unknown panel name : " + *name);
  }
}
