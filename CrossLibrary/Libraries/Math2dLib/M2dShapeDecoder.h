// Circle and arc flattening for the whole geometry kernel, and the standard pad symbols of
// circuit artwork built on it: turns circles and circular arcs into point runs at a fixed
// chord-height tolerance (cShapePointTol, in data units), and rectangles, polygons, donuts,
// thick lines and arcs, thermals and moire targets into polygons. Writers
// into fixed-capacity buffers stop at the capacity and report failure (0 points, false)
// instead of writing past it; a circle's point count grows with the square root of its
// radius, so callers cannot size a request in advance. Leans on the geometry types, the
// shared minimum segment length and the vector arithmetic of TM2dManager; the symbols also
// on the polygon manager (rotation, mirroring, hole merging) and the curve editor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "M2dTypes.h"
#include "UtyBase.h"

// One arc of a batch: centre, start, end and turning sense, as ArcToPolyLine01 takes them.
struct TArcSpec {
  TFPoint Center;
  TFPoint Start;
  TFPoint End;
  TRotateOrient Orient = oCCW;
};

class TAbstractM2dShapeDecoder : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TM2dShapeDecoder : public TAbstractM2dShapeDecoder, public TCountedSingleton<TM2dShapeDecoder> {
public:
  TM2dShapeDecoder() : TAbstractM2dShapeDecoder("TM2dShapeDecoder") {}

  // --- segmentation settings ---
  // Fewest segments a full turn may be divided into (8 by default).
  int32_t MinCircleSegmentCount() const { return FMinCircleSegmentCount; }
  void SetMinCircleSegmentCount(int32_t aCount) { FMinCircleSegmentCount = aCount; }
  // The kernel's shared minimum segment length (gMinSegmentMil): writing clamps it to
  // 0.5 .. 5.0 mil. The curve editor samples with it; the flattening here does not read it.
  double MinCircleSegmentHeightMil() const;
  void SetMinCircleSegmentHeightMil(double aMil);
  // Half-chord length sqrt(h * (r - h)) of the last use of the segmentation rule.
  double ArcHalfSegMinMil() const { return FArcHalfSegMinMil; }

  // --- segmentation rule ---
  // Angular step for radius aRadius: 2*pi / MinCircleSegmentCount for r <= h, otherwise
  // arctan(h / sqrt(h * (r - h))) with h = cShapePointTol; then LimitSegmentAngle. The step
  // is not a finite positive number for a radius of +inf or NaN, or a count below 1; every
  // flattening gives no points then.
  double CircleSegmentAngle(double aRadius);
  // Widens aDTheta to 2*pi / MinCircleSegmentCount when a turn would have fewer segments
  // than that (round(2*pi / aDTheta) < MinCircleSegmentCount).
  double LimitSegmentAngle(double aDTheta) const;

  // --- circles ---
  // The outline of a circle into aPolygon from startID: the first quadrant from (cx + r, cy)
  // counter-clockwise while X > cx, then its three mirror images, so 4n points that start
  // and end at (cx + r, cy) with (cx - r, cy) twice in a row. oCW reverses the run; a
  // pStartXY turns the outline so that it starts in that direction from the centre.
  // aPointNum receives the number of points written; aRad <= 0, an invalid startID or a run
  // that would not fit the buffer give 0 and false.
  bool CircleToPolygon(double aCX, double aCY, double aRad, int32_t startID, const TFPoint* pStartXY,
                       TRotateOrient aOrient, TConstFPoints& aPolygon, int32_t& aPointNum);
  // The same into a list of heap points, after clearing it (freeing its points); a nil list
  // does nothing. A run longer than the buffer capacity is refused here too (empty list).
  bool CircleToPolygon_TFPointList(double aCX, double aCY, double aRad, TFPointList* aPtLst,
                                   const TFPoint* pStartXY, TRotateOrient aOrient);

