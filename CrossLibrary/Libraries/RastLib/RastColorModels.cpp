// Colour models of the raster manager: HSV, HSL, CMYK, the web palette, and brightness,
// inversion and luminance.
#include <algorithm>
#include <stdexcept>

#include "RastManager.h"
#include "RastManagerInternal.h"
#include "RastRowBand.h"
#include "RastSimd.h"

using RastManagerDetail::ClampByte;

// ---------------------------------------------------------------------------------------
// HSV

void TRastManager::ColorHSV2RGB_Array(std::span<const THSVColor> aHSV, std::span<TBGR24> aBGR) const {
  // Checked before any pixel is written, so a failed call leaves the output untouched. A longer
  // output is accepted and its extra pixels keep their values.
  if (aBGR.size() < aHSV.size())
    throw std::length_error("ColorHSV2RGB_Array: the output holds fewer pixels than the input");
  // The array runs in bands of a fixed number of pixels, so the split never depends on the
  // thread count.
  constexpr size_t kBand = 4096;
  const size_t count = aHSV.size();
  // Rounds up so that a partial last band is counted: 10000 pixels give 3 bands, and an empty
  // input gives 0.
  const int32_t bands = static_cast<int32_t>((count + kBand - 1) / kBand);
  ForEachRowBand(bands, int64_t{7} * kBand, [&](int32_t aB0, int32_t aB1) {
    const size_t first = static_cast<size_t>(aB0) * kBand;
    // One call may cover several bands. The last band is cut at count: with 10000 pixels, band 2
    // runs from 8192 to 9999. Ranges do not overlap, so the calls write separate pixels.
    const size_t last = std::min(count, static_cast<size_t>(aB1) * kBand);
    // The block routine returns how many pixels it converted, and the loop below finishes the rest
    // one by one. Both have to give the same colour for the same input, or results would depend on
    // a pixel's position.
    const size_t done = first + RastHsvToBgrBlock(aHSV.data() + first, aBGR.data() + first, last - first);
    for (size_t i = done; i < last; ++i)
      ColorHSV2RGB(aHSV[i].H, aHSV[i].S, aHSV[i].V, aBGR[i].R, aBGR[i].G, aBGR[i].B);
  });
}

void TRastManager::ColorRGB2HSV(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t& V) const {
  // V has to be set first, because ColorRGB2HS reads it as the maximum.
  V = std::max({R, G, B});
  ColorRGB2HS(R, G, B, H, S, V);
}

void TRastManager::ColorRGB2HS(uint8_t R, uint8_t G, uint8_t B, uint16_t& H, uint8_t& S, uint8_t V) const {
  const int32_t mn = std::min({R, G, B});
  const int32_t delta = V - mn;
  // A V below the minimum makes delta negative: S is clamped rather than wrapped.
  S = (V == 0) ? 0 : ClampByte(MulDivRound(delta, 255, V));
  int32_t h = 0;
  // Equal channels give S = 0, so this test also prevents a division by a zero delta. When two
  // channels tie for the maximum, the first match decides. For (200, 50, 100), delta is 150, S is
  // 191 and h is -20, which becomes 340 below.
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
  // Hues past the end are capped, not wrapped: both 360 and 400 become 359. Saturation and value
  // need no check, as they use the whole byte.
  if (h >= 360) h = 359;
}

// ---------------------------------------------------------------------------------------
// HSL

