// The raster painter's blits and its painting through a view: clip rules, transparency,
// mixed pixel sizes, overlapping buffers, the four mapping loops against the view
// controller and OpenCV, the colour-table, 1-bit and alpha-blend variants.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "FmxBitmap.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "RastRowBand.h"
#include "RastViewControler.h"

namespace {

TRastPainter& Painter() { return *TRastPainter::Instance(); }
TRastViewControler& VC() { return *TRastViewControler::Instance(); }

// A raw top-down buffer of w x h pixels of bpp bytes, rows padded to 4 bytes.
struct TBuffer {
  int32_t W, H, Bpp, RowBytes;
  std::vector<uint8_t> Bytes;
  TBuffer(int32_t w, int32_t h, int32_t bpp, uint8_t fill = 0)
      : W(w), H(h), Bpp(bpp), RowBytes((w * (bpp == 0 ? 1 : 8 * bpp) + 31) / 32 * 4),
        Bytes(size_t(RowBytes) * size_t(h), fill) {}
  uint8_t* Data() { return Bytes.data(); }
  uint8_t* At(int32_t x, int32_t y) { return Bytes.data() + ptrdiff_t(y) * RowBytes + ptrdiff_t(x) * Bpp; }
  bool Bit(int32_t x, int32_t y) const { return (Bytes[size_t(y) * RowBytes + size_t(x / 8)] >> (7 - x % 8)) & 1; }
  void Randomise(uint32_t seed) {
    std::mt19937 rng(seed);
    for (uint8_t& b : Bytes) b = uint8_t(rng());
  }
};

// Blit of img into cnv with the common arguments.
void Blit(TBuffer& cnv, int32_t cnvX, int32_t cnvY, int32_t w, int32_t h, TBuffer& img, int32_t srcX, int32_t srcY,
          const TAlphaColor* transparent = nullptr, const uint8_t* index = nullptr) {
  Painter().BitBltScan0(cnv.Data(), cnvX, cnvY, w, h, img.Data(), srcX, srcY, rmSrc, cnv.Bpp, img.Bpp,
                        cnv.RowBytes, cnv.W, cnv.H, img.RowBytes, img.W, img.H, false, false, transparent, index,
                        nullptr);
}

void Paint(const TImageTransform* t, const TRastView& v, TBuffer& cnv, TBuffer& img) {
  Painter().PaintScan0(t, v, cnv.Data(), cnv.RowBytes, cnv.W, cnv.H, img.Data(), img.RowBytes, img.W, img.H, cnv.Bpp,
                       img.Bpp, false, false);
}

TRastView Fit(int32_t vx0, int32_t vy0, int32_t vx1, int32_t vy1, int32_t cx1, int32_t cy1) {
  TRastView v;
  VC().RefreshView1(v, vx0, vy0, vx1, vy1, 0, 0, cx1, cy1);
  return v;
}

}  // namespace

// First in the file: nothing before it has painted through a view in this process.
TEST(PaintColumnTables, UntouchedUntilAViewIsPainted) {
  EXPECT_EQ(PaintColumnTablesBytes(), 0u);
  TBuffer cnv(8, 8, 3), img(8, 8, 3);
  Blit(cnv, 0, 0, 8, 8, img, 0, 0);
  EXPECT_EQ(PaintColumnTablesBytes(), 0u);
  Paint(nullptr, Fit(0, 0, 7, 7, 7, 7), cnv, img);
  EXPECT_EQ(PaintColumnTablesBytes(), size_t{4} * cPaintColumnTableSize);
}

