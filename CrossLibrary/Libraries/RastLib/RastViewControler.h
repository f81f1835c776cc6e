// The view controller: the arithmetic that ties image space (pixels of one picture), real
// space (the integer world in which pictures are placed) and canvas space (pixels of the
// window) together. A view fits a real rectangle into a canvas rectangle at a scale,
// optionally rotated and mirrored; an image transform places a picture in real space. The
// controller fits views, converts points, sizes and rectangles, pans and zooms, and keeps
// lists of views in the ".vhi" history file. Leans on the geometry kernel (rotation,
// tolerances), the string manager (field splitting) and the platform's files and dialogs.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "M2dTypes.h"
#include "UtyBase.h"

// A view. Every fallible conversion saturates into the int32 range; scales are never 0.
struct TRastView {
  float ViewDegree = 0;          // rotation of the view, degrees
  TBool32 ViewMirrorX = 0;       // mirror about the canvas centre's vertical
  float ScaleCanvasDivReal = 0;  // canvas pixels per real unit
  // The requested real rectangle.
  int32_t VMinX = 0, VMaxY = 0, VMaxX = 0, VMinY = 0;
  // The real rectangle the canvas actually covers, its size and the real point at the
  // canvas centre.
  int32_t ZMinX = 0, ZMaxY = 0, ZMaxX = 0, ZMinY = 0;
  int32_t ZW = 0, ZH = 0;
  int32_t ZCX = 0, ZCY = 0;
  // The canvas rectangle in pixels, its size (at least 1) and centre.
  int32_t ZCnvMinX = 0, ZCnvMaxY = 0, ZCnvMaxX = 0, ZCnvMinY = 0;
  int32_t ZCnvW = 0, ZCnvH = 0;
  int32_t ZCnvCX = 0, ZCnvCY = 0;

  // The same storage as rectangles (Left = min X, Top = max Y, Right = max X, Bottom =
  // min Y) and points.
  TRect VMinMax() const { return {VMinX, VMaxY, VMaxX, VMinY}; }
  TRect ZMinMax() const { return {ZMinX, ZMaxY, ZMaxX, ZMinY}; }
  TPoint ZWH() const { return {ZW, ZH}; }
  TPoint ZCXY() const { return {ZCX, ZCY}; }
  TRect ZCnvMinMax() const { return {ZCnvMinX, ZCnvMaxY, ZCnvMaxX, ZCnvMinY}; }
  TPoint ZCnvWH() const { return {ZCnvW, ZCnvH}; }
  TPoint ZCnvCXY() const { return {ZCnvCX, ZCnvCY}; }
  friend bool operator==(const TRastView&, const TRastView&) = default;
};
static_assert(sizeof(TRastView) == 23 * 4);
using PRastView = TRastView*;

// The placement of a picture in real space: real = image x scale, rotated about and
// mirrored through (ImgRotMrCX, ImgRotMrCY) (in scaled image units), then shifted. A null
// transform pointer means the picture has none.
struct TImageTransform {
  int32_t ImgRotMrCX = 0, ImgRotMrCY = 0;
  float ImgScaleX = 1, ImgScaleY = 1;
  float ImgZRotateDegree = 0;
  TBool32 ImgMirrorX = 0;
  int32_t ImgShiftX = 0, ImgShiftY = 0;
  friend bool operator==(const TImageTransform&, const TImageTransform&) = default;
};
static_assert(sizeof(TImageTransform) == 8 * 4);
using PImageTransform = TImageTransform*;

// Cosines, sines and doubled mirror centres precomputed once for the _Quick conversions.
// Image-to-... forms use the angles, canvas-to-... forms the negated angles; a field whose
// part is absent (no transform, no rotation) is not read.
struct TViewQuickTerms {
  double ImgCos = 1, ImgSin = 0, _2CX = 0;         // the transform's rotation and 2 x ImgRotMrCX
  double ViewCos = 1, ViewSin = 0, _2ViewCX = 0;   // the view's rotation and 2 x ZCnvCX
};

class TAbstractRastViewControler : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastViewControler : public TAbstractRastViewControler, public TCountedSingleton<TRastViewControler> {
public:
  TRastViewControler() : TAbstractRastViewControler("TRastViewControler") {}

  TRunningProgressProc OnRunningProgress;
  TOnOutputLogInfoProc OnOutputLogInfo;

