// Image-process records: the default list with its carried-over variants, the list
// operations with owned thumbnails, names, the sub-mode dialog, and the runner.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FmxApplication.h"
#include "FmxBitmap.h"
#include "RastFilter.h"
#include "RastImageProcessTypes.h"
#include "RastManager.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastSFXer.h"

namespace {

TRastManager& Manager() { return *TRastManager::Instance(); }
TRastProcessor& Processor() { return *TRastProcessor::Instance(); }

// Turns one variant into text for comparing. Types without a branch, such as a double or a string,
// give "?", so a default value stored with an unexpected type fails the comparison instead of
// passing as a number.
std::string Show(const TImageProcessVariant& v) {
  if (std::holds_alternative<std::monostate>(v)) return "-";
  if (const int32_t* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (std::holds_alternative<TRasFilterBox>(v)) return "box";
  return "?";
}

// Joins the values with commas. The test for an empty s is enough to find the first value, because
// Show returns at least one character even for an empty variant.
std::string ShowVars(const TImageProcess& p) {
  std::string s;
  for (const TImageProcessVariant& v : p.igVars) s += (s.empty() ? "" : ",") + Show(v);
  return s;
}

// Builds a repeatable noise picture: std::mt19937 yields the same sequence for the same seed, so
// two calls with equal arguments write equal pixels.
TBitmap Noisy(int32_t w, int32_t h, uint32_t seed) {
  TBitmap bmp(w, h, TPixelFormat::BGR);
  std::mt19937 rng(seed);
  // Rows are addressed through Pitch, and just the w * 3 colour bytes of each are written; bytes
  // between them and the pitch are left as they were.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w * 3; ++x) bmp.Bits()[y * bmp.Pitch() + x] = static_cast<uint8_t>(rng());
  return bmp;
}

// Size and format are compared first, so memcmp runs over buffers of equal shape. It covers whole
// rows by pitch, which means any padding bytes have to match as well as the pixels.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  return std::memcmp(a.Bits(), b.Bits(), static_cast<size_t>(a.Pitch()) * a.Height()) == 0;
}

// Builds a record with the given leading values; slots past the end of vars keep what a new record
// has. vars must not hold more values than igVars has slots, six as the default list shows, since
// the index goes straight into igVars.
TImageProcess Process(TImageProcessMode mode, uint8_t sub, std::vector<TImageProcessVariant> vars) {
  TImageProcess p;
  p.igMainMode = mode;
  p.igSubMode = sub;
  for (size_t i = 0; i < vars.size(); ++i) p.igVars[i] = vars[i];
  return p;
}

}  // namespace

