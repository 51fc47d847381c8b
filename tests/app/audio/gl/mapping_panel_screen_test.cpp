// The mapping panel in a real window with a movie's sound tracks and a WAV file; with
// PELMO_SCREENSHOT_DIR=folder its picture is written there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/audio/panel_audio_mapping.h"
#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/menus/view_combobox2.h"
#include "toolkit/containers/view_bar_insert_scroll.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "gl_start.h"
#include "platform/ui/harness.h"
#include "playback/audio/mov_audio_sources.h"
#include "playback/file/file_to_play.h"

namespace pelmo::app {
namespace {

class MappingPanelScreen : public testing::GlAppTest {
 protected:
  // A movie with a stereo and a mono track, and a stereo WAV file, in 5.1.
  void make_tracks() {
    if (!pelmo::testing::tool_available("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
    const std::string movie = dir.file("concert.mov");
    pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x32:r=25:d=1", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=48000:duration=1", "-map", "0:v", "-map", "1:a", "-map",
                            "1:a", "-c:v", "hap", "-c:a", "pcm_s16le", "-ac:a:0", "2", "-ac:a:1", "1", "-disposition:a", "default", movie});
    auto file = std::make_shared<FileToPlay>(movie);
    ASSERT_FALSE(file->error());
    tracks.add_tracks(get_array_mov_audio_tracks(file));
    pelmo::testing::WavFmt fmt;
    pelmo::testing::write_bytes(dir.file("narration.wav"),
                                pelmo::testing::wav_build_simple(fmt, std::vector<uint8_t>(48000 * 4, 0)));
    tracks.add_track(AudioSrcTrack::init_with_wav_filepath(dir.file("narration.wav")));
    tracks.set_out_layout(AUDIO_LAYOUT_5_1);
  }
  std::unique_ptr<PanelAudioMapping> show_panel() {
    auto panel = PanelAudioMapping::init_panel();
    panel->set_content_size({640, 330});
    panel->set_all_audio_tracks(tracks);
    panel->set_layout(AUDIO_LAYOUT_5_1);
    panel->order_front();
    panel->resize_window();
    return panel;
  }
  void save(ui::Window& window, const char* name) {
    pelmo::testing::run_for(0.3);
    if (const char* out = std::getenv("PELMO_SCREENSHOT_DIR"))
      pelmo::testing::grab_picture(&window).save(QString(out) + "/" + name);
  }

  pelmo::testing::TempDir dir;
  AllAudioSrcTracks tracks;
};

// The pixels of the focus ring's colour inside a view's area of a picture of its window.
int ring_pixels(const QImage& img, ui::View& view) {
  const QWidget* w = pelmo::testing::qt_widget(view);
  const QRect r(w->mapTo(w->window(), QPoint(0, 0)) * img.devicePixelRatio(), w->size() * img.devicePixelRatio());
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += std::abs(c.red() - 106) <= 12 && std::abs(c.green() - 186) <= 12 && std::abs(c.blue() - 253) <= 12;
    }
  return n;
}

TEST_F(MappingPanelScreen, MovieTracksAndAWavRow) {
  ASSERT_NO_FATAL_FAILURE(make_tracks());
  if (IsSkipped()) return;
  auto panel = show_panel();
  ASSERT_EQ(panel->arr_track_view().size(), 3u);
  EXPECT_TRUE(panel->arr_track_view()[0]->ui_btn_delete()->is_hidden());
  panel->dragging_updated(ui::FileDrag{{300, 40}, {"/x.wav"}});  // the insertion bar below the last row
  EXPECT_FALSE(panel->ui_insert_scroll()->is_hidden());
  pelmo::testing::run_for(0.3);
  if (const char* out = std::getenv("PELMO_SCREENSHOT_DIR"))
    pelmo::testing::grab_picture(panel.get()).save(QString(out) + "/mapping_panel.png");
}

// The panel by real key events where the window system sends them: Tab shows the ring on
// the layout combo box, Space opens its list, Down and Return choose "7.1" (eight columns);
// Tab then walks to the first channel box of the stereo track, ringed, and Space routes the
// channel there.
TEST_F(MappingPanelScreen, TabRingsTheComboBoxAndEachChannelBox) {
  ASSERT_NO_FATAL_FAILURE(make_tracks());
  if (IsSkipped()) return;
  auto panel = show_panel();
  panel->make_key_and_order_front();
  ASSERT_TRUE(pelmo::testing::run_until([&] { return QApplication::activeWindow() == pelmo::testing::qt_widget(*panel); }));
  const auto press = [&](int qt_key) { pelmo::testing::press_key_in_window(*panel, qt_key); };
  toolkit::ViewCombobox2* combo = panel->ui_combo_out_layout();
  EXPECT_EQ(ring_pixels(pelmo::testing::grab_picture(panel.get()), *combo), 0);
  press(Qt::Key_Tab);
  ASSERT_EQ(panel->keyboard_focus_view(), combo);
  save(*panel, "mapping_panel_keys_1_combo.png");
  EXPECT_GT(ring_pixels(pelmo::testing::grab_picture(panel.get()), *combo), 150);

  press(Qt::Key_Space);
  ASSERT_NE(panel->ui_tmp_view_items_submenu(), nullptr);
  save(*panel, "mapping_panel_keys_2_list.png");
  press(Qt::Key_Down);
  press(Qt::Key_Return);
  EXPECT_EQ(panel->get_layout_out_from_combobox(), AUDIO_LAYOUT_7_1);

  auto* line = panel->arr_track_view()[0]->arr_view_channels()[0];
  toolkit::ViewBtnImage* box = line->arr_btn_mapping()[0];
  press(Qt::Key_Tab);
  ASSERT_EQ(panel->keyboard_focus_view(), box);
  press(Qt::Key_Tab);
  press(Qt::Key_Tab);
  toolkit::ViewBtnImage* third = line->arr_btn_mapping()[2];
  ASSERT_EQ(panel->keyboard_focus_view(), third);
  save(*panel, "mapping_panel_keys_3_box.png");
  QImage img = pelmo::testing::grab_picture(panel.get());
  EXPECT_GT(ring_pixels(img, *third), 150);
  EXPECT_EQ(ring_pixels(img, *combo), 0);
  EXPECT_EQ(third->get_state_num(), 0u);
  press(Qt::Key_Space);
  EXPECT_EQ(third->get_state_num(), 1u);
  EXPECT_EQ(tracks.array_tracks()[0]->get_enabled_user_channel_mask(0), 0b100u);
  save(*panel, "mapping_panel_keys_4_routed.png");
}

}  // namespace
}  // namespace pelmo::app
