// Shape painter into raw buffers (lines, clipping, polygon fill, thick lines) and the bitmap
// painter through the canvas.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "FmxBitmap.h"
#include "FmxCanvas.h"
#include "M2dTypes.h"
#include "RastBitmapPainter.h"
#include "RastShapePainter.h"
#include "TestBitmaps.h"

namespace {

TRastShapePainter& Painter() { return *TRastShapePainter::Instance(); }

// A 1-byte-per-pixel buffer with a guard band of 64 bytes either side, so that a write
// outside the picture shows up in the guards.
struct TGuardedBuffer {
  int32_t W, H, Bpp, Pitch;
  std::vector<uint8_t> Store;
  static constexpr int32_t kGuard = 64;
  TGuardedBuffer(int32_t w, int32_t h, int32_t bpp = 1, bool upward = false)
      : W(w), H(h), Bpp(bpp), Pitch(((w * bpp) + 3) / 4 * 4), Store(static_cast<size_t>(Pitch * h + 2 * kGuard), 0) {
    Cnv = TRastCanvasBuffer{Store.data() + kGuard, Pitch, w, h, bpp, upward};
  }
  TRastCanvasBuffer Cnv;
  uint8_t At(int32_t x, int32_t y) const { return Store[kGuard + y * Pitch + x]; }
  bool GuardsClean() const {
    for (int32_t i = 0; i < kGuard; ++i)
      if (Store[i] != 0 || Store[Store.size() - 1 - i] != 0) return false;
    // Padding bytes at the end of each row stay clean too.
    for (int32_t y = 0; y < H; ++y)
      for (int32_t i = W * Bpp; i < Pitch; ++i)
        if (Store[kGuard + y * Pitch + i] != 0) return false;
    return true;
  }
  std::set<std::pair<int32_t, int32_t>> SetPixels() const {
    std::set<std::pair<int32_t, int32_t>> s;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        if (At(x, y) != 0) s.insert({x, y});
    return s;
  }
};

using TPixels = std::set<std::pair<int32_t, int32_t>>;

TConstPoints& Points(std::initializer_list<TPoint> aPts) {
  static auto buffer = std::make_unique<TConstPoints>();
  int32_t i = 0;
  for (const TPoint& p : aPts) (*buffer)[i++] = p;
  return *buffer;
}

}  // namespace

