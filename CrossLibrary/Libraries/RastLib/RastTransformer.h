// The raster transformer: changes the geometry of whole bitmaps. This module holds the
// resampling to a size or a scale (nearest neighbour, no averaging) and the regularisation
// of a bitmap to powers of two. Leans on the raster queryer and the platform bitmap.
#pragma once

#include <cstdint>

#include "FmxBitmap.h"
#include "RastTypes.h"
#include "UtyBase.h"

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

private:
  TAlphaColor FCanvasFillColor = 0xFF000000;
};
