// Crop, flip, rotations and canvas placement of the raster transformer; the resampler
// against OpenCV's nearest-neighbour resize.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include "FmxApplication.h"
#include "FmxBitmap.h"
#include "RastRowBand.h"
#include "RastTransformer.h"
#include "TestBitmaps.h"

namespace {

TRastTransformer& Transformer() { return *TRastTransformer::Instance(); }

// Pixel (x, y) of a coded picture has blue x, green y.
TAlphaColor Code(int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x); }

TBitmap Coded(int32_t w, int32_t h, TPixelFormat fmt = TPixelFormat::BGR) {
  TBitmap bmp(w, h, fmt);
  TBitmapData d;
  bmp.Map(TMapAccess::Write, d);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) d.SetPixel(x, y, Code(x, y));
  bmp.Unmap(d);
  return bmp;
}

// The bitmap's pixels as a cv::Mat header over its memory (BGR only).
cv::Mat MatOf(TBitmap& b) { return cv::Mat(b.Height(), b.Width(), CV_8UC3, b.Bits(), static_cast<size_t>(b.Pitch())); }

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Bits() + y * a.Pitch(), b.Bits() + y * b.Pitch(), static_cast<size_t>(a.Width() * 3)) != 0)
      return false;
  return true;
}

}  // namespace

TEST(BmpResize, SameBytesAsOpenCVNearest) {
  std::mt19937 rng(15);
  std::uniform_int_distribution<int32_t> side(1, 300);
  int64_t differing = 0, pixels = 0;
  for (int i = 0; i < 60; ++i) {
    TBitmap src(side(rng), side(rng), TPixelFormat::BGR);
    for (int32_t y = 0; y < src.Height(); ++y)
      for (int32_t x = 0; x < src.Pitch(); ++x) src.Bits()[y * src.Pitch() + x] = static_cast<uint8_t>(rng());
    TBitmap dst;
    const int32_t w = side(rng), h = side(rng);
    ASSERT_TRUE(Transformer().BmpResize(&src, &dst, w, h));
    cv::Mat ref;
    cv::resize(MatOf(src), ref, cv::Size(w, h), 0, 0, cv::INTER_NEAREST);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x, ++pixels)
        differing += std::memcmp(dst.Bits() + y * dst.Pitch() + 3 * x, ref.ptr<uint8_t>(y) + 3 * x, 3) != 0;
  }
  EXPECT_EQ(differing, 0) << "of " << pixels;
}

TEST(BmpCrop, KeepsTheRectangleAndRefusesOneOutside) {
  TBitmap bmp = Coded(12, 5);
  EXPECT_FALSE(Transformer().BmpCrop(&bmp, 8, 0, 10, 5));  // false also on success
  ASSERT_EQ(std::tuple(bmp.Width(), bmp.Height()), std::tuple(4, 5));
  EXPECT_EQ(PixelAt(bmp, 0, 0), Code(8, 0));
  EXPECT_EQ(PixelAt(bmp, 3, 4), Code(11, 4));
  struct Case {
    const char* name;
    int32_t left, top, w, h;
  };
  for (const Case& c : {Case{"right of it", 20, 0, 5, 5}, Case{"below it", 0, 9, 3, 3}, Case{"no width", 1, 1, 0, 2},
                        Case{"negative height", 1, 1, 2, -4}}) {
    SCOPED_TRACE(c.name);
    TBitmap pic = Coded(12, 5);
    EXPECT_FALSE(Transformer().BmpCrop(&pic, c.left, c.top, c.w, c.h));
    EXPECT_EQ(std::tuple(pic.Width(), pic.Height()), std::tuple(12, 5));
    EXPECT_EQ(PixelAt(pic, 11, 4), Code(11, 4));
  }
}

