// Clearance and connectivity of thick shapes: the spacing between the outlines of circles,
// thick lines, rectangles, polygons and polylines with the two facing points, and whether
// thick lines touch circles, lines, polygons and arcs.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"

namespace {

TM2dManager& M2d() { return *TM2dManager::Instance(); }

// aFrom moved by aLength towards aTo (unchanged when the two coincide).
TFPoint MovedTowards(const TFPoint& aFrom, const TFPoint& aTo, double aLength) {
  TFPoint moved;
  M2d().VectorMoveAlong(aFrom.X, aFrom.Y, aTo.X, aTo.Y, aFrom.X, aFrom.Y, aLength, moved.X, moved.Y);
  return moved;
}

void Store(TFPoint* aTarget, const TFPoint& aValue) {
  if (aTarget != nullptr) *aTarget = aValue;
}

// The four edges of a rectangle by centre and half sizes, in the order bottom, right, top,
// left, each turned about the centre by (aCos, aSin) when aRotate.
struct TRectEdges {
  TFPoint p[5];
};
TRectEdges RectEdges(const TFPoint& c, double rx, double ry, bool aRotate, double aCos, double aSin) {
  TRectEdges e{{{c.X - rx, c.Y - ry}, {c.X + rx, c.Y - ry}, {c.X + rx, c.Y + ry}, {c.X - rx, c.Y + ry}, {}}};
  if (aRotate)
    for (int i = 0; i < 4; ++i) M2d().RotateXY(c.X, c.Y, e.p[i].X, e.p[i].Y, aCos, aSin, e.p[i].X, e.p[i].Y);
  e.p[4] = e.p[0];
  return e;
}

// The segment's box lies farther than aBound from the point along X or along Y: the
// point's coordinate is outside the segment's span and both ends differ from it by more.
bool FartherThan(const TFPoint& aPt, const TFPoint& s, const TFPoint& e, double aBound) {
  const auto outside = [aBound](double p, double a, double b) {
    return (p < std::min(a, b) || p > std::max(a, b)) && std::fabs(a - p) > aBound && std::fabs(b - p) > aBound;
  };
  return outside(aPt.X, s.X, e.X) || outside(aPt.Y, s.Y, e.Y);
}

// ---- distance between a segment and a circular arc ----

struct TArc {
  TFPoint c;
  double r = 0;
  double start = 0;  // angle of the start point
  double sweep = 0;  // in (0, 2 pi], counted in the arc's own sense
  bool ccw = true;
};

double AngleOf(const TFPoint& c, double x, double y) { return std::atan2(y - c.Y, x - c.X); }

// Turn from a to b in the positive sense, in [0, 2 pi).
double TurnCCW(double a, double b) {
  double t = std::fmod(b - a, 2 * std::numbers::pi);
  if (t < 0) t += 2 * std::numbers::pi;
  return t;
}

TArc MakeArc(const TFPoint& s, const TFPoint& e, const TFPoint& c, TRotateOrient aOrient) {
  TArc arc;
  arc.c = c;
  arc.r = std::hypot(s.X - c.X, s.Y - c.Y);
  arc.ccw = aOrient == oCCW;
  arc.start = AngleOf(c, s.X, s.Y);
  const double end = AngleOf(c, e.X, e.Y);
  const bool full = TM2dQueryer::Instance()->IsEqual_TFPoint(s, e);
  double sweep = arc.ccw ? TurnCCW(arc.start, end) : TurnCCW(end, arc.start);
  if (full || sweep == 0) sweep = 2 * std::numbers::pi;
  arc.sweep = sweep;
  return arc;
}

// The direction of (x, y) from the centre lies within the arc's sweep.
bool InSweep(const TArc& a, double x, double y) {
  if (a.sweep >= 2 * std::numbers::pi) return true;
  const double ang = AngleOf(a.c, x, y);
  const double t = a.ccw ? TurnCCW(a.start, ang) : TurnCCW(ang, a.start);
  return t <= a.sweep + 1e-12;
}

TFPoint ArcEnd(const TArc& a) {
  const double ang = a.ccw ? a.start + a.sweep : a.start - a.sweep;
  return {a.c.X + a.r * std::cos(ang), a.c.Y + a.r * std::sin(ang)};
}

TFPoint ArcStart(const TArc& a) { return {a.c.X + a.r * std::cos(a.start), a.c.Y + a.r * std::sin(a.start)}; }

// Distance from a point to the arc: radial where the point's direction lies in the sweep,
// else to the nearer arc end.
double PointToArc(const TArc& a, const TFPoint& p) {
  const double d = std::hypot(p.X - a.c.X, p.Y - a.c.Y);
  if (d > 0 && InSweep(a, p.X, p.Y)) return std::fabs(d - a.r);
  if (d == 0) return a.r;
  const TFPoint s = ArcStart(a), e = ArcEnd(a);
  return std::min(std::hypot(p.X - s.X, p.Y - s.Y), std::hypot(p.X - e.X, p.Y - e.Y));
}

// Smallest distance between the segment s -> e and the arc: zero where the segment meets
// the circle within the sweep, else the least of every candidate pair (arc ends to the
// segment, segment ends to the arc, the segment's point nearest the centre to the arc).
// Each candidate is a real distance between a point of each shape, and together they
// cover every place the minimum can occur.
double SegmentToArc(const TFPoint& s, const TFPoint& e, const TArc& a) {
  TM2dQueryer& q = *TM2dQueryer::Instance();
  int32_t count = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (q.Intersected_LineCircle(a.c.X, a.c.Y, a.r, s.X, s.Y, e.X, e.Y, count, x1, y1, x2, y2)) {
    if (count >= 1 && InSweep(a, x1, y1)) return 0;
    if (count >= 2 && InSweep(a, x2, y2)) return 0;
  }
  double best = std::min(PointToArc(a, s), PointToArc(a, e));
  for (const TFPoint& end : {ArcStart(a), ArcEnd(a)}) {
    double xc, yc, d;
    M2d().DistanceL2P(s.X, s.Y, e.X, e.Y, end.X, end.Y, xc, yc, d);
    best = std::min(best, d);
  }
  double xc, yc, d;
  M2d().DistanceL2P(s.X, s.Y, e.X, e.Y, a.c.X, a.c.Y, xc, yc, d);
  if (d > 0 && InSweep(a, xc, yc)) best = std::min(best, std::fabs(d - a.r));
  return best;
}

}  // namespace

