// The view commands of the menus with the renderer drawing into the player window, under
// the virtual X server: the modes chosen by tag, their check marks in both menus, the
// zoom items and the preferences applied to the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/shell/main_window_description.h"
#include "app/shell_gl/shown_player.h"
#include "fixtures/hap_writer.h"
#include "fixtures/mov_writer.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "settings/panel/view_prefs_params_user_interface.h"
#include "toolkit/color/view_params_color.h"

namespace pelmo::app {
namespace {

using pelmo::testing::run_until;

// The checked item's position in the context menu's submenu `title`, or -1.
int64_t context_checked(MainController& c, const std::string& title) {
  // Gives the first checked position only, so a second check mark in the same submenu would go
  // unnoticed. A title that is not in the menu also ends in -1, the same answer as a submenu with
  // nothing checked.
  for (const auto& item : c.view_context_menu_desc().items)
    if (item.title == title)
      for (size_t i = 0; i < item.submenu.size(); ++i)
        if (item.submenu[i].checked) return static_cast<int64_t>(i);
  return -1;
}

// The checked item's position among the menu bar's items `handles`, or -1.
int64_t bar_checked(MainWindowDescription& d, const std::vector<std::string>& handles) {
  // The answer is an index into `handles`, not into the real menu, so it can be compared with
  // context_checked only when the list follows the submenu's order.
  for (size_t i = 0; i < handles.size(); ++i)
    if (d.menu_bar().item(handles[i]).is_checked()) return static_cast<int64_t>(i);
  return -1;
}

// Kept in the order of the context menu's "Background" submenu, since the tests expect one
// position from both menus.
const std::vector<std::string> kBackgroundItems = {"menu_bg_black", "menu_bg_white", "menu_bg_custom_color",
                                                   "menu_bg_checkerboard", "menu_bg_custom_checkerboard"};
// The index here is also the value get_zoom_mode_for_menu() gives: 4 for the 100 item, 5 for the
// 200 item.
const std::vector<std::string> kZoomItems = {"menu_zoom_fit", "menu_zoom_12_5", "menu_zoom_25", "menu_zoom_50",
                                             "menu_zoom_100", "menu_zoom_200", "menu_zoom_400"};

class ViewMenus : public testing::ShownPlayerTest {
 protected:
  // Writes a movie of one HAP frame, 64 x 32, into the fixture's temporary folder and loads it the
  // way the other tests do, through try_load_files.
  void open_movie() {
    pelmo::testing::MovSpec spec;
    pelmo::testing::MovVideoTrack t;
    t.frames.push_back(pelmo::testing::hap_write_frame({pelmo::testing::hap_write_texture(
        pelmo::testing::hap_test_blocks(64, 32, 8, 0), pelmo::testing::HapTextureOptions{})}));
    spec.video.push_back(t);
    const std::string movie = prefs_.file("movie.mov");
    pelmo::testing::mov_write(movie, spec);
    c().try_load_files({movie}, -1);
    ASSERT_TRUE(c().file_play_obj());
  }
  // Polls until the banner is up with this title and `content` accepts its text, or the limit of 5
  // runs out. `content` runs only once the title matches, but it may run several times, so it must
  // bear being repeated.
  bool banner_shows(const std::string& title, const std::function<bool(const std::string&)>& content) {
    return run_until([&] {
      return c().ui_info_error->isShow && c().ui_info_error->ui_labTitle->text() == title &&
             content(c().ui_info_error->ui_labContent->text());
    }, 5);
  }

};

// A tag is a position in the menu, not a mode: tags 2 and 3 stand for modes 3 and 2. Passing the
// tag straight through as the mode would fail on those two rows.
TEST_F(ViewMenus, BackgroundItemsFollowTheMenuOrder) {
  struct Case {
    int64_t tag;
    uint32_t mode;
    int64_t item;
    // Compared whole with what goes to stdout, so a valid tag must print nothing. The tag is
    // printed as an unsigned 32-bit number, which turns -1 into 4294967295.
    const char* printed;
  } cases[] = {{0, 0, 0, ""}, {1, 1, 1, ""}, {2, 3, 2, ""}, {3, 2, 3, ""}, {4, 4, 4, ""},
               {7, 0, 0, "Unknown BaseGpu2dCanvas_BackgroundMode val : 7 (default Black)"},
               {-1, 0, 0, "Unknown BaseGpu2dCanvas_BackgroundMode val : 4294967295 (default Black)"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.tag);
    // Starts each row from mode 1, so that the rows falling back to 0 have to change the mode
    // rather than find it there already.
    c().renderer()->set_background_mode(1);
    ::testing::internal::CaptureStdout();
    c().act_menu_bg(k.tag);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), k.printed);
    EXPECT_EQ(c().renderer()->get_background_mode(), k.mode);
    EXPECT_EQ(bar_checked(*d_, kBackgroundItems), k.item);
    EXPECT_EQ(context_checked(c(), "Background"), k.item);
  }
  // Chosen from the menu bar itself.
  d_->menu_bar().item("menu_bg_checkerboard").trigger();
  // The item at position 3 sets mode 2, the same crossing as in the table.
  EXPECT_EQ(c().renderer()->get_background_mode(), 2u);
  EXPECT_EQ(bar_checked(*d_, kBackgroundItems), 3);
}

