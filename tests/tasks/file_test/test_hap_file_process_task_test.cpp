/*
 * Runs the Hap file test task over small movies written into a temporary folder, and compares its
 * log lines, its counts and its end state with exact expected values. The common path is
 * write_movie, then run_task, which starts the task, pumps the main queue until the worker has
 * ended and drains what is still queued, so that the recorder holds the complete log. Tests that
 * need to step in during a run build the task themselves: to remove the file, to cancel, or to
 * feed check_and_log_result without a thread. The expected text is put together from per-frame
 * lines followed by summary().
 */
#include "tasks/file_test/test_hap_file_process_task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/alloc/failing_new.h"
#include "fixtures/hap_writer.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "playback/file/file_to_play.h"
#include "media/hap/hap_decode.h"
#include "playback/hap_movie.h"
#include "tasks/file_test/hap_tester.h"
#include "tasks/framework/main_queue_pump.h"
#include "tasks/framework/task_test_support.h"

namespace pelmo::tasks {
namespace {

using pelmo::testing::Bytes;
using pelmo::testing::HapTextureOptions;
using pelmo::testing::TempDir;
using testing::pump_until;
using testing::TaskEvent;
using testing::TaskRecorder;
using Lines = std::vector<std::string>;

// Closes the line of the global results. The per-frame warnings say "sometime" instead of
// "sometimes", so the tests write that text out and cannot build it from this constant.
const char* const kChunkNote = " (Occurs sometimes when snappy compression is useless)";

// The blocks cover 64 x 32 pixels, the size write_movie declares for its track. Callers pair the
// format with its block size: 8 bytes with 0xB and 0x1, 16 bytes with 0xF and 0xE. The chunk count
// picks the compressor: 1 chunk gives 0xB, 4 chunks give 0xC.
Bytes texture(uint8_t format, uint32_t block_bytes, uint32_t chunks, uint32_t seed) {
  HapTextureOptions options;
  options.format = format;
  options.compressor = chunks > 1 ? 0xC : 0xB;
  options.chunks = chunks;
  return pelmo::testing::hap_write_texture(pelmo::testing::hap_test_blocks(64, 32, block_bytes, seed), options);
}

// A 64 x 32 movie of `fourcc` with the given frames.
std::string write_movie(const TempDir& dir, const std::string& fourcc, std::vector<Bytes> frames) {
  pelmo::testing::MovSpec spec;
  pelmo::testing::MovVideoTrack track;
  track.codec = fourcc;
  track.width = 64;
  track.height = 32;
  track.frames = std::move(frames);
  spec.video.push_back(track);
  // The name is fixed, so a second call with the same folder writes to the same path. A test that
  // needs two movies at once needs two folders or another name.
  const std::string path = dir.file("movie.mov");
  pelmo::testing::mov_write(path, spec);
  return path;
}

// HAP (DXT1) frames, one per chunk count given.
std::vector<Bytes> hap_frames(const std::vector<uint32_t>& chunks) {
  std::vector<Bytes> frames;
  // The seed is the index plus one, so no two frames of a movie are built from the same seed.
  for (size_t i = 0; i < chunks.size(); ++i) frames.push_back(texture(0xB, 8, chunks[i], uint32_t(i + 1)));
  return frames;
}

// Plain copies taken after the run: the task and its recorder are local to run_task and are gone
// when the test looks at the result.
struct TaskRun {
  Lines lines;  // as the delegate heard them
  ProcessTaskState end_state = 0;
  // The states as the delegate heard them, in order. end_state above is asked from the task
  // itself, so a test can check that both tell the same story.
  std::vector<ProcessTaskState> states;
};

// One complete run, from a drained queue to a drained queue. It blocks the caller but keeps the
// main queue moving, because the delegate's reports are delivered there.
TaskRun run_task(const std::string& path, bool warn = true, uint32_t threads = 2) {
  drain_main_queue();
  // The player may refuse the movie (a bad first frame): the test only needs its path.
  auto file = std::make_shared<FileToPlay>(path);
  // The delegate has to be in place before start_process, or the first Running report would have
  // nobody to go to.
  auto recorder = std::make_shared<TaskRecorder>();
  TestHapFileProcessTask task(file);
  task.set_warn_inconsistent_chunk(warn);
  task.set_nb_threads(threads);
  task.set_delegateTask(recorder);
  task.start_process();
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in a
  // function that returns a TaskRun.
  EXPECT_TRUE(pump_until([&] { return !task.is_bg_process_running(); }));
  task.wait_end();
  // The worker has ended, but its last reports may still wait in the queue. Without this drain the
  // summary lines and the end state could be missing from the result.
  drain_main_queue();
  return {recorder->all_lines(), task.current_state(), recorder->states()};
}

// An empty optional leaves the chunk line out, as the task does when the option is off; a zero
// still prints it. So summary(5, 0, 2u) gives four lines, the last one with the count 2 and the
// note, and summary(5, 0, std::nullopt) gives three.
Lines summary(uint32_t valid, uint32_t invalid, std::optional<uint32_t> inconsistent) {
  Lines lines = {"Global results :", "Valid frames : " + std::to_string(valid),
                 "Invalid frames : " + std::to_string(invalid)};
  if (inconsistent)
    lines.push_back("Inconsistent chunk count frames : " + std::to_string(*inconsistent) + kChunkNote);
  return lines;
}

// Five frames with 4 chunks each agree with the reference, so no frame line appears. The chunk
// line of the summary is still expected, with 0, because run_task turns the option on by default.
TEST(TestHapFileProcessTask, ACleanMovieEndsWellWithOnlyTheSummary) {
  TempDir dir;
  const TaskRun run = run_task(write_movie(dir, "Hap1", hap_frames({4, 4, 4, 4, 4})));
  EXPECT_EQ(run.lines, summary(5, 0, 0u));
  EXPECT_EQ(run.end_state, ProcessTaskState_Ended);
  EXPECT_EQ(run.states, (std::vector<ProcessTaskState>{ProcessTaskState_Running, ProcessTaskState_Ended}));
}

// Frame 0 sets the reference to 4 chunks, so frames 2 and 4, with 3 each, differ. Such frames
// still count as valid: 5 valid, 0 invalid, 2 inconsistent.
TEST(TestHapFileProcessTask, ChunkCountDifferencesWarnOnlyWithTheOption) {
  TempDir dir;
  const std::string path = write_movie(dir, "Hap1", hap_frames({4, 4, 3, 4, 3}));
  const TaskRun on = run_task(path, true);
  Lines expected = {
      "WARNING : Frame : 2 ; Inconsistent Chunk count : 3 found, 4 expected (Occurs sometime when snappy "
      "compression is useless)",
      "WARNING : Frame : 4 ; Inconsistent Chunk count : 3 found, 4 expected (Occurs sometime when snappy "
      "compression is useless)"};
  for (const auto& l : summary(5, 0, 2u)) expected.push_back(l);
  EXPECT_EQ(on.lines, expected);
  EXPECT_EQ(on.end_state, ProcessTaskState_EndedWarning);

  // The same movie with the option off loses three things together: the frame warnings, the chunk
  // line of the summary, and the warning end state.
  const TaskRun off = run_task(path, false);
  EXPECT_EQ(off.lines, summary(5, 0, std::nullopt));
  EXPECT_EQ(off.end_state, ProcessTaskState_Ended);
}

// Each frame carries two textures, the first with 4 chunks and the second with 2. The mismatch
// lies inside the frame, so even frame 0, which has no frame before it, warns about texture 1. All
// three frames stay valid and each is counted once as inconsistent.
TEST(TestHapFileProcessTask, AnAlphaTextureWithOtherChunksWarnsOnEveryFrame) {
  TempDir dir;
  std::vector<Bytes> frames;
  for (uint32_t i = 0; i < 3; ++i)
    frames.push_back(pelmo::testing::hap_write_frame({texture(0xF, 16, 4, i), texture(0x1, 8, 2, i + 9)}));
  const TaskRun run = run_task(write_movie(dir, "HapM", frames));
  Lines expected;
  for (int i = 0; i < 3; ++i)
    expected.push_back("WARNING : Frame : " + std::to_string(i) + " ; for tex (1) : 2 found, 4 expected");
  for (const auto& l : summary(3, 0, 3u)) expected.push_back(l);
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.end_state, ProcessTaskState_EndedWarning);
}

// An invalid frame 0 leaves the reference unset: frame 1 sets it.
TEST(TestHapFileProcessTask, InvalidFramesAreErrorsAndTheReferenceComesFromTheFirstValidFrame) {
  TempDir dir;
  std::vector<Bytes> frames = hap_frames({9, 3, 4, 3});
  // The 9-chunk frame is replaced by 40 bytes without a valid header. Frame 1 then sets the
  // reference to 3, frame 2 with 4 differs, and frame 3 with 3 agrees: 3 valid, 1 invalid, 1
  // inconsistent. The run has both an error and a warning, and the error decides the end state.
  frames[0] = Bytes(40, 0xFF);
  const TaskRun run = run_task(write_movie(dir, "Hap1", frames));
  Lines expected = {"ERROR : Frame : 0 ; invalid frame header",
                    "WARNING : Frame : 2 ; Inconsistent Chunk count : 4 found, 3 expected (Occurs sometime when "
                    "snappy compression is useless)"};
  for (const auto& l : summary(3, 1, 1u)) expected.push_back(l);
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.end_state, ProcessTaskState_EndedError);
}

