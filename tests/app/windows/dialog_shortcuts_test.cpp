// The keyboard shortcuts panel: its size on the screen, where its title and columns
// stand in the scroll's content, scrolling to what a small screen cannot show, and the
// scroll following the panel's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/windows/dialog_shortcuts.h"
#include "platform/ui/font.h"
#include "platform/ui/harness.h"
#include "platform/ui/screens.h"
#include "platform/ui/view.h"
#include "toolkit/containers/view_simple_scroll.h"
#include "toolkit/images/view_simple_image.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {
namespace {

using toolkit::ViewLabel;

class Shortcuts : public ::testing::Test {
 protected:
  void SetUp() override { testing::ensure_ui_app(); }

  static std::unique_ptr<DialogShortcuts> on_screen(double w, double h) {
    ui::set_screens_for_testing(std::vector<ui::Rect>{{0, 0, w, h}});
    return DialogShortcuts::init_dialog();
  }

  // The panel's labels (its title, and each column's heading and lines inside the column's
  // group), each with its frame in the scrolled content.
  struct Placed {
    ViewLabel* label;
    ui::Rect placed;
    ui::Rect frame() const { return placed; }
    ui::Color text_color() const { return label->text_color(); }
  };
  static std::vector<Placed> labels(DialogShortcuts& panel) {
    std::vector<Placed> found;
    for (ui::View* v : panel.ui_scroll()->ui_content_view()->subviews()) {
      if (auto* l = dynamic_cast<ViewLabel*>(v)) found.push_back({l, l->frame()});
      else if (!dynamic_cast<toolkit::View_SimpleImage*>(v))
        for (ui::View* sub : v->subviews())
          if (auto* l = dynamic_cast<ViewLabel*>(sub)) {
            const ui::Rect f = l->frame();
            found.push_back({l, {v->frame().x + f.x, v->frame().y + f.y, f.width, f.height}});
          }
    }
    return found;
  }
  static std::optional<Placed> label(DialogShortcuts& panel, const std::string& text) {
    for (const Placed& p : labels(panel))
      if (p.label->text() == text) return p;
    return std::nullopt;
  }
};

TEST_F(Shortcuts, OnA1280By800ScreenThePanelIs1280By720WithItsColumnsInPlace) {
  auto panel = on_screen(1280, 800);
  EXPECT_EQ(panel->content_frame(), (ui::Rect{0, 40, 1280, 720}));
  EXPECT_EQ(panel->content_max_size(), (ui::Size{1280, 720}));
  EXPECT_TRUE(panel->is_panel());
  EXPECT_EQ(panel->ui_scroll()->frame(), (ui::Rect{0, 0, 1280, 720}));

  struct Expected {
    const char* text;
    ui::Rect frame;
  } cases[] = {
      {"Keyboard Shortcuts", {540, 160, 300, 40}},
      {"Navigation", {50, 250, 400, 20}},
      {"Space : Play/Pause", {50, 295, 400, 20}},
      {"Shift o : Go to out point", {50, 645, 400, 20}},  // the fifteenth line
      {"View", {490, 250, 400, 20}},
      {"Ctrl O : Open file", {490, 370, 400, 20}},
      {"Pan / Zoom", {840, 250, 350, 20}},
      {"Space clic dragged : Pan mode", {840, 295, 350, 20}},
      {"Shift Z : Zoom fit", {840, 495, 350, 20}},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.text);
    const auto l = label(*panel, e.text);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->frame(), e.frame);
  }
  const ui::Color header = ui::Color::rgb255(75, 161, 176);
  EXPECT_EQ(label(*panel, "Navigation")->text_color(), header);
  EXPECT_EQ(label(*panel, "Pan / Zoom")->text_color(), header);
  EXPECT_NE(label(*panel, "Space : Play/Pause")->text_color(), header);
}

// Each list is a group of its own named by its heading, holding the heading then its lines
// in order: a screen reader reads it down the column, not across the three.
TEST_F(Shortcuts, EachListIsAGroupNamedByItsHeading) {
  auto panel = on_screen(1280, 800);
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (ui::View* v : panel->ui_scroll()->ui_content_view()->subviews()) {
    if (v->subviews().empty()) continue;
    std::vector<std::string> texts;
    for (ui::View* sub : v->subviews())
      if (auto* l = dynamic_cast<ViewLabel*>(sub)) texts.push_back(l->text());
    groups.emplace_back(v->accessible_name(), texts);
  }
  ASSERT_EQ(groups.size(), 3u);
  const char* headings[] = {"Navigation", "View", "Pan / Zoom"};
  const std::size_t lines[] = {15, 4, 9};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(groups[i].first, headings[i]);
    ASSERT_EQ(groups[i].second.size(), lines[i] + 1);
    EXPECT_EQ(groups[i].second.front(), headings[i]);
  }
  EXPECT_EQ(groups[0].second[1], "Space : Play/Pause");
  EXPECT_EQ(groups[2].second.back(), "Shift Z : Zoom fit");
}

