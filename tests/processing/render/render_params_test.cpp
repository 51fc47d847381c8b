// Still-image render pipeline: layout, the tree it builds, snapshots of ffmpeg-written HAP
// movies checked with ffprobe and ffmpeg, and the file writing with its failures.
#include "processing/render/render_params.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"

namespace {

using pelmo::testing::Bytes;
using pelmo::testing::TempDir;

// Passed as the colours with every background these tests select.
constexpr float kNoColors[8] = {};

// A valid baseline request: JPEG output at the source size. Tests change single settings on the
// returned copy. The codec parameter is a reference to char[5], so only a four-character literal
// with its terminator compiles.
PlayerRenderLayoutParams request(uint32_t w, uint32_t h, const char (&codec)[5]) {
  PlayerRenderLayoutParams p{};
  render_params_set_source(&p, w, h, render_fourcc(codec), 0, 0, 0);
  render_params_set_background(&p, 0, 1, kNoColors);
  render_params_set_output_jpeg(&p, 90);
  render_params_set_scale(&p, 0, 0, SNAPSHOT_SCALE_SAME, 2);
  return p;
}

// Returns the text of the build error, or an empty string when the build succeeds, so an
// unexpected success fails the caller's comparison. It also checks that a failed build leaves the
// tree pointer null; a tree that was built is freed here.
std::string build_error(PlayerRenderLayoutParams p) {
  VideoGraphTree* tree = nullptr;
  try {
    render_params_build_graph(&p, &tree);
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(tree, nullptr);
    return e.what();
  }
  video_graph_tree_free(&tree);
  return "";
}

TEST(RenderLayout, Sizes) {
  struct Case {
    const char* name;
    uint32_t mode, dw, dh;
    // pw and ph are the expected size of the scaled picture, ow and oh that of the whole output;
    // they differ only where padding fills the rest.
    uint32_t pw, ph, ow, oh;
  };
  const Case cases[] = {
      {"same as source", SNAPSHOT_SCALE_SAME, 10, 10, 1920, 1080, 1920, 1080},
      {"fit wide into square", SNAPSHOT_SCALE_FIT, 1280, 1280, 1280, 720, 1280, 720},
      {"fit and pad", SNAPSHOT_SCALE_FIT_PAD, 1280, 1280, 1280, 720, 1280, 1280},
      {"fit into taller", SNAPSHOT_SCALE_FIT_PAD, 1000, 400, 711, 400, 1000, 400},
      {"same ratio", SNAPSHOT_SCALE_FIT_PAD, 960, 540, 960, 540, 960, 540},
  };
  // Fitting takes the smaller of the two ratios. For 1920x1080 into 1000x400 these are 0.521 and
  // 0.370, so the picture becomes 711x400 (711.1 cut to 711) and the pad restores the width of
  // 1000. The first case shows that the 10x10 request is ignored when the size stays the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRenderLayoutParams p = request(1920, 1080, "Hap1");
    render_params_set_scale(&p, c.dw, c.dh, c.mode, 1);
    render_params_compute_layout(&p);
    EXPECT_EQ(p._real_process_dst_width, c.pw);
    EXPECT_EQ(p._real_process_dst_height, c.ph);
    EXPECT_EQ(p._real_dst_width, c.ow);
    EXPECT_EQ(p._real_dst_height, c.oh);
  }
}

TEST(RenderLayout, AlphaDecisions) {
  PlayerRenderLayoutParams png = request(64, 48, "Hap5");
  render_params_set_background(&png, 1, 1, kNoColors);
  render_params_set_output_png(&png);
  render_params_compute_layout(&png);
  EXPECT_EQ(png._src_file_have_alpha, 1);
  EXPECT_EQ(png._need_alpha_out, 1);
  EXPECT_EQ(png.bg_mode, 3u);  // a PNG keeps the alpha whatever the background

  PlayerRenderLayoutParams jpeg = request(64, 48, "Hap7");
  // Hap7 carries alpha, but this flag makes the layout treat the source as opaque, so the output
  // has none either.
  jpeg.ignore_alpha_src = 1;
  render_params_compute_layout(&jpeg);
  EXPECT_EQ(jpeg._src_file_have_alpha, 0);
  EXPECT_EQ(jpeg._dst_file_have_alpha, 0);

  PlayerRenderLayoutParams dxv = request(64, 48, "DXD3");
  // DXD3 alone is not enough to describe the source: the sub-codec is needed too, and YG10 is one
  // with alpha. BuildErrors covers a sub-codec that is not recognised.
  dxv.src_sub_codec = render_fourcc("YG10");
  render_params_compute_layout(&dxv);
  EXPECT_EQ(dxv._src_file_have_alpha, 1);
}

