// The raster buffer model: scan-line arrays, pixel access, row and grid queries, raw images,
// sprites, palettes and the palette file, and the tables made at start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "FmxApplication.h"
#include "RastManager.h"
#include "RastQueryer.h"

namespace {

// The tests share this one manager instance and reach it through a const reference, so buffers,
// row arrays and bitmap mappings belong to the test that made them and must be released there.
const TRastManager& RM() { return *TRastManager::Instance(); }

// A bitmap whose pixel (x, y) has the colour r = 10x + y, g = 100 + y, b = 200 - x.
TBitmap Pattern(int32_t w, int32_t h, TPixelFormat f) {
  TBitmap bmp(w, h, f);
  TBitmapData d;
  // EXPECT is used because the fatal ASSERT form only compiles in functions that return void, and
  // this one returns the bitmap.
  EXPECT_TRUE(bmp.Map(TMapAccess::Write, d));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      d.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(10 * x + y) << 16 | static_cast<uint32_t>(100 + y) << 8 |
                           static_cast<uint32_t>(200 - x));
  // The mapping must end here: many tests check that MapCount is back at 0 after a manager call,
  // and a mapping left open would spoil that count.
  bmp.Unmap(d);
  return bmp;
}

// Gives the expected colour from the same formula without reading a bitmap, so a wrong read cannot
// confirm itself. The initialiser runs blue, green, red: pixel (2, 1) is {198, 101, 21}.
TBGR24 PatternPixel(int32_t x, int32_t y) {
  return TBGR24{static_cast<uint8_t>(200 - x), static_cast<uint8_t>(100 + y), static_cast<uint8_t>(10 * x + y)};
}

// The process id in the name keeps test runs that go on at the same time from writing to each
// other's files.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("rast1_" + std::to_string(::getpid()) + "_" + name)).string();
}

// --- scan-line arrays -----------------------------------------------------------------

TEST(RastScanlines, BottomUpEntryZeroIsTheTopRow) {
  // The same 3-row picture stored top-down and bottom-up (rows of 8 bytes).
  uint8_t topDown[24], bottomUp[24];
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 8; ++i) {
      // Each byte encodes its place: row 1, byte 3 holds 16 + 3 = 19, so a wrong row or offset
      // shows up as a wrong value.
      topDown[y * 8 + i] = static_cast<uint8_t>(16 * y + i);
      // Picture row y goes to memory row 2 - y, so the top row starts at byte 16 and the bottom
      // row at byte 0.
      bottomUp[(2 - y) * 8 + i] = static_cast<uint8_t>(16 * y + i);
    }
  TPConstBGR24sArray a, b;
  RM().CreateBGR24Scanlines(topDown, 8, 3, false, a);
  RM().CreateBGR24Scanlines(bottomUp, 8, 3, true, b);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b[0]), bottomUp + 16);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(b[2]), bottomUp);
  // Eight bytes are the whole stride: two 3-byte pixels plus two bytes of padding.
  for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(a[y], b[y], 8), 0) << y;

  TPConstRGB8sArray rows8;
  RM().CreateRGB8Scanlines(bottomUp, 8, 3, true, rows8);
  // The first byte of the top row is 0, while the first byte of the buffer is 32 (row 2), so
  // ignoring the bottom-up flag would fail here.
  EXPECT_EQ(rows8[0][0], 0);
  TPConstBGR32sArray rows32;
  EXPECT_TRUE(RM().CreateBGR32Scanlines(topDown, 8, 3, false, rows32));
  // Pixel 1 of a 4-byte row starts at byte 4, and row 1 adds 16, which gives 20.
  EXPECT_EQ(rows32[1][1].rgbBlue, 16 + 4);
}

// Building rows from a plain pointer writes entries 0 to height - 1 and lengthens the array only
// when it is too short. A caller that reuses an array must therefore go by the height, not by
// size().
TEST(RastScanlines, ArrayGrowsButNeverShrinks) {
  uint8_t buf[32] = {};
  TBGR24 sentinel[2];
  // The last entry differs from the others so that shifted or rewritten tail entries can be told
  // from kept ones.
  TPConstBGR24sArray longer{sentinel, sentinel, sentinel, sentinel, sentinel + 1};
  RM().CreateBGR24Scanlines(buf, 8, 3, false, longer);
  ASSERT_EQ(longer.size(), 5u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(longer[2]), buf + 16);
  EXPECT_EQ(longer[3], sentinel);  // entries past the height are kept
  EXPECT_EQ(longer[4], sentinel + 1);

  TPConstBGR24sArray shorter{sentinel};
  RM().CreateBGR24Scanlines(buf, 8, 4, false, shorter);
  ASSERT_EQ(shorter.size(), 4u);
  // Growing also replaces the entry that was there before; the old sentinel must not survive below
  // the height.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(shorter[0]), buf);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(shorter[3]), buf + 24);
}

TEST(RastScanlines, OneScanLine) {
  uint8_t buf[24] = {};
  PConstBGR24s row = nullptr;
  // The result is always false; the pointer tells.
  EXPECT_FALSE(RM().GetOneScanLine_TBGR24(buf, 8, 3, false, 3, row));
  EXPECT_EQ(row, nullptr);
  EXPECT_FALSE(RM().GetOneScanLine_TBGR24(buf, 8, 3, false, -1, row));
  EXPECT_EQ(row, nullptr);
  // With bottom-up storage row 0 lies at (3 - 1 - 0) * 8 = 16.
  EXPECT_FALSE(RM().GetOneScanLine_TBGR24(buf, 8, 3, true, 0, row));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(row), buf + 16);
  PConstRGB8s row8 = nullptr;
  RM().GetOneScanLine_RGB8(buf, 8, 3, false, 2, row8);
  EXPECT_EQ(row8, buf + 16);
  PConstBGR32s row32 = nullptr;
  RM().GetOneScanLine_TBGR32(buf, 8, 3, false, 1, row32);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(row32), buf + 8);
}

