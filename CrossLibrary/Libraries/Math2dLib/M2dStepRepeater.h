// Step-and-repeat placements of pieces on a panel: a point P goes to D + S + M(R(P - D)),
// rotated about the datum D, mirrored in X about D when srMirrorX is set, then shifted by S.
// Forward, reverse and chained transforms of points and outlines, placements derived from
// three reference points, chains composed into one placement, bounding boxes of placed
// pieces, and the split of editable pieces into pieces whose placements are pure shifts.
// Leans on the vector arithmetic of TM2dManager and the queries of TM2dQueryer. Stateless.
#pragma once

#include <cstdint>
#include <functional>

#include "M2dQueryer.h"  // EAbstractError
#include "M2dTypes.h"
#include "UtyBase.h"

class TAbstractM2dStepRepeater : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
  virtual void M2dStepRepeaterProc() { throw EAbstractError(); }
  virtual bool M2dStepRepeaterFunc() { throw EAbstractError(); }
};

// A per-point transform bound once (UpdateStepRepeatValue) and called in tight loops.
using TGetStepRepeatXYFunc = std::function<TFPoint(const TFPoint& aXY, const TFPoint& datumnXY, double CosA,
                                                   double SinA, TBool32 mirrorX, const TFPoint& shiftXY)>;

class TM2dStepRepeater : public TAbstractM2dStepRepeater, public TCountedSingleton<TM2dStepRepeater> {
public:
  TM2dStepRepeater() : TAbstractM2dStepRepeater("TM2dStepRepeater") {}

  // Chains are read from a fixed array of 50; a larger count is taken as 50.
  static constexpr int32_t cMaxChainCount = TConstStepRepeats::Capacity;

