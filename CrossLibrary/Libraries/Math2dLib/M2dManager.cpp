// The geometry kernel's core arithmetic: angles, rotation, vectors, lines, record makers and
// arc centres. The manager's other concerns are M2dContainers.cpp, M2dStepRepeatConversions.cpp,
// M2dRectangles.cpp and M2dDistances.cpp.
#include "M2dManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "M2dGlobals.h"
#include "M2dQueryer.h"

namespace {
// Dereferences the singleton directly, so it may be used only while the queryer exists; start-up
// creates the queryer after this manager.
const TM2dQueryer& Queryer() { return *TM2dQueryer::Instance(); }

constexpr double cPi = std::numbers::pi;
constexpr double cTwoPi = 2.0 * std::numbers::pi;
constexpr double cHalfSqrt2 = 0.707106781186547;  // the normal of a zero-length vector, per axis

// Brings v into [0, aPeriod) by adding or subtracting whole periods. Large magnitudes are
// reduced with fmod first, so the loop stays short and ends even where v - aPeriod == v;
// fmod is exact, as is each subtraction above one period, so the result is the plain loop's.
// Non-finite values stay as they are.
double RegularPeriod(double v, double aPeriod) {
  // Without this test fmod would turn an infinity into NaN.
  if (!std::isfinite(v)) return v;
  // Adding must come before subtracting: a tiny negative such as -1e-20 plus 360 rounds to exactly
  // 360, which the second loop then brings to 0.
  if (std::fabs(v) >= 1e6) v = std::fmod(v, aPeriod);
  while (v < 0) v += aPeriod;
  while (v >= aPeriod) v -= aPeriod;
  return v;
}

// Signed angle from u to v in [-pi, pi); false (a untouched) when u or v has zero length.
bool SignedAngle(double ux, double uy, double vx, double vy, double& a) {
  // Equal vectors give an exact 0 without going through acos; two zero vectors also end here and
  // count as angle 0.
  if (IsEqual(ux, vx) && IsEqual(uy, vy)) {
    a = 0;
    return true;
  }
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (IsEqual(lu, 0) || IsEqual(lv, 0)) return false;
  // Rounding can push the cosine of nearly parallel vectors just past 1, where acos would return
  // NaN.
  const double c = std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0);
  // acos yields only the size of the angle, 0 to pi, and the cross product supplies the sign. From
  // (1, 0) to (0, -1) the cross product is -1, giving -pi/2. Opposite vectors have a zero cross
  // product and give -pi, which is why the range includes -pi but not pi.
  a = std::acos(c);
  if (!((ux * vy - uy * vx) > 0)) a = -a;  // zero or negative cross product: clockwise
  return true;
}

// The signed angle as a turn in the given sense: [0, period) for oCCW, [-period, 0) for oCW.
// Plain IEEE comparisons: -0.0 is not negative (CCW keeps 0) but is >= 0 (CW gives -period).
double TurnByOrient(double a, TRotateOrient aOrient, double aPeriod) {
  // With a period of 360, -90 becomes 270 for oCCW and stays -90 for oCW, while 90 stays 90 for
  // oCCW and becomes -270 for oCW.
  if (aOrient == oCCW) return a < 0 ? a + aPeriod : a;
  return a >= 0 ? a - aPeriod : a;
}

}  // namespace

// ===== Angles =====

double TM2dManager::DegreeToRadian(double aDegree) { return aDegree * (cPi / 180.0); }
double TM2dManager::RadianToDegree(double aRadian) { return aRadian * (180.0 / cPi); }

void TM2dManager::RegularDegree_Int(int32_t& aDegree) { aDegree = QuickDegreeIndex(aDegree); }
void TM2dManager::RegularDegree_Float(double& aDegree) { aDegree = RegularPeriod(aDegree, 360.0); }
void TM2dManager::RegularRadian(double& aRadian) { aRadian = RegularPeriod(aRadian, cTwoPi); }

// The three lookups accept negative and large angles, -30 reading entry 330, but need the tables
// filled first.
double TM2dManager::QuickSin(int32_t aDegree) { return gSinTable[QuickDegreeIndex(aDegree)]; }
double TM2dManager::QuickCos(int32_t aDegree) { return gCosTable[QuickDegreeIndex(aDegree)]; }
double TM2dManager::QuickTan(int32_t aDegree) { return gTanTable[QuickDegreeIndex(aDegree)]; }

