// A library of GLSL shader functions looked up by name.
//
// Each function is one source file: "<name>.vert" for a vertex function, "<name>.frag" for a
// fragment function (GLSL 4.10 core, without its #version line). A line
// `#include "file.glsl"` is replaced by that file of the library. Function constants become
// `#define FC_<index> <value>` lines ahead of the body, so one source serves every
// specialisation.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace pelmo {

struct GpuShaderSource {
  const char* file_name;
  const char* text;
};

struct GpuFunctionConstant {
  uint32_t index;
  uint32_t value;
};

// A function ready to compile: its stage and full source text.
struct GpuFunction {
  std::string name;
  GpuShaderStage stage = GpuShaderStage::Vertex;
  std::string source;
};

class GpuShaderLibrary {
 public:
  explicit GpuShaderLibrary(std::span<const GpuShaderSource> sources);

  // The function of that name specialised with `constants`; nothing for an unknown name.
  std::optional<GpuFunction> function(const std::string& name,
                                      std::span<const GpuFunctionConstant> constants = {}) const;
  // The names of every function of the library.
  std::vector<std::string> function_names() const;

 private:
  const GpuShaderSource* find_file(const std::string& file_name) const;
  bool expand(const GpuShaderSource& file, std::string& out, int depth) const;

  std::vector<GpuShaderSource> sources_;
};

}  // namespace pelmo
