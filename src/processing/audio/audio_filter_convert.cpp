#include "processing/audio/audio_filter_convert.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// What the record holds; the record itself goes with the builder or the filter.
void release(AudioFilterConvert& c) {
  audio_conv_to_planar_free(c.to_planar);
  audio_pcm_frame_free_data(c.frame_float);
  audio_pcm_frame_free_data(c.frame_out);
  audio_pcm_frame_free_data(c.frame_out2);
  audio_pcm_frame_free_data(c.frame_late);
}

// Masks and states of the input channels [first, first + count) into `out`.
void copy_channel_info(AudioPcmFrame& out, const AudioPcmFrame& in, uint32_t first,
                       uint32_t count) {
  for (uint32_t i = 0; i < count && i < out.channels && first + i < in.channels; ++i) {
    if (out.channel_masks && in.channel_masks) out.channel_masks[i] = in.channel_masks[first + i];
    if (out.channel_states && in.channel_states)
      out.channel_states[i] = in.channel_states[first + i];
  }
}

// `span` samples of `out` carry the block, silence follows up to the capacity; the visible
// count is set afterwards.
void finish_output(AudioPcmFrame& out, uint32_t span, uint32_t count) {
  out.nb_samples = span;
  audio_pcm_frame_fill_silence_to_end(out);
  out.nb_samples = count;
}

}  // namespace

AudioFilter* audio_filter_convert_create(const AudioFilterConvertParams& params) {
  AudioFilterBuilder<AudioFilterConvert, release> b(AUDIO_FILTER_CONVERT, 1);
  AudioFilterConvert* c = &b.priv();
  audio_conv_to_planar_init(c->to_planar);
  audio_pcm_frame_init(c->frame_float);
  audio_pcm_frame_init(c->frame_out);
  audio_pcm_frame_init(c->frame_out2);
  audio_pcm_frame_init(c->frame_late);
  c->dual_stereo_split = params.dual_stereo_split ? 1 : 0;
  c->in_frequence = params.in_frequence;
  c->out_frequence = params.out_frequence;
  c->channels = params.channels;
  c->nb_sec = params.nb_sec;
  c->in_descriptor = params.in_descriptor;
  c->ratio = double(params.out_frequence) / double(params.in_frequence);

  const uint8_t in_planar = params.channels == 1 ? 1 : (params.in_is_planar ? 1 : 0);
  const uint8_t out_planar = params.channels == 1 ? 1 : (params.out_is_planar ? 1 : 0);
  c->in_is_planar = in_planar;
  if (c->dual_stereo_split) {
    if (params.channels != 4) throw std::runtime_error("Invalid dual stereo channels");
    if (out_planar) throw std::runtime_error("Invalid dual stereo out mode");
    if (params.one_block_late) throw std::runtime_error("Invalid dual stereo late mode");
  }
  c->one_block_late = params.one_block_late ? 1 : 0;
  if (params.in_frequence != params.out_frequence) {
    c->need_resample = 1;
    c->need_to_float = 1;
  } else {
    c->need_to_float = !(params.in_descriptor == AUDIO_PCM_F32_LE && in_planar);
  }
  c->need_write = !(params.out_descriptor == AUDIO_PCM_F32_LE && out_planar);

  if (c->need_to_float) {
    AudioTrackDescriptor desc;
    audio_track_descriptor_set(desc, params.in_descriptor, params.channels, params.in_frequence,
                               in_planar);
    audio_conv_to_planar_setup(c->to_planar, desc, 0, params.out_frequence, 1, params.nb_sec);
    // Blocks given as they come: the converter's lead is silence, so every block comes out
    // whole, the lead late.
    if (c->need_resample && !c->one_block_late) audio_conv_to_planar_start_run(c->to_planar, nullptr);
  }
  if (c->need_write) {
    AudioTrackDescriptor desc;
    audio_track_descriptor_set(desc, params.out_descriptor,
                               c->dual_stereo_split ? 2 : params.channels, params.out_frequence,
                               out_planar);
    audio_conv_from_planar_setup(c->from_planar, desc);
  }
  const uint64_t n = uint64_t{params.out_frequence} * params.nb_sec;
  // The planar float stage is a frame of its own only when conversion and writing both run.
  if (c->need_to_float && c->need_write)
    audio_pcm_frame_alloc_data(c->frame_float, AUDIO_PCM_F32_LE, params.channels,
                               params.out_frequence, 1, n);
  if (c->dual_stereo_split) {
    audio_pcm_frame_alloc_data(c->frame_out, params.out_descriptor, 2, params.out_frequence,
                               out_planar, n);
    audio_pcm_frame_alloc_data(c->frame_out2, params.out_descriptor, 2, params.out_frequence,
                               out_planar, n);
  } else {
    audio_pcm_frame_alloc_data(c->frame_out, params.out_descriptor, params.channels,
                               params.out_frequence, out_planar, n);
  }
  // A block late that is not resampled waits in a frame of its own.
  if (c->one_block_late && !c->need_resample)
    audio_pcm_frame_alloc_data(c->frame_late, params.out_descriptor, params.channels,
                               params.out_frequence, out_planar, n);
  b.node().out_frame = &c->frame_out;
  b.node().out_frame2 = &c->frame_out2;
  return b.done(audio_filter_convert_process);
}

