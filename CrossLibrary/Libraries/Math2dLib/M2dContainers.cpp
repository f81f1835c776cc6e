// Point containers of the geometry kernel: lists of heap records, dynamic arrays, grids and
// pieces, linked chains, and the conversions between every pair of them.
#include <algorithm>

#include "M2dManager.h"
#include "M2dQueryer.h"
#include "M2dShapeDecoder.h"
#include "UtyDataManager.h"

namespace {
const TUtyDataManager& DataManager() { return *TUtyDataManager::Instance(); }
const TM2dQueryer& Queryer() { return *TM2dQueryer::Instance(); }
TM2dShapeDecoder& ShapeDecoder() { return *TM2dShapeDecoder::Instance(); }
}  // namespace

// ===== Lists of heap records =====

void TM2dManager::Add_TFLineArcList_Point(TFLineArcList* aLnArcLst, const TFPoint& aXY) {
  if (aLnArcLst == nullptr) return;
  if (aLnArcLst->Count() > 0) {
    // A line record has three point slots, so a point joins the last record only if that is a line
    // (laType 0) with a free slot. Four points in a row give one record of three and one of one;
    // after an arc the next point opens a new record, which keeps the order of the outline.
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
  // Start, end and centre alone fit two arcs, one each way round, so the orientation has to be
  // stored with them.
  arc->laArcOrnt = aOrnt;
  aLnArcLst->Add(arc);
}

// Removes the points lying inside delMinMax; null items count as outside and stay. With aDoDispose
// false the memory of the removed points remains the caller's concern.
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
      // The borrow mark is tested first so that ReleaseBorrowMark runs for every removed point,
      // even when aDoDispose is false; swapping the operands would skip it then.
      if (!aPointLst->ReleaseBorrowMark(p) && aDoDispose) FreeHeapRecord(p);
    } else {
      // kept never runs ahead of i, so no unread item is overwritten. With items 1 and 3 of five
      // inside, slots 0, 1 and 2 receive items 0, 2 and 4.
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

// The inner lists belong to the outer one and are deleted either way; aDisposePt decides only
// whether their points are freed too.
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

// Appends to toPtLst without emptying it. With allocateMemory the target gets its own copies;
// without it, the target borrows the source's points, which must then outlive their use there.
// Null items are carried over, so positions follow the source.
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

// Empties only the two arrays; the piece's other fields keep their values.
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

// The grid owns its list and the records in it. A null list marks a grid already released, so a
// second call does nothing; grdWidth is left as it was.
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
  // A bad size returns before anything is released, so the old cells stay as they were.
  if (grdXnum <= 0 || grdYnum <= 0) return;
  Release_TDynDynGrids(aGrdGrds);  // the cells held before would otherwise leak
  // The outer index is the row, the inner one the column: grdXnum 4 and grdYnum 3 give three rows
  // of four cells, reached as aGrdGrds[y][x], with twelve lists to be freed later by
  // Release_TDynDynGrids.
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
  // Only the order of the polygons turns round: A, B, C becomes C, B, A, while the points within
  // each keep their sequence and so their winding.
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
  // newId is the new piece's index, 3 if three pieces were there. Growing the array may move it,
  // so references to earlier pieces must not be kept across this call.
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
    // Borrowed items point straight into cnstPolygon: whatever is written to those slots later
    // shows through the list, and the buffer has to outlive it.
    if (allocateMemory)
      aPtLst->Add(NewHeapRecord(cnstPolygon[i]));
    else
      aPtLst->AddBorrowed(&cnstPolygon[i]);
  }
}

// Appends, where the conversion from TConstFPoints clears the list first.
void TM2dManager::Convert_TDynFPoints_To_TFPointList(TDynFPoints& aPts, TFPointList* aPtLst, bool allocateMemory) {
  if (aPtLst == nullptr) return;
  for (auto& p : aPts) {
    // A borrowed item points into the storage of aPts, so adding to, clearing or destroying aPts
    // afterwards can leave the list with dangling pointers.
    if (allocateMemory)
      aPtLst->Add(NewHeapRecord(p));
    else
      aPtLst->AddBorrowed(&p);
  }
}

void TM2dManager::Convert_TFPointList_To_TDynFPoints(const TFPointList* aPtlst, TDynFPoints& aPts) {
  aPts.clear();
  if (aPtlst == nullptr) return;
  // Sized up front so that indices match the list: a null item leaves a default point in its place
  // instead of shifting those after it.
  aPts.resize(static_cast<size_t>(aPtlst->Count()));
  for (int32_t i = 0; i < aPtlst->Count(); ++i) {
    const auto* p = static_cast<const TFPoint*>(aPtlst->Get(i));
    if (p != nullptr) aPts[static_cast<size_t>(i)] = *p;
  }
}

