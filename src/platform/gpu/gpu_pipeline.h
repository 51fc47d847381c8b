// A render pipeline: a linked vertex + fragment program and its blending.
#pragma once

#include <cstdint>
#include <string>

#include "platform/gpu/gpu_shader_library.h"
#include "platform/gpu/gpu_types.h"

namespace pelmo {

struct GpuPipelineDesc {
  std::string label;
  const GpuFunction* vertex = nullptr;
  const GpuFunction* fragment = nullptr;
  GpuBlend blend = GpuBlend::None;
};

// Fragment functions read their small constant blocks from `uniform vec4 frag_bytes_<i>`
// (i below kGpuFragmentBytesSlots) and their textures from `uniform sampler2D tex<i>`.
inline constexpr uint32_t kGpuFragmentBytesSlots = 4;
inline constexpr uint32_t kGpuFragmentTextureSlots = 2;

class GpuPipeline {
 public:
  ~GpuPipeline();
  GpuPipeline(const GpuPipeline&) = delete;
  GpuPipeline& operator=(const GpuPipeline&) = delete;

  const std::string& label() const { return label_; }
  GpuBlend blend() const { return blend_; }
  uint32_t gl_program() const { return program_; }
  // Location of frag_bytes_<slot>, -1 when the program does not use it.
  int32_t bytes_location(uint32_t slot) const {
    return slot < kGpuFragmentBytesSlots ? bytes_loc_[slot] : -1;
  }

 private:
  friend class GpuDevice;
  GpuPipeline() = default;

  std::string label_;
  GpuBlend blend_ = GpuBlend::None;
  uint32_t program_ = 0;
  int32_t bytes_loc_[kGpuFragmentBytesSlots] = {-1, -1, -1, -1};
};

}  // namespace pelmo
