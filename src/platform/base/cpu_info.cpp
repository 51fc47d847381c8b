/*
 * Counts processors from the calling thread's affinity mask and reads feature bits with CPUID. The
 * physical count falls back to the logical one, which falls back to the hardware thread count and
 * finally to 1. Nothing is cached, so each call queries the system again.
 */
#include "platform/base/cpu_info.h"

#include <sched.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pelmo {

std::size_t logical_core_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const unsigned hw = std::thread::hardware_concurrency();
  return hw > 0 ? hw : 1;
}

std::size_t physical_core_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return logical_core_count();
  // Hyperthreads of one core share a pair, so the set merges them: four CPUs reading (0,0), (0,0),
  // (0,1), (0,1) give 2.
  std::set<std::pair<long, long>> cores;  // (package, core) pairs
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    const std::string dir = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
    std::ifstream core_file(dir + "core_id");
    std::ifstream package_file(dir + "physical_package_id");
    long core = -1;
    long package = -1;
    if (!(core_file >> core) || !(package_file >> package)) return logical_core_count();
    cores.emplace(package, core);
  }
  return cores.empty() ? logical_core_count() : cores.size();
}

CpuFeatures cpu_features() {
  CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0, &a, &b, &c, &d)) return f;
  const unsigned max_leaf = a;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return f;
  const bool osxsave = (c >> 27) & 1u;
  const bool avx_cpu = (c >> 28) & 1u;
  const bool fma_cpu = (c >> 12) & 1u;
  bool ymm_enabled = false;
  if (osxsave) {
    unsigned lo = 0, hi = 0;
    // XGETBV raises an invalid-opcode fault unless OSXSAVE is set, hence the test around it.
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    // Both bits are needed: a low word of 0x3 masks to 0x2, which leaves AVX off and, with it, FMA
    // and AVX2.
    ymm_enabled = (lo & 0x6u) == 0x6u;  // XMM and YMM state saved by the OS
  }
  f.avx = avx_cpu && ymm_enabled;
  f.fma = fma_cpu && f.avx;
  if (max_leaf >= 7) {
    __cpuid_count(7, 0, a, b, c, d);
    f.avx2 = f.avx && ((b >> 5) & 1u);
  }
#endif
  return f;
}

}  // namespace pelmo
