// Neighbourhood operations: the convolution filter (its bytes against OpenCV), the 3 x 3
// visitor, window statistics, blurs, morphology, scattering, mosaic, hole filling and
// colour segmentation.
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <tuple>

#include "FmxBitmap.h"
#include "RastFilter.h"
#include "RastManager.h"
#include "RastPictures.h"
#include "RastProcessor.h"
#include "RastRandom.h"
#include "RastRowBand.h"
#include "RastSFXer.h"
#include "TestBitmaps.h"

namespace {

TRastProcessor& P() { return *TRastProcessor::Instance(); }
TRastFilter& F() { return *TRastFilter::Instance(); }

cv::Mat AsMat(TPicture24& p) { return cv::Mat(p.H, p.W, CV_8UC3, p.Px.data()); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Convolution

TEST(Filter, UniformPictureKeepsItsValueEdgesIncluded) {
  TPicture24 src(7, 5, {100, 100, 100}), dst(7, 5);
  ASSERT_TRUE(F().Filter0_Scanline24(src.Lines, dst.Lines, 7, 5, fmBlur));
  EXPECT_EQ(dst, src);
  ASSERT_TRUE(F().Filter0_Scanline24(src.Lines, dst.Lines, 7, 5, fmGauss));  // sum 16, divisor 8
  EXPECT_EQ(dst, TPicture24(7, 5, {200, 200, 200}));
}

// Kernels whose divisor is 1 or a power of two scale exactly in floating point, so
// OpenCV's correlation with replicated borders gives the same bytes.
TEST(Filter, BytesEqualOpenCvForPowerOfTwoDivisors) {
  TPicture24 src = RandomPicture24(53, 37, 17);
  for (int32_t m = 0; m < cFilterMethodCount; ++m) {
    const auto method = static_cast<TFilterMethod>(m);
    const uint8_t d = F().FilterDivisor(method);
    if ((d & (d - 1)) != 0) continue;
    SCOPED_TRACE(m);
    TPicture24 ours(src.W, src.H);
    ASSERT_TRUE(F().Filter0_Scanline24(src.Lines, ours.Lines, src.W, src.H, method));
    cv::Mat kernel(3, 3, CV_32F);
    for (int32_t k = 0; k < 3; ++k)
      for (int32_t l = 0; l < 3; ++l) kernel.at<float>(k, l) = F().FilterBox(method)[k][l] / static_cast<float>(d);
    cv::Mat theirs;
    cv::filter2D(AsMat(src), theirs, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    EXPECT_EQ(cv::countNonZero(AsMat(ours).reshape(1) != theirs.reshape(1)), 0);
  }
}

TEST(Filter, UserKernelsOfAnySize) {
  // A 1 x 2 kernel reads the pixel and its right neighbour (anchor at column 1).
  TPicture24 src = RandomPicture24(9, 4, 2), dst(9, 4);
  ASSERT_TRUE(F().Filter1_Scanline24(src.Lines, dst.Lines, 9, 4, {{1, 1}}, 2));
  for (int32_t x = 0; x < 9; ++x) {
    const int32_t s = src.At(std::max(x - 1, 0), 2).G + src.At(x, 2).G;
    EXPECT_EQ(dst.At(x, 2).G, Round(s / 2.0)) << x;
  }
  // Divisor 3 rounds ties to even through the integer path; compare with double rounding.
  TPicture24 big = RandomPicture24(20, 20, 3), out(20, 20);
  TRasFilterBox box(5, std::vector<int16_t>(5, 1));
  ASSERT_TRUE(F().Filter1_Scanline24(big.Lines, out.Lines, 20, 20, box, 3));
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      int32_t s = 0;
      for (int32_t k = -2; k <= 2; ++k)
        for (int32_t l = -2; l <= 2; ++l) s += big.At(std::clamp(x + l, 0, 19), std::clamp(y + k, 0, 19)).R;
      ASSERT_EQ(out.At(x, y).R, std::clamp(Round(s / 3.0), 0, 255));
    }
  // Weights of 32767 on a 17 x 17 kernel pass 2^31 in 32-bit sums: 64-bit keeps the answer.
  TPicture24 white(20, 20, cWhiteBGR24), res(20, 20);
  TRasFilterBox huge(17, std::vector<int16_t>(17, 32767));
  huge[8][8] = -32767;
  ASSERT_TRUE(F().Filter1_Scanline24(white.Lines, res.Lines, 20, 20, huge, 255));
  EXPECT_EQ(res, white);
}

TEST(Filter, RefusalsLeaveTheTarget) {
  TPicture24 src(4, 4, {1, 2, 3}), dst(4, 4, {9, 9, 9});
  const TPicture24 before = dst;
  EXPECT_FALSE(F().Filter1_Scanline24(src.Lines, dst.Lines, 4, 4, {{1, 1, 1}}, 0));  // divisor 0
  EXPECT_FALSE(F().Filter1_Scanline24(src.Lines, dst.Lines, 4, 4, {{1, 1, 1}, {1}}, 1));  // short row
  EXPECT_FALSE(F().Filter1_Scanline24(src.Lines, dst.Lines, 4, 4, {}, 1));
  EXPECT_FALSE(F().Filter1_Scanline24(src.Lines, dst.Lines, 4, 4, {{}}, 1));
  EXPECT_EQ(dst, before);
  // Bitmaps: the zero divisor is refused before the target is touched.
  TBitmap o(4, 4, TPixelFormat::BGR), n(2, 2, TPixelFormat::BGR);
  EXPECT_FALSE(F().FilterBox_TBitmap(&o, {{1}}, 0, &n));
  EXPECT_EQ(n.Width(), 2);
  o.Clear(0xFF646464);
  ASSERT_TRUE(F().Filter_TBitmap(&o, fmGauss, &n));
  EXPECT_EQ(PixelAt(n, 3, 3), 0xFFC8C8C8u);
  ASSERT_TRUE(F().Filter_TBitmap(&o, fmGauss, &o));  // onto itself, through a copy
  EXPECT_EQ(PixelAt(o, 0, 0), 0xFFC8C8C8u);
  TBitmap a(4, 4, TPixelFormat::A), a2(4, 4, TPixelFormat::A);
  EXPECT_FALSE(F().Filter_TBitmap(&a, fmBlur, &a2));
  EXPECT_FALSE(F().FilterBox_TBitmap(&o, {{1}}, 1, &a2));  // formats differ
}

// ---------------------------------------------------------------------------------------
// 3 x 3 visitor and window statistics

TEST(Box3x3, InPlaceInScanOrderFrameKept) {
  // The visitor sums the left and upper neighbours as already written.
  TPicture8 p(4, 4, 1);
  ASSERT_TRUE(P().Box3x3_Scanline8(p.Lines, 4, 4, [](T3x3Ints b) { return b[3] + b[1]; }));
  EXPECT_EQ(p.At(1, 1), 2);
  EXPECT_EQ(p.At(2, 1), 3);  // left neighbour already 2
  EXPECT_EQ(p.At(1, 2), 3);
  EXPECT_EQ(p.At(2, 2), 6);
  EXPECT_EQ(p.At(3, 3), 1);
  TPicture8 low(5, 2, 1);
  EXPECT_TRUE(P().Box3x3_Scanline8(low.Lines, 5, 2, &TRastProcessor::Median3x3_Int));
  // The 24-bit median takes each channel's fifth value on its own.
  TPicture24 q(3, 3);
  for (int32_t i = 0; i < 9; ++i)
    q.Px[static_cast<size_t>(i)] = TBGR24{static_cast<uint8_t>(i), static_cast<uint8_t>(80 - i * 9), static_cast<uint8_t>(i % 3)};
  ASSERT_TRUE(P().Box3x3_Scanline24(q.Lines, 3, 3, &TRastProcessor::Median3x3_BGR24));
  EXPECT_EQ(q.At(1, 1), (TBGR24{4, 44, 1}));
}

// Each computed target pixel is the statistic of its window's histogram.
TEST(MeanMedian, EqualsTheWindowStatistics) {
  const TPicture24 src = RandomPicture24(23, 19, 9, 16);
  const TRastManager& m = *TRastManager::Instance();
  for (TMeanMedianMode mode : {mmMean, mmMedian, mmMin, mmMax}) {
    for (int32_t r : {1, 2, 4}) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " radius " << r);
      TPicture24 dst(src.W, src.H, {7, 7, 7});
      ASSERT_TRUE(P().MeanMedian_Scanline24(src.Lines, dst.Lines, src.W, src.H, mode, r));
      for (int32_t y = 0; y < src.H; ++y)
        for (int32_t x = 0; x < src.W; ++x) {
          const bool computed = y >= r + 1 && y <= src.H - r - 1 && x >= r + 1 && x <= src.W - r - 1;
          if (!computed) {
            ASSERT_EQ(dst.At(x, y), (TBGR24{7, 7, 7}));
            continue;
          }
          THistogramTable hr, hg, hb;
          m.GetHistogramTable_Scanline24_Partial(src.Lines, src.W, src.H, x - r, x + r, y - r, y + r, hr, hg, hb);
          uint8_t e = 0;
          const auto stat = [&](const THistogramTable& t) {
            if (mode == mmMean) m.Mean_THistogramTable(t, e);
            if (mode == mmMedian) m.Median_THistogramTable(t, e);
            if (mode == mmMin) m.Min_THistogramTable(t, e);
            if (mode == mmMax) m.Max_THistogramTable(t, e);
            return e;
          };
          ASSERT_EQ(dst.At(x, y).R, stat(hr));
          ASSERT_EQ(dst.At(x, y).G, stat(hg));
          ASSERT_EQ(dst.At(x, y).B, stat(hb));
        }
    }
  }
}

