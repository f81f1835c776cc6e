// The geometry manager's record makers, container life cycle and conversions, step-and-
// repeat grouping, rectangles, arc centres, segment clipping, distances and polyline walking.
// Leaks and frees of non-heap memory are left to the sanitizer pass to catch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "M2dGlobals.h"
#include "M2dManager.h"

namespace {
TM2dManager& M() { return *TM2dManager::Instance(); }

std::vector<TFPoint> ChainToVector(PVecPoint aHead) {
  std::vector<TFPoint> v;
  for (PVecPoint p = aHead; p != nullptr; p = p->next) v.push_back(p->XY);
  return v;
}

// Checks the links of a chain both ways.
void ExpectWellLinked(PVecPoint aHead, PVecPoint aTail) {
  if (aHead == nullptr) {
    EXPECT_EQ(aTail, nullptr);
    return;
  }
  EXPECT_EQ(aHead->prior, nullptr);
  EXPECT_EQ(aTail->next, nullptr);
  PVecPoint p = aHead;
  while (p->next != nullptr) {
    EXPECT_EQ(p->next->prior, p);
    p = p->next;
  }
  EXPECT_EQ(p, aTail);
}

// srShiftXY is not 8-byte aligned inside the packed record: compare a copy.
TFPoint ShiftOf(const TStepRepeat& aStpRpt) { return aStpRpt.srShiftXY; }

std::vector<TFPoint> ListToVector(const TList& aList) {
  std::vector<TFPoint> v;
  for (int32_t i = 0; i < aList.Count(); ++i) v.push_back(*static_cast<const TFPoint*>(aList.Get(i)));
  return v;
}
}  // namespace

// ===== Record makers and rectangles =====

TEST(Records, MakersAndNormalisers) {
  EXPECT_EQ(M().FRect(5, 1, 2, 4, false), (TFRect{5, 1, 2, 4}));
  EXPECT_EQ(M().FRect(5, 1, 2, 4, true), (TFRect{2, 4, 5, 1}));
  for (const auto& [a, b] : {std::pair{TFPoint{0, 0}, TFPoint{3, 2}}, std::pair{TFPoint{3, 2}, TFPoint{0, 0}},
                             std::pair{TFPoint{0, 2}, TFPoint{3, 0}}}) {
    const TFRect r = M().FRect1(a, b);
    EXPECT_EQ(r, (TFRect{0, 2, 3, 0}));  // Top holds the larger Y
  }
  const TStepRepeat sr = M().StepRepeat({1, 2}, 90, 1, {3, 4});
  const TFPoint shift = ShiftOf(sr);
  EXPECT_EQ(std::tuple(sr.srCcwRotDeg, sr.srMirrorX, shift, sr.srNX, sr.srDX),
            std::tuple(90.0, 1, TFPoint{3, 4}, uint16_t(0), 0.0));
  EXPECT_EQ(M().GetDXY({1, 1}, {4, -1}), (TFPoint{3, -2}));
  double x0 = 5, y0 = 1, x1 = 2, y1 = 4;
  M().RegularMinMax(x0, y0, x1, y1);
  EXPECT_EQ(std::tuple(x0, y0, x1, y1), std::tuple(2.0, 1.0, 5.0, 4.0));
  TRect ir{10, 8, 2, 3};
  M().Regular_TRect(ir);
  EXPECT_EQ(ir, (TRect{2, 3, 10, 8}));
}

TEST(Rectangles, UnionIntersectionMirrorRotation) {
  // Inputs need not be normalised.
  EXPECT_EQ(M().FRect_Or({4, 0, 0, 3}, {5, 6, 6, 5}), (TFRect{0, 6, 6, 0}));
  EXPECT_EQ(M().FRect_And({0, 4, 4, 0}, {2, 6, 6, 2}), (TFRect{2, 4, 4, 2}));
  const TFRect disjoint = M().FRect_And({0, 1, 1, 0}, {5, 6, 6, 5});
  EXPECT_GT(disjoint.Left, disjoint.Right);
  EXPECT_GT(disjoint.Bottom, disjoint.Top);

  TFRect r;
  M().MirrorX_TFRect(1, {0, 5, 3, 2}, r);
  EXPECT_EQ(r, (TFRect{2, 5, -1, 2}));  // not re-normalised

  M().RotateRect_Degree(0, 0, {0, 1, 2, 0}, 90, r);
  EXPECT_NEAR(r.Left, -1, 1e-12);
  EXPECT_NEAR(r.Right, 0, 1e-12);
  EXPECT_NEAR(r.Bottom, 0, 1e-12);
  EXPECT_NEAR(r.Top, 2, 1e-12);

  TRect ir;
  M().RotateTRect_Degree(0, 0, TRect{0, 0, 10, 5}, 90, ir);
  EXPECT_EQ(ir, (TRect{-5, 10, 0, 0}));  // the greater Y lands in Top
  M().RotateTRect_Degree(0.5, 0.5, TRect{0, 0, 1, 1}, 0, ir);
  EXPECT_EQ(ir, (TRect{0, 1, 1, 0}));
}