TEST(PainterBlit, ClipTable) {
  struct Case {
    const char* name;
    int32_t cnvX, cnvY, w, h, srcX, srcY;
    int32_t changed;          // canvas pixels that change
    int32_t probeX, probeY;   // a canvas pixel that must hold image pixel (probe + src - cnv)
  };
  const Case kCases[] = {
      {"1 x N copies nothing", 2, 2, 1, 5, 0, 0, 0, -1, -1},
      {"N x 1 copies nothing", 2, 2, 5, 1, 0, 0, 0, -1, -1},
      {"2 x 2", 2, 2, 2, 2, 1, 1, 4, 3, 3},
      {"negative canvas x", -3, 0, 6, 4, 0, 0, 12, 0, 1},
      {"past the image", 5, 5, 10, 10, 6, 6, 4, 6, 6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TBuffer cnv(10, 10, 3, 0xEE), img(8, 8, 3);
    img.Randomise(1);
    const TBuffer before = cnv;
    Blit(cnv, c.cnvX, c.cnvY, c.w, c.h, img, c.srcX, c.srcY);
    int32_t changed = 0;
    for (int32_t y = 0; y < 10; ++y)
      for (int32_t x = 0; x < 10; ++x) changed += std::memcmp(cnv.At(x, y), const_cast<TBuffer&>(before).At(x, y), 3) != 0;
    EXPECT_EQ(changed, c.changed);
    if (c.probeX >= 0) {
      EXPECT_EQ(std::memcmp(cnv.At(c.probeX, c.probeY),
                            img.At(c.probeX + c.srcX - c.cnvX, c.probeY + c.srcY - c.cnvY), 3), 0);
    }
  }
}

TEST(PainterBlit, TransparencyMixedSizesAndSelfOverlap) {
  // Transparent colour: image pixels of that colour leave the canvas.
  TBuffer cnv(4, 4, 3, 9), img(4, 4, 3);
  img.At(1, 1)[0] = 0x33, img.At(1, 1)[1] = 0x22, img.At(1, 1)[2] = 0x11;
  const TAlphaColor key = 0xFF112233;
  Blit(cnv, 0, 0, 4, 4, img, 0, 0, &key);
  EXPECT_EQ(cnv.At(1, 1)[0], 9);
  EXPECT_EQ(cnv.At(0, 0)[0], 0);
  // Transparent index of a 1-byte image.
  TBuffer cnv8(4, 4, 1, 9), img8(4, 4, 1, 5);
  img8.At(2, 2)[0] = 7;
  const uint8_t index = 5;
  Blit(cnv8, 0, 0, 4, 4, img8, 0, 0, nullptr, &index);
  EXPECT_EQ(cnv8.At(2, 2)[0], 7);
  EXPECT_EQ(cnv8.At(0, 0)[0], 9);
  // A 3-byte image into a 4-byte canvas: three bytes copied, the fourth kept.
  TBuffer cnv32(4, 4, 4, 0xAA), img24(4, 4, 3);
  img24.Randomise(2);
  Blit(cnv32, 0, 0, 4, 4, img24, 0, 0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      EXPECT_EQ(std::memcmp(cnv32.At(x, y), img24.At(x, y), 3), 0);
      EXPECT_EQ(cnv32.At(x, y)[3], 0xAA);
    }
  // A buffer blitted onto itself, shifted down and right, behaves as a copy from a snapshot.
  TBuffer self(16, 16, 3);
  self.Randomise(3);
  TBuffer snapshot = self, expected = self;
  Blit(expected, 3, 2, 12, 12, snapshot, 0, 0);
  Blit(self, 3, 2, 12, 12, self, 0, 0);
  EXPECT_EQ(self.Bytes, expected.Bytes);
}

TEST(PainterBlit, OneBitRowsAlignedAndNot) {
  for (int32_t srcX : {0, 8, 3}) {
    SCOPED_TRACE(srcX);
    TBuffer cnv(40, 3, 0, 0x00), img(48, 3, 0);
    img.Randomise(4);
    Painter().BitBltScan0_1Bit(cnv.Data(), 5, 0, 30, 3, img.Data(), srcX, 0, cnv.RowBytes, cnv.W, cnv.H,
                               img.RowBytes, img.W, img.H, false, false);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const bool inside = x >= 5 && x < 35;
        EXPECT_EQ(cnv.Bit(x, y), inside ? img.Bit(x - 5 + srcX, y) : false) << x << "," << y;
      }
  }
}