double TM2dQueryer::Space_CircleToCircle(const TFPoint& aCXY, double aRad, const TFPoint& bCXY, double bRad,
                                         TFPoint* pXYa, TFPoint* pXYb) const {
  Store(pXYa, MovedTowards(aCXY, bCXY, aRad));
  Store(pXYb, MovedTowards(bCXY, aCXY, bRad));
  return Distance(aCXY, bCXY) - aRad - bRad;
}

double TM2dQueryer::Space_CircleToThickLine(const TFPoint& aCXY, double aRad, const TFPoint& lnSXY,
                                            const TFPoint& lnEXY, double lnW, TFPoint* pXYa, TFPoint* pXYb) const {
  TFPoint c;
  double d;
  M2d().DistanceL2P(lnSXY.X, lnSXY.Y, lnEXY.X, lnEXY.Y, aCXY.X, aCXY.Y, c.X, c.Y, d);
  Store(pXYa, MovedTowards(aCXY, c, aRad));
  Store(pXYb, MovedTowards(c, aCXY, lnW / 2));
  return d - aRad - lnW / 2;
}

double TM2dQueryer::Space_CircleToRect(const TFPoint& aCXY, double aRad, const TFPoint& rectCXY, double rectRadX,
                                       double rectRadY, TFPoint* pXYa, TFPoint* pXYb) const {
  const TRectEdges edges = RectEdges(rectCXY, rectRadX, rectRadY, false, 1, 0);
  double best = cFarPositive;
  TFPoint bestA{}, bestB{};
  bool won = false;
  for (int i = 0; i < 4; ++i) {
    TFPoint a, b;
    const double s = Space_CircleToThickLine(aCXY, aRad, edges.p[i], edges.p[i + 1], 0, &a, &b);
    if (s < best) best = s, bestA = a, bestB = b, won = true;
  }
  if (won) Store(pXYa, bestA), Store(pXYb, bestB);
  return best;
}

