/*
 * Checks that parallel_for runs every index once, lets calls nest and overlap, and passes
 * exceptions on, then checks that the CPU counts and feature flags agree with each other.
 * Iterations may run on several threads, so the lambdas count into atomics. Totals are read after
 * the calls return or their threads are joined.
 */
#include "platform/base/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/base/cpu_info.h"
#include "platform/base/worker.h"

namespace pelmo {
namespace {

TEST(ParallelFor, EveryIndexRunsExactlyOnce) {
  for (std::size_t n : {0u, 1u, 2u, 7u, 1000u}) {
    // Sized up front, since atomics cannot be moved. For n = 0 it is empty, and the lambda must
    // not run at all.
    std::vector<std::atomic<int>> hits(n);
    parallel_for(n, [&](std::size_t i) { hits[i].fetch_add(1); });
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(hits[i].load(), 1) << "n=" << n << " i=" << i;
  }
}

TEST(ParallelFor, NestedCallsFinish) {
  std::atomic<int> total{0};
  parallel_for(16, [&](std::size_t) {
    parallel_for(16, [&](std::size_t) { parallel_for(4, [&](std::size_t) { total.fetch_add(1); }); });
  });
  EXPECT_EQ(total.load(), 16 * 16 * 4);
}

TEST(ParallelFor, ThreeThreadsAtOnce) {
  std::atomic<long> sums[3] = {0, 0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        parallel_for(100, [&](std::size_t i) { sums[t].fetch_add(static_cast<long>(i)); });
      }
    });
  }
  for (auto& th : threads) th.join();
  // One round adds 0 + 1 + ... + 99 = 4950, and each thread makes 50 rounds.
  for (auto& s : sums) EXPECT_EQ(s.load(), 50L * 4950);
}

TEST(ParallelFor, FinishesFromWorkersWhileEveryPoolThreadIsBusy) {
  // Occupy every pool thread with iterations that block until the workers are done.
  const std::size_t pool = parallel_pool_size();
  std::atomic<bool> release{false};
  std::atomic<std::size_t> blocked{0};
  std::thread hog([&] {
    // One iteration more than the pool has threads: the calling thread must take one as well, or
    // blocked never reaches pool + 1 and the wait below does not end.
    parallel_for(pool + 1, [&](std::size_t) {
      blocked.fetch_add(1);
      while (!release.load()) std::this_thread::yield();
    });
  });
  while (blocked.load() < pool + 1) std::this_thread::yield();

  constexpr int kWorkers = 4;
  std::atomic<int> finished{0};
  {
    Worker workers[kWorkers];
    for (auto& w : workers) {
      w.start([&](const Worker&) {
        std::atomic<int> count{0};
        parallel_for(64, [&](std::size_t) { count.fetch_add(1); });
        if (count.load() == 64) finished.fetch_add(1);
      });
    }
    for (auto& w : workers) w.join();
  }
  // Checked before release is set, so the workers finished while the pool was still held.
  EXPECT_EQ(finished.load(), kWorkers);
  release.store(true);
  hog.join();
}

TEST(ParallelFor, ExceptionReachesCallerAfterAllIterations) {
  std::atomic<int> ran{0};
  EXPECT_THROW(parallel_for(200,
                            [&](std::size_t i) {
                              // Counted before the throw, so iteration 17 is among the 200.
                              ran.fetch_add(1);
                              if (i == 17) throw std::runtime_error("bad chunk");
                            }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 200);
}

TEST(CpuInfo, CountsAreConsistent) {
  EXPECT_GE(logical_core_count(), 1u);
  EXPECT_GE(physical_core_count(), 1u);
  EXPECT_LE(physical_core_count(), logical_core_count());
  const CpuFeatures f = cpu_features();
  if (f.avx2 || f.fma) {
    EXPECT_TRUE(f.avx);
  }
}

}  // namespace
}  // namespace pelmo
