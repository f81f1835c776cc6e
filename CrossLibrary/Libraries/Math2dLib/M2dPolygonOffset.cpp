// Offsetting on the polygon manager: shifted edges, their joins (crossing point or arc about
// the vertex), the buffer pipeline in its container forms, and the decomposition of a
// self-crossing outline into crossing-free loops.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dPolygonCrossing.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "M2dUnitSwitcher.h"
#include "UtyDataManager.h"

namespace {

TM2dManager& M2d() { return *TM2dManager::Instance(); }
TM2dQueryer& Queryer() { return *TM2dQueryer::Instance(); }
TM2dShapeDecoder& Decoder() { return *TM2dShapeDecoder::Instance(); }

// Full-circle tolerances of the two flatteners the joins feed: the array flattening treats
// ends within this of each other as a full circle, the list flattening within 1e-7.
constexpr double kArrayFullCircleTol = cShapePointTol;
constexpr double kListFullCircleTol = 1e-7;

const TFPoint& PointAt(const TList& aList, int32_t aSlot) { return *static_cast<const TFPoint*>(aList.Get(aSlot)); }

// The signed shift of every edge: outwards for a distance > 0, inwards otherwise.
double SignedShift(double aShiftSpace, TRotateOrient aOrient) {
  const double d = std::fabs(aShiftSpace);
  const bool outward = aShiftSpace > 0;
  return (aOrient == oCCW) == outward ? d : -d;
}

TFLine ShiftedEdge(const TFPoint& s, const TFPoint& e, double aShift) {
  TFLine line;
  M2d().LineShift(s.X, s.Y, e.X, e.Y, aShift, line.x1, line.y1, line.x2, line.y2);
  return line;
}

TRotateOrient Opposite(TRotateOrient o) { return o == oCCW ? oCW : oCCW; }

// The flattening length of offsetting: 0.5 mil in the polygon working unit. The arc
// flattening reports its own half-chord length into it; the chord-height rule decides.
double FlatteningLength() {
  double v = 0.5;
  TM2dUnitSwitcher::Instance()->UnitSwitchFromA2B(0.5, uMil, gPolygonWorkUnit, v);
  return v;
}

bool NearlyEqual(const TFPoint& a, const TFPoint& b, double aTol) {
  return std::fabs(a.X - b.X) <= aTol && std::fabs(a.Y - b.Y) <= aTol;
}

// The join of outlines l1 and l2 at the unshifted vertex v.
struct TJoin {
  bool isPoint;
  TFPoint point;        // the crossing, or the end of l1 when the arc would be empty
  TFPoint arcS, arcE;   // the arc from the end of l1 to the start of l2 about v
  TRotateOrient orient;
};
TJoin JoinOutlines(const TFLine& l1, const TFLine& l2, const TFPoint& v, TRotateOrient o, bool aBufferOut,
                   double aFullCircleTol) {
  TJoin join{};
  double xc, yc;
  if (Queryer().Intersected_Line(l1.x1, l1.y1, l1.x2, l1.y2, l2.x1, l2.y1, l2.x2, l2.y2, xc, yc)) {
    join.isPoint = true;
    join.point = {xc, yc};
    return join;
  }
  join.arcS = {l1.x2, l1.y2};
  join.arcE = {l2.x1, l2.y1};
  // Ends that the flattening would take for one point would become a whole circle there.
  if (NearlyEqual(join.arcS, join.arcE, aFullCircleTol)) {
    join.isPoint = true;
    join.point = join.arcS;
    return join;
  }
  join.isPoint = false;
  join.point = v;
  join.orient = aBufferOut ? o : Opposite(o);
  return join;
}

// Appends a join to a point array: the point, or the arc flattened through the scratch buffer.
void AppendJoin(const TJoin& j, TDynFPoints& aOut) {
  if (j.isPoint) {
    aOut.push_back(j.point);
    return;
  }
  TConstFPoints& scratch = *gScratchFPoints;
  int32_t n = 0;
  if (!Decoder().ArcToPolyLine01(j.point, j.arcS, j.arcE, j.orient, scratch, n)) n = 0;
  for (int32_t i = 0; i < n; ++i) aOut.push_back(scratch[i]);
}

TRotateOrient OrientationOf(TM2dPolygonManager& pm, const TDynFPoints& aPts) {
  double area = 0;
  return pm.GetPolygonOrientation_TDynFPoints(aPts, area);
}

// A copy of the loop (closed, heap points) appended to a loop list.
void AppendLoop(TFPointListList* aLoops, const TList& aLoop) {
  if (aLoops == nullptr) return;
  auto* copy = new TList;
  for (int32_t i = 0; i < aLoop.Count(); ++i) copy->Add(NewHeapRecord(PointAt(aLoop, i)));
  aLoops->Add(copy);
}

// Pointer list over an array, skipping each point equal to the one before it (and, for a
// closed ring, trailing points equal to the first). Zero-length edges would be shifted
// along an arbitrary normal and their joins loop once around the vertex.
void FillRing(TList& aList, const TList& aSource, bool aClosed) {
  TM2dQueryer& q = Queryer();
  for (int32_t i = 0; i < aSource.Count(); ++i) {
    auto* p = static_cast<TFPoint*>(aSource.Get(i));
    if (p == nullptr) continue;
    if (aList.Count() > 0 && q.IsEqual_TFPoint(*p, PointAt(aList, aList.Count() - 1))) continue;
    aList.Add(p);
  }
  if (aClosed)
    while (aList.Count() > 1 && q.IsEqual_TFPoint(PointAt(aList, aList.Count() - 1), PointAt(aList, 0)))
      aList.Delete(aList.Count() - 1);
}

void ClearOwnedPoints(TFPointList* aList) {
  if (aList != nullptr) M2d().Clear_TFPointList(aList, true);  // frees owned points only
}

}  // namespace

