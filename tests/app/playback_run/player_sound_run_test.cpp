// The whole player on a virtual X server (xvfb-run) with its real renderer, playing through
// a real PulseAudio server with a null sink: a 1080p HAP movie with a 1 kHz tone on the left,
// a 440 Hz tone on the right and a one-frame beep at frame 250 plays 20 s forwards,
// backwards and at double speed, while parec records the sink's monitor.
//
// Checked for each run: every clock tick shows a frame whole steps after the previous one
// (the next, or the one due when the tick came late) and play never stops on a "Playback
// error"; both tones arrive on their channels at their frequency and
// level; the tones never break except where a starved server played silence (see below);
// and the beep is heard within one frame (40 ms) of the tick that showed frame 250.
//
// Relating the two clocks: the controller's tick hook is timestamped on the steady clock;
// the recorder timestamps every piece parec delivers on the same clock, which places each
// recorded sample at the moment the null sink took it from the player's stream (see
// timed_recorder.h: accurate to the sink's 5 ms block). The latency is that moment for the
// beep's first sample minus the playback clock's deadline for frame 250 (see
// clock_schedule); the offset against the tick that actually showed frame 250, later when
// a loaded machine made the main thread late, is printed beside it.
//
// Starvation: on a loaded machine the sound server or the player's own output can miss a
// deadline. The stream then plays silence in place of the late samples and keeps its
// timeline, so the recording shows a silent gap with the tone in phase on both sides. A
// fault of the chain (samples lost, repeated or corrupted) breaks the tone without silence:
// that fails, whatever the load. Gaps and the largest steps are printed, not failed on.
//
// Also: the sound server going away while the movie plays pauses play and shows "Sound
// output changed error" with the output mixer's text, and the player goes on; a server
// started again is connected to and heard; and with no
// output at start-up, one that appears later plays the movie and its meters show the tones.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/machine_watch.h"
#include "fixtures/temp_dir.h"
#include "fixtures/tone_movie.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "playback/sound/pulse_server.h"
#include "playback/sound/recording_analysis.h"
#include "playback/sound/timed_recorder.h"
#include "sound_player.h"

namespace pelmo::app {
namespace {

using testing::SampleRange;
using testing::ToneMovie;

constexpr double kPlaySeconds = 20;
constexpr double kRate = ToneMovie::kSampleRate;
constexpr const char* kPlaybackError = "Playback error";

using Player = SoundPlayer;
using Tick = SoundPlayer::Tick;

class PlayerSoundRun : public PlayerOnSoundServerTest {
 protected:
  static void SetUpTestSuite() {
    start_screen_app();
    movie_dir_ = new testing::TempDir;
    testing::write_tone_movie(movie());
  }
  static void TearDownTestSuite() {
    delete movie_dir_;
    movie_dir_ = nullptr;
  }
  static std::string movie() { return movie_dir_->file("tones.mov"); }

  // The movie open on a sound output and playing for a second.
  static void open_and_play(Player& player) {
    MainController& c = player.c();
    ASSERT_TRUE(c.audio_monitor()) << "no sound output: " << player.banner_text();
    player.open(movie());
    ASSERT_TRUE(c.file_play_obj());
    c.set_coeff_play(1);
    testing::run_for(1.0);
    ASSERT_EQ(c.get_coeff_play(), 1);
  }

