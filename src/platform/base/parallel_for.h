// Parallel loop on a process-wide pool of hardware threads.
#pragma once

#include <cstddef>
#include <functional>

namespace pelmo {

// Calls fn(i) for every i in [0, n), spread over the pool, and returns once every
// call has returned. The calling thread takes indices too, so a call always finishes:
// nested inside another parallel_for, from several threads at once, or from a Worker
// while every pool thread is busy. The first exception thrown by an iteration is
// rethrown here after all iterations have ended.
void parallel_for(std::size_t n, const std::function<void(std::size_t)>& fn);

// Threads of the pool, not counting callers.
std::size_t parallel_pool_size();

}  // namespace pelmo
