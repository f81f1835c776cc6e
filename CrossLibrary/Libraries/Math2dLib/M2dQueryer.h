// Geometry queries that change nothing: tolerant equality and emptiness, orientation,
// containment, segment / line / circle / rectangle intersections, closest points, counts,
// bounding boxes, lengths, distances and simple statistics of number arrays.
// Leans on the geometry types, the vector arithmetic of TM2dManager, the arc flattening of
// TM2dShapeDecoder and the data manager's float sort. eq(a, b) below means |a - b| <= 1e-10.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "M2dTypes.h"
#include "UtyBase.h"

// Raised by an abstract hook that a class did not provide.
class EAbstractError : public std::logic_error {
public:
  EAbstractError() : std::logic_error("Abstract Error") {}
};

class TAbstractM2dQueryer : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
  virtual void M2dQueryerProc() { throw EAbstractError(); }
  virtual bool M2dQueryerFunc() { throw EAbstractError(); }
};

class TM2dQueryer : public TAbstractM2dQueryer, public TCountedSingleton<TM2dQueryer> {
public:
  TM2dQueryer() : TAbstractM2dQueryer("TM2dQueryer") {}

  // Start values of searches and bounding boxes.
  static constexpr double cFarPositive = 2147483647.0;
  static constexpr double cFarNegative = -2147483648.0;

  // Where the queryer's one user message goes (the stand-in for a message box). The default
  // writes the line to stderr; a program or a test installs its own.
  using TMessageSink = std::function<void(const std::string& aText)>;
  void SetMessageSink(TMessageSink aSink) { FMessageSink = std::move(aSink); }

  // ===== Equality and emptiness =====
  bool IsEqual_Float(double Val1, double Val2) const;
  bool IsEqual_Float01(double Val1, double Val2, double epsilon) const;  // within |epsilon|
  bool IsEqual_TFPoint(const TFPoint& xy1, const TFPoint& xy2) const;
  bool IsEqual_TFPoint0(const TFPoint& xy1, const TFPoint& xy2, double epsion) const;
  bool IsEqual_TFRect(const TFRect& aRect, const TFRect& bRect) const;
  // Start and end points equal; widths ignored, direction matters.
  bool IsEqual_TFLine(const TFLine& line1, const TFLine& line2) const;
  bool IsEqual_TPoint(const TPoint& xy1, const TPoint& xy2) const;
  // Rotation, mirror truth value and shift; datum and repeat fields ignored.
  bool IsEqual_TStepRepeat(const TStepRepeat& stpRpt1, const TStepRepeat& stpRpt2) const;
  bool IsEmpty_TDynFPoints(const TDynFPoints& aPoints) const;
  bool IsEmpty_TDynEditStepRepeats(const TDynEditStepRepeats& aEdStpRpts) const;
  // Zero or negative width or height (y-up).
  bool IsEmpty_TFRect(const TFRect& aRect) const;
  // The placement changes nothing: no rotation, no mirror, no shift.
  bool IsEmpty_TStepRepeat(const TStepRepeat& aStpRpt) const;
  // No objects here or in any child, recursively.
  bool IsEmpty_TQuadTreeNode(const TQuadTreeNode& aQuadTreeNode) const;
  bool IsCollinear(double x1, double y1, double x2, double y2, double x3, double y3) const;
  bool IsParallel(double ux, double uy, double vx, double vy) const;
  bool IsPerpendicular(double ux, double uy, double vx, double vy) const;

  // ===== Orientation and middle points =====
  // oCCW when the cross product u x v is positive, else oCW (collinear gives oCW).
  TRotateOrient Orientation1(double ux, double uy, double vx, double vy) const;
  TRotateOrient Orientation2(double Cx, double Cy, double sX, double sY, double eX, double eY) const;
  TFPoint MiddlePoint_TFPoint(const TFPoint& aXY, const TFPoint& bXY) const;
  TFPoint Center_TFRect(const TFRect& aMinMax) const;
  // The start turned about the centre by half the arc's sweep. Start equal to end: the
  // counter-clockwise middle is the start, the clockwise one the opposite point.
  void MiddlePoint_Arc(double arcCX, double arcCY, double arcSX, double arcSY, double arcEX, double arcEY,
                       TRotateOrient arcOrient, double& arcMX, double& arcMY) const;
  TFPoint Get_Vector(const TFPoint& frXY, const TFPoint& toXY) const;  // to - fr
  // The nearer corner per axis; ties go to Right and Top.
  TFPoint GetNearRectCornerXY(const TFRect& aRect, const TFPoint& aXY) const;