void TRastManager::ColorRGBtoHSL(uint8_t R, uint8_t G, uint8_t B, double& H, double& S, double& L) const {
  const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
  const double mx = std::max({r, g, b});
  const double mn = std::min({r, g, b});
  L = (mx + mn) / 2;
  // Greys leave here because d would be 0, and for black or white the divisor of S would be 0 too.
  if (mx == mn) {
    H = 0;
    S = 0;
    return;
  }
  const double d = mx - mn;
  // The divisor is the largest spread possible at this lightness, which keeps S within 0..1. For
  // (51, 102, 153), L is 0.4, S is 0.4 / 0.8 = 0.5, and H comes to 3.5 / 6 = 0.583.
  S = (L < 0.5) ? d / (mx + mn) : d / (2 - mx - mn);
  // Exact comparisons: mx is one of the three values.
  double h;
  if (mx == r) h = (g - b) / d;
  else if (mx == g) h = (b - r) / d + 2;
  else h = (r - g) / d + 4;
  h /= 6;
  // Only the red case can be negative, when blue exceeds green; adding a turn brings it back into
  // 0..1.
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
  // t2 is the highest channel level and t1 the lowest, with L halfway between. L = 0.4 and S = 0.5
  // give 0.6 and 0.2.
  const double t2 = (L <= 0.5) ? L * (1 + S) : L + S - L * S;
  const double t1 = 2 * L - t2;
  const auto channel = [&](double h) {
    // One step is enough for H within 0..1, since the shifts below are a third of a turn.
    if (h < 0) h += 1;
    else if (h > 1) h -= 1;
    double v;
    // Each test relies on the earlier ones having failed: rising, high, falling, then low. With H
    // = 0.583 and the levels 0.2 and 0.6, red is low (51), green is falling (102) and blue is high
    // (153).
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
  // Hue is scaled by one less than the range, while S and L use all of it. With a range of 240,
  // (51, 102, 153) gives 139, 120, 96.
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
  // Undoes the scaling of ColorRGBtoHSLRange, so both calls need the same HSLRange. Rounding to
  // whole steps there means the colour may come back slightly different.
  ColorHSLtoRGB(H / (HSLRange - 1.0), S / HSLRange, L / HSLRange, R, G, B);
}

// ---------------------------------------------------------------------------------------
// CMYK

void TRastManager::ColorRGB2CMYK(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y,
                                 uint8_t& k) const {
  c = 255 - r, m = 255 - g, y = 255 - b;
  // The ink common to all three moves into k, leaving at least one of them at 0. (200, 100, 50)
  // gives inks 55, 155, 205 and ends as 0, 100, 150 with k = 55; ColorCMYK2RGB turns that back
  // into the same colour.
  k = std::min({c, m, y});
  if (k > 0) c -= k, m -= k, y -= k;
}

void TRastManager::ColorCMYK2RGB(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g,
                                 uint8_t& b) const {
  // Ink and black are added as integers and capped: 200 + 100 gives level 0 instead of wrapping.
  const auto level = [k](int32_t ink) { return ink + k >= 255 ? uint8_t{0} : static_cast<uint8_t>(255 - (ink + k)); };
  r = level(c), g = level(m), b = level(y);
}

void TRastManager::ColorCMYKCorrect(uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k) const {
  int32_t a = std::min({c, m, y});
  // Limits the move to the room left in k, which would otherwise wrap. Inks 100, 120, 150 with k =
  // 200 move only 55 and become 45, 65, 95 with k = 255. Each ink plus k keeps its sum, so
  // ColorCMYK2RGB gives the same colour as before.
  if (a + k > 255) a = 255 - k;
  c = static_cast<uint8_t>(c - a), m = static_cast<uint8_t>(m - a), y = static_cast<uint8_t>(y - a);
  k = static_cast<uint8_t>(k + a);
}

// ---------------------------------------------------------------------------------------
// Web colours

void TRastManager::ColorRGBtoWebColorId(uint8_t R, uint8_t G, uint8_t B, uint8_t& aId) const {
  // Each channel is cut down to a level 0..5, not rounded to the nearest, so 50 is level 0. (255,
  // 102, 0) gives 0 + 12 + 5 = 17, and the largest id is 215.
  aId = static_cast<uint8_t>((B / 51) * 36 + (G / 51) * 6 + (R / 51));
}

void TRastManager::ColoreWebColorIdToRGB(uint8_t aID, uint8_t& r, uint8_t& g, uint8_t& b) const {
  // Ids 216 to 255 have no palette entry and read as 215, which is white. Id 17 splits into levels
  // 0, 2, 5 and gives back (255, 102, 0).
  const int32_t id = std::min<int32_t>(aID, 215);
  b = static_cast<uint8_t>((id / 36) * 51);
  g = static_cast<uint8_t>(((id % 36) / 6) * 51);
  r = static_cast<uint8_t>((id % 6) * 51);
}

void TRastManager::ColorRGb_WebSafeRGB(uint8_t& r, uint8_t& g, uint8_t& b) const {
  // Dividing by 48 keeps the level within 0..5 and switches a little below each palette value: 47
  // gives 0, 48 gives 51 and 240 already gives 255. Palette values themselves are unchanged.
  r = static_cast<uint8_t>((r / 48) * 51);
  g = static_cast<uint8_t>((g / 48) * 51);
  b = static_cast<uint8_t>((b / 48) * 51);
}

// ---------------------------------------------------------------------------------------
// Brightness, inversion, luminance

void TRastManager::ColorBrighten(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t incValue, uint8_t& nR, uint8_t& nG,
                                 uint8_t& nB) const {
  // The sums are made as int before clamping, so 250 + 10 stops at 255 instead of wrapping to 4.
  nR = ClampByte(aR + incValue), nG = ClampByte(aG + incValue), nB = ClampByte(aB + incValue);
}

void TRastManager::ColorBirghten_TColor(TAlphaColor aColor, uint8_t incValue, TAlphaColor& nColor) const {
  uint8_t r, g, b;
  ColorBrighten(AlphaColorR(aColor), AlphaColorG(aColor), AlphaColorB(aColor), incValue, r, g, b);
  // Only the three colour bytes are packed: the alpha of aColor is dropped and the result has
  // alpha 0.
  nColor = static_cast<TAlphaColor>(r) << 16 | static_cast<TAlphaColor>(g) << 8 | b;
}

void TRastManager::ColorDarken(uint8_t aR, uint8_t aG, uint8_t aB, uint8_t decValue, uint8_t& nR, uint8_t& nG,
                               uint8_t& nB) const {
  // A channel smaller than decValue stops at 0: 5 - 10 does not wrap to 251.
  nR = ClampByte(aR - decValue), nG = ClampByte(aG - decValue), nB = ClampByte(aB - decValue);
}

void TRastManager::ColorDarken_TColor(TAlphaColor aColor, uint8_t decValue, TAlphaColor& nColor) const {
  uint8_t r, g, b;
  ColorDarken(AlphaColorR(aColor), AlphaColorG(aColor), AlphaColorB(aColor), decValue, r, g, b);
  nColor = static_cast<TAlphaColor>(r) << 16 | static_cast<TAlphaColor>(g) << 8 | b;
}

void TRastManager::ColorInvert(TAlphaColor aColor, TAlphaColor& nColor) const {
  // The mask clears the alpha byte: 0xFF336699 becomes 0x00CC9966. Inverting twice restores the
  // colour bytes but not the alpha.
  nColor = ~aColor & 0x00FFFFFFu;
}

uint8_t TRastManager::ColorDensity(uint8_t r, uint8_t g, uint8_t b) const {
  // The weights add up to 1, so a grey keeps its own value, while pure red gives 76.
  return ClampByte(Round(0.299 * r + 0.587 * g + 0.114 * b));
}