TEST(MeanMedian, RadiusLimitsAndRefusals) {
  TPicture24 src(12, 30, {5, 5, 5}), dst(12, 30, {1, 1, 1});
  // Radius 10 becomes 6, whose computed columns 7 ... 5 are none.
  EXPECT_TRUE(P().MeanMedian_Scanline24(src.Lines, dst.Lines, 12, 30, mmMean, 10));
  EXPECT_EQ(dst, TPicture24(12, 30, {1, 1, 1}));
  EXPECT_FALSE(P().MeanMedian_Scanline24(src.Lines, dst.Lines, 12, 30, mmMean, 0));
  TPicture24 one(1, 1);
  EXPECT_FALSE(P().MeanMedian_Scanline24(one.Lines, one.Lines, 1, 1, mmMean, 3));  // becomes 0
  TBitmap a(9, 9, TPixelFormat::A), n;
  a.Bits()[4 * a.Pitch() + 4] = 200;
  ASSERT_TRUE(P().MeanMedian_TBitmap(&a, &n, mmMax, 1));
  EXPECT_EQ(n.Bits()[3 * n.Pitch() + 3], 200);
  EXPECT_EQ(n.Bits()[1 * n.Pitch() + 1], 0);
  EXPECT_FALSE(P().MeanMedian_TBitmap(&a, &a, mmMax, 1));
}

