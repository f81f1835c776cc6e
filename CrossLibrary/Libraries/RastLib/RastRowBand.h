// Row bands: runs a whole-picture loop as a row function over bands of rows. Rows of a
// picture operation are independent, so the bands may run on several threads; the result
// is the same bytes at any thread count. Small pictures run inline on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>

// The thread count the raster loops may use: 0 means every core (the default), 1 turns
// the parallel loops off. Like the other settings, it is not saved.
void SetRastThreadCount(int32_t aCount);
int32_t GetRastThreadCount();

// The number of threads the raster loops use now: the setting, or every core for 0.
int32_t RastThreadsInUse();

// Calls aBand(y0, y1) for disjoint bands [y0, y1) that together cover [0, aHeight).
// aWorkPerRow is a rough cost of one row (bytes or pixels touched); below a threshold of
// total work the whole range is one band on the caller's thread. aBand must write only
// rows of its own band and must not depend on the order or number of bands.
void ForEachRowBand(int32_t aHeight, int64_t aWorkPerRow, const std::function<void(int32_t, int32_t)>& aBand);