// Calls the logging step directly on hand-made results, with no worker and no movie. The result
// sits in slot 3 but carries frame number 7, so a line built from the slot index would be noticed.
// The value 0x80 must fall back to the unknown error, and with two flags set just one line is
// written, the empty frame going before the corrupt one.
TEST(TestHapFileProcessTask, EachFlagHasItsLine) {
  const struct {
    uint32_t flags;
    const char* line;
  } cases[] = {{HAP_TESTER_EMPTY_FRAME, "ERROR : Frame : 7 ; invalid frame"},
               {HAP_TESTER_INVALID_HEADER, "ERROR : Frame : 7 ; invalid frame header"},
               {HAP_TESTER_INVALID_TEXTURE_COUNT, "ERROR : Frame : 7 ; invalid textures count"},
               {HAP_TESTER_INVALID_CODEC, "ERROR : Frame : 7 ; invalid codec"},
               {HAP_TESTER_CORRUPT_FRAME, "ERROR : Frame : 7 ; corrupt frame"},
               {HAP_TESTER_OUT_OF_MEMORY, "ERROR : Frame : 7 ; not checked, memory error (OOM)"},
               {0x80, "ERROR : Frame : 7 ; unknown error"},
               {HAP_TESTER_EMPTY_FRAME | HAP_TESTER_CORRUPT_FRAME, "ERROR : Frame : 7 ; invalid frame"}};
  for (const auto& c : cases) {
    TestHapFileProcessTask task(nullptr);
    HapTester tester;
    tester.results.assign(4, HapTesterResult{});
    tester.results[3].frame_num = 7;
    tester.results[3].flags = c.flags;
    task.check_and_log_result(tester, 3, 1);
    EXPECT_EQ(task.array_logs(), Lines{c.line});
    EXPECT_EQ(tester.nb_invalid_frames, 1u);
    // -1 means that no reference is set yet: an invalid frame must not provide one.
    EXPECT_EQ(tester.ref_chunk_count, -1);
  }
}