// ---------------------------------------------------------------------------------------
// Blurs

TEST(Blur, GaussianIsSplitBlursInTurn) {
  const TPicture24 src = RandomPicture24(31, 17, 4);
  TPicture24 a = src, b = src;
  ASSERT_TRUE(P().GaussianBlur_Scanline24(a.Lines, a.W, a.H, 3));
  for (uint32_t o = 1; o <= 3; ++o) ASSERT_TRUE(P().SplitBlur_Scanline24(b.Lines, b.W, b.H, o));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(P().SplitBlur_Scanline24(b.Lines, b.W, b.H, 0));
  EXPECT_FALSE(P().GaussianBlur_Scanline24(b.Lines, b.W, b.H, 0));
  TPicture24 u(9, 6, {50, 60, 70}), v = u;
  ASSERT_TRUE(P().GaussianBlur_Scanline24(u.Lines, u.W, u.H, 4));
  EXPECT_EQ(u, v);
  // One pixel from the top-left corner with offset 1: four samples of the changed picture.
  TPicture24 w(3, 3);
  w.At(1, 1) = TBGR24{8, 0, 0};
  ASSERT_TRUE(P().SplitBlur_Scanline24(w.Lines, 3, 3, 1));
  EXPECT_EQ(w.At(0, 0).B, 2);  // (0,0) (0,1) (1,0) (1,1) -> 8 / 4
  TBitmap idx(4, 4, TPixelFormat::A);
  EXPECT_FALSE(P().GaussianBlur(&idx, 2));
}

