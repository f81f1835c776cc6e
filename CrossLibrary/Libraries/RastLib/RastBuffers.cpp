// The buffer model of the raster manager: scan-line arrays over raw buffers and bitmaps,
// clamped and bilinear pixel access, and sprites and bitmaps.
#include <algorithm>
#include <cmath>
#include <limits>

#include "RastManager.h"
#include "RastManagerInternal.h"

using RastManagerDetail::ClampByte;
using RastManagerDetail::QuadTable;
using RastManagerDetail::Queryer;
using RastManagerDetail::RawBytes;

namespace {

// Row pointer of picture row y in a buffer whose first stored row is the top row (or the
// bottom row with ImgDIBUpWard). A null scan0 gives null rows.
inline uint8_t* RowAddress(uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, int32_t y) {
  if (scan0 == nullptr) return nullptr;
  // Upward, row 0 of a picture 100 rows high is stored row 99, and row 99 is stored row 0. The
  // 64-bit type keeps stored * rowBytes from overflowing in buffers beyond 2 GB.
  const int64_t stored = upward ? static_cast<int64_t>(height) - y - 1 : y;
  return scan0 + static_cast<ptrdiff_t>(stored * rowBytes);
}

// Fills rows with one pointer per picture row, top row first whatever the storage order. The
// vector grows when needed but does not shrink: entries past height keep their old pointers, and a
// height of 0 or less changes nothing. Callers must therefore go by the height, not by
// rows.size().
template <class TRow>
void BuildScanlines(uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, std::vector<TRow*>& rows) {
  if (height <= 0) return;
  if (rows.size() < static_cast<size_t>(height)) rows.resize(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] = reinterpret_cast<TRow*>(RowAddress(scan0, rowBytes, height, upward, y));
}

template <class TRow>
void GetOneRow(uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, int32_t scanY, TRow*& aRow) {
  // Cleared first, so a row number outside 0..height - 1 yields null and not a stale pointer.
  aRow = nullptr;
  if (scanY < 0 || scanY >= height) return;
  aRow = reinterpret_cast<TRow*>(RowAddress(scan0, rowBytes, height, upward, scanY));
}

// Maps the bitmap and builds its row pointers if its format is one of those listed. On success the
// bitmap stays mapped: the caller has to unmap it with aBitData, and the rows are usable until
// then. On failure rows is empty and nothing is left mapped.
template <class TRow>
bool ScanlinesOfBitmap(TBitmap* aBmp, std::initializer_list<TPixelFormat> formats, std::vector<TRow*>& rows,
                       TBitmapData& aBitData, bool aReadWrite) {
  // Emptying first also drops pointers from an earlier, taller bitmap, so after success there is
  // one entry per mapped row.
  rows.clear();
  if (Queryer().IsEmpty_TBitmap(aBmp)) return false;
  if (std::find(formats.begin(), formats.end(), aBmp->PixelFormat()) == formats.end()) return false;
  if (!aBmp->Map(aReadWrite ? TMapAccess::ReadWrite : TMapAccess::Read, aBitData)) return false;
  // Mapped data is taken as top row first, hence the fixed false.
  BuildScanlines(static_cast<uint8_t*>(aBitData.Data), aBitData.Pitch, aBitData.Height, false, rows);
  return true;
}

// Packs blue into the lowest byte, then green, red and the reserved byte: blue 1, green 2, red 3,
// reserved 0 gives 0x030201, or 197121. The bytes are widened to unsigned first, since shifting a
// promoted int by 24 could run into its sign bit.
inline int32_t QuadToInteger(const tagRGBQUAD& q) {
  return static_cast<int32_t>(static_cast<uint32_t>(q.rgbBlue) | static_cast<uint32_t>(q.rgbGreen) << 8 |
                              static_cast<uint32_t>(q.rgbRed) << 16 | static_cast<uint32_t>(q.rgbReserved) << 24);
}

// Reads aBmp without a null test, so callers check IsEmpty_TBitmap first and rely on the short
// circuit of ||.
bool IsKind24or8(const TBitmap* aBmp) {
  return aBmp->PixelFormat() == TPixelFormat::BGR || aBmp->PixelFormat() == TPixelFormat::A;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Scan-line arrays

void TRastManager::CreateBGR24Scanlines(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                        TPConstBGR24sArray& aScanlines) const {
  // The pointers refer into the caller's buffer and copy no pixels, so the buffer must outlive
  // aScanlines.
  BuildScanlines(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, aScanlines);
}

void TRastManager::CreateRGB8Scanlines(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                       TPConstRGB8sArray& aScanlines) const {
  BuildScanlines(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, aScanlines);
}

bool TRastManager::CreateBGR32Scanlines(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                        TPConstBGR32sArray& aScanlines) const {
  BuildScanlines(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, aScanlines);
  return true;
}

bool TRastManager::GetOneScanLine_RGB8(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                       int32_t scanY, PConstRGB8s& aRow) const {
  GetOneRow(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, scanY, aRow);
  return false;
}

bool TRastManager::GetOneScanLine_TBGR24(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight,
                                         bool ImgDIBUpWard, int32_t scanY, PConstBGR24s& aRow) const {
  GetOneRow(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, scanY, aRow);
  return false;
}

bool TRastManager::GetOneScanLine_TBGR32(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight,
                                         bool ImgDIBUpWard, int32_t scanY, PConstBGR32s& aRow) const {
  GetOneRow(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, scanY, aRow);
  return false;
}

bool TRastManager::GetTBitmapScan0Data(TBitmap* aBmp, uint8_t*& ImgScan0, int32_t& ImgRowBytes,
                                       int32_t& aBitsPerPixel, bool& ImgDIBUpWard, TBitmapData& aBitData,
                                       bool aReadWrite) const {
  // All outputs are reset before the tests, so a false result leaves a null pointer and zero
  // sizes.
  ImgScan0 = nullptr;
  ImgRowBytes = 0;
  aBitsPerPixel = 0;
  ImgDIBUpWard = false;
  aBitData = TBitmapData{};
  if (aBmp == nullptr || aBmp->Width() < 1 || aBmp->Height() < 1) return false;
  // "L" is stored at one bit per pixel: the routing of fills and blits depends on that.
  aBitsPerPixel = (aBmp->PixelFormat() == TPixelFormat::L) ? 1 : 8 * Queryer().GetPixelFormatBytes(aBmp->PixelFormat());
  // A failed Map still ends in true, with aBitsPerPixel set but ImgScan0 null, so callers must
  // test ImgScan0 before touching pixels. After a successful Map the caller unmaps with aBitData.
  if (aBmp->Map(aReadWrite ? TMapAccess::ReadWrite : TMapAccess::Read, aBitData)) {
    ImgScan0 = static_cast<uint8_t*>(aBitData.Data);
    ImgRowBytes = aBitData.Pitch;
  }
  return true;
}

bool TRastManager::CreateBGR24Scanlines_TBitmap(TBitmap* aBmp, TPConstBGR24sArray& aScanlines, TBitmapData& aBitData,
                                                bool aReadWrite) const {
  return ScanlinesOfBitmap(aBmp, {TPixelFormat::BGR}, aScanlines, aBitData, aReadWrite);
}

bool TRastManager::CreateBGR32Scanlines_TBitmap(TBitmap* aBmp, TPConstBGR32sArray& aScanlines, TBitmapData& aBitData,
                                                bool aReadWrite) const {
  // Both four-byte formats get the same row type and no channels are swapped, so a caller that
  // cares about red and blue must look at the pixel format.
  return ScanlinesOfBitmap(aBmp, {TPixelFormat::RGBA, TPixelFormat::BGRA}, aScanlines, aBitData, aReadWrite);
}

bool TRastManager::CreateRGB8Scanlines_TBitmap(TBitmap* aBmp, TPConstRGB8sArray& aScanlines, TBitmapData& aBitData,
                                               bool aReadWrite) const {
  // Format A is handled as one byte per pixel, which other methods here use as an index into the
  // colour table.
  return ScanlinesOfBitmap(aBmp, {TPixelFormat::A}, aScanlines, aBitData, aReadWrite);
}

bool TRastManager::GetOneScanLine_TBitmap(TBitmap* aBmp, int32_t scanY, void*& aRow) const {
  aRow = nullptr;
  if (aBmp == nullptr) return false;
  const TPixelFormat f = aBmp->PixelFormat();
  if (f != TPixelFormat::BGR && f != TPixelFormat::BGRA && f != TPixelFormat::A) return false;
  if (scanY < 0 || scanY >= aBmp->Height()) return false;
  TBitmapData data;
  if (!aBmp->Map(TMapAccess::ReadWrite, data)) return false;
  uint8_t* row = nullptr;
  GetOneRow(static_cast<uint8_t*>(data.Data), data.Pitch, data.Height, false, scanY, row);
  aBmp->Unmap(data);
  aRow = row;
  return aRow != nullptr;
}

// ---------------------------------------------------------------------------------------
// Pixel access

TBGR24 TRastManager::GetRGB_Normal(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                   int32_t x, int32_t y) const {
  // The size test matters because the array comes from the caller; a larger one is fine, as
  // BuildScanlines may leave spare entries. Unusable input reads as black.
  if (ImageWidth < 1 || ImageHeight < 1 || aScanLines.size() < static_cast<size_t>(ImageHeight)) return cBlackBGR24;
  // Coordinates outside the picture take the nearest edge pixel: at width 100, x = -5 reads column
  // 0 and x = 120 reads column 99.
  x = std::clamp(x, 0, ImageWidth - 1);
  y = std::clamp(y, 0, ImageHeight - 1);
  return aScanLines[static_cast<size_t>(y)][x];
}

// Blends the four pixels around (x, y), weighting them by the fractional parts of the coordinates.
// Whole coordinates return the pixel itself, and positions beyond the border repeat the edge.
TBGR24 TRastManager::GetRGB_Interpolation(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                          int32_t ImageHeight, double x, double y) const {
  if (ImageWidth < 1 || ImageHeight < 1 || aScanLines.size() < static_cast<size_t>(ImageHeight)) return cBlackBGR24;
  // floor, not truncation, so that the weights stay in 0..1 for negative coordinates.
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  // For x = -0.25 the floor is -1 and the weight 0.75, so column 0 dominates as it should.
  double fx = x - fx0, fy = y - fy0;
  // Phrased as a negated range test because every comparison with NaN is false; fx < 0 || fx >= 1
  // would let NaN through to the weights.
  if (!(fx >= 0 && fx < 1)) fx = 0;  // NaN or infinite coordinates
  if (!(fy >= 0 && fy < 1)) fy = 0;
  // Held in 64 bits so that ix + 1 and iy + 1 cannot overflow when the conversion saturates at the
  // largest 32-bit value.
  const int64_t ix = SaturateToInt32(fx0), iy = SaturateToInt32(fy0);
  const auto cx = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, ImageWidth - 1)); };
  const auto cy = [&](int64_t v) { return static_cast<size_t>(std::clamp<int64_t>(v, 0, ImageHeight - 1)); };
  // Each neighbour is clamped separately. At width 100, x = 99.5 makes both columns 99, so the
  // blend gives that column's own value.
  const int32_t x0 = cx(ix), x1 = cx(ix + 1);
  const PConstBGR24s r0 = aScanLines[cy(iy)], r1 = aScanLines[cy(iy + 1)];
  const TBGR24 &p00 = r0[x0], &p10 = r0[x1], &p01 = r1[x0], &p11 = r1[x1];
  // The weights sum to 1. With fx = 0.25 and fy = 0.5 they are 0.375, 0.125, 0.375 and 0.125.
  const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  const auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return ClampByte(Round(a * w00 + b * w10 + c * w01 + d * w11));
  };
  return TBGR24{mix(p00.B, p10.B, p01.B, p11.B), mix(p00.G, p10.G, p01.G, p11.G), mix(p00.R, p10.R, p01.R, p11.R)};
}

