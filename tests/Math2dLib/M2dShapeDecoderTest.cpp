#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dShapeDecoder.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int32_t kCap = TConstFPoints::Capacity;

TM2dShapeDecoder& Decoder() { return *TM2dShapeDecoder::Instance(); }

class ShapeDecoder : public ::testing::Test {
protected:
  // A buffer of its own, so that ASan sees any write past the 2,000,000 points.
  std::unique_ptr<TConstFPoints> buf = std::make_unique<TConstFPoints>();
  TConstFPoints& B() { return *buf; }
};

std::vector<TFPoint> PointsOf(const TConstFPoints& aBuf, int32_t aStart, int32_t aCount) {
  return std::vector<TFPoint>(&aBuf[aStart], &aBuf[aStart] + aCount);
}

std::vector<TFPoint> ListPoints(const TFPointList& aList) {
  std::vector<TFPoint> v;
  for (int32_t i = 0; i < aList.Count(); ++i) v.push_back(*static_cast<const TFPoint*>(aList.Get(i)));
  return v;
}

// Frees the heap points of a list at the end of a test.
struct TOwnedList {
  TFPointList list;
  ~TOwnedList() { TM2dManager::Instance()->Clear_TFPointList(&list, true); }
};

TEST(SegmentationRule, StepsPerTurn) {
  struct Case { double r; int32_t steps; };
  const Case kCases[] = {{1, 889}, {0.1, 281}, {0.01, 89}, {0.001, 28}, {1e-4, 8}, {7e-5, 8}, {5e-5, 8}, {1e-9, 8}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.r);
    EXPECT_EQ(Round(2 * kPi / Decoder().CircleSegmentAngle(c.r)), c.steps);
  }
  // Below h the half chord has no real value; it reads 0, not NaN.
  Decoder().CircleSegmentAngle(1e-5);
  EXPECT_EQ(Decoder().ArcHalfSegMinMil(), 0.0);
  Decoder().CircleSegmentAngle(1);
  EXPECT_DOUBLE_EQ(Decoder().ArcHalfSegMinMil(), std::sqrt(5e-5 * (1 - 5e-5)));
  // Radii that give no usable step.
  for (double r : {INFINITY, NAN}) {
    const double d = Decoder().CircleSegmentAngle(r);
    EXPECT_FALSE(std::isfinite(d) && d > 0) << r;
  }
}

TEST(SegmentationRule, SharedMinimumSegmentIsClamped) {
  const double saved = Decoder().MinCircleSegmentHeightMil();
  struct Case { double in, out; };
  for (const Case c : {Case{0.1, 0.5}, Case{9, 5.0}, Case{2, 2}, Case{NAN, 0.5}}) {
    Decoder().SetMinCircleSegmentHeightMil(c.in);
    EXPECT_EQ(Decoder().MinCircleSegmentHeightMil(), c.out);
    EXPECT_EQ(gMinSegmentMil, c.out);
  }
  Decoder().SetMinCircleSegmentHeightMil(saved);
}