// ---------------------------------------------------------------------------------------
// Morphology

namespace {
// The in-place procedure as written: block results one row up and one column left, then
// everything shifted back.
template <class TPicture>
void LiteralMorphology(TPicture& p, int32_t C, bool isOr) {
  auto* bytes = reinterpret_cast<uint8_t*>(p.Px.data());
  const auto at = [&](int32_t x, int32_t y, int32_t c) -> uint8_t& { return bytes[(y * p.W + x) * C + c]; };
  for (int32_t y = 1; y <= p.H - 2; ++y)
    for (int32_t x = 0; x <= p.W - 3; ++x)
      for (int32_t c = 0; c < C; ++c) {
        uint8_t v = isOr ? 0 : 255;
        for (int32_t k = -1; k <= 1; ++k)
          for (int32_t l = 0; l <= 2; ++l) v = isOr ? (v | at(x + l, y + k, c)) : (v & at(x + l, y + k, c));
        at(x, y - 1, c) = v;
      }
  for (int32_t y = p.H - 1; y >= 1; --y)
    for (int32_t x = p.W - 1; x >= 1; --x)
      for (int32_t c = 0; c < C; ++c) at(x, y, c) = at(x - 1, y - 1, c);
}
}  // namespace

TEST(Morphology, EqualsTheInPlaceProcedure) {
  for (auto [w, h] : {std::pair{1, 1}, {2, 5}, {3, 3}, {5, 2}, {17, 11}, {64, 9}, {20, 70}, {9, 34}, {9, 35}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const TPicture24 src = RandomPicture24(w, h, static_cast<uint32_t>(w * 100 + h));
    for (bool isOr : {true, false}) {
      TPicture24 ours = src, literal = src;
      ASSERT_TRUE(isOr ? P().Dilation_Scanline24(ours.Lines, w, h) : P().Erosion_Scanline24(ours.Lines, w, h));
      LiteralMorphology(literal, 3, isOr);
      EXPECT_EQ(ours, literal) << (isOr ? "dilation" : "erosion");
    }
    const TPicture8 src8 = RandomPicture8(w, h, static_cast<uint32_t>(w + h));
    TPicture8 ours8 = src8, literal8 = src8;
    ASSERT_TRUE(P().Erosion_Scanline8(ours8.Lines, w, h));
    LiteralMorphology(literal8, 1, false);
    EXPECT_EQ(ours8.Px, literal8.Px);
  }
}

// ---------------------------------------------------------------------------------------
// Scattering and mosaic

TEST(Pixelize, SeededAndZeroShift) {
  const TPicture24 src = RandomPicture24(30, 20, 8);
  TPicture24 a = src, b = src;
  RandSeed(3);
  ASSERT_TRUE(P().Pixelize_Scanline24(a.Lines, a.W, a.H, 60));
  RandSeed(3);
  ASSERT_TRUE(P().Pixelize_Scanline24(b.Lines, b.W, b.H, 60));
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == src);
  TPicture24 c = src;
  ASSERT_TRUE(P().Pixelize_Scanline24(c.Lines, c.W, c.H, 0));  // no distance: nothing moves
  EXPECT_EQ(c, src);
  TRastSFXer::Instance()->SetUseInterpolation(true);
  TPicture24 d = src;
  RandSeed(3);
  ASSERT_TRUE(P().Pixelize_Scanline24(d.Lines, d.W, d.H, 60));
  TRastSFXer::Instance()->SetUseInterpolation(false);
  EXPECT_EQ(d, a);  // integer positions: bilinear equals nearest
}

