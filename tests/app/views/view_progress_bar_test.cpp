// The timeline: the frame asked for under the pointer, one ask per frame while dragging,
// the clamping of its values, and the rectangles it draws, read back from its picture.
#include "app/views/view_progress_bar.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <vector>

#include "app/views/progress_bar_geometry.h"
#include "platform/ui/harness.h"
#include "platform/ui/window.h"

namespace pelmo::app {
namespace {

class Asked : public ViewProgressBarDelegate {
 public:
  std::vector<std::uint32_t> frames;
  ViewProgressBar* bar = nullptr;  // set: shows the frame at once, as the controller does
  void viewProgressClicProgress(std::uint32_t frame) override {
    frames.push_back(frame);
    if (bar) bar->set_current_frame(frame);
  }
};

class ProgressBar : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  ui::Window window{{300, 100}};
  // The Part's geometry: 224 points wide (a track of 200), 18 high.
  ViewProgressBar* bar = new ViewProgressBar({0, 0, 224, 18});
  Asked asked;
  void SetUp() override {
    window.content_view()->add_subview(bar);
    bar->set_delegate_view(&asked);
  }
};

TEST(ProgressBarGeometry, FrameUnderThePointer) {
  struct Case {
    double x;
    std::uint32_t frames;
    std::uint32_t expected;
  } cases[] = {
      {112, 100, 50},  // ratio 0.5: 49.5 rounds away from zero
      {10, 100, 0},    // left of the track
      {12, 100, 0},
      {230, 100, 99},  // right of the track
      {212, 100, 99},
      {111, 100, 49},  // 0.495 x 99 = 49.005
      {112, 1, 0},
      {1e12, 4000000000u, 3999999999u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(progress_bar_frame_at(c.x, 224, c.frames), c.expected);
  }
  EXPECT_FALSE(progress_bar_frame_at(112, 224, 0));
  // A bar no wider than its margins has no track: its start, never a division by zero.
  EXPECT_EQ(progress_bar_frame_at(20, 24, 100), 0u);
  EXPECT_EQ(progress_bar_frame_at(20, 10, 100), 0u);
}

TEST_F(ProgressBar, ClicksAskForTheFrameUnderThePointer) {
  bar->set_total_frames(100);
  for (double x : {112.0, 10.0, 230.0}) testing::click_at(*bar, {x, 9});
  // 10 is left of the track: frame 0, the current one, is not asked for.
  EXPECT_EQ(asked.frames, (std::vector<std::uint32_t>{50, 99}));

  asked.frames.clear();
  bar->set_current_frame(50);
  testing::click_at(*bar, {112, 9});  // the frame shown: nothing
  testing::click_at(*bar, {12, 9});
  EXPECT_EQ(asked.frames, (std::vector<std::uint32_t>{0}));

  asked.frames.clear();
  bar->set_total_frames(0);
  testing::click_at(*bar, {112, 9});
  EXPECT_TRUE(asked.frames.empty());
}

TEST_F(ProgressBar, DragAsksOncePerFrameChange) {
  bar->set_total_frames(100);
  QWidget* w = testing::qt_widget(*bar);
  auto at = [&](double x) { return testing::qt_point(*bar, {x, 9}); };
  auto drag_through = [&](std::initializer_list<double> xs) {
    auto it = xs.begin();
    testing::send_mouse(w, QEvent::MouseButtonPress, at(*it));
    for (++it; it != xs.end(); ++it) testing::send_mouse(w, QEvent::MouseMove, at(*it));
    testing::send_mouse(w, QEvent::MouseButtonRelease, at(*(xs.end() - 1)));
  };
  // 112 and 112.5 are both frame 50; 114.6 is frame 51.
  for (ViewProgressBar* shows : {static_cast<ViewProgressBar*>(nullptr), bar}) {
    SCOPED_TRACE(shows ? "the delegate shows each frame" : "the delegate shows nothing");
    asked.frames.clear();
    asked.bar = shows;
    bar->set_current_frame(0);
    drag_through({112, 112.5, 112.2, 114.6, 114.7, 112});
    EXPECT_EQ(asked.frames, (std::vector<std::uint32_t>{50, 51, 50}));
  }
  // A press on the frame shown asks nothing, and neither does staying on it.
  asked.frames.clear();
  drag_through({112, 112.3});
  EXPECT_TRUE(asked.frames.empty());
}

TEST_F(ProgressBar, ValuesStayInsideTheMovie) {
  bar->set_total_frames(100);
  bar->set_current_frame(80);
  bar->set_total_frames(50);
  EXPECT_EQ(bar->current_frame(), 49u);
  bar->set_total_frames(100);
  bar->set_current_frame(500);
  EXPECT_EQ(bar->current_frame(), 99u);
  bar->set_total_frames(0);
  EXPECT_EQ(bar->current_frame(), 0u);
  bar->set_current_frame(7);
  EXPECT_EQ(bar->current_frame(), 0u);

  bar->set_in_point(-1, -1);
  EXPECT_FALSE(bar->have_in_or_out_point());
  bar->set_in_point(-1, 59);
  EXPECT_TRUE(bar->have_in_or_out_point());
  bar->set_total_frames(30);
  bar->clear_view();
  EXPECT_EQ(bar->total_frames(), 0u);
}

// The colour at x (points) in the middle row of the track, and above it.
QColor track_at(const QImage& img, double x) { return img.pixelColor(int(x), 18 - 9); }

bool is(const QColor& c, ui::Color want) {
  auto near = [](int a, double b) { return std::abs(a - int(std::lround(b * 255))) <= 1; };
  return near(c.red(), want.r) && near(c.green(), want.g) && near(c.blue(), want.b);
}

TEST_F(ProgressBar, DrawsTrackCurrentAndInOutRange) {
  namespace col = progress_colors;
  struct Case {
    const char* name;
    std::uint32_t current;
    std::int32_t in, out;
    // (x, colour) samples along the track, which spans x 12..212.
    std::vector<std::pair<double, ui::Color>> samples;
  } cases[] = {
      {"no movie", 0, -1, -1, {{20, col::kTrack}, {200, col::kTrack}}},
      {"current 30 of 100", 30, -1, -1,
       {{20, col::kBeforeCurrent}, {70, col::kBeforeCurrent}, {74, col::kTrack}}},
      // Out point 59 only: the range is the first 60 %, the first 30 % played.
      {"out point only", 30, -1, 59,
       {{20, col::kPlayedRange}, {70, col::kPlayedRange}, {74, col::kInOutRange},
        {130, col::kInOutRange}, {134, col::kTrack}}},
      {"before the range", 10, 40, 79,
       {{20, col::kBeforeCurrent}, {40, col::kTrack}, {100, col::kInOutRange}, {165, col::kInOutRange},
        {180, col::kTrack}}},
      {"after the range", 90, 40, 79,
       {{100, col::kPlayedRange}, {165, col::kPlayedRange}, {180, col::kBeforeCurrent},
        {200, col::kTrack}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar->set_total_frames(std::string(c.name) == "no movie" ? 0 : 100);
    bar->set_current_frame(c.current);
    bar->set_in_point(c.in, c.out);
    const QImage img = testing::render_view(*bar);
    ASSERT_EQ(img.width(), 224);
    EXPECT_TRUE(is(img.pixelColor(100, 1), col::kBackground));   // above the track
    EXPECT_TRUE(is(img.pixelColor(100, 16), col::kBackground));  // below it
    EXPECT_TRUE(is(img.pixelColor(5, 9), col::kBackground));     // the margin
    for (const auto& [x, colour] : c.samples)
      EXPECT_TRUE(is(track_at(img, x), colour)) << "x " << x << ": " << track_at(img, x).name().toStdString();
  }
}

}  // namespace
}  // namespace pelmo::app
