/*
 * Links several filter graphs, called branches, and runs them in one pass. A connection is a pair
 * of numbers, either a branch and a filter index in it or the global marker and an input index,
 * and becomes a frame pointer only during processing. Branches run in the order they were added,
 * so each must come after those it reads from. For each run, video_graph_tree_set_inputs goes
 * first, as it clears the processed flags and the output list, then video_graph_tree_process. The
 * tree owns its branches and they own their filters; frames in the lists are borrowed.
 */
#include "processing/video/video_graph_tree.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include "media/console/engine_console.h"

namespace {

void connection_list_init(ArrayVideoGraphTreeConnection* list, uint32_t capacity) {
  if (capacity == 0) throw std::runtime_error("Invalid nb tree connection input zero");
  list->entries = new VideoGraphTreeConnection[capacity];
  for (uint32_t i = 0; i < capacity; ++i) list->entries[i] = {kVideoGraphTreeGlobalInput, 0};
  list->used = 0;
  list->capacity = capacity;
}

void connection_list_free(ArrayVideoGraphTreeConnection* list) {
  delete[] list->entries;
  *list = {};
}

void frame_list_init(ArrayVideoFrameRef* list, uint32_t capacity) {
  if (capacity == 0) throw std::runtime_error("Invalid nb frames for array video frame ref (zero)");
  list->entries = new VideoFrame*[capacity]();
  list->capacity = capacity;
  list->used = 0;
}

void frame_list_free(ArrayVideoFrameRef* list) {
  delete[] list->entries;
  *list = {};
}

void frame_list_append(ArrayVideoFrameRef* list, VideoFrame* frame) {
  if (list->used >= list->capacity) {
    engine_printf("Not enough space to store video frame ref : max size : %u (used size : %u)\n", list->capacity,
                list->used);
    throw std::runtime_error("Invalid space for array video frame");
  }
  list->entries[list->used++] = frame;
}

}  // namespace

VideoGraphTree* video_graph_tree_create(uint32_t max_branches, uint32_t nb_inputs, uint32_t nb_outputs) {
  VideoGraphTree* tree = nullptr;
  try {
    // Zeroed before the first check, so the catch blocks can hand a half-built tree to
    // video_graph_tree_free: unset arrays are null and `branches_used` is 0.
    tree = new VideoGraphTree{};
    if (max_branches == 0) throw std::runtime_error("No graph");
    frame_list_init(&tree->global_inputs, nb_inputs);
    tree->branches = new VideoGraphTreeBranch*[max_branches]();
    tree->branches_capacity = max_branches;
    frame_list_init(&tree->output_frames, nb_outputs);
    connection_list_init(&tree->output_connections, nb_outputs);
  } catch (const std::runtime_error& e) {
    engine_printf("Fail to create video graph tree : %s\n", e.what());
    video_graph_tree_free(&tree);
    throw;
  } catch (const std::bad_alloc&) {
    engine_printf("Not enough memory to allocate graph tree\n");
    video_graph_tree_free(&tree);
    throw;
  }
  return tree;
}

// `max_filters` may be 0, but `nb_inputs` may not: the list init rejects it after the graph is
// allocated, and the catch block then frees that graph. Both lists get the same capacity, so there
// is a frame slot for each connection.
VideoGraphTreeBranch* video_graph_tree_branch_create(uint32_t max_filters, uint32_t nb_inputs) {
  VideoGraphTreeBranch* branch = nullptr;
  try {
    branch = new VideoGraphTreeBranch{};
    branch->graph = filter_graph_alloc(max_filters, nb_inputs);
    frame_list_init(&branch->input_frames, nb_inputs);
    connection_list_init(&branch->input_connections, nb_inputs);
  } catch (const std::runtime_error& e) {
    engine_printf("Fail to create video graph tree branch : %s\n", e.what());
    video_graph_tree_branch_free(&branch);
    throw;
  } catch (const std::bad_alloc&) {
    engine_printf("Not enough memory to allocate graph tree branch\n");
    video_graph_tree_branch_free(&branch);
    throw;
  }
  return branch;
}

void video_graph_tree_branch_add_filter(VideoGraphTreeBranch* branch, VideoFilter* filter) {
  if (!branch || !branch->graph) throw std::runtime_error("No graph in branch");
  filter_graph_add(branch->graph, filter);
}

