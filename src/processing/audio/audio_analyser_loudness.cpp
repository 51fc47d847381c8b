#include "processing/audio/audio_analyser_loudness.h"

#include <ebur128.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "media/console/engine_console.h"
#include "platform/base/parallel_for.h"
#include "processing/audio/audio_filter_convert.h"

namespace {

// 7.1 (L R C Lfe Lss Rss Lrs Rrs): side surrounds at +-90 degrees, rear at +-135.
constexpr int kRoles71[8] = {EBUR128_LEFT,  EBUR128_RIGHT, EBUR128_CENTER, EBUR128_UNUSED,
                             EBUR128_Mp090, EBUR128_Mm090, EBUR128_Mp135,  EBUR128_Mm135};

void add_samples(ebur128_state* st, const void* p, AudioPcmDescriptor descriptor, size_t n) {
  int r = 0;
  switch (descriptor) {
    case AUDIO_PCM_S16_LE:
      r = ebur128_add_frames_short(st, static_cast<const short*>(p), n);
      break;
    case AUDIO_PCM_S32_LE:
      r = ebur128_add_frames_int(st, static_cast<const int*>(p), n);
      break;
    case AUDIO_PCM_F32_LE:
      r = ebur128_add_frames_float(st, static_cast<const float*>(p), n);
      break;
    case AUDIO_PCM_F64_LE:
      r = ebur128_add_frames_double(st, static_cast<const double*>(p), n);
      break;
    default:
      throw std::runtime_error("Unsupported audio descriptor");
  }
  if (r != EBUR128_SUCCESS) throw std::runtime_error("Fail to add audio frame to analyser");
}

// True peak of every channel so far; the first one above 0 answers "not silent".
bool any_true_peak(const AudioAnalyserLoudness& p) {
  for (uint32_t ch = 0; ch < p.channels; ++ch) {
    double peak = 0;
    if (p.peak_meters) {
      peak = audio_peak_meter_true_peak(p.peak_meters[ch]);
    } else {
      engine_printf("WARNING : Fail to get sample peak %d (Ch : %d) : %d\n",
                    ch < p.nb_channels_state[0] ? 0 : 1,
                    int(ch < p.nb_channels_state[0] ? ch : ch - p.nb_channels_state[0]),
                    int(EBUR128_ERROR_INVALID_MODE));
    }
    if (std::isfinite(20.0 * std::log10(peak))) return true;
  }
  return false;
}

// The job of the stage: the block handed over into the loudness states.
void measure_loudness(void* arg) {
  const auto* p = static_cast<const AudioAnalyserLoudness*>(arg);
  for (uint32_t s = 0; s < p->nb_pending; ++s)
    add_samples(p->states[s], p->pending[s]->planes[0], p->pending[s]->descriptor,
                p->pending_samples);
}

// The peaks of every channel of n samples of `frames` (the second for Dual Stereo; channels
// numbered across them), a pass of every channel after the other so the samples of a pass
// are read from the cache.
void measure_peaks(AudioAnalyserLoudness& p, const AudioPcmFrame* const frames[2], uint32_t n) {
  for (uint32_t done = 0; done < n; done += kPeakMeterChunk) {
    const uint32_t m = n - done < kPeakMeterChunk ? n - done : kPeakMeterChunk;
    for (uint32_t c = 0; c < p.channels; ++c) {
      const AudioPcmFrame* f = frames[0];
      uint32_t j = c;
      if (f && c >= f->channels) {
        f = frames[1];
        j = c - frames[0]->channels;
      }
      if (!f || j >= f->channels) throw std::runtime_error("Invalid audio channels");
      const uint32_t bytes = audio_pcm_descriptor_bytes_per_sample(f->descriptor);
      const bool planar = f->is_planar || f->channels == 1;
      const size_t stride = planar ? 1 : f->channels;
      const uint8_t* first = (planar ? f->planes[j] : f->planes[0] + size_t{j} * bytes) +
                             size_t{done} * stride * bytes;
      audio_peak_meter_add(p.peak_meters[c], first, f->descriptor, stride, m);
    }
  }
}

// The job of the stage for a converted block: its loudness and its peaks side by side (the
// library's loudness takes longest; the peaks share no state with it).
void measure_block(void* arg) {
  auto* p = static_cast<AudioAnalyserLoudness*>(arg);
  if (!p->peak_meters) {
    measure_loudness(p);
    return;
  }
  pelmo::parallel_for(2, [p](size_t t) {
    if (t == 0)
      measure_loudness(p);
    else
      measure_peaks(*p, p->pending, p->pending_samples);
  });
}

}  // namespace

