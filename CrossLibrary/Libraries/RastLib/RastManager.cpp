#include "RastManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <stdexcept>

#include "FmxApplication.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastRowBand.h"
#include "RastSimd.h"
#include "RastTransformer.h"
#include "UtyStringManager.h"

TBlendTable gBlendTable{};
TMaxLogPalette gGrayPalette{};
TBitmap* gScratchBitmap1 = nullptr;
TBitmap* gScratchBitmap2 = nullptr;

namespace {

// Raw images and blocks share the bitmaps' size limit: larger requests are refused.
constexpr int64_t kMaxRawBytes = kMaxBitmapBytes;

// Bytes of aRows rows of aRowBytes each, or -1 when that passes the limit (no product is
// formed that could wrap).
int64_t RawBytes(int64_t aRowBytes, int64_t aRows) {
  if (aRowBytes < 0 || aRows < 0 || aRowBytes > kMaxRawBytes) return -1;
  if (aRowBytes > 0 && aRows > kMaxRawBytes / aRowBytes) return -1;
  return aRowBytes * aRows;
}

// The queryer is stateless: before start-up (or after shutdown) a private one answers.
const TRastQueryer& Queryer() {
  if (const TRastQueryer* q = TRastQueryer::Instance()) return *q;
  static const TRastQueryer fallback;
  return fallback;
}

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Row pointer of picture row y in a buffer whose first stored row is the top row (or the
// bottom row with ImgDIBUpWard). A null scan0 gives null rows.
inline uint8_t* RowAddress(uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, int32_t y) {
  if (scan0 == nullptr) return nullptr;
  const int64_t stored = upward ? static_cast<int64_t>(height) - y - 1 : y;
  return scan0 + static_cast<ptrdiff_t>(stored * rowBytes);
}

template <class TRow>
void BuildScanlines(uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, std::vector<TRow*>& rows) {
  if (height <= 0) return;
  if (rows.size() < static_cast<size_t>(height)) rows.resize(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y)
    rows[static_cast<size_t>(y)] = reinterpret_cast<TRow*>(RowAddress(scan0, rowBytes, height, upward, y));
}

template <class TRow>
void GetOneRow(uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, int32_t scanY, TRow*& aRow) {
  aRow = nullptr;
  if (scanY < 0 || scanY >= height) return;
  aRow = reinterpret_cast<TRow*>(RowAddress(scan0, rowBytes, height, upward, scanY));
}

template <class TRow>
bool ScanlinesOfBitmap(TBitmap* aBmp, std::initializer_list<TPixelFormat> formats, std::vector<TRow*>& rows,
                       TBitmapData& aBitData, bool aReadWrite) {
  rows.clear();
  if (Queryer().IsEmpty_TBitmap(aBmp)) return false;
  if (std::find(formats.begin(), formats.end(), aBmp->PixelFormat()) == formats.end()) return false;
  if (!aBmp->Map(aReadWrite ? TMapAccess::ReadWrite : TMapAccess::Read, aBitData)) return false;
  BuildScanlines(static_cast<uint8_t*>(aBitData.Data), aBitData.Pitch, aBitData.Height, false, rows);
  return true;
}

// The colour table of a bitmap as quads with the reserved byte 0.
TColorTable QuadTable(const TBitmap& aBmp) {
  TColorTable table;
  for (size_t i = 0; i < 256; ++i) {
    const TAlphaColor c = aBmp.ColorTable()[i];
    table[i] = tagRGBQUAD{AlphaColorB(c), AlphaColorG(c), AlphaColorR(c), 0};
  }
  return table;
}

inline int32_t QuadToInteger(const tagRGBQUAD& q) {
  return static_cast<int32_t>(static_cast<uint32_t>(q.rgbBlue) | static_cast<uint32_t>(q.rgbGreen) << 8 |
                              static_cast<uint32_t>(q.rgbRed) << 16 | static_cast<uint32_t>(q.rgbReserved) << 24);
}

inline TAlphaColor OpaqueColor(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | static_cast<TAlphaColor>(r) << 16 | static_cast<TAlphaColor>(g) << 8 | b;
}

bool IsKind24or8(const TBitmap* aBmp) {
  return aBmp->PixelFormat() == TPixelFormat::BGR || aBmp->PixelFormat() == TPixelFormat::A;
}

bool Is24or32(TPixelFormat f) { return f == TPixelFormat::BGR || f == TPixelFormat::BGRA; }

// Allocates a zero-filled block; null when the size is negative or past the limit.
uint8_t* NewZeroedBlock(int64_t size) {
  if (size < 0 || size > kMaxRawBytes) return nullptr;
  return new uint8_t[static_cast<size_t>(size)]();
}

// Reads the first three integers of a palette line. A number that is not a plain integer
// spoils the line; values are clamped to a byte.
bool ReadPaletteLine(const std::string& line, uint8_t (&values)[3]) {
  const TStringManager* sm = TStringManager::Instance();
  if (sm == nullptr) return false;
  int32_t found = 0;
  int32_t startID = 1;
  const int32_t length = static_cast<int32_t>(line.size());
  while (found < 3 && startID <= length) {
    const int32_t before = startID;
    std::string piece;
    sm->GetNextNumber(line, true, true, startID, piece);
    if (!piece.empty()) {
      int64_t v = 0;
      const char* first = piece.data();
      const char* last = piece.data() + piece.size();
      if (*first == '+') ++first;
      const auto [end, ec] = std::from_chars(first, last, v);
      if (ec != std::errc() || end != last) return false;
      values[found++] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
    }
    if (startID <= before) ++startID;  // a start on a blank or letter: step over it
  }
  return found == 3;
}

void RegulariseToPowerOf2(TBitmap* aBmp) {
  if (TRastTransformer* t = TRastTransformer::Instance()) t->RegularBitmap_PowerOf2(aBmp);
}


}  // namespace

// ---------------------------------------------------------------------------------------
// HSV

void TRastManager::ColorHSV2RGB_Array(std::span<const THSVColor> aHSV, std::span<TBGR24> aBGR) const {
  if (aBGR.size() < aHSV.size())
    throw std::length_error("ColorHSV2RGB_Array: the output holds fewer pixels than the input");
  // The array runs in bands of a fixed number of pixels, so the split never depends on the
  // thread count.
  constexpr size_t kBand = 4096;
  const size_t count = aHSV.size();
  const int32_t bands = static_cast<int32_t>((count + kBand - 1) / kBand);
  ForEachRowBand(bands, int64_t{7} * kBand, [&](int32_t aB0, int32_t aB1) {
    const size_t first = static_cast<size_t>(aB0) * kBand;
    const size_t last = std::min(count, static_cast<size_t>(aB1) * kBand);
    const size_t done = first + RastHsvToBgrBlock(aHSV.data() + first, aBGR.data() + first, last - first);
    for (size_t i = done; i < last; ++i)
      ColorHSV2RGB(aHSV[i].H, aHSV[i].S, aHSV[i].V, aBGR[i].R, aBGR[i].G, aBGR[i].B);
  });
}

void TRastManager::ColorRGB2HSV(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t& V) const {
  V = std::max({R, G, B});
  ColorRGB2HS(R, G, B, H, S, V);
}

void TRastManager::ColorRGB2HS(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t V) const {
  const int32_t mn = std::min({R, G, B});
  const int32_t delta = V - mn;
  // A V below the minimum makes delta negative: S is clamped rather than wrapped.
  S = (V == 0) ? 0 : ClampByte(MulDivRound(delta, 255, V));
  int32_t h = 0;
  if (S != 0) {
    if (V == R) h = MulDivRound(G - B, 60, delta);
    else if (V == G) h = MulDivRound(B - R, 60, delta) + 120;
    else if (V == B) h = MulDivRound(R - G, 60, delta) + 240;
  }
  if (h < 0) h += 360;
  // Only a V that is not the maximum can leave 0..359 here.
  h = ((h % 360) + 360) % 360;
  H = static_cast<uint16_t>(h);
}

void TRastManager::Regular_HSV(uint16_t& h, uint8_t, uint8_t) const {
  if (h >= 360) h = 359;
}

// ---------------------------------------------------------------------------------------
// HSL

void TRastManager::ColorRGBtoHSL(uint8_t R, uint8_t G, uint8_t B, double& H, double& S, double& L) const {
  const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
  const double mx = std::max({r, g, b});
  const double mn = std::min({r, g, b});
  L = (mx + mn) / 2;
  if (mx == mn) {
    H = 0;
    S = 0;
    return;
  }
  const double d = mx - mn;
  S = (L < 0.5) ? d / (mx + mn) : d / (2 - mx - mn);
  // Exact comparisons: mx is one of the three values.
  double h;
  if (mx == r) h = (g - b) / d;
  else if (mx == g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h /= 6;
  if (h < 0) h += 1;
  H = h;
}

void TRastManager::ColorHSLtoRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B) const {
  // Inputs outside 0..1 would carry v out of 0..1: each channel is clamped to a byte.
  const auto toByte = [](double v) { return ClampByte(Round(v * 255)); };
  if (S == 0) {
    R = G = B = toByte(L);
    return;
  }
  const double t2 = (L <= 0.5) ? L * (1 + S) : L + S - L * S;
  const double t1 = 2 * L - t2;
  const auto channel = [&](double h) {
    if (h < 0) h += 1;
    else if (h > 1) h -= 1;
    double v;
    if (6 * h < 1) v = t1 + (t2 - t1) * 6 * h;
    else if (2 * h < 1) v = t2;
    else if (3 * h < 2) v = t1 + (t2 - t1) * (2.0 / 3.0 - h) * 6;
    else v = t1;
    return toByte(v);
  };
  R = channel(H + 1.0 / 3.0);
  G = channel(H);
  B = channel(H - 1.0 / 3.0);
}

void TRastManager::ColorRGBtoHSLRange(uint8_t R, uint8_t G, uint8_t B, int32_t& H, int32_t& S, int32_t& L,
                                      int32_t HSLRange) const {
  double h, s, l;
  ColorRGBtoHSL(R, G, B, h, s, l);
  H = Round((HSLRange - 1.0) * h);
  S = Round(HSLRange * s);
  L = Round(HSLRange * l);
}

void TRastManager::ColorHSLRangeToRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B,
                                      int32_t HSLRange) const {
  // A range of 1 or less has no hue scale (division by zero): black.
  if (HSLRange <= 1) {
    R = G = B = 0;
    return;
  }
  ColorHSLtoRGB(H / (HSLRange - 1.0), S / HSLRange, L / HSLRange, R, G, B);
}