TEST_F(ViewMenus, UnknownTagsFallBackToTheDefaultMode) {
  using Act = void (MainController::*)(std::int64_t);
  // Rows go in pairs, a valid tag and then an unknown one. The valid tag moves the setting off its
  // default, so the unknown one has to write the default back: scaling goes to 2, then tag 5
  // brings it to 1.
  struct Case {
    Act act;
    std::function<uint32_t(const VideoRenderer&)> mode;
    int64_t tag;
    uint32_t expected;
    const char* printed;
    const char* context_menu;
  } cases[] = {
      {&MainController::act_menu_scaling, [](const VideoRenderer& r) { return r.get_scaling_quality(); }, 2, 2, "",
       "Scaling Quality"},
      {&MainController::act_menu_scaling, [](const VideoRenderer& r) { return r.get_scaling_quality(); }, 5, 1,
       "Unknown scaling Mode val : 5 (default bilinear)", "Scaling Quality"},
      {&MainController::act_menu_channels, [](const VideoRenderer& r) { return r.get_channel_mode(); }, 2, 2, "",
       "Channels"},
      {&MainController::act_menu_channels, [](const VideoRenderer& r) { return r.get_channel_mode(); }, 3, 0,
       "Unknown BaseGpu2dCanvas_ChannelMode val : 3 (default RGBA)", "Channels"},
      {&MainController::act_menu_alpha_mode, [](const VideoRenderer& r) { return r.get_alpha_mode(); }, 1, 1, "",
       "Alpha Mode"},
      {&MainController::act_menu_alpha_mode, [](const VideoRenderer& r) { return r.get_alpha_mode(); }, 2, 0,
       "Unknown alpha Mode val : 2 (default premult)", "Alpha Mode"},
      {&MainController::act_menu_cropbox_display_mode,
       [](const VideoRenderer& r) { return r.get_cropbox_display_mode(); }, 1, 1, "", "Crop Box Display Mode"},
      {&MainController::act_menu_cropbox_display_mode,
       [](const VideoRenderer& r) { return r.get_cropbox_display_mode(); }, 9, 0,
       "Unknown crop box display Mode val : 9 (default video data)", "Crop Box Display Mode"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.printed);
    // The printed text is empty for valid tags, so the submenu's title is traced as well to tell
    // those rows apart.
    SCOPED_TRACE(k.context_menu);
    ::testing::internal::CaptureStdout();
    (c().*k.act)(k.tag);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), k.printed);
    EXPECT_EQ(k.mode(*c().renderer()), k.expected);
    // For these four settings the mode is also the position in the submenu, unlike the background
    // modes.
    EXPECT_EQ(context_checked(c(), k.context_menu), static_cast<int64_t>(k.expected));
  }
  // The last row of each pair left its setting at the default, so the menu bar must now check the
  // default items.
  EXPECT_TRUE(d_->menu_bar().item("menu_scaling_linear").is_checked());
  EXPECT_TRUE(d_->menu_bar().item("menu_channels_rgba").is_checked());
  EXPECT_TRUE(d_->menu_bar().item("menu_alpha_premult").is_checked());
  EXPECT_TRUE(d_->menu_bar().item("menu_cropBoxDisplay_VideoData").is_checked());
}

