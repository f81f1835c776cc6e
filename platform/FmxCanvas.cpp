/*
 * Turns drawing calls into QPainter work, either on memory owned by a TBitmap or on a painter the
 * caller supplies. A visible drawing call opens a scene through TSceneScope, asks Painter() for a
 * painter carrying the current matrix and antialiasing, sets pen or brush, and hands converted
 * geometry to Qt. OpenPainter and ClosePainter bracket the outermost scene and share the FLaid
 * fields, which describe the bitmap store the image was laid over. Painter() compares those fields
 * with the bitmap before use, so a resize inside a scene leads to a new image. Recording happens
 * ahead of visibility checks and is independent of whether anything gets painted.
 */
#include "FmxCanvas.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <utility>

// Defined here because delete needs the complete TCanvas type; FmxCanvas.h includes FmxBitmap.h,
// so the bitmap header cannot see the class definition.
void TBitmap::TCanvasDeleter::operator()(TCanvas* aCanvas) const { delete aCanvas; }

// Created on first use and then reused, so brushes, font, matrix and an open scene carry over from
// one call of Canvas() to the next.
TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas.reset(new TCanvas(*this));
  return *FCanvas;
}

namespace {

// fromRgba keeps the alpha byte; constructing a QColor directly from the integer would make it
// opaque.
QColor ToQColor(TAlphaColor aColor) { return QColor::fromRgba(aColor); }

// Built from two corners, so Right and Bottom are edges rather than last pixels: (0,0)-(10,10) is
// 10 wide.
QRectF ToQRect(const TRectF& r) { return QRectF(QPointF(r.Left, r.Top), QPointF(r.Right, r.Bottom)); }

QPointF ToQPoint(const TPointF& p) { return QPointF(p.X, p.Y); }

// Elements are copied position by position, which puts m31 and m32 into Qt's horizontal and
// vertical translation.
QTransform ToQTransform(const TMatrix& m) {
  return QTransform(m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33);
}

TMatrix ToMatrix(const QTransform& t) {
  TMatrix m;
  m.m11 = static_cast<float>(t.m11()), m.m12 = static_cast<float>(t.m12()), m.m13 = static_cast<float>(t.m13());
  m.m21 = static_cast<float>(t.m21()), m.m22 = static_cast<float>(t.m22()), m.m23 = static_cast<float>(t.m23());
  m.m31 = static_cast<float>(t.m31()), m.m32 = static_cast<float>(t.m32()), m.m33 = static_cast<float>(t.m33());
  return m;
}

// NaN needs its own test because std::clamp compares with less-than and would pass it through.
// Otherwise 1.5 becomes 1 and -0.2 becomes 0.
float ClampOpacity(float aOpacity) { return std::isnan(aOpacity) ? 0.0f : std::clamp(aOpacity, 0.0f, 1.0f); }

// Leaves Matrix at its default; Record fills it in when the call is stored.
TCanvasCall MakeCall(const char* aName, const TRectF& aRect, std::vector<TPointF> aPoints, TAlphaColor aColor,
                     float aThickness, float aOpacity, std::string aText = {}) {
  TCanvasCall c;
  c.Name = aName;
  c.Rect = aRect;
  c.Points = std::move(aPoints);
  c.Color = aColor;
  c.Thickness = aThickness;
  c.Opacity = aOpacity;
  c.Text = std::move(aText);
  return c;
}

// Font work in Qt needs a QGuiApplication; a plain QCoreApplication, or no application object,
// gives false here.
bool HaveGuiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Qt's view of a stored format. "L" and "A" cannot be painted on by QPainter; they are
// read through a Mono / Indexed8 image and painted through a 32-bit shadow.
QImage::Format QtFormat(TPixelFormat aFormat) {
  switch (aFormat) {
    case TPixelFormat::BGRA: return QImage::Format_ARGB32;  // B,G,R,A in memory, straight alpha
    case TPixelFormat::RGBA: return QImage::Format_RGBA8888;
    case TPixelFormat::BGR: return QImage::Format_BGR888;
    case TPixelFormat::RGB: return QImage::Format_RGB888;
    case TPixelFormat::L: return QImage::Format_Mono;
    case TPixelFormat::A: return QImage::Format_Indexed8;
    case TPixelFormat::BGR_565: return QImage::Format_RGB16;
    // Formats without a Qt counterpart end up here, which makes WrapForReading return a null image
    // and OpenPainter refuse the scene.
    default: return QImage::Format_Invalid;
  }
}

bool NeedsShadow(TPixelFormat aFormat) { return aFormat == TPixelFormat::L || aFormat == TPixelFormat::A; }

// Only the two palette-based views need a table; for the other formats the image is left as it is.
void SetQtColorTable(QImage& aImage, const TBitmap& aBitmap) {
  if (aBitmap.PixelFormat() == TPixelFormat::L) {
    // Bit 0 is white, a set bit is black.
    aImage.setColorTable({0xFFFFFFFFu, 0xFF000000u});
  } else if (aBitmap.PixelFormat() == TPixelFormat::A) {
    // Opaque entries, as the pixel getter reads them.
    QList<QRgb> table;
    table.reserve(256);
    for (TAlphaColor c : aBitmap.ColorTable()) table.append(c | 0xFF000000u);
    aImage.setColorTable(table);
  }
}

// A read-only image over the bitmap's store (no copy); null when it has no pixel access.
QImage WrapForReading(const TBitmap& aBitmap) {
  const QImage::Format f = QtFormat(aBitmap.PixelFormat());
  if (f == QImage::Format_Invalid || aBitmap.IsEmpty() || aBitmap.Bits() == nullptr) return QImage();
  QImage img(aBitmap.Bits(), aBitmap.Width(), aBitmap.Height(), aBitmap.Pitch(), f);
  SetQtColorTable(img, aBitmap);
  return img;
}

Qt::Alignment HorizontalAlignment(TTextAlign a) {
  switch (a) {
    case TTextAlign::Center: return Qt::AlignHCenter;
    case TTextAlign::Trailing: return Qt::AlignRight;  // follows the layout direction
    default: return Qt::AlignLeft;
  }
}

Qt::Alignment VerticalAlignment(TTextAlign a) {
  switch (a) {
    case TTextAlign::Center: return Qt::AlignVCenter;
    case TTextAlign::Trailing: return Qt::AlignBottom;
    default: return Qt::AlignTop;
  }
}

QFont ToQFont(const TFont& aFont) {
  QFont f;
  if (!aFont.Family.empty()) f.setFamily(QString::fromStdString(aFont.Family));
  // Qt rejects pixel sizes of zero or less, so tiny or negative sizes are raised to 1.
  f.setPixelSize(std::max(1, Round(aFont.Size)));
  return f;
}

QPainterPath ToQPath(const TPathData& aPath) {
  QPainterPath path;
  // With the odd-even rule, a sub-path lying inside another one leaves a hole when filled,
  // whatever their directions.
  path.setFillRule(Qt::OddEvenFill);
  for (const TPathData::TPathPoint& p : aPath.Points()) {
    switch (p.Kind) {
      case TPathData::TKind::MoveTo: path.moveTo(ToQPoint(p.Point)); break;
      case TPathData::TKind::LineTo: path.lineTo(ToQPoint(p.Point)); break;
      // The stored point is not needed here, since Qt itself returns to the start of the current
      // sub-path.
      case TPathData::TKind::Close: path.closeSubpath(); break;
    }
  }
  return path;
}

// Arc of the ellipse around aCenter; degrees clockwise on screen, Qt's counter-clockwise.
QRectF ArcBox(const TPointF& aCenter, const TPointF& aRadius) {
  // Centre (10,10) with radii (5,3) gives a box at (5,7) that is 10 wide and 6 high.
  return QRectF(aCenter.X - aRadius.X, aCenter.Y - aRadius.Y, 2.0 * aRadius.X, 2.0 * aRadius.Y);
}

}  // namespace

