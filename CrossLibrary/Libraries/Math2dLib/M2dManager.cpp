#include "M2dManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "M2dGlobals.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dSimd.h"
#include "UtyDataManager.h"

namespace {
const TUtyDataManager& DataManager() { return *TUtyDataManager::Instance(); }
const TM2dQueryer& Queryer() { return *TM2dQueryer::Instance(); }
TM2dShapeDecoder& ShapeDecoder() { return *TM2dShapeDecoder::Instance(); }

constexpr double cPi = std::numbers::pi;
constexpr double cTwoPi = 2.0 * std::numbers::pi;
constexpr double cHalfSqrt2 = 0.707106781186547;  // the normal of a zero-length vector, per axis

// Brings v into [0, aPeriod) by adding or subtracting whole periods. Large magnitudes are
// reduced with fmod first, so the loop stays short and ends even where v - aPeriod == v;
// fmod is exact, as is each subtraction above one period, so the result is the plain loop's.
// Non-finite values stay as they are.
double RegularPeriod(double v, double aPeriod) {
  if (!std::isfinite(v)) return v;
  if (std::fabs(v) >= 1e6) v = std::fmod(v, aPeriod);
  while (v < 0) v += aPeriod;
  while (v >= aPeriod) v -= aPeriod;
  return v;
}

// Signed angle from u to v in [-pi, pi); false (a untouched) when u or v has zero length.
bool SignedAngle(double ux, double uy, double vx, double vy, double& a) {
  if (IsEqual(ux, vx) && IsEqual(uy, vy)) {
    a = 0;
    return true;
  }
  const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  if (IsEqual(lu, 0) || IsEqual(lv, 0)) return false;
  const double c = std::clamp((ux * vx + uy * vy) / (lu * lv), -1.0, 1.0);
  a = std::acos(c);
  if (!((ux * vy - uy * vx) > 0)) a = -a;  // zero or negative cross product: clockwise
  return true;
}

// The signed angle as a turn in the given sense: [0, period) for oCCW, [-period, 0) for oCW.
// Plain IEEE comparisons: -0.0 is not negative (CCW keeps 0) but is >= 0 (CW gives -period).
double TurnByOrient(double a, TRotateOrient aOrient, double aPeriod) {
  if (aOrient == oCCW) return a < 0 ? a + aPeriod : a;
  return a >= 0 ? a - aPeriod : a;
}

}  // namespace

// ===== Angles =====

double TM2dManager::DegreeToRadian(double aDegree) { return aDegree * (cPi / 180.0); }
double TM2dManager::RadianToDegree(double aRadian) { return aRadian * (180.0 / cPi); }

void TM2dManager::RegularDegree_Int(int32_t& aDegree) { aDegree = QuickDegreeIndex(aDegree); }
void TM2dManager::RegularDegree_Float(double& aDegree) { aDegree = RegularPeriod(aDegree, 360.0); }
void TM2dManager::RegularRadian(double& aRadian) { aRadian = RegularPeriod(aRadian, cTwoPi); }

double TM2dManager::QuickSin(int32_t aDegree) { return gSinTable[QuickDegreeIndex(aDegree)]; }
double TM2dManager::QuickCos(int32_t aDegree) { return gCosTable[QuickDegreeIndex(aDegree)]; }
double TM2dManager::QuickTan(int32_t aDegree) { return gTanTable[QuickDegreeIndex(aDegree)]; }

// ===== Rotation =====

void TM2dManager::RotateXY_Radian(double cX, double cY, double aX, double aY, double aRadian, double& nX,
                                  double& nY) {
  RotateXY(cX, cY, aX, aY, std::cos(aRadian), std::sin(aRadian), nX, nY);
}

void TM2dManager::RotateXY_Degree(double cX, double cY, double aX, double aY, double aDegree, double& nX,
                                  double& nY) {
  RotateXY_Radian(cX, cY, aX, aY, DegreeToRadian(aDegree), nX, nY);
}

void TM2dManager::RotateXY_DegreeQuick(double cX, double cY, double aX, double aY, int32_t aDegree, double& nX,
                                       double& nY) {
  RegularDegree_Int(aDegree);
  const double dx = aX - cX, dy = aY - cY;
  switch (aDegree) {
    case 90: nX = cX - dy, nY = cY + dx; return;
    case 180: nX = cX - dx, nY = cY - dy; return;
    case 270: nX = cX + dy, nY = cY - dx; return;
    default: RotateXY(cX, cY, aX, aY, gCosTable[aDegree], gSinTable[aDegree], nX, nY);
  }
}

// ===== Vectors =====

void TM2dManager::VectorAdd(double ux, double uy, double vx, double vy, double& nx, double& nY) {
  nx = ux + vx;
  nY = uy + vy;
}

void TM2dManager::VectorSub(double ux, double uy, double vx, double vy, double& nx, double& nY) {
  nx = ux - vx;
  nY = uy - vy;
}

void TM2dManager::VectorScale(double ux, double uy, double aScale, double& vX, double& vY) {
  vX = ux * aScale;
  vY = uy * aScale;
}

void TM2dManager::VectorDotProduct(double ux, double uy, double vx, double vy, double& aDotProduct) {
  aDotProduct = ux * vx + uy * vy;
}

void TM2dManager::VectorCrossProduct(double ux, double uy, double vx, double vy, double& aCrossProduct) {
  aCrossProduct = ux * vy - uy * vx;
}

void TM2dManager::VectorNormalize(double uX, double uY, double& vX, double& vY) {
  const double len = std::hypot(uX, uY);
  if (IsEqual(len, 0)) {
    vX = vY = cHalfSqrt2;
    return;
  }
  vX = uX / len;
  vY = uY / len;
}

void TM2dManager::VectorAngle_Radian(double vX, double vY, double& aRadian) {
  // Exact zero tests: the axis directions come out exactly.
  if (vX != 0 && vY != 0) aRadian = std::atan2(vY, vX);
  else if (vX == 0 && vY != 0) aRadian = vY > 0 ? cPi / 2 : -cPi / 2;
  else if (vY == 0 && vX != 0) aRadian = vX < 0 ? cPi : 0;
  else aRadian = 0;
  RegularRadian(aRadian);
}