TEST(Mosaic, TilesAndPartialTiles) {
  TPicture24 src = RandomPicture24(10, 10, 6), dst(10, 10);
  EXPECT_FALSE(P().Mosaic_Scanline24(src.Lines, dst.Lines, 10, 10, 1));
  ASSERT_TRUE(P().Mosaic_Scanline24(src.Lines, dst.Lines, 10, 10, 4));
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(dst.At(x, y), src.At(x / 4 * 4, y / 4 * 4)) << x << "," << y;
  EXPECT_EQ(dst.At(9, 1), src.At(8, 0));  // the last two columns copy column 8
  TBitmap o(10, 10, TPixelFormat::BGR), n;
  o.Clear(0xFF010203);
  ASSERT_TRUE(P().Mosaic_TBitmap0(&o, &n, 3));
  EXPECT_EQ(PixelAt(n, 9, 9), 0xFF010203u);
  EXPECT_FALSE(P().Mosaic_TBitmap(&o, 3));
}

// ---------------------------------------------------------------------------------------
// Hole filling

TEST(FillHole, HolesNotReachingTheFrame) {
  const TAlphaColor black = 0xFF000000, white = 0xFFFFFFFF, red = 0xFFFF0000;
  // A white ring with a one-pixel black hole, on a black background.
  TPicture24 p(7, 7);
  for (int32_t y = 2; y <= 4; ++y)
    for (int32_t x = 2; x <= 4; ++x) p.At(x, y) = cWhiteBGR24;
  p.At(3, 3) = cBlackBGR24;
  ASSERT_TRUE(P().FillHole_Scanline24(p.Lines, 7, 7, black, red));
  EXPECT_EQ(p.At(3, 3), (TBGR24{0, 0, 255}));
  EXPECT_EQ(p.At(1, 1), cBlackBGR24);
  EXPECT_EQ(p.At(2, 2), cWhiteBGR24);
  // No pixel of the hole colour: only the frame is painted.
  TPicture24 q(5, 4, {9, 9, 9});
  ASSERT_TRUE(P().FillHole_Scanline24(q.Lines, 5, 4, white, red));
  EXPECT_EQ(q.At(0, 0), cWhiteBGR24);
  EXPECT_EQ(q.At(4, 2), cWhiteBGR24);
  EXPECT_EQ(q.At(2, 2), (TBGR24{9, 9, 9}));
  TPicture24 e(0, 0);
  EXPECT_FALSE(P().FillHole_Scanline24(e.Lines, 0, 0, white, red));
  // Indexed: the colours are looked up in the table.
  TBitmap a(5, 5, TPixelFormat::A);
  for (int32_t y = 1; y <= 3; ++y)
    for (int32_t x = 1; x <= 3; ++x) a.Bits()[y * a.Pitch() + x] = 255;
  a.Bits()[2 * a.Pitch() + 2] = 0;
  ASSERT_TRUE(P().FillHole_TBitmap(&a, black, 0xFF808080));
  EXPECT_EQ(a.Bits()[2 * a.Pitch() + 2], 128);
  EXPECT_FALSE(P().FillHole_TBitmap(&a, 0xFF102030, black));
}

// ---------------------------------------------------------------------------------------
// Colour segmentation

TEST(ColorSegment, RegionsMergeAndTolerances) {
  // Two flat halves that differ by 5 merge into one colour.
  TPicture24 p(8, 4, {100, 100, 100});
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 4; x < 8; ++x) p.At(x, y) = TBGR24{105, 105, 105};
  TPicture24 zero = p, ten = p;
  int32_t n0 = 0, n10 = 0;
  ASSERT_TRUE(P().ColorSegment_Scanline24(zero.Lines, 8, 4, 0, 0, 0, csRgbTol, n0));
  ASSERT_TRUE(P().ColorSegment_Scanline24(ten.Lines, 8, 4, 10, 10, 10, csRgbTol, n10));
  EXPECT_EQ(zero, ten);
  EXPECT_EQ(n0, n10);
  for (const TBGR24& c : ten.Px) EXPECT_EQ(c, (TBGR24{102, 102, 102}));  // (100 + 105) div 2
  // Squared tolerance 120/120: 120^2 + 2 * 120^2 passes 16 bits; in 32 bits a dark and a
  // mid grey still match.
  TPicture24 q(4, 2, {0, 0, 0});
  for (int32_t x = 2; x < 4; ++x) q.At(x, 0) = q.At(x, 1) = TBGR24{60, 60, 60};
  int32_t nq = 0;
  ASSERT_TRUE(P().ColorSegment_Scanline24(q.Lines, 4, 2, 120, 0, 120, csSqrRgbTol, nq));
  EXPECT_EQ(q.At(0, 0), q.At(3, 1));
  EXPECT_EQ(q.At(0, 0), (TBGR24{30, 30, 30}));
}

