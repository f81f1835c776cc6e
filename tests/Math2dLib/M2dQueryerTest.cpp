/*
 * Checks the plane geometry queries of the TM2dQueryer singleton: intersections, containment,
 * nearest points, bounds, chains and statistics. Most tests walk a table of hand-worked cases and
 * preset the outputs with marker values, so that a result left unwritten can be told from one that
 * was set. Segment intersection is also compared with Boost.Geometry on seeded random input, which
 * keeps failures repeatable. The arc bounds depend on a setting of the shared TM2dShapeDecoder,
 * and the length test writes into a global scratch buffer, so these two tests touch state outside
 * themselves.
 */
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BSegment = bg::model::segment<BPoint>;

// The largest signed 32-bit integer as a double. Intersected_Line writes it to both coordinates
// when there is no hit, and it is the starting minimum of an empty chain's bounds.
constexpr double kFar = 2147483647.0;

TM2dQueryer& Q() { return *TM2dQueryer::Instance(); }

// ---------------------------------------------------------------------------------------
// Segment intersection

struct LineCase {
  const char* name;
  double x1, y1, x2, y2, x3, y3, x4, y4;
  bool hit;
  // Expected point, or kFar twice for a miss.
  double xc, yc;
  TLineIntersectionMode mode;
};
// An overlap reports a single point instead of a range: 0..10 against 5..15 gives (10, 0), the end
// of the first segment. Identical segments count as a touch at their first point. A first segment
// of about 1.4e-11 length gives no hit, although it lies on the other one.
const LineCase kLineCases[] = {
    {"X crossing", 0, 0, 10, 10, 0, 10, 10, 0, true, 5, 5, lIntersection},
    {"end to end", 0, 0, 10, 0, 10, 0, 20, 0, true, 10, 0, lTouch},
    {"horizontal overlap", 0, 0, 10, 0, 5, 0, 15, 0, true, 10, 0, lOverlap},
    {"identical horizontals", 0, 0, 10, 0, 0, 0, 10, 0, true, 0, 0, lTouch},
    {"T on a vertical", 0, 0, 0, 10, 0, 5, 5, 5, true, 0, 5, lTouch},
    {"parallel horizontals", 0, 0, 10, 0, 0, 1, 10, 1, false, kFar, kFar, lNoIntersection},
    {"degenerate first", 0, 0, 1e-11, 1e-11, -5, -5, 5, 5, false, kFar, kFar, lNoIntersection},
    {"general T-junction", 0, 0, 10, 10, 5, 5, 10, 0, true, 5, 5, lTouch},
    {"diagonal collinear overlap", 0, 0, 10, 10, 5, 5, 15, 15, true, 10, 10, lOverlap},
    {"vertical overlap", 0, 0, 0, 10, 0, 5, 0, 20, true, 0, 10, lOverlap},
    {"apart verticals", 0, 0, 0, 10, 1, 0, 1, 10, false, kFar, kFar, lNoIntersection},
    {"vertical crosses horizontal", 5, -5, 5, 5, 0, 0, 10, 0, true, 5, 0, lIntersection},
    {"horizontal crosses vertical", 0, 0, 10, 0, 5, -5, 5, 5, true, 5, 0, lIntersection},
    {"vertical crosses slanted", 2, -10, 2, 10, 0, 0, 4, 2, true, 2, 1, lIntersection},
    {"vertical misses slanted", 2, 5, 2, 10, 0, 0, 4, 2, false, kFar, kFar, lNoIntersection},
    {"horizontal crosses slanted", -10, 1, 10, 1, 0, 0, 4, 2, true, 2, 1, lIntersection},
    {"slanted crosses vertical", 0, 0, 4, 2, 2, -10, 2, 10, true, 2, 1, lIntersection},
    {"slanted crosses horizontal", 0, 0, 4, 2, -10, 1, 10, 1, true, 2, 1, lIntersection},
    // A crossing found by the side values is reported as such even where it is an end point.
    {"slanted ends on horizontal", 0, 0, 4, 2, -10, 2, 10, 2, true, 4, 2, lIntersection},
    {"slanted crossing", 0, 0, 4, 2, 0, 2, 4, 0, true, 2, 1, lIntersection},
    {"slanted disjoint", 0, 0, 1, 1, 3, 0, 2, 1, false, kFar, kFar, lNoIntersection},
    {"parallel diagonals", 0, 0, 10, 10, 0, 1, 10, 11, false, kFar, kFar, lNoIntersection},
    // Exact side values on rounded slopes miss some shared end points; callers rely on it.
    // The rounded side value of (2, -5) against the other line is not 0: the shared end is a touch.
    {"shared end off by rounding", 2, -5, 4, -3, -3, -1, 2, -5, true, 2, -5, lTouch},
    {"shared end, degenerate other", 2, -5, 4, -3, 2, -5, 2, -5, false, kFar, kFar, lNoIntersection},
};

TEST(Queryer, IntersectedLineTable) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    // These starting values differ from the results of a miss, so the rows without a hit also
    // prove that the point and the mode are written.
    double xc = 0, yc = 0;
    TLineIntersectionMode mode = lOverlap;
    EXPECT_EQ(Q().Intersected_Line(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, xc, yc, &mode), c.hit);
    EXPECT_DOUBLE_EQ(xc, c.xc);
    EXPECT_DOUBLE_EQ(yc, c.yc);
    EXPECT_EQ(mode, c.mode);
  }
}

