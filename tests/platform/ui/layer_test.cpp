/*
 * Exercises a view's layer tree by comparing model values with presentation values at stated
 * times, and by drawing a view with grab_picture and looking at single pixels. Tests that depend
 * on time pin the media clock first, so an animation's start is known exactly. Setup is done
 * inside a LayerTransaction with actions disabled, which keeps it from starting animations that
 * would disturb the later checks. The clock override and the resources directory outlast a test
 * unless they are reset, so whoever sets them has to put them back.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "fixtures/temp_dir.h"
#include "harness.h"
#include "platform/ui/animation_ticker.h"
#include "platform/ui/fonts.h"
#include "platform/ui/layer.h"
#include "platform/ui/media_clock.h"
#include "platform/ui/pictures.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/view.h"

namespace pelmo::ui {
namespace {

class Layers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  // Runs after each test, also one that a failed ASSERT left early, so a pinned clock does not
  // leak into the next test.
  void TearDown() override { set_media_time_override(std::nullopt); }
};

// The limits leave room for blending and rounding. White fails on its green and blue, black on its
// red; alpha is not looked at.
bool is_red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60; }

TEST_F(Layers, SublayerChangesAnimateUnlessActionsAreOff) {
  set_media_time_override(100.0);
  View view({0, 0, 40, 40});
  auto sub = Layer::create();
  {
    LayerTransaction t;
    t.disable_actions();
    view.layer().add_sublayer(sub);
    sub->set_frame({0, 0, 20, 20});
  }
  EXPECT_TRUE(sub->animation_keys().empty());

  sub->set_opacity(0.2);  // the model takes the value at once; the picture follows in 0.25 s
  EXPECT_DOUBLE_EQ(sub->opacity(), 0.2);
  EXPECT_DOUBLE_EQ(sub->presentation_opacity(100.0), 1.0);
  // Half of the 0.25 s has passed: 1.0 + (0.2 - 1.0) * 0.5 = 0.6.
  EXPECT_NEAR(sub->presentation_opacity(100.125), 0.6, 1e-9);
  EXPECT_DOUBLE_EQ(sub->presentation_opacity(100.3), 0.2);

  {
    LayerTransaction t;
    t.disable_actions();
    sub->set_frame({5, 5, 10, 10});
  }
  EXPECT_EQ(sub->presentation_frame(100.0), (Rect{5, 5, 10, 10}));

  {
    LayerTransaction t;
    t.set_animation_duration(0.1);
    // The transaction's 0.1 s replaces the default 0.25 s, so 100.05 is halfway: x goes from 5 to
    // 15 and stands at 10, while y is 5 at both ends.
    sub->set_frame({15, 5, 10, 10});
  }
  Rect mid = sub->presentation_frame(100.05);
  EXPECT_NEAR(mid.x, 10, 1e-6);
  EXPECT_NEAR(mid.y, 5, 1e-6);

  // The root layer of a view never animates by itself.
  view.layer().set_opacity(0.5);
  // Set outside a transaction, yet the new value shows at the very start time, where the sublayer
  // above still showed its old one.
  EXPECT_DOUBLE_EQ(view.layer().presentation_opacity(100.0), 0.5);
}

// Every view whose layers animate is ticked by one shared tick until its animations end (a
// timer per view made each tick cost as much as there were views); a view that goes away
// meanwhile leaves the tick.
TEST_F(Layers, AnimatingViewsAreTickedUntilTheirAnimationsEnd) {
  set_media_time_override(100.0);
  std::vector<std::unique_ptr<View>> views;
  for (int i = 0; i < 400; ++i) {
    views.push_back(std::make_unique<View>(Rect{0, 0, 20, 20}));
    auto sub = Layer::create();
    {
      LayerTransaction t;
      t.disable_actions();
      views.back()->layer().add_sublayer(sub);
    }
    // Set after the transaction has closed, so it starts an implicit animation. The layer has to
    // be attached by then, since one without a superlayer does not animate.
    sub->set_opacity(0.5);
  }
  // Asks only about views still in the vector, so contains() is never given a pointer to a
  // destroyed one.
  auto ticked = [&] {
    return std::count_if(views.begin(), views.end(),
                         [](const auto& v) { return detail::AnimationTicker::contains(v.get()); });
  };
  EXPECT_EQ(ticked(), 400);
  views.resize(200);  // these go while they animate
  // The loop runs while the media clock stays at 100.0, so no animation can end here: the 200
  // views left must all still be ticked.
  testing::run_for(0.05);
  EXPECT_EQ(ticked(), 200);
  set_media_time_override(100.3);  // past the 0.25 s of the animations
  EXPECT_TRUE(testing::run_until([&] { return ticked() == 0; }, 5)) << ticked();
}

TEST_F(Layers, AnchorPointMakesThePositionAnEdge) {
  auto fill = Layer::create();
  fill->set_frame({0, 0, 200, 7});
  // The frame's origin is the position minus anchor times size: x = 100 - 1.0 * 200 = -100, y =
  // 3.5 - 0.5 * 7 = 0.
  fill->set_anchor_point({1.0, 0.5});  // the position stays, the frame moves around it
  EXPECT_EQ(fill->position(), (Point{100, 3.5}));
  EXPECT_EQ(fill->frame(), (Rect{-100, 0, 200, 7}));
  // 42 % of 200 is 84. With the anchor on the right edge the frame starts at 84 - 200 = -116 and
  // ends at 84, so a bar grows by moving, without a change of size.
  fill->set_position({84, 3.5});  // a bar filled to 42 %
  EXPECT_EQ(fill->frame(), (Rect{-116, 0, 200, 7}));
}

TEST_F(Layers, SublayersOutliveTheirViewAndTree) {
  auto kept = Layer::create();
  {
    View view({0, 0, 10, 10});
    auto middle = Layer::create();
    view.layer().add_sublayer(middle);
    // When the block ends, the view and middle go and only the handle outside holds this layer.
    // Its link to the superlayer must be cleared then, or it would point at a destroyed layer.
    middle->add_sublayer(kept);
  }
  EXPECT_EQ(kept->superlayer(), nullptr);
  kept->set_opacity(0.5);  // a root now: no implicit animation, nothing to repaint
  EXPECT_TRUE(kept->animation_keys().empty());
}

TEST_F(Layers, PressAnimationsShowWhileTheModelStays) {
  set_media_time_override(10.0);
  View view({0, 0, 40, 40});
  LayerAnimation press;
  press.property = LayerProperty::Scale;
  press.values = {1.0, 0.9, 1.0};
  press.key_times = {0.0, 0.5, 1.0};
  press.duration = 0.15;
  // Key times are fractions of the duration: 0.5 * 0.15 s puts the 0.9 at 10.075. At 10.0375 half
  // of the first stretch is done, which gives 0.95, and after 10.15 the model's 1.0 shows again.
  view.layer().add_animation("transform", press);
  EXPECT_DOUBLE_EQ(view.layer().scale(), 1.0);
  EXPECT_NEAR(view.layer().presentation_scale(10.075), 0.9, 1e-9);
  EXPECT_NEAR(view.layer().presentation_scale(10.0375), 0.95, 1e-9);
  EXPECT_DOUBLE_EQ(view.layer().presentation_scale(10.2), 1.0);

  // A held press keeps its last value until replaced under the same key.
  LayerAnimation hold;
  hold.property = LayerProperty::Scale;
  hold.values = {1.0, 0.9};
  hold.duration = 0.075;
  hold.hold_at_end = true;
  view.layer().add_animation("transform", hold);
  EXPECT_NEAR(view.layer().presentation_scale(50.0), 0.9, 1e-9);
  // The clock still stands at 10.0, so the first press has not run out; a single key means that
  // the second animation took its place.
  EXPECT_EQ(view.layer().animation_keys(), std::vector<std::string>{"transform"});
}

TEST_F(Layers, MaskClearsTheMaskedPixels) {
  View view({0, 0, 40, 20});
  auto red = Layer::create();
  QImage mask_picture(40, 20, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has uninitialised pixels, so it is cleared before anything is painted on it.
  mask_picture.fill(Qt::transparent);
  {
    // The inner block ends the painter before the picture is handed to the mask layer.
    QPainter p(&mask_picture);
    // Black lets the red through below, so it is the mask's alpha that counts and not its
    // brightness.
    p.fillRect(20, 0, 20, 20, Qt::black);  // opaque right half
  }
  auto mask = Layer::create();
  {
    LayerTransaction t;
    t.disable_actions();
    view.layer().add_sublayer(red);
    red->set_frame({0, 0, 40, 20});
    red->set_background_color(Color{1, 0, 0, 1});
    mask->set_frame({0, 0, 40, 20});
    mask->set_contents(mask_picture);
  }
  // Taken before the mask is set, to show that the left half was red; otherwise the checks for
  // "not red" would also pass on a view that drew nothing.
  QImage before = testing::grab_picture(&view);
  EXPECT_TRUE(is_red(before.pixel(5, 10)));
  red->set_mask(mask);
  QImage after = testing::grab_picture(&view);
  EXPECT_FALSE(is_red(after.pixel(5, 10)));
  EXPECT_FALSE(is_red(after.pixel(18, 3)));
  EXPECT_TRUE(is_red(after.pixel(25, 10)));
  EXPECT_TRUE(is_red(after.pixel(38, 18)));
}

TEST_F(Layers, SublayerFramesFollowTheViewsFlippedness) {
  for (bool flipped : {false, true}) {
    View view({0, 0, 20, 20}, flipped);
    auto box = Layer::create();
    LayerTransaction t;
    t.disable_actions();
    view.layer().add_sublayer(box);
    // 5 high in a view 20 high: y-up it covers picture rows 15 to 19, flipped rows 0 to 4, so rows
    // 18 and 1 tell the two apart.
    box->set_frame({0, 0, 20, 5});
    box->set_background_color(Color{1, 0, 0, 1});
    QImage img = testing::grab_picture(&view);
    // y 0 is the bottom edge of a y-up view, the top edge of a flipped one.
    EXPECT_EQ(is_red(img.pixel(10, 18)), !flipped);
    EXPECT_EQ(is_red(img.pixel(10, 1)), flipped);
  }
}

TEST_F(Layers, UnknownFontOrPictureGivesNothingAndTheLogLine) {
  testing::LogCapture log;
  EXPECT_FALSE(bundle_font("Roboto-Nope", 14));
  EXPECT_FALSE(bundle_font_logged("Roboto-Nope", 14));
  EXPECT_FALSE(bundle_font_logged("Roboto-Nope", 12.5, false));
  EXPECT_TRUE(log.contains("Can't create font : Roboto-Nope (for size : 14.000000)"));
  EXPECT_TRUE(log.contains("Can't create font : Roboto-Nope (for size : 12.500000"));
  // Three calls failed but two lines were written: plain bundle_font reports nothing.
  EXPECT_EQ(log.lines().size(), 2u);

  for (const char* name : {"Roboto-Regular", "Roboto-Italic", "Roboto-LightItalic", "Roboto-Bold"}) {
    auto f = bundle_font(name, 14);
    ASSERT_TRUE(f) << name;
    EXPECT_TRUE(f->family().contains("Roboto")) << name;
    // The size is taken in pixels, not in points.
    EXPECT_EQ(f->pixelSize(), 14);
  }
  EXPECT_TRUE(bundle_font("Roboto-LightItalic", 12)->italic());
  EXPECT_EQ(bundle_font("Roboto-Bold", 12)->weight(), QFont::Bold);

  testing::TempDir dir;
  std::filesystem::create_directories(dir.path() / "pictures");
  QImage dot(4, 4, QImage::Format_ARGB32);
  dot.fill(Qt::red);
  ASSERT_TRUE(dot.save(QString::fromStdString(dir.file("pictures/DOT.png"))));
  set_resources_dir(dir.path());
  EXPECT_TRUE(named_picture("DOT"));
  EXPECT_TRUE(named_picture("DOT.png"));
  EXPECT_FALSE(named_picture("MISSING"));
  // This path would lead to the file that exists, so it is refused for its form and not because
  // the file is missing.
  EXPECT_FALSE(named_picture("../pictures/DOT.png"));
  hide_picture_name("DOT");
  EXPECT_FALSE(named_picture("DOT"));
  unhide_picture_names();
  EXPECT_EQ(named_picture("DOT")->size(), QSize(4, 4));
  set_resources_dir({});
}

}  // namespace
}  // namespace pelmo::ui

namespace pelmo::ui {
namespace {

// Unlike Layers, this fixture has no TearDown that releases the media clock, so a test that pins
// it must clear the override itself.
class LayerDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
};

bool is_green(QRgb p) { return qGreen(p) > 200 && qRed(p) < 60 && qBlue(p) < 60; }

TEST_F(LayerDrawing, ContentsStretchTextDrawsAndClipsHold) {
  // Flipped, so layer coordinates and picture coordinates agree: y 0 is the top row in both.
  View view({0, 0, 60, 40}, true);
  QImage green(2, 2, QImage::Format_ARGB32);
  green.fill(Qt::green);
  auto picture = Layer::create();
  auto clipper = Layer::create();
  auto overflow = Layer::create();
  auto hidden = Layer::create();
  auto text = Layer::create();
  {
    LayerTransaction t;
    t.disable_actions();
    view.layer().set_background_color(Color{1, 1, 1, 1});
    view.layer().add_sublayer(picture);
    picture->set_frame({0, 0, 20, 20});
    picture->set_contents(green);
    view.layer().add_sublayer(clipper);
    clipper->set_frame({30, 0, 10, 10});
    clipper->set_masks_to_bounds(true);
    clipper->add_sublayer(overflow);
    // Unclipped it would cover x 30 to 59 and y 0 to 29. The clipper leaves x 30 to 39 and y 0 to
    // 9, so (35, 15) and (45, 5) lie in what must be cut off.
    overflow->set_frame({0, 0, 30, 30});
    overflow->set_background_color(Color{1, 0, 0, 1});
    view.layer().add_sublayer(hidden);
    hidden->set_frame({0, 30, 60, 10});
    hidden->set_background_color(Color{1, 0, 0, 1});
    hidden->set_hidden(true);
    view.layer().add_sublayer(text);
    text->set_frame({22, 20, 38, 20});
    text->set_font(*bundle_font("Roboto-Bold", 16));
    text->set_text_color(Color{0, 0, 0, 1});
    text->set_text("HH");
  }
  QImage img = testing::grab_picture(&view);
  EXPECT_TRUE(is_green(img.pixel(1, 1)));
  EXPECT_TRUE(is_green(img.pixel(18, 18)));  // 2 x 2 stretched over 20 x 20
  EXPECT_TRUE(is_red(img.pixel(35, 5)));
  EXPECT_FALSE(is_red(img.pixel(35, 15)));  // outside the clipping layer
  EXPECT_FALSE(is_red(img.pixel(45, 5)));
  EXPECT_FALSE(is_red(img.pixel(5, 35)));   // hidden layer
  // Counts dark pixels on the white background instead of comparing glyph shapes, which vary with
  // the font rasteriser.
  int dark = 0;
  for (int y = 20; y < 40; ++y)
    for (int x = 22; x < 60; ++x) dark += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(dark, 20);  // the text is drawn inside its layer
}

TEST_F(LayerDrawing, ContentsCrossFadeAndScaleAboutTheCentre) {
  set_media_time_override(5.0);
  View view({0, 0, 20, 20}, true);
  auto sub = Layer::create();
  QImage red(1, 1, QImage::Format_ARGB32), green(1, 1, QImage::Format_ARGB32);
  red.fill(Qt::red);
  green.fill(Qt::green);
  {
    LayerTransaction t;
    t.disable_actions();
    view.layer().add_sublayer(sub);
    sub->set_frame({0, 0, 20, 20});
    sub->set_contents(red);
  }
  {
    LayerTransaction t;
    t.set_animation_duration(1.0);
    sub->set_contents(green);  // cross-fades over 1 s
  }
  // Halfway through the fade both colours must be present at once.
  set_media_time_override(5.5);
  QImage mid = testing::grab_picture(&view);
  EXPECT_GT(qRed(mid.pixel(10, 10)), 60);
  EXPECT_GT(qGreen(mid.pixel(10, 10)), 60);
  set_media_time_override(7.0);
  QImage end = testing::grab_picture(&view);
  EXPECT_TRUE(is_green(end.pixel(10, 10)));

  {
    LayerTransaction t;
    t.disable_actions();
    // The layer shrinks to 5..15 on both axes. Scaling about the top left corner would leave (2,
    // 2) green, about the bottom right corner (17, 17), so the two checks together pin the centre.
    sub->set_scale(0.5);  // 10 x 10 in the middle
  }
  QImage small = testing::grab_picture(&view);
  EXPECT_TRUE(is_green(small.pixel(10, 10)));
  EXPECT_FALSE(is_green(small.pixel(2, 2)));
  EXPECT_FALSE(is_green(small.pixel(17, 17)));
  set_media_time_override(std::nullopt);
}

}  // namespace
}  // namespace pelmo::ui
