// Point and two-picture operations of the raster processor: every output pixel comes from
// the pixel at the same place (and, for merge and difference, the same place of a second
// picture). Most rules are a 256-entry map per channel, built once per call and run over
// the rows in bands; whole-byte rules (brightness, inversion, logic merge) run on the row
// bytes directly.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "M2dVectorFitter.h"
#include "RastManager.h"
#include "RastPictureRows.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastRandom.h"
#include "RastRowBand.h"
#include "RastSimd.h"

using rast_rows::TChannelMaps;

namespace {

const TRastManager& Manager() { return *TRastManager::Instance(); }

inline uint8_t ClampByte(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
// A byte moved by 255 has already reached 0 or 255, so limiting an offset to this range changes no
// clamped result while keeping the numbers small.
inline int32_t LimitTo255(int32_t v) { return std::clamp(v, -255, 255); }

// Runs aRow(y) for every row in bands; aBytesPerRow is the work of one row.
template <class F>
void EachRow(int32_t aHeight, int64_t aBytesPerRow, F&& aRow) {
  // The callbacks given to EachRow write only to their own row and otherwise read shared maps, so
  // the result does not depend on how the rows are split into bands. A new callback must keep to
  // that.
  ForEachRowBand(aHeight, aBytesPerRow, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) aRow(y);
  });
}

// Gives the row as plain bytes, three per pixel in the order blue, green, red. Callers work with
// byte counts and offsets, so a width or an x position has to be multiplied by 3 first.
inline uint8_t* RowBytes(const TPConstBGR24sArray& aLines, int32_t y) {
  return reinterpret_cast<uint8_t*>(aLines[static_cast<size_t>(y)]);
}

// Calls the rule once for each value 0 to 255 and stores the answer, so the cost of a rule does
// not grow with the picture. The rule must return something that fits a byte.
void FillMap(uint8_t (&aMap)[256], auto&& aRule) {
  for (int32_t i = 0; i < 256; ++i) aMap[i] = aRule(i);
}

// For rules that treat the three channels alike: the rule is worked out once for blue and the
// finished map is copied to green and red.
TChannelMaps SameMaps(auto&& aRule) {
  TChannelMaps m;
  FillMap(m.B, aRule);
  std::memcpy(m.G, m.B, 256);
  std::memcpy(m.R, m.B, 256);
  return m;
}

// The grey level (R + G + B) div 3 through a map of the channel sum 0 ... 765.
using TSumMap = std::array<uint8_t, 766>;

// Every pixel becomes the grey aOut[R + G + B] (R = G = B).
void GreyThroughSums(const TPConstBGR24sArray& aLines, int32_t aWidth, int32_t aHeight, const TSumMap& aOut) {
  EachRow(aHeight, int64_t{3} * aWidth, [&](int32_t y) {
    TBGR24* row = aLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < aWidth; ++x) {
      // The channels are added as int, so the sum does not wrap at 255; its largest value, 765, is
      // the last index of the map.
      const uint8_t v = aOut[static_cast<size_t>(row[x].B + row[x].G + row[x].R)];
      row[x] = TBGR24{v, v, v};
    }
  });
}

// Does the division by 3 while building the map, so no pixel needs one. The sum 302 (100 + 101 +
// 101) takes the rule's answer for grey 100, the same integer division that the colour-table forms
// use, so rows and tables agree.
TSumMap SumMapOf(auto&& aGreyRule) {
  TSumMap m;
  for (int32_t s = 0; s < 766; ++s) m[static_cast<size_t>(s)] = aGreyRule(s / 3);
  return m;
}

// Adds v to every byte of the row, saturating.
void AddToBytes(uint8_t* p, size_t n, int32_t v) {
  // RastAddToBytes returns how many bytes it has dealt with; the loop carries on from there and
  // finishes the row. It has to start at that index, since adding v twice to a byte would give a
  // wrong level.
  for (size_t i = RastAddToBytes(p, n, v); i < n; ++i) p[i] = ClampByte(p[i] + v);
}

void InvertBytes(uint8_t* p, size_t n) {
  // As above, the loop takes the bytes the helper left over. The complement is computed as int and
  // cut back to its low byte: 0x0F becomes 0xF0, which equals 255 - 15.
  for (size_t i = RastInvertBytes(p, n); i < n; ++i) p[i] = static_cast<uint8_t>(~p[i]);
}

// The valid rectangle cut to the picture, inclusive; false when it is not wider and higher
// than one pixel. Without a rectangle the whole picture counts, whatever its size.
struct TArea {
  // Both ends are inclusive, so the starting values with x1 and y1 at -1 describe an area without
  // pixels.
  int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};
// On a picture 100 pixels wide, a rectangle from -5 to 200 is cut to 0 ... 99. A rectangle with
// Left = Right = 10 is refused, as is one lying wholly outside the picture, whose cut ends cross
// over. Callers must look at the area only after a true result.
bool ValidArea(const TRect* pValidRect, int32_t aWidth, int32_t aHeight, TArea& a) {
  if (pValidRect == nullptr) {
    // A picture of width 0 gives x1 = -1 and still returns true, so callers have to cope with an
    // empty area here.
    a = TArea{0, aWidth - 1, 0, aHeight - 1};
    return true;
  }
  a = TArea{std::max(pValidRect->Left, 0), std::min(pValidRect->Right, aWidth - 1), std::max(pValidRect->Top, 0),
            std::min(pValidRect->Bottom, aHeight - 1)};
  return a.x0 < a.x1 && a.y0 < a.y1;
}

// Combines source and destination bit by bit into the destination. The default branch serves lmNot
// and keeps the source bits that are clear in the destination: source 0xF0 with destination 0x30
// gives 0xC0. The tail loop must follow the same rules as RastLogicBytes, or the last bytes of a
// row would differ from the rest.
void LogicBytes(const uint8_t* s, uint8_t* d, size_t n, TLogicMode aMethod) {
  size_t i = RastLogicBytes(s, d, n, aMethod);
  for (; i < n; ++i) {
    switch (aMethod) {
      case lmOr: d[i] = static_cast<uint8_t>(s[i] | d[i]); break;
      case lmAnd: d[i] = static_cast<uint8_t>(s[i] & d[i]); break;
      case lmXor: d[i] = static_cast<uint8_t>(s[i] ^ d[i]); break;
      default: d[i] = static_cast<uint8_t>(s[i] & ~d[i]); break;
    }
  }
}

// The difference is taken as int and so can be negative without wrapping. The tolerance is
// inclusive: with tol 10, levels 100 and 110 match and 100 and 111 do not; tol 0 asks for
// equality.
inline bool Within(uint8_t a, uint8_t b, uint8_t tol) { return std::abs(a - b) <= tol; }

}  // namespace

// ---------------------------------------------------------------------------------------
// The shared map runners

void rast_rows::ApplyChannelMaps(const TPConstBGR24sArray& aLines, int32_t aWidth, int32_t aHeight,
                                 const TChannelMaps& m) {
  // The maps are finished before the first row starts and are only read here, so the bands can
  // share them.
  EachRow(aHeight, int64_t{3} * aWidth, [&](int32_t y) {
    TBGR24* row = aLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < aWidth; ++x) {
      TBGR24& p = row[x];
      p = TBGR24{m.B[p.B], m.G[p.G], m.R[p.R]};
    }
  });
}

void rast_rows::ApplyChannelMaps(TColorTable& aTable, const TChannelMaps& m) {
  for (tagRGBQUAD& e : aTable) {
    e.rgbBlue = m.B[e.rgbBlue];
    e.rgbGreen = m.G[e.rgbGreen];
    e.rgbRed = m.R[e.rgbRed];
  }
}

