/*
 * Draws two 64-bit numbers from one generator shared by all callers, under a lock because the
 * generator is not thread-safe, and formats them as a UUID.
 */
#include "tasks/framework/task_uuid.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

namespace pelmo::tasks {

std::string new_task_uuid() {
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  std::uint64_t hi, lo;
  {
    std::lock_guard lock(mutex);
    hi = generator();
    lo = generator();
  }
  // The third group thus starts with 4, and the fourth with 8, 9, A or B.
  hi = (hi & ~0xF000ull) | 0x4000ull;                      // version 4
  lo = (lo & ~0xC000000000000000ull) | 0x8000000000000000ull;  // RFC 4122 variant
  // 32 digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%08llX-%04llX-%04llX-%04llX-%012llX",
                static_cast<unsigned long long>(hi >> 32), static_cast<unsigned long long>((hi >> 16) & 0xFFFF),
                static_cast<unsigned long long>(hi & 0xFFFF), static_cast<unsigned long long>(lo >> 48),
                static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return text;
}

}  // namespace pelmo::tasks