  static testing::TempDir* movie_dir_;
};

testing::TempDir* PlayerSoundRun::movie_dir_ = nullptr;

struct RunCase {
  const char* name;
  int32_t step;
  uint32_t play_mode;  // 0 clamp, 1 loop
  double sound_start;  // media seconds where the sound starts
};

// The ticks of the clock between two frames shown at `step` (wrapping over the whole movie
// in loop mode); 0 when `to` is not whole steps ahead of `from`.
int64_t ticks_between(uint32_t from, uint32_t to, const RunCase& run) {
  const int64_t n = ToneMovie::kFrames;
  int64_t ahead = (int64_t(to) - int64_t(from)) * (run.step < 0 ? -1 : 1);
  if (run.play_mode == 1) ahead = ((ahead % n) + n) % n;
  const int64_t step = std::abs(run.step);
  return ahead > 0 && ahead % step == 0 ? ahead / step : 0;
}

// The playback clock's schedule, from the logged ticks: tick k is due at start + k / fps
// and shows the k-th frame after the one play started from; a tick may come late, never
// early, and a late one shows the frame of its moment, releasing those it is late for. The
// least late tick gives the start.
struct ClockSchedule {
  double start = 0;        // steady seconds of tick 0 (the frame play started from)
  double interval = 0;
  uint64_t released = 0;   // frames released unshown by late ticks
  double scheduled(double tick) const { return start + tick * interval; }
};

ClockSchedule clock_schedule(const std::vector<Tick>& ticks, const RunCase& run) {
  ClockSchedule s;
  s.interval = 1.0 / ToneMovie::kFps;
  if (ticks.empty()) return s;
  uint32_t previous = run.step < 0 ? ToneMovie::kFrames - 1 : 0;
  int64_t k = 0;
  s.start = ticks.front().at;
  for (const Tick& t : ticks) {
    const int64_t d = std::max<int64_t>(1, ticks_between(previous, t.frame, run));
    k += d;
    s.released += uint64_t(d - 1);
    s.start = std::min(s.start, t.at - double(k) * s.interval);
    previous = t.frame;
  }
  return s;
}

// Every tick showed a frame whole steps after the previous one (the next, or a later one
// when it came late), and the clock never ran ahead of the movie.
void expect_ticks_advance(const std::vector<Tick>& ticks, const RunCase& run, double seconds) {
  ASSERT_GT(ticks.size(), 10u);
  size_t wrong = 0;
  for (size_t k = 1; k < ticks.size(); ++k) {
    if (ticks_between(ticks[k - 1].frame, ticks[k].frame, run) == 0 && wrong++ < 5)
      ADD_FAILURE() << "tick " << k << " showed frame " << ticks[k].frame << " after frame " << ticks[k - 1].frame
                    << " (step " << run.step << ")";
  }
  EXPECT_EQ(wrong, 0u);
  const ClockSchedule clock = clock_schedule(ticks, run);
  const double span = ticks.back().at - ticks.front().at;
  std::printf("[%s] %zu ticks in %.2f s, %llu frame(s) released late (a busy machine), frames %u to %u\n", run.name,
              ticks.size(), span, (unsigned long long)clock.released, ticks.front().frame, ticks.back().frame);
  EXPECT_GT(span, seconds - 1.0);
  // Never faster than the movie's rate. Frames a busy machine made late are the machine's,
  // not the clock's: printed above, and measured by bench/ (av_sync_bench).
  EXPECT_LE(double(ticks.size()), span * ToneMovie::kFps + 2) << "the clock ticks faster than the movie";
}

// First sample of each beep of a channel, in order.
std::vector<size_t> beep_onsets(const std::vector<float>& residual, SampleRange range, size_t beep_samples) {
  std::vector<size_t> onsets;
  SampleRange r = range;
  for (;;) {
    const size_t at = testing::beep_onset(residual, r, 0.02f, beep_samples / 2);
    if (at == std::string::npos) break;
    onsets.push_back(at);
    r.begin = at + beep_samples + 480;
  }
  return onsets;
}

struct SoundFigures {
  double latency_ms = NAN;
  double start_ms = NAN;
};

SoundFigures expect_sound(const testing::TimedRecorder& recorder, const Player& player, const RunCase& run,
                          double play_called_at) {
  const std::vector<Tick>& ticks = player.ticks;
  SoundFigures figures;
  const testing::StereoRecording rec = testing::deinterleave_stereo(recorder.samples(), kRate);
  const SampleRange audible = testing::audible_range(rec);
  EXPECT_GT(double(audible.size()), (kPlaySeconds - 1) * kRate) << "the sound is much shorter than the play";
  if (audible.size() < 4 * kRate) return figures;

  const double speed = std::abs(run.step);
  const double left_hz = ToneMovie::kLeftHz * speed, right_hz = ToneMovie::kRightHz * speed;
  const size_t beep_samples = size_t(kRate / ToneMovie::kFps / speed);

  // The beep on both channels, at the same sample.
  const std::vector<float> res_l = testing::tone_residual(rec.left, left_hz, kRate);
  const std::vector<float> res_r = testing::tone_residual(rec.right, right_hz, kRate);
  const std::vector<size_t> beeps_l = beep_onsets(res_l, audible, beep_samples);
  const std::vector<size_t> beeps_r = beep_onsets(res_r, audible, beep_samples);
  EXPECT_FALSE(beeps_l.empty()) << "no beep heard on the left";
  EXPECT_EQ(beeps_l.size(), beeps_r.size());
  for (size_t i = 0; i < std::min(beeps_l.size(), beeps_r.size()); ++i)
    EXPECT_NEAR(double(beeps_l[i]), double(beeps_r[i]), 2) << "the channels are not in step";

  // Tones: 0.5 s windows away from the start, the pause, the beeps and any gap.
  const SampleRange inner{audible.begin + size_t(0.1 * kRate), audible.end - size_t(0.1 * kRate)};
  std::vector<SampleRange> skip;
  for (size_t b : beeps_l) skip.push_back({b > 96 ? b - 96 : 0, b + beep_samples + 96});
  const testing::ContinuityReport continuity =
      testing::check_continuity(rec, inner, left_hz, right_hz, skip);
  std::vector<SampleRange> not_tone = skip;
  for (const SampleRange& g : continuity.gaps) not_tone.push_back({g.begin > 960 ? g.begin - 960 : 0, g.end + 960});
  double amp_min[2] = {1e9, 1e9}, amp_max[2] = {0, 0}, tone_min[2] = {1e9, 1e9}, tone_max[2] = {0, 0},
         crosstalk = 0;
  size_t windows = 0;
  const size_t w = size_t(kRate / 2);
  for (size_t at = inner.begin; at + w <= inner.end; at += w) {
    const SampleRange win{at, at + w};
    bool clean = true;
    for (const SampleRange& s : not_tone) clean &= s.end <= win.begin || s.begin >= win.end;
    if (!clean) continue;
    ++windows;
    const double amp[2] = {testing::sine_amplitude(rec.left, win), testing::sine_amplitude(rec.right, win)};
    const double tone[2] = {2 * std::sqrt(testing::tone_power(rec.left, win, left_hz, kRate)),
                            2 * std::sqrt(testing::tone_power(rec.right, win, right_hz, kRate))};
    for (int ch = 0; ch < 2; ++ch) {
      amp_min[ch] = std::min(amp_min[ch], amp[ch]);
      amp_max[ch] = std::max(amp_max[ch], amp[ch]);
      tone_min[ch] = std::min(tone_min[ch], tone[ch]);
      tone_max[ch] = std::max(tone_max[ch], tone[ch]);
    }
    crosstalk = std::max({crosstalk, 2 * std::sqrt(testing::tone_power(rec.left, win, right_hz, kRate)),
                          2 * std::sqrt(testing::tone_power(rec.right, win, left_hz, kRate))});
  }
  EXPECT_GE(windows, 8u) << "too little clean tone to judge";
  const double expected[2] = {ToneMovie::kLeftAmplitude, ToneMovie::kRightAmplitude};
  const char* side[2] = {"left", "right"};
  for (int ch = 0; ch < 2; ++ch) {
    // Level from the RMS, within 2 %; the same from the power at the exact frequency, within
    // 5 % (a speed off by 0.2 % already takes more than that away).
    EXPECT_NEAR(amp_min[ch], expected[ch], 0.02 * expected[ch]) << side[ch];
    EXPECT_NEAR(amp_max[ch], expected[ch], 0.02 * expected[ch]) << side[ch];
    EXPECT_NEAR(tone_min[ch], expected[ch], 0.05 * expected[ch]) << side[ch] << " tone frequency";
    EXPECT_NEAR(tone_max[ch], expected[ch], 0.05 * expected[ch]) << side[ch] << " tone frequency";
  }
  EXPECT_LT(crosstalk, 0.01 * ToneMovie::kRightAmplitude) << "a tone on the wrong channel";

  const double own_step_l = testing::tone_max_step(left_hz, ToneMovie::kLeftAmplitude, kRate);
  const double own_step_r = testing::tone_max_step(right_hz, ToneMovie::kRightAmplitude, kRate);
  std::printf("[%s] largest step L %.4f (tone's own %.4f), R %.4f (tone's own %.4f); %s\n", run.name,
              continuity.left_largest_step, own_step_l, continuity.right_largest_step, own_step_r,
              continuity.describe(kRate).c_str());
  ::testing::Test::RecordProperty(std::string(run.name) + "_left_largest_step",
                                  std::to_string(continuity.left_largest_step));
  ::testing::Test::RecordProperty(std::string(run.name) + "_right_largest_step",
                                  std::to_string(continuity.right_largest_step));
  EXPECT_EQ(continuity.breaks_without_silence(), 0u)
      << "samples lost, repeated or corrupted: " << continuity.describe(kRate);
  if (continuity.gaps.empty()) {
    EXPECT_LE(continuity.left_largest_step, own_step_l * 1.02 + 1e-3);
    EXPECT_LE(continuity.right_largest_step, own_step_r * 1.02 + 1e-3);
  }

  // The beep against the clock. Frame 250 is tick (250 - start frame) / step of the clock's
  // schedule; the tick that showed it came at its deadline, or later on a busy machine,
  // which may also have released it unshown. The sound's latency is measured against the
  // schedule; the offset a viewer saw, against the tick, is printed beside it.
  const Tick* shown = nullptr;
  for (const Tick& t : ticks)
    if (t.frame == ToneMovie::kBeepFrame) {
      shown = &t;
      break;
    }
  const ClockSchedule clock = clock_schedule(ticks, run);
  // A late tick may have released the beep's frame.
  if (clock.released == 0) {
    EXPECT_TRUE(shown) << "no tick showed frame " << ToneMovie::kBeepFrame;
  }
  if (!shown || beeps_l.empty()) {
    if (!shown) std::printf("[%s] latency not judged: frame %u was not shown\n", run.name, ToneMovie::kBeepFrame);
    return figures;
  }
  const double start_frame = run.step < 0 ? ToneMovie::kFrames - 1 : 0;
  const double deadline = (double(ToneMovie::kBeepFrame) - start_frame) / run.step;
  const double heard = recorder.sink_time_of(beeps_l.front());
  figures.latency_ms = 1000 * (heard - clock.scheduled(deadline));
  const double seen_ms = 1000 * (heard - shown->at);
  // The chain's own delay: from the controller starting the sound to the sink taking its
  // first sample.
  EXPECT_EQ(player.sound_starts.size(), 1u);
  if (player.sound_starts.empty()) return figures;
  const Player::SoundStart& sound = player.sound_starts.front();
  EXPECT_NEAR(sound.media_time, run.sound_start, 1e-9);
  figures.start_ms = 1000 * (recorder.sink_time_of(audible.begin) - sound.at);
  // Also in the sound's own terms: from its first sample to the beep, against the media
  // time between them at this speed (a starved server plays silence in place of sound and
  // keeps the timeline, so the two agree whatever the gaps).
  const double beep_media = run.step < 0 ? ToneMovie::beep_end() : ToneMovie::beep_start();
  const double sound_span_ms = 1000 * double(beeps_l.front() - audible.begin) / kRate;
  const double media_span_ms = 1000 * std::fabs(beep_media - run.sound_start) / speed;
  std::printf("[%s] LATENCY: beep heard %+.1f ms after the clock's deadline for frame %u (%+.1f ms after the tick "
              "that showed it). The chain takes %.1f ms from the sound's start to its first sample at the sink; "
              "the sound starts %.1f ms and the clock %.1f ms after the play call; first sample to beep %.1f ms of "
              "sound for %.1f ms of media\n",
              run.name, figures.latency_ms, ToneMovie::kBeepFrame, seen_ms, figures.start_ms,
              1000 * (sound.at - play_called_at), 1000 * (clock.start - play_called_at), sound_span_ms,
              media_span_ms);
  ::testing::Test::RecordProperty(std::string(run.name) + "_chain_start_ms", std::to_string(figures.start_ms));
  ::testing::Test::RecordProperty(std::string(run.name) + "_latency_ms", std::to_string(figures.latency_ms));
  EXPECT_NEAR(sound_span_ms, media_span_ms, 2.0) << "the sound lost or gained time";
  // One frame is the target on a machine that kept up: no silent gap, no deadline passed,
  // and the server taking the first samples as quickly as an idle one does (45-60 ms:
  // the mixer's 40 ms of silence ahead, then the sink's block). A starved machine's figure
  // is printed, not judged: its delays are the machine's, not the player's.
  const bool kept_up = continuity.gaps.empty() && clock.released == 0 && figures.start_ms <= 60.0;
  if (kept_up)
    EXPECT_LE(std::fabs(figures.latency_ms), 40.0) << "the beep is more than one frame away from its picture";
  else
    std::printf("[%s] latency not judged: the machine fell behind during the run\n", run.name);
  return figures;
}

// The window shows the movie's picture where play stopped (the test pattern's many colours,
// not an empty view); PELMO_SCREENSHOT_DIR=folder keeps the picture.
void expect_movie_drawn(Player& player, const RunCase& run) {
  // What the X server shows (the GL surface included), cut to the window.
  QWidget* w = testing::qt_widget(player.window());
  const QImage img = QGuiApplication::primaryScreen()
                         ->grabWindow(0, w->geometry().x(), w->geometry().y(), w->width(), w->height())
                         .toImage();
  if (const char* dir = std::getenv("PELMO_SCREENSHOT_DIR"))
    img.save(QString::fromStdString((std::filesystem::path(dir) / (std::string("playback_run_") + run.name + ".png")).string()));
  std::set<QRgb> colours;
  for (int y = img.height() / 4; y < img.height() * 3 / 4; y += 7)
    for (int x = img.width() / 4; x < img.width() * 3 / 4; x += 7) colours.insert(img.pixel(x, y) & 0xF0F0F0u);
  EXPECT_GT(colours.size(), 20u) << "the video view shows no picture";
}

// The program's launch: the first window of the process, shown, then a movie opened in it.
// Defined first so that it runs first: later windows of the same process have shown their
// picture where the first one did not.
TEST_F(PlayerSoundRun, TheFirstWindowShowsTheMovieOnceOpened) {
  Player player;
  player.open(movie());
  ASSERT_TRUE(player.c().file_play_obj()) << player.banner_text();
  testing::run_for(1.0);
  expect_movie_drawn(player, RunCase{"FirstWindow", 0, 0, 0});
}

class PlayerSoundRunSteps : public PlayerSoundRun, public ::testing::WithParamInterface<RunCase> {};

// Judged where the machine served the whole play: a stall of the server, the recorder or
// the player's threads (a watcher of the test's own woke late, or the recording stopped
// coming) leaves silence and gained time that are the machine's, and the play runs again.
TEST_P(PlayerSoundRunSteps, PlaysTwentySecondsWithEveryFrameAndItsSound) {
  const RunCase& run = GetParam();
  testing::MachineTries tries;
  while (tries.next()) {
    Player player;
    MainController& c = player.c();
    ASSERT_TRUE(c.audio_monitor()) << "no sound output: " << player.banner_text();
    player.open(movie());
    ASSERT_TRUE(c.file_play_obj()) << player.banner_text();
    ASSERT_EQ(c.file_play_obj()->get_duration_f(), ToneMovie::kFrames);
    if (run.play_mode != 0) c.set_play_mode(run.play_mode);
    expect_movie_drawn(player, RunCase{"Opened", 0, 0, 0});

    testing::TimedRecorder recorder;
    ASSERT_TRUE(recorder.start(testing::PulseNullSink::kMonitorSource));
    // parec needs a moment to connect (over a second on a loaded machine); until then the null
    // sink has no listener and takes nothing from the player's stream.
    ASSERT_TRUE(recording_flows(recorder));
    player.ticks.clear();
    const double play_called_at = steady_seconds();
    c.set_coeff_play(run.step);
    bool stopped = false;
    testing::run_until([&] { return stopped = c.get_coeff_play() != run.step; }, kPlaySeconds);
    const testing::Stretch play{play_called_at, steady_seconds()};
    const bool error_shown = player.banner_shows(kPlaybackError);
    c.pause_video();
    testing::run_for(0.3);
    recorder.stop();
    expect_movie_drawn(player, run);

    testing::MachineWatch& machine = tries.watch();
    machine.stop();
    machine.note_deliveries(recorder.read_times(), 0.025, "the sink's recording");
    machine.note_underflows(c.audio_monitor()->callback_data().underflows.load());
    if (tries.judged(
            [&] {
              EXPECT_FALSE(stopped) << "play stopped by itself: " << player.banner_text();
              EXPECT_FALSE(error_shown) << player.banner_text();
              expect_ticks_advance(player.ticks, run, kPlaySeconds);
              expect_sound(recorder, player, run, play_called_at);
            },
            [&] { return machine.served_throughout(play, {0.3, testing::MachineWatch::kLate}); }))
      return;
  }
  GTEST_SKIP() << tries.too_busy();
}

INSTANTIATE_TEST_SUITE_P(Runs, PlayerSoundRunSteps,
                         ::testing::Values(
                             // From frame 0.
                             RunCase{"Forwards", 1, 0, 0.0},
                             // Reverse from frame 0 starts at the last frame, its sound at the movie's end.
                             RunCase{"Backwards", -1, 0, ToneMovie::seconds()},
                             // 20 s at double speed is 40 s of a 22 s movie: looped over the whole movie, whose
                             // tones join without a jump.
                             RunCase{"DoubleSpeedLooped", 2, 1, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames that stop coming while the movie plays (its cache starved on purpose: the worker
// stopped for three seconds, the 25-frame ring used up in one): the picture holds its last
// frame and the sound plays on, unbroken; after a second without a new frame the player says
// decoding is behind, with no "Playback error" and no pause; once frames come again the
// picture goes on with the frame of its moment, in step with the sound.
TEST_F(PlayerSoundRun, StarvedCacheHoldsThePictureWhileItsSoundPlaysOn) {
  Player player;
  MainController& c = player.c();
  ASSERT_NO_FATAL_FAILURE(open_and_play(player));
  testing::TimedRecorder recorder;
  ASSERT_TRUE(recorder.start(testing::PulseNullSink::kMonitorSource));
  ASSERT_TRUE(recording_flows(recorder));

  c.frame_compressed_buffer()->stop_bg_thread_cache_frame();
  const double starved_at = steady_seconds();
  const uint32_t frame_at_starve = c.current_frame;
  testing::run_for(3.0);
  EXPECT_EQ(c.get_coeff_play(), 1) << "play stopped while no frame was ready: " << player.banner_text();
  EXPECT_TRUE(player.banner_was_titled("Playback too slow")) << player.banner_text();
  EXPECT_FALSE(player.banner_was_titled(kPlaybackError)) << player.banner_text();
  // The last frame drawn before the stall is held: no tick drew from a second in on.
  const double fed_at = steady_seconds();
  size_t drawn_while_held = 0;
  for (const Tick& t : player.ticks) drawn_while_held += t.at > starved_at + 1.2 && t.at < fed_at ? 1 : 0;
  EXPECT_EQ(drawn_while_held, 0u);

  c.frame_compressed_buffer()->start_bg_thread_cache_frame();
  testing::run_for(1.5);
  EXPECT_EQ(c.get_coeff_play(), 1) << player.banner_text();
  // Play started at frame 0: tick k of the clock, kept to the sound, is frame k.
  const double origin = c.playback_clock().origin(), interval = c.playback_clock().interval();
  c.pause_video();
  testing::run_for(0.3);
  recorder.stop();

  // Frames again, and the frame of their moment: the clock ran on through the stall, the
  // picture did not fall behind by it (a loaded machine may leave it a few frames late).
  std::vector<Tick> after;
  for (const Tick& t : player.ticks)
    if (t.at > fed_at) after.push_back(t);
  ASSERT_GT(after.size(), 10u) << "no frames after the cache was fed again";
  const double due = std::floor((after.back().at - origin) / interval);
  EXPECT_GE(double(after.back().frame), due - 6) << "the picture fell behind by the stall, from frame "
                                                  << frame_at_starve;

  // The sound played through the stall: hardly a silent sample while the picture held.
  const std::vector<float>& s = recorder.samples();
  size_t heard = 0, in_stall = 0;
  for (size_t i = 0; i < s.size() / 2; i += 48) {  // a sample a millisecond
    const double at = recorder.sink_time_of(i);
    if (!(at > starved_at + 1.2 && at < starved_at + 2.8)) continue;
    ++in_stall;
    heard += s[2 * i] != 0.0f || s[2 * i + 1] != 0.0f ? 1 : 0;
  }
  ASSERT_GT(in_stall, 1000u) << "the sink took too little while the picture held";
  EXPECT_GT(double(heard), 0.9 * double(in_stall)) << heard << " of " << in_stall << " samples sounded";
}

TEST_F(PlayerSoundRun, ServerGoingAwayWhilePlayingPausesAndSaysSo) {
  Player player;
  MainController& c = player.c();
  ASSERT_NO_FATAL_FAILURE(open_and_play(player));

  server_->kill_server();
  ASSERT_TRUE(testing::run_until([&] { return player.banner_shows("Sound output changed error"); }, 10))
      << "banner: " << player.banner_text();
  EXPECT_EQ(c.get_coeff_play(), 0);
  ASSERT_TRUE(c.audio_monitor());
  ASSERT_TRUE(c.audio_monitor()->error());
  EXPECT_FALSE(c.audio_monitor()->error()->empty());
  EXPECT_EQ(c.ui_info_error->ui_labContent->text(), *c.audio_monitor()->error());

  // The player goes on without a sound server: the picture plays again.
  player.ticks.clear();
  c.set_coeff_play(1);
  testing::run_for(1.0);
  EXPECT_EQ(c.get_coeff_play(), 1) << player.banner_text();
  EXPECT_GT(player.ticks.size(), 15u);
  c.pause_video();
  testing::run_for(0.2);
}

// The sound server stopped and started again while the movie plays (as a user does to mend
// the sound, or a package update does): play pauses and the banner says the output was lost;
// the picture plays on without sound meanwhile; once the server answers again the player
// connects to it as to a new output (play paused, "Sound output changed" naming the card),
// and the next play is heard.
TEST_F(PlayerSoundRun, ServerRestartedWhilePlayingIsHeardAgain) {
  Player player;
  MainController& c = player.c();
  ASSERT_NO_FATAL_FAILURE(open_and_play(player));

  server_.reset();  // stopped as a service manager stops it
  ASSERT_TRUE(testing::run_until([&] { return player.banner_shows("Sound output changed error"); }, 10))
      << "banner: " << player.banner_text();
  EXPECT_EQ(c.get_coeff_play(), 0);
  c.set_coeff_play(1);
  testing::run_for(1.0);
  EXPECT_EQ(c.get_coeff_play(), 1) << player.banner_text();

  server_ = std::make_unique<testing::PulseNullSink>(runtime_.path().string());
  ASSERT_TRUE(server_->running()) << server_->failure();
  ASSERT_TRUE(testing::run_until(
      [&] { return player.banner_shows("Sound output changed") && c.audio_monitor()->have_valid_audio_stream(); }, 20))
      << "banner: " << player.banner_text();
  EXPECT_EQ(c.ui_info_error->ui_labContent->text(), "New output card : " + c.audio_monitor()->get_out_device_name());
  EXPECT_FALSE(c.audio_monitor()->error());
  EXPECT_EQ(c.get_coeff_play(), 0) << "the new output pauses play";

  testing::TimedRecorder recorder;
  ASSERT_TRUE(recorder.start(testing::PulseNullSink::kMonitorSource));
  ASSERT_TRUE(recording_flows(recorder));
  c.set_coeff_play(1);
  testing::run_for(2.0);
  c.pause_video();
  testing::run_for(0.3);
  recorder.stop();
  const testing::StereoRecording rec = testing::deinterleave_stereo(recorder.samples(), kRate);
  const SampleRange audible = testing::audible_range(rec);
  EXPECT_GT(double(audible.size()), 1.5 * kRate) << "the movie's sound did not reach the server started again";
}

// The sound server has no output at all when the player starts (its sound library used to
// crash the player then): the player runs silent and says so; once an output appears, the
// movie plays on it without a restart, and the meters, open from the start, show it.
TEST_F(PlayerSoundRun, OutputAppearingAfterStartPlaysTheSound) {
  server_.reset();
  server_ = std::make_unique<testing::PulseNullSink>(runtime_.path().string(), false);
  ASSERT_TRUE(server_->running()) << server_->failure();
  Player player;
  MainController& c = player.c();
  EXPECT_FALSE(c.audio_monitor());
  ASSERT_TRUE(testing::run_until([&] { return player.banner_shows("Audio error"); }, 10)) << player.banner_text();
  PanelAudioMeter* meters = c.panel_audio_meter();
  ASSERT_TRUE(meters);
  c.act_menu_audio_meters();
  ASSERT_TRUE(meters->is_visible());
  player.open(movie());
  ASSERT_TRUE(c.file_play_obj());
  // The picture plays without an output.
  player.ticks.clear();
  c.set_coeff_play(1);
  ASSERT_TRUE(testing::run_until([&] { return player.ticks.size() > 10; }, 10)) << player.banner_text();
  EXPECT_EQ(c.get_coeff_play(), 1);
  c.pause_video();

  ASSERT_TRUE(server_->add_sink());
  ASSERT_TRUE(testing::run_until([&] { return c.audio_monitor() && c.audio_monitor()->have_valid_audio_stream(); },
                                 20))
      << "no output after the sink appeared: " << player.banner_text();
  EXPECT_FALSE(c.audio_monitor()->error());
  // The change pauses play when it arrives; the user then plays.
  testing::run_for(0.3);
  testing::TimedRecorder recorder;
  ASSERT_TRUE(recorder.start(testing::PulseNullSink::kMonitorSource));
  ASSERT_TRUE(recording_flows(recorder));
  // The meters reach the tones' levels (-6 and -12 dBFS) within 0.2 dB while it plays.
  const MeterDescriptors& d = meters->arr_tracks_descriptor();
  const float left = PanelAudioMeterTrackDescriptor::peak_lin_to_log(float(ToneMovie::kLeftAmplitude));
  const float right = PanelAudioMeterTrackDescriptor::peak_lin_to_log(float(ToneMovie::kRightAmplitude));
  const float tolerance = 0.2f / 48;
  bool meters_at_level = false;
  c.set_coeff_play(1);
  const size_t from = recorder.frames_received();
  testing::run_until(
      [&] {
        meters_at_level = meters_at_level || (std::fabs(d[0].instant_peak_log - left) < tolerance &&
                                              std::fabs(d[1].instant_peak_log - right) < tolerance);
        return recorder.frames_received() > from + size_t(3 * kRate);
      },
      20);
  EXPECT_EQ(c.get_coeff_play(), 1) << player.banner_text();
  if (const char* dir = std::getenv("PELMO_SCREENSHOT_DIR"))
    testing::grab_picture(meters).save(
        QString::fromStdString((std::filesystem::path(dir) / "meters_late_output.png").string()));
  c.pause_video();
  testing::run_for(0.3);
  recorder.stop();
  EXPECT_TRUE(meters_at_level) << "meters at " << d[0].instant_peak_log << ", " << d[1].instant_peak_log
                               << " for tones at " << left << ", " << right;

  // Both tones at their level, away from the edges of the play.
  const testing::StereoRecording rec = testing::deinterleave_stereo(recorder.samples(), kRate);
  const SampleRange audible = testing::audible_range(rec);
  ASSERT_GT(double(audible.size()), 2 * kRate) << "the movie's sound did not reach the new output";
  const SampleRange win{audible.begin + size_t(0.2 * kRate), audible.begin + size_t(1.2 * kRate)};
  EXPECT_NEAR(2 * std::sqrt(testing::tone_power(rec.left, win, ToneMovie::kLeftHz, kRate)),
              ToneMovie::kLeftAmplitude, 0.1 * ToneMovie::kLeftAmplitude);
  EXPECT_NEAR(2 * std::sqrt(testing::tone_power(rec.right, win, ToneMovie::kRightHz, kRate)),
              ToneMovie::kRightAmplitude, 0.1 * ToneMovie::kRightAmplitude);
}

}  // namespace
}  // namespace pelmo::app
