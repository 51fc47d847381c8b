// One OpenGL context per test program, made on first use. Tests that need it fail loudly
// when it cannot be made: a machine without Mesa's EGL must not pass by skipping.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <memory>

#include "platform/gpu/gpu_egl_context.h"

inline pelmo::GpuEglContext* gpu_test_context() {
  static std::unique_ptr<pelmo::GpuEglContext> context =
      []() -> std::unique_ptr<pelmo::GpuEglContext> {
    try {
      return pelmo::GpuEglContext::create_surfaceless();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "no OpenGL context: " << e.what();
      return nullptr;
    }
  }();
  return context.get();
}

#define REQUIRE_GPU_CONTEXT() ASSERT_NE(gpu_test_context(), nullptr) << "no OpenGL 4.1 core context"
