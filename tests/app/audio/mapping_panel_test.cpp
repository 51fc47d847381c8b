// The mapping panel: rows from the track set, the layout combo box, drop positions and the
// window level that follows the application's activation.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/audio/panel_audio_mapping.h"
#include "app/audio/view_track_map_name.h"
#include "audio_tracks.h"
#include "platform/ui/harness.h"
#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/containers/view_bar_insert_scroll.h"
#include "toolkit/containers/view_simple_scroll.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {
namespace {

using pelmo::testing::click_at;

// Keeps what the panel reports, in order, so tests can check both the values and how often each
// report came.
struct PanelRecorder : PanelAudioMapDelegate {
  std::vector<uint32_t> layouts, deleted;
  int mapping_changes = 0;
  std::vector<std::pair<std::vector<std::string>, int64_t>> drops;
  void PanelAudioMap_LayoutChange(uint32_t layout) override { layouts.push_back(layout); }
  void PanelAudioMap_DeleteTrack(uint32_t row) override { deleted.push_back(row); }
  void PanelAudioMap_MappingChange() override { ++mapping_changes; }
  void PanelAudioMap_DropFiles(const std::vector<std::string>& paths, int64_t index) override {
    drops.emplace_back(paths, index);
  }
};

// Gives each test two embedded stereo tracks followed by one WAV track. The tests hand the set to
// the panel themselves, so they can change it first.
class MappingPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object must exist before any window is made.
    pelmo::testing::ensure_ui_app();
    panel = PanelAudioMapping::init_panel();
    panel->set_delegate_view(&rec);
    // Two stereo movie tracks, then a stereo WAV file.
    tracks.add_track(pelmo::testing::movie_track(0, {1, 2}));
    tracks.add_track(pelmo::testing::movie_track(1, {1, 2}));
    tracks.add_track(pelmo::testing::wav_track(dir, "voice.wav", 2));
  }
  // Reads the labels the header has now, so it follows each change of layout.
  std::vector<std::string> header_names() const {
    std::vector<std::string> names;
    for (auto* lab : panel->ui_track_name()->arr_lab_name()) names.push_back(lab->text());
    return names;
  }
  // Window point over content y (from the top of the rows' area) of the list.
  ui::Point over_list(double content_y) const {
    const ui::Rect list = panel->scroll_view_tracks()->frame();
    // Window y grows upwards while content y grows downwards, hence the subtraction. It holds for
    // a list scrolled to its top; x 100 lies within the 590 point rows.
    return {100, list.y + list.height - content_y};
  }

  pelmo::testing::TempDir dir;
  AllAudioSrcTracks tracks;
  std::unique_ptr<PanelAudioMapping> panel;
  PanelRecorder rec;
};

TEST_F(MappingPanel, RowsOfEmbeddedTracksComeFirstWithoutDeleteButtons) {
  panel->set_all_audio_tracks(tracks);
  const auto& rows = panel->arr_track_view();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2]->src_track(), tracks.array_tracks()[2]);
  EXPECT_EQ(panel->nb_embeded_tracks(), 2);
  EXPECT_TRUE(rows[0]->ui_btn_delete()->is_hidden());
  EXPECT_TRUE(rows[1]->ui_btn_delete()->is_hidden());
  EXPECT_FALSE(rows[2]->ui_btn_delete()->is_hidden());
  // Rows are 80 high with a gap of 2, so they start at 2, 84 and 166. With two embedded rows this
  // value is the top of the second one, and the last one, 2 + 3 * 82 = 248, is where a fourth row
  // would start.
  EXPECT_EQ(panel->origin_y_first_insert_wav(), 84);
  EXPECT_EQ(panel->origin_y_last_insert_wav(), 248);
  EXPECT_EQ(rows[1]->frame(), (ui::Rect{0, 84, 590, 80}));
  // Every rebuild reports the combo's layout once.
  EXPECT_EQ(rec.layouts, std::vector<uint32_t>{AUDIO_LAYOUT_STEREO});

  // Hiding takes effect at the next rebuild, which then gives embedded rows a delete button too.
  // That rebuild is the second report of the layout.
  panel->set_allow_hide_embed_audio_tracks(true);
  panel->set_all_audio_tracks(tracks);
  EXPECT_FALSE(panel->arr_track_view()[0]->ui_btn_delete()->is_hidden());
  EXPECT_EQ(rec.layouts.size(), 2u);
}