void TM2dManager::Convert_TDynFPoints_To_TConstFPoints(const TDynFPoints& dynPolygon, TConstFPoints& cnstPolygon,
                                                       int32_t& aPointNum, int32_t cnstStartID) {
  aPointNum = 0;
  // Kept in 64 bits so that ValidRange sees the true size. On an empty or oversized polygon the
  // buffer stays untouched, and aPointNum 0 is the only sign of it.
  const auto n = static_cast<int64_t>(dynPolygon.size());
  if (n == 0 || !TConstFPoints::ValidRange(cnstStartID, n)) return;
  std::copy(dynPolygon.begin(), dynPolygon.end(), cnstPolygon.Items + cnstStartID);
  aPointNum = static_cast<int32_t>(n);
}

// ===== Linked chains =====

namespace {
// Compares node addresses, not coordinates, so an equal point elsewhere does not count. The walk
// makes the cost grow with the chain's length.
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
  // The size tells the untyped list code how large a node is; inserting, deleting and releasing on
  // this chain must pass the size of the same type.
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
  // The nodes of the old target chain are gone after this, so pointers to them, including frPtHead
  // when a chain is copied to itself, are no longer usable.
  Release_VecPointList(toPtHead, toPtTail);
  for (const TFPoint& p : pts) Add_VecPointList(toPtHead, toPtTail, p.X, p.Y);
}

void TM2dManager::Reverse_PVecPointList(PVecPoint& aVptHead, PVecPoint& aVptTail) {
  PVecPoint head = nullptr, tail = nullptr;
  // Walks the prior links from the tail, so both must be intact. The old chain's links are not
  // turned; a second chain is built from its coordinates.
  for (PVecPoint p = aVptTail; p != nullptr; p = p->prior) Add_VecPointList(head, tail, p->XY.X, p->XY.Y);
  // Released only now, as the loop above reads the old nodes. The caller's head and tail then take
  // over the new chain, and saved node pointers are void.
  Release_VecPointList(aVptHead, aVptTail);
  aVptHead = head;
  aVptTail = tail;
}

void TM2dManager::Reverse_PBzPointList(PBzPoint& aBzHead, PBzPoint& aBzTail) {
  PBzPoint head = nullptr, tail = nullptr;
  // The ends and the control points both swap: a segment A, c1, c2, B becomes B, c2, c1, A, which
  // is the same curve run backwards.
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
  // The nodes are counted before any is written, so a chain too long for the buffer leaves it
  // untouched, with aPtNum 0, rather than half filled.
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
    // Nulls are skipped here, so the chain can gain fewer points than the list has items. Points
    // are appended: ptH and ptT must be null or a valid chain.
    if (p != nullptr) Add_VecPointList(ptH, ptT, p->X, p->Y);
  }
}

void TM2dManager::TDynFPointsToTVecPointList(const TDynFPoints& dynPolygon, PVecPoint& aHead, PVecPoint& aTail,
                                             int32_t& aPointNum) {
  // Counts the points added, not the chain: three points appended to a chain of five set aPointNum
  // to 3.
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
      // The cap of three keeps the loop within laPts whatever laPtNum says. Neighbouring items are
      // joined without comparing points, so a point shared by two of them can appear twice.
      for (int32_t k = 0; k < std::min<int32_t>(item->laPtNum, 3); ++k) aPtLst->Add(NewHeapRecord(item->laPts[k]));
    } else {
      ShapeDecoder().ArcToPolyLine_TFPointList(item->laArcCXY, item->laArcSXY, item->laArcEXY, item->laArcOrnt,
                                               &arcPoints, pArcSegLength);
      for (int32_t k = 0; k < arcPoints.Count(); ++k) aPtLst->Add(arcPoints.Get(k));  // ownership moves over
      // Clear drops the pointers without freeing them, since aPtLst now owns the points. Leaving
      // them here would give the points two owners.
      arcPoints.Clear();
    }
  }
}

void TM2dManager::Convert_TFLineArcListList_To_TFPointListList(TFLineArcListList* aLnArcLsts,
                                                               TFPointListList* aPtLsts) {
  // An empty source returns before the clearing, so aPtLsts keeps what it held.
  if (aLnArcLsts == nullptr || aLnArcLsts->Count() == 0 || aPtLsts == nullptr) return;
  Clear_TFPointListList(aPtLsts, true);
  for (int32_t i = 0; i < aLnArcLsts->Count(); ++i) {
    auto* points = new TFPointList();
    // Added even when the source item is null, in which case it stays empty: list i of the result
    // thus matches item i of the source.
    aPtLsts->Add(points);
    Convert_TFLineArcList_To_TFPointList(static_cast<TFLineArcList*>(aLnArcLsts->Get(i)), points, nullptr);
  }
}