TEST(BmpFlip, MirrorsLikeOpenCVAndLikeAHalfTurnOnOddSizes) {
  struct Case {
    TFlips flips;
    int code;
  };
  // Odd and even heights: the middle row of an odd one is its own partner.
  for (auto [w, h] : {std::pair{7, 5}, std::pair{6, 4}, std::pair{1, 1}})
    for (const Case& c : {Case{{flpX}, 1}, Case{{flpY}, 0}, Case{{flpX, flpY}, -1}}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " code " << c.code);
      TBitmap bmp = Coded(w, h);
      cv::Mat ref;
      cv::flip(MatOf(bmp), ref, c.code);
      ASSERT_TRUE(Transformer().BmpFlip(&bmp, c.flips));
      for (int32_t y = 0; y < h; ++y)
        EXPECT_EQ(std::memcmp(bmp.Bits() + y * bmp.Pitch(), ref.ptr(y), static_cast<size_t>(3 * w)), 0) << y;
    }
  // A 1-bit picture goes pixel by pixel.
  TBitmap bits(9, 3, TPixelFormat::L);
  TBitmapData d;
  bits.Map(TMapAccess::Write, d);
  d.SetPixel(0, 0, 0xFFFFFFFF);
  d.SetPixel(8, 2, 0xFF000000);
  bits.Unmap(d);
  const TAlphaColor corner = PixelAt(bits, 0, 0), opposite = PixelAt(bits, 8, 2);
  ASSERT_NE(corner, opposite);
  ASSERT_TRUE(Transformer().BmpFlip(&bits, {flpX, flpY}));
  EXPECT_EQ(PixelAt(bits, 8, 2), corner);
  EXPECT_EQ(PixelAt(bits, 0, 0), opposite);
  TBitmap flipped = Coded(7, 5), turned;
  TBitmap src = Coded(7, 5);
  Transformer().BmpFlip(&flipped, {flpX, flpY});
  ASSERT_TRUE(Transformer().BmpRotate(&src, &turned, TPoint{3, 2}, 180));
  EXPECT_TRUE(SamePixels(flipped, turned));
  TBitmap untouched = Coded(3, 3);
  EXPECT_FALSE(Transformer().BmpFlip(&untouched, {}));
}

TEST(BmpRotate, QuarterHalfAndWholeTurns) {
  // 180 degrees about (1, 1) of 3 x 3: (0, 0) takes (2, 2).
  TBitmap src = Coded(3, 3), dst;
  ASSERT_TRUE(Transformer().BmpRotate(&src, &dst, TPoint{1, 1}, 180));
  EXPECT_EQ(PixelAt(dst, 0, 0), Code(2, 2));
  // 360 degrees copies and reports false.
  TBitmap copy;
  EXPECT_FALSE(Transformer().BmpRotate(&src, &copy, TPoint{1, 1}, 360));
  EXPECT_TRUE(SamePixels(copy, src));
  // 90 degrees about the centre of 7 x 7 is a transpose followed by a flip of the rows.
  TBitmap square = Coded(7, 7), quarter;
  ASSERT_TRUE(Transformer().BmpRotate(&square, &quarter, TPoint{3, 3}, 90));
  cv::Mat t, ref;
  cv::transpose(MatOf(square), t);
  cv::flip(t, ref, 0);
  for (int32_t y = 0; y < 7; ++y) EXPECT_EQ(std::memcmp(quarter.Bits() + y * quarter.Pitch(), ref.ptr(y), 21), 0) << y;
  // 1 degree about the centre keeps the centre and does not shift the picture.
  TBitmap big = Coded(9, 9), tilted;
  ASSERT_TRUE(Transformer().BmpRotate(&big, &tilted, 1, false));
  for (auto [x, y] : {std::pair{4, 4}, std::pair{3, 4}, std::pair{5, 4}, std::pair{4, 3}, std::pair{0, 4}, std::pair{4, 0}})
    EXPECT_EQ(PixelAt(tilted, x, y), Code(x, y)) << x << "," << y;
  // Outside the source is black.
  TBitmap far;
  ASSERT_TRUE(Transformer().BmpRotate(&big, &far, TPoint{0, 0}, 180));
  EXPECT_EQ(PixelAt(far, 5, 5) & 0xFFFFFFu, 0u);
}

TEST(BmpRotate, RealAngleWithBackgroundAndCentre) {
  // Whole degrees give the whole-degree form's pixels where the source covers the target.
  TBitmap src = Coded(9, 7), whole, real;
  ASSERT_TRUE(Transformer().BmpRotate(&src, &whole, TPoint{2, 3}, 30));
  const TPoint centre{2, 3};
  ASSERT_TRUE(Transformer().BmpRotate(&src, &real, 30.0, 0xFF00FF00u, &centre));
  int outside = 0;
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 9; ++x) {
      if (PixelAt(real, x, y) == 0xFF00FF00u) {
        ++outside;
        EXPECT_EQ(PixelAt(whole, x, y) & 0xFFFFFFu, 0u) << x << "," << y;  // black there
      } else {
        EXPECT_EQ(PixelAt(real, x, y), PixelAt(whole, x, y)) << x << "," << y;
      }
    }
  EXPECT_GT(outside, 0);  // the corners turn away: the background shows
  // Without a centre the picture turns about (width div 2, height div 2); in place works.
  TBitmap inPlace = Coded(9, 7);
  ASSERT_TRUE(Transformer().BmpRotate(&inPlace, &inPlace, 0.5, 0xFFFFFFFFu, nullptr));
  EXPECT_EQ(PixelAt(inPlace, 4, 3), Code(4, 3));
  TBitmap none;
  EXPECT_FALSE(Transformer().BmpRotate(&none, &real, 10.0, 0, nullptr));
  EXPECT_FALSE(Transformer().BmpRotate(&src, &real, std::nan(""), 0, nullptr));
}

