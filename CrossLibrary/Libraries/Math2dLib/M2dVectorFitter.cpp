#include "M2dVectorFitter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <numbers>
#include <vector>

#include "M2dManager.h"
#include "M2dPolygonManager.h"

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

// ----- Bezier fitting (least squares on the Bernstein basis, Newton reparameterisation) ---

struct TVec {
  double X, Y;
};
inline TVec operator+(TVec a, TVec b) { return {a.X + b.X, a.Y + b.Y}; }
inline TVec operator-(TVec a, TVec b) { return {a.X - b.X, a.Y - b.Y}; }
inline TVec operator*(TVec a, double s) { return {a.X * s, a.Y * s}; }
inline double Dot(TVec a, TVec b) { return a.X * b.X + a.Y * b.Y; }
inline TVec V(const TFPoint& p) { return {p.X, p.Y}; }
inline double Length(TVec a) { return std::sqrt(Dot(a, a)); }

// Divided by its length, but by no less than 1e-4.
TVec Normalised(TVec a) {
  double len = Length(a);
  if (len < 1e-4) len = 1e-4;
  return {a.X / len, a.Y / len};
}
inline bool IsZero(TVec a) { return IsEqual(a.X, 0) && IsEqual(a.Y, 0); }

// Normalised mean of two vectors, or the first normalised when the mean is zero.
TVec MeanTangent(TVec a, TVec b) {
  const TVec mean{(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0};
  return IsZero(mean) ? Normalised(a) : Normalised(mean);
}

using TCubic = std::array<TVec, 4>;

// De Casteljau evaluation of a Bezier of the given degree (at most 3).
TVec BezierAt(const TVec* aCtrl, int aDegree, double t) {
  TVec v[4];
  for (int i = 0; i <= aDegree; ++i) v[i] = aCtrl[i];
  for (int i = 1; i <= aDegree; ++i)
    for (int j = 0; j <= aDegree - i; ++j) v[j] = v[j] * (1.0 - t) + v[j + 1] * t;
  return v[0];
}

inline double B0(double u) { const double t = 1.0 - u; return t * t * t; }
inline double B1(double u) { const double t = 1.0 - u; return 3 * u * (t * t); }
inline double B2(double u) { const double t = 1.0 - u; return 3 * u * u * t; }
inline double B3(double u) { return u * u * u; }

// The least-squares cubic through aPts[0 .. n-1] at parameters aU with end tangents t1, t2.
// The 2 x 2 normal equations are accumulated point by point, so no per-point matrix is kept.
TCubic GenerateBezier(const TFPoint* aPts, int32_t n, const double* aU, TVec t1, TVec t2) {
  const TVec p0 = V(aPts[0]), p3 = V(aPts[n - 1]);
  double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double u = aU[i];
    const TVec a0 = t1 * B1(u), a1 = t2 * B2(u);
    c00 += Dot(a0, a0);
    c01 += Dot(a0, a1);
    c11 += Dot(a1, a1);
    const TVec tmp = V(aPts[i]) - (p0 * B0(u) + (p0 * B1(u) + (p3 * B2(u) + p3 * B3(u))));
    x0 += Dot(a0, tmp);
    x1 += Dot(a1, tmp);
  }
  const double detC0C1 = c00 * c11 - c01 * c01;
  const double detC0X = c00 * x1 - c01 * x0;
  const double detXC1 = x0 * c11 - x1 * c01;
  const bool singular = IsEqual(detC0C1, 0);
  const double alphaL = singular ? 0.0 : detXC1 / detC0C1;
  const double alphaR = singular ? 0.0 : detC0X / detC0C1;

  const double segLength = Length(p3 - p0);
  const double eps = 1e-6 * segLength;
  if (alphaL < eps || alphaR < eps) {
    const double d = segLength / 3.0;
    return {p0, p0 + t1 * d, p3 + t2 * d, p3};
  }
  return {p0, p0 + t1 * alphaL, p3 + t2 * alphaR, p3};
}