// The three container members of an operation: "BGR" rows, "A" colour table, dispatch.
#define RAST_POINT_BITMAP_FORMS(Name, Params, Args)                                                   \
  bool TRastProcessor::Name##_TBitmap24(TBitmap* aBmp Params) const {                                 \
    return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) { \
      return Name##_Scanline24(l, w, h Args);                                                         \
    });                                                                                               \
  }                                                                                                   \
  bool TRastProcessor::Name##_TBitmap8(TBitmap* aBmp Params) const {                                  \
    return rast_rows::OnColorTable(aBmp, [&](TColorTable& t) { return Name##_TColorTable(t Args); }); \
  }                                                                                                   \
  bool TRastProcessor::Name##_TBitmap(TBitmap* aBmp Params) const {                                   \
    return rast_rows::Dispatch(                                                                       \
        aBmp, [&] { return Name##_TBitmap24(aBmp Args); }, [&] { return Name##_TBitmap8(aBmp Args); }); \
  }
// Puts a comma in front of its arguments so that they can follow aBmp or "l, w, h" directly in the
// macro above. The parentheses of RAST_ARGS(...) also keep the inner commas from splitting the
// list into further macro arguments. For AddRGB the call becomes AddRGB_Scanline24(l, w, h, dR,
// dG, dB).
#define RAST_ARGS(...) , __VA_ARGS__

// ---------------------------------------------------------------------------------------
// Brightness, contrast, saturation

namespace {
// Parameters come in the order red, green, blue, while the maps are stored blue first. Each level
// is shifted and then clamped: with an offset of 100, level 200 becomes 255, and with -50, level
// 20 becomes 0.
TChannelMaps AddMaps(int32_t dR, int32_t dG, int32_t dB) {
  TChannelMaps m;
  FillMap(m.B, [&](int32_t c) { return ClampByte(c + dB); });
  FillMap(m.G, [&](int32_t c) { return ClampByte(c + dG); });
  FillMap(m.R, [&](int32_t c) { return ClampByte(c + dR); });
  return m;
}
}  // namespace

bool TRastProcessor::AddRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                       int32_t ImageHeight, int16_t dR, int16_t dG, int16_t dB) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // With one offset for all channels, the position of a byte within its pixel does not matter, so
  // the row can be treated as a plain run of bytes. Otherwise each channel needs its own map. Both
  // ways saturate and give the same levels for equal offsets.
  if (dR == dG && dG == dB) {
    EachRow(ImageHeight, int64_t{3} * ImageWidth, [&](int32_t y) {
      // The limit loses nothing: an offset of 300 sends every level to 255, and so does 255.
      AddToBytes(RowBytes(aScanLines, y), static_cast<size_t>(ImageWidth) * 3, LimitTo255(dR));
    });
  } else {
    rast_rows::ApplyChannelMaps(aScanLines, ImageWidth, ImageHeight, AddMaps(dR, dG, dB));
  }
  return true;
}

bool TRastProcessor::AddRGB_TColorTable(TColorTable& aColorTable, int16_t dR, int16_t dG, int16_t dB) const {
  rast_rows::ApplyChannelMaps(aColorTable, AddMaps(dR, dG, dB));
  return true;
}

// Generates AddRGB_TBitmap24, AddRGB_TBitmap8 and AddRGB_TBitmap. The 8-bit member changes the
// colour table and leaves the pixel indices as they are, so its cost does not depend on the
// picture size. The other uses of this macro below work the same way.
RAST_POINT_BITMAP_FORMS(AddRGB, RAST_ARGS(int16_t dR, int16_t dG, int16_t dB), RAST_ARGS(dR, dG, dB))

bool TRastProcessor::Brightness_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, int16_t incDecValue) const {
  // Brightness is AddRGB with one offset for all three channels; the check of the rows is left to
  // AddRGB_Scanline24.
  const int16_t v = static_cast<int16_t>(LimitTo255(incDecValue));
  return AddRGB_Scanline24(aScanLines, ImageWidth, ImageHeight, v, v, v);
}

bool TRastProcessor::Brightness_TColorTable(TColorTable& aColorTable, int16_t incDecValue) const {
  const int16_t v = static_cast<int16_t>(LimitTo255(incDecValue));
  return AddRGB_TColorTable(aColorTable, v, v, v);
}

RAST_POINT_BITMAP_FORMS(Brightness, RAST_ARGS(int16_t incDecValue), RAST_ARGS(incDecValue))

namespace {
// Away from (v > 0) or towards (v <= 0) each channel's threshold by |v|.
TChannelMaps ContrastMaps(const uint8_t (&t)[3], int32_t v) {
  // Limits v before its size is taken, so k lies in 0 ... 255.
  v = LimitTo255(v);
  const int32_t k = std::abs(v);
  TChannelMaps m;
  // Blue first, to line up with the order of the thresholds in t.
  uint8_t* maps[3] = {m.B, m.G, m.R};
  for (size_t c = 0; c < 3; ++c)
    for (int32_t i = 0; i < 256; ++i) {
      int32_t o;
      // For v <= 0 the max and min stop a level at the threshold, so it cannot cross to the other
      // side. With v = 0 the step k is 0 and this branch gives every level back unchanged.
      if (v > 0)
        o = i > t[c] ? i + k : i - k;
      else
        o = i > t[c] ? std::max<int32_t>(t[c], i - k) : std::min<int32_t>(t[c], i + k);
      maps[c][i] = ClampByte(o);
    }
  return m;
}

// Each channel's mean level (0 when its histogram is empty), blue first.
void ChannelThresholds(const THistogramTable& r, const THistogramTable& g, const THistogramTable& b,
                       uint8_t (&t)[3]) {
  // The histograms arrive as red, green, blue but the thresholds are stored blue first, as
  // ContrastMaps expects. Changing one order without the other would swap the red and blue
  // thresholds.
  Manager().Threashold_Average(b, t[0]);
  Manager().Threashold_Average(g, t[1]);
  Manager().Threashold_Average(r, t[2]);
}
}  // namespace

bool TRastProcessor::Contrast_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                         int32_t ImageHeight, int16_t incDecValue) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  THistogramTable r, g, b, grey;
  // These zeros stay in force if the histogram call below reports failure; the contrast is then
  // applied around level 0 and the method still returns true.
  uint8_t t[3] = {0, 0, 0};
  if (Manager().GetHistogramTable_Scanline24(aScanLines, ImageWidth, ImageHeight, r, g, b, grey))
    ChannelThresholds(r, g, b, t);
  // The thresholds have to be measured before this call, because it overwrites the pixels they
  // come from.
  rast_rows::ApplyChannelMaps(aScanLines, ImageWidth, ImageHeight, ContrastMaps(t, incDecValue));
  return true;
}

bool TRastProcessor::Contrast_TColorTable(TColorTable& aColorTable, int16_t incDecValue) const {
  THistogramTable r, g, b, grey;
  uint8_t t[3] = {0, 0, 0};
  // The call receives only the table, so the thresholds are means over the 256 entries. How many
  // pixels use an entry plays no part, and an 8-bit picture can therefore react differently from
  // the same picture in 24 bits.
  Manager().GetHistogramTable_TColorTable(aColorTable, r, g, b, grey);
  ChannelThresholds(r, g, b, t);
  rast_rows::ApplyChannelMaps(aColorTable, ContrastMaps(t, incDecValue));
  return true;
}

RAST_POINT_BITMAP_FORMS(Contrast, RAST_ARGS(int16_t incDecValue), RAST_ARGS(incDecValue))

namespace {
// out[f][c] = clamp(Round(c + x (c - f))) for every middle level f and channel value c.
using TSaturationMap = std::array<std::array<uint8_t, 256>, 256>;
// The factor x runs from -1 to 1. For middle level 100 and channel 150, v = 255 gives 150 + 50 =
// 200, v = -255 gives 100, and v = 0 gives 150 back. At -255 every channel lands on the middle
// level, which makes the pixel grey.
std::unique_ptr<TSaturationMap> SaturationMap(int32_t v) {
  const double x = LimitTo255(v) / 255.0;
  // The map holds 65,536 bytes, so it is placed on the heap and handed to the caller through the
  // unique_ptr.
  auto m = std::make_unique<TSaturationMap>();
  for (int32_t f = 0; f < 256; ++f)
    for (int32_t c = 0; c < 256; ++c)
      (*m)[static_cast<size_t>(f)][static_cast<size_t>(c)] = ClampByte(Round(c + x * (c - f)));
  return m;
}
// A pixel whose channels are equal has its middle level at that same value, so c - f is 0 and
// greys stay as they are for any setting.
inline void Saturate(const TSaturationMap& m, uint8_t& b, uint8_t& g, uint8_t& r) {
  // The middle level is half the sum of the largest and smallest channel: (200, 100, 50) uses row
  // 125. The row must be picked before the channels are written, since they decide which one it
  // is.
  const auto& row = m[static_cast<size_t>((std::max({r, g, b}) + std::min({r, g, b})) / 2)];
  b = row[b], g = row[g], r = row[r];
}
}  // namespace