TEST(Queryer, IntersectedLineEqualSlopesNeverCrossAtInfinity) {
  // Overlapping segments of one direction have exactly equal slopes, yet the rounded side
  // values can put each segment's ends on both sides of the other's line. That must never
  // give a crossing, whose point would be a division by zero.
  // Integer points P, P + 2d against P + d, P + 3d: the differences are exact, so both
  // slopes are the same rounded quotient.
  std::mt19937_64 rng(7);
  // The x step is drawn from 1 upwards, so no segment is vertical, and horizontal ones are skipped
  // below. With P = (0, 0) and d = (1, 3) the pair is (0,0)-(2,6) and (1,3)-(3,9).
  std::uniform_int_distribution<int> u(-1000, 1000), w(1, 1000);
  int hits = 0;
  for (int i = 0; i < 200000; ++i) {
    const double x = u(rng), y = u(rng), a = w(rng), b = u(rng);
    if (b == 0) continue;
    double xc, yc;
    TLineIntersectionMode mode;
    // A miss is tolerated here, since the subject is only what a reported hit looks like. The
    // count at the end makes sure that some hits were seen.
    if (Q().Intersected_Line(x, y, x + 2 * a, y + 2 * b, x + a, y + b, x + 3 * a, y + 3 * b, xc, yc, &mode)) {
      ++hits;
      ASSERT_TRUE(std::isfinite(xc) && std::isfinite(yc)) << i;
      ASSERT_NE(mode, lIntersection) << i;
    }
  }
  EXPECT_GT(hits, 0);
}

// Seeded comparison with Boost.Geometry. Random real segments almost never touch, so the
// two must agree on every pair; crossing points agree to 1e-6 (the slope-intercept form
// loses precision in proportion to the slopes on steep segments). A tenth of the pairs are
// axis-parallel. Segments sharing an end point, integer or real, in each of the four ways,
// must all be touches, as Boost says.
TEST(Queryer, IntersectedLineAgreesWithBoostGeometry) {
  std::mt19937_64 rng(20261221);
  std::uniform_real_distribution<double> u(-1000, 1000);
  int disagreements = 0, crossings = 0;
  double worst = 0;
  for (int i = 0; i < 200000; ++i) {
    double p[8];
    for (double& v : p) v = u(rng);
    if (i % 10 == 0) p[2] = p[0];  // vertical first segment
    if (i % 10 == 5) p[7] = p[5];  // horizontal second segment
    double xc, yc;
    TLineIntersectionMode mode;
    const bool ours = Q().Intersected_Line(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], xc, yc, &mode);
    const BSegment s1{{p[0], p[1]}, {p[2], p[3]}}, s2{{p[4], p[5]}, {p[6], p[7]}};
    const bool ref = bg::intersects(s1, s2);
    // Disagreements are counted instead of asserted one by one, so a failure shows how widespread
    // it is. Such a pair has no common point to compare and is left out of the rest.
    if (ours != ref) {
      ++disagreements;
      continue;
    }
    // Touches and overlaps are excluded, because only a proper crossing has one well-defined point
    // that both sides compute.
    if (ours && mode == lIntersection) {
      std::vector<BPoint> pts;
      bg::intersection(s1, s2, pts);
      ASSERT_EQ(pts.size(), 1u);
      worst = std::max({worst, std::fabs(pts[0].x() - xc), std::fabs(pts[0].y() - yc)});
      ++crossings;
    }
  }
  EXPECT_EQ(disagreements, 0);
  // Guards against a run that passes because hardly any pair crossed.
  EXPECT_GT(crossings, 10000);
  EXPECT_LT(worst, 1e-6);

  std::uniform_int_distribution<int> k(-5, 5);
  int shared = 0, agree = 0;
  for (int i = 0; i < 20000; ++i) {
    double p[8];
    // Odd rounds use small integers, whose differences are exact, and even rounds use reals, where
    // side values get rounded.
    for (double& v : p) v = i % 2 ? double(k(rng)) : u(rng);
    // Points are numbered 0 to 3 and point k occupies p[2k] and p[2k + 1]. For i = 6, from is 1
    // and to is 3, so P2 is copied onto P4. Eight consecutive rounds cover the four pairings with
    // both kinds of number.
    const int from = (i / 2) % 2, to = 2 + (i / 4) % 2;  // P1 or P2 onto P3 or P4
    p[2 * to] = p[2 * from], p[2 * to + 1] = p[2 * from + 1];
    const BSegment s1{{p[0], p[1]}, {p[2], p[3]}}, s2{{p[4], p[5]}, {p[6], p[7]}};
    // Small integers can collapse a segment to a point. Intersected_Line reports no hit for those,
    // as the table above expects, so they cannot be compared with Boost.
    if (bg::equals(s1.first, s1.second) || bg::equals(s2.first, s2.second)) continue;
    ++shared;
    double xc, yc;
    TLineIntersectionMode mode = lNoIntersection;
    const bool ours = Q().Intersected_Line(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], xc, yc, &mode);
    // A pair counts only when the answer matches Boost and the mode was changed from its starting
    // value, so a hit without a mode does not pass.
    agree += ours == bg::intersects(s1, s2) && mode != lNoIntersection;
  }
  EXPECT_GT(shared, 17000);
  EXPECT_EQ(agree, shared) << "shared-end pairs agreeing with Boost";
}