void TM2dManager::VectorAngle_Degree(double vX, double vY, double& aDegree) {
  double r;
  VectorAngle_Radian(vX, vY, r);
  aDegree = RadianToDegree(r);
}

void TM2dManager::VectorsAngle_Radian(double ux, double uy, double vx, double vy, double& aRadian) {
  double a;
  if (SignedAngle(ux, uy, vx, vy, a)) aRadian = a;
}

void TM2dManager::VectorsAngle_Degree(double ux, double uy, double vx, double vy, double& aDegree) {
  double a;
  if (SignedAngle(ux, uy, vx, vy, a)) aDegree = RadianToDegree(a);
}

void TM2dManager::VectorsAngle_Radian_ByOrient(double ux, double uy, double vx, double vy,
                                               TRotateOrient aRotateOrient, double& aRadian) {
  double a = aRadian;  // a zero vector leaves the incoming value to be adjusted
  SignedAngle(ux, uy, vx, vy, a);
  aRadian = TurnByOrient(a, aRotateOrient, cTwoPi);
}

void TM2dManager::VectorsAngle_Degree_ByOrient(double ux, double uy, double vx, double vy,
                                               TRotateOrient aRotateOrient, double& aDegree) {
  double a;
  if (SignedAngle(ux, uy, vx, vy, a)) aDegree = RadianToDegree(TurnByOrient(a, aRotateOrient, cTwoPi));
  else aDegree = TurnByOrient(aDegree, aRotateOrient, 360.0);
}

void TM2dManager::VectorMoveAlong(double sx, double sy, double ex, double ey, double oX, double oY, double moveL,
                                  double& nX, double& nY) {
  nX = oX;
  nY = oY;
  if (IsEqual(moveL, 0) || (sx == ex && sy == ey)) return;
  if (sy == ey) {
    nX = ex > sx ? oX + moveL : oX - moveL;
  } else if (sx == ex) {
    nY = ey > sy ? oY + moveL : oY - moveL;
  } else {
    const double dx = ex - sx, dy = ey - sy, len = std::hypot(dx, dy);
    nX = oX + dx * moveL / len;
    nY = oY + dy * moveL / len;
  }
}

void TM2dManager::VectorMoveAlong01(double aX, double aY, double uX, double uY, double moveL, double& nAX,
                                    double& nAY) {
  double vx, vy;
  VectorNormalize(uX, uY, vx, vy);
  nAX = aX + vx * moveL;
  nAY = aY + vy * moveL;
}

// ===== Lines =====

void TM2dManager::LineShift(double sx, double sy, double ex, double ey, double offsetL, double& nsx, double& nsy,
                            double& nex, double& ney) {
  const double dx = ex - sx, dy = ey - sy;
  const double nx = offsetL >= 0 ? dy : -dy;
  const double ny = offsetL >= 0 ? -dx : dx;
  const double d = std::fabs(offsetL);
  VectorMoveAlong01(sx, sy, nx, ny, d, nsx, nsy);
  VectorMoveAlong01(ex, ey, nx, ny, d, nex, ney);
}

void TM2dManager::LineSidePoint(double sx, double sy, double ex, double ey, double offsetL, double& midX,
                                double& midY, double& sideX, double& sideY) {
  midX = (sx + ex) / 2;
  midY = (sy + ey) / 2;
  sideX = midX;
  sideY = midY;
  if (IsEqual(std::hypot(ex - sx, ey - sy), 0)) return;
  const double h = std::hypot(midX - sx, midY - sy);
  double px, py;
  VectorMoveAlong(sx, sy, ex, ey, sx, sy, std::sqrt(h * h + offsetL * offsetL), px, py);
  RotateXY_Radian(sx, sy, px, py, std::atan2(offsetL, h), sideX, sideY);
}

void TM2dManager::LineSidePoint0(double sx, double sy, double ex, double ey, double offsetL, double aX, double aY,
                                 double& aSideX, double& aSideY) {
  aSideX = aX;
  aSideY = aY;
  if (IsEqual(std::hypot(ex - sx, ey - sy), 0)) return;
  const double h = std::hypot(aX - sx, aY - sy);
  double px, py;
  VectorMoveAlong(sx, sy, ex, ey, sx, sy, std::sqrt(h * h + offsetL * offsetL), px, py);
  RotateXY_Radian(sx, sy, px, py, std::atan2(-offsetL, h), aSideX, aSideY);
}

// ===== Record makers and normalisers =====

TFPoint TM2dManager::FPoint(double x, double y) { return {x, y}; }

TFRect TM2dManager::FRect(double aLeft, double aTop, double aRight, double aBottom, bool aDoCheck) {
  if (!aDoCheck) return {aLeft, aTop, aRight, aBottom};
  return {std::min(aLeft, aRight), std::max(aTop, aBottom), std::max(aLeft, aRight), std::min(aTop, aBottom)};
}

TFRect TM2dManager::FRect1(const TFPoint& aXY, const TFPoint& bXY) { return FRect(aXY.X, aXY.Y, bXY.X, bXY.Y, true); }

TStepRepeat TM2dManager::StepRepeat(const TFPoint& datumnXY, double ccwDeg, TBool32 mirrorX, const TFPoint& shiftXY) {
  TStepRepeat r;
  r.srDatumnXY = datumnXY;
  r.srCcwRotDeg = ccwDeg;
  r.srMirrorX = mirrorX;
  r.srShiftXY = shiftXY;
  return r;
}

TFPoint TM2dManager::Add_TFPoint(const TFPoint& aXY, const TFPoint& bXY) { return {aXY.X + bXY.X, aXY.Y + bXY.Y}; }

TFPoint TM2dManager::GetDXY(const TFPoint& frXY, const TFPoint& toXY) { return {toXY.X - frXY.X, toXY.Y - frXY.Y}; }