// Each file opened gives the panel the whole set again: the rows of WAV files shown already
// stay, and show their track's routing as it is now (guessing the layout changes it).
TEST_F(MappingPanel, RebuildsKeepTheRowsOfWavFilesAndShowTheirRoutingNow) {
  panel->set_all_audio_tracks(tracks);
  ViewTrackAudioMap* voice = panel->arr_track_view()[2];
  // Changed on the track, not through the row, so only the rebuild can bring the row up to date.
  tracks.array_tracks()[2]->set_user_audio_mapping(0b10, 0);
  tracks.add_track(pelmo::testing::wav_track(dir, "music.wav", 2));
  panel->set_all_audio_tracks(tracks);
  // A copy of the list of rows, so it has to be fetched again after each rebuild.
  auto rows = panel->arr_track_view();
  ASSERT_EQ(rows.size(), 4u);
  // The same row object, not an equal new one; a rebuild that made fresh rows would fail here.
  EXPECT_EQ(rows[2], voice);
  EXPECT_EQ(rows[2]->arr_view_channels()[0]->get_enabled_channel(), 0b10u);
  EXPECT_EQ(rows[3]->src_track(), tracks.array_tracks()[3]);
  EXPECT_EQ(rows[3]->visible_track_index(), 3u);

  // The voice file deleted: the music row takes its place.
  tracks.delete_track_at_index(2);
  panel->set_all_audio_tracks(tracks);
  rows = panel->arr_track_view();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2]->src_track(), tracks.array_tracks()[2]);
  // The index moves down with the row, from 3 to 2, or a click on delete would report the wrong
  // row. Its top is 2 + 2 * 82 = 166.
  EXPECT_EQ(rows[2]->visible_track_index(), 2u);
  EXPECT_EQ(rows[2]->frame(), (ui::Rect{0, 166, 590, 80}));
}

TEST_F(MappingPanel, HiddenEmbeddedTrackHasNoRowAndDeleteReportsTheRowShown) {
  tracks.array_tracks()[0]->hide_track_for_mapping();
  // Set before the rebuild, which is where the hidden track loses its row.
  panel->set_allow_hide_embed_audio_tracks(true);
  panel->set_all_audio_tracks(tracks);
  ASSERT_EQ(panel->arr_track_view().size(), 2u);
  EXPECT_EQ(panel->nb_embeded_tracks(), 1);
  EXPECT_EQ(panel->origin_y_first_insert_wav(), 2);
  click_at(*panel->arr_track_view()[1]->ui_btn_delete(), {8, 8});
  EXPECT_TRUE(pelmo::testing::run_until([&] { return !rec.deleted.empty(); }));
  // The WAV file is track 2 of the set but row 1 on the panel, and the delegate gets the row.
  // Whoever handles it must count hidden tracks back in.
  EXPECT_EQ(rec.deleted, std::vector<uint32_t>{1});
}

TEST_F(MappingPanel, MappingClicksReachTheTrackAndTheDelegate) {
  panel->set_all_audio_tracks(tracks);
  auto* line = panel->arr_track_view()[2]->arr_view_channels()[0];
  click_at(*line->arr_btn_mapping()[1], {16, 16});
  // Bit n of the mask stands for output n, so the second button gives 0b10. The click changes the
  // track itself and then reports once.
  EXPECT_EQ(tracks.array_tracks()[2]->get_enabled_user_channel_mask(0), 0b10u);
  EXPECT_EQ(rec.mapping_changes, 1);
}

TEST_F(MappingPanel, ChoosingALayoutReportsItAndRenamesTheColumns) {
  panel->set_all_audio_tracks(tracks);
  // The rebuild above reported the layout already; without this the choice below would be the
  // second entry.
  rec.layouts.clear();
  panel->order_front();
  click_at(*panel->ui_combo_out_layout(), {20, 10});
  toolkit::ViewItemsSubMenu* popup = panel->ui_tmp_view_items_submenu();
  ASSERT_NE(popup, nullptr);
  // Closes the list through the panel's own callback, as a choice of item 2 would, without
  // clicking in the popup.
  panel->viewItemsSubMenuClose(popup, 2, 0);  // "Dual Stereo"
  EXPECT_EQ(rec.layouts, std::vector<uint32_t>{AUDIO_LAYOUT_DUAL_STEREO});
  EXPECT_EQ(header_names(), (std::vector<std::string>{"L", "R", "L", "R"}));
  int shown = 0;
  for (auto* b : panel->arr_track_view()[0]->arr_view_channels()[0]->arr_btn_mapping()) shown += !b->is_hidden();
  // Dual Stereo has four outputs, so rows that showed two boxes a channel now show four, without a
  // rebuild.
  EXPECT_EQ(shown, 4);
  // The popup is let go later by the event loop, not within the callback, so this has to wait.
  EXPECT_TRUE(pelmo::testing::run_until([&] { return panel->ui_tmp_view_items_submenu() == nullptr; }));

  panel->ViewCombobox2_Clic(1, panel->ui_combo_out_layout()->datasource());
  panel->viewItemsSubMenuClose(panel->ui_tmp_view_items_submenu(), 3, 0);  // "5.1"
  EXPECT_EQ(rec.layouts.back(), AUDIO_LAYOUT_5_1);
  EXPECT_EQ(panel->get_layout_out_from_combobox(), AUDIO_LAYOUT_5_1);
}

