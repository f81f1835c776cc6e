// Background fills and the colour-selection pictures of the raster painter.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <tuple>
#include <vector>

#include "FmxBitmap.h"
#include "RastManager.h"
#include "RastPainter.h"

namespace {

// Runs the shared painter over small bitmaps and raw byte buffers and compares the resulting
// memory with expected pixels. Bitmap tests read results back through PixelBytes, with PixelRgb on
// top to hide the channel order, while the raw-buffer tests index their vectors directly. Expected
// wheel and ramp colours pass through Hsv, so those comparisons check geometry, channel order and
// rounding, and a few literal colours pin the conversion itself. The painter is a singleton reused
// by the tests, so a paint may follow one of a different size or format.
TRastPainter& Painter() { return *TRastPainter::Instance(); }
const TRastManager& Manager() { return *TRastManager::Instance(); }

using TRgb = std::tuple<int, int, int>;

// Raw bytes of pixel (x, y) of a byte-format bitmap.
std::vector<uint8_t> PixelBytes(TBitmap& aBmp, int32_t x, int32_t y) {
  // Returns a copy, so the bytes stay comparable after a later repaint. Coordinates are not
  // checked and must lie inside the bitmap.
  const int32_t bpp = aBmp.BytesPerPixel();
  const uint8_t* p = aBmp.Bits() + static_cast<ptrdiff_t>(y) * aBmp.Pitch() + static_cast<ptrdiff_t>(x) * bpp;
  return std::vector<uint8_t>(p, p + bpp);
}

// Red, green, blue of a pixel of a "BGRA", "RGBA", "BGR" or "RGB" bitmap.
TRgb PixelRgb(TBitmap& aBmp, int32_t x, int32_t y) {
  const std::vector<uint8_t> b = PixelBytes(aBmp, x, y);
  // Formats other than these two are read as blue first. The pixel must have at least three bytes,
  // so 8-bit and 16-bit bitmaps are compared through PixelBytes instead.
  const bool rgbOrder = aBmp.PixelFormat() == TPixelFormat::RGBA || aBmp.PixelFormat() == TPixelFormat::RGB;
  return rgbOrder ? TRgb{b[0], b[1], b[2]} : TRgb{b[2], b[1], b[0]};
}

TRgb Hsv(uint16_t h, uint8_t s, uint8_t v) {
  uint8_t r, g, b;
  Manager().ColorHSV2RGB(h, s, v, r, g, b);
  return {r, g, b};
}

// The wheel pixel as the formulas state it, evaluated plainly per pixel in double precision;
// nullopt-like (-1) outside the painted disc.
TRgb ReferenceWheel(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t v) {
  // The wheel fills the square of the shorter side at the top left. A 200x100 bitmap gives size
  // 100, radius 50 and centre (50, 50).
  const int32_t size = std::min(width, height);
  const int32_t rad = size / 2;
  // Rows need this limit because the circle test alone would accept row 100 of a 100-pixel wheel
  // in a taller bitmap. Columns have no such limit, so an even-sized wheel in a wider bitmap
  // reaches column 100.
  if (y >= size) return {-1, -1, -1};
  const int32_t dx = x - rad, dy = y - rad;
  const int32_t d2 = dx * dx + dy * dy;
  if (d2 > rad * rad) return {-1, -1, -1};
  // Saturation grows linearly from 0 at the centre to 255 at the rim, and the disc test above
  // keeps it within a byte. With radius 50, distance 49 gives 249.9, rounded to 250. The radius
  // divides here, so the shorter side must be at least 2.
  const int32_t s = static_cast<int32_t>(std::nearbyint(std::sqrt(static_cast<double>(d2)) * 255 / rad));
  // The arguments are dx, dy rather than the usual dy, dx, so the angle is measured from straight
  // down. Below the centre it is 0, to the right pi/2, above pi and to the left -pi/2.
  const double theta = std::atan2(static_cast<double>(dx), static_cast<double>(dy));
  // Right of the centre this gives 270 + 90 = 360, which is kept as it is. Above the centre it
  // gives 360 + 90 = 450, which folds to 90. The result therefore runs from 1 to 360 and is not 0.
  int32_t h = static_cast<int32_t>(std::nearbyint((theta / std::numbers::pi + 1) * 180)) + 90;
  if (h > 360) h -= 360;
  return Hsv(static_cast<uint16_t>(h), static_cast<uint8_t>(s), v);
}

constexpr TAlphaColor kBackground = 0x00123456;  // painted opaque: R 0x12, G 0x34, B 0x56
const TRgb kBackgroundRgb{0x12, 0x34, 0x56};

}  // namespace

