/*
 * Draws viewer overlays as short sequences of canvas calls: a null canvas is turned away, a scene
 * is opened, stroke and fill are set, and the shapes go out. The object keeps nothing between
 * calls; the state that carries over is the canvas's own Stroke and Fill, so what one drawing
 * leaves there is what the next one starts from. Composite marks call the simpler drawings inside
 * their own scene. They save the colours first and put them back last, because the text drawing
 * they use changes the fill and leaves it changed.
 */
#include "RastCanvasPainter.h"

#include <algorithm>
#include <cmath>

namespace {

// Opens a scene for one drawing and closes it on every exit.
class TScene {
public:
  // The pointer is used at once without a check, so a caller has to turn away a null canvas before
  // it builds this object.
  explicit TScene(TCanvas* aCanvas) : FCanvas(aCanvas) { FCanvas->BeginScene(); }
  ~TScene() { FCanvas->EndScene(); }
  // A copy would call EndScene a second time for one BeginScene.
  TScene(const TScene&) = delete;
  TScene& operator=(const TScene&) = delete;

private:
  TCanvas* FCanvas;
};

// Sorts the edges, so a rectangle given backwards still has left <= right and top <= bottom: (10,
// 0, 4, 8) becomes (4, 0, 10, 8). Doubles hold every int32_t exactly, and the narrowing to float
// comes last.
TRectF RectF(double l, double t, double r, double b) {
  return {float(std::min(l, r)), float(std::min(t, b)), float(std::max(l, r)), float(std::max(t, b))};
}
TRectF RectF(const TRect& r) { return RectF(r.Left, r.Top, r.Right, r.Bottom); }
// Takes 64-bit values so that callers can add offsets to 32-bit coordinates without overflow.
TPointF PointF(int64_t x, int64_t y) { return {float(x), float(y)}; }

}  // namespace

void TRastCanvasPainter::FillCanvas(TCanvas* aCanvas, int32_t cnvW, int32_t cnvH, TAlphaColor aColor) const {
  if (aCanvas == nullptr) return;
  TScene scene(aCanvas);
  // Clearing first leaves black wherever the canvas is larger than cnvW x cnvH.
  aCanvas->Clear(TAlphaColors::Black);
  // 0x00336699 is painted as 0xFF336699, so a colour passed without alpha still covers the black.
  aCanvas->Fill.Color = aColor | 0xFF000000u;
  aCanvas->Fill.Kind = TBrushKind::Solid;
  aCanvas->FillRect(RectF(0, 0, cnvW, cnvH));
}

void TRastCanvasPainter::DrawFrame(TCanvas* cnv, int32_t w, int32_t h, TAlphaColor color, int32_t PenWidth) const {
  if (cnv == nullptr) return;
  TScene scene(cnv);
  cnv->Stroke.Thickness = float(PenWidth);
  cnv->Stroke.Color = color;
  cnv->DrawRect(RectF(0, 0, w, h));
}

void TRastCanvasPainter::DrawClearRectangle(TCanvas* cnv, const TRect& aRect, TAlphaColor color,
                                            TStrokeDash /*aPenStyle*/, int32_t PenWidth) const {
  if (cnv == nullptr) return;
  TScene scene(cnv);
  cnv->Stroke.Thickness = float(PenWidth);
  cnv->Stroke.Color = color;
  cnv->DrawRect(RectF(aRect));
}

void TRastCanvasPainter::DrawSolidRectangle(TCanvas* cnv, const TRect& aRect, TAlphaColor color,
                                            TStrokeDash /*aPenStyle*/, int32_t PenWidth,
                                            TBrushKind /*aPenMode*/) const {
  if (cnv == nullptr) return;
  TScene scene(cnv);
  // The stroke values do not affect the fill below; they stay on the canvas for the next outline.
  cnv->Stroke.Thickness = float(PenWidth);
  cnv->Stroke.Color = color;
  cnv->Fill.Color = color;
  cnv->Fill.Kind = TBrushKind::Solid;
  cnv->FillRect(RectF(aRect));
}