bool TRastProcessor::Saturation_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, int16_t incDecValue) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  const auto m = SaturationMap(incDecValue);
  EachRow(ImageHeight, int64_t{3} * ImageWidth, [&](int32_t y) {
    TBGR24* row = aScanLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < ImageWidth; ++x) Saturate(*m, row[x].B, row[x].G, row[x].R);
  });
  return true;
}

bool TRastProcessor::Saturation_TColorTable(TColorTable& aColorTable, int16_t incDecValue) const {
  const auto m = SaturationMap(incDecValue);
  // Changes the three colour bytes in place and leaves the fourth byte of the entry alone.
  for (tagRGBQUAD& e : aColorTable) Saturate(*m, e.rgbBlue, e.rgbGreen, e.rgbRed);
  return true;
}

RAST_POINT_BITMAP_FORMS(Saturation, RAST_ARGS(int16_t incDecValue), RAST_ARGS(incDecValue))

// ---------------------------------------------------------------------------------------
// Channel masks and colour extraction

namespace {
// A channel outside the set maps every level to 0 and one inside it maps to itself. An empty set
// therefore blackens the picture, and the full set leaves it unchanged.
TChannelMaps ChannelMaskMaps(TRGBChannels aSet) {
  TChannelMaps m;
  FillMap(m.B, [&](int32_t c) { return (aSet & rgbBlue) ? static_cast<uint8_t>(c) : uint8_t{0}; });
  FillMap(m.G, [&](int32_t c) { return (aSet & rgbGreen) ? static_cast<uint8_t>(c) : uint8_t{0}; });
  FillMap(m.R, [&](int32_t c) { return (aSet & rgbRed) ? static_cast<uint8_t>(c) : uint8_t{0}; });
  return m;
}
}  // namespace

bool TRastProcessor::RGBChannel_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, TRGBChannels aRGBChannels) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  rast_rows::ApplyChannelMaps(aScanLines, ImageWidth, ImageHeight, ChannelMaskMaps(aRGBChannels));
  return true;
}

bool TRastProcessor::RGBChannel_TColorTable(TColorTable& aColorTable, TRGBChannels aRGBChannels) const {
  rast_rows::ApplyChannelMaps(aColorTable, ChannelMaskMaps(aRGBChannels));
  return true;
}

RAST_POINT_BITMAP_FORMS(RGBChannel, RAST_ARGS(TRGBChannels aRGBChannels), RAST_ARGS(aRGBChannels))

namespace {
// Membership of the strict box lo < c < hi, one map per channel (1 inside).
struct TColourBox {
  uint8_t B[256], G[256], R[256];
  // Colour and tolerances are taken in the order red, green, blue and handed to the maps one
  // channel at a time.
  TColourBox(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB) {
    const auto fill = [](uint8_t (&m)[256], int32_t a, int32_t tol) {
      // With a = 100 and tol = 10 the levels 91 ... 109 are inside. Tolerance 1 accepts only the
      // level itself, and tolerance 0 accepts nothing because lo equals hi. The bounds are clamped
      // before the strict test, so levels 0 and 255 are not inside for any setting.
      const int32_t lo = ClampByte(a - tol), hi = ClampByte(a + tol);
      for (int32_t c = 0; c < 256; ++c) m[c] = lo < c && c < hi;
    };
    fill(B, aB, tolB), fill(G, aG, tolG), fill(R, aR, tolR);
  }
  // The entries are 0 or 1, so a bitwise "and" answers for all three channels at once without a
  // branch per channel.
  bool Inside(uint8_t b, uint8_t g, uint8_t r) const { return (B[b] & G[g] & R[r]) != 0; }
};

// Blackens the pixels that are inside (aBlackInside) or outside the box.
void BoxRows(const TPConstBGR24sArray& aLines, int32_t aWidth, int32_t aHeight, const TColourBox& box,
             bool aBlackInside) {
  // One loop serves both operations: ExtractRGB passes false and blackens what lies outside the
  // box, DeleteRGB passes true and blackens what lies inside. All other pixels are left untouched.
  EachRow(aHeight, int64_t{3} * aWidth, [&](int32_t y) {
    TBGR24* row = aLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < aWidth; ++x)
      if (box.Inside(row[x].B, row[x].G, row[x].R) == aBlackInside) row[x] = cBlackBGR24;
  });
}
}  // namespace

bool TRastProcessor::ExtractRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR,
                                           uint8_t tolG, uint8_t tolB) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  BoxRows(aScanLines, ImageWidth, ImageHeight, TColourBox(aR, aG, aB, tolR, tolG, tolB), false);
  return true;
}

bool TRastProcessor::ExtractRGB_TColorTable(TColorTable& aColorTable, uint8_t aR, uint8_t aG, uint8_t aB,
                                            uint8_t tolR, uint8_t tolG, uint8_t tolB) const {
  const TColourBox box(aR, aG, aB, tolR, tolG, tolB);
  // An entry outside the box is replaced as a whole, so its fourth byte becomes 0 as well. Entries
  // inside the box keep all four bytes.
  for (tagRGBQUAD& e : aColorTable)
    if (!box.Inside(e.rgbBlue, e.rgbGreen, e.rgbRed)) e = tagRGBQUAD{};
  return true;
}

RAST_POINT_BITMAP_FORMS(ExtractRGB,
                        RAST_ARGS(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB),
                        RAST_ARGS(aR, aG, aB, tolR, tolG, tolB))

bool TRastProcessor::DeleteRGB_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                          int32_t ImageHeight, uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR,
                                          uint8_t tolG, uint8_t tolB) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  BoxRows(aScanLines, ImageWidth, ImageHeight, TColourBox(aR, aG, aB, tolR, tolG, tolB), true);
  return true;
}

bool TRastProcessor::DeleteRGB_TColorTable(TColorTable& aColorTable, uint8_t aR, uint8_t aG, uint8_t aB,
                                           uint8_t tolR, uint8_t tolG, uint8_t tolB) const {
  const TColourBox box(aR, aG, aB, tolR, tolG, tolB);
  // Unlike the extraction above, this clears only the three colour bytes and leaves the fourth as
  // it was.
  for (tagRGBQUAD& e : aColorTable)
    if (box.Inside(e.rgbBlue, e.rgbGreen, e.rgbRed)) e.rgbBlue = e.rgbGreen = e.rgbRed = 0;
  return true;
}

RAST_POINT_BITMAP_FORMS(DeleteRGB,
                        RAST_ARGS(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t tolR, uint8_t tolG, uint8_t tolB),
                        RAST_ARGS(aR, aG, aB, tolR, tolG, tolB))

namespace {
// Judges a pixel by hue and value; the saturation is computed along with them but not tested. All
// limits are inclusive, so a hue equal to Hmin or Hmax passes.
bool OutsideSkin(uint8_t r, uint8_t g, uint8_t b, uint8_t Hmin, uint8_t Hmax, int16_t Vmin, int16_t vMax) {
  uint16_t h;
  uint8_t s, v;
  Manager().ColorRGB2HSV(r, g, b, h, s, v);
  // The hue range does not wrap round: with Hmin above Hmax every hue fails one of the two tests.
  // Hmax is a byte, so a hue above 255 is outside for any setting. As v is a byte too, a Vmin of 0
  // or less and a vMax of 255 or more switch off their limits.
  return h < Hmin || h > Hmax || v < Vmin || v > vMax;
}
}  // namespace

bool TRastProcessor::ExtractSkinColor_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                                 int32_t ImageHeight, uint8_t Hmin, uint8_t Hmax, int16_t Vmin,
                                                 int16_t vMax) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  EachRow(ImageHeight, int64_t{3} * ImageWidth, [&](int32_t y) {
    TBGR24* row = aScanLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < ImageWidth; ++x)
      if (OutsideSkin(row[x].R, row[x].G, row[x].B, Hmin, Hmax, Vmin, vMax)) row[x] = cBlackBGR24;
  });
  return true;
}

bool TRastProcessor::ExtractSkinColor_TColorTable(TColorTable& aColorTable, uint8_t Hmin, uint8_t Hmax, int16_t Vmin,
                                                  int16_t vMax) const {
  // Works on the colour entries, so all pixels sharing an entry are kept or blackened together.
  for (tagRGBQUAD& e : aColorTable)
    if (OutsideSkin(e.rgbRed, e.rgbGreen, e.rgbBlue, Hmin, Hmax, Vmin, vMax)) e.rgbBlue = e.rgbGreen = e.rgbRed = 0;
  return true;
}

