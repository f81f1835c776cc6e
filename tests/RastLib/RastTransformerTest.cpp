// Resampling and power-of-two regularisation of the raster transformer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "FmxBitmap.h"
#include "RastTransformer.h"
#include "TestBitmaps.h"

namespace {

// Dereferences the shared instance without a null check, so the instance must exist before a test
// body runs.
TRastTransformer& Transformer() { return *TRastTransformer::Instance(); }

// A bitmap whose pixel (x, y) has the colour Code(x, y).
TAlphaColor Code(int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y); }

// Fills a new bitmap through one write mapping and unmaps it before returning, so the tests can
// map it again. The colour of a resampled pixel then tells which source pixel it came from. That
// holds while y stays below 256, as Code(0, 256) equals Code(1, 0); the 100 x 300 case goes past
// this but reads just pixel (0, 0).
TBitmap Coded(int32_t w, int32_t h, TPixelFormat fmt = TPixelFormat::BGRA) {
  TBitmap bmp(w, h, fmt);
  TBitmapData d;
  bmp.Map(TMapAccess::Write, d);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) d.SetPixel(x, y, Code(x, y));
  bmp.Unmap(d);
  return bmp;
}

using TSize = std::tuple<int32_t, int32_t>;
TSize SizeOf(const TBitmap& b) { return {b.Width(), b.Height()}; }

}  // namespace

TEST(RegularBitmap_PowerOf2, NearerPowerOfTwoPerSide) {
  struct Case {
    int32_t w, h, newW, newH;
  };
  // Each side is treated alone: 100 is 28 from 128 and 36 from 64, so it grows, while 300 is 44
  // from 256 and shrinks. A side halfway between two powers goes up: 3 becomes 4, 6 becomes 8 and
  // 48 becomes 64.
  const Case cases[] = {
      {100, 300, 128, 256}, {3, 5, 4, 4}, {6, 1, 8, 1}, {1, 1, 1, 1}, {2, 2, 2, 2}, {64, 48, 64, 64}, {12, 24, 16, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    TBitmap bmp = Coded(c.w, c.h);
    Transformer().RegularBitmap_PowerOf2(&bmp);
    EXPECT_EQ(SizeOf(bmp), TSize(c.newW, c.newH));
    EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::BGRA);
    EXPECT_EQ(PixelAt(bmp, 0, 0), Code(0, 0));
  }
  // An empty bitmap must stay 0 x 0. The null call has no expectation after it; it passes by
  // returning.
  TBitmap empty;
  Transformer().RegularBitmap_PowerOf2(&empty);
  EXPECT_EQ(SizeOf(empty), TSize(0, 0));
  Transformer().RegularBitmap_PowerOf2(nullptr);
}