// ---------------------------------------------------------------------------------------
// CMYK

void TRastManager::ColorRGB2CMYK(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y,
                                 uint8_t& k) const {
  c = 255 - r, m = 255 - g, y = 255 - b;
  k = std::min({c, m, y});
  if (k > 0) c -= k, m -= k, y -= k;
}

void TRastManager::ColorCMYK2RGB(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g,
                                 uint8_t& b) const {
  const auto level = [k](int32_t ink) { return ink + k >= 255 ? uint8_t{0} : static_cast<uint8_t>(255 - (ink + k)); };
  r = level(c), g = level(m), b = level(y);
}

void TRastManager::ColorCMYKCorrect(uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k) const {
  int32_t a = std::min({c, m, y});
  if (a + k > 255) a = 255 - k;
  c = static_cast<uint8_t>(c - a), m = static_cast<uint8_t>(m - a), y = static_cast<uint8_t>(y - a);
  k = static_cast<uint8_t>(k + a);
}

// ---------------------------------------------------------------------------------------
// Web colours

void TRastManager::ColorRGBtoWebColorId(uint8_t R, uint8_t G, uint8_t B, uint8_t& aId) const {
  aId = static_cast<uint8_t>((B / 51) * 36 + (G / 51) * 6 + (R / 51));
}

