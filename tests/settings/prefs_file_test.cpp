/*
 * Runs the preferences through a real file in a temporary folder: settings are saved, the text is
 * compared, and the file is loaded into another object. The loader also takes a list of screens,
 * against which it marks each window position as usable or not. Hand-written files cover bad
 * values, unknown names and cut documents, where the resulting settings and the exact output on
 * both streams are checked. The last tests change the process locale, folder permissions or the
 * folder itself, and have to undo what would outlive them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "fixtures/run_tool.h"
#include "prefs_test_support.h"
#include "settings/global_settings.h"

namespace {

using prefs_test::capture_output;
using prefs_test::FakeWindow;
using prefs_test::FixedScreens;
using prefs_test::prefs_document;

// Its right edge at 1920 and left edge at 0 decide which saved frames count as usable in the tests
// below.
const std::vector<PanelRect> kOneScreen = {{0, 0, 1920, 1080}};

// Opened as binary so that the bytes are compared unchanged, line endings included. If the file
// cannot be opened the result is empty and the comparisons fail.
std::string golden_default_file() {
  std::ifstream in(PELMO_SOURCE_DIR "/tests/settings/default_prefs.xml", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every property away from its default, with values the file keeps exactly
// (numbers that single precision holds, colours made of bytes).
GlobalSettings changed_settings() {
  // A property left at its default here would pass the read-back test even if it were never
  // written or read, so a new property needs a line in this function.
  GlobalSettings s;
  s.setUi_bitrate_unit_bits(false);
  s.setUi_bandwidth_gpu_unit_bits(false);
  s.setUi_filesize_unit_ki(false);
  s.setAllow_hide_embed_audio_tracks(true);
  s.setHide_controls_full_screen(true);
  s.setUi_remember_windows_view_settings(false);
  s.setImport_auto_load_wave_files(true);
  s.setWarn_about_variable_fps(false);
  s.setWarn_about_unsupported_audio(false);
  s.setWarn_about_not_multiple_4(true);
  s.setWarn_about_codec_hap(true);
  s.setWarn_about_codec_hapa(true);
  s.setWarn_about_codec_hapq(true);
  s.setWarn_about_codec_hapqa(true);
  s.setWarn_about_codec_hapalphaonly(true);
  s.setWarn_about_codec_hapr(true);
  s.setPlayback_play_audio_seek_frame_by_frame(false);
  s.setView_show_controls(false);
  s.setIs_loop_playback(true);
  s.setMute_embed_audio_tracks_when_adding_wav(true);
  s.setWarn_about_high_bitrate(true);
  s.setView_bg_mode(4);
  s.setView_alpha_mode(1);
  s.setView_channels(2);
  s.setView_scaling_quality(2);
  s.setWarn_high_bitrate_units(1);
  s.setView_cropbox_display_mode(1);
  s.setUi_timemode(3);
  s.setSnapshot_format(1);
  s.setSnapshot_dst_folder_mode(2);
  // Holds characters that cannot stand as they are in an XML attribute, or would not survive
  // there: quotes, an ampersand, angle brackets, a tab, a line feed and a carriage return.
  s.setSnapshot_custom_folder_path("/media/show \"A&B\"/<stills>\tTake 1\nline 2\r");
  s.setSnapshot_scale_mode(2);
  // The largest 64-bit unsigned value, which would be changed by a detour through a signed or
  // floating-point type.
  s.setSnapshot_scale_width(18446744073709551615u);
  s.setSnapshot_scale_height(2160);
  s.setSnapshot_jpeg_qual(75);
  s.setSnapshot_time_mode(4);
  // Without a fourth argument the colour is opaque. The colours with 7, 0, 254 and 128 check that
  // alpha is kept as well.
  s.setUi_col_safe_area_action(pelmo::SrgbColor::from_bytes(1, 2, 3));
  s.setUi_col_safe_area_title(pelmo::SrgbColor::from_bytes(4, 5, 6, 7));
  s.setUi_col_video_area(pelmo::SrgbColor::from_bytes(8, 9, 10, 0));
  s.setUi_col_display_area(pelmo::SrgbColor::from_bytes(11, 12, 13, 254));
  s.setUi_letterbox_pillarbox_color(pelmo::SrgbColor::from_bytes(14, 15, 16));
  s.setUi_custom_bg_color(pelmo::SrgbColor::from_bytes(17, 18, 19));
  s.setUi_custom_checkerboard_color_1(pelmo::SrgbColor::from_bytes(20, 21, 22));
  s.setUi_custom_checkerboard_color_2(pelmo::SrgbColor::from_bytes(23, 24, 25, 128));
  // Read back through single precision, so the value must be one that a float holds exactly, as
  // 2000000000 is.
  s.setWarn_bitrate_limit(2000000000.0);
  // The fractions .5 and .25 are exact in binary and fit in six decimals, so the frames come back
  // equal.
  const FakeWindow main_win({100.5, 200, 800, 600}, true, true);
  const FakeWindow meters({10, 20, 300, 400.25}, false, true);
  const FakeWindow mapping({-0.5, 0, 30, 40}, false, false);  // off screen
  s.set_main_win_params(&main_win);
  s.set_panel_audio_meter_params(&meters);
  s.set_panel_audio_mapping_params(&mapping);
  s.dialog_benchmark().setUi_mode(2);
  // The value comes first and the key second, the reverse of get_ui_bool_state(), which takes the
  // key first.
  s.set_ui_bool_state(false, "ui_file_test_warn_chunks_state");
  s.set_safe_area_visible(true);
  s.set_enable_trackpad_pan(false);
  // This key is not among the defaults, so the file must carry states beyond the initial three.
  s.set_ui_bool_state(true, "prefs_snapshot");
  return s;
}

// GoogleTest builds a new fixture for each test, so a file written by one test is not seen by the
// next.
class PrefsFile : public prefs_test::PrefsFolderTest {};

TEST_F(PrefsFile, DefaultsMatchTheGoldenFileAndReadBackEqual) {
  const GlobalSettings defaults;
  const auto saved = capture_output([&] { defaults.save_xml_settings(); });
  EXPECT_EQ(saved.err, "");
  // The file lands in $XDG_CONFIG_HOME/PelmoHapEncoder.
  EXPECT_EQ(defaults.get_prefs_path(), prefs_path());
  EXPECT_EQ(read_prefs(), golden_default_file());
  // The text built in memory and the saved file must be the same bytes.
  EXPECT_EQ(defaults.get_xml_str_content(), golden_default_file());

  GlobalSettings loaded;
  loaded.setView_bg_mode(3);  // changed so the read must restore it
  // Silence on both streams shows that no default value is rejected by the reader's own range
  // checks.
  const auto read = capture_output([&] { loaded.load_xml_settings(FixedScreens(kOneScreen)); });
  EXPECT_EQ(read.out, "");
  EXPECT_EQ(read.err, "");
  EXPECT_EQ(loaded, defaults);
}

TEST_F(PrefsFile, EveryPropertyReadsBack) {
  const GlobalSettings original = changed_settings();
  original.save_xml_settings();
  GlobalSettings loaded;
  loaded.load_xml_settings(FixedScreens(kOneScreen));

  // The valid position flag is worked out at load time, so the loaded object cannot equal the
  // original as it stands. The mapping window starts at x -0.5, left of the screen's edge at 0,
  // and its flag turns false while the other two windows fit.
  GlobalSettings expected = original;
  auto mapping = *expected.audio_mapping_settings();
  mapping.setIs_valid_pos(false);  // its frame leaves the screen
  expected.setAudio_mapping_settings(mapping);
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(loaded.snapshot_custom_folder_path(), original.snapshot_custom_folder_path());
  EXPECT_TRUE(loaded.main_window_settings()->is_valid_pos());
  EXPECT_FALSE(loaded.audio_mapping_settings()->is_valid_pos());
  // Writing what was read gives the same file.
  EXPECT_EQ(loaded.get_xml_str_content(), original.get_xml_str_content());
  const std::string text = read_prefs();
  // Colours are held as fractions but written as bytes, so 23/255 must come out as 23 again and
  // not 22.
  EXPECT_NE(text.find("\t<params k=\"ui_custom_checkerboard_color_2\" r=\"23\" g=\"24\" b=\"25\" "
                      "a=\"128\" />\n"),
            std::string::npos);
  // Tab, line feed and carriage return need character references, because an XML parser turns raw
  // ones inside an attribute into spaces.
  EXPECT_NE(
      text.find(
          "k=\"snapshot_custom_folder_path\" v=\"/media/show &quot;A&amp;B&quot;/&lt;stills&gt;"
          "&#9;Take 1&#10;line 2&#13;\""),
      std::string::npos);
  EXPECT_NE(
      text.find(
          "\t<panel name=\"main_win\" is_visible=\"YES\" is_full_screen=\"YES\" x=\"100.500000\" "
          "y=\"200.000000\" w=\"800.000000\" h=\"600.000000\" />\n"),
      std::string::npos);
}

// One reading case: the elements of a file, the check of the result, and what must
// appear on standard output and in the log.
struct ReadCase {
  const char* name;
  // Usually only the elements, which the loop wraps in a document. Text that starts with an XML
  // declaration is used as the complete file.
  const char* elements;
  // Gets the settings after the load and returns whether they are as expected.
  std::function<bool(const GlobalSettings&)> check;
  // Compared in full, including whether a line break follows, as is the logged text.
  const char* printed;
  const char* logged;
};

// Bad values do not all end the same way. Background mode 7 gives 0 with a message, while abc, -1
// and 2^32 give 0 silently. Bitrate units of 9 go back to 3, but -2 leaves the earlier 1 in place.
// A bitrate limit of 0.5, abc or 1e40 leaves 8000000000. Limits are read in single precision,
// where neighbouring values near 1234567890 are 128 apart, so that number becomes 1234567936.
TEST_F(PrefsFile, ReadingCases) {
  // Many cases give the same key twice, first with a good value other than the default and then
  // with a bad one. The first makes it visible whether the bad value resets the property or is
  // ignored.
  const ReadCase cases[] = {
      {"bg mode 7 falls back to Black",
       R"(<params k="view_bg_mode" v="2" /><params k="view_bg_mode" v="7" />)",
       [](const GlobalSettings& s) { return s.view_bg_mode() == 0; },
       "Unknown BaseGpu2dCanvas_BackgroundMode val : 7 (default Black)", ""},
      {"bg mode abc", R"(<params k="view_bg_mode" v="2" /><params k="view_bg_mode" v="abc" />)",
       [](const GlobalSettings& s) { return s.view_bg_mode() == 0; }, "", ""},
      {"bg mode -1", R"(<params k="view_bg_mode" v="2" /><params k="view_bg_mode" v="-1" />)",
       [](const GlobalSettings& s) { return s.view_bg_mode() == 0; }, "", ""},
      {"bg mode 2^32",
       R"(<params k="view_bg_mode" v="2" /><params k="view_bg_mode" v="4294967296" />)",
       [](const GlobalSettings& s) { return s.view_bg_mode() == 0; }, "", ""},
      {"scaling not a number", R"(<params k="view_scaling_quality" v="best" />)",
       [](const GlobalSettings& s) { return s.view_scaling_quality() == 1; }, "", ""},
      {"scaling 5",
       R"(<params k="view_scaling_quality" v="2" /><params k="view_scaling_quality" v="5" />)",
       [](const GlobalSettings& s) { return s.view_scaling_quality() == 1; },
       "Unknown scaling Mode val : 5 (default bilinear)", ""},
      {"alpha, channels, crop box out of range",
       R"(<params k="view_alpha_mode" v="2" /><params k="view_channels" v="3" /><params k="view_cropbox_display_mode" v="9" />)",
       [](const GlobalSettings& s) {
         // The three messages come out in element order and run together, since none of them ends
         // with a line break.
         return s.view_alpha_mode() == 0 && s.view_channels() == 0 &&
                s.view_cropbox_display_mode() == 0;
       },
       "Unknown alpha Mode val : 2 (default premult)"
       "Unknown BaseGpu2dCanvas_ChannelMode val : 3 (default RGBA)"
       "Unknown crop box display Mode val : 9 (default video data)",
       ""},
      {"units 9",
       R"(<params k="warn_high_bitrate_units" v="1" /><params k="warn_high_bitrate_units" v="9" />)",
       [](const GlobalSettings& s) { return s.warn_high_bitrate_units() == 3; },
       "Invalid player high bitrate units : 9\n", ""},
      {"units -2",
       R"(<params k="warn_high_bitrate_units" v="1" /><params k="warn_high_bitrate_units" v="-2" />)",
       [](const GlobalSettings& s) { return s.warn_high_bitrate_units() == 1; }, "", ""},
      {"units 0", R"(<params k="warn_high_bitrate_units" v="0" />)",
       [](const GlobalSettings& s) { return s.warn_high_bitrate_units() == 0; }, "", ""},
      {"limit 0.5", R"(<params k="warn_bitrate_limit" v="0.5" />)",
       [](const GlobalSettings& s) { return s.warn_bitrate_limit() == 8000000000.0; }, "", ""},
      {"limit abc", R"(<params k="warn_bitrate_limit" v="abc" />)",
       [](const GlobalSettings& s) { return s.warn_bitrate_limit() == 8000000000.0; }, "", ""},
      {"limit 1e40", R"(<params k="warn_bitrate_limit" v="1e40" />)",
       [](const GlobalSettings& s) { return s.warn_bitrate_limit() == 8000000000.0; }, "", ""},
      {"limit 2e9", R"(<params k="warn_bitrate_limit" v="2e9" />)",
       [](const GlobalSettings& s) { return s.warn_bitrate_limit() == 2000000000.0; }, "", ""},
      {"limit in single precision", R"(<params k="warn_bitrate_limit" v="1234567890" />)",
       [](const GlobalSettings& s) { return s.warn_bitrate_limit() == 1234567936.0; }, "", ""},
      {"colour component 300", R"(<params k="ui_custom_bg_color" r="10" g="300" b="0" />)",
       [](const GlobalSettings& s) {
         // 27, 43, 54 is the default background. One component above 255 discards the whole
         // colour, so the good r of 10 is not taken either.
         return s.ui_custom_bg_color() == pelmo::SrgbColor::from_bytes(27, 43, 54);
       },
       "",
       "ERREUR : Fail to parse RGB component : {k=\"ui_custom_bg_color\", r=\"10\", g=\"300\", "
       "b=\"0\"}\n"},
      {"colour without b", R"(<params k="ui_custom_bg_color" r="10" g="30" v="x" />)",
       [](const GlobalSettings& s) {
         // A missing component is handled like one out of range, and the log lists the attributes
         // as they were read.
         return s.ui_custom_bg_color() == pelmo::SrgbColor::from_bytes(27, 43, 54);
       },
       "",
       "ERREUR : Fail to parse RGB component : {k=\"ui_custom_bg_color\", r=\"10\", g=\"30\", "
       "v=\"x\"}\n"},
      {"alpha 999", R"(<params k="ui_custom_bg_color" r="10" g="30" b="0" a="999" />)",
       [](const GlobalSettings& s) {
         // A bad alpha is treated more mildly than a bad component: r, g and b are kept, alpha
         // becomes opaque and nothing is logged.
         return s.ui_custom_bg_color() == pelmo::SrgbColor::from_bytes(10, 30, 0);
       },
       "", ""},
      {"alpha 128", R"(<params k="ui_col_video_area" r="10" g="30" b="0" a="128" />)",
       [](const GlobalSettings& s) {
         // Alpha 128 has to survive the way to a fraction and back to a byte, so the written
         // element is checked too.
         return s.ui_col_video_area() == pelmo::SrgbColor::from_bytes(10, 30, 0, 128) &&
                s.get_xml_str_content().find(
                    R"(<params k="ui_col_video_area" r="10" g="30" b="0" a="128" />)") !=
                    std::string::npos;
       },
       "", ""},
      {"boolean yes", R"(<params k="play_loop" v="YES" /><params k="play_loop" v="yes" />)",
       [](const GlobalSettings& s) { return !s.is_loop_playback(); }, "", ""},
      {"boolean YES", R"(<params k="hide_controls_in_full_screen" v="YES" />)",
       [](const GlobalSettings& s) { return s.hide_controls_full_screen(); }, "", ""},
      {"jpeg quality 500", R"(<params k="snapshot_jpeg_qual" v="500" />)",
       [](const GlobalSettings& s) { return s.snapshot_jpeg_qual() == 500; }, "", ""},
      {"snapshot value not a number", R"(<params k="snapshot_scale_width" v="wide" />)",
       [](const GlobalSettings& s) { return s.snapshot_scale_width() == 1920; }, "", ""},
      {"time mode 7", R"(<params k="ui_timemode" v="2" /><params k="ui_timemode" v="7" />)",
       [](const GlobalSettings& s) { return s.ui_timemode() == 0; }, "", ""},
      {"empty folder path", R"(<params k="snapshot_custom_folder_path" v="" />)",
       [](const GlobalSettings& s) {
         // An empty path counts as no path, and a property without a value is left out when
         // writing.
         return !s.snapshot_custom_folder_path() &&
                s.get_xml_str_content().find("snapshot_custom_folder_path") == std::string::npos;
       },
       "", ""},
      {"unknown boolean state kept and written back",
       R"(<ui_bool_setting k="ui_later_version_state" v="YES" />)",
       [](const GlobalSettings& s) {
         // Unlike an unknown params key, which is dropped, an unknown boolean state stays in the
         // map and is saved again.
         return s.get_ui_bool_state("ui_later_version_state", false) &&
                s.get_xml_str_content().find(
                    "\t<ui_bool_setting k=\"ui_later_version_state\" v=\"YES\" />\n") !=
                    std::string::npos;
       },
       "", ""},
      {"earlier chunk-warning key", R"(<params k="file_test_warn_chunks" v="NO" />)",
       [](const GlobalSettings& s) {
         // The params key file_test_warn_chunks fills the state named
         // ui_file_test_warn_chunks_state. The fallback is true, so false can only come from the
         // file.
         return !s.get_ui_bool_state("ui_file_test_warn_chunks_state", true);
       },
       "", ""},
      {"benchmark mode 3",
       R"(<dialog_params d="benchmark_dialog" k="ui_mode" v="2" /><dialog_params d="benchmark_dialog" k="ui_mode" v="3" />)",
       [](const GlobalSettings& s) { return s.dialog_benchmark().ui_mode() == 0; },
       "Invalid player benchmark ui mode mode : 3\n", ""},
      {"dialog without d", R"(<dialog_params k="ui_mode" v="1" />)",
       [](const GlobalSettings& s) { return s.dialog_benchmark().ui_mode() == 0; }, "",
       "Invalid dialog xml params (no dialog key) : {k=\"ui_mode\", v=\"1\"}\n"},
      {"unknown dialog", R"(<dialog_params d="export_dialog" k="ui_mode" v="1" />)",
       [](const GlobalSettings& s) { return s.dialog_benchmark().ui_mode() == 0; }, "",
       "Unknown dialog key : export_dialog\n"},
      {"params without key", R"(<params v="YES" />)",
       [](const GlobalSettings& s) { return s == GlobalSettings(); }, "",
       "Invalid xml params (no key) : {v=\"YES\"}\n"},
      {"unknown key and element", R"(<params k="future" v="1" /><other k="play_loop" v="YES" />)",
       [](const GlobalSettings& s) { return s == GlobalSettings(); }, "", ""},
      {"elements anywhere in the tree", R"(<group><params k="play_loop" v="YES" /></group>)",
       [](const GlobalSettings& s) { return s.is_loop_playback(); }, "", ""},
      {"unknown panel name",
       R"(<panel name="floating" is_visible="YES" is_full_screen="NO" x="1" y="2" w="3" h="4" />)",
       [](const GlobalSettings& s) { return s == GlobalSettings(); }, "",
       "Unknown panel name : floating\n"},
      {"panel without w keeps the earlier record",
       R"(<panel name="audio_meters" is_visible="YES" x="1" y="2" w="3" h="4" /><panel name="audio_meters" is_visible="NO" x="5" y="6" h="8" />)",
       [](const GlobalSettings& s) {
         // The second element has no width and so yields no record. Nothing of it is applied, not
         // even its is_visible of NO, and the frame 1, 2, 3, 4 remains.
         return s.is_panel_audio_meters_visible() &&
                s.audio_meters_settings()->get_panel_rect() == PanelRect{1, 2, 3, 4};
       },
       "", "Error width\n"},
      {"panel without name", R"(<panel x="1" y="2" w="3" h="4" />)",
       [](const GlobalSettings& s) { return s == GlobalSettings(); }, "", ""},
      {"file cut in the middle",
       R"(<?xml version="1.0" encoding="UTF-8" ?><root><params k="play_loop" v="YES" />)"
       R"(<params k="view_bg_mode" v="2" /><params k="ui_timemode" v="3)",
       [](const GlobalSettings& s) {
         // Elements completed before the cut count. The ui_timemode element never closes its
         // attribute, so its 3 is not applied and the default 0 stays.
         return s.is_loop_playback() && s.view_bg_mode() == 2 && s.ui_timemode() == 0;
       },
       "", ""},
  };
  for (const ReadCase& c : cases) {
    const std::string elements = c.elements;
    write_prefs(elements.starts_with("<?xml") ? elements : prefs_document(elements));
    // A new object for each case, so that values from the case before cannot satisfy the check.
    GlobalSettings s;
    const auto o = capture_output([&] { s.load_xml_settings(FixedScreens(kOneScreen)); });
    EXPECT_TRUE(c.check(s)) << c.name;
    EXPECT_EQ(o.out, c.printed) << c.name;
    EXPECT_EQ(o.err, c.logged) << c.name;
  }
}

TEST_F(PrefsFile, CutFileKeepsWhatCameBeforeTheCut) {
  const std::string full = changed_settings().get_xml_str_content();
  // The quotes in the search text keep it from matching warn_about_codec_hapalphaonly. Adding 8
  // ends the file right after k="warn_ and so inside an open attribute.
  const size_t cut = full.find("k=\"warn_about_codec_hapa\"") + 8;
  write_prefs(full.substr(0, cut));
  GlobalSettings s;
  const auto o = capture_output([&] { s.load_xml_settings(FixedScreens(kOneScreen)); });
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "");  // the parser's error is not reported
  // Before the cut: read.
  EXPECT_FALSE(s.ui_bitrate_unit_bits());
  EXPECT_EQ(s.ui_custom_bg_color(), pelmo::SrgbColor::from_bytes(17, 18, 19));
  EXPECT_TRUE(s.warn_about_codec_hap());
  // From the cut on: defaults.
  EXPECT_FALSE(s.warn_about_codec_hapa());
  EXPECT_EQ(s.warn_bitrate_limit(), 8000000000.0);
  EXPECT_EQ(s.snapshot_scale_width(), 1920u);
  EXPECT_FALSE(s.main_window_settings());
  // The changed states were lost with the end of the file, so the three initial entries must still
  // be there.
  EXPECT_EQ(s.ui_bool_state(), GlobalSettings().ui_bool_state());
}

TEST_F(PrefsFile, PanelsAreCheckedAgainstThePresentScreens) {
  // The unfinished element at the end makes the parse fail after both panels were read. The screen
  // check must still be made for them, or the second panel would keep its initial flag of true.
  write_prefs(prefs_document(
      R"(<panel name="main_win" is_visible="YES" is_full_screen="NO" x="100.5" y="200" w="800" h="600" />)"
      R"(<panel name="audio_mapping" is_visible="YES" is_full_screen="NO" x="1500" y="200" w="800" h="600" />)"
      "<broken"));
  GlobalSettings s;
  s.load_xml_settings(FixedScreens(kOneScreen));
  // Both records must exist before they are dereferenced below.
  ASSERT_TRUE(s.main_window_settings() && s.audio_mapping_settings());
  EXPECT_TRUE(s.main_window_settings()->is_valid_pos());
  EXPECT_FALSE(s.audio_mapping_settings()->is_valid_pos());  // right edge at 2300
  // Visibility is the saved flag and does not depend on whether the position is usable.
  EXPECT_TRUE(s.is_panel_audio_mapping_visible());

  // No screens at all: nothing is restored.
  GlobalSettings none;
  none.load_xml_settings(FixedScreens());
  EXPECT_FALSE(none.main_window_settings()->is_valid_pos());
}

TEST_F(PrefsFile, MissingFileOrFolderInItsPlaceKeepsTheDefaults) {
  GlobalSettings s;
  // No file has been written yet, which is the normal state on a first start, so nothing may be
  // reported.
  auto o = capture_output([&] { s.load_xml_settings(FixedScreens(kOneScreen)); });
  EXPECT_EQ(s, GlobalSettings());
  EXPECT_EQ(o.err + o.out, "");
  // Puts a folder at the path of the file itself, so that the path exists but cannot be read as a
  // file.
  std::filesystem::create_directories(prefs_path());
  o = capture_output([&] { s.load_xml_settings(FixedScreens(kOneScreen)); });
  EXPECT_EQ(s, GlobalSettings());
  EXPECT_EQ(o.err + o.out, "");
}

// Switches the C library to a locale that writes 1,5 for 1.5: an installed one, or
// one built from the system's locale sources into a temporary folder.
class CommaLocale {
 public:
  // Tries the installed locales first and builds one only if none of them writes a comma.
  explicit CommaLocale(const std::filesystem::path& build_dir) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      // setlocale() returns null for a locale that is not installed. The printed number is checked
      // too, since only the decimal sign matters here.
      if (std::setlocale(LC_ALL, name) && uses_comma()) return;
    }
    // localedef writes the compiled locale into a folder of this name, and setlocale() is later
    // given the same name.
    const std::string out = (build_dir / "de_DE.UTF-8").string();
    pelmo::testing::run_tool({"localedef", "-i", "de_DE", "-f", "UTF-8", out});
    // The C library looks in LOCPATH when setlocale() is called, so the variable has to be set
    // before it. Should the build fail, the comma check in the test leads to a skip.
    setenv("LOCPATH", build_dir.c_str(), 1);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
  }
  // Locale and environment belong to the whole process. Without this, tests that run later would
  // format numbers with a comma.
  ~CommaLocale() {
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
  }
  // Asks the C library by printing a number, so it reports the locale now in force, whatever its
  // name.
  static bool uses_comma() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    return std::string(buf) == "1,5";
  }
};

TEST_F(PrefsFile, CommaDecimalLocaleStillWritesAndReadsPoints) {
  // Must stay alive until the end of the test, because its destructor switches the locale back.
  // That also happens when the test is skipped below.
  CommaLocale locale(tmp_.path());
  if (!CommaLocale::uses_comma()) GTEST_SKIP() << "no comma-decimal locale can be made here";

  const GlobalSettings defaults;
  defaults.save_xml_settings();
  EXPECT_EQ(read_prefs(), golden_default_file());

  GlobalSettings changed = changed_settings();
  // Has a fraction that single precision still holds exactly, so both the written text and the
  // value read back can be compared.
  changed.setWarn_bitrate_limit(123456.5);
  changed.save_xml_settings();
  const std::string text = read_prefs();
  EXPECT_NE(text.find(R"(<params k="warn_bitrate_limit" v="123456.500000" />)"), std::string::npos);
  EXPECT_NE(text.find(R"(x="100.500000")"), std::string::npos);
  // None of the changed values contains a comma, so one found anywhere would be a decimal comma.
  EXPECT_EQ(text.find(','), std::string::npos);

  GlobalSettings loaded;
  loaded.load_xml_settings(FixedScreens(kOneScreen));
  // A reader that followed the locale would stop at the point and give 123456, 100 and 400 in
  // these three checks.
  EXPECT_EQ(loaded.warn_bitrate_limit(), 123456.5);
  EXPECT_EQ(loaded.main_window_settings()->coord_x(), 100.5);
  EXPECT_EQ(loaded.audio_meters_settings()->height(), 400.25);
  EXPECT_EQ(loaded.get_xml_str_content(), text);
}

TEST_F(PrefsFile, UnwritableFolderFailsCleanlyAndKeepsTheEarlierFile) {
  const GlobalSettings defaults;
  defaults.save_xml_settings();
  const std::string before = read_prefs();
  // Ordinary users must reach the folder to meet its permissions.
  ::chmod(tmp_.path().c_str(), 0755);
  ::chmod(prefs_folder().c_str(), 0555);
  // Permission bits do not stop root, so the save runs in a child process without privileges. Mode
  // 0555 lets it enter and list the folder but not create a file there. The result is the child's
  // log, or empty if the child could not run.
  const std::optional<std::string> logged = prefs_test::run_unprivileged([] {
    GlobalSettings s;
    s.setIs_loop_playback(true);
    s.save_xml_settings();
  });
  ::chmod(prefs_folder().c_str(), 0755);
  // A failed assertion leaves the test at once, so the folder's mode is restored before this
  // point.
  ASSERT_TRUE(logged) << "the unprivileged child did not run";
  // The message names the preferences file itself and the system's reason.
  EXPECT_EQ(*logged, "Fail to write prefs file : Cannot write \"" + prefs_folder() +
                         "/pelmo_hap_player_prefs.xml\": Permission denied\n");
  EXPECT_EQ(read_prefs(), before);
  // The earlier file must be the only entry, so a failed save may not leave a partial or temporary
  // file beside it.
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(prefs_folder()))
    ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST_F(PrefsFile, FolderThatCannotBeCreatedIsReported) {
  // The temporary stream closes at the end of this statement, so the file is in place before the
  // save tries to create a folder of the same name.
  std::ofstream(prefs_folder()) << "a file in the folder's place";
  GlobalSettings s;
  const auto o = capture_output([&] { s.save_xml_settings(); });
  // The reason after this prefix comes from the system and may vary, so only the beginning and the
  // end of the log are compared.
  EXPECT_TRUE(o.err.starts_with("Failed to create directory \"" + prefs_folder() + "\". Error: "))
      << o.err;
  EXPECT_TRUE(o.err.ends_with("\nFail to create pref dir\n")) << o.err;
}

}  // namespace
