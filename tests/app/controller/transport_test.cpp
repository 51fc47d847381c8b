// The transport of the main controller, headless: the playback step and where play starts,
// the clock stopping at the range ends, late ticks showing the frame due, frames moved
// inside the in/out points, a cache that runs dry, and where the sound starts.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/controller/controller_fixture.h"
#include "fixtures/hap_writer.h"
#include "fixtures/mov_writer.h"
#include "playback/file/frame_read_meter.h"
#include "playback/sound/audio_planar_ring_buffer.h"

namespace pelmo::app::testing {
namespace {

using pelmo::testing::run_until;

bool sound_runs(MainController& c) {
  return c.audio_monitor() && c.audio_monitor()->is_bg_process_running();
}

TEST_F(ControllerTest, StepsAreClampedAndOnlySlowStepsHaveSound) {
  MainController& c = open(60, true);
  ASSERT_TRUE(c.audio_monitor());
  struct Case {
    int32_t requested;
    int32_t step;
    bool sound;
  };
  const Case cases[] = {{7, 16, false}, {-5, -16, false}, {3, 3, false}, {-4, -4, false}, {2, 2, true},
                        {-2, -2, true}, {1, 1, true},     {-1, -1, true}, {16, 16, false}};
  for (const Case& k : cases) {
    c.seek_to_start();
    c.refresh_pause_frame(30);
    sound_starts_.clear();
    c.set_coeff_play(k.requested);
    EXPECT_EQ(c.get_coeff_play(), k.step) << k.requested;
    EXPECT_EQ(!sound_starts_.empty(), k.sound) << k.requested;
    EXPECT_EQ(sound_runs(c), k.sound) << k.requested;
    c.pause_video();
    EXPECT_EQ(c.get_coeff_play(), 0);
    EXPECT_FALSE(sound_runs(c));
  }

  // While playing: a faster step silences the sound, a slow one brings it back.
  c.set_coeff_play(1);
  ASSERT_TRUE(sound_runs(c));
  c.set_coeff_play(8);
  EXPECT_EQ(c.get_coeff_play(), 16);
  EXPECT_FALSE(sound_runs(c));
  sound_starts_.clear();
  c.set_coeff_play(-2);
  EXPECT_EQ(c.get_coeff_play(), -2);
  EXPECT_EQ(sound_starts_.size(), 1u);
  EXPECT_TRUE(sound_runs(c));
  // The same step again changes nothing.
  c.set_coeff_play(-2);
  EXPECT_EQ(sound_starts_.size(), 1u);
  c.act_play_pause();
  EXPECT_EQ(c.get_coeff_play(), 0);
  c.act_play_pause();
  EXPECT_EQ(c.get_coeff_play(), 1);
  c.pause_video();
}

// Space to the first sound: the sound of a play is started before anything else of the start,
// so no decoding of the first frames (two workers on a busy machine) comes before it, from a
// pause as after a change from a silent step.
TEST_F(ControllerTest, PlayStartsItsSoundBeforeTheFramesAreDecoded) {
  MainControllerEnvironment env = environment();
  std::vector<bool> decoding_at_sound_start;
  env.on_sound_start = [&](double, float) {
    decoding_at_sound_start.push_back(controller().frame_compressed_buffer()->is_bg_thread_running());
  };
  MainController& c = open(env, 60, true);
  ASSERT_TRUE(c.audio_monitor() && c.frame_compressed_buffer());
  struct Case {
    const char* what;
    int32_t from_step;  // playing at this step before (0: paused)
  };
  for (const Case k : {Case{"from a pause", 0}, {"from a silent step", 4}, {"from reverse play", -4}}) {
    c.pause_video();
    c.refresh_pause_frame(20);
    if (k.from_step != 0) c.set_coeff_play(k.from_step);
    decoding_at_sound_start.clear();
    c.set_coeff_play(1);
    ASSERT_EQ(decoding_at_sound_start.size(), 1u) << k.what;
    EXPECT_FALSE(decoding_at_sound_start[0]) << k.what << ": frames were decoded before the sound started";
    EXPECT_TRUE(c.frame_compressed_buffer()->is_bg_thread_running()) << k.what;
  }
  c.pause_video();
}

// Shortly after a step or a pause, the first frames of the play Space starts are decoded
// already: the play shows them from its first tick instead of waiting for the workers, whether
// it starts at the frame on screen or takes up the sound a pause left.
TEST_F(ControllerTest, PlayFromPauseFindsItsFirstFramesDecoded) {
  MainController& c = open(60, true);
  FrameCompressedBuffer& cache = *c.frame_compressed_buffer();
  struct Case {
    const char* what;
    bool after_play;  // paused by Space during play, or stepped to
  };
  for (const Case k : {Case{"after a step", false}, {"after a pause", true}}) {
    c.refresh_pause_frame(20);
    if (k.after_play) {
      c.set_coeff_play(1);
      pelmo::testing::run_for(0.3);
      c.pause_video();
    }
    ASSERT_TRUE(run_until([&] { return !cache.is_queue_empty(); }, 5)) << k.what << ": nothing decoded while paused";
    EXPECT_EQ(cache.get_first_cache_frame_tick(), 1u) << k.what;
    const uint32_t on_screen = c.current_frame;
    c.set_coeff_play(1);
    EXPECT_FALSE(cache.is_queue_empty()) << k.what << ": the play emptied the frames decoded for it";
    VideoFrame* frame = nullptr;
    const int64_t slot = cache.acquire_first_cache_frame(&frame);
    ASSERT_GE(slot, 0) << k.what;
    // From the frame on screen, or from the paused sound's frame a little after it.
    EXPECT_GT(frame->frame_number, on_screen) << k.what;
    EXPECT_LE(frame->frame_number, on_screen + 6) << k.what;
    cache.unlock_fifo_frame(slot);
    c.pause_video();
  }
}

// A step while paused forgets the frames decoded for the last still picture: a play from the
// new one never shows them.
TEST_F(ControllerTest, AStepForgetsTheFramesDecodedForTheLastPicture) {
  MainController& c = open(60, true);
  FrameCompressedBuffer& cache = *c.frame_compressed_buffer();
  c.refresh_pause_frame(20);
  ASSERT_TRUE(run_until([&] { return !cache.is_queue_empty(); }, 5));
  c.refresh_pause_frame(40);
  c.set_coeff_play(1);
  ASSERT_TRUE(run_until([&] { return !cache.is_queue_empty(); }, 5));
  VideoFrame* frame = nullptr;
  const int64_t slot = cache.acquire_first_cache_frame(&frame);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(frame->frame_number, 41u);
  cache.unlock_fifo_frame(slot);
  c.pause_video();
}

TEST_F(ControllerTest, PlayStartsOverAtTheEndsOnlyInClampMode) {
  MainController& c = open(30, false);
  c.set_play_mode(0);
  c.refresh_pause_frame(29);
  c.set_coeff_play(1);
  EXPECT_EQ(c.current_frame, 0u);
  c.pause_video();
  c.refresh_pause_frame(0);
  c.set_coeff_play(-1);
  EXPECT_EQ(c.current_frame, 29u);
  c.pause_video();

  c.set_play_mode(1);
  c.refresh_pause_frame(29);
  c.set_coeff_play(1);
  EXPECT_EQ(c.current_frame, 29u);
  // A change of mode while playing keeps playing at the same step.
  c.set_play_mode(0);
  EXPECT_EQ(c.get_coeff_play(), 1);
  c.pause_video();
  c.refresh_pause_frame(0);
  c.set_play_mode(1);
  c.set_coeff_play(-1);
  EXPECT_EQ(c.current_frame, 0u);
  c.pause_video();
}

TEST_F(ControllerTest, OneFrameMovieNeverPlays) {
  MainController& c = open(1, false);
  c.set_coeff_play(1);
  EXPECT_EQ(c.get_coeff_play(), 0);
  c.viewControlsClicPlay();
  c.viewControlsClicPlayReverse();
  EXPECT_EQ(c.get_coeff_play(), 0);
}

TEST_F(ControllerTest, FramesMoveInsideTheInAndOutPoints) {
  MainController& c = open(40, false);
  c.set_new_in_point(10);
  c.set_new_out_point(20);
  struct Case {
    uint32_t mode;
    uint32_t from;
    int64_t offset;
    uint32_t to;
  };
  const Case cases[] = {
      {1, 18, 5, 12}, {1, 12, -5, 18}, {1, 18, 25, 10}, {1, 20, 1, 10}, {1, 10, -1, 20},
      {0, 15, 16, 20}, {0, 10, 16, 20}, {0, 12, -16, 10}, {0, 35, 1, 20}, {0, 2, -1, 10},
  };
  for (const Case& k : cases) {
    c.set_play_mode(k.mode);
    EXPECT_EQ(c.get_frame_from(k.from, k.offset), k.to) << k.mode << " " << k.from << " " << k.offset;
  }

  // Setting the in point past the out point unsets the out point.
  c.set_new_in_point(30);
  EXPECT_EQ(c.frame_compressed_buffer()->get_in_point(), 30);
  EXPECT_EQ(c.frame_compressed_buffer()->get_out_point(), -1);
  c.reset_in_point();
  EXPECT_EQ(c.frame_compressed_buffer()->get_in_point(), -1);
  EXPECT_FALSE(c.need_in_out_view);
}

// The playback clock's ticks are called by hand here, each with the tick the clock says is
// due, on time or late, whatever the load of the machine; the cache's worker runs for real.
class ClockByHand : public ControllerTest {
 protected:
  // One tick for the clock's tick `tick`: the last deadline that had come when it fired.
  static void tick_at(MainController& c, uint64_t tick) { c.act_timer_refresh(tick); }
  // Plays from `from` at `step` with the cache's ring filled; the sound-less movie keeps
  // the clock on its own time.
  void play_filled(MainController& c, uint32_t from, int32_t step, uint32_t mode) {
    c.set_play_mode(mode);
    c.refresh_pause_frame(from);
    c.set_coeff_play(step);
    ASSERT_TRUE(wait_for([&] { return c.frame_compressed_buffer()->is_queue_full(); }));
    ticks_.clear();
  }
  // Ticks on time from tick 1 until play pauses, at most `n` ticks.
  void tick_on_time(MainController& c, uint64_t n) {
    for (uint64_t k = 1; k <= n && c.get_coeff_play() != 0; ++k) {
      ASSERT_TRUE(wait_for([&] { return !c.frame_compressed_buffer()->is_queue_empty(); }));
      tick_at(c, k);
    }
  }
  // Waits without running the main loop, so that the clock's own timer never fires.
  template <class F>
  static bool wait_for(F done) {
    for (int i = 0; i < 20000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  }
};

TEST_F(ClockByHand, StopsOnTheOutPointInClampMode) {
  MainController& c = open(40, false);
  c.set_play_mode(0);
  c.set_new_in_point(10);
  c.set_new_out_point(20);
  c.refresh_pause_frame(15);
  c.set_coeff_play(1);
  tick_on_time(c, 10);
  EXPECT_EQ(c.get_coeff_play(), 0);
  EXPECT_EQ(c.current_frame, 20u);
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{16, 17, 18, 19, 20}));