TEST(RenderLayout, BuildErrors) {
  struct Case {
    const char* name;
    PlayerRenderLayoutParams p;
    const char* error;
  };
  // Each case spoils one aspect of a request that would otherwise build, so the message can only
  // come from the check that is meant.
  std::vector<Case> cases;
  cases.push_back({"unknown codec", request(64, 48, "abcd"), "Unknown src format"});
  cases.push_back({"not HAP", request(64, 48, "apch"), "Unknown src format"});
  PlayerRenderLayoutParams dxv = request(64, 48, "DXD3");
  dxv.src_sub_codec = render_fourcc("XXXX");
  cases.push_back({"dxv sub-codec", dxv, "Unknown subcodec dxv"});
  PlayerRenderLayoutParams fmt14 = request(64, 48, "Hap1");
  fmt14.render_video_fmt = 14;
  cases.push_back({"format 14", fmt14, "Unknown dst format"});
  PlayerRenderLayoutParams fmt5 = request(64, 48, "Hap1");
  fmt5.render_video_fmt = 5;
  cases.push_back({"reserved format 5", fmt5, "Unknown dst format"});
  PlayerRenderLayoutParams zero = request(64, 48, "Hap1");
  render_params_set_scale(&zero, 0, 100, SNAPSHOT_SCALE_FIT, 1);
  cases.push_back({"fit into zero width", zero, "Invalid dst dimensions (zero)"});
  // The 1440 wide picture must lie inside the 1920 wide display area: an origin of 500 ends at
  // 1940, past the right edge.
  PlayerRenderLayoutParams crop = request(1440, 1080, "Hap1");
  crop.apply_crop_box_metadata = 1;
  crop.crop_box_display_width = 1920;
  crop.crop_box_display_height = 1080;
  crop.crop_box_origin_x = 500;
  cases.push_back({"crop box past the right edge", crop, "Invalid crop box horizontal data"});
  // The case above holds its own copy of crop, so it can be changed further. The horizontal origin
  // goes back to 0 to let that check pass; vertically 1 + 1080 = 1081 then exceeds 1080.
  crop.crop_box_origin_x = 0;
  crop.crop_box_origin_y = 1;
  cases.push_back({"crop box past the bottom", crop, "Invalid crop box vertical data"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build_error(c.p), c.error);
  }
}

struct TreeDeleter {
  // The free function takes the address of a pointer; the by-value parameter supplies one, and
  // unique_ptr drops its own pointer itself.
  void operator()(VideoGraphTree* t) const { video_graph_tree_free(&t); }
};
using TreePtr = std::unique_ptr<VideoGraphTree, TreeDeleter>;

// Lists the filter types of one branch in graph order, which shows which steps the build put in.
// The branch index is not checked, so it must name a branch the tree has.
std::vector<VideoFilterType> branch_types(const VideoGraphTree* t, uint32_t branch) {
  std::vector<VideoFilterType> v;
  const FilterGraph* g = t->branches[branch]->graph;
  for (uint32_t i = 0; i < g->count; ++i) v.push_back(g->filters[i]->type);
  return v;
}

// A file that can't be opened gives an empty vector and no error, so callers have to compare the
// size or the content.
std::vector<uint8_t> read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Picture {
  uint32_t width = 0, height = 0;
  std::string pix_fmt;
  std::vector<uint8_t> rgba;  // decoded by ffmpeg
  // Four bytes per pixel, rows without padding: (10, 10) in a 64 wide picture is at byte (10 * 64
  // + 10) * 4 = 2600. There is no bounds check.
  const uint8_t* at(uint32_t x, uint32_t y) const { return &rgba[(size_t{y} * width + x) * 4]; }
};

