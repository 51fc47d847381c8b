// The loudness analysis task on ffmpeg-written movies with a PCM track and on WAV files of
// our own writer: its figures against the reader and analyser run directly, layouts, silent
// channels, the in/out range, cancel and set-up failures.
#include "tasks/loudness/player_audio_analyse_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "playback/audio/mov_audio_sources.h"
#include "playback/file/file_to_play.h"
#include "tasks/framework/main_queue_pump.h"
#include "tasks/framework/task_test_support.h"

namespace pelmo::tasks {
namespace {

using pelmo::testing::TempDir;
using testing::pump_until;
using testing::TaskRecorder;

// A 20 s movie, HAP video at 25 fps, with a stereo 48 kHz PCM track whose channels hold a
// 1 kHz sine at `dbfs` (peak), or zeros.
std::string make_movie(const TempDir& dir, const std::string& name, double dbfs, bool silent = false) {
  // Decibels to linear amplitude: -23 gives about 0.0708. With silent set the amplitude is 0
  // whatever dbfs says.
  const double a = silent ? 0.0 : std::pow(10.0, dbfs / 20.0);
  char expr[160];
  std::snprintf(expr, sizeof expr, "aevalsrc=%.9f*sin(2*PI*1000*t)|%.9f*sin(2*PI*1000*t):s=48000:d=20", a, a);
  const std::string path = dir.file(name);
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x32:r=25:d=20", "-f", "lavfi", "-i", expr, "-c:v",
                          "hap", "-c:a", "pcm_s16le", "-shortest", path});
  return path;
}

// A 20 s stereo 16-bit WAV holding a 1 kHz sine at `dbfs` in both channels.
std::string make_wav(const TempDir& dir, double dbfs) {
  // Full scale for 16-bit samples is 32767, so -30 dBFS gives a peak of about 1036.
  const double a = 32767.0 * std::pow(10.0, dbfs / 20.0);
  std::vector<uint8_t> samples;
  // 48000 samples a second for 20 s, with 4 bytes for each: two channels of two bytes.
  samples.reserve(48000 * 20 * 4);
  for (uint32_t i = 0; i < 48000 * 20; ++i) {
    const auto v = static_cast<int16_t>(std::lround(a * std::sin(2 * M_PI * 1000.0 * i / 48000.0)));
    for (int c = 0; c < 2; ++c) {
      // WAV samples are stored low byte first, and the channels alternate within each sample.
      samples.push_back(static_cast<uint8_t>(v & 0xFF));
      samples.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
  }
  const std::string path = dir.file("tone.wav");
  // The default WavFmt has to agree with the bytes laid out above: stereo, 16 bits, 48 kHz.
  pelmo::testing::write_bytes(path, pelmo::testing::wav_build_simple(pelmo::testing::WavFmt{}, samples));
  return path;
}

struct Movie {
  std::shared_ptr<FileToPlay> file;
  // Each Movie gets its own track list, so the mappings and layout set by one test do not reach
  // another.
  std::shared_ptr<AllAudioSrcTracks> tracks = std::make_shared<AllAudioSrcTracks>();
};

Movie open_movie(const std::string& path) {
  Movie m;
  m.file = std::make_shared<FileToPlay>(path);
  // gtest evaluates the streamed message only when the check fails, so the error is dereferenced
  // only when there is one.
  EXPECT_FALSE(m.file->error()) << *m.file->error();
  m.tracks->add_tracks(get_array_mov_audio_tracks(m.file));
  return m;
}

// Runs a task to its end and returns the last state it reported. The recorder stays with this
// object, so a test can still read the reported lines afterwards.
struct TaskRun {
  std::shared_ptr<TaskRecorder> recorder = std::make_shared<TaskRecorder>();
  ProcessTaskState run(PlayerAudioAnalyseTask& task) {
    task.set_delegateTask(recorder);
    task.start_process();
    // Waits for two things, since the worker can be finished while its last state is still queued
    // for the main thread: no worker running, and a last recorded state that is neither Running
    // nor Paused. Pumping the queue is what delivers the states.
    EXPECT_TRUE(pump_until(
        [&] {
          const auto s = recorder->states();
          return !task.is_bg_process_running() && !s.empty() && s.back() != ProcessTaskState_Running &&
                 s.back() != ProcessTaskState_Paused;
        },
        60));
    // After a timeout the list may be empty, and back() must not be called on an empty vector.
    return recorder->states().empty() ? 0 : recorder->states().back();
  }
};

class PlayerAudioAnalyseTaskTest : public ::testing::Test {
 protected:
  // The files are written once and shared by the tests, which only read them. The WAV is made
  // after the ffmpeg check as well, so dir_ alone tells whether everything exists.
  static void SetUpTestSuite() {
    if (!pelmo::testing::tool_available("ffmpeg")) return;
    dir_ = new TempDir;
    tone_movie_ = new std::string(make_movie(*dir_, "tone.mov", -23));
    silent_movie_ = new std::string(make_movie(*dir_, "silent.mov", 0, true));
    wav_ = new std::string(make_wav(*dir_, -30));
  }
  static void TearDownTestSuite() {
    delete tone_movie_;
    delete silent_movie_;
    delete wav_;
    delete dir_;
    dir_ = nullptr;
  }
  // Skipping in SetUp keeps the test body from running, so the tests can use the file paths
  // without checking them.
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "no ffmpeg";
  }
  static TempDir* dir_;
  static std::string *tone_movie_, *silent_movie_, *wav_;
};