// ===== Shifted edges =====

bool TM2dPolygonManager::GetPolygonShiftOutlines(const TDynFPoints& polygon, double aShiftSpace,
                                                 TDynFLines& aOutlines, TRotateOrient& aOrient) {
  aOutlines.clear();
  if (polygon.size() < 3) return false;
  TDynFPoints ring = polygon;
  AddFirstToEnd(ring);
  aOrient = OrientationOf(*this, ring);
  const double d = SignedShift(aShiftSpace, aOrient);
  for (size_t k = 0; k + 1 < ring.size(); ++k) aOutlines.push_back(ShiftedEdge(ring[k], ring[k + 1], d));
  aOutlines.push_back(aOutlines.front());
  return aOutlines.size() >= 3;
}

bool TM2dPolygonManager::GetPolygonShiftOutlines_TFPointList(TFPointList* ptLst, double aShiftSpace,
                                                             TLinesList* aOutLines, TRotateOrient& aOrient) {
  if (aOutLines == nullptr) return false;
  M2d().Clear_TLinesList(aOutLines, true);
  if (ptLst == nullptr || ptLst->Count() < 2) return false;
  TList ring;
  for (int32_t i = 0; i < ptLst->Count(); ++i) ring.Add(ptLst->Get(i));
  AddFirstToEnd_TFPointList(&ring, false);
  double area = 0;
  aOrient = GetPolygonOrientation_PFPointList(&ring, area);
  const double d = SignedShift(aShiftSpace, aOrient);
  for (int32_t k = 0; k + 1 < ring.Count(); ++k)
    aOutLines->Add(NewHeapRecord(ShiftedEdge(PointAt(ring, k), PointAt(ring, k + 1), d)));
  return aOutLines->Count() >= 1;
}

bool TM2dPolygonManager::GetPolyLineShiftOutlines(const TDynFPoints& polygon, double aShiftSpace,
                                                  TDynFLines& aOutlines, TRotateOrient& aOrient) {
  aOutlines.clear();
  if (polygon.size() < 3) return false;
  aOrient = OrientationOf(*this, polygon);
  const double d = SignedShift(aShiftSpace, aOrient);
  for (size_t k = 0; k + 1 < polygon.size(); ++k)
    if (!Queryer().IsEqual_TFPoint(polygon[k], polygon[k + 1]))
      aOutlines.push_back(ShiftedEdge(polygon[k], polygon[k + 1], d));
  return aOutlines.size() >= 2;
}

// ===== Joins =====

bool TM2dPolygonManager::OutlinesToPolyXXX(const TDynFPoints& oPolygon, bool aBufferOut, const TDynFLines& aOutlines,
                                           TDynFPoints& nPolygon, bool /*aIsClosedPolygon*/) {
  if (aOutlines.size() < 3 || oPolygon.size() != aOutlines.size()) return false;
  const TRotateOrient o = OrientationOf(*this, oPolygon);
  TDynFPoints joined;
  for (size_t k = 0; k + 1 < aOutlines.size(); ++k)
    AppendJoin(JoinOutlines(aOutlines[k], aOutlines[k + 1], oPolygon[k + 1], o, aBufferOut, kArrayFullCircleTol),
               joined);
  nPolygon = std::move(joined);
  return nPolygon.size() >= 3;
}