void TRastManager::ColoreWebColorIdToRGB(uint8_t aID, uint8_t& r, uint8_t& g, uint8_t& b) const {
  const int32_t id = std::min<int32_t>(aID, 215);
  b = static_cast<uint8_t>((id / 36) * 51);
  g = static_cast<uint8_t>(((id % 36) / 6) * 51);
  r = static_cast<uint8_t>((id % 6) * 51);
}

void TRastManager::ColorRGb_WebSafeRGB(uint8_t& r, uint8_t& g, uint8_t& b) const {
  r = static_cast<uint8_t>((r / 48) * 51);
  g = static_cast<uint8_t>((g / 48) * 51);
  b = static_cast<uint8_t>((b / 48) * 51);
}

// ---------------------------------------------------------------------------------------
// Brightness, inversion, luminance

void TRastManager::ColorBrighten(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t incValue, uint8_t& nR, uint8_t& nG,
                                 uint8_t& nB) const {
  nR = ClampByte(aR + incValue), nG = ClampByte(aG + incValue), nB = ClampByte(aB + incValue);
}

void TRastManager::ColorBirghten_TColor(TAlphaColor aColor, uint8_t incValue, TAlphaColor& nColor) const {
  uint8_t r, g, b;
  ColorBrighten(AlphaColorR(aColor), AlphaColorG(aColor), AlphaColorB(aColor), incValue, r, g, b);
  nColor = static_cast<TAlphaColor>(r) << 16 | static_cast<TAlphaColor>(g) << 8 | b;
}

void TRastManager::ColorDarken(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t decValue, uint8_t& nR, uint8_t& nG,
                               uint8_t& nB) const {
  nR = ClampByte(aR - decValue), nG = ClampByte(aG - decValue), nB = ClampByte(aB - decValue);
}

void TRastManager::ColorDarken_TColor(TAlphaColor aColor, uint8_t decValue, TAlphaColor& nColor) const {
  uint8_t r, g, b;
  ColorDarken(AlphaColorR(aColor), AlphaColorG(aColor), AlphaColorB(aColor), decValue, r, g, b);
  nColor = static_cast<TAlphaColor>(r) << 16 | static_cast<TAlphaColor>(g) << 8 | b;
}

