// Polygon analysis: orientation and area in every container, closing and cleaning, transforms,
// ordering, point-in-polygon, concave vertices, crossing tests, self-intersection and the
// convex hull. Boost.Geometry is the reference where the answer must agree.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "UtyDataManager.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BRing = bg::model::ring<BPoint, false, false>;  // counter-clockwise, open
using BMultiPoint = bg::model::multi_point<BPoint>;

TM2dPolygonManager& P() { return *TM2dPolygonManager::Instance(); }
TM2dManager& M() { return *TM2dManager::Instance(); }

// Counter-clockwise and open, starting at the bottom left. The edge that closes it, from (0, 1)
// back to (0, 0), is the left side x = 0, and the crossing cases named after the closing edge
// depend on this vertex order.
const TDynFPoints kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Works on its by-value copy, so the caller's polygon stays open. The array must hold at least one
// point, because front() of an empty vector is undefined.
TDynFPoints Closed(TDynFPoints a) {
  a.push_back(a.front());
  return a;
}

// Vertex i moves to index n - 1 - i, so the start changes as well as the direction: the unit
// square then begins at (0, 1).
TDynFPoints Reversed(TDynFPoints a) {
  std::reverse(a.begin(), a.end());
  return a;
}

// A star of n tips about (cx, cy), radii alternating r1 and r2, counter-clockwise.
TDynFPoints Star(int n, double r1, double r2, double cx = 0, double cy = 0) {
  // Vertices are pi / n apart. Even indices get r1 and odd ones r2, so with r2 well below r1 the
  // notches sit at 1, 3, 5 and so on, which the concave vertex test counts on.
  TDynFPoints s;
  for (int i = 0; i < 2 * n; ++i) {
    const double a = std::numbers::pi * i / n;
    const double r = i % 2 == 0 ? r1 : r2;
    s.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return s;
}

// Heap points of a list borrowed from the array (pointers into it).
struct TPointerList {
  TList list;
  // Stores the addresses of the array's elements, so the array must outlive the list and must not
  // grow or be reassigned meanwhile. The points belong to the array and may not be freed through
  // the list.
  explicit TPointerList(TDynFPoints& a) {
    for (TFPoint& p : a) list.Add(&p);
  }
};

// A chain owning copies of the points.
struct TChain {
  // Both start as null because Add_VecPointList extends the chain through them; an empty array
  // leaves them null.
  PVecPoint head = nullptr, tail = nullptr;
  explicit TChain(const TDynFPoints& a) {
    for (const TFPoint& p : a) M().Add_VecPointList(head, tail, p.X, p.Y);
  }
  // Frees the nodes at the end of the scope, also when an ASSERT returns early from the test.
  ~TChain() { M().Release_VecPointList(head, tail); }
};

// ---------------------------------------------------------------------------------------
// The manager itself

TEST(PolygonManager, SettingsPlaceholdersAndHousekeeping) {
  EXPECT_EQ(P().UnitFileName(), "TM2dPolygonManager");
  EXPECT_EQ(P().ConcaveSortType(), cstDistToCnvPt);
  EXPECT_EQ(std::tuple(P().SplitAngleWeight(), P().DistWeight(), P().IncLWeight()), std::tuple(0.3, 0.7, 0.0));
  EXPECT_EQ(P().PolygonMergeGap_Inch(), 0);
  EXPECT_FALSE(P().EnableSpligGap());
  EXPECT_EQ(gPolygonWorkUnit, uInch);
  // The two placeholder members have no result to check; calling either must raise EAbstractError.
  EXPECT_THROW(P().M2dPolygonManagerProc(), EAbstractError);
  EXPECT_THROW(P().M2dPolygonManagerFunc(), EAbstractError);

  double a = 1, b = 2;
  // The swap is told the size of the operands in bytes and works through untyped addresses, so
  // both variables must have the given size.
  P().SwapVariable(&a, &b, sizeof(double));
  EXPECT_EQ(std::tuple(a, b), std::tuple(2.0, 1.0));
  EXPECT_TRUE(P().IsEmpty(nullptr));
  TList list;
  EXPECT_TRUE(P().IsEmpty(&list));
  list.Add(&a);
  EXPECT_FALSE(P().IsEmpty(&list));
  TDynDynFPoints set = {kUnitSquare, {{5, 5}}}, copy;
  P().CopyTDynDynFPoints(set, copy, true);
  // The true flag reverses the order of the polygons in the copy, so the single-point polygon from
  // slot 1 of the source arrives in slot 0.
  EXPECT_EQ(copy[0], (TDynFPoints{{5, 5}}));
  P().Clear(copy);
  EXPECT_TRUE(copy.empty());
}

// ---------------------------------------------------------------------------------------
// Orientation and area

struct OrientCase {
  const char* name;
  TDynFPoints points;
  TRotateOrient orient;
  // The area is expected without a sign; the direction is reported apart from it in orient. For
  // the clockwise triangle (0, 0), (0, 4), (3, 0) the shoelace sum is -12, half of it is -6, and
  // the table holds oCW with 6.
  double area;
};
// Closed and open spellings of one shape must give the same result, since the repeated vertex adds
// an edge of zero length. Collinear points have no direction at all; the expected answer for them
// is oCCW with area 0.
const OrientCase kOrientCases[] = {
    {"unit square", kUnitSquare, oCCW, 1},
    {"unit square closed", Closed(kUnitSquare), oCCW, 1},
    {"unit square reversed", Reversed(kUnitSquare), oCW, 1},
    {"reversed closed", Closed(Reversed(kUnitSquare)), oCW, 1},
    {"collinear run on the sides", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {0, 2}, {0, 1}}, oCCW, 4},
    {"collinear points", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, oCCW, 0},
    {"clockwise triangle", {{0, 0}, {0, 4}, {3, 0}}, oCW, 6},
    {"concave L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, oCCW, 3},
};

TEST(PolygonOrientation, EveryContainerAgrees) {
  for (const OrientCase& c : kOrientCases) {
    SCOPED_TRACE(c.name);
    // No polygon has an area of -1, so a call that forgets to write its result is noticed. The
    // value is put back before each of the other forms.
    double area = -1;
    EXPECT_EQ(P().GetPolygonOrientation_TDynFPoints(c.points, area), c.orient);
    EXPECT_DOUBLE_EQ(area, c.area);
    EXPECT_DOUBLE_EQ(P().GetPolygonArea_TDynFPoints(c.points), c.area);

    // A start other than 0 shows that the range form counts from the given index. The scratch
    // buffer is global and keeps what other tests left in it, so the slots to be read are written
    // here first.
    const int32_t start = 17;
    const auto n = static_cast<int32_t>(c.points.size());
    for (int32_t i = 0; i < n; ++i) (*gScratchFPoints)[start + i] = c.points[static_cast<size_t>(i)];
    area = -1;
    EXPECT_EQ(P().GetPolygonOrientation_TConstFPoints(*gScratchFPoints, start, n, area), c.orient);
    EXPECT_DOUBLE_EQ(area, c.area);
    EXPECT_DOUBLE_EQ(P().GetPolygonArea_TConstFPoints(*gScratchFPoints, start, n), c.area);

    // The list needs pointers to mutable points and the table is const, hence the copy.
    TDynFPoints copy = c.points;
    TPointerList list(copy);
    area = -1;
    EXPECT_EQ(P().GetPolygonOrientation_PFPointList(&list.list, area), c.orient);
    EXPECT_DOUBLE_EQ(area, c.area);
    EXPECT_EQ(list.list.Count(), n);  // restored

    TChain chain(c.points);
    area = -1;
    EXPECT_EQ(P().GetPolygonOrientation_TVecPoints(chain.head, chain.tail, area), c.orient);
    EXPECT_DOUBLE_EQ(area, c.area);
    EXPECT_DOUBLE_EQ(P().GetPolygonArea_TVecPoints(chain.head, chain.tail), c.area);
  }
}

TEST(PolygonOrientation, TooFewPoints) {
  double area = 7;
  EXPECT_EQ(P().GetPolygonOrientation_TDynFPoints({}, area), oCCW);
  // The forms differ on too few points: the array and pointer list forms leave the area as it was,
  // while the fixed buffer and chain forms below set it to 0.
  EXPECT_EQ(area, 7);  // untouched
  TList two;
  TFPoint a{0, 0}, b{1, 1};
  two.Add(&a), two.Add(&b);
  EXPECT_EQ(P().GetPolygonOrientation_PFPointList(&two, area), oCCW);
  EXPECT_EQ(area, 7);
  EXPECT_EQ(P().GetPolygonOrientation_PFPointList(nullptr, area), oCCW);
  EXPECT_EQ(P().GetPolygonOrientation_TConstFPoints(*gScratchFPoints, 0, 2, area), oCCW);
  EXPECT_EQ(area, 0);
  area = 7;
  EXPECT_EQ(P().GetPolygonOrientation_TVecPoints(nullptr, nullptr, area), oCCW);
  EXPECT_EQ(area, 0);
  // A range running past the buffer is refused, not read.
  area = 7;
  // Five points from capacity - 2 would need indices up to capacity + 2. The answer is the same as
  // for too few points: oCCW with area 0.
  EXPECT_EQ(P().GetPolygonOrientation_TConstFPoints(*gScratchFPoints, cConstPointsCapacity - 2, 5, area), oCCW);
  EXPECT_EQ(area, 0);
}

// The chain is measured from the head to the given tail only.
TEST(PolygonOrientation, ChainStopsAtTheTail) {
  TChain chain({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {-50, 7}});
  double area = 0;
  // The tail passed is the node (0, 2), one before the real end. If the walk ran on to (-50, 7)
  // the shoelace sum would be 108 and the area 54 instead of 4.
  EXPECT_EQ(P().GetPolygonOrientation_TVecPoints(chain.head, chain.tail->prior, area), oCCW);
  EXPECT_DOUBLE_EQ(area, 4);
}

TEST(PolygonOrientation, AreaMatchesBoostOnRandomPolygons) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> radius(0.2, 5), centre(-100, 100);
  for (int t = 0; t < 200; ++t) {
    // Sizes run from 3 to 42. With angles rising by 2 pi / n and radii above zero, the polygon
    // goes once round its centre counter-clockwise without crossing itself, so the orientation is
    // known in advance.
    const int n = 3 + t % 40;
    const double cx = centre(rng), cy = centre(rng);
    TDynFPoints poly;
    BRing ring;
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n, r = radius(rng);
      poly.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
      ring.push_back(BPoint(poly.back().X, poly.back().Y));
    }
    double area = 0;
    ASSERT_EQ(P().GetPolygonOrientation_TDynFPoints(poly, area), oCCW);
    // The tolerance is relative to the area. The centre can be 100 away from the origin while the
    // shape is small, so the cross products lose digits to cancellation and an exact match can't
    // be expected.
    EXPECT_NEAR(area, bg::area(ring), 1e-9 * area);
  }
}