void video_graph_tree_branch_add_filter(VideoGraphTreeBranch* branch, VideoFilterPtr& filter) {
  video_graph_tree_branch_add_filter(branch, filter.get());
  filter.release();
}

// An empty graph can pass its input through, but it has no filter index for a connection to name.
// The pass-through filter gives it index 0, so call this before other branches or outputs connect
// to the branch. It needs a `max_filters` of at least 1.
void video_graph_tree_branch_ensure_filter(VideoGraphTreeBranch* branch) {
  if (!branch || !branch->graph) throw std::runtime_error("No graph in branch");
  if (branch->graph->count > 0) return;
  VideoFilterPtr pass(filter_passthrough_create());
  filter_graph_add(branch->graph, pass);
}

uint32_t video_graph_tree_branch_last_filter_index(const VideoGraphTreeBranch* branch) {
  if (!branch || !branch->graph) throw std::runtime_error("invalid graph");
  if (branch->graph->count == 0) {
    engine_printf("Empty graph branch\n");
    throw std::runtime_error("Empty graph branch");
  }
  // The index is fixed at the time of the call: with 3 filters it is 2, and a fourth filter added
  // later does not move connections made before.
  return branch->graph->count - 1;
}

// Stores a copy, so the caller's connection may be a local. For branch inputs, slot order is the
// order in which the branch's graph receives the frames.
uint32_t array_video_graph_tree_connection_add(ArrayVideoGraphTreeConnection* list,
                                               const VideoGraphTreeConnection* connection) {
  if (!connection || !list || !list->entries) {
    engine_printf("Can't copy tree connection (NULL)\n");
    throw std::runtime_error("Invalid connection");
  }
  if (list->used >= list->capacity) {
    engine_printf("Not enough space in array connection : max size : %u (used size : %u)\n", list->capacity, list->used);
    throw std::runtime_error("Not enough space in array connection");
  }
  list->entries[list->used] = *connection;
  return list->used++;
}

// `k` is not checked here, because the number of global frames is set per run; resolving the
// connection tests it.
void video_graph_tree_branch_connect_input(VideoGraphTreeBranch* branch, uint32_t k) {
  const VideoGraphTreeConnection c{kVideoGraphTreeGlobalInput, k};
  array_video_graph_tree_connection_add(&branch->input_connections, &c);
}

// Branch `i` must already be in the tree and hold a filter. Connecting `branch` before adding it
// puts its sources at lower positions, so they are processed first.
void video_graph_tree_connect_branch(const VideoGraphTree* tree, VideoGraphTreeBranch* branch, uint32_t i) {
  if (i >= tree->branches_used) throw std::runtime_error("Invalid graph prev index");
  const VideoGraphTreeConnection c{i, video_graph_tree_branch_last_filter_index(tree->branches[i])};
  array_video_graph_tree_connection_add(&branch->input_connections, &c);
}

void video_graph_tree_connect_prev_branch(const VideoGraphTree* tree, VideoGraphTreeBranch* branch) {
  if (tree->branches_used == 0) throw std::runtime_error("No prev graph");
  video_graph_tree_connect_branch(tree, branch, tree->branches_used - 1);
}

// The position taken here is both the number connections use for the branch and its turn in
// processing. If this throws, the branch stays the caller's.
void video_graph_tree_add_branch(VideoGraphTree* tree, VideoGraphTreeBranch* branch) {
  if (!branch) throw std::runtime_error("No graph in branch");
  if (tree->branches_used >= tree->branches_capacity) {
    engine_printf("Not enough space to store tree branch : max size : %u (used size : %u)\n", tree->branches_capacity,
                tree->branches_used);
    throw std::runtime_error("Invalid space for video graph branch");
  }
  tree->branches[tree->branches_used++] = branch;
}

void video_graph_tree_add_output(VideoGraphTree* tree, uint32_t i) {
  if (i >= tree->branches_used) throw std::runtime_error("Invalid graph prev index");
  const VideoGraphTreeConnection c{i, video_graph_tree_branch_last_filter_index(tree->branches[i])};
  array_video_graph_tree_connection_add(&tree->output_connections, &c);
}

void video_graph_tree_add_output_last(VideoGraphTree* tree) {
  if (tree->branches_used == 0) throw std::runtime_error("Invalid last graph : no graph");
  video_graph_tree_add_output(tree, tree->branches_used - 1);
}

