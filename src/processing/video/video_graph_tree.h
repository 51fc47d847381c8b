// Video graph tree: several filter chains (branches) joined into one network. A branch's
// inputs are connections to the tree's global input frames or to the output of a filter in
// an earlier branch; branches run in the order added, and the tree's outputs are
// connections resolved once every branch has run.
#pragma once

#include <cstdint>
#include <memory>

#include "processing/video/video_filter.h"

inline constexpr uint32_t kVideoGraphTreeGlobalInput = 0xFFFFFFFFu;

struct VideoGraphTreeConnection {
  uint32_t branch;  // a branch index, or kVideoGraphTreeGlobalInput
  uint32_t index;   // filter of that branch, or the global input's index
};

struct ArrayVideoGraphTreeConnection {
  VideoGraphTreeConnection* entries;
  uint32_t used;
  uint32_t capacity;
};

struct ArrayVideoFrameRef {
  VideoFrame** entries;  // not owned
  uint32_t capacity;
  uint32_t used;
};

struct VideoGraphTreeBranch {
  FilterGraph* graph;  // owned
  ArrayVideoGraphTreeConnection input_connections;
  ArrayVideoFrameRef input_frames;
  uint8_t processed;
};

struct VideoGraphTree {
  ArrayVideoFrameRef global_inputs;
  VideoGraphTreeBranch** branches;  // owned
  uint32_t branches_used;
  uint32_t branches_capacity;
  ArrayVideoGraphTreeConnection output_connections;
  ArrayVideoFrameRef output_frames;
};

// max_branches 0 throws "No graph"; zero inputs or outputs throw the list errors.
VideoGraphTree* video_graph_tree_create(uint32_t max_branches, uint32_t nb_inputs, uint32_t nb_outputs);
VideoGraphTreeBranch* video_graph_tree_branch_create(uint32_t max_filters, uint32_t nb_inputs);

// The branch's chain takes the filter; a full chain throws and the filter stays the caller's.
void video_graph_tree_branch_add_filter(VideoGraphTreeBranch* branch, VideoFilter* filter);
void video_graph_tree_branch_add_filter(VideoGraphTreeBranch* branch, VideoFilterPtr& filter);
// A pass-through filter when the chain is empty, so the branch has an output.
void video_graph_tree_branch_ensure_filter(VideoGraphTreeBranch* branch);
uint32_t video_graph_tree_branch_last_filter_index(const VideoGraphTreeBranch* branch);
// Global input k.
void video_graph_tree_branch_connect_input(VideoGraphTreeBranch* branch, uint32_t k);
// The last filter of tree branch i (or of the most recently added branch).
void video_graph_tree_connect_branch(const VideoGraphTree* tree, VideoGraphTreeBranch* branch, uint32_t i);
void video_graph_tree_connect_prev_branch(const VideoGraphTree* tree, VideoGraphTreeBranch* branch);
// The tree takes the branch; a full tree throws and the branch stays the caller's.
void video_graph_tree_add_branch(VideoGraphTree* tree, VideoGraphTreeBranch* branch);
void video_graph_tree_add_output(VideoGraphTree* tree, uint32_t i);
void video_graph_tree_add_output_last(VideoGraphTree* tree);
uint32_t array_video_graph_tree_connection_add(ArrayVideoGraphTreeConnection* list,
                                               const VideoGraphTreeConnection* connection);

void video_graph_tree_set_inputs(VideoGraphTree* tree, VideoFrame* const* frames, uint32_t n);
void video_graph_tree_process(VideoGraphTree* tree);
VideoFrame* video_graph_tree_resolve_connection(const VideoGraphTree* tree, const VideoGraphTreeConnection& connection);

void video_graph_tree_branch_free(VideoGraphTreeBranch** branch);
void video_graph_tree_free(VideoGraphTree** tree);

struct VideoGraphTreeBranchDeleter {
  void operator()(VideoGraphTreeBranch* b) const { video_graph_tree_branch_free(&b); }
};
struct VideoGraphTreeDeleter {
  void operator()(VideoGraphTree* t) const { video_graph_tree_free(&t); }
};
using VideoGraphTreeBranchPtr = std::unique_ptr<VideoGraphTreeBranch, VideoGraphTreeBranchDeleter>;
using VideoGraphTreePtr = std::unique_ptr<VideoGraphTree, VideoGraphTreeDeleter>;

// video_graph_tree_add_branch, then the handle lets go of the branch.
inline void video_graph_tree_add_branch(VideoGraphTree* tree, VideoGraphTreeBranchPtr& branch) {
  video_graph_tree_add_branch(tree, branch.get());
  branch.release();
}
