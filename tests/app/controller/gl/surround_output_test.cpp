// A 5.1 movie on the sinks of a real PulseAudio server: the output stream opens with the
// sink's speakers, while the mapping panel and the meters show the movie's six channels,
// each meter the level of its own channel (the mix-down to the speakers comes after them).
#include <cmath>
#include <string>
#include <vector>

#include "app/audio/panel_audio_mapping.h"
#include "app/audio/panel_audio_meter.h"
#include "app/audio/view_track_map_name.h"
#include "controller_gl_fixture.h"
#include "playback/sound/pulse_server.h"

namespace pelmo::app::testing {
namespace {

using pelmo::testing::run_until;

struct SinkCase {
  const char* name;
  const char* channel_map;  // PulseAudio's names of the sink's speakers
  uint32_t speakers;
  AudioLayout stream_layout;
};

class SurroundOutputTest : public ControllerGlTest, public ::testing::WithParamInterface<SinkCase> {};

TEST_P(SurroundOutputTest, StreamHasTheSpeakersAndThePanelsTheMoviesChannels) {
  const SinkCase& k = GetParam();
  pelmo::testing::TempDir runtime;
  pelmo::testing::PulseNullSink server(runtime.path().string(), true, pelmo::testing::SoundServerKind::pulseaudio, k.channel_map);
  if (!server.running()) GTEST_SKIP() << server.failure();
  MainControllerEnvironment env = environment();
  env.sound_backends = {SoundIoBackendPulseAudio};
  MainController& c = start(env);
  ASSERT_TRUE(c.audio_monitor());
  PanelAudioMapping* mapping = c.panel_audio_mapping();
  PanelAudioMeter* meters = c.panel_audio_meter();
  ASSERT_TRUE(mapping && meters) << "no audio panels: no GPU renderer";

  // A level of its own on each channel: L R C Lfe Ls Rs.
  const std::vector<int16_t> levels = {16384, 8192, 4096, 2048, 1024, 512};
  const std::string path = media_.file("surround.mov");
  pelmo::testing::SmallHapMovie movie;
  movie.frames = 250;  // 10 s: longer than the wait below
  movie.with_sound = true;
  movie.channels = 6;
  movie.levels = levels;
  pelmo::testing::write_small_hap_movie(path, movie);
  c.try_load_files({path}, -1);
  ASSERT_TRUE(c.file_play_obj());

  AudioMonitor& out = *c.audio_monitor();
  EXPECT_TRUE(out.have_valid_audio_stream());
  EXPECT_EQ(out.nb_channels_out(), k.speakers);
  EXPECT_EQ(out.layout_out(), k.stream_layout);

  const std::vector<std::string> names = {"L", "R", "C", "Lfe", "Ls", "Rs"};
  EXPECT_EQ(mapping->get_layout_out_from_combobox(), AUDIO_LAYOUT_5_1);
  std::vector<std::string> header;
  for (const toolkit::ViewLabel* l : mapping->ui_track_name()->arr_lab_name()) header.push_back(l->text());
  EXPECT_EQ(header, names);
  ASSERT_EQ(mapping->arr_track_view().size(), 1u);
  for (const auto* line : mapping->arr_track_view()[0]->arr_view_channels())
    EXPECT_EQ(line->layout_display(), AUDIO_LAYOUT_5_1);

  EXPECT_EQ(meters->layout(), AUDIO_LAYOUT_5_1);
  ASSERT_EQ(meters->nb_channel_display(), names.size());
  for (size_t ch = 0; ch < names.size(); ++ch) {
    EXPECT_EQ(meters->arr_lab_channels()[ch]->text(), names[ch]);
    EXPECT_FALSE(meters->arr_lab_channels()[ch]->is_hidden());
  }
  EXPECT_TRUE(meters->arr_lab_channels()[6]->is_hidden());

  // Play with the meters shown: each meter settles on its own channel's level.
  meters->order_front();
  c.set_coeff_play(1);
  const auto& d = meters->arr_tracks_descriptor();
  const auto level_of = [&](size_t ch) { return PanelAudioMeterTrackDescriptor::peak_lin_to_log(levels[ch] / 32768.0f); };
  const auto settled = [&] {
    for (size_t ch = 0; ch < names.size(); ++ch)
      if (std::fabs(d[ch].instant_peak_log - level_of(ch)) > 1e-3f) return false;
    return true;
  };
  const bool ok = run_until(settled, 8);
  std::vector<float> shown;
  for (size_t ch = 0; ch < names.size(); ++ch) shown.push_back(d[ch].instant_peak_log);
  c.pause_video();
  meters->order_out();
  for (size_t ch = 0; ch < names.size(); ++ch)
    EXPECT_NEAR(shown[ch], level_of(ch), 1e-3f) << names[ch] << (ok ? "" : " (the meters never settled)");
}

INSTANTIATE_TEST_SUITE_P(
    Sinks, SurroundOutputTest,
    ::testing::Values(SinkCase{"FivePointOne", "front-left,front-right,front-center,lfe,rear-left,rear-right", 6,
                               AUDIO_LAYOUT_5_1},
                      SinkCase{"SevenPointOne",
                               "front-left,front-right,rear-left,rear-right,front-center,lfe,side-left,side-right", 8,
                               AUDIO_LAYOUT_7_1},
                      SinkCase{"Stereo", "front-left,front-right", 2, AUDIO_LAYOUT_STEREO}),
    [](const ::testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmo::app::testing
