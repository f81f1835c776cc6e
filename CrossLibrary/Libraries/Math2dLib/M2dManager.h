// The geometry kernel's general service, TM2dManager: angle and vector arithmetic, rotation,
// line offsets and the point-to-segment distance that every other geometry module rests on;
// record makers, the life cycle and conversions of every point container, step-and-repeat
// conversions, rectangle combination and rotation, arc centres, segment clipping, distances
// between segments, polygons and arcs, and walking a polyline at a fixed step.
// Leans on the geometry types, the queries (equality, intersections), the arc flattening of
// the shape decoder and the data manager's chains and sorts. Stateless; DistanceP2Arc borrows
// gScratchFPoints for the call. Doubles are equal within 1e-10 unless an operation says otherwise.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "M2dTypes.h"
#include "UtyBase.h"

// The point-to-segment distance, defined here so that per-point loops inline it.
namespace M2dDetail {

// Euclidean length of (x, y): sqrt(x^2 + y^2) where the sum neither overflows nor underflows,
// std::hypot (several times slower) otherwise.
inline double FastHypot(double x, double y) {
  const double s = x * x + y * y;
  if (s < 1e300 && s > 1e-300) return std::sqrt(s);
  return std::hypot(x, y);
}

// a when aPick, else b, by bit masks: compilers turn a ternary on doubles into a branch.
inline double Select(bool aPick, double a, double b) {
  const uint64_t mask = uint64_t(0) - uint64_t(aPick);
  return std::bit_cast<double>((std::bit_cast<uint64_t>(a) & mask) | (std::bit_cast<uint64_t>(b) & ~mask));
}

// kFoot asks for the perpendicular foot (Xperpend, Yperpend). A slanted segment is the line
// A*X + B*Y = C; a point off it gets its perpendicular foot, clamped to the nearer end when
// the foot lies strictly before the start or at or beyond the end in X. The foot and the
// choice are computed without branches, since random inputs make them unpredictable.
template <bool kFoot>
inline void PointToSegment(double xs, double ys, double xe, double ye, double x, double y, double& xc, double& yc,
                           double& dist, double* Xperpend, double* Yperpend) {
  if (xs == xe) {  // vertical
    const double lo = std::min(ys, ye), hi = std::max(ys, ye);
    xc = xs;
    yc = y < lo ? lo : (y > hi ? hi : y);
  } else if (ys == ye) {  // horizontal
    const double lo = std::min(xs, xe), hi = std::max(xs, xe);
    yc = ys;
    xc = x < lo ? lo : (x > hi ? hi : x);
  } else {
    const double A = ye - ys, B = -(xe - xs), C = xs * A + ys * B;
    if (A * x + B * y == C) {  // exactly on the line: judged by X
      const bool startIsLeft = xs < xe;
      const double loX = startIsLeft ? xs : xe, loY = startIsLeft ? ys : ye;
      const double hiX = startIsLeft ? xe : xs, hiY = startIsLeft ? ye : ys;
      if (x < loX) xc = loX, yc = loY;
      else if (x > hiX) xc = hiX, yc = hiY;
      else xc = x, yc = y;
    } else {
      const double AB = A * A + B * B;
      const double px = (B * (x * B - y * A) + A * C) / AB;
      // Near-vertical segments: (C - A*px)/B cancels catastrophically when B is tiny, so the
      // symmetric form of the foot is used there; elsewhere the results are unchanged.
      const double py = std::fabs(B) < 1e-6 * std::fabs(A) ? (A * (A * y - B * x) + B * C) / AB : (C - A * px) / B;
      // Judged against the X order of the ends.
      const bool rising = xs < xe;
      const bool beyondStart = (rising & (px < xs)) | (!rising & (px > xs));
      const bool beyondEnd = (rising & (px >= xe)) | (!rising & (px <= xe));
      xc = Select(beyondStart, xs, Select(beyondEnd, xe, px));
      yc = Select(beyondStart, ys, Select(beyondEnd, ye, py));
      if constexpr (kFoot) *Xperpend = px, *Yperpend = py;
      dist = FastHypot(x - xc, y - yc);
      return;
    }
  }
  if constexpr (kFoot) *Xperpend = xc, *Yperpend = yc;
  dist = FastHypot(x - xc, y - yc);
}

}  // namespace M2dDetail

