/*
 * Shows an off-screen bitmap in a Qt widget and turns mouse events into presses, moves, clicks,
 * long presses and rubber bands. Render fills the bitmap, through the owner's handler if there is
 * one, and a synchronous repaint copies it to the screen. The Qt mouse events feed MouseDown,
 * MouseMove and MouseUp, which record positions, call the owner's handlers and hand temporary
 * strokes to DrawOnScreen; paintEvent then draws those over the pixels already on screen. Loaded
 * must have run before there is a bitmap to render; the first show or press runs it if the owner
 * has not.
 */
#include "RenderBoxFmx.h"

#include <QInputDevice>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// The empty trail is an inverted rectangle: its low sides start at 2^31 and its high sides at
// -2^31, so the first min and max against a pointer position replace all four sides with that
// position.
constexpr float kEmptyLow = 2147483648.0f;
constexpr float kEmptyHigh = -2147483648.0f;
// Marks that there is no pointer move since the last full paint; MouseMove tests for it before
// drawing to the previous position.
constexpr int32_t kNoPosition = -500;
constexpr int32_t kLongPressInterval = 100;  // ms per tick
constexpr int32_t kLongPressTicks = 8;
constexpr int32_t kClickSlop = 5;  // a press and release closer than this in X and Y is a click

void ResetTrail(TTrailRect& aTrail) { aTrail = {kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh}; }

// Rectangle of whole pixels holding the float rectangle, grown by aMargin on every side.
QRect PixelBounds(float aLeft, float aTop, float aRight, float aBottom, float aMargin) {
  // Computed in double and saturated, so the huge sides of an empty trail stay within int32_t.
  // Sides 10.2 to 20.5 with margin 2 give floor(8.2) = 8 and ceil(22.5) = 23.
  const int32_t l = SaturateToInt32(std::floor(static_cast<double>(aLeft) - aMargin));
  const int32_t t = SaturateToInt32(std::floor(static_cast<double>(aTop) - aMargin));
  const int32_t r = SaturateToInt32(std::ceil(static_cast<double>(aRight) + aMargin));
  const int32_t b = SaturateToInt32(std::ceil(static_cast<double>(aBottom) + aMargin));
  // An empty trail arrives here with left above right and becomes a null QRect, which adds nothing
  // when united with another rectangle.
  if (l > r || t > b) return {};
  return QRect(QPoint(l, t), QPoint(r, b));
}

}  // namespace

TTrailRect& RenderBoxTrailRect() {
  static TTrailRect trail{kEmptyLow, kEmptyLow, kEmptyHigh, kEmptyHigh};
  return trail;
}