void video_graph_tree_set_inputs(VideoGraphTree* tree, VideoFrame* const* frames, uint32_t n) {
  for (uint32_t i = 0; i < tree->branches_used; ++i) tree->branches[i]->processed = 0;
  // Processing appends to this list without resetting it, so a second run without this call would
  // add its frames behind the old ones.
  tree->output_frames.used = 0;
  if (n > tree->global_inputs.capacity) {
    engine_printf("ERROR : Too much input frames for graph (Nb inputs : %d ; Max nb Frames : %d)\n", int(n),
                int(tree->global_inputs.capacity));
    throw std::runtime_error("Invalid input frames count graph tree");
  }
  if (n > 0 && !frames) throw std::runtime_error("Invalid input frame");
  for (uint32_t i = 0; i < n; ++i) tree->global_inputs.entries[i] = frames[i];
  tree->global_inputs.used = n;
}

VideoFrame* video_graph_tree_resolve_connection(const VideoGraphTree* tree, const VideoGraphTreeConnection& c) {
  if (c.branch == kVideoGraphTreeGlobalInput) {
    // Tested against this run's frame count, not the capacity: in a tree made for 3 inputs but
    // given 2, index 2 throws.
    if (c.index >= tree->global_inputs.used) {
      engine_printf("Input frame outside array (index : %u ; Nb global frames : %u)\n", c.index,
                  tree->global_inputs.used);
      throw std::runtime_error("Invalid global frame index");
    }
    return tree->global_inputs.entries[c.index];
  }
  if (c.branch < tree->branches_used) {
    const VideoGraphTreeBranch* b = tree->branches[c.branch];
    // Catches a branch that reads itself or one later in the order, whose output would not belong
    // to this run.
    if (!b->processed) throw std::runtime_error("Can't connect to unprocessed graph");
    return filter_graph_get_output(b->graph, c.index);
  }
  throw std::runtime_error("Invalid graph index");
}

void video_graph_tree_process(VideoGraphTree* tree) {
  const uint32_t count = tree->branches_used;
  for (uint32_t i = 0; i < count; ++i) {
    VideoGraphTreeBranch* b = tree->branches[i];
    // The list is sized for one run's connections, so leftovers from the previous run would use up
    // its space.
    b->input_frames.used = 0;
    for (uint32_t k = 0; k < b->input_connections.used; ++k)
      frame_list_append(&b->input_frames, video_graph_tree_resolve_connection(tree, b->input_connections.entries[k]));
    if (b->input_frames.used != b->input_connections.used) {
      engine_printf("Inputs frames : %u != Branch connexions count : %u\n", b->input_frames.used,
                  b->input_connections.used);
      throw std::runtime_error("Can't connect all inputs for branch processing");
    }
    // A branch without connections passes 0 frames and throws here, since its graph has at least
    // one input.
    filter_graph_process(b->graph, b->input_frames.entries, b->input_connections.used);
    b->processed = 1;
  }
  for (uint32_t k = 0; k < tree->output_connections.used; ++k)
    frame_list_append(&tree->output_frames,
                      video_graph_tree_resolve_connection(tree, tree->output_connections.entries[k]));
  if (tree->output_frames.used != tree->output_connections.used)
    throw std::runtime_error("Invalid output frame connections");
}

void video_graph_tree_branch_free(VideoGraphTreeBranch** branch) {
  if (!branch || !*branch) return;
  VideoGraphTreeBranch* b = *branch;
  filter_graph_free(b->graph);
  connection_list_free(&b->input_connections);
  frame_list_free(&b->input_frames);
  delete b;
  *branch = nullptr;
}

// Output frames can belong to filters in the tree, so pointers taken from `output_frames` must not
// be used after this.
void video_graph_tree_free(VideoGraphTree** tree) {
  if (!tree || !*tree) return;
  VideoGraphTree* t = *tree;
  frame_list_free(&t->global_inputs);
  for (uint32_t i = 0; i < t->branches_used; ++i) video_graph_tree_branch_free(&t->branches[i]);
  delete[] t->branches;
  frame_list_free(&t->output_frames);
  connection_list_free(&t->output_connections);
  delete t;
  *tree = nullptr;
}