// ===== Arcs =====

TEST(Arcs, CentrePoint) {
  struct Case { const char* name; double sx, sy, ex, ey, r; TRotateOrient o; double cx, cy; };
  const Case kCases[] = {
      {"radius below half the chord is widened", 0, 0, 10, 0, 3, oCCW, 5, 0},
      {"quarter, counter-clockwise", 1, 0, 0, 1, 1, oCCW, 0, 0},
      {"quarter, clockwise", 1, 0, 0, 1, 1, oCW, 1, 1},
      {"minor arc to the left", 0, 0, 10, 0, 13, oCCW, 5, 12},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string msg = "stale";
    double cx, cy;
    M().ArcCenterPoint(c.sx, c.sy, c.ex, c.ey, c.r, c.o, cx, cy, &msg);
    EXPECT_NEAR(cx, c.cx, 1e-9);
    EXPECT_NEAR(cy, c.cy, 1e-9);
    EXPECT_TRUE(msg.empty());
  }
  double mx, my;
  M().ArcMiddlePoint(0, 0, 1, 0, 0, 1, oCCW, mx, my);
  EXPECT_NEAR(mx, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(my, std::sqrt(0.5), 1e-12);
}

// ===== Segment clipping =====

TEST(Clipping, IntegerSegments) {
  struct Case { const char* name; int32_t sx, sy, ex, ey; bool result; int32_t rsx, rsy, rex, rey; };
  const Case kCases[] = {
      {"horizontal across", -10, 5, 20, 5, true, 0, 5, 10, 5},
      {"left of the box", -5, -5, -1, 20, false, 0, 0, 0, 0},
      {"horizontal above", 2, 20, 8, 20, false, 0, 0, 0, 0},
      {"horizontal below", 2, -3, 8, -3, false, 0, 0, 0, 0},
      {"vertical to the right", 15, -5, 15, 20, false, 0, 0, 0, 0},
      {"single point inside", 3, 4, 3, 4, true, 3, 4, 3, 4},
      {"single point outside", 30, 4, 30, 4, false, 0, 0, 0, 0},
      {"diagonal through a corner only", -5, 5, 5, 15, false, 0, 0, 0, 0},
      {"diagonal clipped at two sides", -4, 5, 6, 15, true, 0, 9, 1, 10},
      {"inside unchanged", 1, 2, 9, 8, true, 1, 2, 9, 8},
      {"vertical clipped", 5, -5, 5, 20, true, 5, 0, 5, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    int32_t sx = c.sx, sy = c.sy, ex = c.ex, ey = c.ey;
    EXPECT_EQ(M().ClipRect_Integer(0, 0, 10, 10, sx, sy, ex, ey), c.result);
    if (c.result) {
      EXPECT_EQ(std::tuple(sx, sy, ex, ey), std::tuple(c.rsx, c.rsy, c.rex, c.rey));
    }
  }
  // Coordinates at the ends of the int32 range: no overflow, a sound answer.
  int32_t sx = INT32_MIN, sy = 5, ex = INT32_MAX, ey = 5;
  EXPECT_TRUE(M().ClipRect_Integer(0, 0, 10, 10, sx, sy, ex, ey));
  EXPECT_EQ(std::tuple(sx, sy, ex, ey), std::tuple(0, 5, 10, 5));
}

TEST(Clipping, FloatSegments) {
  double sx = 2, sy = 2, ex = 2, ey = 2;
  EXPECT_FALSE(M().ClipRect_Float(0, 0, 10, 10, sx, sy, ex, ey));  // zero length
  sx = -5, sy = 0, ex = 5, ey = 10;
  EXPECT_TRUE(M().ClipRect_Float(0, 0, 10, 10, sx, sy, ex, ey));
  EXPECT_EQ(std::tuple(sx, sy, ex, ey), std::tuple(0.0, 5.0, 5.0, 10.0));  // no rounding
  sx = 2, sy = 10.5, ex = 8, ey = 10.5;
  EXPECT_FALSE(M().ClipRect_Float(0, 0, 10, 10, sx, sy, ex, ey));
  sx = 0, sy = 0, ex = 1e-11, ey = 20;  // vertical within the tolerance
  EXPECT_TRUE(M().ClipRect_Float(0, 0, 10, 10, sx, sy, ex, ey));
  EXPECT_EQ(ey, 10);
}

// ===== Distances =====

TEST(Distances, SegmentToSegment) {
  double xa, ya, xb, yb, d;
  M().DistanceL2L(0, 0, 10, 10, 0, 10, 10, 0, xa, ya, xb, yb, d);
  EXPECT_EQ(std::tuple(d, xa, ya, xb, yb), std::tuple(0.0, 5.0, 5.0, 5.0, 5.0));
  M().DistanceL2L(0, 0, 10, 0, 3, 2, 3, 7, xa, ya, xb, yb, d);  // P3 nearest, foot on segment 1
  EXPECT_EQ(std::tuple(d, xa, ya, xb, yb), std::tuple(2.0, 3.0, 0.0, 3.0, 2.0));
  M().DistanceL2L(0, 0, 10, 0, 0, 1, 10, 1, xa, ya, xb, yb, d);  // parallel: the first candidate wins ties
  EXPECT_EQ(std::tuple(d, xa, ya, xb, yb), std::tuple(1.0, 0.0, 0.0, 0.0, 1.0));
}

TEST(Distances, PointAndSegmentToPolygon) {
  const TDynFPoints square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  double d;
  TFPoint at{-1, -1};
  M().DistanceP2Polygon(-3, 5, square, d, &at);  // nearest on the closing edge
  EXPECT_EQ(d, 3);
  EXPECT_EQ(at, (TFPoint{0, 5}));

  TDynFPoints closed = square;
  closed.push_back(square[0]);
  M().DistanceP2Polygon(-3, 5, closed, d, &at);  // last == first: the last edge is the closing one
  EXPECT_EQ(d, 3);

  at = {-1, -1};
  M().DistanceP2Polygon(3, 4, {{0, 0}}, d, &at);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(at, (TFPoint{-1, -1}));  // a one-point polygon leaves it alone
  M().DistanceP2Polygon(3, 4, {}, d, &at);
  EXPECT_EQ(d, TM2dManager::cNoDistance);

  TFPoint onLine{-1, -1}, onPoly{-1, -1};
  M().DistanceL2Polygon(12, 2, 15, 8, square, d, &onLine, &onPoly);
  EXPECT_EQ(d, 2);
  EXPECT_EQ(onLine, (TFPoint{12, 2}));
  EXPECT_EQ(onPoly, (TFPoint{10, 2}));
  onPoly = {-1, -1};
  M().DistanceL2Polygon(0, 0, 10, 0, {{4, 3}}, d, &onLine, &onPoly);
  EXPECT_EQ(d, 3);
  EXPECT_EQ(onLine, (TFPoint{4, 0}));
  EXPECT_EQ(onPoly, (TFPoint{-1, -1}));
}

TEST(Distances, PointToArc) {
  double d;
  TFPoint at{};
  // Quarter arc of radius 1 about the origin: from the centre every chord is about 1 away,
  // from outside the nearest point is the flattened arc near (sqrt2/2, sqrt2/2).
  M().DistanceP2Arc(0, 0, {1, 0}, {0, 1}, {0, 0}, oCCW, d, &at);
  EXPECT_NEAR(d, 1, 1e-5);
  M().DistanceP2Arc(2, 2, {1, 0}, {0, 1}, {0, 0}, oCCW, d, &at);
  EXPECT_NEAR(d, std::hypot(2.0, 2.0) - 1, 1e-5);
  EXPECT_NEAR(at.X, std::sqrt(0.5), 1e-3);
  EXPECT_NEAR(at.Y, std::sqrt(0.5), 1e-3);
  // The clockwise arc is the other three quarters: the point (2, 2) is nearest its ends.
  M().DistanceP2Arc(2, 2, {1, 0}, {0, 1}, {0, 0}, oCW, d, &at);
  EXPECT_NEAR(d, std::hypot(1.0, 2.0), 1e-9);
}

// ===== Walking a polyline =====

TEST(StepMove, WalksAtTheStep) {
  struct Case { const char* name; TDynFPoints line; double step; std::vector<TFPoint> out; };
  const Case kCases[] = {
      {"straight", {{0, 0}, {10, 0}}, 3, {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}}},
      // A segment shorter than the step where it runs out snaps to its end vertex.
      {"short segments", {{0, 0}, {2, 0}, {4, 0}, {6, 0}, {8, 0}, {10, 0}}, 3, {{0, 0}, {4, 0}, {8, 0}, {10, 0}}},
      {"round a corner", {{0, 0}, {2, 0}, {2, 10}}, 5, {{0, 0}, {2, 3}, {2, 8}, {2, 10}}},
      {"step longer than the line", {{0, 0}, {1, 1}}, 5, {{0, 0}, {1, 1}}},
      {"one point", {{1, 1}}, 1, {}},
      {"zero step", {{0, 0}, {10, 0}}, 0, {}},
      {"negative step", {{0, 0}, {10, 0}}, -1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PVecPoint h = nullptr, t = nullptr;
    M().GetStepMovePointList(c.line, c.step, h, t);
    const auto got = ChainToVector(h);
    ASSERT_EQ(got.size(), c.out.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].X, c.out[i].X, 1e-9);
      EXPECT_NEAR(got[i].Y, c.out[i].Y, 1e-9);
    }
    ExpectWellLinked(h, t);
    M().Release_VecPointList(h, t);
  }
}