// ===== Rotation =====

void TM2dManager::RotateXY_Radian(double cX, double cY, double aX, double aY, double aRadian, double& nX,
                                  double& nY) {
  RotateXY(cX, cY, aX, aY, std::cos(aRadian), std::sin(aRadian), nX, nY);
}

void TM2dManager::RotateXY_Degree(double cX, double cY, double aX, double aY, double aDegree, double& nX,
                                  double& nY) {
  RotateXY_Radian(cX, cY, aX, aY, DegreeToRadian(aDegree), nX, nY);
}

void TM2dManager::RotateXY_DegreeQuick(double cX, double cY, double aX, double aY, int32_t aDegree, double& nX,
                                       double& nY) {
  RegularDegree_Int(aDegree);
  const double dx = aX - cX, dy = aY - cY;
  // Quarter turns are written out because the table's cosine of 90 degrees is a tiny nonzero
  // number. Point (3, 1) about (1, 1) at 90 has dx 2 and dy 0 and lands exactly on (1, 3).
  switch (aDegree) {
    case 90: nX = cX - dy, nY = cY + dx; return;
    case 180: nX = cX - dx, nY = cY - dy; return;
    case 270: nX = cX + dy, nY = cY - dx; return;
    default: RotateXY(cX, cY, aX, aY, gCosTable[aDegree], gSinTable[aDegree], nX, nY);
  }
}

// ===== Vectors =====

void TM2dManager::VectorAdd(double ux, double uy, double vx, double vy, double& nx, double& nY) {
  // Operands arrive by value, so the results may overwrite the caller's own input variables.
  nx = ux + vx;
  nY = uy + vy;
}

void TM2dManager::VectorSub(double ux, double uy, double vx, double vy, double& nx, double& nY) {
  nx = ux - vx;
  nY = uy - vy;
}

void TM2dManager::VectorScale(double ux, double uy, double aScale, double& vX, double& vY) {
  vX = ux * aScale;
  vY = uy * aScale;
}

void TM2dManager::VectorDotProduct(double ux, double uy, double vx, double vy, double& aDotProduct) {
  aDotProduct = ux * vx + uy * vy;
}

// Positive when v lies counter-clockwise of u: (1, 0) and (0, 1) give 1.
void TM2dManager::VectorCrossProduct(double ux, double uy, double vx, double vy, double& aCrossProduct) {
  aCrossProduct = ux * vy - uy * vx;
}

void TM2dManager::VectorNormalize(double uX, double uY, double& vX, double& vY) {
  const double len = std::hypot(uX, uY);
  // A zero vector has no direction, so the 45 degree diagonal is returned; callers still get a
  // vector of unit length and never divide by zero.
  if (IsEqual(len, 0)) {
    vX = vY = cHalfSqrt2;
    return;
  }
  vX = uX / len;
  vY = uY / len;
}

void TM2dManager::VectorAngle_Radian(double vX, double vY, double& aRadian) {
  // Exact zero tests: the axis directions come out exactly.
  if (vX != 0 && vY != 0) aRadian = std::atan2(vY, vX);
  else if (vX == 0 && vY != 0) aRadian = vY > 0 ? cPi / 2 : -cPi / 2;
  else if (vY == 0 && vX != 0) aRadian = vX < 0 ? cPi : 0;
  else aRadian = 0;
  // atan2 gives negative angles below the X axis; this lifts them into [0, 2 pi), so (0, -1) gives
  // 3 pi/2 rather than -pi/2.
  RegularRadian(aRadian);
}

void TM2dManager::VectorAngle_Degree(double vX, double vY, double& aDegree) {
  double r;
  VectorAngle_Radian(vX, vY, r);
  aDegree = RadianToDegree(r);
}

// When no angle can be formed, aRadian keeps its incoming value, so the caller should set it
// beforehand.
void TM2dManager::VectorsAngle_Radian(double ux, double uy, double vx, double vy, double& aRadian) {
  double a;
  if (SignedAngle(ux, uy, vx, vy, a)) aRadian = a;
}

void TM2dManager::VectorsAngle_Degree(double ux, double uy, double vx, double vy, double& aDegree) {
  double a;
  if (SignedAngle(ux, uy, vx, vy, a)) aDegree = RadianToDegree(a);
}

