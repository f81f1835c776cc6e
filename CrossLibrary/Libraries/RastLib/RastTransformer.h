// The raster transformer: changes the geometry of whole bitmaps. Cropping, flipping,
// nearest-neighbour resampling (to a size, a scale, a target's size, powers of two),
// rotation about a point or on an expanded canvas, placing a picture on a canvas with an
// alignment, and the mask copy. Leans on the raster queryer, the raster painter's fill and
// the platform bitmap.
#pragma once

#include <cstdint>
#include <memory>

#include "FmxBitmap.h"
#include "M2dTypes.h"
#include "RastTypes.h"
#include "UtyBase.h"

enum TFlip : uint8_t { flpX, flpY };
using TFlips = TEnumSet<TFlip>;
enum TBmpAlign : uint8_t {
  baCentral, baLeft, baTop, baRight, baBottom, baLeftTop, baRightTop, baLeftBottom, baRightBottom
};

class TAbstractRastTransformer : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastTransformer : public TAbstractRastTransformer, public TCountedSingleton<TRastTransformer> {
public:
  TRastTransformer() : TAbstractRastTransformer("TRastTransformer") {}

  // Background of expanded rotations; opaque black by default.
  TAlphaColor CanvasFillColor() const { return FCanvasFillColor; }
  void SetCanvasFillColor(TAlphaColor aColor) { FCanvasFillColor = aColor; }

  // --- resizing ---
  // nBmp becomes obmp resampled to w x h, in obmp's pixel format (and colour table). False
  // for an empty source, a missing target, a size below 1 or a target past kMaxBitmapBytes
  // (refused before anything is allocated); a failing resampler is also
  // reported to the user.
  bool BmpResize(TBitmap* obmp, TBitmap* nBmp, int32_t w, int32_t h);
  // In place, through a copy.
  bool BmpResize(TBitmap* aBmp, int32_t w, int32_t h);
  // To Round(Scale * width) x Round(Scale * height); false for a scale of 0 or less.
  bool BmpResize(TBitmap* obmp, TBitmap* nBmp, double Scale);
  bool BmpResize(TBitmap* aBmp, double Scale);
  // Resamples src into the size dest already has: target pixel (x, y) takes source pixel
  // (Trunc(x * (srcW / destW)), Trunc(y * (srcH / destH))). Equal formats copy pixel bytes
  // (an "A" target also takes the source's colour table); different formats convert each
  // pixel through its colour. False when either bitmap is missing or has no area.
  bool BmpResize(TBitmap* src, TBitmap* dest);
  bool BmpResizeEX(TBitmap* src, TBitmap* dest);

  // Resizes each side to the nearer of the two powers of two around it, the larger on a tie
  // (3 -> 4, 5 -> 4, 6 -> 8, 1 stays 1). An empty bitmap is left alone.
  void RegularBitmap_PowerOf2(TBitmap* abmp);

  // --- cropping and flipping ---
  // Keeps the kw x kh pixels from (left, top), kw being Width cut at the right edge and kh
  // Height cut at the bottom; pixels of the rectangle left or above the picture are zero.
  // A kept size below 1 changes nothing. The result is false, also on success.
  bool BmpCrop(TBitmap* abmp, int32_t left, int32_t top, int32_t Width, int32_t Height);
  // Mirrors columns (flpX) and/or rows (flpY) in place. False, with nothing changed, for an
  // empty set, an empty bitmap or one wider than 4,999,999 pixels.
  bool BmpFlip(TBitmap* abmp, TFlips FlipXY);

  // --- rotations (whole degrees; the target takes the source's format) ---
  // About CXY, same size: target (x, y) takes source (cx + Round((x - cx) cos t - (y - cy)
  // sin t), cy + Round((x - cx) sin t + (y - cy) cos t)); sources outside give zero bytes
  // (black). 0 and 360 degrees copy the picture and give false; false for an empty
  // source, a missing target, a source wider than 4,999,999 or one of fewer than 8 bits
  // per pixel.
  bool BmpRotate(TBitmap* oBmp, TBitmap* nBmp, const TPoint& CXY, int32_t rotDeg);
  bool BmpRotate(TBitmap* aBmp, const TPoint& CXY, int32_t rotDeg);
  // AutoExpand: BmpRotateExpand; otherwise about (width div 2, height div 2).
  bool BmpRotate(TBitmap* obmp, TBitmap* nBmp, int32_t RotDeg, bool AutoExpand);
  // On a canvas sized to the rotated corners of (0, 0)-(W-1, H-1) (extent rounded, + 1; the
  // width limited to 4,999,999) and filled with CanvasFillColor; target pixels whose
  // inverse rotation (rounded) falls inside the source take that pixel. 0 and 360 degrees
  // as BmpRotate.
  bool BmpRotateExpand(TBitmap* obmp, TBitmap* nBmp, int32_t RotDeg);
  bool BmpRotateExpand(TBitmap* aBmp, int32_t RotDeg);
  // By a real angle (counter-clockwise degrees) about *pCXY, or (width div 2, height div 2)
  // without one, with the sampling rule above; dst takes src's size and format, and target
  // pixels whose source falls outside take aClrBackground. src may be dst. False for a
  // missing or empty picture, a non-finite angle, or fewer than 8 bits per pixel.
  bool BmpRotate(TBitmap* src, TBitmap* dst, double ccwRotateDegree, TAlphaColor aClrBackground,
                 const TPoint* pCXY);
  // src stretched over dst's own size: bilinear for "BGR", "BGRA", "RGB" and "RGBA" pictures
  // of dst's format (pixel centres aligned, rounded to the nearest); otherwise the nearest
  // source pixel, as BmpResizeEX. False for a missing or empty picture.
  bool BmpStretch(TBitmap* src, TBitmap* dst);

