/*
 * Backs a surface with one texture attached to one framebuffer, both made in create and deleted
 * with the object. Each next_drawable hands out that same framebuffer, so a pass draws over what
 * the last one left unless it clears, and read_pixels returns whatever is there at the time. The
 * context must be current for creation, drawing, reading and destruction.
 */
#include "platform/gpu/gpu_offscreen_target.h"

#include <epoxy/gl.h>

#include <cstring>

namespace pelmo {

std::unique_ptr<GpuOffscreenTarget> GpuOffscreenTarget::create(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) return nullptr;
  std::unique_ptr<GpuOffscreenTarget> t(new GpuOffscreenTarget);
  t->size_ = {width, height};
  t->logical_w_ = width;
  t->logical_h_ = height;
  glGenTextures(1, &t->texture_);
  glBindTexture(GL_TEXTURE_2D, t->texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
  // incomplete for sampling.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &t->framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, t->framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture_, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Returning here destroys t, which deletes the texture and framebuffer made above.
  if (!complete) return nullptr;
  return t;
}

GpuOffscreenTarget::~GpuOffscreenTarget() {
  glDeleteFramebuffers(1, &framebuffer_);
  glDeleteTextures(1, &texture_);
}

std::optional<GpuDrawable> GpuOffscreenTarget::next_drawable() {
  return GpuDrawable{framebuffer_, size_};
}

void GpuOffscreenTarget::present(const GpuDrawable&) {
  // Flushing submits the queued commands without waiting for them to finish; glReadPixels in
  // read_pixels does the waiting.
  glFlush();
  ++presents_;
}

std::vector<uint8_t> GpuOffscreenTarget::read_pixels() const {
  const size_t row = size_t(size_.width) * 4;
  std::vector<uint8_t> bottom_up(row * size_.height), out(row * size_.height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // Rows are written without padding, so they lie exactly `row` bytes apart as the flip below
  // assumes. For height 4, output row 0 is copied from row 3 and output row 3 from row 0.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, GLsizei(size_.width), GLsizei(size_.height), GL_RGBA, GL_UNSIGNED_BYTE,
               bottom_up.data());
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // OpenGL's first row is the bottom one.
  for (uint32_t y = 0; y < size_.height; ++y)
    std::memcpy(out.data() + y * row, bottom_up.data() + (size_.height - 1 - y) * row, row);
  return out;
}

}  // namespace pelmo
