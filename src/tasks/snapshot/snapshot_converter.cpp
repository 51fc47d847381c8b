/*
 * Gathers the preferences, the view's drawing state and the movie's properties into one render
 * request, builds a processing graph from it, and later runs a single frame through that graph
 * into a file. Construction does the set-up: folder first, then the request, then the graph,
 * because the graph is built from the finished request. Rendering a frame then picks the path,
 * loads the frame, processes it and writes it. The steps share error_: set-up stops at a failed
 * folder, and a frame is not rendered once an error is set.
 */
#include "tasks/snapshot/snapshot_converter.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/base/log.h"
#include "platform/base/standard_folders.h"
#include "playback/file/file_to_play.h"
#include "playback/player_video_draw_calc.h"
#include "playback/renderer_view_modes.h"
#include "settings/global_settings.h"
#include "tasks/snapshot/snapshot_background.h"

namespace {

// A new request with the record's own defaults; setters overwrite only what they name.
PlayerRenderLayoutParams default_request() {
  // The braces zero whatever has no default of its own, so only the values that differ are
  // assigned below.
  PlayerRenderLayoutParams p{};
  p.render_video_fmt = RENDER_VIDEO_FMT_JPEG;
  // A JPEG has no alpha to keep. A premultiplied picture over black is its colour as
  // stored, the alpha dropped, as the video view shows it; alpha mode 1 here would
  // un-premultiply it first and turn faint pixels bright.
  p.dst_alpha_mode = 0;
  p.jpeg_quality = 100;
  p.scale_quality = 1;
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, yellow[4] = {1, 1, 0, 1};
  std::copy(red, red + 4, p.safe_area_action);
  std::copy(green, green + 4, p.safe_area_title);
  std::copy(yellow, yellow + 4, p.guide_video_area_color);
  p._use_slice_threading_main_process = 1;
  p._need_alpha_out = 1;
  p._can_do_in_place_video_processing = 1;
  return p;
}

// The comparison is made in 64 bits before narrowing, so a huge preference value cannot wrap into
// the valid range. 0 becomes 1, 85 stays 85 and 150 becomes 100.
uint32_t clamp_jpeg_quality(uint64_t q) {
  if (q == 0) return 1;
  return q > 100 ? 100u : static_cast<uint32_t>(q);
}

}  // namespace

SnapshotConverter::SnapshotConverter(const GlobalSettings* settings, FileToPlay* file,
                                     const PlayerVideoDrawCalcC* renderer_view)
    : snapshot_process_(default_request()) {
  // Allocated ahead of the argument checks, so the destructor has a frame to release on the early
  // returns as well.
  src_frame_data_ = video_frame_alloc();
  if (!settings) {
    error_ = "Internal error (Settings)";
    return;
  }
  if (!file) {
    error_ = "Internal error (File)";
    return;
  }
  if (!renderer_view) {
    error_ = "Internal error (Renderer)";
    return;
  }
  // Stored only once all three arguments are present. After an early return it stays null, and
  // error_ tells why.
  file_mov_ = file;
  init(*settings, *renderer_view);
}

SnapshotConverter::~SnapshotConverter() {
  // process_tree_ is still null here when set-up ended before the graph was built.
  video_frame_free(&src_frame_data_);
  video_graph_tree_free(&process_tree_);
}

// Works on the 64-bit preference value, so the clamp comes before the narrowing: 70000 gives
// 65535, 1920 stays 1920 and 0 gives 4.
uint32_t SnapshotConverter::check_dst_dim(uint64_t value) {
  if (value > 65535) return 65535;
  if (value < 5) return 4;
  return static_cast<uint32_t>(value);
}