TEST(StepMove, StepBelowTheCoordinateResolutionStillEnds) {
  PVecPoint h = nullptr, t = nullptr;
  // Near 1e17 a unit step is below the spacing of doubles: along the first segment it cannot
  // move the point at all, along the second it would only drift off in Y.
  const TDynFPoints line = {{1e17, 0}, {1e17 + 1600, 0}, {1e17, 16}};
  M().GetStepMovePointList(line, 1, h, t);
  const auto got = ChainToVector(h);
  ASSERT_GE(got.size(), 3u);
  EXPECT_LT(got.size(), 2000u);
  EXPECT_EQ(got[1], line[1]);
  EXPECT_EQ(got.back(), line[2]);
  M().Release_VecPointList(h, t);
}

// ===== Linked chains =====

TEST(Chains, AddInsertDeleteCopyReverse) {
  PVecPoint h = nullptr, t = nullptr;
  for (int i = 1; i <= 3; ++i) M().Add_VecPointList(h, t, i, 0);
  PVecPoint second = h->next;
  M().Insert_VecPointList(h, t, h, 0, 0);        // before the head: new head
  M().Insert_VecPointList(h, t, second, 1.5, 0);  // before a middle node
  TVecPoint stranger;
  M().Insert_VecPointList(h, t, &stranger, 9, 9);  // not in the chain: nothing
  M().Insert_VecPointList(h, t, nullptr, 9, 9);
  EXPECT_EQ(ChainToVector(h), (std::vector<TFPoint>{{0, 0}, {1, 0}, {1.5, 0}, {2, 0}, {3, 0}}));
  ExpectWellLinked(h, t);

  M().Delete_VecPointList(h, t, &stranger);  // not in the chain: nothing freed
  M().Delete_VecPointList(h, t, second);
  M().Delete_VecPointList(h, t, t);
  EXPECT_EQ(ChainToVector(h), (std::vector<TFPoint>{{0, 0}, {1, 0}, {1.5, 0}}));
  ExpectWellLinked(h, t);

  M().Copy_TVecPoints(h, t, h, t);  // copying a chain onto itself keeps it
  EXPECT_EQ(ChainToVector(h), (std::vector<TFPoint>{{0, 0}, {1, 0}, {1.5, 0}}));
  PVecPoint ch = nullptr, ct = nullptr;
  M().Add_VecPointList(ch, ct, 7, 7);
  M().Copy_TVecPoints(h, t, ch, ct);  // the target's old node is released
  EXPECT_EQ(ChainToVector(ch), ChainToVector(h));

  M().Reverse_PVecPointList(h, t);
  EXPECT_EQ(ChainToVector(h), (std::vector<TFPoint>{{1.5, 0}, {1, 0}, {0, 0}}));
  ExpectWellLinked(h, t);
  M().Release_VecPointList(h, t);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(t, nullptr);

  M().Add_VecPointList(h, t, 4, 4);
  M().Reverse_PVecPointList(h, t);  // one node stays the same single node
  EXPECT_EQ(ChainToVector(h), (std::vector<TFPoint>{{4, 4}}));
  ExpectWellLinked(h, t);
  M().Delete_VecPointList(h, t, h);  // the only node
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(t, nullptr);
  M().Release_VecPointList(ch, ct);
}

