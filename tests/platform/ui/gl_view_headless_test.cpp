/*
 * A GlView in a window ordered to the front is asked for each thing that needs OpenGL, and must
 * answer with false, zero, empty or null while still keeping its pixel size.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/ui/gl_view.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

TEST(GlViewHeadless, WithoutOpenGLTheSurfaceCannotDraw) {
  testing::ensure_ui_app();
  Window window({200, 150});
  auto* view = new GlView({0, 0, 64, 48});
  window.content_view()->add_subview(view);
  window.order_front();
  testing::run_for(0.05);
  // With OpenGL present the expectations below would not hold.
  if (view->can_draw()) GTEST_SKIP() << "this headless platform has OpenGL";
  view->update_drawable_size(true);
  EXPECT_EQ(view->drawable_size().width, 64u);
  EXPECT_FALSE(view->next_drawable());
  view->present({0, {64, 48}});  // nothing to show: ignored
  EXPECT_EQ(view->present_count(), 0u);
  EXPECT_TRUE(view->read_pixels().empty());
  EXPECT_EQ(view->device(), nullptr);
  EXPECT_FALSE(view->device_info());
}

}  // namespace
}  // namespace pelmo::ui
