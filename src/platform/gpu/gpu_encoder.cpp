/*
 * Turns pass commands directly into OpenGL calls while remembering the pipeline, vertex buffer and
 * vertex array that later calls depend on. A pass runs from begin_pass through pipeline, buffer,
 * textures and constants to draw and end_pass. Calls made without the state they need mostly
 * return silently, so a wrong order shows up as missing output, not as an error.
 */
#include "platform/gpu/gpu_encoder.h"

#include <epoxy/gl.h>

#include <cstring>

namespace pelmo {

void GpuCommandEncoder::begin_pass(const GpuDrawable& drawable, const float clear[4]) {
  glBindFramebuffer(GL_FRAMEBUFFER, drawable.framebuffer);
  glViewport(0, 0, GLsizei(drawable.size.width), GLsizei(drawable.size.height));
  // Context state outlives a pass and other code may have changed it; a leftover scissor or colour
  // mask would also limit the clear below.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  glClear(GL_COLOR_BUFFER_BIT);
  release_vertex_array();
  glGenVertexArrays(1, &vertex_array_);
  // Nothing carries over from an earlier pass: pipeline and buffer must be set again before draw
  // does anything. The draw count is not reset and runs on across passes.
  pipeline_ = nullptr;
  buffer_ = nullptr;
  in_pass_ = true;
}

void GpuCommandEncoder::set_viewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  glViewport(GLint(x), GLint(y), GLsizei(width), GLsizei(height));
}

void GpuCommandEncoder::set_pipeline(const GpuPipeline& pipeline) {
  glUseProgram(pipeline.gl_program());
  switch (pipeline.blend()) {
    case GpuBlend::None:
      glDisable(GL_BLEND);
      break;
    case GpuBlend::Straight:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case GpuBlend::Premultiplied:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
  }
  // Only the address is kept, so the pipeline must stay alive until the pass ends or another
  // replaces it.
  pipeline_ = &pipeline;
}

void GpuCommandEncoder::disable_blending() { glDisable(GL_BLEND); }

void GpuCommandEncoder::set_vertex_buffer(const GpuBuffer& buffer) {
  // The vertex array exists only between begin_pass and end_pass, so a buffer set outside a pass
  // is ignored.
  if (!vertex_array_) return;
  glBindVertexArray(vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer.gl_buffer());
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kGpuVertexBytes, nullptr);
  glEnableVertexAttribArray(1);
  // The pointer argument is a byte offset into the bound buffer: u and v start at 8, after the two
  // 4-byte floats x and y.
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, kGpuVertexBytes, reinterpret_cast<void*>(8));
  // The vertex array has already recorded the buffer for each attribute, so unbinding it here does
  // not detach it.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  buffer_ = &buffer;
}

void GpuCommandEncoder::set_fragment_texture(uint32_t slot, const GpuTexture* texture) {
  if (slot >= kGpuFragmentTextureSlots) return;
  glActiveTexture(GL_TEXTURE0 + slot);
  glBindTexture(GL_TEXTURE_2D, texture ? texture->gl_name() : 0);
  glActiveTexture(GL_TEXTURE0);
}

void GpuCommandEncoder::set_fragment_bytes(uint32_t slot, const void* bytes, size_t size) {
  // glUniform4fv writes to the program in use, so set_pipeline has to come first; the value then
  // stays with that program.
  if (!pipeline_ || !bytes) return;
  const int32_t loc = pipeline_->bytes_location(slot);
  if (loc < 0) return;
  float v[4] = {0, 0, 0, 0};
  // Input beyond 16 bytes is cut off and missing components stay 0: 8 bytes holding 1 and 2 give
  // (1, 2, 0, 0).
  std::memcpy(v, bytes, size < sizeof v ? size : sizeof v);
  glUniform4fv(loc, 1, v);
}

void GpuCommandEncoder::draw(GpuPrimitive primitive, uint32_t vertex_start, uint32_t vertex_count) {
  if (!in_pass_ || !pipeline_ || !buffer_ || vertex_count == 0) return;
  // Subtracting the start avoids the wrap-around that start + count could have. With 4 vertices in
  // the buffer, start 2 and count 3 is refused because 3 > 4 - 2.
  if (vertex_start > buffer_->length() / kGpuVertexBytes ||
      vertex_count > buffer_->length() / kGpuVertexBytes - vertex_start)
    return;  // beyond the buffer
  glDrawArrays(primitive == GpuPrimitive::Triangles ? GL_TRIANGLES : GL_TRIANGLE_STRIP,
               GLint(vertex_start), GLsizei(vertex_count));
  ++draws_;
}

void GpuCommandEncoder::end_pass() {
  release_vertex_array();
  glUseProgram(0);
  glDisable(GL_BLEND);
  for (uint32_t i = 0; i < kGpuFragmentTextureSlots; ++i) set_fragment_texture(i, nullptr);
  pipeline_ = nullptr;
  buffer_ = nullptr;
  in_pass_ = false;
}

void GpuCommandEncoder::release_vertex_array() {
  if (!vertex_array_) return;
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vertex_array_);
  vertex_array_ = 0;
}

// Covers a pass that was never ended; the context that made the vertex array must be current then.
GpuCommandEncoder::~GpuCommandEncoder() { release_vertex_array(); }

void GpuCommandEncoder::present(GpuSurface& surface, const GpuDrawable& drawable) {
  surface.present(drawable);
}

}  // namespace pelmo