// A successful call leaves the bitmap mapped and hands the mapping to the caller, who must unmap
// it with the same data record. A bitmap without area reports failure with a null pointer and 0
// bits.
TEST(RastScanlines, Scan0OfBitmaps) {
  struct Case { TPixelFormat f; int32_t w, h; bool ok; int32_t bits; };
  const Case cases[] = {
      {TPixelFormat::BGR, 5, 2, true, 24},  {TPixelFormat::BGRA, 5, 2, true, 32},
      {TPixelFormat::A, 5, 2, true, 8},     {TPixelFormat::L, 20, 2, true, 1},  // stored 1 bit per pixel
      {TPixelFormat::BGR, 0, 5, false, 0},  {TPixelFormat::BGR, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PixelFormatName(c.f) + std::string(" ") + std::to_string(c.w) + "x" + std::to_string(c.h));
    TBitmap bmp(c.w, c.h, c.f);
    uint8_t* scan0 = nullptr;
    // The outputs start with values that no case expects, so the checks below prove that the call
    // writes bits and upward even when it fails.
    int32_t rowBytes = -1, bits = -1;
    bool upward = true;
    TBitmapData data;
    EXPECT_EQ(RM().GetTBitmapScan0Data(&bmp, scan0, rowBytes, bits, upward, data, true), c.ok);
    EXPECT_EQ(bits, c.bits);
    EXPECT_FALSE(upward);
    if (c.ok) {
      EXPECT_EQ(scan0, bmp.Bits());
      EXPECT_EQ(rowBytes, bmp.Pitch());
      // One open mapping is what the caller now owns; scan0 is meant to be used before the Unmap
      // that follows.
      EXPECT_EQ(bmp.MapCount(), 1);
      bmp.Unmap(data);
    } else {
      EXPECT_EQ(scan0, nullptr);
    }
  }
  uint8_t* scan0 = nullptr;
  int32_t rowBytes, bits;
  bool upward;
  TBitmapData data;
  EXPECT_FALSE(RM().GetTBitmapScan0Data(nullptr, scan0, rowBytes, bits, upward, data, false));
}

// Each builder accepts only certain pixel formats: 24-bit rows need BGR, 32-bit rows take BGRA or
// RGBA, and 8-bit rows need A. RGB and L are refused by all three.
TEST(RastScanlines, ScanlinesOfBitmapsByKind) {
  struct Case { TPixelFormat f; int32_t w, h; bool b24, b32, b8; };
  const Case cases[] = {
      {TPixelFormat::BGR, 4, 3, true, false, false},  {TPixelFormat::RGB, 4, 3, false, false, false},
      {TPixelFormat::BGRA, 4, 3, false, true, false}, {TPixelFormat::RGBA, 4, 3, false, true, false},
      {TPixelFormat::A, 4, 3, false, false, true},    {TPixelFormat::L, 4, 3, false, false, false},
      {TPixelFormat::BGR, 0, 3, false, false, false},  // not "empty", but has no pixels to map
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PixelFormatName(c.f) + std::string(" ") + std::to_string(c.w));
    TBitmap bmp(c.w, c.h, c.f);
    TBitmapData data;
    // Five old entries are more than the three rows, so a final size of 3 shows that this variant
    // does not keep a tail, unlike the builders that take a plain pointer.
    TPConstBGR24sArray r24{nullptr, nullptr, nullptr, nullptr, nullptr};
    EXPECT_EQ(RM().CreateBGR24Scanlines_TBitmap(&bmp, r24, data, false), c.b24);
    EXPECT_EQ(r24.size(), c.b24 ? 3u : 0u);  // emptied first, then built to the height
    if (c.b24) {
      EXPECT_EQ(reinterpret_cast<uint8_t*>(r24[2]), bmp.Bits() + 2 * bmp.Pitch());
    }
    // Unmap runs whether or not the build succeeded, because the same record serves the next call.
    // After a refused build it must leave the count alone, or the check for 0 at the end of the
    // loop would fail.
    bmp.Unmap(data);
    TPConstBGR32sArray r32;
    EXPECT_EQ(RM().CreateBGR32Scanlines_TBitmap(&bmp, r32, data, true), c.b32);
    bmp.Unmap(data);
    TPConstRGB8sArray r8;
    EXPECT_EQ(RM().CreateRGB8Scanlines_TBitmap(&bmp, r8, data, true), c.b8);
    bmp.Unmap(data);
    EXPECT_EQ(bmp.MapCount(), 0);
  }
}

// The row pointer is handed out after the mapping has been closed again, so it points straight
// into the bitmap's own storage and there is nothing for the caller to unmap.
TEST(RastScanlines, OneScanLineOfBitmap) {
  TBitmap bgr(3, 4, TPixelFormat::BGR), rgba(3, 4, TPixelFormat::RGBA);
  void* row = nullptr;
  EXPECT_TRUE(RM().GetOneScanLine_TBitmap(&bgr, 3, row));
  EXPECT_EQ(row, bgr.Bits() + 3 * bgr.Pitch());
  EXPECT_EQ(bgr.MapCount(), 0);
  // Row 4 is one past the end of a bitmap of height 4, and the pointer from the earlier success
  // has to be reset to null.
  EXPECT_FALSE(RM().GetOneScanLine_TBitmap(&bgr, 4, row));
  EXPECT_EQ(row, nullptr);
  // RGBA is refused here although CreateBGR32Scanlines_TBitmap accepts it, so the two calls are
  // not interchangeable for that format.
  EXPECT_FALSE(RM().GetOneScanLine_TBitmap(&rgba, 0, row));
  EXPECT_FALSE(RM().GetOneScanLine_TBitmap(nullptr, 0, row));
}

// --- pixel access ---------------------------------------------------------------------