TEST(Chains, BezierReverseRunsThePathBackwards) {
  PBzPoint h = nullptr, t = nullptr;
  M().Add_TBzPointList(h, t, {0, 0}, {1, 1}, {2, 1}, {3, 0});
  M().Add_TBzPointList(h, t, {3, 0}, {4, -1}, {5, -1}, {6, 0});
  M().Reverse_PBzPointList(h, t);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::tuple(h->XY1, h->CP1, h->CP2, h->XY2),
            std::tuple(TFPoint{6, 0}, TFPoint{5, -1}, TFPoint{4, -1}, TFPoint{3, 0}));
  EXPECT_EQ(h->next, t);
  EXPECT_EQ(t->prior, h);
  EXPECT_EQ(std::tuple(t->XY1, t->XY2), std::tuple(TFPoint{3, 0}, TFPoint{0, 0}));
  M().Release_TBzPointList(h, t);
  EXPECT_EQ(h, nullptr);

  PNurbControlPoint nh = nullptr, nt = nullptr;
  M().Add_TNurbControlPointList(nh, nt, 1, 2, 0.5);
  EXPECT_EQ(std::tuple(nh->nbCtrlXY, nh->nbCtrlWeight), std::tuple(TFPoint{1, 2}, 0.5));
  M().Release_TNurbControlPointList(nh, nt);
  EXPECT_EQ(nt, nullptr);

  TVecPoint a, b;
  a.XY = {1, 1};
  b.XY = {2, 2};
  b.next = &a;
  M().SwapTVecPoint(a, b);
  EXPECT_EQ(std::tuple(a.XY, b.XY, b.next), std::tuple(TFPoint{2, 2}, TFPoint{1, 1}, &a));
}

// ===== Lists of heap records =====

