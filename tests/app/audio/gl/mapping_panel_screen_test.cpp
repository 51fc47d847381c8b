// The mapping panel in a real window with a movie's sound tracks and a WAV file; with
// PELMO_SCREENSHOT_DIR=folder its picture is written there.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include "app/audio/panel_audio_mapping.h"
#include "toolkit/buttons/view_btn_image.h"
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

class MappingPanelScreen : public testing::GlAppTest {};

TEST_F(MappingPanelScreen, MovieTracksAndAWavRow) {
  if (!pelmo::testing::tool_available("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  pelmo::testing::TempDir dir;
  const std::string movie = dir.file("concert.mov");
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x32:r=25:d=1", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=48000:duration=1", "-map", "0:v", "-map", "1:a", "-map",
                          "1:a", "-c:v", "hap", "-c:a", "pcm_s16le", "-ac:a:0", "2", "-ac:a:1", "1", movie});
  auto file = std::make_shared<FileToPlay>(movie);
  ASSERT_FALSE(file->error());
  AllAudioSrcTracks tracks;
  tracks.add_tracks(get_array_mov_audio_tracks(file));
  pelmo::testing::WavFmt fmt;
  pelmo::testing::write_bytes(dir.file("narration.wav"),
                              pelmo::testing::wav_build_simple(fmt, std::vector<uint8_t>(48000 * 4, 0)));
  tracks.add_track(AudioSrcTrack::init_with_wav_filepath(dir.file("narration.wav")));
  tracks.set_out_layout(AUDIO_LAYOUT_5_1);

  auto panel = PanelAudioMapping::init_panel();
  panel->set_content_size({640, 330});
  panel->set_all_audio_tracks(tracks);
  panel->set_layout(AUDIO_LAYOUT_5_1);
  panel->order_front();
  panel->resize_window();
  ASSERT_EQ(panel->arr_track_view().size(), 3u);
  EXPECT_TRUE(panel->arr_track_view()[0]->ui_btn_delete()->is_hidden());
  panel->dragging_updated(ui::FileDrag{{300, 40}, {"/x.wav"}});  // the insertion bar below the last row
  EXPECT_FALSE(panel->ui_insert_scroll()->is_hidden());
  pelmo::testing::run_for(0.3);
  if (const char* out = std::getenv("PELMO_SCREENSHOT_DIR"))
    pelmo::testing::grab_picture(panel.get()).save(QString(out) + "/mapping_panel.png");
}

}  // namespace
}  // namespace pelmo::app
