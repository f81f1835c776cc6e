// Rectangles of the geometry kernel: union, intersection, mirroring and rotation, and clipping
// a segment to a rectangle.
#include <algorithm>
#include <cmath>

#include "M2dManager.h"

// ===== Rectangles =====

TFRect TM2dManager::FRect_Or(const TFRect& aRect, const TFRect& bRect) {
  // Min and max over each pair of edges accept rectangles whose Left/Right or Top/Bottom are
  // swapped, and the result comes out ordered: Left <= Right, Bottom <= Top.
  TFRect r;
  r.Left = std::min(std::min(aRect.Left, aRect.Right), std::min(bRect.Left, bRect.Right));
  r.Right = std::max(std::max(aRect.Left, aRect.Right), std::max(bRect.Left, bRect.Right));
  r.Bottom = std::min(std::min(aRect.Top, aRect.Bottom), std::min(bRect.Top, bRect.Bottom));
  r.Top = std::max(std::max(aRect.Top, aRect.Bottom), std::max(bRect.Top, bRect.Bottom));
  return r;
}

// Disjoint inputs are not flagged; they show up as crossed edges. X ranges 0..2 and 5..7 give Left
// 5 and Right 2, so test the order before passing the result on, because FRect_Or and FRect_And
// would reorder it into 2..5.
TFRect TM2dManager::FRect_And(const TFRect& aRect, const TFRect& bRect) {
  TFRect r;
  r.Left = std::max(std::min(aRect.Left, aRect.Right), std::min(bRect.Left, bRect.Right));
  r.Right = std::min(std::max(aRect.Left, aRect.Right), std::max(bRect.Left, bRect.Right));
  r.Bottom = std::max(std::min(aRect.Top, aRect.Bottom), std::min(bRect.Top, bRect.Bottom));
  r.Top = std::min(std::max(aRect.Top, aRect.Bottom), std::max(bRect.Top, bRect.Bottom));
  return r;
}

// Each edge keeps its field, so an ordered rectangle comes back with Left > Right: edges 1 and 3
// about 0 become -1 and -3.
void TM2dManager::MirrorX_TFRect(double cX, const TFRect& aRect, TFRect& nRect) {
  nRect = aRect;
  nRect.Left = 2 * cX - aRect.Left;
  nRect.Right = 2 * cX - aRect.Right;
}

// Yields the axis-parallel box around the turned corners, not the turned rectangle itself. A unit
// square turned 45 degrees about its centre gives a box about 1.414 wide, so turning back does not
// restore the original.
void TM2dManager::RotateRect_Radian(double cx, double cy, const TFRect& aRect, double aRadian, TFRect& nRect) {
  const double c = std::cos(aRadian), s = std::sin(aRadian);
  const TFPoint corners[4] = {
      {aRect.Left, aRect.Bottom}, {aRect.Right, aRect.Bottom}, {aRect.Right, aRect.Top}, {aRect.Left, aRect.Top}};
  TFRect box;
  for (int i = 0; i < 4; ++i) {
    double x, y;
    RotateXY(cx, cy, corners[i].X, corners[i].Y, c, s, x, y);
    // The first corner seeds all four edges, so no artificial start limits are needed.
    if (i == 0) {
      box = {x, y, x, y};
      continue;
    }
    box.Left = std::min(box.Left, x);
    box.Right = std::max(box.Right, x);
    box.Bottom = std::min(box.Bottom, y);
    box.Top = std::max(box.Top, y);
  }
  nRect = box;
}

void TM2dManager::RotateRect_Degree(double cx, double cy, const TFRect& aRect, double aDegree, TFRect& nRect) {
  RotateRect_Radian(cx, cy, aRect, DegreeToRadian(aDegree), nRect);
}

void TM2dManager::RotateTRect_Degree(double cx, double cy, const TRect& aRect, double aDegree, TRect& nRect) {
  const TFRect f{double(aRect.Left), double(aRect.Top), double(aRect.Right), double(aRect.Bottom)};
  TFRect r;
  RotateRect_Degree(cx, cy, f, aDegree, r);
  // Rounding happens once, after the turn. Top receives the larger Y and Bottom the smaller,
  // whichever way aRect held them.
  nRect = {Round(r.Left), Round(r.Top), Round(r.Right), Round(r.Bottom)};
}

