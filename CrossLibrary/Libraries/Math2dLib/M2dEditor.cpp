/*
 * Flattens Bezier segments, three-point parabolic splines and NURBS curves into runs of points in
 * a fixed-capacity buffer. A converter turns the minimum segment length into a spacing, divides a
 * chord by it to get the number of parameter steps, evaluates the curve at those steps and writes
 * through a bounded writer that can refuse a point. Chains are then thinned in place, single
 * segments only on request. The count is zeroed at entry and set after the writing succeeds, but a
 * failed call may already have overwritten points from startID on. The minimum length is shared
 * state, which constructing an editor sets to 1 mil.
 */
#include "M2dEditor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "M2dGlobals.h"
#include "M2dUnitSwitcher.h"
#include "M2dVectorFitter.h"

namespace {

// Thinning tolerance of flattened chains, in the data's own unit.
constexpr double cSimplifyTol = 0.001;
// Parameters this close to the last knot are taken as the last knot.
constexpr double cKnotSnap = 5e-6;

using TWriter = TBoundedWriter<TConstFPoints>;

inline bool SamePoint(const TFPoint& a, const TFPoint& b) { return IsEqual(a.X, b.X) && IsEqual(a.Y, b.Y); }
inline TFPoint Mid(const TFPoint& a, const TFPoint& b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2}; }
inline double Distance(const TFPoint& a, const TFPoint& b) { return std::hypot(b.X - a.X, b.Y - a.Y); }

// The sample spacing: the shared minimum segment length in aDataUnit, or *pMinSegLength
// when larger. It starts as the value in mil, so a unit outside the five leaves it defined.
double SampleSpacing(TValueUnit aDataUnit, const double* pMinSegLength) {
  double d = gMinSegmentMil;
  TM2dUnitSwitcher::Instance()->UnitSwitchFromA2B(gMinSegmentMil, uMil, aDataUnit, d);
  // A caller's length can only widen the spacing: with 0.0254 as the shared value, 0.1 is taken
  // and 0.01 is ignored.
  if (pMinSegLength != nullptr && *pMinSegLength > d) d = *pMinSegLength;
  return d;
}

// Number of parameter steps for a chord: round(chord / d), at least 2; -1 when the steps
// could not fit the buffer (or are not a number).
int64_t StepCount(double aChord, double d) {
  const double q = aChord / d;
  // Written as a negated test so that NaN fails as well, which a plain >= would let through.
  if (!(q < double(cConstPointsCapacity))) return -1;
  // A chord of 10 at spacing 3 gives three steps. A chord shorter than the spacing still gets two,
  // so a bulge between close ends keeps a middle sample.
  return std::max<int64_t>(Round64(q), 2);
}

// One segment from aStart to aEnd sampled at t = k/n by aEval, each point written unless it
// equals the one before (the first compared against the end). A segment whose ends coincide
// writes its start alone. aSampled tells whether the steps were taken. False on overflow.
template <class TEval>
bool SampleSegment(const TFPoint& aStart, const TFPoint& aEnd, double d, TEval aEval, TWriter& w, bool& aSampled) {
  aSampled = false;
  if (SamePoint(aStart, aEnd)) return w.Put(aStart);
  const int64_t n = StepCount(Distance(aStart, aEnd), d);
  if (n < 0) return false;
  // last starts afresh for every segment, so in a chain the shared joint is written by both
  // neighbours: two segments of two steps can give six points before thinning.
  TFPoint last = aEnd;
  for (int64_t k = 0; k <= n; ++k) {
    // Dividing, instead of adding up a step, makes the last t exactly 1, where the Bezier
    // evaluators return the end point itself.
    const TFPoint p = aEval(double(k) / double(n));
    if (SamePoint(p, last)) continue;
    if (!w.Put(p)) return false;
    last = p;
  }
  aSampled = true;
  return true;
}

// Thins aCount points from startID in place; returns the new count.
int32_t Simplify(TConstFPoints& aPoints, int32_t startID, int32_t aCount) {
  std::vector<int32_t> kept;
  TFPoint* run = aPoints.Items + startID;
  LeastSquareReduceIndices(run, aCount, cSimplifyTol, kept);
  // Kept indices ascend, so compacting in place never overwrites a point still to be read.
  for (size_t i = 0; i < kept.size(); ++i) run[i] = run[kept[i]];
  return static_cast<int32_t>(kept.size());
}

