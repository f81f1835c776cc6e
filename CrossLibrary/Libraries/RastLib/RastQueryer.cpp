/*
 * Answers questions about pixel formats, colours and images: row and memory sizes, colour matches,
 * average colour, the commonest colour shift between two images, and whether an image is made of
 * thin strokes. The statistics are layered: the TBitmap methods get row pointers from the
 * rast_rows helpers and palettes from TRastManager, then hand them to the Scanline methods, which
 * do the arithmetic. Averages and shifts skip the outermost one-pixel frame, while the skeleton
 * test scans the whole image. Statistic outputs are zeroed on entry, so a caller reads 0 after a
 * failure. Internal accumulators are ordered blue, green, red, although the parameters are listed
 * red, green, blue.
 */
#include "RastQueryer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "RastManager.h"
#include "RastPictureRows.h"
#include "RastProcessor.h"
#include "RastRowBand.h"

// Alignment is in bits and must be a power of two, because the mask below depends on it. Example:
// 5 pixels of 24 bits with alignment 32 give 120 + 31 = 151, masked down to 128, which is 16
// bytes.
int32_t TRastQueryer::BytesPerScanline(int32_t PixelsPerScanline, int32_t BitsPerPixel, int32_t Alignment) const {
  const int64_t align = Alignment;
  // Widened before multiplying, since the product of two 32-bit values can exceed 32 bits.
  const int64_t bits = static_cast<int64_t>(PixelsPerScanline) * BitsPerPixel + align - 1;
  // "and not (alignment - 1)" on the two's complement value, then div 8 truncating.
  const int64_t bytes = (bits & ~(align - 1)) / 8;
  // Results outside the 32-bit range are pinned to its ends rather than wrapped, so an oversized
  // row can't come back as a small or negative length.
  if (bytes > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (bytes < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(bytes);
}

// The switch has no default label, so a value matching no case drops to the final return and
// counts as 0 bytes, the same as None.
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

// The bounds are exclusive and apply to each channel separately: a tolerance of 1 demands an exact
// match, and 0 rejects even identical colours.
bool TRastQueryer::IsEqual_TBGR24_Tolerance(const TBGR24& a, const TBGR24& b, int32_t tolR, int32_t tolG,
                                            int32_t tolB) const {
  return std::abs(a.B - b.B) < tolB && std::abs(a.G - b.G) < tolG && std::abs(a.R - b.R) < tolR;
}

// Compares the squared distance in RGB space, which avoids a square root; the caller passes the
// tolerance already squared. Channel differences of 1, 2 and 2 give 9, which passes for 10 but not
// for 9. The largest possible sum, 3 x 255 x 255 = 195075, fits easily in 32 bits.
bool TRastQueryer::IsEqual_TBGR24_TolSquareRGB(const TBGR24& a, const TBGR24& b, int32_t tolSqrRGB) const {
  const int32_t dr = a.R - b.R, dg = a.G - b.G, db = a.B - b.B;
  return dr * dr + dg * dg + db * db < tolSqrRGB;
}

// Since the built value has alpha 0, a colour with any alpha bits set never matches. Blue 0x33,
// green 0x22, red 0x11 becomes 0x00332211.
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

// ---------------------------------------------------------------------------------------
// Memory sizes and file extensions

double TRastQueryer::BitmapSize_Byte(int32_t aBmpWidth, int32_t aBmpHeight, TPixelFormat aBmpPxlFormat) const {
  // Both dimensions become double before multiplying, so 40000 x 40000 x 4 gives 6.4e9 instead of
  // overflowing an integer. This is pure pixel data, without row padding; formats of size 0 give
  // 0.
  return static_cast<double>(aBmpWidth) * static_cast<double>(aBmpHeight) * GetPixelFormatBytes(aBmpPxlFormat);
}

double TRastQueryer::BitmapSize_MB00(int32_t aBmpWidth, int32_t aBmpHeight, TPixelFormat aBmpPxlFormat) const {
  return BitmapSize_Byte(aBmpWidth, aBmpHeight, aBmpPxlFormat) / 1048576.0;
}

double TRastQueryer::BitmapSize_MB(const TBitmap* aBmp) const {
  if (aBmp == nullptr) return 0;
  return BitmapSize_MB00(aBmp->Width(), aBmp->Height(), aBmp->PixelFormat());
}

// The extension must include its leading dot. Case is ignored for ASCII letters only, so the
// result doesn't depend on the locale.
bool TRastQueryer::IsRasterFile_ByExt(const std::string& sExt) const {
  static constexpr std::string_view kExtensions[] = {".bmp", ".jpg", ".gif", ".png", ".tif",  ".pcx",
                                                     ".tiff", ".wmf", ".mvi", ".rle", ".rleb", ".rlex"};
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::string_view e : kExtensions) {
    // Equal lengths are required before std::equal, which takes its length from the list entry and
    // would otherwise read past a shorter sExt.
    if (e.size() != sExt.size()) continue;
    if (std::equal(e.begin(), e.end(), sExt.begin(), [&](char a, char b) { return a == lower(b); })) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Interior statistics

namespace {

constexpr int32_t kRowsPerBlock = 64;

// Sums of the interior (rows and columns 1 ... size - 2) per channel, blue first. The
// rows are counted in blocks, each into its own sums, added in block order.
template <class FPixel>
std::array<uint64_t, 3> InteriorSums(int32_t aWidth, int32_t aHeight, FPixel&& aPixelsOfRow) {
  std::array<uint64_t, 3> total{};
  if (aWidth < 3 || aHeight < 3) return total;
  const int32_t rows = aHeight - 2;
  // Rounded up so the last, partly filled block is counted: 130 interior rows make 3 blocks of 64,
  // 64 and 2.
  const int32_t blocks = (rows + kRowsPerBlock - 1) / kRowsPerBlock;
  std::vector<std::array<uint64_t, 3>> sums(static_cast<size_t>(blocks));
  ForEachRowBand(blocks, int64_t{3} * aWidth * kRowsPerBlock, [&](int32_t b0, int32_t b1) {
    for (int32_t b = b0; b < b1; ++b) {
      // Each block writes to its own element, so bands need no locking among themselves even when
      // they run at the same time.
      std::array<uint64_t, 3>& s = sums[static_cast<size_t>(b)];
      const int32_t y1 = std::min(rows, (b + 1) * kRowsPerBlock);
      // Block rows count from 0 within the interior, hence y + 1 for the image row. The column
      // range is half open: 1 up to but excluding aWidth - 1.
      for (int32_t y = b * kRowsPerBlock; y < y1; ++y) aPixelsOfRow(y + 1, 1, aWidth - 1, s);
    }
  });
  for (const auto& s : sums)
    for (size_t c = 0; c < 3; ++c) total[c] += s[c];
  return total;
}

// aCount must not be 0; SetAverage ensures this by returning early for images without an interior.
uint8_t RoundedMean(uint64_t aSum, uint64_t aCount) {
  return static_cast<uint8_t>(std::clamp(Round(static_cast<double>(aSum) / static_cast<double>(aCount)), 0, 255));
}

void SetAverage(const std::array<uint64_t, 3>& s, int32_t aWidth, int32_t aHeight, uint8_t& aR, uint8_t& aG,
                uint8_t& aB) {
  // Without an interior the outputs stay as they are, which is the 0 the callers stored
  // beforehand.
  if (aWidth < 3 || aHeight < 3) return;
  const uint64_t n = static_cast<uint64_t>(aWidth - 2) * static_cast<uint64_t>(aHeight - 2);
  aB = RoundedMean(s[0], n), aG = RoundedMean(s[1], n), aR = RoundedMean(s[2], n);
}

// Counts of b - a + 255 per channel (blue, green, red), 511 entries each.
using TDifferenceCounts = std::array<std::array<uint64_t, 511>, 3>;

// Finds the fullest counter per channel and turns its index back into a difference. Channels are
// judged independently, so the three results need not occur together in any one pixel. On a tie
// the lowest index wins, meaning the most negative difference. The counts must not be all zero:
// index 0 would then win and -255 would wrap to 1.
void SetMostFrequent(const TDifferenceCounts& t, int8_t& dR, int8_t& dG, int8_t& dB) {
  int8_t* out[3] = {&dB, &dG, &dR};
  for (size_t c = 0; c < 3; ++c) {
    size_t best = 0;
    for (size_t i = 1; i < 511; ++i)
      if (t[c][i] > t[c][best]) best = i;
    // Wrap to a signed byte: the difference's low 8 bits.
    *out[c] = static_cast<int8_t>(static_cast<uint8_t>(static_cast<int32_t>(best) - 255));
  }
}

}  // namespace

// Returns false only for unusable rows. An image under 3 pixels in either direction succeeds with
// an average of 0.
bool TRastQueryer::GetAverageRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                            int32_t ImageHeight, uint8_t& aR, uint8_t& aG, uint8_t& aB) const {
  aR = aG = aB = 0;
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  const auto s = InteriorSums(ImageWidth, ImageHeight,
                              [&](int32_t y, int32_t x0, int32_t x1, std::array<uint64_t, 3>& sum) {
                                // A row's sums stay below 2^32 (5,000,000 x 255).
                                uint32_t b = 0, g = 0, r = 0;
                                const TBGR24* row = aScanLines[static_cast<size_t>(y)];
                                for (int32_t x = x0; x < x1; ++x) b += row[x].B, g += row[x].G, r += row[x].R;
                                sum[0] += b, sum[1] += g, sum[2] += r;
                              });
  SetAverage(s, ImageWidth, ImageHeight, aR, aG, aB);
  return true;
}

bool TRastQueryer::GetAverageRGB_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, const TColorTable& aColorTable, uint8_t& aR,
                                           uint8_t& aG, uint8_t& aB) const {
  aR = aG = aB = 0;
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  const auto s = InteriorSums(ImageWidth, ImageHeight,
                              [&](int32_t y, int32_t x0, int32_t x1, std::array<uint64_t, 3>& sum) {
                                const uint8_t* row = aScanLines[static_cast<size_t>(y)];
                                for (int32_t x = x0; x < x1; ++x) {
                                  // Averages the palette colours, not the indices, which carry no
                                  // brightness of their own.
                                  const tagRGBQUAD& e = aColorTable[row[x]];
                                  sum[0] += e.rgbBlue, sum[1] += e.rgbGreen, sum[2] += e.rgbRed;
                                }
                              });
  SetAverage(s, ImageWidth, ImageHeight, aR, aG, aB);
  return true;
}

bool TRastQueryer::GetAverageRGB_TBitmap24(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB) const {
  aR = aG = aB = 0;
  return rast_rows::OnBGR24Rows(aBmp, false, [&](const TPConstBGR24sArray& lines, int32_t w, int32_t h) {
    return GetAverageRGB_Scanline24(lines, w, h, aR, aG, aB);
  });
}

bool TRastQueryer::GetAverageRGB_TBitmap8(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB) const {
  aR = aG = aB = 0;
  return rast_rows::OnRGB8Rows(aBmp, false, [&](const TPConstRGB8sArray& lines, int32_t w, int32_t h) {
    // Zero-initialised, so entries that GetTColorTable leaves untouched count as black.
    TColorTable table{};
    int32_t count = 0;
    TRastManager::Instance()->GetTColorTable(aBmp, table, count);
    return GetAverageRGB_Scanline8(lines, w, h, table, aR, aG, aB);
  });
}

bool TRastQueryer::GetAverageRGB_TBitmap(TBitmap* aBmp, uint8_t& aR, uint8_t& aG, uint8_t& aB) const {
  aR = aG = aB = 0;
  return rast_rows::Dispatch(
      aBmp, [&] { return GetAverageRGB_TBitmap24(aBmp, aR, aG, aB); },
      [&] { return GetAverageRGB_TBitmap8(aBmp, aR, aG, aB); });
}

// Builds a histogram of b minus a, so a positive result means the second image is brighter. If
// blue is mostly 100 in a and 90 in b, index 245 fills up and dB becomes -10.
bool TRastQueryer::GetMostDifferRGB_Scanline24(const TPConstBGR24sArray& aScanLines,
                                               const TPConstBGR24sArray& bScanLines, int32_t ImageWidth,
                                               int32_t ImageHeight, int8_t& dR, int8_t& dG, int8_t& dB) const {
  dR = dG = dB = 0;
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight) ||
      !rast_rows::Usable(bScanLines, ImageWidth, ImageHeight))
    return false;
  // Must return before SetMostFrequent, which would report 1 per channel from an empty histogram.
  if (ImageWidth < 3 || ImageHeight < 3) return true;
  // About 12 KB of counters, kept off the stack; make_unique also sets them to zero.
  auto t = std::make_unique<TDifferenceCounts>();
  for (int32_t y = 1; y < ImageHeight - 1; ++y) {
    const TBGR24* a = aScanLines[static_cast<size_t>(y)];
    const TBGR24* b = bScanLines[static_cast<size_t>(y)];
    for (int32_t x = 1; x < ImageWidth - 1; ++x) {
      // The operands are promoted to int, so the difference spans -255 ... 255 and the offset maps
      // it onto 0 ... 510.
      ++(*t)[0][static_cast<size_t>(b[x].B - a[x].B + 255)];
      ++(*t)[1][static_cast<size_t>(b[x].G - a[x].G + 255)];
      ++(*t)[2][static_cast<size_t>(b[x].R - a[x].R + 255)];
    }
  }
  SetMostFrequent(*t, dR, dG, dB);
  return true;
}

