// The raster processor: changes the pixels of a picture in place. This module holds the
// grey conversion in each of its container forms (scan-line rows, colour table, "BGR" and
// "A" bitmaps, any bitmap, and into a second bitmap). Leans on the raster manager
// (scan-line arrays, colour tables) and queryer.
#pragma once

#include <cstdint>

#include "FmxBitmap.h"
#include "RastTypes.h"
#include "UtyBase.h"

// How a pixel's grey level is taken: (R + G + B) div 3, or the V of the HSV model.
enum TGrayScaleMethod : uint8_t { gsRGB, gsHSV };

class TAbstractRastProcessor : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastProcessor : public TAbstractRastProcessor, public TCountedSingleton<TRastProcessor> {
public:
  TRastProcessor() : TAbstractRastProcessor("TRastProcessor") {}

  // Read by none of the operations here; kept as a setting of the processor.
  bool Enable8To24BitProcess() const { return FEnable8To24BitProcess; }
  void SetEnable8To24BitProcess(bool aValue) { FEnable8To24BitProcess = aValue; }

  // --- grey scale: R = G = B = grey level ---
  // False for an array with fewer rows than ImageHeight, a width below 0 or above
  // 5,000,000; true otherwise.
  bool GrayScale_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            TGrayScaleMethod aMethod) const;
  // The 256 entries' blue, green and red; the fourth byte is left alone. True.
  bool GrayScale_TColorTable(TColorTable& aColorTable, TGrayScaleMethod aMethod) const;
  // "BGR" bitmaps only, through their rows.
  bool GrayScale_TBitmap24(TBitmap* aBmp, TGrayScaleMethod aMethod) const;
  // "A" bitmaps only, through their colour table.
  bool GrayScale_TBitmap8(TBitmap* aBmp, TGrayScaleMethod aMethod) const;
  // "BGR" and "A" bitmaps; false for a missing or empty bitmap and other formats.
  bool GrayScale_TBitmap(TBitmap* aBmp, TGrayScaleMethod aMethod) const;
  // nBmp becomes a copy of oBmp (size, format, colour table) made grey; the result is that
  // of the in-place form, and nBmp is left alone when oBmp is missing or empty.
  bool GrayScale(TBitmap* oBmp, TBitmap& nBmp, TGrayScaleMethod aMethod) const;
  bool GrayScale_TBitmap(TBitmap* oBmp, TBitmap& nBmp, TGrayScaleMethod aMethod) const;

private:
  bool FEnable8To24BitProcess = true;
};