uint8_t TRastManager::GetColorIndex(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                    int32_t x, int32_t y) const {
  // The 0 returned for unusable input is also a valid index, so callers cannot tell the two apart.
  if (ImageWidth < 1 || ImageHeight < 1 || aScanLines.size() < static_cast<size_t>(ImageHeight)) return 0;
  x = std::clamp(x, 0, ImageWidth - 1);
  y = std::clamp(y, 0, ImageHeight - 1);
  return aScanLines[static_cast<size_t>(y)][x];
}

// Returns one packed colour per column of row ImgY. Pictures of format A are looked up in the
// colour table, so the caller receives colours and not indices. A wrong format or a row outside
// the picture leaves aRowColors as it was.
bool TRastManager::GetRowColors(TBitmap* aBmp, int32_t ImgY, TDynIntColors& aRowColors) const {
  if (Queryer().IsEmpty_TBitmap(aBmp) || !IsKind24or8(aBmp)) return false;
  if (ImgY < 0 || ImgY >= aBmp->Height()) return false;
  const int32_t w = aBmp->Width();
  // Sized before mapping, so if Map fails the caller gets a row of -1 along with false.
  aRowColors.assign(static_cast<size_t>(w), -1);
  TBitmapData data;
  if (!aBmp->Map(TMapAccess::Read, data)) return false;
  const uint8_t* row = data.GetScanline(ImgY);
  if (aBmp->PixelFormat() == TPixelFormat::BGR) {
    const TBGR24* px = reinterpret_cast<const TBGR24*>(row);
    for (int32_t x = 0; x < w; ++x) aRowColors[static_cast<size_t>(x)] = TBGR24ToInteger(px[x]);
  } else {
    const TColorTable table = QuadTable(*aBmp);
    for (int32_t x = 0; x < w; ++x) aRowColors[static_cast<size_t>(x)] = QuadToInteger(table[row[x]]);
  }
  aBmp->Unmap(data);
  return true;
}

