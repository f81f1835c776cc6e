// Offsetting: shifted edges in each form, arc and crossing joins, the closed-form areas of
// grown and shrunk polygons, the loop decomposition, and the mends (repeated vertices,
// coincident join ends, short point arrays, stale loop lists, a closed caller's list).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "UtyDataManager.h"

namespace {

TM2dPolygonManager& Pm() { return *TM2dPolygonManager::Instance(); }
TM2dManager& M2d() { return *TM2dManager::Instance(); }

const TDynFPoints kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// A list of pointers into an array (the points stay the array's).
struct TBorrowed {
  explicit TBorrowed(TDynFPoints& aPts) {
    for (TFPoint& p : aPts) list.Add(&p);
  }
  TList list;
};

struct TLoops {
  TFPointListList a, b;
  ~TLoops() {
    M2d().Clear_TFPointListList(&a, true);
    M2d().Clear_TFPointListList(&b, true);
  }
};

double Area(const TDynFPoints& aPts) { return Pm().GetPolygonArea_TDynFPoints(aPts); }

TDynFPoints Grow(const TDynFPoints& aPts, double aDist) {
  TDynFPoints out;
  Pm().PolyXXXBuffer_TDynFPoints_TDynFPoints(aPts, true, aDist, out, false, false, nullptr, nullptr);
  return out;
}

TEST(PolygonOffset, SquareJoinsThroughTheListPipeline) {
  TDynFPoints square = kSquare;
  TBorrowed pts(square);
  TFLineArcList path;
  Pm().PolyXXXBuffer_TFPointList_TFLineArcList(&pts.list, true, 0.1, &path, false, false, nullptr, nullptr);
  int arcs = 0;
  for (int32_t i = 0; i < path.Count(); ++i) {
    const auto* item = static_cast<const TFLineArc*>(path.Get(i));
    ASSERT_EQ(item->laType, 1) << "only arc joins when growing a convex polygon";
    ++arcs;
    EXPECT_NEAR(std::hypot(item->laArcSXY.X - item->laArcCXY.X, item->laArcSXY.Y - item->laArcCXY.Y), 0.1, 1e-12);
    EXPECT_EQ(item->laArcOrnt, oCCW);
  }
  EXPECT_EQ(arcs, 4);
  M2d().Clear_TFLineArcList(&path);

  Pm().PolyXXXBuffer_TFPointList_TFLineArcList(&pts.list, true, -0.1, &path, false, false, nullptr, nullptr);
  TDynFPoints joins;
  for (int32_t i = 0; i < path.Count(); ++i) {
    const auto* item = static_cast<const TFLineArc*>(path.Get(i));
    ASSERT_EQ(item->laType, 0);
    for (int k = 0; k < item->laPtNum; ++k) joins.push_back(item->laPts[k]);
  }
  M2d().Clear_TFLineArcList(&path);
  const TDynFPoints want{{0.9, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.1, 0.1}};
  ASSERT_EQ(joins.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(joins[i].X, want[i].X, 1e-12);
    EXPECT_NEAR(joins[i].Y, want[i].Y, 1e-12);
  }
  EXPECT_EQ(square, kSquare);  // the caller's points and list are as they were
  EXPECT_EQ(pts.list.Count(), 4);
}

TEST(PolygonOffset, ShiftedEdgeForms) {
  TDynFLines ccw, cw;
  TRotateOrient o1, o2;
  ASSERT_TRUE(Pm().GetPolygonShiftOutlines(kSquare, 0.1, ccw, o1));
  const TDynFPoints clockwise{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  ASSERT_TRUE(Pm().GetPolygonShiftOutlines(clockwise, 0.1, cw, o2));
  EXPECT_EQ(o1, oCCW);
  EXPECT_EQ(o2, oCW);
  ASSERT_EQ(ccw.size(), 5u);  // one per point of the closed ring, the first repeated
  EXPECT_TRUE(TM2dQueryer::Instance()->IsEqual_TFLine(ccw.front(), ccw.back()));
  // The same shifted segments, traversed the other way: the bottom edge moves to y = -0.1.
  EXPECT_NEAR(ccw[0].y1, -0.1, 1e-12);
  EXPECT_NEAR(cw[3].y1, -0.1, 1e-12);
  EXPECT_NEAR(cw[3].x1, 1, 1e-12);
  EXPECT_NEAR(cw[3].x2, 0, 1e-12);

  TFPoint a{0, 0}, b{2, 0};
  TList two;
  two.Add(&a);
  two.Add(&b);
  TLinesList lines;
  TRotateOrient o;
  ASSERT_TRUE(Pm().GetPolygonShiftOutlines_TFPointList(&two, 1, &lines, o));
  EXPECT_EQ(lines.Count(), 2);  // there and back
  M2d().Clear_TLinesList(&lines, true);

  TDynFLines poly;
  ASSERT_TRUE(Pm().GetPolyLineShiftOutlines({{0, 0}, {1, 0}, {1, 0}, {1, 1}}, 0.1, poly, o));
  EXPECT_EQ(poly.size(), 2u);  // the zero-length edge is skipped

  // The join needs the closed polygon that produced the outlines.
  TDynFPoints joined;
  EXPECT_FALSE(Pm().OutlinesToPolyXXX(kSquare, true, ccw, joined, true));
  TDynFPoints closed = kSquare;
  closed.push_back(kSquare[0]);
  EXPECT_TRUE(Pm().OutlinesToPolyXXX(closed, true, ccw, joined, true));
  // Fewer points than outlines would be read past the end.
  EXPECT_FALSE(Pm().OutlinesToPolyLine(TDynFPoints{{0, 0}, {1, 0}}, true, ccw, joined));
}

TEST(PolygonOffset, AreasOfGrownAndShrunkPolygons) {
  struct Case {
    const char* name;
    TDynFPoints polygon;
    double dist, area, tol;
  };
  const double d = 0.1, pi = std::numbers::pi;
  const TDynFPoints l{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  const Case cases[] = {
      {"square grown", kSquare, d, 1 + 4 * d + pi * d * d, 1e-3},
      {"square shrunk", kSquare, -d, (1 - 2 * d) * (1 - 2 * d), 1e-12},
      // Perimeter 8, five convex corners with arcs of a quarter each, one concave corner
      // where the crossing join cuts off the d x d square that the two shifted edges share.
      {"L grown", l, d, 3 + 8 * d + 5 * pi * d * d / 4 - d * d, 2e-3},
      {"square with a repeated vertex", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, d, 1 + 4 * d + pi * d * d, 1e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TDynFPoints out = Grow(c.polygon, c.dist);
    EXPECT_NEAR(Area(out), c.area, c.tol);
  }
}

TEST(PolygonOffset, JoinsWithCoincidentEndsAreNoFullCircles) {
  // A finely flattened circle grown by a hair: the two ends of each corner arc lie closer
  // together than the flattening's full-circle tolerance.
  TConstFPoints& scratch = *gScratchFPoints;
  int32_t n = 0;
  ASSERT_TRUE(TM2dShapeDecoder::Instance()->ArcToPolyLine01({0, 0}, {1, 0}, {1, 0}, oCCW, scratch, n));
  TDynFPoints circle(scratch.Items, scratch.Items + n);
  ASSERT_GT(n, 100);
  const double d = 0.0005;
  TDynFLines outlines;
  TRotateOrient o;
  circle.push_back(circle.front());
  ASSERT_TRUE(Pm().GetPolygonShiftOutlines(circle, d, outlines, o));
  TDynFPoints out;
  ASSERT_TRUE(Pm().OutlinesToPolyXXX(circle, true, outlines, out, true));
  EXPECT_NEAR(Area(out), Area(circle) * (1 + d) * (1 + d), 1e-3);
  EXPECT_LT(out.size(), circle.size() * 3);
  // The list pipeline, whose flattening takes closer ends for a full circle.
  const TDynFPoints grown = Grow(circle, 1e-6);
  EXPECT_NEAR(Area(grown), Area(circle) * (1 + 1e-6) * (1 + 1e-6), 1e-5);
}

TEST(PolygonOffset, BowTieDecomposesIntoTwoLevels) {
  TDynFPoints bowTie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  TLoops loops;
  int32_t cuts = -1;
  ASSERT_TRUE(Pm().DeComposePolygon_TDynFPoints(bowTie, &loops.a, &loops.b, cuts));
  EXPECT_EQ(cuts, 1);
  EXPECT_EQ(loops.a.Count(), 1);
  EXPECT_EQ(loops.b.Count(), 1);
  // Each loop is stored closed.
  const auto* loop = static_cast<const TList*>(loops.a.Get(0));
  EXPECT_EQ(*static_cast<const TFPoint*>(loop->First()), *static_cast<const TFPoint*>(loop->Last()));

  // A caller's closed list keeps its closing slot.
  TDynFPoints closedTie = bowTie;
  closedTie.push_back(bowTie[0]);
  TBorrowed list(closedTie);
  ASSERT_TRUE(Pm().DeComposePolygon_TFPointList(&list.list, &loops.a, &loops.b, cuts));
  EXPECT_EQ(list.list.Count(), 5);

  // An outline that does not cross itself leaves the lists as they were.
  TDynFPoints square = kSquare;
  EXPECT_FALSE(Pm().DeComposePolygon_TDynFPoints(square, &loops.a, &loops.b, cuts));
  EXPECT_EQ(loops.a.Count(), 1);
  EXPECT_EQ(cuts, 0);
}

TEST(PolygonOffset, SplitBufferStartsWithEmptyLoopLists) {
  // A thin spike shrunk past its width makes the outline cross itself.
  const TDynFPoints spiked{{0, 0}, {4, 0}, {4, 4}, {2.05, 4}, {2, 8}, {1.95, 4}, {0, 4}};
  TLoops loops;
  TDynFPoints out;
  for (int round = 0; round < 2; ++round) {
    Pm().PolyXXXBuffer_TDynFPoints_TDynFPoints(spiked, true, -0.2, out, true, false, &loops.a, &loops.b);
    ASSERT_GE(loops.a.Count(), 1);
  }
  const int32_t first = loops.a.Count() + loops.b.Count();
  Pm().PolyXXXBuffer_TDynFPoints_TDynFPoints(spiked, true, -0.2, out, true, false, &loops.a, &loops.b);
  EXPECT_EQ(loops.a.Count() + loops.b.Count(), first);  // not accumulated
  // The largest even-level loop is the shrunk square.
  double best = 0;
  for (int32_t i = 0; i < loops.a.Count(); ++i) {
    const auto* loop = static_cast<const TList*>(loops.a.Get(i));
    TDynFPoints pts;
    for (int32_t j = 0; j < loop->Count(); ++j) pts.push_back(*static_cast<const TFPoint*>(loop->Get(j)));
    best = std::max(best, Area(pts));
  }
  EXPECT_NEAR(best, 3.6 * 3.6, 1e-3);  // and a sliver where the spike stood

  TDynDynFPoints polygons;
  Pm().PolygonBuffer01(spiked, -0.2, polygons, true, TRotateOrients{oCCW});
  EXPECT_FALSE(polygons.empty());
}

TEST(PolygonOffset, ChainAndSmallForms) {
  PVecPoint head = nullptr, tail = nullptr;
  for (const TFPoint& p : kSquare) {
    TVecPoint node{};
    node.XY = p;
    TUtyDataManager::Instance()->AddData_LinkList(&node, sizeof(TVecPoint), head, tail);
  }
  PVecPoint copyHead = nullptr, copyTail = nullptr;
  Pm().PolyXXXBuffer_TVecPoints_TVecPoints(head, tail, true, 0, copyHead, copyTail, false, false, nullptr, nullptr);
  TDynFPoints copy;
  for (PVecPoint p = copyHead; p != nullptr; p = p->next) copy.push_back(p->XY);
  EXPECT_EQ(copy, kSquare);
  // In place: the chain is replaced by its grown outline.
  Pm().PolyXXXBuffer_TVecPoints_TVecPoints(head, tail, true, 0.1, head, tail, false, false, nullptr, nullptr);
  TDynFPoints grown;
  for (PVecPoint p = head; p != nullptr; p = p->next) grown.push_back(p->XY);
  EXPECT_NEAR(Area(grown), 1 + 0.4 + std::numbers::pi * 0.01, 1e-3);
  M2d().Release_VecPointList(head, tail);
  M2d().Release_VecPointList(copyHead, copyTail);

  TDynFPoints line{{0, 0}, {1, 0}}, buffered{{9, 9}};
  Pm().PolyLineBuffer01(line, 0, buffered);
  EXPECT_EQ(buffered, line);
  Pm().PolyLineBuffer01(line, 1, buffered);
  EXPECT_TRUE(buffered.empty());

  EXPECT_FALSE(Pm().PolygonFill_Lines(kSquare, nullptr, 0.01, 0.02, nullptr, 0));
  TLinesList hatch;
  EXPECT_FALSE(Pm().PolygonFill_Lines(kSquare, &hatch, 0, 0.02, nullptr, 0));
  EXPECT_FALSE(Pm().PolygonFill_Lines(kSquare, &hatch, 0.01, 0.02, nullptr, 0));
}

}  // namespace