TRenderBoxFmx::TRenderBoxFmx(QWidget* aParent) : QWidget(aParent) {
  // Hover moves are reported (MoveX follows the pointer), and every paint covers the whole
  // box, so Qt need not erase it first; what a paint does not touch stays on screen, which
  // is what lets a rubber band erase only its trail.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The timer is a child of the box, but is stopped and deleted here so that no tick can reach the
// box during teardown; deleting a child also takes it off the parent's list, so QWidget does not
// delete it again.
TRenderBoxFmx::~TRenderBoxFmx() {
  if (FLongTimer != nullptr) FLongTimer->stop();
  FRenderBitmap.reset();
  FPath.reset();
  delete FLongTimer;
  FLongTimer = nullptr;
}

// ---------------------------------------------------------------------------------------
// Set-up

void TRenderBoxFmx::CreateRenderBitmap() {
  // Never below 1 x 1: a box set up at zero size would otherwise stay blank for good,
  // since an empty bitmap is never resized.
  const int32_t w = std::max(1, Round(width()));
  const int32_t h = std::max(1, Round(height()));
  FPath = std::make_unique<TPathData>();
  FRenderBitmap = std::make_unique<TBitmap>(w, h, TPixelFormat::BGRA);
}

void TRenderBoxFmx::Loaded() {
  if (FInitialized) return;
  const int32_t w = std::max(1, Round(width()));
  const int32_t h = std::max(1, Round(height()));
  if (!FRenderBitmap) {
    CreateRenderBitmap();
    bool resized = false;
    if (FRenderBitmap->Width() != w) {
      FRenderBitmap->SetWidth(w);
      resized = true;
    }
    if (FRenderBitmap->Height() != h) {
      FRenderBitmap->SetHeight(h);
      resized = true;
    }
    if (resized && FOnRenderCanvasResize) FOnRenderCanvasResize(*FRenderBitmap);
    // The alpha byte is forced to opaque. This fill uses the colour held before set-up, which is
    // opaque black if none was set, because FColor gets its start value only further down.
    FRenderBitmap->Clear(FColor | 0xFF000000u);
  }
  if (!FRenderBitmap) CreateRenderBitmap();
  FRenderBitmap->SetSize(w, h);
  if (FLongTimer == nullptr) {
    FLongTimer = new QTimer(this);
    // Coarse timers may fire up to 5 % early; eight ticks must really take 800 ms.
    FLongTimer->setTimerType(Qt::PreciseTimer);
    FLongTimer->setInterval(kLongPressInterval);
    connect(FLongTimer, &QTimer::timeout, this, [this] { LongTimerTick(); });
  }
  // Set-up overwrites the long-press ticks and the colour, so values an owner sets before Loaded
  // do not survive it.
  FLongDown_TIME = kLongPressTicks;
  FColor = 0xFF100000;
  GetXY1 = false;
  GetXY2 = false;
  FInitialized = true;
}

// ---------------------------------------------------------------------------------------
// Rendering

void TRenderBoxFmx::Render() {
  // Before set-up there is nothing to draw into, so neither the owner's handler nor a repaint
  // runs.
  if (!FRenderBitmap) return;
  if (FOnRender)
    FOnRender(this, *FRenderBitmap);
  else
    FRenderBitmap->Clear(FColor | 0xFF000000u);
  Refresh();
}

void TRenderBoxFmx::Refresh() { repaint(); }

// Brings the bitmap to the box's size and renders even when the size is unchanged. Without a
// bitmap the flag is left untouched, so the caller must give it a start value. After a change of
// size the resize handler runs before Render, so the owner can adapt before it is asked to draw.
void TRenderBoxFmx::UpdateBitmapSize(bool& bmpReAllocated) {
  if (FRenderBitmap && !FRenderBitmap->IsEmpty()) {
    bmpReAllocated = false;
    const int32_t w = std::max(1, Round(width()));
    const int32_t h = std::max(1, Round(height()));
    if (w != FRenderBitmap->Width() || h != FRenderBitmap->Height()) {
      bmpReAllocated = true;
      FRenderBitmap->SetSize(w, h);  // zero-filled, never uninitialised memory
      if (FOnRenderCanvasResize) FOnRenderCanvasResize(*FRenderBitmap);
    }
  }
  Render();
}

// The bitmap keeps its pixels here. The new colour enters it at the next Render that has no
// OnRender handler, and it also changes the inverted colour of the rubber bands.
void TRenderBoxFmx::SetColor(TAlphaColor aColor) {
  FColor = aColor;
  Refresh();
}

void TRenderBoxFmx::Paint(TCanvas& aCanvas) {
  if (!isVisible() || parentWidget() == nullptr) return;
  const float w = static_cast<float>(width());
  const float h = static_cast<float>(height());
  const TRectF all{0, 0, w, h};
  // The matrix is saved and replaced only inside an open scene, and each way out, including an
  // exception from the owner's OnPaint, restores it and ends the scene.
  if (aCanvas.BeginScene()) {
    FBackupMatrix = aCanvas.Matrix();
    // The painter already speaks the box's own coordinates: its absolute matrix is identity.
    aCanvas.SetMatrix(TMatrix::Identity());
    try {
      if (FRenderBitmap) {
        aCanvas.DrawBitmap(*FRenderBitmap, all, all, 1, false);
      } else {
        aCanvas.Fill.Color = FColor | 0xFF000000u;
        aCanvas.Fill.Kind = TBrushKind::Solid;
        aCanvas.FillRect(all, 1);
      }
      if (FOnPaint) FOnPaint(this, aCanvas, all);
    } catch (...) {
      aCanvas.SetMatrix(FBackupMatrix);
      aCanvas.EndScene();
      MoveX = kNoPosition;
      MoveY = kNoPosition;
      throw;
    }
    aCanvas.SetMatrix(FBackupMatrix);
    aCanvas.EndScene();
  }
  // A full paint wipes the rubber bands, so the previous pointer position is forgotten too.
  // Stroke-only repaints skip Paint and therefore keep MoveX and MoveY.
  MoveX = kNoPosition;
  MoveY = kNoPosition;
}

void TRenderBoxFmx::paintEvent(QPaintEvent* aEvent) {
  QPainter painter(this);
  TCanvas canvas(painter);
  // If Qt merged other damage into this event, its rectangle reaches beyond the stroke's. Then the
  // whole box is painted first and the stroke goes on top.
  if (FPendingStroke != nullptr && FPendingStrokeRect.contains(aEvent->rect())) {
    // A repaint asked for by a screen stroke alone: draw only the stroke, as on a canvas
    // that keeps what was painted before.
    PaintScreenStroke(canvas, *FPendingStroke);
    return;
  }
  Paint(canvas);
  if (FPendingStroke != nullptr) PaintScreenStroke(canvas, *FPendingStroke);
}

// Delivers one stroke through a synchronous repaint. The dirty rectangle must hold the stroke and
// the trail to be erased, since painting is clipped to it; the margin of 2 leaves room for the
// 1-thick pen and the erase grown by 1.
void TRenderBoxFmx::DrawOnScreen(const TScreenStroke& aStroke) {
  const TTrailRect& trail = RenderBoxTrailRect();
  QRect dirty = PixelBounds(std::min(aStroke.P1.X, aStroke.P2.X), std::min(aStroke.P1.Y, aStroke.P2.Y),
                            std::max(aStroke.P1.X, aStroke.P2.X), std::max(aStroke.P1.Y, aStroke.P2.Y), 2);
  if (aStroke.Kind == TScreenStroke::skPath && FPath) {
    const TRectF b = FPath->GetBounds();
    dirty |= PixelBounds(b.Left, b.Top, b.Right, b.Bottom, 2);
  }
  if (aStroke.EraseTrail) dirty |= PixelBounds(trail.Left, trail.Top, trail.Right, trail.Bottom, 2);
  dirty &= rect();
  if (dirty.isEmpty()) return;
  // The pointer may refer to the caller's temporary because repaint returns only after painting.
  // It must be cleared afterwards, or a later paint would read a dead object.
  FPendingStroke = &aStroke;
  FPendingStrokeRect = dirty;
  repaint(dirty);
  FPendingStroke = nullptr;
}

void TRenderBoxFmx::PaintScreenStroke(TCanvas& aCanvas, const TScreenStroke& aStroke) {
  if (!aCanvas.BeginScene()) return;
  const TMatrix saved = aCanvas.Matrix();
  aCanvas.SetMatrix(TMatrix::Identity());
  aCanvas.Stroke.Kind = TBrushKind::Solid;
  aCanvas.Stroke.Thickness = 1;
  // Erasing comes before drawing because the trail already includes the current pointer position,
  // so the copy would otherwise cover the new stroke.
  if (aStroke.EraseTrail && FRenderBitmap) {
    // Copy the bitmap back over the trail, grown by the stroke thickness: this erases the
    // rubber bands drawn since the press.
    const TTrailRect& trail = RenderBoxTrailRect();
    const float grow = aCanvas.Stroke.Thickness;
    const TRectF r{trail.Left - grow, trail.Top - grow, trail.Right + grow, trail.Bottom + grow};
    // An empty trail is still inverted after growing by 1, so nothing is copied. Source and target
    // are the same rectangle, as the bitmap has the box's size.
    if (r.Left <= r.Right && r.Top <= r.Bottom) aCanvas.DrawBitmap(*FRenderBitmap, r, r, 1, true);
  }
  aCanvas.Stroke.Color = aStroke.StrokeColor;
  switch (aStroke.Kind) {
    case TScreenStroke::skFrame:
      aCanvas.DrawRect(TRectF{std::min(aStroke.P1.X, aStroke.P2.X), std::min(aStroke.P1.Y, aStroke.P2.Y),
                              std::max(aStroke.P1.X, aStroke.P2.X), std::max(aStroke.P1.Y, aStroke.P2.Y)},
                       1);
      break;
    case TScreenStroke::skLine:
      aCanvas.DrawLine(aStroke.P1, aStroke.P2, 1);
      break;
    case TScreenStroke::skPath:
      if (FPath) aCanvas.DrawPath(*FPath, 1);
      break;
  }
  aCanvas.SetMatrix(saved);
  aCanvas.EndScene();
}

void TRenderBoxFmx::resizeEvent(QResizeEvent* aEvent) {
  QWidget::resizeEvent(aEvent);
  // The owner's handler runs while the bitmap still has its old size; the bitmap follows right
  // after.
  if (FOnResize) FOnResize(this);
  bool reallocated = false;
  UpdateBitmapSize(reallocated);
}

void TRenderBoxFmx::showEvent(QShowEvent* aEvent) {
  QWidget::showEvent(aEvent);
  if (!FInitialized) Loaded();
}

// ---------------------------------------------------------------------------------------
// Drawing modes

void TRenderBoxFmx::SetDrawMode(TDrawMode dwMode) {
  FDrawMode = dwMode;
  GetXY1 = false;
  GetXY2 = false;
  // Only entering polygon capture empties the list. Leaving it keeps the points, so the owner can
  // still read the polygon once capture has ended.
  if (dwMode == dmPolyLine) FPolygon.clear();
}

void TRenderBoxFmx::ClearPolygon() {
  FPolygon.clear();
  Refresh();
}

// ---------------------------------------------------------------------------------------
// Pointer handling

void TRenderBoxFmx::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (!FInitialized) Loaded();
  FMouseShift = Shift;
  FClickInterval = 0;
  // Starting a running timer restarts it, so a new press gets its full count of ticks.
  if (FLongTimer != nullptr) FLongTimer->start();
  FLongTimeX = X;
  FLongTimeY = Y;
  if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
  ResetTrail(RenderBoxTrailRect());
  // Stored after the owner's handler, so a repaint made inside that handler cannot reset MoveX and
  // MoveY to -500 for this press.
  DownX = MoveX = Round(X);
  DownY = MoveY = Round(Y);
  FPressAddedPoint = false;
  if (FDrawMode == dmLine) {
    if (GetXY2 && !GetXY1) {
      GetXY1 = false;
      GetXY2 = false;
    }
  } else if (FDrawMode == dmPolyLine) {
    // Compared as floats: a fractional position always differs from the stored whole pixel.
    if (FPolygon.empty() || static_cast<float>(FPolygon.back().X) != X ||
        static_cast<float>(FPolygon.back().Y) != Y) {
      // Any button adds a point, the right one included; the flag lets MouseUp take back the point
      // of the right press that ends the capture.
      FPolygon.push_back(TPoint{Round(X), Round(Y)});
      FPressAddedPoint = true;
    }
  }
}