// Both kinds of damage leave the neighbouring frames alone: the four intact ones count as valid.
// The lines are expected in frame order although two threads are asked for.
TEST(TestHapFileProcessTask, DamagedMoviesAreReported) {
  TempDir dir;
  std::vector<Bytes> frames = hap_frames({1, 1, 1, 1, 1, 1});
  frames[1] = texture(0xE, 16, 1, 3);                                             // another codec
  frames[3] = pelmo::testing::hap_write_texture(pelmo::testing::hap_test_blocks(32, 32, 8, 4), {});  // other size
  const TaskRun run = run_task(write_movie(dir, "Hap1", frames));
  Lines expected = {"ERROR : Frame : 1 ; invalid codec", "ERROR : Frame : 3 ; corrupt frame"};
  for (const auto& l : summary(4, 2, 0u)) expected.push_back(l);
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.end_state, ProcessTaskState_EndedError);
}

// Fragmented movies as recorders write them: the frames of every fragment are tested, those
// of the first fragment inside "moov" and of an empty "moov" alike.
TEST(TestHapFileProcessTask, EveryFrameOfAFragmentedMovieIsTested) {
  // Without ffmpeg the test fails; it is not skipped.
  ASSERT_TRUE(pelmo::testing::tool_available("ffmpeg"));
  TempDir dir;
  for (const char* movflags : {"frag_keyframe", "frag_keyframe+empty_moov+default_base_moof"}) {
    SCOPED_TRACE(movflags);
    const std::string path = dir.file(std::string(movflags) + ".mov");
    // Two seconds at 25 frames per second make the 50 valid frames expected below. If the duration
    // or the rate changes, that count has to change with it.
    pelmo::testing::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x32:r=25", "-f", "lavfi", "-i", "sine=r=48000", "-t",
                            "2", "-c:v", "hap", "-c:a", "pcm_s16le", "-movflags", movflags, path});
    const TaskRun run = run_task(path);
    EXPECT_EQ(run.lines, summary(50, 0, 0u));
    EXPECT_EQ(run.end_state, ProcessTaskState_Ended);
  }
}