void TM2dManager::RegularMinMax(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) {
  if (aMinX > aMaxX) std::swap(aMinX, aMaxX);
  if (aMinY > aMaxY) std::swap(aMinY, aMaxY);
}

void TM2dManager::Regular_TRect(TRect& aRect) {
  if (aRect.Right < aRect.Left) std::swap(aRect.Left, aRect.Right);
  if (aRect.Bottom < aRect.Top) std::swap(aRect.Top, aRect.Bottom);
}

void TM2dManager::SwapTVecPoint(TVecPoint& vPt1, TVecPoint& vPt2) { std::swap(vPt1.XY, vPt2.XY); }

// ===== Lists of heap records =====

void TM2dManager::Add_TFLineArcList_Point(TFLineArcList* aLnArcLst, const TFPoint& aXY) {
  if (aLnArcLst == nullptr) return;
  if (aLnArcLst->Count() > 0) {
    auto* last = static_cast<PFLineArc>(aLnArcLst->Last());
    if (last != nullptr && last->laType == 0 && last->laPtNum < 3) {
      last->laPts[last->laPtNum++] = aXY;
      return;
    }
  }
  auto* run = NewZeroedHeapRecord<TFLineArc>();
  run->laType = 0;
  run->laPtNum = 1;
  run->laPts[0] = aXY;
  aLnArcLst->Add(run);
}

void TM2dManager::Add_TFLineArcList_Arc(TFLineArcList* aLnArcLst, const TFPoint& arcSXY, const TFPoint& arcEXY,
                                        const TFPoint& arcCXY, TRotateOrient aOrnt) {
  if (aLnArcLst == nullptr) return;
  auto* arc = NewZeroedHeapRecord<TFLineArc>();
  arc->laType = 1;
  arc->laArcSXY = arcSXY;
  arc->laArcEXY = arcEXY;
  arc->laArcCXY = arcCXY;
  arc->laArcOrnt = aOrnt;
  aLnArcLst->Add(arc);
}

void TM2dManager::Delete_TFPointList(TFPointList* aPointLst, const TFRect& delMinMax, bool aDoDispose) {
  if (aPointLst == nullptr) return;
  // One compacting pass keeps the survivors' order. A borrowed point is dropped, never freed.
  int32_t kept = 0;
  const int32_t n = aPointLst->Count();
  void** items = aPointLst->List();
  for (int32_t i = 0; i < n; ++i) {
    auto* p = static_cast<PFPoint>(items[i]);
    const bool inside = p != nullptr && Queryer().InSideTFRect(*p, delMinMax);
    if (inside) {
      if (!aPointLst->ReleaseBorrowMark(p) && aDoDispose) FreeHeapRecord(p);
    } else {
      items[kept++] = p;
    }
  }
  aPointLst->SetCount(kept);
}

namespace {
// Frees every item of a list of heap records (when asked) and empties it.
void ClearHeapRecords(TList* aList, bool aDispose) {
  if (aList == nullptr) return;
  if (aDispose)
    aList->FreeOwnedAndClear([](void* aItem) { FreeHeapRecord(aItem); });  // borrowed items are skipped
  else
    aList->Clear();
}
}  // namespace

void TM2dManager::Clear_TFPointList(TFPointList* aPointLst, bool aDisposePt) {
  ClearHeapRecords(aPointLst, aDisposePt);
}

void TM2dManager::Clear_TFPointListList(TFPointListList* aPointLstLst, bool aDisposePt) {
  if (aPointLstLst == nullptr) return;
  for (int32_t i = 0; i < aPointLstLst->Count(); ++i) {
    auto* inner = static_cast<TFPointList*>(aPointLstLst->Get(i));
    if (inner == nullptr) continue;
    Clear_TFPointList(inner, aDisposePt);
    delete inner;
    aPointLstLst->Put(i, nullptr);
  }
  aPointLstLst->Clear();
}

void TM2dManager::Clear_PFPointList(PFPointList* aPointLst) { ClearHeapRecords(aPointLst, true); }
void TM2dManager::Clear_PFRectList(PFRectList* aRectLst) { ClearHeapRecords(aRectLst, true); }
void TM2dManager::Clear_TLinesList(TLinesList* aLineLst, bool aDisposeLine) {
  ClearHeapRecords(aLineLst, aDisposeLine);
}
void TM2dManager::Clear_TIntList(TIntList* aIntLst) { ClearHeapRecords(aIntLst, false); }

void TM2dManager::Clear_TIntIntList(TIntIntList* aIntIntLst) {
  if (aIntIntLst == nullptr) return;
  for (int32_t i = 0; i < aIntIntLst->Count(); ++i) {
    auto* inner = static_cast<TIntList*>(aIntIntLst->Get(i));
    if (inner == nullptr) continue;  // a nil slot has nothing to free
    inner->Clear();
    delete inner;
    aIntIntLst->Put(i, nullptr);
  }
  aIntIntLst->Clear();
}

void TM2dManager::Clear_TFLineArcList(TFLineArcList* aLnArcLst) { ClearHeapRecords(aLnArcLst, true); }

void TM2dManager::Clear_TFLineArcListList(TFLineArcListList* aLnArcLsts) {
  if (aLnArcLsts == nullptr) return;
  for (int32_t i = 0; i < aLnArcLsts->Count(); ++i) {
    auto* inner = static_cast<TFLineArcList*>(aLnArcLsts->Get(i));
    if (inner == nullptr) continue;
    Clear_TFLineArcList(inner);
    delete inner;
  }
  aLnArcLsts->Clear();
}

void TM2dManager::Copy_TFPointList(TFPointList* frPtLst, TFPointList* toPtLst, bool allocateMemory) {
  if (frPtLst == nullptr || toPtLst == nullptr) return;
  const int32_t n = frPtLst->Count();  // read once: the source may be the target
  for (int32_t i = 0; i < n; ++i) {
    auto* p = static_cast<PFPoint>(frPtLst->Get(i));
    if (allocateMemory)
      toPtLst->Add(p != nullptr ? NewHeapRecord(*p) : p);
    else
      toPtLst->AddBorrowed(p);
  }
}