TempDir* PlayerAudioAnalyseTaskTest::dir_ = nullptr;
std::string* PlayerAudioAnalyseTaskTest::tone_movie_ = nullptr;
std::string* PlayerAudioAnalyseTaskTest::silent_movie_ = nullptr;
std::string* PlayerAudioAnalyseTaskTest::wav_ = nullptr;

// The same measurement with the reader and the analyser driven directly.
AudioAnalyserLoudnessResults2 engine_results(const PlayerAudioReaderParams& params) {
  PlayerAudioReader reader{};
  AudioPcmFrame frame;
  audio_pcm_frame_init(frame);
  player_audio_reader_init(reader, params, 10);
  // The frame is shaped from the reader, so the reader has to be initialised first. The analyser's
  // channel count is then taken from the frame and follows the layout in the parameters.
  player_audio_reader_init_out_frame(frame, reader);
  AudioAnalyserParams ap{};
  ap.nb_sec = 10;
  ap.channels = frame.channels;
  ap.descriptor = AUDIO_PCM_F32_LE;
  ap.is_planar = 1;
  ap.frequence = 48000;
  AudioAnalyser* analyser = audio_analyser_loudness_create(ap, {1, 1, 1, 1, 1});
  while (player_audio_reader_process(reader, frame) > 0) audio_analyser_process(analyser, frame);
  // The analyser is finished after the last frame and before its results are read.
  audio_analyser_finish(analyser);
  // Copied by value, because the results are reached through the analyser, which is freed on the
  // next line.
  const AudioAnalyserLoudnessResults2 r = *static_cast<AudioAnalyserLoudnessResults2*>(analyser->results);
  audio_analyser_free(analyser);
  audio_pcm_frame_free_data(frame);
  player_audio_reader_free(reader);
  return r;
}

