// Triangulation: on convex, concave, comb, spiral, collinear and keyhole polygons the
// triangles are counter-clockwise, lie inside, sum to the polygon's area and use every
// vertex; a large polygon goes through the z-order index.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <set>
#include <utility>

#include "M2dPolygonManager.h"

namespace {

TM2dPolygonManager& Pm() { return *TM2dPolygonManager::Instance(); }

double Cross(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

TDynFPoints Comb(int aTeeth) {
  const double w = 2.0 * aTeeth - 1;
  TDynFPoints comb{{0, -1}, {w, -1}};
  for (int t = aTeeth - 1; t >= 0; --t) {
    if (t < aTeeth - 1) comb.push_back({2.0 * t + 1, 0});
    comb.push_back({2.0 * t + 1, 5});
    comb.push_back({2.0 * t, 5});
    if (t > 0) comb.push_back({2.0 * t, 0});
  }
  return comb;
}

// A spiral band: out along r = 1 + t, back along the wall 2 inside it (the pitch is 2 pi).
TDynFPoints Spiral(double aTurns) {
  TDynFPoints ring;
  const int steps = static_cast<int>(aTurns * 60);
  const double end = aTurns * 2 * std::numbers::pi;
  for (int k = 0; k <= steps; ++k) {
    const double t = end * k / steps, r = 1 + t + 2;
    ring.push_back({r * std::cos(t), r * std::sin(t)});
  }
  for (int k = steps; k >= 0; --k) {
    const double t = end * k / steps, r = 1 + t;
    ring.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return ring;
}

void ExpectTriangulates(const TDynFPoints& aPolygon, const char* aName) {
  SCOPED_TRACE(aName);
  auto buf = std::make_unique<TConstFPoints>();
  for (size_t i = 0; i < aPolygon.size(); ++i) (*buf)[static_cast<int32_t>(i)] = aPolygon[i];
  TDynDynFPoints tris;
  ASSERT_TRUE(Pm().PolygonToTriangles(*buf, 0, static_cast<int32_t>(aPolygon.size()) - 1, tris));
  double sum = 0;
  std::set<std::pair<double, double>> used;
  for (const TDynFPoints& t : tris) {
    ASSERT_EQ(t.size(), 3u);
    const double twice = Cross(t[0], t[1], t[2]);
    EXPECT_GT(twice, 0) << "a triangle is flat or clockwise";
    sum += twice / 2;
    for (const TFPoint& p : t) used.insert({p.X, p.Y});
    const TFPoint centre{(t[0].X + t[1].X + t[2].X) / 3, (t[0].Y + t[1].Y + t[2].Y) / 3};
    EXPECT_TRUE(Pm().IsPtInPolygon(centre, aPolygon)) << "a triangle lies outside";
  }
  const double area = Pm().GetPolygonArea_TDynFPoints(aPolygon);
  EXPECT_NEAR(sum, area, 1e-9 * std::max(1.0, area));
  for (const TFPoint& p : aPolygon) EXPECT_TRUE(used.count({p.X, p.Y})) << "vertex " << p.X << "," << p.Y << " unused";
}

TEST(PolygonTriangulate, CoversEveryShapeExactly) {
  TDynFPoints convex;
  for (int k = 0; k < 12; ++k) convex.push_back({std::cos(k * std::numbers::pi / 6), std::sin(k * std::numbers::pi / 6)});
  ExpectTriangulates(convex, "convex");
  ExpectTriangulates({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, "concave L");
  ExpectTriangulates({{0, 2}, {0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}}, "L from another start");
  ExpectTriangulates({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, "L given clockwise");
  ExpectTriangulates(Comb(40), "comb");
  ExpectTriangulates(Spiral(4), "spiral");
  ExpectTriangulates({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}, "collinear runs");

  // A hole merged in as a keyhole: the bridge's two copies touch.
  TDynFPoints outer{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, hole{{4, 4}, {6, 4}, {6, 6}, {4, 6}}, keyhole;
  ASSERT_TRUE(Pm().MergeOutInnPolygon(outer, hole, keyhole));
  auto buf = std::make_unique<TConstFPoints>();
  for (size_t i = 0; i < keyhole.size(); ++i) (*buf)[static_cast<int32_t>(i)] = keyhole[i];
  TDynDynFPoints tris;
  ASSERT_TRUE(Pm().PolygonToTriangles(*buf, 0, static_cast<int32_t>(keyhole.size()) - 1, tris));
  double sum = 0;
  for (const TDynFPoints& t : tris) sum += Cross(t[0], t[1], t[2]) / 2;
  EXPECT_NEAR(sum, 96, 1e-9);

  // Large: a random star through the z-order index.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> radius(50, 100);
  TDynFPoints star;
  for (int k = 0; k < 3000; ++k) {
    const double r = radius(rng), t = 2 * std::numbers::pi * k / 3000;
    star.push_back({r * std::cos(t), r * std::sin(t)});
  }
  ExpectTriangulates(star, "random star");
}

TEST(PolygonTriangulate, RefusesWhatHasNoArea) {
  auto buf = std::make_unique<TConstFPoints>();
  const TDynFPoints line{{0, 0}, {1, 1}, {2, 2}, {0, 0}};
  for (size_t i = 0; i < line.size(); ++i) (*buf)[static_cast<int32_t>(i)] = line[i];
  TDynDynFPoints tris{{{1, 1}}};
  EXPECT_FALSE(Pm().PolygonToTriangles(*buf, 0, 3, tris));
  EXPECT_TRUE(tris.empty());
  EXPECT_FALSE(Pm().PolygonToTriangles(*buf, 0, 1, tris));
  EXPECT_FALSE(Pm().PolygonToTriangles(*buf, 3, 2, tris));
  EXPECT_FALSE(Pm().PolygonToTriangles(*buf, 0, cConstPointsCapacity, tris));
}

}  // namespace