TEST(PainterBlit, BitmapsTransparentIndexAndAlphaBlendPlacement) {
  // An "A" image with a transparent colour: the index of that colour is skipped and the
  // image is not changed.
  TBitmap cnv(6, 6, TPixelFormat::A), img(6, 6, TPixelFormat::A);
  std::memset(cnv.Bits(), 200, size_t(cnv.Pitch()) * 6);
  std::memset(img.Bits(), 40, size_t(img.Pitch()) * 6);
  img.Bits()[0] = 41;
  const std::vector<uint8_t> imgBefore(img.Bits(), img.Bits() + img.Pitch() * 6);
  const TAlphaColor grey40 = 0xFF282828;
  Painter().BitBltTBitmap(&cnv, 0, 0, 6, 6, &img, 0, 0, rmSrc, &grey40);
  EXPECT_EQ(cnv.Bits()[0], 41);
  EXPECT_EQ(cnv.Bits()[1], 200);
  EXPECT_EQ(std::vector<uint8_t>(img.Bits(), img.Bits() + img.Pitch() * 6), imgBefore);

  // Alpha 255 places the picture exactly where the plain blit does, negative offsets too.
  TBitmap src(12, 9, TPixelFormat::BGR);
  std::mt19937 rng(5);
  for (int32_t i = 0; i < src.Pitch() * 9; ++i) src.Bits()[i] = uint8_t(rng());
  for (const auto [cx, cy, sx, sy] : std::vector<std::array<int32_t, 4>>{{-3, -2, 0, 0}, {2, 1, 3, 2}, {-3, 0, -3, 0}}) {
    SCOPED_TRACE(cx);
    TBitmap a(10, 10, TPixelFormat::BGR), b(10, 10, TPixelFormat::BGR);
    Painter().BitBltTBitmap(&a, cx, cy, 6, 5, &src, sx, sy, rmSrc, nullptr);
    Painter().BitBltTBitmap_AlphaBlend(&b, cx, cy, 6, 5, &src, sx, sy, 255, nullptr);
    EXPECT_EQ(std::memcmp(a.Bits(), b.Bits(), size_t(a.Pitch()) * 10), 0);
  }
  // A rectangle under one pixel paints nothing.
  TBitmap c(10, 10, TPixelFormat::BGR);
  Painter().BitBltTBitmap_AlphaBlend(&c, 0, 0, 0, 5, &src, 0, 0, 255, nullptr);
  EXPECT_EQ(std::count(c.Bits(), c.Bits() + c.Pitch() * 10, 0), c.Pitch() * 10);
}

// --- painting through a view ----------------------------------------------------------

TEST(PainterView, PlainViewIsADirectNearestNeighbourResample) {
  TBuffer img(37, 23, 3);
  img.Randomise(6);
  for (const TRastView& v : {Fit(0, 0, 36, 22, 119, 79), Fit(-10, 5, 20, 30, 63, 47), Fit(5, 5, 15, 9, 99, 99)}) {
    TBuffer cnv(100, 70, 3, 0xEE);
    Paint(nullptr, v, cnv, img);
    // The clip ends at the canvas positions of the image's first and last pixels.
    int32_t x0, y0, x1, y1;
    VC().RealToCanvasMinMax(v, 0, 0, img.W - 1, img.H - 1, x0, y0, x1, y1);
    int32_t painted = 0;
    for (int32_t y = 0; y < cnv.H; ++y)
      for (int32_t x = 0; x < cnv.W; ++x) {
        TPoint p;
        VC().CanvasToRealXY(v, x, y, p);
        const bool inside = p.X >= 0 && p.X < img.W && p.Y >= 0 && p.Y < img.H && x >= x0 && x <= std::min(x1, v.ZCnvMaxX) &&
                            y >= y0 && y <= std::min(y1, v.ZCnvMaxY);
        if (inside) {
          ++painted;
          ASSERT_EQ(std::memcmp(cnv.At(x, y), img.At(p.X, p.Y), 3), 0) << x << "," << y;
        } else {
          ASSERT_EQ(cnv.At(x, y)[0] + cnv.At(x, y)[1] + cnv.At(x, y)[2], 3 * 0xEE) << x << "," << y;
        }
      }
    EXPECT_GT(painted, 100);
  }
}

