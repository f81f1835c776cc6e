// The polygon manager, TM2dPolygonManager: whole polygons and polylines given as point
// sequences in any of the kernel's four containers. Analysis (closing, cleaning, orientation,
// area, transforms, ordering, containment, concave vertices, crossings, self-intersection,
// convex hull) and merging (holes into outlines, sets of polygons, grid grouping).
// Leans on the geometry types, the queries (equality, segment intersection, boxes), the
// vector arithmetic of TM2dManager, the unit switcher and the data manager's sort.
// Stateless apart from the settings below; every operation runs on the caller's thread.
//
// A polygon may come open (last point differs from the first) or closed (last equals first
// within 1e-10); every operation accepts both unless it says otherwise. Geometry is y-up: a
// positive shoelace sum is counter-clockwise (oCCW). Ranges of a TConstFPoints outside
// 0 .. 1,999,999 are refused (nothing happens, or false / empty).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "M2dQueryer.h"  // EAbstractError
#include "M2dTypes.h"
#include "UtyBase.h"
#include "UtyDataManager.h"  // TIntSortList

// How concave splitting ranks its split candidates (ordinals from 0).
enum TConcaveSortType : uint8_t {
  cstCnvPtSequence,
  cstCnvPtDegree,
  cstDistToCnvPt,
  cstCnvPtSideLength,
  cstCnvPtIncLength,
  cstSplitAngle,
  cstVariedWeight
};

// Working unit of the polygon operations (uInch at start-up). Lengths kept in a fixed unit
// (the merge gap in inches, the flattening length of offsetting) are converted into it.
extern TValueUnit gPolygonWorkUnit;

// Caption of the merge progress ("Polygon Merge").
extern const char* gPolygonMergeCaption;

// One item of a GroupPolygons_Grid cell: the polygon's bounding box and the polygon itself
// (a slot of the caller's set, valid while that set is unchanged). Owned by the cell.
struct TPolygonGridItem {
  TFRect pgMinMax;
  const TDynFPoints* pgPolygon = nullptr;
};
using PPolygonGridItem = TPolygonGridItem*;
static_assert(std::is_trivially_copyable_v<TPolygonGridItem>);

class TAbstractM2dPolygonManager : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
  // Placeholders that no class provides.
  virtual void M2dPolygonManagerProc() { throw EAbstractError(); }
  virtual bool M2dPolygonManagerFunc() { throw EAbstractError(); }
};

class TM2dPolygonManager : public TAbstractM2dPolygonManager, public TCountedSingleton<TM2dPolygonManager> {
public:
  TM2dPolygonManager() : TAbstractM2dPolygonManager("TM2dPolygonManager") {}

  // ===== Settings =====
  TConcaveSortType ConcaveSortType() const { return FConcaveSortType; }
  void SetConcaveSortType(TConcaveSortType aType) { FConcaveSortType = aType; }
  // Weights of the angle, distance and boundary-length scores under cstVariedWeight.
  double SplitAngleWeight() const { return FSplitAngleWeight; }
  void SetSplitAngleWeight(double aWeight) { FSplitAngleWeight = aWeight; }
  double DistWeight() const { return FDistWeight; }
  void SetDistWeight(double aWeight) { FDistWeight = aWeight; }
  double IncLWeight() const { return FIncLWeight; }
  void SetIncLWeight(double aWeight) { FIncLWeight = aWeight; }
  // Width setting of the cut that merges a hole into its outline, in inches; 0 is a
  // zero-width bridge. Stored unchanged.
  double PolygonMergeGap_Inch() const { return FPolygonMergeGap_Inch; }
  void SetPolygonMergeGap_Inch(double Value) { FPolygonMergeGap_Inch = Value; }
  // Whether concave splitting opens a gap along each cut.
  bool EnableSpligGap() const { return FEnableSpligGap; }
  void SetEnableSpligGap(bool aEnable) { FEnableSpligGap = aEnable; }

  TRunningProgressProc OnRunningProgress;  // MergePolygons reports through it
  TOnOutputLogInfoProc OnOutputLogInfo;    // not called by the polygon manager