// ---------------------------------------------------------------------------------------
// Point in polygon

// Left and bottom borders count as inside, right and top ones as outside, in every container.
TEST(PolygonPointInside, BordersOfTheUnitSquare) {
  struct Case {
    TFPoint pt;
    bool inside;
  };
  // The corner (0, 0) lies on the left and the bottom border and is therefore inside. With
  // half-open borders, a point on the side shared by two neighbouring squares belongs to exactly
  // one of them.
  const Case cases[] = {{{0, 0.5}, true}, {{1, 0.5}, false}, {{0.5, 0}, true},  {{0.5, 1}, false},
                        {{0.5, 0.5}, true}, {{0, 0}, true}, {{1.5, 0.5}, false}, {{-0.1, 0.5}, false}};
  // The closed form repeats the first vertex. The extra edge has equal ends, so it can't span the
  // point's Y and must not change an answer.
  for (const TDynFPoints& square : {kUnitSquare, Closed(kUnitSquare)}) {
    TDynFPoints copy = square;
    TPointerList list(copy);
    TChain chain(square);
    for (size_t i = 0; i < square.size(); ++i) (*gScratchFPoints)[100 + static_cast<int32_t>(i)] = square[i];
    // The end index is inclusive: 4 points from slot 100 end at 103, 5 points at 104.
    const auto last = static_cast<int32_t>(99 + square.size());
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << square.size() << " points, " << c.pt.X << "," << c.pt.Y);
      EXPECT_EQ(P().IsPtInPolygon(c.pt, square), c.inside);
      EXPECT_EQ(P().IsPtInPolygon_TConstFPonts(c.pt, *gScratchFPoints, 100, last), c.inside);
      EXPECT_EQ(P().IsPtInPolygon_TList(c.pt, &list.list), c.inside);
      EXPECT_EQ(P().IsPtInPolygon_PVecPoint(c.pt, chain.head, chain.tail), c.inside);
    }
  }
}

TEST(PolygonPointInside, QueryerForwardsToTheManager) {
  const TM2dQueryer& q = *TM2dQueryer::Instance();
  TChain chain(kUnitSquare);
  EXPECT_TRUE(q.InSide_Polygon({0, 0.5}, kUnitSquare));
  EXPECT_FALSE(q.InSide_Polygon({1, 0.5}, kUnitSquare));
  EXPECT_TRUE(q.InSide_Polygon_PVecPoint({0.5, 0}, chain.head, chain.tail));
  EXPECT_FALSE(q.InSide_Polygon_PVecPoint({0.5, 1}, chain.head, chain.tail));
}

