// The raster special-effects manager: inverse-mapped distortions (fish-eye, ripple, melt,
// shear, twist) and two shape effects on 8-bit pictures (skeleton and outline). For every
// target pixel a source position is computed in single precision and the source colour
// fetched, clamped to the picture. Scan-line members read oScanLines and write nScanLines
// (same size, different buffers); bitmap members work on a copy of the bitmap as source.
// Leans on the raster manager's pixel access and the kernel's random generator.
#pragma once

#include <cstdint>

#include "FmxBitmap.h"
#include "M2dTypes.h"
#include "RastTypes.h"
#include "UtyBase.h"

enum TMeltMode : uint8_t { mmSine, mmRandom };
enum TShearType : uint8_t { stHorizontal, stVertical };
using TShearSet = TEnumSet<TShearType>;

class TAbstractRastSFXer : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastSFXer : public TAbstractRastSFXer, public TCountedSingleton<TRastSFXer> {
public:
  TRastSFXer() : TAbstractRastSFXer("TRastSFXer") {}

  // Bilinear (true) or nearest (false, the default) fetch of the 24-bit distortions and of
  // the processor's scattering. The source positions are whole pixels, so both fetches give
  // the same colours there.
  bool UseInterpolation() const { return FUseInterpolation; }
  void SetUseInterpolation(bool aValue) { FUseInterpolation = aValue; }

  TRunningProgressProc OnRunningProgress;  // the skeleton's progress
  TOnOutputLogInfoProc OnOutputLogInfo;    // not called by the effects

  // Every member gives false for null or short row arrays, widths above 5,000,000 and
  // missing, empty or other-format bitmaps. The _TBitmap members send "BGR" to the 24-bit
  // member and "A" to the 8-bit one.

  // --- fish-eye: the centre magnified; amount 0 does nothing (false) ---
  bool FishEye_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                          int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount) const;
  bool FishEye_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines,
                         int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount) const;
  // The 24-bit bitmap members of the fish-eye change nothing and give false.
  bool FishEye_TBitmap24(TBitmap* aBmp, uint8_t aMount) const;
  bool FishEye_TBitmap8(TBitmap* aBmp, uint8_t aMount) const;
  bool FishEye_TBitmap(TBitmap* aBmp, uint8_t aMount) const;

  // --- ripple: radius r read from r + amplitude * sin(omega * r) ---
  bool Ripple_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                         int32_t ImageWidth, int32_t ImageHeight, uint8_t frequency, uint8_t amplitude) const;
  bool Ripple_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines,
                        int32_t ImageWidth, int32_t ImageHeight, uint8_t frequency, uint8_t amplitude) const;
  bool Ripple_TBitmap24(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude) const;
  bool Ripple_TBitmap8(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude) const;
  bool Ripple_TBitmap(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude) const;

  // --- melt: columns moved up or down by a sine or a random walk (the kernel's generator,
  // drawn in the order run colour, run length, step) ---
  bool Melt_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                       int32_t ImageWidth, int32_t ImageHeight, uint8_t frequency, uint8_t amplitude,
                       TMeltMode method) const;
  bool Melt_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines, int32_t ImageWidth,
                      int32_t ImageHeight, uint8_t frequency, uint8_t amplitude, TMeltMode method) const;
  bool Melt_TBitmap24(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method) const;
  bool Melt_TBitmap8(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method) const;
  bool Melt_TBitmap(TBitmap* aBmp, uint8_t frequency, uint8_t amplitude, TMeltMode method) const;

  // --- shear: strength 127 is none; 0 and 254 shear by -1 and +1 ---
  bool Shear_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                        int32_t ImageWidth, int32_t ImageHeight, uint8_t strengthH, uint8_t strengthV,
                        TShearSet shears) const;
  bool Shear_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines, int32_t ImageWidth,
                       int32_t ImageHeight, uint8_t strengthH, uint8_t strengthV, TShearSet shears) const;
  bool Shear_TBitmap24(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears) const;
  bool Shear_TBitmap8(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears) const;
  bool Shear_TBitmap(TBitmap* aBmp, uint8_t strengthH, uint8_t strengthV, TShearSet shears) const;

  // --- twist: turned more the farther from the centre, wrapping round at the edges (a
  // column of -1 reads width - 2); amount 0 does nothing (false); always nearest ---
  bool Twist_Scanline24(const TPConstBGR24sArray& oScanLines, const TPConstBGR24sArray& nScanLines,
                        int32_t ImageWidth, int32_t ImageHeight, uint8_t aMount) const;
  bool Twist_Scanline8(const TPConstRGB8sArray& oScanLines, const TPConstRGB8sArray& nScanLines, int32_t ImageWidth,
                       int32_t ImageHeight, uint8_t aMount) const;
  bool Twist_TBitmap24(TBitmap* aBmp, uint8_t aMount) const;
  bool Twist_TBitmap8(TBitmap* aBmp, uint8_t aMount) const;
  bool Twist_TBitmap(TBitmap* aBmp, uint8_t aMount) const;

  // --- skeleton: thins the foreground of an "A" picture in place. The background is the
  // colour-table entry of *pCanvasColor (the first with its red, green and blue; entry 0
  // when none has them), or pixel (0, 0) without a colour. Afterwards every index is 0
  // (foreground) or 1 (background). Pixels outside the picture read as background.
  // OnRunningProgress is called every 100,000 points examined and once at the end with an
  // empty caption and 0. The 24-bit member changes nothing and gives false. ---
  bool Skeleton_TBitmap24(TBitmap* aBmp, const TAlphaColor* pCanvasColor) const;
  bool Skeleton_TBitmap8(TBitmap* aBmp, const TAlphaColor* pCanvasColor) const;
  bool Skeleton_TBitmap(TBitmap* aBmp, const TAlphaColor* pCanvasColor) const;

  // --- outline: the inside of uniform areas of an "A" picture takes the index of pixel
  // (1, 1), in place; pictures below 3 x 3 are left as they are (true). The 24-bit member
  // changes nothing and gives false. ---
  bool Outline_TBitmap24(TBitmap* aBmp) const;
  bool Outline_TBitmap8(TBitmap* aBmp) const;
  bool Outline_TBitmap(TBitmap* aBmp) const;

private:
  bool FUseInterpolation = false;
};
