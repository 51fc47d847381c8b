// The player's views in a real window on a virtual X server (xvfb-run) at a device pixel
// ratio of 2: the renderer drawing a playing movie into the video view with the
// information panel over it, and the transport bar at three widths above the timeline.
// With PELMO_SCREENSHOT_DIR set, the windows' pictures are written there to be looked
// at; the tests check what a picture can prove.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/views/view_bottom_ctrl.h"
#include "app/views/view_information.h"
#include "app/views/view_progress_bar.h"
#include "app/views/view_video.h"
#include "app/views/video_view_renderer.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/window.h"
#include "playback/audio/mov_audio_sources.h"
#include "toolkit/control/palette.h"

namespace pelmo::app {
namespace {

class PlayerViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pelmo::testing::ensure_screen_app("pelmo_app_views_screen_tests", 2);
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }
};

QImage shot(ui::Window& window, const char* file_name) {
  testing::run_for(0.3);
  QImage img = testing::qt_widget(window)->grab().toImage();
  if (const char* dir = std::getenv("PELMO_SCREENSHOT_DIR"))
    img.save(QString::fromStdString((std::filesystem::path(dir) / file_name).string()));
  return img;
}

// The colour at a point (points, top-left origin) of a picture of the window.
QColor at(const QImage& img, double x, double y) {
  return img.pixelColor(int(x * img.devicePixelRatio()), int(y * img.devicePixelRatio()));
}

bool near(const QColor& c, int r, int g, int b, int tolerance = 3) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance;
}

struct FrameDeleter {
  void operator()(VideoFrame* f) const { video_frame_free(&f); }
};

