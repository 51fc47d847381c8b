// The video view's keys and pointer as the controller answers them: a headless window with a
// movie of 60 frames at 25 fps, the renderer drawing offscreen, and a clock the test sets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/main_window_description.h"
#include "app/views/view_bottom_ctrl.h"
#include "app/windows/shortcut_lists.h"
#include "fixtures/small_hap_movie.h"
#include "fixtures/temp_dir.h"
#include "platform/gpu/gpu_offscreen_target.h"
#include "platform/gpu/gpu_test_context.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "platform/ui/key_codes.h"
#include "platform/ui/scripted_dialogs.h"
#include "playback/renderer/renderer_shaders.h"

namespace pelmo::app {
namespace {

namespace key = ui::key;
using pelmo::testing::TempDir;

constexpr std::uint64_t kShift = ui::kModShift;
constexpr std::uint64_t kOption = ui::kModOption;
constexpr std::uint64_t kCommand = ui::kModCommand;
// Frame numbers run from 0 to 59, which is why the tests that go to the end expect kFrames - 1.
constexpr uint32_t kFrames = 60;


// Stands in for the renderer's picture loader: whatever name is asked for, it gives a 16 by 16
// picture with all four channels at 128, so the tests need no image files.
VideoFrame* grey_picture(const std::string&) {
  VideoFrame* f = video_frame_alloc();
  video_frame_alloc_raw(f, 16, 16, PIX_FMT_PACKED_RGBA8, false);
  // Each row is filled on its own, 16 * 4 = 64 bytes, stepping by linesize because a row in memory
  // may be longer than its pixels.
  for (uint32_t y = 0; y < 16; ++y) std::memset(f->data[0] + y * f->linesize[0], 128, 16 * 4);
  return f;
}

// Builds the controller's own kind of event, without Qt. It sets no time, so a Space tap made of
// such events is timed by the test's clock.
ui::KeyEvent key_event(std::uint16_t code, std::uint64_t modifiers = 0, bool repeat = false) {
  ui::KeyEvent e;
  e.key_code = code;
  e.modifiers = modifiers;
  e.is_repeat = repeat;
  return e;
}

// Input reaches the controller by two routes. press() and release() call its handlers directly,
// which tests the meaning of a key code and its modifiers; send_key() and hold_key() go through
// the view's Qt widget, which also tests the translation from Qt and the handling of repeats. Time
// stands still unless a test changes now_.
class ControllerInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pelmo::testing::ensure_ui_app();
    ui::Application::shared().set_quit_function([] {});
    // Set before the environment and the window are made, so that the test's settings live in its
    // own folder and the user's preferences neither influence it nor get changed.
    setenv("XDG_CONFIG_HOME", prefs_.path().c_str(), 1);
    REQUIRE_GPU_CONTEXT();
    MainControllerEnvironment env = default_main_controller_environment();
    // The dummy backend plays to no device, so the tests run on a machine without sound.
    env.sound_backends = {SoundIoBackendDummy};
    // The clock is read through the fixture at each call, so assigning now_ is enough to move the
    // controller's time.
    env.media_time = [this] { return now_; };
    // Called while the window is being built. The renderer gets only a raw pointer to the target,
    // so the fixture keeps the target alive. A null result for a missing target is caught by the
    // assertion on renderer() at the end of SetUp.
    env.create_renderer = [this](ViewVideo&, std::string* error) -> std::unique_ptr<VideoRenderer> {
      target_ = pelmo::GpuOffscreenTarget::create(320, 180);
      if (!target_) return nullptr;
      return VideoRenderer::create(target_.get(), grey_picture, renderer_shader_sources(), error);
    };
    d_ = std::make_unique<MainWindowDescription>(env);
    ASSERT_TRUE(c().renderer());
  }
  void TearDown() override {
    // TearDown also runs when SetUp ended early, and then there is no window to pause.
    if (d_) c().pause_video();
  }

  MainController& c() { return d_->controller(); }
  BaseGpu2dCanvas& canvas() { return c().renderer()->calc().canvas; }

  // A failed ASSERT here leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
  // end the test as well. The duration check makes sure that the frame numbers used in the tables
  // exist.
  void open_movie() {
    const std::string path = media_.file("m.mov");
    pelmo::testing::write_small_hap_movie(path, {.width = 64, .height = 32, .frames = kFrames});
    c().try_load_files({path}, -1);
    ASSERT_TRUE(c().file_play_obj());
    ASSERT_EQ(c().file_play_obj()->get_duration_f(), kFrames);
  }
  void press(std::uint16_t code, std::uint64_t modifiers = 0, bool repeat = false) {
    c().viewVideoPressValidKey(key_event(code, modifiers, repeat));
  }
  void release(std::uint16_t code, std::uint64_t modifiers = 0) {
    c().viewVideoUpValidKey(key_event(code, modifiers));
  }
  // A key sent to the video view as X11 sends it when held: its press, then after the
  // keyboard's repeat delay (0.5 s) a release and a press marked as repeats for each
  // repeat, 0.03 s apart; `after_each` runs after each repeat. The real release is the
  // caller's.
  void hold_key(int qt_key, int repeats, const std::function<void(int)>& after_each = {}) {
    // The clock moves by 0.5 s for the delay and 0.03 s for each repeat: six repeats end 0.68 s
    // after the press, well past the 0.2 s that ends a Space tap.
    send_key(QEvent::KeyPress, qt_key);
    now_ += 0.5;
    for (int i = 0; i < repeats; ++i) {
      send_key(QEvent::KeyRelease, qt_key, true);
      send_key(QEvent::KeyPress, qt_key, true);
      now_ += 0.03;
      if (after_each) after_each(i);
    }
  }
  void send_key(QEvent::Type type, int qt_key, bool repeat = false) {
    pelmo::testing::send_key(c().ui_video, type, qt_key, Qt::NoModifier, {}, repeat);
  }
  // The picture pixel under a view point (points, y down), from the renderer's quad.
  ui::Point picture_pixel_at(ui::Point p) {
    // The quad is in the range -1 to 1 with y up, so its left and top edges are first turned into
    // view points with y down. In a view 320 points wide, a left of -0.5 lies at 0.5 / 2 * 320 =
    // 80; at zoom 2 the point x = 100 is then pixel 10. It needs a set zoom: with zoom fit the
    // scale is 0 and the result is not finite.
    BaseGpu2dCanvas& cv = canvas();
    const NdcQuad q = gpu_canvas_quad(&cv);
    const double scale = cv.is_zoom_fit ? 0 : cv.zoom;
    const double left = (double(q.left) + 1) / 2 * cv.view_size.w;
    const double top = (1 - double(q.top)) / 2 * cv.view_size.h;
    return {(p.x - left) / scale, (p.y - top) / scale};
  }