// Largest squared distance of the inner points from the curve at their parameters, and the
// index (relative to the run) of the point where it occurs, the later one on ties.
double MaxError(const TFPoint* aPts, int32_t n, const TCubic& q, const double* aU, int32_t& aSplit) {
  aSplit = n / 2;
  double maxDist = 0;
  for (int32_t i = 1; i < n - 1; ++i) {
    const TVec d = BezierAt(q.data(), 3, aU[i]) - V(aPts[i]);
    const double dist = Dot(d, d);
    if (dist >= maxDist) maxDist = dist, aSplit = i;
  }
  return maxDist;
}

// One Newton step on (Q(u) - P) . Q'(u) = 0; u unchanged where the step has no denominator.
double NewtonStep(const TCubic& q, TVec p, double u) {
  TVec q1[3], q2[2];
  for (int i = 0; i < 3; ++i) q1[i] = (q[size_t(i) + 1] - q[size_t(i)]) * 3.0;
  for (int i = 0; i < 2; ++i) q2[i] = (q1[i + 1] - q1[i]) * 2.0;
  const TVec qu = BezierAt(q.data(), 3, u), q1u = BezierAt(q1, 2, u), q2u = BezierAt(q2, 1, u);
  const TVec d = qu - p;
  const double numerator = d.X * q1u.X + d.Y * q1u.Y;
  const double denominator = q1u.X * q1u.X + q1u.Y * q1u.Y + d.X * q2u.X + d.Y * q2u.Y;
  if (denominator == 0) return u;
  return u - numerator / denominator;
}

struct TFitRange {
  int32_t first, last;
  TVec t1, t2;
};

// Fits aPts with cubic segments, appended to the output chain in order. Ranges wait on an
// explicit stack (right part below left part), so pathological splits cannot exhaust the
// call stack.
void FitCubics(const std::vector<TFPoint>& aPts, TVec t1, TVec t2, double e, PBzPoint& aHead, PBzPoint& aTail) {
  constexpr int cMaxIterations = 4;
  const double iterationError = e * e;
  const auto emit = [&](const TCubic& q) {
    M2d().Add_TBzPointList(aHead, aTail, {q[0].X, q[0].Y}, {q[1].X, q[1].Y}, {q[2].X, q[2].Y}, {q[3].X, q[3].Y});
  };
  std::vector<TFitRange> stack{{0, static_cast<int32_t>(aPts.size()) - 1, t1, t2}};
  std::vector<double> u, uPrime;
  while (!stack.empty()) {
    const TFitRange r = stack.back();
    stack.pop_back();
    const TFPoint* pts = aPts.data() + r.first;
    const int32_t n = r.last - r.first + 1;
    const TVec pf = V(pts[0]), pl = V(pts[n - 1]);

    // Chord-length parameters; a run of coincident points has none and is a point.
    u.assign(size_t(n), 0.0);
    for (int32_t i = 1; i < n; ++i) u[size_t(i)] = u[size_t(i) - 1] + Length(V(pts[i]) - V(pts[i - 1]));
    const double total = u[size_t(n) - 1];
    if (n == 2 || total == 0) {
      const double d = Length(pl - pf) / 3.0;
      emit({pf, pf + r.t1 * d, pl + r.t2 * d, pl});
      continue;
    }
    for (int32_t i = 1; i < n; ++i) u[size_t(i)] /= total;

    TCubic q = GenerateBezier(pts, n, u.data(), r.t1, r.t2);
    int32_t split = 0;
    double maxError = MaxError(pts, n, q, u.data(), split);
    if (maxError < e) {
      emit(q);
      continue;
    }
    bool accepted = false;
    if (maxError < iterationError) {
      uPrime.resize(size_t(n));
      for (int it = 0; it < cMaxIterations && !accepted; ++it) {
        for (int32_t i = 0; i < n; ++i) uPrime[size_t(i)] = NewtonStep(q, V(pts[i]), u[size_t(i)]);
        q = GenerateBezier(pts, n, uPrime.data(), r.t1, r.t2);
        maxError = MaxError(pts, n, q, uPrime.data(), split);
        if (maxError < e) accepted = true;
        u.swap(uPrime);
      }
    }
    if (accepted) {
      emit(q);
      continue;
    }
    const TVec tc = MeanTangent(V(pts[split - 1]) - V(pts[split]), V(pts[split]) - V(pts[split + 1]));
    const int32_t c = r.first + split;
    stack.push_back({c, r.last, tc * -1.0, r.t2});
    stack.push_back({r.first, c, r.t1, tc});
  }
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

  // Pass 2: centred moments. The points are copied on the way into an array of the now
  // known length (not the shared scratch buffer, so any length works), and the later
  // passes read the array instead of walking the chain again.
  const std::unique_ptr<TFPoint[]> pts(new TFPoint[size_t(n)]);
  double sxy = 0, s = 0;
  int64_t k = 0;
  for (PVecPoint p = aPixelHead; p != nullptr; p = p->next) {
    const TFPoint q = p->XY;
    pts[size_t(k++)] = q;
    const double x = q.X - mx, y = q.Y - my;
    sxy += x * y;
    s += x * x - y * y;
  }
  const TFPoint* const first = pts.get();
  const TFPoint* const last = first + n;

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
    for (const TFPoint* q = first; q != last; ++q) {
      const double t = (q->X - mx) * vx + (q->Y - my) * vy;
      tMin = std::min(tMin, t), tMax = std::max(tMax, t);
    }
    lineSXY = {mx + vx * tMin, my + vy * tMin};
    lineEXY = {mx + vx * tMax, my + vy * tMax};
  }

  if (PAverageError != nullptr) {
    double sum = 0;
    for (const TFPoint* q = first; q != last; ++q) sum += std::fabs(A * q->X + B * q->Y + C);
    *PAverageError = sum / double(n);
  }
}

