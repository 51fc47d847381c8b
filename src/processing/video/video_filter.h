// Video filter graph: a linear chain of typed filters, each reading VideoFrame inputs and
// producing one VideoFrame. Filter 0 reads the graph's inputs, every later filter the output
// of the filter before it; the graph's output is that of its last filter.
//
// Every filter kind has a parameter record, a create and a process function. Create builds
// the filter through VideoFilterBuilder (below): it fills the kind's private record, checks
// the parameters and allocates the output frame; whatever it throws, the half-built filter is
// freed. The filter's destroy releases the record.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "media/frame/video_frame.h"
#include "media/node/node_builder.h"

using VideoFilterType = int32_t;
enum : VideoFilterType {
  VIDEO_FILTER_PASSTHROUGH = 0,
  VIDEO_FILTER_SCALE = 1,
  VIDEO_FILTER_PAD = 4,
  VIDEO_FILTER_BG_MERGE = 6,
  VIDEO_FILTER_SAFE_AREA = 11,
  VIDEO_FILTER_GUIDE_VIDEO_AREA = 12,
  VIDEO_FILTER_HAP_DECODE = 25,
  VIDEO_FILTER_DXT_DECODE = 26,
  VIDEO_FILTER_PNG_DECODE = 27,
  VIDEO_FILTER_PNG_ENCODE = 35,
  VIDEO_FILTER_JPEG_ENCODE = 36,
};

inline constexpr uint32_t kVideoFilterErrorTextSize = 256;

struct VideoFilter {
  VideoFilterType type;
  void* priv;           // owned by the filter kind, freed by destroy
  VideoFrame** inputs;  // nb_inputs slots, not owned
  uint32_t nb_inputs;
  VideoFrame* output;                          // owned by the filter kind (the pass-through filter's is its input)
  char error_text[kVideoFilterErrorTextSize];  // a non-fatal problem of the last run
  void (*process)(VideoFilter* filter);
  void (*destroy)(VideoFilter* filter);
};

struct FilterGraph {
  VideoFilter** filters;  // owned
  uint32_t capacity;
  uint32_t count;
  VideoFrame** inputs;  // inputs of the last run, not owned
  uint32_t nb_inputs;
  VideoFrame* output;  // output of the last run, not owned
  char error_text[kVideoFilterErrorTextSize];
};

// nb_inputs 0 throws "Zero input filter"; std::bad_alloc when memory is short.
VideoFilter* video_filter_alloc(VideoFilterType type, uint32_t nb_inputs);
// Frees the input slots, calls destroy, frees the record. Null does nothing.
void video_filter_free(VideoFilter* filter);

FilterGraph* filter_graph_alloc(uint32_t capacity, uint32_t nb_inputs);
// Frees every added filter, then the graph. Null does nothing.
void filter_graph_free(FilterGraph* graph);
// Appends the filter, whose ownership passes to the graph. A full graph prints its
// capacity line and throws "Not enough space in filter graph"; the filter stays the caller's.
void filter_graph_add(FilterGraph* graph, VideoFilter* filter);
// Runs the chain on n input frames; a null input frame throws "Invalid input frame".
void filter_graph_process(FilterGraph* graph, VideoFrame* const* inputs, uint32_t n);
VideoFrame* filter_graph_get_output(const FilterGraph* graph, uint32_t index);

VideoFilter* filter_passthrough_create();
void filter_passthrough_process(VideoFilter* filter);

// Owning handles for code that builds filters and graphs: whatever is not handed over is
// freed, whatever was handed over is released from the handle.
struct VideoFilterDeleter {
  void operator()(VideoFilter* f) const { video_filter_free(f); }
};
struct FilterGraphDeleter {
  void operator()(FilterGraph* g) const { filter_graph_free(g); }
};
using VideoFilterPtr = std::unique_ptr<VideoFilter, VideoFilterDeleter>;
using FilterGraphPtr = std::unique_ptr<FilterGraph, FilterGraphDeleter>;

// filter_graph_add, then the handle lets go of the filter; a failed add leaves it in the handle.
inline void filter_graph_add(FilterGraph* graph, VideoFilterPtr& filter) {
  filter_graph_add(graph, filter.get());
  filter.release();
}

template <>
struct NodeTraits<VideoFilter> {
  static VideoFilter* alloc(VideoFilterType type, uint32_t nb_inputs) { return video_filter_alloc(type, nb_inputs); }
  static void free(VideoFilter* f) { video_filter_free(f); }
  static void set_routines(VideoFilter& f, void (*process)(VideoFilter*)) { f.process = process; }
  template <class Builder>
  static void attach(VideoFilter& f, void* priv) {
    f.priv = priv;
    f.destroy = &Builder::destroy;
  }
  static void* detach(VideoFilter& f) { return std::exchange(f.priv, nullptr); }
};

// Builds a filter of kind Priv: VideoFilterBuilder<PadPriv, release>(VIDEO_FILTER_PAD, 1),
// then done(process). `Release` frees what the record holds (not the record).
template <class Priv, void (*Release)(Priv&)>
using VideoFilterBuilder = NodeBuilder<VideoFilter, Priv, Release>;

// Input 0 of a filter's run: "Invalid intern data" without private record, "Invalid inputs"
// without input slots or with a null input frame.
VideoFrame* video_filter_input0(const VideoFilter* filter);