TEST_F(ShapeDecoder, CircleOutline) {
  const double cx = 3, cy = -2;
  int32_t n = -1;
  ASSERT_TRUE(Decoder().CircleToPolygon(cx, cy, 1, 0, nullptr, oCCW, B(), n));
  ASSERT_EQ(n, 892);
  EXPECT_EQ(B()[0], (TFPoint{cx + 1, cy}));
  EXPECT_EQ(B()[891], (TFPoint{cx + 1, cy}));
  EXPECT_NEAR(B()[445].X, cx - 1, 1e-15);
  EXPECT_NEAR(B()[446].X, cx - 1, 1e-15);
  EXPECT_EQ(B()[445], B()[446]);
  // Every vertex on the circle, counter-clockwise, and every chord within the tolerance.
  for (int32_t i = 0; i < n; ++i) {
    const TFPoint p = B()[i];
    EXPECT_NEAR(std::hypot(p.X - cx, p.Y - cy), 1, 1e-14) << i;
    if (i + 1 < n) {
      const TFPoint q = B()[i + 1];
      EXPECT_GE((p.X - cx) * (q.Y - cy) - (p.Y - cy) * (q.X - cx), 0) << i;
      const double sag = 1 - std::hypot((p.X + q.X) / 2 - cx, (p.Y + q.Y) / 2 - cy);
      EXPECT_LE(sag, cShapePointTol) << i;
    }
  }

  // Clockwise is the exact reverse.
  const std::vector<TFPoint> ccw = PointsOf(B(), 0, n);
  int32_t m = 0;
  ASSERT_TRUE(Decoder().CircleToPolygon(cx, cy, 1, 0, nullptr, oCW, B(), m));
  ASSERT_EQ(m, n);
  for (int32_t i = 0; i < n; ++i) EXPECT_EQ(B()[i], ccw[static_cast<size_t>(n - 1 - i)]) << i;

  // A start direction turns the outline to start there.
  const TFPoint top{cx, cy + 1};
  ASSERT_TRUE(Decoder().CircleToPolygon(cx, cy, 1, 0, &top, oCCW, B(), m));
  EXPECT_EQ(m, n);
  EXPECT_NEAR(B()[0].X, top.X, 1e-10);
  EXPECT_NEAR(B()[0].Y, top.Y, 1e-10);
}

TEST_F(ShapeDecoder, TinyCircleHasEightStepsWithRepeatedPoint) {
  int32_t n = 0;
  ASSERT_TRUE(Decoder().CircleToPolygon(1, 0, 1e-4, 0, nullptr, oCCW, B(), n));
  ASSERT_EQ(n, 8);
  EXPECT_EQ(B()[0], (TFPoint{1.0001, 0}));
  EXPECT_EQ(B()[7], (TFPoint{1.0001, 0}));
  EXPECT_EQ(B()[3], B()[4]);
  EXPECT_NEAR(B()[3].X, 1 - 1e-4, 1e-15);
  // About the origin the quarter-turn vertex keeps its rounding residue (X = 6e-21 > 0) and
  // passes the X > cx test: three points per quadrant.
  ASSERT_TRUE(Decoder().CircleToPolygon(0, 0, 1e-4, 0, nullptr, oCCW, B(), n));
  EXPECT_EQ(n, 12);
}