TEST(ShapePainter, BresenhamInAllEightOctants) {
  struct Case {
    const char* name;
    int32_t ex, ey;
    TPixels expected;
  };
  const Case cases[] = {
      {"ENE", 11, 8, {{6, 6}, {7, 6}, {8, 7}, {9, 7}, {10, 8}, {11, 8}}},
      {"SSE", 8, 11, {{6, 6}, {6, 7}, {7, 8}, {7, 9}, {8, 10}, {8, 11}}},
      {"SSW", 4, 11, {{6, 6}, {6, 7}, {5, 8}, {5, 9}, {4, 10}, {4, 11}}},
      {"WSW", 1, 8, {{6, 6}, {5, 6}, {4, 7}, {3, 7}, {2, 8}, {1, 8}}},
      {"WNW", 1, 4, {{6, 6}, {5, 6}, {4, 5}, {3, 5}, {2, 4}, {1, 4}}},
      {"NNW", 4, 1, {{6, 6}, {6, 5}, {5, 4}, {5, 3}, {4, 2}, {4, 1}}},
      {"NNE", 8, 1, {{6, 6}, {6, 5}, {7, 4}, {7, 3}, {8, 2}, {8, 1}}},
      {"ENE up", 11, 4, {{6, 6}, {7, 6}, {8, 5}, {9, 5}, {10, 4}, {11, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGuardedBuffer buf(13, 13);
    Painter().Line(buf.Cnv, 6, 6, c.ex, c.ey, 1, 0xFF, leRound);
    EXPECT_EQ(buf.SetPixels(), c.expected);
  }
}

TEST(ShapePainter, PixelsAndLinesAreClippedToTheBuffer) {
  {
    TGuardedBuffer buf(4, 3);
    Painter().SetPixel(buf.Cnv, -1, 0, 0xFF);
    Painter().SetPixel(buf.Cnv, 4, 0, 0xFF);
    Painter().SetPixel(buf.Cnv, 0, 3, 0xFF);
    Painter().Line(buf.Cnv, -5, 3, -1, 8, 1, 0xFF, leRound);
    EXPECT_TRUE(buf.SetPixels().empty());
    Painter().Line(buf.Cnv, -5, 0, 5, 0, 1, 0xFF, leRound);
    EXPECT_EQ(buf.SetPixels(), (TPixels{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
  }
  // The clip of this segment ends on row 14, one row past the picture.
  TGuardedBuffer narrow(3, 14);
  Painter().Line(narrow.Cnv, -6, -27, 2, 27, 1, 0xFF, leRound);
  EXPECT_TRUE(narrow.GuardsClean());
  // Lines from far outside, thin and thick, in every direction.
  TGuardedBuffer buf(17, 9);
  const int32_t far = 2000000000;
  const TPoint ends[] = {{-far, -far}, {far, far}, {-far, far}, {far, -far}, {-far, 4}, {8, far}, {3, -7}};
  for (const TPoint& a : ends)
    for (const TPoint& b : ends) {
      Painter().Line(buf.Cnv, a.X, a.Y, b.X, b.Y, 1, 0xFF, leRound);
      Painter().Line(buf.Cnv, a.X / 1000, a.Y / 1000, b.X / 1000, b.Y / 1000, 5, 0xFF, leSqrExtend);
    }
  EXPECT_TRUE(buf.GuardsClean());
  EXPECT_FALSE(buf.SetPixels().empty());
}

TEST(ShapePainter, ColourBytesAndRowOrder) {
  // Three bytes per pixel take B, G, R of 0xAARRGGBB; more than four bytes draw nothing.
  TGuardedBuffer rgb(2, 2, 3, /*upward=*/true);
  Painter().SetPixel(rgb.Cnv, 1, 0, 0x11223344);
  // Picture row 0 of an upward buffer is the last stored row.
  const uint8_t* p = rgb.Store.data() + TGuardedBuffer::kGuard + 1 * rgb.Pitch + 3;
  EXPECT_EQ((std::vector<uint8_t>{p[0], p[1], p[2]}), (std::vector<uint8_t>{0x44, 0x33, 0x22}));
  EXPECT_TRUE(rgb.GuardsClean());
  TGuardedBuffer wide(2, 2, 8);
  wide.Cnv.cBytesPerPixel = 8;
  Painter().SetPixel(wide.Cnv, 0, 0, 0xFFFFFFFF);
  Painter().Rectangle(wide.Cnv, 0, 0, 1, 1, 1, 0xFF, 0xFF);
  EXPECT_TRUE(wide.SetPixels().empty());
}

TEST(ShapePainter, PolygonFill) {
  // A concave "U": the notch between columns 3 and 6 stays empty above row 6; row 6, the
  // notch's horizontal bottom edge, is a gap that only FixPolygonGap closes.
  {
    TGuardedBuffer buf(12, 12);
    TConstPoints& u = Points({{1, 1}, {3, 1}, {3, 6}, {6, 6}, {6, 1}, {8, 1}, {8, 9}, {1, 9}});
    Painter().Polygon(buf.Cnv, u, 0, 8, 0, 0, 0xFF, true);
    for (int32_t y = 2; y <= 9; ++y) {
      SCOPED_TRACE(y);
      for (int32_t x = 0; x < 12; ++x) {
        const bool inArm = (x >= 1 && x <= 3) || (x >= 6 && x <= 8);
        const bool expected = (y >= 7) ? (x >= 1 && x <= 8) : inArm;
        EXPECT_EQ(buf.At(x, y) != 0, expected) << "x " << x;
      }
    }
    // Row 1 holds only the two horizontal top edges, which the crossing rule leaves out.
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(buf.At(x, 1), 0) << x;
    Painter().SetFixPolygonGap(true);
    Painter().Polygon(buf.Cnv, u, 0, 8, 0, 0, 0xFF, true);
    Painter().SetFixPolygonGap(false);
    for (int32_t x = 0; x < 12; ++x) {
      EXPECT_EQ(buf.At(x, 1) != 0, (x >= 1 && x <= 3) || (x >= 6 && x <= 8)) << x;
      EXPECT_EQ(buf.At(x, 6) != 0, x >= 1 && x <= 8) << x;
    }
  }
  // Vertices far outside: the canvas is covered exactly, nothing beyond it.
  {
    TGuardedBuffer buf(9, 7);
    const int32_t far = 1000000000;
    TConstPoints& big = Points({{-far, -far}, {far, -far}, {far, far}, {-far, far}});
    Painter().Polygon(buf.Cnv, big, 0, 4, 0, 0, 0xFF, true);
    EXPECT_EQ(buf.SetPixels().size(), 9u * 7u);
    EXPECT_TRUE(buf.GuardsClean());
  }
  // Two points draw nothing, solid or not.
  TGuardedBuffer buf(5, 5);
  TConstPoints& two = Points({{0, 0}, {4, 4}});
  Painter().Polygon(buf.Cnv, two, 0, 2, 1, 0xFF, 0xFF, true);
  Painter().Polygon(buf.Cnv, two, 0, 2, 1, 0xFF, 0xFF, false);
  EXPECT_TRUE(buf.SetPixels().empty());
}

TEST(ShapePainter, ThickLineEnds) {
  // A horizontal line of width 5 from x 10 to 20 on row 10: flat ends stop at the end
  // points, extended ends reach half the width beyond, round ends lie in between.
  struct Case {
    const char* name;
    TLineEndType end;
    int32_t minX, maxX;
  };
  const Case cases[] = {{"flat", leSqrFlat, 10, 20}, {"extended", leSqrExtend, 8, 22}, {"round", leRound, 8, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TGuardedBuffer buf(32, 21);
    Painter().Line(buf.Cnv, 10, 10, 20, 10, 5, 0xFF, c.end);
    const TPixels px = buf.SetPixels();
    ASSERT_FALSE(px.empty());
    int32_t minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : px) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    EXPECT_EQ(minX, c.minX);
    EXPECT_EQ(maxX, c.maxX);
    EXPECT_GE(minY, 8);
    EXPECT_LE(maxY, 12);
    // The pixels on the line itself are all set.
    for (int32_t x = 10; x <= 20; ++x) EXPECT_NE(buf.At(x, 10), 0) << x;
    if (c.end == leRound) {
      EXPECT_EQ(buf.At(8, 8), 0);  // the corner is rounded off
    }
    if (c.end == leSqrExtend) {
      EXPECT_NE(buf.At(8, 9), 0);
    }
  }
  // leShape draws nothing; a pen too wide for the shared outline buffer draws nothing.
  TGuardedBuffer buf(8, 8);
  Painter().Line(buf.Cnv, 1, 1, 6, 6, 3, 0xFF, leShape);
  Painter().Line(buf.Cnv, 1, 1, 6, 6, 20000000, 0xFF, leRound);
  EXPECT_TRUE(buf.SetPixels().empty());
}

TEST(ShapePainter, RectangleEllipseAndBuffer) {
  TGuardedBuffer buf(10, 10);
  Painter().Rectangle(buf.Cnv, 7, 6, 2, 3, 0, 0, 0xFF);
  EXPECT_EQ(buf.SetPixels().size(), 6u * 4u);
  TGuardedBuffer disc(21, 21);
  Painter().Ellipse(disc.Cnv, 0, 0, 20, 20, 1, 0xFF, 0xFF, true);
  EXPECT_NE(disc.At(10, 10), 0);
  EXPECT_NE(disc.At(10, 0), 0);
  EXPECT_EQ(disc.At(1, 1), 0);
  TConstPoints& square = Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  auto out = std::make_unique<TConstPoints>();
  int32_t n = 0;
  Painter().PolygonBuffer(square, 4, 2, *out, n);
  ASSERT_EQ(n, 4);
  // Clockwise on screen (y down) is counter-clockwise in y-up terms: moved outwards.
  EXPECT_EQ((*out)[0], (TPoint{-2, -2}));
  EXPECT_EQ((*out)[2], (TPoint{12, 12}));
}

TEST(BitmapPainter, ShapesThroughTheCanvas) {
  TRastBitmapPainter& bp = *TRastBitmapPainter::Instance();
  TBitmap bmp(20, 20, TPixelFormat::BGRA);
  bmp.Clear(0xFF000000);
  const TAlphaColor red = 0xFFFF0000, green = 0xFF00FF00;
  const float width = 1;
  bp.Rectangle(&bmp.Canvas(), 2, 2, 10, 10, TBrushKind::Solid, true, {&red, &green, &width});
  EXPECT_EQ(bmp.Canvas().SceneDepth(), 0);
  EXPECT_EQ(PixelAt(bmp, 5, 5), green);  // filled first, then stroked
  EXPECT_EQ(PixelAt(bmp, 2, 5), red);
  bp.Line(&bmp.Canvas(), {12, 15}, {18, 15}, true, {&red});
  EXPECT_EQ(PixelAt(bmp, 14, 15), red);
  bp.Circle(&bmp.Canvas(), {15, 5}, 3, TBrushKind::None, true, {&green});
  EXPECT_EQ(PixelAt(bmp, 15, 5), 0xFF000000u);  // no brush: only the outline
  bp.Polygon(&bmp.Canvas(), {{1, 12}, {8, 12}, {8, 19}, {1, 19}}, TBrushKind::Solid, true, {&red, &red});
  EXPECT_EQ(PixelAt(bmp, 4, 15), red);
  // An arc from east to south, clockwise on screen, passes south-east; counter-clockwise it
  // goes round through north instead.
  TBitmap arc(21, 21, TPixelFormat::BGRA);
  arc.Clear(0);
  auto count = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) n += PixelAt(arc, x, y) == red;
    return n;
  };
  bp.Arc(&arc.Canvas(), {10, 10}, {18, 10}, {10, 18}, oCW, true, {&red});
  EXPECT_GT(count(13, 18, 13, 18), 0);  // south-east
  EXPECT_EQ(count(0, 20, 0, 8), 0);     // north half
  arc.Clear(0);
  bp.Arc(&arc.Canvas(), {10, 10}, {18, 10}, {10, 18}, oCCW, true, {&red});
  EXPECT_EQ(count(13, 18, 13, 18), 0);
  EXPECT_GT(count(0, 20, 0, 8), 0);
  bp.Line(nullptr, {0, 0}, {1, 1}, true);
}