TEST_F(ViewMenus, ZoomOffTheListLeavesNoZoomItemChecked) {
  open_movie();  // zooming needs a picture

  d_->menu_bar().item("menu_zoom_200").trigger();
  EXPECT_EQ(c().renderer()->get_zoom_mode_for_menu(), 5);
  EXPECT_EQ(bar_checked(*d_, kZoomItems), 5);
  // A wheel zoom to a scale none of the items names.
  c().renderer()->set_zoom_mouse_scroll_center(0.5 * 0.37);
  // The scale was set on the renderer directly and not by a menu command, so the test itself asks
  // for the refresh here and for the new check marks below.
  c().refresh_scale_factor_pos_video();
  // Stops the test if the scale happens to match an item, since the checks for -1 below would then
  // mean nothing.
  ASSERT_EQ(c().renderer()->get_zoom_mode_for_menu(), -1);
  c().update_menu_view();
  EXPECT_EQ(bar_checked(*d_, kZoomItems), -1);
  EXPECT_EQ(context_checked(c(), "Zoom"), -1);

  // A listed zoom must bring the check mark back in both menus after none was set.
  d_->menu_bar().item("menu_zoom_100").trigger();
  EXPECT_EQ(c().renderer()->get_zoom_mode_for_menu(), 4);
  EXPECT_EQ(bar_checked(*d_, kZoomItems), 4);
  EXPECT_EQ(context_checked(c(), "Zoom"), 4);

  pelmo::testing::LogCapture log;
  // -1 and 7 lie just outside the seven items, 0 to 6. Each is logged once and leaves the zoom at
  // 4, where the other view settings fall back to a default.
  c().act_menu_zoom(-1);
  c().act_menu_zoom(7);
  EXPECT_EQ(log.lines().size(), 2u);
  EXPECT_TRUE(log.contains("Unknown zoom menu"));
  EXPECT_EQ(c().renderer()->get_zoom_mode_for_menu(), 4);
}

TEST_F(ViewMenus, SnapshotWritesTheCurrentFrameOrSaysWhyNot) {
  open_movie();
  const std::filesystem::path folder = prefs_.path() / "shots";
  std::filesystem::create_directories(folder);
  // With this mode the snapshot goes to the custom folder path, which the test sets twice below:
  // first to one that fails, then to a good one.
  c().settings()->setSnapshot_dst_folder_mode(2);
  c().settings()->setSnapshot_format(1);
  c().frame_compressed_buffer()->set_coeff_play(1);  // as if playing: the snapshot pauses

  // A folder that cannot be made: a file stands in its way.
  const std::filesystem::path blocker = prefs_.path() / "blocker";
  // The temporary stream closes at the end of the statement, so a plain file is in place before
  // the snapshot tries to make a folder beneath it.
  std::ofstream(blocker) << "x";
  c().settings()->setSnapshot_custom_folder_path((blocker / "shots").string());
  c().viewControlsClicSnapshot();
  // Playback is paused even though this snapshot fails.
  EXPECT_EQ(c().get_coeff_play(), 0);
  // Only a non-empty text is asked for, as the reason for the failure may be worded differently
  // from one system to another.
  EXPECT_TRUE(banner_shows("Snapshot error", [](const std::string& text) { return !text.empty(); }));

  c().settings()->setSnapshot_custom_folder_path(folder.string());
  c().viewControlsClicSnapshot();
  std::string written;
  EXPECT_TRUE(banner_shows("Snapshot creation", [&](const std::string& text) {
    const std::string lead = "Snapshot created at :\n";
    // rfind with position 0 is a test for a prefix; what follows it is the path of the file, kept
    // for the checks after the wait.
    if (text.rfind(lead, 0) != 0) return false;
    written = text.substr(lead.size());
    return true;
  }));
  EXPECT_EQ(std::filesystem::path(written).parent_path(), folder);
  EXPECT_TRUE(std::filesystem::exists(written));
}

