// The shape decoder's pad symbols: each symbol's point count (where the count is robust),
// bounding box and signed area against the closed form within the flattening tolerance,
// rotation and mirroring, the multi-piece symbols, and the buffer bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include <boost/geometry.hpp>

#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"

namespace {

constexpr double kPi = std::numbers::pi;
TM2dShapeDecoder& D() { return *TM2dShapeDecoder::Instance(); }

class ShapeSymbols : public ::testing::Test {
protected:
  std::unique_ptr<TConstFPoints> buf = std::make_unique<TConstFPoints>();
  TConstFPoints& B() { return *buf; }
  std::vector<TFPoint> Pts(int32_t aStart, int32_t aCount) const {
    return std::vector<TFPoint>(&(*buf)[aStart], &(*buf)[aStart] + aCount);
  }
};

// Shoelace over the ring taken as closed: positive counter-clockwise.
double SignedArea(const std::vector<TFPoint>& p) {
  double s = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const TFPoint& a = p[i];
    const TFPoint& b = p[(i + 1) % p.size()];
    s += a.X * b.Y - a.Y * b.X;
  }
  return s / 2;
}

TFRect Box(const std::vector<TFPoint>& p) {
  TFRect r{INFINITY, -INFINITY, -INFINITY, INFINITY};
  for (const TFPoint& q : p) {
    r.Left = std::min(r.Left, q.X), r.Right = std::max(r.Right, q.X);
    r.Bottom = std::min(r.Bottom, q.Y), r.Top = std::max(r.Top, q.Y);
  }
  return r;
}

// Proper crossings between non-adjacent edges of the closed ring.
int ProperCrossings(const std::vector<TFPoint>& p) {
  const size_t n = p.size();
  int count = 0;
  const auto cross = [](TFPoint o, TFPoint a, TFPoint b) { return (a.X - o.X) * (b.Y - o.Y) - (a.Y - o.Y) * (b.X - o.X); };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      const TFPoint a = p[i], b = p[(i + 1) % n], c = p[j], d = p[(j + 1) % n];
      const double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
      if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) ++count;
    }
  return count;
}

using TMake = std::function<bool(TConstFPoints&, int32_t&)>;
constexpr TCorners kAll{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight};

struct TSymbolCase {
  const char* name;
  TMake make;
  int32_t at;     // the index the symbol was asked to write from
  int32_t count;  // -1: not asserted (depends on the flattening)
  double area, areaTol;
  TFRect box;     // Left, Top, Right, Bottom
};