TEST(RastPixels, ClampedAndBilinearAccess) {
  TBitmap bmp = Pattern(4, 3, TPixelFormat::BGR);
  TPConstBGR24sArray rows;
  TBitmapData data;
  ASSERT_TRUE(RM().CreateBGR24Scanlines_TBitmap(&bmp, rows, data, false));
  EXPECT_EQ(RM().GetRGB_Normal(rows, 4, 3, 2, 1), PatternPixel(2, 1));
  // Each coordinate is clamped on its own: x = -5 becomes 0 and y = 9 becomes 2.
  EXPECT_EQ(RM().GetRGB_Normal(rows, 4, 3, -5, 9), PatternPixel(0, 2));
  EXPECT_EQ(RM().GetRGB_Normal(rows, 4, 3, 99, -1), PatternPixel(3, 0));
  // Integer coordinates give the plain pixel, also at the clamped far edge.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(RM().GetRGB_Interpolation(rows, 4, 3, x, y), PatternPixel(x, y));
  // Halfway between columns 0 and 1: B 199.5 -> 200, and with a quarter step across two
  // rows G 100.5 -> 100 (halves to even).
  EXPECT_EQ(RM().GetRGB_Interpolation(rows, 4, 3, 0.5, 0), (TBGR24{200, 100, 5}));
  // Blue is 199.75 and rounds to 200, green is 100.5 and goes to the even 100, and red is 2.5 from
  // the column step plus 0.5 from the row step, exactly 3.
  EXPECT_EQ(RM().GetRGB_Interpolation(rows, 4, 3, 0.25, 0.5), (TBGR24{200, 100, 3}));
  // Negative fractions use floor: -0.5 lies between the clamped column -1 and column 0.
  EXPECT_EQ(RM().GetRGB_Interpolation(rows, 4, 3, -0.5, 0), PatternPixel(0, 0));
  // Values this large do not fit an integer, so the clamp has to come before the conversion; they
  // end at column 3 and row 0.
  EXPECT_EQ(RM().GetRGB_Interpolation(rows, 4, 3, 1e300, -1e300), PatternPixel(3, 0));
  // An empty picture reads black instead of row -1.
  EXPECT_EQ(RM().GetRGB_Normal(rows, 0, 3, 1, 1), cBlackBGR24);
  EXPECT_EQ(RM().GetRGB_Interpolation(rows, 4, 0, 1, 1), cBlackBGR24);
  // The row pointers were made from this mapping, so it is closed only after the last read through
  // them.
  bmp.Unmap(data);

  TBitmap idx(3, 2, TPixelFormat::A);
  idx.Bits()[0] = 7;
  // Pitch is used and not the width, because a stored row may be longer than its 3 pixels.
  idx.Bits()[idx.Pitch() + 2] = 9;
  TPConstRGB8sArray rows8;
  ASSERT_TRUE(RM().CreateRGB8Scanlines_TBitmap(&idx, rows8, data, false));
  EXPECT_EQ(RM().GetColorIndex(rows8, 3, 2, -1, -1), 7);
  EXPECT_EQ(RM().GetColorIndex(rows8, 3, 2, 5, 5), 9);
  // With a size of 0 x 0 the answer is index 0 and not the 7 stored at the first pixel, which
  // shows that the rows are not read at all.
  EXPECT_EQ(RM().GetColorIndex(rows8, 0, 0, 0, 0), 0);
  idx.Unmap(data);
}

TEST(RastPixels, RowColors) {
  TBitmap bmp = Pattern(3, 2, TPixelFormat::BGR);
  TDynIntColors row;
  ASSERT_TRUE(RM().GetRowColors(&bmp, 1, row));
  ASSERT_EQ(row.size(), 3u);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(row[x], RM().TBGR24ToInteger(PatternPixel(x, 1)));
  // Row 2 is one past the last row of a bitmap of height 2.
  EXPECT_FALSE(RM().GetRowColors(&bmp, 2, row));

  TBitmap idx(2, 1, TPixelFormat::A);
  TBitmapColorTable table = idx.ColorTable();
  table[5] = 0xFF112233;
  idx.SetColorTable(table);
  // Only pixel 1 is set, so the row holds index 0 followed by index 5, and the result has to go
  // through the colour table: 0xFF112233 loses its alpha byte and becomes 0x112233.
  idx.Bits()[1] = 5;
  ASSERT_TRUE(RM().GetRowColors(&idx, 0, row));
  EXPECT_EQ(row, (TDynIntColors{0, 0x112233}));  // quad integer: blue low, reserved 0

  TBitmap bgra(2, 2, TPixelFormat::BGRA);
  EXPECT_FALSE(RM().GetRowColors(&bgra, 0, row));
  // Neither the successful nor the refused calls may leave a mapping open.
  EXPECT_EQ(bmp.MapCount() + idx.MapCount(), 0);
}

// The grid keeps the requested size, indexed row first and then column, and cells without a pixel
// hold -1. That marker cannot be mistaken for a colour, because a colour integer has 0 in its top
// byte and is never negative.
TEST(RastPixels, GridColorsAtTheEdges) {
  TBitmap bmp = Pattern(4, 4, TPixelFormat::BGR);
  TGridIntColors grid;
  // Centre (3, 3), 3 x 3 window: columns and rows 2..4, of which 4 lies outside.
  ASSERT_TRUE(RM().GetGridColors(&bmp, TPoint{3, 3}, 3, 3, grid));
  ASSERT_EQ(grid.size(), 3u);
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(grid[r].size(), 3u);
    for (int c = 0; c < 3; ++c) {
      const int x = 2 + c, y = 2 + r;
      const int32_t want = (x < 4 && y < 4) ? RM().TBGR24ToInteger(PatternPixel(x, y)) : -1;
      EXPECT_EQ(grid[r][c], want) << r << "," << c;
    }
  }
  // Near the top-left the window starts at 0 and the far entries stay -1.
  ASSERT_TRUE(RM().GetGridColors(&bmp, TPoint{0, 0}, 5, 2, grid));
  // A 5 x 2 window centred on (0, 0) would begin at column -2 and row -1. It is moved to start at
  // (0, 0), so grid[1][3] is pixel (3, 1), and column 4 is past the 4-pixel width.
  EXPECT_EQ(grid[0][0], RM().TBGR24ToInteger(PatternPixel(0, 0)));
  EXPECT_EQ(grid[1][3], RM().TBGR24ToInteger(PatternPixel(3, 1)));
  EXPECT_EQ(grid[0][4], -1);

  EXPECT_FALSE(RM().GetGridColors(&bmp, TPoint{4, 0}, 3, 3, grid));  // centre outside
  EXPECT_FALSE(RM().GetGridColors(&bmp, TPoint{1, 1}, 0, 3, grid));
  EXPECT_FALSE(RM().GetGridColors(&bmp, TPoint{1, 1}, 3, -2, grid));
  EXPECT_EQ(bmp.MapCount(), 0);
}