  // ===== Containment (borders inclusive) =====
  bool InSideTFRect0(double aX, double aY, const TFRect& aRect) const;
  bool InSideTFRect(const TFPoint& aXY, const TFRect& aRect) const;
  bool InSideTFRect01(const TFRect& innRect, const TFRect& outRect) const;
  bool InSideTRect(const TPoint& aXY, const TRect& aRect) const;  // screen rectangle, Top <= Bottom
  bool InSideTRect01(const TRect& bRect, const TRect& aRect) const;  // bRect within aRect
  // Radius^2 >= d^2; pDist receives d^2.
  bool PointInCircle(double Px, double Py, double Cx, double Cy, double Radius, double* pDist = nullptr) const;
  bool InSide_Circle(const TFPoint& aXY, const TFPoint& aCXY, double aRad) const;
  // eq(Radius^2, d^2); pDist receives d^2.
  bool PointOnCircle(double Px, double Py, double Cx, double Cy, double Radius, double* pDist = nullptr) const;
  bool Inside_ThickLine(const TFPoint& aXY, const TFPoint& aSXY, const TFPoint& aEXY, double aRad) const;
  bool PointOnLine(double aX, double aY, double sX, double sY, double eX, double eY) const;
  bool PointOnSegment(double aX, double aY, double sX, double sY, double eX, double eY) const;
  // The polygon manager's crossing-number tests under the queryer's names (left and bottom
  // borders inside, right and top ones outside).
  bool InSide_Polygon(const TFPoint& aXY, const TDynFPoints& aPolygon) const;
  bool InSide_Polygon_PVecPoint(const TFPoint& aXY, PVecPoint ptH, PVecPoint ptT) const;

  // ===== Intersections =====
  // Segments P1P2 and P3P4. True when they share a point: (xc, yc) is that point and pMode
  // says how (touch at an end, crossing, overlap). On false xc = yc = 2147483647.0 and the
  // mode is lNoIntersection. Side tests are exact, without tolerance.
  bool Intersected_Line(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                        double& xc, double& yc, TLineIntersectionMode* pMode = nullptr) const;
  // Infinite lines through P1P2 and P3P4: the crossing (lrCross, true), or false with
  // lrParallel or lrCoLine in pResult (xc, yc untouched).
  bool Intersected_ExtendLine(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                              double y4, double& xc, double& yc, TLinesResult* pResult = nullptr) const;
  // The circles touch or cross: (rad1 - rad2)^2 <= d^2 <= (rad1 + rad2)^2.
  bool Intersected_Circle(double cx1, double cy1, double rad1, double cx2, double cy2, double rad2) const;
  // The two crossing points (equal for tangent circles); false, outputs untouched, for
  // circles that do not meet or share their centre.
  bool Intersected_Circle01(double cx1, double cy1, double rad1, double cx2, double cy2, double rad2, double& aX1,
                            double& aY1, double& aX2, double& aY2) const;
  // Points of the segment on the circle, start side first; aIntersectCount says how many
  // were written (a tangent gives one). Outputs beyond the count are untouched.
  bool Intersected_LineCircle(double Cx, double Cy, double rad, double sX, double sY, double eX, double eY,
                              int32_t& aIntersectCount, double& aX1, double& aY1, double& aX2, double& aY2) const;
  // The infinite line s -> e meets the circle. Each crossing that lies on the segment is
  // written; the result is true even when neither does, so callers pre-fill the outputs.
  // With either output nil the result is true with no points; a zero-length line gives false.
  bool Intersected_LineCircle01(const TFPoint& cXY, double aRad, const TFPoint& sXY, const TFPoint& eXY,
                                TFPoint* pXY1, TFPoint* pXY2) const;
  // Points of the segment on the counter-clockwise arc from arcSXY to arcEXY about arcCXY
  // (start equal to end: the full circle), start side first, as Intersected_LineCircle
  // finds them on the circle: a tangent gives one. Outputs beyond the count are untouched;
  // a zero radius gives false.
  bool Intersected_LineArc(const TFPoint& lnSXY, const TFPoint& lnEXY, const TFPoint& arcSXY, const TFPoint& arcEXY,
                           const TFPoint& arcCXY, int32_t& aIntersectCount, TFPoint& aXY1, TFPoint& aXY2) const;
  // Closed y-up rectangles overlap or touch; pAndRect receives the overlap.
  bool IntersectedOrInSide_TFRect(const TFRect& aRect, const TFRect& bRect, TFRect* pAndRect = nullptr) const;
  // The same on integer rectangles taken y-up (Bottom <= Top): exchange Top and Bottom of
  // screen rectangles before the call.
  bool IntersectedOrInSide_TRect(const TRect& aRect, const TRect& bRect, TRect* pAndRect = nullptr) const;
  // The overlap when it has positive width and height; touching rectangles give false with a
  // degenerate andRect, disjoint ones false with andRect untouched.
  bool Get_AndTFRect(const TFRect& aRect, const TFRect& bRect, TFRect& andRect) const;

