/*
 * Gives the storage size of each pixel format, per 4x4 block or per pixel. No format has a
 * non-zero size in both functions, so replace_region can use the block size to choose its row
 * arithmetic.
 */
#include "platform/gpu/gpu_types.h"

namespace pelmo {

uint32_t gpu_pixel_format_block_bytes(GpuPixelFormat format) {
  switch (format) {
    case GpuPixelFormat::BC1:
    case GpuPixelFormat::BC4:
      return 8;
    case GpuPixelFormat::BC3:
    case GpuPixelFormat::BC7:
      return 16;
    default:
      return 0;
  }
}

uint32_t gpu_pixel_format_pixel_bytes(GpuPixelFormat format) {
  switch (format) {
    case GpuPixelFormat::RGBA8:
      return 4;
    case GpuPixelFormat::RGBA16:
      return 8;
    case GpuPixelFormat::RGBA32F:
      return 16;
    case GpuPixelFormat::R8:
      return 1;
    case GpuPixelFormat::R16:
      return 2;
    default:
      return 0;
  }
}

}  // namespace pelmo