// The averages, minimums and maximums cover only valid cells. Without one the call returns false
// but still writes its starting values: average 0, minimum 255, maximum 0.
TEST(RastPixels, GridAverage) {
  uint8_t aR, aG, aB, mnR, mnG, mnB, mxR, mxG, mxB;
  const TGridIntColors allInvalid{{-1, -1}, {-1, -1}};
  EXPECT_FALSE(RM().GetGridAverageColor(allInvalid, aR, aG, aB, mnR, mnG, mnB, mxR, mxG, mxB));
  EXPECT_EQ(std::tuple(aR, aG, aB), std::tuple(0, 0, 0));
  EXPECT_EQ(std::tuple(mnR, mnG, mnB), std::tuple(255, 255, 255));
  EXPECT_EQ(std::tuple(mxR, mxG, mxB), std::tuple(0, 0, 0));
  EXPECT_FALSE(RM().GetGridAverageColor(TGridIntColors{}, aR, aG, aB, mnR, mnG, mnB, mxR, mxG, mxB));

  // Entries are split with red as the low byte: a pixel's blue shows up as "R".
  const int32_t p1 = RM().TBGR24ToInteger(TBGR24{10, 20, 30});
  const int32_t p2 = RM().TBGR24ToInteger(TBGR24{13, 25, 40});
  // The -1 cells must be skipped and not counted: dividing by four cells would halve the averages,
  // and reading -1 as a colour would push the maximums to 255.
  const TGridIntColors grid{{p1, -1}, {p2, -1}};
  ASSERT_TRUE(RM().GetGridAverageColor(grid, aR, aG, aB, mnR, mnG, mnB, mxR, mxG, mxB));
  EXPECT_EQ(std::tuple(aR, aG, aB), std::tuple(11, 22, 35));  // 11.5 and 22.5 truncated
  EXPECT_EQ(std::tuple(mnR, mnG, mnB), std::tuple(10, 20, 30));
  EXPECT_EQ(std::tuple(mxR, mxG, mxB), std::tuple(13, 25, 40));
}

// The count compares complete colours, with palette bitmaps looked up through their colour table
// first. A refused bitmap also resets the count to 0.
TEST(RastPixels, ColorPixels) {
  TBitmap bmp(3, 2, TPixelFormat::BGR);
  TBitmapData d;
  bmp.Map(TMapAccess::Write, d);
  d.SetPixel(0, 0, 0xFF030201);
  d.SetPixel(2, 1, 0xFF030201);
  bmp.Unmap(d);
  int32_t n = -1;
  // The colour is compared in the reversed layout: R = 3, G = 2, B = 1 is 0x010203.
  ASSERT_TRUE(RM().GetColorPixels(&bmp, 0x010203, n));
  EXPECT_EQ(n, 2);
  ASSERT_TRUE(RM().GetColorPixels(&bmp, 0xFF030201, n));
  // The same digits in the ordinary alpha, red, green, blue layout match nothing, so callers have
  // to convert a colour before asking for its count.
  EXPECT_EQ(n, 0);
  ASSERT_TRUE(RM().GetColorPixels(&bmp, 0x000000, n));
  // Two of the six pixels were coloured, and the four left from creation count as black.
  EXPECT_EQ(n, 4);

  TBitmap idx(4, 1, TPixelFormat::A);  // grey ramp: index 9 is (9, 9, 9)
  idx.Bits()[1] = 9, idx.Bits()[3] = 9;
  ASSERT_TRUE(RM().GetColorPixels(&idx, 0x090909, n));
  EXPECT_EQ(n, 2);

  TBitmap bgra(2, 2);
  EXPECT_FALSE(RM().GetColorPixels(&bgra, 0, n));
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(RM().GetColorPixels(nullptr, 0, n));
}

// Both sides must be powers of two and at least 2: 1 x 1 and 2 x 1 are refused although 1 is a
// power of two, and 64 x 48 fails on its height alone.
TEST(RastPixels, PowerOfTwoBitmaps) {
  struct Case { int32_t w, h; bool po2; };
  for (const Case& c : {Case{1, 1, false}, Case{2, 2, true}, Case{64, 32, true}, Case{64, 48, false},
                        Case{0, 0, false}, Case{0, 4, false}, Case{2, 1, false}}) {
    TBitmap bmp(c.w, c.h, TPixelFormat::A);
    EXPECT_EQ(RM().IsPo2Bmp(&bmp), c.po2) << c.w << " x " << c.h;
  }
  EXPECT_FALSE(RM().IsPo2Bmp(nullptr));
}

// --- raw blocks and raw images --------------------------------------------------------

TEST(RastRaw, Blocks) {
  uint8_t* p = nullptr;
  RM().NewDIB(p, 4, 3);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(p[i], 0);
  // The pointer is passed by reference and set to null, which is why freeing it a second time does
  // no harm.
  RM().FreeDIB(p, 4, 3);
  EXPECT_EQ(p, nullptr);
  RM().FreeDIB(p, 4, 3);  // a null block is left alone

  // Negative or over-4-GiB sizes are refused instead of wrapping to a small block.
  for (const auto& [stride, h] : {std::pair{-4, 3}, std::pair{4, -3}, std::pair{65536, 65536 + 1}}) {
    // The last pair multiplies to 4295032832 bytes, which cut to 32 bits would be only 65536, a
    // block far too small for the size asked for.
    RM().NewDIB(p, stride, h);
    EXPECT_EQ(p, nullptr) << stride << " x " << h;
  }
}

// The size is the row length rounded up to a multiple of 4, times the height: 5 pixels take 15
// bytes, padded to 16, and two rows make 32.
TEST(RastRaw, CreateDIBSizes) {
  struct Case { int32_t w, h; TImageType tp; uint32_t bytes; bool data; };
  const Case cases[] = {
      {5, 2, itRGB24, 32, true},  {1, 1, itRGB24, 4, true},     {4, 3, itRGB24, 36, true},
      {5, 2, itRGBA32, 0, false}, {-5, 2, itRGB24, 0, false},   {0, 2, itRGB24, 0, false},
      {40000, 40000, itRGB24, 0, false},  // 4.8 GB: refused
      {INT32_MAX, INT32_MAX, itRGB24, 0, false},  // the product passes 64 bits: refused, not wrapped
      {27000, 27000, itRGB24, 0, false},  // 2.19 GB: past the limit, though under 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TImageRaw dib;
    RM().CreateDIB(dib, c.w, c.h, c.tp);
    EXPECT_EQ(dib.ImgTp, itRGB24);  // whatever was asked for
    // Width and height are recorded even when the request is refused, so a caller must look at
    // pData or DataByte to learn whether there are pixels.
    EXPECT_EQ(dib.ImgW, c.w);
    EXPECT_EQ(dib.ImgH, c.h);
    EXPECT_EQ(dib.DataByte, c.bytes);
    EXPECT_EQ(dib.pData != nullptr, c.data);
    for (uint32_t i = 0; c.data && i < c.bytes; ++i) ASSERT_EQ(dib.pData[i], 0);
    RM().CreateDIB(dib, 2, 2, itRGB24);  // re-creating frees the old data (leak check)
    RM().FreeDIB(dib);
    EXPECT_EQ(dib.pData, nullptr);
  }
}