void TM2dManager::VectorsAngle_Radian_ByOrient(double ux, double uy, double vx, double vy,
                                               TRotateOrient aRotateOrient, double& aRadian) {
  double a = aRadian;  // a zero vector leaves the incoming value to be adjusted
  SignedAngle(ux, uy, vx, vy, a);
  aRadian = TurnByOrient(a, aRotateOrient, cTwoPi);
}

void TM2dManager::VectorsAngle_Degree_ByOrient(double ux, double uy, double vx, double vy,
                                               TRotateOrient aRotateOrient, double& aDegree) {
  // The two branches use different periods because a computed angle is still in radians, while the
  // incoming aDegree is already in degrees.
  double a;
  if (SignedAngle(ux, uy, vx, vy, a)) aDegree = RadianToDegree(TurnByOrient(a, aRotateOrient, cTwoPi));
  else aDegree = TurnByOrient(aDegree, aRotateOrient, 360.0);
}

// Moves (oX, oY) by moveL in the direction from s to e; a negative moveL goes backwards. With s
// (0, 0), e (3, 4) and moveL 10, the point (1, 1) goes to (7, 9).
void TM2dManager::VectorMoveAlong(double sx, double sy, double ex, double ey, double oX, double oY, double moveL,
                                  double& nX, double& nY) {
  nX = oX;
  nY = oY;
  if (IsEqual(moveL, 0) || (sx == ex && sy == ey)) return;
  // On horizontal and vertical lines the other coordinate stays untouched and the step is exactly
  // moveL, with no division.
  if (sy == ey) {
    nX = ex > sx ? oX + moveL : oX - moveL;
  } else if (sx == ex) {
    nY = ey > sy ? oY + moveL : oY - moveL;
  } else {
    const double dx = ex - sx, dy = ey - sy, len = std::hypot(dx, dy);
    nX = oX + dx * moveL / len;
    nY = oY + dy * moveL / len;
  }
}

// Unlike VectorMoveAlong, a zero direction still moves the point, along the diagonal that
// VectorNormalize substitutes.
void TM2dManager::VectorMoveAlong01(double aX, double aY, double uX, double uY, double moveL, double& nAX,
                                    double& nAY) {
  double vx, vy;
  VectorNormalize(uX, uY, vx, vy);
  nAX = aX + vx * moveL;
  nAY = aY + vy * moveL;
}

// ===== Lines =====

void TM2dManager::LineShift(double sx, double sy, double ex, double ey, double offsetL, double& nsx, double& nsy,
                            double& nex, double& ney) {
  // (dy, -dx) is the normal on the right of the direction from s to e, so a positive offset shifts
  // right and a negative one left. Line (0, 0) to (10, 0) with offset 2 becomes (0, -2) to (10,
  // -2).
  const double dx = ex - sx, dy = ey - sy;
  const double nx = offsetL >= 0 ? dy : -dy;
  const double ny = offsetL >= 0 ? -dx : dx;
  const double d = std::fabs(offsetL);
  VectorMoveAlong01(sx, sy, nx, ny, d, nsx, nsy);
  VectorMoveAlong01(ex, ey, nx, ny, d, nex, ney);
}

void TM2dManager::LineSidePoint(double sx, double sy, double ex, double ey, double offsetL, double& midX,
                                double& midY, double& sideX, double& sideY) {
  // Finds the point offsetL to the left of the midpoint, or to the right when negative, by walking
  // the hypotenuse along the line and then turning it about s. For (0, 0) to (6, 0) and offset 4,
  // h is 3, the walk reaches (5, 0) and the turn gives (3, 4). A line of zero length returns its
  // midpoint.
  midX = (sx + ex) / 2;
  midY = (sy + ey) / 2;
  sideX = midX;
  sideY = midY;
  if (IsEqual(std::hypot(ex - sx, ey - sy), 0)) return;
  const double h = std::hypot(midX - sx, midY - sy);
  double px, py;
  VectorMoveAlong(sx, sy, ex, ey, sx, sy, std::sqrt(h * h + offsetL * offsetL), px, py);
  RotateXY_Radian(sx, sy, px, py, std::atan2(offsetL, h), sideX, sideY);
}

