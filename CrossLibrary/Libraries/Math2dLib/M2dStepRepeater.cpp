/*
 * Moves points by datum, rotation, X mirror and shift, and works out such placements from point
 * pairs. Forward calls reduce their arguments to a TPlacement and end in one of two formulas,
 * Place or, where the angle counts as zero, ShiftOnly. Reverse calls undo the same steps in
 * opposite order. A chain is composed by carrying three reference points through it and deriving
 * one placement from where they land; reversing a chain relies on that result. No state is kept
 * between calls, so a bound transform needs its parameters handed back to it at every point.
 */
#include "M2dStepRepeater.h"

#include <algorithm>
#include <cmath>

#include "M2dManager.h"
#include "M2dQueryer.h"

namespace {

TM2dManager& M2d() { return *TM2dManager::Instance(); }
const TM2dQueryer& Queryer() { return *TM2dQueryer::Instance(); }

constexpr double cDegToRad = 3.14159265358979323846 / 180.0;

// The placement's fields as plain values (the record is packed), with cosine and sine.
struct TPlacement {
  TFPoint datum;
  TFPoint shift;
  double cosA;
  double sinA;
  bool mirror;
  // Taken from the cosine and sine rather than from the angle, so a full turn of 360 degrees
  // counts as no rotation too.
  bool rotates;  // false: the rotation is skipped
};

// Both tests are needed, because near zero the cosine hardly changes. At 0.0001 degrees it is only
// about 1.5e-12 below 1 and passes as equal, while the sine is about 1.7e-6 and keeps the rotation
// alive.
bool SkipsRotation(double aCosA, double aSinA) { return IsEqual(aCosA, 1) && IsEqual(aSinA, 0); }

// Computes a cosine and a sine for every rotating placement, so callers with many points should
// build this once and reuse it, as PlaceRange does.
TPlacement PlacementOf(const TStepRepeat& r) {
  TPlacement p{r.srDatumnXY, r.srShiftXY, 1, 0, r.srMirrorX != 0, false};
  const double deg = r.srCcwRotDeg;
  // An angle within the tolerance of zero keeps the exact 1 and 0 set above.
  if (!IsEqual(deg, 0)) {
    p.cosA = std::cos(deg * cDegToRad);
    p.sinA = std::sin(deg * cDegToRad);
  }
  p.rotates = !SkipsRotation(p.cosA, p.sinA);
  return p;
}

// Order matters: the point is taken relative to the datum, rotated, and only then mirrored.
// Mirroring first would turn it the opposite way.
inline TFPoint Place(const TPlacement& p, const TFPoint& aXY) {
  double x = aXY.X - p.datum.X, y = aXY.Y - p.datum.Y;
  if (p.rotates) {
    // The new x waits in rx because the next line still needs the unrotated x.
    const double rx = p.cosA * x - p.sinA * y;
    y = p.sinA * x + p.cosA * y;
    x = rx;
  }
  return {p.datum.X + p.shift.X + (p.mirror ? -x : x), p.datum.Y + p.shift.Y + y};
}

// Place without rotation, with the datum cancelled out: D + S - (P - D) is S + 2D - P. For D.X =
// 10, S.X = 5 and P.X = 12, mirrored, both give 13. Unmirrored, the datum drops out entirely and
// adds no rounding.
inline TFPoint ShiftOnly(const TPlacement& p, const TFPoint& aXY) {
  return {p.shift.X + (p.mirror ? 2 * p.datum.X - aXY.X : aXY.X), p.shift.Y + aXY.Y};
}

// Replaces every point of [aFirst, aLast) by its placed image; the identity does nothing.
void PlaceRange(TFPoint* aFirst, TFPoint* aLast, const TStepRepeat& aStpRpt) {
  if (aFirst == aLast || Queryer().IsEmpty_TStepRepeat(aStpRpt)) return;
  const TPlacement p = PlacementOf(aStpRpt);
  // Decided once for the whole range by the angle itself. An angle of 360 therefore goes through
  // Place, which then skips the turning.
  if (IsEqual(aStpRpt.srCcwRotDeg, 0)) {
    for (TFPoint* q = aFirst; q != aLast; ++q) *q = ShiftOnly(p, *q);
  } else {
    for (TFPoint* q = aFirst; q != aLast; ++q) *q = Place(p, *q);
  }
}

}  // namespace

