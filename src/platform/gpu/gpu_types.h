// Small value types shared by the GPU layer and its users.
#pragma once

#include <cstdint>

namespace pelmo {

// Pixel formats of 2D textures.
enum class GpuPixelFormat : uint32_t {
  Invalid,
  RGBA8,    // 8-bit unsigned normalised RGBA
  RGBA16,   // 16-bit unsigned normalised RGBA
  RGBA32F,  // 32-bit float RGBA
  R8,
  R16,
  BC1,  // DXT1 colour blocks (8 bytes); the three-colour mode's fourth colour is opaque black
  BC3,  // DXT5 blocks (16 bytes)
  BC4,  // RGTC1 unsigned single channel (8 bytes)
  BC7,  // BPTC unsigned normalised RGBA (16 bytes)
};

// Bytes per 4x4 block of a block format, 0 for the others.
uint32_t gpu_pixel_format_block_bytes(GpuPixelFormat format);
// Bytes per pixel of an uncompressed format, 0 for block formats and Invalid.
uint32_t gpu_pixel_format_pixel_bytes(GpuPixelFormat format);

// Colour blending of a pipeline (source over destination).
enum class GpuBlend : uint32_t {
  None,
  Straight,       // rgb * a + dst * (1 - a)
  Premultiplied,  // rgb + dst * (1 - a)
};

enum class GpuPrimitive : uint32_t { Triangles, TriangleStrip };

enum class GpuShaderStage : uint32_t { Vertex, Fragment };

// Size in device pixels.
struct GpuPixelSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

}  // namespace pelmo
