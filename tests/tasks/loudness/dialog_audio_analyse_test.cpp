// The loudness analysis dialog and its result rows, headless: rows per output layout, the
// in/out range checkbox, runs on ffmpeg-written movies with a PCM track (figures shown as
// the task measured them, silence), and saving.
#include "tasks/loudness/dialog_audio_analyse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/run_tool.h"
#include "platform/ui/scripted_dialogs.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "playback/audio/mov_audio_sources.h"
#include "settings/global_settings.h"
#include "tasks/loudness/player_audio_analyse_task.h"
#include "tasks/loudness/view_audio_analyse_results.h"
#include "tasks/progress/dialog_test_support.h"
#include "toolkit/buttons/view_checkbox.h"
#include "toolkit/dialogs/dialog_ask.h"
#include "toolkit/text/view_label.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {
namespace {

using pelmo::testing::TempDir;

// Drives the loudness dialog and its result rows without a user. Two short movies, a tone and a
// silent one, are written once for the suite; a test opens one into a new file and track list,
// gives both to a dialog, sets the points and then runs the task. The figures are read back from
// the task and compared with the row labels and the log text. A scripted driver, replaced before
// each test, answers the save request and records it. Tests that need a movie skip themselves
// without ffmpeg, while the row, layout and checkbox tests still run.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> names(const std::vector<ViewAudioAnalyseResults*>& rows) {
  std::vector<std::string> out;
  for (const ViewAudioAnalyseResults* row : rows) out.push_back(row->get_track_name());
  return out;
}

std::vector<std::string> values(const std::vector<ViewAudioAnalyseResults*>& rows) {
  std::vector<std::string> out;
  for (const ViewAudioAnalyseResults* row : rows) out.push_back(row->ui_lab_value->text());
  return out;
}

// A 10 s movie, HAP video at 25 fps, with a stereo 48 kHz PCM track holding a 1 kHz sine
// at `dbfs` (peak), or zeros.
std::string make_movie(const TempDir& dir, const std::string& name, double dbfs, bool silent) {
  // Turns decibels into a linear amplitude: -23 gives 10^(-23/20), about 0.0708. With silent set,
  // dbfs plays no part, but the file keeps the same tracks and length.
  const double a = silent ? 0.0 : std::pow(10.0, dbfs / 20.0);
  char expr[160];
  // The bar separates the expressions of the left and right channels, which get the same sine, so
  // the movie's sound is stereo.
  std::snprintf(expr, sizeof expr, "aevalsrc=%.9f*sin(2*PI*1000*t)|%.9f*sin(2*PI*1000*t):s=48000:d=10", a, a);
  const std::string path = dir.file(name);
  pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=64x32:r=25:d=10", "-f", "lavfi", "-i", expr, "-c:v",
                          "hap", "-c:a", "pcm_s16le", "-shortest", path});
  return path;
}

class AudioAnalyseRowTest : public ::testing::Test {
 protected:
  // The rows are views built here without any dialog, so the UI application is set up before the
  // first of them.
  static void SetUpTestSuite() { pelmo::testing::ensure_ui_app(); }
};

TEST_F(AudioAnalyseRowTest, ValuesAndLayout) {
  ViewAudioAnalyseResults loud({0, 0, 610, 25}, LOUDNESS_ROW_LOUDNESS);
  EXPECT_EQ(loud.ui_lab_value->text(), "-");
  loud.set_track_name("Stereo 1");
  // With a name the row splits in two: the name takes 40 points, then come a gap of 15 and the
  // value at 55.
  EXPECT_EQ(loud.ui_lab_track_name->frame(), (ui::Rect{0, 0, 40, 25}));
  EXPECT_EQ(loud.ui_lab_value->frame(), (ui::Rect{55, 0, 90, 25}));
  loud.set_value(-23.004, false);
  EXPECT_EQ(loud.ui_lab_value->text(), "-23.00 LUFS");
  // The silent flag wins over the number: -23 would otherwise print as a loudness.
  loud.set_value(-23, true);
  EXPECT_EQ(loud.ui_lab_value->text(), "Silent tracks");

  ViewAudioAnalyseResults peak({0, 0, 610, 25}, LOUDNESS_ROW_TRUE_PEAK);
  // An empty name is the case of layouts with a single loudness figure. The name label is hidden
  // and the value takes the full 610 points of the row.
  peak.set_track_name("");
  EXPECT_FALSE(peak.have_track_name());
  EXPECT_TRUE(peak.ui_lab_track_name->is_hidden());
  EXPECT_EQ(peak.ui_lab_value->frame(), (ui::Rect{0, 0, 610, 25}));
  peak.set_value(-1.5, false);
  EXPECT_EQ(peak.ui_lab_value->text(), "-1.50 dBTP");
  peak.set_value(-INFINITY, true);
  EXPECT_EQ(peak.ui_lab_value->text(), "Silent channel");
}

