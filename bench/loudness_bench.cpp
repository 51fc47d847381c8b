// Loudness analysis speed as a multiple of real time: the analysis reader and the EBU R128
// analyser with every measurement (integrated, momentary, short-term, range, sample and true
// peak), as the analysis task runs them, beside ffmpeg's ebur128 filter on the same mix with
// the same measurements (peak=sample+true). The second line of each input shows the time
// spent in the reader's calls and in the analyser's (which includes waiting for the previous
// block's measurement), and the machine's load average while it ran. Two inputs, written by
// ffmpeg into a temporary folder when the program starts: a movie with one stereo 48 kHz PCM
// track (Stereo layout), and a movie with one 5.1 48 kHz PCM track plus a 44.1 kHz stereo
// WAV mapped onto the surrounds (5.1 layout). The noise has fixed seeds, so the loudness
// figures of two builds can be compared.
// Usage: pelmo_loudness_bench [seconds of sound, default 3600]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "processing/audio/audio_analyser_loudness.h"
#include "processing/audio/player_audio_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Route {
  uint32_t src, track, channel;
  uint64_t mask;
};

struct Result {
  double seconds;
  double integrated;
  double read_seconds;     // inside the reader's calls
  double analyse_seconds;  // inside the analyser's calls
};

Result run_ours(AudioLayout layout, const std::string& movie, const std::string& wav,
                const std::vector<Route>& routes, uint32_t duration_f) {
  PlayerAudioReaderParams p;
  player_audio_reader_params_init(p, wav.empty() ? 0 : 1, uint32_t(routes.size()));
  p.layout = layout;
  player_audio_reader_params_set_mov_file(p, movie.c_str());
  for (const Route& r : routes)
    if (r.src == 0) player_audio_reader_params_add_mov_track(p, r.track, r.channel, r.mask);
  if (!wav.empty()) {
    player_audio_reader_params_add_wav_file(p, wav.c_str());
    for (const Route& r : routes)
      if (r.src == 1) player_audio_reader_params_add_wav_track(p, r.channel, r.mask);
  }
  p.duration_f = duration_f;
  p.fps = PelRational{25, 1};
  p.in_point = p.out_point = -1;
  p.out_frequence = 48000;

  const Clock::time_point t0 = Clock::now();
  PlayerAudioReader reader{};
  player_audio_reader_init(reader, p, 10);
  AudioPcmFrame out;
  audio_pcm_frame_init(out);
  player_audio_reader_init_out_frame(out, reader);
  const AudioAnalyserParams ap{10, audio_layout_nb_channels(layout), AUDIO_PCM_F32_LE, 1, 48000, 0,
                               0};
  AudioAnalyser* an = audio_analyser_loudness_create(ap, {1, 1, 1, 1, 1});
  double read_sec = 0, analyse_sec = 0;
  for (;;) {
    const Clock::time_point r0 = Clock::now();
    const uint64_t n = player_audio_reader_process(reader, out);
    const Clock::time_point r1 = Clock::now();
    read_sec += std::chrono::duration<double>(r1 - r0).count();
    if (n == 0) break;
    audio_analyser_process(an, out);
    analyse_sec += seconds_since(r1);
  }
  audio_analyser_finish(an);
  const double elapsed = seconds_since(t0);
  const double integrated = static_cast<AudioAnalyserLoudnessResults2*>(an->results)->integrated[0];
  audio_analyser_free(an);
  audio_pcm_frame_free_data(out);
  player_audio_reader_free(reader);
  player_audio_reader_params_free(p);
  return {elapsed, integrated, read_sec, analyse_sec};
}

// ffmpeg run directly: the test helper would keep hour-long outputs in the fixture cache.
void ffmpeg(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"ffmpeg",    "-nostdin", "-hide_banner",
                                   "-loglevel", "error",    "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (pelmo::testing::run_tool(argv).exit_code != 0) throw std::runtime_error("ffmpeg failed");
}

double run_ffmpeg(const std::vector<std::string>& args) {
  const Clock::time_point t0 = Clock::now();
  ffmpeg(args);
  return seconds_since(t0);
}

