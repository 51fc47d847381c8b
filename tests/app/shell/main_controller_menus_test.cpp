// The player's menu bar, its context menus and the panels and dialogs it opens, headless
// (no GPU: the controller runs without a renderer, as on a machine without one).
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <fstream>

#include "app/shell/main_window_description.h"
#include "app/controller/controller_fixture.h"
#include "fixtures/mov_writer.h"
#include "fixtures/small_hap_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "settings/panel/view_prefs_params_user_interface.h"
#include "settings/ui/settings_bridge.h"
#include "tasks/benchmark/dialog_benchmark.h"
#include "tasks/file_test_dialog/dialog_analyse.h"
#include "tasks/loudness/dialog_audio_analyse.h"
#include "tasks/snapshot_dialog/dialog_snapshot_params.h"
#include "toolkit/color/view_params_color.h"

namespace pelmo::app {
namespace {

using namespace pelmo::testing;  // NOLINT: the fixtures

// The crop box is patched in as a second step: the movie must already be complete on disk, because
// the patch appends a udta atom to the moov atom of that file.
void write_movie(const std::string& path, bool with_sound, bool with_crop_box) {
  write_small_hap_movie(path, {.width = 64, .height = 32, .with_sound = with_sound});
  if (with_crop_box) mov_patch_append_to_moov(path, mov_atom("udta", mov_pely(1, 0, 1, 48, 32, 8, 4)));
}


// The menu item described under `path` (titles from the menu's top), or null.
const ui::MenuItemDesc* find_item(const std::vector<ui::MenuItemDesc>& items,
                                  const std::vector<std::string>& path) {
  // Matches one title per level and recurses with the rest of the path: {"Guides", "Safe area"}
  // stops at the top item "Guides", then looks for "Safe area" in its submenu. The first title
  // that matches decides, so a later item of the same title is not tried. The path must hold at
  // least one title, since front() is read without a check.
  for (const auto& item : items)
    if (item.title == path.front())
      return path.size() == 1 ? &item : find_item(item.submenu, {path.begin() + 1, path.end()});
  // The pointer returned on success points into the caller's vector. Where a test passes the items
  // of a temporary description, it has to read the result within the same expression.
  return nullptr;
}

// Every test gets its own controller, preferences folder and media folder, so settings changed in
// one test do not reach the next.
class MainControllerMenus : public ::testing::Test {
 protected:
  // The order counts: the UI application exists before any window is made, and XDG_CONFIG_HOME
  // points at the temporary folder before the controller is built, so it starts without the
  // preferences of whoever runs the tests. The empty quit function keeps a quit request from
  // ending the test process.
  void SetUp() override {
    ensure_ui_app();
    ui::Application::shared().set_quit_function([] {});
    setenv("XDG_CONFIG_HOME", prefs_.path().c_str(), 1);
    d_ = std::make_unique<MainWindowDescription>(app::testing::headless_environment());
  }
  // A context menu left open by a test is closed while the controller its items act on still
  // exists; only then are window and controller destroyed.
  void TearDown() override {
    if (auto* popup = QApplication::activePopupWidget()) popup->close();
    d_.reset();
  }
  MainController& c() { return d_->controller(); }
  std::string prefs_file() const {
    return (prefs_.path() / "PelmoHapEncoder" / "pelmo_hap_player_prefs.xml").string();
  }
  // The two kinds of movie get different names, so a test that opens a plain movie and then one
  // with a crop box does not overwrite the file already open. The sound flag does not change the
  // name: a second call that differs only there rewrites the same file.
  std::string open_movie(bool with_sound = false, bool with_crop_box = false) {
    const std::string path = media_.file(with_crop_box ? "crop.mov" : "m.mov");
    write_movie(path, with_sound, with_crop_box);
    c().try_load_files({path}, -1);
    return path;
  }
  // Polls while the main queue runs, since the banner may appear after the call that caused it.
  // Title and content must match at the same moment, so a banner left from an earlier step does
  // not count. The null check comes first because the view is read before it is known to exist.
  bool banner_shows(const std::string& title, const std::string& content) {
    return run_until([&] {
      return c().ui_info_error && c().ui_info_error->isShow && c().ui_info_error->ui_labTitle->text() == title &&
             c().ui_info_error->ui_labContent->text() == content;
    }, 5);
  }
  // Right-clicks the picture and answers the menu that opened.
  ui::ContextMenu* right_click() {
    // The menu has to be open by the time this call returns, as the next line asks for the active
    // popup at once. With no popup, or one of another type, the cast gives null, which is why
    // callers assert the result.
    c().show_view_context_menu(ui::MouseEvent{ui::MouseButton::Right, {10, 10}, {10, 100}});
    return dynamic_cast<ui::ContextMenu*>(QApplication::activePopupWidget());
  }

