// Helpers of the analysis dialogs' tests: HAP movies of our own writer, running a dialog's
// task to its end, and reading back a saved report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fixtures/mov_writer.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "playback/file/file_to_play.h"
#include "playback/hap_movie.h"
#include "tasks/progress/view_progress_task.h"
#include "toolkit/buttons/view_btn_image.h"

namespace pelmo::tasks::testing {

// A HAP movie of `count` frames at 25 fps; frame `corrupt` (when below count) is not HAP
// data.
inline std::string write_test_movie(const pelmo::testing::TempDir& dir, const std::string& name, uint32_t count,
                                    uint32_t corrupt = UINT32_MAX, uint16_t width = 64, uint16_t height = 32) {
  pelmo::testing::MovSpec spec;
  pelmo::testing::MovVideoTrack track;
  track.width = width;
  track.height = height;
  const auto& hap = pelmo::testing::kHapVariants[0];
  for (uint32_t i = 0; i < count; ++i)
    track.frames.push_back(i == corrupt ? pelmo::testing::Bytes(40, 0x55)
                                        : pelmo::testing::hap_variant_frame(hap, width, height, 1, i + 1));
  spec.video.push_back(track);
  const std::string path = dir.file(name);
  pelmo::testing::mov_write(path, spec);
  return path;
}

// The state the progress view shows, read from its buttons: true once no button is left
// to press (the task ended or was stopped).
inline bool progress_view_finished(const ViewProgressTask& view) {
  return !view.ui_btn_run_pause->is_enabled() && !view.ui_btn_stop->is_enabled();
}

// Presses the run button as the user does and waits for the task's end.
inline bool run_to_end(ui::Window& dialog, ViewProgressTask& view, double timeout_s = 60) {
  dialog.order_front();
  pelmo::testing::click_at(*view.ui_btn_run_pause, {5, 5});
  return pelmo::testing::run_until([&] { return progress_view_finished(view); }, timeout_s);
}

inline std::string read_file(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

}  // namespace pelmo::tasks::testing
