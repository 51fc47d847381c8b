/*
 * Runs a movie through banks of frames on the worker thread: each turn of the loop joins a bank,
 * turns its results into counters and log lines, then reads new frames and starts them. The
 * counters and the reference chunk count live in the HapTester, so they carry over from bank to
 * bank and feed the summary. The flush has to come before the summary, because it collects frames
 * still being checked, and the end state is chosen from the final counters.
 */
#include "tasks/file_test/test_hap_file_process_task.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "playback/file/file_to_play.h"
#include "tasks/file_test/hap_tester.h"

namespace pelmo::tasks {
namespace {

std::string frame_error_line(const HapTesterResult& result) {
  const char* what;
  // A result can carry several flags, but only the first match in this order is reported: an empty
  // frame that is also marked corrupt reads "invalid frame".
  if (result.flags & HAP_TESTER_EMPTY_FRAME) what = "invalid frame";
  else if (result.flags & HAP_TESTER_INVALID_HEADER) what = "invalid frame header";
  else if (result.flags & HAP_TESTER_INVALID_TEXTURE_COUNT) what = "invalid textures count";
  else if (result.flags & HAP_TESTER_INVALID_CODEC) what = "invalid codec";
  else if (result.flags & HAP_TESTER_CORRUPT_FRAME) what = "corrupt frame";
  else if (result.flags & HAP_TESTER_OUT_OF_MEMORY) what = "not checked, memory error (OOM)";
  else what = "unknown error";
  return "ERROR : Frame : " + std::to_string(result.frame_num) + " ; " + what;
}

}  // namespace

TestHapFileProcessTask::TestHapFileProcessTask(std::shared_ptr<FileToPlay> file) : file_(std::move(file)) {}

// Stopping only in the base destructor would be too late: the worker runs this class's
// core_process_func() and reads its members, which are gone by then.
TestHapFileProcessTask::~TestHapFileProcessTask() { stop_process(); }

void TestHapFileProcessTask::check_and_log_result(HapTester& tester, std::uint64_t first_slot, std::uint32_t count) {
  const bool warn = warn_inconsistent_chunk();
  std::vector<std::string> lines;
  for (std::uint64_t i = first_slot; i < first_slot + count; ++i) {
    const HapTesterResult& result = tester.results[i];
    if (result.flags != 0) {
      lines.push_back(frame_error_line(result));
      ++tester.nb_invalid_frames;
      continue;
    }
    ++tester.nb_valid_frames;
    // -1 means no reference yet: the first frame without error flags sets it from its first
    // texture. With chunk counts 4, 4 and 2 the reference is 4, and the third frame is logged as
    // "2 found, 4 expected".
    if (tester.ref_chunk_count == -1) tester.ref_chunk_count = static_cast<std::int32_t>(result.chunk_count[0]);
    bool counted = false;
    for (std::uint32_t t = 0; t < result.nb_textures && t < 2; ++t) {
      const std::uint32_t chunks = result.chunk_count[t];
      if (static_cast<std::int64_t>(chunks) == tester.ref_chunk_count) continue;
      const std::string frame = std::to_string(result.frame_num);
      const std::string found = std::to_string(chunks);
      const std::string expected = std::to_string(tester.ref_chunk_count);
      if (warn && result.nb_textures == 1) {
        lines.push_back("WARNING : Frame : " + frame + " ; Inconsistent Chunk count : " + found + " found, " +
                        expected + " expected (Occurs sometime when snappy compression is useless)");
      } else if (warn) {
        lines.push_back("WARNING : Frame : " + frame + " ; for tex (" + std::to_string(t) + ") : " + found +
                        " found, " + expected + " expected");
      }
      // A frame whose two textures both differ gives two lines but counts once. It counts even
      // when the warnings are off.
      if (!counted) {
        ++tester.nb_inconsistent_chunk_frames;
        counted = true;
      }
    }
  }
  if (!lines.empty()) add_str_array_to_log(lines);
}

void TestHapFileProcessTask::core_process_func() {
  // This reference keeps the movie alive for the whole run, even if set_file() swaps the member
  // meanwhile.
  const std::shared_ptr<FileToPlay> movie = file();
  if (!movie) {
    add_str_to_log("ERROR : No input file");
    set_new_state(ProcessTaskState_EndedError);
    return;
  }

  HapTester tester;
  const char* open_failure = nullptr;
  try {
    hap_tester_open(&tester, movie->get_filepath().c_str(), nb_threads_.load());
  } catch (const std::bad_alloc&) {
    open_failure = "ERREUR : Fail to initialize hap file tester (OOM)";
  } catch (const std::exception& e) {
    std::printf("ERREUR : Init tester faile : %s\n", e.what());
    open_failure = "ERREUR : Fail to initialize hap file tester";
  }
  if (open_failure) {
    add_str_to_log(open_failure);
    hap_tester_close(&tester);
    set_end_state_with_error(true, false);
    return;
  }

  // Must precede the first progress update, which is refused while the duration is 0.
  set_duration_process(tester.demuxer.duration_f);
  start_new_step(0);

  bool cancelled = false;
  bool read_error = false;
  for (;;) {
    if (handle_request_between_units()) {
      cancelled = true;
      break;
    }

    std::uint64_t first = 0;
    std::uint32_t joined = hap_tester_join_bank(&tester, &first);
    // Zero means this bank had nothing to collect, so there is nothing to log or count.
    if (joined > 0) {
      check_and_log_result(tester, first, joined);
      update_progress_from_process_frames(tester.nb_frames_done);
    }

    std::uint32_t read = 0;
    try {
      read = hap_tester_read_bank(&tester);
    } catch (const std::bad_alloc&) {
      add_str_to_log("ERROR : Failed to load frames (OOM) (After frame : " + std::to_string(tester.nb_frames_done) +
                     ")");
      // Leaves the loop instead of returning, so frames already being checked still reach the
      // counters and the summary before the task ends with an error.
      read_error = true;
      break;
    } catch (const std::exception& e) {
      std::printf("ERR : Failed to load frames %s (After frame : %u)\n", e.what(), tester.nb_frames_done);
      add_str_to_log("ERROR : Failed to load frames (After frame : " + std::to_string(tester.nb_frames_done) + ")");
      read_error = true;
      break;
    }
    // No frames left to read. A bank started on an earlier turn may still be running; the flush
    // after the loop collects it.
    if (read == 0) break;
    hap_tester_start_bank(&tester);
  }

  if (cancelled) {
    // The current bank was started before the other one: collect it first, so the partial
    // results cover frames 0 to N - 1 without a gap.
    std::uint64_t first = 0;
    const std::uint32_t joined = hap_tester_join_bank(&tester, &first);
    if (joined > 0) {
      check_and_log_result(tester, first, joined);
      update_progress_from_process_frames(tester.nb_frames_done);
    }
  }
  std::uint64_t first = 0;
  const std::uint32_t flushed = hap_tester_flush(&tester, &first);
  if (flushed > 0) {
    check_and_log_result(tester, first, flushed);
    update_progress_from_process_frames(tester.nb_frames_done);
  }
  end_step();

  if (cancelled) {
    add_str_array_to_log({"\nPartial results :", "Process frames : " + std::to_string(tester.nb_frames_done) + "\n"});
  }
  std::vector<std::string> summary = {"Global results :", "Valid frames : " + std::to_string(tester.nb_valid_frames),
                                      "Invalid frames : " + std::to_string(tester.nb_invalid_frames)};
  bool warning = false;
  if (warn_inconsistent_chunk()) {
    summary.push_back("Inconsistent chunk count frames : " + std::to_string(tester.nb_inconsistent_chunk_frames) +
                      " (Occurs sometimes when snappy compression is useless)");
    // With the option off, differing frames neither appear in the summary nor change the end
    // state.
    warning = tester.nb_inconsistent_chunk_frames != 0;
  }
  add_str_array_to_log(summary);
  const bool error = tester.nb_invalid_frames > 0 || read_error;
  hap_tester_close(&tester);
  // After a cancel the state stays Cancelled whatever these two flags say. Otherwise an error
  // takes precedence over a warning.
  set_end_state_with_error(error, warning);
}

}  // namespace pelmo::tasks
