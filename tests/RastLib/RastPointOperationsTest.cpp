// Point and two-picture operations of the raster processor, and the histograms of the
// raster manager they rest on.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "FmxBitmap.h"
#include "RastManager.h"
#include "RastPictures.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastRandom.h"
#include "RastRowBand.h"
#include "TestBitmaps.h"

namespace {

// Checks point operations, two-picture operations and histograms against values worked out by hand
// or against the rule restated pixel by pixel. The scan-line calls write through the row pointers
// into the picture's own pixels, so tests that need the input again work on a copy. The
// colour-table and bitmap forms are held to the scan-line results. The random seed and the thread
// count live outside the pictures, so tests that depend on them set them right before the call.
TRastProcessor& P() { return *TRastProcessor::Instance(); }
TRastManager& M() { return *TRastManager::Instance(); }

// Gives the channels in R, G, B order, while a braced TBGR24 lists B, G, R. As ints they also
// print as numbers when a check fails.
std::tuple<int, int, int> Rgb(const TBGR24& c) { return {c.R, c.G, c.B}; }

constexpr TAlphaColor kMarkColour = 0xFF102030;

// A one-row picture of the given pixels.
TPicture24 Row(std::initializer_list<TBGR24> px) {
  // The constructor has already bound the row pointer; the copy only overwrites existing elements,
  // so the vector does not move and the pointer stays valid.
  TPicture24 p(static_cast<int32_t>(px.size()), 1);
  std::copy(px.begin(), px.end(), p.Px.begin());
  return p;
}

// A colour table whose entries are the pixels of a picture (the rest black).
TColorTable TableOf(const TPicture24& p) {
  TColorTable t{};
  // Entries past the last pixel stay zero in all four bytes, while the filled ones carry 0x5A as
  // the fourth byte.
  for (size_t i = 0; i < p.Px.size() && i < 256; ++i) t[i] = tagRGBQUAD{p.Px[i].B, p.Px[i].G, p.Px[i].R, 0x5A};
  return t;
}

}  // namespace