void TRastManager::ColorInvert(TAlphaColor aColor, TAlphaColor& nColor) const {
  nColor = ~aColor & 0x00FFFFFFu;
}

uint8_t TRastManager::ColorDensity(uint8_t r, uint8_t g, uint8_t b) const {
  return ClampByte(Round(0.299 * r + 0.587 * g + 0.114 * b));
}

// ---------------------------------------------------------------------------------------
// Scan-line arrays

void TRastManager::CreateBGR24Scanlines(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                                        TPConstBGR24sArray& aScanlines) const {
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
  ImgScan0 = nullptr;
  ImgRowBytes = 0;
  aBitsPerPixel = 0;
  ImgDIBUpWard = false;
  aBitData = TBitmapData{};
  if (aBmp == nullptr || aBmp->Width() < 1 || aBmp->Height() < 1) return false;
  // "L" is stored at one bit per pixel: the routing of fills and blits depends on that.
  aBitsPerPixel = (aBmp->PixelFormat() == TPixelFormat::L) ? 1 : 8 * Queryer().GetPixelFormatBytes(aBmp->PixelFormat());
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
  return ScanlinesOfBitmap(aBmp, {TPixelFormat::RGBA, TPixelFormat::BGRA}, aScanlines, aBitData, aReadWrite);
}

bool TRastManager::CreateRGB8Scanlines_TBitmap(TBitmap* aBmp, TPConstRGB8sArray& aScanlines, TBitmapData& aBitData,
                                               bool aReadWrite) const {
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
  if (ImageWidth < 1 || ImageHeight < 1 || aScanLines.size() < static_cast<size_t>(ImageHeight)) return cBlackBGR24;
  x = std::clamp(x, 0, ImageWidth - 1);
  y = std::clamp(y, 0, ImageHeight - 1);
  return aScanLines[static_cast<size_t>(y)][x];
}

TBGR24 TRastManager::GetRGB_Interpolation(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                          int32_t ImageHeight, double x, double y) const {
  if (ImageWidth < 1 || ImageHeight < 1 || aScanLines.size() < static_cast<size_t>(ImageHeight)) return cBlackBGR24;
  // floor, not truncation, so that the weights stay in 0..1 for negative coordinates.
  const double fx0 = std::floor(x), fy0 = std::floor(y);
  double fx = x - fx0, fy = y - fy0;
  if (!(fx >= 0 && fx < 1)) fx = 0;  // NaN or infinite coordinates
  if (!(fy >= 0 && fy < 1)) fy = 0;
  const int64_t ix = SaturateToInt32(fx0), iy = SaturateToInt32(fy0);
  const auto cx = [&](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, ImageWidth - 1)); };
  const auto cy = [&](int64_t v) { return static_cast<size_t>(std::clamp<int64_t>(v, 0, ImageHeight - 1)); };
  const int32_t x0 = cx(ix), x1 = cx(ix + 1);
  const PConstBGR24s r0 = aScanLines[cy(iy)], r1 = aScanLines[cy(iy + 1)];
  const TBGR24 &p00 = r0[x0], &p10 = r0[x1], &p01 = r1[x0], &p11 = r1[x1];
  const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  const auto mix = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return ClampByte(Round(a * w00 + b * w10 + c * w01 + d * w11));
  };
  return TBGR24{mix(p00.B, p10.B, p01.B, p11.B), mix(p00.G, p10.G, p01.G, p11.G), mix(p00.R, p10.R, p01.R, p11.R)};
}

uint8_t TRastManager::GetColorIndex(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                    int32_t x, int32_t y) const {
  if (ImageWidth < 1 || ImageHeight < 1 || aScanLines.size() < static_cast<size_t>(ImageHeight)) return 0;
  x = std::clamp(x, 0, ImageWidth - 1);
  y = std::clamp(y, 0, ImageHeight - 1);
  return aScanLines[static_cast<size_t>(y)][x];
}