  // --- canvases ---
  // dst is filled with aClrBackground, then src copied 1:1 at the alignment's place
  // (clipped to dst; pixels converted through their colour when the formats differ).
  // False when either bitmap is missing or empty.
  bool BmpCanvasResize(TBitmap* src, TBitmap* dst, TBmpAlign align, TAlphaColor aClrBackground);
  // nBmp becomes a newWidth x newHeight canvas of oBmp's format with oBmp placed as by
  // BmpCanvasResize; the short form uses opaque white. False for sizes below 1.
  bool ResizeCanvas(TBitmap* oBmp, TBitmap* nBmp, int32_t newWidth, int32_t newHeight, TBmpAlign align,
                    TAlphaColor aBackColor);
  bool ResizeCanvas(TBitmap* oBmp, TBitmap* nBmp, int32_t newWidth, int32_t newHeight, TBmpAlign align);
  // maskBmp (created when empty) becomes a copy of bmp; the colour is not used.
  void GetMaskBitmap(TBitmap* bmp, TAlphaColor BackgroundColor, std::unique_ptr<TBitmap>& maskBmp);

  // --- grid warping ---
  // A grid of aGridNY rows of aGridNX points over the picture: point (i, j) starts at
  // (i (W - 1) div (NX - 1), j (H - 1) div (NY - 1)) and inner points are displaced by up to
  // aStrength pixels (border points stay, so the warp keeps the frame): at random (the
  // kernel's generator), towards the centre by an elliptic profile, or by a diamond
  // (|dx| + |dy|) profile. Fewer than 2 points a side, or an empty picture size, give an
  // empty table.
  void CreateWarpGridTable_Random(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY, int32_t aImgWidth,
                                  int32_t aImgHeight, int32_t aStrength);
  void CreateWarpGridTable_Ellipse(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY, int32_t aImgWidth,
                                   int32_t aImgHeight, int32_t aStrength);
  void CreateWarpGridTable_Diamond(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY, int32_t aImgWidth,
                                   int32_t aImgHeight, int32_t aStrength);
  // nBmp (oBmp's size and format) takes, at target (x, y), the source pixel at (x, y) plus
  // aImageOffsets[y][x]; the table must have a row per picture row and a point per column
  // (false otherwise). Sources outside the picture give *pBackColor, or keep nBmp's pixel
  // (zero) without one. The 24- and 8-bit members take "BGR" and "A" only.
  bool ImageWarp_TBitmap(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets,
                         const TAlphaColor* pBackColor);
  bool ImageWarp_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets,
                           const TAlphaColor* pBackColor);
  bool ImageWarp_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets,
                          const TAlphaColor* pBackColor);
  // The warp by a grid: the cell of target pixel (x, y) is (x div aGridXPixels, y div
  // aGridYPixels) of the regular grid, and its source is the bilinear mix (rounded) of
  // that cell's four table points at the pixel's place in the cell; pixels past the
  // table's last cell use that cell. A table of fewer than 2 rows, or a row of fewer than
  // 2 points, and cell sizes below 1 give false.
  bool ImageWarp01_TBitmap(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable, int32_t aGridXPixels,
                           int32_t aGridYPixels, const TAlphaColor* pBackColor);
  bool ImageWarp01_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable, int32_t aGridXPixels,
                             int32_t aGridYPixels, const TAlphaColor* pBackColor);
  bool ImageWarp01_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable, int32_t aGridXPixels,
                            int32_t aGridYPixels, const TAlphaColor* pBackColor);

private:
  TAlphaColor FCanvasFillColor = 0xFF000000;
};