// Copies a window of XGrid by YGrid colours around ImgCXY, which must lie inside the picture.
// Cells the picture does not cover hold -1, the marker that GetGridAverageColor skips.
bool TRastManager::GetGridColors(TBitmap* aBmp, const TPoint& ImgCXY, int32_t XGrid, int32_t YGrid,
                                 TGridIntColors& aGridColors) const {
  if (Queryer().IsEmpty_TBitmap(aBmp) || !IsKind24or8(aBmp)) return false;
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  if (ImgCXY.X < 0 || ImgCXY.Y < 0 || ImgCXY.X >= w || ImgCXY.Y >= h) return false;
  if (XGrid <= 0 || YGrid <= 0) return false;
  // The grid may be larger than the picture, but not larger than a picture may be.
  if (RawBytes(static_cast<int64_t>(XGrid) * static_cast<int64_t>(sizeof(int32_t)), YGrid) < 0) return false;
  aGridColors.assign(static_cast<size_t>(YGrid), TDynIntColors(static_cast<size_t>(XGrid), -1));
  TBitmapData data;
  if (!aBmp->Map(TMapAccess::Read, data)) return false;
  // Near the left or top edge the window is moved inward, not padded: X = 2 with XGrid = 9 would
  // start at -2 and starts at 0, so ImgCXY is then no longer in the middle cell.
  const int64_t left = std::max<int64_t>(static_cast<int64_t>(ImgCXY.X) - XGrid / 2, 0);
  const int64_t top = std::max<int64_t>(static_cast<int64_t>(ImgCXY.Y) - YGrid / 2, 0);
  const int64_t rows = std::min<int64_t>(YGrid, h - top);
  // At the right edge the window is cut short. With width 10, X = 9 and XGrid = 5, left is 7 and 3
  // columns are copied; the last 2 stay at -1.
  const int64_t cols = std::min<int64_t>(XGrid, w - left);
  const bool is24 = aBmp->PixelFormat() == TPixelFormat::BGR;
  // The table is fetched once, ahead of the loops; for BGR pictures it stays default-built and is
  // not read.
  const TColorTable table = is24 ? TColorTable{} : QuadTable(*aBmp);
  for (int64_t r = 0; r < rows; ++r) {
    const uint8_t* row = data.GetScanline(static_cast<int32_t>(top + r));
    TDynIntColors& out = aGridColors[static_cast<size_t>(r)];
    for (int64_t c = 0; c < cols; ++c) {
      const int64_t x = left + c;
      out[static_cast<size_t>(c)] = is24 ? TBGR24ToInteger(reinterpret_cast<const TBGR24*>(row)[x])
                                         : QuadToInteger(table[row[x]]);
    }
  }
  aBmp->Unmap(data);
  return true;
}

