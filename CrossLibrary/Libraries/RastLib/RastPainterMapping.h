// A platform bitmap mapped for one raster call and unmapped on every exit, exceptions
// included. Shared by the painter's sources.
#pragma once

#include <cstdint>

#include "FmxBitmap.h"
#include "RastManager.h"

class TMappedBitmap {
public:
  TMappedBitmap(TBitmap* aBmp, bool aReadWrite) : FBmp(aBmp) {
    if (aBmp != nullptr)
      TRastManager::Instance()->GetTBitmapScan0Data(aBmp, Scan0, RowBytes, BitsPerPixel, UpWard, FData, aReadWrite);
  }
  ~TMappedBitmap() {
    if (FBmp != nullptr) FBmp->Unmap(FData);
  }
  TMappedBitmap(const TMappedBitmap&) = delete;
  TMappedBitmap& operator=(const TMappedBitmap&) = delete;

  bool Ok() const { return Scan0 != nullptr; }
  TPixelFormat Format() const { return FBmp->PixelFormat(); }
  int32_t Width() const { return FBmp->Width(); }
  int32_t Height() const { return FBmp->Height(); }
  // Bytes per pixel for the raw operations: 0 for a 1-bit bitmap.
  int32_t BytesPerPixel() const { return BitsPerPixel / 8; }

  uint8_t* Scan0 = nullptr;
  int32_t RowBytes = 0;
  int32_t BitsPerPixel = 0;
  bool UpWard = false;

private:
  TBitmap* FBmp;
  TBitmapData FData;
};