// Sizes past the one store limit are refused before anything is allocated or written.
TEST(RastRaw, SizesPastTheLimitAreRefused) {
  const uint8_t pixels[16] = {};
  TBitmap target(2, 2, TPixelFormat::BGR);
  // The row would need 1073741825 * 4 = 4294967300 bytes. Cut to 32 bits that is 4, which would
  // seem to fit the 16-byte source, so the size has to be worked out in a wider type.
  EXPECT_FALSE(RM().DIBToTBitmap(pixels, 1073741825, 1, 32, &target));  // 4 GiB row from 16 bytes
  EXPECT_FALSE(RM().DIBToTBitmap(pixels, 600000000, 1, 32, &target));
  EXPECT_FALSE(RM().DIBToTBitmap(pixels, INT32_MAX, INT32_MAX, 8, &target));
  EXPECT_EQ(target.Width(), 2);  // left as it was
  EXPECT_EQ(target.PixelFormat(), TPixelFormat::BGR);

  // A raw record that claims a huge size with a small buffer.
  TImageRaw dib;
  RM().CreateDIB(dib, 2, 2, itRGB24);
  dib.ImgW = INT32_MAX;
  dib.ImgH = INT32_MAX;
  EXPECT_FALSE(RM().DIBToTBitmap(dib, &target));
  dib.ImgW = 1073741825;
  dib.ImgH = 1;
  // The stated size now covers the 3221225476 bytes that the padded row would need, so comparing
  // with DataByte is not enough and the general size limit has to refuse it.
  dib.DataByte = UINT32_MAX;  // lies too
  EXPECT_FALSE(RM().DIBToTBitmap(dib, &target));
  EXPECT_EQ(target.Width(), 2);

  // A grid larger than the picture is valid, one larger than a picture may be is not.
  TBitmap bmp = Pattern(4, 4, TPixelFormat::BGR);
  TGridIntColors grid;
  EXPECT_FALSE(RM().GetGridColors(&bmp, TPoint{1, 1}, INT32_MAX, INT32_MAX, grid));
  // Each side looks moderate, but the product is 2^40 cells, so the limit must apply to the
  // product as well.
  EXPECT_FALSE(RM().GetGridColors(&bmp, TPoint{1, 1}, 1 << 20, 1 << 20, grid));
  EXPECT_TRUE(grid.empty());
  ASSERT_TRUE(RM().GetGridColors(&bmp, TPoint{1, 1}, 9, 7, grid));
  EXPECT_EQ(grid.size(), 7u);
  // The window is moved to start at (0, 0) and covers columns 0..8 and rows 0..6, so its last cell
  // lies outside the 4 x 4 picture.
  EXPECT_EQ(grid[6][8], -1);
  EXPECT_EQ(bmp.MapCount(), 0);
}

TEST(RastRaw, PackAndUnpack24) {
  TBitmap bmp = Pattern(5, 2, TPixelFormat::BGR);
  TImageRaw dib;
  RM().CreateDIB(dib, 9, 9, itRGB24);  // an old image is freed first
  ASSERT_TRUE(RM().TBitmapToDIB(&bmp, dib, false));
  EXPECT_EQ(bmp.MapCount(), 0);
  EXPECT_EQ(dib.ImgTp, itRGB24);
  EXPECT_EQ(std::tuple(dib.ImgW, dib.ImgH, dib.DataByte), std::tuple(5, 2, 32u));
  for (int y = 0; y < 2; ++y) {
    // The stride is 16: 15 bytes of pixels and one byte of padding, which must be 0.
    const uint8_t* row = dib.pData + 16 * y;  // top row first
    for (int x = 0; x < 5; ++x) {
      const TBGR24 p = PatternPixel(x, y);
      // The raw image stores red first while TBGR24 holds blue first, so packing swaps the two
      // outer bytes of each pixel.
      EXPECT_EQ(std::tuple(row[3 * x], row[3 * x + 1], row[3 * x + 2]), std::tuple(p.R, p.G, p.B));
    }
    EXPECT_EQ(row[15], 0);  // padding
  }

  // Unpacking flips the rows: a round trip comes back upside down.
  TBitmap out(1, 1, TPixelFormat::BGR);
  // The target starts as 1 x 1 and takes its size from the record, so the caller need not prepare
  // it.
  ASSERT_TRUE(RM().DIBToTBitmap(dib, &out));
  EXPECT_EQ(std::tuple(out.Width(), out.Height(), out.PixelFormat()), std::tuple(5, 2, TPixelFormat::BGR));
  TBitmapData d;
  out.Map(TMapAccess::Read, d);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(RM().TColorToTBGR24(d.GetPixel(x, y)), PatternPixel(x, 1 - y)) << x << "," << y;
  out.Unmap(d);

  // A 4-byte target is written opaque; an "A" target becomes "BGR".
  TBitmap four(1, 1, TPixelFormat::BGRA), indexed(3, 3, TPixelFormat::A);
  ASSERT_TRUE(RM().DIBToTBitmap(dib, &four));
  ASSERT_TRUE(RM().DIBToTBitmap(dib, &indexed));
  EXPECT_EQ(indexed.PixelFormat(), TPixelFormat::BGR);
  four.Map(TMapAccess::Read, d);
  // The top row comes from source row 1 because of the flip, so pixel (4, 0) has red 40 + 1 = 41,
  // green 101 and blue 200 - 4 = 196.
  EXPECT_EQ(d.GetPixel(4, 0), 0xFF000000u | (40u + 1) << 16 | 101u << 8 | 196u);
  four.Unmap(d);
  indexed.Map(TMapAccess::Read, d);
  EXPECT_EQ(RM().TColorToTBGR24(d.GetPixel(4, 0)), PatternPixel(4, 1));
  indexed.Unmap(d);
}