// --- path data ---------------------------------------------------------------------------

void TPathData::MoveTo(const TPointF& aPoint) {
  // An index is kept instead of a pointer because push_back may move the points. Clear() leaves it
  // stale, which does no harm: ClosePath returns on an empty path and the next point added goes
  // through MoveTo.
  FSubPathStart = FPoints.size();
  FPoints.push_back({TKind::MoveTo, aPoint});
}

void TPathData::LineTo(const TPointF& aPoint) {
  // After a Close the new sub-path begins at the given point, not at the closed one's start:
  // MoveTo (0,0), LineTo (4,0), ClosePath, LineTo (9,9) stores the last entry as MoveTo (9,9).
  if (FPoints.empty() || FPoints.back().Kind == TKind::Close) {
    MoveTo(aPoint);
    return;
  }
  FPoints.push_back({TKind::LineTo, aPoint});
}

void TPathData::ClosePath() {
  // Keeps Close from appearing first or twice in a row, so a repeated ClosePath adds nothing.
  if (FPoints.empty() || FPoints.back().Kind == TKind::Close) return;
  FPoints.push_back({TKind::Close, FPoints[FSubPathStart].Point});
}

TRectF TPathData::GetBounds() const {
  if (FPoints.empty()) return {};
  // Seeded from the first point rather than zeros, otherwise a path from (5,5) to (8,9) would
  // report bounds reaching back to the origin.
  TRectF r{FPoints[0].Point.X, FPoints[0].Point.Y, FPoints[0].Point.X, FPoints[0].Point.Y};
  for (const TPathPoint& p : FPoints) {
    r.Left = std::min(r.Left, p.Point.X);
    r.Top = std::min(r.Top, p.Point.Y);
    r.Right = std::max(r.Right, p.Point.X);
    r.Bottom = std::max(r.Bottom, p.Point.Y);
  }
  return r;
}