// Here the segments only give directions, and the lines run on without end. In the last row y = x
// and y = 10 - x meet at (5, 5), outside both segments.
TEST(Queryer, IntersectedExtendLine) {
  struct Case { const char* name; double x1, y1, x2, y2, x3, y3, x4, y4; bool hit; TLinesResult res; double xc, yc; };
  const Case kCases[] = {
      {"45 degree parallels", 0, 0, 1, 1, 0, 1, 1, 2, false, lrParallel, 0, 0},
      {"45 degree same line", 0, 0, 1, 1, 2, 2, 3, 3, false, lrCoLine, 0, 0},
      {"-45 degree parallels", 0, 0, 1, -1, 0, 1, 1, 0, false, lrParallel, 0, 0},
      {"horizontal same line", 0, 0, 1, 0, 5, 0, 7, 0, false, lrCoLine, 0, 0},
      {"crossing beyond the ends", 0, 0, 1, 1, 10, 0, 11, -1, true, lrCross, 5, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    double xc = 0, yc = 0;
    // Starts as lrCross so that the parallel and same-line rows prove the result is written even
    // when the call returns false.
    TLinesResult res = lrCross;
    EXPECT_EQ(Q().Intersected_ExtendLine(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, xc, yc, &res), c.hit);
    EXPECT_EQ(res, c.res);
    EXPECT_DOUBLE_EQ(xc, c.xc);
    EXPECT_DOUBLE_EQ(yc, c.yc);
  }
}

// ---------------------------------------------------------------------------------------
// Circles

TEST(Queryer, IntersectedCircle) {
  EXPECT_TRUE(Q().Intersected_Circle(0, 0, 3, 10, 0, 7));   // touching outside
  EXPECT_FALSE(Q().Intersected_Circle(0, 0, 3, 10, 0, 6));  // apart
  // The distance 1 plus the small radius 2 is less than 10, so the outlines do not meet.
  // Containment alone is no intersection.
  EXPECT_FALSE(Q().Intersected_Circle(0, 0, 10, 1, 0, 2));  // nested
  EXPECT_TRUE(Q().Intersected_Circle(1, 1, 2, 1, 1, 2));    // identical

  double x1, y1, x2, y2;
  // With equal radii of 5 and centres 8 apart, the common chord lies at x = 4 and its half length
  // is sqrt(25 - 16) = 3. The point with the lower y comes first here.
  ASSERT_TRUE(Q().Intersected_Circle01(0, 0, 5, 8, 0, 5, x1, y1, x2, y2));
  EXPECT_DOUBLE_EQ(x1, 4);
  EXPECT_DOUBLE_EQ(y1, -3);
  EXPECT_DOUBLE_EQ(x2, 4);
  EXPECT_DOUBLE_EQ(y2, 3);
  // A marker value: both failing calls below must leave the outputs as they were.
  x1 = 42;
  EXPECT_FALSE(Q().Intersected_Circle01(1, 1, 2, 1, 1, 2, x1, y1, x2, y2));  // same centre
  EXPECT_FALSE(Q().Intersected_Circle01(0, 0, 3, 10, 0, 6, x1, y1, x2, y2));
  EXPECT_EQ(x1, 42);
}

TEST(Queryer, TangentCirclesGiveFiniteEqualPoints) {
  // Externally tangent circles with radii that are not representable: rounding can put
  // rad1^2 - a^2 below zero, which must still give the touching point.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(0.01, 10), ang(0, 2 * std::numbers::pi);
  int tested = 0;
  for (int i = 0; i < 5000; ++i) {
    const double r1 = u(rng), r2 = u(rng), a = ang(rng);
    const double cx2 = (r1 + r2) * std::cos(a), cy2 = (r1 + r2) * std::sin(a);
    // Rounding of the second centre can also leave a small gap, and then there is no touching
    // point to ask for. The count at the end ensures that enough pairs remain.
    if (!Q().Intersected_Circle(0, 0, r1, cx2, cy2, r2)) continue;
    ++tested;
    double x1, y1, x2, y2;
    ASSERT_TRUE(Q().Intersected_Circle01(0, 0, r1, cx2, cy2, r2, x1, y1, x2, y2));
    ASSERT_TRUE(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)) << i;
    // The tolerance is wider than for the radius below because a square root enlarges rounding: an
    // error near 1e-14 under the root becomes about 1e-7 in the distance.
    EXPECT_NEAR(std::hypot(x1 - x2, y1 - y2), 0, 1e-6);
    EXPECT_NEAR(std::hypot(x1, y1), r1, 1e-9);
  }
  EXPECT_GT(tested, 1000);
}

