// Filter graph and graph tree: ownership on failure, status checks of the inputs, the order
// of warnings and errors, connections and their errors.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "processing/image/filter_png_decode.h"
#include "processing/video/filter_dxt_decode.h"
#include "processing/video/filter_guide.h"
#include "processing/video/filter_hap_decode.h"
#include "processing/video/filter_pad.h"
#include "processing/video/video_filter.h"
#include "processing/video/video_graph_tree.h"

namespace {

// The text of the runtime error `fn` throws, and what it printed.
struct Thrown {
  std::string what, out;
};
// Only std::runtime_error and its subclasses are caught here. Any other exception, std::bad_alloc
// for example, passes straight through and skips the end of the stdout capture, so the allocation
// failure test captures by hand instead. Captures of the same stream cannot nest, so `fn` must not
// start one itself.
Thrown thrown_by(const std::function<void()>& fn) {
  Thrown t;
  testing::internal::CaptureStdout();
  try {
    fn();
    // Reached only when `fn` returns normally. Tests compare with this marker to assert that
    // nothing was thrown, while still being able to check what was printed.
    t.what = "<nothing thrown>";
  } catch (const std::runtime_error& e) {
    t.what = e.what();
  }
  t.out = testing::internal::GetCapturedStdout();
  return t;
}

// Owns one small 4 x 2 RGBA8 frame for the length of a scope. Graphs in these tests hand the same
// pointer on as their output, so a Frame must outlive every look at that output.
struct Frame {
  VideoFrame* f = video_frame_alloc();
  // Status 0 is a good frame. The number is what the read failure texts quote, so tests pick
  // distinct numbers to show which input was reported.
  explicit Frame(uint32_t status = 0, uint32_t number = 0) {
    video_frame_alloc_raw(f, 4, 2, PIX_FMT_PACKED_RGBA8, true);
    f->data_descriptor = VIDEO_DATA_RAW;
    f->status_flags = status;
    f->frame_number = number;
  }
  ~Frame() { video_frame_free(&f); }
};

// A filter kind for tests: counts its runs, passes its input on, throws on demand.
struct ProbePriv {
  int runs = 0;
  int fail = 0;  // 1 runtime error, 2 allocation failure
};
// The run is counted before any throw, so `runs` also includes failed attempts, and zero means the
// filter was not reached at all. The output is set only on success and is the input pointer
// itself, not a copy, which lets tests compare frames by address.
void probe_process(VideoFilter* f) {
  auto* p = static_cast<ProbePriv*>(f->priv);
  ++p->runs;
  if (p->fail == 1) throw std::runtime_error("probe failed");
  if (p->fail == 2) throw std::bad_alloc();
  f->output = f->inputs[0];
}
// After this has run, the pointer that probe_create gave the test dangles, so counters have to be
// read while the filter, or the graph that took it, is still alive.
void probe_destroy(VideoFilter* f) { delete static_cast<ProbePriv*>(f->priv); }
// The new filter is returned raw and the caller wraps it in a handle at once. `*priv` is a
// borrowed view of the state the filter owns; it stays usable after the filter has moved into a
// graph.
VideoFilter* probe_create(ProbePriv** priv, int fail = 0) {
  VideoFilter* f = video_filter_alloc(VIDEO_FILTER_PASSTHROUGH, 1);
  *priv = new ProbePriv{0, fail};
  f->priv = *priv;
  f->process = probe_process;
  f->destroy = probe_destroy;
  return f;
}

TEST(FilterGraph, FailedAddLeavesTheFilterWithTheCaller) {
  // Room for one filter and one input: the first argument limits the filters, the second the
  // inputs. The second add below therefore has to fail.
  FilterGraphPtr g(filter_graph_alloc(1, 1));
  VideoFilterPtr first(filter_passthrough_create());
  filter_graph_add(g.get(), first);
  // The add takes the handle by reference and empties it on success, which shows that ownership
  // went to the graph.
  EXPECT_EQ(first, nullptr);
  VideoFilterPtr second(filter_passthrough_create());
  const Thrown t = thrown_by([&] { filter_graph_add(g.get(), second); });
  EXPECT_EQ(t.what, "Not enough space in filter graph");
  EXPECT_EQ(t.out, "Invalid nb filter (1 found), 1 already store\n");
  ASSERT_NE(second, nullptr);  // still ours: freed by the handle, leak-checked by LeakSanitizer
  EXPECT_EQ(g->count, 1u);
  // A graph with no room can still be created; the failure comes with the first add.
  FilterGraphPtr none(filter_graph_alloc(0, 0));
  VideoFilterPtr third(filter_passthrough_create());
  EXPECT_EQ(thrown_by([&] { filter_graph_add(none.get(), third); }).what, "Not enough space in filter graph");
  EXPECT_NE(third, nullptr);
}

// Each row makes a factory throw at a different check. The caller gets no pointer back in that
// case, so whatever was already allocated must be released by the factory itself; a leak would
// show up under LeakSanitizer rather than in the expectations below.
TEST(FilterGraph, FailedCreatesFreeTheHalfBuiltFilter) {
  const struct {
    const char* name;
    std::function<VideoFilter*()> create;
    const char* error;
  } cases[] = {
      {"zero inputs", [] { return video_filter_alloc(0, 0); }, "Zero input filter"},
      {"hap codec",
       [] {
         return filter_hap_decode_create({6, 64, 32, 0, 0});
       },
       "Invalid codec"},
      // Fails after the output frame record exists: its planes cannot be sized.
      {"hap size",
       [] {
         return filter_hap_decode_create({HAP_CODEC_HAP_R, 0xFFFFFFF0u, 0xFFFFFFF0u, 0, 0});
       },
       "Video frame : plane too large"},
      {"dxt codec",
       [] {
         return filter_dxt_decode_create({6, 64, 32, PIX_FMT_PACKED_RGBA8, 0});
       },
       "invalid codec"},
      {"dxt size",
       [] {
         // Codec and format are the same as in a valid request, so the width of 70000 is what has
         // to be refused.
         return filter_dxt_decode_create({0, 70000, 32, PIX_FMT_PACKED_RGBA8, 0});
       },
       "Can't create dxt decodeur ctx"},
      {"dxt format",
       [] {
         return filter_dxt_decode_create({0, 64, 32, PIX_FMT_PACKED_RGB8, 0});
       },
       "Invalid out pix fmt"},
      {"pad format",
       [] {
         return filter_pad_create({0, PIX_FMT_PACKED_BGR8, 8, 8, 16, 16, 0, 0, 0, 0, 0});
       },
       "Filter Pad : unsupported pix fmt"},
      {"pad width",
       [] {
         // The source is 8 x 8 and the target 7 x 16: one pixel too narrow, with the height fine.
         return filter_pad_create({0, PIX_FMT_PACKED_RGBA8, 8, 8, 7, 16, 0, 0, 0, 0, 0});
       },
       "Pad filter : src > dst W"},
      {"pad height",
       [] {
         // Here the target is 8 x 7. A width equal to the source passes, so the check goes on to
         // the height.
         return filter_pad_create({0, PIX_FMT_PACKED_RGBA8, 8, 8, 8, 7, 0, 0, 0, 0, 0});
       },
       "Pad filter : src > dst H"},
      {"pad margins",
       [] {
         // A target size of 0 x 0 is derived from the source plus the margins. 8 + 4294967295 is
         // 4294967303, which 32 bits would wrap round to 7, so the sum has to be caught as too
         // large instead of yielding a tiny frame.
         return filter_pad_create({0, PIX_FMT_PACKED_RGBA8, 8, 8, 0, 0, 1, 0xFFFFFFFFu, 0, 0, 0});
       },
       "Pad filter : dst size too large"},
      {"png size",
       [] {
         return filter_png_decode_create({0, 16, PIX_FMT_PACKED_RGBA8, 0});
       },
       "Invalid decoding resolution"},
      {"png format",
       [] {
         return filter_png_decode_create({16, 16, PIX_FMT_PACKED_RGB8, 0});
       },
       "Invalid out pix fmt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VideoFilter* f = nullptr;
    // `f` is assigned only if the factory returns, so it stays null when the throw happens inside.
    EXPECT_EQ(thrown_by([&] { f = c.create(); }).what, c.error);
    EXPECT_EQ(f, nullptr);
  }
}

TEST(FilterGraph, BareConnectionPassesFlaggedFramesWithAWarning) {
  const struct {
    uint32_t status;
    const char* error_text;
    const char* out;
  } cases[] = {
      {0, "", ""},
      {VIDEO_FRAME_STATUS_CORRUPT, "Corrupt input frame", "WARNING : Input : 0 is corrupt\n"},
      {VIDEO_FRAME_STATUS_WRONG_SIZE, "Corrupt input frame", "WARNING : Input : 0 is corrupt\n"},
      {VIDEO_FRAME_STATUS_EMPTY_INPUT | VIDEO_FRAME_STATUS_CORRUPT, "Fail to read frame",
       "WARNING : Input : Processing (Fail to read frame : 42)\n"},
  };
  // No filter is added, so the graph acts as a plain connection from input to output. It is shared
  // by all rows, so each run must replace the error text left by the one before.
  FilterGraphPtr g(filter_graph_alloc(2, 1));
  for (const auto& c : cases) {
    Frame in(c.status, 42);
    const Thrown t = thrown_by([&] { filter_graph_process(g.get(), &in.f, 1); });
    EXPECT_EQ(t.what, "<nothing thrown>");
    EXPECT_EQ(t.out, c.out);
    EXPECT_STREQ(g->error_text, c.error_text);
    // The output is the caller's frame itself. `in` is freed at the end of each pass, so the
    // pointer is good only until then.
    EXPECT_EQ(g->output, in.f);
    EXPECT_EQ(g->inputs[0], nullptr);  // the graph's own input array is left alone
  }
}

TEST(FilterGraph, FlaggedInputsBeforeTheChainRuns) {
  FilterGraphPtr g(filter_graph_alloc(1, 2));
  ProbePriv* probe;
  VideoFilterPtr f(probe_create(&probe));
  filter_graph_add(g.get(), f);

  // [corrupt, unreadable]: the warning for input 0, then the throw naming input 1's frame.
  Frame corrupt(VIDEO_FRAME_STATUS_CORRUPT, 7), unreadable(VIDEO_FRAME_STATUS_EMPTY_INPUT, 9);
  VideoFrame* both[] = {corrupt.f, unreadable.f};
  Thrown t = thrown_by([&] { filter_graph_process(g.get(), both, 2); });
  EXPECT_EQ(t.what, "Fail to read frame : 9");
  EXPECT_EQ(t.out, "WARNING : Input : 0 is corrupt\n");
  // Inputs are checked in order and before any filter, so a frame that cannot be read costs no
  // filter run. The same status on a graph without filters gives just a warning.
  EXPECT_EQ(probe->runs, 0);

  // [good, corrupt]: the chain runs; the error text tells.
  Frame good;
  VideoFrame* second_corrupt[] = {good.f, corrupt.f};
  t = thrown_by([&] { filter_graph_process(g.get(), second_corrupt, 2); });
  EXPECT_EQ(t.what, "<nothing thrown>");
  EXPECT_EQ(t.out, "WARNING : Input : 1 is corrupt\n");
  EXPECT_STREQ(g->error_text, "Corrupt input frame");
  EXPECT_EQ(probe->runs, 1);
  // The probe passes on its first input, so the good frame comes out although the graph as a whole
  // reports a corrupt one.
  EXPECT_EQ(g->output, good.f);

  // A good run clears the error text; extra inputs are ignored.
  VideoFrame* three[] = {good.f, good.f, unreadable.f};
  // The graph takes two inputs and three are given. The third is unreadable and would make the run
  // throw if it were looked at, so a quiet run proves it is skipped.
  t = thrown_by([&] { filter_graph_process(g.get(), three, 3); });
  EXPECT_EQ(t.what, "<nothing thrown>");
  EXPECT_STREQ(g->error_text, "");
}

TEST(FilterGraph, NullOrMissingInputIsAnError) {
  FilterGraphPtr bare(filter_graph_alloc(1, 1));
  FilterGraphPtr chain(filter_graph_alloc(1, 1));
  VideoFilterPtr f(filter_passthrough_create());
  filter_graph_add(chain.get(), f);
  VideoFrame* null_frame = nullptr;
  // Both kinds of graph must refuse the same three calls: an array whose one entry is null, a null
  // array with a count of 1, and a count of 0.
  for (FilterGraph* g : {bare.get(), chain.get()}) {
    EXPECT_EQ(thrown_by([&] { filter_graph_process(g, &null_frame, 1); }).what, "Invalid input frame");
    EXPECT_EQ(thrown_by([&] { filter_graph_process(g, nullptr, 1); }).what, "Invalid input frame");
    EXPECT_EQ(thrown_by([&] { filter_graph_process(g, nullptr, 0); }).what, "Invalid input frame");
  }
  // With room for neither filters nor inputs this is a different error from `bare` above, which
  // has no filter either but does have an input to pass on.
  FilterGraphPtr nothing(filter_graph_alloc(0, 0));
  EXPECT_EQ(thrown_by([&] { filter_graph_process(nothing.get(), nullptr, 0); }).what, "Empty filter graph");
  EXPECT_EQ(thrown_by([&] { filter_graph_process(nullptr, nullptr, 0); }).what, "No filter graph");
}

TEST(FilterGraph, FilterFailuresStopTheChain) {
  for (int fail : {1, 2}) {
    FilterGraphPtr g(filter_graph_alloc(2, 1));
    ProbePriv *first, *second;
    VideoFilterPtr a(probe_create(&first, fail)), b(probe_create(&second));
    filter_graph_add(g.get(), a);
    filter_graph_add(g.get(), b);
    Frame in;
    // Captured by hand because thrown_by does not catch the std::bad_alloc of the second pass.
    // EXPECT_THROW also checks that each exception reaches the caller with its type intact, after
    // the message has been printed.
    testing::internal::CaptureStdout();
    if (fail == 1)
      EXPECT_THROW(filter_graph_process(g.get(), &in.f, 1), std::runtime_error);
    else
      EXPECT_THROW(filter_graph_process(g.get(), &in.f, 1), std::bad_alloc);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              fail == 1 ? "Fail to process filter : probe failed\n" : "Fail to process filter : OOM\n");
    EXPECT_EQ(second->runs, 0);
    // The graph is new in each pass, so a null output means that the failed run published nothing.
    EXPECT_EQ(g->output, nullptr);
  }
}

TEST(FilterGraph, OutputsByIndex) {
  FilterGraphPtr g(filter_graph_alloc(2, 1));
  VideoFilterPtr a(filter_passthrough_create()), b(filter_passthrough_create());
  filter_graph_add(g.get(), a);
  filter_graph_add(g.get(), b);
  // Index 0 is valid, but no run has happened yet, so there is no frame to return. Index 2 fails
  // differently, as it lies past the two filters.
  EXPECT_EQ(thrown_by([&] { filter_graph_get_output(g.get(), 0); }).what, "Invalid output frame graph filter");
  EXPECT_EQ(thrown_by([&] { filter_graph_get_output(g.get(), 2); }).what, "Invalid filter index");
  EXPECT_EQ(thrown_by([&] { filter_graph_get_output(nullptr, 0); }).what, "No filter graph");
  Frame in;
  filter_graph_process(g.get(), &in.f, 1);
  EXPECT_EQ(filter_graph_get_output(g.get(), 1), in.f);
  EXPECT_EQ(g->output, in.f);
}

// Tree helpers.
VideoGraphTreeBranchPtr branch_with(uint32_t filters, uint32_t inputs) {
  // The arguments limit the filters and the input connections of the branch. The handle is emptied
  // when the branch is added to a tree.
  return VideoGraphTreeBranchPtr(video_graph_tree_branch_create(filters, inputs));
}

TEST(VideoGraphTree, CreationErrors) {
  const struct {
    uint32_t branches, inputs, outputs;
    const char* error;
  } cases[] = {
      {0, 1, 1, "No graph"},
      {1, 0, 1, "Invalid nb frames for array video frame ref (zero)"},
      {1, 1, 0, "Invalid nb frames for array video frame ref (zero)"},
  };
  for (const auto& c : cases) {
    // The result can be dropped because every row throws before a tree is returned.
    const Thrown t = thrown_by([&] { video_graph_tree_create(c.branches, c.inputs, c.outputs); });
    EXPECT_EQ(t.what, c.error);
    EXPECT_EQ(t.out, std::string("Fail to create video graph tree : ") + c.error + "\n");
  }
  const Thrown t = thrown_by([&] { video_graph_tree_branch_create(1, 0); });
  EXPECT_EQ(t.what, "Invalid nb frames for array video frame ref (zero)");
  EXPECT_EQ(t.out, "Fail to create video graph tree branch : Invalid nb frames for array video frame ref (zero)\n");
  ArrayVideoGraphTreeConnection empty{};
  // The array has no room either, yet the error names the connection, so the null check comes
  // before the space check.
  EXPECT_EQ(thrown_by([&] { array_video_graph_tree_connection_add(&empty, nullptr); }).what, "Invalid connection");
}

TEST(VideoGraphTree, FullTreeLeavesTheBranchWithTheCaller) {
  VideoGraphTreePtr tree(video_graph_tree_create(3, 1, 1));
  for (int i = 0; i < 3; ++i) {
    VideoGraphTreeBranchPtr b = branch_with(1, 1);
    video_graph_tree_add_branch(tree.get(), b);
  }
  VideoGraphTreeBranchPtr fourth = branch_with(1, 1);
  const Thrown t = thrown_by([&] { video_graph_tree_add_branch(tree.get(), fourth); });
  EXPECT_EQ(t.what, "Invalid space for video graph branch");
  EXPECT_EQ(t.out, "Not enough space to store tree branch : max size : 3 (used size : 3)\n");
  // As with filters, a refused branch stays in the caller's handle, which frees it.
  EXPECT_NE(fourth, nullptr);
}

TEST(VideoGraphTree, ConnectionErrorsAtBuildTime) {
  VideoGraphTreePtr tree(video_graph_tree_create(3, 1, 1));
  EXPECT_EQ(thrown_by([&] { video_graph_tree_add_output_last(tree.get()); }).what, "Invalid last graph : no graph");
  VideoGraphTreeBranchPtr b0 = branch_with(1, 1);
  EXPECT_EQ(thrown_by([&] { video_graph_tree_connect_prev_branch(tree.get(), b0.get()); }).what, "No prev graph");
  // Takes the single input slot of b0 and ties it to global input 0.
  video_graph_tree_branch_connect_input(b0.get(), 0);
  video_graph_tree_add_branch(tree.get(), b0);  // still empty: no filter to connect to

  VideoGraphTreeBranchPtr b1 = branch_with(1, 2);
  // Index 0 does exist in the tree, but that branch has no filter whose output could be used.
  const Thrown empty = thrown_by([&] { video_graph_tree_connect_branch(tree.get(), b1.get(), 0); });
  EXPECT_EQ(empty.what, "Empty graph branch");
  EXPECT_EQ(empty.out, "Empty graph branch\n");
  // A forward reference (a branch not added yet) is refused.
  EXPECT_EQ(thrown_by([&] { video_graph_tree_connect_branch(tree.get(), b1.get(), 1); }).what,
            "Invalid graph prev index");
  EXPECT_EQ(thrown_by([&] { video_graph_tree_add_output(tree.get(), 1); }).what, "Invalid graph prev index");
  // Reached through the tree because the b0 handle was emptied by the add. With a filter in place,
  // the connection refused above now succeeds.
  video_graph_tree_branch_ensure_filter(tree->branches[0]);
  video_graph_tree_connect_branch(tree.get(), b1.get(), 0);
  // The previous branch is again branch 0, so both slots of b1 now point to it. The refused
  // attempts above took no slot, otherwise this call would already find the array full.
  video_graph_tree_connect_prev_branch(tree.get(), b1.get());
  const Thrown full = thrown_by([&] { video_graph_tree_branch_connect_input(b1.get(), 0); });
  EXPECT_EQ(full.what, "Not enough space in array connection");
  EXPECT_EQ(full.out, "Not enough space in array connection : max size : 2 (used size : 2)\n");
}

TEST(VideoGraphTree, ForwardAndUnknownConnectionsFailAtRunTime) {
  const struct {
    VideoGraphTreeConnection connection;
    const char* error;
  } cases[] = {
      {{1, 0}, "Can't connect to unprocessed graph"},
      {{7, 0}, "Invalid graph index"},
      {{kVideoGraphTreeGlobalInput, 1}, "Invalid global frame index"},
  };
  for (const auto& c : cases) {
    VideoGraphTreePtr tree(video_graph_tree_create(2, 2, 1));
    VideoGraphTreeBranchPtr b0 = branch_with(1, 1), b1 = branch_with(1, 1);
    // Added straight to the array, past the checks of the connect functions, so that a bad
    // reference survives until the tree runs. Branch 0 then refers in turn to branch 1, which
    // exists but has not run yet, to branch 7 of a tree of two, and to global frame 1, which is
    // within the tree's limit but was not supplied.
    array_video_graph_tree_connection_add(&b0->input_connections, &c.connection);
    video_graph_tree_branch_ensure_filter(b0.get());
    video_graph_tree_add_branch(tree.get(), b0);
    video_graph_tree_branch_connect_input(b1.get(), 0);
    video_graph_tree_branch_ensure_filter(b1.get());
    video_graph_tree_add_branch(tree.get(), b1);
    video_graph_tree_add_output_last(tree.get());
    Frame in;
    video_graph_tree_set_inputs(tree.get(), &in.f, 1);  // one of the two global inputs given
    EXPECT_EQ(thrown_by([&] { video_graph_tree_process(tree.get()); }).what, c.error);
    // Branch 1 is correctly connected to global input 0, so it stays unprocessed only because the
    // error in branch 0 stops the whole tree.
    EXPECT_EQ(tree->branches[1]->processed, 0);
  }
}

TEST(VideoGraphTree, RunsBranchesInOrderAndAgainWithNewInputs) {
  // Branch 0: global input 0 padded by 1 pixel all round; branch 1: a video-area outline on it.
  VideoGraphTreePtr tree(video_graph_tree_create(2, 1, 2));
  VideoGraphTreeBranchPtr b0 = branch_with(1, 1);
  video_graph_tree_branch_connect_input(b0.get(), 0);
  // The target size of 0 x 0 is worked out from the margins: 4 + 1 + 1 by 2 + 1 + 1 gives 6 x 4.
  VideoFilterPtr pad(filter_pad_create({0, PIX_FMT_PACKED_RGBA8, 4, 2, 0, 0, 1, 1, 1, 1, 1}));
  video_graph_tree_branch_add_filter(b0.get(), pad);
  video_graph_tree_add_branch(tree.get(), b0);
  VideoGraphTreeBranchPtr b1 = branch_with(1, 1);
  // Called while b0 is the last branch in the tree, so that is the one b1 reads from.
  video_graph_tree_connect_prev_branch(tree.get(), b1.get());
  const float red[4] = {1, 0, 0, 1};
  // The corners (0, 0) and (5, 3) are the first and last pixels of the 6 x 4 padded frame, so the
  // outline runs exactly along its border.
  VideoFilterPtr guide(filter_guide_video_area_create({{red[0], red[1], red[2], red[3]}, 0, 0, 5, 3, 0}));
  video_graph_tree_branch_add_filter(b1.get(), guide);
  video_graph_tree_add_branch(tree.get(), b1);
  // Outputs are listed in the order they are added: entry 0 is the padded frame, entry 1 the
  // outlined one.
  video_graph_tree_add_output(tree.get(), 0);
  video_graph_tree_add_output_last(tree.get());

  // The second pass reuses the built tree with other pixels and another frame number, so results
  // kept from the first pass would show up as 10 instead of 20.
  for (uint8_t value : {10, 20}) {
    Frame in(0, value);
    std::memset(in.f->data[0], value, in.f->data_size[0]);
    video_graph_tree_set_inputs(tree.get(), &in.f, 1);
    video_graph_tree_process(tree.get());
    // Still two after the second pass, so the output list is refilled on each run and does not
    // grow to four. It is an ASSERT because the entries are indexed right below.
    ASSERT_EQ(tree->output_frames.used, 2u);
    const VideoFrame* padded = tree->output_frames.entries[0];
    const VideoFrame* drawn = tree->output_frames.entries[1];
    EXPECT_EQ(padded->width, 6u);
    EXPECT_EQ(padded->height, 4u);
    // The number was set on the input frame, so it has to be carried through both the pad and the
    // guide filter.
    EXPECT_EQ(drawn->frame_number, value);
    // One row down plus 4 bytes, the size of one RGBA8 pixel. With a margin of 1 this is where the
    // source pixel (0, 0) lands.
    EXPECT_EQ(padded->data[0][padded->linesize[0] + 4], value);  // pixel (1, 1)
    EXPECT_EQ(padded->data[0][3], 255);                          // opaque border
    // The first byte is red, and the colour component 1.0 becomes 255.
    EXPECT_EQ(drawn->data[0][0], 255);                           // outline at (0, 0)
    EXPECT_EQ(drawn->data[0][drawn->linesize[0]], 255);          // (0, 1): the left line
    EXPECT_EQ(drawn->data[0][drawn->linesize[0] + 4], value);    // (1, 1): inside, untouched
  }
}

TEST(VideoGraphTree, PassThroughBranchOutputsItsInputAndNullInputsAreRefused) {
  VideoGraphTreePtr tree(video_graph_tree_create(1, 1, 1));
  VideoGraphTreeBranchPtr b = branch_with(1, 1);
  video_graph_tree_branch_connect_input(b.get(), 0);
  video_graph_tree_branch_ensure_filter(b.get());
  video_graph_tree_branch_ensure_filter(b.get());  // already has one: nothing added
  EXPECT_EQ(b->graph->count, 1u);
  video_graph_tree_add_branch(tree.get(), b);
  video_graph_tree_add_output_last(tree.get());

  VideoFrame* null_frame = nullptr;
  // Setting a null frame is accepted; it is refused when the tree runs and the branch checks its
  // input.
  video_graph_tree_set_inputs(tree.get(), &null_frame, 1);
  EXPECT_EQ(thrown_by([&] { video_graph_tree_process(tree.get()); }).what, "Invalid input frame");

  Frame two[2];
  VideoFrame* frames[] = {two[0].f, two[1].f};
  // Too many inputs are refused outright here, whereas a single filter graph ignores the extra
  // ones.
  const Thrown t = thrown_by([&] { video_graph_tree_set_inputs(tree.get(), frames, 2); });
  EXPECT_EQ(t.what, "Invalid input frames count graph tree");
  EXPECT_EQ(t.out, "ERROR : Too much input frames for graph (Nb inputs : 2 ; Max nb Frames : 1)\n");

  // After the failures a new run is clean.
  video_graph_tree_set_inputs(tree.get(), frames, 1);
  video_graph_tree_process(tree.get());
  ASSERT_EQ(tree->output_frames.used, 1u);
  // The branch holds just a pass-through filter, so the tree's output is the caller's own frame,
  // with no copy made on the way.
  EXPECT_EQ(tree->output_frames.entries[0], two[0].f);
}

}  // namespace