  // Step 16 from the in point reaches the out point at once, and stops there.
  ticks_.clear();
  c.refresh_pause_frame(10);
  c.set_coeff_play(16);
  tick_on_time(c, 10);
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{20}));

  // Backwards stops on the in point; in loop mode play goes on past the ends.
  ticks_.clear();
  c.set_coeff_play(-4);
  tick_on_time(c, 10);
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{16, 12, 10}));
  ticks_.clear();
  c.set_play_mode(1);
  c.set_coeff_play(4);
  tick_on_time(c, 4);
  EXPECT_EQ(c.get_coeff_play(), 4);
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{14, 18, 11, 15}));
  c.pause_video();
}

// A cache that runs dry: the worker stopped, the ticks use up the ring, then find nothing.
// The picture holds its last frame and play goes on with its sound; only when no frame has
// come for a second (25 ticks at 25 fps) is the user told, once, with the cause measured.
// The disk of the test reads far faster than the tiny movie needs: decoding is blamed and
// play goes on, and the next frame decoded is the one due. A disk measured slower than the
// movie is blamed, and only then play pauses; it starts again at once.
class DryCache : public ClockByHand {
 protected:
  // Plays from frame 100 with the ring full, stops the worker and shows the ring's frames
  // on time, ticks 1 to 10; answers the next tick.
  uint64_t run_dry(MainController& c) {
    play_filled(c, 100, 1, 1);
    // Only the ticks called here: the main loop runs while the banner is awaited.
    c.invalidate_timer_refresh();
    c.frame_compressed_buffer()->stop_bg_thread_cache_frame();
    uint64_t tick = 1;
    while (!c.frame_compressed_buffer()->is_queue_empty()) tick_at(c, tick++);
    return tick;
  }
  static int count_lines(pelmo::testing::LogCapture& log, const std::string& text) {
    int n = 0;
    for (const auto& line : log.lines()) n += line == text;
    return n;
  }
};