TEST(Queryer, IntersectedLineCircle) {
  struct Case {
    const char* name;
    double cx, cy, r, sx, sy, ex, ey;
    int32_t count;
    double x1, y1, x2, y2;
  };
  const double U = -99;  // untouched output
  // Only crossings on the segment count, and they are ordered from the start point. In the first
  // row the line y = 0 cuts the circle at x = -1 - 4 and -1 + 4, and only 3 lies within 0..10. The
  // second pair of outputs then stays untouched.
  const Case kCases[] = {
      {"foot beyond the start", -1, 3, 5, 0, 0, 10, 0, 1, 3, 0, U, U},
      {"through both sides", 0, 0, 5, -10, 0, 10, 0, 2, -5, 0, 5, 0},
      {"start side first", 0, 0, 5, 10, 0, -10, 0, 2, 5, 0, -5, 0},
      {"end inside the circle", 0, 0, 5, -10, 0, 0, 0, 1, -5, 0, U, U},
      {"tangent", 0, 0, 5, -10, 5, 10, 5, 1, 0, 5, U, U},
      {"tangent beyond the segment", 0, 0, 5, 1, 5, 10, 5, 0, U, U, U, U},
      {"segment inside", 0, 0, 5, -1, 0, 1, 0, 0, U, U, U, U},
      {"miss", 0, 0, 4, -10, 5, 10, 5, 0, U, U, U, U},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int32_t n = -1;
    double x1 = U, y1 = U, x2 = U, y2 = U;
    // The return value must say no more than whether the count is above zero.
    EXPECT_EQ(Q().Intersected_LineCircle(c.cx, c.cy, c.r, c.sx, c.sy, c.ex, c.ey, n, x1, y1, x2, y2), c.count > 0);
    EXPECT_EQ(n, c.count);
    EXPECT_NEAR(x1, c.x1, 1e-12);
    EXPECT_NEAR(y1, c.y1, 1e-12);
    EXPECT_NEAR(x2, c.x2, 1e-12);
    EXPECT_NEAR(y2, c.y2, 1e-12);
  }
}

// This variant answers for the endless line and uses the segment only to decide which outputs to
// write. Each output keeps its own crossing: for the line along y = 0, p1 stands for (-5, 0) and
// p2 for (5, 0), so a single hit may well arrive in p2.
TEST(Queryer, IntersectedLineCircle01) {
  const TFPoint c{0, 0};
  TFPoint p1{-99, -99}, p2{-99, -99};
  // Only the crossing on the segment is written.
  EXPECT_TRUE(Q().Intersected_LineCircle01(c, 5, {0, 0}, {10, 0}, &p1, &p2));
  EXPECT_EQ(p1, (TFPoint{-99, -99}));
  EXPECT_EQ(p2, (TFPoint{5, 0}));
  // True although neither crossing lies on the segment.
  p2 = {-99, -99};
  EXPECT_TRUE(Q().Intersected_LineCircle01(c, 5, {6, 0}, {7, 0}, &p1, &p2));
  EXPECT_EQ(p2, (TFPoint{-99, -99}));
  // Either crossing can be declined by passing null for it.
  EXPECT_TRUE(Q().Intersected_LineCircle01(c, 5, {0, 0}, {10, 0}, nullptr, &p2));
  EXPECT_FALSE(Q().Intersected_LineCircle01(c, 5, {0, 6}, {10, 6}, &p1, &p2));
  EXPECT_FALSE(Q().Intersected_LineCircle01(c, 5, {1, 1}, {1, 1}, &p1, &p2));  // no direction
  EXPECT_EQ(p1, (TFPoint{-99, -99}));
}

