// The raster painter: puts pixels into a target picture. This module holds the background
// fills on raw buffers and on platform bitmaps, and the colour-selection pictures (the
// hue-saturation wheel, the HSV ramp and the RGB ramp) that paint a whole bitmap through
// its rows. Leans on the raster manager (scan-line arrays, colour models) and queryer.
#pragma once

#include <cstdint>

#include "FmxBitmap.h"
#include "RastTypes.h"
#include "UtyBase.h"

// Which HSV component the ramp of Paint_HSVGradient varies.
enum THSVMode : uint8_t { cHue, cSaturation, cValue };

class TAbstractRastPainter : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastPainter : public TAbstractRastPainter, public TCountedSingleton<TRastPainter> {
public:
  TRastPainter();
  ~TRastPainter() override;

  // --- fills on raw buffers ---
  // Every pixel of the (normalised, clamped, inclusive) rectangle, or of the whole buffer
  // when pFillRect is null, receives the colour's bytes in memory order blue, green, red,
  // alpha, as many as the pixel has (8-bit: the blue byte). Pixels wider than 4 bytes get
  // the 4 colour bytes followed by zeros. Nothing for a null buffer, bytes per pixel below
  // 1 or no size.
  void FillScan0(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TAlphaColor aColor,
                 int32_t cnvBytesPerPixel, const TRect* pFillRect) const;
  // 1-bit rows (pixel x is bit 7 - x mod 8 of byte x div 8): opaque black (0xFF000000)
  // clears the bits, any other colour sets them. Without a rectangle whole rows are written;
  // with one, the bits outside its columns keep their values.
  void FillScan0_1Bit(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TAlphaColor aColor,
                      const TRect* pFillRect) const;

  // --- fills on bitmaps ---
  // Maps the bitmap for writing and fills it: "L" bitmaps as 1-bit rows, every format of
  // 8 or more bits per pixel with its own bytes per pixel. Nothing for a bitmap without size.
  void FillTBitmap(TBitmap* aBmp, TAlphaColor aColor, const TRect* pFillRect) const;

  // --- colour-selection pictures ---
  // Each first fills the whole bitmap with BackgroundColor made opaque, then paints "BGRA",
  // "RGBA" and "BGR" bitmaps row by row; other formats (and "RGB", which has no 24-bit
  // scan-line array) keep only the background and give false, as does a missing or empty
  // bitmap.

  // The hue-saturation wheel at brightness ValueLevel (clamped to 0..255): a disc of radius
  // min(width, height) div 2 centred on (rad, rad), saturation 0 at the centre and 255 on
  // the rim, hue counter-clockwise from the right with the screen's up positive (right red,
  // up 90, left 180, down 270). False when the radius is 0.
  bool Paint_HueSaturationCircle(TBitmap* aBmp, int32_t ValueLevel, TAlphaColor BackgroundColor);
  // A ramp over columns 0..min(width - 1, 255) of one HSV component (cHue: hue
  // MulDivRound(360, column, 255)); later columns keep the background, alpha stays 255.
  bool Paint_HSVGradient(TBitmap* aBmp, THSVMode aHSV, uint16_t aHue, uint8_t aSaturation, uint8_t aValue,
                         TAlphaColor BackgroundColor);
  // Channel = low 8 bits of Round(column * ratio) for every column, so large products wrap;
  // a ratio whose product is not finite gives 0. Alpha stays 255. A bitmap with a size but
  // no area (0 x 5) gives true with nothing painted.
  bool Paint_RGBGradient(TBitmap* aBmp, double ratioR, double ratioG, double ratioB, TAlphaColor BackgroundColor);

  // Empties the reused 8-bit, 24-bit and alpha scan-line arrays.
  void ReturnMemory();

private:
  // Scan-line arrays kept between calls so that their storage is reused.
  TPConstBGR32sArray FPImgLines32;
  TPConstBGR24sArray FPImgLines24;
  TPConstBGR24sArray FPAlphaLines24;
  TPConstRGB8sArray FPImgLines8;
};
