// The raster queryer: questions about pictures and colours that change nothing. The basic
// queries every buffer operation rests on (row sizes, bytes per pixel of a pixel format,
// emptiness and colour comparisons), and picture statistics: memory sizes, the raster file
// extensions, the interior average colour, the most frequent difference between two
// pictures, the skeleton test and the automatic threshold. Leans on the raster types and
// the raster manager (scan-line arrays, colour tables).
#pragma once

#include <cstdint>
#include <string>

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

  // --- memory sizes (in double, so huge pictures cannot overflow) ---
  double BitmapSize_Byte(int32_t aBmpWidth, int32_t aBmpHeight, TPixelFormat aBmpPxlFormat) const;
  double BitmapSize_MB00(int32_t aBmpWidth, int32_t aBmpHeight, TPixelFormat aBmpPxlFormat) const;
  // 0 for a missing bitmap.
  double BitmapSize_MB(const TBitmap* aBmp) const;
  // One of ".bmp", ".jpg", ".gif", ".png", ".tif", ".pcx", ".tiff", ".wmf", ".mvi", ".rle",
  // ".rleb", ".rlex", dot included, compared without regard to ASCII case.
  bool IsRasterFile_ByExt(const std::string& sExt) const;

  // --- picture statistics over the interior (the one-pixel frame is left out). Outputs
  // start at 0; false for rows that cannot be walked, true otherwise (also when the
  // interior is empty). ---
  // Round(sum / count) per channel, sums in 64 bits.
  bool GetAverageRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                uint8_t& aR, uint8_t& aG, uint8_t& aB) const;
  bool GetAverageRGB_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               const TColorTable& aColorTable, uint8_t& aR, uint8_t& aG, uint8_t& aB) const;
  bool GetAverageRGB_TBitmap24(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB) const;
  bool GetAverageRGB_TBitmap8(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB) const;
  bool GetAverageRGB_TBitmap(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB) const;
  // The most frequent b - a per channel (ties to the smallest), wrapped to a signed byte:
  // 128 is reported as -128, -129 as 127.
  bool GetMostDifferRGB_Scanline24(const TPConstBGR24sArray& aScanLines, const TPConstBGR24sArray& bScanLines,
                                   int32_t ImageWidth, int32_t ImageHeight, int8_t& dR, int8_t& dG,
                                   int8_t& dB) const;
  bool GetMostDifferRGB_Scanline8(const TPConstRGB8sArray& aScanLines, const TPConstRGB8sArray& bScanLines,
                                  int32_t ImageWidth, int32_t ImageHeight, const TColorTable& aColorTable,
                                  const TColorTable& bColorTable, int8_t& dR, int8_t& dG, int8_t& dB) const;
  // Two non-empty bitmaps of one format and size.
  bool GetMostDifferRGB_TBitmap24(TBitmap* aBmp, TBitmap* bBmp, int8_t& dR, int8_t& dG, int8_t& dB) const;
  bool GetMostDifferRGB_TBitmap8(TBitmap* aBmp, TBitmap* bBmp, int8_t& dR, int8_t& dG, int8_t& dB) const;
  bool GetMostDifferRGB_TBitmap(TBitmap* aBmp, TBitmap* bBmp, int8_t& dR, int8_t& dG, int8_t& dB) const;
  // False when some 5 x 5 block lies wholly off the background index (that of pixel (0, 0));
  // pictures of 4 rows or fewer are skeletons. The colour table is not consulted.
  bool IsSkeleton_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            const TColorTable& aColorTable) const;
  // "A" bitmaps only.
  bool IsSkeleton_TBitmap(TBitmap* aBmp) const;

  // --- thresholds ---
  // Turns a present, non-empty bitmap grey in place unless blIsGrayBitmap; the threshold is
  // left alone and the result is false.
  bool Threashold_Auto(TBitmap* aBmp, bool blIsGrayBitmap, uint8_t& Threashold) const;

private:
  int32_t FReserved = 0;
};