TEST_F(PlayerAudioAnalyseTaskTest, DualStereoOfTheMovieAndAWav) {
  Movie m = open_movie(*tone_movie_);
  auto wav = AudioSrcTrack::init_with_wav_filepath(*wav_);
  ASSERT_FALSE(wav->error()) << *wav->error();
  m.tracks->add_track(wav);
  m.tracks->set_out_layout(AUDIO_LAYOUT_DUAL_STEREO);
  const auto& movie_track = m.tracks->array_tracks()[0];
  // The first argument is a bit mask of output channels, the second the source channel. The
  // movie's two channels go to bits 0 and 1, the first stereo pair, and the WAV's to bits 2 and 3,
  // the second pair.
  movie_track->set_user_audio_mapping(0x1, 0);
  movie_track->set_user_audio_mapping(0x2, 1);
  wav->set_user_audio_mapping(0x4, 0);
  wav->set_user_audio_mapping(0x8, 1);

  PlayerAudioAnalyseTask task(m.file, m.tracks, -1, -1, true, true, true);
  EXPECT_EQ(TaskRun().run(task), ProcessTaskState_Ended);
  EXPECT_EQ(task.nb_samples_total(), 20u * 48000);
  EXPECT_EQ(task.nb_samples_done(), 20u * 48000);
  double loudness[2], peaks[8];
  task.get_results_integrated_loudness(loudness);
  task.get_results_true_peak(peaks);
  // One loudness figure for each stereo pair: the movie's tone first, then the WAV's. The two
  // levels differ by 7 dB, so swapped or mixed pairs would show.
  EXPECT_NEAR(loudness[0], -23.0, 0.1);
  EXPECT_NEAR(loudness[1], -30.0, 0.1);
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(peaks[c], c < 2 ? -23.0 : -30.0, 0.3) << c;
  EXPECT_FALSE(task.get_results_is_all_silent_track());

  // Exactly the engine's figures for the same mapping.
  PlayerAudioReaderParams p;
  player_audio_reader_params_init(p, 1, 4);
  p.layout = AUDIO_LAYOUT_DUAL_STEREO;
  // From here on the routing repeats the one set on the tracks above, with the same masks and
  // source channels. If one side is changed, the other has to follow or the exact comparison
  // fails.
  player_audio_reader_params_set_mov_file(p, tone_movie_->c_str());
  player_audio_reader_params_add_mov_track(p, 0, 0, 0x1);
  player_audio_reader_params_add_mov_track(p, 0, 1, 0x2);
  player_audio_reader_params_add_wav_file(p, wav_->c_str());
  player_audio_reader_params_add_wav_track(p, 0, 0x4);
  player_audio_reader_params_add_wav_track(p, 1, 0x8);
  p.duration_f = m.file->get_duration_f();
  p.fps = m.file->get_fps_rat();
  p.in_point = p.out_point = -1;
  p.out_frequence = 48000;
  const AudioAnalyserLoudnessResults2 ref = engine_results(p);
  player_audio_reader_params_free(p);
  // Compared for equality and not within a tolerance: the same reader and analyser over the same
  // samples must give the same doubles.
  EXPECT_EQ(loudness[0], ref.integrated[0]);
  EXPECT_EQ(loudness[1], ref.integrated[1]);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(peaks[c], ref.true_peak_db[c]) << c;
}

TEST_F(PlayerAudioAnalyseTaskTest, UnroutedChannelsAreSilent) {
  Movie m = open_movie(*tone_movie_);
  // The layout has six outputs but only the first two get a source, so outputs 2 to 5 receive no
  // sound.
  m.tracks->set_out_layout(AUDIO_LAYOUT_5_1);
  m.tracks->array_tracks()[0]->set_user_audio_mapping(0x1, 0);
  m.tracks->array_tracks()[0]->set_user_audio_mapping(0x2, 1);
  PlayerAudioAnalyseTask task(m.file, m.tracks, -1, -1, true, true, true);
  EXPECT_EQ(TaskRun().run(task), ProcessTaskState_Ended);
  double peaks[8];
  task.get_results_true_peak(peaks);
  EXPECT_NEAR(peaks[0], -23.0, 0.3);
  // A silent channel has a peak of negative infinity, the logarithm of zero, so the sign is
  // checked too.
  for (int c = 2; c < 6; ++c) EXPECT_TRUE(std::isinf(peaks[c]) && peaks[c] < 0) << c;
  // All silent is meant for the whole analysis: two channels with sound are enough to make it
  // false.
  EXPECT_FALSE(task.get_results_is_all_silent_track());
}

TEST_F(PlayerAudioAnalyseTaskTest, AllZeroSoundIsAllSilent) {
  Movie m = open_movie(*silent_movie_);
  PlayerAudioAnalyseTask task(m.file, m.tracks, -1, -1, true, true, true);
  EXPECT_EQ(TaskRun().run(task), ProcessTaskState_Ended);
  EXPECT_TRUE(task.get_results_is_all_silent_track());
  double peaks[8];
  task.get_results_true_peak(peaks);
  EXPECT_TRUE(std::isinf(peaks[0]) && std::isinf(peaks[1]));
}

