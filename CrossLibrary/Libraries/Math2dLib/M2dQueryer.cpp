/*
 * Answers geometry questions in double arithmetic and returns the results through return values
 * and reference parameters. Segment intersection runs through LineHit, which sorts the pair into
 * vertical, horizontal and sloped cases and decides by side signs, with SharedEndHit as a second
 * try. Bounding boxes start inverted in StartBox and grow through FoldPoint, and plain distances
 * come down to DistanceSquare0. Point-to-line distances, arc flattening, float sorting and polygon
 * tests are fetched from other singletons. GetMinMax_Arc reaches shared state: it changes a
 * decoder setting for the length of the call and overwrites gScratchFPoints. The statistics
 * functions can reorder the caller's array.
 */
#include "M2dQueryer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dShapeDecoder.h"
#include "UtyDataManager.h"

namespace {

TM2dManager& M2d() { return *TM2dManager::Instance(); }

// eq(a, b) as one comparison: |a - b| <= 1e-10 is the same test as -1e-10 <= a - b <= 1e-10.
inline bool Eq(double a, double b) { return std::fabs(a - b) <= cFloatEqualEps; }

// v lies in the closed range of a and b: strictly between them, or within 1e-10 of either
// end, which is "hitting an end".
struct TRangeTest {
  // hitEnd implies in, so callers can reject on in alone and then use hitEnd to tell a touch from
  // a crossing.
  bool in;
  bool hitEnd;
};
// The ends may come in either order. InRange(3, 5, 2) gives in without hitEnd, and InRange(5, 5,
// 2) gives both. When a equals b, only values within the tolerance of them pass.
inline TRangeTest InRange(double v, double a, double b) {
  const bool hit = Eq(v, a) || Eq(v, b);
  return {hit || (v > std::min(a, b) && v < std::max(a, b)), hit};
}

// Sign of the side value (m * Px - Py) - (m * qx - qy) of P against the line of slope m
// through q, compared exactly.
inline int SideOf(double m, double px, double py, double qx, double qy) {
  // The sign is positive when P lies below the line and negative when it lies above: with m = 1
  // through (0, 0), P = (2, 1) gives 2 - 1 = 1. The slope must be finite, so callers compute it
  // only for lines that are not vertical.
  const double s = (m * px - py) - (m * qx - qy);
  return (s > 0) - (s < 0);
}

// The coordinates mean something only when found is true; mode is filled in either way, so it can
// be passed on without a check.
struct TLineHit {
  bool found;
  double x, y;
  TLineIntersectionMode mode;
};
// The zero coordinates do not reach a caller of the class: Intersected_Line replaces them with
// cFarPositive on a miss.
constexpr TLineHit cNoHit{false, 0, 0, lNoIntersection};
inline TLineHit Hit(double x, double y, TLineIntersectionMode aMode) { return {true, x, y, aMode}; }

// Collinear segments: the first end point that lies in the other segment's range of one
// coordinate (c1..c4 are that coordinate of P1..P4); lTouch when the test hit an end.
inline TLineHit CollinearHit(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                             double c1, double c2, double c3, double c4) {
  // The order of the tests decides which point is reported. With P1..P2 running 0..10 and P3..P4
  // running 4..6, P1 and P2 fail and P3 is returned as lOverlap. Two identical segments already
  // stop at P1, which hits an end and so gives lTouch.
  const auto mode = [](const TRangeTest& t) { return t.hitEnd ? lTouch : lOverlap; };
  if (const TRangeTest t = InRange(c1, c3, c4); t.in) return Hit(x1, y1, mode(t));
  if (const TRangeTest t = InRange(c2, c3, c4); t.in) return Hit(x2, y2, mode(t));
  if (const TRangeTest t = InRange(c3, c1, c2); t.in) return Hit(x3, y3, mode(t));
  if (const TRangeTest t = InRange(c4, c1, c2); t.in) return Hit(x4, y4, mode(t));
  return cNoHit;
}

// A touch at an end point that both segments have exactly; degenerate segments stay rejected.
TLineHit SharedEndHit(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  // This check is needed again because LineHit also answers "not found" for a degenerate segment;
  // without it, a point-sized segment lying on an end of the other would come back as a touch.
  if ((Eq(x1, x2) && Eq(y1, y2)) || (Eq(x3, x4) && Eq(y3, y4))) return cNoHit;
  // Compared without tolerance on purpose of the rule above: this try is for ends that are the
  // same number in both segments, not for ends that are merely near.
  if ((x1 == x3 && y1 == y3) || (x1 == x4 && y1 == y4)) return Hit(x1, y1, lTouch);
  if ((x2 == x3 && y2 == y3) || (x2 == x4 && y2 == y4)) return Hit(x2, y2, lTouch);
  return cNoHit;
}

// Works out the special directions first, so that a slope is divided out only for a line whose x
// values differ by more than 1e-10. The side tests treat the other segment as an infinite line, so
// each branch also needs a range test or the side signs of the second pair of ends before it may
// report a hit.
TLineHit LineHit(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4) {
  const bool vert1 = Eq(x1, x2), vert2 = Eq(x3, x4);
  const bool hori1 = Eq(y1, y2), hori2 = Eq(y3, y4);
  if ((vert1 && hori1) || (vert2 && hori2)) return cNoHit;  // a degenerate segment

  if (vert1) {
    if (vert2) {
      if (!Eq(x3, x1)) return cNoHit;
      // Both segments share one x here, so y alone decides whether they overlap.
      return CollinearHit(x1, y1, x2, y2, x3, y3, x4, y4, y1, y2, y3, y4);
    }
    if (hori2) {
      // The only candidate is (x1, y3), and it must lie on both segments. A vertical segment (2,
      // 0)-(2, 4) and a horizontal one (0, 1)-(5, 1) cross at (2, 1); with the horizontal one at y
      // = 0 the point is an end, so the mode becomes lTouch.
      const TRangeTest tx = InRange(x1, x3, x4), ty = InRange(y3, y1, y2);
      if (!(tx.in && ty.in)) return cNoHit;
      return Hit(x1, y3, tx.hitEnd || ty.hitEnd ? lTouch : lIntersection);
    }
    // The range test bounds segment 2, which the side test below sees as an infinite line. Once x1
    // is in range, opposite signs for P1 and P2 prove a crossing. For x1 = 2, y from 0 to 5 and
    // segment (0, 0)-(4, 4), the side values are 2 and -3, and the hit is (2, 2).
    if (!InRange(x1, x3, x4).in) return cNoHit;
    const double m2 = (y4 - y3) / (x4 - x3);
    const int s1 = SideOf(m2, x1, y1, x3, y3), s2 = SideOf(m2, x2, y2, x3, y3);
    if (s1 == 0) return Hit(x1, y1, lTouch);
    if (s2 == 0) return Hit(x2, y2, lTouch);
    if (s1 * s2 < 0) return Hit(x1, m2 * x1 + (y3 - m2 * x3), lIntersection);
    return cNoHit;
  }

  if (hori1) {
    if (vert2) {
      const TRangeTest tx = InRange(x3, x1, x2), ty = InRange(y1, y3, y4);
      if (!(tx.in && ty.in)) return cNoHit;
      return Hit(x3, y1, tx.hitEnd || ty.hitEnd ? lTouch : lIntersection);
    }
    if (hori2) {
      if (!Eq(y3, y1)) return cNoHit;
      // Horizontal segments on one y are compared along x, the coordinate in which they extend.
      return CollinearHit(x1, y1, x2, y2, x3, y3, x4, y4, x1, x2, x3, x4);
    }
    // Mirrors the vertical case with y as the bounding coordinate. The crossing is solved for x,
    // and dividing by m2 works because a horizontal segment 2 was handled above. With y1 = 1 and
    // segment (0, 0)-(4, 2), m2 is 0.5 and x is 2.
    if (!InRange(y1, y3, y4).in) return cNoHit;
    const double m2 = (y4 - y3) / (x4 - x3);
    const int s1 = SideOf(m2, x1, y1, x3, y3), s2 = SideOf(m2, x2, y2, x3, y3);
    if (s1 == 0) return Hit(x1, y1, lTouch);
    if (s2 == 0) return Hit(x2, y2, lTouch);
    if (s1 * s2 < 0) return Hit((y1 - (y3 - m2 * x3)) / m2, y1, lIntersection);
    return cNoHit;
  }

  // Segment 1 is neither vertical nor horizontal from here on, so m1 can be computed and also
  // divided by.
  const double m1 = (y2 - y1) / (x2 - x1);
  const double b1 = y1 - m1 * x1;
  if (vert2 || hori2) {
    // A vertical line 2 is tested by X, a horizontal one by Y.
    if (vert2 ? !InRange(x3, x1, x2).in : !InRange(y3, y1, y2).in) return cNoHit;
    // The roles are swapped: segment 1 has the usable slope, so the ends of segment 2 are tested
    // against it. The range test before this keeps the crossing within segment 1.
    const int s3 = SideOf(m1, x3, y3, x1, y1), s4 = SideOf(m1, x4, y4, x1, y1);
    if (s3 == 0) return Hit(x3, y3, lTouch);
    if (s4 == 0) return Hit(x4, y4, lTouch);
    if (s3 * s4 < 0) return vert2 ? Hit(x3, m1 * x3 + b1, lIntersection) : Hit((y3 - b1) / m1, y3, lIntersection);
    return cNoHit;
  }

  const double m2 = (y4 - y3) / (x4 - x3);
  const double b2 = y3 - m2 * x3;
  const int s1 = SideOf(m2, x1, y1, x3, y3), s2 = SideOf(m2, x2, y2, x3, y3);
  const int s3 = SideOf(m1, x3, y3, x1, y1), s4 = SideOf(m1, x4, y4, x1, y1);
  // A proper crossing needs both pairs split. For (0, 0)-(4, 4) and (0, 4)-(4, 0), s3 and s4 are
  // -1 and 1, s1 and s2 are 1 and -1. With b1 = 0, b2 = 4, m1 = 1 and m2 = -1 the result is x = -4
  // / -2 = 2 and y = 2.
  if (s3 * s4 < 0) {
    if (s1 == 0) return Hit(x1, y1, lTouch);
    if (s2 == 0) return Hit(x2, y2, lTouch);
    if (s1 * s2 < 0) {
      // Equal slopes cannot cross; rounding of the side values can still claim they do.
      if (m2 - m1 == 0) return cNoHit;
      // Follows from setting b1 + m1 * x equal to b2 + m2 * x.
      const double x = (b1 - b2) / (m2 - m1);
      return Hit(x, b1 + m1 * x, lIntersection);
    }
    // Segment 2 crosses the extension of segment 1, but P1 and P2 lie on the same side, so segment
    // 1 itself does not reach it.
    return cNoHit;
  }
  // Neither pair is split here, which leaves parallel lines or two segments meeting end to end.
  if (s1 * s2 >= 0) {
    if (Eq(m2, m1)) {
      if (s1 != 0) return cNoHit;
      return CollinearHit(x1, y1, x2, y2, x3, y3, x4, y4, y1, y2, y3, y4);
    }
    // Lines that are not parallel share one point. If each segment has an end on the other's line,
    // both ends are that point: (0, 0)-(2, 2) and (2, 2)-(4, 0) give s2 = 0 and s3 = 0, a touch at
    // P2.
    if (s1 != 0 && s2 != 0) return cNoHit;
    if (s3 != 0 && s4 != 0) return cNoHit;
    return s1 == 0 ? Hit(x1, y1, lTouch) : Hit(x2, y2, lTouch);
  }
  // P1 and P2 strictly on opposite sides of line 2, P3 and P4 not.
  if (s3 == 0) return Hit(x3, y3, lTouch);
  if (s4 == 0) return Hit(x4, y4, lTouch);
  return cNoHit;
}

// Minimum and maximum are tested independently, not with else, because the first point folded into
// a fresh box has to set both.
void FoldPoint(double x, double y, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  if (x < aMinX) aMinX = x;
  if (x > aMaxX) aMaxX = x;
  if (y < aMinY) aMinY = y;
  if (y > aMaxY) aMaxY = y;
}

// The box starts inside out so that the first point replaces all four values. This relies on
// coordinates lying between cFarNegative and cFarPositive.
void StartBox(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  aMinX = aMinY = TM2dQueryer::cFarPositive;
  aMaxX = aMaxY = TM2dQueryer::cFarNegative;
}

// Serves the three node types through their next member. In a chain A, B, C, D, counting from B to
// C gives 2. An end node that is nil or not in the chain lets the walk run to nil, so a ring needs
// an end node that belongs to it.
template <class TNode>
int32_t CountNodes(const TNode* aStart, const TNode* aEnd) {
  int32_t n = 0;
  for (const TNode* p = aStart; p != nullptr; p = p->next) {
    ++n;
    if (p == aEnd) break;
  }
  return n;
}

// Restores the shared minimum segment length on every exit.
class TMinSegmentGuard {
public:
  // Reads the setting when constructed, so the guard has to exist before the setting is changed;
  // it holds a reference, so the decoder must outlive it.
  explicit TMinSegmentGuard(TM2dShapeDecoder& aDecoder)
      : FDecoder(aDecoder), FSaved(aDecoder.MinCircleSegmentHeightMil()) {}
  ~TMinSegmentGuard() { FDecoder.SetMinCircleSegmentHeightMil(FSaved); }
  // Copying is barred because a copy would write the saved value back a second time, possibly over
  // a newer setting.
  TMinSegmentGuard(const TMinSegmentGuard&) = delete;
  TMinSegmentGuard& operator=(const TMinSegmentGuard&) = delete;

private:
  TM2dShapeDecoder& FDecoder;
  double FSaved;
};

}  // namespace

