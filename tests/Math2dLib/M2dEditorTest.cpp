// The curve editor: point evaluators, single-segment sampling counts, chains open and
// closed, NURBS ends and basis, order validation, the shared segment length and the
// buffer bound.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "M2dEditor.h"
#include "M2dGlobals.h"
#include "M2dManager.h"

namespace {

TM2dEditor& Editor() { return *TM2dEditor::Instance(); }
TM2dManager& M() { return *TM2dManager::Instance(); }

class CurveEditor : public ::testing::Test {
protected:
  void SetUp() override { saved = gMinSegmentMil, SetMinSegmentMil(1.0); }
  void TearDown() override { gMinSegmentMil = saved; }
  std::vector<TFPoint> Out(int32_t aStart, int32_t aCount) const {
    return std::vector<TFPoint>(&(*buf)[aStart], &(*buf)[aStart] + aCount);
  }
  double saved = 0;
  std::unique_ptr<TConstFPoints> buf = std::make_unique<TConstFPoints>();
  TConstFPoints& B() { return *buf; }
};

void ExpectNear(const TFPoint& a, const TFPoint& b, double tol = 1e-12) {
  EXPECT_NEAR(a.X, b.X, tol);
  EXPECT_NEAR(a.Y, b.Y, tol);
}

TEST(CurveEvaluators, BezierOrdersAtZeroHalfOne) {
  const TFPoint a{0, 0}, b{0, 1}, c{1, 1}, d{1, 0};
  struct Case {
    const char* name;
    TBezierCurveType type;
    double t;
    TFPoint expected;
  };
  const Case kCases[] = {
      {"cubic 0", btCubic, 0, a},         {"cubic half", btCubic, 0.5, {0.5, 0.75}}, {"cubic 1", btCubic, 1, d},
      {"quadratic 0", btQuadratic, 0, a}, {"quadratic half", btQuadratic, 0.5, {0.25, 0.75}},
      {"quadratic 1", btQuadratic, 1, c}, {"linear 0", btLinear, 0, a},
      {"linear half", btLinear, 0.5, {0, 0.5}}, {"linear 1", btLinear, 1, b},
      {"linear 1.5", btLinear, 1.5, a},   {"cubic -0.1", btCubic, -0.1, a},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(Editor().GetBezierCurvePoint(a, b, c, d, k.t, k.type), k.expected);
  }
  // A cubic whose ends coincide is its start for every t.
  EXPECT_EQ(Editor().GetBezierCurvePoint_Cubic(a, b, c, a, 0.5), a);
}

TEST(CurveEvaluators, BSplinePieceIsTheQuadraticBezier) {
  const TFPoint p1{1, 2}, p2{4, 7}, p3{9, -3};
  for (double t : {0.0, 0.2, 0.5, 0.9, 1.0}) {
    SCOPED_TRACE(t);
    ExpectNear(Editor().GetBSplinePoint(p1, p2, p3, t), Editor().GetBezierCurvePoint_Quadratic(p1, p2, p3, {}, t));
  }
  EXPECT_EQ(Editor().GetBSplinePoint(p1, p2, p1, 0.5), p1);
}

TEST_F(CurveEditor, SegmentSampleCounts) {
  struct Case {
    const char* name;
    double chordMil;
    const double* pMin;
    int32_t points;
  };
  const double two = 2, half = 0.5;
  const Case kCases[] = {
      {"10 mil at 1 mil", 10, nullptr, 11},
      {"10 mil at 2 mil", 10, &two, 6},
      {"a smaller given length does not apply", 10, &half, 11},
      {"1 mil chord still takes 2 steps", 1, nullptr, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int32_t n = -1;
    // A straight cubic, so no thinning concern; sampling without simplification.
    const TFPoint s{0, 0}, e{c.chordMil, 0};
    EXPECT_TRUE(Editor().Convert_BzCurveToTConstFPoints(s, {c.chordMil / 3, 1}, {2 * c.chordMil / 3, 1}, e, uMil,
                                                        5, c.pMin, btCubic, false, B(), n));
    EXPECT_EQ(n, c.points);
    EXPECT_EQ(B()[5], s);
    EXPECT_EQ(B()[5 + n - 1], e);
  }
  // A unit outside the five converts nothing: the spacing stays 1 (mil), not undefined.
  int32_t m = -1;
  EXPECT_TRUE(Editor().Convert_BzCurveToTConstFPoints({0, 0}, {3, 1}, {6, 1}, {10, 0}, static_cast<TValueUnit>(9), 0,
                                                      nullptr, btCubic, false, B(), m));
  EXPECT_EQ(m, 11);
  // In inches the same 1 mil spacing is 0.001.
  int32_t n = -1;
  EXPECT_TRUE(Editor().Convert_BzCurveToTConstFPoints({0, 0}, {0, 0.01}, {0.01, 0.01}, {0.01, 0}, uInch, 0, nullptr,
                                                      btCubic, false, B(), n));
  EXPECT_EQ(n, 11);
}

TEST_F(CurveEditor, SegmentEndsAndDegenerateSegment) {
  int32_t n = -1;
  // Start equal to end: the start alone, false.
  EXPECT_FALSE(Editor().Convert_BzCurveToTConstFPoints({1, 1}, {2, 5}, {3, 5}, {1, 1}, uMil, 0, nullptr, btCubic,
                                                       false, B(), n));
  ASSERT_EQ(n, 1);
  EXPECT_EQ(B()[0], (TFPoint{1, 1}));
  // A quadratic segment ends at its third point (CP2), whatever XY2 holds.
  EXPECT_TRUE(Editor().Convert_BzCurveToTConstFPoints({0, 0}, {5, 5}, {10, 0}, {99, 99}, uMil, 0, nullptr,
                                                      btQuadratic, false, B(), n));
  EXPECT_EQ(n, 11);
  EXPECT_EQ(B()[n - 1], (TFPoint{10, 0}));
  ExpectNear(B()[5], {5, 2.5});
  // A linear segment ends at CP1.
  EXPECT_TRUE(Editor().Convert_BzCurveToTConstFPoints({0, 0}, {0, 4}, {50, 50}, {99, 99}, uMil, 0, nullptr,
                                                      btLinear, false, B(), n));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(B()[n - 1], (TFPoint{0, 4}));
}

TEST_F(CurveEditor, SharedMinimumSegmentLength) {
  struct Case { double in, out; };
  for (const Case c : {Case{0.1, 0.5}, Case{9, 5.0}, Case{2, 2}}) {
    Editor().SetMinCurveSegmentLengthMil(c.in);
    EXPECT_EQ(Editor().MinCurveSegmentLengthMil(), c.out);
    EXPECT_EQ(gMinSegmentMil, c.out);
  }
  // 5 mil spacing: a 10 mil chord takes 2 steps.
  Editor().SetMinCurveSegmentLengthMil(5);
  int32_t n = -1;
  EXPECT_TRUE(Editor().Convert_BzCurveToTConstFPoints({0, 0}, {3, 1}, {6, 1}, {10, 0}, uMil, 0, nullptr, btCubic,
                                                      false, B(), n));
  EXPECT_EQ(n, 3);
}

struct TBzChain {
  PBzPoint head = nullptr, tail = nullptr;
  ~TBzChain() { M().Release_TBzPointList(head, tail); }
  void Add(TFPoint a, TFPoint c1, TFPoint c2, TFPoint b) { M().Add_TBzPointList(head, tail, a, c1, c2, b); }
};

TEST_F(CurveEditor, BezierChainsOpenAndClosed) {
  TBzChain chain;
  int32_t n = -1;
  EXPECT_FALSE(Editor().Convert_BzCurvesToTConstFPoints(nullptr, nullptr, uMil, 0, false, nullptr, btCubic, B(), n));
  EXPECT_EQ(n, 0);
  // Two quarter-ish bows: (0,0) -> (10,0) -> (10,10).
  chain.Add({0, 0}, {3, -4}, {7, -4}, {10, 0});
  chain.Add({10, 0}, {14, 3}, {14, 7}, {10, 10});
  ASSERT_TRUE(Editor().Convert_BzCurvesToTConstFPoints(chain.head, chain.tail, uMil, 3, false, nullptr, btCubic, B(), n));
  EXPECT_GT(n, 4);
  EXPECT_EQ(B()[3], (TFPoint{0, 0}));
  EXPECT_EQ(B()[3 + n - 1], (TFPoint{10, 10}));
  const int32_t open = n;
  ASSERT_TRUE(Editor().Convert_BzCurvesToTConstFPoints(chain.head, chain.tail, uMil, 0, true, nullptr, btCubic, B(), n));
  EXPECT_EQ(n, open + 1);  // closed back to the head's start
  EXPECT_EQ(B()[n - 1], (TFPoint{0, 0}));
}

TEST_F(CurveEditor, BSplineChains) {
  PVecPoint h = nullptr, t = nullptr;
  int32_t n = -1;
  M().Add_VecPointList(h, t, 0, 0);
  M().Add_VecPointList(h, t, 10, 0);
  EXPECT_FALSE(Editor().Convert_BSplinesToTConstFPoints(h, t, uMil, 0, false, nullptr, B(), n));
  EXPECT_EQ(n, 0);
  M().Add_VecPointList(h, t, 10, 10);
  M().Add_VecPointList(h, t, 0, 10);
  ASSERT_TRUE(Editor().Convert_BSplinesToTConstFPoints(h, t, uMil, 0, false, nullptr, B(), n));
  EXPECT_EQ(B()[0], (TFPoint{0, 0}));
  EXPECT_EQ(B()[n - 1], (TFPoint{0, 10}));
  // The open curve passes through the midpoint of the middle leg.
  bool throughMid = false;
  for (int32_t i = 0; i < n; ++i) throughMid |= B()[i] == (TFPoint{10, 5});
  EXPECT_TRUE(throughMid);
  // Closed: from the first midpoint (5, 0) round and back to it.
  ASSERT_TRUE(Editor().Convert_BSplinesToTConstFPoints(h, t, uMil, 0, true, nullptr, B(), n));
  EXPECT_EQ(B()[0], (TFPoint{5, 0}));
  EXPECT_EQ(B()[n - 1], (TFPoint{5, 0}));
  M().Release_VecPointList(h, t);
}

struct TNurbs {
  PNurbControlPoint head = nullptr, tail = nullptr;
  explicit TNurbs(const std::vector<TFPoint>& aPts, double aWeight = 1) {
    for (const TFPoint& p : aPts) M().Add_TNurbControlPointList(head, tail, p.X, p.Y, aWeight);
  }
  ~TNurbs() { M().Release_TNurbControlPointList(head, tail); }
};

TEST_F(CurveEditor, NurbsEndsAndBasis) {
  const std::vector<TFPoint> ctrl = {{1, 1}, {4, 9}, {9, 9}, {12, 1}};
  TNurbs open(ctrl);
  int32_t n = -1;
  for (int32_t k : {2, 3, 4}) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(Editor().Convert_NurbCurvesToTConstFPoints(open.head, open.tail, uMil, 7, false, false, nullptr, k,
                                                           B(), n));
    EXPECT_EQ(B()[7], ctrl.front());
    EXPECT_EQ(B()[7 + n - 1], ctrl.back());
  }
  // Order 3 on three control points with unit weights is the quadratic Bezier: spacing a
  // quarter of the longest leg gives the samples t = 0, 1/4, 1/2, 3/4 and the end.
  TNurbs quad({{0, 0}, {4, 8}, {8, 0}});
  const double quarter = std::hypot(4, 8) / 4;
  ASSERT_TRUE(Editor().Convert_NurbCurvesToTConstFPoints(quad.head, quad.tail, uMil, 0, false, false, &quarter, 3,
                                                         B(), n));
  ASSERT_EQ(n, 5);
  for (int i = 0; i < 5; ++i)
    ExpectNear(B()[i], Editor().GetBezierCurvePoint_Quadratic({0, 0}, {4, 8}, {8, 0}, {}, i / 4.0));
  // Closed: the first sample is the first control point.
  ASSERT_TRUE(Editor().Convert_NurbCurvesToTConstFPoints(open.head, open.tail, uMil, 0, true, false, nullptr, 3, B(), n));
  EXPECT_EQ(B()[0], ctrl.front());
}

// A curve point at the origin is a point like any other: a curve starting at (0, 0) keeps
// its second sample, so it has as many points as the same curve moved away.
TEST_F(CurveEditor, NurbsStartingAtOriginKeepsItsSamples) {
  TNurbs atOrigin({{0, 0}, {5, 10}, {10, 0}}), moved({{5, 5}, {10, 15}, {15, 5}});
  // Four steps (t = 0, 1/4, 1/2, 3/4), then the last control point.
  const double quarter = std::hypot(5, 10) / 4;
  int32_t n0 = -1, n1 = -1;
  ASSERT_TRUE(Editor().Convert_NurbCurvesToTConstFPoints(atOrigin.head, atOrigin.tail, uMil, 0, false, false, &quarter,
                                                         3, B(), n0));
  const std::vector<TFPoint> a = Out(0, n0);
  ASSERT_TRUE(Editor().Convert_NurbCurvesToTConstFPoints(moved.head, moved.tail, uMil, 0, false, false, &quarter, 3,
                                                         B(), n1));
  ASSERT_EQ(n0, 5);
  ASSERT_EQ(n1, 5);
  for (int i = 0; i < 5; ++i) ExpectNear({a[i].X + 5, a[i].Y + 5}, B()[i]);
}

TEST_F(CurveEditor, NurbsInvalidInputs) {
  TNurbs three({{0, 0}, {5, 10}, {10, 0}}), two({{0, 0}, {5, 10}});
  int32_t n = -1;
  for (int32_t k : {0, -1, 4}) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(Editor().Convert_NurbCurvesToTConstFPoints(three.head, three.tail, uMil, 0, false, false, nullptr, k,
                                                            B(), n));
    EXPECT_EQ(n, 0);
  }
  // Closing adds a point, so order 4 becomes valid on three control points.
  EXPECT_TRUE(Editor().Convert_NurbCurvesToTConstFPoints(three.head, three.tail, uMil, 0, true, false, nullptr, 4, B(), n));
  EXPECT_FALSE(Editor().Convert_NurbCurvesToTConstFPoints(two.head, two.tail, uMil, 0, false, false, nullptr, 2, B(), n));
  EXPECT_EQ(n, 0);
}

// Runs that would pass the buffer's end write nothing beyond it and report 0 points.
TEST_F(CurveEditor, BufferCapacityIsRespected) {
  const int32_t nearEnd = TConstFPoints::Capacity - 5;
  int32_t n = -1;
  EXPECT_FALSE(Editor().Convert_BzCurveToTConstFPoints({0, 0}, {3, 1}, {6, 1}, {10, 0}, uMil, nearEnd, nullptr,
                                                       btCubic, false, B(), n));
  EXPECT_EQ(n, 0);
  // A chord of 10^7 mil at 1 mil spacing needs more steps than the buffer holds.
  EXPECT_FALSE(Editor().Convert_BzCurveToTConstFPoints({0, 0}, {3, 1}, {6, 1}, {1e7, 0}, uMil, 0, nullptr, btCubic,
                                                       false, B(), n));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(Editor().Convert_BzCurveToTConstFPoints({0, 0}, {3, 1}, {6, 1}, {10, 0}, uMil, -1, nullptr, btCubic,
                                                       false, B(), n));
  EXPECT_EQ(n, 0);
}

}  // namespace
