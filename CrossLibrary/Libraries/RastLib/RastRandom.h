// The raster kernel's one pseudo-random generator. Noise, scattering and the other
// random effects draw from it in a fixed order, so a given seed gives the same pixels on
// every run and every machine. Not thread-safe: like the rest of the kernel's module-wide
// state, it belongs to one caller at a time.
#pragma once

#include <cstdint>

// Restarts the sequence. The library starts with seed 0.
void RandSeed(uint32_t aSeed);
// A uniform integer 0 ... aRange - 1; 0 for aRange 0 or below.
int32_t Random(int32_t aRange);