  // --- arcs ---
  // The arc from arcStart to arcEnd about arcCenter in the turning sense arcOrient into Lines
  // from startID: the start turned by 0, step, 2*step, ... while below the sweep, duplicates
  // skipped (the first point also against Lines[startID - 1], so chained runs do not repeat
  // their joint), then the exact end point. Start and end within cShapePointTol in each
  // coordinate make a full circle (CircleToPolygon starting at the start). A radius of 0,
  // or an end point on the centre, gives no points. pArcSegLength, when given, receives the half-chord length of the
  // segmentation (an output). Failure, including a run that would not fit, gives 0 and false.
  bool ArcToPolyLine02(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                       TRotateOrient arcOrient, int32_t startID, TConstFPoints& Lines, int32_t& aPointNum,
                       double* pArcSegLength = nullptr);
  // ArcToPolyLine02 from index 0.
  bool ArcToPolyLine01(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                       TRotateOrient arcOrient, TConstFPoints& Lines, int32_t& aPointNum,
                       double* pArcSegLength = nullptr);
  // The same into a list of heap points after clearing it (freeing its points); the full
  // circle test uses 1e-7. A nil list does nothing.
  bool ArcToPolyLine_TFPointList(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                                 TRotateOrient arcOrient, TFPointList* aPtLst, double* pArcSegLength = nullptr);
  // Batched ArcToPolyLine01: the run of each arc appended to aPoints in turn, aRunEnds[i]
  // the end (exclusive) of arc i's run there. Each run is the points ArcToPolyLine01 gives
  // for that arc; an arc it refuses gets an empty run. Returns how many arcs were refused.
  int32_t ArcsToPolyLines(std::span<const TArcSpec> aArcs, std::vector<TFPoint>& aPoints,
                          std::vector<size_t>& aRunEnds);

  // ===== Pad symbols (M2dShapeSymbols.cpp) =====
  // Each writes one outline into aPolygon from startID (from 0 where there is no startID)
  // and sets aPointNum to the number of points written; invalid sizes, or a run that would
  // not fit the buffer, give 0 points and false. Outlines run counter-clockwise about the
  // centre (cx, cy), are not closed unless stated, and are turned by aRotDeg degrees
  // counter-clockwise about the centre last. Lengths are in the caller's unit; "half" sizes
  // are measured from the centre. Shapes with holes are one polygon: the hole is cut into
  // the outline by the polygon manager's hole merge (so PolygonMergeGap_Inch applies); a
  // hole that degenerates to nothing leaves the solid outline.

  // Data unit of BezierPolyLineToPolyLines and BSPlineToPolyLines (inch by default).
  TValueUnit DataUnit() const { return FDataUnit; }
  void SetDataUnit(TValueUnit aUnit) { FDataUnit = aUnit; }

