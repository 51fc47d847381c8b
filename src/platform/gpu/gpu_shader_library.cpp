/*
 * Assembles a shader's full source from in-memory files: function picks the file by name and
 * suffix, writes the version line and constant defines, then expand appends the body with its
 * includes pasted in. Nothing is compiled here, so GLSL errors only appear when a pipeline is
 * built.
 */
#include "platform/gpu/gpu_shader_library.h"

#include <cstring>

namespace pelmo {

namespace {

bool ends_with(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

// The entries are copied but their char pointers are not followed, so the names and texts must
// outlive the library.
GpuShaderLibrary::GpuShaderLibrary(std::span<const GpuShaderSource> sources)
    : sources_(sources.begin(), sources.end()) {}

const GpuShaderSource* GpuShaderLibrary::find_file(const std::string& file_name) const {
  for (const GpuShaderSource& s : sources_)
    if (file_name == s.file_name) return &s;
  return nullptr;
}

// Appends to `out` as it goes, so a failure leaves partial text that the caller must discard. The
// requested file is depth 0, which allows includes nested four deep. A file included twice is
// pasted twice.
bool GpuShaderLibrary::expand(const GpuShaderSource& file, std::string& out, int depth) const {
  if (depth > 4) return false;  // include cycles
  const std::string text = file.text;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    static constexpr char kInclude[] = "#include \"";
    // Only a directive at the very start of a line counts. In `#include "a.glsl"` the name starts
    // at 10 and the closing quote is at 16, giving 6 characters.
    if (line.rfind(kInclude, 0) == 0) {
      const size_t start = sizeof(kInclude) - 1;
      const size_t close = line.find('"', start);
      if (close == std::string::npos) return false;
      const GpuShaderSource* inc = find_file(line.substr(start, close - start));
      if (!inc || !expand(*inc, out, depth + 1)) return false;
    } else {
      out += line;
      out += '\n';
    }
    pos = end + 1;
  }
  return true;
}

std::optional<GpuFunction> GpuShaderLibrary::function(
    const std::string& name, std::span<const GpuFunctionConstant> constants) const {
  GpuFunction fn;
  // The vertex file is tried first, so it hides a fragment file of the same name.
  const GpuShaderSource* file = find_file(name + ".vert");
  fn.stage = GpuShaderStage::Vertex;
  if (!file) {
    file = find_file(name + ".frag");
    fn.stage = GpuShaderStage::Fragment;
  }
  if (!file) return std::nullopt;
  fn.name = name;
  // GLSL requires the version line ahead of the defines. A constant with index 2 and value 1
  // becomes `#define FC_2 1`.
  fn.source = "#version 410 core\n";
  for (const GpuFunctionConstant& c : constants)
    fn.source += "#define FC_" + std::to_string(c.index) + " " + std::to_string(c.value) + "\n";
  // Restarts line numbering so the defines do not shift the lines in compiler messages; pasted
  // includes still do.
  fn.source += "#line 1\n";
  if (!expand(*file, fn.source, 0)) return std::nullopt;
  return fn;
}

std::vector<std::string> GpuShaderLibrary::function_names() const {
  std::vector<std::string> names;
  for (const GpuShaderSource& s : sources_) {
    const std::string f = s.file_name;
    // Both suffixes are 5 characters long. Included files with other suffixes are left out.
    if (ends_with(f, ".vert") || ends_with(f, ".frag")) names.push_back(f.substr(0, f.size() - 5));
  }
  return names;
}

}  // namespace pelmo