  // Seconds, as the controller's media time. Only differences matter to the tests.
  double now_ = 100.0;
  TempDir prefs_;
  TempDir media_;
  // Declared before d_, so it is destroyed after it: members go in reverse order, and the renderer
  // inside the window must not outlive the target it draws into. The temporary folders outlive
  // both for the same reason.
  std::unique_ptr<pelmo::GpuOffscreenTarget> target_;
  std::unique_ptr<MainWindowDescription> d_;
};

// Shift selects ten frames, and Option only counts together with Shift, where the step becomes 25
// frames: 30 + 25 = 55 and 30 - 25 = 5. Option alone still moves one frame.
TEST_F(ControllerInputTest, ArrowsStepByFrameTenFramesOrOneSecondAndHomeEndGoToTheEnds) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  struct Case {
    std::uint16_t key;
    std::uint64_t modifiers;
    uint32_t want;  // from frame 30
  } cases[] = {
      {key::kRight, 0, 31},
      {key::kRight, kOption, 31},
      {key::kRight, kCommand, 31},  // Command is not looked at
      {key::kRight, kShift, 40},
      {key::kRight, kShift | kOption, 55},  // one second at 25 fps
      {key::kLeft, 0, 29},
      {key::kLeft, kOption, 29},
      {key::kLeft, kShift, 20},
      {key::kLeft, kShift | kOption, 5},
      {key::kUp, 0, 30},  // forwarded by the view, does nothing here
      {key::kDown, kShift, 30},
      {key::kHome, 0, 0},
      {key::kEnd, kShift, kFrames - 1},
  };
  for (const Case& k : cases) {
    // Each row starts paused on frame 30, so no row depends on where the one before it ended.
    c().refresh_pause_frame(30);
    press(k.key, k.modifiers);
    EXPECT_EQ(c().current_frame, k.want) << k.key << " " << std::hex << k.modifiers;
    EXPECT_EQ(c().get_coeff_play(), 0);
  }
}

TEST_F(ControllerInputTest, JAndLDoubleTheSpeedAndTurnAround) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  // From pause the speeds go 1, 2, 4 and then straight to 16, where further presses change
  // nothing. J mirrors this with negative values.
  for (int32_t want : {1, 2, 4, 16, 16}) {
    press(key::kL);
    EXPECT_EQ(c().get_coeff_play(), want);
  }
  c().set_coeff_play(4);
  press(key::kJ);
  EXPECT_EQ(c().get_coeff_play(), -1);  // forwards to backwards starts at normal speed
  for (int32_t want : {-2, -4, -16, -16}) {
    press(key::kJ);
    EXPECT_EQ(c().get_coeff_play(), want);
  }
  // Turning around from -16 also starts again at normal speed, not at 16.
  press(key::kL);
  EXPECT_EQ(c().get_coeff_play(), 1);
  press(key::kL, kCommand);  // Command is not looked at
  EXPECT_EQ(c().get_coeff_play(), 2);
}

TEST_F(ControllerInputTest, HoldingKStepsWithJAndL) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  c().refresh_pause_frame(10);
  // Play runs at double speed first, so that the pause by K is a visible change.
  c().set_coeff_play(2);
  press(key::kK);
  EXPECT_TRUE(c().is_k_press);
  EXPECT_EQ(c().get_coeff_play(), 0);
  // Read after K has paused play, so the counts below do not depend on the frame where play
  // stopped.
  const uint32_t at = c().current_frame;
  press(key::kL);
  EXPECT_EQ(c().current_frame, at + 1);
  // A repeat of K must keep is_k_press set; otherwise the next L would start play and not step to
  // at + 2.
  press(key::kK, 0, true);  // the held key repeats
  press(key::kL);
  EXPECT_EQ(c().current_frame, at + 2);
  press(key::kJ);
  EXPECT_EQ(c().current_frame, at + 1);
  EXPECT_EQ(c().get_coeff_play(), 0);
  // Once K is up, L has its usual meaning again and starts play.
  release(key::kK);
  EXPECT_FALSE(c().is_k_press);
  press(key::kL);
  EXPECT_EQ(c().get_coeff_play(), 1);
}