// Refused packing leaves the record empty with a size of 0, so that no later call can take it for
// a picture.
TEST(RastRaw, PackRefusals) {
  TImageRaw dib;
  TBitmap indexed(4, 4, TPixelFormat::A), noArea(5, 0, TPixelFormat::BGR);
  EXPECT_FALSE(RM().TBitmapToDIB(&indexed, dib, false));
  EXPECT_FALSE(RM().TBitmapToDIB(&noArea, dib, false));  // cannot be mapped: false, not an unwritten "success"
  EXPECT_FALSE(RM().TBitmapToDIB(nullptr, dib, false));
  EXPECT_TRUE(TRastQueryer::Instance()->IsEmpty(dib));
  EXPECT_EQ(dib.DataByte, 0u);

  // A record whose stated size is too small for its rows is refused, not over-read.
  TImageRaw lying;
  RM().CreateDIB(lying, 5, 2, itRGB24);
  // The rows need 16 * 2 = 32 bytes, so 31 is the largest size that must still be refused.
  lying.DataByte = 31;
  TBitmap out;
  EXPECT_FALSE(RM().DIBToTBitmap(lying, &out));
  EXPECT_FALSE(RM().DIBToTBitmap(lying, nullptr));
  TImageRaw empty;
  EXPECT_FALSE(RM().DIBToTBitmap(empty, &out));
}

// Four-byte bitmaps can be packed but not unpacked again through the record: the second step
// reports the format in a message and returns false.
TEST(RastRaw, Unpacking32BitShowsAMessage) {
  std::vector<std::string> shown;
  SetMessageHook([&](const std::string& text) { shown.push_back(text); });
  TBitmap bmp = Pattern(2, 2, TPixelFormat::BGRA);
  TImageRaw dib;
  ASSERT_TRUE(RM().TBitmapToDIB(&bmp, dib, false));
  EXPECT_EQ(dib.ImgTp, itRGBA32);
  EXPECT_EQ(dib.DataByte, 16u);
  // One comparison covers both rows because two 4-byte pixels fill the 8-byte row without padding;
  // it also shows that this path keeps the rows top first.
  EXPECT_EQ(std::memcmp(dib.pData, bmp.Bits(), 16), 0);  // four bytes copied unchanged
  TBitmap out;
  EXPECT_FALSE(RM().DIBToTBitmap(dib, &out));
  // The hook writes to a local vector, so it has to be removed before that vector goes out of
  // scope.
  SetMessageHook(nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"Image Fomate must be RGB24"});
}

// With the last argument true, packing resizes the caller's own bitmap and then packs it at the
// new size. Pass a copy if the original picture is still needed.
TEST(RastRaw, AutoSizeInPowersOfTwo) {
  TBitmap bmp = Pattern(6, 3, TPixelFormat::BGR);
  TImageRaw dib;
  ASSERT_TRUE(RM().TBitmapToDIB(&bmp, dib, true));
  EXPECT_TRUE(RM().IsPo2Bmp(&bmp));  // the bitmap itself was resized
  EXPECT_EQ(std::tuple(dib.ImgW, dib.ImgH), std::tuple(bmp.Width(), bmp.Height()));
  // The rounding to 4 matters only for a width of 2, where 6 bytes become 8; from width 4 up,
  // three times a power of two is already a multiple of 4.
  EXPECT_EQ(dib.DataByte, static_cast<uint32_t>(((3 * dib.ImgW + 3) & ~3) * dib.ImgH));
}

// The picture supplies blue, green and red, and the blue channel of the second bitmap supplies the
// alpha byte. Unlike the 24-bit packing of a single bitmap, this form writes blue first and the
// bottom row first.
TEST(RastRaw, PackWithAlphaPicture) {
  TBitmap pic = Pattern(3, 2, TPixelFormat::BGRA);
  TBitmap alpha(3, 2, TPixelFormat::BGR);
  TBitmapData d;
  alpha.Map(TMapAccess::Write, d);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) d.SetPixel(x, y, 0xFF000000u | static_cast<uint32_t>(50 * y + x));  // blue only
  alpha.Unmap(d);

  TImageRaw dib;
  ASSERT_TRUE(RM().TBitmapToDIB(&pic, &alpha, dib, false));
  EXPECT_EQ(std::tuple(dib.ImgTp, dib.ImgW, dib.ImgH, dib.DataByte), std::tuple(itRGBA32, 3, 2, 24u));
  for (int r = 0; r < 2; ++r)
    for (int x = 0; x < 3; ++x) {
      const int y = 1 - r;  // bottom row first
      // Rows of three 4-byte pixels take 12 bytes and need no padding.
      const uint8_t* px = dib.pData + 12 * r + 4 * x;
      const TBGR24 want = PatternPixel(x, y);
      EXPECT_EQ(std::tuple(px[0], px[1], px[2], px[3]), std::tuple(want.B, want.G, want.R, uint8_t(50 * y + x)));
    }

  // An alpha picture of another size is brought to the picture's size.
  TBitmap small(1, 1, TPixelFormat::BGR);
  small.Clear(0xFF808080);
  // The second bitmap is resized in place, so the caller's own object changes even though only its
  // values are wanted.
  ASSERT_TRUE(RM().TBitmapToDIB(&pic, &small, dib, false));
  EXPECT_EQ(std::tuple(small.Width(), small.Height()), std::tuple(3, 2));
  // Offsets 3 and 23 are the alpha bytes of the first and the last pixel; they must agree because
  // the enlarged picture has a single colour.
  EXPECT_EQ(dib.pData[3], dib.pData[23]);

  // Only 24- and 32-bit pictures can be read as blue, green, red.
  TBitmap indexed(3, 2, TPixelFormat::A);
  EXPECT_FALSE(RM().TBitmapToDIB(&pic, &indexed, dib, false));
  EXPECT_FALSE(RM().TBitmapToDIB(&indexed, &alpha, dib, false));
  // The refused calls also dropped the image that the record held from the earlier success.
  EXPECT_TRUE(TRastQueryer::Instance()->IsEmpty(dib));
  EXPECT_EQ(pic.MapCount() + alpha.MapCount() + small.MapCount(), 0);
}