// ===== Bezier curves =====

bool TM2dVectorFitter::FitBezierCurves(PVecPoint aPixelHead, PVecPoint aPixelTail, double aErrorTol,
                                       bool aIsClosedShape, bool aKeepShape, PBzPoint& aBzCurveHead,
                                       PBzPoint& aBzCurveTail) {
  aBzCurveHead = aBzCurveTail = nullptr;
  if (aPixelHead == nullptr || IsEqual(aErrorTol, 0)) return false;

  std::vector<TFPoint> seq;
  if (aKeepShape) {
    // Points pushed outwards: to the right of the direction for a counter-clockwise chain.
    double area = 0;
    const double side =
        TM2dPolygonManager::Instance()->GetPolygonOrientation_TVecPoints(aPixelHead, aPixelTail, area) == oCCW ? -1.0
                                                                                                              : 1.0;
    const double tan45 = std::tan(std::numbers::pi / 4);
    for (PVecPoint p = aPixelHead; p != nullptr; p = p->next) {
      seq.push_back(p->XY);
      if (p->next == nullptr) break;
      const TFPoint a = p->XY, b = p->next->XY;
      const double d = std::hypot(b.X - a.X, b.Y - a.Y);
      if (d > 2 * aErrorTol) {
        const double o = std::min(d / 2 * tan45, 2 * aErrorTol) * side;
        double midX, midY, sideX, sideY;
        M2d().LineSidePoint(a.X, a.Y, b.X, b.Y, o, midX, midY, sideX, sideY);
        seq.push_back({sideX, sideY});
      }
    }
  } else {
    seq = ChainPoints(aPixelHead);
  }
  if (seq.size() < 2) return false;

  TVec t1, t2;
  if (aIsClosedShape) {
    if (!IsEqual(seq.back().X, seq.front().X) || !IsEqual(seq.back().Y, seq.front().Y)) seq.push_back(seq.front());
    const TVec pred = V(seq[seq.size() - 2]);
    t1 = MeanTangent(V(seq[1]) - V(seq[0]), V(seq[0]) - pred);
    t2 = t1 * -1.0;
  } else {
    const size_t n = seq.size();
    t1 = Normalised(V(seq[1]) - V(seq[0]));
    t2 = Normalised(V(seq[n - 2]) - V(seq[n - 1]));
  }
  FitCubics(seq, t1, t2, aErrorTol, aBzCurveHead, aBzCurveTail);
  return aBzCurveHead != nullptr;
}

// ===== Arcs =====