TEST_F(Shortcuts, TheBackgroundCoversThePanelsFirstSize) {
  auto panel = on_screen(1280, 800);
  toolkit::View_SimpleImage* background = nullptr;
  for (ui::View* v : panel->ui_scroll()->ui_content_view()->subviews())
    if (auto* img = dynamic_cast<toolkit::View_SimpleImage*>(v)) background = img;
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->frame(), (ui::Rect{0, 0, 1280, 720}));
  EXPECT_EQ(background->cache_img_path(), "PLAYER_HAP_keyboard_SHORTCUTS_FOND.png");
}

// On a screen narrower than 1190 points the "Pan / Zoom" column lies beyond the panel:
// the scroll's content still holds it, so scrolling reaches it.
TEST_F(Shortcuts, ASmallScreenReachesTheLastColumnByScrolling) {
  auto panel = on_screen(1000, 600);
  EXPECT_EQ(panel->content_frame(), (ui::Rect{0, 0, 1000, 600}));
  EXPECT_EQ(label(*panel, "View")->frame().x, 450);
  const ui::Rect content = panel->ui_scroll()->ui_content_view()->frame();
  EXPECT_GE(content.width, 1190);
  EXPECT_GE(content.height, 665);  // the fifteenth Navigation line ends at 665
  EXPECT_TRUE(panel->ui_scroll()->need_horizontal_scroll());
  EXPECT_TRUE(panel->ui_scroll()->need_scroll_bar());
}

// The lines of the three columns are centred in them: on every screen the text of one
// column keeps clear of its neighbour's, whatever their rows, and the background covers
// all of them.
TEST_F(Shortcuts, NoColumnsTextRunsIntoAnotherOnSmallAndPortraitScreens) {
  const ui::Size screens[] = {{800, 600}, {1024, 600}, {1080, 1920}, {1280, 800}, {1920, 1080}};
  const char* column_of_line[] = {"Navigation", "View", "Pan / Zoom"};
  for (const ui::Size& screen : screens) {
    SCOPED_TRACE(std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
    auto panel = on_screen(screen.width, screen.height);
    // Each column's text as drawn: from the left of its widest line to the right.
    struct Span {
      double left = 1e9, right = -1e9;
    } spans[3];
    const ui::Rect headers[3] = {label(*panel, column_of_line[0])->frame(), label(*panel, column_of_line[1])->frame(),
                                 label(*panel, column_of_line[2])->frame()};
    toolkit::View_SimpleImage* background = nullptr;
    for (ui::View* v : panel->ui_scroll()->ui_content_view()->subviews())
      if (auto* img = dynamic_cast<toolkit::View_SimpleImage*>(v)) background = img;
    for (const Placed& p : labels(*panel)) {
      const ui::Rect f = p.frame();
      if (f.y < DialogShortcuts::kColumnsTop) continue;
      for (int c = 0; c < 3; ++c) {
        if (f.x != headers[c].x) continue;
        const double w = p.label->font().text_width(p.label->text());
        spans[c].left = std::min(spans[c].left, f.x + (f.width - w) / 2);
        spans[c].right = std::max(spans[c].right, f.x + (f.width + w) / 2);
      }
    }
    for (int c = 0; c + 1 < 3; ++c)
      EXPECT_LT(spans[c].right + 10, spans[c + 1].left)
          << column_of_line[c] << " ends at " << spans[c].right << ", " << column_of_line[c + 1] << " starts at "
          << spans[c + 1].left;
    const ui::Rect content = panel->ui_scroll()->ui_content_view()->frame();
    EXPECT_GE(content.width, headers[2].x + headers[2].width);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->frame(), (ui::Rect{0, 0, content.width, content.height}));
  }
}

TEST_F(Shortcuts, TheScrollFollowsThePanelWhenItIsMadeSmaller) {
  auto panel = on_screen(1280, 800);
  panel->make_key_and_order_front();
  ASSERT_TRUE(testing::run_until([&] { return panel->is_visible(); }));
  panel->set_content_size({700, 400});
  EXPECT_TRUE(testing::run_until(
      [&] { return panel->ui_scroll()->frame() == ui::Rect{0, 0, 700, 400}; }));
  // Larger than its first size it does not grow.
  panel->set_content_size({1600, 900});
  testing::run_for(0.1);
  EXPECT_LE(panel->content_size().width, 1280);
  EXPECT_LE(panel->content_size().height, 720);
}

}  // namespace
}  // namespace pelmo::app
