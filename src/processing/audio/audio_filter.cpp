/*
 * Creates and releases filter nodes and the fixed-size pool that owns them. What a node computes
 * comes from the routines attached to it later, and destroy_func is how its kind releases the
 * private record.
 */
#include "processing/audio/audio_filter.h"

#include <cstdio>
#include <stdexcept>

#include "media/console/engine_console.h"

AudioFilter* audio_filter_alloc(AudioFilterType type, uint32_t nb_inputs) {
  if (nb_inputs == 0) throw std::runtime_error("Zero input filter audio");
  auto* filter = new AudioFilter{};
  // Nothing else owns the node yet, so a failed table allocation has to release it here.
  try {
    filter->inputs = new AudioPcmFrame*[nb_inputs]();
  } catch (...) {
    delete filter;
    throw;
  }
  filter->type = type;
  filter->nb_inputs = nb_inputs;
  return filter;
}

void audio_filter_free(AudioFilter* filter) {
  if (!filter) return;
  delete[] filter->inputs;
  filter->inputs = nullptr;
  if (filter->destroy_func) filter->destroy_func(filter);
  delete filter;
}

void audio_filter_pool_init(AudioFilterPool& pool, uint32_t capacity) {
  if (capacity == 0) throw std::runtime_error("Invalid filters count");
  pool.filters = new AudioFilter*[capacity]();
  pool.capacity = capacity;
  pool.count = 0;
}

void audio_filter_pool_add(AudioFilterPool& pool, AudioFilter* filter) {
  if (!pool.filters || pool.count >= pool.capacity) {
    engine_printf("ERR Pool invalid : Max : %u ; Current : %u\n", pool.capacity, pool.count);
    throw std::runtime_error("Not enough space for filter");
  }
  pool.filters[pool.count++] = filter;
}

void audio_filter_pool_free(AudioFilterPool& pool) {
  if (!pool.filters) return;
  // Runs to capacity, not count: unused slots are null from the initial allocation, and
  // audio_filter_free ignores them.
  for (uint32_t i = 0; i < pool.capacity; ++i) audio_filter_free(pool.filters[i]);
  delete[] pool.filters;
  pool.filters = nullptr;
}