  // ===== Housekeeping =====
  void Clear(TDynDynFPoints& aPolygons);
  void Clear(TDynFPoints& aPolygon);
  void CopyTDynFPoints(const TDynFPoints& frPolygon, TDynFPoints& toPolygon);
  // With the flag the polygons come in reverse order (each keeps its point order).
  void CopyTDynDynFPoints(const TDynDynFPoints& frPolygons, TDynDynFPoints& toPolygons,
                          bool aReversePolygonSequence);
  // Exchanges two non-overlapping blocks of Size bytes.
  void SwapVariable(void* aVar1, void* aVar2, size_t Size);
  // True for a nil list or a list with no items.
  bool IsEmpty(const TList* aList) const;

  // ===== Closing =====
  // Appends a copy of the first point when the array is non-empty and open.
  void AddFirstToEnd(TDynFPoints& polygon);
  // Drops the last point when the array is non-empty and closed.
  void RemoveFirstFromEnd(TDynFPoints& polygon);
  // Appends the first point when the list is non-empty and open: a heap copy when
  // allocatePt, else the same pointer again.
  void AddFirstToEnd_TFPointList(TFPointList* aPointList, bool allocatePt);
  // Deletes the last slot when the list is non-empty and closed, freeing its point when
  // disposePt unless another slot still holds the same pointer.
  void RemoveFirstFromEnd_TFPointList(TFPointList* aPointList, bool disposePt);

  // ===== Cleaning =====
  // Optionally sorts ascending by X, then Y; then drops every point equal to the last point
  // kept. Nothing for fewer than 2 points.
  void RegularPolygon(TDynFPoints& aPolygon, bool aDoSort);
  // Packs the points of stID .. endID that differ from their predecessor in the range (the
  // first is always kept) from stID on; endID becomes the last kept index. Nothing when the
  // range has fewer than 3 points or lies outside the buffer.
  void RegularPolygon_TConstFPoints(TConstFPoints& aPolygon, int32_t stID, int32_t& endID);
  // Deletes each slot whose point has the same bytes as its predecessor's, then the last slot
  // when it repeats the first. Points are freed when blDisposeMemory, unless a kept slot
  // still holds the same pointer. Nothing for a nil list or fewer than 4 items.
  void RegularPolygon_TPointList(TFPointList* aPointList, bool blDisposeMemory);

  // ===== Orientation and area (shoelace over the ring taken as closed) =====
  // oCW for a negative sum, else oCCW (a degenerate ring is oCCW); aArea = |sum| / 2.
  // Empty: oCCW, aArea untouched.
  TRotateOrient GetPolygonOrientation_TDynFPoints(const TDynFPoints& polygon, double& aArea);
  // The ptNum points from startID; aArea is 0 first, fewer than 3 points give oCCW.
  TRotateOrient GetPolygonOrientation_TConstFPoints(const TConstFPoints& polygon, int32_t startID, int32_t ptNum,
                                                    double& aArea);
  // A list of TFPoint pointers; nil or at most 2 items: oCCW, aArea untouched.
  TRotateOrient GetPolygonOrientation_PFPointList(const TList* aPtPtrLst, double& aArea);
  // The chain from the head to the tail (or to nil); as the range form (aArea 0 first).
  TRotateOrient GetPolygonOrientation_TVecPoints(PVecPoint aPointHead, PVecPoint aPointTail, double& aArea);
  double GetPolygonArea_TDynFPoints(const TDynFPoints& polygon);
  double GetPolygonArea_TConstFPoints(const TConstFPoints& polygon, int32_t startID, int32_t ptNum);
  double GetPolygonArea_TVecPoints(PVecPoint aPointHead, PVecPoint aPointTail);

  // ===== Reversal and orientation =====
  // Closes the polygon, then reverses it: the result is closed and starts at the same point.
  void ReversePolygon(TDynFPoints& polygon);
  // Reverses the slot order (at least 2 items); does not close.
  void ReversePolygon_PFPointList0(TList* polygon);
  // Reverses when the orientation differs from orient; the array then comes back closed.
  void OrientatePolygon(TDynFPoints& polygon, TRotateOrient orient);
  // The same on a pointer list of more than 2 items.
  void OrientatePolygon_PFPointList0(TList* polygon, TRotateOrient orient);

