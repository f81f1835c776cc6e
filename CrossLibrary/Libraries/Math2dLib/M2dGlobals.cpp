/*
 * Builds the whole-degree trigonometry tables, rotates integer points and rectangles with them,
 * and owns the scratch buffers and the minimum segment length. The tables hold zeros until
 * InitializeM2dGlobals has run, so rotations other than by 90, 180 or 270 degrees depend on that
 * call. Rectangle rotation sends its corners through the point rotation and so takes on its
 * rounding and saturation.
 */
#include "M2dGlobals.h"

#include <algorithm>
#include <cmath>

double gCosTable[360];
double gSinTable[360];
double gTanTable[360];

double gMinSegmentMil = cMinSegmentMilLow;

TConstFPoints* gScratchFPoints = nullptr;
TConstPoints* gScratchPoints = nullptr;
TScratchFlags* gScratchFlags = nullptr;
TScratchInts* gScratchInts = nullptr;

namespace {
// pi/180 as the tables were defined with it; i * this is evaluated in double.
constexpr double cQuickDegToRad = 0.017453292519943295769;

// The clamp comes before the narrowing, so a result past the range sticks at the limit instead of
// wrapping to the opposite sign.
int32_t ClampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

TPoint RotateTPoint_DegreeQuick(const TPoint& aCenter, const TPoint& aPoint, int32_t aDegree) {
  const int32_t d = QuickDegreeIndex(aDegree);
  const int64_t dx = int64_t(aPoint.X) - aCenter.X;
  const int64_t dy = int64_t(aPoint.Y) - aCenter.Y;
  int64_t ox, oy;
  // Quarter turns stay in integers: offset (3, 1) at 90 becomes (-1, 3) with no table rounding.
  switch (d) {
    case 90: ox = -dy, oy = dx; break;
    case 180: ox = -dx, oy = -dy; break;
    case 270: ox = dy, oy = -dx; break;
    default: {
      const double fx = static_cast<double>(dx), fy = static_cast<double>(dy);
      ox = Round64(fx * gCosTable[d] - fy * gSinTable[d]);
      oy = Round64(fx * gSinTable[d] + fy * gCosTable[d]);
    }
  }
  // |offset| < 2^33, so adding the centre cannot overflow 64 bits.
  return {ClampToInt32(aCenter.X + ox), ClampToInt32(aCenter.Y + oy)};
}

void RotateTRect_DegreeQuick(const TPoint& aCenter, int32_t aDegree, const TRect& aRect,
                             std::array<TPoint, 4>& nCorners, TRect& nBound) {
  // Copied before nBound is written, so aRect and nBound may be the same rectangle.
  const TPoint corners[4] = {{aRect.Left, aRect.Top}, {aRect.Right, aRect.Top},
                             {aRect.Right, aRect.Bottom}, {aRect.Left, aRect.Bottom}};
  nBound = aRect;
  // For (0, 0, 10, 4) turned 90 about the origin, the bound becomes Left -4, Top 0, Right 10,
  // Bottom 10.
  for (int i = 0; i < 4; ++i) {
    const TPoint p = RotateTPoint_DegreeQuick(aCenter, corners[i], aDegree);
    nCorners[static_cast<size_t>(i)] = p;
    nBound.Left = std::min(nBound.Left, p.X);
    nBound.Top = std::min(nBound.Top, p.Y);
    nBound.Right = std::max(nBound.Right, p.X);
    nBound.Bottom = std::max(nBound.Bottom, p.Y);
  }
}

double ClampMinSegmentMil(double aMil) {
  // NaN fails both comparisons below and would otherwise pass through unclamped.
  if (std::isnan(aMil)) return cMinSegmentMilLow;
  return std::min(std::max(aMil, cMinSegmentMilLow), cMinSegmentMilHigh);
}

void SetMinSegmentMil(double aMil) { gMinSegmentMil = ClampMinSegmentMil(aMil); }

void InitializeM2dGlobals() {
  for (int i = 0; i < 360; ++i) {
    const double a = i * cQuickDegToRad;
    gCosTable[i] = std::cos(a);
    gSinTable[i] = std::sin(a);
    gTanTable[i] = std::tan(a);
  }
  gMinSegmentMil = cMinSegmentMilLow;
  // Scratch buffers are written before they are read, so they are not zero-filled: their
  // pages (tens of megabytes) are touched only by the operations that use them.
  if (gScratchFPoints == nullptr) gScratchFPoints = new TConstFPoints;
  if (gScratchPoints == nullptr) gScratchPoints = new TConstPoints;
  if (gScratchFlags == nullptr) gScratchFlags = new TScratchFlags;
  if (gScratchInts == nullptr) gScratchInts = new TScratchInts;
}

// Nulling the pointers lets a later initialisation allocate again and makes a repeated call
// harmless.
void FinalizeM2dGlobals() {
  delete gScratchFPoints;
  delete gScratchPoints;
  delete gScratchFlags;
  delete gScratchInts;
  gScratchFPoints = nullptr;
  gScratchPoints = nullptr;
  gScratchFlags = nullptr;
  gScratchInts = nullptr;
}
