/*
 * Cuts incoming blocks to the window that begins at `start_sample` and passes what is left to the
 * analyser's `process` callback. Two counters in the analyser carry the window from call to call,
 * so blocks must arrive in stream order.
 */
#include "processing/audio/audio_analyser.h"

#include <cstdio>
#include <stdexcept>

#include "media/console/engine_console.h"

AudioAnalyser* audio_analyser_alloc(int32_t type, const AudioAnalyserParams& params) {
  auto* a = new AudioAnalyser{};
  a->type = type;
  a->start_sample = params.start_sample;
  a->nb_samples_max = params.nb_samples_max;
  return a;
}

int audio_analyser_process(AudioAnalyser* analyser, const AudioPcmFrame& frame) {
  if (!analyser) throw std::runtime_error("Invalid audio analyser (NULL)");
  AudioAnalyser& a = *analyser;
  const uint64_t n = frame.nb_samples;
  uint64_t skip = 0;
  if (a.nb_samples_skipped < a.start_sample) {
    // With start_sample 1000 and blocks of 600, the first block is skipped whole; the second skips
    // 400 and passes on 200.
    skip = a.start_sample - a.nb_samples_skipped;
    if (skip > n) skip = n;
    a.nb_samples_skipped += skip;
  }
  uint64_t rest = n - skip;
  if (rest == 0) return 1;
  if (a.nb_samples_max != 0) {
    if (a.nb_samples_processed >= a.nb_samples_max) return 0;
    if (rest > a.nb_samples_max - a.nb_samples_processed)
      rest = a.nb_samples_max - a.nb_samples_processed;
  }
  if (!a.process) throw std::runtime_error("Invalid audio analyser (NULL)");

  // The caller's frame is const, so the trimming is done on a second reference, released on both
  // the normal and the throwing path.
  AudioPcmFrame ref;
  audio_pcm_frame_init(ref);
  int r = 0;
  try {
    audio_pcm_frame_ref(ref, frame);
    audio_pcm_frame_skip_start_samples(ref, static_cast<uint32_t>(skip));
    ref.nb_samples = static_cast<uint32_t>(rest);
    r = a.process(analyser, ref);
  } catch (...) {
    audio_pcm_frame_free_data(ref);
    throw;
  }
  audio_pcm_frame_free_data(ref);
  a.nb_samples_processed += rest;
  // The block that reaches the limit already returns 0, so the caller need not read another to
  // learn it.
  if (a.nb_samples_max != 0) return r && a.nb_samples_processed < a.nb_samples_max;
  return r;
}

void audio_analyser_finish(AudioAnalyser* analyser) {
  if (analyser && analyser->finish) analyser->finish(analyser);
}

void audio_analyser_free(AudioAnalyser* analyser) {
  if (!analyser) return;
  if (analyser->close_func)
    analyser->close_func(analyser);
  else
    engine_printf("No close free func\n");
  delete analyser;
}
