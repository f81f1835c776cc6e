// Stand-in for the framework's canvas: scenes, stroke and fill, shapes, paths, text and
// bitmap drawing, done with QPainter. A canvas either draws on a TBitmap's own memory (a
// QImage laid over the store, never a copy) or on a painter the caller already holds (a
// widget's paintEvent). Coordinates are floats with y growing downwards.
//
// Antialiasing: OFF on bitmap canvases, so that shapes land on whole pixels and pixel
// results are exact and repeatable: FillRect of (0,0)-(10,10) sets pixels 0..9, a 1-thick
// DrawRect of it sets columns 0 and 10 and rows 0 and 10, and a line has flat ends, so
// (2,5)-(9,5) sets pixels 2..8 of row 5. ON on painter canvases, which are the screen.
// SetAntialiasing changes it per canvas.
//
// "L" and "A" bitmaps are painted through a 32-bit copy that is written back (pixels the
// scene changed only) at the outermost EndScene; every other stored format is painted in
// place, so a mapping sees drawing at once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "FmxBitmap.h"
#include "FmxTypes.h"

class QImage;
class QPainter;
class QPainterPath;

// Brush kinds. None paints nothing; every other kind paints the brush colour solid.
enum class TBrushKind : uint8_t { None, Solid, Gradient, Bitmap, Resource };
// Stroke dashes are accepted and kept; every line is drawn solid.
enum class TStrokeDash : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Custom };
enum class TTextAlign : uint8_t { Center, Leading, Trailing };
enum class TFillTextFlag : uint8_t { RightToLeft };

// Set of TFillTextFlag.
class TFillTextFlags {
public:
  constexpr TFillTextFlags() = default;
  constexpr TFillTextFlags(std::initializer_list<TFillTextFlag> aFlags) {
    for (TFillTextFlag f : aFlags) FBits |= Bit(f);
  }
  constexpr bool Contains(TFillTextFlag aFlag) const { return (FBits & Bit(aFlag)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }

private:
  static constexpr uint8_t Bit(TFillTextFlag f) { return static_cast<uint8_t>(1u << static_cast<uint8_t>(f)); }
  uint8_t FBits = 0;
};

struct TBrush {
  TAlphaColor Color = TAlphaColors::White;
  TBrushKind Kind = TBrushKind::Solid;
};

struct TStrokeBrush {
  TAlphaColor Color = TAlphaColors::Black;
  TBrushKind Kind = TBrushKind::Solid;
  float Thickness = 1;  // canvas units; 0 or less draws no outline
  TStrokeDash Dash = TStrokeDash::Solid;
};

struct TFont {
  std::string Family;  // empty: the application's default family
  float Size = 12;     // pixel size
};

using TPolygon = std::vector<TPointF>;

// A path of straight segments: sub-paths begin with MoveTo and may be closed.
class TPathData {
public:
  enum class TKind : uint8_t { MoveTo, LineTo, Close };
  struct TPathPoint {
    TKind Kind;
    TPointF Point;  // for Close: the start of the closed sub-path
  };

  void MoveTo(const TPointF& aPoint);
  // A LineTo with no open sub-path starts one at the point.
  void LineTo(const TPointF& aPoint);
  void ClosePath();
  void Clear() { FPoints.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FPoints.size()); }
  const std::vector<TPathPoint>& Points() const { return FPoints; }
  // Smallest rectangle holding every point (all zero when empty).
  TRectF GetBounds() const;

private:
  std::vector<TPathPoint> FPoints;
  size_t FSubPathStart = 0;
};

// One recorded drawing call (see TCanvas::SetRecording). Rect holds the box of rectangle,
// ellipse, text, path (bounds) and bitmap calls; Points the line ends, vertices or path
// points. DrawBitmap: Rect is the destination, Points the source's top-left and
// bottom-right. DrawArc/FillArc: Points are centre and radii, Rect.Left/Top the start
// and sweep angles.
struct TCanvasCall {
  std::string Name;  // "Clear", "FillRect", "DrawRect", "DrawLine", "FillEllipse", ...
  TRectF Rect;
  std::vector<TPointF> Points;
  TAlphaColor Color = 0;  // fill colour for fills and text, stroke colour for outlines
  float Thickness = 0;    // stroke thickness for outlines, else 0
  float Opacity = 1;
  std::string Text;
  TMatrix Matrix;
};

class TCanvas {
public:
  // Draws on the bitmap's memory. The bitmap must outlive the canvas; TBitmap::Canvas()
  // gives the bitmap's own one.
  explicit TCanvas(TBitmap& aBitmap);
  // Draws with a painter the caller has begun and keeps alive for the canvas's scenes.
  // The painter's state is saved at the outermost BeginScene and restored at the
  // outermost EndScene; Matrix() is applied on top of the painter's transform of then.
  explicit TCanvas(QPainter& aPainter);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // --- current state, read by every drawing call ---
  TStrokeBrush Stroke;
  TBrush Fill;
  TFont Font;

  // --- scenes ---
  // Scenes nest: one painter lives from the outermost BeginScene to the outermost
  // EndScene. BeginScene gives false (and opens nothing) when there is nothing to draw
  // on: a bitmap without area or in a format without pixel access. EndScene without an
  // open scene does nothing. A drawing call outside any scene opens one for itself.
  // Resizing the bitmap inside a scene is allowed: the painter is laid anew over the new
  // store (drawing made on "L" and "A" bitmaps before the resize is dropped with the old
  // pixels).
  bool BeginScene();
  void EndScene();
  int32_t SceneDepth() const { return FSceneDepth; }

