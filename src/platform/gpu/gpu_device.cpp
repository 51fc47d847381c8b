/*
 * Checks that the current OpenGL context offers what the device needs, then creates textures,
 * vertex buffers and shader programs in it. Creation, writing and destruction all issue GL calls,
 * so the device's context, or one sharing objects with it, must be current on the calling thread
 * each time. Failed creation deletes the GL objects made so far and returns null; success hands
 * them to a shared_ptr. The methods leave the binding points they used at 0 and do not restore
 * what was bound before.
 */
#include "platform/gpu/gpu_device.h"

#include <epoxy/gl.h>

#include <vector>

namespace pelmo {

namespace {

// Drains the error queue; true when it held an error.
bool gl_had_error() {
  bool had = false;
  // The bound ends the loop even if glGetError never comes back with GL_NO_ERROR.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) had = true;
  return had;
}

// Returns a shader the caller must delete, or 0 after putting the function's name and the
// compiler's log in `error`, which may be null.
GLuint compile(const GpuFunction& fn, std::string* error) {
  const GLuint shader =
      glCreateShader(fn.stage == GpuShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  const char* text = fn.source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
    if (error) *error = fn.name + ": " + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

std::shared_ptr<GpuDevice> GpuDevice::create_from_current_context(std::string* error) {
  auto fail = [&](const char* text) {
    if (error) *error = text;
    return std::shared_ptr<GpuDevice>();
  };
  // epoxy answers 0 when no context is current.
  if (epoxy_gl_version() < 41 || epoxy_is_desktop_gl() == 0)
    return fail("OpenGL 4.1 is not available");
  GLint profile = 0;
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
  if (!(profile & GL_CONTEXT_CORE_PROFILE_BIT)) return fail("OpenGL context is not a core profile");
  if (!epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc"))
    return fail("S3TC texture compression is not available");
  if (!epoxy_has_gl_extension("GL_ARB_texture_compression_rgtc") && epoxy_gl_version() < 30)
    return fail("RGTC texture compression is not available");
  // BPTC became core in OpenGL 4.2, so a 4.1 context must list the extension.
  if (!epoxy_has_gl_extension("GL_ARB_texture_compression_bptc") && epoxy_gl_version() < 42)
    return fail("BPTC texture compression is not available");
  GLint max_size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  if (max_size <= 0) return fail("OpenGL reports no texture size");

  std::shared_ptr<GpuDevice> device(new GpuDevice);
  device->max_texture_size_ = uint32_t(max_size);
  const GLubyte* renderer = glGetString(GL_RENDERER);
  // glGetString may return null, from which a std::string cannot be assigned.
  device->name_ = renderer ? reinterpret_cast<const char*>(renderer) : "";
  const GLubyte* vendor = glGetString(GL_VENDOR);
  device->vendor_ = vendor ? reinterpret_cast<const char*>(vendor) : "";
  const GLubyte* version = glGetString(GL_VERSION);
  device->version_ = version ? reinterpret_cast<const char*>(version) : "";
  gl_had_error();
  return device;
}

std::shared_ptr<GpuTexture> GpuDevice::create_texture(GpuPixelFormat format, uint32_t width,
                                                      uint32_t height) {
  const uint32_t internal = gpu_gl_internal_format(format);
  if (internal == 0 || width == 0 || height == 0 || width > max_texture_size_ ||
      height > max_texture_size_)
    return nullptr;
  // Clears older errors, so that the check after the upload judges this texture's calls alone.
  gl_had_error();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Level 0 is the only one given an image, so the level range ends there. GL_LINEAR replaces the
  // default minifying filter, which would need mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Zero contents, so a tile never uploaded draws as transparent black, not as garbage.
  const uint32_t block = gpu_pixel_format_block_bytes(format);
  // Compressed formats store whole 4x4 blocks, so both sides round up: 10x6 pixels at 8 bytes a
  // block take 3 * 2 * 8 = 48 bytes.
  const size_t size = block ? size_t((width + 3) / 4) * ((height + 3) / 4) * block
                            : size_t(width) * height * gpu_pixel_format_pixel_bytes(format);
  const std::vector<uint8_t> zero(size);
  if (block) {
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, internal, GLsizei(width), GLsizei(height), 0,
                           GLsizei(size), zero.data());
  } else {
    const GpuGlTransfer t = gpu_gl_transfer(format);
    // The rows in `zero` are packed without padding. Under the default alignment of 4, a 3-byte
    // row would be read as 4 bytes and the upload could run past the vector.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), GLsizei(width), GLsizei(height), 0, t.format, t.type,
                 zero.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  if (gl_had_error()) {
    glDeleteTextures(1, &name);
    return nullptr;
  }
  return std::shared_ptr<GpuTexture>(new GpuTexture(format, width, height, name, held_bytes_, size));
}

std::shared_ptr<GpuBuffer> GpuDevice::create_vertex_buffer(size_t length) {
  if (length == 0) return nullptr;
  gl_had_error();
  GLuint vbo = 0;
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // A null pointer reserves the storage but leaves its contents undefined until write() fills
  // them.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), nullptr, GL_DYNAMIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  if (gl_had_error()) {
    glDeleteBuffers(1, &vbo);
    return nullptr;
  }
  return std::shared_ptr<GpuBuffer>(new GpuBuffer(length, vbo, held_bytes_));
}

std::shared_ptr<GpuPipeline> GpuDevice::create_pipeline(const GpuPipelineDesc& desc,
                                                        std::string* error) {
  if (!desc.vertex || !desc.fragment || desc.vertex->stage != GpuShaderStage::Vertex ||
      desc.fragment->stage != GpuShaderStage::Fragment) {
    if (error) *error = "missing vertex or fragment function";
    return nullptr;
  }
  const GLuint vs = compile(*desc.vertex, error);
  if (!vs) return nullptr;
  const GLuint fs = compile(*desc.fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return nullptr;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  // Locations bound here take effect only at the next link, so this must come before
  // glLinkProgram.
  glBindAttribLocation(program, 0, "in_position");
  glBindAttribLocation(program, 1, "in_texcoord");
  glLinkProgram(program);
  // The shaders are still attached, so GL only marks them for deletion and frees them along with
  // the program. This holds whether or not the link succeeded.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log - 1, nullptr, log);
    if (error) *error = desc.label + ": " + log;
    glDeleteProgram(program);
    return nullptr;
  }
  std::shared_ptr<GpuPipeline> pipeline(new GpuPipeline);
  pipeline->label_ = desc.label;
  pipeline->blend_ = desc.blend;
  pipeline->program_ = program;
  // glUniform1i acts on the program in use, so the program must be active for the sampler loop
  // below.
  glUseProgram(program);
  // A slot the shaders do not use gets location -1.
  for (uint32_t i = 0; i < kGpuFragmentBytesSlots; ++i)
    pipeline->bytes_loc_[i] =
        glGetUniformLocation(program, ("frag_bytes_" + std::to_string(i)).c_str());
  // Sampler "tex<i>" reads texture unit i. The value stays with the program, so setting it once is
  // enough.
  for (uint32_t i = 0; i < kGpuFragmentTextureSlots; ++i) {
    const GLint loc = glGetUniformLocation(program, ("tex" + std::to_string(i)).c_str());
    if (loc >= 0) glUniform1i(loc, GLint(i));
  }
  glUseProgram(0);
  gl_had_error();
  return pipeline;
}

GpuPipeline::~GpuPipeline() {
  if (program_) glDeleteProgram(program_);
}

// Takes back the length the constructor added to the shared count. Holding that count by
// shared_ptr lets a buffer outlive its device.
GpuBuffer::~GpuBuffer() {
  glDeleteBuffers(1, &buffer_);
  *held_bytes_ -= length_;
}

bool GpuBuffer::write(size_t offset, const void* data, size_t size) {
  // Subtracting avoids the overflow that offset + size could have. With length 64 and offset 48,
  // 16 bytes remain, so a size of 32 is refused.
  if (offset > length_ || size > length_ - offset) return false;
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(size), data);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return !gl_had_error();
}

}  // namespace pelmo
