// The raster filter: convolution of 24-bit pictures with the 23 built-in 3 x 3 kernels or
// with kernels of any size. Edge pixels are replicated, each channel is Round(sum /
// divisor) (ties to even) clamped to 0 ... 255, and the source is never written. Leans on
// the raster manager (scan-line arrays, bitmap copies).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "FmxBitmap.h"
#include "RastTypes.h"
#include "UtyBase.h"

// The built-in kernels, in table order.
enum TFilterMethod : uint8_t {
  fmEdgeDetect, fmEdgeDetectEX, fmLaplace, fmHipass, fmSharpen, fmSoften, fmEdgeEnhance, fmGauss,
  fmDryPaint, fmDryPaintLight, fmMonoType, fmColorPencil, fmColorEmboss, fmBlur, fmBurn, fmColorNoise,
  fmBump, fmPrewittV, fmPrewittH, fmSobelV, fmSobelH, fmDilation, fmMean
};
constexpr int32_t cFilterMethodCount = 23;

// A fixed 3 x 3 kernel, rows top to bottom.
using T3DRasFilterBox = std::array<std::array<int16_t, 3>, 3>;
// A kernel of any size: rows of weights, every row as long as row 0.
using TRasFilterBox = std::vector<std::vector<int16_t>>;

class TAbstractRastFilter : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastFilter : public TAbstractRastFilter, public TCountedSingleton<TRastFilter> {
public:
  TRastFilter();

  // The built-in kernel and divisor of a method.
  const TRasFilterBox& FilterBox(TFilterMethod aMethod) const;
  uint8_t FilterDivisor(TFilterMethod aMethod) const;

  // --- convolution of rows: target pixel = kernel over the source, centred at (C div 2,
  // R div 2) of an R x C kernel. False for unusable rows, an empty kernel, a row shorter
  // than row 0, or a divisor of 0. The target must be another picture. ---
  bool Filter1_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                          int32_t ImageWidth, int32_t ImageHeight, const TRasFilterBox& FilterBox,
                          uint8_t Divisor) const;
  bool Filter0_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                          int32_t ImageWidth, int32_t ImageHeight, TFilterMethod aFilterType) const;

  // --- bitmaps: a non-empty "BGR" source; nBmp becomes a copy of it, then the filtered
  // picture. "A" pictures are not filtered (false, nothing changed). ---
  bool Filter_TBitmap(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp) const;
  bool Filter_TBitmap24(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp) const;
  bool Filter_TBitmap8(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp) const;
  // Source and target of one format.
  bool FilterBox_TBitmap(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp) const;
  bool FilterBox_TBitmap24(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp) const;
  bool FilterBox_TBitmap8(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor, TBitmap* nBmp) const;
  // The built-in kernel of a method through FilterBox_TBitmap.
  bool FilterBox_TBitmap1(TBitmap* oBmp, TFilterMethod aFilterMethod, TBitmap* nBmp) const;

  // --- kernels ---
  void AssignFilterBox(TRasFilterBox& aFilterBox, const T3DRasFilterBox& frFilterbox) const;
  void AssignFilterBox0(TRasFilterBox& toFilterBox, const TRasFilterBox& frFilterBox) const;
  void Release_TRasFilterBox(TRasFilterBox& aRasFb) const { aRasFb.clear(); }

private:
  std::array<TRasFilterBox, cFilterMethodCount> FBoxes;
};