TEST(PolygonPointInside, DegenerateContainers) {
  const TFPoint pt{0.5, 0.5};
  EXPECT_FALSE(P().IsPtInPolygon(pt, {}));
  // An end before the start is an empty range.
  EXPECT_FALSE(P().IsPtInPolygon_TConstFPonts(pt, *gScratchFPoints, 5, 4));
  // The end index is inclusive, so an end equal to the capacity is already one past the last slot,
  // and the range is refused.
  EXPECT_FALSE(P().IsPtInPolygon_TConstFPonts(pt, *gScratchFPoints, cConstPointsCapacity - 2, cConstPointsCapacity));
  EXPECT_FALSE(P().IsPtInPolygon_TList(pt, nullptr));
  EXPECT_FALSE(P().IsPtInPolygon_PVecPoint(pt, nullptr, nullptr));
  // A nil slot gives no answer rather than a half-counted one.
  TDynFPoints square = kUnitSquare;
  TPointerList list(square);
  list.list.Put(2, nullptr);
  EXPECT_FALSE(P().IsPtInPolygon_TList(pt, &list.list));
}

// The crossing-number rule exactly as stated, edge by edge with the division, to pin the
// blocked and short-cut scan of the array forms to it bit for bit.
bool LiteralCrossingRule(const TFPoint& pt, const TDynFPoints& poly) {
  bool inside = false;
  // Starting j at the last vertex makes the closing edge the first one tested. The array must not
  // be empty, because size() - 1 would wrap round.
  size_t j = poly.size() - 1;
  for (size_t i = 0; i < poly.size(); j = i++) {
    const TFPoint &pi = poly[i], &pj = poly[j];
    // The span includes its lower end and excludes its upper one, so a vertex level with the point
    // counts once for two edges passing through it, and a horizontal edge never reaches the
    // division. For (0, 0.5) in the unit square the right side crosses at 1 > 0 and flips, the
    // left side at 0 > 0 does not: inside. For (1, 0.5) neither flips: outside. A NaN in Y fails
    // both tests and the edge is passed over.
    if ((pi.Y <= pt.Y && pt.Y < pj.Y) || (pj.Y <= pt.Y && pt.Y < pi.Y))
      if (pi.X + (pj.X - pi.X) * (pt.Y - pi.Y) / (pj.Y - pi.Y) > pt.X) inside = !inside;
  }
  return inside;
}

TEST(PolygonPointInside, ArrayScanEqualsTheLiteralRule) {
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> pick(0, 9);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The scales reach both ends of the number range. At 1e300 the product of two coordinate
  // differences can overflow to infinity, and the array form must still answer as the literal rule
  // does.
  for (const double scale : {1e-9, 1.0, 1e7, 1e300}) {
    for (int t = 0; t < 40; ++t) {
      TDynFPoints poly;
      // Sizes run from 3 to 120 in steps of 3, so lengths that divide evenly into blocks and
      // lengths that leave a remainder both occur.
      const int n = 3 + t * 3;
      for (int i = 0; i < n; ++i) poly.push_back({scale * u(rng), scale * u(rng)});
      // One polygon in ten gets a NaN ordinate in the middle, which affects the two edges meeting
      // there. A short cut built on negated comparisons would treat them differently from the
      // rule.
      if (t % 10 == 9) poly[static_cast<size_t>(n / 2)].Y = nan;
      for (int q = 0; q < 200; ++q) {
        // Queries on vertex coordinates and on edge points as well as random ones.
        const TFPoint& v = poly[static_cast<size_t>(q) % poly.size()];
        // The index wraps, so the closing edge also supplies midpoints.
        const TFPoint& w = poly[(static_cast<size_t>(q) + 1) % poly.size()];
        TFPoint pt{scale * u(rng), scale * u(rng)};
        // The three picks are independent and applied in order: a midpoint replaces both
        // coordinates, including a Y set just before, and the last pick may then move X onto a
        // vertex again. Points on vertex heights and on edges are where the two forms are most
        // likely to part.
        if (pick(rng) < 3) pt.Y = v.Y;
        if (pick(rng) < 3) pt = {(v.X + w.X) / 2, (v.Y + w.Y) / 2};
        if (pick(rng) < 2) pt.X = v.X;
        ASSERT_EQ(P().IsPtInPolygon(pt, poly), LiteralCrossingRule(pt, poly)) << scale << " " << t << " " << q;
      }
    }
  }
}

TEST(PolygonPointInside, ConcaveStarMatchesBoostOffTheBoundary) {
  const TDynFPoints star = Star(7, 10, 3, 1, -2);
  BRing ring;
  bg::model::linestring<BPoint> boundary;
  for (const TFPoint& p : star) ring.push_back(BPoint(p.X, p.Y)), boundary.push_back(BPoint(p.X, p.Y));
  // A linestring does not close itself. Without this point the distance to the last edge would be
  // missed.
  boundary.push_back(boundary.front());
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-12, 12);
  int insideCount = 0;
  for (int i = 0; i < 5000; ++i) {
    const TFPoint pt{u(rng), u(rng)};
    const BPoint bp(pt.X, pt.Y);
    // Boost's within leaves the boundary out, while the manager counts some borders as inside.
    // Points this close to an edge could differ for that reason alone and are passed over.
    if (bg::distance(bp, boundary) < 1e-9) continue;
    const bool want = bg::within(bp, ring);
    insideCount += want;
    ASSERT_EQ(P().IsPtInPolygon(pt, star), want) << pt.X << "," << pt.Y;
  }
  // Guards against a run that compares only outside points. The star covers about 91 of the 576
  // square units sampled, so near 790 of the 5000 points should fall inside.
  EXPECT_GT(insideCount, 200);
}

// ---------------------------------------------------------------------------------------
// Transforms

