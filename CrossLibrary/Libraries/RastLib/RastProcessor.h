// The raster processor: changes the pixels of a picture in place. Point operations (each
// output pixel from the same input pixel: brightness, contrast, levels, thresholds, ...;
// RastProcessor.cpp and RastPointOperations.cpp), two-picture operations (logic merge,
// difference) and neighbourhood operations (3 x 3 visitor, window statistics, blurs,
// morphology, scattering, mosaic, hole filling, contours, colour segmentation;
// RastNeighbourhoodFilters.cpp), each in its container forms: scan-line rows, colour table,
// "BGR" and "A" bitmaps, any bitmap. Leans on the raster manager (scan-line arrays, colour
// tables, histograms), the queryer, the special-effects setting, the kernel's random
// generator and, for contours, the polygon manager's convex hull.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "FmxBitmap.h"
#include "M2dTypes.h"
#include "RastTypes.h"
#include "UtyBase.h"

// How a pixel's grey level is taken: (R + G + B) div 3, or the V of the HSV model.
enum TGrayScaleMethod : uint8_t { gsRGB, gsHSV };

// Channel set of the channel masks and posterising: any OR of rgbRed, rgbGreen, rgbBlue.
using TRGBChannels = uint8_t;
constexpr TRGBChannels rgbRed = 1, rgbGreen = 2, rgbBlue = 4, rgbAll = 7;

// How LogicMerge combines a source and a destination pixel.
enum TLogicMode : uint8_t { lmOr, lmAnd, lmXor, lmNot };

// The statistic of the sliding-window filter.
enum TMeanMedianMode : uint8_t { mmMean, mmMedian, mmMin, mmMax };

// How ColorSegment compares colours: per channel, or by squared distance.
enum TColorSegmentMode : uint8_t { csRgbTol, csSqrRgbTol };

// Colours as TAlphaColor values.
using TDynColors = std::vector<TAlphaColor>;

// The nine values of a 3 x 3 block, row by row, and the visitor functions of Box3x3.
using T3x3BGR24s = std::span<const TBGR24, 9>;
using T3x3Ints = std::span<const int32_t, 9>;
using T3x3BGR24Func = TBGR24 (*)(T3x3BGR24s aBlock);
using T3x3IntFunc = int32_t (*)(T3x3Ints aBlock);

class TAbstractRastProcessor : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastProcessor : public TAbstractRastProcessor, public TCountedSingleton<TRastProcessor> {
public:
  TRastProcessor() : TAbstractRastProcessor("TRastProcessor") {}

  // Read by none of the operations here; kept as a setting of the processor.
  bool Enable8To24BitProcess() const { return FEnable8To24BitProcess; }
  void SetEnable8To24BitProcess(bool aValue) { FEnable8To24BitProcess = aValue; }

