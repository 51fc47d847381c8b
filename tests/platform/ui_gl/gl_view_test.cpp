// GL views on a real OpenGL surface: run under a virtual X server (xvfb-run), at a
// scale factor of 2 so that drawable sizes with and without it differ.
#include "platform/ui/gl_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QScreen>

#include <cstdlib>
#include <functional>
#include <filesystem>

#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_encoder.h"
#include "platform/gpu/gpu_shader_library.h"
#include "platform/ui/harness.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

class GlViews : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    started = true;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_SCALE_FACTOR", "2", 1);
    static int argc = 1;
    static char name[] = "pelmo_platform_ui_gl_tests";
    static char* argv[] = {name, nullptr};
    set_resources_dir(std::filesystem::path(PELMO_BUILD_RESOURCES_DIR));
    ui_start(argc, argv);
  }
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under xvfb-run)";
  }
};

// Half-transparent white over whatever is below.
class Veil : public View {
 public:
  using View::View;

 protected:
  void draw(DrawContext& dc) override { dc.fill_rect(bounds(), Color{1, 1, 1, 128 / 255.0}); }
};

void clear_drawable(GlView& view, int r, int g, int b) {
  std::optional<GpuDrawable> d = view.next_drawable();
  ASSERT_TRUE(d);
  QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
  f->glBindFramebuffer(GL_FRAMEBUFFER, d->framebuffer);
  f->glViewport(0, 0, GLsizei(d->size.width), GLsizei(d->size.height));
  f->glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
  f->glClear(GL_COLOR_BUFFER_BIT);
  view.present(*d);
}

bool all_pixels_are(const std::vector<std::uint8_t>& px, int r, int g, int b) {
  if (px.empty()) return false;
  for (std::size_t i = 0; i + 3 < px.size(); i += 4)
    if (px[i] != r || px[i + 1] != g || px[i + 2] != b || px[i + 3] != 255) return false;
  return true;
}

bool near(QColor c, int r, int g, int b, int tol = 4) {
  return std::abs(c.red() - r) <= tol && std::abs(c.green() - g) <= tol &&
         std::abs(c.blue() - b) <= tol;
}

struct Scene {
  Window window{Size{200, 150}};
  GlView* gl = nullptr;
  Veil* veil = nullptr;
  Scene() {
    gl = new GlView({20, 30, 64, 48});
    window.content_view()->add_subview(gl);
    window.make_key_and_order_front();
  }
};

TEST_F(GlViews, ClearsToAColourAndReadsItBackAtEitherDrawableSize) {
  Scene s;
  ASSERT_TRUE(testing::run_until([&] { return s.gl->can_draw(); })) << "no GL context on the view";
  ASSERT_EQ(s.gl->backing_scale_factor(), 2.0);
  EXPECT_EQ(s.gl->logical_width(), 64);
  EXPECT_EQ(s.gl->logical_height(), 48);

  s.gl->update_drawable_size(true);
  EXPECT_EQ(s.gl->drawable_size().width, 128u);
  EXPECT_EQ(s.gl->drawable_size().height, 96u);
  clear_drawable(*s.gl, 23, 43, 55);
  auto px = s.gl->read_pixels();
  EXPECT_EQ(px.size(), 128u * 96u * 4u);
  EXPECT_TRUE(all_pixels_are(px, 23, 43, 55));

  s.gl->update_drawable_size(false);
  EXPECT_EQ(s.gl->drawable_size().width, 64u);
  EXPECT_EQ(s.gl->drawable_size().height, 48u);
  clear_drawable(*s.gl, 200, 10, 30);
  px = s.gl->read_pixels();
  EXPECT_EQ(px.size(), 64u * 48u * 4u);
  EXPECT_TRUE(all_pixels_are(px, 200, 10, 30));
  EXPECT_EQ(s.gl->present_count(), 2u);

  // Outside a window a view's drawable is its bounds.
  GlView loose({0, 0, 30, 40});
  loose.update_drawable_size(true);
  EXPECT_EQ(loose.drawable_size().width, 30u);
}