// ===== Forward transforms =====

TFPoint TM2dStepRepeater::GetStepRepeatXY_Quick(const TFPoint& aXY, const TFPoint& datumnXY, double CosA,
                                                double SinA, TBool32 mirrorX, const TFPoint& shiftXY) const {
  const TPlacement p{datumnXY, shiftXY, CosA, SinA, mirrorX != 0, !SkipsRotation(CosA, SinA)};
  return Place(p, aXY);
}

TFPoint TM2dStepRepeater::GetStepRepeatXY0(const TFPoint& aXY, const TFPoint& datumnXY, double ccwRotDeg,
                                           TBool32 mirrorX, const TFPoint& shiftXY) const {
  const double r = ccwRotDeg * cDegToRad;
  return GetStepRepeatXY_Quick(aXY, datumnXY, std::cos(r), std::sin(r), mirrorX, shiftXY);
}

TFPoint TM2dStepRepeater::GetStepRepeatXY1(const TFPoint& aXY, const TStepRepeat& aStpRpt) const {
  return Place(PlacementOf(aStpRpt), aXY);
}

TFPoint TM2dStepRepeater::GetStepRepeatXY2(const TFPoint& aXY, const TConstStepRepeats& aStpRpts,
                                           int32_t aStpRptNum) const {
  TFPoint q = aXY;
  // Placements past the limit are dropped silently. A negative count needs no check, since the
  // loop then never runs.
  const int32_t n = std::min(aStpRptNum, cMaxChainCount);
  for (int32_t i = 0; i < n; ++i) q = GetStepRepeatXY1(q, aStpRpts[i]);
  return q;
}

TFPoint TM2dStepRepeater::GetShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, TBool32 mirrorX,
                                     const TFPoint& shiftXY) const {
  return ShiftOnly(TPlacement{datumnXY, shiftXY, 1, 0, mirrorX != 0, false}, aXY);
}

TFPoint TM2dStepRepeater::GetOnlyShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, double, double,
                                         TBool32 mirrorX, const TFPoint& shiftXY) const {
  return GetShiftXY(aXY, datumnXY, mirrorX, shiftXY);
}

TFPoint TM2dStepRepeater::GetNonStepRepeatXY(const TFPoint& aXY, const TFPoint&, double, double, TBool32,
                                             const TFPoint&) const {
  return aXY;
}

// ===== Reverse transforms =====

TFPoint TM2dStepRepeater::GetReverseStepRepeatXY0(const TFPoint& aStpRptXY, const TFPoint& datumnXY,
                                                  double ccwRotDeg, TBool32 mirrorX, const TFPoint& shiftXY) const {
  // Undoes Place from the last step back: shift, mirror, rotation. With D = (10, 0), S = (5, 0),
  // mirror and 90 degrees, (12, 0) is placed at (15, 2). Here that becomes (10, 2), stays there
  // when mirrored about X = 10, and turns by -90 degrees back to (12, 0).
  TFPoint q{aStpRptXY.X - shiftXY.X, aStpRptXY.Y - shiftXY.Y};
  if (mirrorX != 0) q.X = 2 * datumnXY.X - q.X;
  if (!IsEqual(ccwRotDeg, 0)) M2d().RotateXY_Degree(datumnXY.X, datumnXY.Y, q.X, q.Y, -ccwRotDeg, q.X, q.Y);
  return q;
}