// ===== Equality and emptiness =====

bool TM2dQueryer::IsEqual_Float(double Val1, double Val2) const { return Eq(Val1, Val2); }

bool TM2dQueryer::IsEqual_Float01(double Val1, double Val2, double epsilon) const {
  const double e = std::fabs(epsilon), d = Val1 - Val2;
  return d >= -e && d <= e;
}

// The tolerance applies per axis, not to the distance: points 0.9e-10 apart in both X and Y are
// equal although they lie about 1.27e-10 apart.
bool TM2dQueryer::IsEqual_TFPoint(const TFPoint& xy1, const TFPoint& xy2) const {
  return IsEqual_Float(xy1.X, xy2.X) && IsEqual_Float(xy1.Y, xy2.Y);
}

// Here the tolerance keeps its sign, unlike in IsEqual_Float01: a negative epsion gives false even
// for identical points.
bool TM2dQueryer::IsEqual_TFPoint0(const TFPoint& xy1, const TFPoint& xy2, double epsion) const {
  return std::fabs(xy1.X - xy2.X) <= epsion && std::fabs(xy1.Y - xy2.Y) <= epsion;
}

bool TM2dQueryer::IsEqual_TFRect(const TFRect& aRect, const TFRect& bRect) const {
  return IsEqual_Float(aRect.Left, bRect.Left) && IsEqual_Float(aRect.Top, bRect.Top) &&
         IsEqual_Float(aRect.Right, bRect.Right) && IsEqual_Float(aRect.Bottom, bRect.Bottom);
}

