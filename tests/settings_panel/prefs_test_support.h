// Shared pieces of the preferences panel tests: a window hosting one page at a chosen
// width, typing into a spin box's entry as the user does, and a check that the controls
// of a view lie inside it without overlapping.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "toolkit/text/view_text_entry.h"

namespace pelmo::prefs::test {

class PageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  void SetUp() override { window = std::make_unique<ui::Window>(ui::Size{720, 620}, /*flipped_content=*/true); }

  // Puts `page` in the window at `width`, open, and lays it out.
  template <class Page>
  Page* host(Page* page, double width) {
    window->content_view()->add_subview(page);
    page->set_close_state(false);
    page->set_frame({0, 0, width, page->get_need_height_for_width(width)});
    page->resize_view();
    return page;
  }

  std::unique_ptr<ui::Window> window;
};

// Clicks the entry, replaces its text and presses Return.
inline void type_into(toolkit::ViewTextEntry& entry, const std::string& text) {
  testing::click_at(entry, {5, 5});
  entry.set_text("");
  testing::type_text(entry, text);
  testing::press_key(entry, Qt::Key_Return);
}

// Every visible subview of `view` lies inside its bounds and no two overlap.
inline void expect_tidy_children(ui::View& view, const std::string& what) {
  const ui::Rect b = view.bounds();
  std::vector<ui::Rect> frames;
  for (ui::View* child : view.subviews()) {
    if (child->is_hidden()) continue;
    const ui::Rect f = child->frame();
    EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.width <= b.width + 1e-9 && f.y + f.height <= b.height + 1e-9)
        << what << ": a control at (" << f.x << ", " << f.y << ", " << f.width << ", " << f.height
        << ") leaves the area " << b.width << " x " << b.height;
    frames.push_back(f);
  }
  for (std::size_t i = 0; i < frames.size(); ++i)
    for (std::size_t j = i + 1; j < frames.size(); ++j) {
      const ui::Rect& a = frames[i];
      const ui::Rect& c = frames[j];
      const bool overlap = a.x < c.x + c.width && c.x < a.x + a.width && a.y < c.y + c.height && c.y < a.y + a.height;
      EXPECT_FALSE(overlap) << what << ": (" << a.x << ", " << a.y << ", " << a.width << ", " << a.height
                            << ") overlaps (" << c.x << ", " << c.y << ", " << c.width << ", " << c.height << ")";
    }
}

}  // namespace pelmo::prefs::test
