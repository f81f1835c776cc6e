#include "M2dShapeDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dSimd.h"

namespace {

constexpr double cTwoPi = 2 * std::numbers::pi;
constexpr double cHalfPi = std::numbers::pi / 2;
// Same-point tolerance of the list form's full-circle test.
constexpr double cListFullCircleTol = 1e-7;

TM2dManager& M2d() { return *TM2dManager::Instance(); }

// Each coordinate within 1e-10 (the kernel's IsEqual), as one comparison per coordinate.
inline bool IsSamePoint(double ax, double ay, double x, double y) {
  return std::fabs(ax - x) <= cFloatEqualEps && std::fabs(ay - y) <= cFloatEqualEps;
}

bool IsUsableStep(double aDTheta) { return std::isfinite(aDTheta) && aDTheta > 0; }

// Points of one flattened run written from aOut[0]; -1 means the run would not fit in
// aCapacity points (nothing is written past it).
using TRunCount = int64_t;
constexpr TRunCount cRunOverflow = -1;

// Upper bound of the points of a circle outline at step aDTheta: each quadrant has at most
// floor((pi/2) / dTheta) + 1 steps, one more for rounding at the quarter turn.
int64_t CircleRunBound(double aDTheta) {
  const double q = cHalfPi / aDTheta;
  if (q > cConstPointsCapacity) return int64_t(cConstPointsCapacity) + 1;
  return 4 * (static_cast<int64_t>(q) + 2);
}

// The circle outline of radius aRad about (aCX, aCY) at step aDTheta.
TRunCount CircleRun(double aCX, double aCY, double aRad, double aDTheta, const TFPoint* pStartXY,
                    TRotateOrient aOrient, TFPoint* aOut, int64_t aCapacity) {
  // A quarter turn of more steps than the capacity cannot fit; refusing it up front also
  // bounds the loop when rounding makes many steps duplicates.
  if (cHalfPi / aDTheta > static_cast<double>(aCapacity)) return cRunOverflow;

  // First quadrant, counter-clockwise from (cx + r, cy) while X lies right of the centre.
  int64_t n = 0;
  for (int64_t k = 0;; ++k) {
    const double a = static_cast<double>(k) * aDTheta;
    const double x = aCX + aRad * std::cos(a);
    if (!(x > aCX)) break;
    const double y = aCY + aRad * std::sin(a);
    if (n > 0 && IsSamePoint(aOut[n - 1].X, aOut[n - 1].Y, x, y)) continue;
    if (n >= aCapacity) return cRunOverflow;
    aOut[n++] = {x, y};
  }
  if (4 * n > aCapacity) return cRunOverflow;

  // Mirror images: in X about cx (reversed), through the centre, in Y about cy (reversed).
  const TFPoint* q = aOut;
  TFPoint* second = aOut + n;
  TFPoint* third = aOut + 2 * n;
  TFPoint* fourth = aOut + 3 * n;
  for (int64_t i = 0; i < n; ++i) {
    const TFPoint& p = q[n - 1 - i];
    second[i] = {aCX - (p.X - aCX), p.Y};
    fourth[i] = {p.X, aCY - (p.Y - aCY)};
  }
  for (int64_t i = 0; i < n; ++i) third[i] = {aCX - (q[i].X - aCX), aCY - (q[i].Y - aCY)};

  const int64_t total = 4 * n;
  if (aOrient == oCW) std::reverse(aOut, aOut + total);

  if (pStartXY != nullptr) {
    double angle = 0;
    M2d().VectorAngle_Radian(pStartXY->X - aCX, pStartXY->Y - aCY, angle);
    if (!IsEqual(angle, 0)) {
      const double c = std::cos(angle), s = std::sin(angle);
      for (int64_t i = 0; i < total; ++i) M2d().RotateXY(aCX, aCY, aOut[i].X, aOut[i].Y, c, s, aOut[i].X, aOut[i].Y);
    }
  }
  return total;
}

// Sweep and step of an arc that is not a full circle.
struct TArcPlan {
  double S = 0;     // signed sweep
  double step = 0;  // signed angular step
};

bool PlanArc(const TFPoint& c, const TFPoint& s, const TFPoint& e, TRotateOrient aOrient, double aDTheta,
             TArcPlan& aPlan) {
  // S starts at 0 so that an end on the centre (no angle) sweeps a whole turn.
  double S = 0;
  M2d().VectorsAngle_Radian_ByOrient(s.X - c.X, s.Y - c.Y, e.X - c.X, e.Y - c.Y, aOrient, S);
  if (!std::isfinite(S)) return false;
  if (IsEqual(S, 0)) S = cTwoPi;
  if (aOrient == oCCW && S < 0) S += cTwoPi;
  aPlan.S = S;
  aPlan.step = aOrient == oCCW ? aDTheta : -aDTheta;
  return true;
}

int64_t ArcRunBound(const TArcPlan& aPlan) {
  const double steps = std::fabs(aPlan.S) / std::fabs(aPlan.step);
  if (steps > cConstPointsCapacity) return int64_t(cConstPointsCapacity) + 1;
  return static_cast<int64_t>(steps) + 3;  // the steps, one for rounding, the end point
}

// Arc angles are taken in blocks: cos and sin are evaluated exactly at the first angle a0
// of a block and combined with those of the offsets j * step (j < cArcBlock) by the
// angle-addition formula; both are kept per step (StepAngles). Each value is within a few
// ulps of the direct one and no error accumulates along the arc.
constexpr int cArcBlock = 16;

// Number of angles a = k * step with |a| < sweep (k = 0, 1, ...). |k * step| grows with k, so
// the first k that fails the test ends the run; aSteps (sweep / |step|) is only an estimate.
int64_t ArcTurnCount(double aSweep, double aStep, double aSteps) {
  const double absStep = std::fabs(aStep);
  int64_t k = static_cast<int64_t>(std::ceil(aSteps));
  while (k > 0 && !(static_cast<double>(k - 1) * absStep < aSweep)) --k;
  while (static_cast<double>(k) * absStep < aSweep) ++k;
  return k;
}

// Writes a run of points into aOut, skipping each point that equals the one written before
// it (or the one before the run); refuses to write past aCapacity.
class TRunWriter {
public:
  TRunWriter(const TFPoint* pPrev, TFPoint* aOut, int64_t aCapacity)
      : FOut(aOut), FCapacity(aCapacity),
        // NaN matches no point, so the first point is always written when there is none before.
        FLastX(pPrev != nullptr ? pPrev->X : std::numeric_limits<double>::quiet_NaN()),
        FLastY(pPrev != nullptr ? pPrev->Y : std::numeric_limits<double>::quiet_NaN()) {}