  // ===== Forward transforms =====
  // The rotation is skipped only when CosA is 1 and SinA is 0 (within 1e-10), so that tiny
  // rotations (from measured fiducials) still turn the point.
  TFPoint GetStepRepeatXY_Quick(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA,
                                TBool32 mirrorX, const TFPoint& shiftXY) const;
  TFPoint GetStepRepeatXY(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA, TBool32 mirrorX,
                          const TFPoint& shiftXY) const {
    return GetStepRepeatXY_Quick(aXY, datumnXY, CosA, SinA, mirrorX, shiftXY);
  }
  TFPoint GetStepRepeatXY0(const TFPoint& aXY, const TFPoint& datumnXY, double ccwRotDeg, TBool32 mirrorX,
                           const TFPoint& shiftXY) const;
  TFPoint GetStepRepeatXY1(const TFPoint& aXY, const TStepRepeat& aStpRpt) const;
  // The placements 0 .. aStpRptNum - 1 applied in order, each about its own datum; a count
  // of 0 or less gives aXY.
  TFPoint GetStepRepeatXY2(const TFPoint& aXY, const TConstStepRepeats& aStpRpts, int32_t aStpRptNum) const;
  // Mirror and shift only: X = S.X + (m ? 2 D.X - P.X : P.X), Y = S.Y + P.Y.
  TFPoint GetShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, TBool32 mirrorX, const TFPoint& shiftXY) const;
  // GetShiftXY in the shape of GetStepRepeatXY (CosA and SinA ignored).
  TFPoint GetOnlyShiftXY(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA, TBool32 mirrorX,
                         const TFPoint& shiftXY) const;
  // aXY unchanged, in the shape of GetStepRepeatXY.
  TFPoint GetNonStepRepeatXY(const TFPoint& aXY, const TFPoint& datumnXY, double CosA, double SinA,
                             TBool32 mirrorX, const TFPoint& shiftXY) const;

  // ===== Reverse transforms (the source point of a placed point) =====
  TFPoint GetReverseStepRepeatXY0(const TFPoint& aStpRptXY, const TFPoint& datumnXY, double ccwRotDeg,
                                  TBool32 mirrorX, const TFPoint& shiftXY) const;
  TFPoint GetReverseStepRepeatXY1(const TFPoint& aStpRptXY, const TStepRepeat& aStpRpt) const;
  // The chain composed first (GetSimpleStepRepeat), then reversed; a count of 0 or less gives
  // aStpRptXY.
  TFPoint GetReverseStepRepeatXY2(const TFPoint& aStpRptXY, const TConstStepRepeats& aStpRpts,
                                  int32_t aStpRptNum) const;
  // Cosine and sine of the placement's angle (exactly 1 and 0 for angle 0). Always true.
  bool GetQuickStepRepeatCosSin(const TStepRepeat& aStpRpt, double& aCosA, double& aSinA) const;

  // ===== Deriving and composing placements =====
  // The placement about DatumnXY that takes org1, org2, org3 to new1, new2, new3: mirrored
  // when the two triangles have opposite orientation; the angle in [0, 360).
  void GetStepRepeatInfo0(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2, const TFPoint& org3,
                          const TFPoint& new1, const TFPoint& new2, const TFPoint& new3, double& ccwRotDeg,
                          TBool32& MirrorX, TFPoint& shiftXY) const;
  // The same as a record: the default placement (srNX = srNY = 1, no pitch) with the datum,
  // angle, mirror flag and shift filled in.
  TStepRepeat GetStepRepeatInfo1(const TFPoint& DatumnXY, const TFPoint& org1, const TFPoint& org2,
                                 const TFPoint& org3, const TFPoint& new1, const TFPoint& new2,
                                 const TFPoint& new3) const;
  TStepRepeat GetStepRepeatInfo2(const TFPoint& DatumnXY, double ccwRotDeg, TBool32 MirrorX,
                                 const TFPoint& shiftXY) const;
  // One placement equal to the chain, about the first placement's datum. Unlike the other
  // record makers it leaves srNX = srNY = 0 (all repetition fields zero); a count of 0 or
  // less gives the all-zero record.
  void GetSimpleStepRepeat(const TConstStepRepeats& aStpRpts, int32_t aStpRptNum,
                           TStepRepeat& aSimpleStepRepeat) const;
  // frStpRpt then toStpRpt as one placement about frStpRpt's datum (srNX = srNY = 1).
  TStepRepeat MergeTwoStepRepeats(const TStepRepeat& frStpRpt, const TStepRepeat& toStpRpt) const;

  // ===== Placed pieces =====
  // Bounding box of the placed corners of aMinMax; aRotCosA, aRotSinA receive the cosine and
  // sine of the placement's angle.
  TFRect GetStepRepeatMinMax(const TFRect& aMinMax, const TStepRepeat& aStpRpt, double& aRotCosA,
                             double& aRotSinA) const;
  // In place; an empty outline or an identity placement changes nothing. The fixed-array
  // form transforms aPtNum points from index 0 (clamped to the buffer).
  void StepRepeat_TDynFPoints(TDynFPoints& aPoints, const TStepRepeat& aStpRpt) const;
  void StepRepeat_TDynDynFPoints(TDynDynFPoints& aPolygons, const TStepRepeat& aStpRpt) const;
  void StepRepeat_TConstFPoints(TConstFPoints& aPoints, int32_t aPtNum, const TStepRepeat& aStpRpt) const;

  // ===== Rotation and mirror in placements and pieces =====
  bool Has_MrX_Rotate_TStepRepeat(const TStepRepeat& aStpRpt) const;
  bool Has_MrX_Rotate_TDynStepRepeats(const TDynStepRepeats& aStpRpts) const;
  bool Has_MrX_Rotate_TEditStepRepeat(const TEditStepRepeat& aEdStpRpt) const;
  bool Has_MrX_Rotate_TDynEditStepRepeats(const TDynEditStepRepeats& aEdStpRpts) const;
  // Splits the pieces so that no placement rotates or mirrors: each rotated or mirrored
  // placement moves to a piece whose outline already carries that placement. False (and an
  // empty output) for empty input or when nothing rotates or mirrors. New pieces keep the
  // source piece's esPieceCcwRotDeg and esPieceMirrorX: their outlines already hold the
  // first placement's shift, so matching a later placement to them by its own angle would
  // add its shift twice.
  bool Convert_Break_MirrorRotate(const TDynEditStepRepeats& oEdStpRpts, TDynEditStepRepeats& nEdStpRpts) const;

  // ===== Binding a per-point transform =====
  // Picks the cheapest method for the placement (none, mirror-and-shift, full) and its
  // parameters. aCcwRotDeg is written only for a rotating placement.
  void UpdateStepRepeatValue(const TStepRepeat* pStpRpt, TGetStepRepeatXYFunc& aFuncGetXY, double& aCosA,
                             double& aSinA, TFPoint& aDatumnXY, TFPoint& aShiftXY, double& aCcwRotDeg,
                             TBool32& aMirrorX) const;
};