TEST_F(GlViews, TranslucentSiblingShowsOverTheSurfaceInAScreenshot) {
  Scene s;
  // Over the right half of the GL view.
  s.veil = new Veil({52, 30, 32, 48});
  s.window.content_view()->add_subview(s.veil);
  ASSERT_TRUE(testing::run_until([&] { return s.gl->can_draw(); }));
  s.gl->update_drawable_size(true);
  clear_drawable(*s.gl, 23, 43, 55);
  testing::run_for(0.3);

  // What the X server shows of the window, and what Qt renders of it.
  const QImage screen = qt_widget(s.window)->screen()->grabWindow(qt_widget(s.window)->winId()).toImage();
  const QImage rendered = qt_widget(s.window)->grab().toImage();
  for (const QImage& shot : {screen, rendered}) {
    ASSERT_FALSE(shot.isNull());
    const double dpr = shot.devicePixelRatio();
    // Points in Qt's y-down window coordinates: the GL view spans x 20..84, y 72..120.
    auto at = [&](int x, int y) { return shot.pixelColor(int(x * dpr), int(y * dpr)); };
    EXPECT_TRUE(near(at(30, 95), 23, 43, 55)) << at(30, 95).name().toStdString();
    EXPECT_TRUE(near(at(70, 95), (23 + 255) / 2, (43 + 255) / 2, (55 + 255) / 2, 6))
        << at(70, 95).name().toStdString();
    EXPECT_FALSE(near(at(150, 20), 23, 43, 55)) << "outside the view";
  }
}

// The picture goes to the screen by its own window while nothing covers it, and is painted
// with the other views while one above it shows over it: each step below changes the veil
// (no new picture), then what the X server shows, and what Qt renders of the window, is
// checked where the veil overlaps the view.
TEST_F(GlViews, ViewsOverThePictureShowOverItWhateverComesAndGoes) {
  Scene s;
  s.veil = new Veil({52, 30, 32, 48});  // over the right half of the GL view
  s.window.content_view()->add_subview(s.veil);
  auto* below = new Veil({20, 30, 64, 48});  // under the GL view: hidden by the picture
  s.window.content_view()->add_subview(below);
  qt_widget(*below)->lower();
  ASSERT_TRUE(testing::run_until([&] { return s.gl->can_draw(); }));
  s.gl->update_drawable_size(true);
  clear_drawable(*s.gl, 23, 43, 55);
  const int veiled[3] = {(23 + 255) / 2, (43 + 255) / 2, (55 + 255) / 2};
  const int bare[3] = {23, 43, 55};

  struct Step {
    const char* what;
    std::function<void()> change;
    bool native;
    const int* colour;  // at the veil's place over the view
  };
  const Step steps[] = {
      {"veil shown", [] {}, false, veiled},
      {"veil hidden", [&] { s.veil->set_hidden(true); }, true, bare},
      {"veil shown again", [&] { s.veil->set_hidden(false); }, false, veiled},
      {"veil at alpha 0", [&] { s.veil->set_alpha(0); }, true, bare},
      {"veil at alpha 1", [&] { s.veil->set_alpha(1); }, false, veiled},
      {"veil moved beside the view", [&] { s.veil->set_frame({100, 30, 32, 48}); }, true, bare},
      {"veil moved back over it", [&] { s.veil->set_frame({52, 30, 32, 48}); }, false, veiled},
      {"veil removed", [&] { s.veil->remove_from_superview(); }, true, bare},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ASSERT_TRUE(testing::run_until([&] { return s.gl->shows_natively() == step.native; }));
    testing::run_for(0.3);
    const QImage screen =
        qt_widget(s.window)->screen()->grabWindow(qt_widget(s.window)->winId()).toImage();
    const QImage rendered = qt_widget(s.window)->grab().toImage();
    for (const QImage& shot : {screen, rendered}) {
      ASSERT_FALSE(shot.isNull());
      const double dpr = shot.devicePixelRatio();
      auto at = [&](int x, int y) { return shot.pixelColor(int(x * dpr), int(y * dpr)); };
      EXPECT_TRUE(near(at(30, 95), 23, 43, 55)) << at(30, 95).name().toStdString();
      EXPECT_TRUE(near(at(70, 95), step.colour[0], step.colour[1], step.colour[2], 6))
          << at(70, 95).name().toStdString();
    }
  }
  // A new picture while covered shows under the veil.
  s.veil = new Veil({52, 30, 32, 48});
  s.window.content_view()->add_subview(s.veil);
  ASSERT_TRUE(testing::run_until([&] { return !s.gl->shows_natively(); }));
  clear_drawable(*s.gl, 200, 10, 30);
  testing::run_for(0.3);
  const QImage screen = qt_widget(s.window)->screen()->grabWindow(qt_widget(s.window)->winId()).toImage();
  const double dpr = screen.devicePixelRatio();
  EXPECT_TRUE(near(screen.pixelColor(int(30 * dpr), int(95 * dpr)), 200, 10, 30));
  EXPECT_TRUE(near(screen.pixelColor(int(70 * dpr), int(95 * dpr)), (200 + 255) / 2, (10 + 255) / 2,
                   (30 + 255) / 2, 6));
}

