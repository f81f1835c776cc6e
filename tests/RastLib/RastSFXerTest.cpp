// Special effects: the distortions' identities and fixed points, the twist's wrap, the
// random melt without amplitude, skeleton and outline on small shapes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FmxBitmap.h"
#include "RastRandom.h"
#include "RastRowBand.h"
#include "RastSFXer.h"

namespace {

TRastSFXer& Sfx() { return *TRastSFXer::Instance(); }

// A picture held in plain rows, with its scan-line array.
template <class TPixel>
struct TRows {
  int32_t W, H;
  std::vector<TPixel> Store;
  std::vector<TPixel*> Lines;
  TRows(int32_t w, int32_t h) : W(w), H(h), Store(static_cast<size_t>(w) * h), Lines(static_cast<size_t>(h)) {
    for (int32_t y = 0; y < h; ++y) Lines[static_cast<size_t>(y)] = Store.data() + static_cast<size_t>(y) * w;
  }
  TPixel& At(int32_t x, int32_t y) { return Lines[static_cast<size_t>(y)][x]; }
  const TPixel& At(int32_t x, int32_t y) const { return Lines[static_cast<size_t>(y)][x]; }
};
using TRows24 = TRows<TBGR24>;
using TRows8 = TRows<uint8_t>;

// Pixel (x, y) holds x in blue, y in green and a hash in red: every source is readable.
TRows24 Coded(int32_t w, int32_t h) {
  TRows24 p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      p.At(x, y) = TBGR24{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x * 7 + y * 13)};
  return p;
}

// An "A" bitmap from rows of characters: '#' is index 7, anything else index 255.
TBitmap Drawn(const std::vector<std::string>& rows) {
  TBitmap bmp(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()), TPixelFormat::A);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) bmp.Bits()[y * bmp.Pitch() + x] = rows[y][x] == '#' ? 7 : 255;
  return bmp;
}
uint8_t IndexAt(const TBitmap& bmp, int32_t x, int32_t y) { return bmp.Bits()[y * bmp.Pitch() + x]; }

}  // namespace

TEST(SFXer, DistortionsWithoutStrengthCopyThePicture) {
  const TRows24 src = Coded(37, 23);
  struct Case {
    const char* name;
    std::function<bool(const TRows24&, TRows24&)> run;
  };
  const Case cases[] = {
      {"ripple amplitude 0", [](const TRows24& o, TRows24& n) { return Sfx().Ripple_Scanline24(o.Lines, n.Lines, o.W, o.H, 9, 0); }},
      {"ripple frequency 0", [](const TRows24& o, TRows24& n) { return Sfx().Ripple_Scanline24(o.Lines, n.Lines, o.W, o.H, 0, 40); }},
      {"melt sine amplitude 0", [](const TRows24& o, TRows24& n) { return Sfx().Melt_Scanline24(o.Lines, n.Lines, o.W, o.H, 5, 0, mmSine); }},
      {"shear 127 127", [](const TRows24& o, TRows24& n) { return Sfx().Shear_Scanline24(o.Lines, n.Lines, o.W, o.H, 127, 127, {stHorizontal, stVertical}); }},
      {"shear no direction", [](const TRows24& o, TRows24& n) { return Sfx().Shear_Scanline24(o.Lines, n.Lines, o.W, o.H, 0, 254, {}); }},
  };
  for (bool bilinear : {false, true}) {
    Sfx().SetUseInterpolation(bilinear);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (bilinear ? " bilinear" : ""));
      TRows24 dst(src.W, src.H);
      EXPECT_TRUE(c.run(src, dst));
      EXPECT_EQ(dst.Store, src.Store);
    }
  }
  Sfx().SetUseInterpolation(false);
  // Fish-eye and twist at 0 do nothing and say so.
  TRows24 dst(src.W, src.H);
  EXPECT_FALSE(Sfx().FishEye_Scanline24(src.Lines, dst.Lines, src.W, src.H, 0));
  EXPECT_FALSE(Sfx().Twist_Scanline24(src.Lines, dst.Lines, src.W, src.H, 0));
  EXPECT_EQ(dst.Store, TRows24(src.W, src.H).Store);
  // Null and short row arrays are refused.
  EXPECT_FALSE(Sfx().Ripple_Scanline24({}, dst.Lines, src.W, src.H, 1, 1));
  EXPECT_FALSE(Sfx().Ripple_Scanline24(src.Lines, TRows24(src.W, 2).Lines, src.W, src.H, 1, 1));
}