// The end point of a Bezier segment as its evaluator takes it, by position.
const TFPoint& PositionalEnd(const TFPoint& CP1, const TFPoint& CP2, const TFPoint& XY2, TBezierCurveType aType) {
  // A linear segment ends at its second point and a quadratic one at its third; the fields after
  // that are ignored.
  switch (aType) {
    case btQuadratic: return CP2;
    case btLinear: return CP1;
    default: return XY2;
  }
}

}  // namespace

TM2dEditor::TM2dEditor() : TAbstractM2dEditor("TM2dEditor") { SetMinSegmentMil(1.0); }

double TM2dEditor::MinCurveSegmentLengthMil() const { return gMinSegmentMil; }

void TM2dEditor::SetMinCurveSegmentLengthMil(double aMil) { SetMinSegmentMil(aMil); }

// ===== Point evaluators =====

TFPoint TM2dEditor::GetBezierCurvePoint_Linear(const TFPoint& XY1, const TFPoint& XY2, const TFPoint& xyDummy1,
                                               const TFPoint& xyDummy2, double t) {
  (void)xyDummy1, (void)xyDummy2;
  if (SamePoint(XY1, XY2)) return XY1;
  if (t == 0) return XY1;
  if (t == 1) return XY2;
  // A parameter outside 0 to 1, or NaN, yields the start rather than a point beyond the segment.
  if (t < 0 || t > 1 || std::isnan(t)) return XY1;
  const double s = 1 - t;
  return {s * XY1.X + t * XY2.X, s * XY1.Y + t * XY2.Y};
}

TFPoint TM2dEditor::GetBezierCurvePoint_Quadratic(const TFPoint& XY1, const TFPoint& CP, const TFPoint& XY2,
                                                  const TFPoint& xyDummy1, double t) {
  (void)xyDummy1;
  if (SamePoint(XY1, XY2)) return XY1;
  if (t == 0) return XY1;
  if (t == 1) return XY2;
  if (t < 0 || t > 1 || std::isnan(t)) return XY1;
  const double s = 1 - t;
  // The weights add up to 1. At t 0.5 they are 0.25, 0.5 and 0.25, so (0, 0), (2, 4) and (4, 0)
  // give (2, 2).
  const double a = s * s, b = 2 * t * s, c = t * t;
  return {a * XY1.X + b * CP.X + c * XY2.X, a * XY1.Y + b * CP.Y + c * XY2.Y};
}

TFPoint TM2dEditor::GetBezierCurvePoint_Cubic(const TFPoint& XY1, const TFPoint& CP1, const TFPoint& CP2,
                                              const TFPoint& XY2, double t) {
  if (SamePoint(XY1, XY2)) return XY1;
  if (t == 0) return XY1;
  if (t == 1) return XY2;
  if (t < 0 || t > 1 || std::isnan(t)) return XY1;
  const double s = 1 - t;
  const double a = s * s * s, b = 3 * t * s * s, c = 3 * t * t * s, e = t * t * t;
  return {a * XY1.X + b * CP1.X + c * CP2.X + e * XY2.X, a * XY1.Y + b * CP1.Y + c * CP2.Y + e * XY2.Y};
}

TFPoint TM2dEditor::GetBezierCurvePoint(const TFPoint& Pt1, const TFPoint& Pt2, const TFPoint& Pt3,
                                        const TFPoint& Pt4, double t, TBezierCurveType aBezierCurveType) {
  switch (aBezierCurveType) {
    case btQuadratic: return GetBezierCurvePoint_Quadratic(Pt1, Pt2, Pt3, Pt4, t);
    case btLinear: return GetBezierCurvePoint_Linear(Pt1, Pt2, Pt3, Pt4, t);
    default: return GetBezierCurvePoint_Cubic(Pt1, Pt2, Pt3, Pt4, t);
  }
}

// The same parabola as the quadratic Bezier, ordered by powers of t: it starts at BXY1 heading for
// BXY2 and ends at BXY3. t is not limited to 0 to 1 here; SampleSegment supplies only that range.
TFPoint TM2dEditor::GetBSplinePoint(const TFPoint& BXY1, const TFPoint& BXY2, const TFPoint& BXY3, double t) {
  if ((BXY1.X == BXY3.X && BXY1.Y == BXY3.Y) || t == 0) return BXY1;
  const double t2 = t * t;
  return {BXY1.X + (BXY1.X - 2 * BXY2.X + BXY3.X) * t2 + (2 * BXY2.X - 2 * BXY1.X) * t,
          BXY1.Y + (BXY1.Y - 2 * BXY2.Y + BXY3.Y) * t2 + (2 * BXY2.Y - 2 * BXY1.Y) * t};
}