TEST(PolygonTransforms, RotateAndMirrorRanges) {
  TConstFPoints& buf = *gScratchFPoints;
  // The transforms write in place, so the three slots are set again before each new check.
  const auto fill = [&] {
    buf[10] = {2, 1};
    buf[11] = {3, 1};
    buf[12] = {5, 5};
  };
  fill();
  // The range is inclusive at both ends. About (1, 1), the point (2, 1) has the offset (1, 0),
  // which a counter-clockwise quarter turn makes (0, 1), giving (1, 2).
  P().RotatePolygon(buf, 10, 11, 1, 1, 90);
  EXPECT_NEAR(buf[10].X, 1, 1e-15);
  EXPECT_NEAR(buf[10].Y, 2, 1e-15);
  EXPECT_NEAR(buf[11].X, 1, 1e-15);
  EXPECT_NEAR(buf[11].Y, 3, 1e-15);
  EXPECT_EQ(buf[12], (TFPoint{5, 5}));  // outside the range

  fill();
  // The mirror line is the vertical x = 4: X becomes 2 * 4 - X, so 2 goes to 6 and 5 to 3, and Y
  // is kept.
  P().MirrorXPolygon(buf, 10, 12, 4);
  EXPECT_EQ(buf[10], (TFPoint{6, 1}));
  EXPECT_EQ(buf[12], (TFPoint{3, 5}));

  // Ranges that are empty or leave the buffer change nothing.
  struct Range {
    int32_t s, e;
  };
  // The three ranges have an end before the start, an end one past the last slot, and a negative
  // start. The last two hold valid slots as well; these must not be changed either, so a range is
  // refused whole and not clamped.
  for (const Range r : {Range{11, 10}, Range{10, cConstPointsCapacity}, Range{-1, 11}}) {
    SCOPED_TRACE(r.s);
    fill();
    P().RotatePolygon(buf, r.s, r.e, 0, 0, 45);
    P().MirrorXPolygon(buf, r.s, r.e, 0);
    EXPECT_EQ(buf[10], (TFPoint{2, 1}));
    EXPECT_EQ(buf[11], (TFPoint{3, 1}));
  }
  fill();
  P().RotatePolygon(buf, 10, 12, 0, 0, 1e-11);  // 0 within 1e-10
  EXPECT_EQ(buf[10], (TFPoint{2, 1}));
}

TEST(PolygonTransforms, ArrayForms) {
  TDynFPoints a = {{1, 0}, {0, 1}};
  P().RotatePolygon_TDynFPoints(a, 0, 0, 180);
  EXPECT_NEAR(a[0].X, -1, 1e-15);
  EXPECT_NEAR(a[1].Y, -1, 1e-15);
  TFPoint raw[2] = {{1, 0}, {0, 1}};
  // A negative angle turns clockwise: (1, 0) goes to (0, -1) and (0, 1) to (1, 0).
  P().RotatePolygon_TFPointArray(raw, 0, 0, -90);
  EXPECT_NEAR(raw[0].Y, -1, 1e-15);
  EXPECT_NEAR(raw[1].X, 1, 1e-15);
  TDynFPoints m = {{1, 2}, {-3, 4}};
  // A point on the mirror line x = 1 stays where it is; -3 goes to 2 * 1 + 3 = 5.
  P().MirrorXPolygon_TDynFPoints(m, 1);
  EXPECT_EQ(m, (TDynFPoints{{1, 2}, {5, 4}}));
}

// ---------------------------------------------------------------------------------------
// Closing, cleaning, reversal and ordering

TEST(PolygonClosing, ArraysAndLists) {
  TDynFPoints a = kUnitSquare;
  P().AddFirstToEnd(a);
  EXPECT_EQ(a, Closed(kUnitSquare));
  P().AddFirstToEnd(a);  // already closed
  EXPECT_EQ(a.size(), 5u);
  P().RemoveFirstFromEnd(a);
  EXPECT_EQ(a, kUnitSquare);
  P().RemoveFirstFromEnd(a);  // already open
  EXPECT_EQ(a.size(), 4u);
  TDynFPoints one = {{3, 3}};
  P().RemoveFirstFromEnd(one);  // a single point is not given up
  EXPECT_EQ(one.size(), 1u);

  // Closing with the same pointer and reopening with disposal must not free slot 0's point.
  TList list;
  for (const TFPoint& p : kUnitSquare) list.Add(NewHeapRecord(p));
  // With false the new last slot holds slot 0's own pointer, so two slots share one heap point, as
  // the pointer comparison below confirms.
  P().AddFirstToEnd_TFPointList(&list, false);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Last(), list.First());
  P().RemoveFirstFromEnd_TFPointList(&list, true);
  ASSERT_EQ(list.Count(), 4);
  P().AddFirstToEnd_TFPointList(&list, true);  // a copy this time
  ASSERT_EQ(list.Count(), 5);
  // The points are equal in value but sit at different addresses, so this last slot is a separate
  // allocation that the removal has to free.
  EXPECT_NE(list.Last(), list.First());
  P().RemoveFirstFromEnd_TFPointList(&list, true);  // frees the copy
  EXPECT_EQ(list.Count(), 4);
  M().Clear_TFPointList(&list, true);
}

TEST(PolygonCleaning, DropsRepeats) {
  // With true the points are also sorted by X and then Y, which brings repeats together wherever
  // they stood. (0, 5) and (0, 5 + 1e-11) count as one point, so six points become four. The order
  // round the polygon is lost.
  TDynFPoints a = {{2, 1}, {0, 5}, {2, 1}, {0, 5 + 1e-11}, {1, 1}, {1, 0}};
  P().RegularPolygon(a, true);
  EXPECT_EQ(a, (TDynFPoints{{0, 5}, {1, 0}, {1, 1}, {2, 1}}));
  TDynFPoints b = {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {0, 0}};
  // With false the order stays and just neighbouring repeats go. The last (0, 0) equals the first
  // point but not its neighbour, so it is kept.
  P().RegularPolygon(b, false);
  EXPECT_EQ(b, (TDynFPoints{{0, 0}, {1, 0}, {0, 0}}));

  // The range form compares each point with its original predecessor.
  TConstFPoints& buf = *gScratchFPoints;
  const TFPoint run[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}};
  for (int32_t i = 0; i < 6; ++i) buf[50 + i] = run[i];
  int32_t endID = 55;
  // endID is read as the inclusive end and written back as the new one. Slots 51 and 54 repeat
  // their predecessors, so six points shrink to four and 55 becomes 53.
  P().RegularPolygon_TConstFPoints(buf, 50, endID);
  EXPECT_EQ(endID, 53);
  EXPECT_EQ(buf[51], (TFPoint{1, 0}));
  EXPECT_EQ(buf[53], (TFPoint{0, 1}));
  endID = cConstPointsCapacity;
  P().RegularPolygon_TConstFPoints(buf, 50, endID);  // past the buffer: refused
  EXPECT_EQ(endID, cConstPointsCapacity);

  // The list form collapses runs and drops a last slot repeating the first; a pointer that a
  // kept slot still holds is not freed.
  TList list;
  // One heap point goes into the first and the last slot, like a list closed with its own pointer.
  // Freeing it when the last slot is dropped would leave slot 0 dangling.
  PFPoint shared = NewHeapRecord(TFPoint{0, 0});
  list.Add(shared);
  for (const TFPoint p : {TFPoint{1, 0}, TFPoint{1, 0}, TFPoint{1, 0}, TFPoint{1, 1}}) list.Add(NewHeapRecord(p));
  list.Add(shared);
  P().RegularPolygon_TPointList(&list, true);
  // Of six slots the two extra (1, 0) and the closing one go. The three pointers left are
  // distinct, so the final clear frees each point once.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(*static_cast<PFPoint>(list[1]), (TFPoint{1, 0}));
  EXPECT_EQ(*static_cast<PFPoint>(list[2]), (TFPoint{1, 1}));
  M().Clear_TFPointList(&list, true);
}