TEST_F(ShapeSymbols, CountsBoxesAndAreas) {
  const double ring = kPi * (1 - 0.25);
  const TSymbolCase kCases[] = {
      {"square rect", [](auto& b, auto& n) { return D().SqrRectToPolygon(1, 2, 3, 1.5, 0, 7, b, n); }, 7, 4, 18, 1e-12,
       {-2, 3.5, 4, 0.5}},
      {"rounded rect", [](auto& b, auto& n) { return D().RndRectToPolygon(0, 0, 2, 1, 0.5, 0, nullptr, kAll, 7, b, n); }, 7,
       -1, 8 - (4 - kPi) * 0.25, 1e-4, {-2, 1, 2, -1}},
      {"rounded rect, radius beyond both half sizes",
       [](auto& b, auto& n) { return D().RndRectToPolygon(0, 0, 2, 1, 5, 0, nullptr, kAll, 7, b, n); }, 7, -1, 4 + kPi,
       2e-4, {-2, 1, 2, -1}},
      {"rounded rect, one corner",
       [](auto& b, auto& n) { return D().RndRectToPolygon(0, 0, 2, 1, 0.5, 0, nullptr, {cnLowerLeft}, 7, b, n); }, 7, -1,
       8 - (4 - kPi) * 0.0625, 1e-4, {-2, 1, 2, -1}},
      {"chamfered rect", [](auto& b, auto& n) { return D().ChamfRectToPolygon(0, 0, 2, 1, 0.5, 0, nullptr, kAll, 7, b, n); }, 7,
       8, 7.5, 1e-12, {-2, 1, 2, -1}},
      {"chamfered rect, upper right only",
       [](auto& b, auto& n) { return D().ChamfRectToPolygon(0, 0, 2, 1, 0.5, 0, nullptr, {cnUpperRight}, 7, b, n); }, 7, 5,
       8 - 0.125, 1e-12, {-2, 1, 2, -1}},
      {"horizontal hexagon", [](auto& b, auto& n) { return D().HoriHexagonToPolygon(0, 0, 2, 1, 0.5, 0, nullptr, kAll, 7, b, n); }, 7,
       7, 7, 1e-12, {-2, 1, 2, -1}},
      // The inset along X may exceed the half height.
      {"long flat hexagon", [](auto& b, auto& n) { return D().HoriHexagonToPolygon(0, 0, 5, 1, 3, 0, nullptr, kAll, 7, b, n); }, 7,
       7, 14, 1e-12, {-5, 1, 5, -1}},
      {"vertical hexagon", [](auto& b, auto& n) { return D().VertHexagonToPolygon(0, 0, 2, 1, 0.5, 0, nullptr, kAll, 7, b, n); }, 7,
       6, 6, 1e-12, {-2, 1, 2, -1}},
      {"diamond", [](auto& b, auto& n) { return D().DiamondToPolygon(1, 1, 2, 1, 0, 7, b, n); }, 7, 4, 4, 1e-12, {-1, 2, 3, 0}},
      {"triangle", [](auto& b, auto& n) { return D().TriangleToPolygon(0, 0, 2, 3, b, n); }, 0, 3, 3, 1e-12, {-1, 1.5, 1, -1.5}},
      {"hexagon as n-gon", [](auto& b, auto& n) { return D().NSideShapeToPolygon(0, 0, 1, 6, 0, false, 7, b, n); }, 7, 6,
       3 * std::sqrt(3.0) / 2, 1e-12, {-1, std::sqrt(3.0) / 2, 1, -std::sqrt(3.0) / 2}},
      {"star", [](auto& b, auto& n) { return D().NSideStarToPolygon(0, 0, 0.5, 1, 5, 0, false, 7, b, n); }, 7, 10,
       5 * 0.5 * std::sin(kPi / 5), 1e-12, {std::cos(0.8 * kPi), std::sin(0.4 * kPi), 1, -std::sin(0.4 * kPi)}},
      {"oval", [](auto& b, auto& n) { return D().OvalToPolygon(0, 0, 2, 1, 0, 7, b, n); }, 7, 896, 4 + kPi, 1e-4, {-2, 1, 2, -1}},
      {"standing oval", [](auto& b, auto& n) { return D().OvalToPolygon(0, 0, 1, 2, 0, 7, b, n); }, 7, 896, 4 + kPi, 1e-4,
       {-1, 2, 1, -2}},
      {"ellipse", [](auto& b, auto& n) { return D().EllipseToPolygon(0, 0, 1, 0.5, 0, 7, b, n); }, 7, 1792, kPi / 2, 1e-3,
       {-1, 0.5, 1, -0.5}},
      {"standing ellipse", [](auto& b, auto& n) { return D().EllipseToPolygon(0, 0, 0.5, 1, 0, 7, b, n); }, 7, 1792, kPi / 2,
       1e-3, {-0.5, 1, 0.5, -1}},
      {"quarter pie", [](auto& b, auto& n) { return D().PieToPolygon(0, 0, 1, 0, 90, 7, b, n); }, 7, -1, kPi / 4, 1e-4,
       {0, 1, 1, 0}},
      {"pie across zero", [](auto& b, auto& n) { return D().PieToPolygon(0, 0, 1, -30, 30, 7, b, n); }, 7, -1, kPi / 6, 1e-4,
       {0, 0.5, 1, -0.5}},
      {"pie with end below start", [](auto& b, auto& n) { return D().PieToPolygon(0, 0, 1, 0, -90, 7, b, n); }, 7, -1,
       3 * kPi / 4, 1e-4, {-1, 1, 1, -1}},
      {"circle donut", [](auto& b, auto& n) { return D().CircleDonutToPolygon(0, 0, 0.5, 1, b, n); }, 0, -1, ring, 1e-4,
       {-1, 1, 1, -1}},
      {"rect donut", [](auto& b, auto& n) { return D().RectDonutToPolygon(0, 0, 2, 1, 0.25, 0, 7, b, n); }, 7, -1, 2.75, 1e-12,
       {-2, 1, 2, -1}},
      // Line width equal to the smaller half size: the hole closes, the pad stays solid.
      {"rect donut without hole", [](auto& b, auto& n) { return D().RectDonutToPolygon(0, 0, 2, 1, 1, 0, 7, b, n); }, 7, 4, 8,
       1e-12, {-2, 1, 2, -1}},
      {"square donut", [](auto& b, auto& n) { return D().SqrDonutToPolygon(0, 0, 0.5, 1, 0, 7, b, n); }, 7, -1, 3, 1e-12,
       {-1, 1, 1, -1}},
      {"rounded rect donut",
       [](auto& b, auto& n) { return D().RndRectDonutToPolygon(0, 0, 2, 1, 0.5, 0.25, 0, kAll, 7, b, n); }, 7, -1,
       (8 - (4 - kPi) * 0.25) - (5.25 - (4 - kPi) * 0.0625), 2e-4, {-2, 1, 2, -1}},
      {"rounded square donut",
       [](auto& b, auto& n) { return D().RndSqrDonutToPolygon(0, 0, 1, 0.5, 0.25, 0, kAll, b, n); }, 0, -1,
       (4 - (4 - kPi) * 0.0625) - 1, 1e-4, {-1, 1, 1, -1}},
      {"square with round hole", [](auto& b, auto& n) { return D().SqrRndDonutToPolygon(0, 0, 1, 0.5, 0, b, n); }, 0, -1,
       4 - kPi / 4, 1e-4, {-1, 1, 1, -1}},
      {"oval donut", [](auto& b, auto& n) { return D().OvalDonutToPolygon(0, 0, 2, 1, 0.25, b, n); }, 0, -1,
       (4 + kPi) - (3 + kPi * 0.5625), 2e-4, {-2, 1, 2, -1}},
      {"ellipse donut", [](auto& b, auto& n) { return D().EllipseDonutToPolygon(0, 0, 1, 0.5, 0.25, b, n); }, 0, -1,
       kPi / 2 - kPi * 0.75 * 0.25, 2e-3, {-1, 0.5, 1, -0.5}},
      // The hole's half height is 0: no hole, the solid ellipse.
      {"ellipse donut without hole", [](auto& b, auto& n) { return D().EllipseDonutToPolygon(0, 0, 1, 0.5, 0.5, b, n); }, 0,
       1792, kPi / 2, 1e-3, {-1, 0.5, 1, -0.5}},
      {"square line extended", [](auto& b, auto& n) { return D().SqrLineToPolygon_Extend(0, 0, 4, 3, 1, 7, b, n); }, 7, 4, 6,
       1e-12, {-0.7, 3.7, 4.7, -0.7}},
      {"square line flush", [](auto& b, auto& n) { return D().SqrLineToPolygon_NoExtend(0, 0, 4, 3, 1, 7, b, n); }, 7, 4, 5,
       1e-12, {-0.3, 3.4, 4.3, -0.4}},
      // Towards smaller X the square line runs clockwise.
      {"square line backwards", [](auto& b, auto& n) { return D().SqrLineToPolygon_Extend(4, 3, 0, 0, 1, 7, b, n); }, 7, 4, -6,
       1e-12, {-0.7, 3.7, 4.7, -0.7}},
      {"square line horizontal", [](auto& b, auto& n) { return D().SqrLineToPolygon_Extend(4, 0, 0, 0, 1, 7, b, n); }, 7, 4, 5,
       1e-12, {-0.5, 0.5, 4.5, -0.5}},
      {"square line vertical flush", [](auto& b, auto& n) { return D().SqrLineToPolygon_NoExtend(0, 3, 0, 0, 1, 7, b, n); }, 7,
       4, 3, 1e-12, {-0.5, 3, 0.5, 0}},
      {"square line point", [](auto& b, auto& n) { return D().SqrLineToPolygon_NoExtend(1, 1, 1, 1, 1, 7, b, n); }, 7, 4, 1,
       1e-12, {0.5, 1.5, 1.5, 0.5}},
      {"brush line", [](auto& b, auto& n) { return D().RectLineToPolygon(0, 0, 4, 3, 1, 0.5, 7, b, n); }, 7, 6, 5.5, 1e-12,
       {-0.5, 3.25, 4.5, -0.25}},
      {"brush line backwards", [](auto& b, auto& n) { return D().RectLineToPolygon(4, -3, 0, 0, 1, 0.5, 7, b, n); }, 7, 6, 5.5,
       1e-12, {-0.5, 0.25, 4.5, -3.25}},
      {"round line", [](auto& b, auto& n) { return D().RndLineToPolygon(0, 0, 4, 3, 1, nullptr, 7, b, n); }, 7, -1,
       5 + kPi / 4, 1e-4, {-0.5, 3.5, 4.5, -0.5}},
      {"round arc", [](auto& b, auto& n) { return D().RndArcToPolygon({0, 0}, {1, 0}, {0, 1}, oCCW, 0.2, 7, nullptr, nullptr, nullptr, b, n); },
       7, -1, kPi / 4 * (1.21 - 0.81) + kPi * 0.01, 1e-4, {-0.1, 1.1, 1.1, -0.1}},
      {"square arc", [](auto& b, auto& n) { return D().SqrArcToPolygon({0, 0}, {1, 0}, {0, 1}, oCCW, 0.2, 7, nullptr, nullptr, nullptr, b, n); },
       7, -1, kPi / 4 * (1.21 - 0.81), 1e-4, {0, 1.1, 1.1, 0}},
      // A closed square arc is a ring joined at its start.
      {"square arc closed", [](auto& b, auto& n) { return D().SqrArcToPolygon({0, 0}, {1, 0}, {1, 0}, oCCW, 0.2, 7, nullptr, nullptr, nullptr, b, n); },
       7, -1, kPi * (1.21 - 0.81), 2e-4, {-1.1, 1.1, 1.1, -1.1}},
  };
  for (const TSymbolCase& c : kCases) {
    SCOPED_TRACE(c.name);
    int32_t n = -1;
    ASSERT_TRUE(c.make(B(), n));
    const std::vector<TFPoint> p = Pts(c.at, n);
    if (c.count >= 0) {
      EXPECT_EQ(n, c.count);
    }
    EXPECT_NEAR(SignedArea(p), c.area, c.areaTol);
    const TFRect box = Box(p);
    // Curved extremes need not be sampled exactly: within the shape tolerance.
    EXPECT_NEAR(box.Left, c.box.Left, cShapePointTol);
    EXPECT_NEAR(box.Right, c.box.Right, cShapePointTol);
    EXPECT_NEAR(box.Bottom, c.box.Bottom, cShapePointTol);
    EXPECT_NEAR(box.Top, c.box.Top, cShapePointTol);
  }
}

