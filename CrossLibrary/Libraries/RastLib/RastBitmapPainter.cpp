/*
 * Each drawing method packs its shape into a lambda and hands it to Paint, which rejects a null
 * canvas, opens the scene if asked, applies the style and fill kind, and then runs the lambda.
 * Circle goes through Ellipse to Ellipse1, so round shapes share one drawing routine working on a
 * bounding box. Integer picture coordinates become floats on the way to the canvas. Colours,
 * thickness and fill kind set by one call are not restored, so they stay in force for the next
 * one.
 */
#include "RastBitmapPainter.h"

#include <cmath>
#include <numbers>

namespace {

// Begins the scene when asked and ends it on every way out.
class TSceneLock {
public:
  // FOpen records that the scene was both asked for and really begun, so the destructor does not
  // end a scene that BeginScene refused or that the caller opened.
  TSceneLock(TCanvas& aCanvas, bool aLock) : FCanvas(aCanvas), FOpen(aLock && aCanvas.BeginScene()) {}
  ~TSceneLock() {
    if (FOpen) FCanvas.EndScene();
  }
  // A copy would end the same scene a second time.
  TSceneLock(const TSceneLock&) = delete;
  TSceneLock& operator=(const TSceneLock&) = delete;

private:
  // Held by reference, so the canvas must outlive the lock.
  TCanvas& FCanvas;
  bool FOpen;
};

// Null members are skipped, which leaves the canvas's current value; what is set here persists
// after the call.
void ApplyStyle(TCanvas& c, const TRastPaintStyle& s) {
  if (s.pPenColor != nullptr) c.Stroke.Color = *s.pPenColor;
  if (s.pBrushColor != nullptr) c.Fill.Color = *s.pBrushColor;
  if (s.pLineWidth != nullptr) c.Stroke.Thickness = *s.pLineWidth;
}

TPointF F(const TPoint& p) { return TPointF{static_cast<float>(p.X), static_cast<float>(p.Y)}; }

// The edges go through unchanged, with no extra pixel added: 0, 0, 10, 10 gives a box 10 wide and
// 10 high.
TRectF Box(int32_t l, int32_t t, int32_t r, int32_t b) {
  return TRectF{static_cast<float>(l), static_cast<float>(t), static_cast<float>(r), static_cast<float>(b)};
}

// pKind is null for lines and arcs, which leave the fill kind alone. For other shapes the lambda's
// second argument says whether to fill, and is false for a null pKind or the kind None.
template <class FDraw>
void Paint(TCanvas* aCanvas, bool aLock, const TRastPaintStyle& aStyle, const TBrushKind* pKind, FDraw&& aDraw) {
  if (aCanvas == nullptr) return;
  // Declared ahead of the drawing so that its destructor runs after aDraw, even if the lambda
  // returns early or throws.
  TSceneLock lock(*aCanvas, aLock);
  ApplyStyle(*aCanvas, aStyle);
  if (pKind != nullptr) aCanvas->Fill.Kind = *pKind;
  aDraw(*aCanvas, pKind != nullptr && *pKind != TBrushKind::None);
}

// With aCount 0 the pointer is not read, so an empty vector's data() is acceptable.
TPolygon ToPolygon(const TPoint* aPts, size_t aCount) {
  TPolygon poly;
  poly.reserve(aCount);
  for (size_t i = 0; i < aCount; ++i) poly.push_back(F(aPts[i]));
  return poly;
}

}  // namespace

void TRastBitmapPainter::Line(TCanvas* aCanvas, const TPoint& lineSXY, const TPoint& lineEXY, bool doLockUnLock,
                              const TRastPaintStyle& aStyle) const {
  Paint(aCanvas, doLockUnLock, aStyle, nullptr, [&](TCanvas& c, bool) { c.DrawLine(F(lineSXY), F(lineEXY)); });
}

void TRastBitmapPainter::Arc(TCanvas* aCanvas, const TPoint& arcCXY, const TPoint& arcStart, const TPoint& arcEnd,
                             TRotateOrient arcOrient, bool doLockUnLock, const TRastPaintStyle& aStyle) const {
  Paint(aCanvas, doLockUnLock, aStyle, nullptr, [&](TCanvas& c, bool) {
    // Widening to double before subtracting avoids integer overflow for far-apart coordinates.
    const double sx = static_cast<double>(arcStart.X) - arcCXY.X, sy = static_cast<double>(arcStart.Y) - arcCXY.Y;
    const double ex = static_cast<double>(arcEnd.X) - arcCXY.X, ey = static_cast<double>(arcEnd.Y) - arcCXY.Y;
    const double radius = std::hypot(sx, sy);
    // A start point on the centre gives neither radius nor start angle; the style has already been
    // applied by then.
    if (radius <= 0) return;
    // With y down, atan2 measures clockwise on screen, as the canvas's sweep does.
    const double toDeg = 180.0 / std::numbers::pi;
    const double a0 = std::atan2(sy, sx) * toDeg, a1 = std::atan2(ey, ex) * toDeg;
    // Both angles lie in -180..180, so adding 720 keeps the dividend positive. From 170 to -170
    // degrees: -340 + 720 = 380, which leaves 20 clockwise.
    double cw = std::fmod(a1 - a0 + 720.0, 360.0);
    if (cw == 0) cw = 360;
    // The other sense takes the rest of the circle with a negative sign, so 20 clockwise becomes
    // -340; a full circle becomes -360, not 0.
    const double sweep = arcOrient == oCW ? cw : -(cw == 360 ? 360 : 360 - cw);
    const float r = static_cast<float>(radius);
    // arcEnd contributes its angle alone; its distance from the centre plays no part.
    c.DrawArc(F(arcCXY), TPointF{r, r}, static_cast<float>(a0), static_cast<float>(sweep));
  });
}