TEST(PolygonReversal, ClosesAndKeepsTheStart) {
  TDynFPoints t = {{0, 0}, {1, 0}, {0, 1}};
  // The first vertex is appended before the order is turned round, so the start stays in front and
  // an open triangle of 3 points comes back closed with 4.
  P().ReversePolygon(t);
  EXPECT_EQ(t, (TDynFPoints{{0, 0}, {0, 1}, {1, 0}, {0, 0}}));
  TDynFPoints cw = Reversed(kUnitSquare);
  // The square runs clockwise, so it has to be reversed and comes back closed; the call below that
  // finds the orientation already right leaves its square open.
  P().OrientatePolygon(cw, oCCW);
  double area = 0;
  EXPECT_EQ(P().GetPolygonOrientation_TDynFPoints(cw, area), oCCW);
  EXPECT_EQ(cw.front(), cw.back());
  TDynFPoints ccw = kUnitSquare;
  P().OrientatePolygon(ccw, oCCW);  // already so: untouched
  EXPECT_EQ(ccw, kUnitSquare);

  TDynFPoints pts = kUnitSquare;
  TPointerList list(pts);
  // The slots change places, not the points: slot 0 now holds the address of the last array
  // element, and the array itself is unchanged.
  P().OrientatePolygon_PFPointList0(&list.list, oCW);
  EXPECT_EQ(list.list.Count(), 4);  // reversed, not closed
  EXPECT_EQ(list.list[0], &pts[3]);
  EXPECT_EQ(P().GetPolygonOrientation_PFPointList(&list.list, area), oCW);
}

TEST(PolygonOrdering, ReSequenceFromTopLeft) {
  TDynFPoints a = {{0, 0}, {10, 0}, {10, 10}, {0, 10 + 1e-11}};
  TFRect box;
  // The highest vertex is at index 3. The ring is rotated to begin there with its direction kept
  // and is then closed, so 4 points become 5. The box comes back in the order left, top, right,
  // bottom.
  P().ReSequencePolygonFromTopLeft(a, box);
  EXPECT_EQ(a, (TDynFPoints{{0, 10 + 1e-11}, {0, 0}, {10, 0}, {10, 10}, {0, 10 + 1e-11}}));
  EXPECT_EQ(box, (TFRect{0, 10 + 1e-11, 10, 0}));
  TDynFPoints b = {{0, 10}, {0, 0}, {10, 0}};
  P().ReSequencePolygonFromTopLeft(b, box);  // already starts there: only closed
  EXPECT_EQ(b, (TDynFPoints{{0, 10}, {0, 0}, {10, 0}, {0, 10}}));
}

TEST(PolygonOrdering, ByDescendingTopWithFlags) {
  TDynDynFPoints set = {{{0, 0}, {1, 1}}, {{0, 0}, {0, 5}}, {{0, 0}, {0, 3}}};
  TDynBooleans holes = {0, 1, 0};
  // The highest Y values are 1, 5 and 3, so the polygons come out as 5, 3, 1. Each flag moves with
  // its polygon: the 1 that belonged to the polygon reaching 5 goes from slot 1 to slot 0.
  P().ReOrderPolygons_DecTopY(set, &holes);
  EXPECT_EQ(set[0][1].Y, 5);
  EXPECT_EQ(set[1][1].Y, 3);
  EXPECT_EQ(set[2][1].Y, 1);
  EXPECT_EQ(holes, (TDynBooleans{1, 0, 0}));
  TDynBooleans shortFlags = {1};
  // Flags are matched to polygons by index, so an array of another length can't be reordered along
  // with them.
  P().ReOrderPolygons_DecTopY(set, &shortFlags);  // lengths differ: the flags stay
  EXPECT_EQ(shortFlags, (TDynBooleans{1}));
}

// ---------------------------------------------------------------------------------------
// Concave vertices

const TDynFPoints kL = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

TEST(PolygonConcave, SingleVertexTests) {
  // At index 3 the path arrives with (-1, 0) and leaves with (0, 1). The cross product is -1, a
  // right turn in a counter-clockwise polygon, so (1, 1) is the concave vertex.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(P().IsConcavePoint_TDynFPoints(kL, i), i == 3) << i;
  TDynFPoints cw = Reversed(kL);  // the reflex vertex is index 2 now
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(P().IsConcavePoint_TDynFPoints(cw, i), i == 2) << i;
  for (int32_t i = 0; i < 6; ++i) (*gScratchFPoints)[200 + i] = kL[static_cast<size_t>(i)];
  // The vertex index is absolute within the buffer: 203 is vertex 3 of the range from 200 to 205.
  // Vertex 200 has its predecessor at 205, so the neighbours wrap inside the range, and 206 lies
  // outside it.
  EXPECT_TRUE(P().IsConcavePoint_TConstFPoints(*gScratchFPoints, 200, 205, 203));
  EXPECT_FALSE(P().IsConcavePoint_TConstFPoints(*gScratchFPoints, 200, 205, 200));
  EXPECT_FALSE(P().IsConcavePoint_TConstFPoints(*gScratchFPoints, 200, 205, 206));
  EXPECT_FALSE(P().IsConcavePoint_TDynFPoints(kL, 6));
  EXPECT_FALSE(P().IsConcavePoint0({0, 0}, {1, 0}, {2, 0}, oCCW));  // collinear
}