RAST_POINT_BITMAP_FORMS(ExtractSkinColor, RAST_ARGS(uint8_t Hmin, uint8_t Hmax, int16_t Vmin, int16_t vMax),
                        RAST_ARGS(Hmin, Hmax, Vmin, vMax))

// ---------------------------------------------------------------------------------------
// Levels and thresholds

namespace {
// Clears the low bits of each channel in the set, or sets them when enhance is on. Level 3 gives
// the mask 0xF8: 100 becomes 96, and with enhance 96 + 7 = 103. Only the low three bits of the
// level count, so level 8 acts like level 0 and changes nothing.
TChannelMaps PosterizeMaps(TRGBChannels aSet, uint8_t levelR, uint8_t levelG, uint8_t levelB, bool enhance) {
  const auto fill = [&](uint8_t (&m)[256], bool inSet, uint8_t level) {
    // Bits L ... 7 of the byte; "not mask" is taken in 8 bits.
    const uint8_t mask = static_cast<uint8_t>(0xFFu << (level & 7));
    // The complement is computed as int, so the cast is needed to keep just the low byte; mask
    // 0xF8 gives 0x07.
    const uint8_t low = static_cast<uint8_t>(~mask);
    FillMap(m, [&](int32_t c) {
      // A channel outside the set passes through unchanged, whatever its level says.
      if (!inSet) return static_cast<uint8_t>(c);
      const uint8_t kept = static_cast<uint8_t>(c & mask);
      return enhance ? static_cast<uint8_t>(kept | low) : kept;
    });
  };
  TChannelMaps m;
  fill(m.B, (aSet & rgbBlue) != 0, levelB);
  fill(m.G, (aSet & rgbGreen) != 0, levelG);
  fill(m.R, (aSet & rgbRed) != 0, levelR);
  return m;
}
}  // namespace

bool TRastProcessor::Posterize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                          int32_t ImageHeight, TRGBChannels colorSet, uint8_t maskLevelR,
                                          uint8_t maskLevelG, uint8_t maskLevelB, bool enhance) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  rast_rows::ApplyChannelMaps(aScanLines, ImageWidth, ImageHeight,
                              PosterizeMaps(colorSet, maskLevelR, maskLevelG, maskLevelB, enhance));
  return true;
}

bool TRastProcessor::Posterize_TColorTable(TColorTable& aColorTable, TRGBChannels colorSet, uint8_t maskLevelR,
                                           uint8_t maskLevelG, uint8_t maskLevelB, bool enhance) const {
  rast_rows::ApplyChannelMaps(aColorTable, PosterizeMaps(colorSet, maskLevelR, maskLevelG, maskLevelB, enhance));
  return true;
}

RAST_POINT_BITMAP_FORMS(Posterize,
                        RAST_ARGS(TRGBChannels colorSet, uint8_t maskLevelR, uint8_t maskLevelG, uint8_t maskLevelB,
                                  bool enhance),
                        RAST_ARGS(colorSet, maskLevelR, maskLevelG, maskLevelB, enhance))

namespace {
// The grey level table: L = max(level, 2) steps of s = 255 div L.
std::array<uint8_t, 256> GreyLevelTable(uint8_t aLevel) {
  // Levels 0 and 1 are raised to 2, which avoids a division by zero. As L is at most 255, the step
  // s below is at least 1 and can be divided by in turn.
  const int32_t L = std::max<int32_t>(aLevel, 2);
  const int32_t s = 255 / L;
  std::array<uint8_t, 256> t{};
  for (int32_t i = 0; i < 256; ++i) {
    // Level 6 gives s = 42. Greys 0 ... 41 have g = 1 and become 0; 42 ... 83 have g = 2 and
    // become 1.5 * 42 = 63, the middle of their step; 210 and above become 255. The test g >= L
    // also catches the remainder of the division, such as grey 255 with g = 7.
    const int32_t g = i / s + 1;
    t[static_cast<size_t>(i)] = g == 1 ? 0 : g >= L ? 255 : ClampByte(Round((g - 0.5) * s));
  }
  return t;
}
}  // namespace

bool TRastProcessor::GrayLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, uint8_t aGrayLevel, TGrayScaleMethod aMethod) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  const auto t = GreyLevelTable(aGrayLevel);
  // gsRGB takes the mean of the channels as the grey level. Any other method takes the largest
  // channel, so (200, 100, 0) is looked up as 100 in the first case and as 200 in the second.
  if (aMethod == gsRGB) {
    GreyThroughSums(aScanLines, ImageWidth, ImageHeight, SumMapOf([&](int32_t v) { return t[static_cast<size_t>(v)]; }));
  } else {
    EachRow(ImageHeight, int64_t{3} * ImageWidth, [&](int32_t y) {
      TBGR24* row = aScanLines[static_cast<size_t>(y)];
      for (int32_t x = 0; x < ImageWidth; ++x) {
        const uint8_t v = t[std::max({row[x].B, row[x].G, row[x].R})];
        row[x] = TBGR24{v, v, v};
      }
    });
  }
  return true;
}

bool TRastProcessor::GrayLevelize_TColorTable(TColorTable& aColorTable, uint8_t aGrayLevel) const {
  const auto t = GreyLevelTable(aGrayLevel);
  // The sum is read in full before any of the three bytes is written, so the chained assignment
  // does not disturb its own input. This form has no method to choose and uses the mean of the
  // channels.
  for (tagRGBQUAD& e : aColorTable)
    e.rgbBlue = e.rgbGreen = e.rgbRed = t[static_cast<size_t>((e.rgbRed + e.rgbGreen + e.rgbBlue) / 3)];
  return true;
}

bool TRastProcessor::GrayLevelize_TBitmap24(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return GrayLevelize_Scanline24(l, w, h, aGrayLevel, aMethod);
  });
}

// The method is accepted only to match the other forms. An "A" bitmap is levelled by the mean of
// the channels even if the caller asks for another method.
bool TRastProcessor::GrayLevelize_TBitmap8(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod) const {
  return rast_rows::OnColorTable(aBmp, [&](TColorTable& t) { return GrayLevelize_TColorTable(t, aGrayLevel); });
}

bool TRastProcessor::GrayLevelize_TBitmap(TBitmap* aBmp, uint8_t aGrayLevel, TGrayScaleMethod aMethod) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return GrayLevelize_TBitmap24(aBmp, aGrayLevel, aMethod); },
      [&] { return GrayLevelize_TBitmap8(aBmp, aGrayLevel, aMethod); });
}

namespace {
// One channel's level map between its minimum m and maximum M. A channel of one value
// (m = M) is left as it is: the general rule would move it off its only value.
void ColourLevelMap(uint8_t (&aMap)[256], const THistogramTable& aTable, uint8_t aLevel) {
  uint8_t m = 0, M = 0;
  Manager().Min_THistogramTable(aTable, m);
  Manager().Max_THistogramTable(aTable, M);
  if (m == M) {
    FillMap(aMap, [](int32_t i) { return static_cast<uint8_t>(i); });
    return;
  }
  // As with the grey levels, fewer than two levels are treated as two, which also keeps the
  // division below defined.
  const int32_t f = std::max<int32_t>(aLevel, 2);
  const int32_t d = M - m;
  // A range narrower than the number of levels would give a step of 0, for instance 3 / 8. The
  // step is then 1, so that i / step stays defined.
  const int32_t step = d / f > 0 ? d / f : 1;
  FillMap(aMap, [&](int32_t i) {
    const int32_t g = i / step + 1;
    if (g == 1) return m;
    if (g >= f) return M;
    return static_cast<uint8_t>(Round((g - 0.5) * step) & 255);
  });
}

TChannelMaps ColourLevelMaps(const THistogramTable& r, const THistogramTable& g, const THistogramTable& b,
                             uint8_t aLevel) {
  TChannelMaps m;
  ColourLevelMap(m.B, b, aLevel), ColourLevelMap(m.G, g, aLevel), ColourLevelMap(m.R, r, aLevel);
  return m;
}
}  // namespace

bool TRastProcessor::ColorLevelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                              int32_t ImageHeight, uint8_t aColorLevel) const {
  THistogramTable r, g, b, grey;
  // There is no row check of its own here: a false from the histogram call ends the operation
  // before a pixel is changed. The histograms must come first anyway, since the maps are built
  // from the levels they find.
  if (!Manager().GetHistogramTable_Scanline24(aScanLines, ImageWidth, ImageHeight, r, g, b, grey)) return false;
  rast_rows::ApplyChannelMaps(aScanLines, ImageWidth, ImageHeight, ColourLevelMaps(r, g, b, aColorLevel));
  return true;
}

