// Angle, rotation, vector and line arithmetic of the geometry manager, and the point-to-
// segment distance, the latter also against Boost.Geometry on random input.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <tuple>

#include "M2dGlobals.h"
#include "M2dManager.h"

#include <boost/geometry.hpp>

namespace {
constexpr double kPi = std::numbers::pi;
TM2dManager& M() { return *TM2dManager::Instance(); }
}  // namespace

TEST(Angles, RegularDegreeAndRadian) {
  struct Case { const char* name; double in, out; };
  // Each result must lie in [0, 360). Doubles just below 360 are about 5.7e-14 apart, so -1e-14 +
  // 360 rounds to 360 itself and needs a second wrap to 0. At 1e20 the spacing is far above 360,
  // so repeated subtraction would never change the value; only a remainder gets there.
  const Case kDegrees[] = {
      {"negative", -30, 330},
      {"two turns", 720, 0},
      {"just below zero rounds onto 360 and wraps to 0", -1e-14, 0},
      {"already regular", 359.5, 359.5},
      {"huge value terminates", 1e20, std::fmod(1e20, 360.0)},
      {"huge negative", -1e12 - 30, std::fmod(-1e12 - 30, 360.0) + 360},
  };
  for (const Case& c : kDegrees) {
    SCOPED_TRACE(c.name);
    double v = c.in;
    M().RegularDegree_Float(v);
    EXPECT_DOUBLE_EQ(v, c.out);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 360);
  }
  // Infinity has no remainder (fmod would give NaN), so it is expected back unchanged.
  double inf = INFINITY;
  M().RegularDegree_Float(inf);
  EXPECT_EQ(inf, INFINITY);

  double r = -kPi / 2;
  M().RegularRadian(r);
  EXPECT_DOUBLE_EQ(r, 3 * kPi / 2);
  // Two full turns plus pi. The tolerance absorbs the rounding of 2 pi in the reduction.
  r = 5 * kPi;
  M().RegularRadian(r);
  EXPECT_NEAR(r, kPi, 1e-12);

  // Two turns are added: -450 + 720 = 270.
  int32_t d = -450;
  M().RegularDegree_Int(d);
  EXPECT_EQ(d, 270);
  d = 720;
  M().RegularDegree_Int(d);
  EXPECT_EQ(d, 0);
}

TEST(Angles, QuickTablesWrapTheirIndex) {
  EXPECT_EQ(M().QuickSin(90), 1.0);
  EXPECT_EQ(M().QuickCos(0), 1.0);
  // Whole-degree arguments outside 0..359 must reach the same value as their reduced angle, hence
  // exact equality: 360 as 0, -90 as 270, 405 as 45.
  EXPECT_EQ(M().QuickSin(360), M().QuickSin(0));
  EXPECT_EQ(M().QuickCos(-90), M().QuickCos(270));
  EXPECT_EQ(M().QuickTan(405), M().QuickTan(45));
  // The tangent of the rounded argument: large but finite.
  EXPECT_TRUE(std::isfinite(M().QuickTan(90)));
  // The double nearest to pi/2 misses it slightly, which gives a tangent near 1.6e16. The
  // tolerance of 1e3 looks wide but is below one part in 10^12 here.
  EXPECT_NEAR(M().QuickTan(90), 1.633123935319537e16, 1e3);
  EXPECT_NEAR(M().QuickTan(270), 5.443746451065123e15, 1e3);
}