TEST(PolygonConcave, ListsOfAnLAndAStar) {
  TIntSortList concave;
  // Set to the opposite of the expected answer, so the check below shows that the call writes it.
  TRotateOrient orient = oCW;
  TDynFPoints l = Closed(kL);  // the closing copy is passed over
  ASSERT_TRUE(P().Get_ConcaveConvexPoints1(l, &concave, nullptr, 180, 0, orient));
  EXPECT_EQ(orient, oCCW);
  ASSERT_EQ(concave.Count(), 1);
  const auto* item = static_cast<PIntSortItem>(concave[0]);
  EXPECT_EQ(item->isInt, 3);
  // The item points at the vertex in the caller's array and is not a copy, so the array must stay
  // alive and unresized while the list is in use.
  EXPECT_EQ(item->pObj, &l[3]);
  // The stored value is the angle between the two sides at the vertex, 90 degrees at (1, 1), and
  // not the interior angle of 270.
  EXPECT_DOUBLE_EQ(item->isFloat1, 90);

  TDynFPoints star = Star(5, 10, 4);
  ASSERT_TRUE(P().Get_ConcaveConvexPoints1(star, &concave, nullptr, 180, 0, orient));
  // Five and not six: the result of the previous call is cleared before the list is filled again.
  ASSERT_EQ(concave.Count(), 5);
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(static_cast<PIntSortItem>(concave[k])->isInt, 2 * k + 1);
  // The angle and side-length limits filter them all out.
  EXPECT_FALSE(P().Get_ConcaveConvexPoints1(star, &concave, nullptr, 90, 0, orient));
  EXPECT_EQ(concave.Count(), 0);
  EXPECT_FALSE(P().Get_ConcaveConvexPoints1(star, &concave, nullptr, 180, 100, orient));
  EXPECT_FALSE(P().Get_ConcaveConvexPoints0(nullptr, &concave, nullptr, 180, 0, orient));
}

// ---------------------------------------------------------------------------------------
// Crossing tests

TEST(PolygonCrossing, SegmentAgainstPolygon) {
  // The caller chooses which kinds of contact count. The same segment may give true with this set
  // and false with proper crossings alone, for example when it ends on a side or runs along one.
  const TLineIntersectionModes any = {lTouch, lIntersection, lOverlap};
  const TLineIntersectionModes proper = {lIntersection};
  struct Case {
    const char* name;
    double xs, ys, xe, ye;
    // The expected answers for the two mode sets, in the order of the sets above.
    bool anyMode, properOnly;
  };
  const Case cases[] = {
      {"through", -1, 0.5, 2, 0.5, true, true},
      {"inside", 0.2, 0.2, 0.8, 0.8, false, false},
      {"outside", 2, 2, 3, 3, false, false},
      {"ends on the closing edge", -1, 0.5, 0, 0.5, true, false},
      {"along the bottom", 0.2, 0, 0.6, 0, true, false},
      {"crosses only the closing edge", -1, 0.5, 0.5, 0.5, true, true},
  };
  TDynFPoints pts = kUnitSquare;
  TPointerList list(pts);
  for (int32_t i = 0; i < 4; ++i) (*gScratchFPoints)[300 + i] = kUnitSquare[static_cast<size_t>(i)];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(P().IsLineCrossPolygon(c.xs, c.ys, c.xe, c.ye, kUnitSquare, any), c.anyMode);
    // Closing the polygon adds an edge of zero length, which must not count as a contact.
    EXPECT_EQ(P().IsLineCrossPolygon(c.xs, c.ys, c.xe, c.ye, Closed(kUnitSquare), any), c.anyMode);
    EXPECT_EQ(P().IsLineCrossPolygon(c.xs, c.ys, c.xe, c.ye, kUnitSquare, proper), c.properOnly);
    EXPECT_EQ(P().IsLineCrossPolygon_TConstFPoints(c.xs, c.ys, c.xe, c.ye, *gScratchFPoints, 300, 303, any),
              c.anyMode);
    EXPECT_EQ(P().IsLineCrossPolygon_TList(c.xs, c.ys, c.xe, c.ye, &list.list, proper), c.properOnly);
  }
  EXPECT_FALSE(P().IsLineCrossPolygon(-1, 0.5, 2, 0.5, {}, any));
}