  // Both folders are declared before the window description, so they are removed after it even if
  // TearDown did not reset it.
  TempDir prefs_;
  TempDir media_;
  std::unique_ptr<MainWindowDescription> d_;
};

TEST_F(MainControllerMenus, MenuBarTitlesFollowTheToggles) {
  ui::MenuBar& bar = d_->menu_bar();
  ui::MenuItem info = bar.item("menu_showHide_info");
  ui::MenuItem controls = bar.item("menu_showHideControls");
  EXPECT_EQ(info.title(), "Show informations");
  EXPECT_EQ(controls.title(), "Hide controls");
  // The keys the shortcuts panel promises.
  const auto menus = bar.describe();
  // The description is taken before the toggles below because the search goes by title: once
  // triggered, "Show informations" reads "Hide informations" and would not be found.
  EXPECT_EQ(find_item(menus[0].items, {"Open..."})->shortcut, "Ctrl+O");
  EXPECT_EQ(find_item(menus[1].items, {"Show informations"})->shortcut, "Ctrl+I");

  // The title names what the next click does, so it turns to "Hide" as soon as the panel is
  // displayed. The item itself was fetched by its handle and stays usable through the change.
  info.trigger();
  EXPECT_TRUE(c().is_info_display);
  EXPECT_EQ(info.title(), "Hide informations");
  controls.trigger();
  EXPECT_FALSE(c().is_controls_display);
  EXPECT_EQ(controls.title(), "Show controls");
  controls.trigger();
  EXPECT_EQ(controls.title(), "Hide controls");

  // Guides: the preference flips, the mark follows it.
  ui::MenuItem safe = bar.item("menu_safeArea");
  EXPECT_FALSE(safe.is_checked());
  safe.trigger();
  EXPECT_TRUE(c().settings()->is_safe_area_visible());
  EXPECT_TRUE(safe.is_checked());
}

TEST_F(MainControllerMenus, CropBoxItemsNeedCropBoxMetadataInBothMenus) {
  // The rows share one controller and depend on their order: "no movie" has to run first, since
  // nothing closes a movie again, and the last row replaces the plain movie with one that has the
  // metadata.
  struct Case {
    const char* name;
    bool movie, crop_box;
  } cases[] = {{"no movie", false, false}, {"movie without crop box", true, false}, {"crop box", true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.movie) open_movie(false, k.crop_box);
    ui::MenuBar& bar = d_->menu_bar();
    EXPECT_EQ(bar.item("menu_cropBoxDisplayWindowArea").is_enabled(), k.crop_box);
    EXPECT_EQ(bar.item("menu_cropBoxDisplayMode").is_enabled(), k.crop_box);
    const ui::MenuDesc menu = c().view_context_menu_desc();
    EXPECT_EQ(find_item(menu.items, {"Guides", "Crop Box Display Window area"})->enabled, k.crop_box);
    EXPECT_EQ(find_item(menu.items, {"Crop Box Display Mode"})->enabled, k.crop_box);
    // The counter-check: a guide that needs no metadata stays enabled in all three rows, so
    // disabling is limited to the crop box items.
    EXPECT_TRUE(find_item(menu.items, {"Guides", "Safe area"})->enabled);
  }
}

TEST_F(MainControllerMenus, ContextMenuIsBuiltAnewAtEachRightClick) {
  ui::ContextMenu* first = right_click();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title().toStdString(), "View Parameters");
  std::vector<std::string> titles;
  for (const auto& item : first->describe().items) titles.push_back(item.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"Hide controls", "Guides", "Crop Box Display Mode", "Background",
                                              "Alpha Mode", "Interpret Fps", "Channels", "Scaling Quality", "Zoom",
                                              "Center video"}));
  for (const auto& item : first->describe().items) EXPECT_EQ(item.shortcut, "") << item.title;
  EXPECT_FALSE(find_item(first->describe().items, {"Guides", "Video area"})->checked);
  // Closed before the next right click, because right_click() answers whichever popup is active.
  first->close();

  // A change from the menu bar shows in the next context menu.
  d_->menu_bar().item("menu_videoArea").trigger();
  d_->menu_bar().item("menu_showHideControls").trigger();
  ui::ContextMenu* second = right_click();
  ASSERT_TRUE(second);
  EXPECT_TRUE(find_item(second->describe().items, {"Guides", "Video area"})->checked);
  EXPECT_EQ(second->describe().items.front().title, "Show controls");

  // Its items act as the menu bar's: the guide goes off again, in both menus.
  second->item("guides_1").trigger();
  // The menu bar had switched the guide on, so this trigger flips the same preference back. Both
  // menus read that one setting.
  EXPECT_FALSE(c().settings()->is_video_area_visible());
  EXPECT_FALSE(d_->menu_bar().item("menu_videoArea").is_checked());
}

