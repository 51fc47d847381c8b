/*
 * Checks the image view: loading by name, by file path or from a ready picture, where the picture
 * is placed in each mode, how it fades in, and which mouse events go out. The fixture freezes the
 * media clock at 100, so whether a fade is running can be asked for any moment without waiting.
 * Loads by name or path pass through a remembered path first, and an unchanged one skips both the
 * load and the fade; the tests read that path back through cache_img_path(). Clicks and hovers are
 * then checked through a delegate, an action target or a tooltip recorder.
 */
#include <gtest/gtest.h>

#include <QImage>

#include <fstream>

#include "platform/ui/media_clock.h"
#include "fixtures/temp_dir.h"
#include "toolkit/images/view_simple_image.h"
#include "toolkit/widget_test_support.h"

namespace pelmo::toolkit {
namespace {

// Puts the three kinds of event in one list, so a test can check their order as well as their
// number.
class ImageDelegate : public ViewSimpleImageDelegate {
 public:
  void ViewSimpleImage_Clic(long tag, std::uint64_t) override { events.push_back("clic " + std::to_string(tag)); }
  void ViewSimpleImage_DoubleClic(long tag) override { events.push_back("double " + std::to_string(tag)); }
  void ViewSimpleImage_RightClic(long tag, const ui::MouseEvent&) override {
    events.push_back("right " + std::to_string(tag));
  }
  std::vector<std::string> events;
};

class ImageView : public test::WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    // Set after the base set-up and cleared before the base tear-down. The override is global, so
    // leaving it in place would freeze the clock for later tests too.
    ui::set_media_time_override(100.0);  // animations stand still
  }
  void TearDown() override {
    ui::set_media_time_override(std::nullopt);
    WidgetTest::TearDown();
  }
  // Asks about time 100, the frozen present; a fade started in the test begins at that moment and
  // so counts as running.
  bool fading(View_SimpleImage& v) { return v.layer_image().has_running_animations(100.0); }
};

TEST_F(ImageView, SameNameAgainLoadsNothingAndStartsNoFade) {
  auto* v = host(new View_SimpleImage({0, 0, 50, 50}));
  // A duration of 0 shows the picture without a fade. The next call leaves the duration to its
  // default, so only the unchanged name can explain why nothing fades.
  EXPECT_TRUE(v->set_image_named("PLAY.png", 0));
  EXPECT_FALSE(fading(*v));
  EXPECT_TRUE(v->set_image_named("PLAY.png"));
  EXPECT_FALSE(fading(*v));
  EXPECT_TRUE(v->set_image_named("PAUSE.png"));  // another one fades in
  EXPECT_TRUE(fading(*v));
  // The new name is remembered as soon as the fade starts, not when it ends.
  EXPECT_EQ(v->cache_img_path(), "PAUSE.png");
}

TEST_F(ImageView, MissingNameKeepsThePictureAndLogsEachTime) {
  auto* v = host(new View_SimpleImage({0, 0, 50, 50}, "STOP.png"));
  // A new log capture for each round shows that the failure itself is not remembered: the second
  // attempt looks for the picture and logs again.
  for (int i = 0; i < 2; ++i) {
    testing::LogCapture log;
    EXPECT_FALSE(v->set_image_named("NO_SUCH_PICTURE.png"));
    EXPECT_TRUE(log.contains("Can't find image : NO_SUCH_PICTURE.png"));
  }
  EXPECT_EQ(v->cache_img_path(), "STOP.png");
  EXPECT_TRUE(v->layer_image().has_contents());
}

TEST_F(ImageView, NoNameEmptiesTheViewAndTheFormerNameLoadsAgain) {
  auto* v = host(new View_SimpleImage({0, 0, 50, 50}, "STOP.png"));
  // Emptying counts as success. The remembered name has to go with the picture, or asking for
  // STOP.png again would be taken as no change and leave the view blank.
  EXPECT_TRUE(v->set_image_named(""));
  EXPECT_FALSE(v->layer_image().has_contents());
  EXPECT_EQ(v->cache_img_path(), "");
  EXPECT_TRUE(v->set_image_named("STOP.png", 0));
  EXPECT_TRUE(v->layer_image().has_contents());
}