TEST_F(DryCache, DecodingBehindHoldsThePictureAndPlaysOn) {
  MainController& c = open(300, true);
  pelmo::testing::LogCapture log;
  const uint64_t dry = run_dry(c);
  const uint32_t held = c.current_frame;
  const size_t shown = ticks_.size();
  ASSERT_EQ(held, 100u + uint32_t(dry - 1));
  for (uint64_t t = dry; t < dry + 24; ++t) tick_at(c, t);
  EXPECT_EQ(c.get_coeff_play(), 1) << "play stopped before a second without frames";
  EXPECT_EQ(c.current_frame, held);
  EXPECT_EQ(ticks_.size(), shown) << "a tick drew with no frame ready";
  EXPECT_TRUE(sound_runs(c));
  pelmo::testing::run_for(0.2);
  EXPECT_FALSE(c.ui_info_error->isShow) << "told before the stall lasted";

  tick_at(c, dry + 24);  // the 25th tick with no new frame: a second
  EXPECT_TRUE(banner_shows(c, "Playback too slow",
                           "Not enough processing power to decode every frame.\nTry to close other applications"));
  EXPECT_EQ(c.get_coeff_play(), 1);
  EXPECT_TRUE(sound_runs(c));
  for (uint64_t t = dry + 25; t < dry + 100; ++t) tick_at(c, t);
  pelmo::testing::run_for(0.2);
  EXPECT_EQ(count_lines(log, "WARNING : Playback too slow"), 1);
  EXPECT_EQ(count_lines(log, "ERROR : Playback error"), 0);

  // Decoding again: the first frame ready is the one due, and play goes on in step.
  c.frame_compressed_buffer()->start_bg_thread_cache_frame();
  ASSERT_TRUE(wait_for([&] { return c.frame_compressed_buffer()->is_queue_full(); }));
  tick_at(c, dry + 101);
  EXPECT_EQ(c.current_frame, 100u + uint32_t(dry + 101));
  EXPECT_EQ(c.get_coeff_play(), 1);
  c.pause_video();
}