  // ===== Transforms =====
  // Counter-clockwise by aRotDeg degrees about (aCX, aCY); nothing when aRotDeg is 0 within
  // 1e-10. The range form turns startPtID .. endPtID.
  void RotatePolygon(TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID, double aCX, double aCY,
                     double aRotDeg);
  void RotatePolygon_TDynFPoints(TDynFPoints& aPolygon, double aCX, double aCY, double aRotDeg);
  void RotatePolygon_TFPointArray(std::span<TFPoint> aPolygon, double aCX, double aCY, double aRotDeg);
  // X becomes 2 * aCX - X for startPtID .. endPtID.
  void MirrorXPolygon(TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID, double aCX);
  void MirrorXPolygon_TDynFPoints(TDynFPoints& aPolygon, double aCX);

  // ===== Ordering =====
  // Closes the polygon and turns the ring so that it starts (and ends) at its top-left point:
  // the largest Y, and among Ys equal to it within 1e-10 the smallest X. minMax receives the
  // bounding box. Nothing for an empty array.
  void ReSequencePolygonFromTopLeft(TDynFPoints& polygon, TFRect& minMax);
  // Sorts the set by descending top Y with the library's sort (ties in its order); the
  // flags of PIsHoles follow their polygons when the lengths match.
  void ReOrderPolygons_DecTopY(TDynDynFPoints& aPolygons, TDynBooleans* PIsHoles = nullptr);

  // ===== Point in polygon (crossing number; left and bottom borders count as inside) =====
  bool IsPtInPolygon(const TFPoint& pt, const TDynFPoints& polygon) const;
  bool IsPtInPolygon_TConstFPonts(const TFPoint& pt, const TConstFPoints& polygon, int32_t startID,
                                  int32_t endID) const;
  // A list of TFPoint pointers; a nil slot gives false.
  bool IsPtInPolygon_TList(const TFPoint& pt, const TList* polygon) const;
  bool IsPtInPolygon_PVecPoint(const TFPoint& pt, PVecPoint aPointHead, PVecPoint aPointTail) const;

  // ===== Concave vertices =====
  // With u = sPt - cPt and v = ePt - cPt: concave when u x v > 0 in a counter-clockwise
  // polygon, < 0 in a clockwise one; collinear vertices never are.
  bool IsConcavePoint0(const TFPoint& sPt, const TFPoint& cPt, const TFPoint& ePt, TRotateOrient aPolygonOrient);
  // Neighbours wrap around the array (or range); false for fewer than 3 points or atID outside.
  bool IsConcavePoint_TDynFPoints(const TDynFPoints& aPolygon, int32_t atID);
  bool IsConcavePoint_TConstFPoints(const TConstFPoints& aPolygon, int32_t startID, int32_t endID, int32_t atID);
  // Lists the concave vertices of a list of TFPoint pointers into aConcavePtLst (cleared
  // first): isInt = slot, pObj = the point, isFloat1 = |angle| in degrees, ascending by slot.
  // A vertex is reported when |angle| < aMaxDegree and, for aMinConcavePtSideLength > 0, its
  // previous side is at least that long and its next side longer. aConvexPtLst is accepted
  // and left untouched. True when a concave vertex was listed.
  bool Get_ConcaveConvexPoints0(TList* aPtPtrLst, TIntSortList* aConcavePtLst, TIntSortList* aConvexPtLst,
                                double aMaxDegree, double aMinConcavePtSideLength, TRotateOrient& aPolygonOrient);
  // The same on an array of at least 3 points (pObj points into aPolygon).
  bool Get_ConcaveConvexPoints1(TDynFPoints& aPolygon, TIntSortList* aConcavePtLst, TIntSortList* aConvexPtLst,
                                double aMaxDegree, double aMinConcavePtSideLength, TRotateOrient& aPolygonOrient);