TEST(Queryer, IntersectedLineArc) {
  // The counter-clockwise quarter from (1, 0) to (0, 1) about the origin, unless given.
  struct Case {
    const char* name;
    TFPoint s, e, arcS, arcE;
    int32_t count;
    TFPoint p1, p2;
  };
  // Coordinates of the unit circle at 45 and 30 degrees. The line y = 0.5 meets the circle at x =
  // -c30 and c30, and only the latter lies in the first quadrant.
  const double h = std::sqrt(0.5), c30 = std::sqrt(3.0) / 2;
  // Crossings with the whole circle are filtered by the sweep, with its end points included. Equal
  // arc ends mean a full turn, not an empty arc. In the last row the sweep runs from 90 to 360
  // degrees and so takes in both crossings, at 210 and 330.
  const Case cases[] = {
      {"crosses inside the sweep", {0, 0}, {1, 1}, {1, 0}, {0, 1}, 1, {h, h}, {-9, -9}},
      {"one of two crossings in the sweep", {-2, 0.5}, {2, 0.5}, {1, 0}, {0, 1}, 1, {c30, 0.5}, {-9, -9}},
      {"both crossings outside the sweep", {-2, -0.5}, {2, -0.5}, {1, 0}, {0, 1}, 0, {-9, -9}, {-9, -9}},
      {"tangent at the arc's end", {-1, 1}, {1, 1}, {1, 0}, {0, 1}, 1, {0, 1}, {-9, -9}},
      {"full circle, start side first", {2, 0}, {-2, 0}, {0, 1}, {0, 1}, 2, {1, 0}, {-1, 0}},
      {"the long way round", {-2, -0.5}, {2, -0.5}, {0, 1}, {1, 0}, 2, {-c30, -0.5}, {c30, -0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t n = -1;
    TFPoint p1{-9, -9}, p2{-9, -9};
    EXPECT_EQ(Q().Intersected_LineArc(c.s, c.e, c.arcS, c.arcE, {0, 0}, n, p1, p2), c.count > 0);
    EXPECT_EQ(n, c.count);
    EXPECT_NEAR(p1.X, c.p1.X, 1e-12);
    EXPECT_NEAR(p1.Y, c.p1.Y, 1e-12);
    EXPECT_NEAR(p2.X, c.p2.X, 1e-12);
    EXPECT_NEAR(p2.Y, c.p2.Y, 1e-12);
  }
  int32_t n = -1;
  TFPoint p1, p2;
  EXPECT_FALSE(Q().Intersected_LineArc({-1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}, n, p1, p2));  // zero radius
}

TEST(Queryer, Rectangles) {
  const TFRect a{0, 10, 10, 0};  // Left, Top, Right, Bottom (y-up)
  TFRect andRect{-1, -1, -1, -1};
  EXPECT_TRUE(Q().Get_AndTFRect(a, {5, 20, 20, 5}, andRect));
  EXPECT_EQ(andRect, (TFRect{5, 10, 10, 5}));
  // Touching: true overlap test, but no area.
  EXPECT_TRUE(Q().IntersectedOrInSide_TFRect(a, {10, 5, 20, 0}));
  // The zero-width strip is still written although the result is false, so callers cannot take
  // false to mean that andRect kept its value.
  EXPECT_FALSE(Q().Get_AndTFRect(a, {10, 5, 20, 0}, andRect));
  EXPECT_EQ(andRect, (TFRect{10, 5, 10, 0}));
  // Disjoint: andRect untouched.
  EXPECT_FALSE(Q().Get_AndTFRect(a, {11, 5, 20, 0}, andRect));
  EXPECT_EQ(andRect, (TFRect{10, 5, 10, 0}));

  TRect ov{};
  EXPECT_TRUE(Q().IntersectedOrInSide_TRect({0, 10, 10, 0}, {5, 20, 20, 5}, &ov));
  EXPECT_EQ(ov, (TRect{5, 10, 10, 5}));
  EXPECT_FALSE(Q().IntersectedOrInSide_TRect({0, 10, 10, 0}, {11, 20, 20, 5}));

  struct EmptyCase { const char* name; TFRect r; bool empty; };
  // A rectangle counts as empty when its width or height is not above 1e-10, which also covers
  // swapped edges. Its Top must therefore be the larger y.
  const EmptyCase kEmpty[] = {
      {"Left = Right", {1, 5, 1, 0}, true},     {"Top = Bottom", {0, 2, 5, 2}, true},
      {"Left > Right", {5, 5, 1, 0}, true},     {"Bottom > Top", {0, 0, 5, 5}, true},
      {"within 1e-10", {0, 5, 1e-10, 0}, true}, {"normal", {0, 5, 5, 0}, false},
  };
  for (const EmptyCase& c : kEmpty) EXPECT_EQ(Q().IsEmpty_TFRect(c.r), c.empty) << c.name;

  // A corner counts as inside, so the edges belong to the rectangle.
  EXPECT_TRUE(Q().InSideTFRect({10, 0}, a));
  EXPECT_FALSE(Q().InSideTFRect({10, 10.5}, a));
  // The TRect calls here are given the smaller vertical value second, while the overlap calls
  // above are given the larger one second.
  EXPECT_TRUE(Q().InSideTRect({3, 4}, TRect{0, 0, 10, 10}));
  EXPECT_TRUE(Q().InSideTRect01(TRect{1, 1, 9, 9}, TRect{0, 0, 10, 10}));
  EXPECT_TRUE(Q().InSideTFRect01({1, 9, 9, 1}, a));
  EXPECT_EQ(Q().GetNearRectCornerXY(a, {5, 5}), (TFPoint{10, 10}));  // ties go to Right and Top
  EXPECT_EQ(Q().GetNearRectCornerXY(a, {2, 3}), (TFPoint{0, 0}));
}

// ---------------------------------------------------------------------------------------
// Equality, orientation, containment

TEST(Queryer, EqualityAndEmptiness) {
  EXPECT_TRUE(Q().IsEqual_Float(0, 1e-10));
  EXPECT_FALSE(Q().IsEqual_Float(0, 2e-10));
  // The third argument is a tolerance whose sign is ignored: the difference of 0.5 is accepted for
  // -0.5.
  EXPECT_TRUE(Q().IsEqual_Float01(1, 1.5, -0.5));
  // Each coordinate is compared on its own. The distance between these points is about 0.141,
  // which a test by distance would refuse at 0.1.
  EXPECT_TRUE(Q().IsEqual_TFPoint0({0, 0}, {0.1, -0.1}, 0.1));
  EXPECT_FALSE(Q().IsEqual_TFLine({1, 0, 0, 1, 1}, {1, 1, 1, 0, 0}));  // direction matters
  EXPECT_TRUE(Q().IsEqual_TFLine({1, 0, 0, 1, 1}, {2, 0, 0, 1, 1}));   // width ignored

  TStepRepeat a{}, b{};
  a.srMirrorX = 1;
  b.srMirrorX = -2;  // another true value
  // The datum takes no part in either test: it does not stop the two from being equal, and b still
  // counts as empty once its mirror flag is cleared.
  b.srDatumnXY = {5, 5};
  EXPECT_TRUE(Q().IsEqual_TStepRepeat(a, b));
  b.srMirrorX = 0;
  EXPECT_FALSE(Q().IsEqual_TStepRepeat(a, b));
  EXPECT_TRUE(Q().IsEmpty_TStepRepeat(b));
  EXPECT_FALSE(Q().IsEmpty_TStepRepeat(a));

  // Emptiness is judged by the objects in the whole subtree. Children without lists, or with a
  // list of no entries, still leave the root empty. The parts are linked by hand from the stack,
  // so nothing here is released through the manager.
  TQuadTreeNode root;
  EXPECT_TRUE(Q().IsEmpty_TQuadTreeNode(root));
  TQuadTreeNodes kids;
  TList objects;
  root.nodeChilds = &kids;
  EXPECT_TRUE(Q().IsEmpty_TQuadTreeNode(root));
  kids[2].nodeObjects = &objects;
  EXPECT_TRUE(Q().IsEmpty_TQuadTreeNode(root));
  // Any pointer will do as an entry here; the root's own address is just at hand.
  objects.Add(&root);
  EXPECT_FALSE(Q().IsEmpty_TQuadTreeNode(root));

  EXPECT_TRUE(Q().IsCollinear(0, 0, 1, 1, 5, 5));
  // The arguments are two direction vectors. The cross product 1 * -4 - 2 * -2 is 0 here, and in
  // the next check the dot product 1 * -2 + 2 * 1 is 0.
  EXPECT_TRUE(Q().IsParallel(1, 2, -2, -4));
  EXPECT_TRUE(Q().IsPerpendicular(1, 2, -2, 1));
  EXPECT_EQ(Q().Orientation1(1, 0, 0, 1), oCCW);
  // There is no third answer for a cross product of zero, so callers that care about collinear
  // input must test for it separately.
  EXPECT_EQ(Q().Orientation1(1, 0, 2, 0), oCW);  // collinear
  EXPECT_EQ(Q().Orientation2(1, 1, 2, 1, 1, 2), oCCW);

  EXPECT_THROW(Q().M2dQueryerProc(), EAbstractError);
  EXPECT_THROW(Q().M2dQueryerFunc(), EAbstractError);
}

TEST(Queryer, ContainmentAndClosestPoints) {
  double d2 = 0;
  EXPECT_TRUE(Q().PointInCircle(3, 4, 0, 0, 5, &d2));
  // The optional output is the squared distance, 9 + 16, not the distance 5. The point lies
  // exactly on the circle and still counts as inside.
  EXPECT_EQ(d2, 25);
  EXPECT_TRUE(Q().PointOnCircle(3, 4, 0, 0, 5));
  EXPECT_FALSE(Q().InSide_Circle({3, 4.1}, {0, 0}, 5));
  // The last argument is the reach from the axis to either side, not the full width: a point 1
  // away is inside for the value 1. The ends reach no further than that either, so 1.5 beyond the
  // end is outside.
  EXPECT_TRUE(Q().Inside_ThickLine({5, 1}, {0, 0}, {10, 0}, 1));
  EXPECT_FALSE(Q().Inside_ThickLine({11.5, 0}, {0, 0}, {10, 0}, 1));
  EXPECT_TRUE(Q().PointOnLine(5, 5, 0, 0, 10, 10));
  EXPECT_TRUE(Q().PointOnSegment(5, 5, 0, 0, 10, 10));
  EXPECT_FALSE(Q().PointOnSegment(11, 11, 0, 0, 10, 10));

  double nx, ny;
  // The foot on the endless line may lie past the given points, hence 15. The segment form below
  // holds the same foot back to the end at 10.
  Q().ClosestPointOnLineFromPoint(0, 0, 10, 0, 15, 3, nx, ny);
  EXPECT_EQ(nx, 15);
  EXPECT_EQ(ny, 0);
  Q().ClosestPointOnLineFromPoint(2, 3, 2, 3, 15, 3, nx, ny);  // no line: the point itself
  EXPECT_EQ(nx, 2);
  EXPECT_EQ(ny, 3);
  Q().ClosestPointOnSegmentFromPoint(0, 0, 10, 0, 15, 3, nx, ny);
  EXPECT_EQ(nx, 10);
  Q().ClosestPointOnSegmentFromPoint(0, 0, 10, 0, -15, 3, nx, ny);
  EXPECT_EQ(nx, 0);
  Q().ClosestPointOnSegmentFromPoint(0, 0, 10, 0, 4, 3, nx, ny);
  EXPECT_EQ(nx, 4);
}

TEST(Queryer, MiddlePointOfArc) {
  struct Case { const char* name; double ex, ey; TRotateOrient o; double mx, my; };
  const double h = std::sqrt(0.5);
  // The arc starts at (1, 0) about the origin. Clockwise to (0, 1) is a sweep of 270 degrees,
  // which puts the middle at 225 degrees, or (-h, -h). When the end angle equals the start angle,
  // counter-clockwise gives no sweep and the start itself, while clockwise gives a full turn and
  // the opposite point.
  const Case kCases[] = {
      {"quarter ccw", 0, 1, oCCW, h, h},
      {"quarter cw", 0, 1, oCW, -h, -h},
      {"closed ccw", 1, 0, oCCW, 1, 0},
      {"closed cw", 1, 0, oCW, -1, 0},
      {"end on the centre ccw", 0, 0, oCCW, 1, 0},
      {"end on the centre cw", 0, 0, oCW, -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // NaN fails every EXPECT_NEAR, so a coordinate that is never written cannot pass.
    double mx = NAN, my = NAN;
    Q().MiddlePoint_Arc(0, 0, 1, 0, c.ex, c.ey, c.o, mx, my);
    EXPECT_NEAR(mx, c.mx, 1e-12);
    EXPECT_NEAR(my, c.my, 1e-12);
  }
}

// ---------------------------------------------------------------------------------------
// Bounds, lengths, chains, statistics

TEST(Queryer, BoundingBoxes) {
  double x0, y0, x1, y1;
  EXPECT_FALSE(Q().GetMinMax_TDynFPoints({}, x0, y0, x1, y1));
  // Empty arrays give a box of zeros, unlike the null chain at the end of this test, whose minimum
  // and maximum stay at their inverted starting limits.
  EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), std::vector<double>(4, 0));
  TFRect box;
  EXPECT_TRUE(Q().GetMinMax_TDynFPoints1({{1, 5}, {-2, 3}, {4, -1}}, box));
  EXPECT_EQ(box, (TFRect{-2, 5, 4, -1}));
  EXPECT_FALSE(Q().GetMinMax_TDynFLines({}, x0, y0, x1, y1));
  // The first number is the line's width, and it does not widen this box: the result spans just
  // the end points (0, 1) and (2, -3). GetMinMax_Line below does add half its width on each side.
  EXPECT_TRUE(Q().GetMinMax_TDynFLines({{9, 0, 1, 2, -3}}, x0, y0, x1, y1));
  EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), std::vector<double>({0, -3, 2, 1}));
  EXPECT_TRUE(Q().GetMinMax_Line({0, 0}, {10, 5}, 2, x0, y0, x1, y1));
  EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), std::vector<double>({-1, -1, 11, 6}));
  EXPECT_FALSE(Q().GetTVecPointsMinMax(nullptr, x0, y0, x1, y1));
  EXPECT_EQ(x0, kFar);
  EXPECT_EQ(x1, -2147483648.0);
}