// ===== Dynamic arrays, grids and pieces =====

void TM2dManager::Clear_TDynPoints(TDynPoints& aPoints) { aPoints.clear(); }
void TM2dManager::Clear_TDynFPoints(TDynFPoints& aPoints) { aPoints.clear(); }
void TM2dManager::Clear_TDynFLines(TDynFLines& aLines) { aLines.clear(); }
void TM2dManager::Clear_TDynStepRepeats(TDynStepRepeats& aStpRpts) { aStpRpts.clear(); }

void TM2dManager::Clear_TDynDynPoints(TDynDynPoints& aPointss) {
  for (auto& inner : aPointss) inner.clear();
  aPointss.clear();
}

void TM2dManager::Clear_TDynDynFPoints(TDynDynFPoints& aPolygons) {
  for (auto& inner : aPolygons) inner.clear();
  aPolygons.clear();
}

void TM2dManager::Clear_TEditStepRepeat(TEditStepRepeat& aEdStpRpt) {
  aEdStpRpt.esPiecePoints.clear();
  aEdStpRpt.esStepRepeats.clear();
}

void TM2dManager::Clear_TDynEditStepRepeats(TDynEditStepRepeats& aEdStpRpts) {
  for (auto& piece : aEdStpRpts) Clear_TEditStepRepeat(piece);
  aEdStpRpts.clear();
}

void TM2dManager::Release_TStepRepeat(TStepRepeat& aStpRpt) { aStpRpt = TStepRepeat{}; }

void TM2dManager::Release_TDynStepRepeats(TDynStepRepeats& aStpRpts) {
  for (auto& sr : aStpRpts) Release_TStepRepeat(sr);
  aStpRpts.clear();
}

void TM2dManager::Release_TGrid(TGrid& aGrid) {
  if (aGrid.grdObjList == nullptr) return;
  ClearHeapRecords(aGrid.grdObjList, true);
  delete aGrid.grdObjList;
  aGrid.grdObjList = nullptr;
}

void TM2dManager::Release_TDynGrids(TDynGrids& aGrids) {
  for (auto& g : aGrids) Release_TGrid(g);
  aGrids.clear();
}

void TM2dManager::Release_TDynDynGrids(TDynDynGrids& aGrdGrds) {
  for (auto& row : aGrdGrds) Release_TDynGrids(row);
  aGrdGrds.clear();
}

void TM2dManager::Create_TDynDynGrids(TDynDynGrids& aGrdGrds, double grdW, int32_t grdXnum, int32_t grdYnum) {
  if (grdXnum <= 0 || grdYnum <= 0) return;
  Release_TDynDynGrids(aGrdGrds);  // the cells held before would otherwise leak
  aGrdGrds.resize(static_cast<size_t>(grdYnum));
  for (auto& row : aGrdGrds) {
    row.resize(static_cast<size_t>(grdXnum));
    for (auto& cell : row) {
      cell.grdWidth = grdW;
      cell.grdObjList = new TList();
    }
  }
}

void TM2dManager::Copy_TDynFPoints(const TDynFPoints& frPoints, TDynFPoints& toPoints) { toPoints = frPoints; }
void TM2dManager::Copy_TDynFLines(const TDynFLines& frLines, TDynFLines& toLines) { toLines = frLines; }
void TM2dManager::Copy_TDynStepRepeats(const TDynStepRepeats& frStpRpts, TDynStepRepeats& toStpRpts) {
  toStpRpts = frStpRpts;
}

void TM2dManager::Copy_TDynDynFPoints(const TDynDynFPoints& frPolygons, TDynDynFPoints& toPolygons,
                                      bool aReversePolygonSequence) {
  TDynDynFPoints copy(frPolygons);  // built aside: the source may be the target
  if (aReversePolygonSequence) std::reverse(copy.begin(), copy.end());
  toPolygons = std::move(copy);
}

void TM2dManager::Copy_TEditStepRepeat(const TEditStepRepeat& frEdStpRpt, TEditStepRepeat& toEdStpRpt) {
  toEdStpRpt = frEdStpRpt;  // value copy: the target owns its own string and arrays
}

void TM2dManager::Copy_TDynEditStepRepeats(const TDynEditStepRepeats& frEdStpRpts,
                                           TDynEditStepRepeats& toEdStpRpts) {
  toEdStpRpts = frEdStpRpts;
}

void TM2dManager::AddPiece_TDynEditStepRepeats(TDynEditStepRepeats& aEdStpRpts, int32_t& newId) {
  aEdStpRpts.emplace_back();
  newId = static_cast<int32_t>(aEdStpRpts.size()) - 1;
}

// ===== Conversions between containers =====

void TM2dManager::Convert_TConstFPoints_To_TDynFPoints(const TConstFPoints& aCnstPts, int32_t aPointNum,
                                                       TDynFPoints& toPoints) {
  Convert_TConstFPoints_To_TDynFPoints01(aCnstPts, 0, aPointNum, toPoints);
}

void TM2dManager::Convert_TConstFPoints_To_TDynFPoints01(const TConstFPoints& cnstPolygon, int32_t startID,
                                                         int32_t aPointNum, TDynFPoints& dynPolygon) {
  dynPolygon.clear();
  if (aPointNum <= 0 || !TConstFPoints::ValidRange(startID, aPointNum)) return;
  dynPolygon.assign(cnstPolygon.Items + startID, cnstPolygon.Items + startID + aPointNum);
}

void TM2dManager::Convert_TConstFPoints_To_TFPoints(TConstFPoints& cnstPolygon, int32_t startID,
                                                    int32_t aPointNum, TFPointList* aPtLst, bool allocateMemory) {
  if (aPtLst == nullptr) return;
  Clear_TFPointList(aPtLst, true);  // frees the list's own points, never borrowed ones
  if (aPointNum <= 0 || !TConstFPoints::ValidRange(startID, aPointNum)) return;
  for (int32_t i = startID; i < startID + aPointNum; ++i) {
    if (allocateMemory)
      aPtLst->Add(NewHeapRecord(cnstPolygon[i]));
    else
      aPtLst->AddBorrowed(&cnstPolygon[i]);
  }
}