// Averages the channels over the filled cells and finds their extremes. Without a filled cell it
// returns false, with averages 0, minima 255 and maxima 0.
bool TRastManager::GetGridAverageColor(const TGridIntColors& aGridColors, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                       uint8_t& minR, uint8_t& minG, uint8_t& minB, uint8_t& maxR, uint8_t& maxG,
                                       uint8_t& maxB) const {
  aR = aG = aB = 0;
  // Starting the minima at the top of the range and the maxima at the bottom lets the first filled
  // cell replace both.
  minR = minG = minB = 255;
  maxR = maxG = maxB = 0;
  if (aGridColors.empty()) return false;
  int64_t sumR = 0, sumG = 0, sumB = 0, count = 0;
  for (const TDynIntColors& row : aGridColors) {
    for (const int32_t entry : row) {
      // Negative entries are cells outside the picture; a 0 entry is a real colour and counts.
      if (entry < 0) continue;
      const TBGR24 c = IntegerToTBGR24(entry);
      minR = std::min(minR, c.R), minG = std::min(minG, c.G), minB = std::min(minB, c.B);
      maxR = std::max(maxR, c.R), maxG = std::max(maxG, c.G), maxB = std::max(maxB, c.B);
      sumR += c.R, sumG += c.G, sumB += c.B;
      ++count;
    }
  }
  if (count == 0) return false;
  // Integer division drops the fraction: channel values 10 and 13 average to 11. The sums are
  // 64-bit so that large grids do not overflow them.
  aR = static_cast<uint8_t>(sumR / count);
  aG = static_cast<uint8_t>(sumG / count);
  aB = static_cast<uint8_t>(sumB / count);
  return true;
}