// ===== Single segments =====

bool TM2dEditor::Convert_BzCurveToTConstFPoints(const TFPoint& XY1, const TFPoint& CP1, const TFPoint& CP2,
                                                const TFPoint& XY2, TValueUnit aDataUnit, int32_t startID,
                                                const double* pMinSegLength, TBezierCurveType aBezierCurveType,
                                                bool blSimplifyPoints, TConstFPoints& aPoints, int32_t& aPointNum) {
  aPointNum = 0;
  const double d = SampleSpacing(aDataUnit, pMinSegLength);
  TWriter w(aPoints, startID);
  bool sampled = false;
  const auto eval = [&](double t) { return GetBezierCurvePoint(XY1, CP1, CP2, XY2, t, aBezierCurveType); };
  if (!SampleSegment(XY1, PositionalEnd(CP1, CP2, XY2, aBezierCurveType), d, eval, w, sampled)) return false;
  aPointNum = w.Written();
  if (sampled && blSimplifyPoints) aPointNum = Simplify(aPoints, startID, aPointNum);
  // False has two meanings, told apart by aPointNum: 1 when the ends coincide and only the start
  // was written, 0 when the points did not fit.
  return sampled;
}

bool TM2dEditor::Convert_BSplineToTConstFPoints(const TFPoint& BXY1, const TFPoint& BXY2, const TFPoint& BXY3,
                                                TValueUnit aDataUnit, int32_t startID, const double* pMinSegLength,
                                                bool blSimplifyPoints, TConstFPoints& aPoints, int32_t& aPointNum) {
  aPointNum = 0;
  const double d = SampleSpacing(aDataUnit, pMinSegLength);
  TWriter w(aPoints, startID);
  bool sampled = false;
  const auto eval = [&](double t) { return GetBSplinePoint(BXY1, BXY2, BXY3, t); };
  if (!SampleSegment(BXY1, BXY3, d, eval, w, sampled)) return false;
  aPointNum = w.Written();
  if (sampled && blSimplifyPoints) aPointNum = Simplify(aPoints, startID, aPointNum);
  return sampled;
}

// ===== Chains =====

bool TM2dEditor::Convert_BzCurvesToTConstFPoints(PBzPoint aBzCurvesHead, PBzPoint aBzCurvesTail, TValueUnit aDataUnit,
                                                 int32_t startID, bool aClosedPolygon, const double* pMinSegLength,
                                                 TBezierCurveType aBezierCurveType, TConstFPoints& aPoints,
                                                 int32_t& aPointNum) {
  (void)aBzCurvesTail;  // the chain is followed from its head
  aPointNum = 0;
  if (aBzCurvesHead == nullptr) return false;
  const double d = SampleSpacing(aDataUnit, pMinSegLength);
  TWriter w(aPoints, startID);
  PBzPoint last = aBzCurvesHead;
  for (PBzPoint p = aBzCurvesHead; p != nullptr; p = p->next) {
    last = p;
    // A segment ends where the next begins, so its own XY2 counts only at the tail and a cubic
    // chain has no gaps.
    const TFPoint& end = p->next != nullptr ? p->next->XY1 : p->XY2;
    const auto eval = [&](double t) { return GetBezierCurvePoint(p->XY1, p->CP1, p->CP2, end, t, aBezierCurveType); };
    bool sampled = false;
    if (!SampleSegment(p->XY1, PositionalEnd(p->CP1, p->CP2, end, aBezierCurveType), d, eval, w, sampled))
      return false;
  }
  // Closing adds one point, a straight edge back to the head, unless the last XY2 is already
  // there.
  if (aClosedPolygon && !SamePoint(last->XY2, aBzCurvesHead->XY1) && !w.Put(aBzCurvesHead->XY1)) return false;
  if (w.Written() == 0) return false;
  aPointNum = Simplify(aPoints, startID, w.Written());
  return aPointNum > 0;
}

