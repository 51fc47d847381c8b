// A 2D texture filled by region replacement.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace pelmo {

class GpuTexture {
 public:
  ~GpuTexture();
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;

  GpuPixelFormat format() const { return format_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t gl_name() const { return name_; }

  // Replaces the region (x, y, w, h) of mipmap level 0 with `src`, whose rows are
  // `bytes_per_row` apart and of which `src_size` bytes may be read. Block formats take rows
  // of 4x4 blocks, x and y multiples of 4, and w and h multiples of 4 unless the region
  // reaches the texture's edge. Rows of another pitch than the region's go through a staging
  // copy, since a compressed upload reads exactly the region's bytes. Answers false, changing
  // nothing, for a region outside the texture, a source too small for it, or an OpenGL error.
  bool replace_region(uint32_t x, uint32_t y, uint32_t w, uint32_t h, const uint8_t* src,
                      size_t bytes_per_row, size_t src_size);

 private:
  friend class GpuDevice;
  GpuTexture(GpuPixelFormat format, uint32_t width, uint32_t height, uint32_t name,
             std::shared_ptr<std::atomic<uint64_t>> held_bytes, uint64_t bytes)
      : format_(format), width_(width), height_(height), name_(name),
        held_bytes_(std::move(held_bytes)), bytes_(bytes) {
    *held_bytes_ += bytes_;
  }

  GpuPixelFormat format_;
  uint32_t width_, height_;
  uint32_t name_;
  std::shared_ptr<std::atomic<uint64_t>> held_bytes_;  // the device's count of GPU memory
  uint64_t bytes_;
  std::vector<uint8_t> staging_;
};

// The OpenGL internal format of a texture format (0 for Invalid).
uint32_t gpu_gl_internal_format(GpuPixelFormat format);

// Client-side format and type of pixel uploads to an uncompressed texture format.
struct GpuGlTransfer {
  uint32_t format;
  uint32_t type;
};
GpuGlTransfer gpu_gl_transfer(GpuPixelFormat format);

}  // namespace pelmo