  // ===== Crossing tests =====
  // True at the first edge whose intersection with the segment (edge first, segment second)
  // has a mode in aValidModes; the closing edge of an open polygon is tested last.
  bool IsLineCrossPolygon(double xs, double ys, double xe, double ye, const TDynFPoints& polygon,
                          TLineIntersectionModes aValidModes) const;
  bool IsLineCrossPolygon_TConstFPoints(double xs, double ys, double xe, double ye, const TConstFPoints& polygon,
                                        int32_t stID, int32_t eID, TLineIntersectionModes aValidModes) const;
  bool IsLineCrossPolygon_TList(double xs, double ys, double xe, double ye, const TList* polygon,
                                TLineIntersectionModes aValidModes) const;
  // Every vertex of A inside B (edges are not tested); an empty A gives true.
  bool IsPolygonAInSideB_TDynFPoints(const TDynFPoints& plgA, const TDynFPoints& plgB) const;
  // Some edge of A meets some edge of B (any mode), among the edges not wholly outside the
  // filter box (pAndMinMax, else the overlap of the two boxes). A and B come back open.
  bool IsPolygonAIntersectB(TDynFPoints& A, TDynFPoints& B, const TFRect* pAndMinMax = nullptr);
  // Some pair i < j intersects (IsPolygonAIntersectB); the polygons come back open.
  bool IsPolygonsIntersected_TDynDynFPoints(TDynDynFPoints& allPolygons);

  // ===== Self-intersection =====
  // The first proper crossing between two non-adjacent edges of the ring: edges (pId1, pId2)
  // and (pId3, pId4) by slot, pIntersectPt the crossing (0 and (0, 0) when none). With
  // pSplitPolygons the ring is cut there into two loops, each split again until it crosses
  // itself nowhere, and every crossing-free loop of more than 2 points is appended (the set
  // is not cleared). The list is closed with its first pointer for the test and comes back
  // open. False for a nil list or fewer than 4 slots.
  bool IsPolygonSelfIntersected_TFPointList(TFPointList* polygon, int32_t* pId1 = nullptr, int32_t* pId2 = nullptr,
                                            int32_t* pId3 = nullptr, int32_t* pId4 = nullptr,
                                            TFPoint* pIntersectPt = nullptr,
                                            TDynDynFPoints* pSplitPolygons = nullptr);
  // An array of at least 4 points; indices are positions in the array.
  bool IsPolygonSelfIntersected(const TDynFPoints& polygon, int32_t* pId1 = nullptr, int32_t* pId2 = nullptr,
                                int32_t* pId3 = nullptr, int32_t* pId4 = nullptr, TFPoint* pIntersectPt = nullptr,
                                TDynDynFPoints* pSplitPolygons = nullptr);
  // A range of at least 3 points; indices are relative to startID.
  bool IsPolygonSelfIntersected_TConstFPoints(const TConstFPoints& polygon, int32_t startID, int32_t endID,
                                              int32_t* pId1 = nullptr, int32_t* pId2 = nullptr,
                                              int32_t* pId3 = nullptr, int32_t* pId4 = nullptr,
                                              TFPoint* pIntersectPt = nullptr,
                                              TDynDynFPoints* pSplitPolygons = nullptr);

  // ===== Convex hull =====
  // Graham scan. The points are sorted and cleaned (RegularPolygon with sorting) and replaced
  // by their hull: counter-clockwise, open, ending with the lowest (then rightmost) point.
  // False for fewer than 3 distinct points; exactly 3 are left as sorted.
  bool ConvexHull(TDynFPoints& aPtsToPlg);

  // ===== Merging holes into outlines =====
  // Cuts the hole into its outline as a keyhole. Both polygons are oriented counter-clockwise
  // and re-sequenced from their top-left point (they stay so); the one whose first point lies
  // inside the other is the hole. With PolygonMergeGap_Inch 0 the cut is a zero-width bridge
  // from the hole's top-left point leftwards to the outline; otherwise a channel of half the
  // gap to the hole vertex nearest the outline. False (tarPolygon empty) when either is empty
  // or neither contains the other. tarPolygon may be either input.
  bool MergeOutInnPolygon(TDynFPoints& OutPolygon, TDynFPoints& InnPolygon, TDynFPoints& tarPolygon);
  // Sorts the set by descending top Y and merges every polygon into the first earlier one
  // that contains it. aHostID is accepted and not used. Progress goes to OnRunningProgress.
  // newPolygons may be aPolygons.
  void MergePolygons(TDynDynFPoints& aPolygons, int32_t aHostID, TDynDynFPoints& newPolygons);
  // Buckets the polygons' bounding boxes into square cells of width grdW laid from
  // (aMinX, aMinY): each cell lists (TPolygonGridItem) every polygon whose box meets it.
  // Polygons of zero width or height are in no cell and outside the bounds. True when a
  // grid was built; nothing for an empty set or grdW <= 0 (all bounds 0).
  bool GroupPolygons_Grid(const TDynDynFPoints& allPolygons, double grdW, double& aMinX, double& aMinY,
                          double& aMaxX, double& aMaxY, TDynDynGrids& aGridGroup);