TEST(RastRaw, UnpaddedBlocks) {
  TBitmap bmp = Pattern(5, 2, TPixelFormat::BGR);
  uint8_t* block = nullptr;
  ASSERT_TRUE(RM().TBitmapToDIB(&bmp, block));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, bmp.Bits(), 32), 0);  // BytesPerScanline(5, 24, 32) = 16 per row

  TBitmap back;
  // The two overloads disagree on the stride: packing wrote 16-byte rows and this reads 15-byte
  // rows, so the second row begins at byte 15, on the padding byte of the first.
  ASSERT_TRUE(RM().DIBToTBitmap(block, 5, 2, 24, &back));  // read as unpadded 15-byte rows
  EXPECT_EQ(std::tuple(back.Width(), back.Height(), back.PixelFormat()), std::tuple(5, 2, TPixelFormat::BGR));
  EXPECT_EQ(std::memcmp(back.Bits(), block, 15), 0);
  // Rows keep their order here, whereas unpacking from a TImageRaw record turns the picture upside
  // down.
  EXPECT_EQ(std::memcmp(back.Bits() + back.Pitch(), block + 15, 15), 0);
  EXPECT_FALSE(RM().DIBToTBitmap(block, 5, 2, 12, &back));
  // The block carries no size of its own, so the caller passes the stride and height it was packed
  // with: 16 bytes per row here, 3 for the palette bitmap below.
  RM().FreeDIB(block, 16, 2);

  TBitmap idx(3, 2, TPixelFormat::A);
  TBitmapColorTable table = idx.ColorTable();
  table[4] = 0xFF102030;
  idx.SetColorTable(table);
  idx.Bits()[2] = 4;
  ASSERT_TRUE(RM().TBitmapToDIB(&idx, block));
  EXPECT_EQ(block[0], 0);
  // A palette bitmap is packed as one byte per pixel, and that byte is the blue value from the
  // colour table and not the index 4.
  EXPECT_EQ(block[2], 0x30);  // the blue component of entry 4
  RM().FreeDIB(block, 3, 2);

  TBitmap empty;
  EXPECT_FALSE(RM().TBitmapToDIB(&empty, block));
  // A failed pack sets the pointer to null, so a caller that tests it will not use an old block.
  EXPECT_EQ(block, nullptr);
}

// --- sprites, bitmaps, palettes -------------------------------------------------------

TEST(RastSprites, LifeCycle) {
  TRastSprite sprite;
  // A leftover path is set beforehand so that the check below proves initialising clears it and
  // does not just rely on a fresh record.
  sprite.rsFullFileName = "/x/old.bmp";
  RM().Initial_TRastSprite(sprite, "star");
  EXPECT_EQ(sprite.rsName, "star");
  EXPECT_EQ(sprite.rsFullFileName, "");
  ASSERT_NE(sprite.rsBmp, nullptr);
  EXPECT_TRUE(sprite.rsBmp->IsEmpty());
  RM().Clear_TRastSprite(sprite);
  EXPECT_EQ(sprite.rsName, "");
  EXPECT_EQ(sprite.rsBmp, nullptr);

  // The list's records are deleted with their bitmaps (the leak checker watches).
  TList list;
  // The records and their bitmaps are allocated here but pass to the list: clearing it deletes
  // both, so no other code may keep or free these pointers.
  for (const char* name : {"a", "b", "c"}) {
    TRastSprite* s = new TRastSprite;
    RM().Initial_TRastSprite(*s, name);
    s->rsBmp->SetSize(4, 4);
    list.Add(s);
  }
  // A null entry has to be passed over while the list is cleared.
  list.Add(nullptr);
  RM().Clear_TRastSpriteList(&list);
  EXPECT_EQ(list.Count(), 0);
  RM().Clear_TRastSpriteList(nullptr);
}

// Copying replaces the target's size and pixel format along with its pixels, so its earlier 7 x 7
// shape does not matter. Null bitmaps are accepted and ignored.
TEST(RastBitmaps, CopyAndClear) {
  TBitmap src = Pattern(3, 2, TPixelFormat::BGR), dst(7, 7);
  RM().CopyTBitmap(&src, &dst);
  EXPECT_EQ(std::tuple(dst.Width(), dst.Height(), dst.PixelFormat()), std::tuple(3, 2, TPixelFormat::BGR));
  EXPECT_EQ(std::memcmp(dst.Bits(), src.Bits(), static_cast<size_t>(src.Pitch()) * 2), 0);
  RM().CopyTBitmap(&src, nullptr);
  RM().Clear_TBitmap(&dst);
  EXPECT_EQ(std::tuple(dst.Width(), dst.Height()), std::tuple(0, 0));
  RM().Clear_TBitmap(nullptr);
}

// Three colour orders meet here: bitmap tables hold alpha, red, green, blue integers, palette
// entries name red first, and quads store blue first. The colour 0xFF102030 therefore appears as
// red 0x10 in the palette and as {0x30, 0x20, 0x10, 0} in the quad table.
TEST(RastPalettes, PaletteOfBitmap) {
  TBitmap bmp(2, 2, TPixelFormat::A);
  RM().AssignPaletteColor(&bmp, 3, 0xFF102030);
  RM().AssignPaletteColor(&bmp, 256, 0xFFFFFFFF);  // outside 0..255: ignored
  TMaxLogPalette pal;
  ASSERT_TRUE(RM().GetPalette_TBitmap(&bmp, pal));
  EXPECT_EQ(pal.palVersion, 0x300);
  EXPECT_EQ(pal.palNumEntries, 256);
  EXPECT_EQ(std::tuple(pal.palPalEntry[3].peRed, pal.palPalEntry[3].peGreen, pal.palPalEntry[3].peBlue),
            std::tuple(0x10, 0x20, 0x30));
  EXPECT_EQ(pal.palPalEntry[255].peBlue, 255);

  TColorTable table;
  int32_t count = 0;
  RM().GetTColorTable(&bmp, table, count);
  EXPECT_EQ(count, 256);
  EXPECT_EQ(table[3], (tagRGBQUAD{0x30, 0x20, 0x10, 0}));

  RM().AssignGrayLevePalette(&bmp);
  RM().GetTColorTable(&bmp, table, count);
  EXPECT_EQ(table[3], (tagRGBQUAD{3, 3, 3, 0}));

  TBitmap other(1, 1, TPixelFormat::A);
  TColorTable reds{};
  for (size_t i = 0; i < 256; ++i) reds[i] = tagRGBQUAD{0, 0, static_cast<uint8_t>(i), 0};
  RM().AssignPalette_TColorTable(&other, reds);
  // The first argument is the source and the second the target; the red ramp moves from other to
  // bmp, where entry 200 becomes red 0xC8.
  RM().AssignPalette(&other, &bmp);
  EXPECT_EQ(bmp.ColorTable()[200], 0xFFC80000u);
  RM().AssignSystemPalette(&bmp);
  EXPECT_EQ(bmp.ColorTable(), GreyColorTable());

  TBitmap empty;
  EXPECT_FALSE(RM().GetPalette_TBitmap(&empty, pal));
  RM().GetTColorTable(nullptr, table, count);
  EXPECT_EQ(table[9], (tagRGBQUAD{9, 9, 9, 0}));
}