// OpenCV's nearest neighbour computes coordinates in 1/1024 fixed point and rounds halves
// up, where we round in double with halves to even: a few pixels at near-ties may take the
// neighbouring source pixel (at most 1 in 100 here). Everything else must agree, and pixels
// OpenCV leaves alone (outside the image) must be left alone by us too. The rotated view
// without a transform rounds the un-rotated canvas point before its scale step, so it is one
// affine map only at scale 1; those cases run at scale 1.
TEST(PainterView, RotatedMirroredAndTransformedViewsAgreeWithWarpAffine) {
  TBuffer img(160, 120, 3);
  img.Randomise(7);
  TImageTransform t;
  VC().SetTransform1(t, 1.5, 1.5, 10, 0, 7, -5, 40, 30);
  struct Case {
    const char* name;
    float degree;
    TBool32 mirror;
    const TImageTransform* transform;
  };
  const Case kCases[] = {{"rotated 30", 30, 0, nullptr},
                         {"mirrored", 0, 1, nullptr},
                         {"rotated 45 mirrored", 45, 1, nullptr},
                         {"transform, plain view", 0, 0, &t},
                         {"transform, rotated view", 30, 0, &t},
                         {"transform, mirrored rotated view", -20, 1, &t}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TRastView v = c.transform != nullptr ? Fit(-20, -20, 200, 160, 239, 179) : Fit(-40, -30, 199, 149, 239, 179);
    if (c.transform == nullptr) {
      ASSERT_FLOAT_EQ(v.ScaleCanvasDivReal, 1);
    }
    v.ViewDegree = c.degree;
    v.ViewMirrorX = c.mirror;
    TBuffer cnv(240, 180, 3, 0xEE);
    Paint(c.transform, v, cnv, img);

    // The canvas -> image map as one affine matrix, from three converted points.
    auto toImage = [&](double x, double y, double& ix, double& iy) {
      const TViewQuickTerms q = VC().QuickTermsCanvasTo(v, c.transform);
      double X = v.ViewMirrorX ? q._2ViewCX - x : x, Y = y;
      if (c.degree != 0) {
        const double dx = X - v.ZCnvCX, dy = Y - v.ZCnvCY;
        X = v.ZCnvCX + (dx * q.ViewCos - dy * q.ViewSin), Y = v.ZCnvCY + (q.ViewCos * dy + dx * q.ViewSin);
      }
      X = v.ZCX + (X - v.ZCnvCX) / v.ScaleCanvasDivReal, Y = v.ZCY + (Y - v.ZCnvCY) / v.ScaleCanvasDivReal;
      if (c.transform != nullptr) {
        X -= t.ImgShiftX, Y -= t.ImgShiftY;
        const double dx = X - t.ImgRotMrCX, dy = Y - t.ImgRotMrCY;
        X = t.ImgRotMrCX + (dx * q.ImgCos - dy * q.ImgSin), Y = t.ImgRotMrCY + (q.ImgCos * dy + dx * q.ImgSin);
        X /= t.ImgScaleX, Y /= t.ImgScaleY;
      }
      ix = X, iy = Y;
    };
    double ox, oy, ax, ay, bx, by;
    toImage(0, 0, ox, oy), toImage(1, 0, ax, ay), toImage(0, 1, bx, by);
    const cv::Matx23d m(ax - ox, bx - ox, ox, ay - oy, by - oy, oy);
    cv::Mat src(img.H, img.W, CV_8UC3, img.Data(), size_t(img.RowBytes));
    cv::Mat ref(cnv.H, cnv.W, CV_8UC3, cv::Scalar(0xEE, 0xEE, 0xEE));
    cv::warpAffine(src, ref, m, ref.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_TRANSPARENT);
    int32_t differ = 0, painted = 0;
    for (int32_t y = 0; y < cnv.H; ++y)
      for (int32_t x = 0; x < cnv.W; ++x) {
        const uint8_t* r = ref.ptr<uint8_t>(y) + 3 * x;
        differ += std::memcmp(cnv.At(x, y), r, 3) != 0;
        painted += !(r[0] == 0xEE && r[1] == 0xEE && r[2] == 0xEE);
      }
    EXPECT_GT(painted, 5000);
    EXPECT_LE(differ, painted / 100) << differ << " of " << painted;
  }
}

