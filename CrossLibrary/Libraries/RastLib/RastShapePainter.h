// The shape painter: pixels, thin and thick lines, polylines, polygon outlines and
// scan-line fills, rectangles and ellipses rasterised straight into a raw pixel buffer with
// integer arithmetic. Thick lines take their outline from the shape decoder. Every draw is
// clipped to the buffer: no coordinate, however large, writes outside it.
#pragma once

#include <cstdint>

#include "M2dTypes.h"
#include "UtyBase.h"

// The raw buffer every shape-painter call draws into: first row at CnvScan0, rows
// cnvRowBytes apart; with cnvDIBUpWard picture row y is stored at row height - 1 - y.
struct TRastCanvasBuffer {
  uint8_t* CnvScan0 = nullptr;
  int32_t cnvRowBytes = 0;
  int32_t CnvWidth = 0;
  int32_t CnvHeight = 0;
  int32_t cBytesPerPixel = 0;
  bool cnvDIBUpWard = false;
};

class TAbstractRastShapePainter : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastShapePainter : public TAbstractRastShapePainter, public TCountedSingleton<TRastShapePainter> {
public:
  TRastShapePainter() : TAbstractRastShapePainter("TRastShapePainter") {}

  // When set, a filled polygon also takes the pixels of its horizontal edges that the
  // crossing rule leaves out.
  bool FixPolygonGap() const { return FFixPolygonGap; }
  void SetFixPolygonGap(bool aValue) { FFixPolygonGap = aValue; }

  // Colours are 32-bit integers whose low bytes (B, G, R, A of 0xAARRGGBB) are written, as
  // many as the buffer has bytes per pixel. Buffers of more than 4 bytes per pixel (and a
  // missing buffer) are left alone.

  // --- pixels and lines ---
  // A pixel outside the picture is ignored.
  void SetPixel(const TRastCanvasBuffer& aCnv, int32_t aX, int32_t aY, uint32_t aColor) const;
  // A pen width above 1 draws the filled outline of the segment (round, extended or flat
  // ends; leShape draws nothing); otherwise a clipped Bresenham line with both ends set.
  void Line(const TRastCanvasBuffer& aCnv, int32_t lineSX, int32_t lineSY, int32_t lineEX, int32_t lineEY,
            int32_t aPenWidth, uint32_t aPenColor, TLineEndType aLineEndType) const;
  // Pen lines (round ends) between consecutive points of aPolyLine[startID ...]. aLineHeight
  // is accepted and not used.
  void PolyLine(const TRastCanvasBuffer& aCnv, const TConstPoints& aPolyLine, int32_t startID, int32_t pointNum,
                int32_t aPenWidth, uint32_t aPenColor, int32_t aLineHeight) const;

  // --- polygons ---
  // Thin pen lines between consecutive points, the closing edge included.
  void Polygon_Outline(const TRastCanvasBuffer& aCnv, const TConstPoints& aPolygon, int32_t startID,
                       int32_t pointNum, uint32_t aPenColor) const;
  // Nothing for 2 points or fewer. Without isSolid the outline in the pen colour; with it
  // the scan-line fill in the brush colour, then the outline when aPenWidth is 1 or more
  // (thick lines above 1).
  void Polygon(const TRastCanvasBuffer& aCnv, const TConstPoints& aPolygon, int32_t startID, int32_t pointNum,
               int32_t aPenWidth, uint32_t aPenColor, uint32_t aBrushColor, bool isSolid) const;
  // The scan-line fill alone. Crossings of an edge with row y count when its smaller end
  // lies above y and its larger end at or below it; spans run inclusive between crossing
  // pairs, an odd last crossing is dropped, and every span is clamped to the picture.
  void FillPolygon(const TRastCanvasBuffer& aCnv, const TPoint* aPoints, int32_t pointNum, uint32_t aBrushColor) const;

  // --- rectangles and ellipses (corner coordinates inclusive, either order) ---
  // Filled with the brush colour, outlined with the pen when aPenWidth is 1 or more.
  void Rectangle(const TRastCanvasBuffer& aCnv, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                 int32_t aPenWidth, uint32_t aPenColor, uint32_t aBrushColor) const;
  // The ellipse inscribed in the box, as a polygon of whole points; filled only with isSolid.
  void Ellipse(const TRastCanvasBuffer& aCnv, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
               int32_t aPenWidth, uint32_t aPenColor, uint32_t aBrushColor, bool isSolid) const;

  // Every edge of the closed polygon moved outwards (to its left for a counter-clockwise
  // polygon in y-up terms; negative aOffset moves inwards) by aOffset, neighbouring edges
  // joined where their shifted lines meet (or at the shifted vertex when they are
  // parallel). Fewer than 3 points, or more than the buffer holds, give npointNum 0.
  void PolygonBuffer(const TConstPoints& aPolygon, int32_t pointNum, int32_t aOffset, TConstPoints& nPolygon,
                     int32_t& npointNum) const;

private:
  bool FFixPolygonGap = false;
  void ThinLine(const TRastCanvasBuffer& aCnv, int32_t sX, int32_t sY, int32_t eX, int32_t eY, uint32_t aColor) const;
  void OutlinePoints(const TRastCanvasBuffer& aCnv, const TPoint* aPoints, int32_t pointNum, int32_t aPenWidth,
                     uint32_t aPenColor) const;
};
