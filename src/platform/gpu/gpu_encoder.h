// Records the commands of one render pass into a drawable. OpenGL executes them as they
// come; the encoder keeps the bound state the later calls rely on. The vertex layout lives
// in a vertex array object of the pass's own: such objects belong to one context and are
// not shared, while buffers, textures and programs are, so the objects a renderer made
// before its view had a context of its own draw in that view's context too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gpu/gpu_buffer.h"
#include "platform/gpu/gpu_pipeline.h"
#include "platform/gpu/gpu_surface.h"
#include "platform/gpu/gpu_texture.h"

namespace pelmo {

class GpuCommandEncoder {
 public:
  // Binds the drawable, sets the viewport to the whole drawable and clears it to `clear`
  // (red, green, blue, alpha).
  void begin_pass(const GpuDrawable& drawable, const float clear[4]);
  void set_viewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
  void set_pipeline(const GpuPipeline& pipeline);
  // The pipeline's blending off until the next pipeline: for a draw whose every pixel covers
  // what is below it, where blending would only read the target back.
  void disable_blending();
  void set_vertex_buffer(const GpuBuffer& buffer);
  // Binds a texture at a fragment slot (null unbinds).
  void set_fragment_texture(uint32_t slot, const GpuTexture* texture);
  // Sets up to 16 bytes of floats as frag_bytes_<slot> of the current pipeline.
  void set_fragment_bytes(uint32_t slot, const void* bytes, size_t size);
  void draw(GpuPrimitive primitive, uint32_t vertex_start, uint32_t vertex_count);
  void end_pass();
  // Presents the drawable on its surface and submits the work.
  void present(GpuSurface& surface, const GpuDrawable& drawable);

  uint32_t draw_count() const { return draws_; }

  GpuCommandEncoder() = default;
  ~GpuCommandEncoder();
  GpuCommandEncoder(const GpuCommandEncoder&) = delete;
  GpuCommandEncoder& operator=(const GpuCommandEncoder&) = delete;

 private:
  void release_vertex_array();

  uint32_t vertex_array_ = 0;  // made by begin_pass in the current context
  const GpuPipeline* pipeline_ = nullptr;
  const GpuBuffer* buffer_ = nullptr;
  bool in_pass_ = false;
  uint32_t draws_ = 0;
};

}  // namespace pelmo