TEST(PainterView, RotatedTransformLoopEqualsCanvasToImageExactly) {
  TBuffer img(50, 40, 3);
  img.Randomise(8);
  TImageTransform t;
  VC().SetTransform1(t, 0.75, 1.25, -33, 1, 12, 9, 20, 15);
  TRastView v = Fit(-30, -30, 80, 70, 149, 119);
  v.ViewDegree = 17;
  v.ViewMirrorX = 1;
  TBuffer cnv(150, 120, 3, 0xEE);
  Paint(&t, v, cnv, img);
  int32_t x0, y0, x1, y1;
  VC().ImageToCanvasMinMax(v, &t, 0, 0, img.W - 1, img.H - 1, x0, y0, x1, y1);
  for (int32_t y = 0; y < cnv.H; ++y)
    for (int32_t x = 0; x < cnv.W; ++x) {
      TPoint p;
      VC().CanvasToImageXY(v, &t, x, y, p);
      const bool inClip = x >= std::max(0, x0) && x <= std::min(cnv.W - 1, x1) && y >= std::max(0, y0) &&
                          y <= std::min(cnv.H - 1, y1);
      if (inClip && p.X >= 0 && p.X < img.W && p.Y >= 0 && p.Y < img.H)
        ASSERT_EQ(std::memcmp(cnv.At(x, y), img.At(p.X, p.Y), 3), 0) << x << "," << y;
      else
        ASSERT_EQ(cnv.At(x, y)[0], 0xEE) << x << "," << y;
    }
}

TEST(PainterView, GuardsAndRowPlacement) {
  TBuffer img(20, 20, 3);
  img.Randomise(9);
  // A 45-degree view on a 1000-wide canvas: the rotated corners leave the canvas columns.
  TBuffer wide(1000, 40, 3, 0xEE);
  TRastView v = Fit(0, 0, 19, 19, 999, 999);
  v.ViewDegree = 45;
  Painter().PaintScan0(nullptr, v, wide.Data(), wide.RowBytes, wide.W, wide.H, img.Data(), img.RowBytes, img.W,
                       img.H, 3, 3, false, false);
  // Zero scales paint nothing.
  TBuffer cnv(30, 30, 3, 0xEE);
  const TBuffer untouched = cnv;
  TRastView zero = Fit(0, 0, 19, 19, 29, 29);
  zero.ScaleCanvasDivReal = 0;
  Paint(nullptr, zero, cnv, img);
  TImageTransform t;
  VC().InitialTransform(t);
  t.ImgScaleX = 0;
  Paint(&t, Fit(0, 0, 19, 19, 29, 29), cnv, img);
  EXPECT_EQ(cnv.Bytes, untouched.Bytes);
  // A view that covers only the lower rows of the image paints them at their own canvas rows.
  TBuffer part(20, 20, 3, 0xEE);
  Paint(nullptr, Fit(0, 10, 19, 29, 19, 19), part, img);
  for (int32_t y = 0; y < 20; ++y) {
    TPoint p;
    VC().CanvasToRealXY(Fit(0, 10, 19, 29, 19, 19), 5, y, p);
    if (p.Y < 20) EXPECT_EQ(std::memcmp(part.At(5, y), img.At(5, p.Y), 3), 0) << y;
    else EXPECT_EQ(part.At(5, y)[0], 0xEE) << y;
  }
}

TEST(PainterView, SameBytesAtOneThreadAndAtAllCores) {
  TBuffer img(300, 200, 3);
  img.Randomise(10);
  TImageTransform t;
  VC().SetTransform1(t, 1.5, 1.5, 10, 0, 0, 0, 0, 0);
  TRastView v = Fit(0, 0, 299, 199, 511, 383);
  v.ViewDegree = 30;
  TBuffer one(512, 384, 3), all(512, 384, 3);
  const int32_t saved = GetRastThreadCount();
  SetRastThreadCount(1);
  Paint(&t, v, one, img);
  SetRastThreadCount(0);
  Paint(&t, v, all, img);
  SetRastThreadCount(saved);
  EXPECT_EQ(one.Bytes, all.Bytes);
}