  // ===== Offsetting (buffers) =====
  // Every edge is shifted sideways by the distance (outwards for a distance > 0, inwards for
  // 0 or less, whatever the orientation), consecutive shifted edges ("outlines") are joined
  // at their crossing or by an arc about the unshifted vertex, and a result that crosses
  // itself can be cut into crossing-free loops: even levels into APolyXXXs, odd ones into
  // BPolyXXXs (lists of closed TFPointLists of heap copies; either may be nil). A join
  // whose two ends coincide is a point, never a full circle. Flattened arcs follow the
  // chord-height rule of the arc flattening.

  // One outline per point of the ring taken as closed (the last repeats the first). False
  // (outlines empty) for fewer than 3 points. aOrient: the ring's orientation.
  bool GetPolygonShiftOutlines(const TDynFPoints& polygon, double aShiftSpace, TDynFLines& aOutlines,
                               TRotateOrient& aOrient);
  // One heap TFLine per edge of the ring taken as closed (2 points give there and back);
  // aOutLines is emptied first. False for a nil list or fewer than 2 points.
  bool GetPolygonShiftOutlines_TFPointList(TFPointList* ptLst, double aShiftSpace, TLinesList* aOutLines,
                                           TRotateOrient& aOrient);
  // One outline per pair of consecutive distinct points, no closing edge. False for fewer
  // than 3 points or fewer than 2 outlines.
  bool GetPolyLineShiftOutlines(const TDynFPoints& polygon, double aShiftSpace, TDynFLines& aOutlines,
                                TRotateOrient& aOrient);
  // Joins outlines k and k+1 at vertex k+1 of oPolygon, which must have as many points as
  // there are outlines (the closed polygon that produced them). True for at least 3 points.
  bool OutlinesToPolyXXX(const TDynFPoints& oPolygon, bool aBufferOut, const TDynFLines& aOutlines,
                         TDynFPoints& nPolygon, bool aIsClosedPolygon);
  // The list form into a path of points and arcs (emptied first); with aIsClosedPolygon the
  // last outline is also joined to the first at point 0. True when the path is not empty.
  bool OutlinesToPolyXXX_TFPointList(TFPointList* oPtLst, bool aBufferOut, TLinesList* aOutLines,
                                     TFLineArcList* aLnArcLst, bool aIsClosedPolygon);
  // Open when the first and last outlines differ: the free ends are kept; closed: the last
  // join also starts the result. False for fewer than 2 outlines or fewer points than
  // outlines.
  bool OutlinesToPolyLine(const TDynFPoints& oPolyLine, bool aBufferOut, const TDynFLines& aOutlines,
                          TDynFPoints& nPolyLine);