  // --- records ---
  // Zeroed, then fitted to real (0, 0, 800, 600) on canvas (0, 0, 800, 600): scale 1.
  void InitialView(TRastView& aView) const;
  // Zeroed with both scales 1.
  void InitialTransform(TImageTransform& aImgTransform) const;
  // A zero scale becomes 1.
  void SetTransform1(TImageTransform& aImgTransform, double aScaleX, double aScaleY, double aRotDegree,
                     TBool32 aMirrorX, int32_t aShiftX, int32_t aShiftY, int32_t aRotMrCX, int32_t aRotMrCY) const;
  void SetTransform2(TImageTransform& aImgTransform, int32_t aRotMrDatumnX, int32_t aRotMrDatumnY) const;
  // Rotated, mirrored, scaled other than 1 or shifted. A null pointer has none.
  bool HasTransformData(const TImageTransform* aImgTransform) const;

  // --- fitting ---
  // Fits the real rectangle into the canvas rectangle (either may be given reversed): the
  // whole real rectangle shows, the covered one is wider or taller where the shapes differ.
  void RefreshView1(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX, int32_t aVMaxY,
                    int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX, int32_t aCnvMaxY) const;
  // As RefreshView1 from a real rectangle in doubles; the stored one is a unit wider.
  void RefreshView1_FloatIn(TRastView& aView, double aVMinX, double aVMinY, double aVMaxX, double aVMaxY,
                            int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX, int32_t aCnvMaxY) const;
  // A new real rectangle on the view's canvas; the view's real rectangle on a new canvas.
  void RefreshView2(TRastView& aView, int32_t aVMinX, int32_t aVMinY, int32_t aVMaxX, int32_t aVMaxY) const;
  void RefreshView3(TRastView& aView, int32_t aCnvMinX, int32_t aCnvMinY, int32_t aCnvMaxX,
                    int32_t aCnvMaxY) const;
  // Fixes the scale about the current centre (a zero scale counts as 1).
  void RefreshView4(TRastView& aView, double aCnvDivRealScale) const;
  // A canvas of aCnvW x aCnvH at the scale, centred on *PViewCXY or with real (0, 0) at
  // the top left. Nothing for a zero scale.
  void RefreshView5(TRastView& aView, double aCnvDivRealScale, int32_t aCnvW, int32_t aCnvH,
                    const TPoint* PViewCXY) const;

  // --- points (all steps in double, only the result rounded) ---
  void ImageToRealXY(const TImageTransform* pImgTransform, int32_t imgX, int32_t imgY, TPoint& rlXY) const;
  void RealToImageXY(const TImageTransform* pImgTransform, int32_t rlX, int32_t rlY, TPoint& imgXY) const;
  void RealToCanvasXY(const TRastView& aView, int32_t rlX, int32_t rlY, TPoint& cnvXY) const;
  void CanvasToRealXY(const TRastView& aView, int32_t cnvX, int32_t cnvY, TPoint& rlXY) const;
  void ImageToCanvasXY(const TRastView& aView, const TImageTransform* pImgTransform, int32_t imgX, int32_t imgY,
                       TPoint& cnvXY) const;
  void CanvasToImageXY(const TRastView& aView, const TImageTransform* pImgTransform, int32_t cnvX, int32_t cnvY,
                       TPoint& imgXY) const;
  // CanvasToRealXY without rounding.
  void CanvasToRealXY_TFPoint(const TRastView& aView, double cnvX, double cnvY, TFPoint& rlXY) const;
  // One axis, scale and offset only (no rotation or mirror), rounded.
  int32_t RealToCanvasX(const TRastView& aView, int32_t rlX) const;
  int32_t RealToCanvasY(const TRastView& aView, int32_t rlY) const;
  int32_t CanvasToRealX(const TRastView& aView, int32_t cnvX) const;
  int32_t CanvasToRealY(const TRastView& aView, int32_t cnvY) const;
  // The same results as the plain forms, with the trigonometry precomputed
  // (QuickTermsImageTo for the image/real-to-canvas direction, QuickTermsCanvasTo for the
  // other one).
  TViewQuickTerms QuickTermsImageTo(const TRastView& aView, const TImageTransform* pImgTransform) const;
  TViewQuickTerms QuickTermsCanvasTo(const TRastView& aView, const TImageTransform* pImgTransform) const;
  void ImageToCanvasXY_Quick(const TRastView& aView, const TImageTransform* pImgTransform,
                             const TViewQuickTerms& aTerms, int32_t imgX, int32_t imgY, TPoint& cnvXY) const;
  void CanvasToImageXY_Quick(const TRastView& aView, const TImageTransform* pImgTransform,
                             const TViewQuickTerms& aTerms, int32_t cnvX, int32_t cnvY, TPoint& imgXY) const;
  void RealToCanvasXY_Quick(const TRastView& aView, const TViewQuickTerms& aTerms, int32_t rlX, int32_t rlY,
                            TPoint& cnvXY) const;
  void CanvasToRealXY_Quick(const TRastView& aView, const TViewQuickTerms& aTerms, int32_t cnvX, int32_t cnvY,
                            TPoint& rlXY) const;

