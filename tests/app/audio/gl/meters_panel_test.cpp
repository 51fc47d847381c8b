// The meters panel and its GPU drawing on a real GL surface: masks, layout, held peaks from
// the peak ring, the pixels of the meters, and a tone played through the sound chain on the
// dummy device. PELMO_SCREENSHOT_DIR=folder writes the panel's picture there.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/audio/panel_audio_meter.h"
#include "app/audio/view_audio_meter_red_clip.h"
#include "app/audio/view_gpu_audio_meters.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "gl_start.h"
#include "platform/base/main_queue.h"
#include "platform/ui/harness.h"
#include "platform/ui/notification_center.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "playback/audio/mov_audio_sources.h"
#include "playback/file/file_to_play.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/audio_planar_ring_buffer.h"
#include "playback/sound/audio_src_buffer.h"
#include "playback/sound/sound_context.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {
namespace {

using pelmo::testing::click_at;
using pelmo::testing::run_until;

struct Rgb {
  int r, g, b;
};
// Compares red, green and blue only, so alpha may hold anything. With the default tolerance of 3
// no pixel matches both kMuted and kDisabled, whose blues are 35 and 42; a larger tolerance could
// blur the two.
bool near(const uint8_t* p, Rgb c, int tol = 3) {
  return std::abs(p[0] - c.r) <= tol && std::abs(p[1] - c.g) <= tol && std::abs(p[2] - c.b) <= tol;
}

constexpr Rgb kBackground{23, 43, 55}, kMuted{23, 29, 35}, kDisabled{25, 35, 42}, kPeak{255, 255, 0},
    kMarks{116, 128, 135}, kUnlit{35, 45, 54};

// A peak ring as the output mixer makes it: one float plane per channel; none until its
// output opens.
class PeakRing {
 public:
  // The ring is initialised before set_planes, because set_planes begins by destroying whatever
  // ring is there.
  explicit PeakRing(uint32_t planes) : ctx_(sound_context_create()) {
    audio_planar_ring_buffer_init(&rb_);
    set_planes(planes);
  }
  // As the mixer remakes the ring when its output opens (planes) or stays closed (0).
  void set_planes(uint32_t planes) {
    // Destroying first lets the same ring object be remade with another plane count; with 0 planes
    // nothing is created afterwards.
    audio_planar_ring_buffer_destroy(&rb_);
    if (planes) audio_planar_ring_buffer_create(ctx_, &rb_, planes, 25, 256, sizeof(float));
  }
  // The ring was created with the context, so it goes first.
  ~PeakRing() {
    audio_planar_ring_buffer_destroy(&rb_);
    sound_context_destroy(ctx_);
  }
  // One peak per plane.
  void push(const std::vector<float>& peaks) {
    // Sized by the planes the ring has now, so peaks needs at least that many values; the copy
    // below does not check it.
    std::vector<void*> p(rb_.nb_planes);
    uint32_t n = 0;
    audio_planar_ring_buffer_write_ptrs(&rb_, &n, p.data());
    // A full ring fails here. ASSERT leaves only this helper, so the test that called push goes on
    // with the sample missing.
    ASSERT_GE(n, 1u);
    for (size_t k = 0; k < p.size(); ++k) static_cast<float*>(p[k])[0] = peaks[k];
    // The sample counts as written only after this step, so the planes must be filled before it.
    audio_planar_ring_buffer_advance_write(&rb_, 1);
  }
  // The address stays the same when set_planes remakes the ring, so a panel that was given it once
  // sees the new planes.
  AudioPlanarRingBuffer* get() { return &rb_; }

