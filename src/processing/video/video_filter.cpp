/*
 * Runs a linear chain of filters by passing frame pointers from one to the next. A run stores the
 * caller's frames in the graph's input slots, hands them to filter 0, then gives each later filter
 * the output of the one before it, so filters must be added in processing order. Failures that
 * stop a run are thrown, while a corrupt input only leaves a message in the graph's error text. A
 * graph owns its filters; the frames in input slots stay borrowed.
 */
#include "processing/video/video_filter.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "media/console/engine_console.h"

// The record starts zeroed, so `priv`, `process` and `destroy` are null until the filter kind sets
// them, and video_filter_free can take a filter that is only partly set up.
VideoFilter* video_filter_alloc(VideoFilterType type, uint32_t nb_inputs) {
  if (nb_inputs == 0) throw std::runtime_error("Zero input filter");
  auto* f = new VideoFilter{};
  f->type = type;
  try {
    f->inputs = new VideoFrame*[nb_inputs]();
  } catch (...) {
    delete f;
    throw;
  }
  f->nb_inputs = nb_inputs;
  return f;
}

void video_filter_free(VideoFilter* filter) {
  if (!filter) return;
  // The slots go first and are nulled, so `destroy` finds no inputs and must not rely on them.
  delete[] filter->inputs;
  filter->inputs = nullptr;
  filter->nb_inputs = 0;
  if (filter->destroy) filter->destroy(filter);
  delete filter;
}

FilterGraph* filter_graph_alloc(uint32_t capacity, uint32_t nb_inputs) {
  auto* g = new FilterGraph{};
  try {
    if (capacity) g->filters = new VideoFilter*[capacity]();
    if (nb_inputs) g->inputs = new VideoFrame*[nb_inputs]();
  } catch (...) {
    // `filters` is null if its own allocation failed, which delete[] accepts; `inputs` is
    // allocated last, so it never needs freeing here.
    delete[] g->filters;
    delete g;
    throw;
  }
  g->capacity = capacity;
  g->nb_inputs = nb_inputs;
  return g;
}

void filter_graph_free(FilterGraph* graph) {
  if (!graph) return;
  for (uint32_t i = 0; i < graph->count; ++i) video_filter_free(graph->filters[i]);
  delete[] graph->filters;
  delete[] graph->inputs;
  delete graph;
}

void filter_graph_add(FilterGraph* graph, VideoFilter* filter) {
  if (!graph) throw std::runtime_error("No filter graph");
  if (!filter) throw std::runtime_error("Invalid filter");
  if (graph->count >= graph->capacity) {
    engine_printf("Invalid nb filter (%u found), %u already store\n", graph->count, graph->capacity);
    throw std::runtime_error("Not enough space in filter graph");
  }
  graph->filters[graph->count++] = filter;
}

namespace {

// `text` must have room for kVideoFilterErrorTextSize bytes; a longer value is cut to 255
// characters plus the terminator.
void set_error_text(char* text, const char* value) {
  std::memset(text, 0, kVideoFilterErrorTextSize);
  std::snprintf(text, kVideoFilterErrorTextSize, "%s", value);
}

}  // namespace

