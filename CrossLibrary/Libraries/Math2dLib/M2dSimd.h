// Vector kernels of the geometry kernel, one source for every instruction set (Highway);
// the best set the processor has is chosen at run time. Each gives the same bits as the
// plain formulas written one point at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "M2dTypes.h"

// Points j = 0 .. n - 1 of an arc block: the start offset (dx, dy) from the centre (cx, cy)
// turned by the angle whose cosine and sine are (bc, bs) combined with (offCos[j],
// offSin[j]) by the angle-addition formula:
//   cosA = bc * offCos[j] - bs * offSin[j], sinA = bs * offCos[j] + bc * offSin[j]
//   xs[j] = cx + (dx * cosA - dy * sinA), ys[j] = cy + (cosA * dy + dx * sinA)
void M2dArcBlockPoints(double cx, double cy, double dx, double dy, double bc, double bs, const double* offCos,
                       const double* offSin, int32_t n, double* xs, double* ys);

// Point-to-segment distances of n elements: segment s[i]-e[i] against p[i] (against p[0]
// for every i when aOnePoint), as TM2dManager::DistanceL2P gives them, closest point and
// distance. Converts the leading elements several per step and returns how many; the caller
// does the rest one by one.
size_t M2dPointToSegmentsBlock(const TFPoint* s, const TFPoint* e, const TFPoint* p, bool aOnePoint, size_t n,
                               TFPoint* aClosest, double* aDist);

// The instruction set the kernels dispatch to now (a Highway target bit).
int64_t M2dSimdTarget();
