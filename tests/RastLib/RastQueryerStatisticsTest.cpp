// Picture statistics of the raster queryer: memory sizes, file extensions, interior
// averages, most frequent differences and the skeleton test.
#include <gtest/gtest.h>

#include <tuple>

#include "FmxBitmap.h"
#include "RastPictures.h"
#include "RastQueryer.h"

namespace {
// Checks the queryer's picture statistics against values worked out by hand, with one shared
// queryer instance serving the tests. Pictures are built in memory, either as row arrays for the
// Scanline calls or as TBitmap objects for the bitmap calls. Results come back through reference
// parameters, while the bool return separates refused input from a picture that merely has nothing
// to measure. The averages and differences are expected from interior pixels, so the small
// pictures are sized to leave one or two pixels inside the border.
TRastQueryer& Q() { return *TRastQueryer::Instance(); }
}  // namespace

TEST(QueryerSizes, BytesAndMegabytes) {
  EXPECT_DOUBLE_EQ(Q().BitmapSize_Byte(10, 20, TPixelFormat::BGR), 600);
  // 40000 x 40000 x 4 does not fit 32 bits.
  EXPECT_DOUBLE_EQ(Q().BitmapSize_Byte(40000, 40000, TPixelFormat::BGRA), 6.4e9);
  // 1024 x 1024 pixels of 8 bytes are 8388608 bytes, which gives 8 because a megabyte here is
  // 1048576 bytes.
  EXPECT_DOUBLE_EQ(Q().BitmapSize_MB00(1024, 1024, TPixelFormat::RGBA16), 8);
  TBitmap bmp(512, 1024, TPixelFormat::A);
  EXPECT_DOUBLE_EQ(Q().BitmapSize_MB(&bmp), 0.5);
  EXPECT_DOUBLE_EQ(Q().BitmapSize_MB(nullptr), 0);
}

TEST(QueryerExtensions, CaseAndDot) {
  struct Case {
    const char* ext;
    bool raster;
  };
  // Case is ignored, but the text must be the whole extension with its leading dot: a missing dot,
  // a trailing space or a file name in front makes the match fail.
  const Case cases[] = {{".PNG", true}, {"png", false}, {".png", true}, {".TiFf", true}, {".rlex", true},
                        {".jpeg", false}, {"", false}, {".", false}, {".bmp ", false}, {"X.bmp", false}};
  for (const Case& c : cases) EXPECT_EQ(Q().IsRasterFile_ByExt(c.ext), c.raster) << '"' << c.ext << '"';
}

TEST(QueryerAverage, InteriorOnly) {
  // A bright frame around a dark interior: the frame is left out.
  TPicture24 p(5, 4, {255, 255, 255});
  // The pixel fields run blue, green, red, so x lands in blue and y * 2 in red.
  for (int32_t y = 1; y < 3; ++y)
    for (int32_t x = 1; x < 4; ++x) p.At(x, y) = TBGR24{static_cast<uint8_t>(x), 10, static_cast<uint8_t>(y * 2)};
  // Starting at 9, a value none of the expected averages has, exposes an output that is never
  // written.
  uint8_t r = 9, g = 9, b = 9;
  ASSERT_TRUE(Q().GetAverageRGB_Scanline24(p.Lines, p.W, p.H, r, g, b));
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(3, 10, 2));  // red 3, blue (1+2+3)*2/6 = 2
  TPicture24 three(3, 3, {200, 200, 200});
  three.At(1, 1) = TBGR24{1, 2, 3};
  ASSERT_TRUE(Q().GetAverageRGB_Scanline24(three.Lines, 3, 3, r, g, b));
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(3, 2, 1));
  // A 2 x 2 picture has no interior. The call still succeeds and gives black, so a zero pixel
  // count must not reach a division.
  TPicture24 two(2, 2, {200, 200, 200});
  EXPECT_TRUE(Q().GetAverageRGB_Scanline24(two.Lines, 2, 2, r, g, b));
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(0, 0, 0));
  // Missing rows are an error, unlike the empty interior just above.
  EXPECT_FALSE(Q().GetAverageRGB_Scanline24(TPConstBGR24sArray{}, 2, 2, r, g, b));
  // Ties to even: (1 + 2) / 2 = 1.5 gives 2, (2 + 3) / 2 = 2.5 gives 2.
  TPicture24 four(4, 3);
  four.At(1, 1) = TBGR24{1, 2, 0};
  four.At(2, 1) = TBGR24{2, 3, 0};
  Q().GetAverageRGB_Scanline24(four.Lines, 4, 3, r, g, b);
  EXPECT_EQ(std::tuple(b, g), std::tuple(2, 2));
}

// A white 4096 x 4096 picture: channel sums pass 2^32. Every row points at one buffer.
TEST(QueryerAverage, LargeWhitePictureDoesNotOverflow) {
  std::vector<TBGR24> row(4096, cWhiteBGR24);
  // The interior has 4094 x 4094 pixels, so each channel sums to 4274013180, more than a signed
  // 32-bit integer holds.
  const TPConstBGR24sArray lines(4096, row.data());
  uint8_t r, g, b;
  ASSERT_TRUE(Q().GetAverageRGB_Scanline24(lines, 4096, 4096, r, g, b));
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(255, 255, 255));
}