// ---------------------------------------------------------------------------------------
// The wheel

TEST(HueSaturationCircle, LandmarksOfA200x100Wheel) {
  TBitmap bmp(200, 100, TPixelFormat::BGRA);
  ASSERT_TRUE(Painter().Paint_HueSaturationCircle(&bmp, 255, kBackground));
  struct Case {
    const char* name;
    int32_t x, y;
    TRgb rgb;
  };
  // Radius 50 puts the right rim on column 100. The matching bottom rim would be row 100, which
  // the bitmap lacks, so the bottom case uses row 99 and expects saturation 250.
  const Case cases[] = {
      {"right rim: hue 360 read as red", 100, 50, {255, 0, 0}},
      {"top: hue 90", 50, 0, Hsv(90, 255, 255)},
      {"left: hue 180", 0, 50, {0, 255, 255}},
      {"bottom inside: hue 270", 50, 99, Hsv(270, 250, 255)},
      {"centre: grey at the value level", 50, 50, {255, 255, 255}},
      {"just right of the rim", 101, 50, kBackgroundRgb},
      {"right of the wheel", 150, 20, kBackgroundRgb},
      {"corner outside the disc", 0, 0, kBackgroundRgb},
      {"far corner", 199, 99, kBackgroundRgb},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PixelRgb(bmp, c.x, c.y), c.rgb);
  }
  // Checks the helper against a literal, since a wrong conversion could otherwise agree with
  // itself. Hue 90 lies halfway between yellow and green, so red is 127.5 rounded to 128.
  EXPECT_EQ(Hsv(90, 255, 255), TRgb(128, 255, 0));
  // The alpha byte of kBackground is 0, so 255 everywhere shows that both the disc and the
  // background are written opaque.
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 200; ++x) ASSERT_EQ(PixelBytes(bmp, x, y)[3], 255) << x << "," << y;
}

