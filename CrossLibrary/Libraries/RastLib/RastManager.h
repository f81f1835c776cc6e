// The raster manager: the colour arithmetic of the raster kernel (RGB, HSV, HSL, CMYK, web
// colours, brightness, luminance and colour packing) and the buffer model every raster
// module works through (scan-line arrays over mapped bitmaps, clamped and bilinear pixel
// access, raw images, sprites, palettes and the palette text file). Leans on the platform
// bitmap, the raster queryer's basic queries and, for a few operations, the transformer,
// the processor and the string manager.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FmxBitmap.h"
#include "RastTypes.h"
#include "UtyBase.h"

// ---------------------------------------------------------------------------------------
// Colour bytes and rounded scaling

// Round(a * b / c) with the product a * b wrapped to 32 bits (as a signed integer) and the
// division in double. c = 0 gives 0 rather than an undefined conversion.
inline int32_t MulDivRound(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  const int32_t product =
      static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
  return Round(static_cast<double>(product) / static_cast<double>(c));
}
inline uint8_t AlphaColorR(TAlphaColor c) { return static_cast<uint8_t>((c >> 16) & 255); }
inline uint8_t AlphaColorG(TAlphaColor c) { return static_cast<uint8_t>((c >> 8) & 255); }
inline uint8_t AlphaColorB(TAlphaColor c) { return static_cast<uint8_t>(c & 255); }

// ---------------------------------------------------------------------------------------

namespace rast_detail {
// Per hue, what ColorHSV2RGB needs of it. Every sector uses V, p and one of q (odd sectors)
// and t (even sectors), which differ only in their factor: f for q, 60 - f for t. A step
// holds that factor and the bit offsets of R, G and B in the palette V, p, q-or-t, beyond.
// By sector 0..5, (R, G, B) is (V,t,p) (q,V,p) (p,V,t) (p,q,V) (t,p,V) (V,p,q); hue 360 is
// sector 0; entry 361 stands for every hue above and takes "beyond".
struct THueStep {
  uint8_t Factor, ShiftR, ShiftG, ShiftB;
};
inline constexpr std::array<THueStep, 362> kHueSteps = [] {
  constexpr uint32_t r[7] = {0, 2, 1, 1, 2, 0, 3}, g[7] = {2, 0, 0, 2, 1, 1, 3}, b[7] = {1, 1, 2, 0, 0, 2, 3};
  std::array<THueStep, 362> steps{};
  for (uint32_t hue = 0; hue < 362; ++hue) {
    const uint32_t h = (hue == 360) ? 0 : hue;
    const uint32_t sector = (h / 60 < 6) ? h / 60 : 6;
    const uint32_t f = h % 60;
    const uint32_t factor = (sector == 6) ? 0 : (sector % 2 == 1) ? f : 60 - f;
    steps[hue] = THueStep{static_cast<uint8_t>(factor), static_cast<uint8_t>(8 * r[sector]),
                          static_cast<uint8_t>(8 * g[sector]), static_cast<uint8_t>(8 * b[sector])};
  }
  return steps;
}();
}  // namespace rast_detail

// One HSV colour as the array conversion reads it: hue in degrees, saturation, value.
struct THSVColor {
  uint16_t H = 0;
  uint8_t S = 0;
  uint8_t V = 0;
};
static_assert(sizeof(THSVColor) == 4);

class TAbstractRastManager : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastManager : public TAbstractRastManager, public TCountedSingleton<TRastManager> {
public:
  TRastManager() : TAbstractRastManager("TRastManager") {}

  // --- HSV (hue in degrees 0..359, 360 read as 0; saturation and value 0..255) ---
  // Integer arithmetic, every division truncating; a hue of 361 or more gives black unless
  // S = 0. Inline and free of branches: painters call it once per pixel.
  void ColorHSV2RGB(uint16_t H, uint8_t S, uint8_t V, uint8_t& R, uint8_t& G, uint8_t& B) const {
    const rast_detail::THueStep& step = rast_detail::kHueSteps[H < 361 ? H : 361];
    const uint32_t vs = static_cast<uint32_t>(V) * S;
    // With S = 0 both p and q-or-t are V, which is the grey the conversion asks for.
    const uint32_t p = V - vs / 255u;
    const uint32_t qt = V - (vs * step.Factor) / 15300u;
    const uint32_t beyond = (S == 0) ? V : 0u;
    const uint32_t palette = V | p << 8 | qt << 16 | beyond << 24;
    R = static_cast<uint8_t>(palette >> step.ShiftR);
    G = static_cast<uint8_t>(palette >> step.ShiftG);
    B = static_cast<uint8_t>(palette >> step.ShiftB);
  }
  // ColorHSV2RGB over arrays, result for result the same, several pixels per step where the
  // processor allows. aBGR must hold at least aHSV.size() pixels (std::length_error if not).
  void ColorHSV2RGB_Array(std::span<const THSVColor> aHSV, std::span<TBGR24> aBGR) const;
  void ColorRGB2HSV(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t& V) const;
  // V is the largest of R, G, B as the caller supplies it.
  void ColorRGB2HS(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t V) const;
  // A hue of 360 or more becomes 359; s and v are left as they are.
  void Regular_HSV(uint16_t& h, uint8_t s, uint8_t v) const;