bool TRastManager::GetRowColors(TBitmap* aBmp, int32_t ImgY, TDynIntColors& aRowColors) const {
  if (Queryer().IsEmpty_TBitmap(aBmp) || !IsKind24or8(aBmp)) return false;
  if (ImgY < 0 || ImgY >= aBmp->Height()) return false;
  const int32_t w = aBmp->Width();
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
  const int64_t left = std::max<int64_t>(static_cast<int64_t>(ImgCXY.X) - XGrid / 2, 0);
  const int64_t top = std::max<int64_t>(static_cast<int64_t>(ImgCXY.Y) - YGrid / 2, 0);
  const int64_t rows = std::min<int64_t>(YGrid, h - top);
  const int64_t cols = std::min<int64_t>(XGrid, w - left);
  const bool is24 = aBmp->PixelFormat() == TPixelFormat::BGR;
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

bool TRastManager::GetGridAverageColor(const TGridIntColors& aGridColors, uint8_t& aR, uint8_t& aG, uint8_t& aB,
                                       uint8_t& minR, uint8_t& minG, uint8_t& minB, uint8_t& maxR, uint8_t& maxG,
                                       uint8_t& maxB) const {
  aR = aG = aB = 0;
  minR = minG = minB = 255;
  maxR = maxG = maxB = 0;
  if (aGridColors.empty()) return false;
  int64_t sumR = 0, sumG = 0, sumB = 0, count = 0;
  for (const TDynIntColors& row : aGridColors) {
    for (const int32_t entry : row) {
      if (entry < 0) continue;
      const TBGR24 c = IntegerToTBGR24(entry);
      minR = std::min(minR, c.R), minG = std::min(minG, c.G), minB = std::min(minB, c.B);
      maxR = std::max(maxR, c.R), maxG = std::max(maxG, c.G), maxB = std::max(maxB, c.B);
      sumR += c.R, sumG += c.G, sumB += c.B;
      ++count;
    }
  }
  if (count == 0) return false;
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
    for (size_t i = 0; i < 256; ++i) match[i] = Queryer().IsSameColor02(table[i], aColor);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = data.GetScanline(y);
      for (int32_t x = 0; x < w; ++x) count += match[row[x]];
    }
  }
  aBmp->Unmap(data);
  aColorPxls = static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
  return true;
}

bool TRastManager::IsPo2Bmp(TBitmap* aBmp) const {
  if (Queryer().IsEmpty_TBitmap(aBmp)) return false;
  // 64-bit counters: doubling past 2^30 must not overflow.
  int64_t a = 2, b = 2;
  while (a < aBmp->Width()) a *= 2;
  while (b < aBmp->Height()) b *= 2;
  return a == aBmp->Width() && b == aBmp->Height();
}

// ---------------------------------------------------------------------------------------
// Raw blocks and raw images

void TRastManager::NewDIB(uint8_t*& pDIB, int32_t strideBytes, int32_t aHeight) const {
  pDIB = (strideBytes < 0 || aHeight < 0) ? nullptr
                                          : NewZeroedBlock(static_cast<int64_t>(strideBytes) * aHeight);
}

void TRastManager::FreeDIB(uint8_t*& pDIB, int32_t, int32_t) const {
  delete[] pDIB;
  pDIB = nullptr;
}

void TRastManager::CreateDIB(TImageRaw& dib, int32_t w, int32_t h, TImageType tp) const {
  FreeDIB(dib);
  dib = TImageRaw{};
  dib.ImgTp = itRGB24;
  dib.ImgW = w;
  dib.ImgH = h;
  if (tp != itRGB24 || w <= 0 || h <= 0) return;
  const int64_t rowBytes = (3 * static_cast<int64_t>(w) + 3) & ~int64_t{3};
  const int64_t size = RawBytes(rowBytes, h);
  if (size < 0) return;  // refused: no data
  dib.pData = NewZeroedBlock(size);
  dib.DataByte = static_cast<uint32_t>(size);
}

void TRastManager::FreeDIB(TImageRaw& dib) const {
  delete[] dib.pData;
  dib.pData = nullptr;
  dib.DataByte = 0;
}

bool TRastManager::TBitmapToDIB(TBitmap* aBmp, TImageRaw& dib, bool AutoSizeInPo2) const {
  FreeDIB(dib);
  dib = TImageRaw{};
  if (Queryer().IsEmpty_TBitmap(aBmp) || aBmp->Width() < 1 || aBmp->Height() < 1) return false;
  if (AutoSizeInPo2 && !IsPo2Bmp(aBmp)) RegulariseToPowerOf2(aBmp);

  int32_t bpp;
  if (aBmp->PixelFormat() == TPixelFormat::BGR) {
    dib.ImgTp = itRGB24, bpp = 3;
  } else if (aBmp->PixelFormat() == TPixelFormat::BGRA) {
    dib.ImgTp = itRGBA32, bpp = 4;
  } else {
    return false;
  }
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  const int64_t rowBytes = (static_cast<int64_t>(w) * bpp + 3) & ~int64_t{3};
  const int64_t size = RawBytes(rowBytes, h);
  if (size < 0) return false;

  TBitmapData data;
  if (!aBmp->Map(TMapAccess::Read, data)) return false;
  dib.pData = NewZeroedBlock(size);
  dib.DataByte = static_cast<uint32_t>(size);
  dib.ImgW = w;
  dib.ImgH = h;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = data.GetScanline(y);
    uint8_t* dst = dib.pData + y * rowBytes;
    if (bpp == 4) {
      std::memcpy(dst, src, static_cast<size_t>(w) * 4);
    } else {
      for (int32_t x = 0; x < w; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
    }
  }
  aBmp->Unmap(data);
  return true;
}