TEST(PolygonCrossing, PolygonPairs) {
  struct Case {
    const char* name;
    TDynFPoints b;
    bool intersects, inside;
  };
  const TDynFPoints a = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const Case cases[] = {
      {"nested", {{1, 1}, {2, 1}, {2, 2}, {1, 2}}, false, true},
      {"overlapping", {{3, 3}, {6, 3}, {6, 6}, {3, 6}}, true, false},
      {"disjoint", {{5, 5}, {6, 5}, {6, 6}, {5, 6}}, false, false},
      {"inside touching the right edge", {{2, 2}, {4, 2}, {4, 3}, {2, 3}}, true, false},  // right border is outside
      // The box filter is the overlap of the two boxes, which is empty for shapes that only
      // abut, so abutting squares do not count as intersecting.
      {"abutting", {{4, 0}, {5, 0}, {5, 4}, {4, 4}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Working copies, since the call may change both polygons. The first one goes in closed to
    // show that it is reopened.
    TDynFPoints pa = Closed(a), pb = c.b;
    EXPECT_EQ(P().IsPolygonAIntersectB(pa, pb), c.intersects);
    EXPECT_EQ(pa, a);  // comes back open
    EXPECT_EQ(pb, c.b);
    // The candidate for the inner polygon is the first argument here, while the intersection call
    // above takes the outer square first.
    EXPECT_EQ(P().IsPolygonAInSideB_TDynFPoints(c.b, a), c.inside);
  }
  // The set starts with the big square, one nested in it and one apart from it, so no pair
  // crosses. The square added next crosses the big one at (4, 3) and (3, 4).
  TDynDynFPoints set = {a, cases[0].b, cases[2].b};
  EXPECT_FALSE(P().IsPolygonsIntersected_TDynDynFPoints(set));
  set.push_back(cases[1].b);
  EXPECT_TRUE(P().IsPolygonsIntersected_TDynDynFPoints(set));
  TDynFPoints pa = a, pb = cases[2].b;
  // A box around both shapes filters nothing out, so the edge tests themselves have to say no.
  const TFRect everywhere{-100, 100, 100, -100};
  EXPECT_FALSE(P().IsPolygonAIntersectB(pa, pb, &everywhere));
}

// ---------------------------------------------------------------------------------------
// Self-intersection

TEST(PolygonSelfIntersection, FigureEightSplitsIntoTwoLoops) {
  const TDynFPoints eight = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  int32_t id1 = -1, id2 = -1, id3 = -1, id4 = -1;
  TFPoint x{};
  TDynDynFPoints loops = {{{9, 9}}};  // appended to, not cleared
  ASSERT_TRUE(P().IsPolygonSelfIntersected(eight, &id1, &id2, &id3, &id4, &x, &loops));
  // The ids are the end vertices of the two crossing edges: 0 to 1 is one diagonal and 2 to 3 the
  // other, and they meet at (1, 1).
  EXPECT_EQ(std::tuple(id1, id2, id3, id4), std::tuple(0, 1, 2, 3));
  EXPECT_EQ(x, (TFPoint{1, 1}));
  ASSERT_EQ(loops.size(), 3u);
  // The first loop goes on from the second crossing edge: vertex 3, the closing copy of vertex 0,
  // vertex 0 itself, then the crossing point. That is why (0, 0) appears twice.
  EXPECT_EQ(loops[1], (TDynFPoints{{0, 2}, {0, 0}, {0, 0}, {1, 1}}));  // the closing slot included
  EXPECT_EQ(loops[2], (TDynFPoints{{2, 0}, {2, 2}, {1, 1}}));         // the second loop runs backwards
}

TEST(PolygonSelfIntersection, SeveralLoopsAreAllCrossingFree) {
  // A zigzag band crossing itself at four points: two triangles and three diamonds.
  const TDynFPoints band = {{0, 0}, {2, 1}, {4, 0}, {6, 1}, {8, 0}, {8, 1}, {6, 0}, {4, 1}, {2, 0}, {0, 1}};
  TDynDynFPoints loops;
  // The id and point outputs are optional; null skips them while the loops are still collected.
  ASSERT_TRUE(P().IsPolygonSelfIntersected(band, nullptr, nullptr, nullptr, nullptr, nullptr, &loops));
  EXPECT_EQ(loops.size(), 5u);
  double total = 0;
  for (const TDynFPoints& loop : loops) {
    EXPECT_FALSE(P().IsPolygonSelfIntersected(loop));
    total += P().GetPolygonArea_TDynFPoints(loop);
  }
  // The crossings lie at x = 1, 3, 5 and 7 with y = 0.5. The end triangles have area 0.5 each and
  // the three diamonds 1 each, 4 in all, so no part is lost or counted twice.
  EXPECT_NEAR(total, 4, 1e-12);
}

TEST(PolygonSelfIntersection, SimpleShapesAndContainers) {
  int32_t id1 = 7;
  TFPoint x{5, 5};
  EXPECT_FALSE(P().IsPolygonSelfIntersected({{0, 0}, {1, 0}, {0, 1}}, &id1, nullptr, nullptr, nullptr, &x));
  // A triangle has no two edges without a common vertex, so the answer is no, and the old values
  // of the id and the point are overwritten with zeros.
  EXPECT_EQ(id1, 0);
  EXPECT_EQ(x, (TFPoint{0, 0}));
  EXPECT_FALSE(P().IsPolygonSelfIntersected(Star(50, 1, 0.5)));
  EXPECT_FALSE(P().IsPolygonSelfIntersected(Closed(kL)));

  // The range form reports indices relative to its start; the list form reopens a closed list.
  const TDynFPoints eight = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  for (int32_t i = 0; i < 4; ++i) (*gScratchFPoints)[400 + i] = eight[static_cast<size_t>(i)];
  int32_t id3 = -1;
  EXPECT_TRUE(P().IsPolygonSelfIntersected_TConstFPoints(*gScratchFPoints, 400, 403, nullptr, nullptr, &id3));
  // The third id is the start of the second crossing edge: slot 402 less the start 400 gives 2.
  EXPECT_EQ(id3, 2);
  // Slots 400 to 403 still hold the crossing figure, so false here comes from refusing the range
  // and not from the shape.
  EXPECT_FALSE(P().IsPolygonSelfIntersected_TConstFPoints(*gScratchFPoints, 400, cConstPointsCapacity));
  TDynFPoints closed = Closed(eight);
  TPointerList list(closed);
  EXPECT_TRUE(P().IsPolygonSelfIntersected_TFPointList(&list.list));
  EXPECT_EQ(list.list.Count(), 4);
}

// The first crossing is the one the plain pair scan finds (i ascending, j descending, every
// pair tested), whatever the search skips or reorders.
TEST(PolygonSelfIntersection, FirstCrossingIsThePlainScans) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> grid(0, 8);
  std::uniform_real_distribution<double> u(0, 8);
  const TM2dQueryer& q = *TM2dQueryer::Instance();
  for (int t = 0; t < 300; ++t) {
    TDynFPoints poly;
    const int n = 4 + t % 40;
    for (int i = 0; i < n; ++i)  // grid points give axis-parallel, collinear and touching edges
      poly.push_back(t % 2 ? TFPoint{double(grid(rng)), double(grid(rng))} : TFPoint{u(rng), u(rng)});
    TDynFPoints ring = poly;
    // Random grid points can close the ring by chance; a second copy of the first point would add
    // an edge of zero length.
    if (!(ring.front() == ring.back())) ring.push_back(ring.front());
    // The number of edges, edge i running from ring[i] to ring[i + 1], so the closing edge has the
    // index e - 1.
    const int e = static_cast<int>(ring.size()) - 1;
    int wantI = -1, wantJ = -1;
    TFPoint wantX{0, 0};
    // The bounds keep j at least two edges ahead of i, as neighbouring edges always meet in their
    // common vertex. With e = 4 the pairs left are 0 with 2 and 1 with 3.
    for (int i = 0; i <= e - 3 && wantI < 0; ++i)
      for (int j = e - 1; j >= i + 2; --j) {
        // The first and the closing edge share ring[0], so they are neighbours too, although their
        // indices are far apart.
        if (i == 0 && j == e - 1) continue;
        double xc, yc;
        TLineIntersectionMode mode;
        const TFPoint &a = ring[i], &b = ring[i + 1], &c = ring[j], &d = ring[j + 1];
        // Touches and overlaps also make the queryer return true, so the mode has to be checked: a
        // proper crossing alone ends the scan.
        if (q.Intersected_Line(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y, xc, yc, &mode) && mode == lIntersection) {
          wantI = i, wantJ = j, wantX = {xc, yc};
          break;
        }
      }
    int32_t i1 = -1, i3 = -1;
    TFPoint x{};
    const bool got = P().IsPolygonSelfIntersected(poly, &i1, nullptr, &i3, nullptr, &x);
    SCOPED_TRACE(t);
    ASSERT_EQ(got, wantI >= 0 && poly.size() >= 4);
    if (got) {
      // The point is compared exactly and not within a tolerance, so the search must pass the same
      // edges to the same formula in an order that gives the same bits.
      EXPECT_EQ(std::tuple(i1, i3, x.X, x.Y), std::tuple(wantI, wantJ, wantX.X, wantX.Y));
    }
  }
}

// Random polygons: the answer agrees with Boost's is_simple of the closed boundary line
// (random points make touching and overlapping edges vanishingly rare).
TEST(PolygonSelfIntersection, AgreesWithBoostOnRandomRings) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> u(0, 10);
  int crossing = 0;
  for (int t = 0; t < 300; ++t) {
    const int n = 4 + t % 12;
    TDynFPoints poly;
    bg::model::linestring<BPoint> boundary;
    for (int i = 0; i < n; ++i) {
      poly.push_back({u(rng), u(rng)});
      boundary.push_back(BPoint(poly.back().X, poly.back().Y));
    }
    // The closing edge has to be in the line for Boost to see its crossings. Meeting itself at the
    // shared end point does not make a linestring non-simple.
    boundary.push_back(boundary.front());
    const bool ours = P().IsPolygonSelfIntersected(poly);
    crossing += ours;
    ASSERT_EQ(ours, !bg::is_simple(boundary)) << t;
  }
  // Makes sure the run contained plenty of crossing rings, so that an implementation that always
  // says no could not pass.
  EXPECT_GT(crossing, 100);
}