namespace {

// What the record holds; the record itself goes with the builder or the analyser.
void release(AudioAnalyserLoudness& p) {
  audio_analyser_stage_free(p.stage);  // first: its job may be using the states
  p.stage = nullptr;
  for (ebur128_state*& st : p.states)
    if (st) ebur128_destroy(&st);
  delete[] p.peak_meters;
  p.peak_meters = nullptr;
  audio_filter_free(p.convert_filter);
  p.convert_filter = nullptr;
}

}  // namespace

AudioAnalyser* audio_analyser_loudness_create(const AudioAnalyserParams& params,
                                              const AudioAnalyserLoudnessOptions& options) {
  const uint32_t ch = params.channels;
  if (ch != 1 && ch != 2 && ch != 4 && ch != 6 && ch != 8) {
    engine_printf("Audio Channels not supported (%d)\n", int(ch));
    throw std::runtime_error("Unsupported input");
  }
  AudioAnalyserBuilder<AudioAnalyserLoudness, release> b(AUDIO_ANALYSER_LOUDNESS, params);
  AudioAnalyserLoudness* p = &b.priv();
  p->channels = ch;
  p->descriptor = params.descriptor;
  p->is_planar = params.is_planar;
  p->need_loudness = options.need_loudness;
  p->need_short_term = options.need_short_term;
  p->need_range = options.need_range;
  p->need_peaks = options.need_peaks;
  p->need_silent_test = options.need_silent_test;
  if (ch == 4) {
    p->is_dual_stereo = 1;
    p->nb_states = 2;
    p->nb_channels_state[0] = p->nb_channels_state[1] = 2;
  } else {
    p->nb_states = 1;
    p->nb_channels_state[0] = ch;
  }
  int mode = EBUR128_MODE_M;
  if (p->need_loudness) mode |= EBUR128_MODE_I;
  if (p->need_short_term) mode |= EBUR128_MODE_S;
  if (p->need_range) mode |= EBUR128_MODE_LRA;
  const bool need_peak_meters = p->need_peaks || p->need_silent_test;

  try {
    for (uint32_t s = 0; s < p->nb_states; ++s) {
      if (p->nb_channels_state[s] == 0) throw std::runtime_error("Invalid channel number");
      p->states[s] = ebur128_init(p->nb_channels_state[s], params.frequence, mode);
      if (!p->states[s]) throw std::runtime_error("Can't create ebur128_state");
      if (p->nb_channels_state[s] == 8)
        for (unsigned c = 0; c < 8; ++c) ebur128_set_channel(p->states[s], c, kRoles71[c]);
    }
    if (need_peak_meters) {
      p->peak_meters = new AudioPeakMeter[ch];
      for (uint32_t c = 0; c < ch; ++c) audio_peak_meter_init(p->peak_meters[c], params.frequence);
    }
    AudioAnalyserLoudnessResults2& res = p->results;
    res.nb_states = p->nb_states;
    res.nb_channels_state[0] = p->nb_channels_state[0];
    res.nb_channels_state[1] = p->nb_channels_state[1];

    const AudioPcmDescriptor d = params.descriptor;
    const bool direct = d == AUDIO_PCM_S16_LE || d == AUDIO_PCM_S32_LE || d == AUDIO_PCM_F32_LE ||
                        d == AUDIO_PCM_F64_LE;
    if (p->is_dual_stereo || !direct || (params.is_planar && ch >= 2)) {
      p->use_convert = 1;
      AudioFilterConvertParams cp{};
      cp.nb_sec = params.nb_sec;
      cp.channels = ch;
      cp.in_descriptor = d;
      cp.in_is_planar = params.is_planar;
      cp.in_frequence = params.frequence;
      cp.out_descriptor = AUDIO_PCM_F32_LE;
      cp.out_is_planar = 0;
      cp.out_frequence = params.frequence;
      cp.dual_stereo_split = p->is_dual_stereo;
      p->convert_filter = audio_filter_convert_create(cp);
    }
    p->stage = audio_analyser_stage_create();
  } catch (...) {
    engine_printf("Fail to create audio analyse loudness\n");
    throw;
  }
  b.node().results = &p->results;
  return b.done(audio_analyser_loudness_process, audio_analyser_loudness_get_results);
}