void TRastCanvasPainter::DrawText(TCanvas* cnv, const TPoint& aXY, TAlphaColor color, const std::string& aText) const {
  if (cnv == nullptr) return;
  TScene scene(cnv);
  cnv->Fill.Color = color;
  cnv->Fill.Kind = TBrushKind::Solid;
  // The size is measured with the font the canvas has now, so a font change has to come before
  // this call. The corner is converted to float before the size is added, which rules out integer
  // overflow.
  const TRectF box{float(aXY.X), float(aXY.Y), float(aXY.X) + cnv->TextWidth(aText),
                   float(aXY.Y) + cnv->TextHeight(aText)};
  cnv->FillText(box, aText, false, 1, {TFillTextFlag::RightToLeft}, TTextAlign::Leading, TTextAlign::Leading);
}

void TRastCanvasPainter::DrawScreenLine(TCanvas* cnv, const TPoint& cnvXY1, const TPoint& cnvXY2, TAlphaColor aColor,
                                        TBrushKind /*aPenMode*/, int32_t aPenWidth) const {
  if (cnv == nullptr) return;
  TScene scene(cnv);
  // Read before the new values are set; afterwards the caller's stroke could not be recovered.
  const float oldThickness = float(Round(cnv->Stroke.Thickness));
  const TAlphaColor oldColor = cnv->Stroke.Color;
  cnv->Stroke.Thickness = float(aPenWidth);
  cnv->Stroke.Color = aColor;
  cnv->DrawLine(PointF(cnvXY1.X, cnvXY1.Y), PointF(cnvXY2.X, cnvXY2.Y));
  cnv->Stroke.Thickness = oldThickness;
  cnv->Stroke.Color = oldColor;
}

void TRastCanvasPainter::PaintScreenMark(TCanvas* cv, int32_t x, int32_t y, TAlphaColor color,
                                         TBrushKind /*PenMode*/) const {
  if (cv == nullptr) return;
  TScene scene(cv);
  const TAlphaColor oldStroke = cv->Stroke.Color, oldFill = cv->Fill.Color;
  cv->Stroke.Thickness = 1;
  cv->Stroke.Color = color;
  cv->Fill.Color = color;
  // The sums are done in double, so coordinates at the ends of the int32_t range do not wrap. x =
  // 10 gives edges 7 and 13.
  cv->FillEllipse(RectF(double(x) - 3, double(y) - 3, double(x) + 3, double(y) + 3));
  cv->Stroke.Color = oldStroke;
  cv->Fill.Color = oldFill;
}

void TRastCanvasPainter::PaintScreenTriMark(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t offsetScrX,
                                            int32_t offsetScrY, TAlphaColor acolor, TBrushKind PenMode) const {
  PaintScreenTriMark1(cv, scrX, scrY, offsetScrX, offsetScrY, 40, acolor, PenMode,
                      TCorners{cnUpperRight, cnUpperLeft, cnLowerLeft, cnLowerRight});
}

void TRastCanvasPainter::PaintScreenTriMark1(TCanvas* cv, int32_t scrX, int32_t scrY, int32_t offsetScrX,
                                             int32_t offsetScrY, int32_t markPxlSize, TAlphaColor acolor,
                                             TBrushKind /*PenMode*/, TCorners aCorners) const {
  if (cv == nullptr) return;
  TScene scene(cv);
  const TAlphaColor oldStroke = cv->Stroke.Color, oldFill = cv->Fill.Color;
  cv->Stroke.Color = acolor;
  cv->Fill.Color = acolor;
  cv->Stroke.Thickness = 1;
  // Halves are whole numbers cut toward zero: an offset of 5 moves the tip by 2. The 64-bit types
  // keep the sums below from overflowing.
  const int64_t dX = offsetScrX / 2, dY = offsetScrY / 2, a = markPxlSize / 2, m = markPxlSize;
  // Drawing order: upper right, upper left, lower right, lower left. sx, sy point outwards.
  struct TCornerDir {
    TCorner Corner;
    int64_t sx, sy;
  };
  // Screen y grows downward, so the upper corners have sy = -1.
  constexpr TCornerDir kOrder[4] = {
      {cnUpperRight, 1, -1}, {cnUpperLeft, -1, -1}, {cnLowerRight, 1, 1}, {cnLowerLeft, -1, 1}};
  for (const TCornerDir& d : kOrder) {
    if (!aCorners.Contains(d.Corner)) continue;
    // The tip nearest the centre. With centre (100, 100), offsets 10 and size 40, the upper right
    // triangle is (105, 95), (145, 75), (125, 55): one far point lies m across and a up, the other
    // a across and m up, which makes it symmetric about the diagonal.
    const int64_t px = scrX + d.sx * dX, py = scrY + d.sy * dY;
    cv->DrawPolygon({PointF(px, py), PointF(px + d.sx * m, py + d.sy * a), PointF(px + d.sx * a, py + d.sy * m)});
  }
  cv->Stroke.Color = oldStroke;
  cv->Fill.Color = oldFill;
}