class TAbstractM2dManager : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TM2dManager : public TAbstractM2dManager, public TCountedSingleton<TM2dManager> {
public:
  TM2dManager() : TAbstractM2dManager("TM2dManager") {}

  // No distance found yet.
  static constexpr double cNoDistance = 2147483647.0;

  // ===== Angles =====
  double DegreeToRadian(double aDegree);
  double RadianToDegree(double aRadian);
  // Into [0, 360) / [0, 2 pi). Non-finite values stay as they are; huge ones are reduced
  // with fmod first so the loop stays short.
  void RegularDegree_Int(int32_t& aDegree);
  void RegularDegree_Float(double& aDegree);
  void RegularRadian(double& aRadian);
  // Table lookups for a whole degree; any integer is reduced into 0 .. 359 first.
  double QuickSin(int32_t aDegree);
  double QuickCos(int32_t aDegree);
  double QuickTan(int32_t aDegree);

  // ===== Rotation (counter-clockwise for positive angles) =====
  // Inline: the flattening and outline loops call it once per point.
  void RotateXY(double cX, double cY, double aX, double aY, double aCos, double aSin, double& nX, double& nY) {
    const double dx = aX - cX, dy = aY - cY;
    nX = cX + (dx * aCos - dy * aSin);
    nY = cY + (aCos * dy + dx * aSin);
  }
  void RotateXY_Radian(double cX, double cY, double aX, double aY, double aRadian, double& nX, double& nY);
  void RotateXY_Degree(double cX, double cY, double aX, double aY, double aDegree, double& nX, double& nY);
  // Whole degrees through the quick tables; exact for multiples of 90. No rounding.
  void RotateXY_DegreeQuick(double cX, double cY, double aX, double aY, int32_t aDegree, double& nX, double& nY);

  // ===== Vectors =====
  void VectorAdd(double ux, double uy, double vx, double vy, double& nx, double& nY);
  void VectorSub(double ux, double uy, double vx, double vy, double& nx, double& nY);
  void VectorScale(double ux, double uy, double aScale, double& vX, double& vY);
  void VectorDotProduct(double ux, double uy, double vx, double vy, double& aDotProduct);
  void VectorCrossProduct(double ux, double uy, double vx, double vy, double& aCrossProduct);
  // A zero-length vector normalises to (sqrt(2)/2, sqrt(2)/2).
  void VectorNormalize(double uX, double uY, double& vX, double& vY);
  // Direction of v in [0, 2 pi); the zero vector gives 0.
  void VectorAngle_Radian(double vX, double vY, double& aRadian);
  void VectorAngle_Degree(double vX, double vY, double& aDegree);
  // Signed angle from u to v in [-pi, pi) (opposite vectors give -pi). Leaves the output
  // untouched when u or v has zero length.
  void VectorsAngle_Radian(double ux, double uy, double vx, double vy, double& aRadian);
  void VectorsAngle_Degree(double ux, double uy, double vx, double vy, double& aDegree);
  // Angle turned from u to v in the given sense: [0, 2 pi) for oCCW, [-2 pi, 0) for oCW
  // (equal vectors give -2 pi). A zero vector adjusts the incoming value of the output.
  void VectorsAngle_Radian_ByOrient(double ux, double uy, double vx, double vy, TRotateOrient aRotateOrient,
                                    double& aRadian);
  void VectorsAngle_Degree_ByOrient(double ux, double uy, double vx, double vy, TRotateOrient aRotateOrient,
                                    double& aDegree);
  // Moves o by moveL in the direction s -> e (exact along axis-parallel directions).
  void VectorMoveAlong(double sx, double sy, double ex, double ey, double oX, double oY, double moveL, double& nX,
                       double& nY);
  // n = a + normalise(u) * moveL.
  void VectorMoveAlong01(double aX, double aY, double uX, double uY, double moveL, double& nAX, double& nAY);