  // --- rectangles and polygons ---
  // 4 corners from (cx - rx, cy - ry).
  bool SqrRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg, int32_t startID,
                        TConstFPoints& aPolygon, int32_t& aPointNum);
  // Round corners of radius min(aCornerRad, aRadX, aRadY) at the corners in aCorners (the
  // others stay sharp), flattened at *pDTheta (capped at 2 pi / MinCircleSegmentCount) or at
  // the segmentation rule's step. aCornerRad 0 is the plain rectangle.
  bool RndRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRad, double aRotDeg,
                        const double* pDTheta, TCorners aCorners, int32_t startID, TConstFPoints& aPolygon,
                        int32_t& aPointNum);
  // 45-degree chamfers of aCornerRad (at most each half size) at the corners in aCorners.
  bool ChamfRectToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRad, double aRotDeg,
                          const double* pDTheta, TCorners aCorners, int32_t startID, TConstFPoints& aPolygon,
                          int32_t& aPointNum);
  // Hexagon with points left and right, the top and bottom edges inset by aCornerRadX (at
  // most aRadX) at the corners in aCorners; repeated points skipped, so a full hexagon has 7
  // points, the last repeating the first.
  bool HoriHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadX, double aRotDeg,
                            const double* pDTheta, TCorners aCorners, int32_t startID, TConstFPoints& aPolygon,
                            int32_t& aPointNum);
  // Hexagon with points top and bottom, inset aCornerRadY (at most aRadY); 6 points in full.
  bool VertHexagonToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aCornerRadY, double aRotDeg,
                            const double* pDTheta, TCorners aCorners, int32_t startID, TConstFPoints& aPolygon,
                            int32_t& aPointNum);
  bool DiamondToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg, int32_t startID,
                        TConstFPoints& aPolygon, int32_t& aPointNum);
  // Apex up, from index 0.
  bool TriangleToPolygon(double aCX, double aCY, double triW, double triH, TConstFPoints& aPolygon,
                         int32_t& aPointNum);
  // aSideNum vertices from (cx + aRad, cy); aMirrorX mirrors in X about cx before turning.
  bool NSideShapeToPolygon(double aCX, double aCY, double aRad, int32_t aSideNum, double aRotDeg, bool aMirrorX,
                           int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum);
  // 2 * aSideNum points alternating OutRad (from angle 0) and InnRad.
  bool NSideStarToPolygon(double aCX, double aCY, double InnRad, double OutRad, int32_t aSideNum, double aRotDeg,
                          bool aMirrorX, int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum);

  // --- round shapes ---
  // Stadium: two half circles of the smaller half size joined by straight sides; 4n points
  // from and to the rightmost point.
  bool OvalToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg, int32_t startID,
                     TConstFPoints& aPolygon, int32_t& aPointNum);
  // Ellipse sampled in Y with linearly growing steps; 4n + 4 points. Equal half sizes, or
  // aRadY 0, give the circle of radius aRadX.
  bool EllipseToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aRotDeg, int32_t startID,
                        TConstFPoints& aPolygon, int32_t& aPointNum);
  // The centre, the rim counter-clockwise from startAngleDeg, then the rim point at
  // endAngleDeg (an end below the start is taken a whole turn later). Not closed.
  bool PieToPolygon(double aCX, double aCY, double aRad, double startAngleDeg, double endAngleDeg, int32_t startID,
                    TConstFPoints& aPolygon, int32_t& aPointNum);

  // --- donuts (one polygon each, the hole cut into the outline) ---
  bool CircleDonutToPolygon(double aCX, double aCY, double InnR, double OutR, TConstFPoints& aPolygon,
                            int32_t& aPointNum);
  // 0 < aLineW <= min(OutHalfW, OutHalfH).
  bool RectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH, double aLineW, double aRotDeg,
                          int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum);
  bool SqrDonutToPolygon(double aCX, double aCY, double InnR, double OutR, double aRotDeg, int32_t startID,
                         TConstFPoints& aPolygon, int32_t& aPointNum);
  // Rounded outline of CornerRad; the hole's corners are rounded by CornerRad - aLineW (sharp
  // when that is not positive).
  bool RndRectDonutToPolygon(double aCX, double aCY, double OutHalfW, double OutHalfH, double CornerRad,
                             double aLineW, double aRotDeg, TCorners aCorners, int32_t startID,
                             TConstFPoints& aPolygon, int32_t& aPointNum);
  bool RndSqrDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnHalfW, double CornerRad,
                            double aRotDeg, TCorners aCorners, TConstFPoints& aPolygon, int32_t& aPointNum);
  // Square with a round hole; 0 < InnRad < OutHalfW.
  bool SqrRndDonutToPolygon(double aCX, double aCY, double OutHalfW, double InnRad, double aRotDeg,
                            TConstFPoints& aPolygon, int32_t& aPointNum);
  bool OvalDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW, TConstFPoints& aPolygon,
                          int32_t& aPointNum);
  bool EllipseDonutToPolygon(double aCX, double aCY, double aRadX, double aRadY, double aLineW,
                             TConstFPoints& aPolygon, int32_t& aPointNum);

  // --- thick lines (no rotation parameter) ---
  // Rectangle around the segment extended by lineW / 2 beyond both ends (clockwise when the
  // segment runs towards smaller X); axis-parallel segments and points give boxes.
  bool SqrLineToPolygon_Extend(double sX, double sY, double eX, double eY, double lineW, int32_t startID,
                               TConstFPoints& aPolygon, int32_t& aPointNum);
  // The same flush with the end points.
  bool SqrLineToPolygon_NoExtend(double sX, double sY, double eX, double eY, double lineW, int32_t startID,
                                 TConstFPoints& aPolygon, int32_t& aPointNum);
  // The segment swept by an axis-parallel rectW x rectH brush: its 6-point hull. rectH 0 is
  // the round line of width rectW; rectW 0 gives nothing.
  bool RectLineToPolygon(double sX, double sY, double eX, double eY, double rectW, double rectH, int32_t startID,
                         TConstFPoints& aPolygon, int32_t& aPointNum);
  // Round ends: the rounded rectangle along the segment (a circle for a point).
  bool RndLineToPolygon(double sX, double sY, double eX, double eY, double lineW, const double* pDTheta,
                        int32_t startID, TConstFPoints& aPolygon, int32_t& aPointNum);

  // --- thick arcs ---
  // The arc of width lineW with round ends. The ends' outer and inner points lie along the
  // expand vectors when given, else along the radius. pArcSegLength receives the flattening's
  // half-chord length.
  bool RndArcToPolygon(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                       TRotateOrient arcOrient, double lineW, int32_t StartID, const TFPoint* pArcStartExpandVector,
                       const TFPoint* pArcEndExpandVector, double* pArcSegLength, TConstFPoints& aPolygon,
                       int32_t& aPointNum);
  // Square (cut) ends: the outer arc, then the inner arc backwards. A closed arc is a ring.
  bool SqrArcToPolygon(const TFPoint& arcCenter, const TFPoint& arcStart, const TFPoint& arcEnd,
                       TRotateOrient arcOrient, double lineW, int32_t StartID, const TFPoint* pArcStartExpandVector,
                       const TFPoint* pArcEndExpandVector, double* pArcSegLength, TConstFPoints& aPolygon,
                       int32_t& aPointNum);

  // --- thermals and moire (separate pieces; PolygonStartIDs is cleared first and receives
  //     each piece's first index, relative to startID) ---
  bool CircleThermalRndToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW, int32_t SpokeNum,
                                 double aRotDeg, int32_t startID, TDynIntegers& PolygonStartIDs,
                                 TConstFPoints& aPolygon, int32_t& aPointNum);
  // Square-ended pieces whose gaps have parallel sides GapW apart; GapW must stay below the
  // ring's mid diameter and leave room for the pieces.
  bool CircleThermalSqrToPolygon(double aCX, double aCY, double InnDia, double OutDia, double GapW, int32_t SpokeNum,
                                 double aRotDeg, int32_t startID, TDynIntegers& PolygonStartIDs,
                                 TConstFPoints& aPolygon, int32_t& aPointNum);
  // Concentric rings from the outer diameter inwards, then the horizontal and the vertical
  // bar of the cross hair (turned by aRotDeg), from index 0: aMorRingNum + 2 pieces.
  bool MoireToPolygon(const TFPoint& aMorCXY, double aMorOutDiaW, double aMorRingThickness, double aMorRingGap,
                      uint8_t aMorRingNum, double aMorCrossHairThickness, double aMorCrossHairLength,
                      TLineEndType aMorCrossHairEndType, double aRotDeg, TDynIntegers& PolygonStartIDs,
                      TConstFPoints& aPolygon, int32_t& aPointNum);

  // --- polylines ---
  // Not built yet: writes nothing and reports 0 points.
  bool RndPolyLineToPolygon(PVecPoint aPointHead, PVecPoint aPointTail, double lineW, double aRotDeg,
                            TConstFPoints& aPolygon, int32_t& aPointNum);
  // The curve editor's open cubic chain / open B-spline chain, sampled no closer than
  // 0.001 inch (in DataUnit), from index 0. aRotDeg is not applied.
  bool BezierPolyLineToPolyLines(PBzPoint aBzPtHead, PBzPoint aBzPtTail, double aRotDeg, TConstFPoints& Lines,
                                 int32_t& aPointNum);
  bool BSPlineToPolyLines(PVecPoint aBsPtHead, PVecPoint aBsPtTail, double aRotDeg, TConstFPoints& Lines,
                          int32_t& aPointNum);

private:
  TValueUnit FDataUnit = uInch;
  int32_t FMinCircleSegmentCount = 8;
  double FArcHalfSegMinMil = 0;
};