TFPoint TM2dStepRepeater::GetReverseStepRepeatXY1(const TFPoint& aStpRptXY, const TStepRepeat& aStpRpt) const {
  const TFPoint shift = aStpRpt.srShiftXY;  // copied: the packed field is not 8-byte aligned
  return GetReverseStepRepeatXY0(aStpRptXY, aStpRpt.srDatumnXY, aStpRpt.srCcwRotDeg, aStpRpt.srMirrorX, shift);
}

TFPoint TM2dStepRepeater::GetReverseStepRepeatXY2(const TFPoint& aStpRptXY, const TConstStepRepeats& aStpRpts,
                                                  int32_t aStpRptNum) const {
  if (aStpRptNum <= 0) return aStpRptXY;
  TStepRepeat one;
  GetSimpleStepRepeat(aStpRpts, aStpRptNum, one);
  return GetReverseStepRepeatXY1(aStpRptXY, one);
}

bool TM2dStepRepeater::GetQuickStepRepeatCosSin(const TStepRepeat& aStpRpt, double& aCosA, double& aSinA) const {
  const TPlacement p = PlacementOf(aStpRpt);
  aCosA = p.cosA;
  aSinA = p.sinA;
  return true;
}

// ===== Deriving and composing placements =====

void TM2dStepRepeater::GetStepRepeatInfo0(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2,
                                          const TFPoint& org3, const TFPoint& new1, const TFPoint& new2,
                                          const TFPoint& new3, double& ccwRotDeg, TBool32& MirrorX,
                                          TFPoint& shiftXY) const {
  const TFPoint a{org2.X - org1.X, org2.Y - org1.Y}, b{org3.X - org1.X, org3.Y - org1.Y};
  const TFPoint c{new2.X - new1.X, new2.Y - new1.Y}, e{new3.X - new1.X, new3.Y - new1.Y};
  // Cross products of the two edges leaving the first point; their signs give the orientation of
  // each triangle. If either set of points is collinear the product is 0 and no mirror is
  // reported.
  const double ka = a.X * b.Y - a.Y * b.X, kn = c.X * e.Y - c.Y * e.X;
  const bool mirror = ka * kn < 0;

  double angO, angN;
  M2d().VectorAngle_Degree(a.X, a.Y, angO);
  M2d().VectorAngle_Degree(c.X, c.Y, angN);
  // A mirror in X turns a direction of t degrees into 180 - t, so this recovers the direction
  // before mirroring: 30 becomes 150, and 200 becomes 340. The 360 is added to keep the result
  // from going negative.
  if (mirror) angN = angN >= 180 ? 180 - angN + 360 : 180 - angN;

  // Only the first edge sets the angle; the third point serves the mirror test alone. Equal
  // directions give 360 in the last branch, which RegularDegree_Float brings back into range.
  double theta;
  if (IsEqual(angO, 0)) theta = angN;
  else if (angN > angO) theta = angN - angO;
  else theta = 360 - (angO - angN);
  M2d().RegularDegree_Float(theta);

  // Rotates and mirrors org1 about the datum without shifting it; what still separates it from
  // new1 is the shift. Any datum therefore works, as the shift absorbs the difference. For org (0,
  // 0), (1000, 0), (0, 1000) and new (5, 0), (5, 1000), (1005, 0) about the origin, the result is
  // 90 degrees, mirrored, shift (5, 0).
  TFPoint p;
  M2d().RotateXY_Degree(DatumnXY.X, DatumnXY.Y, org1.X, org1.Y, theta, p.X, p.Y);
  if (mirror) p.X = 2 * DatumnXY.X - p.X;
  ccwRotDeg = theta;
  MirrorX = mirror ? 1 : 0;
  shiftXY = {new1.X - p.X, new1.Y - p.Y};
}

