/*
 * Checks the layout object that wraps a plain C struct: what its mode number and opacity mean to
 * the queries, when its uuid changes, and that a mutable copy shares no string or picture with its
 * source. Mode 1 is the image overlay; a number without a template is kept and gets a fallback
 * name.
 */
#include "playback/player_layout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PlayerLayout, DefaultLayout) {
  PlayerLayout l;
  EXPECT_TRUE(l.is_default_render());
  EXPECT_TRUE(l.is_default_render_or_image_overlay());
  EXPECT_TRUE(l.need_draw_video());
  EXPECT_FALSE(l.is_image_overlay());
  EXPECT_EQ(l.ui_name(), "Default");
  EXPECT_EQ(l.obj_c()->output_width, 1920u);
  // The usual text form of a UUID: 32 hex digits and 4 hyphens.
  EXPECT_EQ(l.uuid().size(), 36u);
}

TEST(PlayerLayout, ModesAndOpacity) {
  PlayerLayout unknown(7);
  EXPECT_EQ(unknown.obj_c()->layout_mode, 7u);
  EXPECT_EQ(unknown.ui_name(), "Unknown Template");
  EXPECT_FALSE(unknown.is_default_render());
  EXPECT_FALSE(unknown.is_image_overlay());
  EXPECT_FALSE(unknown.is_default_render_or_image_overlay());
  PlayerLayout overlay(1);
  EXPECT_EQ(overlay.ui_name(), "Image Overlay");
  EXPECT_TRUE(overlay.is_default_render_or_image_overlay());
  PlayerLayout l;
  l.obj_c()->video_opacity = 0;
  EXPECT_FALSE(l.need_draw_video());
  const std::string before = l.uuid();
  l.update_uuid();
  EXPECT_NE(l.uuid(), before);
}

TEST(PlayerLayout, CopyOwnsItsPicture) {
  auto src = std::make_unique<PlayerLayout>(1);
  PlayerLayoutImgC& img = src->obj_c()->images[0];
  img.enabled = true;
  img.strings[0] = str_clone("overlay.png");
  img.picture = video_frame_alloc();
  video_frame_alloc_raw(img.picture, 4, 2, PIX_FMT_PACKED_RGBA8, false);
  std::memset(img.picture->data[0], 0x5A, img.picture->data_size[0]);
  src->obj_c()->video_opacity = 0.5f;

  std::unique_ptr<PlayerLayout> copy = src->mutable_copy();
  EXPECT_EQ(copy->uuid(), src->uuid());
  const PlayerLayoutImgC& c = copy->obj_c()->images[0];
  ASSERT_NE(c.picture, nullptr);
  // Addresses are compared while both layouts are alive, since freed memory could be handed out
  // again at the same address.
  EXPECT_NE(c.picture, img.picture);
  EXPECT_NE(c.strings[0], img.strings[0]);
  // From here the copy must stand alone: a shared pointer would now dangle.
  src.reset();
  EXPECT_STREQ(c.strings[0], "overlay.png");
  EXPECT_EQ(c.picture->width, 4u);
  EXPECT_EQ(c.picture->data[0][7], 0x5A);
  EXPECT_FLOAT_EQ(copy->obj_c()->video_opacity, 0.5f);
  EXPECT_EQ(copy->obj_c()->layout_mode, 1u);
  EXPECT_EQ(str_clone(nullptr), nullptr);
}

}  // namespace
