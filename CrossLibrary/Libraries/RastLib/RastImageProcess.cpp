// Image processes and effects: the raster manager's list operations, the default list and
// the names, and the raster processor's runner that sends one process to its operation.
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "FmxApplication.h"
#include "RastFilter.h"
#include "RastImageProcessTypes.h"
#include "RastManager.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastSFXer.h"

namespace {

// Indexed by the mode's number, so the order must follow TImageProcessMode. An extra name fails to
// compile, but a missing one leaves a null pointer at the end that Get_TImageProcess_SubModeName
// would turn into a string.
constexpr const char* kModeIdentifiers[cImageProcessModeCount] = {
    "ipNone",        "ipFilterBox", "ipGray",   "ipSetRGB", "ipColorLevel", "ipBriCtrSat",
    "ipReduceColor", "ipMeanMedian", "ipPixel", "ipEroDilation", "ipInvert", "ipBlur",
    "ipSFX",         "ipDifference", "ipDetectSkin", "ipFillHole", "ipPixelFormat", "ipRgbSegment"};
// Same order as kModeIdentifiers; these texts go into the caption of the sub-mode chooser.
constexpr const char* kModeDisplayNames[cImageProcessModeCount] = {
    "None", "Filter Box", "Gray Level", "Set RGB", "Color Level", "BriCtrSat", "Reduce Color", "Mx", "Pixels",
    "EroDia", "Invert", "Blur", "SFX", "Difference", "Detect Skin", "Fill Hole", "PixelFormat", "RGB Segmentation"};

// Indexed by TFilterMethod. The assertion below catches a wrong number of names, not a wrong
// order.
constexpr const char* kFilterMethods[] = {
    "fmEdgeDetect", "fmEdgeDetectEX", "fmLaplace", "fmHipass", "fmSharpen", "fmSoften", "fmEdgeEnhance",
    "fmGauss", "fmDryPaint", "fmDryPaintLight", "fmMonoType", "fmColorPencil", "fmColorEmboss", "fmBlur",
    "fmBurn", "fmColorNoise", "fmBump", "fmPrewittV", "fmPrewittH", "fmSobelV", "fmSobelH", "fmDilation", "fmMean"};
static_assert(std::size(kFilterMethods) == cFilterMethodCount);
// In this and the following lists the position of a name is its sub-mode number, and the length is
// the limit ImageProcess0 checks sub-modes against. A name added here without a matching case
// would run that mode's default branch.
constexpr const char* kGrayModes[] = {"gmDichotomy", "gmGrayScale", "gmGrayLevel", "gmGrayInterval"};
constexpr const char* kSetRgbModes[] = {"srAdd", "srDelete", "srExtract", "srSmooth", "srAverage"};
constexpr const char* kBriCtrSatModes[] = {"bcsBrightness", "bcsContrast", "bcsSaturation"};
constexpr const char* kReduceColorModes[] = {"rcPalette", "rcPosterize"};
constexpr const char* kMeanMedianModes[] = {"mmMean", "mmMedian", "mmMin", "mmMax"};
constexpr const char* kPixelModes[] = {"pmPixelize", "pmNoise", "pmMosaic"};
constexpr const char* kEroDilationModes[] = {"edErosion", "edDilation"};
constexpr const char* kBlurModes[] = {"bmGaussian", "bmSplit"};
constexpr const char* kSFXModes[] = {"smSkeleton", "smRipple", "smFishEye", "smOutline", "smTwist", "smMelt", "smShear"};
constexpr const char* kColorSegmentModes[] = {"csRgbTol", "csSqrRgbTol"};
// The platform's pixel formats, in the order of their enumeration.
constexpr int32_t kPixelFormatCount = static_cast<int32_t>(TPixelFormat::RGBA32F) + 1;

// Guards the lookups in the two mode tables against a record that holds a number past the last
// mode.
bool ModeInRange(TImageProcessMode m) { return static_cast<int32_t>(m) < cImageProcessModeCount; }

// The sub-mode identifiers of a main mode; empty for the modes without sub-modes.
std::vector<std::string> SubModeNames(TImageProcessMode aMode) {
  // Builds new strings on each call, so the result belongs to the caller and doesn't refer to the
  // tables.
  const auto list = [](std::span<const char* const> names) { return std::vector<std::string>(names.begin(), names.end()); };
  switch (aMode) {
    case ipFilterBox: return list(kFilterMethods);
    case ipGray: return list(kGrayModes);
    case ipSetRGB: return list(kSetRgbModes);
    case ipBriCtrSat: return list(kBriCtrSatModes);
    case ipReduceColor: return list(kReduceColorModes);
    case ipMeanMedian: return list(kMeanMedianModes);
    case ipPixel: return list(kPixelModes);
    case ipEroDilation: return list(kEroDilationModes);
    case ipBlur: return list(kBlurModes);
    case ipSFX: return list(kSFXModes);
    case ipRgbSegment: return list(kColorSegmentModes);
    case ipPixelFormat: {
      std::vector<std::string> names;
      // The names are asked for by enumeration value, so a position in the list equals the
      // format's number, as with the constant lists.
      for (int32_t i = 0; i < kPixelFormatCount; ++i) names.emplace_back(PixelFormatName(static_cast<TPixelFormat>(i)));
      return names;
    }
    default: return {};
  }
}

// The modes whose display name carries the sub-mode.
bool NamedWithSubMode(TImageProcessMode m) {
  // ipFilterBox and ipRgbSegment have sub-modes too but are absent here, so GetImageEffectName
  // leaves their stored name as it is.
  switch (m) {
    case ipGray: case ipSetRGB: case ipBriCtrSat: case ipReduceColor: case ipMeanMedian: case ipPixel:
    case ipEroDilation: case ipBlur: case ipSFX: case ipPixelFormat: return true;
    default: return false;
  }
}

// A variant read as a number: empty 0, Boolean 0 or 1, a double rounded (saturating);
// text and filter boxes are not numbers.
std::optional<int64_t> Number(const TImageProcessVariant& v) {
  // An unset variant counts as the number 0, not as missing, so a process with too few values set
  // still runs with zeros.
  if (std::holds_alternative<std::monostate>(v)) return 0;
  if (const bool* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  if (const int32_t* i = std::get_if<int32_t>(&v)) return *i;
  if (const double* d = std::get_if<double>(&v)) return Round64(*d);
  return std::nullopt;
}

// Narrowing takes the low bits, as a stored byte or word would.
uint8_t Byte(int64_t v) { return static_cast<uint8_t>(static_cast<uint64_t>(v)); }
// Going through unsigned types makes the wrap explicit: Byte(300) is 44, Byte(-1) is 255 and
// Short(40000) is -25536. Values are not clamped, so a range check has to come before the
// narrowing.
int16_t Short(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v))); }
int32_t Int(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Empties the scratch bitmap on every way out.
struct TScratchGuard {
  // Being a destructor, this also covers the many early returns of ImageProcess0. The bitmap is
  // not local to the call, so a nested call would overwrite and then clear the outer call's copy.
  ~TScratchGuard() {
    if (gScratchBitmap2 != nullptr) TRastManager::Instance()->Clear_TBitmap(gScratchBitmap2);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Records and lists

void TRastManager::Clear_TImageProcess(TImageProcess& aImgPrc) const { aImgPrc.igName.clear(); }

// Clear_TImageProcess empties just the name; the variants, including any kernel held in them, go
// when the vector destroys its records.
void TRastManager::Clear_TDynImageProcesses(TDynImageProcesses& aImgPrcs) const {
  for (TImageProcess& p : aImgPrcs) Clear_TImageProcess(p);
  aImgPrcs.clear();
}

void TRastManager::Add_TImageProcess(TDynImageProcesses& aImgPrcs, const TImageProcess& aImgPrc) const {
  aImgPrcs.push_back(aImgPrc);
}

// An index outside the list is ignored without notice. Later records move down by one, so indices
// kept by a caller for them no longer fit.
void TRastManager::Delete_TImageProcess(TDynImageProcesses& aImgPrcs, int32_t aDelID) const {
  if (aDelID < 0 || static_cast<size_t>(aDelID) >= aImgPrcs.size()) return;
  aImgPrcs.erase(aImgPrcs.begin() + aDelID);
}

void TRastManager::Initial_TImageEffect(TImageEffect& aImgEffect, const std::string& effname) const {
  // Assigning a fresh record resets the states and the process list as well. It also wipes the old
  // name, so effname must not refer to this effect's own ieName.
  aImgEffect = TImageEffect{};
  aImgEffect.ieName = effname;
  // An initialised effect has an empty bitmap as its thumbnail, not a null pointer.
  aImgEffect.ieThumbBmp = std::make_unique<TBitmap>();
}

// Leaves the thumbnail pointer null and ieStates unchanged, which differs from a newly initialised
// effect. Call Initial_TImageEffect before using the record again.
void TRastManager::Clear_TImageEffect(TImageEffect& aImgEffect) const {
  aImgEffect.ieName.clear();
  aImgEffect.ieThumbBmp.reset();
  Clear_TDynImageProcesses(aImgEffect.ieImagePrcs);
}

void TRastManager::Clear_TImageEffectList(TImageEffectList* aImgEffectLst) const {
  if (aImgEffectLst == nullptr || aImgEffectLst->empty()) return;
  // The list may hold null pointers, so each one is tested. The list object itself stays with the
  // caller; its effects are destroyed.
  for (std::unique_ptr<TImageEffect>& e : *aImgEffectLst)
    if (e) Clear_TImageEffect(*e);
  aImgEffectLst->clear();
}

void TRastManager::Assign_TImageEffect(const TImageEffect& frImgEff, TImageEffect& toImgEff) const {
  // Without this test, assigning an effect to itself would empty its process list before the loop
  // below copies from it.
  if (&frImgEff == &toImgEff) return;
  toImgEff.ieName = frImgEff.ieName;
  toImgEff.ieStates = frImgEff.ieStates;
  // The target gets a bitmap of its own in every case, so its thumbnail is non-null even when the
  // source has none or an empty one.
  auto thumb = std::make_unique<TBitmap>();
  if (frImgEff.ieThumbBmp && !frImgEff.ieThumbBmp->IsEmpty()) *thumb = *frImgEff.ieThumbBmp;
  toImgEff.ieThumbBmp = std::move(thumb);
  toImgEff.ieImagePrcs.clear();
  for (const TImageProcess& p : frImgEff.ieImagePrcs) Add_TImageProcess(toImgEff.ieImagePrcs, p);
}

void TRastManager::Add_TImageEffect0(TImageEffectList* aImgEffectLst, const TDynImageProcesses& aImgPrcs,
                                     const std::string& effectName) const {
  if (aImgEffectLst == nullptr) return;
  auto effect = std::make_unique<TImageEffect>();
  // The default name takes its number from the list's length: the fourth effect becomes "effect4".
  // After a deletion the same number can come up again, so names don't identify an effect.
  Initial_TImageEffect(*effect, effectName.empty() ? "effect" + std::to_string(aImgEffectLst->size() + 1) : effectName);
  effect->ieImagePrcs = aImgPrcs;
  aImgEffectLst->push_back(std::move(effect));
}

void TRastManager::Add_TImageEffect1(TImageEffectList* aImgEffectLst, const TImageEffect& aImgEffect) const {
  if (aImgEffectLst == nullptr) return;
  auto effect = std::make_unique<TImageEffect>();
  // The list receives a separate effect built from the caller's, which stays unchanged and owned
  // by the caller.
  Assign_TImageEffect(aImgEffect, *effect);
  aImgEffectLst->push_back(std::move(effect));
}

// Takes over the effect instead of copying it. On success the caller's pointer is null afterwards;
// if the list is null, the caller keeps the effect.
void TRastManager::Add_TImageEffect2(TImageEffectList* aImgEffectLst, std::unique_ptr<TImageEffect>& pImgEffect) const {
  if (aImgEffectLst == nullptr || !pImgEffect) return;
  aImgEffectLst->push_back(std::move(pImgEffect));
}

void TRastManager::Del_TImageEffect(TImageEffectList* aImgEffectLst, int32_t aDelId) const {
  if (aImgEffectLst == nullptr || aDelId < 0 || static_cast<size_t>(aDelId) >= aImgEffectLst->size()) return;
  // This reference points into the vector, so it must not be used after the erase below.
  std::unique_ptr<TImageEffect>& e = (*aImgEffectLst)[static_cast<size_t>(aDelId)];
  if (e) Clear_TImageEffect(*e);
  aImgEffectLst->erase(aImgEffectLst->begin() + aDelId);
}

// ---------------------------------------------------------------------------------------
// The default list and the names

void TRastManager::Assign_TDynImageProcess_Default(TDynImageProcesses& aImgPrcs) const {
  using V = TImageProcessVariant;
  // One row of the default list. vars may be shorter than igVars; the positions it lacks are not
  // reset when the record is filled.
  struct TEntry {
    TImageProcessMode mode;
    uint8_t sub;
    std::vector<V> vars;  // V0, V1, ... as far as the entry sets them
  };
  const TRasFilterBox edge = TRastFilter::Instance()->FilterBox(fmEdgeDetect);
  // The order here is the order of the resulting list. It also decides the variants an entry
  // leaves unset, so moving a row can change the records after it.
  const std::vector<TEntry> entries = {
      {ipFilterBox, 0, {V(edge), V(1)}},
      {ipSetRGB, srSmooth, {V(5)}},
      {ipReduceColor, rcPalette, {V(16)}},
      {ipReduceColor, rcPosterize, {V(6), V(6), V(6), V(true)}},
      {ipRgbSegment, csRgbTol, {V(30), V(30), V(30)}},
      {ipRgbSegment, csSqrRgbTol, {V(30), V(30), V(30)}},
      {ipDetectSkin, 1, {V(3), V(33), V(15), V(250)}},
      {ipGray, gmDichotomy, {V(125)}},
      {ipBriCtrSat, bcsBrightness, {V(-80)}},
      {ipBriCtrSat, bcsContrast, {V(70)}},
      {ipBriCtrSat, bcsSaturation, {V(90)}},
      {ipSetRGB, srExtract, {V(80), V(120), V(60), V(50), V(50), V(50)}},
      {ipSetRGB, srDelete, {V(85), V(100), V(65), V(5), V(5), V(10)}},
      {ipGray, gmGrayLevel, {V(5)}},
      {ipColorLevel, 2, {V(16)}},
      {ipGray, gmGrayInterval, {V(50), V(200)}},
      {ipBlur, bmGaussian, {V(2)}},
      {ipBlur, bmSplit, {V(2)}},
      {ipPixel, pmPixelize, {V(5)}},
      {ipPixel, pmMosaic, {V(5)}},
      {ipPixel, pmNoise, {V(5)}},
      {ipSetRGB, srAdd, {V(20), V(10), V(30)}},
      {ipEroDilation, edErosion, {V(2)}},
      {ipEroDilation, edDilation, {V(2)}},
      {ipInvert, 1, {}},
      {ipSFX, smSkeleton, {V(16777215)}},
      {ipSFX, smRipple, {V(50), V(50)}},
      {ipSFX, smFishEye, {V(50)}},
      {ipSFX, smOutline, {}},
      {ipSFX, smTwist, {V(50)}},
      {ipSFX, smMelt, {V(50), V(50)}},
      {ipSFX, smShear, {V(50), V(50)}},
      {ipMeanMedian, mmMedian, {V(3)}},
      {ipMeanMedian, mmMean, {V(3)}},
      {ipMeanMedian, mmMin, {V(3)}},
      {ipMeanMedian, mmMax, {V(3)}},
  };
  // Earlier contents are replaced, not extended.
  Clear_TDynImageProcesses(aImgPrcs);
  TImageProcess record;  // reused: unset variants carry over from the entries before
  for (const TEntry& e : entries) {
    record.igMainMode = e.mode;
    record.igSubMode = e.sub;
    // Overwrites just the leading variants. The ipDetectSkin row sets 3, 33, 15, 250, so the
    // gmDichotomy record after it holds 125, 33, 15, 250, of which its operation reads the first.
    for (size_t i = 0; i < e.vars.size(); ++i) record.igVars[i] = e.vars[i];
    // Must run for each entry, since igName would otherwise carry over like the variants.
    Get_TImageProcess_SubModeName(e.mode, e.sub, record.igName);
    Add_TImageProcess(aImgPrcs, record);
  }
}

// Gives an empty name for an unknown main mode or a sub-mode past the list, so callers can test
// for that instead of an error result.
void TRastManager::Get_TImageProcess_SubModeName(TImageProcessMode mainMode, uint8_t subMode,
                                                 std::string& subName) const {
  subName.clear();
  if (!ModeInRange(mainMode)) return;
  const std::vector<std::string> names = SubModeNames(mainMode);
  // A mode without sub-modes uses its own identifier whatever subMode holds: ipInvert with
  // sub-mode 1 gives "ipInvert", while ipSetRGB with srSmooth gives "srSmooth".
  if (names.empty()) subName = kModeIdentifiers[mainMode];
  else if (subMode < names.size()) subName = names[subMode];
}

// Lets the user pick a sub-mode. When nothing is chosen or the mode offers no choice, subMode is
// 0, which is also the number of the first choice, so callers have to look at subName to tell the
// two apart.
void TRastManager::Get_TImageProcess_SubMode(TImageProcessMode mainMode, uint8_t& subMode, std::string& subName) const {
  subMode = 0;
  subName.clear();
  if (!ModeInRange(mainMode) || mainMode == ipFilterBox || mainMode == ipPixelFormat) return;
  const std::vector<std::string> names = SubModeNames(mainMode);
  if (names.empty()) return;
  // For ipGray this reads "Set Gray Level Mode".
  const std::string caption = std::string("Set") + " " + kModeDisplayNames[mainMode] + " " + "Mode";
  const int32_t chosen = ChooseFromList(caption, names, 0);
  if (chosen < 0) return;
  subMode = static_cast<uint8_t>(chosen);
  subName = names[static_cast<size_t>(chosen)];
}

// ---------------------------------------------------------------------------------------
// Running a process

int32_t TRastProcessor::VariableCount_TIImageProcess(const TImageProcess& aImgPrc) const {
  const uint8_t s = aImgPrc.igSubMode;
  // ImageProcess0 uses these counts for ipSetRGB and most ipSFX sub-modes to decide how many
  // variants must be numbers. Raising one there makes records with text in the added position be
  // refused.
  switch (aImgPrc.igMainMode) {
    case ipFilterBox: case ipRgbSegment: return 2;
    case ipGray: return s == gmGrayInterval ? 2 : 1;
    case ipSetRGB: return (s == srAdd || s == srAverage) ? 3 : (s == srDelete || s == srExtract) ? 6 : 1;
    case ipDifference: return 3;
    case ipReduceColor: return s == rcPosterize ? 4 : 1;
    case ipPixel: return s == pmMosaic ? 0 : 1;
    case ipInvert: case ipFillHole: return 0;
    case ipSFX: return (s == smRipple || s == smMelt || s == smShear) ? 2 : s == smOutline ? 0 : 1;
    case ipDetectSkin: return 4;
    default: return 1;
  }
}

void TRastProcessor::GetImageEffectName(const TImageProcess& aImgPRc, std::string& aName) const {
  aName = aImgPRc.igName;
  if (!ModeInRange(aImgPRc.igMainMode) || !NamedWithSubMode(aImgPRc.igMainMode)) return;
  std::string sub;
  TRastManager::Instance()->Get_TImageProcess_SubModeName(aImgPRc.igMainMode, aImgPRc.igSubMode, sub);
  // ipGray with gmDichotomy and the name "Tone" gives "Tone-gmDichotomy". An unknown sub-mode
  // empties the whole name instead of leaving the stored one.
  aName = sub.empty() ? std::string() : aName + "-" + sub;
}

// Checks the picture, the mode, the sub-mode and the variants, then runs one operation on aBmp in
// place. Apart from ipRgbSegment, the branches return false even after the operation has run, so
// false doesn't mean that the picture is unchanged.
bool TRastProcessor::ImageProcess0(TBitmap* aBmp, const TImageProcess& aImgPrc, TBitmap* aBmp2) const {
  if (TRastQueryer::Instance()->IsEmpty_TBitmap(aBmp)) return false;
  const TPixelFormat fmt = aBmp->PixelFormat();
  if (fmt != TPixelFormat::BGR && fmt != TPixelFormat::L && fmt != TPixelFormat::A) return false;
  const TImageProcessMode mode = aImgPrc.igMainMode;
  if (!ModeInRange(mode)) return false;
  const std::vector<std::string> subNames = SubModeNames(mode);
  const uint8_t sub = aImgPrc.igSubMode;
  // Modes that select their call by the sub-mode refuse one out of range.
  const bool anySub = mode == ipFilterBox || mode == ipColorLevel || mode == ipInvert || mode == ipDifference ||
                      mode == ipDetectSkin || mode == ipFillHole || mode == ipPixelFormat || mode == ipNone;
  // The default and else branches below stand for the last remaining sub-mode of their mode. They
  // depend on this check; without it, any stray number would run them.
  if (!anySub && sub >= subNames.size()) return false;

  // Every number the call reads is converted before anything runs.
  int64_t v[6] = {};
  // A failed conversion is noted per variant rather than refused at once, because ipFilterBox
  // keeps a kernel in variant 0 and variants a mode doesn't read may hold anything.
  bool ok[6];
  for (int i = 0; i < 6; ++i) {
    const std::optional<int64_t> n = Number(aImgPrc.igVars[static_cast<size_t>(i)]);
    ok[i] = n.has_value();
    v[i] = n.value_or(0);
  }
  // True when the first count variants are numbers. count must not exceed 6, the size of ok and v.
  const auto need = [&](int count) {
    for (int i = 0; i < count; ++i)
      if (!ok[i]) return false;
    return true;
  };

  TRastManager& rm = *TRastManager::Instance();
  const TRastSFXer& sfx = *TRastSFXer::Instance();
  // Declared before the copy so that every return from here on, including those for unfit
  // variants, empties the scratch bitmap.
  TScratchGuard scratchGuard;
  // The copy is taken for every mode, before any branch can change aBmp. In this method the
  // ipFilterBox branch is the one that reads it.
  if (gScratchBitmap2 != nullptr) rm.CopyTBitmap(aBmp, gScratchBitmap2);

  switch (mode) {
    case ipFilterBox: {
      // Uses the kernel stored in the record, not the built-in one that the sub-mode names. The
      // pointer refers into aImgPrc, so nothing is copied.
      const TRasFilterBox* box = std::get_if<TRasFilterBox>(&aImgPrc.igVars[0]);
      if (box == nullptr || !ok[1] || gScratchBitmap2 == nullptr) return false;
      // Filters from the scratch copy into aBmp, so the convolution doesn't read pixels it has
      // already written. The divisor wraps to a byte: 256 becomes 0, which the filter refuses.
      TRastFilter::Instance()->FilterBox_TBitmap(gScratchBitmap2, *box, Byte(v[1]), aBmp);
      return false;
    }
    case ipGray:
      if (!need(sub == gmGrayInterval ? 2 : 1)) return false;
      switch (sub) {
        case gmDichotomy: Dichotomy_TBitmap(aBmp, Byte(v[0])); break;
        // Any number other than gsHSV selects gsRGB, so an unset variant can't pass an undefined
        // scale value on.
        case gmGrayScale: GrayScale_TBitmap(aBmp, v[0] == gsHSV ? gsHSV : gsRGB); break;
        case gmGrayLevel: GrayLevelize_TBitmap(aBmp, Byte(v[0]), gsRGB); break;
        default: GrayInterval_TBitmap(aBmp, Byte(v[0]), Byte(v[1])); break;
      }
      return false;
    case ipSetRGB:
      // The count depends on the sub-mode: three for srAdd and srAverage, six for srDelete and
      // srExtract, one for srSmooth.
      if (!need(VariableCount_TIImageProcess(aImgPrc))) return false;
      switch (sub) {
        case srAdd: AddRGB_TBitmap(aBmp, Short(v[0]), Short(v[1]), Short(v[2])); break;
        case srDelete:
          DeleteRGB_TBitmap(aBmp, Byte(v[0]), Byte(v[1]), Byte(v[2]), Byte(v[3]), Byte(v[4]), Byte(v[5]));
          break;
        case srExtract:
          ExtractRGB_TBitmap(aBmp, Byte(v[0]), Byte(v[1]), Byte(v[2]), Byte(v[3]), Byte(v[4]), Byte(v[5]));
          break;
        case srSmooth: RGBSmooth_TBitmap(aBmp, Byte(v[0])); break;
        default: SetAverageRGB_TBitmap(aBmp, Byte(v[0]), Byte(v[1]), Byte(v[2])); break;
      }
      return false;
    case ipColorLevel:
      if (need(1)) ColorLevelize_TBitmap(aBmp, Byte(v[0]));
      return false;
    case ipBriCtrSat:
      if (!need(1)) return false;
      // These amounts are signed. The default brightness of -80 would become 176 if it were
      // narrowed with Byte.
      if (sub == bcsBrightness) Brightness_TBitmap(aBmp, Short(v[0]));
      else if (sub == bcsContrast) Contrast_TBitmap(aBmp, Short(v[0]));
      else Saturation_TBitmap(aBmp, Short(v[0]));
      return false;
    case ipReduceColor:
      // The fourth variant is a flag: Number turns a stored true into 1, and any other non-zero
      // number counts as true as well.
      if (sub == rcPosterize && need(4))
        Posterize_TBitmap(aBmp, aImgPrc.igRGBChannels, Byte(v[0]), Byte(v[1]), Byte(v[2]), v[3] != 0);
      return false;
    case ipMeanMedian: {
      if (!need(1)) return false;
      // The operation takes separate source and target pictures, so a local copy supplies the
      // pixels as they were while aBmp receives the result. It is freed on return.
      TBitmap source(*aBmp);
      MeanMedian_TBitmap(&source, aBmp, static_cast<TMeanMedianMode>(sub), Int(v[0]));
      return false;
    }
    case ipPixel:
      if (!need(1)) return false;
      // The first two amounts wrap to a byte, so 300 acts as 44, while the mosaic value keeps its
      // low 32 bits.
      if (sub == pmPixelize) Pixelize_TBitmap(aBmp, Byte(v[0]));
      else if (sub == pmNoise) Noise_TBitmap(aBmp, Byte(v[0]));
      else Mosaic_TBitmap(aBmp, Int(v[0]));
      return false;
    case ipEroDilation:
      if (!need(1)) return false;
      if (sub == edErosion) Erosion_TBitmap(aBmp, Int(v[0]));
      else Dilation_TBitmap(aBmp, Int(v[0]));
      return false;
    case ipInvert: Invert_TBitmap(aBmp); return false;
    case ipBlur:
      // The amount and the offset are unsigned 32-bit counts: a negative stored value would
      // become about four billion passes over the picture, so it is refused like a value
      // of the wrong kind.
      if (!need(1) || v[0] < 0 || v[0] > UINT32_MAX) return false;
      if (sub == bmGaussian) GaussianBlur_TBitmap(aBmp, static_cast<uint32_t>(v[0]));
      else SplitBlur_TBitmap(aBmp, static_cast<uint32_t>(v[0]));
      return false;
    case ipSFX: {
      // smSkeleton has a variable in the count above, but its call here passes none, so text in
      // that position must not stop it.
      const int32_t count = (sub == smSkeleton || sub == smOutline) ? 0 : VariableCount_TIImageProcess(aImgPrc);
      if (!need(count)) return false;
      switch (sub) {
        case smSkeleton: sfx.Skeleton_TBitmap(aBmp, nullptr); break;
        case smRipple: sfx.Ripple_TBitmap(aBmp, Byte(v[0]), Byte(v[1])); break;
        case smFishEye: sfx.FishEye_TBitmap(aBmp, Byte(v[0])); break;
        case smOutline: sfx.Outline_TBitmap(aBmp); break;
        case smTwist: sfx.Twist_TBitmap(aBmp, Byte(v[0])); break;
        // mmSine is fixed here, as is the pair of shear types below; neither can be set through
        // the record.
        case smMelt: sfx.Melt_TBitmap(aBmp, Byte(v[0]), Byte(v[1]), mmSine); break;
        default: sfx.Shear_TBitmap(aBmp, Byte(v[0]), Byte(v[1]), {stHorizontal, stVertical}); break;
      }
      return false;
    }
    case ipDifference:
      // This is the one mode that reads aBmp2, so callers may pass null for the others.
      if (aBmp2 == nullptr || !need(3)) return false;
      Difference_TBitmap(aBmp, aBmp2, Byte(v[0]), Byte(v[1]), Byte(v[2]), nullptr, nullptr);
      return false;
    case ipDetectSkin:
      // The first two values wrap to 0 ... 255, while the last two keep their sign.
      if (need(4)) ExtractSkinColor_TBitmap(aBmp, Byte(v[0]), Byte(v[1]), Short(v[2]), Short(v[3]));
      return false;
    case ipFillHole: FillHole_TBitmap(aBmp, 0xFF000000, 0xFFFFFFFF); return false;
    case ipRgbSegment: {
      // Stricter than the format check at the top: L and A pictures are refused here.
      if (fmt != TPixelFormat::BGR || !need(3)) return false;
      // Receives a count that the call hands back; it is dropped, and just the success flag goes
      // to the caller.
      int32_t colours = 0;
      return ColorSegment_TBitmap24(aBmp, Short(v[0]), Short(v[1]), Short(v[2]), static_cast<TColorSegmentMode>(sub),
                                    colours);
    }
    case ipPixelFormat: case ipNone: default: return false;
  }
}

// Only the process list decides: an effect with a name and a thumbnail but no processes counts as
// empty.
bool TRastQueryer::IsEmpty_TImageEffect(const TImageEffect& aImgEff) const { return aImgEff.ieImagePrcs.empty(); }