bool TM2dQueryer::IsEqual_TFLine(const TFLine& line1, const TFLine& line2) const {
  return IsEqual_TFPoint(line1.sXY(), line2.sXY()) && IsEqual_TFPoint(line1.eXY(), line2.eXY());
}

bool TM2dQueryer::IsEqual_TPoint(const TPoint& xy1, const TPoint& xy2) const { return xy1 == xy2; }

// The packed record's TFPoint fields are not 8-byte aligned: read them by value, never bind
// a reference to them.
bool TM2dQueryer::IsEqual_TStepRepeat(const TStepRepeat& stpRpt1, const TStepRepeat& stpRpt2) const {
  // Rotations are compared as plain numbers, so 0 and 360 degrees count as different; mirror
  // values 1 and 2 count as the same.
  const TFPoint shift1 = stpRpt1.srShiftXY, shift2 = stpRpt2.srShiftXY;
  return IsEqual_Float(stpRpt1.srCcwRotDeg, stpRpt2.srCcwRotDeg) &&
         (stpRpt1.srMirrorX != 0) == (stpRpt2.srMirrorX != 0) && IsEqual_TFPoint(shift1, shift2);
}

bool TM2dQueryer::IsEmpty_TDynFPoints(const TDynFPoints& aPoints) const { return aPoints.empty(); }

bool TM2dQueryer::IsEmpty_TDynEditStepRepeats(const TDynEditStepRepeats& aEdStpRpts) const {
  return aEdStpRpts.empty();
}

// A side of up to 1e-10 counts as no side at all. Because Top must lie above Bottom, a rectangle
// stored with Top = 0 and Bottom = 3 is empty here.
bool TM2dQueryer::IsEmpty_TFRect(const TFRect& aRect) const {
  return IsEqual_Float(aRect.Right, aRect.Left) || aRect.Left > aRect.Right || IsEqual_Float(aRect.Top, aRect.Bottom) ||
         aRect.Bottom > aRect.Top;
}

bool TM2dQueryer::IsEmpty_TStepRepeat(const TStepRepeat& aStpRpt) const {
  // The rotation is not reduced to one turn, so a placement of 360 degrees does not count as
  // empty.
  const TFPoint shift = aStpRpt.srShiftXY;
  return IsEqual_Float(aStpRpt.srCcwRotDeg, 0) && aStpRpt.srMirrorX == 0 && IsEqual_TFPoint(shift, TFPoint{0, 0});
}

// Checks the node's own objects before descending and stops at the first child that holds
// something. A nil child list marks the end of a branch, and the recursion goes as deep as the
// tree.
bool TM2dQueryer::IsEmpty_TQuadTreeNode(const TQuadTreeNode& aQuadTreeNode) const {
  if (aQuadTreeNode.nodeObjects != nullptr && aQuadTreeNode.nodeObjects->Count() > 0) return false;
  if (aQuadTreeNode.nodeChilds == nullptr) return true;
  for (const TQuadTreeNode& child : *aQuadTreeNode.nodeChilds)
    if (!IsEmpty_TQuadTreeNode(child)) return false;
  return true;
}

// Compares the two halves of a cross product, so the tolerance is on twice the triangle's area
// rather than on a distance. If two of the points coincide, the answer is true.
bool TM2dQueryer::IsCollinear(double x1, double y1, double x2, double y2, double x3, double y3) const {
  return IsEqual_Float((y2 - y1) * (x3 - x1), (x2 - x1) * (y3 - y1));
}

// The cross product must vanish within the tolerance; its size grows with the vector lengths. A
// zero vector is parallel to any finite one, and by the dot product test of IsPerpendicular also
// perpendicular to it.
bool TM2dQueryer::IsParallel(double ux, double uy, double vx, double vy) const {
  return IsEqual_Float(ux * vy, uy * vx);
}

bool TM2dQueryer::IsPerpendicular(double ux, double uy, double vx, double vy) const {
  return IsEqual_Float(ux * vx, -uy * vy);
}