// ---------------------------------------------------------------------------------------
// Convex hull

TEST(PolygonConvexHull, SquareWithCentre) {
  TDynFPoints pts = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.5}};
  ASSERT_TRUE(P().ConvexHull(pts));
  // The anchor of the hull is the lowest point, the rightmost one on a tie, here (1, 0), and it
  // comes last. The others follow counter-clockwise, and the centre is dropped.
  EXPECT_EQ(pts, (TDynFPoints{{1, 1}, {0, 1}, {0, 0}, {1, 0}}));
}

// Points collinear with the anchor must come nearest first, or a far one is taken for a
// collinear point and the corner (3, 3) is lost.
TEST(PolygonConvexHull, CollinearTiesKeepTheCorners) {
  TDynFPoints pts = {{0, 0}, {2, 0}, {3, 0}, {0, 2}, {3, 1}, {3, 2}, {3, 3}};
  ASSERT_TRUE(P().ConvexHull(pts));
  // (0, 0), (2, 0) and (3, 0) are equally low, and the largest X decides. (3, 1), (3, 2) and (3,
  // 3) then lie on one ray from this anchor, which is the tie the test is about.
  EXPECT_EQ(pts.back(), (TFPoint{3, 0}));
  for (const TFPoint corner : {TFPoint{0, 0}, TFPoint{3, 0}, TFPoint{3, 3}, TFPoint{0, 2}})
    EXPECT_NE(std::find(pts.begin(), pts.end(), corner), pts.end()) << corner.X << "," << corner.Y;
  double area = 0;
  EXPECT_EQ(P().GetPolygonOrientation_TDynFPoints(pts, area), oCCW);
  // The corners (0, 0), (3, 0), (3, 3), (0, 2) give a shoelace sum of 9 + 6 = 15, half of which is
  // 7.5. Losing (3, 3) would make it smaller.
  EXPECT_DOUBLE_EQ(area, 7.5);
}

TEST(PolygonConvexHull, SmallInputs) {
  TDynFPoints two = {{0, 0}, {1, 1}, {0, 0}};
  EXPECT_FALSE(P().ConvexHull(two));
  // The repeat is removed even though no hull can be formed, so the caller's array is changed also
  // when the result is false.
  EXPECT_EQ(two.size(), 2u);
  TDynFPoints three = {{2, 0}, {0, 0}, {1, 5}};
  EXPECT_TRUE(P().ConvexHull(three));
  // Three points are sorted by X and then Y and returned without a hull pass. This result runs
  // clockwise, so callers can't rely on the orientation for three points.
  EXPECT_EQ(three, (TDynFPoints{{0, 0}, {1, 5}, {2, 0}}));  // as sorted
  TDynFPoints huge = {{1, 3e9}, {2, 3e9}, {0, 4e9}, {5, 5e9}};  // every Y above 2^31
  ASSERT_TRUE(P().ConvexHull(huge));
  // Two points share the lowest Y of 3e9 and the larger X wins. A search starting from an integer
  // maximum as its lowest Y would find no anchor here.
  EXPECT_EQ(huge.back(), (TFPoint{2, 3e9}));
}

// Corners of a ring: the vertices where it really turns.
std::set<std::pair<double, double>> Corners(const std::vector<std::pair<double, double>>& ring) {
  std::set<std::pair<double, double>> s;
  const size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero at i = 0.
    const auto& a = ring[(i + n - 1) % n];
    const auto& b = ring[i];
    const auto& c = ring[(i + 1) % n];
    const double cross = (b.first - a.first) * (c.second - b.second) - (b.second - a.second) * (c.first - b.first);
    // An exact zero test is enough for the integer grids, whose products are exact. A set has no
    // start or direction, so rings that begin elsewhere or run the other way still compare equal.
    if (cross != 0) s.insert(b);
  }
  return s;
}

// Integer grids are full of collinear ties; random clouds are not. The corners must equal
// Boost's on both.
TEST(PolygonConvexHull, CornersMatchBoost) {
  std::mt19937 rng(5);
  for (int t = 0; t < 400; ++t) {
    const bool grid = t % 2 == 0;
    // Up to 33 points on 49 grid cells make repeated points and long collinear runs common.
    std::uniform_int_distribution<int> cell(0, 6);
    std::uniform_real_distribution<double> real(-10, 10);
    const int n = 4 + t % 30;
    TDynFPoints pts;
    BMultiPoint mp;
    for (int i = 0; i < n; ++i) {
      const TFPoint p = grid ? TFPoint{double(cell(rng)), double(cell(rng))} : TFPoint{real(rng), real(rng)};
      pts.push_back(p);
      bg::append(mp, BPoint(p.X, p.Y));
    }
    // Boost's default ring is clockwise and closed, unlike the manager's result; the set
    // comparison takes care of the direction.
    bg::model::ring<BPoint> ref;
    bg::convex_hull(mp, ref);
    std::vector<std::pair<double, double>> refRing;
    // Leaves out the closing point. With it, the first and last vertices would be equal
    // neighbours, both cross products there would be 0, and that corner would vanish from the set.
    for (size_t i = 0; i + 1 < ref.size(); ++i) refRing.emplace_back(ref[i].x(), ref[i].y());
    const auto want = Corners(refRing);

    TDynFPoints hull = pts;
    if (!P().ConvexHull(hull)) {
      // A refusal is right only if fewer than three distinct points are left, and then Boost can't
      // show three corners either.
      EXPECT_LE(want.size(), 2u);
      continue;
    }
    if (want.size() < 3) continue;  // every point collinear: no hull to compare
    std::vector<std::pair<double, double>> ours;
    for (const TFPoint& p : hull) ours.emplace_back(p.X, p.Y);
    SCOPED_TRACE(t);
    EXPECT_EQ(Corners(ours), want);
    double area = 0;
    if (hull.size() > 3) {  // three points stay as sorted
      EXPECT_EQ(P().GetPolygonOrientation_TDynFPoints(hull, area), oCCW);
    }
  }
}

}  // namespace