bool TRastManager::TBitmapToDIB(TBitmap* aBmp, TBitmap* aAlphaBmp, TImageRaw& dib, bool AutoSizeInPo2) const {
  FreeDIB(dib);
  dib = TImageRaw{};
  const TRastQueryer& q = Queryer();
  if (q.IsEmpty_TBitmap(aBmp) || q.IsEmpty_TBitmap(aAlphaBmp)) return false;
  // The pixels are read as blue, green, red and the alpha as its blue byte: only 24- and
  // 32-bit pictures can be read that way.
  if (!Is24or32(aBmp->PixelFormat()) || !Is24or32(aAlphaBmp->PixelFormat())) return false;
  if (AutoSizeInPo2 && !IsPo2Bmp(aBmp)) RegulariseToPowerOf2(aBmp);
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  if (w < 1 || h < 1) return false;
  if (aAlphaBmp->Width() != w || aAlphaBmp->Height() != h) {
    if (TRastTransformer* t = TRastTransformer::Instance()) t->BmpResize(aAlphaBmp, w, h);
    if (const TRastProcessor* p = TRastProcessor::Instance()) p->GrayScale_TBitmap(aAlphaBmp, gsRGB);
  }
  if (aAlphaBmp->Width() != w || aAlphaBmp->Height() != h || !Is24or32(aAlphaBmp->PixelFormat())) return false;

  const int64_t rowBytes = 4 * static_cast<int64_t>(w);
  const int64_t size = RawBytes(rowBytes, h);
  if (size < 0) return false;
  TBitmapData pic, alpha;
  const bool mappedPic = aBmp->Map(TMapAccess::Read, pic);
  const bool mappedAlpha = aAlphaBmp->Map(TMapAccess::Read, alpha);
  if (!mappedPic || !mappedAlpha) {
    aBmp->Unmap(pic);
    aAlphaBmp->Unmap(alpha);
    return false;
  }
  dib.ImgTp = itRGBA32;
  dib.ImgW = w;
  dib.ImgH = h;
  dib.pData = NewZeroedBlock(size);
  dib.DataByte = static_cast<uint32_t>(size);
  const int32_t picBpp = pic.BytesPerPixel(), alphaBpp = alpha.BytesPerPixel();
  for (int32_t r = 0; r < h; ++r) {
    // Bottom row of the picture first.
    const uint8_t* src = pic.GetScanline(h - 1 - r);
    const uint8_t* a = alpha.GetScanline(h - 1 - r);
    uint8_t* dst = dib.pData + r * rowBytes;
    for (int32_t x = 0; x < w; ++x, src += picBpp, a += alphaBpp, dst += 4)
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = a[0];
  }
  aBmp->Unmap(pic);
  aAlphaBmp->Unmap(alpha);
  return true;
}

bool TRastManager::DIBToTBitmap(const TImageRaw& dib, TBitmap* aBmp) const {
  if (Queryer().IsEmpty(dib)) return false;
  if (dib.ImgTp == itRGBA32) {
    ShowMessage("Image Fomate must be RGB24");
    return false;
  }
  if (aBmp == nullptr) return false;
  const int32_t w = dib.ImgW, h = dib.ImgH;
  if (w < 1 || h < 1) return false;
  const int64_t rowBytes = (3 * static_cast<int64_t>(w) + 3) & ~int64_t{3};
  const int64_t size = RawBytes(rowBytes, h);
  if (size < 0 || static_cast<int64_t>(dib.DataByte) < size) return false;  // the record lies about its size

  // Bytes are written blue, green, red: a 3-byte target as it is, a 4-byte one opaque,
  // anything else becomes "BGR".
  TPixelFormat f = aBmp->PixelFormat();
  const bool kept = f == TPixelFormat::BGR || f == TPixelFormat::RGB || f == TPixelFormat::BGRA || f == TPixelFormat::RGBA;
  // Refused before the target is touched: a picture its store cannot hold.
  if (BitmapStoreBytes(w, h, kept ? f : TPixelFormat::BGR) < 0) return false;
  if (!kept) {
    aBmp->SetSize(0, 0);
    aBmp->SetPixelFormat(TPixelFormat::BGR);
    f = TPixelFormat::BGR;
  }
  aBmp->SetSize(w, h);
  TBitmapData data;
  if (!aBmp->Map(TMapAccess::Write, data)) return false;
  const bool four = (f == TPixelFormat::BGRA || f == TPixelFormat::RGBA);
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* src = dib.pData + r * rowBytes;
    uint8_t* dst = data.GetScanline(h - r - 1);
    if (four) {
      for (int32_t x = 0; x < w; ++x, src += 3, dst += 4) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 255;
    } else {
      for (int32_t x = 0; x < w; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
    }
  }
  aBmp->Unmap(data);
  return true;
}

