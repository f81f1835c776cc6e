#include "RastPainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "RastManager.h"
#include "RastQueryer.h"
#include "RastRowBand.h"
#include "RastSimd.h"

namespace {

// ---------------------------------------------------------------------------------------
// Fill rectangles

// Normalises the rectangle and intersects it with the canvas; false when nothing is left.
bool ClipFillRect(const TRect& aRect, int32_t aWidth, int32_t aHeight, int32_t& aLeft, int32_t& aTop,
                  int32_t& aRight, int32_t& aBottom) {
  aLeft = std::max(std::min(aRect.Left, aRect.Right), 0);
  aRight = std::min(std::max(aRect.Left, aRect.Right), aWidth - 1);
  aTop = std::max(std::min(aRect.Top, aRect.Bottom), 0);
  aBottom = std::min(std::max(aRect.Top, aRect.Bottom), aHeight - 1);
  return aLeft <= aRight && aTop <= aBottom;
}

uint8_t* RowAt(void* aScan0, int32_t aRowBytes, int32_t aRow) {
  return static_cast<uint8_t*>(aScan0) + static_cast<ptrdiff_t>(aRow) * aRowBytes;
}

// Unmaps a bitmap and empties its scan-line array when the painting ends, on every exit.
template <class TLines>
class TPaintGuard {
public:
  TPaintGuard(TBitmap* aBmp, TLines& aLines) : FBmp(aBmp), FLines(aLines) {}
  ~TPaintGuard() {
    FBmp->Unmap(Data);
    FLines.clear();
  }
  TPaintGuard(const TPaintGuard&) = delete;
  TPaintGuard& operator=(const TPaintGuard&) = delete;
  TBitmapData Data;

private:
  TBitmap* FBmp;
  TLines& FLines;
};

// ---------------------------------------------------------------------------------------
// Byte orders of the painted formats. Each format gets its own instantiation of the pixel
// loops, so the inner loops never test the format.

struct TOrderBGRA {
  static constexpr int Bpp = 4, R = 2, G = 1, B = 0;
};
struct TOrderRGBA {
  static constexpr int Bpp = 4, R = 0, G = 1, B = 2;
};
struct TOrderBGR {
  static constexpr int Bpp = 3, R = 2, G = 1, B = 0;
};
struct TOrderRGB {
  static constexpr int Bpp = 3, R = 0, G = 1, B = 2;
};

// A pixel's bytes in memory order (alpha 255 in the fourth byte), as one 32-bit word.
template <class Order>
uint32_t PackPixel(uint8_t r, uint8_t g, uint8_t b) {
  uint8_t bytes[4] = {0, 0, 0, 255};
  bytes[Order::R] = r;
  bytes[Order::G] = g;
  bytes[Order::B] = b;
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

// ---------------------------------------------------------------------------------------
// The wheel's geometry. Hue and saturation are packed into one index H * 256 + S.

constexpr int32_t kHueCount = 361;  // hues 0..360 (the wheel produces 1..360)

// Largest integer r with r * r <= a (a >= 0).
int64_t ISqrt(int64_t a) {
  int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(a)));
  while (r * r > a) --r;
  while ((r + 1) * (r + 1) <= a) ++r;
  return r;
}

// Colours of wheel indices at one value level, in a format's byte order.
template <class Order>
class TWheelColors {
public:
  TWheelColors(const TRastManager& aManager, uint8_t aValue, bool aTabulate) : FManager(aManager), FValue(aValue) {
    if (!aTabulate) return;
    FTable.resize(static_cast<size_t>(kHueCount) * 256);
    for (uint32_t h = 0; h < kHueCount; ++h)
      for (uint32_t s = 0; s < 256; ++s) FTable[h * 256 + s] = Direct(h * 256 + s);
  }
  uint32_t operator()(uint32_t aIdx) const { return FTable.empty() ? Direct(aIdx) : FTable[aIdx]; }

private:
  uint32_t Direct(uint32_t aIdx) const {
    uint8_t r, g, b;
    FManager.ColorHSV2RGB(static_cast<uint16_t>(aIdx >> 8), static_cast<uint8_t>(aIdx & 255), FValue, r, g, b);
    return PackPixel<Order>(r, g, b);
  }
  const TRastManager& FManager;
  uint8_t FValue;
  std::vector<uint32_t> FTable;
};