bool TM2dEditor::Convert_BSplinesToTConstFPoints(PVecPoint aBSPlinesHead, PVecPoint aBSplinesTail,
                                                 TValueUnit aDataUnit, int32_t startID, bool aClosedPolygon,
                                                 const double* pMinSegLength, TConstFPoints& aPoints,
                                                 int32_t& aPointNum) {
  (void)aBSplinesTail;
  aPointNum = 0;
  std::vector<TFPoint> P;
  for (PVecPoint p = aBSPlinesHead; p != nullptr; p = p->next) P.push_back(p->XY);
  const size_t n = P.size();
  if (n < 3) return false;
  const double d = SampleSpacing(aDataUnit, pMinSegLength);
  TWriter w(aPoints, startID);
  bool sampled = false;
  // A piece from aFrom controlled by aCtrl to aTo, appended after the run so far.
  const auto piece = [&](const TFPoint& aFrom, const TFPoint& aCtrl, const TFPoint& aTo) {
    const auto eval = [&](double t) { return GetBSplinePoint(aFrom, aCtrl, aTo, t); };
    return SampleSegment(aFrom, aTo, d, eval, w, sampled);
  };
  if (!aClosedPolygon) {
    if (!w.Put(P[0])) return false;
    TFPoint from = P[0];
    // Midpoints of the legs are the joints and the control points shape the pieces, so neighbours
    // share a tangent there. Four points give P0 to M01, M01 to M12 and M12 to P3, controlled by
    // P0, P1 and P2; the first is straight because its control is its start.
    for (size_t i = 0; i + 1 < n; ++i) {
      const TFPoint to = i + 2 == n ? P[n - 1] : Mid(P[i], P[i + 1]);
      if (!piece(from, P[i], to)) return false;
      from = to;
    }
  } else {
    const TFPoint first = Mid(P[0], P[1]);
    if (!w.Put(first)) return false;
    TFPoint from = first;
    for (size_t i = 0; i + 1 < n; ++i) {
      // On the first pass from and to are both the midpoint of P[0] and P[1], so that piece writes
      // a single point. The curved ones follow, and P[0] gets its own piece last.
      const TFPoint to = Mid(P[i], P[i + 1]);
      if (!piece(from, P[i], to)) return false;
      from = to;
    }
    const TFPoint toHead = Mid(P[n - 1], P[0]);
    if (!piece(from, P[n - 1], toHead) || !piece(toHead, P[0], first)) return false;
  }
  aPointNum = Simplify(aPoints, startID, w.Written());
  return aPointNum > 2;
}

// ===== NURBS =====