// Every pixel against the formulas evaluated plainly, for small wheels (painted colour by
// colour) and large ones (painted through the colour table), in every painted byte order.
TEST(HueSaturationCircle, EveryPixelMatchesTheFormulas) {
  struct Case {
    int32_t w, h;
    TPixelFormat fmt;
    int32_t v;
  };
  // The sizes cover wide, tall, square, odd and even bitmaps, because the radius is a truncated
  // half. 7x6 gives radius 3, and 64x300 leaves 236 rows of background under the wheel.
  const Case cases[] = {
      {200, 100, TPixelFormat::BGRA, 255}, {101, 101, TPixelFormat::RGBA, 200}, {64, 300, TPixelFormat::BGR, 77},
      {7, 6, TPixelFormat::BGRA, 255},     {1201, 1100, TPixelFormat::BGRA, 255}, {1024, 1030, TPixelFormat::BGR, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << PixelFormatName(c.fmt));
    TBitmap bmp(c.w, c.h, c.fmt);
    ASSERT_TRUE(Painter().Paint_HueSaturationCircle(&bmp, c.v, kBackground));
    int64_t mismatches = 0;
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        TRgb want = ReferenceWheel(x, y, c.w, c.h, static_cast<uint8_t>(c.v));
        // The background lies in memory as B, G, R, so "RGBA" reads it swapped.
        if (std::get<0>(want) < 0) want = c.fmt == TPixelFormat::RGBA ? TRgb{0x56, 0x34, 0x12} : kBackgroundRgb;
        // The counter advances only on a difference, so the first four bad pixels are reported one
        // by one and the rest just add to the total. A broken large wheel would otherwise print
        // over a million messages.
        if (PixelRgb(bmp, x, y) != want && ++mismatches < 5) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(HueSaturationCircle, ByteOrderOfRgbaIsSwapped) {
  // Size 61 gives radius 30. Pixel (47, 13) lies 17 right and 17 above the centre, at hue 45 and
  // saturation 204, where red and blue differ and a swap would show. Pixel (60, 30) is the pure
  // red rim, and (0, 0) is outside the disc.
  TBitmap bgra(61, 61, TPixelFormat::BGRA), rgba(61, 61, TPixelFormat::RGBA);
  ASSERT_TRUE(Painter().Paint_HueSaturationCircle(&bgra, 255, kBackground));
  ASSERT_TRUE(Painter().Paint_HueSaturationCircle(&rgba, 255, kBackground));
  // Inside the disc both formats show the same colour; the background is written in the
  // same memory order (B, G, R, A) in both, so on "RGBA" it reads with red and blue swapped.
  EXPECT_EQ(PixelRgb(rgba, 47, 13), PixelRgb(bgra, 47, 13));
  EXPECT_EQ(PixelBytes(rgba, 0, 0), PixelBytes(bgra, 0, 0));
  EXPECT_EQ(PixelBytes(bgra, 0, 0), (std::vector<uint8_t>{0x56, 0x34, 0x12, 0xFF}));
  EXPECT_EQ(PixelBytes(rgba, 60, 30), (std::vector<uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(PixelBytes(bgra, 60, 30), (std::vector<uint8_t>{0, 0, 255, 255}));
}

TEST(HueSaturationCircle, ValueLevelBoundsTheBrightness) {
  struct Case {
    const char* name;
    int32_t level;
    int32_t grey;  // every disc pixel's largest channel
  };
  // The two outer levels tell clamping from wrapping: cut to a byte, -1 would become 255 and 256
  // would become 0.
  const Case cases[] = {{"0 paints black", 0, 0}, {"below 0 as 0", -1, 0}, {"above 255 as 255", 256, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bmp(41, 41, TPixelFormat::BGRA);
    ASSERT_TRUE(Painter().Paint_HueSaturationCircle(&bmp, c.level, kBackground));
    for (int32_t y = 0; y < 41; ++y)
      for (int32_t x = 0; x < 41; ++x) {
        // Size 41 gives radius 20, hence the squared limit of 400 below. In HSV the largest
        // channel equals the value whatever the hue and saturation, so one number fits the whole
        // disc.
        const int32_t dx = x - 20, dy = y - 20;
        const TRgb got = PixelRgb(bmp, x, y);
        if (dx * dx + dy * dy > 400)
          ASSERT_EQ(got, kBackgroundRgb);
        else
          ASSERT_EQ(std::max({std::get<0>(got), std::get<1>(got), std::get<2>(got)}), c.grey);
      }
  }
}

TEST(HueSaturationCircle, DegenerateAndUnpaintedBitmapsGetOnlyTheBackground) {
  struct Case {
    const char* name;
    int32_t w, h;
    TPixelFormat fmt;
  };
  // A shorter side of 1 gives radius 0, so no wheel can be scaled to it. The other rows have room
  // for a wheel but a format that gets none.
  const Case cases[] = {
      {"1 x 1", 1, 1, TPixelFormat::BGRA},
      {"1 x 40", 1, 40, TPixelFormat::BGRA},
      {"RGB has no 24-bit scan-line array", 20, 20, TPixelFormat::RGB},
      {"16-bit format", 20, 20, TPixelFormat::BGR_565},
      {"8-bit indexed", 20, 20, TPixelFormat::A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bmp(c.w, c.h, c.fmt);
    // False means that no wheel was drawn, not that the bitmap is unchanged: the background is
    // still filled in.
    EXPECT_FALSE(Painter().Paint_HueSaturationCircle(&bmp, 255, kBackground));
    // Every pixel holds the first bytes of the opaque background in memory order B, G, R, A.
    const std::vector<uint8_t> bg = {0x56, 0x34, 0x12, 0xFF};
    // Narrow formats receive the leading bytes without conversion: 0x56, 0x34 for the 16-bit
    // format and 0x56 alone for the 8-bit one.
    const std::vector<uint8_t> want(bg.begin(), bg.begin() + bmp.BytesPerPixel());
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) ASSERT_EQ(PixelBytes(bmp, x, y), want) << x << "," << y;
  }
  EXPECT_FALSE(Painter().Paint_HueSaturationCircle(nullptr, 255, kBackground));
  TBitmap empty;
  EXPECT_FALSE(Painter().Paint_HueSaturationCircle(&empty, 255, kBackground));
}

// A read mapping held across a repaint (as the picker keeps one) sees the new pixels.
TEST(HueSaturationCircle, KeptReadMappingSeesTheRepaint) {
  TBitmap bmp(50, 50, TPixelFormat::BGRA);
  ASSERT_TRUE(Painter().Paint_HueSaturationCircle(&bmp, 255, kBackground));
  TBitmapData kept;
  ASSERT_TRUE(bmp.Map(TMapAccess::Read, kept));
  // The centre of a 50x50 wheel is (25, 25), where saturation is 0, so the pixel is a grey equal
  // to the level: 255 here and 64, or 0x40, after the repaint.
  EXPECT_EQ(kept.GetPixel(25, 25), 0xFFFFFFFFu);
  ASSERT_TRUE(Painter().Paint_HueSaturationCircle(&bmp, 64, kBackground));
  EXPECT_EQ(kept.GetPixel(25, 25), 0xFF404040u);
  // The one remaining mapping is the one held by the test, so the repaint has left none of its own
  // behind.
  EXPECT_EQ(bmp.MapCount(), 1);
  bmp.Unmap(kept);
  EXPECT_EQ(bmp.MapCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Ramps

TEST(HSVGradient, HueRampOn300Columns) {
  TBitmap bmp(300, 3, TPixelFormat::BGRA);
  ASSERT_TRUE(Painter().Paint_HSVGradient(&bmp, cHue, 0, 255, 255, kBackground));
  for (int32_t y = 0; y < 3; ++y) {
    // The ramp has a fixed 256 columns and is not stretched to the bitmap. Column 1 gives 360 /
    // 255 = 1.41, so hue 1, and column 255 gives hue 360, which is red again like column 0.
    for (int32_t c = 0; c < 256; ++c)
      ASSERT_EQ(PixelRgb(bmp, c, y), Hsv(static_cast<uint16_t>(MulDivRound(360, c, 255)), 255, 255)) << c;
    for (int32_t c = 256; c < 300; ++c) ASSERT_EQ(PixelRgb(bmp, c, y), kBackgroundRgb) << c;
    for (int32_t c = 0; c < 300; ++c) ASSERT_EQ(PixelBytes(bmp, c, y)[3], 255);
  }
  EXPECT_EQ(PixelRgb(bmp, 255, 1), TRgb(255, 0, 0));
  EXPECT_EQ(PixelRgb(bmp, 0, 1), TRgb(255, 0, 0));
}

TEST(HSVGradient, SaturationAndValueRamps) {
  struct Case {
    const char* name;
    THSVMode mode;
    TPixelFormat fmt;
  };
  const Case cases[] = {{"saturation, BGR", cSaturation, TPixelFormat::BGR},
                        {"value, RGBA", cValue, TPixelFormat::RGBA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bitmap narrower than the ramp cuts it off: column x shows level x, ending at 99, instead
    // of squeezing 0 to 255 into the width.
    TBitmap bmp(100, 2, c.fmt);
    ASSERT_TRUE(Painter().Paint_HSVGradient(&bmp, c.mode, 200, 150, 100, kBackground));
    for (int32_t x = 0; x < 100; ++x) {
      const uint8_t level = static_cast<uint8_t>(x);
      // The argument of the channel being ramped has no effect: 150 is replaced by the level in
      // saturation mode, and 100 in value mode.
      const TRgb want = c.mode == cSaturation ? Hsv(200, level, 100) : Hsv(200, 150, level);
      ASSERT_EQ(PixelRgb(bmp, x, 1), want) << x;
    }
  }
}

TEST(HSVGradient, NothingToPaint) {
  // The HSV ramp returns false for "RGB" after filling the background, and also for a bitmap
  // without width, where the RGB ramp below returns true.
  TBitmap rgb(10, 2, TPixelFormat::RGB), noWidth(0, 5, TPixelFormat::BGRA);
  EXPECT_FALSE(Painter().Paint_HSVGradient(&rgb, cHue, 0, 255, 255, kBackground));
  EXPECT_EQ(PixelBytes(rgb, 3, 1), (std::vector<uint8_t>{0x56, 0x34, 0x12}));
  EXPECT_FALSE(Painter().Paint_HSVGradient(&noWidth, cHue, 0, 255, 255, kBackground));
  EXPECT_FALSE(Painter().Paint_HSVGradient(nullptr, cHue, 0, 255, 255, kBackground));
}

TEST(RGBGradient, ChannelsWrapAtEightBits) {
  // Each channel is the column times its factor, reduced to the low byte. With factor 1, column
  // 256 restarts at 0 and column 299 gives 299 - 256 = 43.
  TBitmap bmp(300, 2, TPixelFormat::BGRA);
  ASSERT_TRUE(Painter().Paint_RGBGradient(&bmp, 1, 0, 0, kBackground));
  EXPECT_EQ(PixelRgb(bmp, 0, 0), TRgb(0, 0, 0));
  EXPECT_EQ(PixelRgb(bmp, 255, 1), TRgb(255, 0, 0));
  EXPECT_EQ(PixelRgb(bmp, 256, 1), TRgb(0, 0, 0));
  EXPECT_EQ(PixelRgb(bmp, 299, 0), TRgb(43, 0, 0));
  EXPECT_EQ(PixelBytes(bmp, 299, 0)[3], 255);

  // Halves round to even; negative products keep their low byte; products that are not
  // finite give 0, huge finite ones still give the low byte of the rounded value.
  const double inf = std::numeric_limits<double>::infinity();
  // Column 1 gives 0.5, rounded to 0, and -1, whose low byte is 255. Column 3 gives 1.5, rounded
  // to 2, and -3, which becomes 253. The NaN factor keeps blue at 0.
  ASSERT_TRUE(Painter().Paint_RGBGradient(&bmp, 0.5, -1, std::nan(""), kBackground));
  EXPECT_EQ(PixelRgb(bmp, 1, 0), TRgb(0, 255, 0));
  EXPECT_EQ(PixelRgb(bmp, 3, 0), TRgb(2, 253, 0));
  // The blue product at column 5 is 5 * 2^32 + 15, beyond 32 bits, yet its low byte must still be
  // 15. A conversion that saturated at 32 bits would lose it.
  ASSERT_TRUE(Painter().Paint_RGBGradient(&bmp, inf, 1e300, 4294967296.0 + 3, kBackground));
  EXPECT_EQ(PixelRgb(bmp, 0, 0), TRgb(0, 0, 0));  // 0 * inf is NaN
  EXPECT_EQ(std::get<0>(PixelRgb(bmp, 5, 0)), 0);
  EXPECT_EQ(std::get<2>(PixelRgb(bmp, 5, 0)), 15);
}

// 0 x 5 is not empty by the buffer rules, and the ramp has nothing to paint there.
TEST(RGBGradient, SizeWithoutAreaSucceedsWithNothingPainted) {
  for (TPixelFormat f : {TPixelFormat::BGRA, TPixelFormat::RGB}) {
    SCOPED_TRACE(PixelFormatName(f));
    TBitmap noWidth(0, 5, f), noHeight(5, 0, f);
    EXPECT_TRUE(Painter().Paint_RGBGradient(&noWidth, 1, 1, 1, kBackground));
    EXPECT_TRUE(Painter().Paint_RGBGradient(&noHeight, 1, 1, 1, kBackground));
    // Confirms that the bitmap really kept its 0 x 5 size. Had it collapsed to 0 x 0, it would
    // count as empty and the calls above would return false.
    EXPECT_EQ(noWidth.Height(), 5);
    EXPECT_EQ(noWidth.MapCount(), 0);
  }
  TBitmap empty, indexed(0, 5, TPixelFormat::A);
  EXPECT_FALSE(Painter().Paint_RGBGradient(&empty, 1, 1, 1, kBackground));  // 0 x 0 is empty
  EXPECT_FALSE(Painter().Paint_RGBGradient(&indexed, 1, 1, 1, kBackground));  // not a ramp format
  EXPECT_FALSE(Painter().Paint_RGBGradient(nullptr, 1, 1, 1, kBackground));
}

// ---------------------------------------------------------------------------------------
// Fills

TEST(FillScan0, PixelBytesPerWidth) {
  struct Case {
    const char* name;
    int32_t bpp;
    std::vector<uint8_t> pixel;
  };
  const Case cases[] = {
      {"32-bit: B, G, R, A", 4, {0x33, 0x22, 0x11, 0x80}},
      {"24-bit: B, G, R", 3, {0x33, 0x22, 0x11}},
      {"8-bit: the blue byte", 1, {0x33}},
      {"64-bit: the colour then zeros", 8, {0x33, 0x22, 0x11, 0x80, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three spare bytes per row make the stride differ from the pixel data, so code that derives
    // the stride from the width would put later rows in the wrong place.
    const int32_t w = 5, h = 3, rowBytes = w * c.bpp + 3;
    std::vector<uint8_t> buf(static_cast<size_t>(rowBytes * h), 0xEE);
    Painter().FillScan0(buf.data(), rowBytes, w, h, 0x80112233, c.bpp, nullptr);
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = buf.data() + y * rowBytes + x * c.bpp;
        ASSERT_EQ(std::vector<uint8_t>(p, p + c.bpp), c.pixel) << x << "," << y;
      }
      // The padding must keep its 0xEE: a byte-wise fill stops at the last pixel of each row,
      // unlike the 1-bit fill without a rectangle.
      for (int32_t k = w * c.bpp; k < rowBytes; ++k) ASSERT_EQ(buf[static_cast<size_t>(y * rowBytes + k)], 0xEE);
    }
  }
}

TEST(FillScan0, Rectangles) {
  // Which of the 8 x 6 pixels a rectangle fills, as a mask of rows.
  const auto fill = [](const TRect* r) {
    // With one byte per pixel just the colour's blue byte, 1, is stored, so the buffer itself is
    // the mask of filled pixels.
    std::vector<uint8_t> buf(8 * 6, 0);
    Painter().FillScan0(buf.data(), 8, 8, 6, 0xFF000001, 1, r);
    return buf;
  };
  // Right and bottom edges are inclusive, so 2 to 5 covers four columns and four rows, 16 pixels.
  // Swapped corners mean the same area. The straddling rectangle is cut to columns 0 to 2 and rows
  // 4 and 5.
  const TRect normal{2, 2, 5, 5}, reversed{5, 5, 2, 2}, outside{10, 10, 20, 20}, straddling{-3, 4, 2, 40};
  const std::vector<uint8_t> a = fill(&normal);
  EXPECT_EQ(a, fill(&reversed));
  int filled = 0;
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x <= 5 && y >= 2 && y <= 5;
      EXPECT_EQ(a[static_cast<size_t>(y * 8 + x)], inside ? 1 : 0) << x << "," << y;
      filled += inside;
    }
  EXPECT_EQ(filled, 16);
  // A rectangle wholly outside must fill nothing. Clamping its corners separately would wrongly
  // paint the last pixel of the buffer.
  EXPECT_EQ(fill(&outside), std::vector<uint8_t>(48, 0));
  const std::vector<uint8_t> s = fill(&straddling);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(s[static_cast<size_t>(y * 8 + x)], (x <= 2 && y >= 4) ? 1 : 0);

  // Refused buffers stay untouched.
  std::vector<uint8_t> buf(16, 7);
  // The three calls have, in turn, a pixel size of 0, a width of 0 and no buffer. Colour 0 differs
  // from the stored 7, so a stray write would show.
  Painter().FillScan0(buf.data(), 4, 4, 4, 0, 0, nullptr);
  Painter().FillScan0(buf.data(), 4, 0, 4, 0, 1, nullptr);
  Painter().FillScan0(nullptr, 4, 4, 4, 0, 1, nullptr);
  EXPECT_EQ(buf, std::vector<uint8_t>(16, 7));
}

TEST(FillScan0_1Bit, BlackClearsOtherColoursSet) {
  // 20 pixels: 3 bytes per row, rows of 4 bytes.
  std::vector<uint8_t> buf(4 * 2, 0x5A);
  // Twenty pixels need 2.5 bytes, yet all four bytes of each row are expected to change: without a
  // rectangle the fill also covers the unused bits and the padding.
  Painter().FillScan0_1Bit(buf.data(), 4, 20, 2, 0xFF000000, nullptr);
  EXPECT_EQ(buf, std::vector<uint8_t>(8, 0x00));
  // One step away from black is enough to set bits; brightness is not weighed against a threshold.
  Painter().FillScan0_1Bit(buf.data(), 4, 20, 2, 0xFF000001, nullptr);
  EXPECT_EQ(buf, std::vector<uint8_t>(8, 0xFF));

  struct Case {
    const char* name;
    TRect rect;
    std::array<uint8_t, 4> row;  // the filled row from 0x00 with a setting colour
  };
  // The leftmost pixel is the highest bit of its byte. Pixels 2 to 4 give 00111000, or 0x38.
  // Pixels 5 to 17 give 0x07, a full byte, then 0xC0. In the last case the run ends at pixel 19,
  // leaving 0x30.
  const Case cases[] = {
      {"within one byte", {2, 0, 4, 0}, {0x38, 0, 0, 0}},
      {"across bytes", {5, 0, 17, 0}, {0x07, 0xFF, 0xC0, 0}},
      {"whole bytes", {8, 0, 15, 0}, {0, 0xFF, 0, 0}},
      {"clamped to the width", {18, 0, 40, 0}, {0, 0, 0x30, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> zeros(8, 0x00);
    Painter().FillScan0_1Bit(zeros.data(), 4, 20, 2, TAlphaColors::White, &c.rect);
    EXPECT_TRUE(std::equal(c.row.begin(), c.row.end(), zeros.begin()));
    // The rectangle covers row 0 alone, so the second row must stay as it was.
    EXPECT_EQ(std::vector<uint8_t>(zeros.begin() + 4, zeros.end()), std::vector<uint8_t>(4, 0));
    // Clearing the same run from all ones leaves the complement.
    std::vector<uint8_t> ones(8, 0xFF);
    Painter().FillScan0_1Bit(ones.data(), 4, 20, 2, TAlphaColors::Black, &c.rect);
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(ones[k], static_cast<uint8_t>(~c.row[k])) << k;
  }
}

TEST(FillTBitmap, RoutesByFormat) {
  // A 1-bit "L" bitmap is filled bit-wise inside its rows (a byte-wise fill would run past
  // the end of the buffer).
  TBitmap mono(37, 9, TPixelFormat::L);
  // White sets the bits, and a set bit of an "L" bitmap reads back as black, so the colours
  // checked below are the reverse of those filled.
  Painter().FillTBitmap(&mono, TAlphaColors::White, nullptr);
  TBitmapData d;
  ASSERT_TRUE(mono.Map(TMapAccess::Read, d));
  EXPECT_EQ(d.GetPixel(36, 8), TAlphaColors::Black);  // bits set
  mono.Unmap(d);
  // Clears columns 1 to 3 of rows 1 and 2. Pixel (4, 2), just past the inclusive right edge, still
  // has its bit set.
  const TRect r{1, 1, 3, 2};
  Painter().FillTBitmap(&mono, TAlphaColors::Black, &r);
  ASSERT_TRUE(mono.Map(TMapAccess::Read, d));
  EXPECT_EQ(d.GetPixel(2, 2), TAlphaColors::White);
  EXPECT_EQ(d.GetPixel(4, 2), TAlphaColors::Black);
  mono.Unmap(d);

  TBitmap indexed(5, 5, TPixelFormat::A);
  // The blue byte 0x42 is stored directly as the index; no colour table is searched for a near
  // match.
  Painter().FillTBitmap(&indexed, 0xFF000042, nullptr);
  EXPECT_EQ(PixelBytes(indexed, 4, 4), std::vector<uint8_t>{0x42});

  TBitmap bgr(5, 5, TPixelFormat::BGR);
  // Equal corners select exactly one pixel, because both edges are inclusive. The neighbour at (3,
  // 4) shows that nothing more is filled.
  const TRect one{4, 4, 4, 4};
  Painter().FillTBitmap(&bgr, 0xFF010203, &one);
  EXPECT_EQ(PixelBytes(bgr, 4, 4), (std::vector<uint8_t>{3, 2, 1}));
  EXPECT_EQ(PixelBytes(bgr, 3, 4), (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(bgr.MapCount(), 0);

  TBitmap wide(3, 2, TPixelFormat::RGBA32F);
  // The four colour bytes are copied as they are into the 16-byte pixel and the rest is zeroed.
  // They are not converted to floating-point channels.
  Painter().FillTBitmap(&wide, 0x80112233, nullptr);
  std::vector<uint8_t> want(16, 0);
  want[0] = 0x33, want[1] = 0x22, want[2] = 0x11, want[3] = 0x80;
  EXPECT_EQ(PixelBytes(wide, 2, 1), want);

  TBitmap none(0, 4);
  // Neither a bitmap without width nor a null pointer may crash the fill; there is no result to
  // compare.
  Painter().FillTBitmap(&none, 0, nullptr);
  Painter().FillTBitmap(nullptr, 0, nullptr);
}

TEST(RastPainter, ReusedArrays) {
  EXPECT_EQ(Painter().UnitFileName(), "TRastPainter");
  // Painting straight after the release shows that it does not leave the painter unusable:
  // whatever the wheel needs must be available again on the next call.
  Painter().ReturnMemory();
  TBitmap bmp(10, 10, TPixelFormat::BGRA);
  EXPECT_TRUE(Painter().Paint_HueSaturationCircle(&bmp, 255, 0));
  EXPECT_EQ(bmp.MapCount(), 0);
}