TEST_F(ControllerInputTest, KHeldOverItsRepeatsStillMakesLStepOneFrame) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  c().refresh_pause_frame(10);
  // Each repeat brings a release marked as a repeat before its press. If such a release counted as
  // letting K go, or the state were lost on the way, the L below would start play and the speed
  // would be 1, not 0.
  hold_key(Qt::Key_K, 5);
  EXPECT_TRUE(c().is_k_press);
  send_key(QEvent::KeyPress, Qt::Key_L);
  send_key(QEvent::KeyRelease, Qt::Key_L);
  EXPECT_EQ(c().current_frame, 11u);
  EXPECT_EQ(c().get_coeff_play(), 0);
  send_key(QEvent::KeyRelease, Qt::Key_K);
  EXPECT_FALSE(c().is_k_press);
}

TEST_F(ControllerInputTest, SpaceHeldOverItsRepeatsTogglesNothing) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  // Run once paused and once playing, since a stray toggle from either state would show as the
  // other.
  for (int32_t step : {0, 1}) {
    SCOPED_TRACE(step);
    c().set_coeff_play(step);
    // The repeated presses and releases follow each other within 0.03 s, far below the tap limit.
    // Taken as real key strokes they would toggle play over and over, and the open hand would
    // flicker back to the arrow.
    hold_key(Qt::Key_Space, 6, [&](int i) {
      EXPECT_EQ(c().get_coeff_play(), step) << "repeat " << i;
      EXPECT_EQ(c().ui_video->current_cursor_index(), uint32_t(kVideoCursorOpenHand));
    });
    // The real release comes 0.68 s after the press, so it is a hold: the cursor goes back and
    // play stays as it was.
    send_key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(c().get_coeff_play(), step);
    EXPECT_EQ(c().ui_video->current_cursor_index(), uint32_t(kVideoCursorArrow));
  }
}

TEST_F(ControllerInputTest, InAndOutKeysOnRelease) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  // The in and out points are kept by the frame cache, so the test sets and reads them there,
  // while the jump of Shift shows in the controller's current frame.
  FrameCompressedBuffer* cache = c().frame_compressed_buffer();
  struct Case {
    std::uint16_t key;
    std::uint64_t modifiers;
    int32_t in_before, out_before;  // -1: unset
    int32_t want_in, want_out;
    uint32_t want_frame;  // from frame 30
  } cases[] = {
      {key::kI, 0, -1, -1, 30, -1, 30},
      {key::kI, kCommand, -1, -1, -1, -1, 30},  // the information panel's shortcut
      {key::kI, kCommand, 5, -1, 5, -1, 30},
      {key::kI, kOption, 5, 50, -1, 50, 30},
      {key::kI, kShift, 5, 50, 5, 50, 5},
      {key::kI, kShift, -1, 50, -1, 50, 0},  // no in point: to the start
      {key::kO, 0, -1, -1, -1, 30, 30},
      {key::kO, kCommand, -1, -1, -1, -1, 30},  // Open's shortcut
      {key::kO, kCommand, 5, 40, 5, 40, 30},
      {key::kO, kOption, 5, 50, 5, -1, 30},
      {key::kO, kShift, 5, 50, 5, 50, 50},
      {key::kO, kShift, 5, -1, 5, -1, kFrames - 1},  // no out point: to the end
  };
  for (const Case& k : cases) {
    // Both points are cleared first, since -1 in a row means leaving the point unset, not passing
    // -1 to the setter.
    cache->reset_in_p();
    cache->reset_out_p();
    if (k.in_before >= 0) cache->set_in_p(k.in_before);
    if (k.out_before >= 0) cache->set_out_p(k.out_before);
    c().refresh_pause_frame(30);
    // Only the release is sent: the points act on key up, with no press needed before it.
    release(k.key, k.modifiers);
    const std::string what = std::to_string(k.key) + " modifiers " + std::to_string(k.modifiers) +
                             " in " + std::to_string(k.in_before) + " out " + std::to_string(k.out_before);
    EXPECT_EQ(cache->get_in_point(), k.want_in) << what;
    EXPECT_EQ(cache->get_out_point(), k.want_out) << what;
    EXPECT_EQ(c().current_frame, k.want_frame) << what;
  }
}