bool SnapshotConverter::set_up_target_folder(const GlobalSettings& settings) {
  // Left without a value by an unknown mode, which is reported apart from a folder that is known
  // but empty. Mode 1 gives an empty one for a bare file name such as "clip.mov", whose parent
  // path is "".
  std::optional<std::string> folder;
  switch (settings.snapshot_dst_folder_mode()) {
    case 0:
      folder = pelmo::user_desktop_folder();
      break;
    case 1:
      folder = std::filesystem::path(file_mov_->get_filepath()).parent_path().string();
      break;
    case 2:
      folder = settings.snapshot_custom_folder_path();
      break;
    default:
      break;
  }
  if (!folder) {
    error_ = "Invalid destination folder";
    return false;
  }
  if (folder->empty()) {
    error_ = "Invalid destination folder (empty)";
    return false;
  }
  std::error_code ec;
  // A folder that already exists is no error here. The is_directory test also covers a path held
  // by something other than a folder, for which ec may stay clear; the reason text is then
  // supplied by hand.
  std::filesystem::create_directories(*folder, ec);
  if (ec || !std::filesystem::is_directory(*folder)) {
    const std::string reason = ec ? ec.message() : std::string("Not a directory");
    pelmo::log_line("Failed to create directory \"" + *folder + "\". Error: " + reason);
    error_ = "Can't create target directory";
    return false;
  }
  // Set only when the folder is known to exist; create_target_path_for_frame takes a missing value
  // as a failed set-up.
  target_folder_ = std::move(folder);
  return true;
}

void SnapshotConverter::init(const GlobalSettings& settings, const PlayerVideoDrawCalcC& view) {
  const Mov_Demuxer* mov = file_mov_->get_mov_demuxer_p();
  const uint32_t src_width = mov->width, src_height = mov->height;
  const uint32_t dst_width = check_dst_dim(settings.snapshot_scale_width());
  const uint32_t dst_height = check_dst_dim(settings.snapshot_scale_height());

  const uint32_t bg_code = renderer_background_mode_enum(view.canvas.bg_mode);
  const uint32_t scaling_quality = renderer_scaling_quality_enum(view.scaling_quality);
  const uint32_t alpha_mode = renderer_alpha_mode_enum(view.alpha_mode);

  // The request is not filled and no graph is built without a folder; error_ already holds the
  // reason.
  if (!set_up_target_folder(settings)) return;
  time_mode_ = settings.snapshot_time_mode();

  PlayerRenderLayoutParams& p = snapshot_process_;
  // Both conditions are needed: the view must be showing that box and the movie must carry its
  // metadata. Otherwise the request keeps its default crop fields.
  if (view.crop_box_display_mode == CROP_BOX_DISPLAY_WINDOW && file_mov_->have_crop_box_metadata()) {
    const PelmoMetadata& m = mov->pel_metadata;
    p.apply_crop_box_metadata = 1;
    p.crop_box_display_width = m.crop_box_display_width;
    p.crop_box_display_height = m.crop_box_display_height;
    p.crop_box_origin_x = m.crop_box_origin_x;
    p.crop_box_origin_y = m.crop_box_origin_y;
  }

  uint64_t scale_mode = settings.snapshot_scale_mode();
  // An unknown mode costs only a log line, not the snapshot. The test relies on
  // SNAPSHOT_SCALE_FIT_PAD being the highest mode, and runs on the 64-bit value before the cast
  // below could cut a large number down to a valid one.
  if (scale_mode > SNAPSHOT_SCALE_FIT_PAD) {
    pelmo::log_line("Warning : invalid scale mode : " + std::to_string(scale_mode));
    scale_mode = SNAPSHOT_SCALE_SAME;
  }
  const uint32_t jpeg_quality = clamp_jpeg_quality(settings.snapshot_jpeg_qual());

  render_params_set_source(&p, src_width, src_height, mov->codec, mov->sub_codec, file_mov_->have_alpha() ? 0 : 1, 0);

  float colors[8];
  snapshot_background_colors(bg_code, settings, colors);
  render_params_set_background(&p, bg_code, alpha_mode, colors);

  switch (settings.snapshot_format()) {
    case 0:
      render_params_set_output_jpeg(&p, jpeg_quality);
      break;
    case 1:
      render_params_set_output_png(&p);
      break;
    // No output setter runs for an unknown format, so the JPEG format and quality 100 from
    // default_request stand and the preference's quality is not applied.
    default:
      pelmo::log_line("Warning : invalid format : " + std::to_string(settings.snapshot_format()));
      break;
  }

  render_params_set_scale(&p, dst_width, dst_height, static_cast<uint32_t>(scale_mode), scaling_quality);

  // Guide colours are handed over only for guides the view is showing, so the picture matches the
  // screen.
  if (view.show_safe_area) {
    float action[4], title[4];
    snapshot_color_floats(settings.ui_col_safe_area_action(), action);
    snapshot_color_floats(settings.ui_col_safe_area_title(), title);
    render_params_set_safe_area(&p, action, title);
  }
  if (view.show_video_area) {
    float color[4];
    snapshot_color_floats(settings.ui_col_video_area(), color);
    render_params_set_guide(&p, color);
  }

  // Comes after every setter, since the graph is built from the request as it stands now.
  // Exceptions end here as error texts, which keeps the constructor from throwing them. bad_alloc
  // must be caught first because it is itself a std::exception.
  try {
    render_params_build_graph(&p, &process_tree_);
  } catch (const std::bad_alloc&) {
    error_ = "Failed to create snapshot graph OOM";
  } catch (const std::exception& e) {
    pelmo::log_line(std::string("Failed to create snapshot graph ") + e.what());
    error_ = "Snapshot creation initialization failed";
  }
}