// A tester thread that cannot get the memory to decode a frame says so, and the test ends
// in error; the frame is not called corrupt.
TEST(TestHapFileProcessTask, MemoryRunningOutInATesterThreadIsAMemoryError) {
  TempDir dir;
  constexpr uint32_t kChunks = 97;  // beyond what the decoder keeps on its stack
  const std::string path = write_movie(dir, "Hap1", hap_frames({1, kChunks, 1}));
  TaskRun run;
  {
    // The movie is written before this object exists, so the writer is not affected, and the block
    // ends it before the expected lines are built. Frame 1 alone has 97 chunks; its neighbours
    // have one, so they need no table of this size.
    pelmo::testing::FailAllocationsOfSize no_chunk_table(kChunks * sizeof(HapChunk));
    run = run_task(path);
    // Shows that the refused allocation was really requested during the run.
    EXPECT_GE(no_chunk_table.failures(), 1);
  }
  Lines expected = {"ERROR : Frame : 1 ; not checked, memory error (OOM)"};
  // Frame 1 has 97 chunks against a reference of 1, yet the inconsistent count stays 0, because an
  // invalid frame is not compared.
  for (const auto& l : summary(2, 1, 0u)) expected.push_back(l);
  EXPECT_EQ(run.lines, expected);
  EXPECT_EQ(run.end_state, ProcessTaskState_EndedError);
}

TEST(TestHapFileProcessTask, OpeningFailuresEndWithOneLine) {
  TempDir dir;
  const std::string path = write_movie(dir, "Hap1", hap_frames({1, 1}));
  drain_main_queue();
  auto file = std::make_shared<FileToPlay>(path);
  // The movie has to open well here, so that the failure seen later comes from the tester and not
  // from the import.
  ASSERT_FALSE(file->error());
  std::filesystem::remove(path);  // gone between the import and the test
  auto recorder = std::make_shared<TaskRecorder>();
  TestHapFileProcessTask task(file);
  task.set_delegateTask(recorder);
  task.start_process();
  ASSERT_TRUE(pump_until([&] { return !task.is_bg_process_running(); }));
  drain_main_queue();
  EXPECT_EQ(recorder->all_lines(), Lines{"ERREUR : Fail to initialize hap file tester"});
  EXPECT_EQ(task.current_state(), ProcessTaskState_EndedError);
  // Even a run that tested no frame closes with a progress report, so a delegate can rely on it to
  // notice the end.
  EXPECT_EQ(recorder->events.back().kind, TaskEvent::kProgress);
}

TEST(TestHapFileProcessTask, WithoutAFileItEndsInError) {
  drain_main_queue();
  TestHapFileProcessTask task(nullptr);
  task.start_process();
  ASSERT_TRUE(pump_until([&] { return task.current_state() == ProcessTaskState_EndedError; }));
  // The end state can be visible shortly before the worker has returned. Stopping waits for the
  // worker and leaves an ended state as it is, so the log can then be read.
  task.stop_process();
  EXPECT_EQ(task.array_logs(), Lines{"ERROR : No input file"});
}

// A cancel at any moment gives results for frames 0 to N - 1 with N the frames processed:
// no frame is skipped, none is logged twice.
TEST(TestHapFileProcessTask, ACancelledTestGivesPartialResultsWithoutAGap) {
  TempDir dir;
  // Each of the 4000 frames has a bad header and so gives exactly one line, which makes the number
  // of frame lines equal to the number of frames processed. The large count leaves time to cancel
  // before the end.
  const std::string path = write_movie(dir, "Hap1", std::vector<Bytes>(4000, Bytes(40, 0xFF)));
  drain_main_queue();
  auto file = std::make_shared<FileToPlay>(path);
  auto recorder = std::make_shared<TaskRecorder>();
  TestHapFileProcessTask task(file);
  task.set_nb_threads(3);
  task.set_delegateTask(recorder);
  task.start_process();
  ASSERT_TRUE(pump_until([&] { return task.array_logs().size() >= 30; }));
  task.ask_cancel_state();
  ASSERT_TRUE(pump_until([&] { return !task.is_bg_process_running(); }));
  drain_main_queue();
  ASSERT_EQ(task.current_state(), ProcessTaskState_Cancelled) << "the test ended before the cancel";
  const Lines lines = recorder->all_lines();
  // Guards the unsigned subtraction below, which would wrap with fewer than 6 lines.
  ASSERT_GE(lines.size(), 6u);
  const Lines tail(lines.end() - 4, lines.end());
  const uint32_t n = static_cast<uint32_t>(lines.size() - 4 - 2);
  ASSERT_EQ(lines[n], "\nPartial results :");
  EXPECT_EQ(lines[n + 1], "Process frames : " + std::to_string(n) + "\n");
  // The line at index i must name frame i, which catches a gap, a repeat and a wrong order from
  // the three threads alike. ASSERT stops at the first mismatch, as the lines after it would
  // differ too.
  for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(lines[i], "ERROR : Frame : " + std::to_string(i) + " ; invalid frame header");
  EXPECT_EQ(tail, (Lines{"Global results :", "Valid frames : 0", "Invalid frames : " + std::to_string(n),
                         std::string("Inconsistent chunk count frames : 0") + kChunkNote}));
  EXPECT_EQ(recorder->states().back(), ProcessTaskState_Cancelled);
}

}  // namespace
}  // namespace pelmo::tasks
