// Colour arithmetic of the raster manager: conversions, web colours, brightness, luminance,
// packing and the rounded scaling routine.
#include <gtest/gtest.h>

#include <climits>
#include <span>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "RastManager.h"

namespace {

const TRastManager& RM() { return *TRastManager::Instance(); }

using RGB = std::tuple<int, int, int>;

TEST(ColourModels, HsvToRgb) {
  struct Case { const char* name; uint16_t h; uint8_t s, v; RGB rgb; };
  const Case cases[] = {
      {"red", 0, 255, 255, {255, 0, 0}},
      {"green", 120, 255, 255, {0, 255, 0}},
      {"blue", 240, 255, 255, {0, 0, 255}},
      {"360 is red", 360, 255, 255, {255, 0, 0}},
      {"orange: t rounds by truncation", 30, 255, 255, {255, 128, 0}},
      {"361 is black", 361, 255, 255, {0, 0, 0}},
      {"far beyond 360 is black", 65535, 255, 255, {0, 0, 0}},
      {"grey", 77, 0, 128, {128, 128, 128}},
      {"grey wins over hue 361", 361, 0, 50, {50, 50, 50}},
      {"sector 3, partial S and V", 200, 128, 100, {50, 84, 100}},
      {"sector 5 end", 359, 255, 255, {255, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t r, g, b;
    RM().ColorHSV2RGB(c.h, c.s, c.v, r, g, b);
    EXPECT_EQ(RGB(r, g, b), c.rgb);
  }
}

// The conversion step by step, as the algorithm states it; R << 16 | G << 8 | B.
uint32_t StepwiseHsvToRgb(int H, int S, int V) {
  const auto rgb = [](int r, int g, int b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); };
  if (S == 0) return rgb(V, V, V);
  const int h = (H == 360) ? 0 : H;
  const int f = h % 60, sector = h / 60, vs = V * S;
  const int p = V - vs / 255, q = V - (vs * f) / 15300, t = V - (vs * (60 - f)) / 15300;
  switch (sector) {
    case 0: return rgb(V, t, p);
    case 1: return rgb(q, V, p);
    case 2: return rgb(p, V, t);
    case 3: return rgb(p, q, V);
    case 4: return rgb(t, p, V);
    case 5: return rgb(V, p, q);
    default: return 0;
  }
}
uint32_t Packed(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint32_t>(r << 16 | g << 8 | b); }
uint32_t Packed(const TBGR24& c) { return Packed(c.R, c.G, c.B); }

// Both fast forms (the table-driven per-pixel one and the array one, which rewrites the
// arithmetic with multiply-high divisions) against the stepwise algorithm on every hue up
// to 400 and a few far beyond, with every saturation and value. Checked hue by hue with
// plain comparisons so that the 26 million cases stay quick in the sanitizer build.
TEST(ColourModels, HsvToRgbMatchesTheStepwiseAlgorithmEverywhere) {
  std::vector<int> hues;
  for (int h = 0; h <= 400; ++h) hues.push_back(h);
  for (const int h : {1000, 32767, 32768, 65535}) hues.push_back(h);
  std::vector<THSVColor> in(256 * 256);
  std::vector<TBGR24> out(in.size());
  for (const int h : hues) {
    for (int s = 0; s <= 255; ++s)
      for (int v = 0; v <= 255; ++v)
        in[s * 256 + v] = THSVColor{static_cast<uint16_t>(h), static_cast<uint8_t>(s), static_cast<uint8_t>(v)};
    RM().ColorHSV2RGB_Array(in, out);
    for (size_t i = 0; i < in.size(); ++i) {
      const THSVColor c = in[i];
      const uint32_t expected = StepwiseHsvToRgb(c.H, c.S, c.V);
      uint8_t r, g, b;
      RM().ColorHSV2RGB(c.H, c.S, c.V, r, g, b);
      if (Packed(out[i]) != expected || Packed(r, g, b) != expected) {
        EXPECT_EQ(Packed(out[i]), expected) << std::hex << "array: " << std::dec << h << " " << +c.S << " " << +c.V;
        EXPECT_EQ(Packed(r, g, b), expected) << std::hex << "per pixel: " << std::dec << h << " " << +c.S << " " << +c.V;
        return;
      }
    }
  }
}

// Lengths around the eight-pixel step, from odd offsets: every pixel converted, and the
// pixel just past the output span left as it was.
TEST(ColourModels, HsvToRgbArrayLengthsAndBounds) {
  std::vector<THSVColor> in;
  for (int i = 0; i < 40; ++i)
    in.push_back(THSVColor{static_cast<uint16_t>(i * 37 % 420), static_cast<uint8_t>(255 - 3 * i),
                           static_cast<uint8_t>(100 + 4 * i)});
  for (size_t offset : {0, 1, 3})
    for (size_t n = 0; n + offset <= in.size(); ++n) {
      std::vector<TBGR24> out(n + 1, TBGR24{7, 7, 7});
      RM().ColorHSV2RGB_Array(std::span(in).subspan(offset, n), std::span(out).first(n));
      for (size_t i = 0; i < n; ++i) {
        const THSVColor& c = in[offset + i];
        ASSERT_EQ(Packed(out[i]), StepwiseHsvToRgb(c.H, c.S, c.V)) << offset << " " << n << " " << i;
      }
      EXPECT_EQ(out[n], (TBGR24{7, 7, 7})) << offset << " " << n;
    }
  std::vector<TBGR24> shortOut(3);
  EXPECT_THROW(RM().ColorHSV2RGB_Array(std::span(in).first(4), shortOut), std::length_error);
  EXPECT_NO_THROW(RM().ColorHSV2RGB_Array({}, {}));
}

TEST(ColourModels, RgbToHsv) {
  struct Case { const char* name; uint8_t r, g, b; std::tuple<int, int, int> hsv; };
  const Case cases[] = {
      {"magenta: negative hue gets 360", 255, 0, 255, {300, 255, 255}},
      {"grey", 128, 128, 128, {0, 0, 128}},
      {"black", 0, 0, 0, {0, 0, 0}},
      {"green", 0, 255, 0, {120, 255, 255}},
      {"blue max, rounded S", 10, 20, 30, {210, 170, 30}},
      {"tie of maxima goes to red", 200, 200, 0, {60, 255, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t h;
    uint8_t s, v;
    RM().ColorRGB2HSV(c.r, c.g, c.b, h, s, v);
    EXPECT_EQ((std::tuple<int, int, int>(h, s, v)), c.hsv);
  }
  // A caller-supplied V below the minimum would give a negative saturation: clamped to 0.
  uint16_t h = 99;
  uint8_t s = 99;
  RM().ColorRGB2HS(100, 100, 100, h, s, 50);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(h, 0);
}

TEST(ColourModels, RegularHsv) {
  for (const auto& [in, out] : {std::pair<uint16_t, uint16_t>{359, 359}, {360, 359}, {400, 359}, {0, 0}}) {
    uint16_t h = in;
    RM().Regular_HSV(h, 10, 20);
    EXPECT_EQ(h, out) << in;
  }
}

TEST(ColourModels, Hsl) {
  double h, s, l;
  RM().ColorRGBtoHSL(255, 0, 0, h, s, l);
  EXPECT_EQ(std::tuple(h, s, l), std::tuple(0.0, 1.0, 0.5));
  RM().ColorRGBtoHSL(0, 0, 255, h, s, l);
  EXPECT_DOUBLE_EQ(h, 4.0 / 6.0);

  uint8_t r, g, b;
  RM().ColorHSLtoRGB(0, 1, 0.5, r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(255, 0, 0));
  // Out-of-range input is clamped per channel instead of wrapping as a byte (306 -> 50).
  RM().ColorHSLtoRGB(0, 0, 1.2, r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(255, 255, 255));
  RM().ColorHSLtoRGB(0, 1, 1.5, r, g, b);  // t1 = 2: 510 would wrap to 254
  EXPECT_EQ(RGB(r, g, b), RGB(255, 255, 255));

  int32_t H, S, L;
  RM().ColorRGBtoHSLRange(255, 0, 0, H, S, L, 240);
  EXPECT_EQ(std::tuple(H, S, L), std::tuple(0, 240, 120));
  RM().ColorHSLRangeToRGB(0, 240, 120, r, g, b, 240);
  EXPECT_EQ(RGB(r, g, b), RGB(255, 0, 0));
  // A range of 1 has no hue scale: black rather than a division by zero.
  r = g = b = 7;
  RM().ColorHSLRangeToRGB(0, 1, 1, r, g, b, 1);
  EXPECT_EQ(RGB(r, g, b), RGB(0, 0, 0));
}

TEST(ColourModels, HslRoundTripIsExact) {
  for (int r = 0; r <= 255; r += 5)
    for (int g = 0; g <= 255; g += 5)
      for (int b = 0; b <= 255; b += 5) {
        double h, s, l;
        uint8_t R, G, B;
        RM().ColorRGBtoHSL(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), h, s, l);
        RM().ColorHSLtoRGB(h, s, l, R, G, B);
        ASSERT_EQ(RGB(R, G, B), RGB(r, g, b));
      }
}

TEST(ColourModels, Cmyk) {
  using CMYK = std::tuple<int, int, int, int>;
  uint8_t c, m, y, k;
  RM().ColorRGB2CMYK(255, 0, 0, c, m, y, k);
  EXPECT_EQ(CMYK(c, m, y, k), CMYK(0, 255, 255, 0));
  RM().ColorRGB2CMYK(0, 0, 0, c, m, y, k);
  EXPECT_EQ(CMYK(c, m, y, k), CMYK(0, 0, 0, 255));
  RM().ColorRGB2CMYK(55, 105, 205, c, m, y, k);
  EXPECT_EQ(CMYK(c, m, y, k), CMYK(150, 100, 0, 50));

  uint8_t r, g, b;
  RM().ColorCMYK2RGB(0, 255, 255, 0, r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(255, 0, 0));
  // The sum c + k is taken in int: 300 gives 0, not a wrapped byte.
  RM().ColorCMYK2RGB(100, 0, 0, 200, r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(0, 55, 55));

  c = 100, m = 150, y = 200, k = 50;
  RM().ColorCMYKCorrect(c, m, y, k);
  EXPECT_EQ(CMYK(c, m, y, k), CMYK(0, 50, 100, 150));
  c = 200, m = 220, y = 240, k = 100;  // a + k would pass 255
  RM().ColorCMYKCorrect(c, m, y, k);
  EXPECT_EQ(CMYK(c, m, y, k), CMYK(45, 65, 85, 255));
}

TEST(ColourModels, WebColours) {
  uint8_t id;
  RM().ColorRGBtoWebColorId(255, 255, 255, id);
  EXPECT_EQ(id, 215);
  RM().ColorRGBtoWebColorId(50, 51, 102, id);  // levels 0, 1, 2
  EXPECT_EQ(id, 2 * 36 + 1 * 6 + 0);

  uint8_t r, g, b;
  RM().ColoreWebColorIdToRGB(250, r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(255, 255, 255));
  RM().ColoreWebColorIdToRGB(7, r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(51, 51, 0));

  r = 47, g = 48, b = 240;
  RM().ColorRGb_WebSafeRGB(r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(0, 51, 255));
}

TEST(ColourModels, BrightnessInversionDensity) {
  uint8_t r, g, b;
  RM().ColorBrighten(250, 10, 0, 10, r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(255, 20, 10));
  RM().ColorDarken(5, 10, 0, 10, r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(0, 0, 0));

  TAlphaColor c = 0;
  RM().ColorBirghten_TColor(0xFF10F0FA, 10, c);
  EXPECT_EQ(c, 0x001AFAFFu);  // each byte clamped on its own, alpha 0
  RM().ColorDarken_TColor(0xFF102030, 0x20, c);
  EXPECT_EQ(c, 0x00000010u);
  RM().ColorInvert(0xFF102030, c);
  EXPECT_EQ(c, 0x00EFDFCFu);

  EXPECT_EQ(RM().ColorDensity(255, 255, 255), 255);
  EXPECT_EQ(RM().ColorDensity(0, 0, 255), 29);
  EXPECT_EQ(RM().ColorDensity(255, 0, 0), 76);
  EXPECT_EQ(RM().ColorDensity(0, 0, 0), 0);
}

TEST(ColourModels, MulDivRound) {
  struct Case { int32_t a, b, c, result; };
  const Case cases[] = {
      {1, 1, 2, 0},            // half to even
      {3, 1, 2, 2},
      {5, 1, 2, 2},
      {-3, 1, 2, -2},
      {-25, 1, 10, -2},        // -2.5 -> -2
      {360, 255, 255, 360},
      {65536, 65536, 1, 0},    // the product wraps to 0 in 32 bits
      {46341, 46341, 1, -2147479015},
      {INT_MIN, 1, -1, INT_MAX},  // 2^31 saturates
      {7, 3, 0, 0},            // no divisor
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDivRound(c.a, c.b, c.c), c.result) << c.a << " * " << c.b << " / " << c.c;
}

TEST(ColourModels, Packing) {
  const TBGR24 px{1, 2, 3};  // B, G, R
  // The documented non-inverses: the integer forms use opposite byte orders.
  EXPECT_EQ(RM().TBGR24ToInteger(px), 0x030201);
  const TBGR24 back = RM().IntegerToTBGR24(0x030201);
  EXPECT_EQ(std::tuple(back.R, back.G, back.B), std::tuple(1, 2, 3));
  EXPECT_EQ(RM().TBGR24ToTColor(px), 0x010203u);
  EXPECT_EQ(RM().TColorToTBGR24(0xFF030201), px);
  EXPECT_EQ(RM().TColorToIntTBGR24(0xFF030201), static_cast<int32_t>(0xFF030201));

  TBGR24 made;
  RM().RGBToTBGR24(3, 2, 1, made);
  EXPECT_EQ(made, px);
  uint8_t r, g, b;
  RM().TColorToRGB(0x80112233, r, g, b);
  EXPECT_EQ(RGB(r, g, b), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(RGB(AlphaColorR(0x80112233), AlphaColorG(0x80112233), AlphaColorB(0x80112233)), RGB(0x11, 0x22, 0x33));

  TAlphaColor c;
  RM().TRGBQuadToTColor(tagRGBQUAD{1, 2, 3, 4}, c);
  EXPECT_EQ(c, 0x010203u);
  tagRGBQUAD q;
  RM().TColorToTRGBQuad(0xFF030201, q);
  EXPECT_EQ(q, (tagRGBQUAD{1, 2, 3, 0}));
  TBGR24 fromQuad;
  RM().TRGBQuadToTBGr24(tagRGBQUAD{7, 8, 9, 10}, fromQuad);
  EXPECT_EQ(fromQuad, (TBGR24{7, 8, 9}));
  EXPECT_EQ(RM().Average_TBGR24(TBGR24{1, 2, 255}, TBGR24{4, 5, 254}), (TBGR24{2, 3, 254}));
}

}  // namespace