// The main window by keys, delivered where the window system delivers them: Tab leaves the
// picture for the transport bar's controls, left to right, with the ring; Space presses the
// control with the focus (play, loop) and the focus stays there; the time display takes a
// typed offset; Escape gives the keys back to the picture, whose playback keys work as
// before; Shift+Tab from the picture goes to the last control.
TEST_F(ControllerInputTest, TabWalksTheTransportBarAndEscapeGivesTheKeysBackToThePicture) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  ui::Window& window = d_->main_window();
  window.set_content_size({1280, 720});
  window.make_key_and_order_front();
  // Qt hands keys to the active window, and activation arrives by an event, so the loop has to run
  // before the first key is pressed.
  ASSERT_TRUE(pelmo::testing::run_until(
      [&] { return QApplication::activeWindow() == pelmo::testing::qt_widget(window); }));
  c().assign_first_responder_video();
  const auto press_in = [&](int qt_key, std::uint64_t flags = 0, const std::string& text = {}) {
    pelmo::testing::press_key_in_window(window, qt_key, flags, text);
  };
  ViewBottomCtrl* bar = c().ui_controls;
  const std::vector<ui::View*> stops = window.tab_stops();
  ASSERT_GE(stops.size(), 2u);
  EXPECT_EQ(stops.front(), c().ui_video);
  // Stop 0 is the picture and stop 1 the first control, so the first pair compared is 1 and 2.
  // Window coordinates are used because controls may sit in different parent views.
  for (std::size_t i = 2; i < stops.size(); ++i)
    EXPECT_LT(stops[i - 1]->convert_rect_to_window(stops[i - 1]->bounds()).x,
              stops[i]->convert_rect_to_window(stops[i]->bounds()).x)
        << "the bar's controls are not walked left to right at stop " << i;
  const auto tab_to = [&](ui::View* control) {
    // At most one full round of Tabs, so a control that cannot be reached fails the assertion
    // below and does not loop forever.
    for (std::size_t i = 0; i < stops.size() && window.keyboard_focus_view() != control; ++i) press_in(Qt::Key_Tab);
    ASSERT_EQ(window.keyboard_focus_view(), control);
  };

  press_in(Qt::Key_Tab);
  EXPECT_EQ(window.keyboard_focus_view(), stops[1]);
  ASSERT_NO_FATAL_FAILURE(tab_to(bar->ui_btn_play));
  press_in(Qt::Key_Space, {}, " ");
  EXPECT_EQ(c().get_coeff_play(), 1);
  EXPECT_EQ(window.keyboard_focus_view(), bar->ui_btn_play) << "pressing play took the focus away";
  press_in(Qt::Key_Space, {}, " ");
  EXPECT_EQ(c().get_coeff_play(), 0);

  ASSERT_NO_FATAL_FAILURE(tab_to(bar->ui_btn_play_mode));
  // The mode is read first because the test only cares that Space flips it. The bar and the frame
  // cache must then agree: a non-zero play mode in the cache means loop.
  const bool loop = bar->is_play_loop();
  press_in(Qt::Key_Space, {}, " ");
  EXPECT_NE(bar->is_play_loop(), loop);
  EXPECT_EQ(c().frame_compressed_buffer()->get_play_mode() != 0, !loop);

  ASSERT_NO_FATAL_FAILURE(tab_to(bar->ui_time_spend_total));
  // From frame 20, typing +10 and Return must land on 30, which shows that the entry is an offset
  // and not a frame number.
  c().refresh_pause_frame(20);
  press_in(Qt::Key_Plus, {}, "+");
  // Qt numbers the digit keys in a row from Key_0, so the digit can be added to it.
  for (const char* digit : {"1", "0"}) press_in(Qt::Key_0 + (digit[0] - '0'), {}, digit);
  press_in(Qt::Key_Return);
  EXPECT_EQ(c().current_frame, 30u);
  EXPECT_EQ(window.keyboard_focus_view(), bar->ui_time_spend_total);

  press_in(Qt::Key_Escape);
  // Having the keys and showing a focus are separate things: the picture is first responder while
  // keyboard_focus_view() is null.
  EXPECT_EQ(window.first_responder(), c().ui_video);
  EXPECT_EQ(window.keyboard_focus_view(), nullptr);
  press_in(Qt::Key_Right);
  EXPECT_EQ(c().current_frame, 31u);
  press_in(Qt::Key_L, {}, "l");
  EXPECT_EQ(c().get_coeff_play(), 1);
  press_in(Qt::Key_K, {}, "k");
  EXPECT_EQ(c().get_coeff_play(), 0);

  // Qt reports Shift+Tab as a key of its own, Backtab, with Shift still among the modifiers.
  press_in(Qt::Key_Backtab, kShift);
  EXPECT_EQ(window.keyboard_focus_view(), stops.back());
}

// View > Hide controls takes the transport bar out of the Tab order: Tab and Shift+Tab leave
// the keys with the picture (from the picture, and from a control Tab had reached before the
// bar was hidden), where Right steps and Space plays.
TEST_F(ControllerInputTest, WithTheControlsHiddenThePictureKeepsTheKeys) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  ui::Window& window = d_->main_window();
  window.set_content_size({1280, 720});
  window.make_key_and_order_front();
  ASSERT_TRUE(pelmo::testing::run_until(
      [&] { return QApplication::activeWindow() == pelmo::testing::qt_widget(window); }));
  const auto press_in = [&](int qt_key, std::uint64_t flags = 0, const std::string& text = {}) {
    pelmo::testing::press_key_in_window(window, qt_key, flags, text);
  };
  // The second pass hides the bar while one of its controls holds the focus, so the hiding itself
  // has to hand the keys back to the picture.
  for (const bool from_control : {false, true}) {
    SCOPED_TRACE(from_control ? "a control had the focus" : "the picture had the keys");
    // The first pass leaves the bar hidden, and Tab could not reach a control then, so it is shown
    // again.
    if (!c().is_controls_display) c().show_hide_controls();
    c().assign_first_responder_video();
    if (from_control) {
      press_in(Qt::Key_Tab);
      ASSERT_NE(window.keyboard_focus_view(), nullptr);
    }
    c().show_hide_controls();
    ASSERT_FALSE(c().is_controls_display);
    EXPECT_EQ(window.first_responder(), c().ui_video);
    // The picture is the only stop left, so Tab and Backtab have nowhere else to go.
    EXPECT_EQ(window.tab_stops(), std::vector<ui::View*>{c().ui_video});
    for (const auto& [qt_key, flags] : {std::pair{Qt::Key_Tab, std::uint64_t{0}}, {Qt::Key_Backtab, kShift}}) {
      press_in(qt_key, flags);
      EXPECT_EQ(window.first_responder(), c().ui_video) << "Tab took the keys from the picture";
      EXPECT_EQ(window.keyboard_focus_view(), nullptr);
    }
    c().refresh_pause_frame(10);
    press_in(Qt::Key_Right);
    EXPECT_EQ(c().current_frame, 11u);
    press_in(Qt::Key_Space, {}, " ");
    // Space starts play here; had a hidden play button or loop button kept the focus, the picture
    // would not have received the key as the Right step above shows it does.
    EXPECT_EQ(c().get_coeff_play(), 1);
    press_in(Qt::Key_Space, {}, " ");
    EXPECT_EQ(c().get_coeff_play(), 0);
  }
}