// Reads size and pixel format with ffprobe and the pixels with ffmpeg. pix_fmt is the format
// stored in the file, whereas rgba is always converted to four channels, so a picture without
// alpha reads 255 there.
Picture probe(const TempDir& dir, const std::string& file) {
  Picture pic;
  const auto r = pelmo::testing::run_tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                           "stream=width,height,pix_fmt", "-of", "csv=p=0", file});
  char fmt[64] = {};
  EXPECT_EQ(std::sscanf(r.out.c_str(), "%u,%u,%63s", &pic.width, &pic.height, fmt), 3) << r.out;
  pic.pix_fmt = fmt;
  const std::string raw = dir.file("decoded.rgba");
  pelmo::testing::ffmpeg({"-i", file, "-f", "rawvideo", "-pix_fmt", "rgba", raw});
  pic.rgba = read_all(raw);
  // Also catches a decode that produced nothing, since read_all reports no error of its own.
  EXPECT_EQ(pic.rgba.size(), size_t{pic.width} * pic.height * 4);
  return pic;
}

// The source samples are encoded once and shared by all tests of the suite. Each is the bare data
// of one HAP frame, not a movie file, so a test must name the codec itself, and it has to match:
// Hap1 for hd_ and crop_, Hap5 for alpha_, HapY for q_.
class RenderSnapshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Without the tools dir_ stays null, which is what SetUp tests to skip every test.
    if (!pelmo::testing::tool_available("ffmpeg") || !pelmo::testing::tool_available("ffprobe")) return;
    dir_ = new TempDir();
    auto make = [](const std::string& name, const std::string& source, const std::string& format) {
      const std::string path = dir_->file(name);
      pelmo::testing::ffmpeg({"-f", "lavfi", "-i", source, "-frames:v", "1", "-c:v", "hap", "-format", format, path});
      // at(0) throws if the movie holds no frame, instead of handing an invalid sample to the
      // tests.
      return pelmo::testing::hap_movie_frames(path).at(0);
    };
    hd_ = new Bytes(make("hd.mov", "testsrc2=size=1920x1080:rate=1", "hap"));
    crop_ = new Bytes(make("crop.mov", "testsrc2=size=1440x1080:rate=1", "hap"));
    alpha_ = new Bytes(make("alpha.mov", "color=c=0xFF2000@0.5:size=64x48:rate=1,format=rgba", "hap_alpha"));
    q_ = new Bytes(make("q.mov", "color=c=0x3060C0:size=64x48:rate=1", "hap_q"));
  }
  static void TearDownTestSuite() {
    delete hd_;
    delete crop_;
    delete alpha_;
    delete q_;
    delete dir_;
    // The pointers are cleared because the suite can be set up again in the same process, as with
    // repeated runs, and SetUp relies on dir_ being null when there is nothing to use.
    hd_ = crop_ = alpha_ = q_ = nullptr;
    dir_ = nullptr;
  }
  void SetUp() override {
    if (!dir_) GTEST_SKIP() << "no ffmpeg";
  }

  // Builds, runs on `sample` and writes `name`; returns the tree for inspection.
  TreePtr render(PlayerRenderLayoutParams p, Bytes& sample, const std::string& name) {
    // The order is fixed: build the tree, process a frame, then write. The parameters are a copy,
    // and the same copy goes through all three steps, so whatever the build computes in it reaches
    // the later ones but not the caller.
    VideoGraphTree* t = nullptr;
    render_params_build_graph(&p, &t);
    // Ownership passes to the smart pointer at once, so the tree is freed even if processing or
    // writing throws.
    TreePtr tree(t);
    VideoFrame frame;
    video_frame_init(&frame);
    video_frame_wrap_buffer(&frame, sample.data(), static_cast<uint32_t>(sample.size()), VIDEO_DATA_SAMPLE);
    render_params_process_frame(&p, tree.get(), &frame);
    render_params_write_output_file(&p, tree.get(), dir_->file(name).c_str());
    return tree;
  }

  static TempDir* dir_;
  static Bytes* hd_;
  static Bytes* crop_;
  static Bytes* alpha_;
  static Bytes* q_;
};