  // ===== Lines =====
  // Shifts the segment by |offsetL|: to the right of s -> e for offsetL >= 0, else to the left.
  void LineShift(double sx, double sy, double ex, double ey, double offsetL, double& nsx, double& nsy, double& nex,
                 double& ney);
  // Midpoint of the segment and the point at offsetL from it on the perpendicular, on the
  // left of s -> e for positive offsetL. A zero-length segment leaves the side point at the midpoint.
  void LineSidePoint(double sx, double sy, double ex, double ey, double offsetL, double& midX, double& midY,
                     double& sideX, double& sideY);
  // The point at offsetL from the line on the perpendicular through the point at distance
  // |a - s| from s along the line, on the right of s -> e for positive offsetL. A zero-length
  // segment gives a itself.
  void LineSidePoint0(double sx, double sy, double ex, double ey, double offsetL, double aX, double aY,
                      double& aSideX, double& aSideY);

  // ===== Point to segment =====
  // Closest point (xc, yc) of the segment to (x, y) and its distance; (Xperpend, Yperpend)
  // is the perpendicular foot for a point off a slanted segment, else the closest point.
  // Inline: fitting, clearance and polygon distances call it once per point.
  void DistanceL2P(double xs, double ys, double xe, double ye, double x, double y, double& xc, double& yc,
                   double& dist, double& Xperpend, double& Yperpend) {
    M2dDetail::PointToSegment<true>(xs, ys, xe, ye, x, y, xc, yc, dist, &Xperpend, &Yperpend);
  }
  void DistanceL2P(double xs, double ys, double xe, double ye, double x, double y, double& xc, double& yc,
                   double& dist) {
    M2dDetail::PointToSegment<false>(xs, ys, xe, ye, x, y, xc, yc, dist, nullptr, nullptr);
  }
  // Array form: element i is DistanceL2P of the segment aStarts[i]-aEnds[i] and the point
  // aPoints[i] (aPoints[0] for every i when it holds one point), closest point and distance,
  // the same bits as the single call, several per step. False, nothing written, when the
  // arrays' lengths do not fit together.
  bool DistanceL2P_Array(std::span<const TFPoint> aStarts, std::span<const TFPoint> aEnds,
                         std::span<const TFPoint> aPoints, std::span<TFPoint> aClosest, std::span<double> aDist);

  // ===== Record makers and normalisers =====
  TFPoint FPoint(double x, double y);
  // With aDoCheck the rectangle is normalised: Left <= Right, Bottom <= Top (y-up).
  TFRect FRect(double aLeft, double aTop, double aRight, double aBottom, bool aDoCheck);
  TFRect FRect1(const TFPoint& aXY, const TFPoint& bXY);
  // The four given fields; srNX, srNY, srDX, srDY are zero.
  TStepRepeat StepRepeat(const TFPoint& datumnXY, double ccwDeg, TBool32 mirrorX, const TFPoint& shiftXY);
  TFPoint Add_TFPoint(const TFPoint& aXY, const TFPoint& bXY);
  TFPoint GetDXY(const TFPoint& frXY, const TFPoint& toXY);  // to - fr
  void RegularMinMax(double& aMinX, double& aMinY, double& aMaxX, double& aMaxY);
  void Regular_TRect(TRect& aRect);  // screen rectangle: Left <= Right, Top <= Bottom
  // Exchanges the XY payloads; both nodes keep their links.
  void SwapTVecPoint(TVecPoint& vPt1, TVecPoint& vPt2);