void SnapshotConverter::create_target_path_for_frame(uint32_t n) {
  // Cleared first, so a failure below cannot leave the path of an earlier frame behind.
  target_path_.reset();
  if (!target_folder_) {
    error_ = "No target directory";
    return;
  }
  const std::string base = file_mov_->get_basename_no_ext();
  // Taken from the request rather than the preference, so the extension follows the format that
  // will really be written, even after the fallback for an unknown one.
  const std::string extension = snapshot_extension(snapshot_process_.render_video_fmt);
  SnapshotTiming timing;
  timing.fps_float = file_mov_->get_fps_float();
  const PelRational rate = file_mov_->get_fps_rat();
  timing.fps_num = rate.num;
  timing.fps_den = rate.den;
  timing.timecode_offset = file_mov_->get_timecode_offset();
  timing.drop_frame = file_mov_->is_drop_frame_tc();
  // For a movie "clip" in frame number mode, frame 120 gives "clip_120"; the extension and any
  // suffix are added by snapshot_free_path.
  const std::string name = base + "_" + snapshot_time_text(time_mode_, n, timing);
  target_path_ = snapshot_free_path(*target_folder_, name, extension);
}

void SnapshotConverter::process_for_frame(uint32_t n) {
  // A converter whose set-up failed keeps its first error and renders nothing.
  if (error_) return;
  if (!file_mov_) {
    pelmo::log_line("No file mov");
    error_ = "Invalid input file";
    return;
  }
  create_target_path_for_frame(n);
  if (error_) return;
  // snapshot_free_path has just found this path unused, so the test catches a file that appeared
  // in the meantime.
  if (snapshot_file_exists(*target_path_)) {
    error_ = "Target snapshot file already exist\n" + *target_path_;
    return;
  }
  if (!process_tree_) {
    error_ = "Snapshot processing error";
    return;
  }

  // An older error of the file is dropped first, so the text read after a failed load belongs to
  // this load.
  file_mov_->clear_error();
  if (!file_mov_->load_frame(n, src_frame_data_)) {
    error_ = file_mov_->error().value_or("Snapshot processing error");
    return;
  }
  try {
    // The order matters: the frame must have gone through the graph before the graph's result is
    // written out.
    render_params_process_frame(&snapshot_process_, process_tree_, src_frame_data_);
    render_params_write_output_file(&snapshot_process_, process_tree_, target_path_->c_str());
  } catch (const std::bad_alloc&) {
    error_ = "Snapshot processing error (OOM)";
  } catch (const std::exception& e) {
    pelmo::log_line(std::string("Error snapshot : ") + e.what());
    error_ = "Snapshot processing error";
  }
}