// The file is text with CRLF line ends: three header lines, then one line of blue, green and red
// for each entry. Flags are not written, so they cannot survive a round trip.
TEST(RastPalettes, FileRoundTrip) {
  TMaxLogPalette pal;
  pal.palVersion = 0x300;
  pal.palNumEntries = 256;
  for (size_t i = 0; i < 256; ++i)
    pal.palPalEntry[i] = TPaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i % 3)};
  const std::string fn = TempPath("round.pal");
  ASSERT_TRUE(RM().SavePaletteFile(fn, pal));

  // Binary mode keeps the CR characters visible on platforms that would otherwise translate line
  // ends.
  std::ifstream in(fn, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  EXPECT_EQ(s.substr(0, 31), "Tellimorn-Palette\r\n768\r\n256\r\n0 ");
  EXPECT_NE(s.find("\r\n14 253 2\r\n"), std::string::npos);  // blue, green, red of entry 2

  TMaxLogPalette loaded;
  // The version, count and one flag start with odd values so that any field the loader overwrites
  // would be noticed.
  loaded.palVersion = 1;
  loaded.palNumEntries = 2;
  loaded.palPalEntry[5].peFlags = 9;
  ASSERT_TRUE(RM().LoadPaletteFile(fn, loaded));
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(loaded.palPalEntry[i].peRed, pal.palPalEntry[i].peRed) << i;
    EXPECT_EQ(loaded.palPalEntry[i].peGreen, pal.palPalEntry[i].peGreen) << i;
    EXPECT_EQ(loaded.palPalEntry[i].peBlue, pal.palPalEntry[i].peBlue) << i;
  }
  // Only the colours come from the file.
  EXPECT_EQ(std::tuple(loaded.palVersion, loaded.palNumEntries, loaded.palPalEntry[5].peFlags),
            std::tuple(1, 2, 9));
  std::filesystem::remove(fn);
}

// Loading is lenient: a line that does not yield three integers is skipped without using up a
// palette entry, and values outside 0..255 are clamped.
TEST(RastPalettes, DamagedFile) {
  const std::string fn = TempPath("damaged.pal");
  {
    // The inner block closes the stream, so the text is completely written before the loader opens
    // the file.
    std::ofstream out(fn, std::ios::binary);
    out << "not a title\nwhatever\n\n"   // three header lines, not interpreted
        << "300 -5 7\n"                  // clamped
        << "1 2\r\n"                     // two numbers: skipped
        << "1.5 2 3\n"                   // not an integer: skipped
        << "99999999999999999999 1 1\n"  // overflow: skipped
        << "\n"
        << "  x=4, y=+5; z=6 extra 7\n";  // numbers found among other text
  }
  TMaxLogPalette pal;
  for (auto& e : pal.palPalEntry) e = TPaletteEntry{11, 22, 33, 44};
  ASSERT_TRUE(RM().LoadPaletteFile(fn, pal));
  // The line "300 -5 7" is blue, green, red and becomes 255, 0 and 7.
  EXPECT_EQ(std::tuple(pal.palPalEntry[0].peBlue, pal.palPalEntry[0].peGreen, pal.palPalEntry[0].peRed),
            std::tuple(255, 0, 7));
  // The last line fills entry 1 because the skipped lines before it did not count, and its fourth
  // number, 7, is ignored.
  EXPECT_EQ(std::tuple(pal.palPalEntry[1].peBlue, pal.palPalEntry[1].peGreen, pal.palPalEntry[1].peRed),
            std::tuple(4, 5, 6));
  // Entries the file does not reach are untouched.
  EXPECT_EQ(std::tuple(pal.palPalEntry[2].peRed, pal.palPalEntry[2].peFlags), std::tuple(11, 44));
  std::filesystem::remove(fn);

  // Loading answers a missing file or a directory with false, while saving to an impossible path
  // throws, so callers need to handle the two differently.
  EXPECT_FALSE(RM().LoadPaletteFile(TempPath("missing.pal"), pal));
  EXPECT_FALSE(RM().LoadPaletteFile(std::filesystem::temp_directory_path().string(), pal));
  EXPECT_THROW(RM().SavePaletteFile("/nonexistent-dir/x.pal", pal), EInOutError);
}

// These globals must be ready before any test body runs. Blend entries match i * j / 255 with the
// fraction dropped: 200 * 100 / 255 is 78.4 and gives 78, and 254 * 1 / 255 gives 0.
TEST(RastTables, MadeAtStartUp) {
  struct Case { int i, j, v; };
  for (const Case& c : {Case{255, 255, 255}, Case{128, 255, 128}, Case{254, 1, 0}, Case{200, 100, 78},
                        Case{0, 200, 0}})
    EXPECT_EQ(gBlendTable[c.i][c.j], c.v) << c.i << "," << c.j;
  EXPECT_EQ(gGrayPalette.palVersion, 0x300);
  EXPECT_EQ(gGrayPalette.palNumEntries, 256);
  EXPECT_EQ(std::tuple(gGrayPalette.palPalEntry[7].peRed, gGrayPalette.palPalEntry[7].peBlue,
                       gGrayPalette.palPalEntry[7].peFlags),
            std::tuple(7, 7, 0));
  ASSERT_NE(gScratchBitmap1, nullptr);
  ASSERT_NE(gScratchBitmap2, nullptr);

  // The in-place conversion passes through the first scratch bitmap and empties it.
  TBitmap bmp = Pattern(3, 3, TPixelFormat::BGRA);
  // Since the conversion uses a shared global bitmap, anything kept in gScratchBitmap1 is lost by
  // this call.
  RM().ConvertTBitmap_To24bit01(&bmp);
  EXPECT_TRUE(gScratchBitmap1->IsEmpty());
}

}  // namespace