TStepRepeat TM2dStepRepeater::GetStepRepeatInfo1(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2,
                                                 const TFPoint& org3, const TFPoint& new1, const TFPoint& new2,
                                                 const TFPoint& new3) const {
  double deg;
  TBool32 mirror;
  TFPoint shift;
  GetStepRepeatInfo0(DatumnXY, org1, org2, org3, new1, new2, new3, deg, mirror, shift);
  return GetStepRepeatInfo2(DatumnXY, deg, mirror, shift);
}

TStepRepeat TM2dStepRepeater::GetStepRepeatInfo2(const TFPoint& DatumnXY, double ccwRotDeg, TBool32 MirrorX,
                                                 const TFPoint& shiftXY) const {
  TStepRepeat r{};
  r.srNX = r.srNY = 1;
  r.srDatumnXY = DatumnXY;
  r.srCcwRotDeg = ccwRotDeg;
  r.srMirrorX = MirrorX;
  r.srShiftXY = shiftXY;
  return r;
}

namespace {
// Carries the three reference points through the chain and derives the one placement about
// aDatum that does the same.
void ComposeChain(const TM2dStepRepeater& aRepeater, const TStepRepeat* aChain, int32_t aCount,
                  const TFPoint& aDatum, TStepRepeat& aResult) {
  // Placements keep lengths, so three points not on one line fix the combined result. The first
  // edge points along +X, so its direction after the chain, with any mirror undone, is the
  // combined angle.
  const TFPoint o1{0, 0}, o2{1000, 0}, o3{0, 1000};
  TFPoint n1 = o1, n2 = o2, n3 = o3;
  for (int32_t i = 0; i < aCount; ++i) {
    n1 = aRepeater.GetStepRepeatXY1(n1, aChain[i]);
    n2 = aRepeater.GetStepRepeatXY1(n2, aChain[i]);
    n3 = aRepeater.GetStepRepeatXY1(n3, aChain[i]);
  }
  double deg;
  TBool32 mirror;
  TFPoint shift;
  aRepeater.GetStepRepeatInfo0(aDatum, o1, o2, o3, n1, n2, n3, deg, mirror, shift);
  // Only these four fields are written; the repetition fields stay as the caller set them.
  aResult.srDatumnXY = aDatum;
  aResult.srCcwRotDeg = deg;
  aResult.srMirrorX = mirror;
  aResult.srShiftXY = shift;
}
}  // namespace

void TM2dStepRepeater::GetSimpleStepRepeat(const TConstStepRepeats& aStpRpts, int32_t aStpRptNum,
                                           TStepRepeat& aSimpleStepRepeat) const {
  // Built in a local and assigned last, so the output may be one of the chain's own records.
  TStepRepeat r{};
  const int32_t n = std::min(aStpRptNum, cMaxChainCount);
  if (n > 0) ComposeChain(*this, aStpRpts.Items, n, aStpRpts[0].srDatumnXY, r);
  aSimpleStepRepeat = r;
}

TStepRepeat TM2dStepRepeater::MergeTwoStepRepeats(const TStepRepeat& frStpRpt, const TStepRepeat& toStpRpt) const {
  const TStepRepeat chain[2] = {frStpRpt, toStpRpt};
  TStepRepeat r{};
  r.srNX = r.srNY = 1;
  ComposeChain(*this, chain, 2, frStpRpt.srDatumnXY, r);
  return r;
}

// ===== Placed pieces =====