bool TM2dPolygonManager::OutlinesToPolyXXX_TFPointList(TFPointList* oPtLst, bool aBufferOut, TLinesList* aOutLines,
                                                       TFLineArcList* aLnArcLst, bool aIsClosedPolygon) {
  if (aLnArcLst == nullptr) return false;
  M2d().Clear_TFLineArcList(aLnArcLst);
  if (oPtLst == nullptr || aOutLines == nullptr || oPtLst->Count() == 0 || aOutLines->Count() == 0) return false;
  if (oPtLst->Count() < aOutLines->Count()) return false;
  TList ring;
  for (int32_t i = 0; i < oPtLst->Count(); ++i) ring.Add(oPtLst->Get(i));
  AddFirstToEnd_TFPointList(&ring, false);
  double area = 0;
  const TRotateOrient o = GetPolygonOrientation_PFPointList(&ring, area);
  const auto line = [&](int32_t k) -> const TFLine& { return *static_cast<const TFLine*>(aOutLines->Get(k)); };
  const auto add = [&](const TJoin& j) {
    if (j.isPoint)
      M2d().Add_TFLineArcList_Point(aLnArcLst, j.point);
    else
      M2d().Add_TFLineArcList_Arc(aLnArcLst, j.arcS, j.arcE, j.point, j.orient);
  };
  const int32_t count = aOutLines->Count();
  for (int32_t k = 0; k + 1 < count; ++k)
    add(JoinOutlines(line(k), line(k + 1), PointAt(ring, k + 1), o, aBufferOut, kListFullCircleTol));
  if (aIsClosedPolygon)
    add(JoinOutlines(line(count - 1), line(0), PointAt(ring, 0), o, aBufferOut, kListFullCircleTol));
  return aLnArcLst->Count() > 0;
}

bool TM2dPolygonManager::OutlinesToPolyLine(const TDynFPoints& oPolyLine, bool aBufferOut,
                                            const TDynFLines& aOutlines, TDynFPoints& nPolyLine) {
  // Outline k belongs to the edge from point k to k + 1: fewer points than outlines would be
  // read past the end.
  if (aOutlines.size() < 2 || oPolyLine.size() < aOutlines.size()) return false;
  const TRotateOrient o = OrientationOf(*this, oPolyLine);
  const bool closed = Queryer().IsEqual_TFLine(aOutlines.front(), aOutlines.back());
  TDynFPoints joined;
  if (!closed) joined.push_back({aOutlines.front().x1, aOutlines.front().y1});
  for (size_t k = 0; k + 1 < aOutlines.size(); ++k)
    AppendJoin(JoinOutlines(aOutlines[k], aOutlines[k + 1], oPolyLine[k + 1], o, aBufferOut, kArrayFullCircleTol),
               joined);
  if (closed) {
    if (!joined.empty()) joined.insert(joined.begin(), joined.back());
  } else {
    joined.push_back({aOutlines.back().x2, aOutlines.back().y2});
  }
  nPolyLine = std::move(joined);
  return nPolyLine.size() >= 2;
}

// ===== The buffer pipeline =====

void TM2dPolygonManager::PolyXXXBuffer_TFPointList_TFLineArcList(TFPointList* oPtLst, bool aIsClosedPolygon,
                                                                 double shiftL, TFLineArcList* ALineArcLst,
                                                                 bool aSplitCrossedPolygons, bool PolyXXXinLineArcs,
                                                                 TFPointListList* APolyXXXs,
                                                                 TFPointListList* BPolyXXXs) {
  if (ALineArcLst == nullptr) return;
  M2d().Clear_TFLineArcList(ALineArcLst);
  if (oPtLst == nullptr || oPtLst->Count() < 2) return;
  // The working ring borrows the caller's points; the caller's list is not changed.
  TList ring;
  FillRing(ring, *oPtLst, aIsClosedPolygon);
  if (ring.Count() < 2) return;
  // An open polyline is grown on both sides by |shiftL|: its there-and-back ring P0 .. Pn-1
  // .. P1 runs through the closed pipeline, whose joins at the two turning points are half
  // circles, the round ends. The same outline comes out of PolyLineBuffer01.
  const bool open = !aIsClosedPolygon;
  if (open)
    for (int32_t i = ring.Count() - 2; i >= 1; --i) ring.Add(ring.Get(i));
  AddFirstToEnd_TFPointList(&ring, false);
  const double shift = open ? std::fabs(shiftL) : shiftL;
  TLinesList outlines;
  TRotateOrient o = oCCW;
  const bool shifted = GetPolygonShiftOutlines_TFPointList(&ring, shift, &outlines, o);
  const bool joined =
      shifted && OutlinesToPolyXXX_TFPointList(&ring, shift > 0, &outlines, ALineArcLst, true);
  M2d().Clear_TLinesList(&outlines, true);
  if (joined && aSplitCrossedPolygons && (APolyXXXs != nullptr || BPolyXXXs != nullptr)) {
    // Old loops would be indistinguishable from new ones: the lists start empty.
    if (APolyXXXs != nullptr) M2d().Clear_TFPointListList(APolyXXXs, true);
    if (BPolyXXXs != nullptr) M2d().Clear_TFPointListList(BPolyXXXs, true);
    int32_t count = 0;
    DeComposePolyXXX_TFLineArcList(ALineArcLst, PolyXXXinLineArcs, APolyXXXs, BPolyXXXs, count);
  }
}