namespace {

// A circle in the fit's working frame (centred on the points' mean, scaled to unit RMS
// spread), so that its arithmetic does not depend on where or how large the chain is.
struct TCircle {
  double a, b, r;
};

double CircleCost(const std::vector<TFPoint>& aUV, const TCircle& c) {
  double sum = 0;
  for (const TFPoint& p : aUV) {
    const double d = std::hypot(p.X - c.a, p.Y - c.b) - c.r;
    sum += d * d;
  }
  return sum;
}

// Kasa's algebraic fit: the circle u^2 + v^2 + D u + E v + F = 0 that minimises the summed
// squared algebraic residuals. On centred, unit-spread points F = -1 and (D, E) solve a 2x2
// system; false when that system is singular.
bool KasaCircle(const std::vector<TFPoint>& aUV, TCircle& c) {
  double suu = 0, suv = 0, svv = 0, suz = 0, svz = 0;
  for (const TFPoint& p : aUV) {
    const double z = p.X * p.X + p.Y * p.Y;
    suu += p.X * p.X, suv += p.X * p.Y, svv += p.Y * p.Y;
    suz += p.X * z, svz += p.Y * z;
  }
  const double det = suu * svv - suv * suv;
  if (!(det > 0)) return false;
  const double D = -(suz * svv - svz * suv) / det, E = -(svz * suu - suz * suv) / det;
  c = {-D / 2, -E / 2, std::sqrt(D * D / 4 + E * E / 4 + 1)};
  return std::isfinite(c.a) && std::isfinite(c.b) && std::isfinite(c.r);
}

// Gauss-Newton on the geometric distances |p - centre| - r, each step halved until the
// summed squares fall; stops when no step improves them. Never makes the fit worse.
void RefineCircle(const std::vector<TFPoint>& aUV, TCircle& c) {
  double cost = CircleCost(aUV, c);
  for (int iter = 0; iter < 100; ++iter) {
    // Normal equations J^T J d = -J^T res, J's rows (-(u - a)/dist, -(v - b)/dist, -1).
    double m[3][3] = {}, g[3] = {};
    for (const TFPoint& p : aUV) {
      const double du = p.X - c.a, dv = p.Y - c.b, dist = std::hypot(du, dv);
      const double ju = dist > 0 ? -du / dist : 0, jv = dist > 0 ? -dv / dist : 0;
      const double j[3] = {ju, jv, -1}, res = dist - c.r;
      for (int r = 0; r < 3; ++r) {
        g[r] -= j[r] * res;
        for (int k = 0; k < 3; ++k) m[r][k] += j[r] * j[k];
      }
    }
    // Gaussian elimination with partial pivoting; a singular system ends the refinement.
    int order[3] = {0, 1, 2};
    bool singular = false;
    for (int col = 0; col < 3 && !singular; ++col) {
      int piv = col;
      for (int r = col + 1; r < 3; ++r)
        if (std::fabs(m[order[r]][col]) > std::fabs(m[order[piv]][col])) piv = r;
      std::swap(order[col], order[piv]);
      const double pv = m[order[col]][col];
      if (!(std::fabs(pv) > 1e-300)) {
        singular = true;
        break;
      }
      for (int r = col + 1; r < 3; ++r) {
        const double f = m[order[r]][col] / pv;
        for (int k = col; k < 3; ++k) m[order[r]][k] -= f * m[order[col]][k];
        g[order[r]] -= f * g[order[col]];
      }
    }
    if (singular) return;
    double d[3];
    for (int col = 2; col >= 0; --col) {
      double v = g[order[col]];
      for (int k = col + 1; k < 3; ++k) v -= m[order[col]][k] * d[k];
      d[col] = v / m[order[col]][col];
    }
    if (!std::isfinite(d[0]) || !std::isfinite(d[1]) || !std::isfinite(d[2])) return;
    bool improved = false;
    for (double step = 1; step > 1e-6; step /= 2) {
      const TCircle t{c.a + step * d[0], c.b + step * d[1], c.r + step * d[2]};
      const double tc = CircleCost(aUV, t);
      if (tc < cost) {
        const double gain = cost - tc;
        c = t, improved = true;
        cost = tc;
        if (gain <= 1e-15 * tc) return;  // converged to working precision
        break;
      }
    }
    if (!improved) return;
  }
}

}  // namespace