void filter_graph_process(FilterGraph* graph, VideoFrame* const* inputs, uint32_t n) {
  if (!graph) throw std::runtime_error("No filter graph");
  std::memset(graph->error_text, 0, sizeof graph->error_text);

  if (graph->count == 0) {
    if (graph->nb_inputs == 0) throw std::runtime_error("Empty filter graph");
    // A bare connection: the input goes through, flagged frames with a warning only.
    if (n == 0 || !inputs || !inputs[0]) throw std::runtime_error("Invalid input frame");
    VideoFrame* in = inputs[0];
    if (in->status_flags != 0) {
      if (in->status_flags & VIDEO_FRAME_STATUS_EMPTY_INPUT) {
        set_error_text(graph->error_text, "Fail to read frame");
        engine_printf("WARNING : Input : Processing (Fail to read frame : %u)\n", in->frame_number);
      } else {
        set_error_text(graph->error_text, "Corrupt input frame");
        engine_printf("WARNING : Input : 0 is corrupt\n");
      }
    }
    graph->output = in;
    return;
  }

  // Filter 0 reads input slot 0: a run with no input frame would read the previous run's.
  const uint32_t taken = n < graph->nb_inputs ? n : graph->nb_inputs;
  // Surplus frames are ignored: with 2 graph inputs and n = 5, `taken` is 2. A graph without
  // inputs passes this test with no frames.
  if (graph->nb_inputs > 0 && taken == 0) throw std::runtime_error("Invalid input frame");
  bool corrupt = false;
  for (uint32_t i = 0; i < taken; ++i) {
    VideoFrame* in = inputs ? inputs[i] : nullptr;
    if (!in) throw std::runtime_error("Invalid input frame");
    graph->inputs[i] = in;
    if (in->status_flags == 0) continue;
    // Unlike in an empty graph, an unread frame ends the run here, before a filter has touched it.
    if (in->status_flags & VIDEO_FRAME_STATUS_EMPTY_INPUT)
      throw std::runtime_error("Fail to read frame : " + std::to_string(in->frame_number));
    engine_printf("WARNING : Input : %u is corrupt\n", i);
    corrupt = true;
  }
  if (corrupt) set_error_text(graph->error_text, "Corrupt input frame");

  for (uint32_t i = 0; i < graph->count; ++i) {
    VideoFilter* f = graph->filters[i];
    if (i == 0) {
      // The smaller count bounds both arrays: a one-slot filter in a three-input graph gets input
      // 0 only.
      const uint32_t k = f->nb_inputs < graph->nb_inputs ? f->nb_inputs : graph->nb_inputs;
      for (uint32_t j = 0; j < k; ++j) f->inputs[j] = graph->inputs[j];
    } else {
      // Read only now, since a filter may set `output` anew on each run, as the pass-through does.
      f->inputs[0] = graph->filters[i - 1]->output;
    }
    try {
      if (!f->process) throw std::runtime_error("Invalid filter");
      f->process(f);
    } catch (const std::runtime_error& e) {
      engine_printf("Fail to process filter : %s\n", e.what());
      throw;
    } catch (const std::bad_alloc&) {
      engine_printf("Fail to process filter : OOM\n");
      throw;
    }
  }
  // Reached only when the whole chain succeeded; `count` is at least 1 because the empty graph
  // returned earlier.
  graph->output = graph->filters[graph->count - 1]->output;
}

VideoFrame* filter_graph_get_output(const FilterGraph* graph, uint32_t index) {
  if (!graph) throw std::runtime_error("No filter graph");
  if (index >= graph->count) throw std::runtime_error("Invalid filter index");
  VideoFrame* out = graph->filters[index]->output;
  if (!out) throw std::runtime_error("Invalid output frame graph filter");
  return out;
}

namespace {
// There is no private record to free, and the output is a borrowed input frame.
void filter_passthrough_destroy(VideoFilter*) {}
}  // namespace

VideoFilter* filter_passthrough_create() {
  VideoFilter* f = video_filter_alloc(VIDEO_FILTER_PASSTHROUGH, 1);
  f->process = filter_passthrough_process;
  f->destroy = filter_passthrough_destroy;
  return f;
}

void filter_passthrough_process(VideoFilter* filter) {
  if (!filter->inputs || !filter->inputs[0]) throw std::runtime_error("Invalid inputs");
  filter->output = filter->inputs[0];
}

VideoFrame* video_filter_input0(const VideoFilter* filter) {
  if (!filter->priv) throw std::runtime_error("Invalid intern data");
  if (!filter->inputs || filter->nb_inputs == 0 || !filter->inputs[0]) throw std::runtime_error("Invalid inputs");
  return filter->inputs[0];
}