TEST_F(ShapeSymbols, InvalidSizesGiveNothing) {
  struct Case {
    const char* name;
    TMake make;
  };
  const Case kCases[] = {
      {"rect zero width", [](auto& b, auto& n) { return D().SqrRectToPolygon(0, 0, 0, 1, 0, 0, b, n); }},
      {"rounded rect negative radius", [](auto& b, auto& n) { return D().RndRectToPolygon(0, 0, 1, 1, -1, 0, nullptr, kAll, 0, b, n); }},
      {"chamfer beyond half size", [](auto& b, auto& n) { return D().ChamfRectToPolygon(0, 0, 2, 1, 1.5, 0, nullptr, kAll, 0, b, n); }},
      {"vertical hexagon inset beyond half height", [](auto& b, auto& n) { return D().VertHexagonToPolygon(0, 0, 2, 1, 1.5, 0, nullptr, kAll, 0, b, n); }},
      {"n-gon of 0 sides", [](auto& b, auto& n) { return D().NSideShapeToPolygon(0, 0, 1, 0, 0, false, 0, b, n); }},
      {"ellipse of zero width", [](auto& b, auto& n) { return D().EllipseToPolygon(0, 0, 0, 1, 0, 0, b, n); }},
      {"ellipse negative", [](auto& b, auto& n) { return D().EllipseToPolygon(0, 0, -2, 1, 0, 0, b, n); }},
      {"pie of radius 0", [](auto& b, auto& n) { return D().PieToPolygon(0, 0, 0, 0, 90, 0, b, n); }},
      {"circle donut inverted", [](auto& b, auto& n) { return D().CircleDonutToPolygon(0, 0, 1, 0.5, b, n); }},
      {"rect donut line width 0", [](auto& b, auto& n) { return D().RectDonutToPolygon(0, 0, 2, 1, 0, 0, 0, b, n); }},
      {"rect donut line too wide", [](auto& b, auto& n) { return D().RectDonutToPolygon(0, 0, 2, 1, 1.5, 0, 0, b, n); }},
      {"square with hole as wide", [](auto& b, auto& n) { return D().SqrRndDonutToPolygon(0, 0, 1, 1, 0, b, n); }},
      {"square with hole wider", [](auto& b, auto& n) { return D().SqrRndDonutToPolygon(0, 0, 1, 1.3, 0, b, n); }},
      {"brush of width 0", [](auto& b, auto& n) { return D().RectLineToPolygon(0, 0, 1, 1, 0, 1, 0, b, n); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int32_t n = 99;  // a stale count must not survive
    EXPECT_FALSE(c.make(B(), n));
    EXPECT_EQ(n, 0);
  }
}

TEST_F(ShapeSymbols, RotatedAndMirrored) {
  int32_t n = 0;
  ASSERT_TRUE(D().SqrRectToPolygon(1, 1, 2, 1, 90, 0, B(), n));
  const TFRect box = Box(Pts(0, n));
  EXPECT_NEAR(box.Left, 0, 1e-12);
  EXPECT_NEAR(box.Right, 2, 1e-12);
  EXPECT_NEAR(box.Bottom, -1, 1e-12);
  EXPECT_NEAR(box.Top, 3, 1e-12);
  EXPECT_NEAR(SignedArea(Pts(0, n)), 8, 1e-12);

  // A mirrored triangle starts on the left; mirroring turns it clockwise.
  ASSERT_TRUE(D().NSideShapeToPolygon(5, 0, 1, 3, 0, true, 0, B(), n));
  EXPECT_EQ(B()[0], (TFPoint{4, 0}));
  EXPECT_LT(SignedArea(Pts(0, n)), 0);
  ASSERT_TRUE(D().NSideShapeToPolygon(5, 0, 1, 3, 90, true, 0, B(), n));
  EXPECT_NEAR(B()[0].X, 5, 1e-12);
  EXPECT_NEAR(B()[0].Y, -1, 1e-12);

  // A rotated donut keeps its area; the oval stood up by its half sizes equals the one
  // lying down turned by 90 degrees.
  ASSERT_TRUE(D().RectDonutToPolygon(0, 0, 2, 1, 0.25, 30, 0, B(), n));
  EXPECT_NEAR(SignedArea(Pts(0, n)), 2.75, 1e-12);
  ASSERT_TRUE(D().OvalToPolygon(0, 0, 2, 1, 90, 0, B(), n));
  const std::vector<TFPoint> turned = Pts(0, n);
  ASSERT_TRUE(D().OvalToPolygon(0, 0, 1, 2, 0, 0, B(), n));
  EXPECT_EQ(Pts(0, n), turned);
}

TEST_F(ShapeSymbols, DegenerateStepsAndTinyShapes) {
  // A corner step that is not positive (or not a number) is the segmentation rule's step.
  int32_t n = 0, m = 0;
  ASSERT_TRUE(D().RndRectToPolygon(0, 0, 2, 1, 0.5, 0, nullptr, kAll, 0, B(), n));
  const std::vector<TFPoint> ruled = Pts(0, n);
  for (double step : {0.0, -1.0, double(NAN)}) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(D().RndRectToPolygon(0, 0, 2, 1, 0.5, 0, &step, kAll, 0, B(), m));
    EXPECT_EQ(Pts(0, m), ruled);
  }
  // An ellipse thinner than its first Y step (far below the shape tolerance) degenerates,
  // but to finite points, not NaN.
  ASSERT_TRUE(D().EllipseToPolygon(0, 0, 1e-6, 5e-7, 0, 0, B(), n));
  for (const TFPoint& p : Pts(0, n)) EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
}

// The brush line with no height is the round line of the brush's width.
TEST_F(ShapeSymbols, BrushWithoutHeightIsRoundLine) {
  int32_t n = 0, m = 0;
  ASSERT_TRUE(D().RectLineToPolygon(1, 2, 5, -1, 0.3, 0, 0, B(), n));
  const std::vector<TFPoint> brush = Pts(0, n);
  ASSERT_TRUE(D().RndLineToPolygon(1, 2, 5, -1, 0.3, nullptr, 0, B(), m));
  EXPECT_EQ(brush, Pts(0, m));
}

// Near-round ovals used to tie a bow at top and bottom; no proper crossing now.
TEST_F(ShapeSymbols, RoundOvalsDoNotCrossThemselves) {
  for (double rx : {1.0, 1.0 + 1e-4, 1.003, 1.01}) {
    SCOPED_TRACE(rx);
    int32_t n = 0;
    ASSERT_TRUE(D().OvalToPolygon(0, 0, rx, 1, 0, 0, B(), n));
    EXPECT_EQ(ProperCrossings(Pts(0, n)), 0);
    EXPECT_NEAR(SignedArea(Pts(0, n)), kPi + 4 * (rx - 1), 1e-4);
  }
}

TEST_F(ShapeSymbols, DonutsAreOneSimplePolygon) {
  int32_t n = 0;
  ASSERT_TRUE(D().CircleDonutToPolygon(3, 4, 0.5, 1, B(), n));
  const std::vector<TFPoint> p = Pts(0, n);
  EXPECT_EQ(ProperCrossings(p), 0);
  // The bridge runs from the hole's top-left point leftwards, walked both ways.
  EXPECT_EQ(p.front(), p.back());
}

TEST_F(ShapeSymbols, Thermals) {
  TDynIntegers ids{42};
  int32_t n = 0;
  // Ring from radius 0.5 to 1 cut by 4 gaps of width 0.1 with parallel sides.
  ASSERT_TRUE(D().CircleThermalSqrToPolygon(0, 0, 1, 2, 0.1, 4, 0, 3, ids, B(), n));
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids[0], 0);
  double area = 0;
  for (size_t k = 0; k < ids.size(); ++k) {
    const int32_t end = k + 1 < ids.size() ? ids[k + 1] : n;
    const std::vector<TFPoint> piece = Pts(3 + ids[k], end - ids[k]);
    EXPECT_GT(SignedArea(piece), 0);
    EXPECT_EQ(ProperCrossings(piece), 0);
    area += SignedArea(piece);
  }
  // The first gap is centred on +X: the first piece's start edge runs at y = GapW / 2.
  const std::vector<TFPoint> first = Pts(3, ids[1]);
  EXPECT_NEAR(first.front().Y, 0.05, 1e-9);
  EXPECT_NEAR(first.back().Y, 0.05, 1e-9);
  // The ring less four strips of 0.1 x 0.5; the pieces' arcs run through the cut corners,
  // a little inside the ring's rims.
  EXPECT_NEAR(area, kPi * 0.75 - 4 * 0.05, 1e-2);

  // Gaps as wide as the mid diameter leave nothing.
  EXPECT_FALSE(D().CircleThermalSqrToPolygon(0, 0, 1, 2, 1.6, 4, 0, 0, ids, B(), n));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(ids.empty());

  ASSERT_TRUE(D().CircleThermalRndToPolygon(0, 0, 1, 2, 0.1, 4, 45, 0, ids, B(), n));
  ASSERT_EQ(ids.size(), 4u);
  for (size_t k = 0; k < ids.size(); ++k) {
    const int32_t end = k + 1 < ids.size() ? ids[k + 1] : n;
    EXPECT_GT(SignedArea(Pts(ids[k], end - ids[k])), 0);
  }
  EXPECT_FALSE(D().CircleThermalRndToPolygon(0, 0, 1, 2, 0, 4, 0, 0, ids, B(), n));
  EXPECT_TRUE(ids.empty());
}