bool TRastManager::GetColorPixels(TBitmap* aBmp, TAlphaColor aColor, int32_t& aColorPxls) const {
  aColorPxls = 0;
  if (Queryer().IsEmpty_TBitmap(aBmp) || !IsKind24or8(aBmp)) return false;
  TBitmapData data;
  if (!aBmp->Map(TMapAccess::Read, data)) return true;  // a zero-area picture has no pixels
  const int32_t w = data.Width, h = data.Height;
  int64_t count = 0;
  if (aBmp->PixelFormat() == TPixelFormat::BGR) {
    // The colour in pixel order; with a non-zero top byte no pixel can match.
    if ((aColor >> 24) == 0) {
      const TBGR24 want{static_cast<uint8_t>(aColor >> 16), static_cast<uint8_t>(aColor >> 8),
                        static_cast<uint8_t>(aColor)};
      for (int32_t y = 0; y < h; ++y) {
        const TBGR24* px = reinterpret_cast<const TBGR24*>(data.GetScanline(y));
        for (int32_t x = 0; x < w; ++x) count += (px[x] == want);
      }
    }
  } else {
    const TColorTable table = QuadTable(*aBmp);
    bool match[256];
    // Comparing the 256 table entries once saves a colour comparison per pixel. If several entries
    // hold the wanted colour, pixels of all of them count.
    for (size_t i = 0; i < 256; ++i) match[i] = Queryer().IsSameColor02(table[i], aColor);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = data.GetScanline(y);
      for (int32_t x = 0; x < w; ++x) count += match[row[x]];
    }
  }
  aBmp->Unmap(data);
  // The count is capped, not wrapped: 50000 by 50000 matching pixels would be 2500000000, and the
  // caller gets 2147483647.
  aColorPxls = static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
  return true;
}