  int64_t Count() const { return FCount; }

  // False when the point would not fit.
  bool Put(double x, double y) {
    if (IsSamePoint(FLastX, FLastY, x, y)) return true;
    if (FCount >= FCapacity) return false;
    FOut[FCount++] = {x, y};
    FLastX = x, FLastY = y;
    return true;
  }
  // A block of points none of which repeats the one before it: copied as they stand.
  bool PutFresh(const TFPoint* p, int n) {
    if (n == 0) return true;
    if (FCount + n > FCapacity) return false;
    std::memcpy(FOut + FCount, p, sizeof(TFPoint) * static_cast<size_t>(n));
    FCount += n;
    FLastX = p[n - 1].X, FLastY = p[n - 1].Y;
    return true;
  }
  double LastX() const { return FLastX; }
  double LastY() const { return FLastY; }
  bool PutExact(const TFPoint& p) {  // always written, even when it repeats the last point
    if (FCount >= FCapacity) return false;
    FOut[FCount++] = p;
    return true;
  }

private:
  TFPoint* FOut;
  int64_t FCapacity;
  double FLastX, FLastY;  // the point written last
  int64_t FCount = 0;
};

// cos and sin of one step's angles: the offsets j * step of a block (j < cArcBlock) and the
// block starts k0 * step (k0 = 0, cArcBlock, ...), filled as far as an arc has needed them.
// Each value is std::cos or std::sin of the very angle the arc loop would pass, so a kept
// value is the same bits as a fresh one.
struct TStepAngles {
  double step = std::numeric_limits<double>::quiet_NaN();  // matches no step: empty
  int offsets = 0;
  // The offsets from index 1, padded before and after for the vector kernel.
  double offCos[1 + cArcBlock + cArcKernelPad] = {}, offSin[1 + cArcBlock + cArcKernelPad] = {};
  std::vector<double> startCos, startSin;
};

// Steps of recent arcs, per thread, by a hash of the step's bits. Arcs of one nominal radius
// differ in the last bits of their radius and so of their step; a few hundred slots keep
// the steps of a drawing's usual radii. Block starts are kept up to a few full turns.
constexpr size_t cStepSlots = 256;
constexpr size_t cKeptBlockStarts = 64;

TStepAngles& StepAngles(double aStep, int aOffsets) {
  thread_local std::vector<TStepAngles> slots(cStepSlots);
  uint64_t bits;
  std::memcpy(&bits, &aStep, sizeof bits);
  TStepAngles& t = slots[static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 56) % cStepSlots];
  if (!(t.step == aStep)) {
    t.step = aStep;
    t.offsets = 0;
    t.startCos.clear();
    t.startSin.clear();
  }
  for (int j = t.offsets; j < aOffsets; ++j) {
    t.offCos[1 + j] = std::cos(j * aStep);
    t.offSin[1 + j] = std::sin(j * aStep);
  }
  t.offsets = std::max(t.offsets, aOffsets);
  return t;
}

