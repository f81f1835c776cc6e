// Distances of the geometry kernel between segments, polygons and arcs, and walking a polyline
// at a fixed step.
#include <algorithm>
#include <cmath>
#include <span>

#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dSimd.h"

namespace {
const TM2dQueryer& Queryer() { return *TM2dQueryer::Instance(); }
TM2dShapeDecoder& ShapeDecoder() { return *TM2dShapeDecoder::Instance(); }
}  // namespace

// ===== Distances =====

void TM2dManager::DistanceL2L(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                              double& xa, double& ya, double& xb, double& yb, double& dist) {
  double xc, yc;
  if (Queryer().Intersected_Line(x1, y1, x2, y2, x3, y3, x4, y4, xc, yc)) {
    dist = 0;
    xa = xb = xc;
    ya = yb = yc;
    return;
  }
  dist = cNoDistance;
  double d;
  // End points of segment 1 against segment 2, then those of segment 2 against segment 1.
  const double ends1[2][2] = {{x1, y1}, {x2, y2}};
  for (const auto& p : ends1) {
    DistanceL2P(x3, y3, x4, y4, p[0], p[1], xc, yc, d);
    if (d < dist) dist = d, xa = p[0], ya = p[1], xb = xc, yb = yc;
  }
  const double ends2[2][2] = {{x3, y3}, {x4, y4}};
  for (const auto& p : ends2) {
    DistanceL2P(x1, y1, x2, y2, p[0], p[1], xc, yc, d);
    if (d < dist) dist = d, xa = xc, ya = yc, xb = p[0], yb = p[1];
  }
}

namespace {
// Calls aEdge(s, e) for every edge i -> i+1 and then for the closing edge last -> first,
// unless the first and last points are equal.
template <class TEdge>
void ForEachPolygonEdge(const TDynFPoints& aPts, TEdge aEdge) {
  const size_t n = aPts.size();
  for (size_t i = 0; i + 1 < n; ++i) aEdge(aPts[i], aPts[i + 1]);
  if (!Queryer().IsEqual_TFPoint(aPts.front(), aPts.back())) aEdge(aPts.back(), aPts.front());
}
}  // namespace

void TM2dManager::DistanceP2Polygon(double ax, double ay, const TDynFPoints& aDynPts, double& aDist,
                                    TFPoint* pPlgAtXY) {
  aDist = cNoDistance;
  if (aDynPts.empty()) return;
  if (aDynPts.size() == 1) {
    aDist = std::hypot(ax - aDynPts[0].X, ay - aDynPts[0].Y);
    return;
  }
  ForEachPolygonEdge(aDynPts, [&](const TFPoint& s, const TFPoint& e) {
    double xc, yc, d;
    DistanceL2P(s.X, s.Y, e.X, e.Y, ax, ay, xc, yc, d);
    if (d < aDist) {
      aDist = d;
      if (pPlgAtXY != nullptr) *pPlgAtXY = {xc, yc};
    }
  });
}

bool TM2dManager::DistanceL2P_Array(std::span<const TFPoint> aStarts, std::span<const TFPoint> aEnds,
                                    std::span<const TFPoint> aPoints, std::span<TFPoint> aClosest,
                                    std::span<double> aDist) {
  const size_t n = aStarts.size();
  const bool onePoint = aPoints.size() == 1;
  if (aEnds.size() != n || (!onePoint && aPoints.size() != n) || aClosest.size() < n || aDist.size() < n) return false;
  if (n == 0) return true;
  const size_t done = M2dPointToSegmentsBlock(aStarts.data(), aEnds.data(), aPoints.data(), onePoint, n,
                                              aClosest.data(), aDist.data());
  for (size_t i = done; i < n; ++i) {
    const TFPoint& p = aPoints[onePoint ? 0 : i];
    DistanceL2P(aStarts[i].X, aStarts[i].Y, aEnds[i].X, aEnds[i].Y, p.X, p.Y, aClosest[i].X, aClosest[i].Y, aDist[i]);
  }
  return true;
}