TEST_F(MainControllerMenus, InterpretedRateChangesPauseOnlyWhenTheRateChanges) {
  // Without a movie nothing happens.
  c().act_menu_fps_mode(3);
  open_movie();
  FileToPlay& movie = *c().file_play_obj();
  // Coefficient 1 stands for playing and 0 for paused, so the value left after each call tells
  // whether the change of rate paused the movie.
  c().frame_compressed_buffer()->set_coeff_play(1);  // as if playing
  c().act_menu_fps_mode(0);                          // the rate it has
  EXPECT_EQ(c().get_coeff_play(), 1);

  c().act_menu_fps_mode(7);
  EXPECT_EQ(c().get_coeff_play(), 0);
  EXPECT_EQ(movie.get_fps_mode(), 7u);
  EXPECT_TRUE(d_->menu_bar().item("menu_fps_7").is_checked());
  EXPECT_FALSE(d_->menu_bar().item("menu_fps_0").is_checked());
  EXPECT_TRUE(find_item(c().view_context_menu_desc().items, {"Interpret Fps", "50"})->checked);

  ::testing::internal::CaptureStdout();
  // Mode 12 is not known: it prints the message and falls back to mode 0. Starting from mode 7
  // makes that fallback visible. The capture has to begin before the call.
  c().act_menu_fps_mode(12);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Unknown fps interpret mode\n");
  EXPECT_EQ(movie.get_fps_mode(), 0u);
}

TEST_F(MainControllerMenus, SnapshotWithoutMovieSaysSo) {
  c().viewControlsClicSnapshot();
  EXPECT_TRUE(banner_shows("Snapshot error", "No file load"));
}

TEST_F(MainControllerMenus, SnapshotContextMenuOpensTheParametersSheet) {
  const ui::MenuDesc menu = c().snapshot_context_menu_desc();
  EXPECT_EQ(menu.title, "Snapshot Context Menu");
  ASSERT_EQ(menu.items.size(), 1u);
  EXPECT_EQ(menu.items[0].title, "Snapshot parameters...");
  menu.items[0].action(0);  // also without a movie
  ASSERT_EQ(c().open_sheets().size(), 1u);
  // The controller's list owns the sheet; this pointer is borrowed and must not be used once the
  // list is empty.
  auto* dialog = dynamic_cast<tasks::DialogSnapshotParams*>(c().open_sheets()[0].get());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(d_->main_window().attached_sheet(), dialog);
  // Closing the sheet frees it.
  dialog->close_dialog_cancel();
  // The sheet leaves the list some time after the close call, not within it, hence the wait.
  EXPECT_TRUE(run_until([&] { return c().open_sheets().empty(); }, 2));
}

TEST_F(MainControllerMenus, AnalysesNeedAMovieAndSound) {
  struct Case {
    const char* handle;
    const char* title;
  } cases[] = {{"menu_file_test", "File test"}, {"menu_audio_analyse", "Audio Analyse"}, {"menu_benchmark", "Benchmark"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.handle);
    // The three banners have the same content and differ in title, so each row waits for its own
    // and cannot pass on the one before.
    d_->menu_bar().item(k.handle).trigger();
    EXPECT_TRUE(banner_shows(k.title, "No file load"));
    EXPECT_TRUE(c().open_sheets().empty());
  }
  // A movie without sound assigned to the layout has nothing to measure.
  open_movie(false);
  d_->menu_bar().item("menu_audio_analyse").trigger();
  EXPECT_TRUE(banner_shows("Audio Analyse", "No audio"));
  EXPECT_TRUE(c().open_sheets().empty());
}