  // ===== Closest points =====
  // Projection on the infinite line; a zero-length line gives P1.
  void ClosestPointOnLineFromPoint(double x1, double y1, double x2, double y2, double Px, double Py, double& Nx,
                                   double& Ny) const;
  void ClosestPointOnSegmentFromPoint(double x1, double y1, double x2, double y2, double Px, double Py, double& Nx,
                                      double& Ny) const;
  // The chain node nearest to / farthest from the segment (first one on ties); false with
  // (0, 0) for an empty chain.
  bool GetNearestPointToLine(PVecPoint aPointHead, const TFPoint& aLineSXY, const TFPoint& aLineEXY, double& aX,
                             double& aY) const;
  bool GetFarestPointToLine(PVecPoint aPointHead, const TFPoint& aLineSXY, const TFPoint& aLineEXY, double& aX,
                            double& aY) const;

  // ===== Counts, bounds and lengths =====
  // Nodes from the start following next, up to and including the end node or to nil.
  void GetTVecPointsNum(PVecPoint aPointStart, PVecPoint aPointEnd, int32_t& aPointNum) const;
  void GetTBzPointsNum(PBzPoint aPointStart, PBzPoint aPointEnd, int32_t& aPointNum) const;
  void GetTNurbPointsNum(PNurbControlPoint aPointStart, PNurbControlPoint aPointEnd, int32_t& aPointNum) const;
  // Bounding box; an empty array gives all four 0 and false.
  bool GetMinMax_TDynFPoints(const TDynFPoints& aPts, double& aMinX, double& aMinY, double& aMaxX,
                             double& aMaxY) const;
  bool GetTDynPointsMinMax(const TDynFPoints& aPts, double& aMinX, double& aMinY, double& aMaxX,
                           double& aMaxY) const;
  // Into a y-up box: Left = min X, Bottom = min Y, Right = max X, Top = max Y.
  bool GetMinMax_TDynFPoints1(const TDynFPoints& aPts, TFRect& aMinMax) const;
  // Over a chain from the head to the tail (or nil); an empty chain leaves the start values
  // (2147483647.0 / -2147483648.0) and gives false.
  bool GetMinMax_TVecPoints(PVecPoint aPtHead, PVecPoint aPtTail, double& aMinX, double& aMinY, double& aMaxX,
                            double& aMaxY) const;
  bool GetTVecPointsMinMax(PVecPoint aPointHead, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) const;
  // Both end points of every line (widths ignored); empty gives zeros and false.
  bool GetMinMax_TDynFLines(const TDynFLines& aLines, double& aMinX, double& aMinY, double& aMaxX,
                            double& aMaxY) const;
  // The two end points grown by lnW / 2 on every side; always true.
  bool GetMinMax_Line(const TFPoint& lnSXY, const TFPoint& lnEXY, double lnW, double& aMinX, double& aMinY,
                      double& aMaxX, double& aMaxY) const;
  // Box of the arc as flattened by the shape decoder (into gScratchFPoints), grown by
  // lnW / 2; start equal to end is the full circle. False for a zero radius, or when the
  // flattened run does not fit the buffer.
  bool GetMinMax_Arc(const TFPoint& arcSXY, const TFPoint& arcEXY, const TFPoint& arcCXY, TRotateOrient arcOrnt,
                     double lnW, double& aMinX, double& aMinY, double& aMaxX, double& aMaxY) const;
  // Mean of the node coordinates; (0, 0) and false for an empty chain.
  bool GetTVecPointsGravityCenter(PVecPoint aPointHead, double& aCX, double& aCY) const;
  // Sum of the chord lengths from the start node to the end node (or to nil).
  void GetLength_TVectPoints(PVecPoint aPointStart, PVecPoint aPointEnd, double& aLength) const;
  // Sum of the chord lengths from index aStID to aEndID; 0 when aStID >= aEndID or the range
  // lies outside the buffer.
  void GetLength_TConstFPoints(const TConstFPoints& aPolylines, int32_t aStID, int32_t aEndID,
                               double& aLength) const;
  double Distance(const TFPoint& xy1, const TFPoint& xy2) const;
  double Distance(double x1, double y1, double x2, double y2) const;
  double DistanceSquare(const TFPoint& xy1, const TFPoint& xy2) const;
  double DistanceSquare0(double x1, double y1, double x2, double y2) const;

