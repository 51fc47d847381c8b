/*
 * Checks the settings object in memory, without any preferences file. Fresh objects are compared
 * with literal defaults, and setters are called so that the matching getters can be read back.
 * Behind the getters sit typed properties, a map of booleans under string keys where an absent key
 * is answered by a fallback, and window records from which panel visibility is taken. Each test
 * builds its own objects, so the tests can run in any order.
 */
#include "settings/global_settings.h"

#include <gtest/gtest.h>

#include "prefs_test_support.h"

namespace {

using prefs_test::FakeWindow;

TEST(GlobalSettings, FreshObjectAnswersItsDefaults) {
  const GlobalSettings s;
  EXPECT_FALSE(s.is_safe_area_visible());
  EXPECT_FALSE(s.is_video_area_visible());
  EXPECT_FALSE(s.is_display_window_area_visible());
  EXPECT_TRUE(s.is_trackpad_pan_enable());
  EXPECT_TRUE(s.is_trackpad_zoom_enable());
  EXPECT_TRUE(s.need_display_warn_sound_card());
  EXPECT_FALSE(s.is_panel_audio_meters_visible());
  EXPECT_FALSE(s.is_panel_audio_mapping_visible());
  // Only these three states are stored at first. The trackpad and sound card answers above are
  // true without an entry here, so they come from a fallback.
  const std::map<std::string, bool> states = {{"ui_file_test_warn_chunks_state", true},
                                              {"ui_audio_analyse_use_in_out_range", true},
                                              {"ui_safe_area_visible", false}};
  EXPECT_EQ(s.ui_bool_state().dict_values(), states);
  // A window record is absent until one is saved or read, which is not the same as a record with a
  // zero frame.
  EXPECT_FALSE(s.main_window_settings());
  EXPECT_FALSE(s.audio_meters_settings());
  EXPECT_FALSE(s.audio_mapping_settings());
  EXPECT_FALSE(s.snapshot_custom_folder_path());
  EXPECT_EQ(s.dialog_benchmark().ui_mode(), 0u);
  EXPECT_EQ(s.warn_bitrate_limit(), 8000000000.0);
  EXPECT_EQ(s.view_scaling_quality(), 1u);
  EXPECT_EQ(s.warn_high_bitrate_units(), 3u);
  EXPECT_EQ(s.snapshot_scale_width(), 1920u);
  EXPECT_EQ(s.snapshot_scale_height(), 1080u);
  EXPECT_EQ(s.snapshot_jpeg_qual(), 90u);
  EXPECT_EQ(s.snapshot_time_mode(), 1u);
}

// The colours the renderer reads.
TEST(GlobalSettings, DefaultColoursHaveTheExactComponents) {
  const GlobalSettings s;
  EXPECT_EQ(s.ui_letterbox_pillarbox_color(), (pelmo::SrgbColor{0.0, 0.0, 0.0, 1.0}));
  // Components are bytes divided by 255 and compared exactly: 27/255, 43/255 and 54/255 here.
  EXPECT_EQ(s.ui_custom_bg_color(),
            (pelmo::SrgbColor{0.10588235294117647, 0.16862745098039217, 0.21176470588235294, 1.0}));
  EXPECT_EQ(s.ui_custom_checkerboard_color_1(), (pelmo::SrgbColor{1.0, 1.0, 1.0, 1.0}));
  EXPECT_EQ(s.ui_custom_checkerboard_color_2(),
            (pelmo::SrgbColor{0.8941176470588236, 0.3333333333333333, 0.3411764705882353, 1.0}));
  EXPECT_EQ(s.ui_col_safe_area_action(), (pelmo::SrgbColor{1.0, 0.0, 0.0, 1.0}));
  EXPECT_EQ(s.ui_col_safe_area_title(), (pelmo::SrgbColor{0.0, 1.0, 0.0, 1.0}));
  EXPECT_EQ(s.ui_col_video_area(), (pelmo::SrgbColor{1.0, 1.0, 0.0, 1.0}));
  EXPECT_EQ(s.ui_col_display_area(), (pelmo::SrgbColor{1.0, 0.0, 1.0, 1.0}));
}

// Range limits apply when a file is read, not in the setters: a background mode of 9 stays 9 here,
// while reading 7 from a file gives 0.
TEST(GlobalSettings, SettersStoreWithoutRangeCheck) {
  GlobalSettings s;
  s.setView_bg_mode(9);
  EXPECT_EQ(s.view_bg_mode(), 9u);
  s.setSnapshot_jpeg_qual(500);
  EXPECT_EQ(s.snapshot_jpeg_qual(), 500u);
}

TEST(GlobalSettings, CodecWarnings) {
  // Ties a codec code to the one setter that turns its warning on and to the text then expected.
  struct Case {
    uint32_t fourcc;
    void (GlobalSettings::*set)(bool);
    const char* text;
  } cases[] = {
      {0x48617031, &GlobalSettings::setWarn_about_codec_hap, "Codec HAP"},
      {0x48617035, &GlobalSettings::setWarn_about_codec_hapa, "Codec HAPA"},
      {0x48617059, &GlobalSettings::setWarn_about_codec_hapq, "Codec HAPQ"},
      {0x4861704D, &GlobalSettings::setWarn_about_codec_hapqa, "Codec HAPQA"},
      {0x48617041, &GlobalSettings::setWarn_about_codec_hapalphaonly, "Codec HAP Alpha Only"},
      {0x48617037, &GlobalSettings::setWarn_about_codec_hapr, "Codec HAPR"},
  };
  for (const Case& c : cases) {
    GlobalSettings s;
    EXPECT_EQ(s.get_warning_video_data_format(c.fourcc), std::nullopt) << c.text;
    (s.*c.set)(true);
    EXPECT_EQ(s.get_warning_video_data_format(c.fourcc), c.text);
    // Only the variant's own property counts.
    for (const Case& other : cases) {
      if (other.fourcc != c.fourcc) {
        EXPECT_EQ(s.get_warning_video_data_format(other.fourcc), std::nullopt);
      }
    }
  }
  // With all six warnings on, other codes must still give nothing. The second code differs from
  // the first in the table only in its first byte, 0x68 against 0x48, so letter case counts.
  GlobalSettings all;
  for (const Case& c : cases) (all.*c.set)(true);
  EXPECT_EQ(all.get_warning_video_data_format(0x61766331 /* avc1 */), std::nullopt);
  EXPECT_EQ(all.get_warning_video_data_format(0x68617031 /* hap1 */), std::nullopt);
}

TEST(GlobalSettings, PanelVisibilityFollowsTheSavedRecord) {
  GlobalSettings s;
  // The two windows differ only in the last flag, so that flag alone decides the visibility
  // expected below.
  const FakeWindow shown({10, 20, 300, 400}, false, true);
  const FakeWindow hidden({10, 20, 300, 400}, false, false);
  s.set_panel_audio_mapping_params(&shown);
  s.set_panel_audio_meter_params(&hidden);
  EXPECT_TRUE(s.is_panel_audio_mapping_visible());
  EXPECT_FALSE(s.is_panel_audio_meters_visible());
  s.set_panel_audio_mapping_params(&hidden);
  EXPECT_FALSE(s.is_panel_audio_mapping_visible());
  // A null window still stores a record, with a zero frame, and does not clear the setting.
  s.set_main_win_params(nullptr);
  ASSERT_TRUE(s.main_window_settings());
  EXPECT_EQ(s.main_window_settings()->get_panel_rect(), (PanelRect{0, 0, 0, 0}));
}

TEST(GlobalSettings, NamedStateAccessorsUseTheirKeys) {
  GlobalSettings s;
  s.set_video_area_visible(true);
  s.set_enable_trackpad_zoom(false);
  s.set_display_warn_sound_card(false);
  // Each fallback passed here is the opposite of the value set, so a setter that used another key
  // would make the check fail.
  EXPECT_TRUE(s.get_ui_bool_state("ui_video_area_visible", false));
  EXPECT_FALSE(s.get_ui_bool_state("ui_trackpad_zoom_enable", true));
  EXPECT_FALSE(s.get_ui_bool_state("ui_display_warn_unsupported_sound_card", true));
  EXPECT_FALSE(s.have_ui_bool_state("ui_trackpad_pan_enable"));
  // An unknown key returns whichever fallback the caller passes.
  EXPECT_TRUE(s.get_ui_bool_state("prefs_import", true));
  EXPECT_FALSE(s.get_ui_bool_state("prefs_import", false));
}

}  // namespace
