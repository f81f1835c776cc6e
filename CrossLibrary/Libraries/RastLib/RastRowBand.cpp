#include "RastRowBand.h"

#include <atomic>

namespace {
std::atomic<int32_t> gThreadCount{0};
}

void SetRastThreadCount(int32_t aCount) { gThreadCount.store(aCount < 0 ? 0 : aCount); }

int32_t GetRastThreadCount() { return gThreadCount.load(); }

// Serial for now: one band over all rows.
void ForEachRowBand(int32_t aHeight, int64_t /*aWorkPerRow*/, const std::function<void(int32_t, int32_t)>& aBand) {
  if (aHeight <= 0) return;
  aBand(0, aHeight);
}