TEST(SFXer, FishEyeKeepsTheCentreAndSurvivesTallPictures) {
  struct Case {
    int32_t w, h, cx, cy;
  };
  for (const Case& c : {Case{5, 5, 2, 2}, Case{4, 4, 2, 2}, Case{6, 3, 3, 1}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const TRows24 src = Coded(c.w, c.h);
    TRows24 dst(c.w, c.h);
    EXPECT_TRUE(Sfx().FishEye_Scanline24(src.Lines, dst.Lines, c.w, c.h, 255));
    EXPECT_EQ(dst.At(c.cx, c.cy), src.At(c.cx, c.cy));
  }
  // Corners of tall pictures have source radii beyond any integer (infinite in single
  // precision for 4 x 400): they read the clamped edge.
  TRows8 src(4, 400), dst(4, 400);
  for (size_t i = 0; i < src.Store.size(); ++i) src.Store[i] = static_cast<uint8_t>(i);
  EXPECT_TRUE(Sfx().FishEye_Scanline8(src.Lines, dst.Lines, 4, 400, 255));
  EXPECT_EQ(dst.At(2, 200), src.At(2, 200));
  // The 24-bit bitmap members of the fish-eye are no-ops.
  TBitmap bgr(8, 8, TPixelFormat::BGR);
  EXPECT_FALSE(Sfx().FishEye_TBitmap(&bgr, 100));
  TBitmap a(4, 400, TPixelFormat::A);
  EXPECT_TRUE(Sfx().FishEye_TBitmap8(&a, 255));
}

TEST(SFXer, TwistWrapsRoundTheEdges) {
  const TRows24 src = Coded(9, 9);
  TRows24 dst(9, 9);
  ASSERT_TRUE(Sfx().Twist_Scanline24(src.Lines, dst.Lines, 9, 9, 255));
  // Target (0, 0) reads column 9, which wraps to 0 (a clamp would read 8); target (8, 8)
  // reads column -1, which wraps to 9 - 2 = 7.
  EXPECT_EQ(dst.At(0, 0), src.At(0, 3));
  EXPECT_EQ(dst.At(8, 8), src.At(7, 4));
  EXPECT_EQ(dst.At(4, 4), src.At(4, 4));  // the centre does not move
}

TEST(SFXer, MeltAndShearMoveWhatTheyShould) {
  const TRows24 src = Coded(40, 30);
  TRows24 dst(40, 30);
  // Random melt without amplitude: no division by zero, every column shifted by the same
  // first offset.
  RandSeed(7);
  ASSERT_TRUE(Sfx().Melt_Scanline24(src.Lines, dst.Lines, 40, 30, 3, 0, mmRandom));
  const int32_t shift = dst.At(0, 0).G;
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(dst.At(x, 0).G, shift) << x;
  // With an amplitude the same seed gives the same picture.
  TRows24 first(40, 30), again(40, 30);
  RandSeed(3);
  Sfx().Melt_Scanline24(src.Lines, first.Lines, 40, 30, 3, 6, mmRandom);
  RandSeed(3);
  Sfx().Melt_Scanline24(src.Lines, again.Lines, 40, 30, 3, 6, mmRandom);
  EXPECT_EQ(first.Store, again.Store);
  // Melt keeps every pixel in its column; the horizontal shear keeps it in its row.
  Sfx().Melt_Scanline24(src.Lines, dst.Lines, 40, 30, 3, 6, mmSine);
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(dst.At(x, 17).B, x);
  Sfx().Shear_Scanline24(src.Lines, dst.Lines, 40, 30, 200, 0, {stHorizontal});
  for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(dst.At(x, 5).G, 5);
  EXPECT_NE(dst.Store, src.Store);
}

TEST(SFXer, BilinearFetchOnTwoColours) {
  // At whole source positions the bilinear fetch gives the nearest pixel: only the two
  // colours appear, exactly where the nearest fetch puts them.
  TRows24 src(32, 32);
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) src.At(x, y) = (x < 16) ? TBGR24{0, 0, 0} : TBGR24{255, 255, 255};
  TRows24 nearest(32, 32), bilinear(32, 32);
  Sfx().Ripple_Scanline24(src.Lines, nearest.Lines, 32, 32, 3, 5);
  Sfx().SetUseInterpolation(true);
  Sfx().Ripple_Scanline24(src.Lines, bilinear.Lines, 32, 32, 3, 5);
  Sfx().SetUseInterpolation(false);
  EXPECT_EQ(bilinear.Store, nearest.Store);
}