void TM2dManager::Convert_TDynFPoints_To_TFPointList(TDynFPoints& aPts, TFPointList* aPtLst, bool allocateMemory) {
  if (aPtLst == nullptr) return;
  for (auto& p : aPts) {
    if (allocateMemory)
      aPtLst->Add(NewHeapRecord(p));
    else
      aPtLst->AddBorrowed(&p);
  }
}

void TM2dManager::Convert_TFPointList_To_TDynFPoints(const TFPointList* aPtlst, TDynFPoints& aPts) {
  aPts.clear();
  if (aPtlst == nullptr) return;
  aPts.resize(static_cast<size_t>(aPtlst->Count()));
  for (int32_t i = 0; i < aPtlst->Count(); ++i) {
    const auto* p = static_cast<const TFPoint*>(aPtlst->Get(i));
    if (p != nullptr) aPts[static_cast<size_t>(i)] = *p;
  }
}

void TM2dManager::Convert_TDynFPoints_To_TConstFPoints(const TDynFPoints& dynPolygon, TConstFPoints& cnstPolygon,
                                                       int32_t& aPointNum, int32_t cnstStartID) {
  aPointNum = 0;
  const auto n = static_cast<int64_t>(dynPolygon.size());
  if (n == 0 || !TConstFPoints::ValidRange(cnstStartID, n)) return;
  std::copy(dynPolygon.begin(), dynPolygon.end(), cnstPolygon.Items + cnstStartID);
  aPointNum = static_cast<int32_t>(n);
}

// ===== Step-and-repeat conversions =====

void TM2dManager::Convert_TEditStepRepeat_To_TDynStepRepeats(const TEditStepRepeat& aEditStpRpt,
                                                             TDynStepRepeats& aStpRpts) {
  aStpRpts = aEditStpRpt.esStepRepeats;
}

void TM2dManager::Convert_TDynEditStepRepeat_To_TDynStepRepeat(const TDynEditStepRepeats& aEdStpRpts,
                                                               TDynStepRepeats& aStpRpts) {
  TDynStepRepeats all;  // built aside: aStpRpts may be one of the pieces' arrays
  for (const auto& piece : aEdStpRpts) all.insert(all.end(), piece.esStepRepeats.begin(), piece.esStepRepeats.end());
  aStpRpts = std::move(all);
}

void TM2dManager::Convert_TDynStepRepeats_To_TEditStepRepeat(const TDynStepRepeats& aStpRpts,
                                                             const TFRect& aPceMinMax, TEditStepRepeat& aEditStpRpt) {
  TDynStepRepeats placements(aStpRpts);  // the source may be the piece's own esStepRepeats
  Clear_TEditStepRepeat(aEditStpRpt);
  if (placements.empty()) return;
  aEditStpRpt.esStepRepeats = std::move(placements);
  aEditStpRpt.esPieceMinMax = aPceMinMax;
  aEditStpRpt.esPieceDatumn = TFPoint{0, 0};
}

// ===== Rectangles =====

TFRect TM2dManager::FRect_Or(const TFRect& aRect, const TFRect& bRect) {
  TFRect r;
  r.Left = std::min(std::min(aRect.Left, aRect.Right), std::min(bRect.Left, bRect.Right));
  r.Right = std::max(std::max(aRect.Left, aRect.Right), std::max(bRect.Left, bRect.Right));
  r.Bottom = std::min(std::min(aRect.Top, aRect.Bottom), std::min(bRect.Top, bRect.Bottom));
  r.Top = std::max(std::max(aRect.Top, aRect.Bottom), std::max(bRect.Top, bRect.Bottom));
  return r;
}

TFRect TM2dManager::FRect_And(const TFRect& aRect, const TFRect& bRect) {
  TFRect r;
  r.Left = std::max(std::min(aRect.Left, aRect.Right), std::min(bRect.Left, bRect.Right));
  r.Right = std::min(std::max(aRect.Left, aRect.Right), std::max(bRect.Left, bRect.Right));
  r.Bottom = std::max(std::min(aRect.Top, aRect.Bottom), std::min(bRect.Top, bRect.Bottom));
  r.Top = std::min(std::max(aRect.Top, aRect.Bottom), std::max(bRect.Top, bRect.Bottom));
  return r;
}

void TM2dManager::MirrorX_TFRect(double cX, const TFRect& aRect, TFRect& nRect) {
  nRect = aRect;
  nRect.Left = 2 * cX - aRect.Left;
  nRect.Right = 2 * cX - aRect.Right;
}

void TM2dManager::RotateRect_Radian(double cx, double cy, const TFRect& aRect, double aRadian, TFRect& nRect) {
  const double c = std::cos(aRadian), s = std::sin(aRadian);
  const TFPoint corners[4] = {
      {aRect.Left, aRect.Bottom}, {aRect.Right, aRect.Bottom}, {aRect.Right, aRect.Top}, {aRect.Left, aRect.Top}};
  TFRect box;
  for (int i = 0; i < 4; ++i) {
    double x, y;
    RotateXY(cx, cy, corners[i].X, corners[i].Y, c, s, x, y);
    if (i == 0) {
      box = {x, y, x, y};
      continue;
    }
    box.Left = std::min(box.Left, x);
    box.Right = std::max(box.Right, x);
    box.Bottom = std::min(box.Bottom, y);
    box.Top = std::max(box.Top, y);
  }
  nRect = box;
}

void TM2dManager::RotateRect_Degree(double cx, double cy, const TFRect& aRect, double aDegree, TFRect& nRect) {
  RotateRect_Radian(cx, cy, aRect, DegreeToRadian(aDegree), nRect);
}