TEST(HeapLists, LineArcRunsHoldThreePoints) {
  M().Add_TFLineArcList_Point(nullptr, {1, 1});  // nil list: nothing
  M().Add_TFLineArcList_Arc(nullptr, {}, {}, {}, oCW);
  TFLineArcList lst;
  for (int i = 0; i < 4; ++i) M().Add_TFLineArcList_Point(&lst, {double(i), 0});
  M().Add_TFLineArcList_Arc(&lst, {3, 0}, {0, 3}, {0, 0}, oCCW);
  M().Add_TFLineArcList_Point(&lst, {0, 3});
  ASSERT_EQ(lst.Count(), 4);
  const auto item = [&](int i) { return static_cast<const TFLineArc*>(lst.Get(i)); };
  EXPECT_EQ(std::tuple(item(0)->laType, item(0)->laPtNum, item(0)->laPts[2]), std::tuple(0, uint8_t(3), TFPoint{2, 0}));
  EXPECT_EQ(std::tuple(item(1)->laType, item(1)->laPtNum, item(1)->laPts[0]), std::tuple(0, uint8_t(1), TFPoint{3, 0}));
  EXPECT_EQ(std::tuple(item(2)->laType, item(2)->laArcEXY, item(2)->laArcOrnt), std::tuple(1, TFPoint{0, 3}, oCCW));
  EXPECT_EQ(item(3)->laPtNum, 1);  // a point after an arc opens a new run

  // Runs become heap copies; the arc is flattened from (3, 0) to (0, 3) on radius 3.
  TFPointList pts;
  pts.Add(NewHeapRecord(TFPoint{9, 9}));  // the target is cleared (freed) first
  double segLen = -1;
  M().Convert_TFLineArcList_To_TFPointList(&lst, &pts, &segLen);
  const auto v = ListToVector(pts);
  ASSERT_GT(v.size(), 10u);
  EXPECT_EQ(v[0], (TFPoint{0, 0}));
  EXPECT_EQ(v[3], (TFPoint{3, 0}));
  for (size_t i = 4; i + 1 < v.size(); ++i) EXPECT_NEAR(std::hypot(v[i].X, v[i].Y), 3, 1e-9);
  EXPECT_EQ(v.back(), (TFPoint{0, 3}));
  EXPECT_GT(segLen, 0);

  TFLineArcListList lsts;
  lsts.Add(new TFLineArcList());
  M().Add_TFLineArcList_Point(static_cast<TFLineArcList*>(lsts.Get(0)), {5, 5});
  lsts.Add(nullptr);
  TFPointListList outs;
  M().Convert_TFLineArcListList_To_TFPointListList(&lsts, &outs);
  ASSERT_EQ(outs.Count(), 2);
  EXPECT_EQ(ListToVector(*static_cast<TList*>(outs.Get(0))), (std::vector<TFPoint>{{5, 5}}));
  EXPECT_EQ(static_cast<TList*>(outs.Get(1))->Count(), 0);

  M().Clear_TFPointListList(&outs, true);
  M().Clear_TFLineArcListList(&lsts);
  M().Clear_TFLineArcList(&lst);
  M().Clear_TFPointList(&pts, true);
  EXPECT_EQ(std::tuple(outs.Count(), lsts.Count(), lst.Count(), pts.Count()), std::tuple(0, 0, 0, 0));
}

TEST(HeapLists, DeleteInsideAndClearingRules) {
  TFPointList lst;
  for (const TFPoint& p : {TFPoint{0, 0}, TFPoint{5, 5}, TFPoint{10, 2}, TFPoint{11, 2}, TFPoint{3, -1}})
    lst.Add(NewHeapRecord(p));
  M().Delete_TFPointList(&lst, {0, 5, 10, 0}, true);  // borders included
  EXPECT_EQ(ListToVector(lst), (std::vector<TFPoint>{{11, 2}, {3, -1}}));

  // Borrowed points: clearing without disposing frees nothing (the sanitizer would object).
  TFPoint onStack[2] = {{1, 1}, {2, 2}};
  TFPointList borrowed;
  borrowed.Add(&onStack[0]);
  borrowed.Add(&onStack[1]);
  M().Clear_TFPointList(&borrowed, false);
  EXPECT_EQ(borrowed.Count(), 0);

  // Nil lists and nil inner slots are accepted.
  M().Clear_TFPointList(nullptr, true);
  M().Clear_TFPointListList(nullptr, true);
  M().Clear_TIntIntList(nullptr);
  M().Clear_PFRectList(nullptr);
  TIntIntList ints;
  auto* inner = new TIntList();
  inner->Add(IntToSlot(-7));
  ints.Add(inner);
  ints.Add(nullptr);
  M().Clear_TIntIntList(&ints);
  EXPECT_EQ(ints.Count(), 0);
  TFPointListList lsts;
  lsts.Add(nullptr);
  lsts.Add(new TFPointList());
  M().Clear_TFPointListList(&lsts, true);
  EXPECT_EQ(lsts.Count(), 0);

  TLinesList lines;
  lines.Add(NewHeapRecord(TFLine{1, 0, 0, 1, 1}));
  M().Clear_TLinesList(&lines, true);
  PFRectList rects;
  rects.Add(NewHeapRecord(TFRect{0, 1, 1, 0}));
  M().Clear_PFRectList(&rects);
  EXPECT_EQ(lines.Count() + rects.Count(), 0);
  M().Clear_TFPointList(&lst, true);
}