bool TRastProcessor::ColorLevelize_TColorTable(TColorTable& aColorTable, uint8_t aColorLevel) const {
  THistogramTable r, g, b, grey;
  // The minimum and maximum of each channel come from the table entries, including those that no
  // pixel of the picture may use.
  Manager().GetHistogramTable_TColorTable(aColorTable, r, g, b, grey);
  rast_rows::ApplyChannelMaps(aColorTable, ColourLevelMaps(r, g, b, aColorLevel));
  return true;
}

RAST_POINT_BITMAP_FORMS(ColorLevelize, RAST_ARGS(uint8_t aColorLevel), RAST_ARGS(aColorLevel))

bool TRastProcessor::GrayInterval_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, uint8_t aMinGrayValue, uint8_t aMaxGrayValue) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // Sorting the limits lets callers pass them either way round, and std::clamp requires the lower
  // limit not to exceed the upper. Limits 200 and 50 act like 50 and 200: grey 30 becomes 50, 120
  // stays and 230 becomes 200.
  const uint8_t lo = std::min(aMinGrayValue, aMaxGrayValue), hi = std::max(aMinGrayValue, aMaxGrayValue);
  GreyThroughSums(aScanLines, ImageWidth, ImageHeight,
                  SumMapOf([&](int32_t v) { return static_cast<uint8_t>(std::clamp<int32_t>(v, lo, hi)); }));
  return true;
}

bool TRastProcessor::GrayInterval_TColorTable(TColorTable& aColorTable, uint8_t aMinGrayValue,
                                              uint8_t aMaxGrayValue) const {
  const uint8_t lo = std::min(aMinGrayValue, aMaxGrayValue), hi = std::max(aMinGrayValue, aMaxGrayValue);
  // The entry becomes the clamped grey and its fourth byte is set to 0.
  for (tagRGBQUAD& e : aColorTable) {
    const uint8_t v = static_cast<uint8_t>(std::clamp<int32_t>((e.rgbRed + e.rgbGreen + e.rgbBlue) / 3, lo, hi));
    e = tagRGBQUAD{v, v, v, 0};
  }
  return true;
}

RAST_POINT_BITMAP_FORMS(GrayInterval, RAST_ARGS(uint8_t aMinGrayValue, uint8_t aMaxGrayValue),
                        RAST_ARGS(aMinGrayValue, aMaxGrayValue))

bool TRastProcessor::Dichotomy_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                          int32_t ImageHeight, uint8_t aDichotomyValue) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // The threshold itself counts as white. With the value 128, a channel sum of 383 is grey 127 and
  // turns black, while 384 is grey 128 and turns white. With 0 no grey lies below the threshold,
  // so the whole picture turns white.
  const TSumMap out = SumMapOf([&](int32_t v) { return v < aDichotomyValue ? uint8_t{0} : uint8_t{255}; });
  EachRow(ImageHeight, int64_t{3} * ImageWidth, [&](int32_t y) {
    TBGR24* row = aScanLines[static_cast<size_t>(y)];
    // The helper returns how many pixels it has finished and the loop takes the rest from the map.
    // Both must use the same rule, or the right edge of the picture would be split at another
    // level than the rest.
    int32_t x = static_cast<int32_t>(
        RastDichotomyPixels(reinterpret_cast<uint8_t*>(row), static_cast<size_t>(ImageWidth), aDichotomyValue));
    for (; x < ImageWidth; ++x) {
      const uint8_t v = out[static_cast<size_t>(row[x].B + row[x].G + row[x].R)];
      row[x] = TBGR24{v, v, v};
    }
  });
  return true;
}

bool TRastProcessor::Dichotomy_TColorTable(TColorTable& aColorTable, uint8_t aDichotomyValue) const {
  // Uses the same integer mean and the same "below is black" test as the row form, and sets the
  // fourth byte to 0.
  for (tagRGBQUAD& e : aColorTable)
    e = (e.rgbRed + e.rgbGreen + e.rgbBlue) / 3 < aDichotomyValue ? tagRGBQUAD{0, 0, 0, 0}
                                                                  : tagRGBQUAD{255, 255, 255, 0};
  return true;
}

RAST_POINT_BITMAP_FORMS(Dichotomy, RAST_ARGS(uint8_t aDichotomyValue), RAST_ARGS(aDichotomyValue))

// ---------------------------------------------------------------------------------------
// Inversion, colour replacement, noise

bool TRastProcessor::Invert_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                       int32_t ImageHeight) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  EachRow(ImageHeight, int64_t{3} * ImageWidth,
          [&](int32_t y) { InvertBytes(RowBytes(aScanLines, y), static_cast<size_t>(ImageWidth) * 3); });
  return true;
}

bool TRastProcessor::Invert_TBitmap24(TBitmap* aBmp) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return Invert_Scanline24(l, w, h);
  });
}

// Inverts the colours in the table and leaves the indices alone. Here 255 - c is the same as the
// bitwise complement that the row form uses, so both formats give the same colours.
bool TRastProcessor::Invert_TBitmap8(TBitmap* aBmp) const {
  return rast_rows::OnColorTable(aBmp, [](TColorTable& t) {
    rast_rows::ApplyChannelMaps(t, SameMaps([](int32_t c) { return static_cast<uint8_t>(255 - c); }));
    return true;
  });
}

bool TRastProcessor::Invert_TBitmap(TBitmap* aBmp) const {
  return rast_rows::Dispatch(aBmp, [&] { return Invert_TBitmap24(aBmp); }, [&] { return Invert_TBitmap8(aBmp); });
}

bool TRastProcessor::ReplaceColor_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, TAlphaColor frClr, TAlphaColor toClr,
                                             const TAlphaColor* pNewElseClr) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // The colours are converted once, before the loop. The comparison then works on the three
  // channels of a pixel, so the alpha of frClr has no influence on what matches.
  const TBGR24 from = Manager().TColorToTBGR24(frClr), to = Manager().TColorToTBGR24(toClr);
  // The empty colour only fills the variable; it is not used when pNewElseClr is null.
  const TBGR24 other = pNewElseClr != nullptr ? Manager().TColorToTBGR24(*pNewElseClr) : TBGR24{};
  EachRow(ImageHeight, int64_t{3} * ImageWidth, [&](int32_t y) {
    TBGR24* row = aScanLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < ImageWidth; ++x) {
      // The match is exact, without a tolerance. With pNewElseClr given, every pixel that does not
      // match takes that colour, so the result has at most two colours; without it those pixels
      // stay as they are.
      if (row[x] == from)
        row[x] = to;
      else if (pNewElseClr != nullptr)
        row[x] = other;
    }
  });
  return true;
}

bool TRastProcessor::ReplaceColor_TBitmap24(TBitmap* aBmp, TAlphaColor frClr, TAlphaColor toClr,
                                            const TAlphaColor* pNewElseClr) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return ReplaceColor_Scanline24(l, w, h, frClr, toClr, pNewElseClr);
  });
}

bool TRastProcessor::ReplaceColor_TBitmap8(TBitmap* aBmp, TAlphaColor frClr, TAlphaColor toClr,
                                           const TAlphaColor* pNewElseClr) const {
  return rast_rows::OnColorTable(aBmp, [&](TColorTable& t) {
    const TBGR24 from = Manager().TColorToTBGR24(frClr), to = Manager().TColorToTBGR24(toClr);
    const TBGR24 other = pNewElseClr != nullptr ? Manager().TColorToTBGR24(*pNewElseClr) : TBGR24{};
    for (tagRGBQUAD& e : t) {
      // Compares a copy of the entry, so writing the new colour cannot affect the test.
      const TBGR24 c{e.rgbBlue, e.rgbGreen, e.rgbRed};
      // The pointer is null when the entry neither matches nor has a replacement, and the entry is
      // then skipped. The fourth byte is kept in every case.
      const TBGR24* n = c == from ? &to : pNewElseClr != nullptr ? &other : nullptr;
      if (n != nullptr) e.rgbBlue = n->B, e.rgbGreen = n->G, e.rgbRed = n->R;
    }
    return true;
  });
}

bool TRastProcessor::ReplaceColor_TBitmap(TBitmap* aBmp, TAlphaColor frClr, TAlphaColor toClr,
                                          const TAlphaColor* pNewElseClr) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return ReplaceColor_TBitmap24(aBmp, frClr, toClr, pNewElseClr); },
      [&] { return ReplaceColor_TBitmap8(aBmp, frClr, toClr, pNewElseClr); });
}