  // --- sizes and displacements ---
  int32_t RealToCanvasSize(const TRastView& aView, int32_t aSize) const;  // Round(size x scale)
  int32_t CanvasToRealSize(const TRastView& aView, int32_t aSize) const;  // Round(size / scale)
  // Each component: its sign times CanvasToRealSize of its magnitude.
  void CanvasToRealDXY(const TRastView& aView, int32_t cnvDX, int32_t cnvDY, TPoint& rlDXY) const;
  // A canvas displacement as an image displacement: CanvasToRealDXY, then the view's
  // mirror and inverse rotation as a direction, then the transform's inverse mirror,
  // rotation and scale without its shift. Without a transform, the real displacement.
  void CanvasToImageDXY(const TRastView& aView, const TImageTransform* pImgTransform, int32_t cnvDX,
                        int32_t cnvDY, TPoint& imgDXY) const;

  // --- rectangles: bounding boxes of the four converted corners ---
  void ImageToCanvasMinMax(const TRastView& aView, const TImageTransform* pImgTransform, int32_t minX,
                           int32_t minY, int32_t maxX, int32_t maxY, int32_t& nMinX, int32_t& nMinY,
                           int32_t& nMaxX, int32_t& nMaxY) const;
  void CanvasToImageMinMax(const TRastView& aView, const TImageTransform* pImgTransform, int32_t minX,
                           int32_t minY, int32_t maxX, int32_t maxY, int32_t& nMinX, int32_t& nMinY,
                           int32_t& nMaxX, int32_t& nMaxY) const;
  void RealToCanvasMinMax(const TRastView& aView, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
                          int32_t& nMinX, int32_t& nMinY, int32_t& nMaxX, int32_t& nMaxY) const;
  void CanvasToRealMinMax(const TRastView& aView, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY,
                          int32_t& nMinX, int32_t& nMinY, int32_t& nMaxX, int32_t& nMaxY) const;
  // The transformed rectangle's box without rounding in between; both axes ordered.
  void ImageToRealMinMax(const TImageTransform* pImgTransform, int32_t minX, int32_t minY, int32_t maxX,
                         int32_t maxY, int32_t& nMinX, int32_t& nMinY, int32_t& nMaxX, int32_t& nMaxY) const;
  void RealToImageMinMax(const TImageTransform* pImgTransform, int32_t minX, int32_t minY, int32_t maxX,
                         int32_t maxY, int32_t& nMinX, int32_t& nMinY, int32_t& nMaxX, int32_t& nMaxY) const;

  // --- navigation ---
  // Centres the view on the real point; scale, canvas and covered size stay.
  void ViewAt(TRastView& aView, const TPoint& rlXY) const;
  // Pans by Round(covered size x aStepRatio).
  void ViewLeft(TRastView& aView, double aStepRatio) const;
  void ViewRight(TRastView& aView, double aStepRatio) const;
  void ViewUp(TRastView& aView, double aStepRatio) const;
  void ViewDown(TRastView& aView, double aStepRatio) const;
  // Clamps the centre into the (ordered) rectangle.
  void ViewLimit(TRastView& aView, int32_t aMinX, int32_t aMinY, int32_t aMaxX, int32_t aMaxY) const;
  // Scale x 1.2 / x 0.8. Nothing when the covered size is below 5 on either axis; zooming
  // also does nothing once a bound of the new covered rectangle would pass +-2^30, so that
  // its width and height still fit in 32 bits.
  void ViewZoomIn(TRastView& aView) const;
  void ViewZoomOut(TRastView& aView) const;

  // --- view lists: the list owns its TRastView records (new on add, delete on removal) ---
  void Add_TRastView(TList* aViewList, const TRastView& aView) const;
  void Del_TRastView(TList* aViewList, int32_t aDelID) const;
  void Clear_TRastViewList(TList* aViewList) const;