TEST(HeapLists, CopyOntoItselfEnds) {
  TFPointList lst;
  lst.Add(NewHeapRecord(TFPoint{1, 2}));
  lst.Add(NewHeapRecord(TFPoint{3, 4}));
  M().Copy_TFPointList(&lst, &lst, true);
  EXPECT_EQ(ListToVector(lst), (std::vector<TFPoint>{{1, 2}, {3, 4}, {1, 2}, {3, 4}}));
  EXPECT_NE(lst.Get(0), lst.Get(2));  // fresh copies
  TFPointList shared;
  M().Copy_TFPointList(&lst, &shared, false);
  EXPECT_EQ(shared.Get(1), lst.Get(1));
  M().Clear_TFPointList(&shared, false);
  M().Clear_TFPointList(&lst, true);
}

TEST(HeapLists, RefillingABorrowingListFreesNothingItDoesNotOwn) {
  // A list filled with pointers into a buffer, then refilled: the refill must not free the
  // buffer's points (the sanitizer pass catches a bad free), and owned copies are freed.
  auto buf = std::make_unique<TConstFPoints>();
  (*buf)[0] = {1, 1};
  (*buf)[1] = {2, 2};
  TFPointList lst;
  M().Convert_TConstFPoints_To_TFPoints(*buf, 0, 2, &lst, false);
  EXPECT_TRUE(lst.HoldsBorrowedItems());
  M().Convert_TConstFPoints_To_TFPoints(*buf, 0, 2, &lst, true);  // refill with copies
  EXPECT_FALSE(lst.HoldsBorrowedItems());
  EXPECT_NE(lst.Get(0), &(*buf)[0]);
  TFLineArcList runs;
  M().Convert_TFLineArcList_To_TFPointList(&runs, &lst, nullptr);  // frees the copies
  EXPECT_EQ(lst.Count(), 0);
  EXPECT_EQ(((*buf)[1]), (TFPoint{2, 2}));

  // Mixed: one owned point, one borrowed append, one refill. The refill frees the owned
  // point (the leak check sees it if not) and leaves the borrowed one alone.
  lst.Add(NewHeapRecord(TFPoint{7, 7}));
  TDynFPoints dyn{{3, 3}};
  M().Convert_TDynFPoints_To_TFPointList(dyn, &lst, false);
  ASSERT_EQ(lst.Count(), 2);
  EXPECT_FALSE(lst.IsBorrowed(0));
  EXPECT_TRUE(lst.IsBorrowed(1));
  M().Convert_TConstFPoints_To_TFPoints(*buf, 0, 2, &lst, true);
  EXPECT_EQ(ListToVector(lst), (std::vector<TFPoint>{{1, 1}, {2, 2}}));
  EXPECT_FALSE(lst.HoldsBorrowedItems());
  EXPECT_EQ(dyn[0], (TFPoint{3, 3}));

  // Copies appended to a list that holds borrowed points are the list's own: the clear
  // before the next fill frees them (and the two copies already there), not the borrowed.
  TFPointList borrowed;
  M().Convert_TConstFPoints_To_TFPoints(*buf, 0, 2, &borrowed, false);
  M().Copy_TFPointList(&lst, &borrowed, true);
  ASSERT_EQ(borrowed.Count(), 4);
  EXPECT_TRUE(borrowed.IsBorrowed(1));
  EXPECT_FALSE(borrowed.IsBorrowed(2));
  M().Delete_TFPointList(&borrowed, TFRect{0.5, 1.5, 1.5, 0.5}, true);  // a borrowed and an owned (1, 1)
  EXPECT_EQ(ListToVector(borrowed), (std::vector<TFPoint>{{2, 2}, {2, 2}}));
  EXPECT_TRUE(borrowed.IsBorrowed(0));
  EXPECT_FALSE(borrowed.IsBorrowed(1));
  M().Convert_TFLineArcList_To_TFPointList(&runs, &borrowed, nullptr);
  EXPECT_EQ(borrowed.Count(), 0);
  EXPECT_EQ(((*buf)[0]), (TFPoint{1, 1}));
  M().Clear_TFPointList(&lst, true);
}

// ===== Dynamic arrays, grids and pieces =====