void TRenderBoxFmx::MouseMove(TShiftState Shift, float X, float Y) {
  // A move during the hold sets the tick count back but does not restart the timer. With eight
  // ticks the long press thus comes 700 to 800 ms after the last move, depending on when the next
  // tick falls.
  if (FLongTimer != nullptr && FLongTimer->isActive()) {
    FClickInterval = 0;
    FLongTimeX = X;
    FLongTimeY = Y;
  }
  if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
  TTrailRect& trail = RenderBoxTrailRect();
  trail.Left = std::min(trail.Left, X);
  trail.Top = std::min(trail.Top, Y);
  trail.Right = std::max(trail.Right, X);
  trail.Bottom = std::max(trail.Bottom, Y);
  // Holding Ctrl suppresses the rubber band, while the trail and the positions are still updated.
  if (!Shift.Contains(ssCtrl)) {
    const TPointF down{static_cast<float>(DownX), static_cast<float>(DownY)};
    const TPointF here{X, Y};
    if (FDrawMode == dmFrame && Shift.Contains(ssLeft)) {
      DrawOnScreen({true, TScreenStroke::skFrame, down, here, InvertedColor()});
    } else if (FDrawMode == dmLine && (Shift.Contains(ssLeft) || GetXY1)) {
      DrawOnScreen({true, TScreenStroke::skLine, down, here, InvertedColor()});
    } else if (FDrawMode == dmPolyLine && GetXY1 && FPath) {
      // Feedback of the edge being captured: the segments from the press point to the
      // previous and to the current pointer position. The path holds only this move's
      // segments, so it does not grow without bound.
      FPath->Clear();
      if (MoveX != kNoPosition && MoveY != kNoPosition) {
        FPath->MoveTo(down);
        FPath->LineTo(TPointF{static_cast<float>(MoveX), static_cast<float>(MoveY)});
      }
      FPath->MoveTo(down);
      FPath->LineTo(here);
      DrawOnScreen({true, TScreenStroke::skPath, down, here, TAlphaColors::White});
    }
  }
  // Updated last, because the polygon feedback above needs the previous position.
  MoveX = Round(X);
  MoveY = Round(Y);
}