class DialogAudioAnalyseTest : public ::testing::Test {
 protected:
  // The UI application comes before the ffmpeg check, since the tests without a movie build
  // dialogs too. When ffmpeg is absent dir_ stays null, which is what the movie tests look at to
  // skip themselves.
  static void SetUpTestSuite() {
    pelmo::testing::ensure_ui_app();
    if (!pelmo::testing::tool_available("ffmpeg")) return;
    dir_ = new TempDir;
    tone_ = new std::string(make_movie(*dir_, "tone.mov", -23, false));
    silent_ = new std::string(make_movie(*dir_, "silent.mov", 0, true));
  }
  // Deleting a null pointer does nothing, so this also works when ffmpeg was absent and nothing
  // was created.
  static void TearDownTestSuite() {
    delete tone_;
    delete silent_;
    delete dir_;
    dir_ = nullptr;
  }
  // A new driver for each test starts with no recorded requests, so save_requests can be checked
  // for being empty or read at index 0.
  void SetUp() override {
    driver = std::make_shared<ui::ScriptedDialogDriver>();
    ui::set_dialog_driver(driver);
  }
  struct Movie {
    std::shared_ptr<FileToPlay> file;
    std::shared_ptr<AllAudioSrcTracks> tracks = std::make_shared<AllAudioSrcTracks>();
  };
  static Movie open(const std::string& path) {
    Movie m;
    m.file = std::make_shared<FileToPlay>(path);
    // Only the tracks are added; the output layout keeps its default, which the report of the run
    // below shows as Stereo.
    m.tracks->add_tracks(get_array_mov_audio_tracks(m.file));
    return m;
  }

  // Static so that ffmpeg writes the movies once for the whole suite and not once per test.
  static TempDir* dir_;
  static std::string *tone_, *silent_;
  // The dialogs get a pointer to these settings. As a fixture member they outlive the dialogs,
  // which are local to the test bodies.
  GlobalSettings settings;
  std::shared_ptr<ui::ScriptedDialogDriver> driver;
};

TempDir* DialogAudioAnalyseTest::dir_ = nullptr;
std::string* DialogAudioAnalyseTest::tone_ = nullptr;
std::string* DialogAudioAnalyseTest::silent_ = nullptr;

TEST_F(DialogAudioAnalyseTest, RowsPerOutputLayout) {
  struct Case {
    AudioLayout layout;
    std::vector<std::string> loudness, true_peak;
  };
  const Case cases[] = {
      {AUDIO_LAYOUT_MONO, {""}, {"C"}},
      {AUDIO_LAYOUT_STEREO, {""}, {"L", "R"}},
      {AUDIO_LAYOUT_DUAL_STEREO, {"Stereo 1", "Stereo 2"}, {"L1", "R1", "L2", "R2"}},
      {AUDIO_LAYOUT_7_1, {""}, {"L", "R", "C", "Lfe", "Lss", "Rss", "Lrs", "Rrs"}},
  };
  for (const Case& c : cases) {
    DialogAudioAnalyse d(&settings);
    auto tracks = std::make_shared<AllAudioSrcTracks>();
    tracks->set_out_layout(c.layout);
    // The rows depend on the output layout of the tracks alone, so no movie file is needed to
    // build them.
    d.set_with_file(nullptr, tracks);
    EXPECT_EQ(names(d.arr_results_loudness), c.loudness) << c.layout;
    EXPECT_EQ(names(d.arr_results_true_peak), c.true_peak) << c.layout;
    EXPECT_EQ(values(d.arr_results_true_peak), std::vector<std::string>(c.true_peak.size(), "-"));
  }
  // Layout of Dual Stereo: rows 30 points apart under their titles, the report below.
  DialogAudioAnalyse d(&settings);
  auto tracks = std::make_shared<AllAudioSrcTracks>();
  tracks->set_out_layout(AUDIO_LAYOUT_DUAL_STEREO);
  d.set_with_file(nullptr, tracks);
  // The frames follow from one another: the progress view ends at 180 and the results title starts
  // at 185. Loudness rows lie at 245 and 275, the next title at 305, and peak rows run from 335 to
  // 425. The last row ends at 450 and the log starts at 475, 25 points lower. Rows start at 70
  // with a width of 610, so they end at 680 like their titles (20 + 660).
  EXPECT_EQ(d.ui_cb_use_in_out_range->frame(), (ui::Rect{20, 25, 660, 25}));
  EXPECT_EQ(d.ui_progress_task->frame(), (ui::Rect{50, 60, 260, 120}));
  EXPECT_EQ(d.ui_lab_results->frame(), (ui::Rect{20, 185, 660, 25}));
  EXPECT_EQ(d.ui_lab_loudness->frame(), (ui::Rect{20, 215, 660, 25}));
  EXPECT_EQ(d.arr_results_loudness[1]->frame(), (ui::Rect{70, 275, 610, 25}));
  EXPECT_EQ(d.ui_lab_true_peak->frame(), (ui::Rect{20, 305, 660, 25}));
  EXPECT_EQ(d.arr_results_true_peak[3]->frame(), (ui::Rect{70, 425, 610, 25}));
  EXPECT_EQ(d.ui_logs->frame(), (ui::Rect{10, 475, 680, 800 - 475 - 70}));
}