// Noise draws from one generator in pixel order, so it runs on one thread.
bool TRastProcessor::Noise_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                      uint8_t amount) const {
  // An amount of 0 is reported as false, just like rows that cannot be used, and the picture is
  // not touched.
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight) || amount == 0) return false;
  const TRastManager& rm = Manager();
  // Turns the amount into a range of 0 ... 100 for the change in value: amount 51 gives 20, and
  // 255 gives 100.
  const float scale = static_cast<float>(amount) / 255.0f * 100.0f;
  for (int32_t y = 0; y < ImageHeight; ++y) {
    TBGR24* row = aScanLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < ImageWidth; ++x) {
      uint16_t h;
      uint8_t s, v;
      rm.ColorRGB2HSV(row[x].R, row[x].G, row[x].B, h, s, v);
      // The first draw decides the direction, 5 or more being brighter, and the second the size of
      // the change. They stand in separate statements so that their order is fixed; swapping them
      // would give another picture from the same generator state.
      const int32_t c = Random(10);
      const float d = scale * (static_cast<float>(Random(10)) / 10.0f);
      const float shifted = static_cast<float>(c) / 10.0f >= 0.5f ? v + d : v - d;
      // The absolute value folds a negative result back up: value 5 less 18 is -13 and becomes 13.
      // The mask keeps the low byte of a larger result, so 268 becomes 12.
      const uint8_t nv = static_cast<uint8_t>(Round(std::fabs(shifted)) & 255);
      rm.Regular_HSV(h, s, nv);
      rm.ColorHSV2RGB(h, s, nv, row[x].R, row[x].G, row[x].B);
    }
  }
  return true;
}

bool TRastProcessor::Noise_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                     uint8_t amount) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight) || amount == 0) return false;
  const TRastManager& rm = Manager();
  for (int32_t y = 0; y < ImageHeight; ++y) {
    uint8_t* row = aScanLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < ImageWidth; ++x) {
      // The amount is 1 ... 255 here, so the divisor lies between 255 and 1 and cannot be 0. With
      // amount 255 it is 1, the remainder is 0 for every draw, and no pixel is skipped.
      if (Random(amount) % (256 - amount) != 0) continue;
      // The two offsets are drawn in separate statements because C++ does not fix the order in
      // which arguments are evaluated; inside the call, x and y could swap their draws.
      const int32_t r1 = Random(amount);
      const int32_t r2 = Random(amount);
      // The pixel takes an index looked up at an offset position, which can lie past the right or
      // lower edge; the picture size is passed along for that reason. The colour table is not
      // involved.
      row[x] = rm.GetColorIndex(aScanLines, ImageWidth, ImageHeight, x + r1, y + r2);
    }
  }
  return true;
}

bool TRastProcessor::Noise_TBitmap24(TBitmap* aBmp, uint8_t amount) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return Noise_Scanline24(l, w, h, amount);
  });
}

bool TRastProcessor::Noise_TBitmap8(TBitmap* aBmp, uint8_t amount) const {
  // Uses the index rows instead of the colour table, because noise has to differ between pixels
  // that share one index.
  return rast_rows::OnRGB8Rows(aBmp, true, [&](const TPConstRGB8sArray& l, int32_t w, int32_t h) {
    return Noise_Scanline8(l, w, h, amount);
  });
}

bool TRastProcessor::Noise_TBitmap(TBitmap* aBmp, uint8_t amount) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return Noise_TBitmap24(aBmp, amount); }, [&] { return Noise_TBitmap8(aBmp, amount); });
}

// ---------------------------------------------------------------------------------------
// Two pictures

bool TRastProcessor::LogicMerge_Scanline24(const TPConstBGR24sArray& srcScanLines,
                                           const TPConstBGR24sArray& dstScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, TLogicMode aMethod, const TRect* pValidRect) const {
  // Both pictures are checked against the same width and height, since one set of coordinates is
  // used to walk them.
  if (!rast_rows::Usable(srcScanLines, ImageWidth, ImageHeight) ||
      !rast_rows::Usable(dstScanLines, ImageWidth, ImageHeight))
    return false;
  TArea a;
  if (!ValidArea(pValidRect, ImageWidth, ImageHeight, a)) return false;
  // An empty picture has nothing to merge and counts as done. The byte count below can then rely
  // on at least one column.
  if (a.x1 < a.x0) return true;
  const size_t bytes = static_cast<size_t>(a.x1 - a.x0 + 1) * 3;
  ForEachRowBand(a.y1 - a.y0 + 1, static_cast<int64_t>(bytes), [&](int32_t r0, int32_t r1) {
    // The bands count rows from 0 within the area, so a.y0 is added to reach the rows of the
    // picture. Both row pointers also move on by three bytes for each column left of the area.
    for (int32_t y = a.y0 + r0; y < a.y0 + r1; ++y)
      LogicBytes(RowBytes(srcScanLines, y) + a.x0 * 3, RowBytes(dstScanLines, y) + a.x0 * 3, bytes, aMethod);
  });
  return true;
}

// Index 0 is treated as "nothing here", and whole indices are chosen instead of combining their
// bits, since a mix of two index values would point to an unrelated colour. The result is written
// to the destination rows, within the area only.
bool TRastProcessor::LogicMerge_Scanline8(const TPConstRGB8sArray& srcScanLines, const TPConstRGB8sArray& dstScanLines,
                                          int32_t ImageWidth, int32_t ImageHeight, TLogicMode aMethod,
                                          const TRect* pValidRect) const {
  if (!rast_rows::Usable(srcScanLines, ImageWidth, ImageHeight) ||
      !rast_rows::Usable(dstScanLines, ImageWidth, ImageHeight))
    return false;
  TArea a;
  if (!ValidArea(pValidRect, ImageWidth, ImageHeight, a)) return false;
  for (int32_t y = a.y0; y <= a.y1; ++y) {
    const uint8_t* s = srcScanLines[static_cast<size_t>(y)];
    uint8_t* d = dstScanLines[static_cast<size_t>(y)];
    for (int32_t x = a.x0; x <= a.x1; ++x) {
      switch (aMethod) {
        case lmOr:
          // The destination wins where both pictures have something; the source only fills its
          // gaps.
          if (d[x] == 0) d[x] = s[x];
          break;
        case lmAnd:
          // An index survives only where both pictures have one, and it is then the source's.
          if (d[x] != 0) d[x] = s[x];
          break;
        case lmXor:
          // Equal indices cancel out: 5 and 5 give 0. A gap in the destination takes the source,
          // so 0 and 7 give 7. Two different indices such as destination 5 and source 7 leave the
          // destination at 5.
          if (d[x] != 0 && d[x] == s[x])
            d[x] = 0;
          else if (d[x] == 0 && s[x] != 0)
            d[x] = s[x];
          break;
        case lmNot:
          // The source acts as an eraser: wherever it has an index the destination is cleared.
          // This is not the bit rule of the 24-bit form, which keeps source bits.
          if (s[x] != 0) d[x] = 0;
          break;
      }
    }
  }
  return true;
}

bool TRastProcessor::LogicMerge_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode aMethod,
                                          const TRect* pValidRect) const {
  if (!rast_rows::SameShape(srcBmp, dstBmp)) return false;
  // The source is mapped for reading and stays mapped while the destination is mapped for writing
  // inside it. A false from the inner call is handed out through both levels, and the mappings are
  // released from the inside out.
  return rast_rows::OnBGR24Rows(srcBmp, false, [&](const TPConstBGR24sArray& s, int32_t w, int32_t h) {
    return rast_rows::OnBGR24Rows(dstBmp, true, [&](const TPConstBGR24sArray& d, int32_t, int32_t) {
      return LogicMerge_Scanline24(s, d, w, h, aMethod, pValidRect);
    });
  });
}

bool TRastProcessor::LogicMerge_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode aMethod,
                                         const TRect* pValidRect) const {
  // The shape check compares format and size but not the colour tables. The merge works on bare
  // indices, so the copied ones appear in whatever colours the destination's table gives them.
  if (!rast_rows::SameShape(srcBmp, dstBmp)) return false;
  return rast_rows::OnRGB8Rows(srcBmp, false, [&](const TPConstRGB8sArray& s, int32_t w, int32_t h) {
    return rast_rows::OnRGB8Rows(dstBmp, true, [&](const TPConstRGB8sArray& d, int32_t, int32_t) {
      return LogicMerge_Scanline8(s, d, w, h, aMethod, pValidRect);
    });
  });
}

