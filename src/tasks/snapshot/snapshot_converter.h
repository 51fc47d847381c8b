// SnapshotConverter: writes one frame of the open movie as a JPEG or PNG file into the
// folder the preferences choose, named from the movie and the frame's time. The look
// (background, alpha interpretation, scaling quality, crop box display, visible guides)
// comes from the video view's drawing state, the export parameters and colours from the
// preferences. One converter serves one snapshot; main thread only.
//
// Usage: construct, check error(); process_for_frame(n); check error() again, and on
// success tell the user target_path().
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "media/frame/video_frame.h"
#include "processing/render/render_params.h"
#include "processing/video/video_graph_tree.h"
#include "tasks/snapshot/snapshot_name.h"

class GlobalSettings;
class FileToPlay;
struct PlayerVideoDrawCalcC;

class SnapshotConverter {
 public:
  // `renderer_view` is the renderer's drawing state (the renderer's calc()). Never throws
  // for a failure it reports: a null argument gives "Internal error (Settings)",
  // "Internal error (File)" or "Internal error (Renderer)", and nothing else is set up.
  // The file must outlive the converter.
  SnapshotConverter(const GlobalSettings* settings, FileToPlay* file, const PlayerVideoDrawCalcC* renderer_view);
  ~SnapshotConverter();
  SnapshotConverter(const SnapshotConverter&) = delete;
  SnapshotConverter& operator=(const SnapshotConverter&) = delete;

  // Builds the name, reads frame `n` (0-based) and writes the file. Does nothing when the
  // converter already failed.
  void process_for_frame(uint32_t n);
  // Sets target_path for frame `n`, or error.
  void create_target_path_for_frame(uint32_t n);

  // An output dimension from the preferences: above 65535 gives 65535, below 5 gives 4.
  static uint32_t check_dst_dim(uint64_t value);

  // The failure of the first failing step; nothing while all went well.
  const std::optional<std::string>& error() const { return error_; }
  const std::optional<std::string>& target_path() const { return target_path_; }
  const std::optional<std::string>& target_folder() const { return target_folder_; }
  SnapshotTimeMode time_mode() const { return time_mode_; }
  // The render request as set up at construction.
  const PlayerRenderLayoutParams& snapshot_process() const { return snapshot_process_; }

 private:
  void init(const GlobalSettings& settings, const PlayerVideoDrawCalcC& view);
  bool set_up_target_folder(const GlobalSettings& settings);

  std::optional<std::string> error_;
  std::optional<std::string> target_path_;
  std::optional<std::string> target_folder_;
  VideoGraphTree* process_tree_ = nullptr;
  FileToPlay* file_mov_ = nullptr;
  VideoFrame* src_frame_data_ = nullptr;
  SnapshotTimeMode time_mode_ = SNAPSHOT_TIME_HH_MM_SS_MMM;
  PlayerRenderLayoutParams snapshot_process_{};
};
