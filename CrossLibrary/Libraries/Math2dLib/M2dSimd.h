// Vector kernels of the geometry kernel, one source for every instruction set (Highway);
// the best set the processor has is chosen at run time. Each gives the same bits as the
// plain formulas written one point at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "M2dTypes.h"

// Points j = 0 .. n - 1 (n <= 16) of an arc block: the start offset (dx, dy) from the
// centre (cx, cy) turned by the angle whose cosine and sine are (bc, bs) combined with
// (offCos[j], offSin[j]) by the angle-addition formula:
//   cosA = bc * offCos[j] - bs * offSin[j], sinA = bs * offCos[j] + bc * offSin[j]
//   aOut[j] = {cx + (dx * cosA - dy * sinA), cy + (cosA * dy + dx * sinA)}
// True when some point lies within 1e-10 in both coordinates of the point before it (of
// (prevX, prevY) for the first; NaN matches nothing). The kernel works in whole vectors:
// offCos[-1] ... offCos[16 + cArcKernelPad - 1] (and offSin likewise) must be readable, and
// aOut must have room for 16 + cArcKernelPad points; only the first n mean anything.
constexpr int32_t cArcKernelPad = 16;
bool M2dArcBlockPoints(double cx, double cy, double dx, double dy, double bc, double bs, const double* offCos,
                       const double* offSin, int32_t n, double prevX, double prevY, TFPoint* aOut);

// Point-to-segment distances of n elements: segment s[i]-e[i] against p[i] (against p[0]
// for every i when aOnePoint), as TM2dManager::DistanceL2P gives them, closest point and
// distance. Converts the leading elements several per step and returns how many; the caller
// does the rest one by one.
size_t M2dPointToSegmentsBlock(const TFPoint* s, const TFPoint* e, const TFPoint* p, bool aOnePoint, size_t n,
                               TFPoint* aClosest, double* aDist);

// The instruction set the kernels dispatch to now (a Highway target bit).
int64_t M2dSimdTarget();