// --- canvas ------------------------------------------------------------------------------

// Opens a scene for one drawing call made outside any scene, and closes it afterwards.
class TCanvas::TSceneScope {
public:
  // Inside an open scene this only raises the depth. Outside one it opens and closes a painter per
  // call, which for "L" and "A" bitmaps means a full conversion and write-back each time, so group
  // many calls in one scene.
  explicit TSceneScope(TCanvas& aCanvas) : FCanvas(aCanvas) { FOpened = FCanvas.BeginScene(); }
  ~TSceneScope() {
    if (FOpened) FCanvas.EndScene();
  }
  TSceneScope(const TSceneScope&) = delete;
  TSceneScope& operator=(const TSceneScope&) = delete;

private:
  TCanvas& FCanvas;
  bool FOpened = false;
};

TCanvas::TCanvas(TBitmap& aBitmap) : FBitmap(&aBitmap), FAntialiasing(false) {}

TCanvas::TCanvas(QPainter& aPainter) : FExternalPainter(&aPainter), FAntialiasing(true) {}

// A scene still open at destruction is closed without write-back: an external painter gets its
// state back, while drawing held in the 32-bit copy of an "L" or "A" bitmap is discarded.
TCanvas::~TCanvas() {
  if (FSceneDepth > 0) ClosePainter(false);
}

int32_t TCanvas::Width() const {
  if (FBitmap) return FBitmap->Width();
  return FExternalPainter->device() ? FExternalPainter->device()->width() : 0;
}

int32_t TCanvas::Height() const {
  if (FBitmap) return FBitmap->Height();
  return FExternalPainter->device() ? FExternalPainter->device()->height() : 0;
}

bool TCanvas::BeginScene() {
  // The depth rises only after the painter has opened, so a failed BeginScene needs no matching
  // EndScene.
  if (FSceneDepth == 0 && !OpenPainter()) return false;
  ++FSceneDepth;
  return true;
}

void TCanvas::EndScene() {
  if (FSceneDepth == 0) return;
  // Only the call that brings the depth back to zero closes the painter; inner scenes just count
  // down.
  if (--FSceneDepth == 0) ClosePainter(true);
}