 private:
  SoundIo* ctx_;
  AudioPlanarRingBuffer rb_{};
};

// Makes a fresh panel for each test. The panel is not on screen until a test calls show(), so
// tests of masks and layout need no drawn frame.
class MetersPanel : public testing::GlAppTest {
 protected:
  void SetUp() override {
    GlAppTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it is checked here before the
    // panel is made.
    if (IsSkipped()) return;
    panel = PanelAudioMeter::init_panel();
    ASSERT_NE(panel, nullptr);
  }
  // Shows the panel and waits until its surface draws.
  void show() {
    // The order matters: the window must be in front before its surface can draw, the resize comes
    // once it can, and pixels are read only after a picture exists. Both waits run the event loop.
    panel->order_front();
    ASSERT_TRUE(run_until([&] { return panel->ui_gpu_meters()->can_draw(); }));
    panel->resize_window();
    ASSERT_TRUE(run_until([&] { return !panel->ui_gpu_meters()->read_pixels().empty(); }));
  }
  // Row 0 is the top and a pixel takes 4 bytes. On a surface 220 wide, (25, 20) starts at byte (20
  // * 220 + 25) * 4 = 17700. The width is read now, so px must come from a surface of the present
  // size; the pointer is valid as long as px is.
  const uint8_t* pixel(const std::vector<uint8_t>& px, int x, int y) const {
    const int w = int(panel->ui_gpu_meters()->drawable_size().width);
    return &px[(size_t(y) * w + x) * 4];
  }
  void save_screenshot(const std::string& name) {
    const char* dir = std::getenv("PELMO_SCREENSHOT_DIR");
    if (!dir) return;
    pelmo::testing::run_for(0.2);
    pelmo::testing::grab_picture(panel.get()).save(QString::fromStdString(std::string(dir) + "/" + name));
  }