TEST(Arrays, CopyClearAndGrids) {
  TDynDynFPoints polys = {{{0, 0}, {1, 0}}, {{5, 5}}, {}};
  TDynDynFPoints copy;
  M().Copy_TDynDynFPoints(polys, copy, true);
  EXPECT_EQ(copy, (TDynDynFPoints{{}, {{5, 5}}, {{0, 0}, {1, 0}}}));  // points keep their order
  M().Copy_TDynDynFPoints(copy, copy, true);                           // onto itself
  EXPECT_EQ(copy, polys);
  M().Clear_TDynDynFPoints(copy);
  EXPECT_TRUE(copy.empty());

  TDynDynGrids grids;
  M().Create_TDynDynGrids(grids, 2.5, 3, 0);  // a zero count makes nothing
  EXPECT_TRUE(grids.empty());
  M().Create_TDynDynGrids(grids, 2.5, 3, 2);
  ASSERT_EQ(grids.size(), 2u);
  ASSERT_EQ(grids[1].size(), 3u);
  EXPECT_EQ(grids[1][2].grdWidth, 2.5);
  ASSERT_NE(grids[1][2].grdObjList, nullptr);
  grids[1][2].grdObjList->Add(NewHeapRecord(TFRect{0, 1, 1, 0}));
  M().Create_TDynDynGrids(grids, 1, 1, 1);  // the old cells and their items are released
  EXPECT_EQ(grids.size(), 1u);
  TGrid noList;
  M().Release_TGrid(noList);  // a cell without a list
  M().Release_TDynDynGrids(grids);
  EXPECT_TRUE(grids.empty());

  TDynEditStepRepeats pieces;
  int32_t id = -1;
  M().AddPiece_TDynEditStepRepeats(pieces, id);
  M().AddPiece_TDynEditStepRepeats(pieces, id);
  EXPECT_EQ(id, 1);
  EXPECT_TRUE(pieces[1].esPieceName.empty());
  EXPECT_EQ(pieces[1].esPieceCcwRotDeg, 0);
  pieces[0].esPieceName = "A";
  pieces[0].esStepRepeats.resize(2);
  TEditStepRepeat target;
  target.esPiecePoints.resize(5);
  M().Copy_TEditStepRepeat(pieces[0], target);
  EXPECT_EQ(target.esPieceName, "A");
  EXPECT_EQ(target.esStepRepeats.size(), 2u);
  EXPECT_TRUE(target.esPiecePoints.empty());
  M().Clear_TDynEditStepRepeats(pieces);
  EXPECT_TRUE(pieces.empty());

  TStepRepeat sr = M().StepRepeat({1, 1}, 5, 1, {2, 2});
  sr.srNX = 3;
  M().Release_TStepRepeat(sr);
  const TFPoint released = ShiftOf(sr);
  EXPECT_EQ(std::tuple(sr.srCcwRotDeg, sr.srMirrorX, sr.srNX, released), std::tuple(0.0, 0, uint16_t(0), TFPoint{}));
}

// ===== Conversions =====