QColor screen_colour_at(Window& window, int x, int y) {
  const QImage screen = qt_widget(window)->screen()->grabWindow(qt_widget(window)->winId()).toImage();
  const double dpr = screen.devicePixelRatio();
  return screen.pixelColor(int(x * dpr), int(y * dpr));
}

// An owner that draws again on request: the picture goes straight into the window's back
// buffer (no buffer of the view's own), and is drawn again wherever the view must show it
// another way: read back, painted under a view over it, shown again after the window was hidden.
TEST_F(GlViews, PictureDrawnStraightIntoTheWindowIsDrawnAgainWhereItMustShowOtherwise) {
  Scene s;
  ASSERT_TRUE(testing::run_until([&] { return s.gl->can_draw(); }));
  s.gl->update_drawable_size(true);
  int colour[3] = {23, 43, 55};
  int redraws = 0;
  s.gl->set_redraw([&] {
    ++redraws;
    clear_drawable(*s.gl, colour[0], colour[1], colour[2]);
  });
  ASSERT_TRUE(testing::run_until([&] {
    clear_drawable(*s.gl, colour[0], colour[1], colour[2]);
    return s.gl->drew_directly();
  })) << "the picture never went straight to the window";
  colour[0] = 90, colour[1] = 180, colour[2] = 20;
  clear_drawable(*s.gl, colour[0], colour[1], colour[2]);
  ASSERT_TRUE(s.gl->drew_directly());
  testing::run_for(0.3);
  EXPECT_TRUE(near(screen_colour_at(s.window, 30, 95), 90, 180, 20));

  // Read back: the last picture, drawn again into the view's buffer, not counted as a new one.
  redraws = 0;
  const std::uint64_t presents = s.gl->present_count();
  EXPECT_TRUE(all_pixels_are(s.gl->read_pixels(), 90, 180, 20));
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(s.gl->present_count(), presents);

  // A veil over the view: the picture is painted under it, though the owner drew nothing new.
  s.veil = new Veil({52, 30, 32, 48});
  s.window.content_view()->add_subview(s.veil);
  ASSERT_TRUE(testing::run_until([&] { return !s.gl->shows_natively(); }));
  testing::run_for(0.3);
  EXPECT_TRUE(near(screen_colour_at(s.window, 30, 95), 90, 180, 20));
  EXPECT_TRUE(near(screen_colour_at(s.window, 70, 95), (90 + 255) / 2, (180 + 255) / 2, (20 + 255) / 2, 6));
  clear_drawable(*s.gl, colour[0], colour[1], colour[2]);
  EXPECT_FALSE(s.gl->drew_directly()) << "a covered view draws into its own buffer";

  // Uncovered, it draws straight to the window again; hidden and shown, its picture comes back.
  s.veil->remove_from_superview();
  ASSERT_TRUE(testing::run_until([&] { return s.gl->shows_natively(); }));
  clear_drawable(*s.gl, colour[0], colour[1], colour[2]);
  EXPECT_TRUE(s.gl->drew_directly());
  s.window.order_out();
  testing::run_for(0.3);
  colour[0] = 200, colour[1] = 10, colour[2] = 30;  // what the owner draws now
  s.window.make_key_and_order_front();
  ASSERT_TRUE(testing::run_until([&] { return near(screen_colour_at(s.window, 30, 95), 200, 10, 30); }))
      << screen_colour_at(s.window, 30, 95).name().toStdString();

  // A drawable of another size than the window's goes through the view's buffer, scaled.
  s.gl->update_drawable_size(false);
  colour[0] = 10, colour[1] = 100, colour[2] = 250;
  clear_drawable(*s.gl, colour[0], colour[1], colour[2]);
  EXPECT_FALSE(s.gl->drew_directly());
  testing::run_for(0.3);
  EXPECT_TRUE(near(screen_colour_at(s.window, 30, 95), 10, 100, 250));
  EXPECT_TRUE(all_pixels_are(s.gl->read_pixels(), 10, 100, 250));
}