  // ===== Statistics (doSort sorts the caller's array ascending first) =====
  bool Value_Mean(TDynFloats& aFloatValues, double& aMeanVal, bool doSort) const;
  // With h = count - 1 and i = h div 2: odd h gives the mean of elements i and i + 1, even h element i.
  bool Value_Median(TDynFloats& aFloatValues, double& aMedianVal, bool doSort) const;
  // First element as minimum and last as maximum: without sorting the array must be sorted.
  bool Value_MinMax(TDynFloats& aFloatValues, double& aMin, double& aMax, bool doSort) const;

  // ===== Clearance and connectivity of thick shapes =====
  // Spacing is measured between outlines: a line of width W is the set of points within W/2
  // of its axis. A negative spacing is an overlap. cFarPositive means nothing was measured.
  // pXYa / pXYb (optional) receive the facing points on the first and the second shape.
  double Space_CircleToCircle(const TFPoint& aCXY, double aRad, const TFPoint& bCXY, double bRad,
                              TFPoint* pXYa = nullptr, TFPoint* pXYb = nullptr) const;
  double Space_CircleToThickLine(const TFPoint& aCXY, double aRad, const TFPoint& lnSXY, const TFPoint& lnEXY,
                                 double lnW, TFPoint* pXYa = nullptr, TFPoint* pXYb = nullptr) const;
  // Against the four edges of the axis-parallel rectangle; a circle inside it gets the
  // positive spacing to the nearest edge.
  double Space_CircleToRect(const TFPoint& aCXY, double aRad, const TFPoint& rectCXY, double rectRadX,
                            double rectRadY, TFPoint* pXYa = nullptr, TFPoint* pXYb = nullptr) const;
  // Against the polygon's edges (closing edge included unless first equals last). Fewer than
  // 3 points: cFarPositive, outputs untouched. pPolygonMinMax is accepted and not used.
  double Space_CircleToPolygon(const TFPoint& aCXY, double aRad, const TDynFPoints& aPolygon,
                               const TFRect* pPolygonMinMax = nullptr, TFPoint* pXYa = nullptr,
                               TFPoint* pXYb = nullptr) const;
  // Against the segments of an open polyline of width polyLineW (no closing segment). An
  // empty polyline: cFarPositive, outputs untouched.
  double Space_CircleToPolyLine(const TFPoint& aCXY, double aRad, const TDynFPoints& aPolyLine, double polyLineW,
                                const TFRect* pPolygonMinMax = nullptr, TFPoint* pXYa = nullptr,
                                TFPoint* pXYb = nullptr) const;
  // Crossing axes give both facing points at the crossing and -(alnW + blnW) / 2.
  double Space_ThickLineToThickLine(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW,
                                    const TFPoint& blnSXY, const TFPoint& blnEXY, double blnW,
                                    TFPoint* pXYa = nullptr, TFPoint* pXYb = nullptr) const;
  // Against the four edges of the rectangle turned counter-clockwise by rectDeg degrees
  // about its centre.
  double Space_ThickLineToRect(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW, const TFPoint& rectCXY,
                               double rectRadX, double rectRadY, double rectDeg, TFPoint* pXYa = nullptr,
                               TFPoint* pXYb = nullptr) const;
  // Between the two outlines (closing edges included): crossing outlines give 0 with both
  // points at a crossing; a polygon inside the other gets the positive distance between the
  // outlines, as the circle forms do. Fewer than 3 points in either: cFarPositive. Far edges
  // are skipped through the boxes (the given ones, or the edges' own).
  double Space_PolygonToPolygon(const TDynFPoints& aPolygon, const TFRect* pAPolygonMinMax,
                                const TDynFPoints& bPolygon, const TFRect* pBPolygonMinMax,
                                TFPoint* pXYa = nullptr, TFPoint* pXYb = nullptr) const;
  // The thick line against the polygon's edges (outline width 0), and against an open
  // polyline of width polyLineW: -alnW / 2 (or less) where they overlap.
  double Space_ThickLineToPolygon(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW,
                                  const TDynFPoints& aPolygon, const TFRect* pPolygonMinMax = nullptr,
                                  TFPoint* pXYa = nullptr, TFPoint* pXYb = nullptr) const;
  double Space_ThickLineToPolyLine(const TFPoint& alnSXY, const TFPoint& alnEXY, double alnW,
                                   const TDynFPoints& aPolyLine, double polyLineW,
                                   const TFRect* pPolyLineMinMax = nullptr, TFPoint* pXYa = nullptr,
                                   TFPoint* pXYb = nullptr) const;
  // Connectivity: the shapes overlap (an exact touch is not a connection).
  bool Connected_ThickLine2Circle(const TFPoint& sXY, const TFPoint& eXY, double aThickness, const TFPoint& cXY,
                                  double aRad) const;
  bool Connected_ThickTwoLines(const TFPoint& aSXY, const TFPoint& aEXY, double aThickness, const TFPoint& bSXY,
                               const TFPoint& bEXY, double bThickness) const;
  // The polygon's box is pPolygonMinMax when given (used as given), else its points' box.
  bool Connected_ThickLine2Polygon(const TFPoint& sXY, const TFPoint& eXY, double aThickness,
                                   const TDynFPoints& aPolygon, const TFRect* pPolygonMinMax = nullptr) const;
  // A thick arc of centre arcCXY from arcSXY to arcEXY in arcOrient (start equal to end is
  // the full circle); the radius is |arcSXY - arcCXY|.
  bool Connected_ThickLine2Arc(const TFPoint& sXY, const TFPoint& eXY, double aThickness, const TFPoint& arcSXY,
                               const TFPoint& arcEXY, const TFPoint& arcCXY, TRotateOrient arcOrient,
                               double arcThickness) const;
  // The two thick arcs overlap: the distance between the arcs is strictly less than the
  // sum of the half widths.
  bool Connected_ThickTwoArcs(const TFPoint& arcSXY1, const TFPoint& arcEXY1, const TFPoint& arcCXY1,
                              TRotateOrient arcOrient1, double arcThickness1, const TFPoint& arcSXY2,
                              const TFPoint& arcEXY2, const TFPoint& arcCXY2, TRotateOrient arcOrient2,
                              double arcThickness2) const;

private:
  TMessageSink FMessageSink;
};
