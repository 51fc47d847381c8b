/*
 * Writes a one-frame, two-plane HAP movie with a crop box to a temporary folder, opens it, and
 * checks the parameters read from it, then the draw calculation set up from those parameters.
 */
#include "playback/renderer_video_params.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"
#include "playback/hap_movie.h"

namespace {

using namespace pelmo::testing;

TEST(RendererVideoParams, FromTheOpenFile) {
  TempDir dir;
  const HapVariant& v = kHapVariants[3];  // HAP Q Alpha
  MovSpec spec;
  MovVideoTrack track;
  track.codec = v.fourcc;
  track.width = 64;
  track.height = 32;
  track.depth = 32;
  track.frames.push_back(hap_variant_frame(v, 64, 32, 1, 1));
  spec.video.push_back(track);
  // The 80x40 display size differs from the 64x32 picture, and the origin 8, 4 has unequal parts,
  // so swapped fields would show up in the checks below.
  spec.udta.push_back(mov_pely(1, 2, 1, 80, 40, 8, 4));  // straight alpha, crop box
  const std::string path = (dir.path() / "clip.mov").string();
  mov_write(path, spec);
  FileToPlay file(path);
  ASSERT_FALSE(file.error());

  const RendererVideoParams p = renderer_video_params_from_file(&file);
  EXPECT_EQ(p.width, 64u);
  EXPECT_EQ(p.height, 32u);
  EXPECT_EQ(p.hap_descriptor, uint32_t(VIDEO_DATA_HAP_Q_ALPHA));
  EXPECT_EQ(p.codec, 0x4861704Du);
  EXPECT_TRUE(p.have_alpha);
  EXPECT_TRUE(p.have_alpha_straight);
  EXPECT_FALSE(p.have_alpha_premult_black);
  EXPECT_TRUE(p.metadata_is_set);
  EXPECT_TRUE(p.metadata_have_crop_box);
  EXPECT_EQ(p.crop_box_display_width, 80u);
  EXPECT_EQ(p.crop_box_display_height, 40u);
  EXPECT_EQ(p.crop_box_origin_x, 8u);
  EXPECT_EQ(p.crop_box_origin_y, 4u);

  PlayerVideoDrawCalcC calc;
  video_draw_calc_set_video_params(&calc, p);
  EXPECT_EQ(calc.alpha_mode, 1u);
  EXPECT_TRUE(calc.have_crop_box);
  EXPECT_EQ(calc.tiles.count, 1u);
  // This variant keeps colour and alpha in separate textures, hence two planes in the single tile.
  EXPECT_EQ(calc.tiles.array[0].nb_planes, 2u);
}

}  // namespace
