// Owner-drawn render box: a widget with an off-screen BGRA bitmap of its own size. The owner
// draws into the bitmap when asked (OnRender) and the box shows it; beside that the box
// turns a press held still into a long press (OnLongTimeDown), records press, move and
// release positions and click marks, and offers small interactive drawing modes (rubber
// frame, two-click line, polygon capture). Leans on the platform bitmap and canvas.
//
// The class lives in the global namespace on purpose: owners identify it by its bare class
// name ("TRenderBoxFmx", compared without regard to case).
#pragma once

#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FmxBitmap.h"
#include "FmxCanvas.h"
#include "FmxTypes.h"
#include "UtyBase.h"

class QTimer;

// ---------------------------------------------------------------------------------------
// Pointer input as the box reports it: a set of held keys and buttons, and one button.
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch };

class TShiftState {
public:
  TShiftState() = default;
  TShiftState(std::initializer_list<TShiftStateItem> aItems) {
    for (TShiftStateItem item : aItems) FBits |= Bit(item);
  }
  bool Contains(TShiftStateItem aItem) const { return (FBits & Bit(aItem)) != 0; }
  bool IsEmpty() const { return FBits == 0; }
  void Include(TShiftStateItem aItem) { FBits |= Bit(aItem); }
  void Exclude(TShiftStateItem aItem) { FBits &= static_cast<uint8_t>(~Bit(aItem)); }
  friend bool operator==(const TShiftState&, const TShiftState&) = default;

private:
  static uint8_t Bit(TShiftStateItem aItem) { return static_cast<uint8_t>(1u << aItem); }
  uint8_t FBits = 0;
};

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// ---------------------------------------------------------------------------------------
using TBPPointArray = std::vector<TPoint>;
using TRenderEvent = std::function<void(QObject* Sender, TBitmap& RenderBmp)>;
using TXYEvent = std::function<void(QObject* Sender, float X, float Y)>;
using TBitmapResizeProc = std::function<void(TBitmap& RenderBmp)>;
using TDebugInfoProc = std::function<void(const std::string& aInfo)>;

enum TDrawMode : uint8_t { dmNone, dmFrame, dmLine, dmPolyLine, dmFinal };

// The paint-box events a render box inherits from its base control.
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TMouseEvent =
    std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, float X, float Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, TShiftState Shift, float X, float Y)>;
using TPaintEvent = std::function<void(QObject* Sender, TCanvas& Canvas, const TRectF& ARect)>;

// Bounds of the pointer positions seen since the last press in any render box: one
// rectangle shared by every box of the program, used to erase the last rubber band.
struct TTrailRect {
  float Left, Top, Right, Bottom;
};
TTrailRect& RenderBoxTrailRect();

class TRenderBoxFmx : public QWidget {
  Q_OBJECT
public:
  explicit TRenderBoxFmx(QWidget* aParent = nullptr);
  ~TRenderBoxFmx() override;

  // --- set-up ---
  // One-time set-up once the owner has applied the design geometry: creates the bitmap (at
  // least 1 x 1), the path and the long-press timer, sets the colour to $FF100000. A box
  // whose owner never calls it runs it when first shown or pressed.
  void Loaded();
  bool Initialized() const { return FInitialized; }

  // --- rendering ---
  // Has the owner draw the bitmap (or fills it with the opaque box colour) and shows it.
  void Render();
  // Paints the box at once (synchronously; nothing happens while the box is hidden).
  void Refresh();
  // Follows the box's size (never below 1 x 1), then renders.
  void UpdateBitmapSize(bool& bmpReAllocated);
  // The off-screen bitmap, for owners that read or map its pixels (nullptr before set-up).
  TBitmap* RenderCanvas() const { return FRenderBitmap.get(); }

  // --- drawing modes ---
  TDrawMode DrawMode() const { return FDrawMode; }
  void SetDrawMode(TDrawMode dwMode);
  void ClearPolygon();
  const TBPPointArray& Polygon() const { return FPolygon; }

  // --- properties ---
  TAlphaColor Color() const { return FColor; }
  void SetColor(TAlphaColor aColor);  // repaints at once
  bool ShowCenter() const { return FShowCenter; }
  void SetShowCenter(bool aShow) { FShowCenter = aShow; }
  const std::string& UnitFileName() const { return FUnitFileName; }
  void SetUnitFileName(const std::string& aName) { FUnitFileName = aName; }
  TShiftState MouseShift() const { return FMouseShift; }
  void SetMouseShift(TShiftState aShift) { FMouseShift = aShift; }
  // Ticks of 100 ms that make a long press (8); negative fires on the first tick.
  int32_t LongDownTime() const { return FLongDown_TIME; }
  void SetLongDownTime(int32_t aTicks) { FLongDown_TIME = aTicks; }
  QTimer* LongTimer() const { return FLongTimer; }