TEST_F(DryCache, ASlowDiskIsToldAndPauses) {
  MainController& c = open(300, true);
  pelmo::testing::LogCapture log;
  const uint64_t dry = run_dry(c);
  // The last reads took a second each for a byte: far slower than the movie is read.
  FrameReadMeter& meter = c.file_play_obj()->read_meter();
  for (size_t i = 0; i < FrameReadMeter::kKept; ++i) {
    meter.read_started(double(i));
    meter.read_done(1, double(i) + 1.0);
  }
  for (uint64_t t = dry; t < dry + 24; ++t) tick_at(c, t);
  EXPECT_EQ(c.get_coeff_play(), 1) << "play stopped before a second without frames";
  tick_at(c, dry + 24);
  EXPECT_EQ(c.get_coeff_play(), 0);
  EXPECT_FALSE(sound_runs(c));
  EXPECT_TRUE(banner_shows(c, "Playback error", "Not enough disk bandwidth.\nTry to put your media on a faster storage"));
  pelmo::testing::run_for(0.3);
  EXPECT_EQ(count_lines(log, "ERROR : Playback error"), 1);
  // Play starts again at once, and hides the banner.
  c.set_coeff_play(1);
  EXPECT_EQ(c.get_coeff_play(), 1);
  EXPECT_FALSE(c.ui_info_error->isShow);
  c.pause_video();
}

TEST_F(ControllerTest, SoundStartsAtTheFrameOnScreen) {
  MainController& c = open(120, true);
  // Reverse play starts with the end of the frame on screen, forward play with its start.
  c.refresh_pause_frame(100);
  c.set_coeff_play(-1);
  ASSERT_EQ(sound_starts_.size(), 1u);
  EXPECT_NEAR(sound_starts_[0].time, 4.04, 1e-9);
  EXPECT_EQ(sound_starts_[0].preview, 0.0f);
  c.pause_video();
  c.refresh_pause_frame(100);
  c.set_coeff_play(1);
  ASSERT_EQ(sound_starts_.size(), 2u);
  EXPECT_NEAR(sound_starts_[1].time, 4.00, 1e-9);
  c.pause_video();
}

