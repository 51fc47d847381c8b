// An import shows the output layout guessed from its sound sources: the mapping panel's
// layout, the routing of every source channel and the meters panel all follow it, even
// when the movie opened before had another layout.
#include <string>
#include <vector>

#include "app/audio/panel_audio_mapping.h"
#include "app/audio/panel_audio_meter.h"
#include "controller_gl_fixture.h"
#include "fixtures/wav_writer.h"

namespace pelmo::app::testing {
namespace {

struct LayoutCase {
  const char* name;
  uint32_t before_channels;  // sound channels of the movie opened first
  uint32_t movie_channels;
  uint32_t wav_channels;  // 0: no WAV file with the movie
  AudioLayout layout;
  const char* combo_text;
  // Per row, per source channel: the outputs it is routed to among those the layout has.
  std::vector<std::vector<uint64_t>> routes;
};

class ImportLayoutTest : public ControllerGlTest, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  std::string movie(const std::string& name, uint32_t channels) {
    const std::string path = media_.file(name);
    pelmo::testing::SmallHapMovie m;
    m.frames = 10;
    m.with_sound = true;
    m.channels = channels;
    pelmo::testing::write_small_hap_movie(path, m);
    return path;
  }
  std::string wav(const std::string& name, uint32_t channels) {
    const std::string path = media_.file(name);
    pelmo::testing::WavFmt fmt;
    fmt.channels = static_cast<uint16_t>(channels);
    std::vector<uint8_t> samples(size_t{48000} * 2 * channels / 10, 0);
    for (size_t i = 1; i < samples.size(); i += 2) samples[i] = 0x10;
    pelmo::testing::write_bytes(path, pelmo::testing::wav_build_simple(fmt, samples));
    return path;
  }
};

TEST_P(ImportLayoutTest, PanelsShowTheGuessedLayout) {
  const LayoutCase& k = GetParam();
  MainController& c = start();
  PanelAudioMapping* mapping = c.panel_audio_mapping();
  PanelAudioMeter* meters = c.panel_audio_meter();
  ASSERT_TRUE(mapping && meters) << "no audio panels: no GPU renderer";

  c.try_load_files({movie("before.mov", k.before_channels)}, -1);
  ASSERT_NE(c.all_audio_src_tracks()->get_out_layout(), k.layout) << "the movie opened first keeps a layout of its own";
  std::vector<std::string> files = {movie("shot.mov", k.movie_channels)};
  if (k.wav_channels) files.push_back(wav("music.wav", k.wav_channels));
  c.try_load_files(files, -1);
  ASSERT_EQ(c.file_play_obj()->get_filepath(), files[0]);

  EXPECT_EQ(c.all_audio_src_tracks()->get_out_layout(), k.layout);
  EXPECT_EQ(mapping->get_layout_out_from_combobox(), k.layout);
  EXPECT_EQ(mapping->ui_combo_out_layout()->text(), k.combo_text);

  const uint32_t n = audio_layout_nb_channels(k.layout);
  const uint64_t outputs = (uint64_t{1} << n) - 1;
  ASSERT_EQ(mapping->arr_track_view().size(), k.routes.size());
  for (size_t r = 0; r < k.routes.size(); ++r) {
    const auto& lines = mapping->arr_track_view()[r]->arr_view_channels();
    ASSERT_EQ(lines.size(), k.routes[r].size()) << "row " << r;
    for (size_t ch = 0; ch < lines.size(); ++ch) {
      EXPECT_EQ(lines[ch]->layout_display(), k.layout) << "row " << r << " channel " << ch;
      EXPECT_EQ(lines[ch]->get_enabled_channel() & outputs, k.routes[r][ch]) << "row " << r << " channel " << ch;
    }
  }
  // Every output of the layout has a source: none is silenced for lack of one.
  EXPECT_EQ(c.all_audio_src_tracks()->get_out_layout_mute_mask() & outputs, 0u);

  EXPECT_EQ(meters->layout(), k.layout);
  EXPECT_EQ(meters->nb_channel_display(), n);
  EXPECT_EQ(meters->content_size().width, 34.0 * n + 76);
  EXPECT_EQ(meters->get_mute_output_channels(), 0xFFu & ~outputs);
}

INSTANTIATE_TEST_SUITE_P(
    AfterAnotherLayout, ImportLayoutTest,
    ::testing::Values(LayoutCase{"Mono", 2, 1, 0, AUDIO_LAYOUT_MONO, "Mono", {{0x1}}},
                      LayoutCase{"Stereo", 6, 2, 0, AUDIO_LAYOUT_STEREO, "Stereo", {{0x1, 0x2}}},
                      LayoutCase{"FivePointOne", 2, 6, 0, AUDIO_LAYOUT_5_1, "5.1",
                                 {{0x1, 0x2, 0x4, 0x8, 0x10, 0x20}}},
                      LayoutCase{"MovieAndWav", 1, 2, 6, AUDIO_LAYOUT_5_1, "5.1",
                                 {{0x1, 0x2}, {0x1, 0x2, 0x4, 0x8, 0x10, 0x20}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelmo::app::testing