TEST(Queryer, BoundingBoxOfArc) {
  TM2dShapeDecoder& dec = *TM2dShapeDecoder::Instance();
  const double saved = dec.MinCircleSegmentHeightMil();
  // An arbitrary value that is easy to recognise. GetMinMax_Arc uses its own setting while it
  // flattens the arc, and the later checks for 0.7 show that it puts the caller's value back,
  // after success and after failure.
  dec.SetMinCircleSegmentHeightMil(0.7);
  double x0, y0, x1, y1;
  ASSERT_TRUE(Q().GetMinMax_Arc({1, 0}, {0, 1}, {0, 0}, oCCW, 0.2, x0, y0, x1, y1));
  EXPECT_NEAR(x0, -0.1, 1e-15);
  EXPECT_NEAR(y0, -0.1, 1e-15);
  EXPECT_NEAR(x1, 1.1, 1e-15);
  EXPECT_NEAR(y1, 1.1, 1e-15);
  EXPECT_EQ(dec.MinCircleSegmentHeightMil(), 0.7);  // restored

  // The box is that of the flattened points: the top of a half arc falls between vertices.
  ASSERT_TRUE(Q().GetMinMax_Arc({1, 0}, {-1, 0}, {0, 0}, oCCW, 0, x0, y0, x1, y1));
  EXPECT_LT(y1, 1);
  EXPECT_NEAR(y1, 0.99999949, 1e-8);
  EXPECT_EQ(y0, 0);

  // Equal start and end give the whole circle of radius 2 about (1, 2), here with exact extremes.
  ASSERT_TRUE(Q().GetMinMax_Arc({3, 2}, {3, 2}, {1, 2}, oCW, 0, x0, y0, x1, y1));  // full circle
  EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), std::vector<double>({-1, 0, 3, 4}));
  EXPECT_FALSE(Q().GetMinMax_Arc({1, 2}, {3, 2}, {1, 2}, oCW, 0, x0, y0, x1, y1));   // zero radius
  // A radius whose flattening cannot fit reports failure, and still restores the setting.
  EXPECT_FALSE(Q().GetMinMax_Arc({1e8, 0}, {0, 1e8}, {0, 0}, oCW, 0, x0, y0, x1, y1));
  EXPECT_EQ(dec.MinCircleSegmentHeightMil(), 0.7);
  dec.SetMinCircleSegmentHeightMil(saved);
}