// A noise picture at the lowest tolerance has far more than 65,535 regions (most of its
// 160,000 pixels are regions of their own). 16-bit labels would wrap onto other regions or
// onto "unlabelled"; 32-bit labels keep each region its own, so every pixel ends within
// twice the merge tolerance of its colour.
TEST(ColorSegment, MoreThan65535Regions) {
  TPicture24 p = RandomPicture24(400, 400, 1);
  const TPicture24 src = p;
  int32_t n = 0;
  ASSERT_TRUE(P().ColorSegment_Scanline24(p.Lines, p.W, p.H, 10, 10, 10, csRgbTol, n));
  EXPECT_GT(n, 1000);
  int32_t far = 0;
  for (size_t i = 0; i < p.Px.size(); ++i) {
    const TBGR24 a = src.Px[i], b = p.Px[i];
    if (std::abs(a.R - b.R) >= 20 || std::abs(a.G - b.G) >= 20 || std::abs(a.B - b.B) >= 20) ++far;
  }
  EXPECT_EQ(far, 0);
}

// Row bands at one thread and at every core give the same bytes (the picture is large
// enough for the bands to be split).
TEST(NeighbourhoodFilters, ThreadCountDoesNotChangeTheBytes) {
  const TPicture24 src = RandomPicture24(400, 300, 12, 8);
  const auto run = [&](int32_t threads, int32_t& colours) {
    SetRastThreadCount(threads);
    TPicture24 p = src, sharp(src.W, src.H), median(src.W, src.H);
    F().Filter0_Scanline24(p.Lines, sharp.Lines, p.W, p.H, fmSharpen);
    P().MeanMedian_Scanline24(p.Lines, median.Lines, p.W, p.H, mmMedian, 2);
    P().Dilation_Scanline24(sharp.Lines, p.W, p.H);
    P().Mosaic_Scanline24(median.Lines, p.Lines, p.W, p.H, 3);
    P().ColorSegment_Scanline24(sharp.Lines, p.W, p.H, 30, 30, 30, csSqrRgbTol, colours);
    SetRastThreadCount(0);
    return std::tuple(p.Px, sharp.Px, median.Px);
  };
  int32_t n1 = 0, n2 = 0;
  EXPECT_TRUE(run(1, n1) == run(0, n2));
  EXPECT_EQ(n1, n2);
}

// ---------------------------------------------------------------------------------------
// Smoothing, contours, colour reduction (through the vector fitter and the convex hull)

TEST(RGBSmooth, SmallAndUniformPictures) {
  TPicture24 three = RandomPicture24(3, 3, 5);
  ASSERT_TRUE(P().RGBSmooth_Scanline24(three.Lines, 3, 3, 10, 0, 0));
  EXPECT_FALSE(P().RGBSmooth_Scanline24(three.Lines, 3, 3, 0, 0, 0));
  for (auto [w, h] : {std::pair{1, 5}, {2, 2}, {4, 3}, {10, 3}}) {
    TPicture24 p = RandomPicture24(w, h, 9);
    EXPECT_TRUE(P().RGBSmooth_Scanline24(p.Lines, w, h, 5, 5, 5));
  }
  TPicture24 u(10, 6, {40, 80, 120}), v = u;
  ASSERT_TRUE(P().RGBSmooth_Scanline24(u.Lines, 10, 6, 5, 5, 5));
  EXPECT_EQ(u, v);
  // A row of a horizontal ramp stays a ramp: inner pixels lie between their neighbours.
  TPicture24 ramp(40, 5);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 40; ++x) ramp.At(x, y) = TBGR24{static_cast<uint8_t>(x * 6), 0, 0};
  ASSERT_TRUE(P().RGBSmooth_Scanline24(ramp.Lines, 40, 5, 20, 20, 20));
  for (int32_t x = 1; x < 39; ++x) EXPECT_LE(ramp.At(x - 1, 2).B, ramp.At(x + 1, 2).B) << x;
  TBitmap idx(4, 4, TPixelFormat::A);
  EXPECT_FALSE(P().RGBSmooth_TBitmap(&idx, 5));
}