bool TRastQueryer::GetMostDifferRGB_Scanline8(const TPConstRGB8sArray& aScanLines, const TPConstRGB8sArray& bScanLines,
                                              int32_t ImageWidth, int32_t ImageHeight, const TColorTable& aColorTable,
                                              const TColorTable& bColorTable, int8_t& dR, int8_t& dG,
                                              int8_t& dB) const {
  dR = dG = dB = 0;
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight) ||
      !rast_rows::Usable(bScanLines, ImageWidth, ImageHeight))
    return false;
  if (ImageWidth < 3 || ImageHeight < 3) return true;
  auto t = std::make_unique<TDifferenceCounts>();
  for (int32_t y = 1; y < ImageHeight - 1; ++y) {
    const uint8_t* a = aScanLines[static_cast<size_t>(y)];
    const uint8_t* b = bScanLines[static_cast<size_t>(y)];
    for (int32_t x = 1; x < ImageWidth - 1; ++x) {
      // Each image is looked up in its own palette, so equal colours stored under different
      // indices still give a difference of 0.
      const tagRGBQUAD &p = aColorTable[a[x]], &q = bColorTable[b[x]];
      ++(*t)[0][static_cast<size_t>(q.rgbBlue - p.rgbBlue + 255)];
      ++(*t)[1][static_cast<size_t>(q.rgbGreen - p.rgbGreen + 255)];
      ++(*t)[2][static_cast<size_t>(q.rgbRed - p.rgbRed + 255)];
    }
  }
  SetMostFrequent(*t, dR, dG, dB);
  return true;
}