// cos and sin of the block start a0 = k0 * step (k0 a multiple of aBlock).
void BlockStart(TStepAngles& aAngles, int64_t k0, int aBlock, double& aCos, double& aSin) {
  // Only blocks of the full size line up with the kept starts.
  const int64_t b = k0 / cArcBlock;
  if (aBlock != cArcBlock || b >= static_cast<int64_t>(cKeptBlockStarts)) {
    const double a0 = static_cast<double>(k0) * aAngles.step;
    aCos = std::cos(a0), aSin = std::sin(a0);
    return;
  }
  while (static_cast<int64_t>(aAngles.startCos.size()) <= b) {
    const double a0 = static_cast<double>(static_cast<int64_t>(aAngles.startCos.size()) * cArcBlock) * aAngles.step;
    aAngles.startCos.push_back(std::cos(a0));
    aAngles.startSin.push_back(std::sin(a0));
  }
  aCos = aAngles.startCos[static_cast<size_t>(b)], aSin = aAngles.startSin[static_cast<size_t>(b)];
}

// The arc's points: the start turned by a = k * step while |a| < |S|, duplicates skipped
// (the first against *pPrev when given), then the exact end point.
TRunCount ArcRun(const TFPoint& c, const TFPoint& s, const TFPoint& e, const TArcPlan& aPlan,
                 const TFPoint* pPrev, TFPoint* aOut, int64_t aCapacity) {
  const double sweep = std::fabs(aPlan.S);
  const double steps = sweep / std::fabs(aPlan.step);
  if (steps > static_cast<double>(aCapacity)) return cRunOverflow;
  const int64_t count = ArcTurnCount(sweep, aPlan.step, steps);
  const int block = static_cast<int>(std::min<int64_t>(count, cArcBlock));
  TStepAngles& angles = StepAngles(aPlan.step, block);

  // The start turned about the centre by the angle (cosA, sinA), as TM2dManager::RotateXY does.
  const double cx = c.X, cy = c.Y, dx = s.X - c.X, dy = s.Y - c.Y;
  TRunWriter out(pPrev, aOut, aCapacity);
  TFPoint pts[cArcBlock + cArcKernelPad];
  for (int64_t k0 = 0; k0 < count; k0 += block) {
    double bc, bs;
    BlockStart(angles, k0, block, bc, bs);
    const int jEnd = static_cast<int>(std::min<int64_t>(block, count - k0));
    const bool repeats = M2dArcBlockPoints(cx, cy, dx, dy, bc, bs, angles.offCos + 1, angles.offSin + 1, jEnd, out.LastX(),
                                           out.LastY(), pts);
    if (!repeats) {
      if (!out.PutFresh(pts, jEnd)) return cRunOverflow;
      continue;
    }
    for (int j = 0; j < jEnd; ++j)
      if (!out.Put(pts[j].X, pts[j].Y)) return cRunOverflow;
  }
  if (!out.PutExact(e)) return cRunOverflow;
  return out.Count();
}

// Replaces the list's points by heap copies of aRun.
void FillList(TFPointList* aPtLst, const TFPoint* aRun, int64_t aCount) {
  for (int64_t i = 0; i < aCount; ++i) aPtLst->Add(NewHeapRecord(aRun[i]));
}

bool SetCount(TRunCount aRun, int32_t& aPointNum) {
  if (aRun <= 0) return false;
  aPointNum = static_cast<int32_t>(aRun);
  return true;
}

}  // namespace

double TM2dShapeDecoder::MinCircleSegmentHeightMil() const { return gMinSegmentMil; }