TEST_F(ControllerInputTest, WithoutMovieOnlyEscapeAndTheKeyUpsAct) {
  // Full screen gives Escape something to undo, and shows that none of the other keys leaves it.
  c().enter_full_screen();
  ASSERT_TRUE(c().is_full_screen());
  for (std::uint16_t code : {key::kL, key::kJ, key::kK, key::kRight, key::kSpace, key::kHome})
    press(code);
  // K and Space keep a state while held. Without a movie the press must not set it, or it would
  // still be set when a movie is opened.
  EXPECT_FALSE(c().is_k_press);
  EXPECT_FALSE(canvas().is_space_down);
  EXPECT_TRUE(c().is_full_screen());
  press(key::kEscape);
  EXPECT_FALSE(c().is_full_screen());

  // The point is cleared first, so the value read afterwards can only come from the release of I.
  c().frame_compressed_buffer()->reset_in_p();
  release(key::kI);
  EXPECT_EQ(c().frame_compressed_buffer()->get_in_point(), int32_t(c().current_frame));
}

TEST_F(ControllerInputTest, ASpaceTapTogglesPlayAndAHoldDoesNot) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  struct Case {
    double held;
    bool drag;  // the picture is dragged while Space is down
    int32_t want_step;
  } cases[] = {{0.1, false, 1}, {0.5, false, 0}, {0.1, true, 1}, {0.19, false, 1}, {0.2, false, 0}};
  for (const Case& k : cases) {
    // Every row starts paused, so a step of 1 afterwards means exactly one toggle.
    c().pause_video();
    now_ = 100.0;
    press(key::kSpace);
    EXPECT_EQ(c().ui_video->current_cursor_index(), uint32_t(kVideoCursorOpenHand));
    if (k.drag) {
      c().ViewVideo_MousePress({50, 50});
      EXPECT_EQ(c().ui_video->current_cursor_index(), uint32_t(kVideoCursorClosedHand));
      c().ViewVideo_MouseDragged({60, 55});
      c().ViewVideo_MouseRelease({60, 55});
    }
    now_ = 100.0 + k.held / 2;
    // Sent halfway through the hold. If it restarted the timing, the 0.2 s row would be measured
    // as 0.1 s and would wrongly toggle play.
    press(key::kSpace, 0, true);  // the repeat of the held key starts nothing new
    now_ = 100.0 + k.held;
    release(key::kSpace);
    EXPECT_EQ(c().get_coeff_play(), k.want_step) << k.held << (k.drag ? " dragged" : "");
    EXPECT_EQ(c().ui_video->current_cursor_index(), uint32_t(kVideoCursorArrow));
  }
  // A tap while playing pauses.
  c().set_coeff_play(1);
  press(key::kSpace);
  now_ += 0.05;
  release(key::kSpace);
  EXPECT_EQ(c().get_coeff_play(), 0);
  // A release without a press toggles nothing.
  release(key::kSpace);
  EXPECT_EQ(c().get_coeff_play(), 0);
}

// A tap is timed by the window system's times of its press and release, not by when the
// main thread got to them: a main thread held 0.25 s between the two does not turn a tap
// into a hold, and a hold whose events were handled together is still a hold. Events
// without times are timed as they are handled.
TEST_F(ControllerInputTest, ASpaceTapIsTimedByItsEventsOwnTimes) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  struct Case {
    const char* name;
    quint64 press_ms, release_ms;  // the events' times; 0: none
    double handled_apart;          // seconds between handling the press and the release
    int32_t want_step;
  } cases[] = {
      {"a tap handled late", 1000, 1005, 0.25, 1},
      {"a hold handled together", 1000, 1500, 0.01, 0},
      {"a tap across the server clock's wrap", 0xFFFFFFF0u, 0x5u, 0.3, 1},
      {"a tap without times, handled late", 0, 0, 0.25, 0},
      {"a tap without times, handled at once", 0, 0, 0.05, 1},
  };
  for (const Case& k : cases) {
    c().pause_video();
    // Set for each row; only the rows without event times are decided by this clock.
    now_ = 200.0;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    press.setTimestamp(k.press_ms);
    // sendEvent delivers at once, without the queue, so the press is fully handled before now_
    // moves on.
    QApplication::sendEvent(pelmo::testing::qt_widget(*c().ui_video), &press);
    now_ += k.handled_apart;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    release.setTimestamp(k.release_ms);
    QApplication::sendEvent(pelmo::testing::qt_widget(*c().ui_video), &release);
    EXPECT_EQ(c().get_coeff_play(), k.want_step) << k.name;
    EXPECT_EQ(c().ui_video->current_cursor_index(), uint32_t(kVideoCursorArrow)) << k.name;
  }
}

