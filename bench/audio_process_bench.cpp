// Cost of one second of audio through the playback chain's processing steps:
// PCM of each format to planar float, resampling 44.1 -> 48 kHz, mapping 8 -> 8
// channels and monitor mixing 7.1 -> stereo. Items processed = samples per channel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "media/audio/audio_pcm_descriptor.h"
#include "media/audio/audio_track_data.h"
#include "processing/audio/audio_conv_to_planar.h"
#include "processing/audio/audio_mapping.h"
#include "processing/audio/audio_monitor.h"

namespace {

// Prepares buffers and parameters first, then times repeated calls of one processing step on the
// same input, each pass overwriting the same output. The format and resampling benchmarks share
// convert_to_float, which runs on an allocated track, while the mapping and monitor ones read
// planes filled by Planes. One output sample goes to DoNotOptimize after each call, so the
// compiler has to treat the result as used.
constexpr uint32_t kRate = 48000;

// Planes of one second of a quiet sine, `channels` wide.
struct Planes {
  std::vector<std::vector<float>> data;
  std::vector<float*> ptrs;
  // The pointers in ptrs refer to the vectors in data, so a copied Planes would still point into
  // the original. Adding c to the index shifts each channel by one sample: sample 0 of channel 1
  // equals sample 1 of channel 0.
  Planes(uint32_t channels, uint64_t n) : data(channels, std::vector<float>(n)), ptrs(channels) {
    for (uint32_t c = 0; c < channels; ++c) {
      for (uint64_t i = 0; i < n; ++i) data[c][i] = 0.25f * std::sin(0.01f * static_cast<float>(i + c));
      ptrs[c] = data[c].data();
    }
  }
};

// fin is both the track's sample rate and its length in samples, so the input lasts one second at
// any rate: 44100 samples in for 48000 out.
void convert_to_float(benchmark::State& state, AudioPcmDescriptor fmt, uint32_t fin) {
  constexpr uint32_t kChannels = 2;
  AudioTrackData track;
  audio_track_data_init(track);
  audio_track_data_set_descriptor(track, fmt, kChannels, fin, 0);
  audio_track_data_alloc(track, fin);
  track.samples_count = fin;
  // The fill is the same for each format and gives non-zero samples; read as S16, each one is
  // 0x1111, or 4369.
  std::memset(track.buffer, 0x11, track.buffer_size);

  AudioProcessToPlanarParams conv;
  audio_conv_to_planar_init(conv);
  audio_conv_to_planar_setup_from_track(conv, track, 0, kRate, 1, 1);
  audio_conv_to_planar_start_run(conv, track.planes);  // a run's lead, when resampled
  Planes out(kChannels, kRate);
  for (auto _ : state) {
    audio_conv_to_planar_process(&conv, out.ptrs.data(), &track, 1);
    benchmark::DoNotOptimize(out.ptrs[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * kRate);
  state.SetLabel(std::string(audio_pcm_descriptor_name(fmt)) + (fin != kRate ? " resampled" : ""));
  audio_conv_to_planar_free(conv);
  audio_track_data_free(track);
}

void BM_ToFloat(benchmark::State& state) {
  convert_to_float(state, static_cast<AudioPcmDescriptor>(state.range(0)), kRate);
}
// DenseRange includes both ends, so every integer from the first to the last is cast to a format
// and run.
BENCHMARK(BM_ToFloat)->DenseRange(AUDIO_PCM_U8, AUDIO_PCM_LAST)->Unit(benchmark::kMicrosecond);

// Stereo 44.1 kHz S16: per-channel cost is half of what this reports.
void BM_Resample44100To48000Stereo(benchmark::State& state) { convert_to_float(state, AUDIO_PCM_S16_LE, 44100); }
BENCHMARK(BM_Resample44100To48000Stereo)->Unit(benchmark::kMillisecond);

void BM_Mapping8To8(benchmark::State& state) {
  constexpr uint32_t kCh = 8;
  uint64_t masks[kCh];
  // Each mask has two neighbouring bits set, wrapping at the end: entry 0 is 0x03 and entry 7 is
  // 0x81.
  for (uint32_t i = 0; i < kCh; ++i) masks[i] = (1ull << i) | (1ull << ((i + 1) % kCh));
  AudioMappingProcessParams mapping;
  audio_mapping_params_init(mapping);
  audio_mapping_params_setup(mapping, kCh, kCh, masks);
  Planes in(kCh, kRate), out(kCh, kRate);
  for (auto _ : state) {
    audio_mapping_process(mapping, out.ptrs.data(), in.ptrs.data(), kRate);
    benchmark::DoNotOptimize(out.ptrs[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * kRate);
  audio_mapping_params_free(mapping);
}
BENCHMARK(BM_Mapping8To8)->Unit(benchmark::kMicrosecond);

void BM_Monitor71ToStereo(benchmark::State& state) {
  AudioMonitorParams monitor;
  audio_monitor_params_setup(monitor, AUDIO_LAYOUT_7_1, AUDIO_LAYOUT_STEREO, false);
  // The plane counts must follow the two layouts given to the setup, eight for 7.1 and two for
  // stereo.
  Planes in(8, kRate), out(2, kRate);
  std::vector<float> zero(kRate, 0.0f);
  for (auto _ : state) {
    audio_monitor_process(monitor, out.ptrs.data(), in.ptrs.data(), kRate, 0, zero.data(), 0.8f);
    benchmark::DoNotOptimize(out.ptrs[0][0]);
  }
  state.SetItemsProcessed(state.iterations() * kRate);
}
BENCHMARK(BM_Monitor71ToStereo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