template <class Order, class Lines>
void PaintWheel(const Lines& aLines, int32_t aWidth, int32_t aSize, int32_t aRad, uint8_t aValue) {
  const int64_t rad2 = static_cast<int64_t>(aRad) * aRad;
  // Tabulating all hue-saturation pairs pays once the disc has more pixels than the table.
  const bool tabulate = 3 * rad2 > static_cast<int64_t>(kHueCount) * 256;
  const TWheelColors<Order> colors(*TRastManager::Instance(), aValue, tabulate);
  // A wheel pixel costs some twenty operations, so a row counts twenty per pixel of width.
  ForEachRowBand(aSize, int64_t{20} * aSize, [&](int32_t aY0, int32_t aY1) {
    std::vector<uint32_t> idx(static_cast<size_t>(2 * aRad + 1));
    for (int32_t y = aY0; y < aY1; ++y) {
      const int32_t dy = y - aRad;
      // The row's pixels with dx^2 + dy^2 <= rad^2, found exactly in integers.
      const int64_t half = ISqrt(rad2 - static_cast<int64_t>(dy) * dy);
      const int32_t x0 = static_cast<int32_t>(std::max<int64_t>(aRad - half, 0));
      const int32_t x1 = static_cast<int32_t>(std::min<int64_t>(aRad + half, aWidth - 1));
      if (x1 < x0) continue;
      const int32_t n = x1 - x0 + 1;
      RastWheelRowIndices(x0 - aRad, n, dy, aRad, idx.data());
      uint8_t* p = reinterpret_cast<uint8_t*>(aLines[static_cast<size_t>(y)]) + static_cast<ptrdiff_t>(x0) * Order::Bpp;
      for (int32_t i = 0; i < n; ++i, p += Order::Bpp) {
        const uint32_t c = colors(idx[static_cast<size_t>(i)]);
        std::memcpy(p, &c, Order::Bpp);
      }
    }
  });
}

// ---------------------------------------------------------------------------------------
// Ramps: one row of colours, computed once and written into every row. Only the red,
// green and blue bytes are written; alpha keeps the background's.

struct TRampColor {
  uint8_t R, G, B;
};

template <class Order, class Lines>
void PaintRamp(const Lines& aLines, int32_t aHeight, const std::vector<TRampColor>& aRamp) {
  ForEachRowBand(aHeight, static_cast<int64_t>(aRamp.size()) * Order::Bpp, [&](int32_t aY0, int32_t aY1) {
    for (int32_t y = aY0; y < aY1; ++y) {
      uint8_t* p = reinterpret_cast<uint8_t*>(aLines[static_cast<size_t>(y)]);
      for (const TRampColor& c : aRamp) {
        p[Order::R] = c.R;
        p[Order::G] = c.G;
        p[Order::B] = c.B;
        p += Order::Bpp;
      }
    }
  });
}