  // ===== Linked chains (nodes made and freed by the data manager) =====
  void Add_VecPointList(PVecPoint& aHead, PVecPoint& aTail, double aX, double aY);
  // Before pInsert; nothing when pInsert is nil or not in the chain.
  void Insert_VecPointList(PVecPoint& aHead, PVecPoint& aTail, PVecPoint pInsert, double aX, double aY);
  // Unlinks and frees pDelete when it is in the chain.
  void Delete_VecPointList(PVecPoint& aHead, PVecPoint& aTail, PVecPoint pDelete);
  void Add_TBzPointList(PBzPoint& aHead, PBzPoint& aTail, const TFPoint& aXy1, const TFPoint& aCp1,
                        const TFPoint& aCp2, const TFPoint& aXY2);
  void Add_TNurbControlPointList(PNurbControlPoint& aHead, PNurbControlPoint& aTail, double aX, double aY,
                                 double aWeight);
  void Release_VecPointList(PVecPoint& aHead, PVecPoint& aTail);
  void Release_TBzPointList(PBzPoint& aHead, PBzPoint& aTail);
  void Release_TNurbControlPointList(PNurbControlPoint& aHead, PNurbControlPoint& aTail);
  // Replaces the target by a copy of the source (safe when both are the same chain).
  void Copy_TVecPoints(PVecPoint frPtHead, PVecPoint frPtTail, PVecPoint& toPtHead, PVecPoint& toPtTail);
  void Reverse_PVecPointList(PVecPoint& aVptHead, PVecPoint& aVptTail);
  // Reverses the path: segments in reverse order, each with XY1 <-> XY2 and CP1 <-> CP2.
  void Reverse_PBzPointList(PBzPoint& aBzHead, PBzPoint& aBzTail);

  // ===== Lists of heap records (nil lists accepted everywhere) =====
  void Add_TFLineArcList_Point(TFLineArcList* aLnArcLst, const TFPoint& aXY);
  void Add_TFLineArcList_Arc(TFLineArcList* aLnArcLst, const TFPoint& arcSXY, const TFPoint& arcEXY,
                             const TFPoint& arcCXY, TRotateOrient aOrnt);
  // Removes every point inside delMinMax (borders included), keeping the others' order.
  void Delete_TFPointList(TFPointList* aPointLst, const TFRect& delMinMax, bool aDoDispose);
  // With aDisposePt the list's own points are freed; borrowed ones never are.
  void Clear_TFPointList(TFPointList* aPointLst, bool aDisposePt);
  void Clear_TFPointListList(TFPointListList* aPointLstLst, bool aDisposePt);
  void Clear_PFPointList(PFPointList* aPointLst);
  void Clear_PFRectList(PFRectList* aRectLst);
  void Clear_TLinesList(TLinesList* aLineLst, bool aDisposeLine);
  void Clear_TIntList(TIntList* aIntLst);
  void Clear_TIntIntList(TIntIntList* aIntIntLst);
  void Clear_TFLineArcList(TFLineArcList* aLnArcLst);
  void Clear_TFLineArcListList(TFLineArcListList* aLnArcLsts);
  // Appends the source items to the target: heap copies (owned by the target), or the same
  // pointers added as borrowed (TList::AddBorrowed), which the target never frees.
  void Copy_TFPointList(TFPointList* frPtLst, TFPointList* toPtLst, bool allocateMemory);