void TRastCanvasPainter::PaintScreenAxis(TCanvas* cv, const TPoint& scrOrgXY, const std::string& text,
                                         TAlphaColor acolor, TBrushKind /*PenMode*/) const {
  if (cv == nullptr) return;
  TScene scene(cv);
  const float oldThickness = float(Round(cv->Stroke.Thickness));
  const TAlphaColor oldStroke = cv->Stroke.Color, oldFill = cv->Fill.Color;
  const int64_t x = scrOrgXY.X, y = scrOrgXY.Y;
  cv->Stroke.Color = acolor;
  cv->Fill.Color = acolor;
  cv->Stroke.Thickness = 3;
  cv->DrawLine(PointF(x, y), PointF(x + 32, y));
  cv->DrawLine(PointF(x, y), PointF(x, y - 32));
  // The shafts are drawn at 3 and the arrowheads at 1, so this change has to stay between them.
  // Each head is 8 long and 8 wide, with its tip on the end of the shaft.
  cv->Stroke.Thickness = 1;
  cv->DrawPolygon({PointF(x + 32, y), PointF(x + 24, y - 4), PointF(x + 24, y + 4)});
  cv->DrawPolygon({PointF(x, y - 32), PointF(x - 4, y - 24), PointF(x + 4, y - 24)});
  // The sum is made in 64 bits and clamped because TPoint takes 32-bit values. DrawText overwrites
  // the fill colour, so the restore has to follow it.
  DrawText(cv, {scrOrgXY.X, int32_t(std::clamp<int64_t>(y + 10, INT32_MIN, INT32_MAX))}, acolor, text);
  cv->Stroke.Thickness = oldThickness;
  cv->Stroke.Color = oldStroke;
  cv->Fill.Color = oldFill;
}

void TRastCanvasPainter::PaintAlignMark(const TRastView& view, TCanvas* cv, int32_t rx, int32_t ry, int32_t rW,
                                        int32_t rH, TAlphaColor acolor, TBrushKind PenMode,
                                        const std::string& sText) const {
  if (cv == nullptr) return;
  TScene scene(cv);
  const TAlphaColor oldStroke = cv->Stroke.Color, oldFill = cv->Fill.Color;
  cv->Stroke.Thickness = 2;
  cv->Stroke.Color = acolor;
  cv->Fill.Color = acolor;
  const TRastViewControler& vc = *TRastViewControler::Instance();
  TPoint c;
  vc.RealToCanvasXY(view, rx, ry, c);
  // The real size is halved before scaling, so an odd rW of 101 is treated as 50 on each side.
  const int64_t hw = vc.RealToCanvasSize(view, rW / 2);
  int64_t hh = vc.RealToCanvasSize(view, rH / 2);
  if (rH != 0) {
    cv->DrawRect(RectF(double(c.X - hw), double(c.Y - hh), double(c.X + hw), double(c.Y + hh)));
  } else {
    cv->DrawEllipse(RectF(double(c.X - hw), double(c.Y - hw), double(c.X + hw), double(c.Y + hw)));
    // With no height of its own, the circle lends its radius to hh, which puts the text level with
    // its lowest point.
    hh = hw;
  }
  // Has to come after the outline, since it drops the thickness from 2 to 1. Offsets of 10 put the
  // triangle tips 5 from the centre on each axis.
  PaintScreenTriMark(cv, c.X, c.Y, 10, 10, acolor, PenMode);
  const auto sat = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  // Starts one half width beyond the right edge: with c = (100, 50), hw = 30 and hh = 20 the edge
  // is at 130 and the text at (160, 70).
  DrawText(cv, {sat(c.X + 2 * hw), sat(c.Y + hh)}, acolor, sText);
  cv->Stroke.Color = oldStroke;
  cv->Fill.Color = oldFill;
}