// ===== Orientation and middle points =====

TRotateOrient TM2dQueryer::Orientation1(double ux, double uy, double vx, double vy) const {
  return ux * vy - uy * vx > 0 ? oCCW : oCW;
}

TRotateOrient TM2dQueryer::Orientation2(double Cx, double Cy, double sX, double sY, double eX, double eY) const {
  // The turn is seen from C: with C at (0, 0), s at (1, 0) and e at (0, 1) the cross product is 1,
  // so the result is oCCW.
  return Orientation1(sX - Cx, sY - Cy, eX - Cx, eY - Cy);
}

TFPoint TM2dQueryer::MiddlePoint_TFPoint(const TFPoint& aXY, const TFPoint& bXY) const {
  return {(aXY.X + bXY.X) / 2, (aXY.Y + bXY.Y) / 2};
}

TFPoint TM2dQueryer::Center_TFRect(const TFRect& aMinMax) const {
  return {(aMinMax.Left + aMinMax.Right) / 2, (aMinMax.Top + aMinMax.Bottom) / 2};
}

void TM2dQueryer::MiddlePoint_Arc(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                                  TRotateOrient arcOrient, double& arcMX, double& arcMY) const {
  // Starts at 0 so that an end on the centre gives a defined sweep (a whole turn for oCW).
  double sweep = 0;
  // The end point contributes its direction alone. The middle is the start turned about the
  // centre, so it has the start's radius even if the end lies at another distance.
  M2d().VectorsAngle_Radian_ByOrient(arcSX - arcCX, arcSY - arcCY, arcEX - arcCX, arcEY - arcCY, arcOrient, sweep);
  M2d().RotateXY_Radian(arcCX, arcCY, arcSX, arcSY, sweep / 2, arcMX, arcMY);
}

TFPoint TM2dQueryer::Get_Vector(const TFPoint& frXY, const TFPoint& toXY) const {
  return {toXY.X - frXY.X, toXY.Y - frXY.Y};
}

// Each axis is decided alone, so the point may also lie outside. In a rectangle with Left 0, Right
// 10, Bottom 0 and Top 4, the point (3, 3) is nearer to Left and to Top, giving (0, 4).
TFPoint TM2dQueryer::GetNearRectCornerXY(const TFRect& aRect, const TFPoint& aXY) const {
  return {std::fabs(aXY.X - aRect.Right) > std::fabs(aXY.X - aRect.Left) ? aRect.Left : aRect.Right,
          std::fabs(aXY.Y - aRect.Top) > std::fabs(aXY.Y - aRect.Bottom) ? aRect.Bottom : aRect.Top};
}

// ===== Containment =====

bool TM2dQueryer::InSideTFRect0(double aX, double aY, const TFRect& aRect) const {
  // Compares exactly and expects y-up: a rectangle with Top below Bottom contains no point.
  // InSideTRect uses the opposite y order.
  return aRect.Left <= aX && aX <= aRect.Right && aRect.Bottom <= aY && aY <= aRect.Top;
}

bool TM2dQueryer::InSideTFRect(const TFPoint& aXY, const TFRect& aRect) const {
  return InSideTFRect0(aXY.X, aXY.Y, aRect);
}

bool TM2dQueryer::InSideTFRect01(const TFRect& innRect, const TFRect& outRect) const {
  return innRect.Left >= outRect.Left && innRect.Right <= outRect.Right && innRect.Top <= outRect.Top &&
         innRect.Bottom >= outRect.Bottom;
}

bool TM2dQueryer::InSideTRect(const TPoint& aXY, const TRect& aRect) const {
  return aRect.Left <= aXY.X && aXY.X <= aRect.Right && aRect.Top <= aXY.Y && aXY.Y <= aRect.Bottom;
}

bool TM2dQueryer::InSideTRect01(const TRect& bRect, const TRect& aRect) const {
  return bRect.Left >= aRect.Left && bRect.Right <= aRect.Right && bRect.Top >= aRect.Top &&
         bRect.Bottom <= aRect.Bottom;
}

bool TM2dQueryer::PointInCircle(double Px, double Py, double Cx, double Cy, double Radius, double* pDist) const {
  // Works on squares to avoid a root, and pDist is filled in whether or not the point is inside.
  // Squaring also makes a negative Radius act like its positive value.
  const double d2 = DistanceSquare0(Px, Py, Cx, Cy);
  if (pDist != nullptr) *pDist = d2;
  return Radius * Radius >= d2;
}

bool TM2dQueryer::InSide_Circle(const TFPoint& aXY, const TFPoint& aCXY, double aRad) const {
  return PointInCircle(aXY.X, aXY.Y, aCXY.X, aCXY.Y, aRad);
}

bool TM2dQueryer::PointOnCircle(double Px, double Py, double Cx, double Cy, double Radius, double* pDist) const {
  const double d2 = DistanceSquare0(Px, Py, Cx, Cy);
  if (pDist != nullptr) *pDist = d2;
  // The tolerance applies to the squares, so it tightens as the circle grows: at a radius of 1000
  // it leaves about 5e-14 for the distance itself.
  return IsEqual_Float(Radius * Radius, d2);
}

bool TM2dQueryer::Inside_ThickLine(const TFPoint& aXY, const TFPoint& aSXY, const TFPoint& aEXY, double aRad) const {
  double xc, yc, dist;
  // aRad is half the line's thickness, and a point exactly that far away counts as inside. The
  // foot point in xc and yc is needed just to make the call.
  M2d().DistanceL2P(aSXY.X, aSXY.Y, aEXY.X, aEXY.Y, aXY.X, aXY.Y, xc, yc, dist);
  return dist <= aRad;
}

bool TM2dQueryer::PointOnLine(double aX, double aY, double sX, double sY, double eX, double eY) const {
  double xc, yc, dist;
  M2d().DistanceL2P(sX, sY, eX, eY, aX, aY, xc, yc, dist);
  return IsEqual_Float(dist, 0);
}

bool TM2dQueryer::PointOnSegment(double aX, double aY, double sX, double sY, double eX, double eY) const {
  // A point on the segment makes the way through it no longer than the segment. The tolerance
  // therefore limits the detour, not the sideways offset: at the middle of a segment of length 10,
  // an offset of 1e-5 adds about 2e-11 and still passes.
  return IsEqual_Float(Distance(eX, eY, sX, sY), Distance(aX, aY, sX, sY) + Distance(aX, aY, eX, eY));
}

