// The curve editor, TM2dEditor: evaluates and flattens free-form curves (linear, quadratic
// and cubic Bezier segments, Bezier chains, quadratic B-spline chains, NURBS curves) into
// point runs of a fixed-capacity buffer. Samples lie about the shared minimum segment length
// (gMinSegmentMil, in mil, converted into the caller's unit) apart along each chord; chains
// are thinned by the vector fitter's least-squares reduction at 0.001 data units. Writers
// stop at the buffer's capacity and report failure (0 points, false) instead of writing past
// it. Leans on the unit switcher and the vector fitter.
#pragma once

#include <cstdint>

#include "M2dTypes.h"
#include "UtyBase.h"

class TAbstractM2dEditor : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TM2dEditor : public TAbstractM2dEditor, public TCountedSingleton<TM2dEditor> {
public:
  // Sets the shared minimum segment length to 1 mil.
  TM2dEditor();

  // --- settings ---
  TValueUnit DataUnit() const { return FDataUnit; }  // kept for callers; conversions take their unit
  void SetDataUnit(TValueUnit aUnit) { FDataUnit = aUnit; }
  // The shared gMinSegmentMil; writing clamps it to 0.5 .. 5.0 mil.
  double MinCurveSegmentLengthMil() const;
  void SetMinCurveSegmentLengthMil(double aMil);
  TRunningProgressProc OnRunningProgress;  // not called by the conversions

  // --- point evaluators ---
  // Each gives XY1 when XY1 equals its end point (the second point for the linear, the third
  // for the quadratic, XY2 for the cubic) or t lies outside [0, 1]; t = 0 and t = 1 give the
  // end points exactly.
  TFPoint GetBezierCurvePoint_Linear(const TFPoint& XY1, const TFPoint& XY2, const TFPoint& xyDummy1,
                                     const TFPoint& xyDummy2, double t);
  TFPoint GetBezierCurvePoint_Quadratic(const TFPoint& XY1, const TFPoint& CP, const TFPoint& XY2,
                                        const TFPoint& xyDummy1, double t);
  TFPoint GetBezierCurvePoint_Cubic(const TFPoint& XY1, const TFPoint& CP1, const TFPoint& CP2, const TFPoint& XY2,
                                    double t);
  // By position: btCubic all four, btQuadratic Pt1, control Pt2, end Pt3, btLinear Pt1 to Pt2.
  TFPoint GetBezierCurvePoint(const TFPoint& Pt1, const TFPoint& Pt2, const TFPoint& Pt3, const TFPoint& Pt4,
                              double t, TBezierCurveType aBezierCurveType);
  // The quadratic B-spline piece: the quadratic Bezier from BXY1 to BXY3 controlled by BXY2
  // (t not clamped); BXY1 when BXY1 and BXY3 are the same bits or t is 0.
  TFPoint GetBSplinePoint(const TFPoint& BXY1, const TFPoint& BXY2, const TFPoint& BXY3, double t);

  // --- flattening into aPoints from startID; aPointNum receives the points written ---
  // Sample spacing: the minimum segment length in aDataUnit, or *pMinSegLength when larger.
  // One segment: round(chord / spacing) (at least 2) equal steps in t, repeated points
  // skipped. The segment's end is its evaluator's positional end (CP1 for btLinear, CP2 for
  // btQuadratic, XY2 for btCubic). A segment whose start equals its end writes the start
  // alone and gives false; otherwise true. blSimplifyPoints thins the written run.
  bool Convert_BzCurveToTConstFPoints(const TFPoint& XY1, const TFPoint& CP1, const TFPoint& CP2, const TFPoint& XY2,
                                      TValueUnit aDataUnit, int32_t startID, const double* pMinSegLength,
                                      TBezierCurveType aBezierCurveType, bool blSimplifyPoints,
                                      TConstFPoints& aPoints, int32_t& aPointNum);
  bool Convert_BSplineToTConstFPoints(const TFPoint& BXY1, const TFPoint& BXY2, const TFPoint& BXY3,
                                      TValueUnit aDataUnit, int32_t startID, const double* pMinSegLength,
                                      bool blSimplifyPoints, TConstFPoints& aPoints, int32_t& aPointNum);
  // Each node from the head (following next) from its XY1 to the next node's XY1 (the last
  // node to its own XY2), joints written twice; a closed chain ends at the head's XY1. The
  // whole run is thinned. True when points were written.
  bool Convert_BzCurvesToTConstFPoints(PBzPoint aBzCurvesHead, PBzPoint aBzCurvesTail, TValueUnit aDataUnit,
                                       int32_t startID, bool aClosedPolygon, const double* pMinSegLength,
                                       TBezierCurveType aBezierCurveType, TConstFPoints& aPoints,
                                       int32_t& aPointNum);
  // Quadratic B-spline through the midpoints of the control polygon (open: from the first to
  // the last node; closed: from and back to the first midpoint). At least 3 nodes; true when
  // more than 2 points remain after thinning.
  bool Convert_BSplinesToTConstFPoints(PVecPoint aBSPlinesHead, PVecPoint aBSplinesTail, TValueUnit aDataUnit,
                                       int32_t startID, bool aClosedPolygon, const double* pMinSegLength,
                                       TConstFPoints& aPoints, int32_t& aPointNum);
  // Rational B-spline of order aDegreeK (degree + 1) on clamped uniform knots, sampled at
  // round(longest control leg / spacing) (at least 2) equal parameter steps; an open curve
  // runs exactly from its first to its last control point. A closed curve repeats its first
  // control point, or with aSmoothNurbPolygon is framed by the midpoint of its first and last
  // ones. At least 3 control points and 1 <= aDegreeK <= the control point count (after
  // closing); true when more than 1 point remains after thinning.
  bool Convert_NurbCurvesToTConstFPoints(PNurbControlPoint aNurbCtrlPtsHead, PNurbControlPoint aNurbCtrlPtsTail,
                                         TValueUnit aDataUnit, int32_t startID, bool aClosedPolygon,
                                         bool aSmoothNurbPolygon, const double* pMinSegLength, int32_t aDegreeK,
                                         TConstFPoints& aPoints, int32_t& aPointNum);

private:
  TValueUnit FDataUnit = uInch;
};
