// Test helpers on platform bitmaps.
#pragma once

#include <cstdint>

#include "FmxBitmap.h"

// One pixel of a bitmap through a short read mapping; 0 when the bitmap cannot be mapped.
inline TAlphaColor PixelAt(TBitmap& aBmp, int32_t x, int32_t y) {
  TBitmapData d;
  if (!aBmp.Map(TMapAccess::Read, d)) return 0;
  const TAlphaColor c = d.GetPixel(x, y);
  aBmp.Unmap(d);
  return c;
}