void TRenderBoxFmx::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  if (FLongTimer != nullptr) FLongTimer->stop();
  FClickInterval = 0;
  UpX = Round(X);
  UpY = Round(Y);
  const TPointF down{static_cast<float>(DownX), static_cast<float>(DownY)};
  // Runs before Click, which sets the marks, so the marks seen here come from earlier releases.
  switch (FDrawMode) {
    case dmFrame:
      if (X <= 0 || Y <= 0)
        GetXY1 = false;
      else if (Button == mbLeft)
        DrawOnScreen({false, TScreenStroke::skFrame, down, TPointF{X, Y}, TAlphaColors::Gray});
      break;
    case dmLine:
      if (GetXY1 && GetXY2) {
        DrawOnScreen({false, TScreenStroke::skLine,
                      TPointF{static_cast<float>(XY1.X), static_cast<float>(XY1.Y)},
                      TPointF{static_cast<float>(MoveX), static_cast<float>(MoveY)}, InvertedColor() | 0xFF000000u});
        GetXY1 = false;
        GetXY2 = false;
      }
      break;
    case dmPolyLine:
      if (Button == mbRight) {
        DrawOnScreen({false, TScreenStroke::skLine, down,
                      TPointF{static_cast<float>(MoveX), static_cast<float>(MoveY)}, InvertedColor() | 0xFF000000u});
        // Only the point this right press added is dropped: a press on the last vertex's
        // pixel added none, and an emptied polygon has none to drop.
        if (FPressAddedPoint && !FPolygon.empty()) FPolygon.pop_back();
        FPressAddedPoint = false;
        SetDrawMode(dmFrame);
        // The full repaint removes the feedback strokes from the screen, as they were never drawn
        // into the bitmap. The owner's OnMouseUp then finds the finished polygon and frame mode.
        Refresh();
        GetXY1 = false;
        GetXY2 = false;
      }
      break;
    default:
      break;
  }
  if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
  // A click needs a left press that came through mousePressEvent and a release inside the box. It
  // is raised after OnMouseUp.
  if (Button == mbLeft && FLeftPressed && QRectF(rect()).contains(QPointF(X, Y))) Click();
  FLeftPressed = false;
  FMouseShift = TShiftState{};
}

