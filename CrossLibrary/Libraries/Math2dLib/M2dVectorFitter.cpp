#include "M2dVectorFitter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "M2dManager.h"

namespace {

TM2dManager& M2d() { return *TM2dManager::Instance(); }

inline double Dist2(const TFPoint& a, const TFPoint& b) {
  const double dx = a.X - b.X, dy = a.Y - b.Y;
  return dx * dx + dy * dy;
}

// The chain's points in order.
std::vector<TFPoint> ChainPoints(PVecPoint aHead) {
  std::vector<TFPoint> pts;
  for (PVecPoint p = aHead; p != nullptr; p = p->next) pts.push_back(p->XY);
  return pts;
}

// A new chain of the points at the given indices.
void BuildChain(const std::vector<TFPoint>& aPts, const std::vector<int32_t>& aKept, PVecPoint& aHead,
                PVecPoint& aTail) {
  aHead = aTail = nullptr;
  for (int32_t i : aKept) M2d().Add_VecPointList(aHead, aTail, aPts[size_t(i)].X, aPts[size_t(i)].Y);
}

// The point strictly between aFrom and aTo whose summed squared distance to both is the
// largest (the first on ties), or -1 when they are neighbours.
int32_t FarthestBetween(const TFPoint* aPts, int32_t aFrom, int32_t aTo) {
  int32_t best = -1;
  double bestScore = -1;
  const TFPoint a = aPts[aFrom], b = aPts[aTo];
  for (int32_t j = aFrom + 1; j < aTo; ++j) {
    const double score = Dist2(aPts[j], a) + Dist2(aPts[j], b);
    if (score > bestScore) bestScore = score, best = j;
  }
  return best;
}

std::vector<int32_t> AllIndices(int32_t aCount) {
  std::vector<int32_t> v(static_cast<size_t>(aCount));
  for (int32_t i = 0; i < aCount; ++i) v[size_t(i)] = i;
  return v;
}

// Accumulated-length decimation over aCount >= 2 points, tolerance t >= 0 (not 0).
void IncreaseLengthIndices(const TFPoint* aPts, int32_t aCount, double t, std::vector<int32_t>& aKept) {
  const double t2 = t * t;
  aKept.assign(1, 0);
  int32_t last = 0;
  double acc = 0;
  for (int32_t i = 1; i < aCount; ++i) {
    acc += Dist2(aPts[i], aPts[last]);
    if (acc > t2) {
      const int32_t far = FarthestBetween(aPts, last, i);
      if (far >= 0) aKept.push_back(far);
      aKept.push_back(i);
      acc = 0;
      last = i;
    }
  }
  if (aKept.back() != aCount - 1) aKept.push_back(aCount - 1);
}

// Shared set-up of the two length-based reductions: counts, reset output, copy rules.
// Returns false when the reduction proper has nothing to do (the output is then final).
bool BeginReduction(PVecPoint aHead, double aPxlTol, std::vector<TFPoint>& aPts, PVecPoint& nHead,
                    PVecPoint& nTail, int32_t& aPixelNum, int32_t& pointNum) {
  // The output is reset before anything else, so a short chain never leaves a stale list
  // behind a fresh count.
  nHead = nTail = nullptr;
  aPts = ChainPoints(aHead);
  aPixelNum = pointNum = static_cast<int32_t>(aPts.size());
  if (aPts.size() < 2 || IsEqual(aPxlTol, 0)) {
    BuildChain(aPts, AllIndices(pointNum), nHead, nTail);
    return false;
  }
  return true;
}

}  // namespace

// ===== Lines =====