void TM2dPolygonManager::PolyXXXBuffer_TFPointList_TFPointList(TFPointList* oPtLst, bool aIsClosedPolygon,
                                                               double shiftL, TFPointList* nPtLst,
                                                               bool aSplitCrossedPolygons, bool PolyXXXinLineArcs,
                                                               TFPointListList* APolyXXXs,
                                                               TFPointListList* BPolyXXXs) {
  if (nPtLst == nullptr) return;
  if (oPtLst == nullptr) {
    ClearOwnedPoints(nPtLst);
    return;
  }
  TFLineArcList path;
  PolyXXXBuffer_TFPointList_TFLineArcList(oPtLst, aIsClosedPolygon, shiftL, &path, aSplitCrossedPolygons,
                                          PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
  // The result is built before the target is emptied, so the target may be the source.
  TFPointList flat;
  double segLength = FlatteningLength();
  M2d().Convert_TFLineArcList_To_TFPointList(&path, &flat, &segLength);
  M2d().Clear_TFLineArcList(&path);
  ClearOwnedPoints(nPtLst);
  for (int32_t i = 0; i < flat.Count(); ++i) nPtLst->Add(flat.Get(i));
  flat.Clear();
}

namespace {
bool ValidCount(int32_t aPointNum) { return aPointNum >= 2 && aPointNum <= cConstPointsCapacity; }

void FillFromBuffer(TList& aList, const TConstFPoints& aPts, int32_t aCount) {
  for (int32_t i = 0; i < aCount; ++i) aList.Add(const_cast<TFPoint*>(&aPts[i]));
}

void CopyToChain(const TList& aPts, PVecPoint& aHead, PVecPoint& aTail) {
  for (int32_t i = 0; i < aPts.Count(); ++i) {
    TVecPoint node{};
    node.XY = PointAt(aPts, i);
    TUtyDataManager::Instance()->AddData_LinkList(&node, sizeof(TVecPoint), aHead, aTail);
  }
}

void ReplaceChain(PVecPoint aNewHead, PVecPoint aNewTail, PVecPoint& aHead, PVecPoint& aTail) {
  PVecPoint oldHead = aHead, oldTail = aTail;
  aHead = aNewHead;
  aTail = aNewTail;
  if (oldHead != nullptr) M2d().Release_VecPointList(oldHead, oldTail);
}
}  // namespace

void TM2dPolygonManager::PolyXXXBuffer_TConstFPoints_TFLineArcList(
    const TConstFPoints& oCnstFPts, int32_t aPointNum, bool aIsClosedPolygon, double shiftL,
    TFLineArcList* ALineArcLst, bool aSplitCrossedPolygons, bool PolyXXXinLineArcs, TFPointListList* APolyXXXs,
    TFPointListList* BPolyXXXs) {
  if (ALineArcLst == nullptr) return;
  M2d().Clear_TFLineArcList(ALineArcLst);
  if (!ValidCount(aPointNum)) return;
  TList pts;
  FillFromBuffer(pts, oCnstFPts, aPointNum);
  PolyXXXBuffer_TFPointList_TFLineArcList(&pts, aIsClosedPolygon, shiftL, ALineArcLst, aSplitCrossedPolygons,
                                          PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
}

void TM2dPolygonManager::PolyXXXBuffer_TConstFPoints_TFPointList(const TConstFPoints& oCnstFPts, int32_t aPointNum,
                                                                 bool aIsClosedPolygon, double shiftL,
                                                                 TFPointList* aPtLst, bool aSplitCrossedPolygons,
                                                                 bool PolyXXXinLineArcs, TFPointListList* APolyXXXs,
                                                                 TFPointListList* BPolyXXXs) {
  if (aPtLst == nullptr || !ValidCount(aPointNum)) return;
  TList pts;
  FillFromBuffer(pts, oCnstFPts, aPointNum);
  PolyXXXBuffer_TFPointList_TFPointList(&pts, aIsClosedPolygon, shiftL, aPtLst, aSplitCrossedPolygons,
                                        PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
}

void TM2dPolygonManager::PolyXXXBuffer_TConstFPoints_TVecPoints(
    const TConstFPoints& oCnstFPts, int32_t aPointNum, bool aIsClosedPolygon, double shiftL, PVecPoint& nPointHead,
    PVecPoint& nPointTail, bool aSplitCrossedPolygons, bool PolyXXXinLineArcs, TFPointListList* APolyXXXs,
    TFPointListList* BPolyXXXs) {
  PVecPoint head = nullptr, tail = nullptr;
  if (aPointNum >= 0 && aPointNum <= cConstPointsCapacity) {
    TList pts;
    FillFromBuffer(pts, oCnstFPts, aPointNum);
    if (Queryer().IsEqual_Float(shiftL, 0)) {
      CopyToChain(pts, head, tail);
    } else if (aPointNum >= 2) {
      TFPointList result;
      PolyXXXBuffer_TFPointList_TFPointList(&pts, aIsClosedPolygon, shiftL, &result, aSplitCrossedPolygons,
                                            PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
      CopyToChain(result, head, tail);
      M2d().Clear_TFPointList(&result, true);
    }
  }
  ReplaceChain(head, tail, nPointHead, nPointTail);
}

void TM2dPolygonManager::PolyXXXBuffer_TVecPoints_TVecPoints(PVecPoint oPtHead, PVecPoint oPtTail,
                                                             bool aIsClosedPolygon, double shiftL, PVecPoint& nPtHead,
                                                             PVecPoint& nPtTail, bool aSplitCrossedPolygons,
                                                             bool PolyXXXinLineArcs, TFPointListList* APolyXXXs,
                                                             TFPointListList* BPolyXXXs) {
  TList pts;
  for (PVecPoint p = oPtHead; p != nullptr; p = p->next) {
    pts.Add(&p->XY);
    if (p == oPtTail) break;
  }
  PVecPoint head = nullptr, tail = nullptr;
  if (Queryer().IsEqual_Float(shiftL, 0)) {
    CopyToChain(pts, head, tail);
  } else if (pts.Count() >= 2) {
    TFPointList result;
    PolyXXXBuffer_TFPointList_TFPointList(&pts, aIsClosedPolygon, shiftL, &result, aSplitCrossedPolygons,
                                          PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
    CopyToChain(result, head, tail);
    M2d().Clear_TFPointList(&result, true);
  }
  // Released after the new chain is built: the target may be the source.
  ReplaceChain(head, tail, nPtHead, nPtTail);
}

void TM2dPolygonManager::PolyXXXBuffer_TDynFPoints_TDynFPoints(const TDynFPoints& oPts, bool aIsClosedPolygon,
                                                               double shiftL, TDynFPoints& newPolygon,
                                                               bool aSplitCrossedPolygons, bool PolyXXXinLineArcs,
                                                               TFPointListList* APolyXXXs,
                                                               TFPointListList* BPolyXXXs) {
  if (oPts.size() < 2) return;
  TList pts;
  for (const TFPoint& p : oPts) pts.Add(const_cast<TFPoint*>(&p));
  TFPointList result;
  PolyXXXBuffer_TFPointList_TFPointList(&pts, aIsClosedPolygon, shiftL, &result, aSplitCrossedPolygons,
                                        PolyXXXinLineArcs, APolyXXXs, BPolyXXXs);
  TDynFPoints out;
  out.reserve(static_cast<size_t>(result.Count()));
  for (int32_t i = 0; i < result.Count(); ++i) out.push_back(PointAt(result, i));
  M2d().Clear_TFPointList(&result, true);
  newPolygon = std::move(out);
}

void TM2dPolygonManager::PolygonBuffer01(const TDynFPoints& oPts, double shiftL, TDynDynFPoints& nPts,
                                         bool aSplitCrossedPolygons, TRotateOrients aValidPolygonOrientates) {
  TFPointListList loops;
  TDynFPoints outline;
  PolyXXXBuffer_TDynFPoints_TDynFPoints(oPts, true, shiftL, outline, aSplitCrossedPolygons, false, &loops, nullptr);
  TDynDynFPoints result;
  const auto keep = [&](TDynFPoints aLoop) {
    if (aLoop.size() < 3) return;
    double area = 0;
    const TRotateOrient o = GetPolygonOrientation_TDynFPoints(aLoop, area);
    if (!aValidPolygonOrientates.IsEmpty() && !aValidPolygonOrientates.Contains(o)) return;
    AddFirstToEnd(aLoop);
    result.push_back(std::move(aLoop));
  };
  for (int32_t i = 0; i < loops.Count(); ++i) {
    const auto* loop = static_cast<const TList*>(loops.Get(i));
    TDynFPoints pts;
    for (int32_t j = 0; loop != nullptr && j < loop->Count(); ++j) pts.push_back(PointAt(*loop, j));
    keep(std::move(pts));
  }
  // An outline that does not cross itself is the result itself.
  if (loops.Count() == 0) keep(std::move(outline));
  M2d().Clear_TFPointListList(&loops, true);
  if (!result.empty()) nPts = std::move(result);
}

// The outline of the polyline grown by |shiftL| on both sides, round joins and ends: the
// there-and-back ring through the closed pipeline, cut into crossing-free loops where the
// polyline turns back on itself closer than the distance; the largest loop is the outline
// (the holes of a polyline that encloses an area are not returned). Closed, counter-
// clockwise. A distance of 0 copies the polyline; a single point gives a circle.
void TM2dPolygonManager::PolyLineBuffer01(const TDynFPoints& aPolyLine, double shiftL, TDynFPoints& bufferPolyLine) {
  TDynFPoints result;
  if (aPolyLine.size() >= 2 && std::fabs(shiftL) == 0) {
    result = aPolyLine;
  } else if (aPolyLine.size() >= 2 && std::isfinite(shiftL) &&
             std::all_of(aPolyLine.begin(), aPolyLine.end(),
                         [&](const TFPoint& p) { return Queryer().IsEqual_TFPoint(p, aPolyLine[0]); })) {
    const TFPoint c = aPolyLine[0], s{c.X + std::fabs(shiftL), c.Y};
    TConstFPoints& scratch = *gScratchFPoints;
    int32_t n = 0;
    if (Decoder().ArcToPolyLine01(c, s, s, oCCW, scratch, n) && n >= 3) {
      result.assign(scratch.Items, scratch.Items + n);
      AddFirstToEnd(result);
    }
  } else if (aPolyLine.size() >= 2 && std::isfinite(shiftL)) {
    TList pts;
    for (const TFPoint& p : aPolyLine) pts.Add(const_cast<TFPoint*>(&p));
    TFPointListList loops, odd;
    TFPointList flat;
    PolyXXXBuffer_TFPointList_TFPointList(&pts, false, std::fabs(shiftL), &flat, true, false, &loops, &odd);
    // The outline is the largest loop: the cut order can leave it at either level.
    double best = -1;
    for (TFPointListList* level : {&loops, &odd})
      for (int32_t i = 0; i < level->Count(); ++i) {
        const auto* loop = static_cast<const TList*>(level->Get(i));
        TDynFPoints p;
        for (int32_t j = 0; j < loop->Count(); ++j) p.push_back(PointAt(*loop, j));
        const double area = GetPolygonArea_TDynFPoints(p);
        if (area > best) best = area, result = std::move(p);
      }
    if (loops.Count() == 0 && odd.Count() == 0)
      for (int32_t j = 0; j < flat.Count(); ++j) result.push_back(PointAt(flat, j));
    M2d().Clear_TFPointListList(&loops, true);
    M2d().Clear_TFPointListList(&odd, true);
    M2d().Clear_TFPointList(&flat, true);
    if (result.size() >= 3) {
      OrientatePolygon(result, oCCW);
      AddFirstToEnd(result);
    } else {
      result.clear();
    }
  }
  bufferPolyLine = std::move(result);
}

// ===== Loop decomposition =====

namespace {

// Cuts loops at their first crossing until none crosses itself; levels alternate between the
// remaining loop (same level) and the loop cut out of it (one deeper). Runs on an explicit
// stack: the remaining loop is finished before the one cut out of it.
class TLoopDecomposer {
public:
  TLoopDecomposer(TM2dPolygonManager& aManager, TFPointListList* aA, TFPointListList* aB)
      : FPm(aManager), FA(aA), FB(aB) {}

  int32_t Run(std::unique_ptr<TList> aLoop) {
    FStack.push_back({std::move(aLoop), 0});
    while (!FStack.empty()) {
      TItem item = std::move(FStack.back());
      FStack.pop_back();
      Step(*item.loop, item.level);
    }
    return FCuts;
  }

private:
  struct TItem {
    std::unique_ptr<TList> loop;
    int32_t level;
  };

  void Step(TList& aLoop, int32_t aLevel) {
    if (aLoop.Count() == 0) return;
    FPm.RegularPolygon_TPointList(&aLoop, false);
    aLoop.Add(aLoop.Get(0));
    // The first pair in the order i ascending, j descending (neighbours and the pair that
    // shares the closing point skipped) that touches or crosses; found through the edges'
    // boxes, so a loop costs about n log n instead of n squared.
    const int32_t c = aLoop.Count();
    if (c > 4) {
      FRing.resize(static_cast<size_t>(c));
      for (int32_t k = 0; k < c; ++k) FRing[static_cast<size_t>(k)] = PointAt(aLoop, k);
      int32_t i = 0, j = 0;
      TFPoint x{};
      if (M2dPolygonDetail::FirstRingCrossing(FRing, true, i, j, x)) {
        Cut(aLoop, i, j, x, aLevel);
        return;
      }
    }
    AppendLoop(aLevel % 2 == 0 ? FA : FB, aLoop);
  }

  // The slots i+1 .. j leave the loop for a new loop that starts with x; x takes their place.
  void Cut(const TList& aLoop, int32_t i, int32_t j, const TFPoint& x, int32_t aLevel) {
    ++FCuts;
    FCrossings.push_back(std::make_unique<TFPoint>(x));
    TFPoint* cross = FCrossings.back().get();
    auto inner = std::make_unique<TList>();
    inner->Add(cross);
    for (int32_t s = i + 1; s <= j; ++s) inner->Add(aLoop.Get(s));
    auto outer = std::make_unique<TList>();
    for (int32_t s = 0; s <= i; ++s) outer->Add(aLoop.Get(s));
    outer->Add(cross);
    for (int32_t s = j + 1; s < aLoop.Count(); ++s) outer->Add(aLoop.Get(s));
    FPm.RegularPolygon_TPointList(outer.get(), false);
    if (outer->Count() > 2) {
      FStack.push_back({std::move(inner), aLevel + 1});
      FStack.push_back({std::move(outer), aLevel});
    } else {
      FStack.push_back({std::move(inner), aLevel});
    }
  }

  TM2dPolygonManager& FPm;
  TFPointListList* FA;
  TFPointListList* FB;
  std::vector<TItem> FStack;
  std::vector<std::unique_ptr<TFPoint>> FCrossings;
  TDynFPoints FRing;  // the loop's points, for the crossing search
  int32_t FCuts = 0;
};

}  // namespace

bool TM2dPolygonManager::DeComposePolygon_TFPointList(TFPointList* oPtLst, TFPointListList* APolyXXXs,
                                                      TFPointListList* BPolyXXXs, int32_t& IntersectPoints) {
  IntersectPoints = 0;
  if (oPtLst == nullptr || oPtLst->Count() <= 2 || (APolyXXXs == nullptr && BPolyXXXs == nullptr)) return false;
  // The crossing test closes and reopens the list it is given: run it on a copy, so that a
  // list that came closed keeps its closing slot.
  auto work = std::make_unique<TList>();
  for (int32_t i = 0; i < oPtLst->Count(); ++i) work->Add(oPtLst->Get(i));
  {
    TList probe;
    for (int32_t i = 0; i < oPtLst->Count(); ++i) probe.Add(oPtLst->Get(i));
    if (!IsPolygonSelfIntersected_TFPointList(&probe)) return false;
  }
  if (APolyXXXs != nullptr) M2d().Clear_TFPointListList(APolyXXXs, true);
  if (BPolyXXXs != nullptr) M2d().Clear_TFPointListList(BPolyXXXs, true);
  RegularPolygon_TPointList(work.get(), false);
  TLoopDecomposer decomposer(*this, APolyXXXs, BPolyXXXs);
  IntersectPoints = decomposer.Run(std::move(work));
  return (APolyXXXs != nullptr && APolyXXXs->Count() > 0) || (BPolyXXXs != nullptr && BPolyXXXs->Count() > 0);
}

bool TM2dPolygonManager::DeComposePolygon_TDynFPoints(const TDynFPoints& aPolygon, TFPointListList* APolyXXXs,
                                                      TFPointListList* BPolyXXXs, int32_t& IntersectPoints) {
  TList pts;
  for (const TFPoint& p : aPolygon) pts.Add(const_cast<TFPoint*>(&p));
  return DeComposePolygon_TFPointList(&pts, APolyXXXs, BPolyXXXs, IntersectPoints);
}

bool TM2dPolygonManager::DeComposePolyXXX_TFLineArcList(TFLineArcList* oLnArcLst, bool PolyXXXinLineArcs,
                                                        TFPointListList* APolyXXXs, TFPointListList* BPolyXXXs,
                                                        int32_t& IntersectPoints) {
  IntersectPoints = 0;
  if (oLnArcLst == nullptr || oLnArcLst->Count() == 0 || (APolyXXXs == nullptr && BPolyXXXs == nullptr))
    return false;
  TFPointList flat;
  double segLength = FlatteningLength();
  M2d().Convert_TFLineArcList_To_TFPointList(oLnArcLst, &flat, &segLength);
  bool result = false;
  if (!PolyXXXinLineArcs) {
    result = DeComposePolygon_TFPointList(&flat, APolyXXXs, BPolyXXXs, IntersectPoints);
  } else {
    TFPointListList a, b;
    result = DeComposePolygon_TFPointList(&flat, &a, &b, IntersectPoints);
    M2d().Clear_TFPointListList(&a, true);
    M2d().Clear_TFPointListList(&b, true);
  }
  M2d().Clear_TFPointList(&flat, true);
  return result;
}

// Hatching: the polygon is shrunk by half the widest line, so that no line reaches past
// its outline; each loop gets parallel lines at aLineDeg, pLineSpace apart (the widest
// width when not given, and never more, since wider spacing would leave gaps), each as wide
// as the spacing (at least minLnW), and the loop's own edges as lines of the widest width,
// which cover the band between the shrunk loop and the outline and the hatch lines' ends.
// Loops whose orientation differs from the polygon's (holes of the shrunk outline) are not
// hatched. The lines are appended to aLinesLst as heap TFLine records.
bool TM2dPolygonManager::PolygonFill_Lines(const TDynFPoints& aPolygon, TLinesList* aLinesLst, double minLnW,
                                           double maxLnW, const double* pLineSpace, double aLineDeg) {
  if (aLinesLst == nullptr || aPolygon.size() < 3 || minLnW == 0 || maxLnW == 0) return false;
  const double wMax = std::max(std::fabs(minLnW), std::fabs(maxLnW));
  const double wMin = std::min(std::fabs(minLnW), std::fabs(maxLnW));
  double space = pLineSpace != nullptr && *pLineSpace > 0 ? std::min(*pLineSpace, wMax) : wMax;
  if (!std::isfinite(space) || !std::isfinite(aLineDeg) || !(space > 0)) return false;
  const double width = std::max(space, wMin);
  TDynDynFPoints loops;
  double area = 0;
  const TRotateOrient own = GetPolygonOrientation_TDynFPoints(aPolygon, area);
  PolygonBuffer01(aPolygon, -wMax / 2, loops, true, TRotateOrients{own});
  const double rad = aLineDeg * std::numbers::pi / 180, c = std::cos(rad), sn = std::sin(rad);
  const auto addLine = [&](double x1, double y1, double x2, double y2, double w) {
    TFLine line;
    line.lnW = w;
    line.x1 = x1, line.y1 = y1, line.x2 = x2, line.y2 = y2;
    aLinesLst->Add(NewHeapRecord(line));
  };
  for (const TDynFPoints& loop : loops) {
    // The loop turned by -aLineDeg, so that the hatch runs along X.
    TDynFPoints turned;
    for (const TFPoint& p : loop) turned.push_back({p.X * c + p.Y * sn, -p.X * sn + p.Y * c});
    double yMin = turned[0].Y, yMax = turned[0].Y;
    for (const TFPoint& p : turned) yMin = std::min(yMin, p.Y), yMax = std::max(yMax, p.Y);
    if ((yMax - yMin) / space > 1e7) return false;  // far more lines than any plotter draws
    std::vector<double> xs;
    for (double y = yMin + space / 2; y < yMax; y += space) {
      xs.clear();
      for (size_t i = 0; i + 1 < turned.size(); ++i) {
        const TFPoint &a = turned[i], &b = turned[i + 1];
        if ((a.Y <= y) != (b.Y <= y)) xs.push_back(a.X + (y - a.Y) * (b.X - a.X) / (b.Y - a.Y));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2)
        addLine(xs[k] * c - y * sn, xs[k] * sn + y * c, xs[k + 1] * c - y * sn, xs[k + 1] * sn + y * c, width);
    }
    for (size_t i = 0; i + 1 < loop.size(); ++i)
      addLine(loop[i].X, loop[i].Y, loop[i + 1].X, loop[i + 1].Y, wMax);
  }
  return aLinesLst->Count() > 0;
}