// ===== Segment clipping =====

namespace {
// The clipping procedure shared by the integer and float forms. TRound rounds a moved
// coordinate (half-to-even into int32, or identity for Doubles); TZero tests a delta for
// "axis-parallel" (exact for integers, within 1e-10 for Doubles).
template <class T, class TRound, class TZero>
bool ClipSegment(T aMinX, T aMinY, T aMaxX, T aMaxY, T& sX, T& sY, T& eX, T& eY, TRound round, TZero isZero) {
  // A segment lying wholly above or below the band would be clamped onto its border below.
  if ((sY < aMinY && eY < aMinY) || (sY > aMaxY && eY > aMaxY)) return false;
  // Taken before any end moves, so every later step follows the original slope even after
  // rounding; subtracting as doubles also avoids int32 overflow.
  const double dX = double(eX) - double(sX), dY = double(eY) - double(sY);
  const auto clampTo = [](T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); };

  // Y first: start, then the end from the clipped start.
  if (sY < aMinY || sY > aMaxY) {
    const T newSY = clampTo(sY, aMinY, aMaxY);
    // An end outside the band with a zero dY can only be a Double delta within the tolerance, as
    // equal Ys were rejected above; clamping avoids dividing by it.
    if (isZero(dY)) sX = clampTo(sX, aMinX, aMaxX);
    else sX = round(double(sX) + (double(newSY) - double(sY)) * dX / dY);
    // Stored last because the interpolation above needs the old sY. With a 0..10 box,
    // (0,-10)-(10,10) gets sX = 0 + 10 * 10 / 20 = 5, then sY = 0.
    sY = newSY;
  }
  if (eY < aMinY || eY > aMaxY) {
    const T newEY = clampTo(eY, aMinY, aMaxY);
    if (isZero(dY)) eX = clampTo(eX, aMinX, aMaxX);
    else eX = round(double(sX) + (double(newEY) - double(sY)) * dX / dY);
    eY = newEY;
  }
  // Y clipping can reveal a miss: for a 0..10 box, (-10,5)-(5,-10) now ends at (-5,0), left of the
  // box. The ends stay modified although the result is false.
  if ((sX < aMinX && eX < aMinX) || (sX > aMaxX && eX > aMaxX)) return false;

  // Then X the same way.
  if (sX < aMinX || sX > aMaxX) {
    const T newSX = clampTo(sX, aMinX, aMaxX);
    if (isZero(dX)) sY = clampTo(sY, aMinY, aMaxY);
    else sY = round(double(sY) + (double(newSX) - double(sX)) * dY / dX);
    sX = newSX;
  }
  if (eX < aMinX || eX > aMaxX) {
    const T newEX = clampTo(eX, aMinX, aMaxX);
    if (isZero(dX)) eY = clampTo(eY, aMinY, aMaxY);
    else eY = round(double(sY) + (double(newEX) - double(sX)) * dY / dX);
    eX = newEX;
  }
  if ((sY < aMinY && eY < aMinY) || (sY > aMaxY && eY > aMaxY)) return false;
  // A segment that only touches a corner shrinks to a point and counts as a miss: (-5,5)-(5,-5)
  // against a 0..10 box ends as (0,0)-(0,0).
  return !(isZero(double(eX) - double(sX)) && isZero(double(eY) - double(sY)));
}
}  // namespace

bool TM2dManager::ClipRect_Integer(int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY, int32_t& sX,
                                   int32_t& sY, int32_t& eX, int32_t& eY) {
  // A point needs its own test, borders included, since ClipSegment returns false for zero length.
  if (sX == eX && sY == eY) return sX >= aMinX && sX <= aMaxX && sY >= aMinY && sY <= aMaxY;
  return ClipSegment<int32_t>(
      aMinX, aMinY, aMaxX, aMaxY, sX, sY, eX, eY, [](double v) { return Round(v); },
      [](double d) { return d == 0; });
}

bool TM2dManager::ClipRect_Float(double aMinX, double aMinY, double aMaxX, double aMaxY, double& sX, double& sY,
                                 double& eX, double& eY) {
  return ClipSegment<double>(
      aMinX, aMinY, aMaxX, aMaxY, sX, sY, eX, eY, [](double v) { return v; },
      [](double d) { return IsEqual(d, 0); });
}