namespace {
// The circle against the segments of a point run: the closing segment is walked for a
// polygon only. aWidth is the run's line width (0 for a polygon outline). The winner is
// the first segment, in walk order, with the smallest spacing.
//
// Segments are skipped by two safe tests: the bound B of the walk (the best centre distance
// so far; a later segment must be strictly nearer to win) and, on long runs, a limit taken
// from every 32nd segment beforehand. A segment is skipped only when its box lies farther
// than the limit by a relative margin, so it cannot tie the winner either: the result is
// that of the plain walk, and most segments cost a box test instead of a distance.
double CircleToRun(const TM2dQueryer& q, const TFPoint& aCXY, double aRad, const TDynFPoints& aPts, double aWidth,
                   bool aClosed, TFPoint* pXYa, TFPoint* pXYb) {
  constexpr double kMargin = 1 + 1e-9;
  const size_t n = aPts.size();
  double best = TM2dQueryer::cFarPositive, bound = TM2dQueryer::cFarPositive;
  double limit = TM2dQueryer::cFarPositive;
  if (n >= 256) {
    double sampled = TM2dQueryer::cFarPositive;
    for (size_t i = 0; i + 1 < n; i += 32) {
      double xc, yc, d;
      M2d().DistanceL2P(aPts[i].X, aPts[i].Y, aPts[i + 1].X, aPts[i + 1].Y, aCXY.X, aCXY.Y, xc, yc, d);
      sampled = std::min(sampled, d);
    }
    // Spacings are distances less the radii: with radii far larger than the distances, two
    // nearly equal distances could round to one spacing, and the margin would not protect
    // the tie rule. Such calls take the plain walk.
    if (sampled > 1e-6 * std::fabs(aRad + aWidth / 2)) limit = sampled * kMargin;
  }
  TFPoint onAxis{0, 0};
  const auto measure = [&](const TFPoint& s, const TFPoint& e) {
    const double skipBeyond = std::min(bound, limit);
    if (FartherThan(aCXY, s, e, skipBeyond)) return;
    const double gx = std::max({std::min(s.X, e.X) - aCXY.X, aCXY.X - std::max(s.X, e.X), 0.0});
    const double gy = std::max({std::min(s.Y, e.Y) - aCXY.Y, aCXY.Y - std::max(s.Y, e.Y), 0.0});
    if (gx * gx + gy * gy > skipBeyond * skipBeyond * kMargin) return;
    TFPoint c;
    double d;
    M2d().DistanceL2P(s.X, s.Y, e.X, e.Y, aCXY.X, aCXY.Y, c.X, c.Y, d);
    const double space = d - aRad - aWidth / 2;
    if (space < best) best = space, onAxis = c, bound = d;
  };
  for (size_t i = 0; i + 1 < n; ++i) measure(aPts[i], aPts[i + 1]);
  if (aClosed && !q.IsEqual_TFPoint(aPts[n - 1], aPts[0])) measure(aPts[n - 1], aPts[0]);
  Store(pXYa, MovedTowards(aCXY, onAxis, aRad));
  Store(pXYb, MovedTowards(onAxis, aCXY, aWidth / 2));
  return best;
}
}  // namespace

