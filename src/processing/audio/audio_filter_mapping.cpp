/*
 * Adapts the channel mixer to the filter graph: creation builds the routing table, the output
 * frame and two arrays of plane pointers, and each process call lines up the planes of all inputs
 * in one array and mixes them into the output frame. Channels are numbered across the inputs in
 * order, so with two stereo inputs the second one's left channel is channel 2 and uses the third
 * mask. The process call checks layout, channel total and sample capacity before it mixes, since
 * the mixer itself checks nothing.
 */
#include "processing/audio/audio_filter_mapping.h"

#include <cstdio>
#include <stdexcept>

#include "media/console/engine_console.h"

namespace {

// What the record holds; the record itself goes with the builder or the filter.
void release(AudioFilterMapping& m) {
  audio_pcm_frame_free_data(m.frame_out);
  delete[] m.planes_in;
  delete[] m.planes_out;
  audio_mapping_params_free(m.mapping);
}

}  // namespace

// Reserves everything a block needs, so that processing only gathers pointers and mixes.
AudioFilter* audio_filter_mapping_create(const AudioFilterMappingParams& params) {
  AudioFilterBuilder<AudioFilterMapping, release> b(AUDIO_FILTER_MAPPING, params.nb_inputs);
  AudioFilterMapping* m = &b.priv();
  m->nb_inputs = params.nb_inputs;
  m->nb_channels_in = params.nb_channels_in;
  m->nb_channels_out = params.nb_channels_out;
  m->nb_samples = params.nb_samples;
  // Frame and table get their empty state before the first step that can throw, because release
  // goes over both.
  audio_pcm_frame_init(m->frame_out);
  audio_mapping_params_init(m->mapping);

  m->planes_in = new const float*[params.nb_channels_in]();
  bool any = false;
  for (uint32_t i = 0; i < params.nb_channels_in && params.channel_masks; ++i)
    any = any || params.channel_masks[i] != 0;
  if (!any) engine_printf("WARNING : No mapping mask\n");
  if (params.nb_channels_in && !params.channel_masks)
    throw std::runtime_error("Invalid channel masks");
  // The table must exist before the loop below reads its counts to find outputs that nothing
  // feeds.
  audio_mapping_params_setup(m->mapping, params.nb_channels_in, params.nb_channels_out,
                             params.channel_masks);
  audio_pcm_frame_alloc_data(m->frame_out, AUDIO_PCM_F32_LE, params.nb_channels_out,
                             params.frequence, 1, params.nb_samples);
  m->planes_out = new float*[params.nb_channels_out];
  // The plane addresses are taken once here, so the frame's planes must not be reallocated while
  // the filter lives.
  for (uint32_t k = 0; k < params.nb_channels_out; ++k) {
    m->planes_out[k] = reinterpret_cast<float*>(m->frame_out.planes[k]);
    // With masks {1, 1} and two outputs, output 1 has count 0 and is marked here; the mixer still
    // fills its plane with zeros.
    if (m->mapping.channel_map[k].count == 0)
      m->frame_out.channel_states[k] = AUDIO_CHANNEL_STATE_NO_DATA;
  }
  b.node().out_frame = &m->frame_out;
  return b.done(audio_filter_mapping_process);
}

void audio_filter_mapping_process(AudioFilter* filter) {
  auto* m = static_cast<AudioFilterMapping*>(filter->priv_data);
  if (filter->nb_inputs != m->nb_inputs) throw std::runtime_error("Inconsistent inputs mapping");
  if (!filter->inputs[0]) throw std::runtime_error("Invalid in frame");
  // Starts from the first input's count and grows to the largest: counts of 1000, 1024 and 1000
  // give 1024.
  uint32_t c = filter->inputs[0]->nb_samples;
  uint32_t gathered = 0;
  for (uint32_t i = 0; i < m->nb_inputs; ++i) {
    const AudioPcmFrame* in = filter->inputs[i];
    if (!in) throw std::runtime_error("Invalid in frame");
    if (!in->is_planar || !in->planes || in->nb_planes != in->channels)
      throw std::runtime_error("Invalid data layout");
    if (in->descriptor != AUDIO_PCM_F32_LE) throw std::runtime_error("Invalid data type");
    if (in->nb_samples > c) {
      engine_printf(
          "Warning : inconsistent sample count for track (Frame samples : %u ; Sample process : "
          "%u\n",
          in->nb_samples, c);
      c = in->nb_samples;
    }
    // Tested before the pointers are stored, so planes_in is not written past its end; the 64-bit
    // sum cannot wrap.
    if (uint64_t{gathered} + in->channels > m->nb_channels_in) {
      engine_printf("ERROR : Invalid channels count in Mapping : %d > %d\n", int(gathered + in->channels),
             int(m->nb_channels_in));
      throw std::runtime_error("Invalid channels count in");
    }
    for (uint32_t k = 0; k < in->channels; ++k)
      m->planes_in[gathered + k] = reinterpret_cast<const float*>(in->planes[k]);
    gathered += in->channels;
  }
  // Too few channels would leave mixer inputs unset.
  if (gathered != m->nb_channels_in) {
    engine_printf("ERROR : Invalid channels count in Mapping : %d < %d\n", int(gathered),
           int(m->nb_channels_in));
    throw std::runtime_error("Invalid channels count in");
  }
  // Every input is read for c samples: each must hold them (silence after its own count, as
  // readers and filters leave it), and so must the output.
  for (uint32_t i = 0; i < m->nb_inputs; ++i)
    if (c > filter->inputs[i]->nb_samples_alloc) throw std::runtime_error("Invalid in samples");
  if (c > m->frame_out.nb_samples_alloc) throw std::runtime_error("Invalid in samples");

  if (c > 0)
    audio_mapping_process(m->mapping, m->planes_out, m->planes_in, c);
  else
    engine_printf("Warning No sample to process\n");
  // Set for an empty block too, otherwise the frame would keep the count of the block before.
  m->frame_out.nb_samples = c;
}