bool TCanvas::OpenPainter() {
  if (FExternalPainter) {
    if (!FExternalPainter->isActive()) return false;
    FExternalPainter->save();
    // Read before the canvas sets a transform of its own, so that Painter() can combine the
    // drawing matrix with the caller's transform afresh on each call instead of accumulating it.
    FBaseMatrix = ToMatrix(FExternalPainter->transform());
    FActivePainter = FExternalPainter;
    return true;
  }
  TBitmap& bmp = *FBitmap;
  const QImage::Format f = QtFormat(bmp.PixelFormat());
  if (f == QImage::Format_Invalid || bmp.IsEmpty() || bmp.Bits() == nullptr) return false;
  if (NeedsShadow(bmp.PixelFormat())) {
    // Painted in 32-bit colour and written back through the pixel setter at the end.
    FImage = std::make_unique<QImage>(WrapForReading(bmp).convertToFormat(QImage::Format_ARGB32));
  } else {
    // This image uses the bitmap's store directly, with the bitmap's pitch as its row length, so
    // painting changes the bitmap at once.
    FImage = std::make_unique<QImage>(bmp.Bits(), bmp.Width(), bmp.Height(), bmp.Pitch(), f);
  }
  // These four values record what the image was laid over; StoreUnchanged compares them with the
  // bitmap before drawing and before write-back.
  FLaidStore = bmp.Bits();
  FLaidWidth = bmp.Width();
  FLaidHeight = bmp.Height();
  FLaidFormat = bmp.PixelFormat();
  // The painter refers to the image, so the image must be created first and released last.
  FOwnPainter = std::make_unique<QPainter>(FImage.get());
  if (!FOwnPainter->isActive()) {
    FOwnPainter.reset();
    FImage.reset();
    return false;
  }
  FBaseMatrix = TMatrix::Identity();
  FActivePainter = FOwnPainter.get();
  return true;
}

void TCanvas::ClosePainter(bool aWriteBack) {
  if (FExternalPainter) {
    // FActivePainter shows that a save() is outstanding; restoring only then keeps the caller's
    // state stack balanced.
    if (FActivePainter) FExternalPainter->restore();
    FActivePainter = nullptr;
    return;
  }
  // Painting has to end before the image is read for write-back or released below.
  if (FOwnPainter) FOwnPainter->end();
  FOwnPainter.reset();
  FActivePainter = nullptr;
  // The copy's rows and columns match the bitmap only while store, size and format are the ones it
  // was made from; otherwise its content is dropped.
  if (aWriteBack && FImage && NeedsShadow(FLaidFormat) && StoreUnchanged()) {
    TBitmapData d;
    if (FBitmap->Map(TMapAccess::ReadWrite, d)) {
      // Only pixels the scene changed are written, so an "A" picture keeps its indices
      // where its table holds the same colour twice.
      for (int32_t y = 0; y < FLaidHeight; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(FImage->constScanLine(y));
        for (int32_t x = 0; x < FLaidWidth; ++x)
          if (row[x] != d.GetPixel(x, y)) d.SetPixel(x, y, row[x]);
      }
      FBitmap->Unmap(d);
    }
  }
  FImage.reset();
  FLaidStore = nullptr;
}

// The address alone would not do, because a resized bitmap can receive memory at the same place.
bool TCanvas::StoreUnchanged() const {
  return FBitmap->Bits() == FLaidStore && FBitmap->Width() == FLaidWidth && FBitmap->Height() == FLaidHeight &&
         FBitmap->PixelFormat() == FLaidFormat;
}

// Returns null outside a scene, so drawing methods create their TSceneScope before calling it.
QPainter* TCanvas::Painter() {
  if (FSceneDepth == 0) return nullptr;
  // A missing painter means an earlier attempt to lay it anew failed, for instance because the
  // bitmap had become empty. Each later call tries again, and the scene depth stays untouched so
  // EndScene still pairs up.
  if (FBitmap && (!FActivePainter || !StoreUnchanged())) {
    // The bitmap was resized (or reformatted) inside the scene: the old image would write
    // into freed memory, so the painter is laid anew over the current store.
    ClosePainter(false);
    if (!OpenPainter()) return nullptr;
  }
  QPainter* p = FActivePainter;
  if (!p) return nullptr;
  // Qt applies the left factor first: the drawing matrix, then the painter's own transform. With a
  // scale of 2 and a base shift of 10, x = 3 goes to 6 and then 16; the reverse order would give
  // 26.
  p->setTransform(ToQTransform(FMatrix) * ToQTransform(FBaseMatrix));
  p->setRenderHint(QPainter::Antialiasing, FAntialiasing);
  // Set again on each call because Clear and ClearRect leave the painter in Source mode, which
  // would make later shapes replace pixels instead of blending.
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  return p;
}

void TCanvas::SetMatrix(const TMatrix& aMatrix) { FMatrix = aMatrix; }

void TCanvas::Record(TCanvasCall&& aCall) {
  // The matrix is captured by value, so later SetMatrix calls do not alter recorded entries.
  aCall.Matrix = FMatrix;
  FCalls.push_back(std::move(aCall));
}