void TRenderBoxFmx::Click() {
  // Measured from the press to the last recorded move: from 100 to 104 is 4 and sets a mark, 105
  // is 5 and does not. OnClick fires in both cases.
  if (std::abs(MoveX - DownX) < kClickSlop && std::abs(MoveY - DownY) < kClickSlop) {
    if (GetXY1) {
      GetXY2 = true;
      XY2 = TPoint{DownX, DownY};
    } else {
      GetXY1 = true;
      XY1 = TPoint{DownX, DownY};
    }
  }
  if (FOnClick) FOnClick(this);
}

void TRenderBoxFmx::LongTimerTick() {
  ++FClickInterval;
  // A negative limit needs its own test: cast to unsigned, -1 would become 4294967295 and the
  // press would not fire on the first tick. The timer stops before the handler runs, so one press
  // gives at most one long press.
  if (FLongDown_TIME < 0 || FClickInterval >= static_cast<uint32_t>(FLongDown_TIME)) {
    FLongTimer->stop();
    if (FOnLongTimeDown) FOnLongTimeDown(this, FLongTimeX, FLongTimeY);
  }
}

// ---------------------------------------------------------------------------------------
// Qt events

TShiftState TRenderBoxFmx::ShiftOf(const QMouseEvent* aEvent) {
  TShiftState s;
  const Qt::KeyboardModifiers mods = aEvent->modifiers();
  if (mods & Qt::ShiftModifier) s.Include(ssShift);
  if (mods & Qt::AltModifier) s.Include(ssAlt);
  if (mods & Qt::ControlModifier) s.Include(ssCtrl);
  const Qt::MouseButtons buttons = aEvent->buttons();
  if (buttons & Qt::LeftButton) s.Include(ssLeft);
  if (buttons & Qt::RightButton) s.Include(ssRight);
  if (buttons & Qt::MiddleButton) s.Include(ssMiddle);
  if (aEvent->type() == QEvent::MouseButtonDblClick) s.Include(ssDouble);
  if (aEvent->device() != nullptr && aEvent->device()->type() == QInputDevice::DeviceType::TouchScreen)
    s.Include(ssTouch);
  return s;
}

