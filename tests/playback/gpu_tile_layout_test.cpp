/*
 * Checks how a picture's size, a size limit per texture and a data descriptor become a grid of
 * texture tiles. Each test hands its own ArrayGpuTextureTileInfo to gpu_tile_layout_build, then
 * reads the tiles' planes, origins and rectangles. The same array can be built again for another
 * request, and count tells how many of its entries are in use.
 */
#include "playback/gpu_tile_layout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr GpuUint32Size kMax{16384, 16384};

TEST(GpuTileLayout, HdPictureIsOneTile) {
  ArrayGpuTextureTileInfo l;
  gpu_tile_layout_build(&l, 1920, 1080, kMax, 13);
  ASSERT_EQ(l.count, 1u);
  const GpuTextureTileInfo& t = l.array[0];
  EXPECT_EQ(t.nb_planes, 1u);
  EXPECT_EQ(t.plane_type[0], GPU_PLANE_BC1);
  EXPECT_EQ(t.plane_type[1], GPU_PLANE_END);
  EXPECT_EQ(t.plane_size[0], (GpuUint32Size{1920, 1080}));
  EXPECT_EQ(t.plane_origin[0], (GpuUint32Point2D{0, 0}));
  EXPECT_FLOAT_EQ(t.tile_rect[0], 0);
  EXPECT_FLOAT_EQ(t.tile_rect[1], 0);
  EXPECT_FLOAT_EQ(t.tile_rect[2], 1);
  EXPECT_FLOAT_EQ(t.tile_rect[3], 1);
  EXPECT_EQ(l._video_size, (GpuUint32Size{1920, 1080}));
  EXPECT_EQ(l._data_descriptor, 13u);
  EXPECT_EQ(l._raw_pix_fmt, 39u);
}

TEST(GpuTileLayout, WideHapQAlphaPictureIsTwoTilesLeftToRight) {
  ArrayGpuTextureTileInfo l;
  gpu_tile_layout_build(&l, 20000, 1080, kMax, 16);
  ASSERT_EQ(l.count, 2u);
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(l.array[i].nb_planes, 2u);
    EXPECT_EQ(l.array[i].plane_type[0], GPU_PLANE_BC3);
    EXPECT_EQ(l.array[i].plane_type[1], GPU_PLANE_BC4);
  }
  EXPECT_EQ(l.array[0].plane_size[0], (GpuUint32Size{16384, 1080}));
  EXPECT_EQ(l.array[0].plane_size[1], (GpuUint32Size{16384, 1080}));
  EXPECT_EQ(l.array[0].plane_origin[1], (GpuUint32Point2D{0, 0}));
  // What the first tile leaves of the width: 20000 - 16384 = 3616.
  EXPECT_EQ(l.array[1].plane_size[0], (GpuUint32Size{3616, 1080}));
  EXPECT_EQ(l.array[1].plane_origin[0], (GpuUint32Point2D{16384, 0}));
  EXPECT_EQ(l.array[1].plane_origin[1], (GpuUint32Point2D{16384, 0}));
  // tile_rect holds x, y, width and height as shares of the picture, not a right edge: 0.8192 +
  // 0.1808 = 1.
  EXPECT_FLOAT_EQ(l.array[1].tile_rect[0], 16384.0f / 20000.0f);
  EXPECT_FLOAT_EQ(l.array[1].tile_rect[2], 3616.0f / 20000.0f);
  EXPECT_FLOAT_EQ(l.array[1].tile_rect[3], 1.0f);
}

TEST(GpuTileLayout, PartialBlocksRoundTheAllocatedSizeOnly) {
  ArrayGpuTextureTileInfo l;
  gpu_tile_layout_build(&l, 30, 30, kMax, 14);
  ASSERT_EQ(l.count, 1u);
  EXPECT_EQ(l.array[0].plane_size[0], (GpuUint32Size{30, 30}));
  // Compressed blocks are 4 x 4 pixels, so 30 needs 8 blocks, or 32 pixels; plane_size keeps the
  // true 30.
  EXPECT_EQ(l.array[0].plane_alloc_size[0], (GpuUint32Size{32, 32}));
}

TEST(GpuTileLayout, SmallLimitTilesRowMajorWithRemainders) {
  ArrayGpuTextureTileInfo l;
  // 66 rounds down to 64: columns 64 + 36, rows 64 + 6.
  gpu_tile_layout_build(&l, 100, 70, {66, 64}, 18);
  ASSERT_EQ(l.count, 4u);
  // Row-major: x advances first, so tile 1 is to the right of tile 0 and tile 2 starts the second
  // row.
  const GpuUint32Point2D origins[4] = {{0, 0}, {64, 0}, {0, 64}, {64, 64}};
  const GpuUint32Size sizes[4] = {{64, 64}, {36, 64}, {64, 6}, {36, 6}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(l.array[i].plane_origin[0], origins[i]) << i;
    EXPECT_EQ(l.array[i].plane_size[0], sizes[i]) << i;
    EXPECT_EQ(l.array[i].plane_type[0], GPU_PLANE_BC7);
  }
  // 36 is already a multiple of 4; only the height of 6 grows, to 8.
  EXPECT_EQ(l.array[3].plane_alloc_size[0], (GpuUint32Size{36, 8}));
  EXPECT_FLOAT_EQ(l.array[2].tile_rect[1], 64.0f / 70.0f);
  // The limit is kept as requested, 66, not as rounded to 64.
  EXPECT_EQ(l._max_gpu_dim, (GpuUint32Size{66, 64}));
}

TEST(GpuTileLayout, ZeroSidesLeaveNoTiles) {
  ArrayGpuTextureTileInfo l;
  gpu_tile_layout_build(&l, 64, 64, kMax, 13);
  ASSERT_EQ(l.count, 1u);
  // The array still holds a tile from the build above, so this shows that an empty picture resets
  // count.
  gpu_tile_layout_build(&l, 0, 1080, kMax, 13);
  EXPECT_EQ(l.count, 0u);
  gpu_tile_layout_build(&l, 64, 64, {3, 3}, 13);  // rounds down to 0
  EXPECT_EQ(l.count, 0u);
}

TEST(GpuTileLayout, SameRequestKeepsTheArray) {
  ArrayGpuTextureTileInfo l;
  gpu_tile_layout_build(&l, 200, 200, {64, 64}, 15);
  // 200 pixels in steps of 64 make 4 columns and 4 rows, the last of 8 pixels: 16 tiles.
  const GpuTextureTileInfo* first = l.array.data();
  gpu_tile_layout_build(&l, 200, 200, {64, 64}, 15);
  EXPECT_EQ(l.array.data(), first);
  EXPECT_EQ(l.count, 16u);
  // Fewer tiles reuse the array.
  gpu_tile_layout_build(&l, 100, 100, {64, 64}, 15);
  EXPECT_EQ(l.count, 4u);
  // count falls to 2 x 2 tiles while the allocation keeps room for 16.
  EXPECT_EQ(l._alloc_count, 16u);
}

TEST(GpuTileLayout, DescriptorWithoutTexturePlanesIsRefused) {
  ArrayGpuTextureTileInfo l;
  for (uint32_t d : {0u, 12u, 19u}) {
    try {
      gpu_tile_layout_build(&l, 64, 64, kMax, d);
      // FAIL returns from the test, so it is reached only when the build did not throw.
      FAIL() << d;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Unknown frame data");
    }
  }
  EXPECT_EQ(l.count, 0u);
}

}  // namespace
