// Shared plumbing of the raster processor's container families: the row checks of the
// scan-line forms, the map-run-unmap of the bitmap forms, the colour-table round trip of
// the 8-bit forms and the dispatch by pixel format. Used by the processor's sources and
// the filter; nothing here is part of the public interface.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "FmxBitmap.h"
#include "RastManager.h"
#include "RastQueryer.h"
#include "RastTypes.h"

namespace rast_rows {

// A scan-line array can be walked for a picture of this size: not empty, at least one row
// pointer per picture row, and a width of 0 ... 5,000,000.
template <class TRow>
inline bool Usable(const std::vector<TRow*>& aLines, int32_t aWidth, int32_t aHeight) {
  return !aLines.empty() && aWidth >= 0 && aWidth <= cMaxRowPixels && aHeight >= 0 &&
         aLines.size() >= static_cast<size_t>(aHeight);
}

// Unmaps a bitmap when the work on its rows ends, also when an exception passes.
class TMapping {
public:
  explicit TMapping(TBitmap* aBmp) : FBmp(aBmp) {}
  ~TMapping() {
    if (FBmp != nullptr) FBmp->Unmap(Data);
  }
  TMapping(const TMapping&) = delete;
  TMapping& operator=(const TMapping&) = delete;
  TBitmapData Data;

private:
  TBitmap* FBmp;
};

inline bool IsBitmapOf(const TBitmap* aBmp, TPixelFormat aFormat) {
  return !TRastQueryer::Instance()->IsEmpty_TBitmap(aBmp) && aBmp->PixelFormat() == aFormat;
}

// Runs aRun(lines, width, height) on the rows of a non-empty "BGR" bitmap; false otherwise.
template <class F>
bool OnBGR24Rows(TBitmap* aBmp, bool aReadWrite, F&& aRun) {
  if (!IsBitmapOf(aBmp, TPixelFormat::BGR)) return false;
  TPConstBGR24sArray lines;
  TMapping map(aBmp);
  if (!TRastManager::Instance()->CreateBGR24Scanlines_TBitmap(aBmp, lines, map.Data, aReadWrite)) return false;
  return aRun(lines, aBmp->Width(), aBmp->Height());
}

// The same for the index rows of a non-empty "A" bitmap.
template <class F>
bool OnRGB8Rows(TBitmap* aBmp, bool aReadWrite, F&& aRun) {
  if (!IsBitmapOf(aBmp, TPixelFormat::A)) return false;
  TPConstRGB8sArray lines;
  TMapping map(aBmp);
  if (!TRastManager::Instance()->CreateRGB8Scanlines_TBitmap(aBmp, lines, map.Data, aReadWrite)) return false;
  return aRun(lines, aBmp->Width(), aBmp->Height());
}

// Runs aRun(table) on the colour table of a non-empty "A" bitmap and writes the table back.
template <class F>
bool OnColorTable(TBitmap* aBmp, F&& aRun) {
  if (!IsBitmapOf(aBmp, TPixelFormat::A)) return false;
  const TRastManager& rm = *TRastManager::Instance();
  TColorTable table{};
  int32_t count = 0;
  rm.GetTColorTable(aBmp, table, count);
  const bool ok = aRun(table);
  rm.AssignPalette_TColorTable(aBmp, table);
  return ok;
}

// "BGR" to the 24-bit member, "A" to the 8-bit member; missing, empty or other bitmaps false.
template <class F24, class F8>
bool Dispatch(TBitmap* aBmp, F24&& aOn24, F8&& aOn8) {
  if (TRastQueryer::Instance()->IsEmpty_TBitmap(aBmp)) return false;
  switch (aBmp->PixelFormat()) {
    case TPixelFormat::BGR: return aOn24();
    case TPixelFormat::A: return aOn8();
    default: return false;
  }
}

// Two pictures of one format and size, both non-empty.
inline bool SameShape(const TBitmap* a, const TBitmap* b) {
  const TRastQueryer& q = *TRastQueryer::Instance();
  return !q.IsEmpty_TBitmap(a) && !q.IsEmpty_TBitmap(b) && a->PixelFormat() == b->PixelFormat() &&
         a->Width() == b->Width() && a->Height() == b->Height();
}

// Three 256-entry maps, one per channel, in pixel byte order (blue, green, red).
struct TChannelMaps {
  uint8_t B[256], G[256], R[256];
};

// Every pixel of the picture through its channel maps, in row bands.
void ApplyChannelMaps(const TPConstBGR24sArray& aLines, int32_t aWidth, int32_t aHeight, const TChannelMaps& aMaps);
// The 256 colour-table entries through the maps; the fourth byte is left alone.
void ApplyChannelMaps(TColorTable& aTable, const TChannelMaps& aMaps);

}  // namespace rast_rows