TEST(ImageProcess, DefaultListNamesAndCarriedOverVariants) {
  struct Entry {
    const char* name;
    const char* vars;  // V0 ... V5; "-" is empty
  };
  // A value stays in its slot until a later entry overwrites it, so the order of entries matters.
  // ipDetectSkin writes 3,33,15,250; gmDichotomy then replaces just the first with 125 and still
  // shows 33,15,250. The last two slots stay empty until srExtract. Moving or inserting a default
  // entry therefore changes the expected text of those after it.
  const Entry expected[] = {
      {"fmEdgeDetect", "box,1,-,-,-,-"},          {"srSmooth", "5,1,-,-,-,-"},
      {"rcPalette", "16,1,-,-,-,-"},              {"rcPosterize", "6,6,6,true,-,-"},
      {"csRgbTol", "30,30,30,true,-,-"},          {"csSqrRgbTol", "30,30,30,true,-,-"},
      {"ipDetectSkin", "3,33,15,250,-,-"},        {"gmDichotomy", "125,33,15,250,-,-"},
      {"bcsBrightness", "-80,33,15,250,-,-"},     {"bcsContrast", "70,33,15,250,-,-"},
      {"bcsSaturation", "90,33,15,250,-,-"},      {"srExtract", "80,120,60,50,50,50"},
      {"srDelete", "85,100,65,5,5,10"},           {"gmGrayLevel", "5,100,65,5,5,10"},
      {"ipColorLevel", "16,100,65,5,5,10"},       {"gmGrayInterval", "50,200,65,5,5,10"},
      {"bmGaussian", "2,200,65,5,5,10"},          {"bmSplit", "2,200,65,5,5,10"},
      {"pmPixelize", "5,200,65,5,5,10"},          {"pmMosaic", "5,200,65,5,5,10"},
      {"pmNoise", "5,200,65,5,5,10"},             {"srAdd", "20,10,30,5,5,10"},
      {"edErosion", "2,10,30,5,5,10"},            {"edDilation", "2,10,30,5,5,10"},
      {"ipInvert", "2,10,30,5,5,10"},             {"smSkeleton", "16777215,10,30,5,5,10"},
      {"smRipple", "50,50,30,5,5,10"},            {"smFishEye", "50,50,30,5,5,10"},
      {"smOutline", "50,50,30,5,5,10"},           {"smTwist", "50,50,30,5,5,10"},
      {"smMelt", "50,50,30,5,5,10"},              {"smShear", "50,50,30,5,5,10"},
      {"mmMedian", "3,50,30,5,5,10"},             {"mmMean", "3,50,30,5,5,10"},
      {"mmMin", "3,50,30,5,5,10"},                {"mmMax", "3,50,30,5,5,10"},
  };
  TDynImageProcesses list(3);  // emptied first
  Manager().Assign_TDynImageProcess_Default(list);
  ASSERT_EQ(list.size(), std::size(expected));
  for (size_t i = 0; i < list.size(); ++i) {
    // The trace counts from 1, so a failure labelled 8 is list[7].
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(list[i].igName, expected[i].name);
    EXPECT_EQ(ShowVars(list[i]), expected[i].vars);
    EXPECT_TRUE(list[i].igStates.IsEmpty());
    EXPECT_EQ(list[i].igRGBChannels, 0);
  }
  // ShowVars prints just "box" for a filter box, so its contents are compared here.
  EXPECT_EQ(std::get<TRasFilterBox>(list[0].igVars[0]), TRastFilter::Instance()->FilterBox(fmEdgeDetect));
  std::string name;
  Processor().GetImageEffectName(list[7], name);
  // For a gray process the record's name and its sub-mode name are joined by a dash, and in the
  // default list the two are equal. The filter box and ipInvert entries below yield a single name.
  EXPECT_EQ(name, "gmDichotomy-gmDichotomy");
  Processor().GetImageEffectName(list[0], name);
  EXPECT_EQ(name, "fmEdgeDetect");
  Processor().GetImageEffectName(list[24], name);
  EXPECT_EQ(name, "ipInvert");
}