bool TRastProcessor::LogicMerge_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, TLogicMode aMethod,
                                        const TRect* pValidRect) const {
  if (!rast_rows::SameShape(srcBmp, dstBmp)) return false;
  // Looking at the source's format is enough, because SameShape has made sure that the destination
  // has the same one.
  return rast_rows::Dispatch(
      srcBmp, [&] { return LogicMerge_TBitmap24(srcBmp, dstBmp, aMethod, pValidRect); },
      [&] { return LogicMerge_TBitmap8(srcBmp, dstBmp, aMethod, pValidRect); });
}

namespace {
// The ...01 forms: nBmp becomes a copy of dstBmp and takes the change instead.
template <class F>
bool OnCopyOfDestination(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, F&& aRun) {
  // All checks come before the copy, so when they fail nBmp is still as the caller passed it. If
  // the operation itself fails afterwards, nBmp already holds the copy.
  if (!rast_rows::SameShape(srcBmp, dstBmp) || nBmp == nullptr) return false;
  Manager().CopyTBitmap(dstBmp, nBmp);
  return aRun(nBmp);
}
}  // namespace

bool TRastProcessor::LogicMerge01_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode aMethod,
                                            const TRect* pValidRect) const {
  // The merge runs with the copy as its destination, so the source is still only read. The other
  // 01 forms follow the same pattern.
  return OnCopyOfDestination(srcBmp, dstBmp, nBmp,
                             [&](TBitmap* n) { return LogicMerge_TBitmap24(srcBmp, n, aMethod, pValidRect); });
}

bool TRastProcessor::LogicMerge01_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode aMethod,
                                           const TRect* pValidRect) const {
  return OnCopyOfDestination(srcBmp, dstBmp, nBmp,
                             [&](TBitmap* n) { return LogicMerge_TBitmap8(srcBmp, n, aMethod, pValidRect); });
}

bool TRastProcessor::LogicMerge01_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, TLogicMode aMethod,
                                          const TRect* pValidRect) const {
  return OnCopyOfDestination(srcBmp, dstBmp, nBmp,
                             [&](TBitmap* n) { return LogicMerge_TBitmap(srcBmp, n, aMethod, pValidRect); });
}

// Blackens every destination pixel that matches the source within the tolerances, so that only the
// differences remain. A differing pixel keeps its destination colour, or takes pDifferenceColor
// when one is given.
bool TRastProcessor::Difference_Scanline24(const TPConstBGR24sArray& srcScanLines,
                                           const TPConstBGR24sArray& dstScanLines, int32_t ImageWidth,
                                           int32_t ImageHeight, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                                           const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const {
  if (!rast_rows::Usable(srcScanLines, ImageWidth, ImageHeight) ||
      !rast_rows::Usable(dstScanLines, ImageWidth, ImageHeight))
    return false;
  TArea a;
  if (!ValidArea(pValidRect, ImageWidth, ImageHeight, a)) return false;
  if (a.x1 < a.x0) return true;
  const TBGR24 other = pDifferenceColor != nullptr ? Manager().TColorToTBGR24(*pDifferenceColor) : TBGR24{};
  // Remembers whether a colour was given, so that black can also be asked for as a difference
  // colour; the value of "other" alone could not tell the two cases apart.
  const bool recolour = pDifferenceColor != nullptr;
  ForEachRowBand(a.y1 - a.y0 + 1, int64_t{3} * (a.x1 - a.x0 + 1), [&, a](int32_t r0, int32_t r1) {
    // Locals, not captures: stores through byte pointers may alias anything, and would
    // make every captured value reload per pixel.
    const int32_t x0 = a.x0, x1 = a.x1, y0 = a.y0;
    const int32_t tb = tolB, tg = tolG, tr = tolR;
    const TBGR24 mark = other;
    const bool paint = recolour;
    for (int32_t y = y0 + r0; y < y0 + r1; ++y) {
      // Three bytes per pixel, blue first; the tolerances are put in the same order for the helper
      // below.
      const uint8_t* s = reinterpret_cast<const uint8_t*>(srcScanLines[static_cast<size_t>(y)]);
      uint8_t* d = reinterpret_cast<uint8_t*>(dstScanLines[static_cast<size_t>(y)]);
      const uint8_t tols[3] = {static_cast<uint8_t>(tb), static_cast<uint8_t>(tg), static_cast<uint8_t>(tr)};
      int32_t x = x0 + static_cast<int32_t>(
                           RastDifferencePixels(s + 3 * x0, d + 3 * x0, static_cast<size_t>(x1 - x0 + 1), tols, paint, mark));
      // Without branches: random pictures would mispredict about every other pixel.
      for (; x <= x1; ++x) {
        // The destination channels are read before any of them is written, because the pixel is
        // compared and overwritten in the same place.
        const int32_t b = d[3 * x], g = d[3 * x + 1], r = d[3 * x + 2];
        // The single "&" evaluates all three comparisons without a jump between them. A pixel
        // matches only if each channel is within its own tolerance, the limit included.
        const bool same = (std::abs(s[3 * x] - b) <= tb) & (std::abs(s[3 * x + 1] - g) <= tg) &
                          (std::abs(s[3 * x + 2] - r) <= tr);
        const int32_t kb = paint ? mark.B : b, kg = paint ? mark.G : g, kr = paint ? mark.R : r;
        // All ones to keep, zero to blacken: a select the compiler cannot turn into a jump.
        const int32_t keep = static_cast<int32_t>(same) - 1;
        // With tolerance 10 on every channel, source 100 and destination 105 match: same is 1,
        // keep is 0 and the channel becomes 0. Destination 120 does not match: keep is -1, all
        // bits set, and the channel stays 120 or takes the mark.
        d[3 * x] = static_cast<uint8_t>(kb & keep);
        d[3 * x + 1] = static_cast<uint8_t>(kg & keep);
        d[3 * x + 2] = static_cast<uint8_t>(kr & keep);
      }
    }
  });
  return true;
}

// Compares the colours behind the indices, each looked up in its own picture's table. Index 3 in
// the source and index 7 in the destination therefore match if their entries are close enough,
// even though the numbers differ.
bool TRastProcessor::Difference_Scanline8(const TPConstRGB8sArray& srcScanLines, const TPConstRGB8sArray& dstScanLines,
                                          int32_t ImageWidth, int32_t ImageHeight, const TColorTable& srcColorTable,
                                          const TColorTable& dstColorTable, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                                          const TRect* pValidRect) const {
  if (!rast_rows::Usable(srcScanLines, ImageWidth, ImageHeight) ||
      !rast_rows::Usable(dstScanLines, ImageWidth, ImageHeight))
    return false;
  TArea a;
  if (!ValidArea(pValidRect, ImageWidth, ImageHeight, a)) return false;
  for (int32_t y = a.y0; y <= a.y1; ++y) {
    const uint8_t* s = srcScanLines[static_cast<size_t>(y)];
    uint8_t* d = dstScanLines[static_cast<size_t>(y)];
    for (int32_t x = a.x0; x <= a.x1; ++x) {
      const tagRGBQUAD &p = srcColorTable[s[x]], &q = dstColorTable[d[x]];
      // A match sets the index to 0, so it shows whatever colour the destination's entry 0 holds.
      // Differing pixels keep their index.
      if (Within(p.rgbBlue, q.rgbBlue, tolB) && Within(p.rgbGreen, q.rgbGreen, tolG) &&
          Within(p.rgbRed, q.rgbRed, tolR))
        d[x] = 0;
    }
  }
  return true;
}

bool TRastProcessor::Difference_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                                          const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const {
  if (!rast_rows::SameShape(srcBmp, dstBmp)) return false;
  return rast_rows::OnBGR24Rows(srcBmp, false, [&](const TPConstBGR24sArray& s, int32_t w, int32_t h) {
    return rast_rows::OnBGR24Rows(dstBmp, true, [&](const TPConstBGR24sArray& d, int32_t, int32_t) {
      return Difference_Scanline24(s, d, w, h, tolR, tolG, tolB, pDifferenceColor, pValidRect);
    });
  });
}

// The unnamed parameter is the difference colour, which this form accepts but does not apply:
// differing pixels keep their own index.
bool TRastProcessor::Difference_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                                         const TAlphaColor*, const TRect* pValidRect) const {
  // The format is tested here as well, because the colour tables are fetched before OnRGB8Rows
  // makes its own check.
  if (!rast_rows::SameShape(srcBmp, dstBmp) || srcBmp->PixelFormat() != TPixelFormat::A) return false;
  TColorTable st{}, dt{};
  int32_t count = 0;
  // Each picture needs its own table, since the same index can stand for different colours in the
  // two. Both are copied before the rows are mapped.
  Manager().GetTColorTable(srcBmp, st, count);
  Manager().GetTColorTable(dstBmp, dt, count);
  return rast_rows::OnRGB8Rows(srcBmp, false, [&](const TPConstRGB8sArray& s, int32_t w, int32_t h) {
    return rast_rows::OnRGB8Rows(dstBmp, true, [&](const TPConstRGB8sArray& d, int32_t, int32_t) {
      return Difference_Scanline8(s, d, w, h, st, dt, tolR, tolG, tolB, pValidRect);
    });
  });
}

