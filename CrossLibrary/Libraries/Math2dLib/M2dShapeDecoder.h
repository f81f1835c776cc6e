// Circle and arc flattening for the whole geometry kernel: turns circles and circular arcs
// into point runs at a fixed chord-height tolerance (cShapePointTol, in data units). Writers
// into fixed-capacity buffers stop at the capacity and report failure (0 points, false)
// instead of writing past it; a circle's point count grows with the square root of its
// radius, so callers cannot size a request in advance. Leans on the geometry types, the
// shared minimum segment length and the vector arithmetic of TM2dManager.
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
  // coordinate make a full circle (CircleToPolygon starting at the start). A radius of 0
  // gives no points. pArcSegLength, when given, receives the half-chord length of the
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

private:
  int32_t FMinCircleSegmentCount = 8;
  double FArcHalfSegMinMil = 0;
};