TEST_F(ShapeSymbols, Moire) {
  TDynIntegers ids;
  int32_t n = 0;
  // No rings: the two bars only.
  ASSERT_TRUE(D().MoireToPolygon({1, 1}, 4, 0.2, 0.3, 0, 0.1, 5, leSqrFlat, 0, ids, B(), n));
  EXPECT_EQ(ids, (TDynIntegers{0, 4}));
  EXPECT_EQ(n, 8);
  EXPECT_NEAR(SignedArea(Pts(0, 4)), 0.5, 1e-12);

  // Rings of radii 2 .. 1.8 and 1.5 .. 1.3, then rounded bars turned by 45 degrees.
  ASSERT_TRUE(D().MoireToPolygon({0, 0}, 4, 0.2, 0.3, 2, 0.1, 5, leRound, 45, ids, B(), n));
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_NEAR(SignedArea(Pts(ids[0], ids[1] - ids[0])), kPi * (4 - 3.24), 1e-3);
  EXPECT_NEAR(SignedArea(Pts(ids[1], ids[2] - ids[1])), kPi * (2.25 - 1.69), 1e-3);
  const TFRect bar = Box(Pts(ids[2], ids[3] - ids[2]));
  EXPECT_NEAR(bar.Right, 2.5 / std::sqrt(2.0) + 0.05, 1e-4);

  // A ring that closes up in the middle is a disc.
  ASSERT_TRUE(D().MoireToPolygon({0, 0}, 1, 0.6, 0.1, 1, 0.1, 2, leSqrExtend, 0, ids, B(), n));
  EXPECT_NEAR(SignedArea(Pts(0, ids[1])), kPi * 0.25, 1e-4);
}