TEST_F(ControllerInputTest, SpaceAndTheMiddleButtonPanTheZoomedPicture) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  // The picture is enlarged so that there is something to pan.
  c().renderer()->set_zoom_from_menu_val(6);  // 400 %
  c().refresh_scale_factor_pos_video();
  const GpuPoint2D start = canvas().pan;
  // The left button alone must not move the picture; the start value is compared exactly because
  // nothing may have been added to it.
  c().ViewVideo_MousePress({100, 100});  // no Space: no pan
  c().ViewVideo_MouseDragged({110, 100});
  c().ViewVideo_MouseRelease({110, 100});
  EXPECT_EQ(canvas().pan.x, start.x);

  press(key::kSpace);
  c().ViewVideo_MousePress({100, 100});
  c().ViewVideo_MouseDragged({110, 96});
  EXPECT_DOUBLE_EQ(canvas().pan.x, start.x + 10);
  // The pointer goes from y = 100 to 96, up by 4 in the view, so pan.y grows by 4.
  EXPECT_DOUBLE_EQ(canvas().pan.y, start.y + 4);  // y up in the renderer
  c().ViewVideo_MouseRelease({110, 96});
  // Letting go of the button ends the drag but Space is still down, so the open hand returns and
  // not the arrow.
  EXPECT_EQ(c().ui_video->current_cursor_index(), uint32_t(kVideoCursorOpenHand));
  // A full second makes this a hold; a tap would start play and break the check of the speed at
  // the end.
  now_ += 1;
  release(key::kSpace);

  const GpuPoint2D before = canvas().pan;
  // The middle button pans without Space, 95 - 100 = -5 here, and goes back to the arrow on
  // release.
  c().ViewVideo_MiddleMousePress({100, 100});
  EXPECT_EQ(c().ui_video->current_cursor_index(), uint32_t(kVideoCursorClosedHand));
  c().ViewVideo_MiddleMouseDragged({95, 100});
  EXPECT_DOUBLE_EQ(canvas().pan.x, before.x - 5);
  c().ViewVideo_MiddleMouseRelease({95, 100});
  EXPECT_EQ(c().ui_video->current_cursor_index(), uint32_t(kVideoCursorArrow));
  EXPECT_EQ(c().get_coeff_play(), 0);
}

TEST_F(ControllerInputTest, TheWheelZoomsAroundTheCentreOrWithOptionAroundThePointer) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  const ui::Point centre{canvas().view_size.w / 2, canvas().view_size.h / 2};
  const ui::Point pointer{centre.x + 20, centre.y + 10};  // over the picture
  // The event carries the pointer's place in both passes, so without Option the test also shows
  // that this place is ignored in favour of the centre.
  for (std::uint64_t modifiers : {std::uint64_t(0), kOption}) {
    c().renderer()->set_zoom_from_menu_val(4);  // 100 %
    c().refresh_scale_factor_pos_video();
    const ui::Point fixed = modifiers ? pointer : centre;
    // The picture pixel under the fixed point is noted before the zoom. Zooming around that point
    // means the same pixel lies under it afterwards, whatever pan this takes.
    const ui::Point pixel = picture_pixel_at(fixed);
    ui::ScrollEvent e;
    e.delta_y = 4;
    e.modifiers = modifiers;
    e.location = pointer;
    e.location_in_window = c().ui_video->convert_to_window(pointer);
    c().viewVideoMouseScroll(e);
    // From a zoom of 1, a wheel delta of 4 adds 2 and gives 3.
    EXPECT_DOUBLE_EQ(canvas().zoom, 1.0 + 2.0) << modifiers;
    const ui::Point after = picture_pixel_at(fixed);
    EXPECT_NEAR(after.x, pixel.x, 1e-3) << modifiers;
    EXPECT_NEAR(after.y, pixel.y, 1e-3) << modifiers;
  }
}

// Plus doubles the zoom and minus halves it, and only with Command. Fit is the other way round: Z
// needs Shift, and neither Z alone nor Command with Z changes anything.
TEST_F(ControllerInputTest, ZoomKeysNeedCommandAndFitNeedsShift) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  struct Case {
    std::uint16_t key;
    std::uint64_t modifiers;
    double want_zoom;  // from 100 %; 0: fit
  } cases[] = {
      {key::kPlus, kCommand, 2.0},   {key::kKeypadPlus, kCommand, 2.0},
      {key::kPlus, kCommand | kOption, 2.0},
      {key::kPlus, 0, 1.0},          {key::kPlus, kShift, 1.0},
      {key::kMinus, kCommand, 0.5},  {key::kKeypadMinus, kCommand, 0.5},
      {key::kMinus, 0, 1.0},         {key::kZ, kShift, 0},
      {key::kZ, 0, 1.0},             {key::kZ, kCommand, 1.0},
  };
  for (const Case& k : cases) {
    // Back to 100 % before each row, since the zoom keys work from the current zoom.
    c().renderer()->set_zoom_from_menu_val(4);
    c().refresh_scale_factor_pos_video();
    press(k.key, k.modifiers);
    const std::string what = std::to_string(k.key) + " modifiers " + std::to_string(k.modifiers);
    if (k.want_zoom == 0) {
      EXPECT_TRUE(canvas().is_zoom_fit) << what;
    } else {
      EXPECT_FALSE(canvas().is_zoom_fit) << what;
      EXPECT_DOUBLE_EQ(canvas().zoom, k.want_zoom) << what;
    }
  }
  // Without Option the zoom keeps the picture's centre at the view's centre.
  c().renderer()->set_zoom_from_menu_val(4);
  press(key::kPlus, kCommand);
  // A pan of (0, 0) is the centred picture, so the zoom must not have shifted it.
  EXPECT_NEAR(canvas().pan.x, 0, 1e-9);
  EXPECT_NEAR(canvas().pan.y, 0, 1e-9);
}