void TM2dManager::RotateTRect_Degree(double cx, double cy, const TRect& aRect, double aDegree, TRect& nRect) {
  const TFRect f{double(aRect.Left), double(aRect.Top), double(aRect.Right), double(aRect.Bottom)};
  TFRect r;
  RotateRect_Degree(cx, cy, f, aDegree, r);
  nRect = {Round(r.Left), Round(r.Top), Round(r.Right), Round(r.Bottom)};
}

// ===== Arcs =====

void TM2dManager::ArcCenterPoint(double arcSX, double arcSY, double arcEX, double arcEY, double aRadius,
                                 TRotateOrient arcOrient, double& arcCX, double& arcCY, std::string* pErrMsg) {
  if (pErrMsg != nullptr) pErrMsg->clear();
  const double half = std::hypot(arcEX - arcSX, arcEY - arcSY) / 2;
  const double r = std::max(aRadius, half);
  const double h = std::sqrt(r * r - half * half);
  double midX, midY;
  LineSidePoint(arcSX, arcSY, arcEX, arcEY, arcOrient == oCCW ? h : -h, midX, midY, arcCX, arcCY);
}

// ===== Segment clipping =====

namespace {
// The clipping procedure shared by the integer and float forms. TRound rounds a moved
// coordinate (half-to-even into int32, or identity for Doubles); TZero tests a delta for
// "axis-parallel" (exact for integers, within 1e-10 for Doubles).
template <class T, class TRound, class TZero>
bool ClipSegment(T aMinX, T aMinY, T aMaxX, T aMaxY, T& sX, T& sY, T& eX, T& eY, TRound round, TZero isZero) {
  // A segment lying wholly above or below the band would be clamped onto its border below.
  if ((sY < aMinY && eY < aMinY) || (sY > aMaxY && eY > aMaxY)) return false;
  const double dX = double(eX) - double(sX), dY = double(eY) - double(sY);
  const auto clampTo = [](T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); };

  // Y first: start, then the end from the clipped start.
  if (sY < aMinY || sY > aMaxY) {
    const T newSY = clampTo(sY, aMinY, aMaxY);
    if (isZero(dY)) sX = clampTo(sX, aMinX, aMaxX);
    else sX = round(double(sX) + (double(newSY) - double(sY)) * dX / dY);
    sY = newSY;
  }
  if (eY < aMinY || eY > aMaxY) {
    const T newEY = clampTo(eY, aMinY, aMaxY);
    if (isZero(dY)) eX = clampTo(eX, aMinX, aMaxX);
    else eX = round(double(sX) + (double(newEY) - double(sY)) * dX / dY);
    eY = newEY;
  }
  if ((sX < aMinX && eX < aMinX) || (sX > aMaxX && eX > aMaxX)) return false;

  // Then X the same way.
  if (sX < aMinX || sX > aMaxX) {
    const T newSX = clampTo(sX, aMinX, aMaxX);
    if (isZero(dX)) sY = clampTo(sY, aMinY, aMaxY);
    else sY = round(double(sY) + (double(newSX) - double(sX)) * dY / dX);
    sX = newSX;
  }
  if (eX < aMinX || eX > aMaxX) {
    const T newEX = clampTo(eX, aMinX, aMaxX);
    if (isZero(dX)) eY = clampTo(eY, aMinY, aMaxY);
    else eY = round(double(sY) + (double(newEX) - double(sX)) * dY / dX);
    eX = newEX;
  }
  if ((sY < aMinY && eY < aMinY) || (sY > aMaxY && eY > aMaxY)) return false;
  return !(isZero(double(eX) - double(sX)) && isZero(double(eY) - double(sY)));
}
}  // namespace

bool TM2dManager::ClipRect_Integer(int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY, int32_t& sX,
                                   int32_t& sY, int32_t& eX, int32_t& eY) {
  if (sX == eX && sY == eY) return sX >= aMinX && sX <= aMaxX && sY >= aMinY && sY <= aMaxY;
  return ClipSegment<int32_t>(
      aMinX, aMinY, aMaxX, aMaxY, sX, sY, eX, eY, [](double v) { return Round(v); },
      [](double d) { return d == 0; });
}

bool TM2dManager::ClipRect_Float(double aMinX, double aMinY, double aMaxX, double aMaxY, double& sX, double& sY,
                                 double& eX, double& eY) {
  return ClipSegment<double>(
      aMinX, aMinY, aMaxX, aMaxY, sX, sY, eX, eY, [](double v) { return v; },
      [](double d) { return IsEqual(d, 0); });
}

// ===== Linked chains =====

namespace {
bool ChainContains(PVecPoint aHead, PVecPoint aNode) {
  for (PVecPoint p = aHead; p != nullptr; p = p->next)
    if (p == aNode) return true;
  return false;
}

std::vector<TFPoint> ChainPoints(PVecPoint aHead) {
  std::vector<TFPoint> pts;
  for (PVecPoint p = aHead; p != nullptr; p = p->next) pts.push_back(p->XY);
  return pts;
}
}  // namespace

void TM2dManager::Add_VecPointList(PVecPoint& aHead, PVecPoint& aTail, double aX, double aY) {
  TVecPoint node;
  node.XY = {aX, aY};
  DataManager().AddData_LinkList(&node, int32_t(sizeof(TVecPoint)), aHead, aTail);
}

void TM2dManager::Insert_VecPointList(PVecPoint& aHead, PVecPoint& aTail, PVecPoint pInsert, double aX, double aY) {
  if (pInsert == nullptr || !ChainContains(aHead, pInsert)) return;
  TVecPoint node;
  node.XY = {aX, aY};
  DataManager().InsertData_LinkList(&node, pInsert, int32_t(sizeof(TVecPoint)), aHead, aTail);
}

void TM2dManager::Delete_VecPointList(PVecPoint& aHead, PVecPoint& aTail, PVecPoint pDelete) {
  if (pDelete == nullptr) return;
  DataManager().DeleteData_LinkList(pDelete, int32_t(sizeof(TVecPoint)), true, aHead, aTail);
}

