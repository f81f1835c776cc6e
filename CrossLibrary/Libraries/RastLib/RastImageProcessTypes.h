// Image processes and image effects: one raster operation with its sub-mode and up to six
// parameters (a process), and a named chain of processes with a thumbnail (an effect).
// The records let a caller store, edit, name and replay chains; the raster manager holds
// their list operations and the raster processor runs them. Leans on the filter, processor
// and special-effects enumerations.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "FmxBitmap.h"
#include "M2dTypes.h"
#include "RastFilter.h"
#include "RastProcessor.h"

// Main modes, in the order of their display names.
enum TImageProcessMode : uint8_t {
  ipNone, ipFilterBox, ipGray, ipSetRGB, ipColorLevel, ipBriCtrSat, ipReduceColor, ipMeanMedian, ipPixel,
  ipEroDilation, ipInvert, ipBlur, ipSFX, ipDifference, ipDetectSkin, ipFillHole, ipPixelFormat, ipRgbSegment
};
constexpr int32_t cImageProcessModeCount = 18;

// Sub-modes of the main modes that have them (ipFilterBox: TFilterMethod, ipMeanMedian:
// TMeanMedianMode, ipRgbSegment: TColorSegmentMode, ipPixelFormat: TPixelFormat).
enum TGrayMode : uint8_t { gmDichotomy, gmGrayScale, gmGrayLevel, gmGrayInterval };
enum TSetRgbMode : uint8_t { srAdd, srDelete, srExtract, srSmooth, srAverage };
enum TBriCtrSatmode : uint8_t { bcsBrightness, bcsContrast, bcsSaturation };
enum TReduceColorMode : uint8_t { rcPalette, rcPosterize };
enum TPixelMode : uint8_t { pmPixelize, pmNoise, pmMosaic };
enum TEroDilationMode : uint8_t { edErosion, edDilation };
enum TBlurMode : uint8_t { bmGaussian, bmSplit };
enum TSFXMode : uint8_t { smSkeleton, smRipple, smFishEye, smOutline, smTwist, smMelt, smShear };

// One parameter of a process. A stored record may hold any of these kinds in any slot;
// the runner reads numbers from empty (0), Boolean (0/1), integer and double (rounded)
// values and refuses the others where it needs a number.
using TImageProcessVariant = std::variant<std::monostate, int32_t, double, bool, std::string, TRasFilterBox>;

struct TImageProcess {
  std::string igName;
  TImageProcessMode igMainMode = ipNone;
  uint8_t igSubMode = 0;  // ordinal of the main mode's sub-mode type
  TShapeStates igStates;
  TRGBChannels igRGBChannels = 0;
  std::array<TImageProcessVariant, 6> igVars;  // V0 ... V5
};
using TDynImageProcesses = std::vector<TImageProcess>;

// An effect owns its thumbnail and its processes. Copies are made with
// Assign_TImageEffect, which gives the copy a thumbnail of its own.
struct TImageEffect {
  std::string ieName;
  TShapeStates ieStates;
  std::unique_ptr<TBitmap> ieThumbBmp;
  TDynImageProcesses ieImagePrcs;
};
using PImageEffect = TImageEffect*;
// A list of effects owns its records.
using TImageEffectList = std::vector<std::unique_ptr<TImageEffect>>;