TEST(BmpStretch, BilinearOverTheTargetsSize) {
  // 2 x 1 (blue 0 and 200) over 4 x 1: centres at -0.25, 0.25, 0.75, 1.25 of the source.
  TBitmap src(2, 1, TPixelFormat::BGR);
  TBitmapData d;
  src.Map(TMapAccess::Write, d);
  d.SetPixel(0, 0, 0xFF000000u);
  d.SetPixel(1, 0, 0xFF0000C8u);
  src.Unmap(d);
  TBitmap dst(4, 1, TPixelFormat::BGR);
  ASSERT_TRUE(Transformer().BmpStretch(&src, &dst));
  const uint32_t want[] = {0, 50, 150, 200};
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(dst, x, 0) & 0xFFu, want[x]) << x;
  // A uniform picture stays uniform at any size; indexed pictures take the nearest pixel.
  TBitmap flat(5, 3, TPixelFormat::BGRA), big(17, 11, TPixelFormat::BGRA);
  flat.Clear(0xFF336699u);
  ASSERT_TRUE(Transformer().BmpStretch(&flat, &big));
  for (int32_t y = 0; y < 11; ++y)
    for (int32_t x = 0; x < 17; ++x) ASSERT_EQ(PixelAt(big, x, y), 0xFF336699u);
  TBitmap empty;
  EXPECT_FALSE(Transformer().BmpStretch(&src, &empty));
}

TEST(BmpRotateExpand, CanvasHoldsTheTurnedPicture) {
  TBitmap src = Coded(4, 2), dst;
  ASSERT_TRUE(Transformer().BmpRotateExpand(&src, &dst, 90));
  EXPECT_EQ(std::tuple(dst.Width(), dst.Height()), std::tuple(2, 4));
  TBitmap diamond;
  Transformer().SetCanvasFillColor(0xFF0000FF);
  TBitmap sq = Coded(11, 11);
  ASSERT_TRUE(Transformer().BmpRotateExpand(&sq, &diamond, 45));
  Transformer().SetCanvasFillColor(0xFF000000);
  EXPECT_EQ(std::tuple(diamond.Width(), diamond.Height()), std::tuple(15, 15));
  EXPECT_EQ(PixelAt(diamond, 0, 0), 0xFF0000FFu);  // corner: the fill colour
  EXPECT_EQ(PixelAt(diamond, 7, 7), Code(5, 5));   // centre: the centre
}

TEST(BmpCanvasResize, NineAlignmentsAndClipping) {
  struct Case {
    TBmpAlign align;
    int32_t left, top;
  };
  // A 2 x 2 picture on a 5 x 4 canvas.
  const Case cases[] = {{baCentral, 1, 1}, {baLeft, 0, 1},      {baTop, 1, 0},        {baRight, 3, 1},        {baBottom, 1, 2},
                        {baLeftTop, 0, 0}, {baRightTop, 3, 0}, {baLeftBottom, 0, 2}, {baRightBottom, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    TBitmap src = Coded(2, 2), dst(5, 4, TPixelFormat::BGR);
    ASSERT_TRUE(Transformer().BmpCanvasResize(&src, &dst, c.align, 0xFFFFFFFF));
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) {
        const bool inside = x >= c.left && x < c.left + 2 && y >= c.top && y < c.top + 2;
        EXPECT_EQ(PixelAt(dst, x, y), inside ? Code(x - c.left, y - c.top) : 0xFFFFFFFFu) << x << "," << y;
      }
  }
  // A larger source is cut to the target: the middle of 9 x 9 on 3 x 3.
  TBitmap big = Coded(9, 9), small(3, 3, TPixelFormat::BGR);
  ASSERT_TRUE(Transformer().BmpCanvasResize(&big, &small, baCentral, 0));
  EXPECT_EQ(PixelAt(small, 0, 0), Code(3, 3));
  EXPECT_EQ(PixelAt(small, 2, 2), Code(5, 5));
  TBitmap corner(3, 3, TPixelFormat::BGR);
  ASSERT_TRUE(Transformer().BmpCanvasResize(&big, &corner, baRightBottom, 0));
  EXPECT_EQ(PixelAt(corner, 0, 0), Code(6, 6));
  // ResizeCanvas: a new size, white around by default.
  TBitmap out;
  ASSERT_TRUE(Transformer().ResizeCanvas(&big, &out, 11, 10, baLeftTop));
  EXPECT_EQ(std::tuple(out.Width(), out.Height()), std::tuple(11, 10));
  EXPECT_EQ(PixelAt(out, 10, 9), 0xFFFFFFFFu);
  EXPECT_EQ(PixelAt(out, 8, 8), Code(8, 8));
  std::unique_ptr<TBitmap> mask;
  Transformer().GetMaskBitmap(&big, 0, mask);
  ASSERT_TRUE(mask);
  EXPECT_TRUE(SamePixels(*mask, big));
}