void TM2dManager::Add_TBzPointList(PBzPoint& aHead, PBzPoint& aTail, const TFPoint& aXy1, const TFPoint& aCp1,
                                   const TFPoint& aCp2, const TFPoint& aXY2) {
  TBzPoint node;
  node.XY1 = aXy1;
  node.CP1 = aCp1;
  node.CP2 = aCp2;
  node.XY2 = aXY2;
  DataManager().AddData_LinkList(&node, int32_t(sizeof(TBzPoint)), aHead, aTail);
}

void TM2dManager::Add_TNurbControlPointList(PNurbControlPoint& aHead, PNurbControlPoint& aTail, double aX, double aY,
                                            double aWeight) {
  TNurbControlPoint node;
  node.nbCtrlXY = {aX, aY};
  node.nbCtrlWeight = aWeight;
  DataManager().AddData_LinkList(&node, int32_t(sizeof(TNurbControlPoint)), aHead, aTail);
}

void TM2dManager::Release_VecPointList(PVecPoint& aHead, PVecPoint& aTail) {
  DataManager().ReleaseData_LinkList(int32_t(sizeof(TVecPoint)), aHead, aTail);
}

void TM2dManager::Release_TBzPointList(PBzPoint& aHead, PBzPoint& aTail) {
  DataManager().ReleaseData_LinkList(int32_t(sizeof(TBzPoint)), aHead, aTail);
}

void TM2dManager::Release_TNurbControlPointList(PNurbControlPoint& aHead, PNurbControlPoint& aTail) {
  DataManager().ReleaseData_LinkList(int32_t(sizeof(TNurbControlPoint)), aHead, aTail);
}

void TM2dManager::Copy_TVecPoints(PVecPoint frPtHead, PVecPoint /*frPtTail*/, PVecPoint& toPtHead,
                                  PVecPoint& toPtTail) {
  const std::vector<TFPoint> pts = ChainPoints(frPtHead);  // read first: the source may be the target
  Release_VecPointList(toPtHead, toPtTail);
  for (const TFPoint& p : pts) Add_VecPointList(toPtHead, toPtTail, p.X, p.Y);
}

void TM2dManager::Reverse_PVecPointList(PVecPoint& aVptHead, PVecPoint& aVptTail) {
  PVecPoint head = nullptr, tail = nullptr;
  for (PVecPoint p = aVptTail; p != nullptr; p = p->prior) Add_VecPointList(head, tail, p->XY.X, p->XY.Y);
  Release_VecPointList(aVptHead, aVptTail);
  aVptHead = head;
  aVptTail = tail;
}

void TM2dManager::Reverse_PBzPointList(PBzPoint& aBzHead, PBzPoint& aBzTail) {
  PBzPoint head = nullptr, tail = nullptr;
  for (PBzPoint p = aBzTail; p != nullptr; p = p->prior) Add_TBzPointList(head, tail, p->XY2, p->CP2, p->CP1, p->XY1);
  Release_TBzPointList(aBzHead, aBzTail);
  aBzHead = head;
  aBzTail = tail;
}

// ===== Conversions touching chains and arcs =====

void TM2dManager::Convert_TVecPoints_To_TDynFPoints(PVecPoint aHead, PVecPoint /*aTail*/, TDynFPoints& dynPolygon) {
  dynPolygon = ChainPoints(aHead);
}

void TM2dManager::Convert_TVecPoints_To_TConstFPoints(PVecPoint aHead, PVecPoint /*aTail*/, TConstFPoints& aPolygon,
                                                      int32_t& aPtNum) {
  aPtNum = 0;
  int64_t n = 0;
  for (PVecPoint p = aHead; p != nullptr; p = p->next) ++n;
  if (!TConstFPoints::ValidRange(0, n)) return;
  for (PVecPoint p = aHead; p != nullptr; p = p->next) aPolygon[aPtNum++] = p->XY;
}

void TM2dManager::Convert_TConstFPoints_To_TVecPoints(const TConstFPoints& aCnstPts, int32_t aPointNum,
                                                      PVecPoint& toPtHead, PVecPoint& toPtTail) {
  Release_VecPointList(toPtHead, toPtTail);
  if (aPointNum <= 0 || !TConstFPoints::ValidRange(0, aPointNum)) return;
  for (int32_t i = 0; i < aPointNum; ++i) Add_VecPointList(toPtHead, toPtTail, aCnstPts[i].X, aCnstPts[i].Y);
}

void TM2dManager::Convert_TFPointList_To_TVecPoints(const TFPointList* aPtLst, PVecPoint& ptH, PVecPoint& ptT) {
  if (aPtLst == nullptr) return;
  for (int32_t i = 0; i < aPtLst->Count(); ++i) {
    const auto* p = static_cast<const TFPoint*>(aPtLst->Get(i));
    if (p != nullptr) Add_VecPointList(ptH, ptT, p->X, p->Y);
  }
}

void TM2dManager::TDynFPointsToTVecPointList(const TDynFPoints& dynPolygon, PVecPoint& aHead, PVecPoint& aTail,
                                             int32_t& aPointNum) {
  aPointNum = static_cast<int32_t>(dynPolygon.size());
  for (const TFPoint& p : dynPolygon) Add_VecPointList(aHead, aTail, p.X, p.Y);
}

void TM2dManager::Convert_TFLineArcList_To_TFPointList(TFLineArcList* aLnArcLst, TFPointList* aPtLst,
                                                       PFloat pArcSegLength) {
  if (aPtLst == nullptr) return;
  Clear_TFPointList(aPtLst, true);  // frees the list's own points, never borrowed ones
  if (aLnArcLst == nullptr) return;
  TFPointList arcPoints;
  for (int32_t i = 0; i < aLnArcLst->Count(); ++i) {
    const auto* item = static_cast<const TFLineArc*>(aLnArcLst->Get(i));
    if (item == nullptr) continue;
    if (item->laType == 0) {
      for (int32_t k = 0; k < std::min<int32_t>(item->laPtNum, 3); ++k) aPtLst->Add(NewHeapRecord(item->laPts[k]));
    } else {
      ShapeDecoder().ArcToPolyLine_TFPointList(item->laArcCXY, item->laArcSXY, item->laArcEXY, item->laArcOrnt,
                                               &arcPoints, pArcSegLength);
      for (int32_t k = 0; k < arcPoints.Count(); ++k) aPtLst->Add(arcPoints.Get(k));  // ownership moves over
      arcPoints.Clear();
    }
  }
}

