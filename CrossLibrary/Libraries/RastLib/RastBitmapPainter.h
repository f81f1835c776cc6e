// The bitmap painter: lines, arcs, circles, ellipses, rectangles, polygons, polylines and
// text drawn through a bitmap's platform canvas. Every call optionally sets the stroke
// colour, fill colour and stroke thickness first, and with doLockUnLock wraps the drawing
// in its own scene (ended also when an exception passes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FmxCanvas.h"
#include "M2dTypes.h"
#include "UtyBase.h"

class TAbstractRastBitmapPainter : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

// The optional settings every bitmap-painter call takes: null leaves the canvas's own.
struct TRastPaintStyle {
  const TAlphaColor* pPenColor = nullptr;
  const TAlphaColor* pBrushColor = nullptr;
  const float* pLineWidth = nullptr;
};

class TRastBitmapPainter : public TAbstractRastBitmapPainter, public TCountedSingleton<TRastBitmapPainter> {
public:
  TRastBitmapPainter() : TAbstractRastBitmapPainter("TRastBitmapPainter") {}

  TRunningProgressProc OnRunningProgress;  // not called by the painter
  TOnOutputLogInfoProc OnOutputLogInfo;    // not called by the painter

  // Shapes with a brush kind are filled first (unless the kind is None) and then stroked.
  // A null canvas draws nothing.
  void Line(TCanvas* aCanvas, const TPoint& lineSXY, const TPoint& lineEXY, bool doLockUnLock,
            const TRastPaintStyle& aStyle = {}) const;
  // The arc from arcStart to arcEnd about arcCXY, radius |arcStart - arcCXY|, angles in
  // canvas terms (y down); oCCW turns counter-clockwise on screen. Equal start and end
  // angles give the full circle.
  void Arc(TCanvas* aCanvas, const TPoint& arcCXY, const TPoint& arcStart, const TPoint& arcEnd,
           TRotateOrient arcOrient, bool doLockUnLock, const TRastPaintStyle& aStyle = {}) const;
  void Circle(TCanvas* aCanvas, const TPoint& cirCXY, int32_t cirRad, TBrushKind aBrshKind, bool doLockUnLock,
              const TRastPaintStyle& aStyle = {}) const;
  void Ellipse(TCanvas* aCanvas, const TPoint& cirCXY, int32_t cirRadX, int32_t cirRadY, TBrushKind aBrshKind,
               bool doLockUnLock, const TRastPaintStyle& aStyle = {}) const;
  void Ellipse1(TCanvas* aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, TBrushKind aBrshKind,
                bool doLockUnLock, const TRastPaintStyle& aStyle = {}) const;
  void Rectangle(TCanvas* aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                 TBrushKind aBrshKind, bool doLockUnLock, const TRastPaintStyle& aStyle = {}) const;
  // The first aPtNum points of aPts.
  void Polygon0(TCanvas* aCanvas, const TConstPoints& aPts, int32_t aPtNum, TBrushKind aBrshKind,
                bool doLockUnLock, const TRastPaintStyle& aStyle = {}) const;
  void Polygon(TCanvas* aCanvas, const std::vector<TPoint>& aPts, TBrushKind aBrshKind, bool doLockUnLock,
               const TRastPaintStyle& aStyle = {}) const;
  // Open: the brush kind becomes the canvas's fill kind, nothing is filled.
  void PolyLine(TCanvas* aCanvas, const std::vector<TPoint>& aPts, TBrushKind aBrshKind, bool doLockUnLock,
                const TRastPaintStyle& aStyle = {}) const;
  // aXY is the top-left corner of the text box; the text takes the fill colour.
  void DrawText(TCanvas* aCanvas, const TPoint& aXY, const std::string& aText, TBrushKind aBrshKind,
                bool doLockUnLock, const TRastPaintStyle& aStyle = {}) const;
};