// The sound is heard after the output's own delay (at least the mixer's silence ahead): the
// clock waits for it, so each frame's picture comes with its sound, at every step with sound,
// from pause and after a seek. A change of step while playing takes up the sound behind what
// the device already holds, with no new silence ahead: its clock waits no longer than that.
// Faster steps play no sound and start the clock at once. Only lower bounds are judged where
// the clock waits: a loaded machine makes ticks late, never early.
TEST_F(ControllerTest, PictureWaitsForItsSound) {
  MainController& c = open(120, true);
  ASSERT_TRUE(c.audio_monitor() && c.audio_monitor()->have_valid_audio_stream());
  // The silence ahead of each start: what the picture asks for, at least a few milliseconds.
  const auto silence_ahead_now = [&] { return c.audio_monitor()->callback_data().run_silence_ahead.load() / 48000.0; };
  const double latency = c.audio_monitor()->software_latency();
  ASSERT_GT(latency, 0.0);
  struct Case {
    const char* what;
    int32_t from_step;  // playing at this step before (0: paused)
    int32_t step;
    bool waits;
  };
  const Case cases[] = {{"forwards", 0, 1, true},          {"backwards", 0, -1, true},
                        {"double speed", 0, 2, true},      {"double speed backwards", 0, -2, true},
                        {"change while playing", 1, -2, false}, {"four times, silent", 0, 4, false}};
  for (const Case& k : cases) {
    c.pause_video();
    c.refresh_pause_frame(30);
    c.seek_to_next_10f();  // a seek, then play from there
    if (k.from_step != 0) {
      c.set_coeff_play(k.from_step);
      ASSERT_TRUE(run_until([&] { return ticks_.size() >= 2; }, 5)) << k.what;
    }
    ticks_.clear();
    tick_times_.clear();
    const double called = steady_seconds();
    c.set_coeff_play(k.step);
    const double returned = steady_seconds();
    const double origin = c.playback_clock().origin();
    const double silence_ahead = silence_ahead_now();
    if (k.waits) EXPECT_GT(silence_ahead, 0.0) << k.what;
    ASSERT_TRUE(run_until([&] { return ticks_.size() >= 4; }, 5)) << k.what;
    const double interval = c.playback_clock().interval();
    if (k.waits) {
      EXPECT_GE(origin, called + silence_ahead) << k.what;
      EXPECT_GE(tick_times_[0], called + silence_ahead + interval) << k.what << ": the first picture came early";
      // Kept to the sound while it plays.
      EXPECT_GE(c.playback_clock().origin(), called + silence_ahead) << k.what;
    } else if (k.from_step != 0) {
      // The sound taken up follows what the device holds, within one output delay.
      EXPECT_LE(origin, returned + latency) << k.what << ": the clock waited for a new lead of silence";
    } else {
      // Its clock started before the call returned, from that moment.
      EXPECT_LE(origin, returned) << k.what << ": a silent play waited for a sound it does not have";
    }
  }
  c.pause_video();
}

// Ticks that come late (a busy main thread) show the frame due at their moment, not the
// next one in the cache: the frames they are late for are released unshown, so the
// picture never falls behind its clock. On time again, the next tick shows the next frame.
TEST_F(ClockByHand, LateTicksShowTheFrameDueAndReleaseTheOnesBefore) {
  MainController& c = open(300, false);
  for (int32_t step : {1, -1, 2, 4}) {
    for (uint64_t late : {1, 3, 10}) {
      SCOPED_TRACE("step " + std::to_string(step) + ", late by " + std::to_string(late));
      play_filled(c, 150, step, 0);
      tick_at(c, 1);
      const uint64_t due = 2 + late;
      tick_at(c, due);
      tick_at(c, due + 1);
      const uint32_t f = 150;
      EXPECT_EQ(ticks_, (std::vector<uint32_t>{uint32_t(f + step), uint32_t(f + int64_t(due) * step),
                                               uint32_t(f + int64_t(due + 1) * step)}));
      EXPECT_EQ(c.current_frame, uint32_t(f + int64_t(due + 1) * step));
      EXPECT_EQ(c.get_coeff_play(), step);
      c.pause_video();
    }
  }
}

// The first frame of a play from a still picture is the next one however late its tick
// comes (a busy main thread): the frames after it wait for it, and the tick after it keeps
// to the clock again. From a pause, after Home, and backwards from a pause.
TEST_F(ClockByHand, TheFirstFrameOfAPlayIsTheNextOneHoweverLate) {
  MainController& c = open(300, false);
  struct Case {
    const char* what;
    bool home;  // Home between the pause and the play
    int32_t step;
  };
  const Case cases[] = {{"after a pause", false, 1}, {"after Home", true, 1}, {"backwards after a pause", false, -1},
                        {"double speed after Home", true, 2}};
  for (const Case& k : cases) {
    for (uint64_t late : {2, 3, 6}) {
      SCOPED_TRACE(std::string(k.what) + ", first tick late by " + std::to_string(late - 1));
      play_filled(c, 150, 1, 0);
      tick_on_time(c, 3);
      c.pause_video();
      if (k.home) c.seek_to_start();
      const uint32_t still = c.current_frame;
      c.set_coeff_play(k.step);
      ASSERT_TRUE(wait_for([&] { return c.frame_compressed_buffer()->is_queue_full(); }));
      ticks_.clear();
      tick_at(c, late);
      tick_at(c, late + 1);
      EXPECT_EQ(ticks_, (std::vector<uint32_t>{c.get_frame_from(still, k.step),
                                               c.get_frame_from(still, int64_t(late + 1) * k.step)}));
      c.pause_video();
    }
  }
}