  std::unique_ptr<PanelAudioMeter> panel;
};

TEST_F(MetersPanel, SoloAndMuteMasksIn51) {
  int posts = 0;
  auto reg = ui::NotificationCenter::default_center().add_observer(
      this, kAudioMonitorMuteSoloChanged, [&](const ui::Notification&) { ++posts; });
  panel->set_channel_layout(AUDIO_LAYOUT_5_1, 0);
  // 5.1 uses bits 0 to 5; bits 6 and 7 have no channel and count as muted, hence 0xC0.
  EXPECT_EQ(panel->get_mute_output_channels(), 0xC0u);
  click_at(*panel->arr_btn_solo()[0], {5, 5});
  click_at(*panel->arr_btn_solo()[2], {5, 5});
  EXPECT_TRUE(panel->is_in_solo_mode());
  // With 0 and 2 in solo, channels 1, 3, 4 and 5 are silenced: 0x3A, and with the unused 0xC0 that
  // makes 0xFA.
  EXPECT_EQ(panel->get_mute_output_channels(), 0xFAu);
  // Solo silences the output but not the meters, so only channels that do not exist are left out
  // of the peaks.
  EXPECT_EQ(panel->get_no_need_peak_channels(), 0xC0u);
  click_at(*panel->arr_btn_mute()[2], {5, 5});
  // A mute wins over a solo: bit 2 joins 0xFA to give 0xFE. Unlike solo, it also takes the channel
  // out of the peaks.
  EXPECT_EQ(panel->get_mute_output_channels(), 0xFEu);
  EXPECT_EQ(panel->get_no_need_peak_channels(), 0xC4u);
  EXPECT_TRUE(panel->arr_tracks_descriptor()[2].is_muted);
  // One post per click; setting the layout posted nothing.
  EXPECT_EQ(posts, 3);

  pelmo::testing::LogCapture log;
  // In 5.1 the last channel is 5, so both calls are refused with a warning and post nothing.
  panel->viewBtnMuteChanged(6);
  panel->viewBtnSoloChanged(7);
  EXPECT_TRUE(log.contains("Warning, invalid mute channel index : 6"));
  EXPECT_TRUE(log.contains("Warning, invalid solo channel index : 7"));
  EXPECT_EQ(posts, 3);
}

TEST_F(MetersPanel, DisabledChannelsAreAlwaysMutedAndTheirButtonsInert) {
  panel->set_channel_layout(AUDIO_LAYOUT_STEREO, 0b10);
  // Stereo leaves bits 2 to 7 muted, 0xFC, and the disabled channel 1 adds 0x02.
  EXPECT_EQ(panel->get_mute_output_channels(), 0xFEu);
  EXPECT_EQ(panel->arr_btn_mute()[1]->alpha(), 0.3);
  EXPECT_EQ(panel->arr_red_clip()[1]->alpha(), 0.6);
  click_at(*panel->arr_btn_mute()[1], {5, 5});
  EXPECT_FALSE(panel->arr_btn_mute()[1]->is_checked());
  panel->set_channel_layout(AUDIO_LAYOUT_STEREO, 0);
  // Back to the plain stereo mask, which also shows that the click on the disabled button left no
  // mute behind.
  EXPECT_EQ(panel->get_mute_output_channels(), 0xFCu);
  EXPECT_EQ(panel->arr_btn_mute()[1]->alpha(), 1.0);
}

TEST_F(MetersPanel, LayoutSetsTheWidthAndKeepsMutes) {
  panel->set_channel_layout(AUDIO_LAYOUT_7_1, 0);
  // Each channel adds 34 points to a fixed 76, so eight take 348 and two take 144.
  EXPECT_EQ(panel->content_size().width, 34 * 8 + 76);
  click_at(*panel->arr_btn_mute()[1], {5, 5});
  panel->set_channel_layout(AUDIO_LAYOUT_STEREO, 0);
  EXPECT_EQ(panel->content_size().width, 144);
  // The least width equals the layout's width, while the height may grow to 4000.
  EXPECT_EQ(panel->content_min_size().width, 144);
  EXPECT_EQ(panel->content_max_size().height, 4000);
  EXPECT_TRUE(panel->arr_btn_mute()[2]->is_hidden());
  EXPECT_TRUE(panel->arr_red_clip()[7]->is_hidden());
  EXPECT_TRUE(panel->arr_lab_channels()[2]->is_hidden());
  EXPECT_FALSE(panel->arr_btn_solo()[1]->is_hidden());
  // The mute clicked in 7.1 outlives the change of layout, so bit 1 joins the stereo mask: 0xFC
  // becomes 0xFE.
  EXPECT_TRUE(panel->arr_tracks_descriptor()[1].is_muted);
  EXPECT_EQ(panel->get_mute_output_channels(), 0xFEu);
  panel->set_channel_layout(AUDIO_LAYOUT_DUAL_STEREO, 0);
  EXPECT_EQ(panel->arr_lab_channels()[3]->text(), "R2");
}

TEST_F(MetersPanel, A500PointPanelHas387PointMeters) {
  panel->set_channel_layout(AUDIO_LAYOUT_STEREO, 0);
  EXPECT_EQ(panel->content_size().height, 500);
  // Two meters of 34 points plus 16 for the scales give the width of 84.
  EXPECT_EQ(panel->ui_gpu_meters()->frame(), (ui::Rect{40, 44, 84, 387}));
  EXPECT_EQ(panel->arr_lab_db_values()[4]->text(), "-24");
  // -24 is half of the 48 dB scale, so its label belongs to the middle of the meters, 44 + 387 / 2
  // = 237.5, and its frame starts 8 points before that.
  EXPECT_EQ(panel->arr_lab_db_values()[4]->frame().y, 229.5);
  EXPECT_EQ(panel->arr_lab_channels()[1]->frame(), (ui::Rect{89 - 4.5, 464, 29, 16}));
  EXPECT_EQ(panel->arr_red_clip()[0]->frame(), (ui::Rect{55, 434, 20, 10}));
  RendererAudioMeters* r = panel->metal_renderer();
  EXPECT_EQ(r->viewport_size().width, 84u);
  EXPECT_EQ(r->viewport_size().height, 387u);
  // Clip space is 2 units wide, so one pixel of 84 takes 2/84.
  EXPECT_FLOAT_EQ(r->geometry()->pixel_size[0], 2.0f / 84);
  EXPECT_EQ(r->num_meters_to_draw(), 2u);
}

TEST_F(MetersPanel, TicksHoldAFullScalePeakAndLightTheLamp) {
  panel->set_channel_layout(AUDIO_LAYOUT_STEREO, 0);
  PeakRing ring(2);
  panel->set_src_peak_buf(ring.get());
  panel->act_timer_refresh();  // an empty ring changes nothing
  EXPECT_EQ(panel->arr_tracks_descriptor()[0].persistent_peak_duration, 0u);
  ring.push({0.2f, 1.0f});
  ring.push({0.5f, 0.1f});  // one tick takes the largest of what came since the last
  panel->act_timer_refresh();
  // The larger of 0.2 and 0.5 counts: 0.5 is -6.02 dB, and 1 - 6.02 / 48 = 0.8746. On channel 1
  // the 1.0 came first and still wins over the later 0.1, which lights the lamp.
  EXPECT_NEAR(panel->arr_tracks_descriptor()[0].instant_peak_log, 0.8746f, 1e-4);
  EXPECT_TRUE(panel->arr_red_clip()[1]->is_red_clip());
  // A held peak survives 51 lower updates; the 52nd, after this loop, lets it fall to the level of
  // that moment, here 0.
  for (int tick = 0; tick < 51; ++tick) {
    ring.push({0, 0});
    panel->act_timer_refresh();
  }
  EXPECT_TRUE(panel->arr_red_clip()[1]->is_red_clip());
  ring.push({0, 0});
  panel->act_timer_refresh();
  EXPECT_FALSE(panel->arr_red_clip()[1]->is_red_clip());
  EXPECT_EQ(panel->arr_tracks_descriptor()[1].persistent_peak_log, 0.0f);

  // The timer drains the ring by itself; stopping drops the meters to zero.
  ring.push({1.0f, 1.0f});
  // Lamp 0 has been dark so far, as its channel reached only 0.5, so its lighting shows that the
  // timer read the new sample without a call to act_timer_refresh.
  panel->start_timer_refresh();
  EXPECT_TRUE(run_until([&] { return panel->arr_red_clip()[0]->is_red_clip(); }));
  panel->stop_refresh_meters();
  EXPECT_FALSE(panel->is_timer_running());
  EXPECT_FALSE(panel->arr_red_clip()[0]->is_red_clip());
}

// The mixer gives the ring its planes only once its output opens, which may come after the
// ring was handed to the panel; and a later output that does not open takes them away.
TEST_F(MetersPanel, TicksReadThePlanesTheRingHasNow) {
  panel->set_channel_layout(AUDIO_LAYOUT_STEREO, 0);
  PeakRing ring(0);
  panel->set_src_peak_buf(ring.get());
  panel->act_timer_refresh();  // no planes: nothing to read
  // A reference to the panel's own descriptors, so each check below sees the latest tick.
  const MeterDescriptors& d = panel->arr_tracks_descriptor();
  EXPECT_EQ(d[0].instant_peak_log, 0.0f);

  ring.set_planes(2);
  ring.push({0.5f, 0.25f});
  panel->act_timer_refresh();
  EXPECT_NEAR(d[0].instant_peak_log, 0.8746f, 1e-4);  // -6 dBFS
  EXPECT_NEAR(d[1].instant_peak_log, 0.7492f, 1e-4);  // -12 dBFS

  // Without planes a tick must leave the descriptors alone, neither reading freed memory nor
  // clearing the levels.
  ring.set_planes(0);
  panel->act_timer_refresh();  // the meters keep their last picture
  EXPECT_NEAR(d[0].instant_peak_log, 0.8746f, 1e-4);

  ring.set_planes(2);
  ring.push({1.0f, 0.1f});
  panel->act_timer_refresh();
  EXPECT_EQ(d[0].instant_peak_log, 1.0f);
  EXPECT_NEAR(d[1].instant_peak_log, 0.5833f, 1e-4);  // -20 dBFS
}

TEST_F(MetersPanel, DrawsLevelsHeldPeaksMutedAndDisabledMeters) {
  panel->set_channel_layout(AUDIO_LAYOUT_5_1, 0b100000);  // Rs has no source
  show();
  PeakRing ring(6);
  panel->set_src_peak_buf(ring.get());
  // The two rows of peaks need a tick each. In one tick the larger values would win, and meter 0
  // would show 1.0 as its level instead of 0.5 under a held 1.0.
  ring.push({1.0f, 0.5f, 0.1f, 0.02f, 0.3f, 0.0f});
  panel->act_timer_refresh();
  ring.push({0.5f, 0.25f, 0.05f, 0.0f, 0.3f, 0.0f});
  panel->act_timer_refresh();
  click_at(*panel->arr_btn_mute()[4], {5, 5});
  ASSERT_TRUE(run_until([&] { return panel->ui_gpu_meters()->present_count() >= 4; }));
  const std::vector<uint8_t> px = panel->ui_gpu_meters()->read_pixels();
  const int h = 387;
  // Six meters of 34 and 16 for the scales make 220 pixels a row, at 4 bytes each.
  ASSERT_EQ(px.size(), size_t(34 * 6 + 16) * h * 4);

  // Meter 0: lit up to L(0.5) = 0.8746, red near the top not lit; held line on the top row.
  const int x0 = 15 + 10;
  EXPECT_TRUE(near(pixel(px, x0, 0), kPeak));
  // Row 20 stands for about 0.95, above the level of 0.8746 but below the held line, so it must be
  // unlit.
  EXPECT_TRUE(near(pixel(px, x0, 20), kUnlit));
  EXPECT_TRUE(near(pixel(px, x0, h - 1), Rgb{40, 200, 90}));
  int lit = 0;
  // Starts at row 1, since the held line on row 0 would count as lit. About 338 of the 387 rows
  // should remain.
  for (int y = 1; y < h; ++y) lit += near(pixel(px, x0, y), kUnlit) ? 0 : 1;
  EXPECT_NEAR(lit, 0.8746 * h, 1.0);
  // Meter 4, muted: plain bar with its held line on the bottom row.
  const int x4 = 15 + 4 * 34 + 10;
  EXPECT_TRUE(near(pixel(px, x4, 100), kMuted));
  // Channel 4 had a peak of 0.3, yet once muted its held line lies at zero.
  EXPECT_TRUE(near(pixel(px, x4, h - 1), kPeak));
  // Meter 5, disabled: plain bar, no held line.
  const int x5 = 15 + 5 * 34 + 10;
  EXPECT_TRUE(near(pixel(px, x5, 100), kDisabled));
  EXPECT_TRUE(near(pixel(px, x5, h - 1), kDisabled));
  // Scales: 0 dB majors at both sides, marks between meters, background in the gaps.
  EXPECT_TRUE(near(pixel(px, 2, 1), kMarks));
  // The right scale starts at 34 * 6 + 5 = 209. Eight pixels in is past the 6 pixel minor marks,
  // so only a 10 pixel major one reaches it.
  EXPECT_TRUE(near(pixel(px, 34 * 6 + 5 + 8, 1), kMarks));
  EXPECT_TRUE(near(pixel(px, 34 * 6 + 5 + 8, 5), kBackground));
  // The marks between meters 0 and 1 cover x 39 to 44, and the -24 dB one lies about row 194. So
  // 41 hits it and 37, in the gap beside meter 0, does not.
  EXPECT_TRUE(near(pixel(px, 41, 194), kMarks));
  EXPECT_TRUE(near(pixel(px, 37, 194), kBackground));
  EXPECT_TRUE(near(pixel(px, 12, 100), kBackground));
  save_screenshot("meters_panel_5_1.png");
}

// A movie whose left channel holds a 1 kHz sine at -6 dBFS and whose right is silent.
std::string make_tone_movie(const pelmo::testing::TempDir& dir) {
  const std::string path = dir.file("tone.mov");
  // 0.501187234 is 10^(-6/20), exactly -6 dB, so the expected level is 1 - 6 / 48 = 0.875. The bar
  // in the expression separates left from right.
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x32:r=25:d=3", "-f", "lavfi", "-i",
                          "aevalsrc=0.501187234*sin(2*PI*1000*t)|0:s=48000:d=3", "-c:v", "hap", "-c:a", "pcm_s16le",
                          "-shortest", path});
  return path;
}