void press_in(ui::Window& window, int key, std::uint64_t flags = 0) {
  pelmo::testing::press_key_in_window(window, key, flags);
}

// By the keyboard alone: Tab walks the layout combo box, then each row's delete button
// (WAV rows) and channel boxes, line by line; Space opens the layout list, Down and Return
// choose in it; Space on a channel box routes the channel there alone, Ctrl+Space adds or
// removes that output; Shift+Tab walks back.
TEST_F(MappingPanel, TheKeyboardChoosesTheLayoutAndRoutesEachChannel) {
  panel->set_all_audio_tracks(tracks);
  rec.layouts.clear();
  panel->make_key_and_order_front();
  const auto& rows = panel->arr_track_view();
  // Builds the expected order from what is visible, as hidden delete buttons and boxes must not be
  // tab stops.
  std::vector<ui::View*> want{panel->ui_combo_out_layout()};
  for (auto* row : rows) {
    if (!row->ui_btn_delete()->is_hidden()) want.push_back(row->ui_btn_delete());
    for (auto* line : row->arr_view_channels())
      for (auto* box : line->arr_btn_mapping())
        if (!box->is_hidden()) want.push_back(box);
  }
  // The combo box, the one delete button of the WAV row, and three rows of two channels with two
  // outputs each: 14 stops.
  ASSERT_EQ(want.size(), 1u + 1u + 3u * 2u * 2u);
  EXPECT_EQ(panel->tab_stops(), want);

  press_in(*panel, Qt::Key_Tab);
  ASSERT_EQ(panel->keyboard_focus_view(), panel->ui_combo_out_layout());
  press_in(*panel, Qt::Key_Space);
  ASSERT_NE(panel->ui_tmp_view_items_submenu(), nullptr);
  // Down moves from Stereo to the next item, Dual Stereo, and Return chooses it. Focus must then
  // go back to the combo box, as the Tab count below starts there.
  press_in(*panel, Qt::Key_Down);
  press_in(*panel, Qt::Key_Return);
  EXPECT_EQ(rec.layouts, std::vector<uint32_t>{AUDIO_LAYOUT_DUAL_STEREO});
  EXPECT_EQ(header_names(), (std::vector<std::string>{"L", "R", "L", "R"}));
  EXPECT_EQ(panel->keyboard_focus_view(), panel->ui_combo_out_layout());

  // The WAV row: its delete button, then its first channel's four boxes.
  auto* line = rows[2]->arr_view_channels()[0];
  // Read after the layout changed, because each channel line has four boxes now instead of two.
  const auto& stops = panel->tab_stops();
  // The combo box is stop 0, so the index equals the number of Tabs. The two movie rows fill 1 to
  // 16, the delete button is 17, and box 2 of the line is stop 20.
  const auto at = std::find(stops.begin(), stops.end(), line->arr_btn_mapping()[2]) - stops.begin();
  for (std::ptrdiff_t i = 0; i < at; ++i) press_in(*panel, Qt::Key_Tab);
  ASSERT_EQ(panel->keyboard_focus_view(), line->arr_btn_mapping()[2]);
  press_in(*panel, Qt::Key_Space);
  EXPECT_EQ(tracks.array_tracks()[2]->get_enabled_user_channel_mask(0), 0b100u);
  press_in(*panel, Qt::Key_Tab);
  // Focus is on box 3, so bit 3 joins 0b100 to make 0b1100. The same keys again take it out and
  // leave 0b100.
  press_in(*panel, Qt::Key_Space, ui::kModCommand);
  EXPECT_EQ(tracks.array_tracks()[2]->get_enabled_user_channel_mask(0), 0b1100u);
  press_in(*panel, Qt::Key_Space, ui::kModCommand);
  EXPECT_EQ(tracks.array_tracks()[2]->get_enabled_user_channel_mask(0), 0b100u);
  EXPECT_EQ(rec.mapping_changes, 3);
  // From box 3, two steps back end on box 1. Return there acts as Space does and routes to that
  // output alone.
  press_in(*panel, Qt::Key_Backtab, ui::kModShift);
  press_in(*panel, Qt::Key_Backtab, ui::kModShift);
  EXPECT_EQ(panel->keyboard_focus_view(), line->arr_btn_mapping()[1]);
  press_in(*panel, Qt::Key_Return);
  EXPECT_EQ(tracks.array_tracks()[2]->get_enabled_user_channel_mask(0), 0b10u);
}

