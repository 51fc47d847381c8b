/*
 * Checks the path from shader text to pixels: the library assembles sources, the device makes
 * pipelines, textures and buffers from them or refuses, and the encoder draws into an offscreen
 * target that is read back. The tests that touch OpenGL first require the shared context, because
 * device() wraps whichever context is current. Only the shader library test works on text alone
 * and needs no context. Expected sizes are worked out by hand from blocks of 4 x 4 pixels.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gpu/gpu_device.h"
#include "platform/gpu/gpu_encoder.h"
#include "platform/gpu/gpu_offscreen_target.h"
#include "platform/gpu/gpu_shader_library.h"
#include "platform/gpu/gpu_test_context.h"

using namespace pelmo;

namespace {

// Needs a current context. It uses EXPECT because ASSERT can only return from a void function, so
// a failure is recorded and the caller still gets the null pointer.
std::shared_ptr<GpuDevice> device() {
  std::string error;
  auto d = GpuDevice::create_from_current_context(&error);
  EXPECT_NE(d, nullptr) << error;
  return d;
}

// The extension decides the stage of a function. colour.glsl gives FC_0 the value 1 only when
// nothing defined it earlier, so a constant passed to the lookup overrides it.
const GpuShaderSource kSources[] = {
    {"copy.vert",
     "layout(location = 0) in vec2 in_position;\nlayout(location = 1) in vec2 in_texcoord;\n"
     "out vec2 v_texcoord;\nvoid main() { v_texcoord = in_texcoord; gl_Position = "
     "vec4(in_position, 0.0, 1.0); }\n"},
    {"fill.frag",
     "#include \"colour.glsl\"\nout vec4 frag_color;\nuniform vec4 frag_bytes_1;\n"
     "void main() { frag_color = frag_bytes_1 * SCALE; }\n"},
    {"colour.glsl", "#ifndef FC_0\n#define FC_0 1\n#endif\nconst float SCALE = float(FC_0);\n"},
    {"broken.frag", "#include \"missing.glsl\"\nvoid main() {}\n"},
    {"bad_syntax.frag", "void main() { this is not glsl }\n"},
};

TEST(GpuShaderLibrary, LooksUpFunctionsByName) {
  GpuShaderLibrary lib(kSources);
  auto v = lib.function("copy");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->stage, GpuShaderStage::Vertex);
  // rfind with position 0 can only match at the start, so this asks whether the source begins with
  // the version line, which GLSL wants ahead of other code.
  EXPECT_EQ(v->source.rfind("#version 410 core\n", 0), 0u);
  // Pairs of index and value: {0, 3} becomes "#define FC_0 3". Index 4 is defined too, though no
  // shader here uses it.
  const GpuFunctionConstant constants[] = {{0, 3}, {4, 2}};
  auto f = lib.function("fill", constants);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->stage, GpuShaderStage::Fragment);
  EXPECT_NE(f->source.find("#define FC_0 3\n"), std::string::npos);
  EXPECT_NE(f->source.find("#define FC_4 2\n"), std::string::npos);
  EXPECT_NE(f->source.find("const float SCALE"), std::string::npos);  // include expanded
  EXPECT_FALSE(lib.function("nothing").has_value());
  EXPECT_FALSE(lib.function("colour").has_value());  // an include is no function
  EXPECT_FALSE(lib.function("broken").has_value());  // its include is missing
}

TEST(GpuDevice, CapabilitiesOfTheContext) {
  REQUIRE_GPU_CONTEXT();
  auto d = device();
  ASSERT_NE(d, nullptr);
  EXPECT_GE(d->max_texture_size(), 4096u);
  EXPECT_FALSE(d->name().empty());
  EXPECT_FALSE(d->vendor().empty());
  EXPECT_NE(d->version().find("4."), std::string::npos) << d->version();
  EXPECT_EQ(d->create_texture(GpuPixelFormat::Invalid, 4, 4), nullptr);
  EXPECT_EQ(d->create_texture(GpuPixelFormat::BC1, 0, 4), nullptr);
  EXPECT_EQ(d->create_texture(GpuPixelFormat::BC1, d->max_texture_size() + 1, 4), nullptr);
  // 30 is no multiple of 4, so the block formats must accept a size whose last blocks are partly
  // outside the picture.
  for (GpuPixelFormat f : {GpuPixelFormat::RGBA8, GpuPixelFormat::RGBA16, GpuPixelFormat::RGBA32F,
                           GpuPixelFormat::R8, GpuPixelFormat::R16, GpuPixelFormat::BC1,
                           GpuPixelFormat::BC3, GpuPixelFormat::BC4, GpuPixelFormat::BC7})
    EXPECT_NE(d->create_texture(f, 30, 30), nullptr) << int(f);
}

TEST(GpuDevice, CountsTheMemoryItsTexturesAndBuffersHold) {
  REQUIRE_GPU_CONTEXT();
  auto d = device();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->held_bytes(), 0u);
  auto bc1 = d->create_texture(GpuPixelFormat::BC1, 30, 30);      // 8 x 8 blocks of 8 bytes
  auto rgba = d->create_texture(GpuPixelFormat::RGBA16, 10, 3);   // 8 bytes a pixel
  auto vertices = d->create_vertex_buffer(4 * kGpuVertexBytes);
  ASSERT_TRUE(bc1 && rgba && vertices);
  // 8 * 8 * 8 = 512 for the blocks, 10 * 3 * 8 = 240 for the pixels and 4 vertices of 16 bytes =
  // 64.
  EXPECT_EQ(d->held_bytes(), 512u + 240u + 64u);
  EXPECT_EQ(d->create_texture(GpuPixelFormat::BC1, 0, 4), nullptr);  // refused: nothing held
  EXPECT_EQ(d->held_bytes(), 512u + 240u + 64u);
  bc1.reset();
  vertices.reset();
  EXPECT_EQ(d->held_bytes(), 240u);
  // A texture that outlives its device still gives its memory back.
  d.reset();
  rgba.reset();
}

TEST(GpuDevice, PipelineErrorsNameTheFunction) {
  REQUIRE_GPU_CONTEXT();
  auto d = device();
  GpuShaderLibrary lib(kSources);
  auto v = lib.function("copy");
  auto bad = lib.function("bad_syntax");
  // The description holds pointers into v and bad, so both must outlive its use.
  GpuPipelineDesc desc{"bad", &*v, &*bad, GpuBlend::None};
  std::string error;
  EXPECT_EQ(d->create_pipeline(desc, &error), nullptr);
  EXPECT_NE(error.find("bad_syntax"), std::string::npos) << error;
  desc.fragment = nullptr;
  EXPECT_EQ(d->create_pipeline(desc, &error), nullptr);
}

// Reads level 0 back as stored blocks. OpenGL is not told the size of the vector, so size must
// cover the whole level: blocks across * blocks down * bytes per block.
std::vector<uint8_t> compressed_contents(const GpuTexture& t, size_t size) {
  std::vector<uint8_t> out(size);
  glBindTexture(GL_TEXTURE_2D, t.gl_name());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetCompressedTexImage(GL_TEXTURE_2D, 0, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

// A tile not at x = 0: its rows are part of wider rows, copied through the staging buffer.
TEST(GpuTexture, CompressedUploadFromWiderRows) {
  REQUIRE_GPU_CONTEXT();
  auto d = device();
  auto tex = d->create_texture(GpuPixelFormat::BC3, 8, 6);  // 2 x 2 blocks
  ASSERT_NE(tex, nullptr);
  std::vector<uint8_t> plane(4 * 16 * 2);  // a picture 4 blocks wide, 2 rows of blocks
  // 7 is odd, so the 128 values all differ modulo 256 and a block copied from the wrong place
  // shows.
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t(i * 7 + 3);
  const size_t pitch = 4 * 16, offset = 2 * 16;  // the tile starts at x = 8
  // The last row needs only its own 32 bytes, not a full pitch: 64 + 32 = 96, exactly what is left
  // after the offset. The height of 6 ends inside a block, which is allowed at the texture's edge.
  ASSERT_TRUE(tex->replace_region(0, 0, 8, 6, plane.data() + offset, pitch, plane.size() - offset));
  const std::vector<uint8_t> got = compressed_contents(*tex, 4 * 16);
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(std::memcmp(got.data() + row * 32, plane.data() + offset + row * pitch, 32), 0)
        << row;
}

TEST(GpuTexture, RefusesRegionsItCannotUploadSafely) {
  REQUIRE_GPU_CONTEXT();
  auto d = device();
  auto tex = d->create_texture(GpuPixelFormat::BC1, 8, 8);
  std::vector<uint8_t> src(32, 0xAB);  // exactly 2 x 2 blocks of 8 bytes
  EXPECT_FALSE(tex->replace_region(0, 0, 8, 8, src.data(), 16, src.size() - 1));  // one byte short
  EXPECT_FALSE(tex->replace_region(0, 0, 8, 8, src.data(), 8, src.size()));   // pitch below a row
  EXPECT_FALSE(tex->replace_region(2, 0, 4, 4, src.data(), 16, src.size()));  // not on a block
  EXPECT_FALSE(tex->replace_region(4, 4, 8, 8, src.data(), 16, src.size()));  // outside
  // A width of 2 stops inside a block without reaching the texture's edge at 8, unlike the height
  // of 6 in the test above.
  EXPECT_FALSE(
      tex->replace_region(0, 0, 2, 4, src.data(), 16, src.size()));  // partial block inside
  EXPECT_FALSE(tex->replace_region(0, 0, 8, 8, nullptr, 16, src.size()));
  // Compares with zeros, so it relies on a new texture reading as zeros as well as on the refusals
  // writing nothing.
  EXPECT_EQ(compressed_contents(*tex, 32), std::vector<uint8_t>(32, 0));  // untouched
  EXPECT_TRUE(tex->replace_region(0, 0, 8, 8, src.data(), 16, src.size()));
  EXPECT_EQ(compressed_contents(*tex, 32), src);
}

// A pass: clear, then a strip filling the top half through a pipeline; the pixels come back
// with the top row first.
TEST(GpuEncoder, DrawsIntoAnOffscreenTarget) {
  REQUIRE_GPU_CONTEXT();
  auto d = device();
  auto target = GpuOffscreenTarget::create(8, 8);
  ASSERT_NE(target, nullptr);
  GpuShaderLibrary lib(kSources);
  auto v = lib.function("copy");
  auto f = lib.function("fill");
  std::string error;
  auto pipeline = d->create_pipeline({"fill", &*v, &*f, GpuBlend::None}, &error);
  ASSERT_NE(pipeline, nullptr) << error;
  auto buf = d->create_vertex_buffer(4 * kGpuVertexBytes);
  // Each vertex is x, y and two texture coordinates, left at zero because the fill shader does not
  // read them. y runs from 0 to 1, the upper half of clip space, and the order left-bottom,
  // left-top, right-bottom, right-top makes a strip of two triangles.
  const float verts[16] = {-1, 0, 0, 0, -1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
  ASSERT_TRUE(buf->write(0, verts, sizeof verts));
  // 64 bytes starting at byte 8 would end at 72, past the 64 the buffer holds.
  EXPECT_FALSE(buf->write(8, verts, sizeof verts));

  GpuCommandEncoder enc;
  auto drawable = target->next_drawable();
  const float clear[4] = {0, 0, 1, 1};
  enc.begin_pass(*drawable, clear);
  enc.set_pipeline(*pipeline);
  enc.set_vertex_buffer(*buf);
  const float colour[4] = {1, 0, 0, 1};
  // Index 1 feeds the uniform frag_bytes_1. The shader was looked up without constants, so SCALE
  // is 1 and the red arrives unchanged.
  enc.set_fragment_bytes(1, colour, sizeof colour);
  enc.draw(GpuPrimitive::TriangleStrip, 0, 4);
  // Would read vertices 2 to 5 of a buffer that has 0 to 3; the draw count below stays at 1.
  enc.draw(GpuPrimitive::TriangleStrip, 2, 4);  // beyond the buffer: not drawn
  enc.end_pass();
  enc.present(*target, *drawable);
  EXPECT_EQ(enc.draw_count(), 1u);
  EXPECT_EQ(target->present_count(), 1u);
  const std::vector<uint8_t> px = target->read_pixels();
  EXPECT_EQ(px[0], 255);  // top-left: red
  EXPECT_EQ(px[2], 0);
  // The last pixel of row 7, column 7, at 4 bytes a pixel: byte 252.
  const size_t bottom = (7 * 8 + 7) * 4;
  EXPECT_EQ(px[bottom], 0);  // bottom-right: cleared blue
  EXPECT_EQ(px[bottom + 2], 255);
}

}  // namespace