bool TRastManager::DIBToTBitmap(const uint8_t* pDib, int32_t aWidth, int32_t aHeight, int32_t aPxlBits,
                                TBitmap* aBmp) const {
  if (pDib == nullptr || aBmp == nullptr || aWidth < 1 || aHeight < 1) return false;
  TPixelFormat f;
  switch (aPxlBits) {
    case 8: f = TPixelFormat::A; break;
    case 16: f = TPixelFormat::BGR_565; break;
    case 24: f = TPixelFormat::BGR; break;
    case 32: f = TPixelFormat::BGRA; break;
    default: return false;
  }
  // Refused before the target is touched: a picture the store cannot hold.
  if (BitmapStoreBytes(aWidth, aHeight, f) < 0) return false;
  aBmp->SetSize(0, 0);
  aBmp->SetPixelFormat(f);
  aBmp->SetSize(aWidth, aHeight);
  TBitmapData data;
  if (!aBmp->Map(TMapAccess::Write, data)) return false;
  const size_t srcRow = static_cast<size_t>(aWidth) * static_cast<size_t>(aPxlBits / 8);
  for (int32_t y = 0; y < aHeight; ++y) std::memcpy(data.GetScanline(y), pDib + y * srcRow, srcRow);
  aBmp->Unmap(data);
  return true;
}

bool TRastManager::TBitmapToDIB(TBitmap* aBmp, uint8_t*& pDIB) const {
  pDIB = nullptr;
  if (aBmp == nullptr || aBmp->Width() < 1 || aBmp->Height() < 1) return false;
  const bool is24 = aBmp->PixelFormat() == TPixelFormat::BGR;
  if (!is24 && aBmp->PixelFormat() != TPixelFormat::A) return false;
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  const int64_t rowBytes = is24 ? Queryer().BytesPerScanline(w, 24, 32) : w;
  const int64_t size = RawBytes(rowBytes, h);
  TBitmapData data;
  if (size < 0 || !aBmp->Map(TMapAccess::Read, data)) return false;
  pDIB = NewZeroedBlock(size);
  const TColorTable table = is24 ? TColorTable{} : QuadTable(*aBmp);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = data.GetScanline(y);
    uint8_t* dst = pDIB + y * rowBytes;
    if (is24) std::memcpy(dst, src, static_cast<size_t>(w) * 3);
    else
      for (int32_t x = 0; x < w; ++x) dst[x] = table[src[x]].rgbBlue;
  }
  aBmp->Unmap(data);
  return true;
}

// ---------------------------------------------------------------------------------------
// Sprites and bitmaps

void TRastManager::Initial_TRastSprite(TRastSprite& aRasSprite, const std::string& sName) const {
  aRasSprite = TRastSprite{};
  aRasSprite.rsName = sName;
  aRasSprite.rsBmp = std::make_unique<TBitmap>();
}

void TRastManager::Clear_TRastSprite(TRastSprite& aRasSprite) const {
  aRasSprite.rsFullFileName.clear();
  aRasSprite.rsName.clear();
  aRasSprite.rsBmp.reset();
}

void TRastManager::Clear_TRastSpriteList(TList* aRasSpriteLst) const {
  if (aRasSpriteLst == nullptr) return;
  for (int32_t i = 0; i < aRasSpriteLst->Count(); ++i) {
    TRastSprite* sprite = static_cast<TRastSprite*>(aRasSpriteLst->Get(i));
    if (sprite == nullptr) continue;
    Clear_TRastSprite(*sprite);
    delete sprite;
  }
  aRasSpriteLst->Clear();
}

void TRastManager::Clear_TBitmap(TBitmap* aBmp) const {
  if (aBmp != nullptr) aBmp->SetSize(0, 0);
}