TEST_F(GlViews, MovedToAnotherWindowTheViewDrawsAgain) {
  Scene s;
  ASSERT_TRUE(testing::run_until([&] { return s.gl->can_draw(); }));
  s.gl->update_drawable_size(false);
  clear_drawable(*s.gl, 23, 43, 55);
  Window other({300, 200});
  other.make_key_and_order_front();
  other.content_view()->add_subview(s.gl);  // a new top level: Qt makes a new context
  testing::run_for(0.1);
  ASSERT_TRUE(testing::run_until([&] { return s.gl->can_draw(); }));
  clear_drawable(*s.gl, 90, 180, 20);
  EXPECT_TRUE(all_pixels_are(s.gl->read_pixels(), 90, 180, 20));
}

TEST_F(GlViews, DeviceAndItsDescriptionComeFromTheContext) {
  GlView hidden({0, 0, 10, 10});  // never shown: the share group's hidden context serves
  ASSERT_TRUE(hidden.device());
  EXPECT_FALSE(hidden.device()->name().empty());
  EXPECT_GE(hidden.device()->max_texture_size(), 4096u);
  const auto info = hidden.device_info();
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->vendor.empty());
  EXPECT_NE(info->version.find("4."), std::string::npos) << info->version;
  EXPECT_FALSE(hidden.next_drawable());  // drawing needs the view's own context
}

// A renderer is made at start-up, before its view is shown: its buffers and programs come
// from the share group's hidden context and must still draw in the view's own context.
TEST_F(GlViews, ObjectsMadeBeforeTheViewIsShownDrawInIt) {
  Window window{Size{200, 150}};
  auto* gl = new GlView({0, 0, 32, 32});
  window.content_view()->add_subview(gl);
  auto gpu = gl->device();
  ASSERT_TRUE(gpu);
  ASSERT_TRUE(gl->make_context_current());
  const GpuShaderSource sources[] = {
      {"copy.vert",
       "layout(location = 0) in vec2 in_position;\nlayout(location = 1) in vec2 in_texcoord;\n"
       "void main() { gl_Position = vec4(in_position, 0.0, 1.0); }\n"},
      {"fill.frag",
       "out vec4 frag_color;\nuniform vec4 frag_bytes_0;\nvoid main() { frag_color = frag_bytes_0; }\n"},
  };
  GpuShaderLibrary lib(sources);
  const auto vert = lib.function("copy");
  const auto frag = lib.function("fill");
  std::string error;
  auto pipeline = gpu->create_pipeline({"fill", &*vert, &*frag, GpuBlend::None}, &error);
  ASSERT_TRUE(pipeline) << error;
  auto quad = gpu->create_vertex_buffer(4 * kGpuVertexBytes);
  const float corners[16] = {-1, -1, 0, 0, -1, 1, 0, 0, 1, -1, 0, 0, 1, 1, 0, 0};
  ASSERT_TRUE(quad->write(0, corners, sizeof corners));

  window.make_key_and_order_front();
  ASSERT_TRUE(testing::run_until([&] { return gl->can_draw(); }));
  gl->update_drawable_size(false);
  const auto drawable = gl->next_drawable();
  ASSERT_TRUE(drawable);
  GpuCommandEncoder enc;
  const float black[4] = {0, 0, 0, 1};
  enc.begin_pass(*drawable, black);
  enc.set_pipeline(*pipeline);
  enc.set_vertex_buffer(*quad);
  const float green[4] = {0, 1, 0, 1};
  enc.set_fragment_bytes(0, green, sizeof green);
  enc.draw(GpuPrimitive::TriangleStrip, 0, 4);
  enc.end_pass();
  enc.present(*gl, *drawable);
  EXPECT_TRUE(all_pixels_are(gl->read_pixels(), 0, 255, 0));
}

}  // namespace
}  // namespace pelmo::ui