TEST_F(PlayerAudioAnalyseTaskTest, InAndOutPoints) {
  Movie m = open_movie(*tone_movie_);
  PlayerAudioAnalyseTask task(m.file, m.tracks, 100, 199, true, true, true);
  EXPECT_EQ(TaskRun().run(task), ProcessTaskState_Ended);
  // The out point counts as well: 199 - 100 + 1 = 100 frames at 25 fps, which gives 192000
  // samples.
  EXPECT_EQ(task.nb_samples_total(), 4u * 48000);  // 4.0 s to 8.0 s
  EXPECT_EQ(task.nb_samples_done(), 4u * 48000);
}

// Stops the worker after its first chunk until the test lets it go.
class HeldAnalyseTask : public PlayerAudioAnalyseTask {
 public:
  using PlayerAudioAnalyseTask::PlayerAudioAnalyseTask;
  // The worker may be waiting in chunk_processed, so it is released before the stop. The stop
  // belongs in this destructor and not only in the base class: the worker uses this class's flags
  // and override, which are gone once the base destructor runs.
  ~HeldAnalyseTask() override {
    released = true;
    stop_process();
  }
  // Atomic because the test's thread and the worker both use them: the worker sets held and polls
  // released.
  std::atomic<bool> held{false}, released{false};

 protected:
  // Called on the worker thread after a chunk. Once released is set it no longer blocks, so later
  // chunks pass straight through.
  void chunk_processed(uint64_t) override {
    held = true;
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
};

TEST_F(PlayerAudioAnalyseTaskTest, CancelAfterAChunk) {
  Movie m = open_movie(*tone_movie_);
  HeldAnalyseTask task(m.file, m.tracks, -1, -1, true, true, true);
  TaskRun run;
  task.set_delegateTask(run.recorder);
  task.start_process();
  ASSERT_TRUE(pump_until([&] { return task.held.load(); }));
  // The cancel is asked for while the worker is held, and only then is it let go. In the other
  // order the worker could read the second chunk before it saw the request.
  task.ask_cancel_state();
  task.released = true;
  ASSERT_TRUE(pump_until([&] { return !task.is_bg_process_running() && !run.recorder->states().empty() &&
                                      run.recorder->states().back() == ProcessTaskState_Cancelled; }));
  EXPECT_EQ(task.current_state(), ProcessTaskState_Cancelled);
  // The 20 s movie is read in chunks of 10 s, so a cancel after the first leaves exactly 480000
  // samples done.
  EXPECT_EQ(task.nb_samples_done(), 10u * 48000);
  // The analyser was finished over what was read.
  double peaks[8];
  task.get_results_true_peak(peaks);
  EXPECT_NEAR(peaks[0], -23.0, 0.3);
}

TEST_F(PlayerAudioAnalyseTaskTest, SetUpFailures) {
  Movie m = open_movie(*tone_movie_);
  {
    // The file is valid and only the track list is null; that alone is enough to end the task with
    // an error.
    PlayerAudioAnalyseTask task(m.file, nullptr, -1, -1, true, true, true);
    TaskRun run;
    run.run(task);
    EXPECT_EQ(task.current_state(), ProcessTaskState_EndedError);
    // The whole list is compared, so the error must be the only line reported.
    EXPECT_EQ(run.recorder->all_lines(), (std::vector<std::string>{"ERROR : No input file, or no audio tracks"}));
  }
  {
    // No channel mapped: the reader refuses the empty mapping.
    m.tracks->array_tracks()[0]->set_user_audio_mapping(0, 0);
    m.tracks->array_tracks()[0]->set_user_audio_mapping(0, 1);
    PlayerAudioAnalyseTask task(m.file, m.tracks, -1, -1, true, true, true);
    TaskRun run;
    EXPECT_EQ(run.run(task), ProcessTaskState_EndedError);
    EXPECT_EQ(run.recorder->all_lines(), (std::vector<std::string>{"ERREUR : Fail to initialize"}));
  }
}

}  // namespace
}  // namespace pelmo::tasks