void TM2dManager::LineSidePoint0(double sx, double sy, double ex, double ey, double offsetL, double aX, double aY,
                                 double& aSideX, double& aSideY) {
  // Same construction from a given point, but with the angle negated: a positive offset goes
  // right, so (3, 0) on the line (0, 0) to (6, 0) with offset 4 gives (3, -4). Only the distance
  // from s is used, so the point must lie on the ray from s through e.
  aSideX = aX;
  aSideY = aY;
  if (IsEqual(std::hypot(ex - sx, ey - sy), 0)) return;
  const double h = std::hypot(aX - sx, aY - sy);
  double px, py;
  VectorMoveAlong(sx, sy, ex, ey, sx, sy, std::sqrt(h * h + offsetL * offsetL), px, py);
  RotateXY_Radian(sx, sy, px, py, std::atan2(-offsetL, h), aSideX, aSideY);
}

// ===== Record makers and normalisers =====

TFPoint TM2dManager::FPoint(double x, double y) { return {x, y}; }

TFRect TM2dManager::FRect(double aLeft, double aTop, double aRight, double aBottom, bool aDoCheck) {
  if (!aDoCheck) return {aLeft, aTop, aRight, aBottom};
  // Top receives the larger Y here, the reverse of Regular_TRect: corners (0, 0) and (4, 3) give
  // Left 0, Top 3, Right 4, Bottom 0.
  return {std::min(aLeft, aRight), std::max(aTop, aBottom), std::max(aLeft, aRight), std::min(aTop, aBottom)};
}

TFRect TM2dManager::FRect1(const TFPoint& aXY, const TFPoint& bXY) { return FRect(aXY.X, aXY.Y, bXY.X, bXY.Y, true); }

TStepRepeat TM2dManager::StepRepeat(const TFPoint& datumnXY, double ccwDeg, TBool32 mirrorX, const TFPoint& shiftXY) {
  TStepRepeat r;
  r.srDatumnXY = datumnXY;
  r.srCcwRotDeg = ccwDeg;
  r.srMirrorX = mirrorX;
  r.srShiftXY = shiftXY;
  return r;
}

TFPoint TM2dManager::Add_TFPoint(const TFPoint& aXY, const TFPoint& bXY) { return {aXY.X + bXY.X, aXY.Y + bXY.Y}; }

TFPoint TM2dManager::GetDXY(const TFPoint& frXY, const TFPoint& toXY) { return {toXY.X - frXY.X, toXY.Y - frXY.Y}; }

void TM2dManager::RegularMinMax(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  if (aMinX > aMaxX) std::swap(aMinX, aMaxX);
  if (aMinY > aMaxY) std::swap(aMinY, aMaxY);
}

// Integer rectangles end with Top as the smaller Y.
void TM2dManager::Regular_TRect(TRect& aRect) {
  if (aRect.Right < aRect.Left) std::swap(aRect.Left, aRect.Right);
  if (aRect.Bottom < aRect.Top) std::swap(aRect.Top, aRect.Bottom);
}

// Only the coordinates change places; any other fields stay with their own node.
void TM2dManager::SwapTVecPoint(TVecPoint& vPt1, TVecPoint& vPt2) { std::swap(vPt1.XY, vPt2.XY); }

// ===== Arcs =====

void TM2dManager::ArcCenterPoint(double arcSX, double arcSY, double arcEX, double arcEY, double aRadius,
                                 TRotateOrient arcOrient, double& arcCX, double& arcCY, std::string* pErrMsg) {
  if (pErrMsg != nullptr) pErrMsg->clear();
  const double half = std::hypot(arcEX - arcSX, arcEY - arcSY) / 2;
  // A radius shorter than half the chord cannot reach both ends, so it is raised to half the
  // chord. This keeps the square root's argument from going negative and puts the centre on the
  // chord's midpoint.
  const double r = std::max(aRadius, half);
  // h is the distance from chord to centre. From (0, 0) to (6, 0) with radius 5, half is 3 and h
  // is 4, so the centre is (3, 4) for oCCW and (3, -4) for oCW. The arc in the given sense is
  // therefore never more than a half circle. Coinciding ends give that point itself as the centre,
  // whatever the radius.
  const double h = std::sqrt(r * r - half * half);
  double midX, midY;
  LineSidePoint(arcSX, arcSY, arcEX, arcEY, arcOrient == oCCW ? h : -h, midX, midY, arcCX, arcCY);
}

void TM2dManager::ArcMiddlePoint(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                                 TRotateOrient arcOrient, double& arcMX, double& arcMY) {
  Queryer().MiddlePoint_Arc(arcCX, arcCY, arcSX, arcSY, arcEX, arcEY, arcOrient, arcMX, arcMY);
}