bool TRastManager::IsPo2Bmp(TBitmap* aBmp) const {
  if (Queryer().IsEmpty_TBitmap(aBmp)) return false;
  // 64-bit counters: doubling past 2^30 must not overflow.
  int64_t a = 2, b = 2;
  while (a < aBmp->Width()) a *= 2;
  while (b < aBmp->Height()) b *= 2;
  // Each counter stops at the first power of two not below the size, so equality means the size is
  // one: 256 passes, while 300 stops at 512 and fails. Counting starts at 2, so a side of 1 is
  // refused.
  return a == aBmp->Width() && b == aBmp->Height();
}

// ---------------------------------------------------------------------------------------
// Sprites and bitmaps

void TRastManager::Initial_TRastSprite(TRastSprite& aRasSprite, const std::string& sName) const {
  // Assigning a fresh sprite resets all members and releases a bitmap the sprite already owned.
  aRasSprite = TRastSprite{};
  aRasSprite.rsName = sName;
  // The sprite starts with a bitmap object of its own, so callers can use rsBmp without creating
  // one.
  aRasSprite.rsBmp = std::make_unique<TBitmap>();
}

void TRastManager::Clear_TRastSprite(TRastSprite& aRasSprite) const {
  aRasSprite.rsFullFileName.clear();
  aRasSprite.rsName.clear();
  // Leaves rsBmp null, unlike Initial_TRastSprite, which has to run again before the bitmap is
  // used.
  aRasSprite.rsBmp.reset();
}

// The list owns its sprites: entries must be TRastSprite objects made with new, and no sprite may
// be listed twice, or it would be deleted twice. Null entries are skipped.
void TRastManager::Clear_TRastSpriteList(TList* aRasSpriteLst) const {
  if (aRasSpriteLst == nullptr) return;
  for (int32_t i = 0; i < aRasSpriteLst->Count(); ++i) {
    TRastSprite* sprite = static_cast<TRastSprite*>(aRasSpriteLst->Get(i));
    if (sprite == nullptr) continue;
    Clear_TRastSprite(*sprite);
    delete sprite;
  }
  // Removes the pointers just deleted; the list object itself remains the caller's.
  aRasSpriteLst->Clear();
}

void TRastManager::Clear_TBitmap(TBitmap* aBmp) const {
  // Shrinks the bitmap to nothing but keeps the object, so pointers to it stay valid.
  if (aBmp != nullptr) aBmp->SetSize(0, 0);
}

void TRastManager::CopyTBitmap(TBitmap* frBmp, TBitmap* toBmp) const {
  // Copying a bitmap onto itself is left out, because the resize and Assign below would work on
  // their own source.
  if (frBmp == nullptr || toBmp == nullptr || frBmp == toBmp) return;
  toBmp->SetSize(frBmp->Width(), frBmp->Height());
  toBmp->Assign(*frBmp);
}

void TRastManager::ConvertTBitmap_To24bit(TBitmap* srcBmp, TBitmap* tarBmp) const {
  if (srcBmp == nullptr || tarBmp == nullptr) return;
  if (srcBmp->Width() != tarBmp->Width() || srcBmp->Height() != tarBmp->Height()) CopyTBitmap(srcBmp, tarBmp);
}

void TRastManager::ConvertTBitmap_To24bit01(TBitmap* aBmp) const {
  if (aBmp == nullptr || aBmp->PixelFormat() == TPixelFormat::BGR || gScratchBitmap1 == nullptr) return;
  // The scratch bitmap is shared with ConvertTBitmap_To32bit01, so the two must not run at the
  // same time. Whatever it held is overwritten here, and it is emptied at the end to free the
  // pixels.
  CopyTBitmap(aBmp, gScratchBitmap1);
  ConvertTBitmap_To24bit(gScratchBitmap1, aBmp);
  Clear_TBitmap(gScratchBitmap1);
}

void TRastManager::ConvertTBitmap_To32bit(TBitmap*, TBitmap*) const {}

void TRastManager::ConvertTBitmap_To32bit01(TBitmap* aBmp) const {
  if (aBmp == nullptr || aBmp->PixelFormat() == TPixelFormat::BGRA || gScratchBitmap1 == nullptr) return;
  CopyTBitmap(aBmp, gScratchBitmap1);
  ConvertTBitmap_To32bit(gScratchBitmap1, aBmp);
  Clear_TBitmap(gScratchBitmap1);
}