// Key presses as the window system delivers them reach the zoom by the character they
// carry: "+" and "=" (one key on most layouts) zoom in, "-" zooms out, no other key zooms.
TEST_F(ControllerInputTest, ZoomKeysGoByTheCharacterTheyCarry) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  // Qt's Ctrl arrives as the Command modifier that the zoom asks for, so these rows match those of
  // the direct test, one step earlier on the key's way.
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  struct Case {
    int qt_key;
    Qt::KeyboardModifiers mods;
    double want_zoom;  // from 100 %; 0: fit
  } cases[] = {
      {Qt::Key_Equal, ctrl, 2.0},
      {Qt::Key_Equal, ctrl | Qt::AltModifier, 2.0},
      {Qt::Key_Plus, ctrl | Qt::ShiftModifier, 2.0},
      {Qt::Key_Plus, ctrl | Qt::KeypadModifier, 2.0},
      {Qt::Key_Minus, ctrl, 0.5},
      {Qt::Key_Minus, ctrl | Qt::KeypadModifier, 0.5},
      {Qt::Key_Slash, ctrl, 1.0},
      {Qt::Key_Question, ctrl | Qt::ShiftModifier, 1.0},
      {Qt::Key_Slash, ctrl | Qt::KeypadModifier, 1.0},
      {Qt::Key_Equal, Qt::NoModifier, 1.0},
      {Qt::Key_Minus, Qt::ShiftModifier, 1.0},
      {Qt::Key_Z, Qt::ShiftModifier, 0},
      {Qt::Key_W, Qt::ShiftModifier, 1.0},
  };
  // The view has to translate both the key and its modifiers. Ctrl with the equals key zooms in
  // without Shift, the keypad's plus and minus act as the main ones, and slash, question mark and
  // Shift+W must leave the zoom at 100 %.
  for (const Case& k : cases) {
    SCOPED_TRACE("Qt key " + std::to_string(k.qt_key) + " modifiers " + std::to_string(int(k.mods)));
    c().renderer()->set_zoom_from_menu_val(4);
    c().refresh_scale_factor_pos_video();
    pelmo::testing::send_key(c().ui_video, QEvent::KeyPress, k.qt_key, k.mods);
    // The release is sent too, so no key stays down into the next row.
    pelmo::testing::send_key(c().ui_video, QEvent::KeyRelease, k.qt_key, k.mods);
    if (k.want_zoom == 0) {
      EXPECT_TRUE(canvas().is_zoom_fit);
    } else {
      EXPECT_FALSE(canvas().is_zoom_fit);
      EXPECT_DOUBLE_EQ(canvas().zoom, k.want_zoom);
    }
  }
}

TEST_F(ControllerInputTest, TrackpadFollowsThePreferences) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  c().renderer()->set_zoom_from_menu_val(6);
  c().refresh_scale_factor_pos_video();
  ui::ScrollEvent swipe;
  swipe.scrolling_delta_x = 12;
  swipe.scrolling_delta_y = 5;
  swipe.phase = ui::ScrollPhase::Changed;
  ui::MagnifyEvent pinch;
  pinch.magnification = 0.5;
  pinch.location_in_window = c().ui_video->convert_to_window({40, 30});

  c().settings()->set_enable_trackpad_pan(false);
  c().settings()->set_enable_trackpad_zoom(false);
  // Taken with both switches off; the swipe and the pinch must then leave pan and zoom exactly as
  // they were.
  const GpuPoint2D pan = canvas().pan;
  c().viewVideoTrackpadMove(swipe);
  c().viewVideoTrackpadZoom(pinch);
  EXPECT_EQ(canvas().pan.x, pan.x);
  EXPECT_EQ(canvas().pan.y, pan.y);
  EXPECT_EQ(canvas().zoom, 4.0);

  c().settings()->set_enable_trackpad_pan(true);
  c().viewVideoTrackpadMove(swipe);
  EXPECT_DOUBLE_EQ(canvas().pan.x, pan.x + 12);
  // The swipe's y runs downwards and the renderer's upwards, so a delta of 5 takes 5 off pan.y,
  // while x keeps its sign.
  EXPECT_DOUBLE_EQ(canvas().pan.y, pan.y - 5);
  c().settings()->set_enable_trackpad_zoom(true);
  c().viewVideoTrackpadZoom(pinch);
  // The magnification is added: 4.0 + 0.5 = 4.5. Taken as a factor of 1.5 it would give 6.
  EXPECT_DOUBLE_EQ(canvas().zoom, 4.5);  // the magnification, unscaled
}

