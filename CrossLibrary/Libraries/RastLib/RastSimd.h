// Vector kernels of the raster kernel, one source for every instruction set (Highway); the
// best set the processor has is chosen at run time. Each kernel gives the same bytes as the
// plain per-pixel formulas on every set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RastManager.h"

// Converts the first pixels of in[0, n) to BGR, as ColorHSV2RGB does, several per step;
// returns how many it converted (the caller converts the rest one by one). Writes nothing
// beyond out[n).
size_t RastHsvToBgrBlock(const THSVColor* in, TBGR24* out, size_t n);

// Wheel indices H * 256 + S of the n pixels dx = dx0 ... dx0 + n - 1 of the wheel row at dy
// (radius rad): S = Round(sqrt(dx^2 + dy^2) * 255 / rad), H from atan2(dx, dy) in degrees.
void RastWheelRowIndices(int32_t dx0, int32_t n, int32_t dy, int32_t rad, uint32_t* aIdx);

// The same index as evaluated plainly, in double precision.
uint32_t RastExactWheelIndex(int32_t dx, int32_t dy, int32_t rad);

// The instruction set the kernels dispatch to now (a Highway target bit), for tests and
// benchmarks.
int64_t RastSimdTarget();