TempDir* RenderSnapshot::dir_ = nullptr;
Bytes* RenderSnapshot::hd_ = nullptr;
Bytes* RenderSnapshot::crop_ = nullptr;
Bytes* RenderSnapshot::alpha_ = nullptr;
Bytes* RenderSnapshot::q_ = nullptr;

TEST_F(RenderSnapshot, FitAndFitPad) {
  PlayerRenderLayoutParams p = request(1920, 1080, "Hap1");
  render_params_set_scale(&p, 1280, 1280, SNAPSHOT_SCALE_FIT, 1);
  TreePtr fit = render(p, *hd_, "fit.jpg");
  // The 1920x1080 source shrinks by 1280 / 1920, giving 1280x720 without bars.
  EXPECT_EQ(branch_types(fit.get(), 1), (std::vector<VideoFilterType>{25, 26, 1}));
  Picture a = probe(*dir_, dir_->file("fit.jpg"));
  EXPECT_EQ(a.width, 1280u);
  EXPECT_EQ(a.height, 720u);
  EXPECT_EQ(a.pix_fmt, "yuvj420p");

  render_params_set_scale(&p, 1280, 1280, SNAPSHOT_SCALE_FIT_PAD, 1);
  TreePtr pad = render(p, *hd_, "pad.jpg");
  // Padding puts filter 4 ahead of 36 in this branch; with equal aspect ratios, further down, 36
  // stands alone.
  EXPECT_EQ(branch_types(pad.get(), 2), (std::vector<VideoFilterType>{4, 36}));
  Picture b = probe(*dir_, dir_->file("pad.jpg"));
  ASSERT_EQ(b.width, 1280u);
  ASSERT_EQ(b.height, 1280u);
  // 280 black rows above and below (JPEG blocks near the edges blur a few levels).
  for (const uint32_t y : {0u, 100u, 270u, 1010u, 1279u})
    for (uint32_t x = 0; x < 1280; x += 7) ASSERT_LE(b.at(x, y)[0] + b.at(x, y)[1] + b.at(x, y)[2], 24) << y;
  // An entirely black picture would pass the check of the bars, so the middle row must show
  // content. The comparison binds last: each column adds 1 if its channel sum exceeds 60.
  int lit = 0;
  for (uint32_t x = 0; x < 1280; ++x) lit += b.at(x, 640)[0] + b.at(x, 640)[1] + b.at(x, 640)[2] > 60;
  EXPECT_GT(lit, 200);

  // The same aspect ratio needs no pad.
  render_params_set_scale(&p, 960, 540, SNAPSHOT_SCALE_FIT_PAD, 1);
  TreePtr same = render(p, *hd_, "same.jpg");
  EXPECT_EQ(branch_types(same.get(), 2), (std::vector<VideoFilterType>{36}));
}

TEST_F(RenderSnapshot, HapAlphaToPngAndJpeg) {
  // PNG keeps straight alpha, even with a white background chosen.
  PlayerRenderLayoutParams p = request(64, 48, "Hap5");
  render_params_set_background(&p, 1, 1, kNoColors);
  render_params_set_output_png(&p);
  TreePtr png = render(p, *alpha_, "alpha.png");
  EXPECT_EQ(branch_types(png.get(), 1), (std::vector<VideoFilterType>{25, 26}));
  Picture a = probe(*dir_, dir_->file("alpha.png"));
  EXPECT_EQ(a.pix_fmt, "rgba");
  // The source is FF2000 at half opacity. Red stays at 255 beside an alpha of 128, which shows
  // straight alpha; premultiplied red would be near 128.
  EXPECT_NEAR(a.at(10, 10)[0], 255, 8);
  EXPECT_NEAR(a.at(10, 10)[3], 128, 2);

  // JPEG over white: the merge filter flattens it, halfway to white.
  render_params_set_output_jpeg(&p, 95);
  // render() got a copy for the PNG, so nothing computed there carries over into this p.
  TreePtr white = render(p, *alpha_, "white.jpg");
  EXPECT_EQ(branch_types(white.get(), 1), (std::vector<VideoFilterType>{25, 26, 6}));
  Picture b = probe(*dir_, dir_->file("white.jpg"));
  // Half source and half white: red 127.5 + 127.5 = 255, green 16 + 127.5 = 143.5, blue 0 + 127.5
  // = 127.5. The tolerances leave room for the lossy HAP and JPEG coding.
  EXPECT_NEAR(b.at(10, 10)[0], 255, 8);
  EXPECT_NEAR(b.at(10, 10)[1], 143, 10);
  EXPECT_NEAR(b.at(10, 10)[2], 127, 10);

  // Premultiplied over black: no merge, the alpha is dropped.
  render_params_set_background(&p, 0, 0, kNoColors);
  TreePtr black = render(p, *alpha_, "black.jpg");
  EXPECT_EQ(branch_types(black.get(), 1), (std::vector<VideoFilterType>{25, 26}));
}