TEST(BmpResize, TargetSizes) {
  struct Case {
    const char* name;
    std::function<bool(TBitmap&, TBitmap&)> call;
    bool ok;
    TSize size;  // of the target afterwards
  };
  // The refused calls expect 1 x 1, the size the target is created with, so a refusal must leave
  // the target as it was. At scale 0.01 the sides would be 0.1 and 0.05, which both round to 0.
  const Case cases[] = {
      {"to a size", [](TBitmap& o, TBitmap& n) { return Transformer().BmpResize(&o, &n, 7, 3); }, true, {7, 3}},
      {"by a scale", [](TBitmap& o, TBitmap& n) { return Transformer().BmpResize(&o, &n, 0.5); }, true, {5, 2}},
      {"by a scale, halves to even", [](TBitmap& o, TBitmap& n) { return Transformer().BmpResize(&o, &n, 0.25); },
       true, {2, 1}},
      {"into the target's size", [](TBitmap& o, TBitmap& n) { n.SetSize(3, 9); return Transformer().BmpResize(&o, &n); },
       true, {3, 9}},
      {"zero width", [](TBitmap& o, TBitmap& n) { return Transformer().BmpResize(&o, &n, 0, 3); }, false, {1, 1}},
      {"negative height", [](TBitmap& o, TBitmap& n) { return Transformer().BmpResize(&o, &n, 3, -2); }, false, {1, 1}},
      {"scale 0", [](TBitmap& o, TBitmap& n) { return Transformer().BmpResize(&o, &n, 0.0); }, false, {1, 1}},
      {"negative scale", [](TBitmap& o, TBitmap& n) { return Transformer().BmpResize(&o, &n, -1.0); }, false, {1, 1}},
      {"scale rounding to 0", [](TBitmap& o, TBitmap& n) { return Transformer().BmpResize(&o, &n, 0.01); }, false,
       {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap src = Coded(10, 5);  // 10 x 5: 0.5 gives 5 x Round(2.5) = 5 x 2, 0.25 gives Round(2.5) x 1
    TBitmap dst(1, 1);
    EXPECT_EQ(c.call(src, dst), c.ok);
    EXPECT_EQ(SizeOf(dst), c.size);
    EXPECT_EQ(SizeOf(src), TSize(10, 5));
  }
  TBitmap src = Coded(4, 4), empty;
  EXPECT_FALSE(Transformer().BmpResize(&src, nullptr, 2, 2));
  EXPECT_FALSE(Transformer().BmpResize(&empty, &src, 2, 2));
  EXPECT_EQ(SizeOf(src), TSize(4, 4));
}

TEST(BmpResize, NearestNeighbourByTruncation) {
  // 5 x 3 from 2 x 2: columns Trunc(x * 0.4) = 0 0 0 1 1, rows Trunc(y * 2 / 3) = 0 0 1.
  TBitmap up = Coded(2, 2), big;
  ASSERT_TRUE(Transformer().BmpResize(&up, &big, 5, 3));
  const int32_t cols[] = {0, 0, 0, 1, 1}, rows[] = {0, 0, 1};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(big, x, y), Code(cols[x], rows[y])) << x << "," << y;

  // 3 x 2 from 9 x 7: columns 0 3 6, rows Trunc(y * 3.5) = 0 3.
  TBitmap down = Coded(9, 7), small;
  ASSERT_TRUE(Transformer().BmpResize(&down, &small, 3, 2));
  EXPECT_EQ(PixelAt(small, 2, 1), Code(6, 3));
  EXPECT_EQ(PixelAt(small, 1, 0), Code(3, 0));

  // In place, through a copy.
  ASSERT_TRUE(Transformer().BmpResize(&down, 18, 14));
  EXPECT_EQ(SizeOf(down), TSize(18, 14));
  // Column 17 reads Trunc(17 * 0.5) = 8 and row 13 reads Trunc(6.5) = 6. Halving afterwards takes
  // the even columns and rows, so column 5 reads enlarged column 10, which holds source column 5,
  // and the 9 x 7 picture comes back.
  EXPECT_EQ(PixelAt(down, 17, 13), Code(8, 6));
  ASSERT_TRUE(Transformer().BmpResize(&down, 0.5));
  EXPECT_EQ(SizeOf(down), TSize(9, 7));
  EXPECT_EQ(PixelAt(down, 5, 4), Code(5, 4));
}

TEST(BmpResize, FormatsAreKeptOrConverted) {
  // The target takes the source's format; 3-byte, 1-byte (with its colour table) and 1-bit
  // pixels are copied whole.
  TBitmap bgr = Coded(4, 4, TPixelFormat::BGR), out(2, 2, TPixelFormat::RGBA);
  ASSERT_TRUE(Transformer().BmpResize(&bgr, &out, 8, 2));
  EXPECT_EQ(out.PixelFormat(), TPixelFormat::BGR);
  EXPECT_EQ(PixelAt(out, 7, 1), Code(3, 2));

  TBitmap indexed(4, 1, TPixelFormat::A);
  TBitmapColorTable table = GreyColorTable();
  table[3] = 0xFF112233;
  indexed.SetColorTable(table);
  indexed.Bits()[2] = 3;
  TBitmap indexedOut;
  ASSERT_TRUE(Transformer().BmpResize(&indexed, &indexedOut, 8, 1));
  EXPECT_EQ(indexedOut.PixelFormat(), TPixelFormat::A);
  // Column 5 reads source column 2, whose index 3 finds the changed table entry, so the colour
  // table must travel with the indices. Column 3 reads column 1, still at index 0.
  EXPECT_EQ(PixelAt(indexedOut, 5, 0), 0xFF112233u);
  EXPECT_EQ(PixelAt(indexedOut, 3, 0), GreyColorTable()[0]);

  // Nine pixels need a second byte per row, with the leftmost pixel in the top bit. Doubling the
  // width spreads source pixel 0 over columns 0 and 1, and pixel 8 over columns 16 and 17.
  TBitmap mono(9, 2, TPixelFormat::L);
  mono.Bits()[0] = 0x80;  // pixel 0 of row 0 black
  mono.Bits()[1] = 0x80;  // pixel 8 of row 0 black
  TBitmap monoOut;
  ASSERT_TRUE(Transformer().BmpResize(&mono, &monoOut, 18, 1));
  EXPECT_EQ(monoOut.PixelFormat(), TPixelFormat::L);
  for (int32_t x = 0; x < 18; ++x)
    EXPECT_EQ(PixelAt(monoOut, x, 0), (x <= 1 || x >= 16) ? TAlphaColors::Black : TAlphaColors::White) << x;

  // Resampling into a target of another format converts each pixel's colour.
  TBitmap converted(2, 2, TPixelFormat::RGB);
  // BmpResizeEX keeps the target's own size and format, unlike BmpResize, which replaced RGBA with
  // BGR above. Pixel (1, 1) of 2 x 2 reads (2, 2) of 4 x 4.
  ASSERT_TRUE(Transformer().BmpResizeEX(&bgr, &converted));
  EXPECT_EQ(converted.PixelFormat(), TPixelFormat::RGB);
  EXPECT_EQ(PixelAt(converted, 1, 1), Code(2, 2));
}

TEST(BmpResize, ResamplerRefusals) {
  TBitmap src = Coded(3, 3), none;
  EXPECT_FALSE(Transformer().BmpResizeEX(&src, &none));
  EXPECT_FALSE(Transformer().BmpResizeEX(&none, &src));
  EXPECT_FALSE(Transformer().BmpResizeEX(nullptr, &src));
  // Source and target may be the same bitmap. The map count of 0 afterwards shows that mapping and
  // unmapping stayed in balance.
  EXPECT_TRUE(Transformer().BmpResizeEX(&src, &src));
  EXPECT_EQ(PixelAt(src, 2, 1), Code(2, 1));
  EXPECT_EQ(src.MapCount(), 0);
}

// A target past the store limit is refused before anything is allocated: neither bitmap
// changes.
TEST(BmpResize, TargetsPastTheLimitAreRefused) {
  TBitmap src = Coded(3, 3), dest = Coded(2, 2);
  // At four bytes a pixel this width needs 4294967300 bytes, which would wrap to 4 in 32-bit
  // arithmetic, so the call catches a limit test done in 32 bits.
  EXPECT_FALSE(Transformer().BmpResize(&src, 1073741825, 1));
  EXPECT_FALSE(Transformer().BmpResize(&src, &dest, INT32_MAX, INT32_MAX));
  EXPECT_FALSE(Transformer().BmpResize(&src, &dest, 1e12));
  EXPECT_EQ(SizeOf(src), TSize(3, 3));
  EXPECT_EQ(SizeOf(dest), TSize(2, 2));
  EXPECT_EQ(PixelAt(src, 2, 1), Code(2, 1));
  EXPECT_EQ(PixelAt(dest, 1, 1), Code(1, 1));
}

TEST(RastTransformer, Settings) {
  EXPECT_EQ(Transformer().UnitFileName(), "TRastTransformer");
  EXPECT_EQ(Transformer().CanvasFillColor(), 0xFF000000u);
}