// ===== Intersections =====

bool TM2dQueryer::Intersected_Line(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                   double y4, double& xc, double& yc, TLineIntersectionMode* pMode) const {
  TLineHit h = LineHit(x1, y1, x2, y2, x3, y3, x4, y4);
  // The side tests work on rounded slopes, so a point the two segments share exactly can
  // come out a hair off the other line. Such a shared end is a touch there.
  if (!h.found) h = SharedEndHit(x1, y1, x2, y2, x3, y3, x4, y4);
  if (h.found) {
    xc = h.x;
    yc = h.y;
  } else {
    xc = yc = cFarPositive;
  }
  // Both helpers return cNoHit on a miss, so the mode is already lNoIntersection in that case.
  if (pMode != nullptr) *pMode = h.mode;
  return h.found;
}

bool TM2dQueryer::Intersected_ExtendLine(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                         double y4, double& xc, double& yc, TLinesResult* pResult) const {
  // Each line is written as a * x + b * y + c = 0, with a = y2 - y1, b = x1 - x2 and c = B for the
  // first and the matching terms with C for the second; d is their determinant.
  const double d = (x1 - x2) * (y4 - y3) - (y2 - y1) * (x3 - x4);
  const double B = x2 * y1 - x1 * y2;
  const double C = y3 * x4 - y4 * x3;
  // The division by d below is reached only when the two products differ by more than 1e-10. A
  // zero-length line makes both products zero and so ends here too.
  if (IsEqual_Float((x1 - x2) * (y4 - y3), (y2 - y1) * (x3 - x4))) {
    // Parallel lines coincide when their constants stand in the same ratio as their other
    // coefficients. For (0, 0)-(2, 0) and (5, 3)-(6, 3), B is 0 and C is 3, so 0 is compared with
    // -6 and the result is lrParallel.
    if (pResult != nullptr) {
      // For lines of direction (1, 1) both sides of the coincidence test vanish whatever
      // the lines' offset, so the test cannot tell them apart; ask collinearity instead.
      const bool coLine = IsEqual_Float((x1 - x2) + (y2 - y1), 0)
                              ? IsCollinear(x1, y1, x2, y2, x3, y3)
                              : IsEqual_Float(B * ((y4 - y3) + (x3 - x4)), C * ((x1 - x2) + (y2 - y1)));
      *pResult = coLine ? lrCoLine : lrParallel;
    }
    return false;
  }
  // Cramer's rule on the two equations. For (0, 0)-(4, 4) and (0, 4)-(4, 0), B = 0, C = 16 and d =
  // 32, which gives 64 / 32 = 2 for both coordinates.
  xc = ((x3 - x4) * B - (x1 - x2) * C) / d;
  yc = ((y2 - y1) * C - (y4 - y3) * B) / d;
  if (pResult != nullptr) *pResult = lrCross;
  return true;
}

bool TM2dQueryer::Intersected_Circle(double cx1, double cy1, double rad1, double cx2, double cy2, double rad2) const {
  const double d2 = DistanceSquare0(cx1, cy1, cx2, cy2);
  // The lower bound rejects a circle lying inside the other without touching: radii 5 and 2 need a
  // centre distance of at least 3. Two identical circles pass with 0 on both sides of that bound.
  return (rad1 - rad2) * (rad1 - rad2) <= d2 && d2 <= (rad1 + rad2) * (rad1 + rad2);
}

bool TM2dQueryer::Intersected_Circle01(double cx1, double cy1, double rad1, double cx2, double cy2, double rad2,
                                       double& aX1, double& aY1, double& aX2, double& aY2) const {
  if (!Intersected_Circle(cx1, cy1, rad1, cx2, cy2, rad2)) return false;
  const double dx = cx2 - cx1, dy = cy2 - cy1;
  const double d = std::sqrt(dx * dx + dy * dy);
  // Equal circles on one centre pass the test above but have no separate crossing points, and the
  // direction between the centres would be divided by zero below.
  if (IsEqual_Float(d, 0)) return false;
  // a is the distance from the first centre to the common chord, measured along the line of
  // centres, and h is half that chord. Radii 5 and 5 with centres (0, 0) and (6, 0) give a = 3 and
  // h = 4, so the points are (3, -4) and (3, 4).
  const double a = (rad1 * rad1 + d * d - rad2 * rad2) / (2 * d);
  // Tangent circles can round rad1^2 - a^2 below zero: they touch in one point.
  const double h = std::sqrt(std::max(0.0, rad1 * rad1 - a * a));
  const double px = cx1 + (a / d) * dx, py = cy1 + (a / d) * dy;
  // The first point lies to the right of the direction from centre 1 to centre 2, the second to
  // the left.
  aX1 = px + dy * h / d;
  aY1 = py - dx * h / d;
  aX2 = px - dy * h / d;
  aY2 = py + dx * h / d;
  return true;
}

bool TM2dQueryer::Intersected_LineCircle(double Cx, double Cy, double rad, double sX, double sY, double eX, double eY,
                                         int32_t& aIntersectCount, double& aX1, double& aY1, double& aX2,
                                         double& aY2) const {
  // Has to be reset before the first put, which uses the count to choose between the two output
  // pairs.
  aIntersectCount = 0;
  const auto put = [&](double x, double y) {
    if (aIntersectCount == 0) {
      aX1 = x, aY1 = y;
    } else {
      aX2 = x, aY2 = y;
    }
    ++aIntersectCount;
  };
  const double L = Distance(sX, sY, eX, eY);
  if (IsEqual_Float(L, 0)) {
    // A point segment meets the circle only when it lies on it.
    if (IsEqual_Float(rad, Distance(sX, sY, Cx, Cy))) put(sX, sY);
    return aIntersectCount > 0;
  }
  // Work from the foot of the perpendicular on the infinite line, so that crossings are
  // right also when the foot lies beyond an end; keep those on the segment, start side first.
  const double ux = (eX - sX) / L, uy = (eY - sY) / L;
  const double tFoot = (Cx - sX) * ux + (Cy - sY) * uy;
  const double fx = sX + ux * tFoot, fy = sY + uy * tFoot;
  const double dPerp = Distance(fx, fy, Cx, Cy);
  // Positions are lengths from the start along a unit direction, so the segment is 0 to L, widened
  // by 1e-10 at both ends.
  const auto onSegment = [&](double t) { return t >= -cFloatEqualEps && t <= L + cFloatEqualEps; };
  // Tangency is tested before the miss test below; otherwise a radius that rounds slightly under
  // dPerp would be rejected instead of giving one point.
  if (IsEqual_Float(rad, dPerp)) {
    if (onSegment(tFoot)) put(fx, fy);
    return aIntersectCount > 0;
  }
  if (rad < dPerp) return false;
  // m is half the chord. For a circle of radius 5 about (0, 0) and the segment (-10, 3)-(0, 3),
  // tFoot is 10, dPerp 3 and m 4. Position 6 is kept as (-4, 3), position 14 lies past the end,
  // and the count is 1.
  const double m = std::sqrt(rad * rad - dPerp * dPerp);
  if (onSegment(tFoot - m)) put(fx - ux * m, fy - uy * m);
  if (onSegment(tFoot + m)) put(fx + ux * m, fy + uy * m);
  return aIntersectCount > 0;
}