  // --- the view history file: one view per line, 23 comma-terminated fields, "." decimals ---
  // Clears the list first. False for a null list, a missing file or no view read; a line
  // that does not read is shown in a message box and skipped. Raises EInOutError when the
  // file cannot be read.
  bool LoadViewHistry0(TList* aViewList, const std::string& aFn);
  // Open dialog; aFn is the chosen name (empty on cancel, which gives false).
  bool LoadViewHistry1(TList* aViewList, std::string& aFn);
  // False for a null or empty list. The file is written whole or not at all (EInOutError).
  bool SaveViewHistry0(TList* aViewList, const std::string& aFn);
  // Save dialog; the chosen name gets the extension ".vhi".
  bool SaveViewHistry1(TList* aViewList, std::string& aFn);

  // One history line of a view (without CR LF), and the reverse; false when the line does
  // not hold 23 readable fields.
  std::string ViewHistoryLine(const TRastView& aView) const;
  bool ParseViewHistoryLine(const std::string& aLine, TRastView& aView) const;
};

inline TRastViewControler& RastViewControler() { return *TRastViewControler::Instance(); }

// ---------------------------------------------------------------------------------------
// The _Quick point forms are inline: loops over many points call them once per point.

namespace rast_view_detail {
// Rotation about (cX, cY) with a precomputed cosine and sine, as the geometry kernel does it.
inline void Rotate(double cX, double cY, double aX, double aY, double aCos, double aSin, double& nX, double& nY) {
  const double dx = aX - cX, dy = aY - cY;
  nX = cX + (dx * aCos - dy * aSin);
  nY = cY + (aCos * dy + dx * aSin);
}
// Round half to even, saturating: one instruction in the int32 range (lrint rounds in the
// default mode, half to even), the library's Round outside it.
inline int32_t RoundPoint(double v) {
  if (v > -2147483648.5 && v < 2147483647.5) return static_cast<int32_t>(std::lrint(v));
  return Round(v);
}
}  // namespace rast_view_detail

inline void TRastViewControler::ImageToCanvasXY_Quick(const TRastView& aView, const TImageTransform* pImgTransform,
                                                      const TViewQuickTerms& aTerms, int32_t imgX, int32_t imgY,
                                                      TPoint& cnvXY) const {
  using namespace rast_view_detail;
  double x = imgX, y = imgY;
  if (pImgTransform != nullptr) {
    const TImageTransform& t = *pImgTransform;
    x *= double(t.ImgScaleX);
    y *= double(t.ImgScaleY);
    if (!IsEqual(t.ImgZRotateDegree, 0)) Rotate(t.ImgRotMrCX, t.ImgRotMrCY, x, y, aTerms.ImgCos, aTerms.ImgSin, x, y);
    if (t.ImgMirrorX != 0) x = aTerms._2CX - x;
    x += t.ImgShiftX;
    y += t.ImgShiftY;
  }
  const double s = aView.ScaleCanvasDivReal;
  x = aView.ZCnvCX + (x - aView.ZCX) * s;
  y = aView.ZCnvCY + (y - aView.ZCY) * s;
  if (!IsEqual(aView.ViewDegree, 0)) Rotate(aView.ZCnvCX, aView.ZCnvCY, x, y, aTerms.ViewCos, aTerms.ViewSin, x, y);
  if (aView.ViewMirrorX != 0) x = aTerms._2ViewCX - x;
  cnvXY = {RoundPoint(x), RoundPoint(y)};
}

inline void TRastViewControler::CanvasToImageXY_Quick(const TRastView& aView, const TImageTransform* pImgTransform,
                                                      const TViewQuickTerms& aTerms, int32_t cnvX, int32_t cnvY,
                                                      TPoint& imgXY) const {
  using namespace rast_view_detail;
  double x = cnvX, y = cnvY;
  if (aView.ViewMirrorX != 0) x = aTerms._2ViewCX - x;
  if (!IsEqual(aView.ViewDegree, 0)) Rotate(aView.ZCnvCX, aView.ZCnvCY, x, y, aTerms.ViewCos, aTerms.ViewSin, x, y);
  const double s = aView.ScaleCanvasDivReal;
  x = aView.ZCX + (x - aView.ZCnvCX) / s;
  y = aView.ZCY + (y - aView.ZCnvCY) / s;
  if (pImgTransform != nullptr) {
    const TImageTransform& t = *pImgTransform;
    x -= t.ImgShiftX;
    y -= t.ImgShiftY;
    if (t.ImgMirrorX != 0) x = aTerms._2CX - x;
    if (!IsEqual(t.ImgZRotateDegree, 0)) Rotate(t.ImgRotMrCX, t.ImgRotMrCY, x, y, aTerms.ImgCos, aTerms.ImgSin, x, y);
    x /= double(t.ImgScaleX);
    y /= double(t.ImgScaleY);
  }
  imgXY = {RoundPoint(x), RoundPoint(y)};
}