TEST_F(DialogAudioAnalyseTest, RangeCheckboxFollowsThePoints) {
  {
    // No point: unchecked and disabled; closing leaves the stored choice alone.
    settings.set_ui_bool_state(true, kAudioAnalyseUseInOutRangeKey);
    DialogAudioAnalyse d(&settings);
    // The box shows the stored choice until the points are known; set_in_point then decides
    // whether it can be used.
    EXPECT_TRUE(d.ui_cb_use_in_out_range->is_checked());
    d.set_in_point(-1, -1);
    EXPECT_FALSE(d.ui_cb_use_in_out_range->is_checked());
    EXPECT_FALSE(d.ui_cb_use_in_out_range->is_enabled());
    d.close_dialog_ok();
    // The value passed beside the key is the opposite of the one expected, so the check cannot
    // pass on a fallback.
    EXPECT_TRUE(settings.get_ui_bool_state(kAudioAnalyseUseInOutRangeKey, false));
  }
  {
    // With points the choice is stored at Close.
    DialogAudioAnalyse d(&settings);
    d.set_in_point(100, 199);
    EXPECT_TRUE(d.ui_cb_use_in_out_range->is_enabled());
    d.ui_cb_use_in_out_range->set_checked_state(false);
    d.close_dialog_ok();
    EXPECT_FALSE(settings.get_ui_bool_state(kAudioAnalyseUseInOutRangeKey, true));
  }
}

TEST_F(DialogAudioAnalyseTest, WithoutMovieNothingRunsAndNothingSaves) {
  DialogAudioAnalyse d(&settings);
  // set_with_file was not called, so no task is created and the reason goes to the log instead.
  d.start_process();
  EXPECT_EQ(d.task(), nullptr);
  EXPECT_EQ(d.ui_logs->get_string_value(), "No input file, or no audio tracks\n\n");
  d.order_front();
  d.save_results();
  ASSERT_NE(d.messages().last(), nullptr);
  EXPECT_EQ(d.messages().last()->ui_text_question->text(), "No results to save");
  // Saving stops at the message, before a target file is asked for.
  EXPECT_TRUE(driver->save_requests.empty());
}

