// Runs a test body on a pool worker rather than the calling thread, where the stack is the pool's, not main's.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

#include "base/pool.h"

namespace vellora::testing_support {

// Calls `body` once on a pool worker; false when no body ran on a worker (the caller skips the pool-less case).
template <class Body>
bool run_on_pool_worker(Body&& body) {
  const auto caller = std::this_thread::get_id();
  std::atomic<int> arrived{0};
  std::atomic<bool> on_worker{false};
  // Both iterations wait for each other, so the second runs on a worker while the first holds the calling thread.
  base::parallel_for(2, [&](std::size_t) {
    arrived.fetch_add(1);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (arrived.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    if (std::this_thread::get_id() != caller) {
      on_worker.store(true);
      body();
    }
  });
  return on_worker.load();
}

}  // namespace vellora::testing_support
