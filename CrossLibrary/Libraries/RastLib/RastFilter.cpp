#include "RastFilter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

#include "RastManager.h"
#include "RastPictureRows.h"
#include "RastRowBand.h"

namespace {

struct TBuiltInKernel {
  T3DRasFilterBox Box;
  uint8_t Divisor;
};

constexpr TBuiltInKernel kKernels[cFilterMethodCount] = {
    {{{{1, 1, 1}, {1, -2, 1}, {-1, -1, -1}}}, 1},    // fmEdgeDetect
    {{{{-1, -5, 2}, {0, 1, -3}, {3, -1, 4}}}, 1},    // fmEdgeDetectEX
    {{{{-1, -1, -1}, {-1, 8, -1}, {-1, -1, -1}}}, 1},  // fmLaplace
    {{{{-1, -1, -1}, {-1, 9, -1}, {-1, -1, -1}}}, 1},  // fmHipass
    {{{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}}, 1},    // fmSharpen
    {{{{2, 2, 2}, {2, 0, 2}, {2, 2, 2}}}, 16},       // fmSoften
    {{{{0, -1, 0}, {-1, 5, -1}, {0, -1, 0}}}, 1},    // fmEdgeEnhance
    {{{{1, 2, 1}, {2, 4, 2}, {1, 2, 1}}}, 8},        // fmGauss
    {{{{-3, 3, -2}, {-5, 4, 2}, {-5, 4, 3}}}, 1},    // fmDryPaint
    {{{{-2, -4, 3}, {-3, 2, 1}, {0, 1, 4}}}, 1},     // fmDryPaintLight
    {{{{0, -3, 2}, {3, -1, -1}, {4, -4, 0}}}, 2},    // fmMonoType
    {{{{4, -4, -2}, {-4, 1, 3}, {2, -4, 3}}}, 2},    // fmColorPencil
    {{{{1, 0, 1}, {0, 0, 0}, {1, 0, -2}}}, 1},       // fmColorEmboss
    {{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9},        // fmBlur
    {{{{1, 1, 1}, {3, -2, 1}, {-1, -1, -1}}}, 1},    // fmBurn
    {{{{3, -5, 3}, {0, 5, 1}, {-5, 2, -4}}}, 4},     // fmColorNoise
    {{{{3, 0, -3}, {3, 1, -3}, {3, 0, -3}}}, 1},     // fmBump
    {{{{-1, 0, 1}, {-1, 0, 1}, {-1, 0, 1}}}, 1},     // fmPrewittV
    {{{{1, 1, 1}, {0, 0, 0}, {-1, -1, -1}}}, 1},     // fmPrewittH
    {{{{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}}, 1},     // fmSobelV
    {{{{1, 2, 1}, {0, 0, 0}, {-1, -2, -1}}}, 1},     // fmSobelH
    {{{{0, 1, 2}, {1, 0, 1}, {2, 1, 0}}}, 1},        // fmDilation
    {{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 9},        // fmMean
};

// One weight of the kernel and where it reads: dy rows and dx pixels from the target.
struct TTap {
  int32_t Weight, Dy, Dx;
};

// Round(a / d) with ties to even, for d >= 1, in integers: exact, and equal to rounding
// the double quotient, because |a| < 2^53 and a non-tie lies at least 1/(2d) from a tie.
template <class TAcc>
inline TAcc RoundDiv(TAcc a, TAcc d) {
  TAcc q = a / d, r = a % d;
  if (r < 0) r += d, q -= 1;  // floor division
  const TAcc twice = 2 * r;
  if (twice > d || (twice == d && (q & 1) != 0)) ++q;
  return q;
}

// The convolution of rows y0 ... y1 - 1. acc holds one row of channel sums; each tap adds
// its weight times the source row shifted by dx, the part inside the picture in one
// straight loop, the clamped edge pixels apart.
template <class TAcc>
void ConvolveRows(const TPConstBGR24sArray& src, const TPConstBGR24sArray& dst, int32_t W, int32_t H,
                  const std::vector<TTap>& taps, int32_t divisor, int32_t y0, int32_t y1) {
  const size_t n = static_cast<size_t>(W) * 3;
  std::vector<TAcc> acc(n);
  int32_t shift = -1;  // a power-of-two divisor as a shift
  if ((divisor & (divisor - 1)) == 0) shift = std::countr_zero(static_cast<uint32_t>(divisor));
  for (int32_t y = y0; y < y1; ++y) {
    std::fill(acc.begin(), acc.end(), TAcc{0});
    for (const TTap& t : taps) {
      const int32_t sy = std::clamp(y + t.Dy, 0, H - 1);
      const uint8_t* s = reinterpret_cast<const uint8_t*>(src[static_cast<size_t>(sy)]);
      const TAcc w = t.Weight;
      // Columns x whose source x + dx lies inside the picture.
      const int32_t x0 = std::clamp(-t.Dx, 0, W), x1 = std::clamp(W - t.Dx, x0, W);
      TAcc* a = acc.data();
      const uint8_t* sp = s + static_cast<ptrdiff_t>(t.Dx) * 3;
      for (size_t j = static_cast<size_t>(x0) * 3; j < static_cast<size_t>(x1) * 3; ++j) a[j] += w * sp[j];
      for (int32_t x = 0; x < x0; ++x)
        for (int32_t c = 0; c < 3; ++c) a[x * 3 + c] += w * s[c];
      const uint8_t* last = s + static_cast<ptrdiff_t>(W - 1) * 3;
      for (int32_t x = x1; x < W; ++x)
        for (int32_t c = 0; c < 3; ++c) a[x * 3 + c] += w * last[c];
    }
    uint8_t* d = reinterpret_cast<uint8_t*>(dst[static_cast<size_t>(y)]);
    const TAcc* a = acc.data();
    if (shift == 0) {
      for (size_t j = 0; j < n; ++j) d[j] = static_cast<uint8_t>(std::clamp<TAcc>(a[j], 0, 255));
    } else if (shift > 0) {
      // Ties to even with a shift: add half - 1, plus 1 when the kept part is odd.
      const TAcc half = TAcc{1} << (shift - 1);
      for (size_t j = 0; j < n; ++j) {
        const TAcc v = a[j];
        const TAcc q = (v + half - 1 + ((v >> shift) & 1)) >> shift;
        d[j] = static_cast<uint8_t>(std::clamp<TAcc>(q, 0, 255));
      }
    } else {
      for (size_t j = 0; j < n; ++j)
        d[j] = static_cast<uint8_t>(std::clamp<TAcc>(RoundDiv<TAcc>(a[j], divisor), 0, 255));
    }
  }
}

}  // namespace

TRastFilter::TRastFilter() : TAbstractRastFilter("TRastFilter") {
  for (int32_t m = 0; m < cFilterMethodCount; ++m) AssignFilterBox(FBoxes[static_cast<size_t>(m)], kKernels[m].Box);
}

const TRasFilterBox& TRastFilter::FilterBox(TFilterMethod aMethod) const {
  return FBoxes[static_cast<size_t>(aMethod) % cFilterMethodCount];
}

uint8_t TRastFilter::FilterDivisor(TFilterMethod aMethod) const {
  return kKernels[static_cast<size_t>(aMethod) % cFilterMethodCount].Divisor;
}

bool TRastFilter::Filter1_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                                     int32_t ImageWidth, int32_t ImageHeight, const TRasFilterBox& FilterBox,
                                     uint8_t Divisor) const {
  if (!rast_rows::Usable(oScanLines, ImageWidth, ImageHeight) ||
      !rast_rows::Usable(nScanLines, ImageWidth, ImageHeight))
    return false;
  // A zero divisor or a row shorter than row 0 would divide by zero or read past the row.
  if (Divisor == 0 || FilterBox.empty() || FilterBox[0].empty()) return false;
  const size_t cols = FilterBox[0].size();
  for (const auto& row : FilterBox)
    if (row.size() < cols) return false;
  if (ImageWidth == 0 || ImageHeight == 0) return true;
  const int32_t R = static_cast<int32_t>(FilterBox.size()), C = static_cast<int32_t>(cols);
  std::vector<TTap> taps;
  int64_t absSum = 0;
  for (int32_t k = 0; k < R; ++k)
    for (int32_t l = 0; l < C; ++l) {
      const int32_t w = FilterBox[static_cast<size_t>(k)][static_cast<size_t>(l)];
      if (w == 0) continue;
      taps.push_back(TTap{w, k - R / 2, l - C / 2});
      absSum += std::abs(w);
    }
  // Sums in 16 bits while 255 x the weights' magnitudes fits (the built-in kernels: twice
  // the lanes per instruction), else 32, else 64; the results are the same.
  const int64_t bound = absSum * 255;
  ForEachRowBand(ImageHeight, int64_t{3} * ImageWidth * std::max<int64_t>(1, static_cast<int64_t>(taps.size())),
                 [&](int32_t y0, int32_t y1) {
                   if (bound + Divisor < std::numeric_limits<int16_t>::max())
                     ConvolveRows<int16_t>(oScanLines, nScanLines, ImageWidth, ImageHeight, taps, Divisor, y0, y1);
                   else if (bound < std::numeric_limits<int32_t>::max() / 2)
                     ConvolveRows<int32_t>(oScanLines, nScanLines, ImageWidth, ImageHeight, taps, Divisor, y0, y1);
                   else
                     ConvolveRows<int64_t>(oScanLines, nScanLines, ImageWidth, ImageHeight, taps, Divisor, y0, y1);
                 });
  return true;
}

bool TRastFilter::Filter0_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                                     int32_t ImageWidth, int32_t ImageHeight, TFilterMethod aFilterType) const {
  return Filter1_Scanline24(oScanLines, nScanLines, ImageWidth, ImageHeight, FilterBox(aFilterType),
                            FilterDivisor(aFilterType));
}

bool TRastFilter::FilterBox_TBitmap24(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor,
                                      TBitmap* nBmp) const {
  if (!rast_rows::IsBitmapOf(oBmp, TPixelFormat::BGR) || nBmp == nullptr || aDivisor == 0) return false;
  // Filtering a picture onto itself reads from a copy of it.
  TBitmap sourceCopy;
  TBitmap* source = oBmp;
  if (oBmp == nBmp) {
    sourceCopy.Assign(*oBmp);
    source = &sourceCopy;
  } else {
    TRastManager::Instance()->CopyTBitmap(oBmp, nBmp);
  }
  return rast_rows::OnBGR24Rows(source, false, [&](const TPConstBGR24sArray& o, int32_t w, int32_t h) {
    return rast_rows::OnBGR24Rows(nBmp, true, [&](const TPConstBGR24sArray& n, int32_t, int32_t) {
      return Filter1_Scanline24(o, n, w, h, aFilterBox, aDivisor);
    });
  });
}

bool TRastFilter::FilterBox_TBitmap8(TBitmap*, const TRasFilterBox&, uint8_t, TBitmap*) const { return false; }

bool TRastFilter::FilterBox_TBitmap(TBitmap* oBmp, const TRasFilterBox& aFilterBox, uint8_t aDivisor,
                                    TBitmap* nBmp) const {
  if (nBmp == nullptr || oBmp == nullptr || oBmp->PixelFormat() != nBmp->PixelFormat()) return false;
  return rast_rows::Dispatch(
      oBmp, [&] { return FilterBox_TBitmap24(oBmp, aFilterBox, aDivisor, nBmp); },
      [&] { return FilterBox_TBitmap8(oBmp, aFilterBox, aDivisor, nBmp); });
}

bool TRastFilter::Filter_TBitmap24(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp) const {
  return FilterBox_TBitmap24(oBmp, FilterBox(aFilterType), FilterDivisor(aFilterType), nBmp);
}

bool TRastFilter::Filter_TBitmap8(TBitmap*, TFilterMethod, TBitmap*) const { return false; }

bool TRastFilter::Filter_TBitmap(TBitmap* oBmp, TFilterMethod aFilterType, TBitmap* nBmp) const {
  return rast_rows::Dispatch(
      oBmp, [&] { return Filter_TBitmap24(oBmp, aFilterType, nBmp); },
      [&] { return Filter_TBitmap8(oBmp, aFilterType, nBmp); });
}

bool TRastFilter::FilterBox_TBitmap1(TBitmap* oBmp, TFilterMethod aFilterMethod, TBitmap* nBmp) const {
  return FilterBox_TBitmap(oBmp, FilterBox(aFilterMethod), FilterDivisor(aFilterMethod), nBmp);
}

void TRastFilter::AssignFilterBox(TRasFilterBox& aFilterBox, const T3DRasFilterBox& frFilterbox) const {
  aFilterBox.assign(3, std::vector<int16_t>(3));
  for (size_t k = 0; k < 3; ++k)
    for (size_t l = 0; l < 3; ++l) aFilterBox[k][l] = frFilterbox[k][l];
}

void TRastFilter::AssignFilterBox0(TRasFilterBox& toFilterBox, const TRasFilterBox& frFilterBox) const {
  toFilterBox = frFilterBox;
}