TEST_F(DialogAudioAnalyseTest, RunInTheRangeShowsTheTasksFiguresAndSaves) {
  if (!dir_) GTEST_SKIP() << "no ffmpeg";
  Movie m = open(*tone_);
  DialogAudioAnalyse d(&settings);
  d.set_with_file(m.file, m.tracks);
  d.set_in_point(100, 199);
  ASSERT_TRUE(testing::run_to_end(d, *d.ui_progress_task));
  ASSERT_NE(d.task(), nullptr);
  EXPECT_EQ(d.task()->in_point(), 100);
  EXPECT_EQ(d.task()->out_point(), 199);
  // Both points are included: frames 100 to 199 are 100 frames, which at 25 fps last 4 s, or
  // 192000 samples at 48 kHz.
  EXPECT_EQ(d.task()->nb_samples_total(), 4u * 48000);
  // The results below are read only from a run that reached its end.
  ASSERT_EQ(d.task()->current_state(), ProcessTaskState_Ended);

  double loudness[2], peaks[8];
  d.task()->get_results_integrated_loudness(loudness);
  d.task()->get_results_true_peak(peaks);
  // A sine's mean level lies 3 dB under its peak, and summing two equal channels adds 3 dB again,
  // so a stereo 1 kHz tone peaking at -23 dBFS measures about -23 LUFS.
  EXPECT_NEAR(loudness[0], -23.0, 0.2);
  char text[160];
  std::snprintf(text, sizeof text, "%.2f LUFS", loudness[0]);
  // The expected text is formatted from the task's own figure, so this checks what the dialog
  // shows and not how exact the measurement is.
  EXPECT_EQ(values(d.arr_results_loudness), std::vector<std::string>{text});
  std::vector<std::string> want_peaks;
  for (int c = 0; c < 2; ++c) {
    std::snprintf(text, sizeof text, "%.2f dBTP", peaks[c]);
    want_peaks.push_back(text);
  }
  EXPECT_EQ(values(d.arr_results_true_peak), want_peaks);

  const std::string report = d.ui_logs->get_string_value();
  // rfind with position 0 can match only at the very start, so this tests that the report begins
  // with the text.
  EXPECT_EQ(report.rfind("Audio analyse\n\nFilepath : " + m.file->get_filepath() + "\nAudio Layout : Stereo\n", 0), 0u)
      << report;
  std::snprintf(text, sizeof text, "\nResults\nIntegrated Loudness :\n%.2f LUFS\n\nTrue Peaks :\nL : %.2f dbTP\n",
                loudness[0], peaks[0]);
  EXPECT_TRUE(contains(report, text)) << report;

  const std::string target = dir_->file("loud.rtf");
  // The answer is queued before saving, since the dialog asks the driver and no user is there to
  // reply.
  driver->answer_save(ui::kResponseOk, target);
  d.save_results();
  // The file is waited for with the event loop running, so the test does not rely on it being
  // written by the time save_results returns.
  ASSERT_TRUE(pelmo::testing::run_until([&] { return std::filesystem::exists(target); }));
  // The proposed name is the movie's name without its extension, then the suffix: tone.mov gives
  // tone_AudioAnalyse.rtf.
  EXPECT_EQ(driver->save_requests.at(0).options.default_name, "tone_AudioAnalyse.rtf");
  EXPECT_TRUE(contains(testing::read_file(target), "Integrated Loudness :"));
}

TEST_F(DialogAudioAnalyseTest, SilentMovieShowsSilence) {
  if (!dir_) GTEST_SKIP() << "no ffmpeg";
  Movie m = open(*silent_);
  DialogAudioAnalyse d(&settings);
  d.set_with_file(m.file, m.tracks);
  // Both points at -1 mean no range, so the whole movie is analysed.
  d.set_in_point(-1, -1);
  ASSERT_TRUE(testing::run_to_end(d, *d.ui_progress_task));
  ASSERT_EQ(d.task()->current_state(), ProcessTaskState_Ended);
  EXPECT_EQ(values(d.arr_results_loudness), std::vector<std::string>{"Silent tracks"});
  EXPECT_EQ(values(d.arr_results_true_peak), (std::vector<std::string>{"Silent channel", "Silent channel"}));
  EXPECT_TRUE(contains(d.ui_logs->get_string_value(), "Silent tracks\n\nTrue Peaks :\nL : Silent channel\nR : Silent channel"));
}

TEST_F(DialogAudioAnalyseTest, ClosingDuringARunStopsIt) {
  if (!dir_) GTEST_SKIP() << "no ffmpeg";
  Movie m = open(*tone_);
  DialogAudioAnalyse d(&settings);
  d.set_with_file(m.file, m.tracks);
  d.set_in_point(-1, -1);
  d.start_process();
  // The run is paused before closing, so this also covers that a paused task can be cancelled and
  // does not wait for a resume.
  d.pause_process();
  d.close_dialog_ok();
  // Checked right after closing, without running the event loop: the worker must have stopped by
  // the time close_dialog_ok returns.
  EXPECT_FALSE(d.task()->is_bg_process_running());
  EXPECT_EQ(d.task()->current_state(), ProcessTaskState_Cancelled);
  // Gives notifications still queued from the run a chance to arrive; even then the row must keep
  // its dash.
  pelmo::testing::run_for(0.1);
  EXPECT_EQ(values(d.arr_results_loudness), std::vector<std::string>{"-"});
}

}  // namespace
}  // namespace pelmo::tasks
