// Routing lines, track rows and the channel name header of the mapping panel.
#include <gtest/gtest.h>

#include "app/audio/view_track_audio_channel_map.h"
#include "app/audio/view_track_audio_map.h"
#include "app/audio/view_track_map_name.h"
#include "audio_tracks.h"
#include "platform/ui/events.h"
#include "platform/ui/harness.h"
#include "platform/ui/layer.h"
#include "platform/ui/window.h"
#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/text/view_file_link2.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {
namespace {

using pelmo::testing::click_at;

// Keeps each report in order of arrival, so a test can check the whole sequence of masks and also
// that an action reported nothing. Bit k of a mask stands for output k.
struct LineRecorder : ViewAudioChannelMapDelegate {
  std::vector<std::pair<uint32_t, uint64_t>> reports;
  void ViewAudioChannelMap_Channel(uint32_t channel, uint64_t mask) override { reports.emplace_back(channel, mask); }
};

// One line for source channel index 2 in the 7.1 layout, so eight toggles are reachable unless a
// test narrows the layout. The index comes back as the first half of each report.
class ChannelLine : public ::testing::Test {
 protected:
  void SetUp() override {
    pelmo::testing::ensure_ui_app();
    window = std::make_unique<ui::Window>(ui::Size{420, 60});
    line = new ViewTrackAudioChannelMap({0, 0, 400, 40}, 2);
    window->content_view()->add_subview(line);
    line->set_layout(AUDIO_LAYOUT_7_1);
    line->resize_view();
    line->set_delegate_view(&rec);
  }
  // The point is the middle of a 32 by 32 toggle, in the toggle's own coordinates. k is the output
  // index, counted from zero.
  void click(uint32_t k, uint64_t flags = 0) { click_at(*line->arr_btn_mapping()[k], {16, 16}, flags); }