TEST_F(ImageView, CacheCheckCanBeSwitchedOff) {
  auto* v = host(new View_SimpleImage({0, 0, 50, 50}, "STOP.png"));
  EXPECT_TRUE(v->can_reuse_cache("STOP.png"));
  // Two separate ways to force a reload: switching the check off, which keeps the remembered name,
  // and clearing that name while the check stays on.
  v->set_use_check_cache_path(false);
  EXPECT_FALSE(v->can_reuse_cache("STOP.png"));
  v->set_use_check_cache_path(true);
  v->clear_cache_path();
  EXPECT_FALSE(v->can_reuse_cache("STOP.png"));
}

struct PlacementCase {
  const char* picture;  // CB bar: 25 x 10 points; SET_IN: 23 x 32
  unsigned mode;
  ui::Rect expected;
};

TEST_F(ImageView, PicturePlacementByMode) {
  // Fit takes the smaller scale and Fill the larger, both centred. For 25 x 10 in 100 x 100 the
  // scales are 4 and 10: Fit gives 100 x 40 at y = (100 - 40) / 2 = 30, Fill gives 250 x 100 at x
  // = (100 - 250) / 2 = -75. For 23 x 32 Fit gives 71.875 x 100 at x = 14.0625.
  const PlacementCase cases[] = {
      {"CB_BG_DISABLE.png", kViewSimpleImageFit, {0, 30, 100, 40}},
      {"CB_BG_DISABLE.png", kViewSimpleImageFill, {-75, 0, 250, 100}},
      {"CB_BG_DISABLE.png", kViewSimpleImageStretch, {0, 0, 100, 100}},
      {"CB_BG_DISABLE.png", 7, {-75, 0, 250, 100}},  // any other mode fills
      {"SET_IN.png", kViewSimpleImageFit, {(100 - 23 * 100.0 / 32) / 2, 0, 23 * 100.0 / 32, 100}},
      {"SET_IN.png", kViewSimpleImageFill, {0, (100 - 32 * 100.0 / 23) / 2, 100, 32 * 100.0 / 23}},
      {"STOP.png", kViewSimpleImageFit, {0, 0, 100, 100}},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(std::string(c.picture) + " mode " + std::to_string(c.mode));
    View_SimpleImage v({0, 0, 100, 100});
    // The mode is set before loading because the frame is read straight after the load, with no
    // resize_view() in between.
    v.set_mode(c.mode);
    ASSERT_TRUE(v.set_image_named(c.picture, 0));
    const ui::Rect f = v.layer_image().frame();
    // Compared with a tolerance because scales such as 100 / 23 have no exact binary value.
    EXPECT_NEAR(f.x, c.expected.x, 1e-9);
    EXPECT_NEAR(f.y, c.expected.y, 1e-9);
    EXPECT_NEAR(f.width, c.expected.width, 1e-9);
    EXPECT_NEAR(f.height, c.expected.height, 1e-9);
  }
}