TEST_F(ShapeDecoder, InvalidCirclesGiveNoPoints) {
  struct Case { const char* name; double r; int32_t startID; };
  const Case kCases[] = {
      {"zero radius", 0, 0},       {"negative radius", -1, 0}, {"NaN radius", NAN, 0},
      {"infinite radius", INFINITY, 0}, {"negative start", 1, -1}, {"start past the end", 1, kCap + 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int32_t n = 99;
    EXPECT_FALSE(Decoder().CircleToPolygon(0, 0, c.r, c.startID, nullptr, oCCW, B(), n));
    EXPECT_EQ(n, 0);
  }
}

TEST_F(ShapeDecoder, WritersRefuseRunsPastTheCapacity) {
  int32_t n = 99;
  // A circle of radius 1e7 needs about 2.8 million points.
  EXPECT_FALSE(Decoder().CircleToPolygon(0, 0, 1e7, 0, nullptr, oCCW, B(), n));
  EXPECT_EQ(n, 0);
  // A huge radius is refused without first walking its quarter turn.
  EXPECT_FALSE(Decoder().CircleToPolygon(0, 0, 1e30, 0, nullptr, oCCW, B(), n));
  EXPECT_EQ(n, 0);

  // The unit circle's 892 points fit exactly at the end of the buffer, one place later not.
  EXPECT_TRUE(Decoder().CircleToPolygon(0, 0, 1, kCap - 892, nullptr, oCCW, B(), n));
  EXPECT_EQ(n, 892);
  EXPECT_EQ(B()[kCap - 1], (TFPoint{1, 0}));
  EXPECT_FALSE(Decoder().CircleToPolygon(0, 0, 1, kCap - 891, nullptr, oCCW, B(), n));
  EXPECT_EQ(n, 0);

  // The same for an arc: the quarter arc has 224 points.
  const TFPoint c{0, 0}, s{1, 0}, e{0, 1};
  EXPECT_TRUE(Decoder().ArcToPolyLine02(c, s, e, oCCW, kCap - 224, B(), n));
  EXPECT_EQ(n, 224);
  EXPECT_EQ(B()[kCap - 1], e);
  B()[kCap - 224] = {9, 9};  // so that the joint test does not drop the first point
  EXPECT_FALSE(Decoder().ArcToPolyLine02(c, s, e, oCCW, kCap - 223, B(), n));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(Decoder().ArcToPolyLine02(c, s, e, oCCW, kCap, B(), n));
  EXPECT_FALSE(Decoder().ArcToPolyLine02(c, {1e7, 0}, {0, 1e7}, oCW, 0, B(), n));
  EXPECT_EQ(n, 0);

  // The list forms refuse the same runs and leave the list empty.
  TOwnedList out;
  EXPECT_FALSE(Decoder().CircleToPolygon_TFPointList(0, 0, 1e7, &out.list, nullptr, oCCW));
  EXPECT_EQ(out.list.Count(), 0);
  EXPECT_FALSE(Decoder().ArcToPolyLine_TFPointList(c, {1e30, 0}, {0, 1e30}, oCCW, &out.list));
  EXPECT_EQ(out.list.Count(), 0);
}

TEST_F(ShapeDecoder, QuarterArc) {
  const TFPoint c{0, 0}, s{1, 0}, e{0, 1};
  int32_t n = 0;
  double segLen = -1;
  ASSERT_TRUE(Decoder().ArcToPolyLine02(c, s, e, oCCW, 0, B(), n, &segLen));
  EXPECT_EQ(n, 224);
  EXPECT_EQ(B()[0], s);
  EXPECT_EQ(B()[n - 1], e);
  EXPECT_DOUBLE_EQ(segLen, std::sqrt(5e-5 * (1 - 5e-5)));
  for (int32_t i = 0; i + 1 < n; ++i) EXPECT_GT(B()[i + 1].Y, B()[i].Y) << i;

  // Clockwise goes the long way round, through the lower half.
  ASSERT_TRUE(Decoder().ArcToPolyLine01(c, s, e, oCW, B(), n));
  EXPECT_EQ(n, 668);
  EXPECT_EQ(B()[n - 1], e);
  EXPECT_NEAR(B()[n / 3].Y, -1, 1e-3);
}

TEST_F(ShapeDecoder, ArcPointsAreTheStartTurnedByWholeSteps) {
  // Point k is the start turned by k * step, to within a few ulps of the radius (no error
  // accumulates along the arc).
  const double R = 1000;
  const TFPoint c{5, -7}, s{5 + R, -7}, e{5 + R * std::cos(5.5), -7 + R * std::sin(5.5)};
  int32_t n = 0;
  ASSERT_TRUE(Decoder().ArcToPolyLine01(c, s, e, oCCW, B(), n));
  const double step = Decoder().CircleSegmentAngle(R);
  ASSERT_EQ(n, static_cast<int32_t>(std::ceil(5.5 / step)) + 1);
  for (int32_t k = 0; k + 1 < n; ++k) {
    EXPECT_NEAR(B()[k].X, c.X + R * std::cos(k * step), 4e-15 * R) << k;
    EXPECT_NEAR(B()[k].Y, c.Y + R * std::sin(k * step), 4e-15 * R) << k;
  }
}

TEST_F(ShapeDecoder, ArcSpecialCases) {
  const TFPoint c{0, 0}, s{1, 0};
  int32_t n = 0;
  // Start and end 1e-5 apart: a full circle starting at the start.
  ASSERT_TRUE(Decoder().ArcToPolyLine01(c, s, {1, 1e-5}, oCCW, B(), n));
  EXPECT_EQ(n, 892);
  // 1e-4 apart: a short arc, one step and the end.
  const TFPoint e{std::cos(1e-4), std::sin(1e-4)};
  ASSERT_TRUE(Decoder().ArcToPolyLine01(c, s, e, oCCW, B(), n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(B()[1], e);
  // A zero radius gives nothing, and so does an end on the centre (or within 1e-10 of
  // it): it has no direction to end at.
  for (TRotateOrient o : {oCCW, oCW}) {
    SCOPED_TRACE(o);
    for (const TFPoint& end : {c, TFPoint{1e-11, -1e-11}}) {
      n = 99;
      EXPECT_FALSE(Decoder().ArcToPolyLine01(c, s, end, o, B(), n));
      EXPECT_EQ(n, 0);
      TOwnedList out;
      EXPECT_FALSE(Decoder().ArcToPolyLine_TFPointList(c, s, end, o, &out.list));
      EXPECT_EQ(out.list.Count(), 0);
    }
    EXPECT_FALSE(Decoder().ArcToPolyLine01(c, c, s, o, B(), n));
    EXPECT_EQ(n, 0);
  }
}

TEST_F(ShapeDecoder, ChainedArcSkipsItsJoint) {
  const TFPoint c{0, 0}, s{1, 0}, e{0, 1};
  B()[9] = s;  // the previous run ended where this arc starts
  int32_t n = 0;
  ASSERT_TRUE(Decoder().ArcToPolyLine02(c, s, e, oCCW, 10, B(), n));
  EXPECT_EQ(n, 223);
  EXPECT_GT(B()[10].Y, 0);
  B()[9] = {5, 5};
  ASSERT_TRUE(Decoder().ArcToPolyLine02(c, s, e, oCCW, 10, B(), n));
  EXPECT_EQ(n, 224);
  EXPECT_EQ(B()[10], s);
}

TEST_F(ShapeDecoder, ListFormsMatchTheBufferForms) {
  TOwnedList out;
  // A list that already holds heap points is cleared (freeing them) before it is filled.
  out.list.Add(NewHeapRecord(TFPoint{7, 7}));

  const TFPoint start{2, 1};
  int32_t n = 0;
  ASSERT_TRUE(Decoder().CircleToPolygon(2, 0, 1, 0, &start, oCW, B(), n));
  ASSERT_TRUE(Decoder().CircleToPolygon_TFPointList(2, 0, 1, &out.list, &start, oCW));
  EXPECT_EQ(ListPoints(out.list), PointsOf(B(), 0, n));

  const TFPoint c{0, 0}, s{0, 2}, e{-2, 0};
  double segBuf = 0, segList = 0;
  ASSERT_TRUE(Decoder().ArcToPolyLine01(c, s, e, oCCW, B(), n, &segBuf));
  ASSERT_TRUE(Decoder().ArcToPolyLine_TFPointList(c, s, e, oCCW, &out.list, &segList));
  EXPECT_EQ(ListPoints(out.list), PointsOf(B(), 0, n));
  EXPECT_EQ(segList, segBuf);

  // The list's full-circle test is tighter: ends 1e-5 apart make a tiny arc there.
  ASSERT_TRUE(Decoder().ArcToPolyLine_TFPointList(c, {1, 0}, {1, 1e-5}, oCCW, &out.list));
  EXPECT_EQ(out.list.Count(), 2);
  ASSERT_TRUE(Decoder().ArcToPolyLine_TFPointList(c, {1, 0}, {1, 1e-8}, oCCW, &out.list));
  EXPECT_EQ(out.list.Count(), 892);

  EXPECT_FALSE(Decoder().ArcToPolyLine_TFPointList(c, s, e, oCCW, nullptr));
  EXPECT_FALSE(Decoder().CircleToPolygon_TFPointList(0, 0, 1, nullptr, nullptr, oCCW));
}

}  // namespace