// Every key the shortcuts panel lists is named as it is pressed here ("Ctrl", "Alt",
// "Shift"), and that key, as the window system delivers it (menu shortcuts included),
// does what the line says.
TEST_F(ControllerInputTest, EachKeyTheShortcutsPanelListsDoesItsCommand) {
  ASSERT_NO_FATAL_FAILURE(open_movie());
  // The driver records an open request and no dialog appears, so Ctrl+O can be counted without
  // blocking the test.
  auto driver = std::make_shared<ui::ScriptedDialogDriver>();
  ui::set_dialog_driver(driver);
  // Menu shortcuts depend on an active window, so the window is shown and its activation awaited
  // before the first key.
  d_->main_window().make_key_and_order_front();
  ASSERT_TRUE(pelmo::testing::run_until(
      [&] { return QApplication::activeWindow() == pelmo::testing::qt_widget(d_->main_window()); }));
  FrameCompressedBuffer* cache = c().frame_compressed_buffer();
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier;
  // Lives outside the table because one row's before stores the panel's state here and its done
  // compares against it.
  bool info_before = false;
  // One line of the panel with the key that stands for it. before is optional and prepares what
  // the key is to change; done looks at the result. A line naming two directions has a row for
  // each.
  struct Case {
    const char* line;
    int qt_key;
    Qt::KeyboardModifiers mods;
    std::function<void()> before;
    std::function<bool()> done;
  } cases[] = {
      {"Space : Play/Pause", Qt::Key_Space, {}, {}, [&] { return c().get_coeff_play() == 1; }},
      {"L : Play Forward / Increase play forward speed", Qt::Key_L, {}, {}, [&] { return c().get_coeff_play() == 1; }},
      {"K : Pause", Qt::Key_K, {}, [&] { c().set_coeff_play(2); }, [&] { return c().get_coeff_play() == 0; }},
      {"J : Play backward / Increase play backward speed", Qt::Key_J, {}, {},
       [&] { return c().get_coeff_play() == -1; }},
      {"Left / Right arrow : Prev/Next frame", Qt::Key_Right, {}, {}, [&] { return c().current_frame == 31; }},
      {"Left / Right arrow : Prev/Next frame", Qt::Key_Left, {}, {}, [&] { return c().current_frame == 29; }},
      {"Shift Left / Right arrow : 10 frames before/after", Qt::Key_Right, shift, {},
       [&] { return c().current_frame == 40; }},
      {"Alt Shift Left / Right arrow : 1s before/after", Qt::Key_Left, alt | shift, {},
       [&] { return c().current_frame == 5; }},
      {"Home : Go to start", Qt::Key_Home, {}, {}, [&] { return c().current_frame == 0; }},
      {"End : Go to end", Qt::Key_End, {}, {}, [&] { return c().current_frame == kFrames - 1; }},
      {"i : Set in point", Qt::Key_I, {}, {}, [&] { return cache->get_in_point() == 30; }},
      {"o : Set out point", Qt::Key_O, {}, {}, [&] { return cache->get_out_point() == 30; }},
      {"Alt i : Reset in point", Qt::Key_I, alt, [&] { cache->set_in_p(5); },
       [&] { return cache->get_in_point() == -1; }},
      {"Alt o : Reset out point", Qt::Key_O, alt, [&] { cache->set_out_p(50); },
       [&] { return cache->get_out_point() == -1; }},
      {"Shift i : Go to in point", Qt::Key_I, shift, [&] { cache->set_in_p(5); },
       [&] { return c().current_frame == 5; }},
      {"Shift o : Go to out point", Qt::Key_O, shift, [&] { cache->set_out_p(50); },
       [&] { return c().current_frame == 50; }},
      {"Esc : Output full screen", Qt::Key_Escape, {}, [&] { c().enter_full_screen(); },
       [&] { return !c().is_full_screen(); }},
      {"Ctrl i : Show/Hide informations", Qt::Key_I, ctrl, [&] { info_before = c().is_info_display; },
       [&] { return c().is_info_display != info_before; }},
      {"Ctrl O : Open file", Qt::Key_O, ctrl, {}, [&] { return driver->open_requests.size() == 1; }},
      {"Ctrl + : Zoom +", Qt::Key_Plus, ctrl, {}, [&] { return canvas().zoom == 2.0; }},
      {"Alt Ctrl + : Zoom + on cursor", Qt::Key_Plus, alt | ctrl, {}, [&] { return canvas().zoom == 2.0; }},
      {"Ctrl - : Zoom -", Qt::Key_Minus, ctrl, {}, [&] { return canvas().zoom == 0.5; }},
      {"Alt Ctrl - : Zoom - on cursor", Qt::Key_Minus, alt | ctrl, {}, [&] { return canvas().zoom == 0.5; }},
      {"Shift Z : Zoom fit", Qt::Key_Z, shift, {}, [&] { return canvas().is_zoom_fit; }},
  };
  std::vector<std::string> listed;
  for (const char* l : shortcut_lists::kNavigation) listed.push_back(l);
  for (const char* l : shortcut_lists::kView) listed.push_back(l);
  for (const char* l : shortcut_lists::kPanZoom) listed.push_back(l);
  // Names of the keys of another keyboard appear nowhere.
  for (const std::string& line : listed)
    for (const char* foreign : {"Cmd", "Command", "Option", "Control", "Super", "\u2318", "\u2325"})
      EXPECT_EQ(line.find(foreign), std::string::npos) << line;
  for (const std::string& line : listed) {
    // Lines about the pointer are told by their words and need no row, as no key belongs to them.
    const bool pointer = line.find("clic") != std::string::npos || line.find("mouse") != std::string::npos;
    const bool in_table =
        std::any_of(std::begin(cases), std::end(cases), [&](const Case& k) { return line == k.line; });
    // Together with the check that each row is listed, this ties the panel and the table both
    // ways: a new line without a row fails here, and a row whose line was reworded or removed
    // fails below.
    EXPECT_TRUE(pointer || in_table) << "no case for the listed key \"" << line << "\"";
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    EXPECT_NE(std::find(listed.begin(), listed.end(), k.line), listed.end()) << "not listed";
    // The modifiers the line names are the ones the working key is pressed with.
    const std::string keys = std::string(k.line).substr(0, std::string(k.line).find(" : "));
    std::istringstream words(keys);
    Qt::KeyboardModifiers named;
    for (std::string w; words >> w;)
      named |= w == "Ctrl" ? ctrl : w == "Alt" ? alt : w == "Shift" ? shift : Qt::KeyboardModifiers();
    EXPECT_EQ(named, k.mods);

    // A common start for each row: paused on frame 30, windowed, no points, 100 % zoom. The
    // results in the table, such as 31 or 40, are counted from it.
    c().pause_video();
    if (c().is_full_screen()) c().exit_full_screen();
    cache->reset_in_p();
    cache->reset_out_p();
    c().refresh_pause_frame(30);
    c().renderer()->set_zoom_from_menu_val(4);
    c().refresh_scale_factor_pos_video();
    // Runs after the reset, which would otherwise undo the point, speed or full screen it sets up.
    if (k.before) k.before();
    pelmo::testing::send_key(c().ui_video, QEvent::KeyPress, k.qt_key, k.mods);
    pelmo::testing::send_key(c().ui_video, QEvent::KeyRelease, k.qt_key, k.mods);
    EXPECT_TRUE(k.done()) << "the key did not do it";
  }
  // The driver is set for the whole process, so it is taken out again for the tests that follow.
  ui::set_dialog_driver(nullptr);
}

}  // namespace
}  // namespace pelmo::app