  // The whole pipeline on a TFPointList into a path (emptied first). Consecutive repeated
  // points are dropped from the working ring; with aSplitCrossedPolygons the given loop
  // lists are emptied and receive the loops of a self-crossing result. An open polyline
  // (aIsClosedPolygon false) is grown by |shiftL| on both sides with round ends.
  void PolyXXXBuffer_TFPointList_TFLineArcList(TFPointList* oPtLst, bool aIsClosedPolygon, double shiftL,
                                               TFLineArcList* ALineArcLst, bool aSplitCrossedPolygons,
                                               bool PolyXXXinLineArcs, TFPointListList* APolyXXXs,
                                               TFPointListList* BPolyXXXs);
  // The same, flattened into nPtLst (emptied first, its points freed). nPtLst may be oPtLst.
  void PolyXXXBuffer_TFPointList_TFPointList(TFPointList* oPtLst, bool aIsClosedPolygon, double shiftL,
                                             TFPointList* nPtLst, bool aSplitCrossedPolygons,
                                             bool PolyXXXinLineArcs, TFPointListList* APolyXXXs,
                                             TFPointListList* BPolyXXXs);
  // From the first aPointNum points of a buffer.
  void PolyXXXBuffer_TConstFPoints_TFLineArcList(const TConstFPoints& oCnstFPts, int32_t aPointNum,
                                                 bool aIsClosedPolygon, double shiftL, TFLineArcList* ALineArcLst,
                                                 bool aSplitCrossedPolygons, bool PolyXXXinLineArcs,
                                                 TFPointListList* APolyXXXs, TFPointListList* BPolyXXXs);
  void PolyXXXBuffer_TConstFPoints_TFPointList(const TConstFPoints& oCnstFPts, int32_t aPointNum,
                                               bool aIsClosedPolygon, double shiftL, TFPointList* aPtLst,
                                               bool aSplitCrossedPolygons, bool PolyXXXinLineArcs,
                                               TFPointListList* APolyXXXs, TFPointListList* BPolyXXXs);
  // Into a new chain (the old one released after the result is built); shiftL 0 copies.
  void PolyXXXBuffer_TConstFPoints_TVecPoints(const TConstFPoints& oCnstFPts, int32_t aPointNum,
                                              bool aIsClosedPolygon, double shiftL, PVecPoint& nPointHead,
                                              PVecPoint& nPointTail, bool aSplitCrossedPolygons,
                                              bool PolyXXXinLineArcs, TFPointListList* APolyXXXs,
                                              TFPointListList* BPolyXXXs);
  void PolyXXXBuffer_TVecPoints_TVecPoints(PVecPoint oPtHead, PVecPoint oPtTail, bool aIsClosedPolygon,
                                           double shiftL, PVecPoint& nPtHead, PVecPoint& nPtTail,
                                           bool aSplitCrossedPolygons, bool PolyXXXinLineArcs,
                                           TFPointListList* APolyXXXs, TFPointListList* BPolyXXXs);
  // Nothing at all for fewer than 2 points; newPolygon may be oPts.
  void PolyXXXBuffer_TDynFPoints_TDynFPoints(const TDynFPoints& oPts, bool aIsClosedPolygon, double shiftL,
                                             TDynFPoints& newPolygon, bool aSplitCrossedPolygons,
                                             bool PolyXXXinLineArcs, TFPointListList* APolyXXXs,
                                             TFPointListList* BPolyXXXs);
  // The grown or shrunk polygon as closed loops: the even-level loops of a self-crossing
  // outline, or the outline itself when it does not cross itself. Only loops whose
  // orientation is in aValidPolygonOrientates are kept (an empty set keeps all); note that
  // the holes of a result come with the opposite orientation. nPts is left as it was when
  // nothing is kept.
  void PolygonBuffer01(const TDynFPoints& oPts, double shiftL, TDynDynFPoints& nPts, bool aSplitCrossedPolygons,
                       TRotateOrients aValidPolygonOrientates);
  // The outline of the polyline grown by |shiftL| on both sides, with round joins and
  // round ends: closed, counter-clockwise, the largest crossing-free loop (holes of a
  // polyline that encloses an area are not returned). A distance of 0 copies the polyline;
  // points that all coincide give a circle. The list pipeline with aIsClosedPolygon false
  // gives the same outline. The outline is cut from the loops of the offset ring, so where
  // the polyline folds back at a very sharp angle, or steps by far less than the distance,
  // it can fall short of the exact union of the round-ended strokes.
  void PolyLineBuffer01(const TDynFPoints& aPolyLine, double shiftL, TDynFPoints& bufferPolyLine);

  // Cuts a self-crossing outline into crossing-free loops (both lists emptied first), the
  // caller's list unchanged. IntersectPoints counts the cuts. True when a list got loops;
  // false, lists untouched, for an outline that does not cross itself.
  bool DeComposePolygon_TFPointList(TFPointList* oPtLst, TFPointListList* APolyXXXs, TFPointListList* BPolyXXXs,
                                    int32_t& IntersectPoints);
  bool DeComposePolygon_TDynFPoints(const TDynFPoints& aPolygon, TFPointListList* APolyXXXs,
                                    TFPointListList* BPolyXXXs, int32_t& IntersectPoints);
  // The path flattened first. With PolyXXXinLineArcs the loops are only counted (the lists
  // are left alone) and the result says whether there are any.
  bool DeComposePolyXXX_TFLineArcList(TFLineArcList* oLnArcLst, bool PolyXXXinLineArcs, TFPointListList* APolyXXXs,
                                      TFPointListList* BPolyXXXs, int32_t& IntersectPoints);
  // Hatches the polygon with lines (heap TFLine records appended to aLinesLst): parallel
  // lines at aLineDeg degrees, pLineSpace apart (at most the widest width, which is also
  // the default), each as wide as the spacing but at least the narrower width, inside the
  // polygon shrunk by half the widest width, plus the shrunk outline's edges at the widest
  // width, so the hatch covers the polygon without gaps. False for a nil list, fewer than 3
  // points or a zero width; true when aLinesLst holds lines.
  bool PolygonFill_Lines(const TDynFPoints& aPolygon, TLinesList* aLinesLst, double minLnW, double maxLnW,
                         const double* pLineSpace, double aLineDeg);

