/*
 * Turns pictures grey in place, at whichever level the caller holds: pixel rows, a colour table or
 * a bitmap. Bitmap calls narrow down by pixel format: BGR pictures are mapped and their rows
 * rewritten, while A pictures keep their pixels and get a recoloured table. Both routes end in the
 * same per-colour formula, so they agree on the grey of a given colour. Refusals travel back up as
 * false.
 */
#include "RastProcessor.h"

#include <algorithm>

#include "RastManager.h"
#include "RastQueryer.h"
#include "RastRowBand.h"

namespace {

// Unmaps a bitmap when the work on its rows ends, also when an exception passes.
class TUnmapGuard {
public:
  TUnmapGuard(TBitmap* aBmp, TBitmapData& aData) : FBmp(aBmp), FData(aData) {}
  ~TUnmapGuard() { FBmp->Unmap(FData); }
  TUnmapGuard(const TUnmapGuard&) = delete;
  TUnmapGuard& operator=(const TUnmapGuard&) = delete;

private:
  TBitmap* FBmp;
  // A reference, because the guard is built before the mapping call fills the data.
  TBitmapData& FData;
};

// The grey level of one pixel. The V of the HSV model is the largest channel.
template <TGrayScaleMethod Method>
inline uint8_t GreyLevel(uint8_t r, uint8_t g, uint8_t b) {
  if constexpr (Method == gsRGB) {
    // The sum is formed as int, so 765 does not overflow. For 200, 100, 50 this gives 350 / 3 =
    // 116, where the other branch gives 200.
    return static_cast<uint8_t>((r + g + b) / 3);
  } else {
    return std::max({r, g, b});
  }
}

template <TGrayScaleMethod Method>
void GreyRows(const TPConstBGR24sArray& aScanLines, int32_t aWidth, int32_t aHeight) {
  // Each call writes just the rows aY0 to aY1 - 1 and shares no changing state, so bands do not
  // depend on each other's order.
  ForEachRowBand(aHeight, int64_t{3} * aWidth, [&](int32_t aY0, int32_t aY1) {
    for (int32_t y = aY0; y < aY1; ++y) {
      TBGR24* row = aScanLines[static_cast<size_t>(y)];
      for (int32_t x = 0; x < aWidth; ++x) {
        TBGR24& p = row[x];
        const uint8_t v = GreyLevel<Method>(p.R, p.G, p.B);
        p = TBGR24{v, v, v};
      }
    }
  });
}

}  // namespace

bool TRastProcessor::GrayScale_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                          int32_t ImageHeight, TGrayScaleMethod aMethod) const {
  if (aScanLines.empty() || ImageWidth > cMaxRowPixels || ImageWidth < 0 || ImageHeight < 0) return false;
  // Rows the array does not have cannot be reached.
  if (aScanLines.size() < static_cast<size_t>(ImageHeight)) return false;
  // Chosen once per picture, which keeps the test out of the pixel loop.
  if (aMethod == gsHSV)
    GreyRows<gsHSV>(aScanLines, ImageWidth, ImageHeight);
  else
    GreyRows<gsRGB>(aScanLines, ImageWidth, ImageHeight);
  return true;
}

bool TRastProcessor::GrayScale_TColorTable(TColorTable& aColorTable, TGrayScaleMethod aMethod) const {
  for (tagRGBQUAD& e : aColorTable) {
    const uint8_t v = aMethod == gsHSV ? GreyLevel<gsHSV>(e.rgbRed, e.rgbGreen, e.rgbBlue)
                                       : GreyLevel<gsRGB>(e.rgbRed, e.rgbGreen, e.rgbBlue);
    e.rgbRed = e.rgbGreen = e.rgbBlue = v;
  }
  return true;
}

bool TRastProcessor::GrayScale_TBitmap24(TBitmap* aBmp, TGrayScaleMethod aMethod) const {
  if (TRastQueryer::Instance()->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != TPixelFormat::BGR) return false;
  const TRastManager& rm = *TRastManager::Instance();
  TPConstBGR24sArray lines;
  TBitmapData data;
  // Declared after data, so it is destroyed first and still finds data alive.
  TUnmapGuard unmap(aBmp, data);
  if (!rm.CreateBGR24Scanlines_TBitmap(aBmp, lines, data, true)) return false;
  return GrayScale_Scanline24(lines, aBmp->Width(), aBmp->Height(), aMethod);
}

bool TRastProcessor::GrayScale_TBitmap8(TBitmap* aBmp, TGrayScaleMethod aMethod) const {
  if (TRastQueryer::Instance()->IsEmpty_TBitmap(aBmp) || aBmp->PixelFormat() != TPixelFormat::A) return false;
  const TRastManager& rm = *TRastManager::Instance();
  TColorTable table{};
  int32_t count = 0;
  rm.GetTColorTable(aBmp, table, count);
  GrayScale_TColorTable(table, aMethod);
  // The greys were computed in a local table; without this step the bitmap would stay unchanged.
  rm.AssignPalette_TColorTable(aBmp, table);
  return true;
}

bool TRastProcessor::GrayScale_TBitmap(TBitmap* aBmp, TGrayScaleMethod aMethod) const {
  if (TRastQueryer::Instance()->IsEmpty_TBitmap(aBmp)) return false;
  switch (aBmp->PixelFormat()) {
    case TPixelFormat::BGR:
      return GrayScale_TBitmap24(aBmp, aMethod);
    case TPixelFormat::A:
      return GrayScale_TBitmap8(aBmp, aMethod);
    default:
      return false;
  }
}

bool TRastProcessor::GrayScale(TBitmap* oBmp, TBitmap& nBmp, TGrayScaleMethod aMethod) const {
  if (TRastQueryer::Instance()->IsEmpty_TBitmap(oBmp)) return false;
  // Skipped when both are the same bitmap, which then turns grey in place. The copy precedes the
  // format check, so an unsupported format returns false but leaves nBmp as a coloured copy.
  if (oBmp != &nBmp) nBmp.Assign(*oBmp);
  return GrayScale_TBitmap(&nBmp, aMethod);
}

bool TRastProcessor::GrayScale_TBitmap(TBitmap* oBmp, TBitmap& nBmp, TGrayScaleMethod aMethod) const {
  return GrayScale(oBmp, nBmp, aMethod);
}