TFRect TM2dStepRepeater::GetStepRepeatMinMax(const TFRect& aMinMax, const TStepRepeat& aStpRpt, double& aRotCosA,
                                             double& aRotSinA) const {
  // A box of placed corners, not of the placed outline: at 45 degrees a unit square gives a box
  // about 1.414 wide, even if the outline inside it is smaller.
  const TPlacement p = PlacementOf(aStpRpt);
  aRotCosA = p.cosA;
  aRotSinA = p.sinA;
  const TFPoint corners[4] = {
      {aMinMax.Left, aMinMax.Bottom}, {aMinMax.Right, aMinMax.Bottom}, {aMinMax.Right, aMinMax.Top},
      {aMinMax.Left, aMinMax.Top}};
  // The same test as in PlaceRange, so corners and outline points go through the same formula.
  const bool shiftOnly = IsEqual(aStpRpt.srCcwRotDeg, 0);
  TFRect box;
  for (int i = 0; i < 4; ++i) {
    const TFPoint q = shiftOnly ? ShiftOnly(p, corners[i]) : Place(p, corners[i]);
    if (i == 0) {
      box = {q.X, q.Y, q.X, q.Y};
      continue;
    }
    box.Left = std::min(box.Left, q.X);
    box.Right = std::max(box.Right, q.X);
    box.Bottom = std::min(box.Bottom, q.Y);
    box.Top = std::max(box.Top, q.Y);
  }
  return box;
}

void TM2dStepRepeater::StepRepeat_TDynFPoints(TDynFPoints& aPoints, const TStepRepeat& aStpRpt) const {
  PlaceRange(aPoints.data(), aPoints.data() + aPoints.size(), aStpRpt);
}

void TM2dStepRepeater::StepRepeat_TDynDynFPoints(TDynDynFPoints& aPolygons, const TStepRepeat& aStpRpt) const {
  for (TDynFPoints& polygon : aPolygons) StepRepeat_TDynFPoints(polygon, aStpRpt);
}

void TM2dStepRepeater::StepRepeat_TConstFPoints(TConstFPoints& aPoints, int32_t aPtNum,
                                                const TStepRepeat& aStpRpt) const {
  const int32_t n = std::clamp(aPtNum, 0, TConstFPoints::Capacity);
  PlaceRange(aPoints.Items, aPoints.Items + n, aStpRpt);
}

// ===== Rotation and mirror =====

bool TM2dStepRepeater::Has_MrX_Rotate_TStepRepeat(const TStepRepeat& aStpRpt) const {
  // Compares the angle with 0 only, so 360 degrees counts as rotated here although Place would not
  // turn the point.
  return !IsEqual(aStpRpt.srCcwRotDeg, 0) || aStpRpt.srMirrorX != 0;
}

bool TM2dStepRepeater::Has_MrX_Rotate_TDynStepRepeats(const TDynStepRepeats& aStpRpts) const {
  return std::any_of(aStpRpts.begin(), aStpRpts.end(),
                     [&](const TStepRepeat& r) { return Has_MrX_Rotate_TStepRepeat(r); });
}

bool TM2dStepRepeater::Has_MrX_Rotate_TEditStepRepeat(const TEditStepRepeat& aEdStpRpt) const {
  return Has_MrX_Rotate_TDynStepRepeats(aEdStpRpt.esStepRepeats);
}

bool TM2dStepRepeater::Has_MrX_Rotate_TDynEditStepRepeats(const TDynEditStepRepeats& aEdStpRpts) const {
  return std::any_of(aEdStpRpts.begin(), aEdStpRpts.end(),
                     [&](const TEditStepRepeat& e) { return Has_MrX_Rotate_TEditStepRepeat(e); });
}