TEST_F(RenderSnapshot, CropBoxAndVideoAreaGuide) {
  PlayerRenderLayoutParams p = request(1440, 1080, "Hap1");
  p.apply_crop_box_metadata = 1;
  p.crop_box_display_width = 1920;
  p.crop_box_display_height = 1080;
  // Centres the picture: (1920 - 1440) / 2 = 240, so it covers columns 240 to 1679 and leaves 240
  // black columns on each side.
  p.crop_box_origin_x = 240;
  render_params_set_output_png(&p);
  TreePtr t = render(p, *crop_, "crop.png");
  EXPECT_EQ(branch_types(t.get(), 1), (std::vector<VideoFilterType>{25, 26, 4}));
  Picture a = probe(*dir_, dir_->file("crop.png"));
  ASSERT_EQ(a.width, 1920u);
  ASSERT_EQ(a.height, 1080u);
  EXPECT_EQ(a.pix_fmt, "rgb24");
  // Columns 239 and 1680 are the ones right next to the picture, so a shift by a single pixel to
  // either side would show. PNG is lossless, which allows a test for exact zeros.
  for (uint32_t y = 0; y < 1080; y += 13)
    for (const uint32_t x : {0u, 120u, 239u, 1680u, 1919u}) {
      ASSERT_EQ(a.at(x, y)[0] | a.at(x, y)[1] | a.at(x, y)[2], 0) << x << "," << y;
      ASSERT_EQ(a.at(x, y)[3], 255);
    }
  // Confirms that the picture itself was drawn between the bars, by counting the bright columns on
  // the middle row.
  int lit = 0;
  for (uint32_t x = 240; x < 1680; ++x) lit += a.at(x, 540)[0] + a.at(x, 540)[1] + a.at(x, 540)[2] > 60;
  EXPECT_GT(lit, 300);

  // Scaled to 960x540 with the video-area guide: left 120, top 0, right 839, bottom 539.
  const float green[4] = {0, 1, 0, 1};
  render_params_set_guide(&p, green);
  // Everything halves: the left edge 240 becomes 120, and the first column past the picture, 1680,
  // becomes 840, so the last picture column is 839.
  render_params_set_scale(&p, 960, 540, SNAPSHOT_SCALE_FIT, 1);
  TreePtr g = render(p, *crop_, "guide.png");
  Picture b = probe(*dir_, dir_->file("guide.png"));
  ASSERT_EQ(b.width, 960u);
  ASSERT_EQ(b.height, 540u);
  auto is_green = [&](uint32_t x, uint32_t y) {
    const uint8_t* px = b.at(x, y);
    return px[0] == 0 && px[1] == 255 && px[2] == 0;
  };
  // Columns 119 and 840 lie just outside the video area and must not be green: the guide is drawn
  // on the area's own outermost columns, not around them.
  for (uint32_t y = 0; y < 539; y += 7) {
    EXPECT_TRUE(is_green(120, y)) << y;
    EXPECT_TRUE(is_green(839, y)) << y;
    EXPECT_FALSE(is_green(119, y));
    EXPECT_FALSE(is_green(840, y));
  }
  for (uint32_t x = 120; x < 839; x += 7) {
    EXPECT_TRUE(is_green(x, 0)) << x;
    EXPECT_TRUE(is_green(x, 539)) << x;
  }
}