  // ===== Dynamic arrays, grids and pieces =====
  void Clear_TDynPoints(TDynPoints& aPoints);
  void Clear_TDynFPoints(TDynFPoints& aPoints);
  void Clear_TDynFLines(TDynFLines& aLines);
  void Clear_TDynStepRepeats(TDynStepRepeats& aStpRpts);
  void Clear_TDynDynPoints(TDynDynPoints& aPointss);
  void Clear_TDynDynFPoints(TDynDynFPoints& aPolygons);
  void Clear_TEditStepRepeat(TEditStepRepeat& aEdStpRpt);
  void Clear_TDynEditStepRepeats(TDynEditStepRepeats& aEdStpRpts);
  void Release_TStepRepeat(TStepRepeat& aStpRpt);
  void Release_TDynStepRepeats(TDynStepRepeats& aStpRpts);
  // Frees every item of grdObjList, deletes the list and sets it to nil.
  void Release_TGrid(TGrid& aGrid);
  void Release_TDynGrids(TDynGrids& aGrids);
  void Release_TDynDynGrids(TDynDynGrids& aGrdGrds);
  // grdYnum rows of grdXnum empty cells of width grdW when both counts are positive (the
  // cells held before are released first); otherwise nothing.
  void Create_TDynDynGrids(TDynDynGrids& aGrdGrds, double grdW, int32_t grdXnum, int32_t grdYnum);
  void Copy_TDynFPoints(const TDynFPoints& frPoints, TDynFPoints& toPoints);
  void Copy_TDynFLines(const TDynFLines& frLines, TDynFLines& toLines);
  void Copy_TDynStepRepeats(const TDynStepRepeats& frStpRpts, TDynStepRepeats& toStpRpts);
  // With the flag the polygons come in reverse order (each keeps its point order).
  void Copy_TDynDynFPoints(const TDynDynFPoints& frPolygons, TDynDynFPoints& toPolygons,
                           bool aReversePolygonSequence);
  void Copy_TEditStepRepeat(const TEditStepRepeat& frEdStpRpt, TEditStepRepeat& toEdStpRpt);
  void Copy_TDynEditStepRepeats(const TDynEditStepRepeats& frEdStpRpts, TDynEditStepRepeats& toEdStpRpts);
  // Appends a value-initialised piece; newId is its index.
  void AddPiece_TDynEditStepRepeats(TDynEditStepRepeats& aEdStpRpts, int32_t& newId);

  // ===== Conversions between containers (points keep their order) =====
  // Writers into a TConstFPoints write nothing and report 0 points when the run would not
  // fit in the buffer; readers give an empty result for a range outside the buffer.
  void Convert_TVecPoints_To_TDynFPoints(PVecPoint aHead, PVecPoint aTail, TDynFPoints& dynPolygon);
  void Convert_TVecPoints_To_TConstFPoints(PVecPoint aHead, PVecPoint aTail, TConstFPoints& aPolygon,
                                           int32_t& aPtNum);
  void Convert_TConstFPoints_To_TVecPoints(const TConstFPoints& aCnstPts, int32_t aPointNum, PVecPoint& toPtHead,
                                           PVecPoint& toPtTail);
  void Convert_TConstFPoints_To_TDynFPoints(const TConstFPoints& aCnstPts, int32_t aPointNum,
                                            TDynFPoints& toPoints);
  void Convert_TConstFPoints_To_TDynFPoints01(const TConstFPoints& cnstPolygon, int32_t startID, int32_t aPointNum,
                                              TDynFPoints& dynPolygon);
  // Clears the list (freeing its points), then adds the range as heap copies or as pointers
  // into the buffer.
  void Convert_TConstFPoints_To_TFPoints(TConstFPoints& cnstPolygon, int32_t startID, int32_t aPointNum,
                                         TFPointList* aPtLst, bool allocateMemory);
  // Appends heap copies, or pointers into aPts (valid until aPts reallocates or dies).
  void Convert_TDynFPoints_To_TFPointList(TDynFPoints& aPts, TFPointList* aPtLst, bool allocateMemory);
  void Convert_TFPointList_To_TDynFPoints(const TFPointList* aPtlst, TDynFPoints& aPts);
  void Convert_TFPointList_To_TVecPoints(const TFPointList* aPtLst, PVecPoint& ptH, PVecPoint& ptT);
  void Convert_TDynFPoints_To_TConstFPoints(const TDynFPoints& dynPolygon, TConstFPoints& cnstPolygon,
                                            int32_t& aPointNum, int32_t cnstStartID);
  void TDynFPointsToTVecPointList(const TDynFPoints& dynPolygon, PVecPoint& aHead, PVecPoint& aTail,
                                  int32_t& aPointNum);
  // Runs become heap copies of their points; arcs are flattened (pArcSegLength, when given,
  // receives the segment length of the last arc).
  void Convert_TFLineArcList_To_TFPointList(TFLineArcList* aLnArcLst, TFPointList* aPtLst, PFloat pArcSegLength);
  void Convert_TFLineArcListList_To_TFPointListList(TFLineArcListList* aLnArcLsts, TFPointListList* aPtLsts);