TEST_F(PlayerViews, RendererDrawsAPlayingMovieUnderTheInformationPanel) {
  if (!testing::tool_available("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  testing::TempDir dir;
  const std::string path = dir.file("playing.mov");
  testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=320x180:r=25", "-f", "lavfi", "-i", "sine", "-frames:v",
                   "10", "-t", "0.4", "-c:v", "hap", "-format", "hap_q", "-c:a", "pcm_s16le", "-ac", "2", path});
  // Crop box metadata, and an external WAV file: every kind of line of the panel.
  testing::mov_patch_append_to_moov(path, testing::mov_atom("udta", testing::mov_pely(1, 0, 1, 300, 160, 10, 10)));
  testing::ffmpeg({"-f", "lavfi", "-i", "sine", "-t", "0.1", "-c:a", "pcm_s24le", dir.file("narration.wav")});
  // ffmpeg's own decoding of the last frame, as RGBA.
  const std::string raw = dir.file("last.rgba");
  testing::ffmpeg({"-i", path, "-vf", "select=eq(n\\,9)", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                   "rgba", raw});
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> reference((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(reference.size(), 320u * 180u * 4u);

  // The movie fits the width of the view: 4 drawable pixels per pixel, 240 pixel rows of
  // letterbox above and below.
  ui::Window window({640, 600}, /*flipped_content=*/true);
  window.set_title("Video view");
  auto* video = new ViewVideo({0, 0, 640, 600});
  window.content_view()->add_subview(video);
  auto* info = new ViewInformation({360, 0, 280, 600});
  window.content_view()->add_subview(info);
  window.make_key_and_order_front();
  ASSERT_TRUE(testing::run_until([&] { return video->can_draw(); })) << "no GL context on the view";

  // At a scale factor of 2, a 640 x 360 point view has a 1280 x 720 drawable.
  video->set_frame({0, 0, 640, 360});
  video->resize_view();
  EXPECT_EQ(video->drawable_size().width, 1280u);
  EXPECT_EQ(video->drawable_size().height, 720u);
  video->set_frame({0, 0, 640, 600});
  video->resize_view();
  EXPECT_EQ(video->drawable_size().height, 1200u);
  ASSERT_TRUE(video->device());

  std::string error;
  std::unique_ptr<VideoRenderer> renderer = create_video_renderer(*video, &error);
  ASSERT_TRUE(renderer) << error;
  EXPECT_EQ(renderer->error, "");
  renderer->set_color_from_settings(renderer_colors_from_settings(GlobalSettings()));

  FileToPlay file(path);
  ASSERT_FALSE(file.error());
  file.set_chunk_from_first_frame();
  AllAudioSrcTracks tracks;
  tracks.add_tracks(get_array_mov_audio_tracks(std::make_shared<FileToPlay>(path)));
  tracks.add_track(AudioSrcTrack::init_with_wav_filepath(dir.file("narration.wav")));
  info->set_information_from_file(&file, &tracks);
  renderer->set_video_params(&file);
  renderer->set_zoom_fit();
  renderer->set_view_frame(1280, 1200);

  std::unique_ptr<VideoFrame, FrameDeleter> frame(video_frame_alloc());
  video_frame_alloc_dxt(frame.get(), file.get_width(), file.get_height(), file.get_hap_descriptor());
  for (uint32_t i = 0; i < 10; ++i) {  // plays the movie at its rate
    ASSERT_TRUE(file.read_and_decode_frame(i, frame.get()));
    video->make_context_current();
    renderer->copy_video_frame_to_texture(frame.get());
    renderer->refresh_vertex();
    renderer->draw_image();
    testing::run_for(0.04);
  }
  EXPECT_EQ(video->present_count(), 10u);

  // The drawable holds the last frame, 4 pixels per pixel of the movie.
  const std::vector<std::uint8_t> px = video->read_pixels();
  ASSERT_EQ(px.size(), 1280u * 1200u * 4u);
  double difference = 0;
  for (int y = 0; y < 180; ++y)
    for (int x = 0; x < 320; ++x)
      for (int ch = 0; ch < 3; ++ch)
        difference += std::abs(int(px[((240 + y * 4 + 2) * 1280 + x * 4 + 2) * 4 + ch]) -
                               int(static_cast<std::uint8_t>(reference[(y * 320 + x) * 4 + ch])));
  EXPECT_LT(difference / (320 * 180 * 3), 6.0) << "mean difference from ffmpeg's decoding";

  // In the window: the picture on the left, darkened to 30 % under the panel's black at
  // 0.7 (a point of the panel without text, left of its lines).
  const QImage img = shot(window, "video_view_with_information.png");
  auto drawn = [&](double x, double y) {
    const std::size_t i = (std::size_t(y * 2) * 1280 + std::size_t(x * 2)) * 4;
    return QColor(px[i], px[i + 1], px[i + 2]);
  };
  for (const auto& [x, y] : {std::pair{100.0, 200.0}, std::pair{300.0, 350.0}, std::pair{50.0, 50.0}})
    EXPECT_TRUE(near(at(img, x, y), drawn(x, y).red(), drawn(x, y).green(), drawn(x, y).blue(), 4))
        << at(img, x, y).name().toStdString() << " drawn " << drawn(x, y).name().toStdString();
  for (const auto& [x, y] : {std::pair{370.0, 200.0}, std::pair{365.0, 340.0}, std::pair{370.0, 580.0}}) {
    const QColor under = drawn(x, y);
    EXPECT_TRUE(near(at(img, x, y), int(under.red() * 0.3), int(under.green() * 0.3), int(under.blue() * 0.3), 4))
        << at(img, x, y).name().toStdString() << " over " << under.name().toStdString();
  }
}

TEST_F(PlayerViews, TransportBarsAtThreeWidthsAndTheTimeline) {
  ui::Window window({1280, 230}, /*flipped_content=*/true);
  window.set_title("Transport bar");
  window.content_view()->layer().set_background_color(toolkit::palette::kWindowBackground);
  auto settings = std::make_shared<GlobalSettings>();
  auto* timeline = new ViewProgressBar({5, 5, 1270, 18});
  window.content_view()->add_subview(timeline);
  auto* wide = new ViewBottomCtrl({5, 25, 30, 40}, settings);
  auto* narrow = new ViewBottomCtrl({5, 95, 30, 40}, settings);
  auto* smallest = new ViewBottomCtrl({5, 165, 30, 40}, settings);
  window.content_view()->add_subview(wide);
  window.content_view()->add_subview(narrow);
  window.content_view()->add_subview(smallest);
  smallest->set_frame({5, 165, 300, 55});
  smallest->resize_view();
  wide->set_frame({5, 25, 1270, 55});
  wide->resize_view();
  narrow->set_frame({5, 95, 700, 55});
  narrow->resize_view();
  for (ViewBottomCtrl* bar : {wide, narrow, smallest}) {
    auto* time = bar->ui_time_spend_total;
    time->set_fps({25, 1});
    time->set_total_time(250);
    time->set_spend_time(100);
    time->refresh_time_display();
  }
  wide->update_ui_with_play_coeff(1);
  wide->set_is_loop(true);
  timeline->set_total_frames(250);
  timeline->set_current_frame(100);
  timeline->set_in_point(50, 199);
  window.make_key_and_order_front();
  const QImage img = shot(window, "transport_bar_and_timeline.png");

  // Bar backgrounds, and the controls drawn over them where they are shown.
  EXPECT_TRUE(near(at(img, 20, 30), 23, 43, 55)) << at(img, 20, 30).name().toStdString();
  EXPECT_TRUE(near(at(img, 20, 100), 23, 43, 55));
  auto differs_inside = [&](double x0, double y0, double w, double h) {
    for (double y = y0; y < y0 + h; y += 1)
      for (double x = x0; x < x0 + w; x += 1)
        if (!near(at(img, x, y), 23, 43, 55, 8)) return true;
    return false;
  };
  // Play at x 638 of the wide bar, its centre line at 635: both bars show play and reverse.
  EXPECT_TRUE(differs_inside(5 + 638, 25 + 11.5, 32, 32));
  EXPECT_TRUE(differs_inside(5 + 601, 25 + 11.5, 32, 32));
  EXPECT_TRUE(differs_inside(5 + 70, 25 + 11.5, 32, 32)) << "snapshot on the wide bar";
  EXPECT_TRUE(differs_inside(5 + 1028, 25 + 11.5, 165, 32)) << "volume on the wide bar";
  EXPECT_TRUE(differs_inside(5 + 307, 25 + 18, 180, 20)) << "time on the wide bar";
  // The narrow bar (700): no snapshot, volume, time, in/out; play sits at 353.
  EXPECT_FALSE(differs_inside(5 + 70, 95 + 11.5, 32, 32)) << "snapshot hidden at 700";
  EXPECT_TRUE(differs_inside(5 + 353, 95 + 11.5, 32, 32));
  // At 300 the start and end buttons go too; the frame steps stay beside play and reverse.
  EXPECT_FALSE(differs_inside(5 + 150 + 2.5 + 32 + 5 + 32 + 5, 165 + 11.5, 32, 32)) << "end hidden at 300";
  EXPECT_TRUE(differs_inside(5 + 150 + 2.5 + 32 + 5, 165 + 11.5, 32, 32)) << "next frame at 300";
  // The timeline: in/out range from 50 to 200 of 250, played up to 100.
  EXPECT_TRUE(near(at(img, 5 + 12 + 1246 * 0.3, 5 + 9), 218, 150, 52, 4));
  EXPECT_TRUE(near(at(img, 5 + 12 + 1246 * 0.6, 5 + 9), 137, 94, 29, 4));
  EXPECT_TRUE(near(at(img, 5 + 12 + 1246 * 0.1, 5 + 9), 45, 78, 84, 4));
  EXPECT_TRUE(near(at(img, 5 + 12 + 1246 * 0.9, 5 + 9), 23, 29, 35, 4));
}

// The pixels of the focus ring's colour inside a view's area of a picture of its window.
int ring_pixels(const QImage& img, ui::View& view) {
  const QWidget* w = testing::qt_widget(view);
  const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
  int n = 0;
  for (double y = r.top(); y <= r.bottom(); y += 0.5)
    for (double x = r.left(); x <= r.right(); x += 0.5) n += near(at(img, x, y), 106, 186, 253, 12);
  return n;
}

// The transport bar walked by real key events sent where the window system sends them:
// Tab leaves the picture for the snapshot button, then the in and out buttons and the time
// display, each drawn with the ring; Space opens the time for typing, Escape drops it with
// the ring back; the volume slider takes the ring and Right raises it; Escape gives the
// keys back to the picture and no ring is left.
TEST_F(PlayerViews, TheTransportBarWalkedByTabShowsTheFocusRing) {
  class Picture : public ui::View {
   public:
    explicit Picture(ui::Rect r) : View(r, true) { set_accepts_first_responder(true); }
    int keys = 0;

   protected:
    bool key_down(const ui::KeyEvent& e) override {
      if (e.key_code == ui::key::kTab) return false;
      ++keys;
      return true;
    }
  };
  ui::Window window({1280, 160}, /*flipped_content=*/true);
  window.set_title("Transport bar by keys");
  window.content_view()->layer().set_background_color(toolkit::palette::kWindowBackground);
  auto* picture = new Picture({0, 0, 1280, 90});
  window.content_view()->add_subview(picture);
  auto settings = std::make_shared<GlobalSettings>();
  auto* bar = new ViewBottomCtrl({5, 95, 30, 40}, settings);
  window.content_view()->add_subview(bar);
  bar->set_frame({5, 95, 1270, 55});
  bar->resize_view();
  bar->ui_time_spend_total->set_fps({25, 1});
  bar->ui_time_spend_total->set_total_time(250);
  bar->ui_time_spend_total->set_spend_time(100);
  window.set_keyboard_walks_controls(true);
  window.set_home_key_view(picture);
  window.make_key_and_order_front();
  ASSERT_TRUE(testing::run_until([&] { return QApplication::activeWindow() == testing::qt_widget(window); }));
  ASSERT_TRUE(window.make_first_responder(picture));
  const auto press = [&](int qt_key, const std::string& text = {}) {
    testing::press_key_in_window(window, qt_key, 0, text);
  };

  EXPECT_EQ(ring_pixels(shot(window, "transport_keys_0_picture.png"), *bar), 0);
  press(Qt::Key_Space, " ");
  EXPECT_EQ(picture->keys, 1);
  press(Qt::Key_Tab);
  ASSERT_EQ(window.keyboard_focus_view(), bar->ui_btn_snapshot);
  QImage img = shot(window, "transport_keys_1_snapshot.png");
  EXPECT_GT(ring_pixels(img, *bar->ui_btn_snapshot), 200);
  EXPECT_EQ(ring_pixels(img, *bar->ui_time_spend_total), 0);

  for (int i = 0; i < 3; ++i) press(Qt::Key_Tab);
  ASSERT_EQ(window.keyboard_focus_view(), bar->ui_time_spend_total);
  img = shot(window, "transport_keys_2_time.png");
  EXPECT_GT(ring_pixels(img, *bar->ui_time_spend_total), 400);
  EXPECT_EQ(ring_pixels(img, *bar->ui_btn_snapshot), 0);
  press(Qt::Key_Space, " ");
  EXPECT_TRUE(bar->ui_time_spend_total->ui_edit_time_spend->is_editing_text());
  shot(window, "transport_keys_3_typing.png");
  press(Qt::Key_Escape);
  EXPECT_TRUE(bar->ui_time_spend_total->ui_edit_time_spend->is_hidden());
  EXPECT_GT(ring_pixels(shot(window, "transport_keys_4_time_again.png"), *bar->ui_time_spend_total), 400);

  toolkit::ViewSlider* slider = bar->ui_btn_volume->ui_slider_volume;
  ASSERT_TRUE(slider);
  for (int i = 0; i < 12 && window.keyboard_focus_view() != slider; ++i) press(Qt::Key_Tab);
  ASSERT_EQ(window.keyboard_focus_view(), slider);
  press(Qt::Key_Right);
  EXPECT_EQ(slider->get_value(), 105);
  img = shot(window, "transport_keys_5_volume.png");
  EXPECT_GT(ring_pixels(img, *slider), 100);

  press(Qt::Key_Escape);
  EXPECT_EQ(window.first_responder(), picture);
  EXPECT_EQ(ring_pixels(shot(window, "transport_keys_6_picture_again.png"), *bar), 0);
  press(Qt::Key_Space, " ");
  EXPECT_EQ(picture->keys, 2);
}

}  // namespace
}  // namespace pelmo::app
