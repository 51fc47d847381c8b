// The GPU device: a handle on the current OpenGL 4.1 core context that creates textures,
// buffers and render pipelines. Every call needs that context current on the calling thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/gpu/gpu_buffer.h"
#include "platform/gpu/gpu_pipeline.h"
#include "platform/gpu/gpu_texture.h"

namespace pelmo {

class GpuDevice {
 public:
  // A device on the context current on this thread, or null with `error` set when there is
  // none or it lacks OpenGL 4.1 core, S3TC, RGTC or BPTC texture compression.
  static std::shared_ptr<GpuDevice> create_from_current_context(std::string* error);

  // Largest texture side the context accepts.
  uint32_t max_texture_size() const { return max_texture_size_; }
  const std::string& name() const { return name_; }  // the OpenGL renderer
  const std::string& vendor() const { return vendor_; }
  const std::string& version() const { return version_; }
  // Bytes of GPU memory the textures and vertex buffers made by this device hold now.
  uint64_t held_bytes() const { return held_bytes_->load(); }

  // A 2D texture of that format and size without mipmaps, contents zero; null when the
  // format is Invalid, a side is 0 or above the largest size, or OpenGL refuses it.
  std::shared_ptr<GpuTexture> create_texture(GpuPixelFormat format, uint32_t width,
                                             uint32_t height);
  // A vertex buffer of `length` bytes (16 bytes per vertex: x, y, u, v as floats).
  std::shared_ptr<GpuBuffer> create_vertex_buffer(size_t length);
  // A pipeline from a vertex and a fragment function; null with `error` set when a function
  // does not compile or the program does not link.
  std::shared_ptr<GpuPipeline> create_pipeline(const GpuPipelineDesc& desc, std::string* error);

 private:
  GpuDevice() = default;
  uint32_t max_texture_size_ = 0;
  std::string name_, vendor_, version_;
  // Shared with the textures and buffers, which may outlive the device.
  std::shared_ptr<std::atomic<uint64_t>> held_bytes_ = std::make_shared<std::atomic<uint64_t>>(0);
};

}  // namespace pelmo