// A tick held until just before the next deadline is still that deadline's tick, and one
// held just past it is the next one's (whose own call is then skipped): either way each
// tick shows the frame of its own deadline, never the next, and in clamp mode the end
// frame and the pause come on the end frame's own tick. The end frame is due at tick 4.
TEST_F(ClockByHand, EachTickShowsTheFrameOfItsOwnDeadline) {
  MainController& c = open(200, false);
  const struct {
    const char* what;
    std::vector<uint64_t> ticks;
  } timings[] = {{"on time, the third tick just before the fourth deadline", {1, 2, 3, 4, 5}},
                 {"the third tick just past the fourth deadline", {1, 2, 4, 5, 6}}};
  for (uint32_t mode : {0u, 1u}) {
    for (int32_t step : {1, -1, 2, 4}) {
      for (const auto& timing : timings) {
        SCOPED_TRACE(std::string(mode == 0 ? "clamp" : "loop") + ", step " + std::to_string(step) + ", " +
                     timing.what);
        const uint32_t from = uint32_t(step > 0 ? 199 - 4 * step : -4 * step);
        // The movie opened again: the decodes of the case before taught the workers to aim
        // ahead, and this case counts on a clock that no decode has seen move.
        c.try_load_files({media_.file("silent.mov")}, -1);
        play_filled(c, from, step, mode);
        std::vector<uint32_t> due_frames;
        for (uint64_t tick : timing.ticks) {
          if (c.get_coeff_play() == 0) break;
          ASSERT_TRUE(wait_for([&] { return !c.frame_compressed_buffer()->is_queue_empty(); }));
          tick_at(c, tick);
          due_frames.push_back(c.get_frame_from(from, int64_t(tick) * step));
          EXPECT_EQ(c.get_coeff_play() == 0, mode == 0 && tick >= 4) << "after tick " << tick;
        }
        EXPECT_EQ(ticks_, due_frames);
        c.pause_video();
      }
    }
  }
}

// Late past everything decoded: the newest ready frame stands in, and the worker goes on
// from the first frame still ahead of the clock, so the next tick is in step again.
TEST_F(ClockByHand, WorkerCatchesUpWithALateClock) {
  MainController& c = open(300, false);
  play_filled(c, 10, 2, 0);  // the ring holds ticks 1 to 25: frames 12 to 60
  // The play's first frame is shown whatever the tick; the ring filled again holds ticks 2
  // to 26: frames 14 to 62, no worker busy.
  tick_at(c, 1);
  ASSERT_TRUE(wait_for([&] { return c.frame_compressed_buffer()->is_queue_full(); }));
  tick_at(c, 40);
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{12, 62}));
  ASSERT_TRUE(wait_for([&] { return !c.frame_compressed_buffer()->is_queue_empty(); }));
  tick_at(c, 41);
  EXPECT_EQ(c.current_frame, 10u + 41 * 2);
  EXPECT_EQ(c.get_coeff_play(), 2) << "play stopped: no frame was ready";
  c.pause_video();
}

// A frame decoded ahead of its tick (the workers aim at the frame due when a slow decode is
// done) is not shown before it: the tick before holds the picture.
TEST_F(ClockByHand, AFrameAheadOfItsTickWaitsForIt) {
  MainController& c = open(300, false);
  play_filled(c, 100, 1, 0);  // ticks 1 to 25
  c.invalidate_timer_refresh();
  tick_at(c, 0);
  EXPECT_TRUE(ticks_.empty());
  EXPECT_EQ(c.current_frame, 100u);
  tick_at(c, 1);
  EXPECT_EQ(ticks_, (std::vector<uint32_t>{101}));
  EXPECT_EQ(c.get_coeff_play(), 1);
  c.pause_video();
}