bool TCanvas::StrokeVisible() const {
  // Zero must be excluded explicitly: a QPen of width 0 is cosmetic in Qt and would still draw a
  // one-pixel line.
  return Stroke.Kind != TBrushKind::None && Stroke.Thickness > 0 && !std::isnan(Stroke.Thickness);
}

bool TCanvas::FillVisible() const { return Fill.Kind != TBrushKind::None; }

QPainter* TCanvas::PrepareStroke(float aOpacity) {
  QPainter* p = Painter();
  if (!p) return nullptr;
  p->setOpacity(ClampOpacity(aOpacity));
  // Flat caps stop lines exactly at their end points and miter joins keep corners square. The
  // width is in drawing coordinates, so thickness 1 under a matrix scaling by 2 covers 2 pixels.
  p->setPen(QPen(QBrush(ToQColor(Stroke.Color)), Stroke.Thickness, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  p->setBrush(Qt::NoBrush);
  return p;
}

QPainter* TCanvas::PrepareFill(float aOpacity) {
  QPainter* p = Painter();
  if (!p) return nullptr;
  p->setOpacity(ClampOpacity(aOpacity));
  // Without this, a pen left by an earlier stroke or text call would outline the filled shape.
  p->setPen(Qt::NoPen);
  p->setBrush(QBrush(ToQColor(Fill.Color)));
  return p;
}

void TCanvas::Clear(TAlphaColor aColor) {
  if (FRecording) Record(MakeCall("Clear", TRectF{}, {}, aColor, 0, 1));
  TSceneScope scene(*this);
  QPainter* p = Painter();
  if (!p) return;
  // Drops both the canvas matrix and the painter's base transform, so the rectangle below is in
  // surface pixels. The next call to Painter() sets them again.
  p->resetTransform();
  p->setOpacity(1);
  // Source mode writes colour and alpha as given; under normal blending a transparent colour would
  // change nothing.
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(QRect(0, 0, Width(), Height()), ToQColor(aColor));
}

void TCanvas::ClearRect(const TRectF& aRect, TAlphaColor aColor) {
  if (FRecording) Record(MakeCall("ClearRect", aRect, {}, aColor, 0, 1));
  TSceneScope scene(*this);
  QPainter* p = Painter();
  if (!p) return;
  // Opacity stays on the painter between calls, so a value left by an earlier shape in the scene
  // has to be undone. The matrix still applies here, unlike in Clear.
  p->setOpacity(1);
  p->setCompositionMode(QPainter::CompositionMode_Source);
  p->fillRect(ToQRect(aRect), ToQColor(aColor));
}

void TCanvas::FillRect(const TRectF& aRect, float aOpacity) {
  // Recorded before the visibility test and with the opacity as passed, so a call with a None
  // brush or an opacity of 1.5 shows up unchanged in Calls().
  if (FRecording) Record(MakeCall("FillRect", aRect, {}, Fill.Color, 0, aOpacity));
  if (!FillVisible()) return;
  TSceneScope scene(*this);
  if (QPainter* p = PrepareFill(aOpacity)) p->drawRect(ToQRect(aRect));
}

void TCanvas::DrawRect(const TRectF& aRect, float aOpacity) {
  if (FRecording) Record(MakeCall("DrawRect", aRect, {}, Stroke.Color, Stroke.Thickness, aOpacity));
  if (!StrokeVisible()) return;
  TSceneScope scene(*this);
  if (QPainter* p = PrepareStroke(aOpacity)) p->drawRect(ToQRect(aRect));
}

void TCanvas::FillEllipse(const TRectF& aRect, float aOpacity) {
  if (FRecording) Record(MakeCall("FillEllipse", aRect, {}, Fill.Color, 0, aOpacity));
  if (!FillVisible()) return;
  TSceneScope scene(*this);
  if (QPainter* p = PrepareFill(aOpacity)) p->drawEllipse(ToQRect(aRect));
}

void TCanvas::DrawEllipse(const TRectF& aRect, float aOpacity) {
  if (FRecording) Record(MakeCall("DrawEllipse", aRect, {}, Stroke.Color, Stroke.Thickness, aOpacity));
  if (!StrokeVisible()) return;
  TSceneScope scene(*this);
  if (QPainter* p = PrepareStroke(aOpacity)) p->drawEllipse(ToQRect(aRect));
}

void TCanvas::DrawArc(const TPointF& aCenter, const TPointF& aRadius, float aStartAngle, float aSweepAngle,
                      float aOpacity) {
  if (FRecording) Record(MakeCall("DrawArc", {aStartAngle, aSweepAngle, 0, 0}, {aCenter, aRadius}, Stroke.Color, Stroke.Thickness, aOpacity));
  if (!StrokeVisible()) return;
  TSceneScope scene(*this);
  QPainter* p = PrepareStroke(aOpacity);
  if (!p) return;
  QPainterPath path;
  const QRectF box = ArcBox(aCenter, aRadius);
  // Moves to the arc's start first, since arcTo would otherwise join it to the path's origin with
  // a line. Both angles change sign because Qt counts counter-clockwise: start 0 and sweep 90 run
  // from the right-hand point down to the bottom one.
  path.arcMoveTo(box, -aStartAngle);
  path.arcTo(box, -aStartAngle, -aSweepAngle);
  p->drawPath(path);
}

void TCanvas::FillArc(const TPointF& aCenter, const TPointF& aRadius, float aStartAngle, float aSweepAngle,
                      float aOpacity) {
  if (FRecording) Record(MakeCall("FillArc", {aStartAngle, aSweepAngle, 0, 0}, {aCenter, aRadius}, Fill.Color, 0, aOpacity));
  if (!FillVisible()) return;
  TSceneScope scene(*this);
  QPainter* p = PrepareFill(aOpacity);
  if (!p) return;
  // Starting at the centre makes arcTo add the first radius as a line to the arc's start;
  // closeSubpath then adds the second one.
  QPainterPath path(ToQPoint(aCenter));
  path.arcTo(ArcBox(aCenter, aRadius), -aStartAngle, -aSweepAngle);
  path.closeSubpath();
  p->drawPath(path);
}

void TCanvas::DrawLine(const TPointF& aPt1, const TPointF& aPt2, float aOpacity) {
  if (FRecording) Record(MakeCall("DrawLine", TRectF{}, {aPt1, aPt2}, Stroke.Color, Stroke.Thickness, aOpacity));
  if (!StrokeVisible()) return;
  TSceneScope scene(*this);
  if (QPainter* p = PrepareStroke(aOpacity)) p->drawLine(ToQPoint(aPt1), ToQPoint(aPt2));
}

void TCanvas::DrawPolygon(const TPolygon& aPolygon, float aOpacity) {
  if (FRecording) Record(MakeCall("DrawPolygon", TRectF{}, aPolygon, Stroke.Color, Stroke.Thickness, aOpacity));
  if (aPolygon.size() < 2 || !StrokeVisible()) return;
  TSceneScope scene(*this);
  QPainter* p = PrepareStroke(aOpacity);
  if (!p) return;
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(aPolygon.size()));
  for (const TPointF& pt : aPolygon) poly.append(ToQPoint(pt));
  // drawPolygon joins the last vertex to the first itself, so callers need not repeat the first
  // vertex.
  p->drawPolygon(poly, Qt::OddEvenFill);
}

void TCanvas::FillPolygon(const TPolygon& aPolygon, float aOpacity) {
  if (FRecording) Record(MakeCall("FillPolygon", TRectF{}, aPolygon, Fill.Color, 0, aOpacity));
  if (aPolygon.size() < 3 || !FillVisible()) return;
  TSceneScope scene(*this);
  QPainter* p = PrepareFill(aOpacity);
  if (!p) return;
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(aPolygon.size()));
  for (const TPointF& pt : aPolygon) poly.append(ToQPoint(pt));
  p->drawPolygon(poly, Qt::OddEvenFill);
}