TEST(SFXer, SameBytesAtAnyThreadCount) {
  const TRows24 src = Coded(300, 700);
  TRows24 one(300, 700), all(300, 700);
  SetRastThreadCount(1);
  Sfx().Ripple_Scanline24(src.Lines, one.Lines, 300, 700, 4, 20);
  SetRastThreadCount(0);
  Sfx().Ripple_Scanline24(src.Lines, all.Lines, 300, 700, 4, 20);
  EXPECT_EQ(one.Store, all.Store);
}

TEST(SFXer, SkeletonOfARectangleIsALine) {
  TBitmap bmp = Drawn({
      "..............................",
      "..............................",
      "..######################......",
      "..######################......",
      "..######################......",
      "..######################......",
      "..######################......",
      "..............................",
      "..............................",
  });
  std::vector<std::string> captions;
  Sfx().OnRunningProgress = [&](const std::string& c, uint8_t, const uint32_t*) { captions.push_back(c); };
  ASSERT_TRUE(Sfx().Skeleton_TBitmap(&bmp, nullptr));
  Sfx().OnRunningProgress = nullptr;
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.back(), "");
  // Foreground 0, background 1; what is left is one row through the middle.
  int32_t foreground = 0;
  for (int32_t y = 0; y < bmp.Height(); ++y)
    for (int32_t x = 0; x < bmp.Width(); ++x) {
      const uint8_t v = IndexAt(bmp, x, y);
      ASSERT_LE(v, 1);
      if (v == 0) {
        ++foreground;
        EXPECT_EQ(y, 4) << x;
      }
    }
  EXPECT_GT(foreground, 10);
  // Foreground on the border reads background beyond it; the 24-bit member is a no-op.
  TBitmap border = Drawn({"####", "####", "##..", "#..."});
  const TAlphaColor white = 0xFFFFFFFF;
  EXPECT_TRUE(Sfx().Skeleton_TBitmap8(&border, &white));
  TBitmap bgr(4, 4, TPixelFormat::BGR);
  EXPECT_FALSE(Sfx().Skeleton_TBitmap(&bgr, nullptr));
}

TEST(SFXer, OutlineOfADisc) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < 15; ++y) {
    std::string row;
    for (int32_t x = 0; x < 15; ++x) row += ((x - 7) * (x - 7) + (y - 7) * (y - 7) <= 25) ? '#' : '.';
    rows.push_back(row);
  }
  TBitmap bmp = Drawn(rows);
  ASSERT_TRUE(Sfx().Outline_TBitmap(&bmp));
  // The inside takes the background index of pixel (1, 1); the rim stays.
  EXPECT_EQ(IndexAt(bmp, 7, 7), 255);
  EXPECT_EQ(IndexAt(bmp, 7, 2), 7);
  EXPECT_EQ(IndexAt(bmp, 2, 7), 7);
  EXPECT_EQ(IndexAt(bmp, 12, 7), 7);
  EXPECT_EQ(IndexAt(bmp, 7, 12), 7);
  int32_t rim = 0;
  for (int32_t y = 0; y < 15; ++y)
    for (int32_t x = 0; x < 15; ++x) rim += IndexAt(bmp, x, y) == 7;
  EXPECT_LT(rim, 40);
  EXPECT_GT(rim, 20);
  // Pictures below 3 x 3 are left alone.
  TBitmap thin = Drawn({"#.#.#.#"});
  const std::vector<uint8_t> before(thin.Bits(), thin.Bits() + thin.Pitch());
  EXPECT_TRUE(Sfx().Outline_TBitmap8(&thin));
  EXPECT_EQ(std::vector<uint8_t>(thin.Bits(), thin.Bits() + thin.Pitch()), before);
}