  std::unique_ptr<ui::Window> window;  // after the application exists
  ViewTrackAudioChannelMap* line = nullptr;
  LineRecorder rec;
};

TEST_F(ChannelLine, PlainClickRoutesToOneOutputAndCommandClickAddsOrRemoves) {
  // Setting the mask from code sends no report, so the list checked below holds the four clicks
  // alone.
  line->set_enabled_channel(0b1);
  click(3);
  EXPECT_EQ(line->get_enabled_channel(), 0b1000u);
  click(5, ui::kModCommand);
  EXPECT_EQ(line->get_enabled_channel(), 0b101000u);
  click(3, ui::kModCommand);
  click(5, ui::kModCommand);  // the last one off: routed nowhere
  using R = std::vector<std::pair<uint32_t, uint64_t>>;
  // Each report carries the complete new mask, not the bit that changed: 0b1 is replaced by
  // 0b1000, bit 5 joins it, then bits 3 and 5 leave in turn. Zero is a valid mask and is reported
  // like the others.
  EXPECT_EQ(rec.reports, (R{{2, 0b1000}, {2, 0b101000}, {2, 0b100000}, {2, 0}}));
}

TEST_F(ChannelLine, PlainClickOnTheOnlyRoutedOutputReportsNothing) {
  line->set_enabled_channel(0b10);
  click(1);
  // The click would give the mask the line already has, so the delegate hears nothing; without a
  // modifier the last output can't be switched off.
  EXPECT_TRUE(rec.reports.empty());
  EXPECT_EQ(line->get_enabled_channel(), 0b10u);
}

TEST_F(ChannelLine, OutputsHiddenByTheLayoutKeepTheirRouting) {
  line->set_enabled_channel(0b1000001);  // outputs 0 and 6
  line->set_layout(AUDIO_LAYOUT_STEREO);
  // The toggle array keeps its entries when the layout shrinks. Toggles beyond the layout are
  // hidden, so index 6 can still be read under stereo.
  EXPECT_TRUE(line->arr_btn_mapping()[6]->is_hidden());
  EXPECT_FALSE(line->arr_btn_mapping()[1]->is_hidden());
  click(1, ui::kModCommand);
  // The command click changes bit 1 only, so bit 6 survives although its toggle can't be seen:
  // 0b1000001 becomes 0b1000011.
  EXPECT_EQ(rec.reports.back().second, 0b1000011u);
  click(0);
  EXPECT_EQ(rec.reports.back().second, 0b1u);  // a plain click clears the hidden one too
}

TEST_F(ChannelLine, WidthLayoutAndRefusedValues) {
  // The width is 45 points for the label side plus 37 for each output, a 32 point toggle and a 5
  // point gap: stereo gives 45 + 2 * 37 = 119.
  const std::pair<AudioLayout, double> widths[] = {{AUDIO_LAYOUT_MONO, 82}, {AUDIO_LAYOUT_STEREO, 119},
                                                   {AUDIO_LAYOUT_DUAL_STEREO, 193}, {AUDIO_LAYOUT_5_1, 267},
                                                   {AUDIO_LAYOUT_7_1, 341}};
  for (auto [layout, width] : widths) {
    line->set_layout(layout);
    EXPECT_EQ(line->get_expected_width(), width) << layout;
  }
  line->resize_view();
  EXPECT_EQ(line->arr_btn_mapping()[2]->frame(), (ui::Rect{45 + 2 * 37, 4, 32, 32}));
  // The label counts from one, while the channel index given to the constructor counts from zero.
  EXPECT_EQ(line->ui_lab_channel_num()->text(), "Ch 03");

  pelmo::testing::LogCapture log;
  // A refused layout leaves the one in force, here 7.1 from the last turn of the loop.
  line->set_layout(5);
  EXPECT_TRUE(log.contains("Unknown channel layout : 5"));
  EXPECT_EQ(line->layout_display(), AUDIO_LAYOUT_7_1);
  // The handler is called directly because tag 8 is the first past the eight toggles, 0 to 7, and
  // no click could produce it.
  line->ViewBtnImage_Clic(8, 0);
  EXPECT_TRUE(log.contains("Invalid tag btn map : 8"));
  EXPECT_TRUE(rec.reports.empty());
}

TEST_F(ChannelLine, DisabledMappingTakesNoClicks) {
  line->set_enabled_channel(0b11);
  line->disable_mapping();
  // Disabling also clears the mask, so the earlier routing of outputs 0 and 1 can't be read back
  // from the line.
  EXPECT_EQ(line->get_enabled_channel(), 0u);
  click(0);
  EXPECT_TRUE(rec.reports.empty());
}

// A deletion names its row, but a mapping change carries no data: the listener has to read the new
// masks from the track.
struct RowRecorder : ViewAudioMapDelegate {
  std::vector<uint32_t> deleted;
  int mapping_changes = 0;
  void ViewAudioMap_DeleteTrack(uint32_t row) override { deleted.push_back(row); }
  void ViewAudioMap_MappingChange() override { ++mapping_changes; }
};

TEST(TrackRow, StereoWavUnder51ShowsTwoLinesOfSixTogglesWithoutTrackNumber) {
  pelmo::testing::ensure_ui_app();
  pelmo::testing::TempDir dir;
  ui::Window window{ui::Size{700, 100}};
  ViewTrackAudioMap* row = ViewTrackAudioMap::init_with_src_track(pelmo::testing::wav_track(dir, "music.wav", 2));
  ASSERT_NE(row, nullptr);
  window.content_view()->add_subview(row);
  row->set_visible_index(1);
  row->set_frame({0, 0, 590, row->get_height()});
  row->set_new_layout(AUDIO_LAYOUT_5_1);
  // Two source channels at 40 points a line; the layout changes the width of the lines, not the
  // height of the row.
  EXPECT_EQ(row->get_height(), 80);
  ASSERT_EQ(row->arr_view_channels().size(), 2u);
  EXPECT_EQ(row->arr_view_channels()[1]->ui_lab_channel_num()->text(), "Ch 02");
  int shown = 0;
  // Hidden toggles stay in the array, so its size would not tell how many the layout shows.
  for (auto* b : row->arr_view_channels()[0]->arr_btn_mapping()) shown += b->is_hidden() ? 0 : 1;
  EXPECT_EQ(shown, 6);
  EXPECT_TRUE(row->ui_lab_track_num()->is_hidden());
  // Lines right-aligned 5 points from the edge, top line first; the link fills the rest.
  EXPECT_EQ(row->arr_view_channels()[0]->frame(), (ui::Rect{590 - 5 - 267, 40, 267, 40}));
  EXPECT_EQ(row->arr_view_channels()[1]->frame(), (ui::Rect{590 - 5 - 267, 0, 267, 40}));
  EXPECT_EQ(row->ui_btn_delete()->frame(), (ui::Rect{0, 64, 16, 16}));
  EXPECT_EQ(row->ui_src_file_link()->frame(), (ui::Rect{21, 50, 318 - 5 - 21, 25}));
  EXPECT_EQ(row->layer().background_color(), ui::Color::rgb255(15, 28, 36));
}

TEST(TrackRow, ClicksStoreTheMappingInTheTrackAndDeleteReportsTheRow) {
  pelmo::testing::ensure_ui_app();
  ui::Window window{ui::Size{700, 100}};
  // The first argument is a track index from zero, shown as "Tr 01"; the list has one output mask
  // per source channel.
  auto track = pelmo::testing::movie_track(0, {0b01, 0b10});
  ViewTrackAudioMap* row = ViewTrackAudioMap::init_with_src_track(track);
  window.content_view()->add_subview(row);
  RowRecorder rec;
  row->set_delegate_view(&rec);
  row->set_visible_index(4);
  row->set_frame({0, 0, 500, 80});
  row->set_new_layout(AUDIO_LAYOUT_STEREO);
  EXPECT_EQ(row->ui_lab_track_num()->text(), "Tr 01");
  EXPECT_FALSE(row->ui_lab_track_num()->is_hidden());
  EXPECT_EQ(row->arr_view_channels()[1]->get_enabled_channel(), 0b10u);

  click_at(*row->arr_view_channels()[1]->arr_btn_mapping()[0], {16, 16});
  // The row writes into the very track object it was given, so the test sees the new mask through
  // its own pointer. Channel 1 goes from 0b10 to 0b01 and the click counts as a single change.
  EXPECT_EQ(track->get_enabled_user_channel_mask(1), 0b01u);
  EXPECT_EQ(rec.mapping_changes, 1);

  click_at(*row->ui_btn_delete(), {8, 8});
  // The report may come after the click has returned, hence the wait. It carries the visible index
  // 4, not the track's own index 0.
  EXPECT_TRUE(pelmo::testing::run_until([&] { return !rec.deleted.empty(); }));
  EXPECT_EQ(rec.deleted, std::vector<uint32_t>{4});
}

TEST(TrackRow, NarrowRowHidesTheLinkAndAnEmptyTrackHasNoRow) {
  pelmo::testing::ensure_ui_app();
  ui::Window window{ui::Size{700, 100}};
  ViewTrackAudioMap* row = ViewTrackAudioMap::init_with_src_track(pelmo::testing::movie_track(9, {1}));
  window.content_view()->add_subview(row);
  row->set_new_layout(AUDIO_LAYOUT_STEREO);
  EXPECT_EQ(row->ui_lab_track_num()->text(), "Tr 10");
  // The sum is 200 points: 119 for the stereo lines, 45 more than a WAV row needs because the
  // track number is shown, and the rest margins and the delete button's side. One point more, 201,
  // leaves 6 for the link and brings it back.
  row->set_frame({0, 0, 5 + 119 + 45 + 5 + 21 + 5, 40});  // 5 points left for the link
  row->resize_view();
  EXPECT_TRUE(row->ui_src_file_link()->is_hidden());
  row->set_frame({0, 0, 5 + 119 + 45 + 5 + 21 + 6, 40});
  row->resize_view();
  EXPECT_FALSE(row->ui_src_file_link()->is_hidden());

  pelmo::testing::LogCapture log;
  auto empty = std::make_shared<AudioSrcTrack>();
  // A track made with no channels gives a log line and a null pointer instead of a row, so callers
  // must test the result before adding it to a view.
  EXPECT_EQ(ViewTrackAudioMap::init_with_src_track(empty), nullptr);
  EXPECT_TRUE(log.contains("Err : invalid channel count (0)"));
}

TEST(TrackRow, NonPcmTrackShowsEveryToggleOffAndDisabled) {
  pelmo::testing::ensure_ui_app();
  ui::Window window{ui::Size{700, 100}};
  // These masks would route the two channels to outputs 0 and 1; the zero masks expected below
  // show that the row does not display them for a track that is not PCM.
  const uint64_t mapping[2] = {1, 2};
  auto track = AudioSrcTrack::init_mov_not_pcm("/m.mov", 1, 2, 48000, 0x61616320, mapping);
  ViewTrackAudioMap* row = ViewTrackAudioMap::init_with_src_track(track);
  window.content_view()->add_subview(row);
  RowRecorder rec;
  row->set_delegate_view(&rec);
  for (auto* line : row->arr_view_channels()) {
    EXPECT_EQ(line->get_enabled_channel(), 0u);
    EXPECT_FALSE(line->arr_btn_mapping()[0]->is_enabled());
  }
  click_at(*row->arr_view_channels()[0]->arr_btn_mapping()[1], {16, 16});
  EXPECT_EQ(rec.mapping_changes, 0);
}

TEST(TrackMapName, NamesStandAboveTheToggleColumns) {
  pelmo::testing::ensure_ui_app();
  ui::Window window{ui::Size{600, 40}};
  auto* header = new ViewTrackMapName({5, 0, 590, 20}, AUDIO_LAYOUT_DUAL_STEREO);
  window.content_view()->add_subview(header);
  std::vector<std::string> names;
  for (auto* lab : header->arr_lab_name()) names.push_back(lab->text());
  EXPECT_EQ(names, (std::vector<std::string>{"L", "R", "L", "R"}));
  // Names are placed from the right edge: the last starts at 548 and ends at 580, and each earlier
  // one starts 37 points further left, the same step as the toggles.
  EXPECT_EQ(header->arr_lab_name()[3]->frame(), (ui::Rect{590 - 42, 2, 32, 16}));
  EXPECT_EQ(header->arr_lab_name()[0]->frame(), (ui::Rect{590 - 42 - 3 * 37, 2, 32, 16}));
  // A row 5 points further in, in a list 5 points in: its last toggle ends where the last name ends.
  pelmo::testing::LogCapture log;
  header->set_layout(7);
  EXPECT_TRUE(log.contains("Unknown dst channel : 7"));
  // Unlike a channel line, which keeps its previous layout when given an unknown one, the header
  // drops all its names.
  EXPECT_TRUE(header->arr_lab_name().empty());
}

}  // namespace
}  // namespace pelmo::app