void TRastBitmapPainter::Circle(TCanvas* aCanvas, const TPoint& cirCXY, int32_t cirRad, TBrushKind aBrshKind,
                                bool doLockUnLock, const TRastPaintStyle& aStyle) const {
  Ellipse(aCanvas, cirCXY, cirRad, cirRad, aBrshKind, doLockUnLock, aStyle);
}

void TRastBitmapPainter::Ellipse(TCanvas* aCanvas, const TPoint& cirCXY, int32_t cirRadX, int32_t cirRadY,
                                 TBrushKind aBrshKind, bool doLockUnLock, const TRastPaintStyle& aStyle) const {
  Ellipse1(aCanvas, cirCXY.X - cirRadX, cirCXY.Y - cirRadY, cirCXY.X + cirRadX, cirCXY.Y + cirRadY, aBrshKind,
           doLockUnLock, aStyle);
}

void TRastBitmapPainter::Ellipse1(TCanvas* aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                                  TBrushKind aBrshKind, bool doLockUnLock, const TRastPaintStyle& aStyle) const {
  Paint(aCanvas, doLockUnLock, aStyle, &aBrshKind, [&](TCanvas& c, bool fill) {
    const TRectF box = Box(aLeft, aTop, aRight, aBottom);
    // Filling comes first so that the outline stays visible on top.
    if (fill) c.FillEllipse(box);
    c.DrawEllipse(box);
  });
}

void TRastBitmapPainter::Rectangle(TCanvas* aCanvas, int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom,
                                   TBrushKind aBrshKind, bool doLockUnLock, const TRastPaintStyle& aStyle) const {
  Paint(aCanvas, doLockUnLock, aStyle, &aBrshKind, [&](TCanvas& c, bool fill) {
    const TRectF box = Box(aLeft, aTop, aRight, aBottom);
    if (fill) c.FillRect(box);
    c.DrawRect(box);
  });
}

void TRastBitmapPainter::Polygon0(TCanvas* aCanvas, const TConstPoints& aPts, int32_t aPtNum, TBrushKind aBrshKind,
                                  bool doLockUnLock, const TRastPaintStyle& aStyle) const {
  // Tested before Paint, so a refused count changes no canvas setting and does not reach the cast
  // to size_t.
  if (!TConstPoints::ValidRange(0, aPtNum)) return;
  Paint(aCanvas, doLockUnLock, aStyle, &aBrshKind, [&](TCanvas& c, bool fill) {
    const TPolygon poly = ToPolygon(&aPts[0], static_cast<size_t>(aPtNum));
    if (fill) c.FillPolygon(poly);
    c.DrawPolygon(poly);
  });
}

void TRastBitmapPainter::Polygon(TCanvas* aCanvas, const std::vector<TPoint>& aPts, TBrushKind aBrshKind,
                                 bool doLockUnLock, const TRastPaintStyle& aStyle) const {
  Paint(aCanvas, doLockUnLock, aStyle, &aBrshKind, [&](TCanvas& c, bool fill) {
    const TPolygon poly = ToPolygon(aPts.data(), aPts.size());
    if (fill) c.FillPolygon(poly);
    c.DrawPolygon(poly);
  });
}

void TRastBitmapPainter::PolyLine(TCanvas* aCanvas, const std::vector<TPoint>& aPts, TBrushKind aBrshKind,
                                  bool doLockUnLock, const TRastPaintStyle& aStyle) const {
  Paint(aCanvas, doLockUnLock, aStyle, &aBrshKind, [&](TCanvas& c, bool) {
    // Writing i + 1 < size() avoids the unsigned wrap of size() - 1 on an empty vector; a single
    // point draws nothing.
    for (size_t i = 0; i + 1 < aPts.size(); ++i) c.DrawLine(F(aPts[i]), F(aPts[i + 1]));
  });
}

void TRastBitmapPainter::DrawText(TCanvas* aCanvas, const TPoint& aXY, const std::string& aText, TBrushKind aBrshKind,
                                  bool doLockUnLock, const TRastPaintStyle& aStyle) const {
  Paint(aCanvas, doLockUnLock, aStyle, &aBrshKind, [&](TCanvas& c, bool) {
    // The box is measured from the text itself, so its far corner follows from the text's width
    // and height.
    const float w = c.TextWidth(aText), h = c.TextHeight(aText);
    const TPointF p = F(aXY);
    c.FillText(TRectF{p.X, p.Y, p.X + w, p.Y + h}, aText);
  });
}