  // Size of the drawing surface in pixels (the bitmap, or the painter's device).
  int32_t Width() const;
  int32_t Height() const;
  TBitmap* Bitmap() { return FBitmap; }

  bool Antialiasing() const { return FAntialiasing; }
  void SetAntialiasing(bool aOn) { FAntialiasing = aOn; }

  // --- matrix ---
  // The transform from drawing coordinates to the surface; it stays set until changed.
  // Callers that change it read it first and set it back.
  const TMatrix& Matrix() const { return FMatrix; }
  void SetMatrix(const TMatrix& aMatrix);

  // --- whole surface ---
  // Every pixel becomes the colour, alpha included (no blending); ignores the matrix.
  void Clear(TAlphaColor aColor);
  // The rectangle's pixels become the colour, alpha included (no blending).
  void ClearRect(const TRectF& aRect, TAlphaColor aColor);

  // --- rectangles, ellipses, arcs (square corners; opacity multiplies the alpha) ---
  void FillRect(const TRectF& aRect, float aOpacity = 1);
  void DrawRect(const TRectF& aRect, float aOpacity = 1);
  void FillEllipse(const TRectF& aRect, float aOpacity = 1);
  void DrawEllipse(const TRectF& aRect, float aOpacity = 1);
  // Arcs of the ellipse with centre aCenter and radii aRadius. Angles in degrees from the
  // positive x axis, positive sweeping clockwise on screen (y down). FillArc fills the pie.
  void DrawArc(const TPointF& aCenter, const TPointF& aRadius, float aStartAngle, float aSweepAngle,
               float aOpacity = 1);
  void FillArc(const TPointF& aCenter, const TPointF& aRadius, float aStartAngle, float aSweepAngle,
               float aOpacity = 1);

  // --- lines, polygons, paths ---
  void DrawLine(const TPointF& aPt1, const TPointF& aPt2, float aOpacity = 1);
  // Closed outline through the vertices (nothing for fewer than 2).
  void DrawPolygon(const TPolygon& aPolygon, float aOpacity = 1);
  // Interior, odd-even rule (nothing for fewer than 3 vertices).
  void FillPolygon(const TPolygon& aPolygon, float aOpacity = 1);
  void DrawPath(const TPathData& aPath, float aOpacity = 1);
  void FillPath(const TPathData& aPath, float aOpacity = 1);

  // --- text (needs a GUI application; without one, widths are 0 and nothing is drawn) ---
  float TextWidth(const std::string& aText) const;
  float TextHeight(const std::string& aText) const;
  // UTF-8 text in the rectangle with the fill colour, not clipped to it. With RightToLeft
  // the reading direction is right to left and Leading/Trailing swap sides.
  void FillText(const TRectF& aRect, const std::string& aText, bool aWordWrap = false, float aOpacity = 1,
                TFillTextFlags aFlags = {}, TTextAlign aHAlign = TTextAlign::Leading,
                TTextAlign aVAlign = TTextAlign::Leading);

  // --- bitmaps ---
  // The source rectangle of aBitmap scaled into the destination rectangle. aHighSpeed
  // false scales smoothly (bilinear), true takes the nearest pixel. Source alpha blends.
  void DrawBitmap(const TBitmap& aBitmap, const TRectF& aSrcRect, const TRectF& aDstRect, float aOpacity = 1,
                  bool aHighSpeed = false);

  // --- recording (for tests of code that draws) ---
  // While on, every drawing call is appended to Calls() as well as drawn.
  void SetRecording(bool aOn) { FRecording = aOn; }
  bool Recording() const { return FRecording; }
  const std::vector<TCanvasCall>& Calls() const { return FCalls; }
  void ClearCalls() { FCalls.clear(); }

private:
  class TSceneScope;
  bool OpenPainter();
  void ClosePainter(bool aWriteBack);
  bool StoreUnchanged() const;
  // The painter of the open scene with the matrix and antialiasing applied; laid anew
  // when the bitmap was resized inside the scene. Null when there is nothing to draw on.
  QPainter* Painter();
  QPainter* PrepareStroke(float aOpacity);
  QPainter* PrepareFill(float aOpacity);
  bool StrokeVisible() const;
  bool FillVisible() const;
  void Record(TCanvasCall&& aCall);

  TBitmap* FBitmap = nullptr;
  QPainter* FExternalPainter = nullptr;
  QPainter* FActivePainter = nullptr;  // set while a scene is open
  std::unique_ptr<QPainter> FOwnPainter;
  // During a scene: the image laid over the bitmap's store, or for "L" and "A" a 32-bit
  // copy that is written back through the pixel setter at the outermost EndScene.
  std::unique_ptr<QImage> FImage;
  const uint8_t* FLaidStore = nullptr;
  int32_t FLaidWidth = 0;
  int32_t FLaidHeight = 0;
  TPixelFormat FLaidFormat = TPixelFormat::None;
  int32_t FSceneDepth = 0;
  bool FAntialiasing = false;
  bool FRecording = false;
  TMatrix FMatrix;
  TMatrix FBaseMatrix;  // the painter's own transform at the outermost BeginScene
  std::vector<TCanvasCall> FCalls;
};
