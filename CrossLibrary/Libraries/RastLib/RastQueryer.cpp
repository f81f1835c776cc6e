#include "RastQueryer.h"

#include <cstdlib>
#include <limits>

int32_t TRastQueryer::BytesPerScanline(int32_t PixelsPerScanline, int32_t BitsPerPixel, int32_t Alignment) const {
  const int64_t align = Alignment;
  const int64_t bits = static_cast<int64_t>(PixelsPerScanline) * BitsPerPixel + align - 1;
  // "and not (alignment - 1)" on the two's complement value, then div 8 truncating.
  const int64_t bytes = (bits & ~(align - 1)) / 8;
  if (bytes > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (bytes < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(bytes);
}

uint8_t TRastQueryer::GetPixelFormatBytes(TPixelFormat aPxlFmt) const {
  switch (aPxlFmt) {
    case TPixelFormat::None: return 0;
    case TPixelFormat::RGB:
    case TPixelFormat::BGR: return 3;
    case TPixelFormat::RGBA:
    case TPixelFormat::BGRA:
    case TPixelFormat::BGR10_A2:
    case TPixelFormat::RGB10_A2:
    case TPixelFormat::RG16F:
    case TPixelFormat::R32F: return 4;
    case TPixelFormat::RGBA16:
    case TPixelFormat::RGBA16F:
    case TPixelFormat::RG32F: return 8;
    case TPixelFormat::BGR_565:
    case TPixelFormat::BGRA4:
    case TPixelFormat::BGR5_A1:
    case TPixelFormat::LA:
    case TPixelFormat::L16:
    case TPixelFormat::R16F: return 2;
    case TPixelFormat::L:
    case TPixelFormat::A: return 1;
    case TPixelFormat::RGBA32F: return 16;
    // Unused by the library: the sizes their names suggest, as the platform stores them.
    case TPixelFormat::LA4: return 1;
    case TPixelFormat::BGR4:
    case TPixelFormat::BGR5: return 2;
  }
  return 0;
}

bool TRastQueryer::IsEmpty_TBitmap(const TBitmap* aBmp) const {
  return aBmp == nullptr || (aBmp->Width() <= 0 && aBmp->Height() <= 0);
}

bool TRastQueryer::IsEmpty(const TImageRaw& aDib) const {
  return aDib.ImgW == 0 || aDib.ImgH == 0 || aDib.pData == nullptr;
}

bool TRastQueryer::IsEqual_TBGR24(const TBGR24& a, const TBGR24& b) const {
  return a.B == b.B && a.G == b.G && a.R == b.R;
}

bool TRastQueryer::IsEqual_TBGR24_32(const TBGR24& a, const tagRGBQUAD& b) const {
  return a.B == b.rgbBlue && a.G == b.rgbGreen && a.R == b.rgbRed;
}

bool TRastQueryer::IsEqual_TBGR24_Tolerance(const TBGR24& a, const TBGR24& b, int32_t tolR, int32_t tolG,
                                            int32_t tolB) const {
  return std::abs(a.B - b.B) < tolB && std::abs(a.G - b.G) < tolG && std::abs(a.R - b.R) < tolR;
}

bool TRastQueryer::IsEqual_TBGR24_TolSquareRGB(const TBGR24& a, const TBGR24& b, int32_t tolSqrRGB) const {
  const int32_t dr = a.R - b.R, dg = a.G - b.G, db = a.B - b.B;
  return dr * dr + dg * dg + db * db < tolSqrRGB;
}

bool TRastQueryer::IsSameColor01(const TBGR24& aBgr24, TAlphaColor aClr) const {
  // Reversed integer layout: blue in bits 16..23, red in 0..7, alpha 0.
  const TAlphaColor c = static_cast<TAlphaColor>(aBgr24.B) << 16 | static_cast<TAlphaColor>(aBgr24.G) << 8 | aBgr24.R;
  return aClr == c;
}

bool TRastQueryer::IsSameColor02(const tagRGBQUAD& aBgrQ, TAlphaColor aClr) const {
  const TAlphaColor c =
      static_cast<TAlphaColor>(aBgrQ.rgbBlue) << 16 | static_cast<TAlphaColor>(aBgrQ.rgbGreen) << 8 | aBgrQ.rgbRed;
  return aClr == c;
}