TEST_F(MetersPanel, ToneThroughTheSoundChainShowsItsLevel) {
  if (!pelmo::testing::tool_available("ffmpeg")) GTEST_SKIP() << "no ffmpeg";
  pelmo::testing::TempDir dir;
  auto file = std::make_shared<FileToPlay>(make_tone_movie(dir));
  ASSERT_FALSE(file->error());
  AllAudioSrcTracks tracks;
  tracks.add_tracks(get_array_mov_audio_tracks(file));
  tracks.set_out_layout(AUDIO_LAYOUT_STEREO);
  tracks.set_start_range(0, 3);

  SoundIo* ctx = sound_context_create();
  ASSERT_NE(ctx, nullptr);
  {
    // Only the dummy backend is offered, so the test needs no sound hardware.
    const SoundIoBackend dummy[] = {SoundIoBackendDummy};
    auto mon = AudioMonitor::init_with_soundio(ctx, dummy, 1);
    mon->create_audio_out_stream();
    ASSERT_TRUE(mon->have_valid_audio_stream());
    auto buf = AudioSrcBuffer::init_with_soundio(ctx);
    AudioMonitor* m = mon.get();
    // The monitor's thread reads the buffer's ring, so the buffer gets a way to stop it. The
    // lambda holds a plain pointer, which is why buf is reset before mon at the end.
    buf->set_ring_reader_stop([m] { m->stop_bg_thread_audio_process(); });
    buf->rebuild_audio_buffer_from_audio_tracks(tracks);
    ASSERT_TRUE(buf->have_audio_buffering());
    mon->set_src_ring_buffer(buf->dst_buffer_ring_buffer(), buf->dst_layout(), buf->is_dst_clamp());

    panel->set_channel_layout(tracks.get_out_layout(), tracks.get_out_layout_mute_mask());
    // Taken after the output stream was created, since the ring gets its planes when the output
    // opens.
    panel->set_src_peak_buf(mon->dst_peak_ring_buffer());
    show();
    ASSERT_TRUE(buf->update_audio_buffering_for_coeff_read(1));
    ASSERT_TRUE(buf->start_cache_from_time(0.5, false));
    mon->start_bg_thread_play();
    mon->start_audio_out_stream();
    panel->start_timer_refresh();
    EXPECT_TRUE(run_until([&] { return panel->arr_tracks_descriptor()[0].instant_peak_log > 0.8f; }));
    // The first level above 0.8 may come from a partly filled stretch, so more of the tone is
    // played before the level is judged.
    pelmo::testing::run_for(0.3);
    buf->stop_bg_audio_cache_thread();
    mon->pause_audio_out_stream();
    mon->stop_bg_thread_audio_process();
    // Ends the timer without stop_refresh_meters, which would drop to zero the levels checked
    // next.
    panel->invalidate_timer_refresh();
    const float level = panel->arr_tracks_descriptor()[0].instant_peak_log;
    // The tolerance of 0.002 is about 0.1 dB on the 48 dB scale.
    EXPECT_NEAR(level, 0.875f, 0.002f);
    EXPECT_EQ(panel->arr_tracks_descriptor()[1].instant_peak_log, 0.0f);
    panel->refresh_meters();
    ASSERT_TRUE(run_until([&] { return !panel->ui_gpu_meters()->read_pixels().empty(); }));
    const std::vector<uint8_t> px = panel->ui_gpu_meters()->read_pixels();
    const int h = int(panel->ui_gpu_meters()->drawable_size().height);
    int lit = 0;
    for (int y = 0; y < h; ++y) lit += near(pixel(px, 25, y), kUnlit) ? 0 : 1;
    EXPECT_NEAR(lit, 0.875 * h, 1.0);  // the held line sits on the lit part's top row
    save_screenshot("meters_panel_tone.png");
    buf.reset();
    mon.reset();
  }
  // Runs what the sound objects left on the main queue while the context still exists.
  pelmo::drain_main_queue();
  sound_context_destroy(ctx);
}

}  // namespace
}  // namespace pelmo::app