void TM2dShapeDecoder::SetMinCircleSegmentHeightMil(double aMil) { SetMinSegmentMil(aMil); }

double TM2dShapeDecoder::CircleSegmentAngle(double aRadius) {
  const double h = cShapePointTol;
  // A radius below h has no real half chord; 0 stands in for the square root of a negative.
  const double q = h * (aRadius - h);
  const double halfChord = q > 0 ? std::sqrt(q) : (std::isnan(q) ? q : 0.0);
  FArcHalfSegMinMil = halfChord;
  const double dTheta = aRadius <= h ? cTwoPi / FMinCircleSegmentCount : std::atan(h / halfChord);
  return LimitSegmentAngle(dTheta);
}

double TM2dShapeDecoder::LimitSegmentAngle(double aDTheta) const {
  if (std::isnan(aDTheta)) return aDTheta;  // stays unusable instead of becoming a valid step
  if (Round(cTwoPi / aDTheta) < FMinCircleSegmentCount) return cTwoPi / FMinCircleSegmentCount;
  return aDTheta;
}

bool TM2dShapeDecoder::CircleToPolygon(double aCX, double aCY, double aRad, int32_t startID, const TFPoint* pStartXY,
                                       TRotateOrient aOrient, TConstFPoints& aPolygon, int32_t& aPointNum) {
  aPointNum = 0;
  if (!(aRad > 0) || !TConstFPoints::ValidRange(startID, 0)) return false;
  const double dTheta = CircleSegmentAngle(aRad);
  if (!IsUsableStep(dTheta)) return false;
  const int64_t room = int64_t(TConstFPoints::Capacity) - startID;
  return SetCount(CircleRun(aCX, aCY, aRad, dTheta, pStartXY, aOrient, aPolygon.Items + startID, room), aPointNum);
}

bool TM2dShapeDecoder::CircleToPolygon_TFPointList(double aCX, double aCY, double aRad, TFPointList* aPtLst,
                                                   const TFPoint* pStartXY, TRotateOrient aOrient) {
  if (aPtLst == nullptr) return false;
  M2d().Clear_TFPointList(aPtLst, true);  // frees the list's own points, never borrowed ones
  if (!(aRad > 0)) return false;
  const double dTheta = CircleSegmentAngle(aRad);
  if (!IsUsableStep(dTheta)) return false;
  const int64_t bound = std::min<int64_t>(CircleRunBound(dTheta), TConstFPoints::Capacity);
  std::vector<TFPoint> run(static_cast<size_t>(bound));
  const TRunCount n = CircleRun(aCX, aCY, aRad, dTheta, pStartXY, aOrient, run.data(), bound);
  if (n <= 0) return false;
  FillList(aPtLst, run.data(), n);
  return true;
}

bool TM2dShapeDecoder::ArcToPolyLine02(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                       TRotateOrient arcOrient, int32_t startID, TConstFPoints& Lines,
                                       int32_t& aPointNum, double* pArcSegLength) {
  aPointNum = 0;
  if (!TConstFPoints::ValidRange(startID, 0)) return false;
  const double R = std::hypot(arcStart.X - arcCenter.X, arcStart.Y - arcCenter.Y);
  if (!(R > cFloatEqualEps) || !std::isfinite(R)) return false;
  // An end point on the centre gives no direction to end at: it fails as a zero radius does.
  if (!(std::hypot(arcEnd.X - arcCenter.X, arcEnd.Y - arcCenter.Y) > cFloatEqualEps)) return false;
  if (IsEqual(arcStart.X, arcEnd.X, cShapePointTol) && IsEqual(arcStart.Y, arcEnd.Y, cShapePointTol))
    return CircleToPolygon(arcCenter.X, arcCenter.Y, R, startID, &arcStart, arcOrient, Lines, aPointNum);

  const double dTheta = CircleSegmentAngle(R);
  if (pArcSegLength != nullptr) *pArcSegLength = FArcHalfSegMinMil;
  TArcPlan plan;
  if (!IsUsableStep(dTheta) || !PlanArc(arcCenter, arcStart, arcEnd, arcOrient, dTheta, plan)) return false;
  const TFPoint* prev = startID > 0 ? &Lines[startID - 1] : nullptr;
  const int64_t room = int64_t(TConstFPoints::Capacity) - startID;
  return SetCount(ArcRun(arcCenter, arcStart, arcEnd, plan, prev, Lines.Items + startID, room), aPointNum);
}