TEST(Queryer, ChainsAndLengths) {
  TVecPoint n[4];
  const TFPoint xy[4] = {{0, 0}, {3, 4}, {3, 0}, {6, -1}};
  // Links the four points in both directions, with null at either end. The nodes live on the stack
  // and must outlast the calls below.
  for (int i = 0; i < 4; ++i) {
    n[i].XY = xy[i];
    n[i].prior = i > 0 ? &n[i - 1] : nullptr;
    n[i].next = i < 3 ? &n[i + 1] : nullptr;
  }
  int32_t count = 0;
  // The end node is included, so n[0] to n[2] makes 3. A null end means running to the tail, which
  // gives 3 again from n[1].
  Q().GetTVecPointsNum(&n[0], &n[2], count);
  EXPECT_EQ(count, 3);
  Q().GetTVecPointsNum(&n[1], nullptr, count);
  EXPECT_EQ(count, 3);
  double len = -1;
  Q().GetLength_TVectPoints(&n[0], &n[2], len);
  // The first leg is 5 and the second 4. The third leg lies past the given end node and is not
  // added.
  EXPECT_DOUBLE_EQ(len, 9);
  Q().GetLength_TVectPoints(&n[1], &n[1], len);
  EXPECT_EQ(len, 0);

  double x, y;
  // The points lie 1, 3, 1 and 2 away from the line y = 1.
  ASSERT_TRUE(Q().GetNearestPointToLine(&n[0], {0, 1}, {10, 1}, x, y));
  EXPECT_EQ(TFPoint({x, y}), (TFPoint{0, 0}));  // first of the ties at distance 1
  ASSERT_TRUE(Q().GetFarestPointToLine(&n[0], {0, 1}, {10, 1}, x, y));
  EXPECT_EQ(TFPoint({x, y}), (TFPoint{3, 4}));
  EXPECT_FALSE(Q().GetNearestPointToLine(nullptr, {0, 1}, {10, 1}, x, y));
  // A failed search sets the point to zero instead of keeping the previous result.
  EXPECT_EQ(TFPoint({x, y}), (TFPoint{0, 0}));

  ASSERT_TRUE(Q().GetTVecPointsGravityCenter(&n[0], x, y));
  // This is the plain mean of the points, (0 + 3 + 3 + 6) / 4 and (0 + 4 + 0 - 1) / 4, not
  // weighted by length or area.
  EXPECT_DOUBLE_EQ(x, 3);
  EXPECT_DOUBLE_EQ(y, 0.75);
  double x0, y0, x1, y1;
  ASSERT_TRUE(Q().GetMinMax_TVecPoints(&n[0], &n[2], x0, y0, x1, y1));
  EXPECT_EQ(std::vector<double>({x0, y0, x1, y1}), std::vector<double>({0, 0, 3, 4}));

  // The buffer is global and shared, so its first four entries are overwritten by this test.
  TConstFPoints& buf = *gScratchFPoints;
  for (int i = 0; i < 4; ++i) buf[i] = xy[i];
  Q().GetLength_TConstFPoints(buf, 0, 2, len);
  EXPECT_DOUBLE_EQ(len, 9);
  // Both indexes are inclusive. A single point, a reversed range, a negative start and an end one
  // past the last element must all give 0, not the previous length or a read outside the buffer.
  for (auto [st, en] : {std::pair{2, 2}, {3, 1}, {-1, 2}, {0, TConstFPoints::Capacity}}) {
    Q().GetLength_TConstFPoints(buf, st, en, len);
    EXPECT_EQ(len, 0) << st << ".." << en;
  }
}