void TRastManager::CopyTBitmap(TBitmap* frBmp, TBitmap* toBmp) const {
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

// ---------------------------------------------------------------------------------------
// Palettes

bool TRastManager::GetPalette_TBitmap(TBitmap* aBmp, TMaxLogPalette& aPalette) const {
  if (Queryer().IsEmpty_TBitmap(aBmp)) return false;
  aPalette.palVersion = 0x300;
  aPalette.palNumEntries = 256;
  for (size_t i = 0; i < 256; ++i) {
    const TAlphaColor c = aBmp->ColorTable()[i];
    aPalette.palPalEntry[i] = TPaletteEntry{AlphaColorR(c), AlphaColorG(c), AlphaColorB(c), 0};
  }
  return true;
}

void TRastManager::AssignGrayLevePalette(TBitmap* aBmp) const { AssignPalette_TBitmap(aBmp, gGrayPalette); }

void TRastManager::AssignPalette(TBitmap* frBmp, TBitmap* toBmp) const {
  if (frBmp != nullptr && toBmp != nullptr) toBmp->SetColorTable(frBmp->ColorTable());
}

void TRastManager::AssignPalette_TBitmap(TBitmap* aBmp, const TMaxLogPalette& aPalette) const {
  if (aBmp == nullptr) return;
  TBitmapColorTable table = aBmp->ColorTable();
  const size_t n = std::min<size_t>(aPalette.palNumEntries, 256);
  for (size_t i = 0; i < n; ++i) {
    const TPaletteEntry& e = aPalette.palPalEntry[i];
    table[i] = OpaqueColor(e.peRed, e.peGreen, e.peBlue);
  }
  aBmp->SetColorTable(table);
}

void TRastManager::AssignPalette_TColorTable(TBitmap* aBmp, const TColorTable& aColorTable) const {
  if (aBmp == nullptr) return;
  TBitmapColorTable table;
  for (size_t i = 0; i < 256; ++i) {
    const tagRGBQUAD& q = aColorTable[i];
    table[i] = OpaqueColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  aBmp->SetColorTable(table);
}

void TRastManager::AssignPaletteColor(TBitmap* aBmp, int32_t aIndex, TAlphaColor aColor) const {
  if (aBmp == nullptr || aIndex < 0 || aIndex > 255) return;
  tagRGBQUAD q;
  TColorToTRGBQuad(aColor, q);
  TBitmapColorTable table = aBmp->ColorTable();
  table[static_cast<size_t>(aIndex)] = OpaqueColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
  aBmp->SetColorTable(table);
}

void TRastManager::AssignSystemPalette(TBitmap* aBmp) const {
  if (aBmp != nullptr) aBmp->SetColorTable(GreyColorTable());
}

bool TRastManager::LoadPaletteFile(const std::string& fn, TMaxLogPalette& aPalette) const {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fn, ec)) return false;
  std::ifstream in(fn, std::ios::binary);
  if (!in) return false;
  std::string line;
  for (int32_t i = 0; i < 3 && std::getline(in, line); ++i) {
  }
  size_t entry = 0;
  while (entry < 256 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    uint8_t bgr[3];
    if (!ReadPaletteLine(line, bgr)) continue;
    TPaletteEntry& e = aPalette.palPalEntry[entry++];
    e.peBlue = bgr[0], e.peGreen = bgr[1], e.peRed = bgr[2];
  }
  return true;
}

bool TRastManager::SavePaletteFile(const std::string& fn, const TMaxLogPalette& aPalette) const {
  std::ofstream out(fn, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Cannot create file \"" + fn + "\"");
  out.imbue(std::locale::classic());
  out << "Tellimorn-Palette\r\n" << aPalette.palVersion << "\r\n" << aPalette.palNumEntries << "\r\n";
  for (const TPaletteEntry& e : aPalette.palPalEntry)
    out << static_cast<int32_t>(e.peBlue) << ' ' << static_cast<int32_t>(e.peGreen) << ' '
        << static_cast<int32_t>(e.peRed) << "\r\n";
  out.close();
  if (!out) throw EInOutError("Cannot write file \"" + fn + "\"");
  return true;
}

void TRastManager::GetTColorTable(TBitmap* aCanvasHandle, TColorTable& aColorTable, int32_t& aColorCount) const {
  if (aCanvasHandle != nullptr) {
    aColorTable = QuadTable(*aCanvasHandle);
  } else {
    for (size_t i = 0; i < 256; ++i) {
      const uint8_t v = static_cast<uint8_t>(i);
      aColorTable[i] = tagRGBQUAD{v, v, v, 0};
    }
  }
  aColorCount = 256;
}

// ---------------------------------------------------------------------------------------
// Start-up and shutdown

void InitializeRastManager() {
  TRastManager::Create();
  for (int32_t i = 0; i < 256; ++i)
    for (int32_t j = 0; j < 256; ++j)
      gBlendTable[static_cast<size_t>(i)][static_cast<size_t>(j)] = static_cast<uint8_t>(i * j / 255);
  gGrayPalette.palVersion = 0x300;
  gGrayPalette.palNumEntries = 256;
  for (size_t i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    gGrayPalette.palPalEntry[i] = TPaletteEntry{v, v, v, 0};
  }
  if (gScratchBitmap1 == nullptr) gScratchBitmap1 = new TBitmap();
  if (gScratchBitmap2 == nullptr) gScratchBitmap2 = new TBitmap();
}

void FinalizeRastManager() {
  delete gScratchBitmap2;
  gScratchBitmap2 = nullptr;
  delete gScratchBitmap1;
  gScratchBitmap1 = nullptr;
  TRastManager::Free();
}