  // ===== Concave splitting =====
  // Cuts a polygon (a TFPointList of pointers to the caller's points) into pieces, each
  // appended to nPolygons as a new TFPointList of heap copies, open, in the piece's order.
  // blCheckSelfIntersect: only separate crossing loops; otherwise cut diagonals from concave
  // vertices whose edge vectors meet below aMaxConcaveDegree, ranked by ConcaveSortType,
  // every piece larger than aMinPolygonAreaRatio times the area being cut (0: no test).
  // With EnableSpligGap the cut edges are moved apart by *pSplitGap (else 0.0001); the
  // caller's points are moved meanwhile and restored. oPolygon is made counter-clockwise
  // and loses a closing slot. A polygon without an acceptable cut is output unchanged, so
  // no area is lost. The recursion runs on an explicit stack, so no input can exhaust the
  // call stack. True when the output grew; false for a nil or 2-point polygon, a nil
  // output, or a polygon failing its own area test (it is output unchanged).
  bool Split_PFPointList0(TFPointList* oPolygon, TFPointListList* nPolygons, int32_t aDepth,
                          bool blCheckSelfIntersect, double aMaxConcaveDegree, double aMinPolygonAreaRatio,
                          bool aClear_nPolygons, const double* pSplitGap = nullptr);
  // The same on an array (repeated points skipped); the pieces are appended to nPolygons
  // (emptied first with aClear_nPolygons). True when pieces resulted.
  bool Split_TDynFPoints1(const TDynFPoints& oPolygon, TDynDynFPoints& nPolygons, bool blCheckSelfIntersect,
                          double aMaxConcaveDegree, double aMinPolygonAreaRatio, bool aClear_nPolygons,
                          const double* pSplitGap = nullptr);
  // The chain's points (repeats skipped) cut at concave vertices below maxSplitDegree, with
  // the area ratio 0.001, into polygonsLst (emptied first). True for at least one piece.
  bool Split_Polygons_TVectPoint(PVecPoint oPtHead, PVecPoint oPtTail, TFPointListList* polygonsLst,
                                 double maxSplitDegree);
  // Pieces without notches sharper than 100 degrees, one array each (nPolygons emptied
  // first). The range startPtID .. endPtID is checked first and read, not changed; repeated
  // points are skipped. True for at least one piece.
  bool PolygonToConvexPolygons(const TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID,
                               TDynDynFPoints& nPolygons);
  // Ear clipping of the simple polygon in the range (a hole merged in by MergeOutInnPolygon
  // is fine), then edge flips to the constrained Delaunay triangulation (thin triangles only
  // where the outline forces them): counter-clockwise triangles that cover it exactly, every
  // vertex a corner of some triangle. nTriangles is emptied first; false when nothing could be cut (fewer than
  // 3 distinct points, no area, coordinates not finite).
  bool PolygonToTriangles(const TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID,
                          TDynDynFPoints& nTriangles);
  // Splits the outline at concave vertices below 170 degrees and keeps its most compact
  // piece (rating 0.3 fill + 0.7 aspect of its box) as a new chain in nPtHead .. nPtTail,
  // which is released first (after reading, so it may be the input). With one piece or
  // none, nothing is produced. True when the result is not empty.
  bool Delete_PolygonTail(PVecPoint oPtHead, PVecPoint oPtTail, PVecPoint& nPtHead, PVecPoint& nPtTail);

private:
  TConcaveSortType FConcaveSortType = cstDistToCnvPt;
  double FSplitAngleWeight = 0.3;
  double FDistWeight = 0.7;
  double FIncLWeight = 0;
  double FPolygonMergeGap_Inch = 0;
  bool FEnableSpligGap = false;
};
