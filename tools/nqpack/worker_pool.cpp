/*
 * Runs task over [0, count) on the calling thread plus up to workers-1 started threads. All of
 * them draw indices from one shared atomic counter and stop at the end of the range or once the
 * shared failed flag is set.
 */
#include "worker_pool.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace nqpack {

int ProcessorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : static_cast<int>(n);
}

bool RunOnWorkers(size_t count, int workers, const std::function<bool(size_t)>& task) {
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  const auto work = [&] {
    for (;;) {
      if (failed.load()) return;
      const size_t i = next.fetch_add(1);
      if (i >= count) return;
      if (!task(i)) failed.store(true);
    }
  };
  const size_t extra = workers > 1 ? static_cast<size_t>(workers - 1) : 0;
  std::vector<std::thread> threads;
  threads.reserve(extra < count ? extra : count);
  // Count 3 with 8 workers starts threads only for t 0 and 1, because the calling thread makes the
  // third.
  for (size_t t = 0; t < extra && t + 1 < count; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer threads: the ones there take the rest
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
  return !failed.load();
}

}  // namespace nqpack