TEST_F(ShapeSymbols, CurvePolylines) {
  TM2dManager& m = *TM2dManager::Instance();
  PBzPoint bh = nullptr, bt = nullptr;
  m.Add_TBzPointList(bh, bt, {0, 0}, {0, 0.1}, {0.1, 0.1}, {0.1, 0});
  int32_t n = 0;
  ASSERT_TRUE(D().BezierPolyLineToPolyLines(bh, bt, 0, B(), n));
  EXPECT_GE(n, 3);
  EXPECT_EQ(B()[0], (TFPoint{0, 0}));
  EXPECT_EQ(B()[n - 1], (TFPoint{0.1, 0}));
  m.Release_TBzPointList(bh, bt);
  EXPECT_FALSE(D().BezierPolyLineToPolyLines(nullptr, nullptr, 0, B(), n));
  EXPECT_EQ(n, 0);

  PVecPoint vh = nullptr, vt = nullptr;
  for (TFPoint p : {TFPoint{0, 0}, TFPoint{0.1, 0}, TFPoint{0.1, 0.1}}) m.Add_VecPointList(vh, vt, p.X, p.Y);
  ASSERT_TRUE(D().BSPlineToPolyLines(vh, vt, 0, B(), n));
  EXPECT_EQ(B()[0], (TFPoint{0, 0}));
  EXPECT_NEAR(B()[n - 1].X, 0.1, 1e-15);  // the piece evaluated at t = 1
  EXPECT_EQ(B()[n - 1].Y, 0.1);
  m.Release_VecPointList(vh, vt);
}