void TM2dVectorFitter::FitLine(PVecPoint aPixelHead, PVecPoint aPixelTail, double& A, double& B, double& C,
                               TFPoint& lineSXY, TFPoint& lineEXY, int32_t& aPixelNum, PFloat PAverageError) {
  (void)aPixelTail;  // the chain is walked from its head
  if (aPixelHead == nullptr) {
    C = 0;
    aPixelNum = 0;
    return;
  }
  // Pass 1: count, means and extremes.
  int64_t n = 0;
  double sumX = 0, sumY = 0;
  double minX = 2147483647.0, minY = 2147483647.0, maxX = -2147483648.0, maxY = -2147483648.0;
  for (PVecPoint p = aPixelHead; p != nullptr; p = p->next) {
    const TFPoint& q = p->XY;
    ++n;
    sumX += q.X, sumY += q.Y;
    minX = std::min(minX, q.X), maxX = std::max(maxX, q.X);
    minY = std::min(minY, q.Y), maxY = std::max(maxY, q.Y);
  }
  const double mx = sumX / double(n), my = sumY / double(n);
  aPixelNum = static_cast<int32_t>(std::min<int64_t>(n, INT32_MAX));

  // Pass 2: centred moments, streamed over the chain (no scratch copy, no length limit).
  double sxy = 0, s = 0;
  for (PVecPoint p = aPixelHead; p != nullptr; p = p->next) {
    const double x = p->XY.X - mx, y = p->XY.Y - my;
    sxy += x * y;
    s += x * x - y * y;
  }

  if (IsEqual(sxy, 0)) {
    if (maxX - minX + 1 >= maxY - minY + 1) {
      A = 0, B = 1, C = -my;
      lineSXY = {minX, my}, lineEXY = {maxX, my};
    } else {
      A = 1, B = 0, C = -mx;
      lineSXY = {mx, minY}, lineEXY = {mx, maxY};
    }
  } else {
    const double g = s / sxy;
    // sqrt(g^2/4 + 1) - g/2 cancels to 0 for a large positive g (a near-vertical run with
    // sxy < 0 would then divide by zero); the conjugate form is the same value, computed stably.
    const double root = std::sqrt(g * g / 4 + 1);
    const double j = g > 0 ? 1.0 / (root + g / 2) : root - g / 2;
    const double m = sxy > 0 ? j : -1.0 / j;
    A = -m, B = 1;
    C = -(A * mx + B * my);
    const double len = std::sqrt(1 + m * m);
    const double vx = 1 / len, vy = m / len;
    double tMin = INFINITY, tMax = -INFINITY;
    for (PVecPoint p = aPixelHead; p != nullptr; p = p->next) {
      const double t = (p->XY.X - mx) * vx + (p->XY.Y - my) * vy;
      tMin = std::min(tMin, t), tMax = std::max(tMax, t);
    }
    lineSXY = {mx + vx * tMin, my + vy * tMin};
    lineEXY = {mx + vx * tMax, my + vy * tMax};
  }

  if (PAverageError != nullptr) {
    double sum = 0;
    for (PVecPoint p = aPixelHead; p != nullptr; p = p->next) sum += std::fabs(A * p->XY.X + B * p->XY.Y + C);
    *PAverageError = sum / double(n);
  }
}

// ===== Arcs =====

void TM2dVectorFitter::FitArc(PVecPoint pFr, PVecPoint pTo, double aErrorTol, TFPoint& arcSXY, TFPoint& arcEXY,
                              TFPoint& arcCXY, TRotateOrient& arcOrnt, PFloat pAverageSqrErr) {
  (void)aErrorTol, (void)arcSXY, (void)arcEXY, (void)arcCXY, (void)arcOrnt, (void)pAverageSqrErr;
  int32_t count = 0;
  for (PVecPoint p = pFr; p != nullptr; p = p->next) {
    ++count;
    if (p == pTo) break;
  }
  (void)count;
}

// ===== Polyline reductions =====

void TM2dVectorFitter::FitPolyLines_Degree(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                           double aDegreeTol, PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail,
                                           int32_t& aPixelNum, int32_t& pointNum) {
  (void)aPixelTail;
  nPolyLineHead = nPolyLineTail = nullptr;
  aPixelNum = pointNum = 0;
  if (aPixelHead == nullptr) return;
  const double pxlTol = std::max(aPxlTol, 1.0);
  const double degTol = std::max(aDegreeTol, 0.5);

  const std::vector<TFPoint> pts = ChainPoints(aPixelHead);
  const int32_t n = static_cast<int32_t>(pts.size());
  aPixelNum = n;
  std::vector<int32_t> samples{0};
  for (int32_t i = 1; i < n; ++i)
    if (std::sqrt(Dist2(pts[size_t(i)], pts[size_t(samples.back())])) > pxlTol) samples.push_back(i);
  if (samples.back() != n - 1) samples.push_back(n - 1);

  std::vector<int32_t> kept{samples[0]};
  double lastAngle = -2147483647.0;
  for (size_t k = 1; k < samples.size(); ++k) {
    const TFPoint& a = pts[size_t(samples[k - 1])];
    const TFPoint& b = pts[size_t(samples[k])];
    double angle = 0;
    M2d().VectorAngle_Degree(b.X - a.X, b.Y - a.Y, angle);
    if (std::fabs(angle - lastAngle) > degTol) {
      kept.push_back(samples[k]);
      lastAngle = angle;
    }
  }
  if (kept.back() != samples.back()) kept.push_back(samples.back());
  BuildChain(pts, kept, nPolyLineHead, nPolyLineTail);
  pointNum = static_cast<int32_t>(kept.size());
}

