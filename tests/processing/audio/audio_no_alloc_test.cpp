// The per-block paths allocate nothing: every heap allocation of this thread is counted
// while one block of 8 channels x 48000 samples goes through each of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "media/audio/audio_track_data.h"
#include "processing/audio/audio_conv_from_planar.h"
#include "processing/audio/audio_conv_to_planar.h"
#include "processing/audio/audio_mapping.h"
#include "processing/audio/audio_monitor.h"

// The replacements below pair new with free on purpose: they are the allocator.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
thread_local bool t_counting = false;
thread_local uint64_t t_count = 0;
inline void count_one() {
  if (t_counting) ++t_count;
}
}  // namespace

// C++ allocations everywhere.
void* operator new(std::size_t size) {
  count_one();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

// C allocations too (the resampler), where the sanitizers do not own malloc.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t size) {
  count_one();
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  count_one();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
  count_one();
  return __libc_realloc(p, size);
}
}
#endif

namespace {

constexpr uint32_t kCh = 8;
constexpr uint32_t kN = 48000;

struct Counting {
  Counting() {
    t_count = 0;
    t_counting = true;
  }
  uint64_t stop() {
    t_counting = false;
    return t_count;
  }
};

TEST(AudioNoAlloc, CounterSeesAllocations) {
  Counting c;
  auto* v = new std::vector<float>(10);
  void* m = std::malloc(16);
  const uint64_t n = c.stop();
  std::free(m);
  delete v;
  EXPECT_GE(n, 2u);
}

TEST(AudioNoAlloc, EightChannelBlocksAllocateNothing) {
  std::vector<std::vector<float>> a(kCh, std::vector<float>(kN)), b(kCh, std::vector<float>(kN));
  std::vector<float*> pa, pb;
  std::vector<const float*> ca;
  for (uint32_t c = 0; c < kCh; ++c) {
    for (uint32_t i = 0; i < kN; ++i) a[c][i] = 0.1f * std::sin(0.01f * float(i + 100 * c));
    pa.push_back(a[c].data());
    pb.push_back(b[c].data());
    ca.push_back(a[c].data());
  }
  const std::vector<float> zero(kN, 0.0f);

  // Mapping 8 -> 8, with sums.
  AudioMappingProcessParams map;
  audio_mapping_params_init(map);
  const uint64_t masks[kCh] = {0x01, 0x03, 0x04, 0x0C, 0x10, 0x30, 0xC0, 0xFF};
  audio_mapping_params_setup(map, kCh, kCh, masks);

  // Monitor 7.1 -> stereo.
  AudioMonitorParams mon{};
  audio_monitor_params_setup(mon, AUDIO_LAYOUT_7_1, AUDIO_LAYOUT_STEREO, false);

  // 8-channel interleaved S24 at 48 kHz to float, and 44.1 kHz float planes resampled.
  AudioProcessToPlanarParams conv, rs;
  audio_conv_to_planar_init(conv);
  audio_conv_to_planar_init(rs);
  AudioTrackDescriptor d{};
  audio_track_descriptor_set(d, AUDIO_PCM_S24_LE, kCh, kN, 0);
  audio_conv_to_planar_setup(conv, d, 0, kN, 1, 1);
  audio_track_descriptor_set(d, AUDIO_PCM_F32_LE, kCh, 44100, 1);
  audio_conv_to_planar_setup(rs, d, 0, kN, 1, 1);
  std::vector<uint8_t> s24(size_t{kN} * kCh * 3, 0x11);
  const uint8_t* s24_in[1] = {s24.data()};
  std::vector<const uint8_t*> f32_in;
  for (uint32_t c = 0; c < kCh; ++c) f32_in.push_back(reinterpret_cast<const uint8_t*>(a[c].data()));

  // Float to interleaved S16.
  AudioProcessFromPlanarParams w{};
  audio_track_descriptor_set(d, AUDIO_PCM_S16_LE, kCh, kN, 0);
  audio_conv_from_planar_setup(w, d);
  std::vector<uint8_t> s16(size_t{kN} * kCh * 2);
  uint8_t* s16_out[1] = {s16.data()};

  // The resampler sizes its buffers inside the converter on the first block of a run (after
  // its start); every later block of the run must allocate nothing.
  audio_conv_to_planar_start_run(rs, f32_in.data());
  audio_conv_to_planar_process_seconds(&rs, pb.data(), f32_in.data(), 1);

  Counting counting;
  audio_mapping_process(map, pb.data(), ca.data(), kN);
  audio_monitor_process(mon, pb.data(), ca.data(), kN, 0x40, zero.data(), 0.5f);
  audio_conv_to_planar_process_seconds(&conv, pb.data(), s24_in, 1);
  audio_conv_to_planar_process_seconds(&rs, pb.data(), f32_in.data(), 1);
  audio_conv_to_planar_process_seconds(&rs, pb.data(), f32_in.data(), 1);
  audio_conv_from_planar_process(w, s16_out, ca.data(), kN);
  EXPECT_EQ(counting.stop(), 0u);

  audio_conv_to_planar_free(conv);
  audio_conv_to_planar_free(rs);
  audio_mapping_params_free(map);
}

}  // namespace