bool TM2dEditor::Convert_NurbCurvesToTConstFPoints(PNurbControlPoint aNurbCtrlPtsHead,
                                                   PNurbControlPoint aNurbCtrlPtsTail, TValueUnit aDataUnit,
                                                   int32_t startID, bool aClosedPolygon, bool aSmoothNurbPolygon,
                                                   const double* pMinSegLength, int32_t aDegreeK,
                                                   TConstFPoints& aPoints, int32_t& aPointNum) {
  (void)aNurbCtrlPtsTail;
  aPointNum = 0;
  std::vector<TFPoint> P;
  std::vector<double> W;
  for (PNurbControlPoint p = aNurbCtrlPtsHead; p != nullptr; p = p->next) {
    P.push_back(p->nbCtrlXY);
    W.push_back(p->nbCtrlWeight);
  }
  const size_t nCaller = P.size();
  if (nCaller < 3) return false;

  // Sample count from the longest leg of the caller's control polygon.
  double L = 0;
  for (size_t i = 1; i < nCaller; ++i) L = std::max(L, Distance(P[i - 1], P[i]));
  // These steps are for the whole curve, not for each leg: a longest leg of 50 at spacing 1 gives
  // 50 samples. Control points added below to close the curve do not count here.
  const int64_t m = StepCount(L, SampleSpacing(aDataUnit, pMinSegLength));
  if (m < 0) return false;

  const TFPoint firstCtrl = P.front(), lastCtrl = P.back();
  if (aClosedPolygon && aSmoothNurbPolygon) {
    // The same midpoint at both ends makes the clamped curve start and finish on the closing leg,
    // so it can close without the corner that repeating the first point may leave.
    const TFPoint mid = Mid(firstCtrl, lastCtrl);
    P.insert(P.begin(), mid), W.insert(W.begin(), 1.0);
    P.push_back(mid), W.push_back(1.0);
  } else if (aClosedPolygon) {
    P.push_back(firstCtrl), W.push_back(W.front());
  }
  const int32_t N = static_cast<int32_t>(P.size());
  // K is the order, one more than the polynomial degree: 3 gives quadratic pieces.
  const int32_t K = aDegreeK;
  // An order outside 1 .. N has no basis over these control points.
  if (K < 1 || K > N) return false;

  // Clamped uniform knots x[1 .. N + K]: K zeros, 1, 2, ..., then N - K + 1 repeated K times.
  const int32_t nKnots = N + K;
  // Slot 0 is unused, so indices run from 1. N 5 and K 3 give the eight knots 0, 0, 0, 1, 2, 3, 3,
  // 3.
  std::vector<double> x(size_t(nKnots) + 1, 0.0);
  for (int32_t i = 2; i <= nKnots; ++i) x[size_t(i)] = (i > K && i < N + 2) ? x[size_t(i) - 1] + 1 : x[size_t(i) - 1];
  const double tLast = x[size_t(nKnots)];

  std::vector<TFPoint> samples;
  samples.reserve(size_t(m) + 1);
  std::vector<double> basis(size_t(nKnots) + 1);
  for (int64_t s = 0; s < m; ++s) {
    // s stops before m, so the samples end one step short of the last knot: m 6 over the range 0
    // to 3 gives 0, 0.5 and so on up to 2.5.
    double t = double(s) * double(N - K + 1) / double(m);
    if (std::fabs(tLast - t) <= cKnotSnap) t = tLast;
    // Cox-de Boor: order 1 on half-open spans, then orders 2 .. K.
    for (int32_t i = 1; i < nKnots; ++i) basis[size_t(i)] = (x[size_t(i)] <= t && t < x[size_t(i) + 1]) ? 1.0 : 0.0;
    // Updated in place: slot i needs the lower-order values of i and i + 1, and with i rising the
    // latter is not yet overwritten. With N 5, K 3 and t 0.5, slots 1 to 3 end as 0.25, 0.625 and
    // 0.125.
    for (int32_t k = 2; k <= K; ++k) {
      for (int32_t i = 1; i <= nKnots - k; ++i) {
        const double bi = basis[size_t(i)], bi1 = basis[size_t(i) + 1];
        const double dl = x[size_t(i + k - 1)] - x[size_t(i)], dr = x[size_t(i + k)] - x[size_t(i + 1)];
        // Repeated knots make dl or dr zero; such a term counts as 0 instead of dividing by zero.
        const double left = (bi != 0 && dl != 0) ? (t - x[size_t(i)]) * bi / dl : 0.0;
        const double right = (bi1 != 0 && dr != 0) ? (x[size_t(i + k)] - t) * bi1 / dr : 0.0;
        basis[size_t(i)] = left + right;
      }
    }
    // The half-open spans leave every basis at zero on the last knot, so the last control point is
    // given full weight by hand.
    if (t == tLast) basis[size_t(N)] = 1.0;
    double sum = 0;
    for (int32_t i = 1; i <= N; ++i) sum += basis[size_t(i)] * W[size_t(i) - 1];
    // Only a parameter with no weighted basis has no point; a curve point at the origin is kept.
    if (sum == 0) continue;
    TFPoint q{0, 0};
    for (int32_t i = 1; i <= N; ++i) {
      const double r = basis[size_t(i)] * W[size_t(i) - 1] / sum;
      q.X += r * P[size_t(i) - 1].X;
      q.Y += r * P[size_t(i) - 1].Y;
    }
    samples.push_back(q);
  }

  if (aClosedPolygon && aSmoothNurbPolygon) {
    if (samples.size() >= 2) samples[0] = samples[1];
  } else if (aClosedPolygon) {
    if (!samples.empty()) samples[0] = firstCtrl;
  } else {
    // The loop stopped short of the last knot, so an open curve needs its end added; the first
    // sample is then set to the exact control point.
    if (samples.empty() || !SamePoint(samples.back(), lastCtrl)) samples.push_back(lastCtrl);
    samples[0] = firstCtrl;
  }

  TWriter w(aPoints, startID);
  for (const TFPoint& q : samples)
    if (!w.Put(q)) return false;
  if (w.Written() == 0) return false;
  aPointNum = Simplify(aPoints, startID, w.Written());
  return aPointNum > 1;
}