void TM2dManager::DistanceL2Polygon(double xs, double ys, double xe, double ye, const TDynFPoints& aDynPts,
                                    double& aDist, TFPoint* plnAtXY, TFPoint* pPlgAtXY) {
  aDist = cNoDistance;
  if (aDynPts.empty()) return;
  if (aDynPts.size() == 1) {
    double xc, yc;
    DistanceL2P(xs, ys, xe, ye, aDynPts[0].X, aDynPts[0].Y, xc, yc, aDist);
    if (plnAtXY != nullptr) *plnAtXY = {xc, yc};
    return;
  }
  ForEachPolygonEdge(aDynPts, [&](const TFPoint& s, const TFPoint& e) {
    double xa, ya, xb, yb, d;
    DistanceL2L(xs, ys, xe, ye, s.X, s.Y, e.X, e.Y, xa, ya, xb, yb, d);
    if (d < aDist) {
      aDist = d;
      if (plnAtXY != nullptr) *plnAtXY = {xa, ya};
      if (pPlgAtXY != nullptr) *pPlgAtXY = {xb, yb};
    }
  });
}

void TM2dManager::DistanceP2Arc(double ax, double aY, const TFPoint& arcSXY, const TFPoint& arcEXY,
                                const TFPoint& arcCXY, TRotateOrient arcOrient, double& aDist, TFPoint* pAtXY) {
  aDist = cNoDistance;
  TConstFPoints& pts = *gScratchFPoints;
  int32_t n = 0;
  if (!ShapeDecoder().ArcToPolyLine01(arcCXY, arcSXY, arcEXY, arcOrient, pts, n)) n = 0;
  TFPoint best{0, 0};
  // The run's segments against the point in chunks through the array form; the first
  // strictly nearest wins, as one call per segment would choose.
  constexpr int32_t kChunk = 256;
  TFPoint closest[kChunk];
  double dist[kChunk];
  const TFPoint p{ax, aY};
  for (int32_t i0 = 0; i0 + 1 < n; i0 += kChunk) {
    const int32_t m = std::min(kChunk, n - 1 - i0);
    const std::span<const TFPoint> run(pts.Items + i0, static_cast<size_t>(m) + 1);
    DistanceL2P_Array(run.first(static_cast<size_t>(m)), run.subspan(1), std::span(&p, 1),
                      std::span(closest, static_cast<size_t>(m)), std::span(dist, static_cast<size_t>(m)));
    for (int32_t k = 0; k < m; ++k)
      if (dist[k] < aDist) {
        aDist = dist[k];
        best = closest[k];
      }
  }
  if (pAtXY != nullptr) *pAtXY = best;
}

// ===== Walking a polyline =====

void TM2dManager::GetStepMovePointList(const TDynFPoints& aPolyLines, double aStepDist, PVecPoint& aHead,
                                       PVecPoint& aTail) {
  aHead = aTail = nullptr;
  const int32_t n = static_cast<int32_t>(aPolyLines.size());
  // A step of (about) zero or less would never advance along the line.
  if (n < 2 || !(aStepDist > cFloatEqualEps)) return;
  const int32_t last = n - 1;
  const auto& P = aPolyLines;
  TFPoint cur = P[0];
  Add_VecPointList(aHead, aTail, cur.X, cur.Y);
  int32_t k = 0;  // cur lies on segment k -> k+1
  // Guards against steps below the coordinates' resolution, which would leave the point in
  // place or let it drift off the segment for ever: a step that cannot move the point, or
  // more moves on one segment than its length allows, takes the segment's end vertex.
  int32_t moveSegment = -1;
  double moves = 0;
  while (k < last) {
    const TFPoint stepStart = cur;
    TFPoint walk = cur;
    double b = 0;
    TFPoint next = P[last];
    int32_t nextK = last;
    for (int32_t i = k + 1; i <= last; ++i) {
      const double dist = std::hypot(P[i].X - walk.X, P[i].Y - walk.Y);
      const double c = b + dist;
      if (c > aStepDist) {
        if (dist > aStepDist) {
          VectorMoveAlong(P[i - 1].X, P[i - 1].Y, P[i].X, P[i].Y, walk.X, walk.Y, aStepDist - b, next.X, next.Y);
          nextK = i - 1;
          if (nextK != moveSegment) moveSegment = nextK, moves = 0;
          const double segLen = std::hypot(P[i].X - P[i - 1].X, P[i].Y - P[i - 1].Y);
          if ((b == 0 && next == stepStart) || ++moves > segLen / aStepDist + 2) next = P[i], nextK = i;
        } else {
          next = P[i];
          nextK = i;
        }
        break;
      }
      walk = P[i];
      b = c;
    }
    cur = next;
    k = nextK;
    Add_VecPointList(aHead, aTail, cur.X, cur.Y);
  }
}