TEST_F(ImageView, PictureFileOfTwoToOneInASquareView) {
  testing::TempDir dir;
  QImage wide(200, 100, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  ASSERT_TRUE(wide.save(QString::fromStdString(dir.file("wide.png"))));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // view tries to read it.
  std::ofstream(dir.file("not_a_picture.png")) << "text";

  View_SimpleImage fit({0, 0, 100, 100});
  EXPECT_TRUE(fit.set_ext_image_named(dir.file("wide.png"), 0));
  EXPECT_EQ(fit.layer_image().frame(), (ui::Rect{0, 25, 100, 50}));
  // The ratio is width over height, 200 / 100.
  EXPECT_EQ(fit.layer_ratio(), 2.0);
  EXPECT_TRUE(fit.set_ext_image_named(dir.file("wide.png")));  // the same path: no fade
  EXPECT_FALSE(fading(fit));

  View_SimpleImage fill({0, 0, 100, 100});
  fill.set_mode(kViewSimpleImageFill);
  EXPECT_TRUE(fill.set_ext_image_named(dir.file("wide.png"), 0));
  EXPECT_EQ(fill.layer_image().frame(), (ui::Rect{-50, 0, 200, 100}));

  // One file exists but cannot be decoded and the other does not exist; both give the same message
  // and keep the former path.
  for (const std::string& bad : {dir.file("not_a_picture.png"), dir.file("missing.png")}) {
    testing::LogCapture log;
    EXPECT_FALSE(fit.set_ext_image_named(bad));
    EXPECT_TRUE(log.contains("Can't find image : " + bad));
    EXPECT_EQ(fit.cache_img_path(), dir.file("wide.png"));
  }
}

TEST_F(ImageView, ContentGivenAsAPictureIsShownAndPlaced) {
  testing::TempDir dir;
  QImage wide(200, 100, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  ASSERT_TRUE(wide.save(QString::fromStdString(dir.file("wide.png"))));
  const std::optional<ui::Picture> picture = ui::Picture::from_file(dir.file("wide.png"));
  ASSERT_TRUE(picture);

  // The older call says so, and fades over one second.
  View_SimpleImage v({0, 0, 100, 100}, "STOP.png");
  {
    testing::LogCapture log;
    v.set_content(*picture);
    EXPECT_TRUE(log.contains("Set content View Simple Image deprecated"));
  }
  EXPECT_EQ(v.layer_image().frame(), (ui::Rect{0, 25, 100, 50}));
  EXPECT_EQ(v.layer_ratio(), 2.0);
  // The fade starts at 100 and lasts one second, so it still runs at 100.9 and is over at 101.1.
  EXPECT_TRUE(v.layer_image().has_running_animations(100.9));
  EXPECT_FALSE(v.layer_image().has_running_animations(101.1));

  View_SimpleImage fill({0, 0, 100, 100});
  fill.set_mode(kViewSimpleImageFill);
  {
    testing::LogCapture log;
    fill.set_content_with_fade_duration(*picture, 0);
    EXPECT_FALSE(log.contains("deprecated"));
  }
  EXPECT_FALSE(fading(fill));
  EXPECT_TRUE(fill.layer_image().has_contents());
  EXPECT_EQ(fill.layer_image().frame(), (ui::Rect{-50, 0, 200, 100}));
  fill.set_content_with_fade_duration(*ui::Picture::named("CB_BG_DISABLE.png"), 0.5);
  // The new picture replaces the ratio of the old one: 25 / 10 = 2.5. Its fade of half a second
  // ends at 100.5, between the two moments checked next.
  EXPECT_DOUBLE_EQ(fill.layer_ratio(), 2.5);
  EXPECT_TRUE(fill.layer_image().has_running_animations(100.4));
  EXPECT_FALSE(fill.layer_image().has_running_animations(100.6));
}

TEST_F(ImageView, OwnerLaysThePictureOutAgainAfterAResize) {
  View_SimpleImage v({0, 0, 100, 100}, "CB_BG_DISABLE.png");
  v.set_frame({0, 0, 50, 100});
  EXPECT_EQ(v.layer_image().frame(), (ui::Rect{0, 30, 100, 40}));  // not by itself
  // Whoever changes the frame has to call this. The scale becomes 50 / 25 = 2, giving 50 x 20 at y
  // = (100 - 20) / 2 = 40.
  v.resize_view();
  EXPECT_EQ(v.layer_image().frame(), (ui::Rect{0, 40, 50, 20}));
}

TEST_F(ImageView, DoubleClickSendsClickThenOnlyTheDoubleClick) {
  auto* v = host(new View_SimpleImage({10, 10, 50, 50}, "STOP.png"));
  ImageDelegate delegate;
  v->set_delegate_view(&delegate);
  v->set_tag_view(5);
  testing::double_click(*v, {5, 5});  // both clicks of the pair
  testing::right_click_at(*v, {5, 5});
  // The first click of the pair is reported as a click before it is known that another follows, so
  // a delegate that handles both acts on the single click first.
  EXPECT_EQ(delegate.events, (std::vector<std::string>{"clic 5", "double 5", "right 5"}));
}

TEST_F(ImageView, WithoutDelegateTheActionRunsOnALaterTurn) {
  auto* v = host(new View_SimpleImage({10, 10, 50, 50}, "STOP.png"));
  auto target = std::make_shared<test::ActionTarget>();
  v->set_selector_action(&test::ActionTarget::act, target);
  testing::click_at(*v, {5, 5});
  // The action has not run when the click returns; code that depends on its effect has to let the
  // event loop turn.
  EXPECT_EQ(target->calls, 0);
  EXPECT_TRUE(testing::run_until([&] { return target->calls == 1; }));
}

TEST_F(ImageView, HoverPostsTheTooltip) {
  auto* v = host(new View_SimpleImage({10, 10, 50, 50}, "STOP.png"));
  v->set_tooltip("Icon");
  test::TooltipRecorder rec;
  testing::hover_enter(*v);
  testing::hover_exit(*v);
  // Leaving posts the same notification without a text, which is how a listener learns that the
  // tooltip should go.
  const std::vector<test::TooltipPost> expected = {{"setTooltipNotif", "Icon"},
                                                   {"setTooltipNotif", std::nullopt}};
  EXPECT_EQ(rec.posts, expected);
}

}  // namespace
}  // namespace pelmo::toolkit