TEST_F(MappingPanel, SetLayoutSelectsTheComboItemWithoutReporting) {
  // Pairs of layout and combo item. The two orders differ: layout 2 is item 3 and layout 3 is item
  // 2, so neither may be used in place of the other.
  const std::pair<AudioLayout, int64_t> cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {4, 4}};
  for (auto [layout, index] : cases) {
    panel->set_layout(layout);
    EXPECT_EQ(panel->ui_combo_out_layout()->get_value(), index);
    EXPECT_EQ(panel->get_layout_out_from_combobox(), layout);
  }
  // Only a choice by the user or a rebuild reports; otherwise a delegate that sets the layout
  // would be called back.
  EXPECT_TRUE(rec.layouts.empty());
  pelmo::testing::LogCapture log;
  panel->set_layout(6);
  EXPECT_TRUE(log.contains("Error unknown layout : 6"));
  // An unknown layout leaves the combo box on its last item but empties the column names.
  EXPECT_EQ(panel->ui_combo_out_layout()->get_value(), 4);
  EXPECT_TRUE(header_names().empty());
}

TEST_F(MappingPanel, DropPositionsNeverFallBetweenEmbeddedTracks) {
  panel->set_all_audio_tracks(tracks);
  struct Case {
    double content_y;
    int64_t index;
    const char* where;
  };
  // The rows start at 2, 84 and 166. Both embedded rows give 2, the first index after them, so a
  // file cannot land among the movie's tracks; -1 stands for no given place.
  const Case cases[] = {{20, 2, "first embedded row"},
                        {100, 2, "second embedded row"},
                        {200, -1, "WAV row"},
                        {230, -1, "below the last row"}};
  for (const Case& c : cases) EXPECT_EQ(panel->get_insert_index_from_pos(over_list(c.content_y)), c.index) << c.where;
  const ui::Rect combo = panel->ui_combo_out_layout()->frame();
  EXPECT_EQ(panel->get_insert_index_from_pos({combo.x + 5, combo.y + 5}), -1) << "combo box";

  // Without embedded tracks, a drop above the first WAV row goes before it.
  AllAudioSrcTracks wavs;
  wavs.add_track(pelmo::testing::wav_track(dir, "a.wav", 1));
  wavs.add_track(pelmo::testing::wav_track(dir, "b.wav", 1));
  panel->set_all_audio_tracks(wavs);
  // The first row starts at 2, so 1 is above it and gives 0, while 20 is inside it and gives the
  // place after it.
  EXPECT_EQ(panel->get_insert_index_from_pos(over_list(1)), 0);
  EXPECT_EQ(panel->get_insert_index_from_pos(over_list(20)), 1);
}

TEST_F(MappingPanel, DragShowsTheBarAndADropReportsThePaths) {
  panel->set_all_audio_tracks(tracks);
  // Content y 100 is over the second embedded row, so the drop index is 2 and the bar goes to the
  // top of row 2, not to the row under the pointer.
  ui::FileDrag drag{over_list(100), {"/a/x.wav", "/a/y.wav"}};
  panel->dragging_updated(drag);
  EXPECT_FALSE(panel->ui_insert_scroll()->is_hidden());
  EXPECT_EQ(panel->ui_insert_scroll()->frame().y, 166);  // top of row 2
  panel->dragging_updated(ui::FileDrag{{-20, 40}, drag.paths});  // left the content view
  EXPECT_TRUE(panel->ui_insert_scroll()->is_hidden());
  // Shows the bar again, so that the drop is what hides it.
  panel->dragging_updated(drag);
  EXPECT_TRUE(panel->perform_drag_operation(drag));
  EXPECT_TRUE(panel->ui_insert_scroll()->is_hidden());
  ASSERT_EQ(rec.drops.size(), 1u);
  EXPECT_EQ(rec.drops[0].first, drag.paths);
  EXPECT_EQ(rec.drops[0].second, 2);

  // x 700 is outside the content, so the drop is refused and the delegate hears nothing.
  EXPECT_FALSE(panel->perform_drag_operation(ui::FileDrag{{700, 40}, drag.paths}));
  EXPECT_EQ(rec.drops.size(), 1u);
}

TEST_F(MappingPanel, FloatsOnlyWhileTheApplicationIsActive) {
  auto& center = ui::NotificationCenter::default_center();
  panel->order_front();
  // Leaving the application lowers the panel but does not hide it.
  center.post(kAppBecomeInactiv);
  EXPECT_EQ(panel->level(), ui::WindowLevel::Normal);
  EXPECT_TRUE(panel->is_visible());
  center.post(kAppBecomeActiv);
  EXPECT_EQ(panel->level(), ui::WindowLevel::Floating);

  panel->order_out();
  // A panel that is not shown ignores both notifications: its level stays and it is not brought
  // back to the screen.
  center.post(kAppBecomeInactiv);
  EXPECT_EQ(panel->level(), ui::WindowLevel::Floating);
  center.post(kAppBecomeActiv);
  EXPECT_FALSE(panel->is_visible());
}

}  // namespace
}  // namespace pelmo::app
