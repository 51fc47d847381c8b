/*
 * Maps pixel formats to OpenGL's and uploads regions into an existing texture. replace_region
 * checks the region and the source size first, packs the rows if their pitch differs, and only
 * then touches OpenGL. The device's byte counter is raised when a texture is constructed and
 * lowered when it is destroyed.
 */
#include "platform/gpu/gpu_texture.h"

#include <epoxy/gl.h>

#include <cstring>

namespace pelmo {

uint32_t gpu_gl_internal_format(GpuPixelFormat format) {
  switch (format) {
    case GpuPixelFormat::RGBA8:
      return GL_RGBA8;
    case GpuPixelFormat::RGBA16:
      return GL_RGBA16;
    case GpuPixelFormat::RGBA32F:
      return GL_RGBA32F;
    case GpuPixelFormat::R8:
      return GL_R8;
    case GpuPixelFormat::R16:
      return GL_R16;
    // HAP's BC1 is opaque: the RGB form keeps the three-colour mode's black opaque.
    case GpuPixelFormat::BC1:
      return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
    case GpuPixelFormat::BC3:
      return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    case GpuPixelFormat::BC4:
      return GL_COMPRESSED_RED_RGTC1;
    case GpuPixelFormat::BC7:
      return GL_COMPRESSED_RGBA_BPTC_UNORM;
    default:
      return 0;
  }
}

GpuGlTransfer gpu_gl_transfer(GpuPixelFormat format) {
  switch (format) {
    case GpuPixelFormat::RGBA16:
      return {GL_RGBA, GL_UNSIGNED_SHORT};
    case GpuPixelFormat::RGBA32F:
      return {GL_RGBA, GL_FLOAT};
    case GpuPixelFormat::R8:
      return {GL_RED, GL_UNSIGNED_BYTE};
    case GpuPixelFormat::R16:
      return {GL_RED, GL_UNSIGNED_SHORT};
    default:
      return {GL_RGBA, GL_UNSIGNED_BYTE};
  }
}

// Needs a context that can see the texture name. The counter is jointly owned, so this works even
// after the device is gone.
GpuTexture::~GpuTexture() {
  glDeleteTextures(1, &name_);
  *held_bytes_ -= bytes_;
}

bool GpuTexture::replace_region(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint8_t* src,
                                size_t bytes_per_row, size_t src_size) {
  // Comparing w with width_ - x cannot overflow as x + w could, and the subtraction is reached
  // only once x < width_ holds.
  if (!src || w == 0 || h == 0 || x >= width_ || y >= height_ || w > width_ - x || h > height_ - y)
    return false;
  const uint32_t block = gpu_pixel_format_block_bytes(format_);
  uint64_t row_bytes, rows;
  if (block) {
    // A partial block is allowed only at the far edge: in a texture 10 wide, x = 8 with w = 2
    // passes, but x = 4 with w = 2 does not.
    if (x % 4 || y % 4 || (w % 4 && x + w != width_) || (h % 4 && y + h != height_)) return false;
    // Rounds up to whole blocks: BC1 at width 10 has 3 blocks of 8 bytes, so 24 bytes per row.
    row_bytes = uint64_t((w + 3) / 4) * block;
    rows = (h + 3) / 4;
  } else {
    row_bytes = uint64_t(w) * gpu_pixel_format_pixel_bytes(format_);
    rows = h;
  }
  // Bytes read from src: every row but the last at its pitch, then one row.
  if (bytes_per_row < row_bytes) return false;
  // Dividing avoids overflow in the product. With 3 rows of 24 bytes at pitch 32, 88 bytes are
  // needed: (88 - 24) / 32 = 2 passes, while 87 gives 1 and is refused.
  if (src_size < row_bytes || (rows - 1) > (src_size - row_bytes) / bytes_per_row) return false;

  const uint8_t* data = src;
  if (bytes_per_row != row_bytes) {
    // The staging buffer is a member, so later uploads can reuse its capacity.
    staging_.resize(size_t(row_bytes * rows));
    for (uint64_t r = 0; r < rows; ++r)
      std::memcpy(staging_.data() + r * row_bytes, src + r * bytes_per_row, size_t(row_bytes));
    data = staging_.data();
  }
  // Clears errors left by earlier calls, so the check at the end reports only this upload.
  while (glGetError() != GL_NO_ERROR) {
  }
  glBindTexture(GL_TEXTURE_2D, name_);
  // Rows are tightly packed by now; the default alignment of 4 would misread R8 rows whose width
  // is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  if (block) {
    glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(w), GLsizei(h),
                              gpu_gl_internal_format(format_), GLsizei(row_bytes * rows), data);
  } else {
    const GpuGlTransfer t = gpu_gl_transfer(format_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(x), GLint(y), GLsizei(w), GLsizei(h), t.format, t.type, data);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace pelmo
