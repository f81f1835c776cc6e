// Basic queries of the raster queryer: row sizes, bytes per pixel, emptiness and colour
// comparisons.
#include <gtest/gtest.h>

#include <climits>

#include "RastQueryer.h"

namespace {

// Pins down the queryer's basic arithmetic and comparison rules, mostly through tables of inputs
// and expected results. The queryer is reached through a const reference, so these calls must stay
// const members. Loops over a table stream the input into the failure message where the values
// alone would not show which row failed.
const TRastQueryer& RQ() { return *TRastQueryer::Instance(); }

TEST(RastQueryer, BytesPerScanline) {
  struct Case { int32_t pixels, bits, align, bytes; };
  // The bit count is rounded up to the alignment, then turned into bytes: 10 x 24 = 240 bits
  // become 256, so 32 bytes, while 5 x 24 = 120 bits stay 15 bytes at alignment 8 and become 16 at
  // alignment 16.
  const Case cases[] = {
      {10, 24, 32, 32}, {1, 1, 32, 4}, {8, 8, 32, 8}, {3, 24, 32, 12}, {33, 1, 32, 8},
      {0, 24, 32, 0},   {5, 24, 8, 15}, {5, 24, 16, 16},
      // 64-bit arithmetic: the product does not wrap, the result saturates.
      {INT_MAX, 32, 32, INT_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RQ().BytesPerScanline(c.pixels, c.bits, c.align), c.bytes) << c.pixels << " x " << c.bits;
}

TEST(RastQueryer, PixelFormatBytes) {
  struct Case { TPixelFormat f; int bytes; };
  // Sizes are for the whole pixel, so packed formats such as BGR10_A2 count 4 bytes in total, and
  // None counts 0.
  const Case cases[] = {
      {TPixelFormat::None, 0},     {TPixelFormat::RGB, 3},      {TPixelFormat::BGR, 3},
      {TPixelFormat::RGBA, 4},     {TPixelFormat::BGRA, 4},     {TPixelFormat::RGBA16, 8},
      {TPixelFormat::BGR_565, 2},  {TPixelFormat::BGRA4, 2},    {TPixelFormat::BGR5_A1, 2},
      {TPixelFormat::RGBA16F, 8},  {TPixelFormat::RG32F, 8},    {TPixelFormat::BGR10_A2, 4},
      {TPixelFormat::RGB10_A2, 4}, {TPixelFormat::L, 1},        {TPixelFormat::A, 1},
      {TPixelFormat::LA, 2},       {TPixelFormat::L16, 2},      {TPixelFormat::R16F, 2},
      {TPixelFormat::RG16F, 4},    {TPixelFormat::R32F, 4},     {TPixelFormat::RGBA32F, 16},
  };
  for (const Case& c : cases) EXPECT_EQ(RQ().GetPixelFormatBytes(c.f), c.bytes) << PixelFormatName(c.f);
}

TEST(RastQueryer, Emptiness) {
  EXPECT_TRUE(RQ().IsEmpty_TBitmap(nullptr));
  struct Case { int32_t w, h; bool empty; };
  // A bitmap is empty when both sides are 0; one zero side is not enough, unlike the raw image
  // below.
  for (const Case& c : {Case{0, 0, true}, Case{0, 5, false}, Case{5, 0, false}, Case{3, 3, false}}) {
    TBitmap bmp(c.w, c.h);
    EXPECT_EQ(RQ().IsEmpty_TBitmap(&bmp), c.empty) << c.w << " x " << c.h;
    EXPECT_EQ(RQ().IsEmpty(&bmp), c.empty);
  }

  TImageRaw dib;
  EXPECT_TRUE(RQ().IsEmpty(dib));
  dib.ImgW = 2, dib.ImgH = 2;
  EXPECT_TRUE(RQ().IsEmpty(dib));  // no data
  dib.pData = new uint8_t[16]();
  EXPECT_FALSE(RQ().IsEmpty(dib));
  // The data pointer is still set, so the zero height alone makes the image empty.
  dib.ImgH = 0;
  EXPECT_TRUE(RQ().IsEmpty(dib));
}

TEST(RastQueryer, ColourComparisons) {
  // In blue, green, red order the two colours differ by 1 in blue and 2 in red.
  const TBGR24 a{10, 20, 30}, b{11, 20, 28};
  EXPECT_TRUE(RQ().IsEqual_TBGR24(a, a));
  EXPECT_FALSE(RQ().IsEqual_TBGR24(a, b));
  EXPECT_TRUE(RQ().IsEqual_TBGR24_32(a, tagRGBQUAD{10, 20, 30, 99}));  // fourth byte ignored
  EXPECT_FALSE(RQ().IsEqual_TBGR24_32(a, tagRGBQUAD{10, 20, 31, 0}));

  // Strict tolerances: identical colours match with 1, never with 0.
  EXPECT_TRUE(RQ().IsEqual_TBGR24_Tolerance(a, a, 1, 1, 1));
  EXPECT_FALSE(RQ().IsEqual_TBGR24_Tolerance(a, a, 0, 1, 1));
  EXPECT_TRUE(RQ().IsEqual_TBGR24_Tolerance(a, b, 3, 1, 2));   // |dR| 2 < 3, |dB| 1 < 2
  EXPECT_FALSE(RQ().IsEqual_TBGR24_Tolerance(a, b, 2, 1, 2));  // |dR| 2 is not < 2
  // 2^2 + 0 + 1^2 = 5
  EXPECT_TRUE(RQ().IsEqual_TBGR24_TolSquareRGB(a, b, 6));
  // The limit is strict as well: a squared distance of 5 is not below 5.
  EXPECT_FALSE(RQ().IsEqual_TBGR24_TolSquareRGB(a, b, 5));

  // The colour is compared in the reversed layout (red low, alpha 0).
  const TBGR24 px{1, 2, 3};
  EXPECT_TRUE(RQ().IsSameColor01(px, 0x010203));
  // This is the same colour in the usual alpha, red, green, blue order, which must not match.
  EXPECT_FALSE(RQ().IsSameColor01(px, 0xFF030201));
  EXPECT_TRUE(RQ().IsSameColor02(tagRGBQUAD{1, 2, 3, 77}, 0x010203));
  EXPECT_FALSE(RQ().IsSameColor02(tagRGBQUAD{1, 2, 3, 0}, 0x030201));
}

}  // namespace