// Boost.Geometry's buffer of a line string with round joins and ends: the union of the
// round-ended strokes. Its exterior rings' area, and its area with the holes taken out.
struct TStrokeArea {
  double outer = 0, net = 0;
};
TStrokeArea BoostStrokeArea(const std::vector<TFPoint>& aLine, double aHalfW) {
  namespace bg = boost::geometry;
  using BPoint = bg::model::d2::point_xy<double>;
  bg::model::linestring<BPoint> ls;
  for (const TFPoint& p : aLine) ls.push_back({p.X, p.Y});
  bg::model::multi_polygon<bg::model::polygon<BPoint>> out;
  bg::buffer(ls, out, bg::strategy::buffer::distance_symmetric<double>(aHalfW),
             bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_round(2880),
             bg::strategy::buffer::end_round(2880), bg::strategy::buffer::point_circle(2880));
  TStrokeArea a;
  for (const auto& poly : out) a.outer += bg::area(poly.outer());
  a.net = bg::area(out);
  return a;
}

// A chain of the points, released with the holder.
struct TChain {
  PVecPoint head = nullptr, tail = nullptr;
  explicit TChain(const std::vector<TFPoint>& aPts) {
    for (const TFPoint& p : aPts) TM2dManager::Instance()->Add_VecPointList(head, tail, p.X, p.Y);
  }
  ~TChain() { TM2dManager::Instance()->Release_VecPointList(head, tail); }
};