TEST(PainterView, ColourTableAndOneBitImages) {
  TColorTable table{};
  for (size_t i = 0; i < 256; ++i) table[i] = tagRGBQUAD{uint8_t(i), uint8_t(255 - i), 7, 99};
  TBuffer idx(8, 8, 1);
  idx.Randomise(11);
  const TRastView v = Fit(0, 0, 7, 7, 7, 7);  // 1:1
  for (int32_t bpp : {3, 4}) {
    TBuffer cnv(8, 8, bpp);
    Painter().PaintScan0_TColorTable(nullptr, v, cnv.Data(), cnv.RowBytes, 8, 8, idx.Data(), idx.RowBytes, 8, 8,
                                     bpp, 1, false, false, table);
    EXPECT_EQ(std::memcmp(cnv.At(3, 4), &table[*idx.At(3, 4)], size_t(bpp)), 0);
  }
  TBuffer bits(8, 8, 0);
  bits.Randomise(12);
  struct Case {
    int32_t bpp;
    uint32_t set, clear;  // little-endian bytes of the canvas pixel
  };
  for (const Case c : {Case{1, 0xFF, 0x00}, Case{3, 0x000000, 0xFFFFFF}, Case{4, 0x00000000, 0x7FFFFFFF}}) {
    SCOPED_TRACE(c.bpp);
    TBuffer cnv(8, 8, c.bpp, 0x55);
    Painter().PaintScan0_1Bit(nullptr, v, cnv.Data(), cnv.RowBytes, 8, 8, bits.Data(), bits.RowBytes, 8, 8, c.bpp, 0,
                              false, false);
    for (int32_t x = 0; x < 8; ++x) {
      uint32_t got = 0;
      std::memcpy(&got, cnv.At(x, 2), size_t(c.bpp));
      EXPECT_EQ(got, bits.Bit(x, 2) ? c.set : c.clear) << x;
    }
  }
  TBuffer cnvBits(8, 8, 0);
  Painter().PaintScan0_1Bit(nullptr, v, cnvBits.Data(), cnvBits.RowBytes, 8, 8, bits.Data(), bits.RowBytes, 8, 8, 0,
                            0, false, false);
  for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(cnvBits.Bytes[size_t(y) * 4], bits.Bytes[size_t(y) * 4]) << y;
}