TEST(ImageProcess, NamesCountsAndOutOfRangeSubModes) {
  // The starting text shows that an out-of-range sub-mode clears the output and does not merely
  // leave it alone.
  std::string name = "stale";
  Manager().Get_TImageProcess_SubModeName(ipGray, 9, name);
  EXPECT_EQ(name, "");
  Manager().Get_TImageProcess_SubModeName(ipPixelFormat, 3, name);
  EXPECT_EQ(name, "BGR");
  // This mode has no sub-modes to look up, so even 200 gives the mode's own name.
  Manager().Get_TImageProcess_SubModeName(ipFillHole, 200, name);
  EXPECT_EQ(name, "ipFillHole");
  TImageProcess gray = Process(ipGray, 9, {});
  gray.igName = "g";
  Processor().GetImageEffectName(gray, name);
  // One bad sub-mode empties the whole effect name; the record's own "g" is not kept as a
  // fallback.
  EXPECT_EQ(name, "");
  struct Case {
    TImageProcessMode mode;
    uint8_t sub;
    int32_t count;
  };
  // Within a family the sub-mode can decide the count: ipSetRGB takes 1, 3 or 6 values, and ipSFX
  // takes 0, 1 or 2.
  const Case cases[] = {{ipSetRGB, srSmooth, 1},  {ipSetRGB, srAdd, 3},         {ipSetRGB, srExtract, 6},
                        {ipRgbSegment, 0, 2},     {ipGray, gmGrayInterval, 2}, {ipPixel, pmMosaic, 0},
                        {ipSFX, smSkeleton, 1},   {ipSFX, smOutline, 0},       {ipSFX, smShear, 2},
                        {ipReduceColor, rcPalette, 1}, {ipDetectSkin, 0, 4},   {ipInvert, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(Processor().VariableCount_TIImageProcess(Process(c.mode, c.sub, {})), c.count)
        << static_cast<int>(c.mode) << "/" << static_cast<int>(c.sub);
}

TEST(ImageProcess, SubModeDialogThroughItsHook) {
  std::string caption;
  std::vector<std::string> items;
  int32_t answer = 2, calls = 0;
  // The hook answers in place of the dialog. It captures by reference, so changing answer below
  // takes effect without installing it again, and caption and items keep what the last call was
  // given.
  SetListChoiceHook([&](const std::string& c, const std::vector<std::string>& i, int32_t) {
    ++calls;
    caption = c, items = i;
    return answer;
  });
  // Both start with values no step below expects, so a result that was never written would show.
  uint8_t sub = 7;
  std::string name = "x";
  Manager().Get_TImageProcess_SubMode(ipGray, sub, name);
  EXPECT_EQ(caption, "Set Gray Level Mode");
  EXPECT_EQ(items, (std::vector<std::string>{"gmDichotomy", "gmGrayScale", "gmGrayLevel", "gmGrayInterval"}));
  // The answer is an index into the items, counted from 0: 2 picks the third, gmGrayLevel.
  EXPECT_EQ(sub, 2);
  EXPECT_EQ(name, "gmGrayLevel");
  answer = -1;  // cancelled
  Manager().Get_TImageProcess_SubMode(ipSFX, sub, name);
  // Cancelling resets the sub-mode to 0 and clears the name. The 2 chosen before is not kept, so a
  // caller that wants to keep it has to save it first.
  EXPECT_EQ(sub, 0);
  EXPECT_EQ(name, "");
  calls = 0;
  for (TImageProcessMode m : {ipFilterBox, ipPixelFormat, ipInvert}) Manager().Get_TImageProcess_SubMode(m, sub, name);
  // These modes return without asking, so the hook's counter stays at 0.
  EXPECT_EQ(calls, 0);
  // The hook refers to local variables and has to be removed before they go out of scope. The
  // checks above are EXPECT, which carry on after a failure; a failing ASSERT would return before
  // this line and leave the hook installed.
  SetListChoiceHook({});
}

TEST(ImageProcess, ListsAndOwnedThumbnails) {
  TDynImageProcesses procs;
  for (const char* n : {"a", "b", "c"}) {
    TImageProcess p;
    p.igName = n;
    Manager().Add_TImageProcess(procs, p);
  }
  // Indexes just outside 0 to 2 are ignored, at both ends.
  Manager().Delete_TImageProcess(procs, -1);
  Manager().Delete_TImageProcess(procs, 3);
  ASSERT_EQ(procs.size(), 3u);
  Manager().Delete_TImageProcess(procs, 0);
  ASSERT_EQ(procs.size(), 2u);
  EXPECT_EQ(procs[0].igName, "b");
  EXPECT_EQ(procs[1].igName, "c");

  TImageEffectList list;
  for (int i = 0; i < 4; ++i) Manager().Add_TImageEffect0(&list, procs, "named");
  Manager().Add_TImageEffect0(&list, procs, "");
  ASSERT_EQ(list.size(), 5u);
  // An empty name is replaced by "effect" and the entry's position counted from 1: four entries
  // are there already, so this one is the fifth.
  EXPECT_EQ(list[4]->ieName, "effect5");
  ASSERT_TRUE(list[4]->ieThumbBmp);
  EXPECT_EQ(list[4]->ieImagePrcs.size(), 2u);
  Manager().Add_TImageEffect0(nullptr, procs, "");  // no list: nothing

  // A copy owns a thumbnail of its own with the source's picture; the target's old one is
  // freed (the sanitizer pass checks).
  TImageEffect source;
  // Initial_TImageEffect leaves a thumbnail object in place, though an empty one, which is why the
  // next line can assign through the pointer.
  Manager().Initial_TImageEffect(source, "src");
  *source.ieThumbBmp = Noisy(5, 4, 1);
  source.ieImagePrcs = procs;
  TImageEffect target;
  Manager().Initial_TImageEffect(target, "old");
  *target.ieThumbBmp = Noisy(9, 9, 2);
  // The source comes first and the target second. Their thumbnails differ in size, 5 by 4 against
  // 9 by 9, so a picture left over in the target could not pass the comparison below.
  Manager().Assign_TImageEffect(source, target);
  EXPECT_EQ(target.ieName, "src");
  ASSERT_TRUE(target.ieThumbBmp);
  EXPECT_NE(target.ieThumbBmp.get(), source.ieThumbBmp.get());
  EXPECT_TRUE(SamePixels(*target.ieThumbBmp, *source.ieThumbBmp));
  EXPECT_EQ(target.ieImagePrcs.size(), 2u);
  Manager().Initial_TImageEffect(target, "again");
  // Initialising a filled effect again empties its thumbnail but keeps the pointer set.
  EXPECT_TRUE(target.ieThumbBmp->IsEmpty());
  EXPECT_TRUE(TRastQueryer::Instance()->IsEmpty_TImageEffect(target));

  Manager().Add_TImageEffect1(&list, source);
  EXPECT_EQ(list.back()->ieName, "src");
  std::unique_ptr<TImageEffect> owned = std::make_unique<TImageEffect>(), none;
  // The address is taken beforehand because the next call moves ownership into the list and leaves
  // owned null. The same address at the list's end shows that the object itself was moved in, not
  // a copy.
  TImageEffect* raw = owned.get();
  Manager().Add_TImageEffect2(&list, owned);
  // An empty pointer adds nothing. The count is 5 from the first adds, 1 from the copy and 1 from
  // the moved effect, so 7.
  Manager().Add_TImageEffect2(&list, none);
  EXPECT_EQ(list.back().get(), raw);
  EXPECT_FALSE(owned);
  EXPECT_EQ(list.size(), 7u);
  // With seven entries the last index is 6, so 7 is ignored and just the removal at 0 shortens the
  // list.
  Manager().Del_TImageEffect(&list, 7);
  Manager().Del_TImageEffect(&list, 0);
  EXPECT_EQ(list.size(), 6u);
  Manager().Clear_TImageEffect(source);
  // Clearing differs from initialising: the thumbnail pointer becomes null, so it must not be
  // dereferenced until the effect is initialised again.
  EXPECT_FALSE(source.ieThumbBmp);
  EXPECT_TRUE(source.ieImagePrcs.empty());
  Manager().Clear_TImageEffectList(&list);
  EXPECT_TRUE(list.empty());
}

// Each case runs one record through ImageProcess0 and the matching operation directly, on two
// copies of the same noise, and expects identical bytes. That checks both the choice of operation
// and the reading of the record's values.
TEST(ImageProcess, RunnerSendsEachFamilyToItsOperation) {
  const TBitmap original = Noisy(23, 17, 5);
  struct Case {
    const char* name;
    TImageProcess process;
    std::function<void(TBitmap&)> direct;
  };
  const TRasFilterBox box = TRastFilter::Instance()->FilterBox(fmSharpen);
  // Several cases check how a stored value is converted: the double -40.4 is read as -40, true as
  // a count of 1, and 256 + 3 = 259 as the byte 3, since 259 - 256 = 3.
  const Case cases[] = {
      {"filter box", Process(ipFilterBox, 0, {box, 1}),
       [&](TBitmap& b) {
         // The filter reads one bitmap and writes another, so the direct call needs a copy of the
         // input taken before b is overwritten. The median case does the same.
         TBitmap src(b);
         TRastFilter::Instance()->FilterBox_TBitmap(&src, box, 1, &b);
       }},
      {"gray dichotomy", Process(ipGray, gmDichotomy, {125}), [](TBitmap& b) { Processor().Dichotomy_TBitmap(&b, 125); }},
      {"brightness from a double", Process(ipBriCtrSat, bcsBrightness, {-40.4}),
       [](TBitmap& b) { Processor().Brightness_TBitmap(&b, -40); }},
      {"median", Process(ipMeanMedian, mmMedian, {2}),
       [](TBitmap& b) {
         TBitmap src(b);
         Processor().MeanMedian_TBitmap(&src, &b, mmMedian, 2);
       }},
      {"ripple", Process(ipSFX, smRipple, {3, 4}), [](TBitmap& b) { TRastSFXer::Instance()->Ripple_TBitmap(&b, 3, 4); }},
      {"erosion, count from true", Process(ipEroDilation, edErosion, {true}),
       [](TBitmap& b) { Processor().Erosion_TBitmap(&b, 1); }},
      {"posterize, byte from the low bits", Process(ipReduceColor, rcPosterize, {256 + 3, 4, 5, true}),
       [](TBitmap& b) { Processor().Posterize_TBitmap(&b, 0, 3, 4, 5, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap viaRunner(original), direct(original);
    // False is no sign of failure here: these processes match their direct operations and still
    // return false. Whether the work was done has to be judged from the pixels.
    EXPECT_FALSE(Processor().ImageProcess0(&viaRunner, c.process, nullptr));
    c.direct(direct);
    EXPECT_TRUE(SamePixels(viaRunner, direct));
  }
  // Colour segmentation passes its result on.
  TBitmap seg(original);
  // This is the family for which the tests expect true.
  EXPECT_TRUE(Processor().ImageProcess0(&seg, Process(ipRgbSegment, csRgbTol, {30, 30, 30}), nullptr));
  EXPECT_FALSE(SamePixels(seg, original));
  // The scratch bitmap is emptied afterwards.
  EXPECT_TRUE(gScratchBitmap2 == nullptr || gScratchBitmap2->IsEmpty());
}

TEST(ImageProcess, RunnerRefusesWhatItCannotRead) {
  const TBitmap original = Noisy(12, 9, 6);
  struct Case {
    const char* name;
    TImageProcess process;
  };
  // The values are well-formed variants that the chosen process cannot use: a wrong type, a number
  // out of range, or a second picture that was not supplied. The text "125" counts as a wrong
  // type, so it is not parsed into a number.
  const Case cases[] = {
      {"text where a number is read", Process(ipGray, gmDichotomy, {std::string("125")})},
      {"a filter box where a number is read", Process(ipBlur, bmGaussian, {TRasFilterBox{{1}}})},
      {"a number where the filter box is read", Process(ipFilterBox, 0, {7, 1})},
      {"a text divisor", Process(ipFilterBox, 0, {TRastFilter::Instance()->FilterBox(fmBlur), std::string("x")})},
      {"sub-mode out of range", Process(ipGray, 9, {125})},
      {"a negative blur amount", Process(ipBlur, bmGaussian, {-1})},
      {"a negative split offset", Process(ipBlur, bmSplit, {-3.0})},
      {"SFX sub-mode out of range", Process(ipSFX, 7, {1, 1})},
      {"difference without its second picture", Process(ipDifference, 0, {1, 1, 1})},
      {"palette", Process(ipReduceColor, rcPalette, {16})},
      {"pixel format", Process(ipPixelFormat, 3, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bmp(original);
    EXPECT_FALSE(Processor().ImageProcess0(&bmp, c.process, nullptr));
    // Since processes that ran can also return false, the unchanged pixels are what shows the
    // refusal.
    EXPECT_TRUE(SamePixels(bmp, original));
  }
  // A zero divisor from a stored record does not crash.
  TBitmap bmp(original);
  EXPECT_FALSE(Processor().ImageProcess0(&bmp, Process(ipFilterBox, 0, {TRastFilter::Instance()->FilterBox(fmBlur), 0}), nullptr));
  // Hole filling runs and reports false; a missing or empty bitmap and other formats refuse.
  TBitmap holes(original);
  EXPECT_FALSE(Processor().ImageProcess0(&holes, Process(ipFillHole, 0, {}), nullptr));
  TBitmap empty, bgra(4, 4, TPixelFormat::BGRA);
  EXPECT_FALSE(Processor().ImageProcess0(nullptr, Process(ipInvert, 0, {}), nullptr));
  EXPECT_FALSE(Processor().ImageProcess0(&empty, Process(ipInvert, 0, {}), nullptr));
  const TBitmap bgraBefore(bgra);
  // The result is not looked at; the test relies on the picture staying as it was.
  Processor().ImageProcess0(&bgra, Process(ipInvert, 0, {}), nullptr);
  EXPECT_TRUE(SamePixels(bgra, bgraBefore));
  // Difference writes into the second picture: the pixels equal to the first turn black.
  TBitmap first(original), second(original);
  const TBitmap secondBefore(second);
  // Both pictures start as copies of the same noise, so with tolerances of 0 each pixel still
  // counts as equal and second is changed throughout. The copy taken before the call is needed
  // because the output lands in second while first is just read.
  Processor().ImageProcess0(&first, Process(ipDifference, 0, {0, 0, 0}), &second);
  EXPECT_TRUE(SamePixels(first, original));
  EXPECT_FALSE(SamePixels(second, secondBefore));
}

// There are no checks on the result: a process passes by returning without a crash, for each of
// the three formats.
TEST(ImageProcess, EveryDefaultProcessRunsOnEveryFormat) {
  TDynImageProcesses list;
  Manager().Assign_TDynImageProcess_Default(list);
  for (TPixelFormat fmt : {TPixelFormat::BGR, TPixelFormat::A, TPixelFormat::L}) {
    for (const TImageProcess& p : list) {
      SCOPED_TRACE(p.igName);
      // A new picture is made for each process, from the same seed, so one process never works on
      // the output of another.
      TBitmap bmp = Noisy(16, 11, 9);
      if (fmt != TPixelFormat::BGR) {
        // Noisy makes BGR pictures, so for A and L the noise is assigned to a bitmap created in
        // that format, which then replaces bmp.
        TBitmap other(16, 11, fmt);
        other.Assign(bmp);
        bmp = other;
      }
      // The second picture is copied after any change of format, so it has the same size and
      // format as the first but its own pixels.
      TBitmap second(bmp);
      Processor().ImageProcess0(&bmp, p, &second);
    }
  }
}