TEST(Brightness, SaturatesAtBothEnds) {
  struct Case {
    const char* name;
    int16_t v;
    TBGR24 in, out;
  };
  const Case cases[] = {
      {"+10", 10, {0, 10, 250}, {10, 20, 255}},
      {"+300 is +255", 300, {0, 1, 2}, {255, 255, 255}},
      {"-300 is -255", -300, {255, 254, 200}, {0, 0, 0}},
      {"-20", -20, {10, 30, 255}, {0, 10, 235}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 20 pixels, so the 16-byte steps and the tail both run.
    TPicture24 p(20, 2, c.in);
    // The amount is added to each channel and the sum clamped to 0 ... 255: 250 + 10 = 260 gives
    // 255, and 10 - 20 gives 0. A row here has 60 bytes, three 16-byte steps and 12 bytes left
    // over.
    ASSERT_TRUE(P().Brightness_Scanline24(p.Lines, p.W, p.H, c.v));
    for (const TBGR24& px : p.Px) EXPECT_EQ(Rgb(px), Rgb(c.out));
  }
}

TEST(PointOperations, ScanlineRefusals) {
  TPicture24 p(2, 2);
  const TPConstBGR24sArray none;
  EXPECT_FALSE(P().Brightness_Scanline24(none, 2, 2, 1));
  // The width must be refused before a row is touched, because the rows behind these pointers are
  // only two pixels long.
  EXPECT_FALSE(P().Invert_Scanline24(p.Lines, cMaxRowPixels + 1, 2));
  EXPECT_FALSE(P().Dichotomy_Scanline24(p.Lines, 2, 3, 1));  // fewer rows than the height
  // A picture without pixels counts as done, not as refused, although the same call with too few
  // rows fails.
  EXPECT_TRUE(P().Dichotomy_Scanline24(p.Lines, 0, 0, 1));
}

TEST(Contrast, PullsOntoAndPushesFromTheThreshold) {
  // Red channel mean: (10 + 50 + 90) / 3 = 50.
  TPicture24 p = Row({{0, 0, 10}, {0, 0, 50}, {0, 0, 90}});
  TPicture24 q = p;
  ASSERT_TRUE(P().Contrast_Scanline24(q.Lines, q.W, q.H, 0));
  EXPECT_EQ(q, p);
  // The amount is larger than the distance of any red value from 50, so this also shows that the
  // pull stops at the threshold and does not cross it.
  ASSERT_TRUE(P().Contrast_Scanline24(q.Lines, q.W, q.H, -255));
  for (const TBGR24& c : q.Px) EXPECT_EQ(c.R, 50);
  q = p;
  ASSERT_TRUE(P().Contrast_Scanline24(q.Lines, q.W, q.H, 30));
  EXPECT_EQ(q.At(0, 0).R, 0);   // 10 - 30, clamped
  EXPECT_EQ(q.At(1, 0).R, 20);  // at the threshold counts as below
  EXPECT_EQ(q.At(2, 0).R, 120);
  // A picture of width 0 has an empty histogram: threshold 0, no crash.
  EXPECT_TRUE(P().Contrast_Scanline24(q.Lines, 0, 1, 40));
}

TEST(Posterize, MaskInEightBits) {
  struct Case {
    const char* name;
    uint8_t level;
    bool enhance;
    uint8_t out;
  };
  // 0x9F is 1001 1111 in binary. Level 3 clears the low three bits, giving 0x98, and enhancing
  // sets them instead, giving 0x9F again. Because that equals the input, the level 7 case is the
  // one that shows bits being set: 0x80 with seven ones below is 0xFF. Only the low three bits of
  // the level count, so 11 acts as 3.
  const Case cases[] = {
      {"level 3", 3, false, 0x98},
      {"level 3 enhanced", 3, true, 0x9F},
      {"level 0 keeps", 0, false, 0x9F},
      {"level 11 is 3", 11, false, 0x98},
      {"level 7 enhanced", 7, true, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPicture24 p = Row({{0x9F, 0x9F, 0x9F}});
    ASSERT_TRUE(P().Posterize_Scanline24(p.Lines, 1, 1, rgbRed | rgbBlue, c.level, c.level, c.level, c.enhance));
    EXPECT_EQ(p.At(0, 0).R, c.out);
    EXPECT_EQ(p.At(0, 0).B, c.out);
    EXPECT_EQ(p.At(0, 0).G, 0x9F);  // not in the set
  }
}

TEST(GrayLevelize, LevelFiveTableTiesToEven) {
  TPicture24 p(256, 1);
  // All three channels are equal, so the mean of a pixel is its index and each grey level is tried
  // once.
  for (int32_t i = 0; i < 256; ++i) p.At(i, 0) = TBGR24{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
  ASSERT_TRUE(P().GrayLevelize_Scanline24(p.Lines, p.W, p.H, 5, gsRGB));
  for (int32_t i = 0; i < 256; ++i) {
    // The step is 255 / 5 = 51. The first band goes to 0 and the last to 255, the others to their
    // middle: 1.5 * 51 = 76.5 gives 76, 2.5 * 51 = 127.5 gives 128, 3.5 * 51 = 178.5 gives 178.
    // Rounding halves upwards would break the first and third of these.
    const int expected = i <= 50 ? 0 : i <= 101 ? 76 : i <= 152 ? 128 : i <= 203 ? 178 : 255;
    ASSERT_EQ(p.At(i, 0).R, expected) << "grey " << i;
    ASSERT_EQ(p.At(i, 0).B, expected);
  }
}

TEST(ColorLevelize, LevelsBetweenTheChannelExtremes) {
  // Red spans 100 ... 200; level 4: step 25, every middle value maps to a rounded multiple
  // of the step (the minimum is not added), everything from g = 4 on to 200.
  TPicture24 p = Row({{7, 0, 100}, {7, 0, 120}, {7, 0, 200}, {7, 0, 130}});
  ASSERT_TRUE(P().ColorLevelize_Scanline24(p.Lines, p.W, p.H, 4));
  // Even the smallest red ends at the largest, since 100, measured from 0 and not from the
  // minimum, is already four steps of 25.
  EXPECT_EQ(p.At(0, 0).R, 200);
  EXPECT_EQ(p.At(1, 0).R, 200);
  EXPECT_EQ(p.At(2, 0).R, 200);
  // Blue holds one value only, green too: they stay.
  EXPECT_EQ(p.At(3, 0).B, 7);
  EXPECT_EQ(p.At(3, 0).G, 0);
  // Red spanning 0 ... 200 at level 4: step 50; 60 has g = 2, Round(1.5 * 50) = 75.
  TPicture24 q = Row({{0, 0, 0}, {0, 0, 60}, {0, 0, 10}, {0, 0, 200}});
  ASSERT_TRUE(P().ColorLevelize_Scanline24(q.Lines, q.W, q.H, 4));
  EXPECT_EQ(q.At(1, 0).R, 75);
  // 10 lies in the first step, which goes to 0 and not to its middle, 25.
  EXPECT_EQ(q.At(2, 0).R, 0);
  EXPECT_EQ(q.At(3, 0).R, 200);
}

TEST(PointOperations, GreyIntervalDichotomyExtractInvertReplace) {
  // The middle pixel is R 30, G 60, B 90 with the mean 60; most of the checks below turn on it.
  TPicture24 p = Row({{0, 0, 0}, {90, 60, 30}, {255, 255, 255}});
  TPicture24 q = p;
  // The greys are 0, 60 and 255. Once the bounds are put in order as 50 and 200, the outer two are
  // clamped to them and 60 passes unchanged.
  ASSERT_TRUE(P().GrayInterval_Scanline24(q.Lines, q.W, q.H, 200, 50));  // swapped bounds
  EXPECT_EQ(Rgb(q.At(0, 0)), std::tuple(50, 50, 50));
  EXPECT_EQ(Rgb(q.At(1, 0)), std::tuple(60, 60, 60));
  EXPECT_EQ(Rgb(q.At(2, 0)), std::tuple(200, 200, 200));
  q = p;
  // Thresholds 61 and 60 enclose the grey value 60: below the threshold is black, equal to it is
  // already white.
  ASSERT_TRUE(P().Dichotomy_Scanline24(q.Lines, q.W, q.H, 61));
  EXPECT_EQ(Rgb(q.At(1, 0)), std::tuple(0, 0, 0));
  q = p;
  ASSERT_TRUE(P().Dichotomy_Scanline24(q.Lines, q.W, q.H, 60));
  EXPECT_EQ(Rgb(q.At(1, 0)), std::tuple(255, 255, 255));
  q = p;
  // With three zero extents even the exact centre colour is outside the box, so the whole picture
  // turns black. Extents of 1 are enough to let the centre through.
  ASSERT_TRUE(P().ExtractRGB_Scanline24(q.Lines, q.W, q.H, 30, 60, 90, 0, 0, 0));  // empty box
  for (const TBGR24& c : q.Px) EXPECT_EQ(c, cBlackBGR24);
  q = p;
  ASSERT_TRUE(P().ExtractRGB_Scanline24(q.Lines, q.W, q.H, 30, 60, 90, 1, 1, 1));
  EXPECT_EQ(q.At(1, 0), p.At(1, 0));
  EXPECT_EQ(q.At(2, 0), cBlackBGR24);
  q = p;
  // This is the counterpart of the extraction: the same box now turns black and the pixels outside
  // it stay.
  ASSERT_TRUE(P().DeleteRGB_Scanline24(q.Lines, q.W, q.H, 30, 60, 90, 1, 1, 1));
  EXPECT_EQ(q.At(1, 0), cBlackBGR24);
  EXPECT_EQ(q.At(2, 0), p.At(2, 0));
  q = p;
  ASSERT_TRUE(P().Invert_Scanline24(q.Lines, q.W, q.H));
  EXPECT_EQ(Rgb(q.At(1, 0)), std::tuple(225, 195, 165));
  q = p;
  const TAlphaColor other = 0xFF010203;
  // 0xFF1E3C5A is the middle pixel's colour. The pointer supplies a second colour for the pixels
  // that do not match.
  ASSERT_TRUE(P().ReplaceColor_Scanline24(q.Lines, q.W, q.H, 0xFF1E3C5A, 0xFF112233, &other));
  EXPECT_EQ(Rgb(q.At(1, 0)), std::tuple(0x11, 0x22, 0x33));
  EXPECT_EQ(Rgb(q.At(0, 0)), std::tuple(1, 2, 3));
  q = p;
  ASSERT_TRUE(P().RGBChannel_Scanline24(q.Lines, q.W, q.H, rgbGreen));
  EXPECT_EQ(Rgb(q.At(1, 0)), std::tuple(0, 60, 0));
  q = p;
  // Each channel moves away from the grey value 60 by its own distance: red 30 - 30 = 0, green
  // stays 60, blue 90 + 30 = 120.
  ASSERT_TRUE(P().Saturation_Scanline24(q.Lines, q.W, q.H, 255));  // f = 60, x = 1
  EXPECT_EQ(Rgb(q.At(1, 0)), std::tuple(0, 60, 120));
}

// Rows long enough for the 16-pixel steps: every pixel by the rule, at every threshold
// around the grey levels present.
TEST(Dichotomy, EveryPixelByTheRule) {
  // 37 pixels make two 16-pixel steps and a tail of 5 in each row.
  const TPicture24 src = RandomPicture24(37, 3, 12);
  for (int32_t t : {0, 1, 85, 127, 128, 200, 255}) {
    TPicture24 p = src;
    ASSERT_TRUE(P().Dichotomy_Scanline24(p.Lines, p.W, p.H, static_cast<uint8_t>(t)));
    for (size_t i = 0; i < p.Px.size(); ++i) {
      const TBGR24 c = src.Px[i];
      // The division drops the remainder before the comparison: at threshold 85 a channel sum of
      // 254 gives 84 and black, a sum of 255 gives 85 and white. Threshold 0 makes every pixel
      // white, and 255 leaves only pure white ones white.
      const uint8_t v = (c.R + c.G + c.B) / 3 < t ? 0 : 255;
      ASSERT_EQ(p.Px[i], (TBGR24{v, v, v})) << "threshold " << t << " pixel " << i;
    }
  }
}

// Every family member computes what the scan-line member computes on the same colours:
// the colour-table member on 256 entries, the bitmap members through rows or the table.
TEST(PointOperations, FamiliesAgreeWithTheScanlineForm) {
  // One operation in its three container forms. The lambdas capture nothing, so they convert to
  // plain function pointers, and the arguments are fixed inside them; all three forms therefore
  // run with the same settings.
  struct Op {
    const char* name;
    bool (*rows)(const TPConstBGR24sArray&, int32_t, int32_t);
    bool (*table)(TColorTable&);
    bool (*bmp)(TBitmap*);
  };
#define OP(name, args)                                                                                          \
  Op{#name, [](const TPConstBGR24sArray& l, int32_t w, int32_t h) { return P().name##_Scanline24(l, w, h, args); }, \
     [](TColorTable& t) { return P().name##_TColorTable(t, args); },                                            \
     [](TBitmap* b) { return P().name##_TBitmap(b, args); }}
// A plain comma would split the argument list of OP. This name is expanded only after the
// arguments have been separated, so several values can travel as one.
#define COMMA ,
  const Op ops[] = {
      OP(AddRGB, 20 COMMA - 30 COMMA 40),
      OP(Brightness, -77),
      OP(Contrast, 60),
      OP(Saturation, -90),
      OP(RGBChannel, rgbRed | rgbGreen),
      OP(ExtractRGB, 128 COMMA 128 COMMA 128 COMMA 90 COMMA 100 COMMA 110),
      OP(DeleteRGB, 128 COMMA 128 COMMA 128 COMMA 90 COMMA 100 COMMA 110),
      OP(ExtractSkinColor, 20 COMMA 200 COMMA 40 COMMA 220),
      OP(Posterize, rgbAll COMMA 2 COMMA 4 COMMA 6 COMMA true),
      OP(ColorLevelize, 5),
      OP(GrayInterval, 40 COMMA 180),
      OP(Dichotomy, 100),
  };
#undef OP
#undef COMMA
  // Contrast and ColorLevelize depend on the mean or the extremes of all the colours. The picture
  // must therefore hold exactly as many pixels as the table has entries, since black filler
  // entries would shift those values and the forms would disagree.
  const TPicture24 source = RandomPicture24(16, 16, 7);  // 256 pixels: one per table entry
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    TPicture24 rows = source;
    ASSERT_TRUE(op.rows(rows.Lines, rows.W, rows.H));
    TColorTable table = TableOf(source);
    ASSERT_TRUE(op.table(table));
    for (size_t i = 0; i < 256; ++i) {
      ASSERT_EQ(table[i].rgbBlue, rows.Px[i].B) << "entry " << i;
      ASSERT_EQ(table[i].rgbGreen, rows.Px[i].G);
      ASSERT_EQ(table[i].rgbRed, rows.Px[i].R);
    }
    // "BGR" bitmap through its rows.
    TBitmap bgr(16, 16, TPixelFormat::BGR);
    // Copied row by row because a bitmap row may take more bytes than its 16 * 3 = 48 bytes of
    // pixels.
    for (int32_t y = 0; y < 16; ++y) std::memcpy(bgr.Bits() + y * bgr.Pitch(), &source.Px[y * 16], 48);
    ASSERT_TRUE(op.bmp(&bgr));
    for (int32_t y = 0; y < 16; ++y) ASSERT_EQ(std::memcmp(bgr.Bits() + y * bgr.Pitch(), &rows.Px[y * 16], 48), 0);
    // "A" bitmap through its colour table, the indices unchanged.
    TBitmap idx(16, 16, TPixelFormat::A);
    TBitmapColorTable ct;
    for (size_t i = 0; i < 256; ++i)
      ct[i] = 0xFF000000u | source.Px[i].R << 16 | source.Px[i].G << 8 | source.Px[i].B;
    idx.SetColorTable(ct);
    // Pixel i gets index i, so each table entry is shown exactly once and the bitmap looks like
    // the source: i = 37 lands in row 2, column 5.
    for (int32_t i = 0; i < 256; ++i) idx.Bits()[i / 16 * idx.Pitch() + i % 16] = static_cast<uint8_t>(i);
    ASSERT_TRUE(op.bmp(&idx));
    for (int32_t i = 0; i < 256; ++i) {
      const TBGR24& e = rows.Px[static_cast<size_t>(i)];
      // The colour seen through the index must be the scan-line result, still with full alpha.
      ASSERT_EQ(PixelAt(idx, i % 16, i / 16), 0xFF000000u | e.R << 16 | e.G << 8 | e.B);
    }
  }
  TBitmap bgra(4, 4, TPixelFormat::BGRA);
  // Four-byte bitmaps are refused, as is a null bitmap.
  EXPECT_FALSE(P().Brightness_TBitmap(&bgra, 3));
  EXPECT_FALSE(P().Brightness_TBitmap(nullptr, 3));
}

TEST(PointOperations, TableFormsOfTheFourthByte) {
  TColorTable t{};
  t[0] = tagRGBQUAD{90, 60, 30, 0x77};
  t[1] = tagRGBQUAD{9, 9, 9, 0x77};
  TColorTable u = t;
  P().GrayInterval_TColorTable(u, 0, 255);
  // The grey and two-level forms write 0 into the fourth byte instead of keeping 0x77.
  EXPECT_EQ(u[0], (tagRGBQUAD{60, 60, 60, 0}));
  u = t;
  P().Dichotomy_TColorTable(u, 50);
  EXPECT_EQ(u[0], (tagRGBQUAD{255, 255, 255, 0}));
  EXPECT_EQ(u[1], (tagRGBQUAD{0, 0, 0, 0}));
  u = t;
  P().ExtractRGB_TColorTable(u, 30, 60, 90, 2, 2, 2);
  // An entry inside the box is kept whole, fourth byte included; one outside becomes zero in all
  // four bytes.
  EXPECT_EQ(u[0], t[0]);
  EXPECT_EQ(u[1], (tagRGBQUAD{0, 0, 0, 0}));
  u = t;
  P().Brightness_TColorTable(u, 10);
  // Only the three colour bytes are raised by 10. The fourth keeps 0x77 and is not treated as a
  // channel.
  EXPECT_EQ(u[0], (tagRGBQUAD{100, 70, 40, 0x77}));
}

TEST(Noise, SameSeedSamePixels) {
  const TPicture24 source = RandomPicture24(40, 30, 3);
  TPicture24 a = source, b = source;
  RandSeed(11);
  ASSERT_TRUE(P().Noise_Scanline24(a.Lines, a.W, a.H, 80));
  // Seeding again is what makes the runs comparable, as the second would otherwise continue the
  // number sequence where the first stopped.
  RandSeed(11);
  ASSERT_TRUE(P().Noise_Scanline24(b.Lines, b.W, b.H, 80));
  EXPECT_EQ(a, b);
  // Without this check, a call that changed nothing would pass the comparison above.
  EXPECT_FALSE(a == source);
  EXPECT_FALSE(P().Noise_Scanline24(a.Lines, a.W, a.H, 0));
  TPicture8 i8 = RandomPicture8(40, 30, 4), j8 = i8;
  RandSeed(5);
  ASSERT_TRUE(P().Noise_Scanline8(i8.Lines, i8.W, i8.H, 255));
  RandSeed(5);
  ASSERT_TRUE(P().Noise_Scanline8(j8.Lines, j8.W, j8.H, 255));
  EXPECT_EQ(i8.Px, j8.Px);
  // A range of 0 yields 0, and a range of 7 yields 0 to 6, so the bound itself does not occur.
  EXPECT_EQ(Random(0), 0);
  for (int32_t i = 0; i < 1000; ++i) {
    const int32_t r = Random(7);
    ASSERT_TRUE(r >= 0 && r < 7);
  }
}

TEST(LogicMerge, ModesAndValidRectangle) {
  TPicture24 src = Row({{0x0F, 0xF0, 0xFF}, {0x0F, 0xF0, 0xFF}, {1, 1, 1}});
  TPicture24 dst = Row({{0x3C, 0x3C, 0x00}, {0x3C, 0x3C, 0x00}, {2, 2, 2}});
  struct Case {
    TLogicMode mode;
    uint8_t b, g, r;
  };
  // The modes work bit by bit. lmNot keeps the source bits that are clear in the destination: for
  // blue, 0x0F and not 0x3C is 0x03; for green, 0xF0 and not 0x3C is 0xC0.
  for (const Case& c : {Case{lmOr, 0x3F, 0xFC, 0xFF}, Case{lmAnd, 0x0C, 0x30, 0x00}, Case{lmXor, 0x33, 0xCC, 0xFF},
                        Case{lmNot, 0x03, 0xC0, 0xFF}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TPicture24 d = dst;
    ASSERT_TRUE(P().LogicMerge_Scanline24(src.Lines, d.Lines, 3, 1, c.mode, nullptr));
    EXPECT_EQ(d.At(0, 0), (TBGR24{c.b, c.g, c.r}));
  }
  // A rectangle one pixel wide after clipping changes nothing.
  TPicture24 s2(4, 4, {9, 9, 9}), d2(4, 4);
  // The right edge 9 is clipped to the last column, 3, which equals the left edge, and such a
  // rectangle is refused.
  const TRect thin{3, 0, 9, 3};
  EXPECT_FALSE(P().LogicMerge_Scanline24(s2.Lines, d2.Lines, 4, 4, lmOr, &thin));
  EXPECT_EQ(d2, TPicture24(4, 4));
  // Right and bottom belong to the rectangle, so it covers columns and rows 1 to 2, four pixels in
  // all.
  const TRect inner{1, 1, 2, 2};
  ASSERT_TRUE(P().LogicMerge_Scanline24(s2.Lines, d2.Lines, 4, 4, lmOr, &inner));
  EXPECT_EQ(d2.At(1, 1), (TBGR24{9, 9, 9}));
  EXPECT_EQ(d2.At(2, 2), (TBGR24{9, 9, 9}));
  EXPECT_EQ(d2.At(3, 3), cBlackBGR24);
  EXPECT_EQ(d2.At(0, 1), cBlackBGR24);
}

TEST(LogicMerge, IndexBytesZeroIsOff) {
  struct Case {
    TLogicMode mode;
    uint8_t src, dst, out;
  };
  // Index values are taken whole, not as bits. When both are set, lmOr and lmXor keep the
  // destination, except that lmXor turns equal values into 0; 5 with 7 gives 7, where a bitwise
  // form would give 2. lmAnd gives the source if both are set. lmNot clears the destination where
  // the source is set and keeps it elsewhere.
  const Case cases[] = {{lmOr, 5, 0, 5}, {lmOr, 5, 7, 7}, {lmAnd, 5, 7, 5}, {lmAnd, 5, 0, 0},
                        {lmXor, 5, 5, 0}, {lmXor, 5, 0, 5}, {lmXor, 5, 7, 7}, {lmNot, 5, 7, 0}, {lmNot, 0, 7, 7}};
  for (const Case& c : cases) {
    TPicture8 s(1, 1, c.src), d(1, 1, c.dst);
    ASSERT_TRUE(P().LogicMerge_Scanline8(s.Lines, d.Lines, 1, 1, c.mode, nullptr));
    EXPECT_EQ(d.Px[0], c.out) << int(c.mode) << " " << int(c.src) << " " << int(c.dst);
  }
}

TEST(Difference, WithinToleranceBlack) {
  TPicture24 src = Row({{10, 10, 10}, {10, 10, 10}});
  TPicture24 dst = Row({{12, 13, 14}, {12, 13, 15}});
  const TAlphaColor mark = 0xFFFF0000;  // red
  // The tolerances come in the order red, green, blue. The first pixel differs by exactly 4, 3 and
  // 2 and still counts as equal; the second differs by 5 in red, and one channel beyond its
  // tolerance is enough to mark it.
  ASSERT_TRUE(P().Difference_Scanline24(src.Lines, dst.Lines, 2, 1, 4, 3, 2, &mark, nullptr));
  EXPECT_EQ(dst.At(0, 0), cBlackBGR24);
  EXPECT_EQ(Rgb(dst.At(1, 0)), std::tuple(255, 0, 0));
  // Bitmaps: equal formats and sizes only; the 01 form leaves the destination alone.
  TBitmap a(3, 3, TPixelFormat::BGR), b(3, 3, TPixelFormat::BGR), n;
  a.Clear(0xFF102030);
  b.Clear(0xFF102031);
  TBitmap small(2, 3, TPixelFormat::BGR);
  EXPECT_FALSE(P().Difference_TBitmap(&a, &small, 1, 1, 1, nullptr, nullptr));
  // Blue differs by 1: outside tolerance 0, within tolerance 1.
  ASSERT_TRUE(P().Difference01_TBitmap(&a, &b, &n, 0, 0, 0, nullptr, nullptr));
  // Without a mark colour, a pixel outside the tolerance shows the second bitmap's own colour in
  // the result.
  EXPECT_EQ(PixelAt(n, 1, 1), 0xFF102031u);
  ASSERT_TRUE(P().Difference01_TBitmap(&a, &b, &n, 0, 0, 1, nullptr, nullptr));
  EXPECT_EQ(PixelAt(n, 1, 1), 0xFF000000u);
  EXPECT_EQ(PixelAt(b, 1, 1), 0xFF102031u);
}

// Rows long enough for the 16-pixel steps, in a valid rectangle that starts and ends off
// a step, against the rule pixel by pixel.
TEST(Difference, EveryPixelByTheRule) {
  // With 8 levels the channels differ by multiples of 32, so the tolerances 40, 70 and 100 admit
  // one, two and three steps, and both outcomes are likely in each channel.
  const TPicture24 src = RandomPicture24(53, 6, 40, 8);
  TPicture24 dst = RandomPicture24(53, 6, 41, 8);
  // Every second pixel is made equal to the source, so that matches are certain to occur among the
  // random ones.
  for (size_t i = 0; i < dst.Px.size(); i += 2) dst.Px[i] = src.Px[i];
  const TRect area{3, 1, 50, 5};
  for (const TAlphaColor* colour : {static_cast<const TAlphaColor*>(nullptr), &kMarkColour}) {
    TPicture24 d = dst;
    ASSERT_TRUE(P().Difference_Scanline24(src.Lines, d.Lines, 53, 6, 40, 70, 100, colour, &area));
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 53; ++x) {
        const TBGR24 a = src.At(x, y), b = dst.At(x, y);
        TBGR24 expected = b;
        // The right edge 50 is included. No lower limit is tested because the rectangle's bottom,
        // 5, is the last row.
        if (x >= 3 && x <= 50 && y >= 1) {
          const bool same = std::abs(a.B - b.B) <= 100 && std::abs(a.G - b.G) <= 70 && std::abs(a.R - b.R) <= 40;
          // Pixels outside the tolerance take the mark colour, written here as B, G, R, or keep
          // the destination's value when no colour is given.
          expected = same ? cBlackBGR24 : colour != nullptr ? TBGR24{0x30, 0x20, 0x10} : b;
        }
        ASSERT_EQ(d.At(x, y), expected) << x << "," << y;
      }
  }
}

TEST(SetAverageRGB, MovesTheInteriorAverage) {
  TBitmap bmp(4, 4, TPixelFormat::BGR);
  bmp.Clear(0xFF646464);
  // All pixels are 100 in each channel, so the average is 100 whichever of them are counted.
  // Reaching 110, 90 and 100 means shifts of +10, -10 and 0, and the corner pixel read below must
  // have moved too.
  ASSERT_TRUE(P().SetAverageRGB_TBitmap(&bmp, 110, 90, 100));
  EXPECT_EQ(PixelAt(bmp, 0, 0), 0xFF6E5A64u);
}

// Row bands at one thread and at every core give the same bytes.
TEST(PointOperations, ThreadCountDoesNotChangeTheBytes) {
  const TPicture24 source = RandomPicture24(301, 257, 21);
  TPicture24 one = source, all = source;
  SetRastThreadCount(1);
  // Contrast depends on the channel means of the whole picture, so a band that used a mean of its
  // own rows would show up in the comparison.
  P().Contrast_Scanline24(one.Lines, one.W, one.H, 33);
  P().Saturation_Scanline24(one.Lines, one.W, one.H, 50);
  SetRastThreadCount(0);
  P().Contrast_Scanline24(all.Lines, all.W, all.H, 33);
  P().Saturation_Scanline24(all.Lines, all.W, all.H, 50);
  EXPECT_EQ(one, all);
}

// ---------------------------------------------------------------------------------------
// Histograms

TEST(Histogram, CountsAndRectangles) {
  TPicture24 p = Row({{1, 2, 3}, {1, 5, 9}, {4, 4, 4}});
  THistogramTable r, g, b, grey;
  ASSERT_TRUE(M().GetHistogramTable_Scanline24(p.Lines, p.W, p.H, r, g, b, grey));
  EXPECT_EQ(b[1], 2u);
  EXPECT_EQ(r[9], 1u);
  EXPECT_EQ(grey[2], 1u);  // (3 + 2 + 1) div 3
  EXPECT_EQ(grey[5], 1u);
  EXPECT_EQ(grey[4], 1u);
  // Reversed, out-of-range bounds are clamped and swapped.
  ASSERT_TRUE(M().GetHistogramTable_Scanline24_Partial(p.Lines, p.W, p.H, 9, 1, 5, -5, r, g, b));
  EXPECT_EQ(b[1], 1u);
  EXPECT_EQ(b[4], 1u);
  // With false the rectangle is taken out of the existing counts: column 2 holds the only blue 4,
  // which drops from 1 to 0.
  ASSERT_TRUE(M().UpdateHistogramTable_Scanline24(p.Lines, p.W, p.H, 2, 2, 0, 0, false, r, g, b));
  EXPECT_EQ(b[4], 0u);
  // An empty picture has no pixel to clamp onto.
  EXPECT_FALSE(M().GetHistogramTable_Scanline24_Partial(p.Lines, 0, 1, 0, 0, 0, 0, r, g, b));
  // The refused call still clears the tables, as this entry was 1 before it.
  EXPECT_EQ(b[1], 0u);
  EXPECT_FALSE(M().UpdateHistogramTable_Scanline24(p.Lines, 3, 0, 0, 0, 0, 0, true, r, g, b));
}

TEST(Histogram, Statistics) {
  THistogramTable t{};
  uint8_t v = 99;
  // The output starts at 99 to show that a failing call overwrites it with 0.
  EXPECT_FALSE(M().Mean_THistogramTable(t, v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(M().Threashold_Average(t, v));
  EXPECT_EQ(v, 0);
  // Unlike the mean, the median of an empty table reports success, and with 1 as its value.
  EXPECT_TRUE(M().Median_THistogramTable(t, v));
  EXPECT_EQ(v, 1);
  t[0] = 4, t[10] = 5;  // a window {0 x 4, 10 x 5}
  EXPECT_TRUE(M().Median_THistogramTable(t, v));
  EXPECT_EQ(v, 1);  // total div 2 = 4 is reached at index 0; the bisection never gives 0
  t = {};
  t[0] = 9;
  M().Median_THistogramTable(t, v);
  EXPECT_EQ(v, 1);
  t = {};
  t[3] = 1, t[8] = 1;
  M().Mean_THistogramTable(t, v);
  EXPECT_EQ(v, 6);  // 5.5 to even
  M().Threashold_Average(t, v);
  EXPECT_EQ(v, 6);
  M().Min_THistogramTable(t, v);
  EXPECT_EQ(v, 3);
  M().Max_THistogramTable(t, v);
  EXPECT_EQ(v, 8);
  // 4096 x 4096 pixels of 255 would overflow 32-bit weighted sums.
  t = {};
  // The weighted sum is 16777216 * 255 = 4278190080, about twice the largest signed 32-bit value.
  t[255] = 4096u * 4096u;
  M().Mean_THistogramTable(t, v);
  EXPECT_EQ(v, 255);
}

TEST(Histogram, BayesThreshold) {
  THistogramTable t{};
  uint8_t v = 0;
  t[100] = 50;
  EXPECT_FALSE(M().Threashold_Bayes(t, v));
  EXPECT_EQ(v, 255);
  // Two neighbouring grey levels are still not enough for a threshold; the result stays false with
  // 255.
  t[101] = 50;
  EXPECT_FALSE(M().Threashold_Bayes(t, v));
  EXPECT_EQ(v, 255);
  t = {};
  EXPECT_FALSE(M().Threashold_Bayes(t, v));
  // Two clusters: means 20 and 200, threshold their middle.
  t[20] = 100, t[200] = 100;
  EXPECT_TRUE(M().Threashold_Bayes(t, v));
  EXPECT_EQ(v, 110);
  TBitmap bmp(2, 1, TPixelFormat::BGR);
  EXPECT_FALSE(M().Threashold_Bayes1(nullptr, v));
  bmp.Clear(0xFF141414);
  EXPECT_FALSE(M().Threashold_Bayes1(&bmp, v));  // one grey level
}

TEST(Histogram, IndexedBitmapCountsTableColours) {
  TBitmap bmp(3, 1, TPixelFormat::A);
  TBitmapColorTable table = GreyColorTable();
  table[9] = 0xFF1E3C5A;
  bmp.SetColorTable(table);
  // The counts follow the colours behind the indices: index 9 appears twice and adds 2 to red 30,
  // blue 90 and grey 60, while entry 200 of the grey table counts as grey 200.
  bmp.Bits()[0] = 9, bmp.Bits()[1] = 9, bmp.Bits()[2] = 200;
  THistogramTable r, g, b, grey;
  ASSERT_TRUE(M().GetHistogramTable(&bmp, r, g, b, grey));
  EXPECT_EQ(r[30], 2u);
  EXPECT_EQ(b[90], 2u);
  EXPECT_EQ(grey[60], 2u);
  EXPECT_EQ(grey[200], 1u);
}

TEST(ThreasholdAuto, TurnsGreyAndReportsFalse) {
  TBitmap bmp(2, 2, TPixelFormat::BGR);
  bmp.Clear(0xFF1E3C5A);
  uint8_t t = 42;
  // The flag decides whether the bitmap itself is altered: true leaves it as it was, false leaves
  // it grey, with (30 + 60 + 90) / 3 = 60, or 0x3C. The threshold keeps its old value both times.
  EXPECT_FALSE(TRastQueryer::Instance()->Threashold_Auto(&bmp, true, t));
  EXPECT_EQ(PixelAt(bmp, 0, 0), 0xFF1E3C5Au);
  EXPECT_FALSE(TRastQueryer::Instance()->Threashold_Auto(&bmp, false, t));
  EXPECT_EQ(PixelAt(bmp, 0, 0), 0xFF3C3C3Cu);
  EXPECT_EQ(t, 42);
}