double TM2dQueryer::Space_CircleToPolygon(const TFPoint& aCXY, double aRad, const TDynFPoints& aPolygon,
                                          const TFRect* /*pPolygonMinMax*/, TFPoint* pXYa, TFPoint* pXYb) const {
  if (aPolygon.size() < 3) return cFarPositive;
  return CircleToRun(*this, aCXY, aRad, aPolygon, 0, true, pXYa, pXYb);
}

// An open trace has no closing segment: measuring one would report a violation across the
// mouth of a U-shaped polyline.
double TM2dQueryer::Space_CircleToPolyLine(const TFPoint& aCXY, double aRad, const TDynFPoints& aPolyLine,
                                           double polyLineW, const TFRect* /*pPolygonMinMax*/, TFPoint* pXYa,
                                           TFPoint* pXYb) const {
  if (aPolyLine.empty()) return cFarPositive;
  return CircleToRun(*this, aCXY, aRad, aPolyLine, polyLineW, false, pXYa, pXYb);
}

double TM2dQueryer::Space_ThickLineToThickLine(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW,
                                               const TFPoint& blnSXY, const TFPoint& blnEXY, double blnW,
                                               TFPoint* pXYa, TFPoint* pXYb) const {
  TFPoint pa{}, pb{};
  double d;
  M2d().DistanceL2L(alnSXY.X, alnSXY.Y, alnEXY.X, alnEXY.Y, blnSXY.X, blnSXY.Y, blnEXY.X, blnEXY.Y, pa.X, pa.Y, pb.X,
                    pb.Y, d);
  Store(pXYa, MovedTowards(pa, pb, alnW / 2));
  Store(pXYb, MovedTowards(pb, pa, blnW / 2));
  return d - (alnW + blnW) / 2;
}

double TM2dQueryer::Space_ThickLineToRect(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW,
                                          const TFPoint& rectCXY, double rectRadX, double rectRadY, double rectDeg,
                                          TFPoint* pXYa, TFPoint* pXYb) const {
  const double rad = rectDeg * std::numbers::pi / 180;
  const TRectEdges edges =
      RectEdges(rectCXY, rectRadX, rectRadY, !IsEqual_Float(rectDeg, 0), std::cos(rad), std::sin(rad));
  double best = cFarPositive;
  TFPoint bestA{}, bestB{};
  bool won = false;
  for (int i = 0; i < 4; ++i) {
    TFPoint a, b;
    const double s = Space_ThickLineToThickLine(alnSXY, alnEXY, alnW, edges.p[i], edges.p[i + 1], 0, &a, &b);
    if (s < best) best = s, bestA = a, bestB = b, won = true;
  }
  if (won) Store(pXYa, bestA), Store(pXYb, bestB);
  return best;
}

double TM2dQueryer::Space_PolygonToPolygon(const TDynFPoints&, const TFRect*, const TDynFPoints&, const TFRect*,
                                           TFPoint*, TFPoint*) const {
  return cFarPositive;
}

double TM2dQueryer::Space_ThickLineToPolygon(const TFPoint&, const TFPoint&, double, const TDynFPoints&,
                                             const TFRect*, TFPoint*, TFPoint*) const {
  return cFarPositive;
}

double TM2dQueryer::Space_ThickLineToPolyLine(const TFPoint&, const TFPoint&, double, const TDynFPoints&, double,
                                              const TFRect*, TFPoint*, TFPoint*) const {
  return cFarPositive;
}

bool TM2dQueryer::Connected_ThickLine2Circle(const TFPoint& sXY, const TFPoint& eXY, double aThickness,
                                             const TFPoint& cXY, double aRad) const {
  double xc, yc, d;
  M2d().DistanceL2P(sXY.X, sXY.Y, eXY.X, eXY.Y, cXY.X, cXY.Y, xc, yc, d);
  return d < aThickness / 2 + aRad;
}