bool TM2dVectorFitter::FitArc(PVecPoint pFr, PVecPoint pTo, double aErrorTol, TFPoint& arcSXY, TFPoint& arcEXY,
                              TFPoint& arcCXY, TRotateOrient& arcOrnt, PFloat pAverageSqrErr) {
  std::vector<TFPoint> pts;
  for (PVecPoint p = pFr; p != nullptr; p = p->next) {
    if (!std::isfinite(p->XY.X) || !std::isfinite(p->XY.Y)) return false;
    pts.push_back(p->XY);
    if (p == pTo) break;
  }
  // At least three distinct points: the first, one that differs from it, and a third.
  const auto same = [](const TFPoint& a, const TFPoint& b) { return IsEqual(a.X, b.X) && IsEqual(a.Y, b.Y); };
  const auto second = std::find_if(pts.begin(), pts.end(), [&](const TFPoint& q) { return !same(q, pts[0]); });
  if (second == pts.end() ||
      std::none_of(second, pts.end(), [&](const TFPoint& q) { return !same(q, pts[0]) && !same(q, *second); }))
    return false;

  // The working frame: centred on the mean, unit RMS distance from it.
  const double n = static_cast<double>(pts.size());
  double mx = 0, my = 0;
  for (const TFPoint& p : pts) mx += p.X / n, my += p.Y / n;
  double spread = 0;
  for (const TFPoint& p : pts) spread += ((p.X - mx) * (p.X - mx) + (p.Y - my) * (p.Y - my)) / n;
  const double scale = std::sqrt(spread);
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  std::vector<TFPoint> uv(pts.size());
  double suu = 0, suv = 0, svv = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    uv[i] = {(pts[i].X - mx) / scale, (pts[i].Y - my) / scale};
    suu += uv[i].X * uv[i].X, suv += uv[i].X * uv[i].Y, svv += uv[i].Y * uv[i].Y;
  }
  // Collinear: every point within 1e-10 (or 1e-12 of the spread, for large coordinates) of
  // the principal axis.
  const double axis = std::atan2(2 * suv, suu - svv) / 2, nu = -std::sin(axis), nv = std::cos(axis);
  const double flat = std::max(1e-10, 1e-12 * scale) / scale;
  if (std::all_of(uv.begin(), uv.end(), [&](const TFPoint& q) { return std::fabs(nu * q.X + nv * q.Y) <= flat; }))
    return false;

  TCircle c{};
  if (!KasaCircle(uv, c)) return false;
  RefineCircle(uv, c);
  const TFPoint centre{mx + scale * c.a, my + scale * c.b};
  const double radius = scale * c.r;
  if (!std::isfinite(centre.X) || !std::isfinite(centre.Y) || !(radius > 0) || !std::isfinite(radius)) return false;

  // Errors and the turning about the centre, in the caller's frame.
  double sumSq = 0, maxSq = 0, sweep = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const double dx = pts[i].X - centre.X, dy = pts[i].Y - centre.Y;
    const double d = std::hypot(dx, dy) - radius;
    sumSq += d * d, maxSq = std::max(maxSq, d * d);
    if (i > 0) {
      const double px = pts[i - 1].X - centre.X, py = pts[i - 1].Y - centre.Y;
      sweep += std::atan2(px * dy - py * dx, px * dx + py * dy);
    }
  }
  if (aErrorTol > 0 && maxSq > aErrorTol) return false;

  // The ends are the first and last points moved radially onto the circle.
  const auto onCircle = [&](const TFPoint& p) {
    const double dx = p.X - centre.X, dy = p.Y - centre.Y, d = std::hypot(dx, dy);
    return d > 0 ? TFPoint{centre.X + dx * radius / d, centre.Y + dy * radius / d} : TFPoint{centre.X + radius, centre.Y};
  };
  arcSXY = onCircle(pts.front());
  arcEXY = onCircle(pts.back());
  arcCXY = centre;
  arcOrnt = sweep < 0 ? oCW : oCCW;
  if (pAverageSqrErr != nullptr) *pAverageSqrErr = sumSq / n;
  return true;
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