// The outline of the thick polyline: one simple counter-clockwise ring, not closed, whose
// area is that of the union of the round-ended strokes (within the flattening tolerance).
TEST_F(ShapeSymbols, RoundPolylines) {
  std::vector<TFPoint> arc, spiral;
  for (int k = 0; k <= 90; ++k) arc.push_back({5 * std::cos(k * kPi / 180), 5 * std::sin(k * kPi / 180)});
  for (int k = 0; k <= 400; ++k)
    spiral.push_back({(1 + k * 0.01) * std::cos(k * 0.05), (1 + k * 0.01) * std::sin(k * 0.05)});
  struct Case {
    const char* name;
    std::vector<TFPoint> line;
    double lineW;
    double area;  // closed form; 0: Boost.Geometry's union of the strokes
  };
  const Case kCases[] = {
      {"single segment: a stadium", {{1, 1}, {7, 9}}, 2, 10 * 2 + kPi},
      // Two stadiums sharing a unit square and three quarters of a disc.
      {"an L", {{0, 0}, {10, 0}, {10, 10}}, 2, 39 + 5 * kPi / 4},
      {"zig-zag", {{0, 0}, {2, 3}, {4, 0}, {6, 3}, {8, 0}}, 1, 0},
      {"turns back on itself", {{0, 0}, {10, 0}, {10, 1}, {0, 1}}, 1.6, 0},
      {"a U, clockwise", {{0, 10}, {0, 0}, {3, 0}, {3, 10}}, 2, 0},
      {"quarter circle in steps far below the width", arc, 1, 0},
      {"spiral", spiral, 0.3, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TChain chain(c.line);
    int32_t n = 0;
    ASSERT_TRUE(D().RndPolyLineToPolygon(chain.head, chain.tail, c.lineW, 0, B(), n));
    const std::vector<TFPoint> p = Pts(0, n);
    const double want = c.area > 0 ? c.area : BoostStrokeArea(c.line, c.lineW / 2).net;
    // Both flatten their arcs finely; the chord sags differ by far less than this.
    EXPECT_NEAR(SignedArea(p), want, 1e-5 * want);
    EXPECT_EQ(ProperCrossings(p), 0);
    // The extent is the polyline's grown by half the width, within a chord's sag.
    const TFRect box = Box(p), lineBox = Box(c.line);
    EXPECT_NEAR(box.Left, lineBox.Left - c.lineW / 2, 1e-4);
    EXPECT_NEAR(box.Right, lineBox.Right + c.lineW / 2, 1e-4);
    EXPECT_NEAR(box.Bottom, lineBox.Bottom - c.lineW / 2, 1e-4);
    EXPECT_NEAR(box.Top, lineBox.Top + c.lineW / 2, 1e-4);
  }

  // A polyline that encloses an area gives its outer outline: the hole is not cut in.
  const std::vector<TFPoint> ring{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  TChain closed(ring);
  int32_t n = 0;
  ASSERT_TRUE(D().RndPolyLineToPolygon(closed.head, closed.tail, 1, 0, B(), n));
  EXPECT_NEAR(SignedArea(Pts(0, n)), BoostStrokeArea(ring, 0.5).outer, 1e-4);
  EXPECT_EQ(ProperCrossings(Pts(0, n)), 0);
}

// A dot is the round line's circle and one segment the round line itself; repeated points
// are dropped, the walk stops at the tail, and the outline turns about the middle of the
// polyline's extent.
TEST_F(ShapeSymbols, RoundPolylineDotsSegmentsAndTurns) {
  int32_t n = 0, m = 0;
  TChain dot({{2, 3}, {2, 3}, {2, 3}});
  ASSERT_TRUE(D().RndPolyLineToPolygon(dot.head, dot.tail, 1, 0, B(), n));
  const std::vector<TFPoint> disc = Pts(0, n);
  ASSERT_TRUE(D().RndLineToPolygon(2, 3, 2, 3, 1, nullptr, 0, B(), m));
  EXPECT_EQ(disc, Pts(0, m));

  TChain segment({{0, 0}, {0, 0}, {4, 3}, {9, 9}});
  ASSERT_TRUE(D().RndPolyLineToPolygon(segment.head, segment.head->next->next, 0.5, 0, B(), n));
  const std::vector<TFPoint> stroke = Pts(0, n);
  ASSERT_TRUE(D().RndLineToPolygon(0, 0, 4, 3, 0.5, nullptr, 0, B(), m));
  EXPECT_EQ(stroke, Pts(0, m));

  // An L turned by 90 degrees about (5, 5), the middle of its extent, is the L turned.
  TChain l({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_TRUE(D().RndPolyLineToPolygon(l.head, l.tail, 2, 0, B(), n));
  std::vector<TFPoint> turned = Pts(0, n);
  for (TFPoint& p : turned) p = {10 - p.Y, p.X};
  ASSERT_TRUE(D().RndPolyLineToPolygon(l.head, l.tail, 2, 90, B(), m));
  ASSERT_EQ(m, n);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_NEAR(B()[i].X, turned[size_t(i)].X, 1e-9);
    EXPECT_NEAR(B()[i].Y, turned[size_t(i)].Y, 1e-9);
  }

  // Nothing for no chain, a width that is not positive or not finite, or a point that is
  // not finite.
  TChain bad({{0, 0}, {1, double(NAN)}, {2, 0}});
  const struct {
    const char* name;
    PVecPoint head, tail;
    double lineW;
  } kInvalid[] = {
      {"no chain", nullptr, nullptr, 1},       {"width 0", l.head, l.tail, 0},
      {"negative width", l.head, l.tail, -1},  {"width NaN", l.head, l.tail, NAN},
      {"width inf", l.head, l.tail, INFINITY}, {"NaN point", bad.head, bad.tail, 1},
  };
  for (const auto& c : kInvalid) {
    SCOPED_TRACE(c.name);
    n = 99;
    EXPECT_FALSE(D().RndPolyLineToPolygon(c.head, c.tail, c.lineW, 0, B(), n));
    EXPECT_EQ(n, 0);
  }
}

// Requests that would pass the buffer's last index write nothing beyond it and report 0.
TEST_F(ShapeSymbols, BufferCapacityIsRespected) {
  const int32_t nearEnd = TConstFPoints::Capacity - 3;
  TDynIntegers ids;
  const TChain wide({{0, 0}, {0, 0}, {1, 0}, {1, 1}});
  struct Case {
    const char* name;
    TMake make;
  };
  const Case kCases[] = {
      {"rect near the end", [&](auto& b, auto& n) { return D().SqrRectToPolygon(0, 0, 1, 1, 0, nearEnd, b, n); }},
      {"huge oval", [](auto& b, auto& n) { return D().OvalToPolygon(0, 0, 1e7, 5e6, 0, 100000, b, n); }},
      {"huge ellipse", [](auto& b, auto& n) { return D().EllipseToPolygon(0, 0, 1e7, 5e6, 0, 100000, b, n); }},
      {"huge pie", [](auto& b, auto& n) { return D().PieToPolygon(0, 0, 5e6, 0, 359, 100000, b, n); }},
      {"many-sided n-gon", [](auto& b, auto& n) { return D().NSideShapeToPolygon(0, 0, 1, 3000000, 0, false, 0, b, n); }},
      {"round line near the end", [&](auto& b, auto& n) { return D().RndLineToPolygon(0, 0, 1, 0, 0.1, nullptr, nearEnd, b, n); }},
      {"thermal near the end", [&](auto& b, auto& n) { return D().CircleThermalRndToPolygon(0, 0, 1, 2, 0.1, 4, 0, nearEnd, ids, b, n); }},
      {"donut too large", [](auto& b, auto& n) { return D().CircleDonutToPolygon(0, 0, 1e6, 2e6, b, n); }},
      {"polyline of a wide dot", [&](auto& b, auto& n) { return D().RndPolyLineToPolygon(wide.head, wide.head->next, 2e7, 0, b, n); }},
      {"wide polyline", [&](auto& b, auto& n) { return D().RndPolyLineToPolygon(wide.head, wide.tail, 2e7, 0, b, n); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int32_t n = 99;
    EXPECT_FALSE(c.make(B(), n));
    EXPECT_EQ(n, 0);
  }
}

}  // namespace