TEST_F(MainControllerMenus, AnalysesOpenOneNewSheetPerCommand) {
  open_movie(true);
  // Set before the sheets are made, so that the loudness sheet can pick it up: in point 1, while
  // the untouched out point reads -1.
  c().frame_compressed_buffer()->set_in_p(1);
  c().act_menu_file_test();
  c().act_menu_audio_analyse();
  c().act_menu_benchmark();
  ASSERT_EQ(c().open_sheets().size(), 3u);
  EXPECT_TRUE(dynamic_cast<tasks::DialogAnalyse*>(c().open_sheets()[0].get()));
  auto* loudness = dynamic_cast<tasks::DialogAudioAnalyse*>(c().open_sheets()[1].get());
  ASSERT_TRUE(loudness);
  EXPECT_EQ(loudness->in_point(), 1);
  EXPECT_EQ(loudness->out_point(), -1);
  EXPECT_TRUE(dynamic_cast<tasks::DialogBenchmark*>(c().open_sheets()[2].get()));
  // One sheet at a time: the next shows when the first ends.
  EXPECT_EQ(d_->main_window().attached_sheet(), c().open_sheets()[0].get());
  // Removing the first sheet shifts the others down: of three, two remain, and index 0 now names
  // the audio analysis, which must be the one attached.
  c().open_sheets()[0]->close_dialog_ok();
  EXPECT_TRUE(run_until([&] { return c().open_sheets().size() == 2; }, 2));
  EXPECT_EQ(d_->main_window().attached_sheet(), c().open_sheets()[0].get());
}

TEST_F(MainControllerMenus, KeptPanelsAreMadeOnce) {
  struct Case {
    const char* handle;
    // A function rather than a pointer, because the panel is null until its first trigger and has
    // to be asked for again afterwards. The casts bring three panel types to one.
    std::function<ui::Window*()> panel;
  } cases[] = {
      {"menu_shortcuts", [&] { return static_cast<ui::Window*>(c().dialog_shortcuts()); }},
      {"menu_hardware_info", [&] { return static_cast<ui::Window*>(c().dialog_hardware_info()); }},
      {"menu_prefs", [&] { return static_cast<ui::Window*>(c().dialog_prefs()); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.handle);
    EXPECT_FALSE(k.panel());
    d_->menu_bar().item(k.handle).trigger();
    ui::Window* first = k.panel();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->is_visible());
    // Hiding does not destroy the panel, so the second trigger must show the same object again.
    first->order_out();
    d_->menu_bar().item(k.handle).trigger();
    EXPECT_EQ(k.panel(), first);
    EXPECT_TRUE(first->is_visible());
    first->order_out();
  }
  EXPECT_EQ(c().dialog_prefs()->tag_dialog, 1u);
}

TEST_F(MainControllerMenus, ConfirmedPreferencesAreWrittenAtOnce) {
  // With no file at the start, whatever is read back below was written by the confirmation.
  ASSERT_FALSE(std::ifstream(prefs_file()).good());
  c().act_menu_prefs();
  prefs::DialogPrefs& panel = *c().dialog_prefs();
  panel.ui_group_user_interface()->ui_color_custom_bg->set_value({1, 0, 0, 1});
  c().is_controls_display = false;  // the view state goes into the file too
  panel.call_delegate_close_ok();
  EXPECT_FALSE(panel.is_visible());

  // Loaded from disk into a separate object: the controller's own settings would hold the new
  // colour even if nothing had been saved.
  GlobalSettings saved;
  saved.load_xml_settings(ui::UiScreenList());
  EXPECT_EQ(saved.ui_custom_bg_color().red, 1.0);
  EXPECT_EQ(saved.ui_custom_bg_color().green, 0.0);
  EXPECT_FALSE(saved.view_show_controls());

  // Cancel writes nothing.
  std::filesystem::remove(prefs_file());
  c().act_menu_prefs();
  // The reference taken earlier is still valid because the preferences panel is kept between
  // openings. The file was removed first, so any write on cancel would bring it back.
  panel.call_delegate_close_cancel();
  EXPECT_FALSE(std::ifstream(prefs_file()).good());

  LogCapture log;
  // The close callback receives the panel's tag; one it does not know, such as 5, ends in a log
  // line.
  c().BaseNonModalDialogDelegate_CloseOk(5);
  EXPECT_TRUE(log.contains("Close DIalog non modal unknown tag : 5"));
}

}  // namespace
}  // namespace pelmo::app