TEST(QueryerAverage, BitmapForms) {
  TBitmap bgr(3, 3, TPixelFormat::BGR);
  bgr.Clear(0xFF0A141E);
  uint8_t r, g, b;
  ASSERT_TRUE(Q().GetAverageRGB_TBitmap(&bgr, r, g, b));
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(10, 20, 30));
  TBitmap idx(3, 3, TPixelFormat::A);
  TBitmapColorTable table = GreyColorTable();
  // The pixels are still index 0, so the average must come from this table entry and not from the
  // raw index.
  table[0] = 0xFF0A141E;
  idx.SetColorTable(table);
  ASSERT_TRUE(Q().GetAverageRGB_TBitmap(&idx, r, g, b));
  EXPECT_EQ(std::tuple(r, g, b), std::tuple(10, 20, 30));
  TBitmap bgra(3, 3);
  EXPECT_FALSE(Q().GetAverageRGB_TBitmap(&bgra, r, g, b));
}

TEST(QueryerMostDiffer, ShiftedPictureAndWrap) {
  // b = a + (5, -3, 0) almost everywhere, a few pixels differ otherwise.
  const TPicture24 a = RandomPicture24(20, 20, 5, 64);
  TPicture24 b = a;
  for (TBGR24& c : b.Px) {
    // Clamping makes reds above 250 and greens below 3 shift by less, so a mean difference would
    // miss the expected values while the most frequent one hits them.
    c.R = static_cast<uint8_t>(std::min(255, c.R + 5));
    c.G = static_cast<uint8_t>(std::max(0, c.G - 3));
  }
  int8_t dR, dG, dB;
  ASSERT_TRUE(Q().GetMostDifferRGB_Scanline24(a.Lines, b.Lines, 20, 20, dR, dG, dB));
  EXPECT_EQ(std::tuple(dR, dG, dB), std::tuple(5, -3, 0));
  ASSERT_TRUE(Q().GetMostDifferRGB_Scanline24(a.Lines, a.Lines, 20, 20, dR, dG, dB));
  EXPECT_EQ(std::tuple(dR, dG, dB), std::tuple(0, 0, 0));
  struct Case {
    uint8_t a, b;
    int8_t d;
  };
  // The difference is b - a wrapped to a signed byte: 128 - 0 becomes -128, and 71 - 200 = -129
  // becomes 127.
  for (const Case& c : {Case{0, 128, -128}, Case{200, 71, 127}, Case{0, 200, -56}, Case{10, 137, 127}}) {
    TPicture24 p(3, 3, {c.a, 0, 0}), q(3, 3, {c.b, 0, 0});
    ASSERT_TRUE(Q().GetMostDifferRGB_Scanline24(p.Lines, q.Lines, 3, 3, dR, dG, dB));
    EXPECT_EQ(dB, c.d) << int(c.a) << " -> " << int(c.b);
  }
  // Ties go to the smallest difference.
  TPicture24 p(4, 3), q(4, 3);
  // The two interior pixels now differ by 9 and by 0 - 4 = -4, one vote each.
  q.At(1, 1).B = 9;
  q.At(2, 1).B = 0;
  p.At(2, 1).B = 4;
  ASSERT_TRUE(Q().GetMostDifferRGB_Scanline24(p.Lines, q.Lines, 4, 3, dR, dG, dB));
  EXPECT_EQ(dB, -4);
  // Bitmaps of unequal height cannot be compared pixel by pixel and are refused.
  TBitmap x(3, 3, TPixelFormat::BGR), y(3, 4, TPixelFormat::BGR);
  EXPECT_FALSE(Q().GetMostDifferRGB_TBitmap(&x, &y, dR, dG, dB));
}

TEST(QueryerSkeleton, FiveByFiveBlocks) {
  const TColorTable table{};
  TPicture8 five(5, 5, 1);
  five.At(0, 0) = 0;  // the background
  EXPECT_TRUE(Q().IsSkeleton_Scanline8(five.Lines, 5, 5, table));
  // The 5 x 5 blocks starting at (1, 0), (0, 1) and (1, 1) miss the corner, so they hold no
  // background.
  TPicture8 six(6, 6, 1);  // no background pixel but (0, 0) itself
  six.At(0, 0) = 0;
  EXPECT_FALSE(Q().IsSkeleton_Scanline8(six.Lines, 6, 6, table));
  // Lines of width 4 in a background: no 5 x 5 block off it.
  TPicture8 lines(12, 12, 0);
  for (int32_t y = 2; y < 12; ++y)
    for (int32_t x = 3; x < 7; ++x) lines.At(x, y) = 7;
  EXPECT_TRUE(Q().IsSkeleton_Scanline8(lines.Lines, 12, 12, table));
  for (int32_t y = 2; y < 7; ++y) lines.At(7, y) = 7;  // now a 5 x 5 block
  EXPECT_FALSE(Q().IsSkeleton_Scanline8(lines.Lines, 12, 12, table));
  // With a side below 5 no block fits, so the answer is true without any block to examine.
  TPicture8 low(30, 4, 1);
  EXPECT_TRUE(Q().IsSkeleton_Scanline8(low.Lines, 30, 4, table));
  TPicture8 narrow(4, 30, 1);
  EXPECT_TRUE(Q().IsSkeleton_Scanline8(narrow.Lines, 4, 30, table));
  EXPECT_FALSE(Q().IsSkeleton_Scanline8(TPConstRGB8sArray{}, 4, 30, table));
  TBitmap bgr(6, 6, TPixelFormat::BGR);
  EXPECT_FALSE(Q().IsSkeleton_TBitmap(&bgr));
  TBitmap idx(6, 6, TPixelFormat::A);
  EXPECT_TRUE(Q().IsSkeleton_TBitmap(&idx));  // all background
}
