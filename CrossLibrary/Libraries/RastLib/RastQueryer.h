// The raster queryer: questions about pictures and colours that change nothing. These are
// the basic queries every buffer operation rests on: row sizes, bytes per pixel of a
// pixel format, emptiness and colour comparisons. Leans on the raster types and the
// packing conversions of the raster manager.
#pragma once

#include <cstdint>

#include "FmxBitmap.h"
#include "RastTypes.h"
#include "UtyBase.h"

class TAbstractRastQueryer : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastQueryer : public TAbstractRastQueryer, public TCountedSingleton<TRastQueryer> {
public:
  TRastQueryer() : TAbstractRastQueryer("TRastQueryer") {}

  // --- sizes ---
  // Row size in bytes with rows padded to a multiple of Alignment bits (a power of two).
  // Computed in 64 bits and saturated, so huge rows never wrap.
  int32_t BytesPerScanline(int32_t PixelsPerScanline, int32_t BitsPerPixel, int32_t Alignment) const;
  uint8_t GetPixelFormatBytes(TPixelFormat aPxlFmt) const;

  // --- emptiness ---
  // True when the bitmap is missing or both its width and height are 0 or less (0 x 5 is
  // not empty).
  bool IsEmpty_TBitmap(const TBitmap* aBmp) const;
  bool IsEmpty(const TBitmap* aBmp) const { return IsEmpty_TBitmap(aBmp); }
  // True when ImgW or ImgH is 0 or pData is null.
  bool IsEmpty(const TImageRaw& aDib) const;

  // --- colour comparisons ---
  bool IsEqual_TBGR24(const TBGR24& aBGR24, const TBGR24& bBGR24) const;
  // The quad's fourth byte is ignored.
  bool IsEqual_TBGR24_32(const TBGR24& aBGR24, const tagRGBQUAD& bBGR32) const;
  // Strict: every |difference| must be below its tolerance, so a tolerance of 0 never matches.
  bool IsEqual_TBGR24_Tolerance(const TBGR24& aBGR24, const TBGR24& bBGR24, int32_t tolR, int32_t tolG,
                                int32_t tolB) const;
  bool IsEqual_TBGR24_TolSquareRGB(const TBGR24& aBGR24, const TBGR24& bBGR24, int32_t tolSqrRGB) const;
  // aClr compared with the pixel in the reversed integer layout (red low, alpha 0).
  bool IsSameColor01(const TBGR24& aBgr24, TAlphaColor aClr) const;
  bool IsSameColor02(const tagRGBQUAD& aBgrQ, TAlphaColor aClr) const;

private:
  int32_t FReserved = 0;
};
