// A vertex buffer: x, y, u, v floats per vertex (16 bytes), read by attribute 0 (position)
// and attribute 1 (texture coordinate) of the vertex functions. Shared by every context of
// the device's share group.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pelmo {

inline constexpr size_t kGpuVertexBytes = 16;

class GpuBuffer {
 public:
  ~GpuBuffer();
  GpuBuffer(const GpuBuffer&) = delete;
  GpuBuffer& operator=(const GpuBuffer&) = delete;

  size_t length() const { return length_; }
  // Copies `size` bytes at byte `offset`; false when they do not fit.
  bool write(size_t offset, const void* data, size_t size);

  uint32_t gl_buffer() const { return buffer_; }

 private:
  friend class GpuDevice;
  GpuBuffer(size_t length, uint32_t buffer, std::shared_ptr<std::atomic<uint64_t>> held_bytes)
      : length_(length), buffer_(buffer),
        held_bytes_(std::move(held_bytes)) {
    *held_bytes_ += length_;
  }

  size_t length_;
  uint32_t buffer_;
  std::shared_ptr<std::atomic<uint64_t>> held_bytes_;  // the device's count of GPU memory
};

}  // namespace pelmo