bool TM2dQueryer::Intersected_LineCircle01(const TFPoint& cXY, double aRad, const TFPoint& sXY, const TFPoint& eXY,
                                           TFPoint* pXY1, TFPoint* pXY2) const {
  const double L = Distance(sXY, eXY);
  if (IsEqual_Float(L, 0)) return false;  // no direction to intersect along
  const double ux = (eXY.X - sXY.X) / L, uy = (eXY.Y - sXY.Y) / L;
  const double t0 = (cXY.X - sXY.X) * ux + (cXY.Y - sXY.Y) * uy;
  // k is the squared half chord: the radius squared minus the squared distance of the centre from
  // the line. With centre (0, 3), radius 5 and the line (-10, 0)-(10, 0), it is 25 - 109 + 100 =
  // 16. A tangent has k = 0 and can put the same point into both outputs.
  const double k = aRad * aRad - DistanceSquare(cXY, sXY) + t0 * t0;
  if (k < 0) return false;
  if (pXY1 == nullptr || pXY2 == nullptr) return true;
  const double r = std::sqrt(k);
  const double t1 = t0 - r, t2 = t0 + r;
  if (-cFloatEqualEps < t1 && t1 < L + cFloatEqualEps) *pXY1 = {sXY.X + ux * t1, sXY.Y + uy * t1};
  if (-cFloatEqualEps < t2 && t2 < L + cFloatEqualEps) *pXY2 = {sXY.X + ux * t2, sXY.Y + uy * t2};
  return true;
}

namespace {
// Overlap (touching counts) of two y-up boxes, integer or floating, and their common part.
template <class TRectKind>
bool RectsMeet(const TRectKind& aRect, const TRectKind& bRect, TRectKind* pAndRect) {
  const bool meet = aRect.Right >= bRect.Left && aRect.Left <= bRect.Right && aRect.Top >= bRect.Bottom &&
                    aRect.Bottom <= bRect.Top;
  if (meet && pAndRect != nullptr) {
    // Each field is computed from that same field of the inputs alone, so pAndRect may point at
    // one of them. Ranges 0..4 and 4..9 give 4..4, a common part of no width.
    pAndRect->Left = std::max(aRect.Left, bRect.Left);
    pAndRect->Right = std::min(aRect.Right, bRect.Right);
    pAndRect->Bottom = std::max(aRect.Bottom, bRect.Bottom);
    pAndRect->Top = std::min(aRect.Top, bRect.Top);
  }
  return meet;
}
}  // namespace

bool TM2dQueryer::IntersectedOrInSide_TFRect(const TFRect& aRect, const TFRect& bRect, TFRect* pAndRect) const {
  return RectsMeet(aRect, bRect, pAndRect);
}

bool TM2dQueryer::IntersectedOrInSide_TRect(const TRect& aRect, const TRect& bRect, TRect* pAndRect) const {
  return RectsMeet(aRect, bRect, pAndRect);
}

bool TM2dQueryer::Get_AndTFRect(const TFRect& aRect, const TFRect& bRect, TFRect& andRect) const {
  if (!IntersectedOrInSide_TFRect(aRect, bRect, &andRect)) return false;
  // Strict and without tolerance: an overlap narrower than 1e-10 still gives true here, while
  // IsEmpty_TFRect would call the same rectangle empty.
  return andRect.Left < andRect.Right && andRect.Bottom < andRect.Top;
}

// ===== Closest points =====

void TM2dQueryer::ClosestPointOnLineFromPoint(double x1, double y1, double x2, double y2, double Px, double Py,
                                              double& Nx, double& Ny) const {
  const double len2 = DistanceSquare0(x1, y1, x2, y2);
  if (len2 == 0) {  // a point has no line through it to project on
    Nx = x1, Ny = y1;
    return;
  }
  // t is not limited to 0..1, so the foot may lie beyond the ends. For (0, 0)-(4, 0) and P = (6,
  // 3), t is 24 / 16 = 1.5 and the foot is (6, 0); ClosestPointOnSegmentFromPoint gives (4, 0) for
  // the same input.
  const double t = ((x2 - x1) * (Px - x1) + (y2 - y1) * (Py - y1)) / len2;
  Nx = x1 + t * (x2 - x1);
  Ny = y1 + t * (y2 - y1);
}

void TM2dQueryer::ClosestPointOnSegmentFromPoint(double x1, double y1, double x2, double y2, double Px, double Py,
                                                 double& Nx, double& Ny) const {
  const double b = (x2 - x1) * (Px - x1) + (y2 - y1) * (Py - y1);
  const double len2 = DistanceSquare0(x1, y1, x2, y2);
  // Also catches a zero-length segment, where b is 0, so the division by len2 below does not meet
  // a zero.
  if (b <= 0) {
    Nx = x1, Ny = y1;
  } else if (b >= len2) {
    Nx = x2, Ny = y2;
  } else {
    const double t = b / len2;
    Nx = x1 + t * (x2 - x1);
    Ny = y1 + t * (y2 - y1);
  }
}

bool TM2dQueryer::GetNearestPointToLine(PVecPoint aPointHead, const TFPoint& aLineSXY, const TFPoint& aLineEXY,
                                        double& aX, double& aY) const {
  aX = aY = 0;
  double best = cFarPositive;
  for (PVecPoint p = aPointHead; p != nullptr; p = p->next) {
    double xc, yc, dist;
    M2d().DistanceL2P(aLineSXY.X, aLineSXY.Y, aLineEXY.X, aLineEXY.Y, p->XY.X, p->XY.Y, xc, yc, dist);
    // The node's own coordinates are kept, not the foot point on the line. The strict comparison
    // is what keeps the first node on a tie.
    if (dist < best) {
      best = dist;
      aX = p->XY.X, aY = p->XY.Y;
    }
  }
  return aPointHead != nullptr;
}