TEST_F(ViewMenus, InformationPanelFadesInAndOut) {
  ASSERT_TRUE(c().ui_information);
  EXPECT_EQ(c().ui_information->alpha(), 0.0);
  d_->menu_bar().item("menu_showHide_info").trigger();
  // The fade takes time, so the alpha is waited for; it must land on exactly 1.0, and on exactly
  // 0.0 when hiding.
  EXPECT_TRUE(run_until([&] { return c().ui_information->alpha() == 1.0; }, 2));
  // The transport bar's button does the same, and gives the keys back to the picture.
  c().viewControlsClicInformation();
  // The flag and the menu title are checked straight after the click, before the fade out is
  // waited for.
  EXPECT_FALSE(c().is_info_display);
  EXPECT_EQ(d_->menu_bar().item("menu_showHide_info").title(), "Show informations");
  EXPECT_TRUE(run_until([&] { return c().ui_information->alpha() == 0.0; }, 2));
  EXPECT_EQ(d_->main_window().first_responder(), c().ui_video);
}

TEST_F(ViewMenus, AudioPanelItemsShowAndHideThePanels) {
  struct Case {
    const char* handle;
    // A function rather than a pointer, so the panel is fetched from the controller at each use;
    // both kinds of panel are handled as a ui::Window.
    std::function<ui::Window*()> panel;
  } cases[] = {{"menu_showHide_AudioMeters", [&] { return c().panel_audio_meter(); }},
               {"menu_showHide_AudioMapping", [&] { return c().panel_audio_mapping(); }}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.handle);
    // Fetched once and asked again after each trigger, so it has to reflect the live state of the
    // menu item.
    ui::MenuItem item = d_->menu_bar().item(k.handle);
    ASSERT_TRUE(k.panel());
    EXPECT_FALSE(k.panel()->is_visible());
    item.trigger();
    EXPECT_TRUE(k.panel()->is_visible());
    EXPECT_TRUE(item.is_checked());
    item.trigger();
    EXPECT_FALSE(k.panel()->is_visible());
    EXPECT_FALSE(item.is_checked());
    // Closed with its close button, the panel unchecks its item too.
    item.trigger();
    // The panel must be open again here, or closing it below would prove nothing about the check
    // mark.
    ASSERT_TRUE(k.panel()->is_visible());
    k.panel()->perform_close();
    EXPECT_FALSE(k.panel()->is_visible());
    EXPECT_FALSE(item.is_checked());
  }
}

// A panel whose size changed (the user, or the window manager framing a restored frame)
// lays itself out again: the mapping panel keeps its layout pop-up at the top left.
TEST_F(ViewMenus, ResizedMappingPanelLaysItselfOut) {
  PanelAudioMapping* panel = c().panel_audio_mapping();
  ASSERT_TRUE(panel);
  d_->menu_bar().item("menu_showHide_AudioMapping").trigger();
  panel->set_content_size({700, 420});
  // The new size may arrive only after events have been handled, so the layout is read once the
  // height is really 420.
  ASSERT_TRUE(run_until([&] { return panel->content_size().height == 420; }, 5));
  const ui::Rect combo = panel->ui_combo_out_layout()->frame();
  // y grows upward, so the pop-up's top edge is y + height and must stay 10 below the top, at 410.
  // Without a new layout it would keep the place worked out for the old height.
  EXPECT_DOUBLE_EQ(combo.y + combo.height, 420 - 10);
}

TEST_F(ViewMenus, ConfirmedPreferencesShowOnThePicture) {
  c().act_menu_prefs();
  // The colour changes only in the dialog's own control here; confirming the dialog on the next
  // line is what carries it to the renderer.
  c().dialog_prefs()->ui_group_user_interface()->ui_color_custom_bg->set_value({0, 1, 0, 1});
  c().dialog_prefs()->call_delegate_close_ok();
  // Reads the colour held in the renderer's canvas parameters, not drawn pixels, so the check does
  // not depend on which background mode is active.
  const float* bg = c().renderer()->calc().canvas.col_custom_bg;
  EXPECT_FLOAT_EQ(bg[0], 0.0f);
  EXPECT_FLOAT_EQ(bg[1], 1.0f);
  EXPECT_FLOAT_EQ(bg[2], 0.0f);
}

}  // namespace
}  // namespace pelmo::app
