// Module-wide state of the geometry kernel: the quick trigonometry tables with the two
// integer rotation helpers built on them, the shared minimum segment length, and the
// fixed-capacity scratch buffers. Made at start-up by InitializeM2dGlobals (before any
// manager exists) and released by FinalizeM2dGlobals; unguarded, so not reentrant.
#pragma once

#include <array>
#include <cstdint>

#include "M2dTypes.h"

// ---------------------------------------------------------------------------------------
// Quick trigonometry: cos, sin and tan of i * pi/180 for whole degrees i = 0 .. 359. The
// tangent at 90 and 270 is the large finite value of the rounded argument, not an infinity.
extern double gCosTable[360];
extern double gSinTable[360];
extern double gTanTable[360];

// Reduces a whole-degree angle into 0 .. 359 (remainder, plus 360 when negative).
inline int32_t QuickDegreeIndex(int32_t aDegree) {
  int32_t d = aDegree % 360;
  return d < 0 ? d + 360 : d;
}

// Rotates the integer point aPoint about aCenter by aDegree whole degrees counter-clockwise:
// exact for multiples of 90, otherwise through the tables with half-to-even rounding of the
// offset. Offsets are computed in 64 bits and the result saturates to the int32 range.
TPoint RotateTPoint_DegreeQuick(const TPoint& aCenter, const TPoint& aPoint, int32_t aDegree);

// Rotates the corners (Left, Top), (Right, Top), (Right, Bottom), (Left, Bottom) of aRect
// about aCenter into nCorners, in that order. nBound starts as aRect and is widened by each
// rotated corner (Left/Top running minima, Right/Bottom running maxima).
void RotateTRect_DegreeQuick(const TPoint& aCenter, int32_t aDegree, const TRect& aRect,
                             std::array<TPoint, 4>& nCorners, TRect& nBound);

// ---------------------------------------------------------------------------------------
// Shared minimum segment length in mil: 0.5 at start-up, 1.0 once the curve editor's global
// instance exists. Seen through the curve editor's MinCurveSegmentLengthMil and the shape
// decoder's MinCircleSegmentHeightMil; both store through SetMinSegmentMil.
extern double gMinSegmentMil;
constexpr double cMinSegmentMilLow = 0.5;
constexpr double cMinSegmentMilHigh = 5.0;
// Clamps into 0.5 .. 5.0 mil; NaN gives 0.5.
double ClampMinSegmentMil(double aMil);
void SetMinSegmentMil(double aMil);

// ---------------------------------------------------------------------------------------
// Scratch buffers, each owned by one operation for the duration of a call.
using TScratchFlags = TFixedBuffer<uint8_t, cConstPointsCapacity>;  // 2,000,000 bytes
using TScratchInts = TFixedBuffer<int32_t, cConstPointsCapacity>;   // 2,000,000 integers

extern TConstFPoints* gScratchFPoints;  // flattened outlines (arcs, orientation, fitting, thick lines)
extern TConstPoints* gScratchPoints;    // integer point stack of raster region operations
extern TScratchFlags* gScratchFlags;    // polygon scan filling
extern TScratchInts* gScratchInts;      // polygon scan filling

// Fills the tables, resets gMinSegmentMil to 0.5 and allocates the scratch buffers (once;
// later calls only refill the tables). FinalizeM2dGlobals frees the buffers.
void InitializeM2dGlobals();
void FinalizeM2dGlobals();