bool TM2dQueryer::GetFarestPointToLine(PVecPoint aPointHead, const TFPoint& aLineSXY, const TFPoint& aLineEXY,
                                       double& aX, double& aY) const {
  aX = aY = 0;
  // Distances are not negative, so the first node beats this start value even when it lies on the
  // line.
  double best = cFarNegative;
  for (PVecPoint p = aPointHead; p != nullptr; p = p->next) {
    double xc, yc, dist;
    M2d().DistanceL2P(aLineSXY.X, aLineSXY.Y, aLineEXY.X, aLineEXY.Y, p->XY.X, p->XY.Y, xc, yc, dist);
    if (dist > best) {
      best = dist;
      aX = p->XY.X, aY = p->XY.Y;
    }
  }
  return aPointHead != nullptr;
}

// ===== Counts, bounds and lengths =====

void TM2dQueryer::GetTVecPointsNum(PVecPoint aPointStart, PVecPoint aPointEnd, int32_t& aPointNum) const {
  aPointNum = CountNodes(aPointStart, aPointEnd);
}

void TM2dQueryer::GetTBzPointsNum(PBzPoint aPointStart, PBzPoint aPointEnd, int32_t& aPointNum) const {
  aPointNum = CountNodes(aPointStart, aPointEnd);
}

void TM2dQueryer::GetTNurbPointsNum(PNurbControlPoint aPointStart, PNurbControlPoint aPointEnd,
                                    int32_t& aPointNum) const {
  aPointNum = CountNodes(aPointStart, aPointEnd);
}

bool TM2dQueryer::GetMinMax_TDynFPoints(const TDynFPoints& aPts, double& aMinX, double& aMinY, double& aMaxX,
                                        double& aMaxY) const {
  if (aPts.empty()) {
    aMinX = aMinY = aMaxX = aMaxY = 0;
    return false;
  }
  StartBox(aMinX, aMinY, aMaxX, aMaxY);
  for (const TFPoint& p : aPts) FoldPoint(p.X, p.Y, aMinX, aMinY, aMaxX, aMaxY);
  return true;
}

bool TM2dQueryer::GetTDynPointsMinMax(const TDynFPoints& aPts, double& aMinX, double& aMinY, double& aMaxX,
                                      double& aMaxY) const {
  return GetMinMax_TDynFPoints(aPts, aMinX, aMinY, aMaxX, aMaxY);
}

bool TM2dQueryer::GetMinMax_TDynFPoints1(const TDynFPoints& aPts, TFRect& aMinMax) const {
  // The box function expects min X, min Y, max X, max Y, which in a y-up rectangle is Left,
  // Bottom, Right, Top; the order of these arguments carries the whole mapping.
  return GetMinMax_TDynFPoints(aPts, aMinMax.Left, aMinMax.Bottom, aMinMax.Right, aMinMax.Top);
}

bool TM2dQueryer::GetMinMax_TVecPoints(PVecPoint aPtHead, PVecPoint aPtTail, double& aMinX, double& aMinY,
                                       double& aMaxX, double& aMaxY) const {
  StartBox(aMinX, aMinY, aMaxX, aMaxY);
  for (PVecPoint p = aPtHead; p != nullptr; p = p->next) {
    FoldPoint(p->XY.X, p->XY.Y, aMinX, aMinY, aMaxX, aMaxY);
    // Checked after folding, so the tail node is part of the box. A tail that is not in the chain
    // lets the walk run to nil.
    if (p == aPtTail) break;
  }
  return aPtHead != nullptr;
}

bool TM2dQueryer::GetTVecPointsMinMax(PVecPoint aPointHead, double& aMinX, double& aMinY, double& aMaxX,
                                      double& aMaxY) const {
  return GetMinMax_TVecPoints(aPointHead, nullptr, aMinX, aMinY, aMaxX, aMaxY);
}

bool TM2dQueryer::GetMinMax_TDynFLines(const TDynFLines& aLines, double& aMinX, double& aMinY, double& aMaxX,
                                       double& aMaxY) const {
  if (aLines.empty()) {
    aMinX = aMinY = aMaxX = aMaxY = 0;
    return false;
  }
  StartBox(aMinX, aMinY, aMaxX, aMaxY);
  for (const TFLine& l : aLines) {
    FoldPoint(l.x1, l.y1, aMinX, aMinY, aMaxX, aMaxY);
    FoldPoint(l.x2, l.y2, aMinX, aMinY, aMaxX, aMaxY);
  }
  return true;
}

bool TM2dQueryer::GetMinMax_Line(const TFPoint& lnSXY, const TFPoint& lnEXY, double lnW, double& aMinX,
                                 double& aMinY, double& aMaxX, double& aMaxY) const {
  // Half the width is added on both axes whatever the line's direction: (0, 0)-(10, 0) with width
  // 2 gives X from -1 to 11 and Y from -1 to 1.
  const double h = lnW / 2;
  aMinX = std::min(lnSXY.X, lnEXY.X) - h;
  aMaxX = std::max(lnSXY.X, lnEXY.X) + h;
  aMinY = std::min(lnSXY.Y, lnEXY.Y) - h;
  aMaxY = std::max(lnSXY.Y, lnEXY.Y) + h;
  return true;
}

bool TM2dQueryer::GetMinMax_Arc(const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY,
                                TRotateOrient arcOrnt, double lnW, double& aMinX, double& aMinY, double& aMaxX,
                                double& aMaxY) const {
  StartBox(aMinX, aMinY, aMaxX, aMaxY);
  const double R = Distance(arcSXY, arcCXY);
  bool ok = R > 0;
  // Equal ends give the box directly from centre and radius, without the decoder or its buffer.
  // With a zero radius the box is still set to the centre while the result is false.
  if (IsEqual_TFPoint(arcSXY, arcEXY)) {
    aMinX = arcCXY.X - R, aMaxX = arcCXY.X + R;
    aMinY = arcCXY.Y - R, aMaxY = arcCXY.Y + R;
  } else {
    TM2dShapeDecoder& decoder = *TM2dShapeDecoder::Instance();
    // Must come before the setter, since it is the old value that has to be saved. The setting
    // belongs to the shared decoder, so other users of it see the changed value until this block
    // ends.
    TMinSegmentGuard keepSetting(decoder);
    decoder.SetMinCircleSegmentHeightMil(2);
    int32_t n = 0;
    // Overwrites the shared scratch buffer, so a caller must not expect points it left there to
    // survive this call. Only the first n entries belong to this arc.
    decoder.ArcToPolyLine02(arcCXY, arcSXY, arcEXY, arcOrnt, 0, *gScratchFPoints, n);
    const TConstFPoints& pts = *gScratchFPoints;
    for (int32_t i = 0; i < n; ++i) FoldPoint(pts[i].X, pts[i].Y, aMinX, aMinY, aMaxX, aMaxY);
    // A run too long for the buffer leaves no box to report.
    if (n == 0) ok = false;
  }
  if (!IsEqual_Float(lnW, 0)) {
    const double h = lnW / 2;
    aMinX -= h, aMinY -= h;
    aMaxX += h, aMaxY += h;
  }
  return ok;
}