// Low 8 bits of Round(v); NaN and infinities give 0. fmod of the rounded value is exact
// for every magnitude, so huge products wrap like ordinary ones.
uint8_t LowByteOfRound(double v) {
  if (!std::isfinite(v)) return 0;
  double m = std::fmod(std::nearbyint(v), 256.0);
  if (m < 0) m += 256.0;
  return static_cast<uint8_t>(m);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TRastPainter::TRastPainter() : TAbstractRastPainter("TRastPainter") {
  FPImgLines8.resize(768);
  FPImgLines24.resize(768);
  FPAlphaLines24.resize(768);
}

TRastPainter::~TRastPainter() = default;

void TRastPainter::ReturnMemory() {
  TPConstRGB8sArray().swap(FPImgLines8);
  TPConstBGR24sArray().swap(FPImgLines24);
  TPConstBGR24sArray().swap(FPAlphaLines24);
}

// --- fills ------------------------------------------------------------------------------

void TRastPainter::FillScan0(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                             TAlphaColor aColor, int32_t cnvBytesPerPixel, const TRect* pFillRect) const {
  if (CnvScan0 == nullptr || cnvBytesPerPixel < 1 || CnvWidth <= 0 || CnvHeight <= 0) return;
  int32_t left = 0, top = 0, right = CnvWidth - 1, bottom = CnvHeight - 1;
  if (pFillRect != nullptr && !ClipFillRect(*pFillRect, CnvWidth, CnvHeight, left, top, right, bottom)) return;

  // The colour's bytes in memory order B, G, R, A; a wider pixel gets zeros after them.
  const uint8_t colorBytes[4] = {AlphaColorB(aColor), AlphaColorG(aColor), AlphaColorR(aColor),
                                 static_cast<uint8_t>(aColor >> 24)};
  const size_t bpp = static_cast<size_t>(cnvBytesPerPixel);
  const size_t spanBytes = static_cast<size_t>(right - left + 1) * bpp;
  const size_t offset = static_cast<size_t>(left) * bpp;

  // The first row's run is built by doubling, every other row copies it.
  uint8_t* first = RowAt(CnvScan0, cnvRowBytes, top) + offset;
  std::memset(first, 0, bpp);
  std::memcpy(first, colorBytes, std::min<size_t>(bpp, 4));
  for (size_t done = bpp; done < spanBytes;) {
    const size_t n = std::min(done, spanBytes - done);
    std::memcpy(first + done, first, n);
    done += n;
  }
  ForEachRowBand(bottom - top, static_cast<int64_t>(spanBytes), [&](int32_t aY0, int32_t aY1) {
    for (int32_t y = top + 1 + aY0; y <= top + aY1; ++y)
      std::memcpy(RowAt(CnvScan0, cnvRowBytes, y) + offset, first, spanBytes);
  });
}

void TRastPainter::FillScan0_1Bit(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                                  TAlphaColor aColor, const TRect* pFillRect) const {
  if (CnvScan0 == nullptr || CnvWidth <= 0 || CnvHeight <= 0) return;
  const uint8_t fill = aColor == 0xFF000000u ? 0x00 : 0xFF;
  if (pFillRect == nullptr) {
    const size_t rowBytes = static_cast<size_t>(std::abs(int64_t{cnvRowBytes}));
    ForEachRowBand(CnvHeight, static_cast<int64_t>(rowBytes), [&](int32_t aY0, int32_t aY1) {
      for (int32_t y = aY0; y < aY1; ++y) std::memset(RowAt(CnvScan0, cnvRowBytes, y), fill, rowBytes);
    });
    return;
  }
  int32_t left, top, right, bottom;
  if (!ClipFillRect(*pFillRect, CnvWidth, CnvHeight, left, top, right, bottom)) return;
  const int32_t firstByte = left >> 3, lastByte = right >> 3;
  // Bits of the run within its first and last byte (pixel x is bit 7 - x mod 8).
  const uint8_t firstMask = static_cast<uint8_t>(0xFFu >> (left & 7));
  const uint8_t lastMask = static_cast<uint8_t>(0xFFu << (7 - (right & 7)));
  const auto merge = [fill](uint8_t& b, uint8_t mask) { b = static_cast<uint8_t>((b & ~mask) | (fill & mask)); };
  ForEachRowBand(bottom - top + 1, lastByte - firstByte + 1, [&](int32_t aY0, int32_t aY1) {
    for (int32_t y = top + aY0; y < top + aY1; ++y) {
      uint8_t* row = RowAt(CnvScan0, cnvRowBytes, y);
      if (firstByte == lastByte) {
        merge(row[firstByte], static_cast<uint8_t>(firstMask & lastMask));
        continue;
      }
      merge(row[firstByte], firstMask);
      if (lastByte - firstByte > 1) std::memset(row + firstByte + 1, fill, static_cast<size_t>(lastByte - firstByte - 1));
      merge(row[lastByte], lastMask);
    }
  });
}

void TRastPainter::FillTBitmap(TBitmap* aBmp, TAlphaColor aColor, const TRect* pFillRect) const {
  if (aBmp == nullptr || aBmp->Width() < 1 || aBmp->Height() < 1) return;
  uint8_t* scan0 = nullptr;
  int32_t rowBytes = 0, bits = 0;
  bool upward = false;
  TBitmapData data;
  TRastManager::Instance()->GetTBitmapScan0Data(aBmp, scan0, rowBytes, bits, upward, data, true);
  // Routed by format: "L" stores 1 bit per pixel.
  if (scan0 != nullptr) {
    if (aBmp->PixelFormat() == TPixelFormat::L || bits == 1)
      FillScan0_1Bit(scan0, rowBytes, aBmp->Width(), aBmp->Height(), aColor, pFillRect);
    else if (bits >= 8)
      FillScan0(scan0, rowBytes, aBmp->Width(), aBmp->Height(), aColor, bits / 8, pFillRect);
  }
  aBmp->Unmap(data);
}

// --- colour-selection pictures ------------------------------------------------------------

bool TRastPainter::Paint_HueSaturationCircle(TBitmap* aBmp, int32_t ValueLevel, TAlphaColor BackgroundColor) {
  if (TRastQueryer::Instance()->IsEmpty_TBitmap(aBmp)) return false;
  FillTBitmap(aBmp, BackgroundColor | 0xFF000000u, nullptr);
  const int32_t size = std::min(aBmp->Width(), aBmp->Height());
  if (size <= 0) return false;
  const int32_t rad = size / 2;
  if (rad == 0) return false;
  // A level outside the byte range would wrap (256 painting black); it is clamped instead.
  const uint8_t value = static_cast<uint8_t>(std::clamp(ValueLevel, 0, 255));
  const int32_t width = aBmp->Width();
  const TRastManager& rm = *TRastManager::Instance();

  switch (aBmp->PixelFormat()) {
    case TPixelFormat::BGRA:
    case TPixelFormat::RGBA: {
      TPaintGuard guard(aBmp, FPImgLines32);
      if (!rm.CreateBGR32Scanlines_TBitmap(aBmp, FPImgLines32, guard.Data, true)) return false;
      if (aBmp->PixelFormat() == TPixelFormat::BGRA)
        PaintWheel<TOrderBGRA>(FPImgLines32, width, size, rad, value);
      else
        PaintWheel<TOrderRGBA>(FPImgLines32, width, size, rad, value);
      return true;
    }
    case TPixelFormat::BGR:
    case TPixelFormat::RGB: {
      // The 24-bit scan-line array exists only for "BGR"; an "RGB" bitmap stops here.
      TPaintGuard guard(aBmp, FPImgLines24);
      if (!rm.CreateBGR24Scanlines_TBitmap(aBmp, FPImgLines24, guard.Data, true)) return false;
      if (aBmp->PixelFormat() == TPixelFormat::BGR)
        PaintWheel<TOrderBGR>(FPImgLines24, width, size, rad, value);
      else
        PaintWheel<TOrderRGB>(FPImgLines24, width, size, rad, value);
      return true;
    }
    default:
      return false;
  }
}

namespace {

// Paints one row of ramp colours into every row of a "BGRA", "RGBA", "BGR" (or "RGB")
// bitmap through its scan-line array; false for other formats or when the array cannot be
// built.
// The formats PaintRampRows paints.
bool IsRampFormat(TPixelFormat f) {
  return f == TPixelFormat::BGRA || f == TPixelFormat::RGBA || f == TPixelFormat::BGR || f == TPixelFormat::RGB;
}

bool PaintRampRows(TBitmap* aBmp, const std::vector<TRampColor>& aRamp, TPConstBGR32sArray& aLines32,
                   TPConstBGR24sArray& aLines24) {
  const TRastManager& rm = *TRastManager::Instance();
  const int32_t height = aBmp->Height();
  switch (aBmp->PixelFormat()) {
    case TPixelFormat::BGRA:
    case TPixelFormat::RGBA: {
      TPaintGuard guard(aBmp, aLines32);
      if (!rm.CreateBGR32Scanlines_TBitmap(aBmp, aLines32, guard.Data, true)) return false;
      if (aBmp->PixelFormat() == TPixelFormat::BGRA)
        PaintRamp<TOrderBGRA>(aLines32, height, aRamp);
      else
        PaintRamp<TOrderRGBA>(aLines32, height, aRamp);
      return true;
    }
    case TPixelFormat::BGR:
    case TPixelFormat::RGB: {
      TPaintGuard guard(aBmp, aLines24);
      if (!rm.CreateBGR24Scanlines_TBitmap(aBmp, aLines24, guard.Data, true)) return false;
      if (aBmp->PixelFormat() == TPixelFormat::BGR)
        PaintRamp<TOrderBGR>(aLines24, height, aRamp);
      else
        PaintRamp<TOrderRGB>(aLines24, height, aRamp);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool TRastPainter::Paint_HSVGradient(TBitmap* aBmp, THSVMode aHSV, uint16_t aHue, uint8_t aSaturation,
                                     uint8_t aValue, TAlphaColor BackgroundColor) {
  if (TRastQueryer::Instance()->IsEmpty_TBitmap(aBmp)) return false;
  FillTBitmap(aBmp, BackgroundColor | 0xFF000000u, nullptr);
  // A bitmap with a side of 0 is not "empty" but has no pixel to paint.
  if (aBmp->Width() < 1 || aBmp->Height() < 1) return false;
  const TRastManager& rm = *TRastManager::Instance();
  const int32_t columns = std::min(aBmp->Width(), 256);
  std::vector<TRampColor> ramp(static_cast<size_t>(columns));
  for (int32_t c = 0; c < columns; ++c) {
    TRampColor& px = ramp[static_cast<size_t>(c)];
    const uint8_t level = static_cast<uint8_t>(c);
    switch (aHSV) {
      case cHue:
        rm.ColorHSV2RGB(static_cast<uint16_t>(MulDivRound(360, c, 255)), aSaturation, aValue, px.R, px.G, px.B);
        break;
      case cSaturation:
        rm.ColorHSV2RGB(aHue, level, aValue, px.R, px.G, px.B);
        break;
      case cValue:
        rm.ColorHSV2RGB(aHue, aSaturation, level, px.R, px.G, px.B);
        break;
    }
  }
  return PaintRampRows(aBmp, ramp, FPImgLines32, FPImgLines24);
}

bool TRastPainter::Paint_RGBGradient(TBitmap* aBmp, double ratioR, double ratioG, double ratioB,
                                     TAlphaColor BackgroundColor) {
  if (TRastQueryer::Instance()->IsEmpty_TBitmap(aBmp)) return false;
  FillTBitmap(aBmp, BackgroundColor | 0xFF000000u, nullptr);
  // A size without area (0 x 5) is no failure: there is nothing to paint.
  if (aBmp->Width() < 1 || aBmp->Height() < 1) return IsRampFormat(aBmp->PixelFormat());
  const int32_t columns = aBmp->Width();
  std::vector<TRampColor> ramp(static_cast<size_t>(columns));
  for (int32_t c = 0; c < columns; ++c) {
    const double x = c;
    ramp[static_cast<size_t>(c)] = TRampColor{LowByteOfRound(x * ratioR), LowByteOfRound(x * ratioG),
                                              LowByteOfRound(x * ratioB)};
  }
  return PaintRampRows(aBmp, ramp, FPImgLines32, FPImgLines24);
}
