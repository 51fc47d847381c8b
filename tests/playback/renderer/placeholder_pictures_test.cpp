// The placeholder pictures drawn at build time: PNG files of 8-bit RGBA the picture loader
// can read. Checked from their header, without decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(PlaceholderPictures, AreRgbaPngFiles) {
  for (const char* name : {"ICON_PLAYER", "CORRUPT_FRAME"}) {
    std::ifstream in(std::string(PELMO_PICTURES_DIR) + "/" + name + ".png", std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 33u) << name;
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, bytes.begin())) << name;
    EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
    EXPECT_EQ(be32(bytes, 16), 256u);  // width
    EXPECT_EQ(be32(bytes, 20), 256u);  // height
    EXPECT_EQ(bytes[24], 8);           // bit depth
    EXPECT_EQ(bytes[25], 6);           // RGBA
  }
}

}  // namespace

#include "platform/gpu/gpu_test_context.h"
#include "playback/renderer/renderer_pictures.h"
#include "playback/renderer/renderer_test_support.h"

namespace {

// The generated pictures through the PNG reader: the wait picture shows the dark ground
// and the white play sign at the view's centre.
TEST(PlaceholderPictures, WaitPictureIsDrawn) {
  RendererScene s = make_scene(128, 128, renderer_png_picture_loader(PELMO_PICTURES_DIR));
  ASSERT_TRUE(s.renderer);
  ASSERT_NE(s.renderer->texture_wait, nullptr);
  ASSERT_NE(s.renderer->texture_corrupt, nullptr);
  EXPECT_EQ(s.renderer->texture_wait->width(), 256u);
  const std::vector<uint8_t> px = s.draw();
  auto at = [&](uint32_t x, uint32_t y) {
    const size_t i = (size_t(y) * 128 + x) * 4;
    return std::vector<uint8_t>{px[i], px[i + 1], px[i + 2]};
  };
  EXPECT_EQ(at(64, 64), (std::vector<uint8_t>{255, 255, 255}));  // the play sign
  const std::vector<uint8_t> ground = at(40, 40);
  EXPECT_LE(ground[0], 8);
  EXPECT_LE(ground[2], 16);
  EXPECT_EQ(at(2, 2), (std::vector<uint8_t>{0, 0, 0}));  // outside the square: black
}

}  // namespace
