// File import: every way of bringing files in ends in try_load_files.
#include <exception>

#include "app/controller/import_rules.h"
#include "app/controller/main_controller.h"
#include "platform/ui/system_dialogs.h"
#include "playback/audio/mov_audio_sources.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {
namespace {

// Newlines go between the lines and not after the last, so "a" and "b" give two lines and an empty
// list gives an empty string.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace

// Recognises the warning by its texts: title and content must equal what try_load_files passes to
// display_warning for it. Changing the title in one place alone would make the next import drop
// the warning.
bool MainController::banner_shows_output_warning() const {
  return ui_info_error && ui_info_error->isShow && audio_monitor_ && audio_monitor_->is_fallback_output() &&
         ui_info_error->ui_labTitle->text() == "Audio error" &&
         ui_info_error->ui_labContent->text() == audio_monitor_->fallback_warning();
}

// A movie is handled before the wavs, so one list can bring both. index_audio_insert is the place
// of the wavs among the tracks: openDocument passes -1, the mapping panel the place of its drop. A
// return before file_play_obj_ is set leaves the loaded movie and its tracks as they were, though
// play is already paused.
void MainController::try_load_files(const std::vector<std::string>& paths, int64_t index_audio_insert) {
  pause_video();
  // That the sound is not heard outlives an import with nothing to say: a movie opened at
  // launch would otherwise hide it as soon as it was shown.
  const bool output_warning = banner_shows_output_warning();
  if (ui_info_error) ui_info_error->hide_view();

  // One unsupported extension refuses the whole list, whatever else is in it.
  const ImportPaths sorted = sort_import_paths(paths);
  if (sorted.unsupported_extension) {
    display_error("File Import Error", "Unsupported extension (" + *sorted.unsupported_extension + ")");
    return;
  }

  std::vector<std::string> warnings;
  uint64_t nb_supported_audio = 0;
  bool movie_opened = false;
  if (sorted.movie) {
    std::shared_ptr<FileToPlay> movie;
    // Opening can fail in two ways, by an exception or by an error kept in the object. Both are
    // tested on the local pointer, before it replaces the current movie.
    try {
      movie = std::make_shared<FileToPlay>(*sorted.movie);
    } catch (const std::exception& e) {
      display_error("File import error", e.what());
      return;
    }
    if (movie->error()) {
      display_error("File import error", *movie->error());
      return;
    }
    file_play_obj_ = movie;
    movie_opened = true;
    const GlobalSettings& s = *settings_;
    // The warnings are gathered now but shown near the end, since the error of a wav that fails to
    // open takes their place.
    ImportWarningInput in;
    in.data_format_warning = s.get_warning_video_data_format(movie->get_mov_data_format());
    in.warn_not_multiple_4 = s.warn_about_not_multiple_4();
    in.is_multiple_4 = movie->is_multiple_4();
    in.warn_variable_fps = s.warn_about_variable_fps();
    in.is_variable_fps = movie->is_variable_fps();
    in.parser_warnings = movie->get_mov_parser_warning();
    in.warn_high_bitrate = s.warn_about_high_bitrate();
    in.bitrate_bits_by_s = static_cast<double>(movie->get_video_bitrate_bits_by_s());
    in.bitrate_limit = s.warn_bitrate_limit();
    in.bitrate_in_bits = s.ui_bitrate_unit_bits();
    warnings = gather_movie_warnings(in);

    all_audio_src_tracks_->delete_all_tracks();
    const auto tracks = get_array_mov_audio_tracks(movie);
    if (!tracks.empty()) {
      all_audio_src_tracks_->add_tracks(tracks);
      if (s.warn_about_unsupported_audio()) {
        if (auto w = unsupported_audio_warning(all_audio_src_tracks_->get_number_unsupported_audio_tracks()))
          warnings.push_back(*w);
      }
      // Stays 0 for a movie without tracks or with unsupported ones only, which lets the search
      // for wavs beside it run below.
      nb_supported_audio = all_audio_src_tracks_->get_number_supported_audio_tracks();
    }

    set_window_title(toolkit::format_text("Pelmo HAP Player %s : %s", kVersionText, sorted.movie->c_str()));
    const uint32_t duration = movie->get_duration_f();
    if (ui_progress) ui_progress->set_total_frames(duration);
    if (ui_in_out_point) ui_in_out_point->set_duration_f(duration);
    if (ui_controls && ui_controls->ui_time_spend_total) {
      auto* t = ui_controls->ui_time_spend_total;
      const PelRational fps = movie->get_fps_rat();
      t->set_fps(toolkit::TimeRate{fps.num, fps.den});
      t->set_total_time(duration);
      t->set_tc_info(movie->get_timecode_offset(), movie->is_drop_frame_tc());
    }
    if (renderer_) {
      ui_video->make_context_current();
      renderer_->set_video_params(movie.get());
    }
    replace_frame_cache_in_read();
    frame_compressed_buffer_->set_new_file(movie);
    if (renderer_) {
      renderer_->set_zoom_fit();
      renderer_->refresh_vertex();
    }
    refresh_in_out_point_view();
    refresh_pause_frame(0);
    // A drop position referred to the track list that has just been emptied, so the value
    // openDocument uses replaces it.
    index_audio_insert = -1;
  }

  std::vector<std::string> wavs;
  // Wavs named in the list exclude the search beside the movie. They need a movie, but one from
  // the same list is already in file_play_obj_ here.
  if (!sorted.wavs.empty()) {
    if (!file_play_obj_) {
      display_error("File import error", "Mov HAP need to be imported before wav files");
      return;
    }
    wavs = reorganize_wavs_paths(sorted.wavs);
    if (settings_->mute_embed_audio_tracks_when_adding_wav()) all_audio_src_tracks_->mute_embed_tracks();
  } else if (movie_opened && nb_supported_audio == 0 && settings_->import_auto_load_wave_files()) {
    wavs = find_wavs_beside_movie(file_play_obj_->get_filepath());
  }

  bool wav_error = false;
  if (!wavs.empty()) {
    // The tracks are collected first and inserted together: if the third of four wavs fails, the
    // loop ends with one error shown and none of the four is added.
    std::vector<AllAudioSrcTracks::Track> opened;
    for (const auto& path : wavs) {
      auto track = AudioSrcTrack::init_with_wav_filepath(path);
      if (!track || track->error()) {
        display_error("Wav file import error", track ? *track->error() : std::string("Can't open ") + path);
        wav_error = true;
        break;
      }
      opened.push_back(std::move(track));
    }
    if (!wav_error) all_audio_src_tracks_->insert_wav_tracks(opened, index_audio_insert);
  }

  // Runs after a wav error too, as a movie opened above still needs its layout, panels and sound
  // chain.
  all_audio_src_tracks_->guess_layout();
  if (!wav_error && !warnings.empty())
    display_warning("File import Warning", join_lines(warnings));
  else if (!wav_error && output_warning)
    display_warning("Audio error", audio_monitor_->fallback_warning());

  refresh_informations();
  refresh_in_out_point_view();
  // The panel shows the guessed layout first: rebuilding its rows re-applies the layout of
  // its combo box to the source set, which would otherwise undo the guess.
  if (panel_audio_mapping_) panel_audio_mapping_->set_layout(all_audio_src_tracks_->get_out_layout());
  give_tracks_to_mapping_panel();
  // Comes once the tracks and the layout are settled, since it fills the sound buffer from them.
  rebuild_audio_processing();
  update_menu_view();
}

// The choice comes back through a callback, so alive_ is tested before the controller is touched.
// A response other than 1 loads nothing.
void MainController::openDocument() {
  ui::OpenPanelOptions options;
  options.extensions = {"mov", "wav"};
  options.type_name = "QuickTime movies and WAV files";
  std::weak_ptr<bool> alive = alive_;
  ui::run_open_panel(options, [this, alive](int response, std::vector<std::string> paths) {
    const auto a = alive.lock();
    if (a && *a && response == 1) try_load_files(paths, -1);
  });
}

void MainController::refresh_informations() {
  if (file_play_obj_ && ui_information)
    ui_information->set_information_from_file(file_play_obj_.get(), all_audio_src_tracks_.get());
}

}  // namespace pelmo::app
