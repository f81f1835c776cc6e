// Triangulation: on convex, concave, comb, spiral, collinear and keyhole polygons the
// triangles are counter-clockwise, lie inside, sum to the polygon's area and use every
// vertex; a large polygon goes through the z-order index.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "M2dPolygonManager.h"
#include "SvgOnFailure.h"

namespace {

TM2dPolygonManager& Pm() { return *TM2dPolygonManager::Instance(); }

// Twice the signed area of triangle a, b, c: positive when the three turn counter-clockwise, zero
// when they lie on one line. The tests rely on both the sign and the size.
double Cross(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

// A counter-clockwise comb whose teeth are 1 wide, 5 high and 1 apart, on a base 1 high. Its area
// is w + 5 * aTeeth, so 40 teeth give 79 + 200 = 279.
TDynFPoints Comb(int aTeeth) {
  const double w = 2.0 * aTeeth - 1;
  TDynFPoints comb{{0, -1}, {w, -1}};
  for (int t = aTeeth - 1; t >= 0; --t) {
    // The outermost teeth are flush with the base's sides, so their outer foot points would lie in
    // the middle of a straight edge and are left out, here and for t = 0.
    if (t < aTeeth - 1) comb.push_back({2.0 * t + 1, 0});
    comb.push_back({2.0 * t + 1, 5});
    comb.push_back({2.0 * t, 5});
    if (t > 0) comb.push_back({2.0 * t, 0});
  }
  return comb;
}

// A spiral band: out along r = 1 + t, back along the wall 2 inside it (the pitch is 2 pi).
TDynFPoints Spiral(double aTurns) {
  // The outward pass has radius 3 + t and the return pass 1 + t. The band is therefore 2 wide and,
  // with a pitch of about 6.28, neighbouring turns stay about 4.28 apart and never touch.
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

// Must return void because ASSERT_ leaves by a plain return. A failed ASSERT ends only this
// helper, and the calling test goes on to its next shape.
void ExpectTriangulates(const TDynFPoints& aPolygon, const char* aName) {
  SCOPED_TRACE(aName);
  auto buf = std::make_unique<TConstFPoints>();
  for (size_t i = 0; i < aPolygon.size(); ++i) (*buf)[static_cast<int32_t>(i)] = aPolygon[i];
  TDynDynFPoints tris;
  TSvgOnFailure svg(aName);
  svg.Polygon("polygon", aPolygon);
  // The range is inclusive, hence size - 1. The outline is handed to svg beforehand because a
  // failure here returns at once.
  ASSERT_TRUE(Pm().PolygonToTriangles(*buf, 0, static_cast<int32_t>(aPolygon.size()) - 1, tris));
  svg.Polygons("triangles", tris);
  double sum = 0;
  // Coordinates are compared exactly, so a vertex counts as used only if the triangles repeat the
  // input's values bit for bit.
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
  // With every triangle positive, an overlap adds to the sum and a gap takes from it. The
  // tolerance is relative, but does not shrink further for areas below 1.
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
  // Both rings run counter-clockwise. Only the signed sum is checked for this shape: 10 * 10 less
  // the 2 * 2 hole leaves 96.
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
  // The angle grows steadily while the radius jumps between 50 and 100, so the outline is jagged
  // but cannot cross itself.
  for (int k = 0; k < 3000; ++k) {
    const double r = radius(rng), t = 2 * std::numbers::pi * k / 3000;
    star.push_back({r * std::cos(t), r * std::sin(t)});
  }
  ExpectTriangulates(star, "random star");
}

// Every inner edge is locally Delaunay: neither opposite vertex lies clearly inside the
// circle of the other triangle. Ear clipping alone leaves fans of thin triangles that fail
// this on a convex outline.
TEST(PolygonTriangulate, InnerEdgesAreLocallyDelaunay) {
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi), radius(80, 100);
  for (const bool convex : {true, false}) {
    SCOPED_TRACE(convex ? "convex" : "star");
    std::vector<double> t(400);
    for (double& a : t) a = angle(rng);
    // Sorted angles put the points in counter-clockwise order around the origin, which keeps the
    // outline from crossing itself.
    std::sort(t.begin(), t.end());
    TDynFPoints poly;
    for (double a : t) {
      const double r = convex ? 100 : radius(rng);
      // The stretch turns the convex case's circle into an ellipse. On a true circle all points
      // would share one circumcircle, every determinant would be about zero and the test would
      // prove nothing.
      poly.push_back({r * std::cos(a) * 1.5, r * std::sin(a)});
    }
    auto buf = std::make_unique<TConstFPoints>();
    for (size_t i = 0; i < poly.size(); ++i) (*buf)[static_cast<int32_t>(i)] = poly[i];
    TDynDynFPoints tris;
    ASSERT_TRUE(Pm().PolygonToTriangles(*buf, 0, static_cast<int32_t>(poly.size()) - 1, tris));
    // Maps each directed edge to its triangle. Neighbours that are both counter-clockwise run
    // their shared edge in opposite directions, so looking up (b, a) finds the triangle across (a,
    // b), and an outline edge finds none.
    std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, size_t> byEdge;
    const auto pt = [](const TFPoint& p) { return std::pair{p.X, p.Y}; };
    int inner = 0, bad = 0;
    for (size_t k = 0; k < tris.size(); ++k)
      for (int e = 0; e < 3; ++e) byEdge[{pt(tris[k][e]), pt(tris[k][(e + 1) % 3])}] = k;
    for (size_t k = 0; k < tris.size(); ++k)
      for (int e = 0; e < 3; ++e) {
        const TFPoint &a = tris[k][e], &b = tris[k][(e + 1) % 3], &c = tris[k][(e + 2) % 3];
        const auto other = byEdge.find({pt(b), pt(a)});
        if (other == byEdge.end()) continue;
        ++inner;
        const TDynFPoints& o = tris[other->second];
        TFPoint d{};
        for (const TFPoint& q : o)
          if (!(q == a) && !(q == b)) d = q;
        const double ax = a.X - d.X, ay = a.Y - d.Y, bx = b.X - d.X, by = b.Y - d.Y, cx = c.X - d.X, cy = c.Y - d.Y;
        // The in-circle determinant, relative to d: positive when d lies inside the circle through
        // the counter-clockwise a, b, c. For (1,0), (0,1), (-1,0) and d at the origin it is 2.
        const double det = (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
                           (cx * cx + cy * cy) * (ax * by - bx * ay);
        // The determinant grows with the fourth power of length, so the threshold does too: 1e-6 *
        // 200^4 = 1600. Nearly cocircular points stay below it.
        bad += det > 1e-6 * std::pow(200.0, 4);
      }
    // Guards against an empty pass, since bad would also be 0 if no edges matched. Each inner edge
    // is counted from both sides: 400 vertices give 397 such edges, so 794.
    EXPECT_GT(inner, 300);
    EXPECT_EQ(bad, 0);
  }
}

TEST(PolygonTriangulate, RefusesWhatHasNoArea) {
  auto buf = std::make_unique<TConstFPoints>();
  const TDynFPoints line{{0, 0}, {1, 1}, {2, 2}, {0, 0}};
  for (size_t i = 0; i < line.size(); ++i) (*buf)[static_cast<int32_t>(i)] = line[i];
  // Starts filled so that the check below shows a refused call empties the output.
  TDynDynFPoints tris{{{1, 1}}};
  EXPECT_FALSE(Pm().PolygonToTriangles(*buf, 0, 3, tris));
  EXPECT_TRUE(tris.empty());
  EXPECT_FALSE(Pm().PolygonToTriangles(*buf, 0, 1, tris));
  EXPECT_FALSE(Pm().PolygonToTriangles(*buf, 3, 2, tris));
  // The last index is inclusive, so the capacity itself is already one past the end.
  EXPECT_FALSE(Pm().PolygonToTriangles(*buf, 0, cConstPointsCapacity, tris));
}

}  // namespace