TEST_F(RenderSnapshot, HapQToPng) {
  PlayerRenderLayoutParams p = request(64, 48, "HapY");
  render_params_set_output_png(&p);
  // 64x48 into 32x32 halves both sides to 32x24; the pixel checked below is the centre of the flat
  // colour 3060C0, with 6 levels allowed for the lossy coding.
  render_params_set_scale(&p, 32, 32, SNAPSHOT_SCALE_FIT, 1);
  TreePtr t = render(p, *q_, "q.png");
  Picture a = probe(*dir_, dir_->file("q.png"));
  EXPECT_EQ(a.width, 32u);
  EXPECT_EQ(a.height, 24u);
  EXPECT_EQ(a.pix_fmt, "rgb24");
  EXPECT_NEAR(a.at(16, 12)[0], 0x30, 6);
  EXPECT_NEAR(a.at(16, 12)[1], 0x60, 6);
  EXPECT_NEAR(a.at(16, 12)[2], 0xC0, 6);
}

TEST_F(RenderSnapshot, NoOpWritesTheSample) {
  PlayerRenderLayoutParams p = request(64, 48, "Hap5");
  // With this flag the JPEG settings from request() have no effect: the file holds the input
  // sample byte for byte, and the tree uses a single branch.
  p.is_no_op = 1;
  TreePtr t = render(p, *alpha_, "sample.bin");
  EXPECT_EQ(t->branches_used, 1u);
  EXPECT_EQ(read_all(dir_->file("sample.bin")), *alpha_);
}

// One tree serves all the attempts. It must survive each failed write, because the last call
// writes successfully from the same processed frame.
TEST_F(RenderSnapshot, WriteFailures) {
  PlayerRenderLayoutParams p = request(64, 48, "Hap5");
  render_params_set_output_png(&p);
  VideoGraphTree* raw = nullptr;
  render_params_build_graph(&p, &raw);
  TreePtr tree(raw);
  try {
    // The tree is built but has not processed a frame yet, so there is nothing to write.
    render_params_write_output_file(&p, tree.get(), dir_->file("never.png").c_str());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Fail to write empty frame");
  }
  VideoFrame frame;
  video_frame_init(&frame);
  video_frame_wrap_buffer(&frame, alpha_->data(), static_cast<uint32_t>(alpha_->size()), VIDEO_DATA_SAMPLE);
  render_params_process_frame(&p, tree.get(), &frame);

  try {
    render_params_write_output_file(&p, tree.get(), nullptr);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Can't open NULL file");
  }

  // The folder is missing, so opening fails with errno 2, whose number and system text both belong
  // to the message.
  const std::string missing = dir_->file("no_such_folder") + "/snap.png";
  try {
    render_params_write_output_file(&p, tree.get(), missing.c_str());
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Can't open file : " + missing + ". Error : 2. No such file or directory");
  }

  // A disk that fills up: the file-size limit cuts the write short. No file is left behind,
  // and an older file of that name is kept as it was.
  const std::filesystem::path folder = dir_->path() / "full";
  std::filesystem::create_directory(folder);
  const std::string target = (folder / "snap.png").string();
  { std::ofstream(target) << "old"; }
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
  // write fail with an error that the code can report.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards without privileges.
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  try {
    render_params_write_output_file(&p, tree.get(), target.c_str());
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  // Limit and signal handler are restored before the checks, so neither a failing check nor later
  // file writes run under the 100 byte limit.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(error, "Error file write");
  std::vector<std::string> names;
  // Lists the whole folder, so a leftover temporary file under another name would be noticed as
  // well.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"snap.png"});
  EXPECT_EQ(read_all(target), (std::vector<uint8_t>{'o', 'l', 'd'}));

  // With room again the same call replaces it.
  render_params_write_output_file(&p, tree.get(), target.c_str());
  // More than 100 bytes also proves that the limit above really was too small for this picture.
  EXPECT_GT(read_all(target).size(), 100u);
}

}  // namespace