  // ===== Step-and-repeat conversions =====
  void Convert_TEditStepRepeat_To_TDynStepRepeats(const TEditStepRepeat& aEditStpRpt, TDynStepRepeats& aStpRpts);
  void Convert_TDynEditStepRepeat_To_TDynStepRepeat(const TDynEditStepRepeats& aEdStpRpts,
                                                    TDynStepRepeats& aStpRpts);
  void Convert_TDynStepRepeats_To_TEditStepRepeat(const TDynStepRepeats& aStpRpts, const TFRect& aPceMinMax,
                                                  TEditStepRepeat& aEditStpRpt);
  // One piece per run of equal rotation and mirror, placements ordered by rotation, mirror
  // (false first), shift Y, shift X.
  void Convert_TDynStepRepeats_To_TDynEditStepRepeats(const TDynStepRepeats& aStpRpts, const TFRect& aPceMinMax,
                                                      TDynEditStepRepeats& aEdStpRpts);

  // ===== Rectangles =====
  TFRect FRect_Or(const TFRect& aRect, const TFRect& bRect);   // union box; inputs need not be normalised
  TFRect FRect_And(const TFRect& aRect, const TFRect& bRect);  // disjoint inputs give Left > Right or Bottom > Top
  void MirrorX_TFRect(double cX, const TFRect& aRect, TFRect& nRect);
  // Bounding box of the rotated corners.
  void RotateRect_Radian(double cx, double cy, const TFRect& aRect, double aRadian, TFRect& nRect);
  void RotateRect_Degree(double cx, double cy, const TFRect& aRect, double aDegree, TFRect& nRect);
  // As above on an integer rectangle, each field rounded half-to-even (Top holds the greater Y).
  void RotateTRect_Degree(double cx, double cy, const TRect& aRect, double aDegree, TRect& nRect);

  // ===== Arcs =====
  // Centre of the arc of radius aRadius (at least half the chord) from s to e; oCCW gives
  // the centre on the left, so a counter-clockwise arc is the minor one. Clears *pErrMsg.
  void ArcCenterPoint(double arcSX, double arcSY, double arcEX, double arcEY, double aRadius,
                      TRotateOrient arcOrient, double& arcCX, double& arcCY, std::string* pErrMsg = nullptr);
  void ArcMiddlePoint(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                      TRotateOrient arcOrient, double& arcMX, double& arcMY);

  // ===== Segment clipping =====
  // Clips the segment in place to the closed rectangle; true when anything remains.
  bool ClipRect_Integer(int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY, int32_t& sX, int32_t& sY,
                        int32_t& eX, int32_t& eY);
  // The same on Doubles without rounding; a zero-length segment gives false.
  bool ClipRect_Float(double aMinX, double aMinY, double aMaxX, double aMaxY, double& sX, double& sY, double& eX,
                      double& eY);

  // ===== Distances (cNoDistance when nothing was measured) =====
  // Between segments P1P2 and P3P4: (xa, ya) on the first, (xb, yb) on the second.
  void DistanceL2L(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   double& xa, double& ya, double& xb, double& yb, double& dist);
  // To the polygon's edges (closing edge included unless first equals last).
  void DistanceP2Polygon(double ax, double ay, const TDynFPoints& aDynPts, double& aDist,
                         TFPoint* pPlgAtXY = nullptr);
  void DistanceL2Polygon(double xs, double ys, double xe, double ye, const TDynFPoints& aDynPts, double& aDist,
                         TFPoint* plnAtXY = nullptr, TFPoint* pPlgAtXY = nullptr);
  // To the arc flattened at its default segmentation (uses gScratchFPoints).
  void DistanceP2Arc(double ax, double aY, const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY,
                     TRotateOrient arcOrient, double& aDist, TFPoint* pAtXY = nullptr);

  // ===== Walking a polyline =====
  // Points along the polyline about aStepDist apart, from its first point to its last, as a
  // new chain (head and tail are reset first). A step of 1e-10 or less gives nothing.
  void GetStepMovePointList(const TDynFPoints& aPolyLines, double aStepDist, PVecPoint& aHead, PVecPoint& aTail);
};
