/*
 * Hosts the import and playback preference pages and checks their layout and their exchange with a
 * settings record. A record is loaded into the checkboxes, and the checkboxes go back into a
 * record only when the page is asked to edit it. A reset therefore changes the controls alone
 * until that next write.
 */
#include <gtest/gtest.h>

#include "prefs_test_support.h"
#include "settings/panel/view_prefs_params_checkbox_page.h"

namespace pelmo::prefs {
namespace {

using ImportAndPlaybackPages = test::PageTest;

TEST_F(ImportAndPlaybackPages, CheckboxesTakeTheWholeWidth) {
  auto* page = host(new ViewPrefsParamsImport({0, 0, 300, 100}), 300);
  ASSERT_EQ(page->ui_content_view()->frame().width, 300);
  // The width leaves 10 points on the left and 15 on the right: 300 - 25 = 275, and 575 on the
  // page 600 wide.
  EXPECT_EQ(page->ui_cb_import_auto_load_wave_files()->frame(), (ui::Rect{10, 5, 275, 25}));
  EXPECT_EQ(page->ui_cb_mute_embed_audio_track_when_adding_wav()->frame(), (ui::Rect{10, 35, 275, 25}));
  // The second row ends at 35 + 25 = 60, and 15 points below it make 75; with one row it is 30 +
  // 15 = 45.
  EXPECT_EQ(page->content_need_height(), 75);
  EXPECT_EQ(page->ui_title()->text(), "Import");

  auto* playback = host(new ViewPrefsParamsPlayback({0, 0, 600, 100}), 600);
  EXPECT_EQ(playback->ui_cb_playback_play_audio_seek_frame_by_frame()->frame(), (ui::Rect{10, 5, 575, 25}));
  EXPECT_EQ(playback->content_need_height(), 45);
  EXPECT_EQ(playback->ui_title()->text(), "Playback");
}

TEST_F(ImportAndPlaybackPages, ShowAndWriteBackTheirPreferences) {
  auto* import = host(new ViewPrefsParamsImport({0, 0, 400, 100}), 400);
  auto* playback = host(new ViewPrefsParamsPlayback({0, 0, 400, 100}), 400);
  GlobalSettings shown;
  shown.setImport_auto_load_wave_files(true);
  shown.setMute_embed_audio_tracks_when_adding_wav(false);
  shown.setPlayback_play_audio_seek_frame_by_frame(false);
  import->set_with_settings(shown);
  playback->set_with_settings(shown);
  EXPECT_TRUE(import->ui_cb_import_auto_load_wave_files()->is_checked());
  EXPECT_FALSE(import->ui_cb_mute_embed_audio_track_when_adding_wav()->is_checked());
  EXPECT_FALSE(playback->ui_cb_playback_play_audio_seek_frame_by_frame()->is_checked());

  // Each page writes its own preferences and nothing else.
  GlobalSettings written;
  // The default is true, so false still standing after the import page has written proves that
  // page left it alone.
  written.setPlayback_play_audio_seek_frame_by_frame(false);
  import->edit_settings(written);
  EXPECT_TRUE(written.import_auto_load_wave_files());
  EXPECT_FALSE(written.playback_play_audio_seek_frame_by_frame());
  playback->edit_settings(written);
  // Comparing whole records also catches a write to a preference neither page owns.
  EXPECT_EQ(written, shown);
}

TEST_F(ImportAndPlaybackPages, ResetGivesTheDefaults) {
  auto* import = host(new ViewPrefsParamsImport({0, 0, 400, 100}), 400);
  auto* playback = host(new ViewPrefsParamsPlayback({0, 0, 400, 100}), 400);
  GlobalSettings s;
  // All three values are the opposite of their defaults, so each checkbox has to change on reset.
  s.setImport_auto_load_wave_files(true);
  s.setMute_embed_audio_tracks_when_adding_wav(true);
  s.setPlayback_play_audio_seek_frame_by_frame(false);
  import->set_with_settings(s);
  playback->set_with_settings(s);
  import->reset_ui();
  playback->reset_ui();
  EXPECT_TRUE(s.import_auto_load_wave_files());  // untouched until written

  import->edit_settings(s);
  playback->edit_settings(s);
  EXPECT_FALSE(s.import_auto_load_wave_files());
  EXPECT_FALSE(s.mute_embed_audio_tracks_when_adding_wav());
  EXPECT_TRUE(s.playback_play_audio_seek_frame_by_frame());
}

}  // namespace
}  // namespace pelmo::prefs
