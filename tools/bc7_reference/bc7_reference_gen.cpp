// Makes the BC7 reference table of the block decoder tests from Mesa's BPTC decompression:
// the blocks are uploaded as a GL_COMPRESSED_RGBA_BPTC_UNORM texture through an EGL
// surfaceless context (llvmpipe) and read back as RGBA8 with glGetTexImage.
//
// Not part of the build. To regenerate the table:
//   g++ -O2 -o /tmp/bc7_reference_gen tools/bc7_reference/bc7_reference_gen.cpp -lEGL -lOpenGL
//   /tmp/bc7_reference_gen > tests/media/dxt/bc7_reference.txt
// With --all it prints every block of the digest sets as a vector line too (for debugging).
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The same generator as the test's: the digest sets are rebuilt there from the seed.
uint64_t splitmix64(uint64_t& s) {
  uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void random_block(uint64_t& s, int mode, uint8_t b[16]) {
  const uint64_t lo = splitmix64(s), hi = splitmix64(s);
  for (int i = 0; i < 8; ++i) {
    b[i] = uint8_t(lo >> (8 * i));
    b[8 + i] = uint8_t(hi >> (8 * i));
  }
  if (mode >= 0) b[0] = uint8_t((b[0] & ~((2u << mode) - 1)) | (1u << mode));
}

// Decodes `blocks` (16 bytes each) with the GL driver; 64 output bytes per block.
std::vector<uint8_t> gl_decode(const std::vector<uint8_t>& blocks) {
  const int n = int(blocks.size() / 16);
  std::vector<uint8_t> out(size_t(n) * 64);
  GLuint tex;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // One row of blocks per texture: a 4n x 4 picture.
  glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_BPTC_UNORM, 4 * n, 4, 0,
                         GLsizei(blocks.size()), blocks.data());
  std::vector<uint8_t> pic(size_t(n) * 64);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pic.data());
  if (glGetError() != GL_NO_ERROR) {
    std::fprintf(stderr, "GL error\n");
    std::exit(1);
  }
  glDeleteTextures(1, &tex);
  for (int b = 0; b < n; ++b)
    for (int y = 0; y < 4; ++y)
      std::memcpy(&out[size_t(b) * 64 + y * 16], &pic[(size_t(y) * 4 * n + 4 * b) * 4], 16);
  return out;
}

void print_vector(const uint8_t* block, const uint8_t* px) {
  std::printf("v ");
  for (int i = 0; i < 16; ++i) std::printf("%02x", block[i]);
  std::printf(" ");
  for (int i = 0; i < 64; ++i) std::printf("%02x", px[i]);
  std::printf("\n");
}

void init_gl() {
  EGLDisplay dpy =
      eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, nullptr, nullptr)) {
    std::fprintf(stderr, "no EGL display\n");
    std::exit(1);
  }
  eglBindAPI(EGL_OPENGL_API);
  const EGLint cfg_attr[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_NONE};
  EGLConfig cfg;
  EGLint ncfg = 0;
  eglChooseConfig(dpy, cfg_attr, &cfg, 1, &ncfg);
  EGLContext ctx = eglCreateContext(dpy, ncfg ? cfg : nullptr, EGL_NO_CONTEXT, nullptr);
  if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    std::fprintf(stderr, "no GL context\n");
    std::exit(1);
  }
  std::fprintf(stderr, "GL_RENDERER %s, GL_VERSION %s\n", glGetString(GL_RENDERER),
               glGetString(GL_VERSION));
}

}  // namespace

int main(int argc, char** argv) {
  const bool all = argc > 1 && std::strcmp(argv[1], "--all") == 0;
  init_gl();
  std::printf("# BC7 reference decodes, made by tools/bc7_reference/bc7_reference_gen.cpp with\n");
  std::printf("# Mesa's BPTC decompression (%s).\n", glGetString(GL_RENDERER));
  std::printf("# v BLOCK PIXELS: 16 block bytes, then 16 RGBA pixels in row-major order (hex).\n");
  std::printf("# d MODE COUNT SEED DIGEST: COUNT blocks drawn with splitmix64 from SEED, mode\n");
  std::printf("#   forced, decoded; DIGEST is FNV-1a 64 over all their RGBA bytes in order.\n");

  // Edge patterns and a few random blocks of each mode, as full vectors.
  std::vector<uint8_t> blocks;
  auto add = [&](const uint8_t* b) { blocks.insert(blocks.end(), b, b + 16); };
  uint8_t b[16];
  std::memset(b, 0, 16);
  add(b);  // reserved mode: transparent black
  uint64_t seed = 0x5EED0001;
  for (int i = 0; i < 3; ++i) {
    random_block(seed, -1, b);
    b[0] = 0;
    add(b);  // reserved mode with other bits set
  }
  for (int mode = 0; mode < 8; ++mode) {
    std::memset(b, 0, 16);
    b[0] = uint8_t(1u << mode);
    add(b);
    std::memset(b, 0xFF, 16);
    b[0] = uint8_t((0xFFu << (mode + 1)) | (1u << mode));
    add(b);
    for (int i = 0; i < 30; ++i) {
      random_block(seed, mode, b);
      add(b);
    }
  }
  std::vector<uint8_t> px = gl_decode(blocks);
  for (size_t i = 0; i < blocks.size() / 16; ++i) print_vector(&blocks[16 * i], &px[64 * i]);

  // Digest sets: thousands of random blocks per mode.
  const int count = 4096;
  for (int mode = 0; mode < 8; ++mode) {
    const uint64_t set_seed = 0xB7C0DE00u + uint64_t(mode);
    uint64_t s = set_seed;
    std::vector<uint8_t> set;
    for (int i = 0; i < count; ++i) {
      random_block(s, mode, b);
      set.insert(set.end(), b, b + 16);
    }
    std::vector<uint8_t> out = gl_decode(set);
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint8_t v : out) h = (h ^ v) * 0x100000001B3ull;
    std::printf("d %d %d %llx %016llx\n", mode, count, (unsigned long long)set_seed,
                (unsigned long long)h);
    if (all)
      for (int i = 0; i < count; ++i) print_vector(&set[16 * size_t(i)], &out[64 * size_t(i)]);
  }
  return 0;
}