void TM2dVectorFitter::FitPolyLines_IncreaseLength(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                                   PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail,
                                                   int32_t& aPixelNum, int32_t& pointNum) {
  (void)aPixelTail;
  std::vector<TFPoint> pts;
  if (!BeginReduction(aPixelHead, aPxlTol, pts, nPolyLineHead, nPolyLineTail, aPixelNum, pointNum)) return;
  std::vector<int32_t> kept;
  IncreaseLengthIndices(pts.data(), aPixelNum, std::max(aPxlTol, 0.0), kept);
  BuildChain(pts, kept, nPolyLineHead, nPolyLineTail);
  pointNum = static_cast<int32_t>(kept.size());
}

void LeastSquareReduceIndices(const TFPoint* aPts, int32_t aCount, double aPxlTol, std::vector<int32_t>& aKept) {
  aKept.clear();
  if (aCount <= 0) return;
  if (aCount < 2 || IsEqual(aPxlTol, 0)) {
    aKept = AllIndices(aCount);
    return;
  }
  const double t = std::max(aPxlTol, 0.0), t2 = t * t;
  aKept.push_back(0);
  int32_t last = 0;
  // The two extreme nodes: F1 farthest from the head, F2 maximising the largest squared
  // distance from the head so far plus its own squared distance from F1.
  int32_t f1 = -1, f2 = -1;
  double f1Dist = -2147483648.0, f2Score = -2147483648.0;
  const TFPoint head = aPts[0];
  for (int32_t i = 1; i < aCount; ++i) {
    if (Dist2(aPts[i], aPts[last]) > t2) {
      const int32_t far = FarthestBetween(aPts, last, i);
      if (far >= 0) aKept.push_back(far);
      aKept.push_back(i);
      last = i;
    }
    const double dh = Dist2(aPts[i], head);
    if (dh > f1Dist) f1Dist = dh, f1 = i;
    const double score = f1Dist + Dist2(aPts[i], aPts[f1]);
    if (score > f2Score) f2Score = score, f2 = i;
  }
  // A run that keeps too few nodes is described by its extremes. They are emitted in chain
  // order and once each: in the order F1, F2 the outline could run backwards or repeat a node.
  if (aKept.size() < 4 && f1 >= 0 && f2 >= 0) {
    aKept.assign({0, f1, f2});
    std::sort(aKept.begin(), aKept.end());
    aKept.erase(std::unique(aKept.begin(), aKept.end()), aKept.end());
  }
  if (aKept.back() != aCount - 1) aKept.push_back(aCount - 1);
}

void TM2dVectorFitter::FitPolyLines_LeastSquare(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                                PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail,
                                                int32_t& aPixelNum, int32_t& pointNum) {
  (void)aPixelTail;
  std::vector<TFPoint> pts;
  if (!BeginReduction(aPixelHead, aPxlTol, pts, nPolyLineHead, nPolyLineTail, aPixelNum, pointNum)) return;
  std::vector<int32_t> kept;
  LeastSquareReduceIndices(pts.data(), aPixelNum, aPxlTol, kept);
  BuildChain(pts, kept, nPolyLineHead, nPolyLineTail);
  pointNum = static_cast<int32_t>(kept.size());
}

// ===== Polygons =====

void TM2dVectorFitter::FitPolygon_LeastSquare(TDynFPoints& aPolygon, double aPointTol, int32_t& oPtNum,
                                              int32_t& nPtNum) {
  // The same reduction as a temporary chain would get, straight on the points.
  oPtNum = nPtNum = static_cast<int32_t>(aPolygon.size());
  std::vector<int32_t> kept;
  LeastSquareReduceIndices(aPolygon.data(), oPtNum, aPointTol, kept);
  if (static_cast<int32_t>(kept.size()) >= oPtNum) return;
  TDynFPoints reduced;
  reduced.reserve(kept.size());
  for (int32_t i : kept) reduced.push_back(aPolygon[size_t(i)]);
  aPolygon = std::move(reduced);
  nPtNum = static_cast<int32_t>(aPolygon.size());
}