  // --- HSL (doubles 0..1; the range forms scale to integers) ---
  void ColorRGBtoHSL(uint8_t R, uint8_t G, uint8_t B, double& H, double& S, double& L) const;
  void ColorHSLtoRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B) const;
  void ColorRGBtoHSLRange(uint8_t R, uint8_t G, uint8_t B, int32_t& H, int32_t& S, int32_t& L,
                          int32_t HSLRange) const;
  void ColorHSLRangeToRGB(double H, double S, double L, uint8_t& R, uint8_t& G, uint8_t& B,
                          int32_t HSLRange) const;

  // --- CMYK ---
  void ColorRGB2CMYK(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k) const;
  void ColorCMYK2RGB(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) const;
  void ColorCMYKCorrect(uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k) const;

  // --- the 216-colour web palette ---
  void ColorRGBtoWebColorId(uint8_t R, uint8_t G, uint8_t B, uint8_t& aId) const;
  void ColoreWebColorIdToRGB(uint8_t aID, uint8_t& r, uint8_t& g, uint8_t& b) const;
  void ColorRGb_WebSafeRGB(uint8_t& r, uint8_t& g, uint8_t& b) const;

  // --- brightness, inversion, luminance (the TColor forms return alpha 0) ---
  void ColorBrighten(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t incValue, uint8_t& nR, uint8_t& nG,
                     uint8_t& nB) const;
  void ColorBirghten_TColor(TAlphaColor aColor, uint8_t incValue, TAlphaColor& nColor) const;
  void ColorDarken(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t decValue, uint8_t& nR, uint8_t& nG,
                   uint8_t& nB) const;
  void ColorDarken_TColor(TAlphaColor aColor, uint8_t decValue, TAlphaColor& nColor) const;
  void ColorInvert(TAlphaColor aColor, TAlphaColor& nColor) const;
  uint8_t ColorDensity(uint8_t r, uint8_t g, uint8_t b) const;

  // --- packing. The "reversed integer" layout has red in bits 0..7 and blue in 16..23. ---
  void RGBToTBGR24(uint8_t r, uint8_t g, uint8_t b, TBGR24& aBGR24) const { aBGR24 = TBGR24{b, g, r}; }
  // Reads the reversed integer layout.
  TBGR24 IntegerToTBGR24(int32_t aColor) const {
    const uint32_t c = static_cast<uint32_t>(aColor);
    return TBGR24{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
  }
  // The three bytes as one little-endian number; not the inverse of IntegerToTBGR24.
  int32_t TBGR24ToInteger(const TBGR24& aBGR24) const { return aBGR24.B + aBGR24.G * 256 + aBGR24.R * 65536; }
  // Reversed integer layout, alpha 0; not the inverse of TColorToTBGR24.
  TAlphaColor TBGR24ToTColor(const TBGR24& aBGR24) const {
    return static_cast<TAlphaColor>(aBGR24.B) * 65536u + static_cast<TAlphaColor>(aBGR24.G) * 256u + aBGR24.R;
  }
  TBGR24 TColorToTBGR24(TAlphaColor aColor) const {
    return TBGR24{AlphaColorB(aColor), AlphaColorG(aColor), AlphaColorR(aColor)};
  }
  int32_t TColorToIntTBGR24(TAlphaColor aColor) const { return static_cast<int32_t>(aColor); }
  void TColorToRGB(TAlphaColor aColor, uint8_t& aR, uint8_t& aG, uint8_t& aB) const {
    aR = AlphaColorR(aColor), aG = AlphaColorG(aColor), aB = AlphaColorB(aColor);
  }
  // Reversed integer layout, alpha 0.
  void TRGBQuadToTColor(const tagRGBQUAD& rgbquad, TAlphaColor& aColor) const {
    aColor = static_cast<TAlphaColor>(rgbquad.rgbBlue) * 65536u + static_cast<TAlphaColor>(rgbquad.rgbGreen) * 256u +
             rgbquad.rgbRed;
  }
  void TColorToTRGBQuad(TAlphaColor aColor, tagRGBQUAD& rgbquad) const {
    rgbquad = tagRGBQUAD{AlphaColorB(aColor), AlphaColorG(aColor), AlphaColorR(aColor), 0};
  }
  void TRGBQuadToTBGr24(const tagRGBQUAD& rgbquad, TBGR24& bgr24) const {
    bgr24 = TBGR24{rgbquad.rgbBlue, rgbquad.rgbGreen, rgbquad.rgbRed};
  }
  TBGR24 Average_TBGR24(const TBGR24& aClr, const TBGR24& bClr) const {
    return TBGR24{static_cast<uint8_t>((aClr.B + bClr.B) / 2), static_cast<uint8_t>((aClr.G + bClr.G) / 2),
                  static_cast<uint8_t>((aClr.R + bClr.R) / 2)};
  }

  // --- scan-line arrays over raw buffers ---
  // Entry 0 is the top row in both row orders. The array grows to the height when shorter;
  // entries past the height of a longer array are left untouched.
  void CreateBGR24Scanlines(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                            TPConstBGR24sArray& aScanlines) const;
  void CreateRGB8Scanlines(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                           TPConstRGB8sArray& aScanlines) const;
  bool CreateBGR32Scanlines(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                            TPConstBGR32sArray& aScanlines) const;
  // Row pointer of picture row scanY, null outside 0..height-1. The result is always false.
  bool GetOneScanLine_RGB8(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                           int32_t scanY, PConstRGB8s& aRow) const;
  bool GetOneScanLine_TBGR24(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                             int32_t scanY, PConstBGR24s& aRow) const;
  bool GetOneScanLine_TBGR32(uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgHeight, bool ImgDIBUpWard,
                             int32_t scanY, PConstBGR32s& aRow) const;

  // --- scan-line arrays over platform bitmaps (the caller unmaps aBitData) ---
  // Maps the bitmap and reports its raw buffer. True once the bitmap exists and has a size,
  // also when the mapping fails (ImgScan0 then stays null). "L" reports 1 bit per pixel,
  // every other format 8 x its bytes per pixel.
  bool GetTBitmapScan0Data(TBitmap* aBmp, uint8_t*& ImgScan0, int32_t& ImgRowBytes, int32_t& aBitsPerPixel,
                           bool& ImgDIBUpWard, TBitmapData& aBitData, bool aReadWrite) const;
  // "BGR" only.
  bool CreateBGR24Scanlines_TBitmap(TBitmap* aBmp, TPConstBGR24sArray& aScanlines, TBitmapData& aBitData,
                                    bool aReadWrite) const;
  // "BGRA" or "RGBA".
  bool CreateBGR32Scanlines_TBitmap(TBitmap* aBmp, TPConstBGR32sArray& aScanlines, TBitmapData& aBitData,
                                    bool aReadWrite) const;
  // "A" only.
  bool CreateRGB8Scanlines_TBitmap(TBitmap* aBmp, TPConstRGB8sArray& aScanlines, TBitmapData& aBitData,
                                   bool aReadWrite) const;
  // Maps, takes the pointer of one row of a "BGR", "BGRA" or "A" bitmap, unmaps. The
  // pointer stays valid until the bitmap's store is replaced (a new size, a new
  // format, Assign).
  bool GetOneScanLine_TBitmap(TBitmap* aBmp, int32_t scanY, void*& aRow) const;
  void FreeBGR24Scanlines(TPConstBGR24sArray& aScanlines) const { aScanlines.clear(); }
  void FreeBGR32Scanlines(TPConstBGR32sArray& aScanlines) const { aScanlines.clear(); }
  void FreeRGB8Scanlines(TPConstRGB8sArray& aScanlines) const { aScanlines.clear(); }

  // --- pixel access (coordinates clamped into the picture; an empty picture gives 0) ---
  TBGR24 GetRGB_Normal(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int32_t x,
                       int32_t y) const;
  // Bilinear mix of the four neighbours, each clamped; channels rounded to nearest.
  TBGR24 GetRGB_Interpolation(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                              double x, double y) const;
  uint8_t GetColorIndex(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int32_t x,
                        int32_t y) const;
  // One row of a "BGR" or "A" bitmap as colour integers (TBGR24ToInteger, or the colour
  // table quad).
  bool GetRowColors(TBitmap* aBmp, int32_t ImgY, TDynIntColors& aRowColors) const;
  // A YGrid x XGrid window of colour integers around ImgCXY; entries outside stay -1. A grid
  // of more than kMaxBitmapBytes bytes of entries is refused (false).
  bool GetGridColors(TBitmap* aBmp, const TPoint& ImgCXY, int32_t XGrid, int32_t YGrid,
                     TGridIntColors& aGridColors) const;
  // Average, minimum and maximum per channel over the non-negative entries. The entries are
  // split with IntegerToTBGR24, so aR/minR/maxR describe the low byte.
  bool GetGridAverageColor(const TGridIntColors& aGridColors, uint8_t& aR, uint8_t& aG, uint8_t& aB, uint8_t& minR,
                           uint8_t& minG, uint8_t& minB, uint8_t& maxR, uint8_t& maxG, uint8_t& maxB) const;
  // Number of pixels of a "BGR" or "A" bitmap equal to aColor in the reversed integer layout.
  bool GetColorPixels(TBitmap* aBmp, TAlphaColor aColor, int32_t& aColorPxls) const;
  // Width and height both powers of two, 2 or more.
  bool IsPo2Bmp(TBitmap* aBmp) const;

  // --- raw blocks and raw images ---
  // Zero-filled block of strideBytes x aHeight bytes (null for a negative size or one past
  // kMaxBitmapBytes, the size limit of every picture store); release it with FreeDIB.
  void NewDIB(uint8_t*& pDIB, int32_t strideBytes, int32_t aHeight) const;
  void FreeDIB(uint8_t*& pDIB, int32_t strideBytes, int32_t aHeight) const;
  // Always sets ImgTp to itRGB24; allocates data only for tp = itRGB24 and a size under
  // kMaxBitmapBytes (no data otherwise).
  void CreateDIB(TImageRaw& dib, int32_t w, int32_t h, TImageType tp) const;
  void FreeDIB(TImageRaw& dib) const;
  // Packs a "BGR" (itRGB24) or "BGRA" (itRGBA32) bitmap, top row first. With AutoSizeInPo2
  // the bitmap itself is first resized to powers of two. False, with dib empty, when the
  // bitmap cannot be read.
  bool TBitmapToDIB(TBitmap* aBmp, TImageRaw& dib, bool AutoSizeInPo2) const;
  // Packs a picture and the grey level of an alpha picture into itRGBA32, bottom row first.
  // Both must be "BGR" or "BGRA"; an alpha picture of another size is resized to the
  // picture's and turned grey in place.
  bool TBitmapToDIB(TBitmap* aBmp, TBitmap* aAlphaBmp, TImageRaw& dib, bool AutoSizeInPo2) const;
  // Unpacks an itRGB24 image; raw row r goes to bitmap row ImgH - r - 1. A 4-byte target
  // receives opaque pixels; a target of any other kind becomes "BGR". A picture past
  // kMaxBitmapBytes is refused (false) and the target left as it was.
  bool DIBToTBitmap(const TImageRaw& dib, TBitmap* aBmp) const;
  // Unpadded rows, top row first; aPxlBits 8, 16, 24 or 32 selects "A", "BGR_565", "BGR" or
  // "BGRA" (other values, and a picture past kMaxBitmapBytes, do nothing and give false).
  bool DIBToTBitmap(const uint8_t* pDib, int32_t aWidth, int32_t aHeight, int32_t aPxlBits, TBitmap* aBmp) const;
  // A "BGR" picture as BytesPerScanline(width, 24, 32) x height bytes (rows blue, green,
  // red, top row first), an "A" picture as width x height blue components of its colour
  // table entries. pDIB is null for an empty or other picture; release with FreeDIB.
  bool TBitmapToDIB(TBitmap* aBmp, uint8_t*& pDIB) const;

  // --- sprites and bitmaps ---
  void Initial_TRastSprite(TRastSprite& aRasSprite, const std::string& sName) const;
  void Clear_TRastSprite(TRastSprite& aRasSprite) const;
  // The list holds TRastSprite records made with new; each is cleared and deleted.
  void Clear_TRastSpriteList(TList* aRasSpriteLst) const;
  void Clear_TBitmap(TBitmap* aBmp) const;
  void CopyTBitmap(TBitmap* frBmp, TBitmap* toBmp) const;
  // Copies only when the sizes differ; the format is left alone.
  void ConvertTBitmap_To24bit(TBitmap* srcBmp, TBitmap* tarBmp) const;
  void ConvertTBitmap_To24bit01(TBitmap* aBmp) const;
  // Leaves the target alone.
  void ConvertTBitmap_To32bit(TBitmap* srcBmp, TBitmap* tarBmp) const;
  void ConvertTBitmap_To32bit01(TBitmap* aBmp) const;

  // --- palettes (the stand-in keeps them as the bitmap's colour table) ---
  bool GetPalette_TBitmap(TBitmap* aBmp, TMaxLogPalette& aPalette) const;
  void AssignGrayLevePalette(TBitmap* aBmp) const;
  void AssignPalette(TBitmap* frBmp, TBitmap* toBmp) const;
  void AssignPalette_TBitmap(TBitmap* aBmp, const TMaxLogPalette& aPalette) const;
  void AssignPalette_TColorTable(TBitmap* aBmp, const TColorTable& aColorTable) const;
  void AssignPaletteColor(TBitmap* aBmp, int32_t aIndex, TAlphaColor aColor) const;
  // The platform's system palette is its default grey ramp.
  void AssignSystemPalette(TBitmap* aBmp) const;
  // The palette text file: a title line, version, entry count, then 256 "blue green red"
  // lines (CR LF). Loading fills only the entries' colours.
  bool LoadPaletteFile(const std::string& fn, TMaxLogPalette& aPalette) const;
  // Raises EInOutError when the file cannot be written.
  bool SavePaletteFile(const std::string& fn, const TMaxLogPalette& aPalette) const;
  // The colour table of an 8-bit picture (the "canvas handle" is the bitmap; without one,
  // the grey ramp) and the number of its colours (256).
  void GetTColorTable(TBitmap* aCanvasHandle, TColorTable& aColorTable, int32_t& aColorCount) const;

  // --- histograms, their statistics and thresholds (RastHistogram.cpp). A histogram set
  // is four tables: red, green, blue and grey ((R + G + B) div 3). Sums are 64-bit. ---
  // Sets all counts to 0 (aInitVal is not used).
  void Initial_THistogramTable(THistogramTable& HistogramTable, uint32_t aInitVal) const;
  // Zeroes the four tables and counts every pixel; false (tables zeroed) for rows that
  // cannot be walked.
  bool GetHistogramTable_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                    THistogramTable& TableR, THistogramTable& TableG, THistogramTable& TableB,
                                    THistogramTable& TableRGB) const;
  // Zeroes and counts red, green and blue over the inclusive rectangle, its bounds clamped
  // into the picture and swapped when reversed; false (tables zeroed) for an empty picture.
  bool GetHistogramTable_Scanline24_Partial(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                            int32_t ImageHeight, int32_t frX, int32_t toX, int32_t frY, int32_t toY,
                                            THistogramTable& TableR, THistogramTable& TableG,
                                            THistogramTable& TableB) const;
  // Adds (blAdd) or subtracts the rectangle's pixels, without zeroing.
  bool UpdateHistogramTable_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                       int32_t frX, int32_t toX, int32_t frY, int32_t toY, bool blAdd,
                                       THistogramTable& TableR, THistogramTable& TableG,
                                       THistogramTable& TableB) const;
  // The 256 entries of a colour table. True.
  bool GetHistogramTable_TColorTable(const TColorTable& aColorTable, THistogramTable& TableR, THistogramTable& TableG,
                                     THistogramTable& TableB, THistogramTable& TableRGB) const;
  bool GetHistogramTable_TBitmap24(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                   THistogramTable& TableB, THistogramTable& TableRGB) const;
  // Every pixel's colour-table colour.
  bool GetHistogramTable_TBitmap8(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                  THistogramTable& TableB, THistogramTable& TableRGB) const;
  bool GetHistogramTable(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG, THistogramTable& TableB,
                         THistogramTable& TableRGB) const;
  // First / last index with a count (0 when none). True.
  bool Min_THistogramTable(const THistogramTable& aTable, uint8_t& aValue) const;
  bool Max_THistogramTable(const THistogramTable& aTable, uint8_t& aValue) const;
  // Round(sum i * count / total); an empty table gives 0 and false.
  bool Mean_THistogramTable(const THistogramTable& aTable, uint8_t& aValue) const;
  // Bisection on the cumulative counts for total div 2; lies in 1 ... 255. True.
  bool Median_THistogramTable(const THistogramTable& aTable, uint8_t& aValue) const;
  // The mean level accumulated in single precision; an empty table gives 0 and false.
  bool Threashold_Average(const THistogramTable& aTable, uint8_t& Threashold) const;
  // Iterative two-class threshold; false with 255 when a class is empty.
  bool Threashold_Bayes(const THistogramTable& aTable, uint8_t& Threashold) const;
  // Threashold_Bayes of the bitmap's grey table.
  bool Threashold_Bayes1(TBitmap* aBmp, uint8_t& Threashold) const;
};

// Start-up and shutdown of the module: the manager, the blend table, the grey palette and
// the scratch bitmaps.
void InitializeRastManager();
void FinalizeRastManager();