// Averages the nodes, not the enclosed area, so a repeated node counts twice: x values 0, 4, 4, 4
// give 3. The early return on an empty chain keeps n at 1 or more for the divisions.
bool TM2dQueryer::GetTVecPointsGravityCenter(PVecPoint aPointHead, double& aCX, double& aCY) const {
  aCX = aCY = 0;
  if (aPointHead == nullptr) return false;
  double sx = 0, sy = 0;
  int64_t n = 0;
  for (PVecPoint p = aPointHead; p != nullptr; p = p->next, ++n) {
    sx += p->XY.X;
    sy += p->XY.Y;
  }
  aCX = sx / static_cast<double>(n);
  aCY = sy / static_cast<double>(n);
  return true;
}

void TM2dQueryer::GetLength_TVectPoints(PVecPoint aPointStart, PVecPoint aPointEnd, double& aLength) const {
  aLength = 0;
  // A nil start, the end node and the last node each stop the walk, so a start equal to the end
  // gives 0. No closing chord from the last node back to the first is added.
  for (PVecPoint p = aPointStart; p != nullptr && p != aPointEnd && p->next != nullptr; p = p->next)
    aLength += Distance(p->XY, p->next->XY);
}

void TM2dQueryer::GetLength_TConstFPoints(const TConstFPoints& aPolylines, int32_t aStID, int32_t aEndID,
                                          double& aLength) const {
  aLength = 0;
  // With both ends valid and the start below the end, index i + 1 in the loop stays within the
  // checked range. From 2 to 5 three chords are summed.
  if (aStID >= aEndID || !TConstFPoints::ValidIndex(aStID) || !TConstFPoints::ValidIndex(aEndID)) return;
  for (int32_t i = aStID; i < aEndID; ++i) aLength += Distance(aPolylines[i], aPolylines[i + 1]);
}

double TM2dQueryer::Distance(const TFPoint& xy1, const TFPoint& xy2) const {
  return Distance(xy1.X, xy1.Y, xy2.X, xy2.Y);
}

double TM2dQueryer::Distance(double x1, double y1, double x2, double y2) const {
  return std::sqrt(DistanceSquare0(x1, y1, x2, y2));
}

double TM2dQueryer::DistanceSquare(const TFPoint& xy1, const TFPoint& xy2) const {
  return DistanceSquare0(xy1.X, xy1.Y, xy2.X, xy2.Y);
}

// The other distance functions end up here. Code that merely compares distances can use the square
// and save the root.
double TM2dQueryer::DistanceSquare0(double x1, double y1, double x2, double y2) const {
  const double dx = x2 - x1, dy = y2 - y1;
  return dx * dx + dy * dy;
}

// ===== Statistics =====

namespace {
// Sorts in place, so the new order stays visible to the caller after the statistics call returns.
void SortAscending(TDynFloats& aValues, bool doSort) {
  if (doSort) TUtyDataManager::Instance()->IncSortData_TFloatArray(aValues);
}
}  // namespace

bool TM2dQueryer::Value_Mean(TDynFloats& aFloatValues, double& aMeanVal, bool doSort) const {
  aMeanVal = 0;
  if (aFloatValues.empty()) return false;
  if (aFloatValues.size() == 1) {
    aMeanVal = aFloatValues[0];
    return true;
  }
  // The mean does not depend on the order beyond rounding, so doSort matters here mainly for the
  // state in which the array is left.
  SortAscending(aFloatValues, doSort);
  double sum = 0;
  for (double v : aFloatValues) sum += v;
  aMeanVal = sum / static_cast<double>(aFloatValues.size());
  return true;
}

bool TM2dQueryer::Value_Median(TDynFloats& aFloatValues, double& aMedianVal, bool doSort) const {
  aMedianVal = 0;
  if (aFloatValues.empty()) return false;
  if (aFloatValues.size() == 1) {
    aMedianVal = aFloatValues[0];
    return true;
  }
  SortAscending(aFloatValues, doSort);
  // Four values 1, 3, 5, 9 give h = 3 and i = 1, hence (3 + 5) / 2 = 4; five values give h = 4 and
  // the middle element at index 2. Without sorting this picks by position, so the array must
  // already be in order.
  const size_t h = aFloatValues.size() - 1, i = h / 2;
  aMedianVal = h % 2 == 1 ? (aFloatValues[i] + aFloatValues[i + 1]) / 2 : aFloatValues[i];
  return true;
}

bool TM2dQueryer::Value_MinMax(TDynFloats& aFloatValues, double& aMin, double& aMax, bool doSort) const {
  aMin = aMax = 0;
  if (aFloatValues.empty()) return false;
  // A single value needs no sort: front and back are the same element.
  SortAscending(aFloatValues, doSort && aFloatValues.size() > 1);
  aMin = aFloatValues.front();
  aMax = aFloatValues.back();
  return true;
}

// ===== Polygon containment (forwarded to the polygon manager) =====

bool TM2dQueryer::InSide_Polygon(const TFPoint& aXY, const TDynFPoints& aPolygon) const {
  // The array is handed on as it is, without a check for an empty polygon, so the polygon manager
  // alone decides the result.
  return TM2dPolygonManager::Instance()->IsPtInPolygon(aXY, aPolygon);
}

bool TM2dQueryer::InSide_Polygon_PVecPoint(const TFPoint& aXY, PVecPoint ptH, PVecPoint ptT) const {
  return TM2dPolygonManager::Instance()->IsPtInPolygon_PVecPoint(aXY, ptH, ptT);
}