bool TM2dShapeDecoder::ArcToPolyLine01(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                       TRotateOrient arcOrient, TConstFPoints& Lines, int32_t& aPointNum,
                                       double* pArcSegLength) {
  return ArcToPolyLine02(arcCenter, arcStart, arcEnd, arcOrient, 0, Lines, aPointNum, pArcSegLength);
}

bool TM2dShapeDecoder::ArcToPolyLine_TFPointList(const TFPoint& arcCenter, const TFPoint& arcStart,
                                                 const TFPoint& arcEnd, TRotateOrient arcOrient, TFPointList* aPtLst,
                                                 double* pArcSegLength) {
  if (aPtLst == nullptr) return false;
  M2d().Clear_TFPointList(aPtLst, true);  // frees the list's own points, never borrowed ones
  const double R = std::hypot(arcStart.X - arcCenter.X, arcStart.Y - arcCenter.Y);
  if (!(R > cFloatEqualEps) || !std::isfinite(R)) return false;
  if (!(std::hypot(arcEnd.X - arcCenter.X, arcEnd.Y - arcCenter.Y) > cFloatEqualEps)) return false;  // as above
  if (IsEqual(arcStart.X, arcEnd.X, cListFullCircleTol) && IsEqual(arcStart.Y, arcEnd.Y, cListFullCircleTol))
    return CircleToPolygon_TFPointList(arcCenter.X, arcCenter.Y, R, aPtLst, &arcStart, arcOrient);

  const double dTheta = CircleSegmentAngle(R);
  if (pArcSegLength != nullptr) *pArcSegLength = FArcHalfSegMinMil;
  TArcPlan plan;
  if (!IsUsableStep(dTheta) || !PlanArc(arcCenter, arcStart, arcEnd, arcOrient, dTheta, plan)) return false;
  const int64_t bound = std::min<int64_t>(ArcRunBound(plan), TConstFPoints::Capacity);
  std::vector<TFPoint> run(static_cast<size_t>(bound));
  const TRunCount n = ArcRun(arcCenter, arcStart, arcEnd, plan, nullptr, run.data(), bound);
  if (n <= 0) return false;
  FillList(aPtLst, run.data(), n);
  return true;
}

int32_t TM2dShapeDecoder::ArcsToPolyLines(std::span<const TArcSpec> aArcs, std::vector<TFPoint>& aPoints,
                                          std::vector<size_t>& aRunEnds) {
  int32_t refused = 0;
  aRunEnds.reserve(aRunEnds.size() + aArcs.size());
  // Each arc as ArcToPolyLine01 flattens it, into scratch room of its bound, then appended.
  std::vector<TFPoint> scratch;
  const auto run = [&](int64_t aBound, const auto& aWrite) {
    const int64_t bound = std::min<int64_t>(aBound, TConstFPoints::Capacity);
    if (scratch.size() < static_cast<size_t>(bound)) scratch.resize(static_cast<size_t>(bound));
    const TRunCount n = aWrite(scratch.data(), bound);
    if (n > 0) aPoints.insert(aPoints.end(), scratch.begin(), scratch.begin() + n);
    return n > 0;
  };
  for (const TArcSpec& a : aArcs) {
    bool ok = false;
    const double R = std::hypot(a.Start.X - a.Center.X, a.Start.Y - a.Center.Y);
    if (R > cFloatEqualEps && std::isfinite(R)) {
      const double dTheta = CircleSegmentAngle(R);
      if (IsEqual(a.Start.X, a.End.X, cShapePointTol) && IsEqual(a.Start.Y, a.End.Y, cShapePointTol)) {
        ok = IsUsableStep(dTheta) && run(CircleRunBound(dTheta), [&](TFPoint* aOut, int64_t aRoom) {
               return CircleRun(a.Center.X, a.Center.Y, R, dTheta, &a.Start, a.Orient, aOut, aRoom);
             });
      } else {
        TArcPlan plan;
        ok = IsUsableStep(dTheta) && PlanArc(a.Center, a.Start, a.End, a.Orient, dTheta, plan) &&
             run(ArcRunBound(plan), [&](TFPoint* aOut, int64_t aRoom) {
               return ArcRun(a.Center, a.Start, a.End, plan, nullptr, aOut, aRoom);
             });
      }
    }
    refused += !ok;
    aRunEnds.push_back(aPoints.size());
  }
  return refused;
}