// The machine's 1-minute load average, as a note beside the figures.
double load_average() {
  double load = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &load) != 1) load = -1;
    std::fclose(f);
  }
  return load;
}

void report(const char* name, double sound_sec, const Result& ours, double ffmpeg_sec) {
  printf(
      "%-26s ours %6.2f s = %6.1f x real time (I %.3f LUFS) | ffmpeg ebur128 peak=sample+true "
      "%6.2f s = %6.1f x | ours / ffmpeg %.2f\n",
      name, ours.seconds, sound_sec / ours.seconds, ours.integrated, ffmpeg_sec,
      sound_sec / ffmpeg_sec, ffmpeg_sec / ours.seconds);
  printf("%-26s ours: %.2f s in the reader's calls, %.2f s in the analyser's; load average %.1f\n",
         "", ours.read_seconds, ours.analyse_seconds, load_average());
  fflush(stdout);
}

void run(int sec) {
  const std::string d = std::to_string(sec);
  const uint32_t frames = uint32_t(sec) * 25;
  pelmo::testing::TempDir dir;
  const std::string stereo = dir.file("stereo.mov"), surround = dir.file("surround.mov"),
                    wav = dir.file("w44.wav");
  const std::string video = "testsrc2=s=64x32:r=25:d=" + d;
  const std::string noise = "anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:seed=7:d=" + d;
  printf("Writing %d s of sound...\n", sec);
  fflush(stdout);
  ffmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", noise + ",pan=stereo|c0=c0|c1=0.8*c0",
          "-map", "0", "-map", "1", "-c:v", "hap", "-c:a", "pcm_s16le", stereo});
  ffmpeg({"-f", "lavfi", "-i", video, "-f", "lavfi", "-i",
          noise + ",pan=5.1|c0=c0|c1=0.9*c0|c2=0.8*c0|c3=0.5*c0|c4=0.7*c0|c5=0.6*c0", "-map", "0",
          "-map", "1", "-c:v", "hap", "-c:a", "pcm_s16le", surround});
  ffmpeg({"-f", "lavfi", "-i",
          "anoisesrc=color=white:amplitude=0.1:sample_rate=44100:seed=11:d=" + d +
              ",pan=stereo|c0=c0|c1=0.5*c0",
          "-c:a", "pcm_s16le", wav});

  // The files were just written: both sides read them from the page cache.
  const Result s_ours =
      run_ours(AUDIO_LAYOUT_STEREO, stereo, "", {{0, 0, 0, 1}, {0, 0, 1, 2}}, frames);
  const double s_ff = run_ffmpeg(
      {"-i", stereo, "-map", "0:a:0", "-af", "ebur128=peak=sample+true", "-f", "null", "-"});
  report("Stereo 48 kHz", sec, s_ours, s_ff);

  std::vector<Route> routes;
  for (uint32_t c = 0; c < 6; ++c) routes.push_back({0, 0, c, uint64_t{1} << c});
  routes.push_back({1, 0, 0, 16});
  routes.push_back({1, 0, 1, 32});
  const Result m_ours = run_ours(AUDIO_LAYOUT_5_1, surround, wav, routes, frames);
  const double m_ff =
      run_ffmpeg({"-i", surround, "-i", wav, "-filter_complex",
                  "[0:a:0]aformat=sample_fmts=fltp:channel_layouts=5.1[a];"
                  "[1:a]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo[w];"
                  "[a][w]amerge=inputs=2,pan=5.1|c0=c0|c1=c1|c2=c2|c3=c3|c4=c4+c6|c5=c5+c7,ebur128="
                  "peak=sample+true",
                  "-f", "null", "-"});
  report("5.1 48 kHz + WAV 44.1 kHz", sec, m_ours, m_ff);
}

}  // namespace

int main(int argc, char** argv) {
  const int sec = argc > 1 ? std::atoi(argv[1]) : 3600;
  if (sec <= 0) {
    fprintf(stderr, "usage: %s [seconds]\n", argv[0]);
    return 2;
  }
  if (!pelmo::testing::tool_available("ffmpeg")) {
    fprintf(stderr, "ffmpeg not found\n");
    return 1;
  }
  try {
    run(sec);  // the temporary folder goes away also on failure
  } catch (const std::exception& e) {
    fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