std::optional<TMouseButton> TRenderBoxFmx::ButtonOf(const QMouseEvent* aEvent) {
  switch (aEvent->button()) {
    case Qt::LeftButton:
      return mbLeft;
    case Qt::RightButton:
      return mbRight;
    case Qt::MiddleButton:
      return mbMiddle;
    default:
      return std::nullopt;
  }
}

void TRenderBoxFmx::mousePressEvent(QMouseEvent* aEvent) {
  const std::optional<TMouseButton> button = ButtonOf(aEvent);
  if (!button) return QWidget::mousePressEvent(aEvent);
  const QPointF p = aEvent->position();
  // Pressing another supported button while the left one is held clears this flag, so the left
  // release no longer clicks.
  FLeftPressed = *button == mbLeft;
  MouseDown(*button, ShiftOf(aEvent), static_cast<float>(p.x()), static_cast<float>(p.y()));
  aEvent->accept();
}

// Qt sends this event in place of the second press, so it is forwarded to keep presses and
// releases paired; ShiftOf adds ssDouble from the event type.
void TRenderBoxFmx::mouseDoubleClickEvent(QMouseEvent* aEvent) { mousePressEvent(aEvent); }

void TRenderBoxFmx::mouseMoveEvent(QMouseEvent* aEvent) {
  const QPointF p = aEvent->position();
  MouseMove(ShiftOf(aEvent), static_cast<float>(p.x()), static_cast<float>(p.y()));
  aEvent->accept();
}

void TRenderBoxFmx::mouseReleaseEvent(QMouseEvent* aEvent) {
  const std::optional<TMouseButton> button = ButtonOf(aEvent);
  if (!button) return QWidget::mouseReleaseEvent(aEvent);
  const QPointF p = aEvent->position();
  // The released button itself is no longer among the held ones; report the keys held.
  MouseUp(*button, ShiftOf(aEvent), static_cast<float>(p.x()), static_cast<float>(p.y()));
  aEvent->accept();
}