bool TRastQueryer::GetMostDifferRGB_TBitmap24(TBitmap* aBmp, TBitmap* bBmp, int8_t& dR, int8_t& dG,
                                              int8_t& dB) const {
  dR = dG = dB = 0;
  if (!rast_rows::SameShape(aBmp, bBmp) || aBmp->PixelFormat() != TPixelFormat::BGR) return false;
  return rast_rows::OnBGR24Rows(aBmp, false, [&](const TPConstBGR24sArray& a, int32_t w, int32_t h) {
    // Nested so that both sets of rows are available at once. The inner size is ignored because
    // SameShape has already been required.
    return rast_rows::OnBGR24Rows(bBmp, false, [&](const TPConstBGR24sArray& b, int32_t, int32_t) {
      return GetMostDifferRGB_Scanline24(a, b, w, h, dR, dG, dB);
    });
  });
}

bool TRastQueryer::GetMostDifferRGB_TBitmap8(TBitmap* aBmp, TBitmap* bBmp, int8_t& dR, int8_t& dG,
                                             int8_t& dB) const {
  dR = dG = dB = 0;
  if (!rast_rows::SameShape(aBmp, bBmp) || aBmp->PixelFormat() != TPixelFormat::A) return false;
  const TRastManager& rm = *TRastManager::Instance();
  TColorTable at{}, bt{};
  int32_t count = 0;
  rm.GetTColorTable(aBmp, at, count);
  rm.GetTColorTable(bBmp, bt, count);
  return rast_rows::OnRGB8Rows(aBmp, false, [&](const TPConstRGB8sArray& a, int32_t w, int32_t h) {
    return rast_rows::OnRGB8Rows(bBmp, false, [&](const TPConstRGB8sArray& b, int32_t, int32_t) {
      return GetMostDifferRGB_Scanline8(a, b, w, h, at, bt, dR, dG, dB);
    });
  });
}

