/*
 * Measures loudness, true peaks and silence by reading the mixed sound chunk by chunk into an
 * analyser. The constructor copies the file's data and the channel routes into sources_; the run
 * then builds the reader's parameters from that copy, creates the reader, frame and analyser in
 * that order, and loops until no samples come or a request ends it. Finishing the analyser yields
 * the results, which are copied into process_ for the getters. The getters are therefore
 * meaningful only once the run has got that far.
 */
#include "tasks/loudness/player_audio_analyse_task.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "platform/base/log.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "playback/file/file_to_play.h"

namespace pelmo::tasks {

namespace {
// Given to both the reader and the analyser, so they agree on the chunk size: 10 seconds at 48000
// Hz is 480000 samples per channel.
constexpr uint32_t kChunkSeconds = 10;
constexpr uint32_t kOutFrequency = 48000;
}  // namespace

PlayerAudioAnalyseTask::PlayerAudioAnalyseTask(std::shared_ptr<FileToPlay> file,
                                               std::shared_ptr<AllAudioSrcTracks> tracks, int32_t in_point,
                                               int32_t out_point, bool need_silent_test, bool need_true_peak,
                                               bool need_loudness)
    : file_(std::move(file)),
      tracks_(std::move(tracks)),
      in_point_(in_point),
      out_point_(out_point),
      all_silence_test_(need_silent_test),
      true_peak_test_(need_true_peak),
      loudness_test_(need_loudness) {
  // The frame and parameters are initialised even if the task never runs, because the destructor
  // frees them in every case.
  audio_pcm_frame_init(process_.frame);
  player_audio_reader_params_init(audio_params_, 0, 0);
  audio_params_.layout = AUDIO_LAYOUT_STEREO;
  audio_params_.fps = PelRational{25, 1};
  audio_params_.in_point = -1;
  audio_params_.out_point = -1;
  audio_params_.out_frequence = kOutFrequency;
  // Leaves sources_ empty, which create_audio_analyse later reports as an error.
  if (!file_ || !tracks_) return;
  Sources s;
  s.mov_path = file_->get_filepath();
  s.duration_f = file_->get_duration_f();
  s.fps = file_->get_fps_rat();
  s.layout = tracks_->get_out_layout();
  s.nb_channels = tracks_->get_nb_all_tracks_channels();
  // Each channel is stored with its mask of enabled output channels. As this is a copy, routing
  // changed after construction does not reach the analysis.
  for (const auto& track : tracks_->get_mov_pcm_tracks_for_render()) {
    MovTrackRoutes routes{track->pl_audio_src_track()->mov_track_index, {}};
    for (uint32_t c = 0; c < track->channels(); ++c) routes.channels.push_back({c, track->get_enabled_user_channel_mask(c)});
    s.mov_tracks.push_back(std::move(routes));
  }
  for (const auto& track : tracks_->get_wav_tracks_for_render()) {
    WavRoutes routes{track->get_filepath(), {}};
    for (uint32_t c = 0; c < track->channels(); ++c) routes.channels.push_back({c, track->get_enabled_user_channel_mask(c)});
    s.wav_files.push_back(std::move(routes));
  }
  // Assigned last, so a filled sources_ is a complete one.
  sources_ = std::move(s);
}

PlayerAudioAnalyseTask::~PlayerAudioAnalyseTask() {
  // Must come first: a run still going uses the reader, analyser and frame freed below.
  stop_process();
  player_audio_reader_free(process_.reader);
  audio_analyser_free(process_.analyser);
  audio_pcm_frame_free_data(process_.frame);
  player_audio_reader_params_free(audio_params_);
}

void PlayerAudioAnalyseTask::build_params() {
  // The caller must have checked that sources_ is filled.
  const Sources& s = *sources_;
  audio_params_.layout = s.layout;
  // With no channels the constructor's empty parameters are kept, and only the layout, duration,
  // rate and range are filled in.
  if (s.nb_channels == 0) {
    log_line("INFO : No audio in");
  } else {
    // Releases the constructor's parameters before they are initialised again for the real number
    // of wave files and channels.
    player_audio_reader_params_free(audio_params_);
    const uint64_t wavs = s.wav_files.size();
    player_audio_reader_params_init(audio_params_, static_cast<uint32_t>(wavs),
                                    static_cast<uint32_t>(s.nb_channels));
    audio_params_.layout = s.layout;
    audio_params_.out_frequence = kOutFrequency;
    player_audio_reader_params_set_mov_file(audio_params_, s.mov_path.c_str());
    for (const MovTrackRoutes& t : s.mov_tracks)
      for (const ChannelRoute& r : t.channels)
        player_audio_reader_params_add_mov_track(audio_params_, t.track_index, r.channel, r.mask);
    for (const WavRoutes& w : s.wav_files) {
      // Adding a track names no file, so a file's channels have to be added right after it and
      // before the next file.
      player_audio_reader_params_add_wav_file(audio_params_, w.path.c_str());
      for (const ChannelRoute& r : w.channels) player_audio_reader_params_add_wav_track(audio_params_, r.channel, r.mask);
    }
  }
  audio_params_.duration_f = s.duration_f;
  audio_params_.fps = s.fps;
  audio_params_.in_point = in_point_;
  audio_params_.out_point = out_point_;
}

bool PlayerAudioAnalyseTask::create_audio_analyse() {
  if (!sources_) {
    std::printf("No input file or no audio tracks\n");
    add_str_to_log("ERROR : No input file, or no audio tracks");
    set_new_state(ProcessTaskState_EndedError);
    return false;
  }
  try {
    // Each step feeds the next: parameters make the reader, the reader shapes the frame, and the
    // frame gives the analyser its channels and frequency. On an exception, whatever was already
    // made stays in process_ for the destructor to free.
    build_params();
    player_audio_reader_init(process_.reader, audio_params_, kChunkSeconds);
    player_audio_reader_init_out_frame(process_.frame, process_.reader);
    process_.nb_samples_total = process_.reader.nb_samples_total;
    AudioAnalyserParams ap{};
    ap.nb_sec = kChunkSeconds;
    ap.channels = process_.frame.channels;
    ap.descriptor = AUDIO_PCM_F32_LE;
    ap.is_planar = 1;
    ap.frequence = process_.frame.frequence;
    AudioAnalyserLoudnessOptions options{};
    // Short-term loudness and range follow the loudness flag; peaks and the silence test have
    // flags of their own.
    options.need_loudness = loudness_test_;
    options.need_short_term = loudness_test_;
    options.need_range = loudness_test_;
    options.need_peaks = true_peak_test_;
    options.need_silent_test = all_silence_test_;
    process_.analyser = audio_analyser_loudness_create(ap, options);
    return true;
  } catch (const std::bad_alloc&) {
    // This handler has to precede the general one, since bad_alloc is itself a std::exception.
    std::printf("Memory error audio analyse\n");
    add_str_to_log("ERREUR : Fail to initialize (OOM)");
  } catch (const std::exception& e) {
    std::printf("ERREUR : Init Audio analyser failed : %s\n", e.what());
    add_str_to_log("ERREUR : Fail to initialize");
  }
  return false;
}

void PlayerAudioAnalyseTask::core_process_func() {
  if (!create_audio_analyse()) {
    log_line("Create audio analyse failed");
    set_end_state_with_error(true, false);
    return;
  }
  start_new_step(step_num_);
  // Progress is counted in samples, the unit of both the total and nb_samples_done.
  set_duration_process(process_.nb_samples_total);
  bool failed = false;
  try {
    for (;;) {
      const uint64_t n = player_audio_reader_process(process_.reader, process_.frame);
      if (n > 0) {
        audio_analyser_process(process_.analyser, process_.frame);
        process_.nb_samples_done += n;
      }
      update_progress_from_process_frames(process_.nb_samples_done);
      // Zero samples mean the end of the sound. The test follows the progress update, so the final
      // count is reported, but no chunk is announced for an empty read.
      if (n == 0) break;
      chunk_processed(process_.nb_samples_done);
      // Leaving here is not a failure: the analyser is still finished below, on the part read so
      // far.
      if (handle_request_between_units()) break;
    }
  } catch (...) {
    log_current_process_error();
    failed = true;
  }
  try {
    // Also runs after a failed read; failed stays true then, even if results come out.
    audio_analyser_finish(process_.analyser);
    const auto* results = static_cast<const AudioAnalyserLoudnessResults2*>(process_.analyser->results);
    if (!results) throw std::runtime_error("Invalid results");
    // Copied by value, so the getters don't depend on the analyser's own results.
    process_.results = *results;
  } catch (const std::exception& e) {
    std::printf("ERREUR : process file : %s\n", e.what());
    add_str_to_log(std::string("ERREUR : Fail to process : ") + e.what());
    failed = true;
  }
  set_end_state_with_error(failed, false);
}

void PlayerAudioAnalyseTask::get_results_integrated_loudness(double out[2]) const {
  out[0] = process_.results.integrated[0];
  out[1] = process_.results.integrated[1];
}

void PlayerAudioAnalyseTask::get_results_true_peak(double out[8]) const {
  // All eight entries are copied whatever the channel count; the caller uses only as many as it
  // has rows.
  for (int i = 0; i < 8; ++i) out[i] = process_.results.true_peak_db[i];
}

bool PlayerAudioAnalyseTask::get_results_is_all_silent_track() const { return process_.results.is_all_silent != 0; }

}  // namespace pelmo::tasks
