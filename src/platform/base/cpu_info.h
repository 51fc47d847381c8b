// Core counts and processor features: they choose thread counts and kernel builds.
#pragma once

#include <cstddef>

namespace pelmo {

// Logical processors this process may run on (its affinity mask); at least 1.
std::size_t logical_core_count();

// Physical cores among those processors (sysfs topology); falls back to the
// logical count when the topology cannot be read.
std::size_t physical_core_count();

struct CpuFeatures {
  bool avx = false;   // AVX with operating-system support for the YMM state
  bool avx2 = false;
  bool fma = false;   // FMA3
};

CpuFeatures cpu_features();

// AVX2 kernels also execute FMA3 instructions: both must be there.
inline bool cpu_has_avx2_fma() {
  const CpuFeatures f = cpu_features();
  return f.avx && f.avx2 && f.fma;
}

}  // namespace pelmo