void TM2dManager::Convert_TFLineArcListList_To_TFPointListList(TFLineArcListList* aLnArcLsts,
                                                               TFPointListList* aPtLsts) {
  if (aLnArcLsts == nullptr || aLnArcLsts->Count() == 0 || aPtLsts == nullptr) return;
  Clear_TFPointListList(aPtLsts, true);
  for (int32_t i = 0; i < aLnArcLsts->Count(); ++i) {
    auto* points = new TFPointList();
    aPtLsts->Add(points);
    Convert_TFLineArcList_To_TFPointList(static_cast<TFLineArcList*>(aLnArcLsts->Get(i)), points, nullptr);
  }
}

// ===== Grouping placements into pieces =====

namespace {
// Sort keys of one placement; the mirror flag as a truth value (0 or 1).
struct TPlacementKey {
  double rot;
  double y;
  double x;
  int32_t mirror;
  int32_t index;
};

// Calls aSortRun(first, last) on every maximal run of entries of aRefs[aFirst .. aLast] whose
// key equals the run's first key.
template <class TKeyEqual, class TSortRun>
void ForEachRun(const TList& aRefs, int32_t aFirst, int32_t aLast, TKeyEqual aEqual, TSortRun aSortRun) {
  int32_t start = aFirst;
  for (int32_t i = aFirst + 1; i <= aLast + 1; ++i) {
    if (i <= aLast && aEqual(*static_cast<const TPlacementKey*>(aRefs.Get(start)),
                             *static_cast<const TPlacementKey*>(aRefs.Get(i))))
      continue;
    aSortRun(start, i - 1);
    start = i;
  }
}
}  // namespace

void TM2dManager::Convert_TDynStepRepeats_To_TDynEditStepRepeats(const TDynStepRepeats& aStpRpts,
                                                                 const TFRect& aPceMinMax,
                                                                 TDynEditStepRepeats& aEdStpRpts) {
  const TDynStepRepeats placements(aStpRpts);  // the source may live in the target
  Clear_TDynEditStepRepeats(aEdStpRpts);
  if (placements.empty()) return;

  std::vector<TPlacementKey> keys(placements.size());
  TList refs;
  for (size_t i = 0; i < placements.size(); ++i) {
    const TStepRepeat& sr = placements[i];
    keys[i] = {sr.srCcwRotDeg, sr.srShiftXY.Y, sr.srShiftXY.X, sr.srMirrorX != 0 ? 1 : 0, int32_t(i)};
    refs.Add(&keys[i]);
  }

  // Staged passes of the library's quicksort: rotation, then mirror within equal rotation,
  // Y within equal mirror, X within equal Y. Equal Doubles are equal within 1e-10 of the
  // run's first value.
  const TUtyDataManager& dm = DataManager();
  const auto sortRange = [&](int32_t aOffset, bool aFloat, int32_t aFirst, int32_t aLast) {
    if (aLast <= aFirst) return;
    if (aFloat) dm.IncSortDataByFloatMember(&refs, aOffset, &aFirst, &aLast);
    else dm.IncSortDataByIntMember(&refs, aOffset, &aFirst, &aLast);
  };
  const int32_t last = refs.Count() - 1;
  sortRange(int32_t(offsetof(TPlacementKey, rot)), true, 0, last);
  const auto sameRot = [](const TPlacementKey& a, const TPlacementKey& b) { return IsEqual(a.rot, b.rot); };
  const auto sameMirror = [](const TPlacementKey& a, const TPlacementKey& b) { return a.mirror == b.mirror; };
  const auto sameY = [](const TPlacementKey& a, const TPlacementKey& b) { return IsEqual(a.y, b.y); };
  ForEachRun(refs, 0, last, sameRot, [&](int32_t r0, int32_t r1) {
    sortRange(int32_t(offsetof(TPlacementKey, mirror)), false, r0, r1);
    ForEachRun(refs, r0, r1, sameMirror, [&](int32_t m0, int32_t m1) {
      sortRange(int32_t(offsetof(TPlacementKey, y)), true, m0, m1);
      ForEachRun(refs, m0, m1, sameY, [&](int32_t y0, int32_t y1) {
        sortRange(int32_t(offsetof(TPlacementKey, x)), true, y0, y1);
      });
    });
  });

  int32_t piece = -1;
  double pieceRot = 0;
  int32_t pieceMirror = 0;
  for (int32_t i = 0; i <= last; ++i) {
    const auto& key = *static_cast<const TPlacementKey*>(refs.Get(i));
    const TStepRepeat& sr = placements[static_cast<size_t>(key.index)];
    if (piece < 0 || !IsEqual(key.rot, pieceRot) || key.mirror != pieceMirror) {
      AddPiece_TDynEditStepRepeats(aEdStpRpts, piece);
      aEdStpRpts[static_cast<size_t>(piece)].esPieceMinMax = aPceMinMax;
      aEdStpRpts[static_cast<size_t>(piece)].esPieceDatumn = sr.srDatumnXY;
      pieceRot = key.rot;
      pieceMirror = key.mirror;
    }
    aEdStpRpts[static_cast<size_t>(piece)].esStepRepeats.push_back(sr);
  }
}

// ===== Arcs =====

void TM2dManager::ArcMiddlePoint(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                                 TRotateOrient arcOrient, double& arcMX, double& arcMY) {
  Queryer().MiddlePoint_Arc(arcCX, arcCY, arcSX, arcSY, arcEX, arcEY, arcOrient, arcMX, arcMY);
}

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