TEST(GetContours, BlobsBecomeHulls) {
  const TAlphaColor black = 0xFF000000;
  TPicture24 empty(20, 20);
  TDynDynFPoints contours{{TFPoint{1, 1}}};
  ASSERT_TRUE(P().GetContours_Scanline24(empty.Lines, 20, 20, black, nullptr, contours));
  EXPECT_TRUE(contours.empty());
  // A filled 30 x 30 square: its search collects the border points around it, which are
  // more than 100, and the picture is painted with the invalid colour.
  TPicture24 p(40, 40);
  for (int32_t y = 5; y < 35; ++y)
    for (int32_t x = 5; x < 35; ++x) p.At(x, y) = cWhiteBGR24;
  ASSERT_TRUE(P().GetContours_Scanline24(p.Lines, 40, 40, black, nullptr, contours));
  ASSERT_FALSE(contours.empty());
  for (const TFPoint& q : contours[0]) {
    EXPECT_TRUE(q.X >= 4 && q.X <= 35 && q.Y >= 4 && q.Y <= 35) << q.X << "," << q.Y;
  }
  EXPECT_GE(contours[0].size(), 3u);
  EXPECT_EQ(p.At(5, 5), cBlackBGR24);
  // A small blob adds nothing; a thin valid rectangle is refused.
  TPicture24 s(10, 10);
  s.At(4, 4) = cWhiteBGR24;
  ASSERT_TRUE(P().GetContours_Scanline24(s.Lines, 10, 10, black, nullptr, contours));
  EXPECT_TRUE(contours.empty());
  const TRect thin{2, 2, 2, 8};
  EXPECT_FALSE(P().GetContours_Scanline24(s.Lines, 10, 10, black, &thin, contours));
  TBitmap idx(4, 4, TPixelFormat::A);
  EXPECT_FALSE(P().GetContours_TBitmap(&idx, black, nullptr, contours));
}

TEST(ReduceColorNum, TableAndRowsAgreeAndValuesMoveToStretchEnds) {
  const TPicture24 src = RandomPicture24(16, 16, 31);
  TPicture24 rows = src;
  TDynColors colours{1, 2, 3};
  ASSERT_TRUE(P().ReduceColorNum_Scanline24(rows.Lines, 16, 16, 8, &colours));
  EXPECT_TRUE(colours.empty());
  TColorTable table{};
  for (size_t i = 0; i < 256; ++i) table[i] = tagRGBQUAD{src.Px[i].B, src.Px[i].G, src.Px[i].R, 0};
  ASSERT_TRUE(P().ReduceColorNum_TColorTable(table, 8, nullptr));
  for (size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(table[i].rgbBlue, rows.Px[i].B);
    ASSERT_EQ(table[i].rgbRed, rows.Px[i].R);
  }
  // The maps keep the order of values: larger inputs give larger or equal outputs.
  TPicture24 ramp(256, 1);
  for (int32_t i = 0; i < 256; ++i) ramp.At(i, 0) = TBGR24{static_cast<uint8_t>(i), 0, 0};
  TPicture24 picture = RandomPicture24(64, 64, 2);
  for (int32_t i = 0; i < 256; ++i) picture.At(i % 64, i / 64) = ramp.At(i, 0);
  ASSERT_TRUE(P().ReduceColorNum_Scanline24(picture.Lines, 64, 64, 0, nullptr));
  int32_t distinct = 1;
  for (int32_t i = 1; i < 256; ++i) {
    const uint8_t lo = picture.At((i - 1) % 64, (i - 1) / 64).B, hi = picture.At(i % 64, i / 64).B;
    ASSERT_LE(lo, hi) << i;
    distinct += lo != hi;
  }
  EXPECT_LT(distinct, 256);  // values were merged
  TBitmap bmp(4, 4, TPixelFormat::BGR);
  EXPECT_FALSE(P().ReduceColorNum_TBitmap(&bmp, 4, nullptr));
}
