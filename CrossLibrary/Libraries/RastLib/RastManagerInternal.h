// Helpers that several sources of the raster manager share: the raw size limit, the queryer,
// byte clamping and the colour table as quads. Not part of the face; nothing outside this
// folder includes it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "RastManager.h"
#include "RastQueryer.h"

namespace RastManagerDetail {

// Raw images and blocks share the bitmaps' size limit: larger requests are refused.
inline constexpr int64_t kMaxRawBytes = kMaxBitmapBytes;

// Bytes of aRows rows of aRowBytes each, or -1 when that passes the limit (no product is
// formed that could wrap).
inline int64_t RawBytes(int64_t aRowBytes, int64_t aRows) {
  if (aRowBytes < 0 || aRows < 0 || aRowBytes > kMaxRawBytes) return -1;
  if (aRowBytes > 0 && aRows > kMaxRawBytes / aRowBytes) return -1;
  return aRowBytes * aRows;
}

// The queryer is stateless: before start-up (or after shutdown) a private one answers.
inline const TRastQueryer& Queryer() {
  if (const TRastQueryer* q = TRastQueryer::Instance()) return *q;
  static const TRastQueryer fallback;
  return fallback;
}

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// The colour table of a bitmap as quads with the reserved byte 0.
inline TColorTable QuadTable(const TBitmap& aBmp) {
  TColorTable table;
  for (size_t i = 0; i < 256; ++i) {
    const TAlphaColor c = aBmp.ColorTable()[i];
    table[i] = tagRGBQUAD{AlphaColorB(c), AlphaColorG(c), AlphaColorR(c), 0};
  }
  return table;
}

}  // namespace RastManagerDetail