TEST(Queryer, Statistics) {
  struct Case { const char* name; TDynFloats v; bool doSort; bool ok; double mean, median, lo, hi; };
  // The row that does not ask for sorting is given values already in order. With an even count the
  // median is the mean of the two middle values: 1, 2, 4, 10 gives 3, while the mean is 17 / 4.
  const Case kCases[] = {
      {"empty", {}, true, false, 0, 0, 0, 0},
      {"one value", {4}, true, true, 4, 4, 4, 4},
      {"two values", {1, 3}, false, true, 2, 2, 1, 3},
      {"three sorted first", {3, 1, 2}, true, true, 2, 2, 1, 3},
      {"four sorted first", {10, 1, 4, 2}, true, true, 4.25, 3, 1, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each call may sort its argument, so every one starts again from a fresh copy. Otherwise the
    // later calls would see input already put in order.
    TDynFloats v = c.v;
    // The marker -1 shows that the empty row writes zeros although it returns false.
    double mean = -1, median = -1, lo = -1, hi = -1;
    EXPECT_EQ(Q().Value_Mean(v, mean, c.doSort), c.ok);
    v = c.v;
    EXPECT_EQ(Q().Value_Median(v, median, c.doSort), c.ok);
    v = c.v;
    EXPECT_EQ(Q().Value_MinMax(v, lo, hi, c.doSort), c.ok);
    EXPECT_EQ(std::vector<double>({mean, median, lo, hi}), std::vector<double>({c.mean, c.median, c.lo, c.hi}));
  }
  // Sorting reorders the caller's array.
  TDynFloats v = {3, 1, 2};
  double m;
  Q().Value_Median(v, m, true);
  EXPECT_EQ(v, (TDynFloats{1, 2, 3}));
}

}  // namespace