// At the ends of the range: in clamp mode a late tick shows the end frame (never past it)
// and pauses there; in loop mode the frames released wrap and play goes on.
TEST_F(ClockByHand, LateTicksStopAtTheEndFrameOrWrap) {
  MainController& c = open(200, false);
  struct Case {
    uint32_t mode;
    int32_t in, out;
    uint32_t from;
    int32_t step;
    uint64_t tick;
    uint32_t shown;
    bool plays_on;
  };
  const Case cases[] = {
      {0, -1, -1, 190, 4, 4, 199, false}, {0, -1, -1, 190, 1, 12, 199, false}, {0, -1, -1, 9, -1, 10, 0, false},
      {0, 20, 60, 50, 4, 5, 60, false},   {0, 20, 60, 30, -2, 8, 20, false},   {1, -1, -1, 190, 4, 4, 6, true},
      {1, -1, -1, 5, -1, 10, 195, true},  {1, 20, 60, 50, 4, 5, 29, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("mode " + std::to_string(k.mode) + " from " + std::to_string(k.from) + " step " +
                 std::to_string(k.step) + " tick " + std::to_string(k.tick));
    c.reset_in_point();
    c.reset_out_point();
    if (k.in >= 0) c.set_new_in_point(uint32_t(k.in));
    if (k.out >= 0) c.set_new_out_point(uint32_t(k.out));
    play_filled(c, k.from, k.step, k.mode);
    tick_at(c, 1);  // the play's first frame, shown whatever the tick
    ASSERT_TRUE(wait_for([&] { return c.frame_compressed_buffer()->is_queue_full(); }));
    tick_at(c, k.tick);
    EXPECT_EQ(ticks_, (std::vector<uint32_t>{c.get_frame_from(k.from, k.step), k.shown}));
    EXPECT_EQ(c.get_coeff_play() != 0, k.plays_on);
    c.pause_video();
  }
}

TEST_F(ControllerTest, FrameStepPlaysOneFrameOfSoundThenStops) {
  MainController& c = open(120, true);
  int seek_ends = 0;
  auto reg = ui::NotificationCenter::default_center().add_observer(
      this, kAudioBufferSeekEnd, [&](const ui::Notification&) { ++seek_ends; });
  c.refresh_pause_frame(50);

  c.settings()->setPlayback_play_audio_seek_frame_by_frame(false);
  c.seek_to_next_f();
  EXPECT_EQ(c.current_frame, 51u);
  EXPECT_TRUE(sound_starts_.empty());

  c.settings()->setPlayback_play_audio_seek_frame_by_frame(true);
  c.seek_to_next_f();
  EXPECT_EQ(c.current_frame, 52u);
  ASSERT_EQ(sound_starts_.size(), 1u);
  EXPECT_NEAR(sound_starts_[0].time, 52 * 0.04, 1e-9);
  EXPECT_FLOAT_EQ(sound_starts_[0].preview, 0.04f);
  // The preview plays out once, without the mixing buffer's worker.
  EXPECT_FALSE(c.audio_src_buffer()->is_bg_process_running());
  ASSERT_TRUE(run_until([&] { return seek_ends == 1 && !sound_runs(c); }, 5));

  // A step that moves nothing (at the end) plays nothing.
  c.seek_to_end();
  sound_starts_.clear();
  c.seek_to_next_f();
  EXPECT_EQ(c.current_frame, 119u);
  EXPECT_TRUE(sound_starts_.empty());
  c.seek_to_prev_sec();
  EXPECT_EQ(c.current_frame, 94u);
  EXPECT_EQ(sound_starts_.size(), 1u);
}

TEST_F(ControllerTest, SeeksPauseAndGoToTheMovieEnds) {
  MainController& c = open(60, false);
  c.set_new_in_point(10);
  c.set_new_out_point(20);
  c.refresh_pause_frame(15);
  c.set_coeff_play(1);
  c.seek_to_end();
  EXPECT_EQ(c.get_coeff_play(), 0);
  EXPECT_EQ(c.current_frame, 59u);
  c.seek_to_start();
  EXPECT_EQ(c.current_frame, 0u);
  c.viewControlsClicGoToOut();
  EXPECT_EQ(c.current_frame, 20u);
  c.viewControlsClicGoToIn();
  EXPECT_EQ(c.current_frame, 10u);
  c.reset_out_point();
  c.viewControlsClicGoToOut();
  EXPECT_EQ(c.current_frame, 59u);
  c.viewControlsSetNewTimeFrameOffset(-10);
  EXPECT_EQ(c.current_frame, 49u);
  c.viewControlsSetNewTimeFrame(3);
  EXPECT_EQ(c.current_frame, 3u);
}


// A 4-second movie whose sound tells its own position: sample i holds i % 16384 on the left
// and i / 16384 + 1 on the right (16-bit big-endian), so silence reads as no position.
std::string write_counting_sound_movie(const std::string& path) {
  pelmo::testing::MovSpec spec;
  pelmo::testing::MovVideoTrack v;
  v.width = v.height = 16;
  for (uint32_t i = 0; i < 100; ++i)
    v.frames.push_back(pelmo::testing::hap_write_frame(
        {pelmo::testing::hap_write_texture(pelmo::testing::hap_test_blocks(16, 16, 8, i), {})}));
  spec.video.push_back(v);
  pelmo::testing::MovSoundTrack s;
  for (uint32_t i = 0; i < 4 * 48000; ++i)
    for (const uint32_t x : {i % 16384, i / 16384 + 1}) {
      s.data.push_back(static_cast<uint8_t>(x >> 8));
      s.data.push_back(static_cast<uint8_t>(x));
    }
  spec.sound.push_back(s);
  pelmo::testing::mov_write(path, spec);
  return path;
}

// The position held by each sample the sound buffer has ready to be heard.
std::vector<int64_t> buffered_positions(MainController& c) {
  AudioPlanarRingBuffer* ring = c.audio_src_buffer()->dst_buffer_ring_buffer();
  void* planes[2];
  uint32_t n = 0;
  audio_planar_ring_buffer_read_ptrs(ring, &n, planes);
  std::vector<int64_t> out(n);
  for (uint32_t k = 0; k < n; ++k) {
    const auto value = [&](int p) { return std::lround(static_cast<const float*>(planes[p])[k] * 32768.0); };
    out[k] = value(0) + (value(1) - 1) * 16384;
  }
  return out;
}

// Switching from clamp to loop while playing before the out point: the sound restarted by
// the change loops at once, wrapping from the out point's end to the in point, as the
// picture does.
TEST_F(ControllerTest, PlayModeChangeWhilePlayingLoopsTheSoundAtOnce) {
  start();
  MainController& c = controller();
  c.try_load_files({write_counting_sound_movie(media_.file("counting.mov"))}, -1);
  ASSERT_TRUE(c.file_play_obj());
  ASSERT_TRUE(c.audio_src_buffer() && c.audio_src_buffer()->have_audio_buffering());
  struct Case {
    int32_t in;  // frame, -1 unset
    int64_t first, end;  // the range in samples: [first, end)
  };
  for (const Case k : {Case{-1, 0, 96000}, Case{10, 19200, 96000}}) {
    SCOPED_TRACE("in point " + std::to_string(k.in));
    c.set_play_mode(0);
    c.refresh_pause_frame(25);  // 1 s
    if (k.in >= 0)
      c.set_new_in_point(static_cast<uint32_t>(k.in));
    else
      c.reset_in_point();
    c.set_new_out_point(49);  // its last sample ends at 2 s
    c.set_coeff_play(1);
    c.set_play_mode(1);
    ASSERT_FALSE(sound_starts_.empty());
    // From the frame, or after what the device took of the run the change paused.
    EXPECT_GE(sound_starts_.back().time, 1.0 - 1e-9);
    EXPECT_LT(sound_starts_.back().time, 1.1);
    // The start reads one second; the sound worker reads on at once.
    ASSERT_TRUE(run_until([&] { return buffered_positions(c).size() >= 144000u; }, 5));
    c.pause_video();  // nothing reads or writes the buffer any more
    // What the output took already is gone: the rest follows from wherever it starts.
    const std::vector<int64_t> at = buffered_positions(c);
    ASSERT_GT(at.size(), 96000u);
    EXPECT_GE(at[0], k.first);
    EXPECT_LT(at[0], k.end);
    size_t wraps = 0, faults = 0, first_fault = 0;
    for (size_t i = 1; i < at.size(); ++i) {
      const int64_t next = at[i - 1] + 1 == k.end ? k.first : at[i - 1] + 1;
      if (at[i - 1] + 1 == k.end) ++wraps;
      if (at[i] != next && faults++ == 0) first_fault = i;
    }
    EXPECT_EQ(faults, 0u) << "sample " << first_fault << " holds position " << at[first_fault] << " after "
                          << at[first_fault - 1];
    EXPECT_GE(wraps, 1u);
  }
}

}  // namespace
}  // namespace pelmo::app::testing
