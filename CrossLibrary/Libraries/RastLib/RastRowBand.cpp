#include "RastRowBand.h"

#include <tbb/blocked_range.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

std::atomic<int32_t> gThreadCount{0};

// Below this much work (bytes or pixels) in all, a loop runs inline: waking the pool costs
// a few microseconds, which a smaller picture does not repay. A band is never given less.
constexpr int64_t kParallelWork = 128 * 1024;

// The arena the bands run in, rebuilt when the thread count changes. Callers hold a shared
// reference while they run, so a change of setting never pulls an arena from under a loop.
struct TArenaCache {
  std::mutex Lock;
  int32_t Threads = -1;
  std::shared_ptr<tbb::task_arena> Arena;
};

TArenaCache& Cache() {
  static TArenaCache cache;
  return cache;
}

std::shared_ptr<tbb::task_arena> ArenaFor(int32_t aThreads) {
  TArenaCache& c = Cache();
  std::lock_guard lock(c.Lock);
  if (c.Threads != aThreads || !c.Arena) {
    c.Arena = std::make_shared<tbb::task_arena>(aThreads);
    c.Threads = aThreads;
  }
  return c.Arena;
}

}  // namespace

void SetRastThreadCount(int32_t aCount) { gThreadCount.store(aCount < 0 ? 0 : aCount); }

int32_t GetRastThreadCount() { return gThreadCount.load(); }

int32_t RastThreadsInUse() {
  const int32_t set = gThreadCount.load();
  return set > 0 ? set : std::max(1, static_cast<int32_t>(tbb::info::default_concurrency()));
}

void ForEachRowBand(int32_t aHeight, int64_t aWorkPerRow, const std::function<void(int32_t, int32_t)>& aBand) {
  if (aHeight <= 0) return;
  const int32_t threads = RastThreadsInUse();
  const int64_t perRow = std::max<int64_t>(aWorkPerRow, 1);
  if (threads == 1 || aHeight < 2 || perRow * aHeight < kParallelWork) {
    aBand(0, aHeight);
    return;
  }
  // Rows per band: enough that each band is worth a task.
  const int32_t grain = static_cast<int32_t>(std::clamp<int64_t>(kParallelWork / 4 / perRow, 1, aHeight));
  const auto run = [&] {
    tbb::parallel_for(tbb::blocked_range<int32_t>(0, aHeight, grain),
                      [&](const tbb::blocked_range<int32_t>& r) { aBand(r.begin(), r.end()); });
  };
  ArenaFor(threads)->execute(run);
}
