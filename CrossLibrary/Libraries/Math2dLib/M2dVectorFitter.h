// The vectorising back end of raster tracing, TM2dVectorFitter: turns chains of traced
// pixels or dense points (TVecPoint chains given by head and tail) into an orthogonal
// least-squares line, a reduced polyline or a chain of cubic Bezier segments (least-squares
// fitting with Newton reparameterisation and recursive splitting). Leans on the geometry
// manager (vector arithmetic, chains), the polygon manager (chain orientation) and the data
// manager's chains. Stateless; every operation streams over its chain, so any length works.
#pragma once

#include <cstdint>
#include <vector>

#include "M2dTypes.h"
#include "UtyBase.h"

class TAbstractM2dVectorFitter : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TM2dVectorFitter : public TAbstractM2dVectorFitter, public TCountedSingleton<TM2dVectorFitter> {
public:
  TM2dVectorFitter() : TAbstractM2dVectorFitter("TM2dVectorFitter") {}

  // ===== Lines =====
  // Orthogonal least-squares line A*X + B*Y + C = 0 through the chain's points, and its
  // extent (lineSXY .. lineEXY, the extreme projections of the points on the line). An
  // axis-parallel fit (Sxy within 1e-10 of 0) is horizontal when the pixel extent in X
  // (max - min + 1) is at least that in Y. aPixelNum receives the point count;
  // *PAverageError the mean of |A*X + B*Y + C| (not divided by the normal's length). No
  // head: C = 0, aPixelNum = 0, nothing else changes.
  void FitLine(PVecPoint aPixelHead, PVecPoint aPixelTail, double& A, double& B, double& C, TFPoint& lineSXY,
               TFPoint& lineEXY, int32_t& aPixelNum, PFloat PAverageError = nullptr);

  // ===== Bezier curves =====
  // A chain of cubic Bezier segments (new nodes, appended in order to a fresh list; the
  // output head and tail are set to nil first, not released) within the squared-distance
  // tolerance aErrorTol of every point. aIsClosedShape fits the chain as a closed loop with
  // a common tangent at its first point; aKeepShape inserts, between nodes more than
  // 2 * aErrorTol apart, a point pushed outwards of the chain's orientation so that long
  // straight runs keep their corners. False without a head, for aErrorTol 0 or for fewer
  // than 2 points.
  bool FitBezierCurves(PVecPoint aPixelHead, PVecPoint aPixelTail, double aErrorTol, bool aIsClosedShape,
                       bool aKeepShape, PBzPoint& aBzCurveHead, PBzPoint& aBzCurveTail);

  // ===== Arcs =====
  // Least-squares circular arc through the chain from pFr to pTo: an algebraic (Kasa) fit
  // refined by Gauss-Newton on the points' distances from the circle. arcCXY is the centre;
  // arcSXY and arcEXY are the first and last points moved radially onto the circle; arcOrnt
  // the sense in which the chain turns about the centre; *pAverageSqrErr the mean squared
  // distance of the points from the circle. aErrorTol > 0 is a squared-distance tolerance:
  // a fit with a point farther than its root from the circle is refused (0 or less accepts
  // any fit). False, outputs untouched, for fewer than 3 distinct points, collinear points,
  // a coordinate that is not finite, or a refused fit.
  bool FitArc(PVecPoint pFr, PVecPoint pTo, double aErrorTol, TFPoint& arcSXY, TFPoint& arcEXY, TFPoint& arcCXY,
              TRotateOrient& arcOrnt, PFloat pAverageSqrErr = nullptr);

  // ===== Polyline reductions (output: a new chain of copies of chosen nodes) =====
  // Direction-change decimation: resamples the chain at more than aPxlTol (at least 1.0)
  // apart, then keeps each step whose direction differs by more than aDegreeTol (at least
  // 0.5 degrees, no wrap-around) from the last kept direction, plus the first and last
  // samples. aPixelNum counts the chain's nodes, pointNum the output.
  void FitPolyLines_Degree(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol, double aDegreeTol,
                           PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail, int32_t& aPixelNum, int32_t& pointNum);
  // Accumulated-length decimation: a node is kept once the sum of squared distances of the
  // nodes since the last kept one exceeds aPxlTol^2, together with the intermediate node
  // farthest from both ends of that stretch. aPxlTol 0 copies the chain; a single node is
  // copied as it is.
  void FitPolyLines_IncreaseLength(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                   PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail, int32_t& aPixelNum,
                                   int32_t& pointNum);
  // Least-squares (farthest-point) decimation: a node is kept once it lies more than aPxlTol
  // from the last kept one, together with the intermediate node farthest from both. A run
  // that keeps fewer than 4 nodes is described by the head and its two extreme nodes
  // instead (in chain order, no node twice); the tail always ends the output.
  void FitPolyLines_LeastSquare(PVecPoint aPixelHead, PVecPoint aPixelTail, double aPxlTol,
                                PVecPoint& nPolyLineHead, PVecPoint& nPolyLineTail, int32_t& aPixelNum,
                                int32_t& pointNum);

  // ===== Polygons =====
  // FitPolyLines_LeastSquare on the polygon's points; the polygon is replaced when that
  // gives fewer points. oPtNum receives the old count, nPtNum the new one.
  void FitPolygon_LeastSquare(TDynFPoints& aPolygon, double aPointTol, int32_t& oPtNum, int32_t& nPtNum);
};

// The least-squares decimation of FitPolyLines_LeastSquare over aCount points of an array:
// the indices of the kept points, ascending, into aKept (cleared first). The curve editor
// thins its flattened runs with it in place.
void LeastSquareReduceIndices(const TFPoint* aPts, int32_t aCount, double aPxlTol, std::vector<int32_t>& aKept);