bool TRastProcessor::Difference_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, uint8_t tolR, uint8_t tolG, uint8_t tolB,
                                        const TAlphaColor* pDifferenceColor, const TRect* pValidRect) const {
  if (!rast_rows::SameShape(srcBmp, dstBmp)) return false;
  return rast_rows::Dispatch(
      srcBmp, [&] { return Difference_TBitmap24(srcBmp, dstBmp, tolR, tolG, tolB, pDifferenceColor, pValidRect); },
      [&] { return Difference_TBitmap8(srcBmp, dstBmp, tolR, tolG, tolB, pDifferenceColor, pValidRect); });
}

bool TRastProcessor::Difference01_TBitmap24(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, uint8_t tolR,
                                            uint8_t tolG, uint8_t tolB, const TAlphaColor* pDifferenceColor,
                                            const TRect* pValidRect) const {
  // The source is compared with the copy in nBmp, and the matching pixels are cleared there.
  return OnCopyOfDestination(srcBmp, dstBmp, nBmp, [&](TBitmap* n) {
    return Difference_TBitmap24(srcBmp, n, tolR, tolG, tolB, pDifferenceColor, pValidRect);
  });
}

bool TRastProcessor::Difference01_TBitmap8(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, uint8_t tolR,
                                           uint8_t tolG, uint8_t tolB, const TAlphaColor* pDifferenceColor,
                                           const TRect* pValidRect) const {
  return OnCopyOfDestination(srcBmp, dstBmp, nBmp, [&](TBitmap* n) {
    return Difference_TBitmap8(srcBmp, n, tolR, tolG, tolB, pDifferenceColor, pValidRect);
  });
}

bool TRastProcessor::Difference01_TBitmap(TBitmap* srcBmp, TBitmap* dstBmp, TBitmap* nBmp, uint8_t tolR, uint8_t tolG,
                                          uint8_t tolB, const TAlphaColor* pDifferenceColor,
                                          const TRect* pValidRect) const {
  return OnCopyOfDestination(srcBmp, dstBmp, nBmp, [&](TBitmap* n) {
    return Difference_TBitmap(srcBmp, n, tolR, tolG, tolB, pDifferenceColor, pValidRect);
  });
}

// Shifts every channel by the distance between the wanted and the present mean. With a red mean of
// 100 and a target of 130, all red levels rise by 30. Levels stop at 0 and 255, so 250 gains only
// 5 and the mean reached can fall short of the target.
bool TRastProcessor::SetAverageRGB_TBitmap(TBitmap* aBmp, uint8_t aR, uint8_t aG, uint8_t aB) const {
  uint8_t r = 0, g = 0, b = 0;
  if (!TRastQueryer::Instance()->GetAverageRGB_TBitmap(aBmp, r, g, b)) return false;
  // The difference of two bytes lies in -255 ... 255 and so fits int16_t.
  return AddRGB_TBitmap(aBmp, static_cast<int16_t>(aR - r), static_cast<int16_t>(aG - g),
                        static_cast<int16_t>(aB - b));
}

// ---------------------------------------------------------------------------------------
// Histogram-driven colour reduction

namespace {
// One channel's map from its histogram: the points (i, count[i]) thinned by the fitter,
// each stretch between kept points sending its lower half to its start, the rest to its
// end. A stretch whose end lies below its start is empty; values no stretch covers stay.
void ReductionMap(const THistogramTable& aTable, uint8_t (&aMap)[256]) {
  // Starting from "every level to itself" is what leaves levels untouched when no stretch reaches
  // them.
  FillMap(aMap, [](int32_t i) { return static_cast<uint8_t>(i); });
  std::array<TFPoint, 256> pts;
  // Point i has the level as X and its count as Y, so an index into pts and the X found there are
  // the same number.
  for (int32_t i = 0; i < 256; ++i) pts[static_cast<size_t>(i)] = TFPoint{static_cast<double>(i), static_cast<double>(aTable[static_cast<size_t>(i)])};
  std::vector<int32_t> kept;
  LeastSquareReduceIndices(pts.data(), 256, 50.0, kept);
  const auto fill = [&](int32_t start, int32_t end) {
    // A stretch from 10 to 20 has its middle at 15: levels 10 ... 14 become 10 and 15 ... 20
    // become 20. Neighbouring stretches share a point, and that level maps to itself in both, so
    // writing it twice does no harm.
    const int32_t mid = (start + end) / 2;
    for (int32_t i = std::max(start, 0); i <= std::min(end, 255); ++i)
      aMap[i] = static_cast<uint8_t>(std::clamp(i < mid ? start : end, 0, 255));
  };
  int32_t start = 0;
  // Writing k + 1 < size instead of k < size - 1 matters for an empty list, where the unsigned
  // subtraction would wrap round to a huge number.
  for (size_t k = 0; k + 1 < kept.size(); ++k) {
    const int32_t end = Round(pts[static_cast<size_t>(kept[k + 1])].X);
    fill(start, end);
    start = end;
  }
  // After two or more kept points start already is the last one, and this call only maps that
  // level to itself. With a single kept point the loop has not run and start is 0: a point at 40
  // sends 0 ... 19 to 0 and 20 ... 40 to 40.
  if (start < 256 && !kept.empty()) fill(start, Round(pts[static_cast<size_t>(kept.back())].X));
}

TChannelMaps ReductionMaps(const THistogramTable& r, const THistogramTable& g, const THistogramTable& b) {
  TChannelMaps m;
  // Each channel is thinned on its own, so the kept levels of one channel have no bearing on the
  // others.
  ReductionMap(b, m.B), ReductionMap(g, m.G), ReductionMap(r, m.R);
  return m;
}
}  // namespace

bool TRastProcessor::ReduceColorNum_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                               int32_t ImageHeight, int32_t, TDynColors* pNewColors) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  if (pNewColors != nullptr) pNewColors->clear();
  THistogramTable r, g, b, grey;
  Manager().GetHistogramTable_Scanline24(aScanLines, ImageWidth, ImageHeight, r, g, b, grey);
  // The maps are built in full from the histograms before the first pixel is overwritten, so the
  // new levels do not feed back into the counts.
  rast_rows::ApplyChannelMaps(aScanLines, ImageWidth, ImageHeight, ReductionMaps(r, g, b));
  return true;
}

bool TRastProcessor::ReduceColorNum_TColorTable(TColorTable& aColorTable, int32_t, TDynColors* pNewColors) const {
  if (pNewColors != nullptr) pNewColors->clear();
  THistogramTable r, g, b, grey;
  // Counts levels over the 256 entries of the table, so an entry weighs the same however many
  // pixels refer to it.
  Manager().GetHistogramTable_TColorTable(aColorTable, r, g, b, grey);
  rast_rows::ApplyChannelMaps(aColorTable, ReductionMaps(r, g, b));
  return true;
}

bool TRastProcessor::ReduceColorNum_TBitmap24(TBitmap* aBmp, int32_t toColorNum, TDynColors* pNewColors) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return ReduceColorNum_Scanline24(l, w, h, toColorNum, pNewColors);
  });
}

bool TRastProcessor::ReduceColorNum_TBitmap8(TBitmap* aBmp, int32_t toColorNum, TDynColors* pNewColors) const {
  return rast_rows::OnColorTable(aBmp,
                                 [&](TColorTable& t) { return ReduceColorNum_TColorTable(t, toColorNum, pNewColors); });
}

bool TRastProcessor::ReduceColorNum_TBitmap(TBitmap*, int32_t, TDynColors*) const { return false; }
