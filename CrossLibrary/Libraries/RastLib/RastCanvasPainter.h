// The canvas painter: the small vector overlays of the raster viewer drawn straight on a
// platform canvas — canvas fill, frames, rectangles, text, lines, point marks, corner tick
// triangles, an axis symbol and alignment marks placed through a view. Every operation is
// one self-contained drawing in its own scene (scenes nest, so a drawing inside another
// lands on the same surface) and restores only what it says it restores. Leans on the
// platform canvas and the view controller.
#pragma once

#include <cstdint>
#include <string>

#include "FmxCanvas.h"
#include "M2dTypes.h"
#include "RastViewControler.h"
#include "UtyBase.h"

class TAbstractRastCanvasPainter : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

// Dash and brush-kind parameters are accepted and have no effect on what is drawn.
class TRastCanvasPainter : public TAbstractRastCanvasPainter, public TCountedSingleton<TRastCanvasPainter> {
public:
  TRastCanvasPainter() : TAbstractRastCanvasPainter("TRastCanvasPainter") {}

  TRunningProgressProc OnRunningProgress;  // never called
  TOnOutputLogInfoProc OnOutputLogInfo;    // never called

  // --- areas and outlines (they leave the colours and thickness they set) ---
  // Clears to opaque black, then fills (0, 0, cnvW, cnvH) with the colour made opaque.
  void FillCanvas(TCanvas* aCanvas, int32_t cnvW, int32_t cnvH, TAlphaColor aColor) const;
  // Outline of (0, 0, w, h).
  void DrawFrame(TCanvas* cnv, int32_t w, int32_t h, TAlphaColor color, int32_t PenWidth) const;
  void DrawClearRectangle(TCanvas* cnv, const TRect& aRect, TAlphaColor color, TStrokeDash aPenStyle,
                          int32_t PenWidth) const;
  // The rectangle filled with the colour (stroke colour and thickness are set as well).
  void DrawSolidRectangle(TCanvas* cnv, const TRect& aRect, TAlphaColor color, TStrokeDash aPenStyle,
                          int32_t PenWidth, TBrushKind aPenMode) const;
  // The text in the fill colour in a box of its own size at aXY, left and top aligned,
  // unwrapped, read right to left.
  void DrawText(TCanvas* cnv, const TPoint& aXY, TAlphaColor color, const std::string& aText) const;

  // --- marks (they put back the stroke and fill they change, unless said otherwise) ---
  // The line with its own colour and thickness; the canvas's stroke is put back (its
  // thickness rounded to a whole number).
  void DrawScreenLine(TCanvas* cnv, const TPoint& cnvXY1, const TPoint& cnvXY2, TAlphaColor aColor,
                      TBrushKind aPenMode, int32_t aPenWidth) const;
  // A filled circle of radius 3 about (x, y); thickness is left at 1.
  void PaintScreenMark(TCanvas* cv, int32_t x, int32_t y, TAlphaColor color, TBrushKind PenMode) const;
  // PaintScreenTriMark1 with mark size 40 and all four corners.
  void PaintScreenTriMark(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t offsetScrX, int32_t offsetScrY,
                          TAlphaColor acolor, TBrushKind PenMode) const;
  // One outlined triangle per chosen corner, pointing at (scrX, scrY) from offset/2 away;
  // thickness is left at 1.
  void PaintScreenTriMark1(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t offsetScrX, int32_t offsetScrY,
                           int32_t markPxlSize, TAlphaColor acolor, TBrushKind PenMode, TCorners aCorners) const;
  // X axis to the right and Y axis up from scrOrgXY, 32 units long with arrowheads, and the
  // text 10 below the origin. Thickness and colours are put back.
  void PaintScreenAxis(TCanvas* cv, const TPoint& scrOrgXY, const std::string& text, TAlphaColor acolor,
                       TBrushKind PenMode) const;
  // A rectangle (rH <> 0) or circle (rH = 0) of real size rW x rH about real (rx, ry) on
  // the view, its corner triangles and the text at its right; thickness is left at 1.
  void PaintAlignMark(const TRastView& view, TCanvas* cv, int32_t rx, int32_t ry, int32_t rW, int32_t rH,
                      TAlphaColor acolor, TBrushKind PenMode, const std::string& sText) const;
};