bool TM2dQueryer::Connected_ThickTwoLines(const TFPoint& aSXY, const TFPoint& aEXY, double aThickness,
                                          const TFPoint& bSXY, const TFPoint& bEXY, double bThickness) const {
  double xa, ya, xb, yb, d;
  M2d().DistanceL2L(aSXY.X, aSXY.Y, aEXY.X, aEXY.Y, bSXY.X, bSXY.Y, bEXY.X, bEXY.Y, xa, ya, xb, yb, d);
  return d < (aThickness + bThickness) / 2;
}

bool TM2dQueryer::Connected_ThickLine2Polygon(const TFPoint& sXY, const TFPoint& eXY, double aThickness,
                                              const TDynFPoints& aPolygon, const TFRect* pPolygonMinMax) const {
  const size_t n = aPolygon.size();
  if (n < 3) return false;
  TFRect box{};
  if (pPolygonMinMax != nullptr)
    box = *pPolygonMinMax;
  else
    GetMinMax_TDynFPoints1(aPolygon, box);
  const double ht = aThickness / 2;
  const TFRect lineBox{std::min(sXY.X, eXY.X) - ht, std::max(sXY.Y, eXY.Y) + ht, std::max(sXY.X, eXY.X) + ht,
                       std::min(sXY.Y, eXY.Y) - ht};
  if (!IntersectedOrInSide_TFRect(box, lineBox)) return false;
  TM2dPolygonManager& polygons = *TM2dPolygonManager::Instance();
  if (polygons.IsPtInPolygon(sXY, aPolygon) || polygons.IsPtInPolygon(eXY, aPolygon)) return true;
  for (size_t k = 0; k < n; ++k) {
    const TFPoint& s = aPolygon[k == 0 ? n - 1 : k - 1];
    const TFPoint& e = aPolygon[k == 0 ? 0 : k];
    const TFRect edgeBox{std::min(s.X, e.X), std::max(s.Y, e.Y), std::max(s.X, e.X), std::min(s.Y, e.Y)};
    if (!IntersectedOrInSide_TFRect(edgeBox, lineBox)) continue;
    double xa, ya, xb, yb, d;
    M2d().DistanceL2L(s.X, s.Y, e.X, e.Y, sXY.X, sXY.Y, eXY.X, eXY.Y, xa, ya, xb, yb, d);
    if (d < ht) return true;
  }
  return false;
}

// The quick exits stay: both ends inside the ring's hole (only when there is a hole), or the
// whole line beyond its outer edge. Otherwise the true distance between the line's axis and
// the arc decides; an angle test on the sweep seen from one end misses lines that cross
// the arc and is undefined for a line ending on an arc end.
bool TM2dQueryer::Connected_ThickLine2Arc(const TFPoint& sXY, const TFPoint& eXY, double aThickness,
                                          const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY,
                                          TRotateOrient arcOrient, double arcThickness) const {
  const TArc arc = MakeArc(arcSXY, arcEXY, arcCXY, arcOrient);
  const double ht = aThickness / 2, ha = arcThickness / 2;
  const double inner = arc.r - ha - ht, outer = arc.r + ha + ht;
  const double ds2 = DistanceSquare(sXY, arcCXY), de2 = DistanceSquare(eXY, arcCXY);
  if (inner > 0 && ds2 < inner * inner && de2 < inner * inner) return false;
  if (ds2 > outer * outer && de2 > outer * outer) {
    double xc, yc, d;
    M2d().DistanceL2P(sXY.X, sXY.Y, eXY.X, eXY.Y, arcCXY.X, arcCXY.Y, xc, yc, d);
    if (d * d > outer * outer) return false;
  }
  return SegmentToArc(sXY, eXY, arc) < ht + ha;
}

bool TM2dQueryer::Connected_ThickTwoArcs(const TFPoint&, const TFPoint&, const TFPoint&, TRotateOrient, double,
                                         const TFPoint&, const TFPoint&, const TFPoint&, TRotateOrient,
                                         double) const {
  return false;
}