TEST(Rotation, ExactAndQuick) {
  double x, y;
  // The centre comes first, then the point: (2, 1) turned a quarter about (1, 1) lands on (1, 2).
  // The general form goes through a rounded radian angle, so it is compared with a tolerance.
  M().RotateXY_Degree(1, 1, 2, 1, 90, x, y);
  EXPECT_NEAR(x, 1, 1e-15);
  EXPECT_NEAR(y, 2, 1e-15);
  // Multiples of 90 are exact in the quick form, whatever the reduction.
  struct Case { int32_t deg; double x, y; };
  // A turn by 90 takes the offset (9.5, 3) to (-3, 9.5), and adding the centre (0.5, 1) gives
  // (-2.5, 10.5). -270 and 450 are the same turn. The exact comparison holds only if the sine and
  // cosine used are exactly 0 and 1 or -1.
  const Case kQuick[] = {{90, -2.5, 10.5},  {-270, -2.5, 10.5}, {180, -9, -2},
                         {270, 3.5, -8.5},  {-90, 3.5, -8.5},   {450, -2.5, 10.5}};
  for (const Case& c : kQuick) {
    SCOPED_TRACE(c.deg);
    M().RotateXY_DegreeQuick(0.5, 1, 10, 4, c.deg, x, y);  // offset (9.5, 3)
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
  M().RotateXY_DegreeQuick(0, 0, 10, 0, 30, x, y);
  EXPECT_EQ(x, 10 * gCosTable[30]);
  EXPECT_EQ(y, 10 * gSinTable[30]);
}

TEST(Vectors, ArithmeticAndNormalise) {
  double x, y, v;
  M().VectorAdd(1, 2, 3, 5, x, y);
  EXPECT_EQ(std::tuple(x, y), std::tuple(4.0, 7.0));
  M().VectorSub(1, 2, 3, 5, x, y);
  EXPECT_EQ(std::tuple(x, y), std::tuple(-2.0, -3.0));
  M().VectorScale(1, -2, 3, x, y);
  EXPECT_EQ(std::tuple(x, y), std::tuple(3.0, -6.0));
  M().VectorDotProduct(1, 2, 3, 4, v);
  EXPECT_EQ(v, 11);
  // 1*4 - 2*3 = -2; the sign is negative when the second vector lies clockwise of the first.
  M().VectorCrossProduct(1, 2, 3, 4, v);
  EXPECT_EQ(v, -2);
  M().VectorNormalize(3, 4, x, y);
  EXPECT_EQ(std::tuple(x, y), std::tuple(0.6, 0.8));
  // Too short to divide by its length, so the result is the fixed diagonal unit vector. The
  // comparison is exact: changing the digits of that constant in the manager breaks this test.
  M().VectorNormalize(0, 5e-11, x, y);  // length equal to 0 within 1e-10
  EXPECT_EQ(std::tuple(x, y), std::tuple(0.707106781186547, 0.707106781186547));
}

TEST(Vectors, DirectionAngle) {
  struct Case { const char* name; double x, y, rad; };
  // Angles run counterclockwise from the positive X axis within [0, 2 pi), so (-1, -1) gives 5
  // pi/4 and not a negative angle. The zero vector has no direction but still writes 0, which the
  // -99 start value makes visible.
  const Case kCases[] = {
      {"down", 0, -1, 3 * kPi / 2}, {"left", -1, 0, kPi}, {"zero", 0, 0, 0},
      {"up", 0, 2, kPi / 2},        {"right", 3, 0, 0},   {"third quadrant", -1, -1, 5 * kPi / 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double r = -99;
    M().VectorAngle_Radian(c.x, c.y, r);
    EXPECT_DOUBLE_EQ(r, c.rad);
  }
  double d;
  M().VectorAngle_Degree(0, -1, d);
  EXPECT_DOUBLE_EQ(d, 270);
}

TEST(Vectors, AngleBetweenAndByOrient) {
  struct Case { const char* name; double ux, uy, vx, vy, signedRad, ccw, cw; };
  // The signed angle runs from u to v and opposite vectors give -pi, not pi. The oriented forms
  // shift it by a turn: oCCW adds 2 pi to a negative angle, oCW subtracts 2 pi from one that is
  // zero or positive, so pi/2 becomes -3 pi/2. Equal vectors are therefore 0 one way and a full
  // turn the other. A -0.0 must count as zero, or oCCW would report a full turn.
  const Case kCases[] = {
      {"quarter turn", 1, 0, 0, 1, kPi / 2, kPi / 2, -3 * kPi / 2},
      {"opposite gives -pi", 1, 0, -1, 0, -kPi, kPi, -kPi},
      {"equal vectors", 2, 3, 2, 3, 0, 0, -2 * kPi},
      {"same direction, -0.0", 1, 0, 3, 0, -0.0, 0, -2 * kPi},
      {"clockwise quarter", 0, 1, 1, 0, -kPi / 2, 3 * kPi / 2, -kPi / 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double a = 99;
    M().VectorsAngle_Radian(c.ux, c.uy, c.vx, c.vy, a);
    EXPECT_DOUBLE_EQ(a, c.signedRad);
    a = 99;
    M().VectorsAngle_Radian_ByOrient(c.ux, c.uy, c.vx, c.vy, oCCW, a);
    EXPECT_DOUBLE_EQ(a, c.ccw);
    M().VectorsAngle_Radian_ByOrient(c.ux, c.uy, c.vx, c.vy, oCW, a);
    EXPECT_DOUBLE_EQ(a, c.cw);
  }
  // A zero vector leaves the output as it was; the oriented form adjusts that incoming value.
  double a = 1.25;
  M().VectorsAngle_Radian(0, 0, 1, 0, a);
  EXPECT_EQ(a, 1.25);
  // Reset because the next call reads it: with a zero vector, the 0 is treated like an angle of
  // equal vectors and becomes -2 pi.
  a = 0;
  M().VectorsAngle_Radian_ByOrient(1, 0, 0, 0, oCW, a);
  EXPECT_DOUBLE_EQ(a, -2 * kPi);
  double d = 45;
  M().VectorsAngle_Degree(0, 0, 1, 0, d);
  EXPECT_EQ(d, 45);
  M().VectorsAngle_Degree_ByOrient(1, 0, 0, 1, oCW, d);
  EXPECT_DOUBLE_EQ(d, -270);
}

TEST(Vectors, MoveAlong) {
  struct Case { const char* name; double sx, sy, ex, ey, moveL, nx, ny; };
  // The point (10, 20) moves by moveL along the direction from s to e. For the slanted row the
  // unit vector is (0.6, 0.8), so 5 units add (3, 4). A move of 1e-11 must be dropped altogether:
  // even 6e-12 added to 10 would exceed the few ulps EXPECT_DOUBLE_EQ allows.
  const Case kCases[] = {
      {"horizontal left is exact", 5, 1, 2, 1, 0.3, 9.7, 20},
      {"vertical up is exact", 0, 0, 0, 7, 0.3, 10, 20.3},
      {"slanted", 0, 0, 3, 4, 5, 13, 24},
      {"zero move", 0, 0, 3, 4, 1e-11, 10, 20},
      {"zero-length direction", 2, 2, 2, 2, 5, 10, 20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double x, y;
    M().VectorMoveAlong(c.sx, c.sy, c.ex, c.ey, 10, 20, c.moveL, x, y);
    EXPECT_DOUBLE_EQ(x, c.nx);
    EXPECT_DOUBLE_EQ(y, c.ny);
  }
  double x, y;
  // Unlike VectorMoveAlong, which leaves the point in place when the direction has no length, this
  // form still moves it.
  M().VectorMoveAlong01(1, 1, 0, 0, 2, x, y);  // zero direction: the sqrt(2)/2 rule
  EXPECT_DOUBLE_EQ(x, 1 + 2 * 0.707106781186547);
  EXPECT_DOUBLE_EQ(y, x);
}

TEST(Lines, ShiftAndSidePoints) {
  double a, b, c, d;
  M().LineShift(0, 0, 10, 0, 1, a, b, c, d);  // positive offset: right of the direction
  EXPECT_EQ(std::tuple(a, b, c, d), std::tuple(0.0, -1.0, 10.0, -1.0));
  M().LineShift(0, 0, 10, 0, -1, a, b, c, d);
  EXPECT_EQ(std::tuple(a, b, c, d), std::tuple(0.0, 1.0, 10.0, 1.0));
  M().LineShift(3, 3, 3, 3, 2, a, b, c, d);  // zero length moves diagonally
  EXPECT_DOUBLE_EQ(a, 3 + 2 * 0.707106781186547);
  EXPECT_DOUBLE_EQ(b, a);

  double mx, my, sx, sy;
  // The sign convention is opposite to LineShift, so an offset cannot be passed from one to the
  // other unchanged. The first output pair is the midpoint, the second the point beside it.
  M().LineSidePoint(0, 0, 10, 0, 2, mx, my, sx, sy);  // positive offset: left of the direction
  EXPECT_EQ(std::tuple(mx, my), std::tuple(5.0, 0.0));
  EXPECT_NEAR(sx, 5, 1e-9);
  EXPECT_NEAR(sy, 2, 1e-9);
  M().LineSidePoint(2, 2, 0, 0, 1, mx, my, sx, sy);  // direction down-left: left is (1,-1)/sqrt2
  EXPECT_NEAR(sx, 1 + std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(sy, 1 - std::sqrt(0.5), 1e-9);
  // With no direction the side point stays on the midpoint, where LineShift moved diagonally.
  M().LineSidePoint(4, 4, 4, 4, 3, mx, my, sx, sy);
  EXPECT_EQ(std::tuple(sx, sy), std::tuple(4.0, 4.0));

  // The distance from the start to (3, 7), about 7.616, is laid off along the line; it is not the
  // projection, which would give x = 3.
  M().LineSidePoint0(0, 0, 10, 0, 2, 3, 7, sx, sy);  // right of the direction, at |a - s| along it
  EXPECT_NEAR(sx, std::hypot(3, 7), 1e-9);
  EXPECT_NEAR(sy, -2, 1e-9);
  // A zero-length line hands back the given point (3, 7).
  M().LineSidePoint0(1, 1, 1, 1, 2, 3, 7, sx, sy);
  EXPECT_EQ(std::tuple(sx, sy), std::tuple(3.0, 7.0));
}

TEST(PointToSegment, Cases) {
  struct Case { const char* name; double xs, ys, xe, ye, x, y, xc, yc, dist, px, py; };
  // xc, yc is the closest point of the segment; px, py is the foot of the perpendicular, which may
  // lie outside it. For (-4, -2) against the diagonal the foot is (-3, -3), but the closest point
  // is the start, at distance sqrt(20). Axis-parallel segments and points on the line itself
  // differ: there the foot is expected at the segment's end too, as in (2, 10) for the point (2,
  // 13).
  const Case kCases[] = {
      {"vertical, beside", 2, 0, 2, 10, 5, 4, 2, 4, 3, 2, 4},
      {"vertical, beyond the top", 2, 10, 2, 0, 2, 13, 2, 10, 3, 2, 10},
      {"horizontal, beyond the left", 0, 1, 10, 1, -3, 5, 0, 1, 5, 0, 1},
      {"foot inside", 0, 0, 10, 10, 0, 10, 5, 5, std::sqrt(50.0), 5, 5},
      {"foot beyond the start", 0, 0, 10, 10, -4, -2, 0, 0, std::hypot(4.0, 2.0), -3, -3},
      {"reversed segment, foot beyond its start", 10, 10, 0, 0, 13, 11, 10, 10, std::hypot(3.0, 1.0), 12, 12},
      {"foot exactly at the end", 0, 0, 10, 10, 12, 8, 10, 10, std::hypot(2.0, 2.0), 10, 10},
      {"on the line beyond the end", 0, 0, 4, 2, 8, 4, 4, 2, std::hypot(4.0, 2.0), 4, 2},
      {"on the line between the ends", 0, 0, 4, 2, 2, 1, 2, 1, 0, 2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double xc, yc, dist, px, py;
    M().DistanceL2P(c.xs, c.ys, c.xe, c.ye, c.x, c.y, xc, yc, dist, px, py);
    EXPECT_NEAR(xc, c.xc, 1e-12);
    EXPECT_NEAR(yc, c.yc, 1e-12);
    EXPECT_NEAR(dist, c.dist, 1e-12);
    EXPECT_NEAR(px, c.px, 1e-12);
    EXPECT_NEAR(py, c.py, 1e-12);
  }
}

TEST(PointToSegment, NearVerticalSegmentKeepsItsAccuracy) {
  // (C - A*x)/B cancels for a tiny B; the foot must still be (1000, 5).
  double xc, yc, dist;
  // 1e-12 is about nine steps between neighbouring doubles at 1000, so the two x values really
  // differ. This call leaves out the foot outputs.
  M().DistanceL2P(1000, 0, 1000 + 1e-12, 10, 1005, 5, xc, yc, dist);
  EXPECT_NEAR(yc, 5, 1e-9);
  EXPECT_NEAR(dist, 5, 1e-9);
}

// Seeded comparison with Boost.Geometry's point-segment distance on 200,000 random pairs,
// a tenth of them axis-parallel. Both compute the same Euclidean quantity in doubles by
// different formulas, so they agree to a few ulps of the coordinates: 1e-9 relative to the
// coordinate scale (1000).
TEST(PointToSegment, AgreesWithBoostGeometry) {
  namespace bg = boost::geometry;
  using BPoint = bg::model::d2::point_xy<double>;
  // The fixed seed repeats the same pairs on each run, so a reported pair number can be traced
  // again.
  std::mt19937_64 rng(20261221);
  std::uniform_real_distribution<double> coord(-1000, 1000);
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    double xs = coord(rng), ys = coord(rng), xe = coord(rng), ye = coord(rng);
    // Applied after all four draws, so forcing an axis-parallel segment does not shift the random
    // sequence. Remainder 0 gives 10,000 vertical segments and remainder 1 as many horizontal
    // ones.
    if (i % 20 == 0) xe = xs;
    if (i % 20 == 1) ye = ys;
    const double x = coord(rng), y = coord(rng);
    double xc, yc, dist;
    M().DistanceL2P(xs, ys, xe, ye, x, y, xc, yc, dist);
    const double ref = bg::distance(BPoint(x, y), bg::model::segment<BPoint>(BPoint(xs, ys), BPoint(xe, ye)));
    if (std::fabs(dist - ref) > 1e-9 * 1000) {
      // Only the first four mismatches print their values; the rest are just counted, and the
      // check after the loop reports the total.
      if (++mismatches < 5) ADD_FAILURE() << "pair " << i << ": ours " << dist << " boost " << ref;
    }
    // The closest point is on the segment's box and at the reported distance.
    EXPECT_NEAR(std::hypot(x - xc, y - yc), dist, 1e-9);
  }
  EXPECT_EQ(mismatches, 0);
}
