/*
 * Answers the steady clock in seconds, or a fixed value while an override is set, which any thread
 * may read.
 */
#include "platform/ui/media_clock.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>

namespace pelmo::ui {
namespace {

std::atomic<bool> g_overridden{false};
std::atomic<std::uint64_t> g_override_bits{0};

}  // namespace

double media_time_now() {
  if (g_overridden.load(std::memory_order_acquire))
    return std::bit_cast<double>(g_override_bits.load(std::memory_order_relaxed));
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void set_media_time_override(std::optional<double> seconds) {
  if (seconds) {
    // The value is stored before the flag: the release store pairs with the acquire load in
    // media_time_now(), so a reader that sees the flag set also sees the value.
    g_override_bits.store(std::bit_cast<std::uint64_t>(*seconds), std::memory_order_relaxed);
    g_overridden.store(true, std::memory_order_release);
  } else {
    g_overridden.store(false, std::memory_order_release);
  }
}

}  // namespace pelmo::ui
