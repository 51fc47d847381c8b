// The renderer's GLSL sources (resources/shaders), embedded at build time.
#pragma once

#include <span>

#include "platform/gpu/gpu_shader_library.h"

std::span<const pelmo::GpuShaderSource> renderer_shader_sources();