namespace {
// Kinds are dropped but Close entries keep their point, so a closed triangle of one MoveTo and two
// LineTo calls yields four points, the last equal to the first.
std::vector<TPointF> PathPoints(const TPathData& aPath) {
  std::vector<TPointF> pts;
  pts.reserve(aPath.Points().size());
  for (const TPathData::TPathPoint& p : aPath.Points()) pts.push_back(p.Point);
  return pts;
}
}  // namespace

void TCanvas::DrawPath(const TPathData& aPath, float aOpacity) {
  if (FRecording) Record(MakeCall("DrawPath", aPath.GetBounds(), PathPoints(aPath), Stroke.Color, Stroke.Thickness, aOpacity));
  if (aPath.Count() == 0 || !StrokeVisible()) return;
  TSceneScope scene(*this);
  if (QPainter* p = PrepareStroke(aOpacity)) p->drawPath(ToQPath(aPath));
}

void TCanvas::FillPath(const TPathData& aPath, float aOpacity) {
  if (FRecording) Record(MakeCall("FillPath", aPath.GetBounds(), PathPoints(aPath), Fill.Color, 0, aOpacity));
  if (aPath.Count() == 0 || !FillVisible()) return;
  TSceneScope scene(*this);
  if (QPainter* p = PrepareFill(aOpacity)) p->drawPath(ToQPath(aPath));
}