TEST(Conversions, BetweenContainers) {
  auto buf = std::make_unique<TConstFPoints>();
  const TDynFPoints tri = {{0, 0}, {4, 0}, {0, 3}};
  int32_t n = -1;
  M().Convert_TDynFPoints_To_TConstFPoints(tri, *buf, n, 10);
  EXPECT_EQ(n, 3);
  EXPECT_EQ((*buf)[12], (TFPoint{0, 3}));
  TDynFPoints back;
  M().Convert_TConstFPoints_To_TDynFPoints01(*buf, 10, 3, back);
  EXPECT_EQ(back, tri);

  PVecPoint h = nullptr, t = nullptr;
  M().TDynFPointsToTVecPointList(tri, h, t, n);
  EXPECT_EQ(n, 3);
  M().Convert_TVecPoints_To_TConstFPoints(h, t, *buf, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ((*buf)[1], (TFPoint{4, 0}));
  M().Convert_TConstFPoints_To_TVecPoints(*buf, 2, h, t);  // released first
  EXPECT_EQ(ChainToVector(h), (std::vector<TFPoint>{{0, 0}, {4, 0}}));
  M().Convert_TVecPoints_To_TDynFPoints(h, t, back);
  EXPECT_EQ(back.size(), 2u);

  TFPointList lst;
  M().Convert_TConstFPoints_To_TFPoints(*buf, 0, 3, &lst, false);  // pointers into the buffer
  EXPECT_EQ(lst.Get(2), &(*buf)[2]);
  M().Clear_TFPointList(&lst, false);
  M().Convert_TConstFPoints_To_TFPoints(*buf, 0, 3, &lst, true);
  M().Convert_TFPointList_To_TDynFPoints(&lst, back);
  EXPECT_EQ(back, tri);
  M().Convert_TFPointList_To_TVecPoints(&lst, h, t);  // appended, not released
  EXPECT_EQ(ChainToVector(h).size(), 5u);
  TDynFPoints pts = tri;
  M().Convert_TDynFPoints_To_TFPointList(pts, &lst, false);  // appended
  EXPECT_EQ(lst.Count(), 6);
  EXPECT_EQ(lst.Get(5), &pts[2]);
  for (int32_t i = 5; i >= 3; --i) lst.Delete(i);  // drop the borrowed ones before freeing
  M().Clear_TFPointList(&lst, true);
  M().Release_VecPointList(h, t);
}

TEST(Conversions, FixedBufferRangesAreChecked) {
  auto buf = std::make_unique<TConstFPoints>();
  (*buf)[TConstFPoints::Capacity - 1] = {7, 7};
  int32_t n = -1;
  // Two points from the last index would run past the buffer: nothing is written.
  M().Convert_TDynFPoints_To_TConstFPoints({{1, 1}, {2, 2}}, *buf, n, TConstFPoints::Capacity - 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ((*buf)[TConstFPoints::Capacity - 1], (TFPoint{7, 7}));
  M().Convert_TDynFPoints_To_TConstFPoints({{1, 1}}, *buf, n, -1);
  EXPECT_EQ(n, 0);
  M().Convert_TDynFPoints_To_TConstFPoints({{1, 1}}, *buf, n, TConstFPoints::Capacity - 1);
  EXPECT_EQ(n, 1);

  TDynFPoints out = {{9, 9}};
  M().Convert_TConstFPoints_To_TDynFPoints01(*buf, TConstFPoints::Capacity - 1, 2, out);
  EXPECT_TRUE(out.empty());
  M().Convert_TConstFPoints_To_TDynFPoints01(*buf, -5, 2, out);
  EXPECT_TRUE(out.empty());
  M().Convert_TConstFPoints_To_TDynFPoints(*buf, TConstFPoints::Capacity + 1, out);
  EXPECT_TRUE(out.empty());
  PVecPoint h = nullptr, t = nullptr;
  M().Convert_TConstFPoints_To_TVecPoints(*buf, -1, h, t);
  EXPECT_EQ(h, nullptr);
}

// ===== Step and repeat =====

TEST(StepRepeats, GroupingIntoPieces) {
  // Rotations 0, 90, 5e-11 (equal to 0 within the tolerance) and a mirrored 0.
  TDynStepRepeats srs = {
      M().StepRepeat({1, 0}, 0, 0, {5, 1}),
      M().StepRepeat({2, 0}, 90, 0, {0, 0}),
      M().StepRepeat({3, 0}, 5e-11, 0, {2, 1}),
      M().StepRepeat({4, 0}, 0, -1, {0, 0}),  // a non-zero mirror of any value is true
  };
  const TFRect box{0, 1, 1, 0};
  TDynEditStepRepeats pieces;
  pieces.resize(7);
  M().Convert_TDynStepRepeats_To_TDynEditStepRepeats(srs, box, pieces);
  ASSERT_EQ(pieces.size(), 3u);
  ASSERT_EQ(pieces[0].esStepRepeats.size(), 2u);
  // Same rotation and mirror, ordered by shift Y and then X.
  EXPECT_EQ(ShiftOf(pieces[0].esStepRepeats[0]), (TFPoint{2, 1}));
  EXPECT_EQ(ShiftOf(pieces[0].esStepRepeats[1]), (TFPoint{5, 1}));
  EXPECT_EQ(pieces[0].esPieceDatumn, (TFPoint{3, 0}));  // the first sorted placement's datum
  EXPECT_EQ(pieces[1].esStepRepeats.size(), 1u);
  EXPECT_NE(pieces[1].esStepRepeats[0].srMirrorX, 0);
  EXPECT_EQ(pieces[2].esStepRepeats[0].srCcwRotDeg, 90);
  for (const auto& p : pieces) {
    EXPECT_EQ(p.esPieceMinMax, box);
    EXPECT_EQ(p.esPieceCcwRotDeg, 0);
  }

  TDynStepRepeats all;
  M().Convert_TDynEditStepRepeat_To_TDynStepRepeat(pieces, all);
  EXPECT_EQ(all.size(), 4u);
  M().Convert_TDynStepRepeats_To_TDynEditStepRepeats({}, box, pieces);
  EXPECT_TRUE(pieces.empty());
}

TEST(StepRepeats, PieceFromPlacements) {
  TEditStepRepeat piece;
  piece.esPieceDatumn = {9, 9};
  piece.esPiecePoints = {{1, 1}};
  piece.esStepRepeats = {M().StepRepeat({0, 0}, 0, 0, {1, 1}), M().StepRepeat({0, 0}, 0, 0, {2, 2})};
  // The piece's own placements as the source.
  M().Convert_TDynStepRepeats_To_TEditStepRepeat(piece.esStepRepeats, {0, 2, 2, 0}, piece);
  EXPECT_EQ(piece.esStepRepeats.size(), 2u);
  EXPECT_EQ(ShiftOf(piece.esStepRepeats[1]), (TFPoint{2, 2}));
  EXPECT_TRUE(piece.esPiecePoints.empty());
  EXPECT_EQ(piece.esPieceDatumn, (TFPoint{0, 0}));
  EXPECT_EQ(piece.esPieceMinMax, (TFRect{0, 2, 2, 0}));
  TDynStepRepeats out;
  M().Convert_TEditStepRepeat_To_TDynStepRepeats(piece, out);
  EXPECT_EQ(out.size(), 2u);
}
