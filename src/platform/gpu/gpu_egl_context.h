// An OpenGL 4.1 core context without a window, through EGL on Mesa's surfaceless platform:
// what tests, benchmarks and tools draw with into offscreen targets.
#pragma once

#include <memory>
#include <string>

namespace pelmo {

class GpuEglContext {
 public:
  // Creates the context and makes it current on this thread; throws std::runtime_error
  // naming the step that failed.
  static std::unique_ptr<GpuEglContext> create_surfaceless();
  ~GpuEglContext();
  GpuEglContext(const GpuEglContext&) = delete;
  GpuEglContext& operator=(const GpuEglContext&) = delete;

  void make_current();

 private:
  GpuEglContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace pelmo