bool TM2dStepRepeater::Convert_Break_MirrorRotate(const TDynEditStepRepeats& oEdStpRpts,
                                                  TDynEditStepRepeats& nEdStpRpts) const {
  // Built in a local: the caller may pass the same array twice.
  TDynEditStepRepeats out;
  if (oEdStpRpts.empty() || !Has_MrX_Rotate_TDynEditStepRepeats(oEdStpRpts)) {
    nEdStpRpts.clear();
    return false;
  }
  for (const TEditStepRepeat& src : oEdStpRpts) {
    // An index rather than a reference, because push_back on out may move the pieces already
    // stored.
    const size_t first = out.size();  // the pieces made for this source piece start here
    TEditStepRepeat base = src;
    base.esStepRepeats.clear();
    // The base piece goes in before its placements are looked at, so it stays in the output even
    // when all of them move to other pieces.
    out.push_back(std::move(base));
    for (const TStepRepeat& r : src.esStepRepeats) {
      if (!Has_MrX_Rotate_TStepRepeat(r)) {
        out[first].esStepRepeats.push_back(r);
        continue;
      }
      // On a match this copy keeps r's shift, because the piece's outline has not been moved by r.
      TStepRepeat pure = r;
      pure.srCcwRotDeg = 0;
      pure.srMirrorX = 0;
      bool matched = false;
      for (size_t i = first; i < out.size() && !matched; ++i) {
        if (IsEqual(out[i].esPieceCcwRotDeg, r.srCcwRotDeg) && (out[i].esPieceMirrorX != 0) == (r.srMirrorX != 0)) {
          out[i].esStepRepeats.push_back(pure);
          matched = true;
        }
      }
      if (matched) continue;
      TEditStepRepeat piece = src;
      piece.esStepRepeats.clear();
      // Applies all of r to the outline, shift included, so the box must be measured afterwards
      // from the moved points.
      StepRepeat_TDynFPoints(piece.esPiecePoints, r);
      TFRect box;
      Queryer().GetMinMax_TDynFPoints1(piece.esPiecePoints, box);
      piece.esPieceMinMax = box;
      piece.esPieceDatumn = r.srDatumnXY;
      piece.esOldPieceMinMax = src.esPieceMinMax;
      piece.esOldPieceStpRpt = r;
      // The outline already holds the shift. With a shift of (50, 0), leaving it here would put
      // the piece at 100 instead of 50.
      pure.srShiftXY = TFPoint{0, 0};
      piece.esStepRepeats.push_back(pure);
      out.push_back(std::move(piece));
    }
  }
  // Assigned only after the loop, since src refers into the input, which may be this same array.
  nEdStpRpts = std::move(out);
  return !nEdStpRpts.empty();
}

// ===== Binding a per-point transform =====

void TM2dStepRepeater::UpdateStepRepeatValue(const TStepRepeat* pStpRpt, TGetStepRepeatXYFunc& aFuncGetXY,
                                             double& aCosA, double& aSinA, TFPoint& aDatumnXY, TFPoint& aShiftXY,
                                             double& aCcwRotDeg, TBool32& aMirrorX) const {
  using namespace std::placeholders;
  // Without a placement aCcwRotDeg is left untouched, so the caller must not read it unless it was
  // set beforehand.
  if (pStpRpt == nullptr) {
    // The binding stores the raw this pointer, so the function must not be called after this
    // object is gone.
    aFuncGetXY = std::bind(&TM2dStepRepeater::GetNonStepRepeatXY, this, _1, _2, _3, _4, _5, _6);
    aDatumnXY = aShiftXY = TFPoint{0, 0};
    aMirrorX = 0;
    aCosA = 1;
    aSinA = 0;
    return;
  }
  const TStepRepeat r = *pStpRpt;
  if (IsEqual(r.srCcwRotDeg, 0)) {
    aFuncGetXY = std::bind(&TM2dStepRepeater::GetOnlyShiftXY, this, _1, _2, _3, _4, _5, _6);
    // GetOnlyShiftXY ignores these two, but they are set so that the caller never passes on stale
    // values.
    aCosA = 1;
    aSinA = 0;
  } else {
    aFuncGetXY = std::bind(&TM2dStepRepeater::GetStepRepeatXY, this, _1, _2, _3, _4, _5, _6);
    aCcwRotDeg = r.srCcwRotDeg;
    // Computed once here, so the calls made for each point need no trigonometry.
    aCosA = std::cos(r.srCcwRotDeg * cDegToRad);
    aSinA = std::sin(r.srCcwRotDeg * cDegToRad);
  }
  const TFPoint shift = r.srShiftXY;
  aDatumnXY = r.srDatumnXY;
  aShiftXY = shift;
  aMirrorX = r.srMirrorX;
}