  // --- events ---
  void SetOnRender(TRenderEvent aEvent) { FOnRender = std::move(aEvent); }
  void SetOnRenderCanvasResize(TBitmapResizeProc aEvent) { FOnRenderCanvasResize = std::move(aEvent); }
  void SetOnDebugInfo(TDebugInfoProc aEvent) { FOnDebugInfo = std::move(aEvent); }
  void SetOnLongTimeDown(TXYEvent aEvent) { FOnLongTimeDown = std::move(aEvent); }
  void SetOnMouseDown(TMouseEvent aEvent) { FOnMouseDown = std::move(aEvent); }
  void SetOnMouseMove(TMouseMoveEvent aEvent) { FOnMouseMove = std::move(aEvent); }
  void SetOnMouseUp(TMouseEvent aEvent) { FOnMouseUp = std::move(aEvent); }
  void SetOnClick(TNotifyEvent aEvent) { FOnClick = std::move(aEvent); }
  void SetOnPaint(TPaintEvent aEvent) { FOnPaint = std::move(aEvent); }
  void SetOnResize(TNotifyEvent aEvent) { FOnResize = std::move(aEvent); }

  // --- pointer handling, in the box's own float coordinates (the Qt events call these) ---
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y);
  void MouseMove(TShiftState Shift, float X, float Y);
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y);
  void Click();

  // Positions of the last press, release and pointer move (-500: none since the last paint).
  int32_t DownX = 0, DownY = 0;
  int32_t UpX = 0, UpY = 0;
  int32_t MoveX = -500, MoveY = -500;
  // Click marks.
  bool GetXY1 = false, GetXY2 = false;
  TPoint XY1, XY2;

protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void resizeEvent(QResizeEvent* aEvent) override;
  void showEvent(QShowEvent* aEvent) override;
  void mousePressEvent(QMouseEvent* aEvent) override;
  void mouseMoveEvent(QMouseEvent* aEvent) override;
  void mouseReleaseEvent(QMouseEvent* aEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* aEvent) override;

private:
  // A stroke drawn straight onto the screen between two paints (rubber bands, the final
  // frame and line, the polygon feedback); erased by copying back the trail rectangle.
  struct TScreenStroke {
    bool EraseTrail = false;
    enum { skFrame, skLine, skPath } Kind = skLine;
    TPointF P1, P2;
    TAlphaColor StrokeColor = 0;
  };

  void CreateRenderBitmap();
  void Paint(TCanvas& aCanvas);
  void DrawOnScreen(const TScreenStroke& aStroke);
  void PaintScreenStroke(TCanvas& aCanvas, const TScreenStroke& aStroke);
  void LongTimerTick();
  TAlphaColor InvertedColor() const { return (FColor ^ 0x00FFFFFFu) | 0x01000000u; }
  static TShiftState ShiftOf(const QMouseEvent* aEvent);
  static std::optional<TMouseButton> ButtonOf(const QMouseEvent* aEvent);

  // Fields in their documented order.
  std::unique_ptr<TPathData> FPath;
  QTimer* FLongTimer = nullptr;  // child of the box
  int32_t FLongDown_TIME = 0;
  uint32_t FClickInterval = 0;
  float FLongTimeX = 0, FLongTimeY = 0;
  std::unique_ptr<TBitmap> FRenderBitmap;
  // Zero until set, as the framework leaves fields: the declared defaults of the Color and
  // DrawMode properties only mark what a form need not store.
  TAlphaColor FColor = 0;
  TDrawMode FDrawMode = dmNone;
  TBPPointArray FPolygon;
  bool FInitialized = false;
  TMatrix FBackupMatrix;
  bool FShowCenter = false;
  std::string FUnitFileName;
  TRenderEvent FOnRender;
  bool FLoaded = false;
  TBitmapResizeProc FOnRenderCanvasResize;
  TDebugInfoProc FOnDebugInfo;
  TXYEvent FOnLongTimeDown;
  TShiftState FMouseShift;

  // Inherited events.
  TMouseEvent FOnMouseDown, FOnMouseUp;
  TMouseMoveEvent FOnMouseMove;
  TNotifyEvent FOnClick, FOnResize;
  TPaintEvent FOnPaint;

  // Whether the last press appended a polygon point: a right release drops only that one.
  bool FPressAddedPoint = false;
  // Click emulation: the left button went down inside the box.
  bool FLeftPressed = false;
  // Set while a screen stroke is being delivered through a synchronous repaint.
  const TScreenStroke* FPendingStroke = nullptr;
  QRect FPendingStrokeRect;
};