// Measured from Font alone, so the current matrix does not affect the result.
float TCanvas::TextWidth(const std::string& aText) const {
  if (!HaveGuiApplication()) return 0;
  return static_cast<float>(QFontMetricsF(ToQFont(Font)).horizontalAdvance(QString::fromStdString(aText)));
}

float TCanvas::TextHeight(const std::string& aText) const {
  if (!HaveGuiApplication()) return 0;
  const QFontMetricsF fm(ToQFont(Font));
  // An empty text counts as one line. With two line breaks there are three lines, so a font height
  // of 14 and a spacing of 15 give 14 + 2 * 15 = 44. Word wrapping is not considered.
  const auto lines = std::count(aText.begin(), aText.end(), '\n') + 1;
  return static_cast<float>(fm.height() + static_cast<double>(lines - 1) * fm.lineSpacing());
}

void TCanvas::FillText(const TRectF& aRect, const std::string& aText, bool aWordWrap, float aOpacity,
                       TFillTextFlags aFlags, TTextAlign aHAlign, TTextAlign aVAlign) {
  if (FRecording) Record(MakeCall("FillText", aRect, {}, Fill.Color, 0, aOpacity, aText));
  if (aText.empty() || !FillVisible() || !HaveGuiApplication()) return;
  TSceneScope scene(*this);
  QPainter* p = Painter();
  if (!p) return;
  p->setOpacity(ClampOpacity(aOpacity));
  // QPainter colours text with the pen, so the fill colour goes there and PrepareFill, which
  // removes the pen, is not used.
  p->setPen(ToQColor(Fill.Color));
  p->setBrush(Qt::NoBrush);
  p->setFont(ToQFont(Font));
  p->setLayoutDirection(aFlags.Contains(TFillTextFlag::RightToLeft) ? Qt::RightToLeft : Qt::LeftToRight);
  // Without word wrap, TextSingleLine makes Qt treat line breaks as spaces, so the text stays on
  // one line.
  const int flags = static_cast<int>(HorizontalAlignment(aHAlign) | VerticalAlignment(aVAlign)) | Qt::TextDontClip |
                    (aWordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
  p->drawText(ToQRect(aRect), flags, QString::fromStdString(aText));
}

void TCanvas::DrawBitmap(const TBitmap& aBitmap, const TRectF& aSrcRect, const TRectF& aDstRect, float aOpacity,
                         bool aHighSpeed) {
  if (FRecording) Record(MakeCall("DrawBitmap", aDstRect, {{aSrcRect.Left, aSrcRect.Top}, {aSrcRect.Right, aSrcRect.Bottom}}, 0, 0, aOpacity));
  QImage source = WrapForReading(aBitmap);
  // An unreadable source ends the call before a scene is opened.
  if (source.isNull()) return;
  TSceneScope scene(*this);
  QPainter* p = Painter();
  if (!p) return;
  // Drawing a bitmap onto itself reads pixels the same call overwrites.
  if (&aBitmap == FBitmap) source = source.copy();
  p->setOpacity(ClampOpacity(aOpacity));
  // Painter() does not reset this hint, so it is set either way on each call; otherwise a smooth
  // draw would affect a later fast one.
  p->setRenderHint(QPainter::SmoothPixmapTransform, !aHighSpeed);
  p->drawImage(ToQRect(aDstRect), source, ToQRect(aSrcRect));
}
