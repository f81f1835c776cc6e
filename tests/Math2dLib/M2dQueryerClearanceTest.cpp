// Clearance and connectivity of thick shapes: the spacing forms with their facing points,
// strict connectivity at an exact touch, and an independent distance for the arc test.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <numbers>
#include <random>

#include "M2dQueryer.h"

namespace {

TM2dQueryer& Q() { return *TM2dQueryer::Instance(); }
constexpr double kFar = TM2dQueryer::cFarPositive;

void ExpectPoint(const TFPoint& aGot, double x, double y) {
  EXPECT_NEAR(aGot.X, x, 1e-12);
  EXPECT_NEAR(aGot.Y, y, 1e-12);
}

TEST(Clearance, CircleForms) {
  TFPoint a{}, b{};
  EXPECT_DOUBLE_EQ(Q().Space_CircleToCircle({0, 0}, 1, {5, 0}, 1, &a, &b), 3);
  ExpectPoint(a, 1, 0);
  ExpectPoint(b, 4, 0);

  // A circle 3 above a line of width 2: spacing 3 - 1 - 1.
  EXPECT_DOUBLE_EQ(Q().Space_CircleToThickLine({5, 3}, 1, {0, 0}, {10, 0}, 2, &a, &b), 1);
  ExpectPoint(a, 5, 2);
  ExpectPoint(b, 5, 1);

  // Inside a 10 x 10 square the spacing is positive, to the nearest edge.
  EXPECT_DOUBLE_EQ(Q().Space_CircleToRect({0, 0}, 1, {0, 0}, 5, 5, &a, &b), 4);
  ExpectPoint(b, 0, -5);  // the bottom edge comes first and ties do not replace it
  ExpectPoint(a, 0, -1);
  // Overlapping the right edge: measured to the edge, 0.5 away.
  EXPECT_DOUBLE_EQ(Q().Space_CircleToRect({5.5, 0}, 1, {0, 0}, 5, 5), -0.5);
}

TEST(Clearance, CircleToPolygonAndPolyline) {
  const TDynFPoints square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  TFPoint a{7, 7}, b{7, 7};
  EXPECT_EQ(Q().Space_CircleToPolygon({0, 0}, 1, TDynFPoints{{0, 0}, {1, 1}}, nullptr, &a, &b), kFar);
  ExpectPoint(a, 7, 7);  // outputs untouched
  // Nearest through the closing edge (0,10) -> (0,0).
  EXPECT_DOUBLE_EQ(Q().Space_CircleToPolygon({-3, 5}, 1, square, nullptr, &a, &b), 2);
  ExpectPoint(a, -2, 5);
  ExpectPoint(b, 0, 5);

  // An open U: the mouth between (0,0) and (10,0) is no segment.
  const TDynFPoints u{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  EXPECT_NEAR(Q().Space_CircleToPolyLine({5, 0.5}, 0.5, u, 0.2, nullptr, &a, &b), 4.4, 1e-12);
  ExpectPoint(b, 0.1, 0.5);
  EXPECT_EQ(Q().Space_CircleToPolyLine({0, 0}, 1, TDynFPoints{}, 0.1), kFar);

  // Against Boost.Geometry on random circles outside a star: the same distances.
  namespace bg = boost::geometry;
  using BPoint = bg::model::d2::point_xy<double>;
  bg::model::linestring<BPoint> ring;
  TDynFPoints star;
  for (int k = 0; k < 40; ++k) {
    const double r = k % 2 ? 4 : 10, t = k * std::numbers::pi / 20;
    star.push_back({r * std::cos(t), r * std::sin(t)});
    ring.push_back({star.back().X, star.back().Y});
  }
  ring.push_back(ring.front());
  // A long outline takes the sampled limit: the same distances.
  bg::model::linestring<BPoint> longRing;
  TDynFPoints longStar;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> radius(9, 10);
  for (int k = 0; k < 2000; ++k) {
    const double r = radius(rng), t = k * std::numbers::pi / 1000;
    longStar.push_back({r * std::cos(t), r * std::sin(t)});
    longRing.push_back({longStar.back().X, longStar.back().Y});
  }
  longRing.push_back(longRing.front());
  std::uniform_real_distribution<double> coord(-30, 30);
  for (int i = 0; i < 500; ++i) {
    const TFPoint c{coord(rng), coord(rng)};
    EXPECT_NEAR(Q().Space_CircleToPolygon(c, 0.5, star), bg::distance(BPoint{c.X, c.Y}, ring) - 0.5, 1e-12);
    EXPECT_NEAR(Q().Space_CircleToPolygon(c, 0.5, longStar), bg::distance(BPoint{c.X, c.Y}, longRing) - 0.5, 1e-12);
  }
}

TEST(Clearance, ThickLineForms) {
  TFPoint a{}, b{};
  // Crossing axes: both facing points at the crossing, spacing -(2 + 4) / 2.
  EXPECT_DOUBLE_EQ(Q().Space_ThickLineToThickLine({-5, 0}, {5, 0}, 2, {0, -5}, {0, 5}, 4, &a, &b), -3);
  ExpectPoint(a, 0, 0);
  ExpectPoint(b, 0, 0);
  // Parallel axes 3 apart with widths 2 and 4: touching, spacing 0.
  EXPECT_DOUBLE_EQ(Q().Space_ThickLineToThickLine({0, 0}, {10, 0}, 2, {0, 3}, {10, 3}, 4, &a, &b), 0);

  // A square turned by 45 degrees: its lowest corner is at (0, -sqrt 2).
  const double s = Q().Space_ThickLineToRect({-5, -3}, {5, -3}, 1, {0, 0}, 1, 1, 45, &a, &b);
  EXPECT_NEAR(s, 3 - std::sqrt(2.0) - 0.5, 1e-12);
  ExpectPoint(b, 0, -std::sqrt(2.0));
  ExpectPoint(a, 0, -2.5);
  // Unturned, the bottom edge at y = -1.
  EXPECT_DOUBLE_EQ(Q().Space_ThickLineToRect({-5, -3}, {5, -3}, 1, {0, 0}, 1, 1, 0), 1.5);
}

TEST(Connectivity, StrictAtExactTouch) {
  EXPECT_FALSE(Q().Connected_ThickTwoLines({0, 0}, {10, 0}, 2, {0, 3}, {10, 3}, 4));
  EXPECT_TRUE(Q().Connected_ThickTwoLines({0, 0}, {10, 0}, 2, {0, 2.9}, {10, 2.9}, 4));
  EXPECT_FALSE(Q().Connected_ThickLine2Circle({0, 0}, {10, 0}, 2, {5, 3}, 2));
  EXPECT_TRUE(Q().Connected_ThickLine2Circle({0, 0}, {10, 0}, 2, {5, 2.9}, 2));

  const TDynFPoints square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(Q().Connected_ThickLine2Polygon({2, 2}, {8, 8}, 0.1, square));  // wholly inside
  EXPECT_TRUE(Q().Connected_ThickLine2Polygon({-1, -5}, {-1, 15}, 2.5, square));
  EXPECT_FALSE(Q().Connected_ThickLine2Polygon({-1, -5}, {-1, 15}, 2, square));  // touches only
  EXPECT_FALSE(Q().Connected_ThickLine2Polygon({2, 2}, {8, 8}, 1, TDynFPoints{{0, 0}, {10, 0}}));
  // The given box is used as given: a box away from the line means no connection.
  const TFRect farBox{100, 110, 110, 100};
  EXPECT_FALSE(Q().Connected_ThickLine2Polygon({2, 2}, {8, 8}, 0.1, square, &farBox));
}

// Distance from a point to the arc, sampled densely: an independent reference.
double SampledSegmentToArc(const TFPoint& s, const TFPoint& e, const TFPoint& c, double r, double a0, double sweep) {
  double best = 1e300;
  for (int i = 0; i <= 400; ++i) {
    const double t = a0 + sweep * i / 400;
    const TFPoint p{c.X + r * std::cos(t), c.Y + r * std::sin(t)};
    const double dx = e.X - s.X, dy = e.Y - s.Y, len2 = dx * dx + dy * dy;
    double u = len2 > 0 ? ((p.X - s.X) * dx + (p.Y - s.Y) * dy) / len2 : 0;
    u = std::clamp(u, 0.0, 1.0);
    best = std::min(best, std::hypot(s.X + u * dx - p.X, s.Y + u * dy - p.Y));
  }
  return best;
}

TEST(Connectivity, ThickLineToArc) {
  const auto at = [](double deg) {
    const double t = deg * std::numbers::pi / 180;
    return TFPoint{std::cos(t), std::sin(t)};
  };
  struct Case {
    const char* name;
    TFPoint s, e;
    double w;
    TFPoint as, ae;
    TRotateOrient o;
    double aw;
    bool want;
  };
  const Case cases[] = {
      {"crosses the arc", {0.5, -5}, {0.5, 5}, 0.02, at(30), at(90), oCCW, 0.02, true},
      {"passes outside its sweep", {-0.5, -5}, {-0.5, 5}, 0.02, at(30), at(90), oCCW, 0.02, false},
      {"clockwise sweep is the other side", {-0.5, -5}, {-0.5, 5}, 0.02, at(30), at(90), oCW, 0.02, true},
      {"ends on the arc's end point", {0, 1}, {0, 3}, 0.02, at(30), at(90), oCCW, 0.02, true},
      {"ends on the arc's start point", at(30), {3, 3}, 0.02, at(30), at(90), oCCW, 0.02, true},
      {"inside a ring wider than its hole", {0.1, 0.1}, {0.2, 0.2}, 2, at(0), at(180), oCCW, 1, true},
      {"inside the hole", {0.1, 0.1}, {0.2, 0.2}, 0.02, at(0), at(180), oCCW, 0.02, false},
      {"full circle", {0.5, -5}, {0.5, 5}, 0.02, at(45), at(45), oCCW, 0.02, true},
      {"far outside", {5, 5}, {6, 6}, 0.02, at(0), at(90), oCCW, 0.02, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Q().Connected_ThickLine2Arc(c.s, c.e, c.w, c.as, c.ae, {0, 0}, c.o, c.aw), c.want);
  }

  // Seeded comparison with a densely sampled distance, away from the exact touch.
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> coord(-2, 2), angle(0, 2 * std::numbers::pi), width(0.01, 0.4);
  int checked = 0;
  for (int i = 0; i < 2000; ++i) {
    const TFPoint s{coord(rng), coord(rng)}, e{coord(rng), coord(rng)};
    const double a0 = angle(rng), sweep = angle(rng) * 0.95 + 0.05, w = width(rng), aw = width(rng);
    const double ref = SampledSegmentToArc(s, e, {0, 0}, 1, a0, sweep);
    const double limit = (w + aw) / 2;
    if (std::fabs(ref - limit) < 0.01) continue;  // the sampling's own error
    const TFPoint as{std::cos(a0), std::sin(a0)}, ae{std::cos(a0 + sweep), std::sin(a0 + sweep)};
    EXPECT_EQ(Q().Connected_ThickLine2Arc(s, e, w, as, ae, {0, 0}, oCCW, aw), ref < limit) << "case " << i;
    ++checked;
  }
  EXPECT_GT(checked, 1500);
}

TDynFPoints RandomStarPolygon(std::mt19937_64& rng, int n, double cx, double cy, double r0, double r1) {
  std::uniform_real_distribution<double> radius(r0, r1);
  TDynFPoints p;
  for (int k = 0; k < n; ++k) {
    const double r = radius(rng), t = 2 * std::numbers::pi * k / n;
    p.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  return p;
}

TEST(Clearance, PolygonForms) {
  const TDynFPoints a{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const TDynFPoints b{{3, 0}, {4, 0}, {4, 1}, {3, 1}};
  TFPoint pa{}, pb{};
  EXPECT_DOUBLE_EQ(Q().Space_PolygonToPolygon(a, nullptr, b, nullptr, &pa, &pb), 2);
  EXPECT_EQ(pa.X, 1);
  EXPECT_EQ(pb.X, 3);
  EXPECT_EQ(pa.Y, pb.Y);
  const TDynFPoints crossing{{0.5, 0.5}, {2, 0.5}, {2, 2}, {0.5, 2}};
  EXPECT_EQ(Q().Space_PolygonToPolygon(a, nullptr, crossing, nullptr, &pa, &pb), 0);
  EXPECT_EQ(pa, pb);
  const TDynFPoints inner{{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}};
  EXPECT_DOUBLE_EQ(Q().Space_PolygonToPolygon(a, nullptr, inner, nullptr), 0.25);
  EXPECT_EQ(Q().Space_PolygonToPolygon(a, nullptr, TDynFPoints{{5, 5}, {6, 6}}, nullptr), kFar);

  // The thick line forms, with the facing points.
  EXPECT_DOUBLE_EQ(Q().Space_ThickLineToPolygon({-3, -5}, {-3, 5}, 1, a, nullptr, &pa, &pb), 2.5);
  EXPECT_DOUBLE_EQ(pa.X, -2.5);
  EXPECT_DOUBLE_EQ(pb.X, 0);
  EXPECT_DOUBLE_EQ(Q().Space_ThickLineToPolygon({-1, 0.5}, {2, 0.5}, 0.4, a), -0.2);
  const TDynFPoints u{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  // Across the mouth of the U: the nearest parts are its two free ends, not a closing segment.
  EXPECT_DOUBLE_EQ(Q().Space_ThickLineToPolyLine({2, -1}, {8, -1}, 0.5, u, 0.2), std::sqrt(5.0) - 0.25 - 0.1);

  // Outline distances against Boost.Geometry on seeded pairs of star polygons, small and
  // large (the large ones go through the edge grid).
  namespace bg = boost::geometry;
  using BPoint = bg::model::d2::point_xy<double>;
  using BLine = bg::model::linestring<BPoint>;
  const auto ring = [](const TDynFPoints& p) {
    BLine l;
    for (const TFPoint& q : p) l.push_back({q.X, q.Y});
    l.push_back(l.front());
    return l;
  };
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> offset(-30, 30);
  for (int i = 0; i < 60; ++i) {
    const int n = i % 3 == 0 ? 600 : 12;
    const TDynFPoints p = RandomStarPolygon(rng, n, 0, 0, 5, 10);
    const TDynFPoints q = RandomStarPolygon(rng, n, offset(rng), offset(rng), 2, 8);
    TFPoint fa{}, fb{};
    const double ours = Q().Space_PolygonToPolygon(p, nullptr, q, nullptr, &fa, &fb);
    EXPECT_NEAR(ours, bg::distance(ring(p), ring(q)), 1e-12) << "pair " << i;
    EXPECT_NEAR(Q().Distance(fa, fb), ours, 1e-12);
  }
}

TEST(Connectivity, ThickTwoArcs) {
  const auto at = [](double r, double deg) {
    const double t = deg * std::numbers::pi / 180;
    return TFPoint{r * std::cos(t), r * std::sin(t)};
  };
  // Two quarter arcs of radius 1 whose circles cross at 0 and 90 degrees of the first.
  EXPECT_TRUE(Q().Connected_ThickTwoArcs(at(1, 0), at(1, 90), {0, 0}, oCCW, 0.01, {1, 1}, {0, 1}, {1, 0}, oCCW, 0.01));
  // Concentric rings 0.5 apart: connected only when the half widths reach across.
  EXPECT_FALSE(Q().Connected_ThickTwoArcs(at(1, 0), at(1, 90), {0, 0}, oCCW, 0.4, at(1.5, 0), at(1.5, 90), {0, 0},
                                          oCCW, 0.6));
  EXPECT_TRUE(Q().Connected_ThickTwoArcs(at(1, 0), at(1, 90), {0, 0}, oCCW, 0.5, at(1.5, 45), at(1.5, 135), {0, 0},
                                         oCCW, 0.6));
  // Concentric but on opposite sides: the ends are far apart.
  EXPECT_FALSE(Q().Connected_ThickTwoArcs(at(1, 0), at(1, 90), {0, 0}, oCCW, 0.5, at(1.5, 180), at(1.5, 270),
                                          {0, 0}, oCCW, 0.6));
  // Facing each other across the line of centres: arc interiors 0.2 apart.
  const TFPoint s2{2.2 + at(1, 150).X, 0.5}, e2{2.2 + at(1, 210).X, -0.5};
  EXPECT_TRUE(Q().Connected_ThickTwoArcs(at(1, -30), at(1, 30), {0, 0}, oCCW, 0.25, s2, e2, {2.2, 0}, oCCW, 0.2));
  EXPECT_FALSE(Q().Connected_ThickTwoArcs(at(1, -30), at(1, 30), {0, 0}, oCCW, 0.15, s2, e2, {2.2, 0}, oCCW, 0.2));
}

}  // namespace