TEST(ImageWarp, GridsAndOffsetTables) {
  TBitmap src = Coded(9, 7), dst;
  // A grid without displacement is the identity, also past the table's last cell.
  TDynDynPoints grid;
  Transformer().CreateWarpGridTable_Random(grid, 5, 4, 9, 7, 0);
  ASSERT_EQ(grid.size(), 4u);
  ASSERT_EQ(grid[0].size(), 5u);
  EXPECT_EQ(grid[3][4], (TPoint{8, 6}));
  ASSERT_TRUE(Transformer().ImageWarp01_TBitmap24(&src, &dst, grid, 2, 2, nullptr));
  EXPECT_TRUE(SamePixels(dst, src));
  // Displaced grids keep their frame and stay within the strength.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    TDynDynPoints g;
    if (kind == 0) Transformer().CreateWarpGridTable_Random(g, 6, 6, 100, 80, 5);
    if (kind == 1) Transformer().CreateWarpGridTable_Ellipse(g, 6, 6, 100, 80, 5);
    if (kind == 2) Transformer().CreateWarpGridTable_Diamond(g, 6, 6, 100, 80, 5);
    ASSERT_EQ(g.size(), 6u);
    EXPECT_EQ(g[0][5], (TPoint{99, 0}));
    EXPECT_EQ(g[5][0], (TPoint{0, 79}));
    const TPoint regular{2 * 99 / 5, 3 * 79 / 5};
    EXPECT_LE(std::abs(g[3][2].X - regular.X), 5);
    EXPECT_LE(std::abs(g[3][2].Y - regular.Y), 5);
  }
  TDynDynPoints tiny;
  Transformer().CreateWarpGridTable_Random(tiny, 1, 4, 9, 7, 3);
  EXPECT_TRUE(tiny.empty());
  EXPECT_FALSE(Transformer().ImageWarp01_TBitmap(&src, &dst, tiny, 2, 2, nullptr));
  EXPECT_FALSE(Transformer().ImageWarp01_TBitmap(&src, &dst, grid, 0, 2, nullptr));
  EXPECT_FALSE(Transformer().ImageWarp01_TBitmap8(&src, &dst, grid, 2, 2, nullptr));
  // Offsets: a shift by one column, the uncovered column in the back colour; offsets far
  // outside read nothing; a table of the wrong size is refused.
  TDynDynPoints offsets(7, TDynPoints(9, TPoint{1, 0}));
  offsets[3][4] = TPoint{INT32_MAX, INT32_MIN};
  const TAlphaColor back = 0xFF0000FF;
  ASSERT_TRUE(Transformer().ImageWarp_TBitmap(&src, &dst, offsets, &back));
  EXPECT_EQ(PixelAt(dst, 0, 0), Code(1, 0));
  EXPECT_EQ(PixelAt(dst, 8, 2), back);
  EXPECT_EQ(PixelAt(dst, 4, 3), back);
  offsets.pop_back();
  EXPECT_FALSE(Transformer().ImageWarp_TBitmap24(&src, &dst, offsets, &back));
}

TEST(RastTransformer, SameBytesAtAnyThreadCount) {
  const TBitmap src = [] {
    TBitmap b(600, 500, TPixelFormat::BGR);
    std::mt19937 rng(8);
    for (int32_t y = 0; y < b.Height(); ++y)
      for (int32_t x = 0; x < b.Pitch(); ++x) b.Bits()[y * b.Pitch() + x] = static_cast<uint8_t>(rng());
    return b;
  }();
  const auto run = [&](int32_t threads) {
    SetRastThreadCount(threads);
    TBitmap in(src), turned, expanded, flipped(src);
    Transformer().BmpRotate(&in, &turned, TPoint{250, 200}, 33);
    Transformer().BmpRotateExpand(&in, &expanded, 17);
    Transformer().BmpFlip(&flipped, {flpX, flpY});
    SetRastThreadCount(0);
    return std::vector<TBitmap>{turned, expanded, flipped};
  };
  const std::vector<TBitmap> one = run(1), all = run(0);
  for (size_t i = 0; i < one.size(); ++i) EXPECT_TRUE(SamePixels(one[i], all[i])) << i;
}
