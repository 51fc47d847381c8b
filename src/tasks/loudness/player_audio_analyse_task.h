// The loudness analysis: the open movie's sound as the user mapped it (embedded PCM tracks
// and external WAV files, in the track set's output layout, at 48000 Hz), read in chunks
// of 10 seconds on the task's worker and measured for EBU R128 integrated loudness, the true
// peak of every output channel and whether it is all silent. The results are read once the
// task reached state 6.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/audio/audio_pcm_frame.h"
#include "processing/audio/audio_analyser_loudness.h"
#include "processing/audio/player_audio_reader.h"
#include "tasks/framework/base_process_task.h"

class FileToPlay;
class AllAudioSrcTracks;

namespace pelmo::tasks {

// Reader, analyser, chunk buffer and results of one analysis.
struct PlayerAudioAnalyseProcess {
  PlayerAudioReader reader{};
  AudioAnalyser* analyser = nullptr;  // owned
  AudioPcmFrame frame{};              // the chunk the reader writes and the analyser reads
  AudioAnalyserLoudnessResults2 results{};
  uint64_t nb_samples_total = 0;
  uint64_t nb_samples_done = 0;
};

class PlayerAudioAnalyseTask : public BaseProcessTask {
 public:
  // Takes what it reads of the file and the track set (paths, rate, duration, layout and
  // the mapping of every source channel) now, on the caller's thread: the worker never
  // touches the track set, which the interface may change meanwhile. `in_point` and
  // `out_point` are frames, -1 when not set.
  PlayerAudioAnalyseTask(std::shared_ptr<FileToPlay> file, std::shared_ptr<AllAudioSrcTracks> tracks,
                         int32_t in_point, int32_t out_point, bool need_silent_test, bool need_true_peak,
                         bool need_loudness);
  ~PlayerAudioAnalyseTask() override;

  std::shared_ptr<FileToPlay> file() const { return file_; }
  std::shared_ptr<AllAudioSrcTracks> all_audio_tracks() const { return tracks_; }
  int32_t in_point() const { return in_point_; }
  int32_t out_point() const { return out_point_; }

  // Builds the reader, the chunk frame and the analyser; false after logging why not. On
  // the worker.
  bool create_audio_analyse();

  // Results, valid after the end state 6.
  // Integrated loudness of measurement states 0 and 1, LUFS.
  void get_results_integrated_loudness(double out[2]) const;
  // True peaks of output channels 0 to 7, dB; minus infinity for a silent channel.
  void get_results_true_peak(double out[8]) const;
  bool get_results_is_all_silent_track() const;
  // Samples the analysis reads (known once the reader is set up) and has read.
  uint64_t nb_samples_total() const { return process_.nb_samples_total; }
  uint64_t nb_samples_done() const { return process_.nb_samples_done; }

 protected:
  void core_process_func() override;
  // Runs on the worker after each chunk (samples read so far); nothing here.
  virtual void chunk_processed(uint64_t samples_done) { (void)samples_done; }

 private:
  // A source channel with its output mask.
  struct ChannelRoute {
    uint32_t channel;
    uint64_t mask;
  };
  struct MovTrackRoutes {
    uint32_t track_index;
    std::vector<ChannelRoute> channels;
  };
  struct WavRoutes {
    std::string path;
    std::vector<ChannelRoute> channels;
  };
  // What the analysis reads, taken from the file and the track set at creation.
  struct Sources {
    std::string mov_path;
    uint32_t duration_f = 0;
    PelRational fps{25, 1};
    AudioLayout layout = 1;
    uint64_t nb_channels = 0;
    std::vector<MovTrackRoutes> mov_tracks;
    std::vector<WavRoutes> wav_files;
  };

  void build_params();

  const std::shared_ptr<FileToPlay> file_;
  const std::shared_ptr<AllAudioSrcTracks> tracks_;
  std::optional<Sources> sources_;  // none without a file or a track set
  const int32_t in_point_, out_point_;
  const uint32_t step_num_ = 0;
  const bool all_silence_test_, true_peak_test_, loudness_test_;
  PlayerAudioAnalyseProcess process_;
  PlayerAudioReaderParams audio_params_{};
};

}  // namespace pelmo::tasks