bool TRastQueryer::GetMostDifferRGB_TBitmap(TBitmap* aBmp, TBitmap* bBmp, int8_t& dR, int8_t& dG, int8_t& dB) const {
  dR = dG = dB = 0;
  if (!rast_rows::SameShape(aBmp, bBmp)) return false;
  return rast_rows::Dispatch(
      aBmp, [&] { return GetMostDifferRGB_TBitmap24(aBmp, bBmp, dR, dG, dB); },
      [&] { return GetMostDifferRGB_TBitmap8(aBmp, bBmp, dR, dG, dB); });
}

// True when no 5 x 5 square consists entirely of non-background pixels. Indices are compared
// directly and the palette is ignored, so two indices of the same colour still count as different.
bool TRastQueryer::IsSkeleton_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth,
                                        int32_t ImageHeight, const TColorTable&) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // A 5 x 5 square can't fit, so no scan is needed.
  if (ImageHeight <= 4 || ImageWidth < 5) return true;
  // The top left pixel defines the background for the whole image.
  const uint8_t background = aScanLines[0][0];
  // Run lengths instead of 25 compares per pixel: run = the number of consecutive
  // non-background pixels ending at x in this row; a column counter counts consecutive rows
  // whose run at x is 5 or more. A count of 5 is a 5 x 5 block off the background.
  std::vector<int32_t> rowsAbove(static_cast<size_t>(ImageWidth), 0);
  for (int32_t y = 0; y < ImageHeight; ++y) {
    const uint8_t* row = aScanLines[static_cast<size_t>(y)];
    int32_t run = 0;
    for (int32_t x = 0; x < ImageWidth; ++x) {
      run = row[x] != background ? run + 1 : 0;
      int32_t& above = rowsAbove[static_cast<size_t>(x)];
      // Updated in place: until x is reached, the entry still holds the previous row's count. For
      // a square over columns 3 to 7 and rows 2 to 6, the run at x = 7 is at least 5 in each of
      // those rows, so the counter there reaches 5 by y = 6 at the latest. A single shorter run
      // resets it.
      above = run >= 5 ? above + 1 : 0;
      if (above >= 5) return false;
    }
  }
  return true;
}

bool TRastQueryer::IsSkeleton_TBitmap(TBitmap* aBmp) const {
  return rast_rows::OnRGB8Rows(aBmp, false, [&](const TPConstRGB8sArray& lines, int32_t w, int32_t h) {
    TColorTable table{};
    int32_t count = 0;
    TRastManager::Instance()->GetTColorTable(aBmp, table, count);
    return IsSkeleton_Scanline8(lines, w, h, table);
  });
}

bool TRastQueryer::Threashold_Auto(TBitmap* aBmp, bool blIsGrayBitmap, uint8_t&) const {
  if (!IsEmpty_TBitmap(aBmp) && !blIsGrayBitmap) TRastProcessor::Instance()->GrayScale_TBitmap(aBmp, gsRGB);
  return false;
}