  // --- grey scale: R = G = B = grey level ---
  // False for an array with fewer rows than ImageHeight, a width below 0 or above
  // 5,000,000; true otherwise.
  bool GrayScale_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            TGrayScaleMethod aMethod) const;
  // The 256 entries' blue, green and red; the fourth byte is left alone. True.
  bool GrayScale_TColorTable(TColorTable& aColorTable, TGrayScaleMethod aMethod) const;
  // "BGR" bitmaps only, through their rows.
  bool GrayScale_TBitmap24(TBitmap* aBmp, TGrayScaleMethod aMethod) const;
  // "A" bitmaps only, through their colour table.
  bool GrayScale_TBitmap8(TBitmap* aBmp, TGrayScaleMethod aMethod) const;
  // "BGR" and "A" bitmaps; false for a missing or empty bitmap and other formats.
  bool GrayScale_TBitmap(TBitmap* aBmp, TGrayScaleMethod aMethod) const;
  // nBmp becomes a copy of oBmp (size, format, colour table) made grey; the result is that
  // of the in-place form, and nBmp is left alone when oBmp is missing or empty.
  bool GrayScale(TBitmap* oBmp, TBitmap& nBmp, TGrayScaleMethod aMethod) const;
  bool GrayScale_TBitmap(TBitmap* oBmp, TBitmap& nBmp, TGrayScaleMethod aMethod) const;

  // ===================================================================================
  // Point operations. Every _Scanline24 member gives false for an empty array, one with
  // fewer rows than ImageHeight, or a width outside 0 ... 5,000,000, and true otherwise;
  // _TColorTable members change the 256 entries' blue, green and red (the fourth byte only
  // where said) and give true; _TBitmap24 takes "BGR" bitmaps through their rows, _TBitmap8
  // "A" bitmaps through their colour table, _TBitmap dispatches the two.

  // --- brightness, contrast, saturation (values limited to -255 ... 255) ---
  // Adds dR, dG, dB to the channels, clamped to 0 ... 255.
  bool AddRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight, int16_t dR,
                         int16_t dG, int16_t dB) const;
  bool AddRGB_TColorTable(TColorTable& aColorTable, int16_t dR, int16_t dG, int16_t dB) const;
  bool AddRGB_TBitmap24(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB) const;
  bool AddRGB_TBitmap8(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB) const;
  bool AddRGB_TBitmap(TBitmap* aBmp, int16_t dR, int16_t dG, int16_t dB) const;
  bool Brightness_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             int16_t incDecValue) const;
  bool Brightness_TColorTable(TColorTable& aColorTable, int16_t incDecValue) const;
  bool Brightness_TBitmap24(TBitmap* aBmp, int16_t incDecValue) const;
  bool Brightness_TBitmap8(TBitmap* aBmp, int16_t incDecValue) const;
  bool Brightness_TBitmap(TBitmap* aBmp, int16_t incDecValue) const;
  // Each channel moves away from (v > 0) or towards (v <= 0, never past) its histogram mean
  // by |v|; an empty histogram gives the threshold 0.
  bool Contrast_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           int16_t incDecValue) const;
  bool Contrast_TColorTable(TColorTable& aColorTable, int16_t incDecValue) const;
  bool Contrast_TBitmap24(TBitmap* aBmp, int16_t incDecValue) const;
  bool Contrast_TBitmap8(TBitmap* aBmp, int16_t incDecValue) const;
  bool Contrast_TBitmap(TBitmap* aBmp, int16_t incDecValue) const;
  // c + v/255 * (c - (max + min) div 2), rounded and clamped.
  bool Saturation_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             int16_t incDecValue) const;
  bool Saturation_TColorTable(TColorTable& aColorTable, int16_t incDecValue) const;
  bool Saturation_TBitmap24(TBitmap* aBmp, int16_t incDecValue) const;
  bool Saturation_TBitmap8(TBitmap* aBmp, int16_t incDecValue) const;
  bool Saturation_TBitmap(TBitmap* aBmp, int16_t incDecValue) const;

  // --- channel masks and colour extraction ---
  // Channels not in aRGBChannels become 0.
  bool RGBChannel_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             TRGBChannels aRGBChannels) const;
  bool RGBChannel_TColorTable(TColorTable& aColorTable, TRGBChannels aRGBChannels) const;
  bool RGBChannel_TBitmap24(TBitmap* aBmp, TRGBChannels aRGBChannels) const;
  bool RGBChannel_TBitmap8(TBitmap* aBmp, TRGBChannels aRGBChannels) const;
  bool RGBChannel_TBitmap(TBitmap* aBmp, TRGBChannels aRGBChannels) const;
  // The box clamp(a - tol) < c < clamp(a + tol) in every channel (strict). ExtractRGB keeps
  // the pixels inside and blackens the others (table entries become 0, fourth byte
  // included); DeleteRGB blackens the pixels inside.
  bool ExtractRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB) const;
  bool ExtractRGB_TColorTable(TColorTable& aColorTable, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR,
                              uint8_t tolG, uint8_t tolB) const;
  bool ExtractRGB_TBitmap24(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                            uint8_t tolB) const;
  bool ExtractRGB_TBitmap8(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                           uint8_t tolB) const;
  bool ExtractRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                          uint8_t tolB) const;
  bool DeleteRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB) const;
  bool DeleteRGB_TColorTable(TColorTable& aColorTable, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR,
                             uint8_t tolG, uint8_t tolB) const;
  bool DeleteRGB_TBitmap24(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                           uint8_t tolB) const;
  bool DeleteRGB_TBitmap8(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                          uint8_t tolB) const;
  bool DeleteRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG,
                         uint8_t tolB) const;
  // Pixels whose HSV hue lies outside Hmin ... Hmax or value outside Vmin ... vMax become black.
  bool ExtractSkinColor_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                   uint8_t Hmin, uint8_t Hmax, int16_t Vmin, int16_t vMax) const;
  bool ExtractSkinColor_TColorTable(TColorTable& aColorTable, uint8_t Hmin, uint8_t Hmax, int16_t Vmin,
                                    int16_t vMax) const;
  bool ExtractSkinColor_TBitmap24(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, int16_t Vmin, int16_t vMax) const;
  bool ExtractSkinColor_TBitmap8(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, int16_t Vmin, int16_t vMax) const;
  bool ExtractSkinColor_TBitmap(TBitmap* aBmp, uint8_t Hmin, uint8_t Hmax, int16_t Vmin, int16_t vMax) const;

  // --- levels and thresholds ---
  // Channels in colorSet keep bits (level and 7) ... 7; with enhance the lower bits are set.
  bool Posterize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG, uint8_t maskLevelB,
                            bool enhance) const;
  bool Posterize_TColorTable(TColorTable& aColorTable, TRGBChannels colorSet, uint8_t maskLevelR,
                             uint8_t maskLevelG, uint8_t maskLevelB, bool enhance) const;
  bool Posterize_TBitmap24(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                           uint8_t maskLevelB, bool enhance) const;
  bool Posterize_TBitmap8(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                          uint8_t maskLevelB, bool enhance) const;
  bool Posterize_TBitmap(TBitmap* aBmp, TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG,
                         uint8_t maskLevelB, bool enhance) const;
  // The grey level through aGrayLevel steps (at least 2). The table forms use gsRGB.
  bool GrayLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               uint8_t aGrayLevel, TGrayScaleMethod aMethod) const;
  bool GrayLevelize_TColorTable(TColorTable& aColorTable, uint8_t aGrayLevel) const;
  bool GrayLevelize_TBitmap24(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod) const;
  bool GrayLevelize_TBitmap8(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod) const;
  bool GrayLevelize_TBitmap(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod) const;
  // Each channel through aColorLevel steps between its minimum and maximum over the picture
  // (the table: over its entries). A channel of one value is left as it is.
  bool ColorLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                uint8_t aColorLevel) const;
  bool ColorLevelize_TColorTable(TColorTable& aColorTable, uint8_t aColorLevel) const;
  bool ColorLevelize_TBitmap24(TBitmap* aBmp, uint8_t aColorLevel) const;
  bool ColorLevelize_TBitmap8(TBitmap* aBmp, uint8_t aColorLevel) const;
  bool ColorLevelize_TBitmap(TBitmap* aBmp, uint8_t aColorLevel) const;
  // Grey (R + G + B) div 3 limited to the bounds (swapped when reversed); tables also zero
  // the fourth byte.
  bool GrayInterval_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               uint8_t aMinGrayValue, uint8_t aMaxGrayValue) const;
  bool GrayInterval_TColorTable(TColorTable& aColorTable, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) const;
  bool GrayInterval_TBitmap24(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) const;
  bool GrayInterval_TBitmap8(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) const;
  bool GrayInterval_TBitmap(TBitmap* aBmp, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) const;
  // Grey below aDichotomyValue gives black, else white (table entries 0 or 0x00FFFFFF).
  bool Dichotomy_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint8_t aDichotomyValue) const;
  bool Dichotomy_TColorTable(TColorTable& aColorTable, uint8_t aDichotomyValue) const;
  bool Dichotomy_TBitmap24(TBitmap* aBmp, uint8_t aDichotomyValue) const;
  bool Dichotomy_TBitmap8(TBitmap* aBmp, uint8_t aDichotomyValue) const;
  bool Dichotomy_TBitmap(TBitmap* aBmp, uint8_t aDichotomyValue) const;

  // --- inversion, colour replacement, noise ---
  bool Invert_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) const;
  bool Invert_TBitmap24(TBitmap* aBmp) const;
  bool Invert_TBitmap8(TBitmap* aBmp) const;  // the colour-table entries
  bool Invert_TBitmap(TBitmap* aBmp) const;
  // Pixels of colour frClr take toClr; the others take *pNewElseClr when given.
  bool ReplaceColor_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               TAlphaColor frClr, TAlphaColor toClr, const TAlphaColor* pNewElseClr) const;
  bool ReplaceColor_TBitmap24(TBitmap* aBmp, TAlphaColor frClr, TAlphaColor toClr,
                              const TAlphaColor* pNewElseClr) const;
  bool ReplaceColor_TBitmap8(TBitmap* aBmp, TAlphaColor frClr, TAlphaColor toClr,
                             const TAlphaColor* pNewElseClr) const;  // the colour-table entries
  bool ReplaceColor_TBitmap(TBitmap* aBmp, TAlphaColor frClr, TAlphaColor toClr,
                            const TAlphaColor* pNewElseClr) const;
  // Random changes of the HSV value (24-bit) or random copies of nearby indices (8-bit),
  // drawn from the kernel's generator (RastRandom.h) in pixel order. amount 0 gives false.
  bool Noise_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                        uint8_t amount) const;
  bool Noise_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                       uint8_t amount) const;
  bool Noise_TBitmap24(TBitmap* aBmp, uint8_t amount) const;
  bool Noise_TBitmap8(TBitmap* aBmp, uint8_t amount) const;  // the index rows
  bool Noise_TBitmap(TBitmap* aBmp, uint8_t amount) const;

  // --- two pictures: the destination changes. The valid rectangle (inclusive, may be
  // null for the whole picture) is cut to the picture and must then be wider and higher
  // than one pixel. Bitmap forms need equal formats and sizes; the ...01 forms copy dstBmp
  // into nBmp and change nBmp instead. ---
  bool LogicMerge_Scanline24(const TPConstBGR24sArray& srcScanLines, const TPConstBGR24sArray& dstScanLines,
                             int32_t ImageWidth, int32_t ImageHeight, TLogicMode aMethod,
                             const TRect* pValidRect) const;
  // Index bytes, 0 meaning off.
  bool LogicMerge_Scanline8(const TPConstRGB8sArray& srcScanLines, const TPConstRGB8sArray& dstScanLines,
                            int32_t ImageWidth, int32_t ImageHeight, TLogicMode aMethod,
                            const TRect* pValidRect) const;
  bool LogicMerge_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode aMethod, const TRect* pValidRect) const;
  bool LogicMerge_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode aMethod, const TRect* pValidRect) const;
  bool LogicMerge_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode aMethod, const TRect* pValidRect) const;
  bool LogicMerge01_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode aMethod,
                              const TRect* pValidRect) const;
  bool LogicMerge01_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode aMethod,
                             const TRect* pValidRect) const;
  bool LogicMerge01_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode aMethod,
                            const TRect* pValidRect) const;
  // Destination pixels within the tolerances of the source (|src - dst| <= tol) become
  // black; the others take *pDifferenceColor when given. The 8-bit form compares the two
  // pictures' table colours and sets matching indices to 0.
  bool Difference_Scanline24(const TPConstBGR24sArray& srcScanLines, const TPConstBGR24sArray& dstScanLines,
                             int32_t ImageWidth, int32_t ImageHeight, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                             const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const;
  bool Difference_Scanline8(const TPConstRGB8sArray& srcScanLines, const TPConstRGB8sArray& dstScanLines,
                            int32_t ImageWidth, int32_t ImageHeight, const TColorTable& srcColorTable,
                            const TColorTable& dstColorTable, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                            const TRect* pValidRect) const;
  bool Difference_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                            const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const;
  bool Difference_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                           const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const;
  bool Difference_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                          const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const;
  bool Difference01_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, uint8_t tolR, uint8_t tolG,
                              uint8_t tolB, const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const;
  bool Difference01_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, uint8_t tolR, uint8_t tolG,
                             uint8_t tolB, const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const;
  bool Difference01_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, uint8_t tolR, uint8_t tolG,
                            uint8_t tolB, const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const;

  // --- histogram-driven colour reduction: per channel, the histogram's points (i,
  // count[i]) are thinned by the vector fitter's least-squares reduction (tolerance 50) and
  // every value moves to the nearer end of its stretch between kept points. toColorNum
  // does not change the result; *pNewColors, when given, is emptied. The _TBitmap form
  // changes nothing and gives false. ---
  bool ReduceColorNum_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                 int32_t toColorNum, TDynColors* pNewColors) const;
  bool ReduceColorNum_TColorTable(TColorTable& aColorTable, int32_t toColorNum, TDynColors* pNewColors) const;
  bool ReduceColorNum_TBitmap24(TBitmap* aBmp, int32_t toColorNum, TDynColors* pNewColors) const;
  bool ReduceColorNum_TBitmap8(TBitmap* aBmp, int32_t toColorNum, TDynColors* pNewColors) const;
  bool ReduceColorNum_TBitmap(TBitmap* aBmp, int32_t toColorNum, TDynColors* pNewColors) const;

  // Moves the picture's average colour (interior, GetAverageRGB_TBitmap) onto aR, aG, aB by
  // adding the differences; the result is that of AddRGB_TBitmap.
  bool SetAverageRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB) const;

  // ===================================================================================
  // Neighbourhood operations (RastNeighbourhoodFilters.cpp).

  // --- the 3 x 3 visitor: rows 1 ... h - 2, columns 1 ... w - 2, in place and in order, so
  // a block sees the results already written to its left and above. ---
  bool Box3x3_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                         T3x3BGR24Func aFunc) const;
  bool Box3x3_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                        T3x3IntFunc aFunc) const;
  bool Box3x3_TBitmap24(TBitmap* aBmp, T3x3BGR24Func aFunc) const;
  bool Box3x3_TBitmap8(TBitmap* aBmp, T3x3IntFunc aFunc) const;
  // The visitor functions of the 3 x 3 median: the fifth of the nine values, per channel.
  static TBGR24 Median3x3_BGR24(T3x3BGR24s aBlock);
  static int32_t Median3x3_Int(T3x3Ints aBlock);
  // 3 x 3 median of a "BGR" or "A" bitmap through Box3x3 (aRadius is not used).
  bool MeanMedian_FilterBox_TBitmap(TBitmap* aBmp, int32_t aRadius) const;

  // --- sliding-window statistics: the window's histograms move one column per step. Only
  // rows and columns r + 1 ... size - r - 1 of the target are written; the bitmap forms
  // first copy aBmp into nBmp. A radius above half the picture becomes min(w, h) div 2. ---
  bool MeanMedian_Scanline24(const TPConstBGR24sArray& aScanLines, const TPConstBGR24sArray& nScanLines,
                             int32_t ImageWidth, int32_t ImageHeight, TMeanMedianMode aMode, int32_t aRadius) const;
  // The same on index bytes (one histogram of the indices).
  bool MeanMedian_Scanline8(const TPConstRGB8sArray& aScanLines, const TPConstRGB8sArray& nScanLines,
                            int32_t ImageWidth, int32_t ImageHeight, TMeanMedianMode aMode, int32_t aRadius) const;
  bool MeanMedian_TBitmap24(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius) const;
  bool MeanMedian_TBitmap8(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius) const;
  bool MeanMedian_TBitmap(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius) const;

  // --- blurs. SplitBlur averages four samples offset diagonally, in place; GaussianBlur
  // runs SplitBlur with offsets 1 ... amount. 8-bit pictures are refused. ---
  bool SplitBlur_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint32_t offset) const;
  bool SplitBlur_TBitmap24(TBitmap* aBmp, uint32_t offset) const;
  bool SplitBlur_TBitmap8(TBitmap* aBmp, uint32_t offset) const;
  bool SplitBlur_TBitmap(TBitmap* aBmp, uint32_t offset) const;
  bool GaussianBlur_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               uint32_t amount) const;
  bool GaussianBlur_TBitmap24(TBitmap* aBmp, uint32_t amount) const;
  bool GaussianBlur_TBitmap8(TBitmap* aBmp, uint32_t amount) const;
  bool GaussianBlur_TBitmap(TBitmap* aBmp, uint32_t amount) const;
  bool GaussianBlur(TBitmap* aBmp, uint32_t amount) const { return GaussianBlur_TBitmap(aBmp, amount); }

  // --- edge-preserving smoothing: each inner row is box-smoothed in place, its largest
  // channel steps are thinned by the vector fitter (tolerance = the largest of the three),
  // and the row becomes straight colour ramps between the kept points. All tolerances 0
  // give false; 8-bit pictures are refused. ---
  bool RGBSmooth_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                            uint8_t aTolR, uint8_t aTolG, uint8_t aTolB) const;
  bool RGBSmooth_TBitmap24(TBitmap* aBmp, uint8_t aTolRGB) const;
  bool RGBSmooth_TBitmap8(TBitmap* aBmp, uint8_t aTolRGB) const;
  bool RGBSmooth_TBitmap(TBitmap* aBmp, uint8_t aTolRGB) const;

  // --- morphology: every interior pixel becomes the OR (dilation) or AND (erosion) of its
  // 3 x 3 block; the frame keeps what the in-place shift leaves there. Bitmap forms run
  // aCount passes (at least one). ---
  bool Erosion_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) const;
  bool Erosion_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) const;
  bool Erosion_TBitmap24(TBitmap* aBmp, int32_t aCount) const;
  bool Erosion_TBitmap8(TBitmap* aBmp, int32_t aCount) const;
  bool Erosion_TBitmap(TBitmap* aBmp, int32_t aCount) const;
  bool Dilation_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) const;
  bool Dilation_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight) const;
  bool Dilation_TBitmap24(TBitmap* aBmp, int32_t aCount) const;
  bool Dilation_TBitmap8(TBitmap* aBmp, int32_t aCount) const;
  bool Dilation_TBitmap(TBitmap* aBmp, int32_t aCount) const;

  // --- scattering and mosaic ---
  // Every pixel, in place and in order, takes the colour of a random pixel up to
  // shiftPxls/255 of half the picture away (bilinear when the special-effects manager's
  // UseInterpolation is set).
  bool Pixelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           uint8_t shiftPxls) const;
  bool Pixelize_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                          uint8_t shiftPxls) const;
  bool Pixelize_TBitmap24(TBitmap* aBmp, uint8_t shiftPxls) const;
  bool Pixelize_TBitmap8(TBitmap* aBmp, uint8_t shiftPxls) const;
  bool Pixelize_TBitmap(TBitmap* aBmp, uint8_t shiftPxls) const;
  // Tiles of tilePxls (at least 2) take their top-left source pixel; the partial tiles at
  // the right and bottom take the pixel at their own first column / row.
  bool Mosaic_Scanline24(const TPConstBGR24sArray& aScanLines, const TPConstBGR24sArray& nScanLines,
                         int32_t ImageWidth, int32_t ImageHeight, int32_t tilePxls) const;
  bool Mosaic_Scanlines8(const TPConstRGB8sArray& aScanLines, const TPConstRGB8sArray& nScanLines,
                         int32_t ImageWidth, int32_t ImageHeight, int32_t tilePxls) const;
  // nBmp receives a copy of oBmp, then its tiles.
  bool Mosaic_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls) const;
  bool Mosaic_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls) const;
  bool Mosaic_TBitmap0(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls) const;
  // In-place form: changes nothing and gives false.
  bool Mosaic_TBitmap(TBitmap* aBmp, int32_t tilePxls) const;

  // --- hole filling: regions of clrHole not connected to the frame take clrFill; the
  // frame is painted clrHole. False when no frame pixel has the hole colour. ---
  bool FillHole_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           TAlphaColor clrHole, TAlphaColor clrFill) const;
  bool FillHole_Scanlines8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                           uint8_t idxHole, uint8_t idxFill) const;
  bool FillHole_TBitmap24(TBitmap* aBmp, TAlphaColor clrHole, TAlphaColor clrFill) const;
  // The colours are looked up in the colour table (first matching entry); false when one
  // is not there.
  bool FillHole_TBitmap8(TBitmap* aBmp, TAlphaColor clrHole, TAlphaColor clrFill) const;
  bool FillHole_TBitmap(TBitmap* aBmp, TAlphaColor clrHole, TAlphaColor clrFill) const;

  // --- blob contours: every region not of aInvalidClr is searched (8 neighbours, depth
  // first, up to 1,001 collected border points) and painted aInvalidClr; a region with
  // more than 100 points adds their convex hull. The valid rectangle (inclusive, may be
  // null) must be wider and higher than one pixel after clipping. 8-bit pictures are
  // refused. ---
  bool GetContours_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                              TAlphaColor aInvalidClr, const TRect* pValidRect, TDynDynFPoints& aContours) const;
  bool GetContours_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                             TAlphaColor aInvalidClr, const TRect* pValidRect, TDynDynFPoints& aContours) const;
  bool GetContours_TBitmap24(TBitmap* aBmp, TAlphaColor aInvalidClr, const TRect* pValidRect,
                             TDynDynFPoints& aContours) const;
  bool GetContours_TBitmap8(TBitmap* aBmp, TAlphaColor aInvalidClr, const TRect* pValidRect,
                            TDynDynFPoints& aContours) const;
  bool GetContours_TBitmap(TBitmap* aBmp, TAlphaColor aInvalidClr, const TRect* pValidRect,
                           TDynDynFPoints& aContours) const;

  // --- colour segmentation: regions of similar colour take their average colour, then
  // regions of similar averages are merged. aColorNum counts the distinct results. ---
  bool ColorSegment_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                               int16_t tolR, int16_t tolG, int16_t tolB, TColorSegmentMode aClrSegMode,
                               int32_t& aColorNum) const;
  bool ColorSegment_TBitmap24(TBitmap* aBmp, int16_t tolR, int16_t tolG, int16_t tolB,
                              TColorSegmentMode aClrSegMode, int32_t& aColorNum) const;

private:
  bool FEnable8To24BitProcess = true;
};