namespace {

// Whole seconds that carry a block of n input samples (an empty one stands for one).
uint64_t block_seconds(const AudioFilterConvert& c, uint32_t n) {
  return n == 0 ? 1 : (uint64_t{n} + c.in_frequence - 1) / c.in_frequence;
}

// Resamples the block's n input samples, padded with silence to whole seconds (the input
// itself is neither written nor read past its valid samples), into `conv`. Without `take`
// the converter only takes the input; otherwise it gives `b` samples.
void resample_block(AudioFilterConvert& c, const AudioPcmFrame& in, uint32_t n, float* const* conv,
                    bool take, uint64_t b) {
  const uint64_t a = block_seconds(c, n) * c.in_frequence;
  AudioProcessToPlanarParams& tp = c.to_planar;
  audio_conv_to_planar_alloc_buffers(tp, a);
  if (n > 0) tp.process(&tp.dsp, tp.buffers, in.planes, c.channels, n);
  for (uint32_t i = 0; i < c.channels; ++i) {
    std::memset(tp.buffers[i] + n, 0, (a - n) * sizeof(float));
    if (take)
      audio_resampler_process(tp.resampler, i, tp.buffers[i], a, conv[i], b);
    else
      audio_resampler_feed(tp.resampler, i, tp.buffers[i], a);
  }
}

// Seconds x output rate: the output span of a resampled block of n input samples.
uint32_t resampled_span(const AudioFilterConvert& c, uint32_t n) {
  return static_cast<uint32_t>(block_seconds(c, n) * c.out_frequence);
}

}  // namespace

void audio_filter_convert_process(AudioFilter* filter) {
  auto* c = static_cast<AudioFilterConvert*>(filter->priv_data);
  AudioPcmFrame* in_p = filter->inputs[0];
  if (!in_p) throw std::runtime_error("Invalid in frame");
  AudioPcmFrame& in = *in_p;
  if (in.frequence != c->in_frequence) throw std::runtime_error("Invalid in freq");
  if (in.channels != c->channels) throw std::runtime_error("Invalid in ch");
  if (in.descriptor != c->in_descriptor) throw std::runtime_error("Invalid in pcm fmt");
  if (in.is_planar != c->in_is_planar || !in.planes ||
      in.nb_planes != (c->in_is_planar ? c->channels : 1u))
    throw std::runtime_error("Invalid in planar");
  const uint32_t n = in.nb_samples;
  // A block longer than the filter's frames (or than its own planes) is refused, never
  // written past their ends.
  if (n > uint64_t{c->nb_sec} * c->in_frequence || n > in.nb_samples_alloc)
    throw std::runtime_error("Invalid in samples");

  AudioPcmFrame& out = c->frame_out;
  const bool late = c->one_block_late;
  if (!c->need_to_float && !c->need_write) {
    if (!late) {
      for (uint32_t i = 0; i < in.nb_planes; ++i) out.planes[i] = in.planes[i];
      out.nb_samples = n;
      out.nb_samples_alloc = in.nb_samples_alloc;  // the planes are the input's
      copy_channel_info(out, in, 0, in.channels);
      return;
    }
    // One block late, the block is kept: the input's planes are refilled by the next read.
    for (uint32_t i = 0; i < in.nb_planes; ++i)
      std::memcpy(out.planes[i], in.planes[i], size_t{n} * sizeof(float));
  }

  uint32_t count = 0;  // the output's nb_samples
  uint32_t span = 0;   // output samples that carry the block (a resampled tail included)
  float* conv[AUDIO_PCM_FRAME_MAX_CHANNELS];
  const float* src[AUDIO_PCM_FRAME_MAX_CHANNELS];
  const uint32_t ch = c->channels;
  AudioPcmFrame& dst_frame = c->need_write ? c->frame_float : out;
  if (c->need_to_float)
    for (uint32_t i = 0; i < ch; ++i) conv[i] = reinterpret_cast<float*>(dst_frame.planes[i]);
  if (c->need_resample && late) {
    // The converter takes this block and gives the one before, which its lead into this
    // block completes.
    resample_block(*c, in, n, conv, c->has_late, c->late_span);
    if (c->has_late) {
      count = c->late_count;
      span = c->late_span;
    }
    c->has_late = n > 0;
    c->late_count = static_cast<uint32_t>(std::llround(double(n) * c->ratio));
    c->late_span = resampled_span(*c, n);
  } else if (n > 0) {
    if (c->need_resample) {
      resample_block(*c, in, n, conv, true, resampled_span(*c, n));
      count = static_cast<uint32_t>(std::llround(double(n) * c->ratio));
      span = resampled_span(*c, n);
    } else {
      if (c->need_to_float) c->to_planar.process(&c->to_planar.dsp, conv, in.planes, ch, n);
      count = n;
      span = n;
    }
  }
  if (span > 0) {
    for (uint32_t i = 0; i < ch; ++i)
      src[i] = c->need_to_float ? conv[i] : reinterpret_cast<const float*>(in.planes[i]);
    if (c->need_write) {
      audio_conv_from_planar_process(c->from_planar, out.planes, src, span);
      if (c->dual_stereo_split)
        audio_conv_from_planar_process(c->from_planar, c->frame_out2.planes, src + 2, span);
    }
  }
  finish_output(out, span, count);
  if (late && !c->need_resample) {
    // This block waits; the one before is given.
    std::swap(c->frame_out, c->frame_late);
    if (!c->has_late) finish_output(out, 0, 0);
    c->has_late = n > 0;
  }
  if (c->dual_stereo_split) {
    finish_output(c->frame_out2, span, count);
    copy_channel_info(out, in, 0, 2);
    copy_channel_info(c->frame_out2, in, 2, 2);
  } else {
    copy_channel_info(out, in, 0, in.channels);
  }
}
