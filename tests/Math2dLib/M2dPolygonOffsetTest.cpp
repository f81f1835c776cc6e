// Offsetting: shifted edges in each form, arc and crossing joins, the closed-form areas of
// grown and shrunk polygons, the loop decomposition, and the mends (repeated vertices,
// coincident join ends, short point arrays, stale loop lists, a closed caller's list).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include <boost/geometry.hpp>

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
}

// The outline of a polyline grown on both sides, as Boost.Geometry's buffer with round
// joins and ends draws it.
double BoostBufferArea(const TDynFPoints& aLine, double aDist) {
  namespace bg = boost::geometry;
  using BPoint = bg::model::d2::point_xy<double>;
  bg::model::linestring<BPoint> ls;
  for (const TFPoint& p : aLine) ls.push_back({p.X, p.Y});
  bg::model::multi_polygon<bg::model::polygon<BPoint>> out;
  bg::buffer(ls, out, bg::strategy::buffer::distance_symmetric<double>(aDist),
             bg::strategy::buffer::side_straight(), bg::strategy::buffer::join_round(720),
             bg::strategy::buffer::end_round(720), bg::strategy::buffer::point_circle(720));
  return bg::area(out);
}

TEST(PolygonOffset, PolylineBuffers) {
  const double pi = std::numbers::pi;
  TDynFPoints out;
  // A single segment: a stadium.
  Pm().PolyLineBuffer01({{0, 0}, {10, 0}}, 1, out);
  EXPECT_NEAR(Area(out), 2 * 10 + pi, 2e-3);
  EXPECT_EQ(out.front(), out.back());
  double area = 0;
  EXPECT_EQ(Pm().GetPolygonOrientation_TDynFPoints(out, area), oCCW);
  // An L: the union of two stadiums, which share a unit square and three quarter disks.
  const TDynFPoints l{{0, 0}, {10, 0}, {10, 10}};
  Pm().PolyLineBuffer01(l, 1, out);
  EXPECT_NEAR(Area(out), 39 + 5 * pi / 4, 3e-3);
  // The open list pipeline draws the same outline; the distance's sign does not matter.
  TDynFPoints viaList;
  Pm().PolyXXXBuffer_TDynFPoints_TDynFPoints(l, false, -1, viaList, false, false, nullptr, nullptr);
  EXPECT_NEAR(Area(viaList), Area(out), 1e-9);
  // A dot is a disc.
  Pm().PolyLineBuffer01({{5, 5}, {5, 5}}, 2, out);
  EXPECT_NEAR(Area(out), 4 * pi, 1e-2);

  struct Case {
    const char* name;
    TDynFPoints line;
    double dist;
  };
  const Case cases[] = {
      {"zig-zag", {{0, 0}, {2, 3}, {4, 0}, {6, 3}, {8, 0}}, 0.5},
      {"turns back on itself", {{0, 0}, {10, 0}, {10, 1}, {0, 1}}, 0.8},
      {"a U", {{0, 0}, {0, 10}, {3, 10}, {3, 0}}, 1},
      {"a staircase", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}}, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pm().PolyLineBuffer01(c.line, c.dist, out);
    const double want = BoostBufferArea(c.line, c.dist);
    // Both sides flatten their arcs; the chord heights differ by far less than this.
    EXPECT_NEAR(Area(out), want, 2e-3 * want);
  }
}

TEST(PolygonOffset, PolygonBufferAndHatch) {
  TDynDynFPoints polys;
  // A non-crossing outline is the single result.
  Pm().PolygonBuffer01(kSquare, 0.1, polys, true, TRotateOrients{oCCW});
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_NEAR(Area(polys[0]), 1 + 0.4 + std::numbers::pi * 0.01, 1e-3);
  // The orientation filter: nothing kept leaves the result as it was.
  Pm().PolygonBuffer01(kSquare, -0.1, polys, true, TRotateOrients{oCW});
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_NEAR(Area(polys[0]), 1 + 0.4 + std::numbers::pi * 0.01, 1e-3);

  EXPECT_FALSE(Pm().PolygonFill_Lines(kSquare, nullptr, 0.01, 0.02, nullptr, 0));
  TLinesList hatch;
  EXPECT_FALSE(Pm().PolygonFill_Lines(kSquare, &hatch, 0, 0.02, nullptr, 0));
  // A 10 x 10 square hatched at 30 degrees: every line lies inside, and every point of the
  // square is covered by some line.
  const TDynFPoints square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const double space = 0.4;
  ASSERT_TRUE(Pm().PolygonFill_Lines(square, &hatch, 0.3, 0.5, &space, 30));
  std::vector<TFLine> lines;
  for (int32_t i = 0; i < hatch.Count(); ++i) lines.push_back(*static_cast<const TFLine*>(hatch.Get(i)));
  M2d().Clear_TLinesList(&hatch, true);
  ASSERT_GT(lines.size(), 20u);
  for (const TFLine& ln : lines) {
    EXPECT_GE(ln.lnW, 0.3);
    EXPECT_LE(ln.lnW, 0.5);
    for (const TFPoint& p : {TFPoint{ln.x1, ln.y1}, TFPoint{ln.x2, ln.y2}}) {
      EXPECT_GE(p.X, ln.lnW / 2 - 1e-9);
      EXPECT_LE(p.X, 10 - ln.lnW / 2 + 1e-9);
      EXPECT_GE(p.Y, ln.lnW / 2 - 1e-9);
      EXPECT_LE(p.Y, 10 - ln.lnW / 2 + 1e-9);
    }
  }
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(0, 10);
  for (int k = 0; k < 2000; ++k) {
    const TFPoint p{u(rng), u(rng)};
    bool covered = false;
    for (const TFLine& ln : lines) {
      double xc, yc, d;
      M2d().DistanceL2P(ln.x1, ln.y1, ln.x2, ln.y2, p.X, p.Y, xc, yc, d);
      if (d <= ln.lnW / 2 + 1e-9) {
        covered = true;
        break;
      }
    }
    // The square's corners lie beyond the round-cornered shrunk outline's reach only
    // within half a width of the corner.
    const bool nearCorner = std::min(p.X, 10 - p.X) < 0.25 && std::min(p.Y, 10 - p.Y) < 0.25;
    if (!nearCorner) {
      EXPECT_TRUE(covered) << p.X << "," << p.Y;
    }
  }
}

}  // namespace