TEST(PainterView, AlphaBlend) {
  const TRastView v = Fit(0, 0, 3, 3, 3, 3);
  auto blend = [&](TBuffer& cnv, TBuffer& img, const uint8_t* alpha, const TBGR24* transparent = nullptr,
                   TBuffer* alphaPic = nullptr) {
    Painter().PaintScan0_AlphaBlend(nullptr, v, reinterpret_cast<PBGR24>(cnv.Data()), cnv.RowBytes, cnv.W, cnv.H,
                                    reinterpret_cast<const TBGR24*>(img.Data()), img.RowBytes, img.W, img.H, 3,
                                    img.Bpp, false, false,
                                    alphaPic ? reinterpret_cast<const TBGR24*>(alphaPic->Data()) : nullptr,
                                    alphaPic ? alphaPic->RowBytes : 0, alphaPic ? alphaPic->W : 0,
                                    alphaPic ? alphaPic->H : 0, alphaPic ? alphaPic->Bpp : 0, alpha, transparent,
                                    nullptr);
  };
  struct Case {
    const char* name;
    uint8_t image, canvas, alpha, expected;
  };
  const Case kCases[] = {{"white over black 128", 255, 0, 128, 128}, {"white over black 255", 255, 0, 255, 255},
                         {"alpha 0 keeps", 255, 0, 0, 0},           {"200 over 100 at 100", 200, 100, 100, 138}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TBuffer cnv(4, 4, 3, c.canvas), img(4, 4, 3, c.image);
    blend(cnv, img, &c.alpha);
    EXPECT_EQ(*cnv.At(2, 2), c.expected);
  }
  // Random pictures: every byte is T[image][a] + T[canvas][255 - a] of the blend table.
  {
    const TRastView wide = Fit(0, 0, 63, 7, 63, 7);
    TBuffer cnv(64, 8, 3), img(64, 8, 3);
    cnv.Randomise(21), img.Randomise(22);
    const TBuffer before = cnv;
    const uint8_t a = 77;
    Painter().PaintScan0_AlphaBlend(nullptr, wide, reinterpret_cast<PBGR24>(cnv.Data()), cnv.RowBytes, 64, 8,
                                    reinterpret_cast<const TBGR24*>(img.Data()), img.RowBytes, 64, 8, 3, 3, false,
                                    false, nullptr, 0, 0, 0, 0, &a, nullptr, nullptr);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t k = 0; k < 64 * 3; ++k) {
        const size_t i = size_t(y) * cnv.RowBytes + size_t(k);
        ASSERT_EQ(cnv.Bytes[i], gBlendTable[img.Bytes[i]][a] + gBlendTable[before.Bytes[i]][255 - a]) << y << "," << k;
      }
  }
  // A 4-byte image pixel with alpha 0 leaves the canvas whatever the constant alpha.
  TBuffer cnv(4, 4, 3, 10), img32(4, 4, 4, 200);
  for (int32_t y = 0; y < 4; ++y) img32.At(1, y)[3] = 0;
  const uint8_t full = 255;
  blend(cnv, img32, &full);
  EXPECT_EQ(*cnv.At(1, 1), 10);
  EXPECT_EQ(*cnv.At(2, 1), 200 * 200 / 255 + 10 * 55 / 255);
  // The alpha picture's blue byte; a transparent colour is skipped.
  TBuffer cnv2(4, 4, 3, 0), img2(4, 4, 3, 255), alphaPic(4, 4, 3, 128);
  const TBGR24 white{255, 255, 255};
  blend(cnv2, img2, nullptr, nullptr, &alphaPic);
  EXPECT_EQ(*cnv2.At(0, 0), 128);
  TBuffer cnv3(4, 4, 3, 0);
  blend(cnv3, img2, &full, &white);
  EXPECT_EQ(*cnv3.At(0, 0), 0);
  // An alpha picture of another size raises the assertion with its text.
  TBuffer small(3, 4, 3);
  try {
    blend(cnv2, img2, nullptr, nullptr, &small);
    ADD_FAILURE() << "no assertion";
  } catch (const EAssertionFailed& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("Alpha Bitmap and Image Bimtap must be same size")) << e.what();
  }
}

TEST(PainterView, BitmapDispatch) {
  TBitmap img(4, 4, TPixelFormat::BGRA);
  img.Clear(0xFF102030);
  const TRastView v = Fit(0, 0, 3, 3, 3, 3);
  struct Case {
    TPixelFormat canvas;
    bool painted;
  };
  for (const Case c : {Case{TPixelFormat::BGR, true}, Case{TPixelFormat::RGBA, true}, Case{TPixelFormat::A, false}}) {
    TBitmap cnv(4, 4, c.canvas);
    Painter().PaintTBitmap(nullptr, v, &cnv, &img);
    EXPECT_EQ(cnv.Bits()[0] == 0x30, c.painted) << int(c.canvas);
    EXPECT_EQ(cnv.MapCount(), 0);
  }
  // An "A" image into "BGR" goes through its colour table.
  TBitmap idx(4, 4, TPixelFormat::A), bgr(4, 4, TPixelFormat::BGR);
  TBitmapColorTable table = GreyColorTable();
  table[3] = 0xFF0A0B0C;
  idx.SetColorTable(table);
  std::memset(idx.Bits(), 3, size_t(idx.Pitch()) * 4);
  Painter().PaintTBitmap(nullptr, v, &bgr, &idx);
  EXPECT_EQ(bgr.Bits()[0], 0x0C);
  EXPECT_EQ(bgr.Bits()[2], 0x0A);
  EXPECT_EQ(idx.MapCount(), 0);
}
