// Clearance and connectivity of thick shapes: the spacing between the outlines of circles,
// thick lines, rectangles, polygons and polylines with the two facing points, and whether
// thick lines and arcs touch; with them the segment / arc intersection, which shares the
// arc sweep arithmetic.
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

// The smallest spacing of a shape against the rectangle's four edges in order (a later edge
// wins only when strictly smaller); the facing points are those of the winning edge.
template <class TSpacing>
double SmallestOverEdges(const TRectEdges& aEdges, TFPoint* pXYa, TFPoint* pXYb, TSpacing aSpacing) {
  double best = 2147483647.0;
  TFPoint bestA{}, bestB{};
  bool won = false;
  for (int i = 0; i < 4; ++i) {
    TFPoint a, b;
    const double s = aSpacing(aEdges.p[i], aEdges.p[i + 1], &a, &b);
    if (s < best) best = s, bestA = a, bestB = b, won = true;
  }
  if (won) Store(pXYa, bestA), Store(pXYb, bestB);
  return best;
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

// Smallest distance between two arcs: zero where the circles cross within both sweeps,
// else the least of the arc ends to the other arc and of the points where the line of
// centres meets each arc (the only places an interior minimum can lie).
double ArcToArc(const TArc& a, const TArc& b) {
  const double dx = b.c.X - a.c.X, dy = b.c.Y - a.c.Y, dc = std::hypot(dx, dy);
  if (dc > 0) {
    double x1, y1, x2, y2;
    if (TM2dQueryer::Instance()->Intersected_Circle01(a.c.X, a.c.Y, a.r, b.c.X, b.c.Y, b.r, x1, y1, x2, y2) &&
        ((InSweep(a, x1, y1) && InSweep(b, x1, y1)) || (InSweep(a, x2, y2) && InSweep(b, x2, y2))))
      return 0;
  }
  double best = std::min({PointToArc(b, ArcStart(a)), PointToArc(b, ArcEnd(a)), PointToArc(a, ArcStart(b)),
                          PointToArc(a, ArcEnd(b))});
  if (dc > 0) {
    const double ux = dx / dc, uy = dy / dc;
    for (const double side : {1.0, -1.0}) {
      const TFPoint pa{a.c.X + side * ux * a.r, a.c.Y + side * uy * a.r};
      if (InSweep(a, pa.X, pa.Y)) best = std::min(best, PointToArc(b, pa));
      const TFPoint pb{b.c.X - side * ux * b.r, b.c.Y - side * uy * b.r};
      if (InSweep(b, pb.X, pb.Y)) best = std::min(best, PointToArc(a, pb));
    }
  }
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
  return SmallestOverEdges(RectEdges(rectCXY, rectRadX, rectRadY, false, 1, 0), pXYa, pXYb,
                           [&](const TFPoint& s, const TFPoint& e, TFPoint* a, TFPoint* b) {
                             return Space_CircleToThickLine(aCXY, aRad, s, e, 0, a, b);
                           });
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
  return SmallestOverEdges(
      RectEdges(rectCXY, rectRadX, rectRadY, !IsEqual_Float(rectDeg, 0), std::cos(rad), std::sin(rad)), pXYa, pXYb,
      [&](const TFPoint& s, const TFPoint& e, TFPoint* a, TFPoint* b) {
        return Space_ThickLineToThickLine(alnSXY, alnEXY, alnW, s, e, 0, a, b);
      });
}

namespace {

TFRect BoxOf(const TFPoint& s, const TFPoint& e) {
  return {std::min(s.X, e.X), std::max(s.Y, e.Y), std::max(s.X, e.X), std::min(s.Y, e.Y)};
}

// Squared gap between two y-up boxes (0 when they meet).
double BoxGap2(const TFRect& a, const TFRect& b) {
  const double gx = std::max({b.Left - a.Right, a.Left - b.Right, 0.0});
  const double gy = std::max({b.Bottom - a.Top, a.Bottom - b.Top, 0.0});
  return gx * gx + gy * gy;
}

// Skips are taken only beyond the bound by this relative margin, so a skipped pair can
// neither beat nor tie the best one.
constexpr double kSkipMargin = 1 + 1e-9;

// The edges of a polygon (closing edge unless first equals last) or of an open polyline.
std::vector<std::pair<TFPoint, TFPoint>> EdgesOf(const TM2dQueryer& q, const TDynFPoints& aPts, bool aClosed) {
  std::vector<std::pair<TFPoint, TFPoint>> edges;
  const size_t n = aPts.size();
  for (size_t i = 0; i + 1 < n; ++i) edges.push_back({aPts[i], aPts[i + 1]});
  if (aClosed && n > 0 && !q.IsEqual_TFPoint(aPts[n - 1], aPts[0])) edges.push_back({aPts[n - 1], aPts[0]});
  return edges;
}

// A thick line against the edges of a run of width aWidth, in walk order, the first
// strictly smaller spacing winning.
double ThickLineToRun(const TM2dQueryer& q, const TFPoint& s, const TFPoint& e, double aLineW,
                      const std::vector<std::pair<TFPoint, TFPoint>>& aEdges, double aWidth, TFPoint* pXYa,
                      TFPoint* pXYb) {
  const TFRect lineBox = BoxOf(s, e);
  double best = TM2dQueryer::cFarPositive, bound = TM2dQueryer::cFarPositive;
  TFPoint bestA{}, bestB{};
  for (const auto& [es, ee] : aEdges) {
    if (BoxGap2(lineBox, BoxOf(es, ee)) > bound * bound * kSkipMargin) continue;
    TFPoint a, b;
    const double space = q.Space_ThickLineToThickLine(s, e, aLineW, es, ee, aWidth, &a, &b);
    if (space < best) best = space, bestA = a, bestB = b, bound = space + (aLineW + aWidth) / 2;
  }
  if (best < TM2dQueryer::cFarPositive) Store(pXYa, bestA), Store(pXYb, bestB);
  return best;
}

// The edges of one polygon bucketed in a uniform grid over their box, for the nearest-edge
// searches of the polygon-to-polygon spacing.
class TEdgeGrid {
public:
  explicit TEdgeGrid(const std::vector<std::pair<TFPoint, TFPoint>>& aEdges) : FEdges(aEdges) {
    FBox = {TM2dQueryer::cFarPositive, TM2dQueryer::cFarNegative, TM2dQueryer::cFarNegative,
            TM2dQueryer::cFarPositive};
    for (const auto& [s, e] : aEdges) {
      const TFRect b = BoxOf(s, e);
      FBox.Left = std::min(FBox.Left, b.Left), FBox.Right = std::max(FBox.Right, b.Right);
      FBox.Bottom = std::min(FBox.Bottom, b.Bottom), FBox.Top = std::max(FBox.Top, b.Top);
    }
    const double w = FBox.Right - FBox.Left, h = FBox.Top - FBox.Bottom;
    const double side = std::max(std::sqrt(w * h / std::max<double>(1, static_cast<double>(aEdges.size()))),
                                 std::max(w, h) / 1024);
    FCell = side > 0 ? side : 1;
    FNx = std::clamp(static_cast<int32_t>(w / FCell) + 1, 1, 1024);
    FNy = std::clamp(static_cast<int32_t>(h / FCell) + 1, 1, 1024);
    FCells.resize(static_cast<size_t>(FNx) * static_cast<size_t>(FNy));
    for (size_t k = 0; k < aEdges.size(); ++k) {
      const TFRect b = BoxOf(aEdges[k].first, aEdges[k].second);
      for (int32_t y = CellY(b.Bottom); y <= CellY(b.Top); ++y)
        for (int32_t x = CellX(b.Left); x <= CellX(b.Right); ++x)
          FCells[static_cast<size_t>(y) * static_cast<size_t>(FNx) + static_cast<size_t>(x)].push_back(
              static_cast<int32_t>(k));
    }
    FStamp.assign(aEdges.size(), -1);
  }

  const TFRect& Box() const { return FBox; }

  // Calls aVisit(k) once for every edge whose cell meets aBox (query number aQuery).
  template <class TVisit>
  void ForEachNear(const TFRect& aBox, int32_t aQuery, TVisit aVisit) {
    if (aBox.Right < FBox.Left || aBox.Left > FBox.Right || aBox.Top < FBox.Bottom || aBox.Bottom > FBox.Top) return;
    for (int32_t y = CellY(aBox.Bottom); y <= CellY(aBox.Top); ++y)
      for (int32_t x = CellX(aBox.Left); x <= CellX(aBox.Right); ++x)
        for (int32_t k : FCells[static_cast<size_t>(y) * static_cast<size_t>(FNx) + static_cast<size_t>(x)]) {
          if (FStamp[static_cast<size_t>(k)] == aQuery) continue;
          FStamp[static_cast<size_t>(k)] = aQuery;
          aVisit(k);
        }
  }

private:
  int32_t CellX(double x) const {
    const double c = std::floor((x - FBox.Left) / FCell);
    return static_cast<int32_t>(std::clamp(c, 0.0, static_cast<double>(FNx - 1)));
  }
  int32_t CellY(double y) const {
    const double c = std::floor((y - FBox.Bottom) / FCell);
    return static_cast<int32_t>(std::clamp(c, 0.0, static_cast<double>(FNy - 1)));
  }

  const std::vector<std::pair<TFPoint, TFPoint>>& FEdges;
  TFRect FBox{};
  double FCell = 1;
  int32_t FNx = 1, FNy = 1;
  std::vector<std::vector<int32_t>> FCells;
  std::vector<int32_t> FStamp;
};

}  // namespace

// The least distance between the two outlines over all edge pairs; ties go to the lowest
// edge of A, then of B. Crossing outlines give 0 with both points at a crossing; a polygon
// inside the other gets the positive distance between the outlines, as the circle and line
// forms do. Edges of A farther from B's box than the best so far are skipped, and B's edges
// are found through a grid, so large polygons cost far less than every pair.
double TM2dQueryer::Space_PolygonToPolygon(const TDynFPoints& aPolygon, const TFRect* pAPolygonMinMax,
                                           const TDynFPoints& bPolygon, const TFRect* pBPolygonMinMax,
                                           TFPoint* pXYa, TFPoint* pXYb) const {
  if (aPolygon.size() < 3 || bPolygon.size() < 3) return cFarPositive;
  const auto edgesA = EdgesOf(*this, aPolygon, true), edgesB = EdgesOf(*this, bPolygon, true);
  TEdgeGrid grid(edgesB);
  TFRect boxB = grid.Box();
  if (pBPolygonMinMax != nullptr) boxB = *pBPolygonMinMax;
  (void)pAPolygonMinMax;  // A is walked edge by edge; its box adds nothing to the edge boxes
  // A first bound from a sample of vertex pairs: an upper bound on the edge distance.
  double bound = cFarPositive;
  const size_t stepA = std::max<size_t>(1, aPolygon.size() / 32), stepB = std::max<size_t>(1, bPolygon.size() / 256);
  for (size_t i = 0; i < aPolygon.size(); i += stepA)
    for (size_t j = 0; j < bPolygon.size(); j += stepB) bound = std::min(bound, Distance(aPolygon[i], bPolygon[j]));
  double best = cFarPositive;
  int64_t bestI = -1, bestJ = -1;
  TFPoint bestA{}, bestB{};
  for (size_t i = 0; i < edgesA.size(); ++i) {
    const TFRect box = BoxOf(edgesA[i].first, edgesA[i].second);
    const double reach = bound * kSkipMargin;
    if (pBPolygonMinMax != nullptr && BoxGap2(box, boxB) > reach * reach) continue;
    const TFRect query{box.Left - reach, box.Top + reach, box.Right + reach, box.Bottom - reach};
    grid.ForEachNear(query, static_cast<int32_t>(i), [&](int32_t k) {
      const auto& [s, e] = edgesB[static_cast<size_t>(k)];
      if (BoxGap2(box, BoxOf(s, e)) > bound * bound * kSkipMargin) return;
      TFPoint a, b;
      const double d = Space_ThickLineToThickLine(edgesA[i].first, edgesA[i].second, 0, s, e, 0, &a, &b);
      const bool better = d < best || (d == best && (static_cast<int64_t>(i) < bestI ||
                                                     (static_cast<int64_t>(i) == bestI && k < bestJ)));
      if (better) best = d, bestI = static_cast<int64_t>(i), bestJ = k, bestA = a, bestB = b, bound = std::min(bound, d);
    });
  }
  if (bestI < 0) return cFarPositive;
  Store(pXYa, bestA);
  Store(pXYb, bestB);
  return best;
}

// The line against the polygon's edges as a thick line against outlines of width 0: a line
// inside the polygon gets the positive spacing to the nearest edge, one crossing an edge
// -alnW / 2.
double TM2dQueryer::Space_ThickLineToPolygon(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW,
                                             const TDynFPoints& aPolygon, const TFRect* /*pPolygonMinMax*/,
                                             TFPoint* pXYa, TFPoint* pXYb) const {
  if (aPolygon.size() < 3) return cFarPositive;
  return ThickLineToRun(*this, alnSXY, alnEXY, alnW, EdgesOf(*this, aPolygon, true), 0, pXYa, pXYb);
}

double TM2dQueryer::Space_ThickLineToPolyLine(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW,
                                              const TDynFPoints& aPolyLine, double polyLineW,
                                              const TFRect* /*pPolyLineMinMax*/, TFPoint* pXYa,
                                              TFPoint* pXYb) const {
  if (aPolyLine.size() < 2) return cFarPositive;
  return ThickLineToRun(*this, alnSXY, alnEXY, alnW, EdgesOf(*this, aPolyLine, false), polyLineW, pXYa, pXYb);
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

bool TM2dQueryer::Connected_ThickTwoArcs(const TFPoint& arcSXY1, const TFPoint& arcEXY1, const TFPoint& arcCXY1,
                                         TRotateOrient arcOrient1, double arcThickness1, const TFPoint& arcSXY2,
                                         const TFPoint& arcEXY2, const TFPoint& arcCXY2, TRotateOrient arcOrient2,
                                         double arcThickness2) const {
  const TArc a = MakeArc(arcSXY1, arcEXY1, arcCXY1, arcOrient1);
  const TArc b = MakeArc(arcSXY2, arcEXY2, arcCXY2, arcOrient2);
  return ArcToArc(a, b) < (arcThickness1 + arcThickness2) / 2;
}

// The segment's points on the arc's circle (as Intersected_LineCircle finds them, start
// side first) that lie within the sweep; start equal to end is the full circle.
bool TM2dQueryer::Intersected_LineArc(const TFPoint& lnSXY, const TFPoint& lnEXY, const TFPoint& arcSXY,
                                      const TFPoint& arcEXY, const TFPoint& arcCXY, int32_t& aIntersectCount,
                                      TFPoint& aXY1, TFPoint& aXY2) const {
  aIntersectCount = 0;
  const TArc arc = MakeArc(arcSXY, arcEXY, arcCXY, oCCW);
  if (IsEqual_Float(arc.r, 0)) return false;
  int32_t count = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (!Intersected_LineCircle(arcCXY.X, arcCXY.Y, arc.r, lnSXY.X, lnSXY.Y, lnEXY.X, lnEXY.Y, count, x1, y1, x2, y2))
    return false;
  const auto put = [&](double x, double y) {
    (aIntersectCount == 0 ? aXY1 : aXY2) = {x, y};
    ++aIntersectCount;
  };
  if (count >= 1 && InSweep(arc, x1, y1)) put(x1, y1);
  if (count >= 2 && InSweep(arc, x2, y2)) put(x2, y2);
  return aIntersectCount > 0;
}