int audio_analyser_loudness_process(AudioAnalyser* analyser, AudioPcmFrame& frame) {
  auto* p = static_cast<AudioAnalyserLoudness*>(analyser->priv_data);
  if (frame.channels != p->channels) throw std::runtime_error("Invalid audio channels");
  if (frame.descriptor != p->descriptor) throw std::runtime_error("Not correct descriptor");
  if (frame.channels >= 2 && frame.is_planar != p->is_planar)
    throw std::runtime_error("Not correct planar");
  const uint32_t n = frame.nb_samples;
  // The block handed over before has been measured: the convert filter's frames are free.
  if (p->stage) audio_analyser_stage_wait(*p->stage);

  AudioPcmFrame* first = &frame;
  AudioPcmFrame* second = nullptr;
  if (p->use_convert) {
    if (!p->convert_filter) throw std::runtime_error("Invalid audio scaling");
    p->convert_filter->inputs[0] = &frame;
    p->convert_filter->process(p->convert_filter);
    first = p->convert_filter->out_frame;
    if (p->is_dual_stereo) second = p->convert_filter->out_frame2;
  }
  AudioPcmFrame* const measured[2] = {first, second};
  const uint32_t nb_measured = second ? 2 : 1;
  for (uint32_t s = 0; s < nb_measured; ++s) {
    if (!measured[s]) throw std::runtime_error("Invalid first audio frame");
    if (!p->states[s]) throw std::runtime_error("Invalid r128 analyser");
  }
  p->pending[0] = first;
  p->pending[1] = second;
  p->nb_pending = nb_measured;
  p->pending_samples = n;
  const bool silent_test_only = p->need_silent_test && !p->need_loudness && !p->need_short_term &&
                                !p->need_range && !p->need_peaks;
  if (!p->stage) {
    measure_block(p);
  } else if (p->use_convert) {
    // The converted block is the analyser's own: measured while the caller reads on, unless
    // the answer to the silence test is needed now.
    audio_analyser_stage_submit(*p->stage, measure_block, p);
    if (silent_test_only) audio_analyser_stage_wait(*p->stage);
  } else {
    // The block is the caller's: its loudness on the stage beside its peaks here, both done
    // before this returns, also on an error.
    audio_analyser_stage_submit(*p->stage, measure_loudness, p);
    try {
      if (p->peak_meters) measure_peaks(*p, p->pending, n);
    } catch (...) {
      try {
        audio_analyser_stage_wait(*p->stage);
      } catch (...) {
      }
      throw;
    }
    audio_analyser_stage_wait(*p->stage);
  }

  if (!silent_test_only) return 1;
  return any_true_peak(*p) ? 0 : 1;
}

int audio_analyser_loudness_get_results(AudioAnalyser* analyser) {
  auto* p = static_cast<AudioAnalyserLoudness*>(analyser->priv_data);
  auto* res = static_cast<AudioAnalyserLoudnessResults2*>(analyser->results);
  if (p->stage) audio_analyser_stage_wait(*p->stage);  // the last block is in the states
  uint32_t o = 0;
  for (uint32_t i = 0; i < p->nb_states; ++i) {
    ebur128_state* st = p->states[i];
    if (p->nb_channels_state[i] == 0 || !st) continue;
    int r;
    if (p->need_loudness &&
        (r = ebur128_loudness_momentary(st, &res->momentary[i])) != EBUR128_SUCCESS)
      engine_printf("WARNING : Fail to get momentary loudness : %d\n", r);
    if (p->need_short_term &&
        (r = ebur128_loudness_shortterm(st, &res->shortterm[i])) != EBUR128_SUCCESS)
      engine_printf("WARNING : Fail to get short term loudness : %d\n", r);
    if (p->need_loudness &&
        (r = ebur128_loudness_global(st, &res->integrated[i])) != EBUR128_SUCCESS)
      engine_printf("WARNING : Fail to get global loudness : %d\n", r);
    if (p->need_range && (r = ebur128_loudness_range(st, &res->range[i])) != EBUR128_SUCCESS)
      engine_printf("WARNING : Fail to get loudness range : %d\n", r);
    if (p->need_peaks) {
      for (uint32_t j = 0; j < p->nb_channels_state[i] && o + j < 64; ++j) {
        const AudioPeakMeter& m = p->peak_meters[o + j];
        res->sample_peak_db[o + j] = 20.0 * std::log10(m.sample_peak);
        res->true_peak_db[o + j] = 20.0 * std::log10(audio_peak_meter_true_peak(m));
      }
    }
    o += p->nb_channels_state[i];
  }
  // Without peaks the true peak was never measured: no verdict either way.
  if (!p->need_peaks && !p->need_silent_test) {
    res->is_all_silent = 0;
    return 0;
  }
  res->is_all_silent = any_true_peak(*p) ? 0 : 1;
  return res->is_all_silent;
}
