// The canvas: scenes over the bitmap's own memory, where shapes land (antialiasing off),
// bitmap drawing, text without glyph pixels, painter canvases and recording.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "FmxCanvas.h"
#include "TestBitmaps.h"

namespace {

constexpr TAlphaColor kRed = TAlphaColors::Red;
constexpr TAlphaColor kBlue = TAlphaColors::Blue;

// Rows of the picture as characters: '.' for aBackground, 'R' red, 'B' blue, '?' other.
std::string Picture(TBitmap& aBmp, TAlphaColor aBackground) {
  TBitmapData d;
  // A bitmap without pixels gives an empty string, which matches none of the expected pictures.
  if (!aBmp.Map(TMapAccess::Read, d)) return {};
  std::string s;
  for (int32_t y = 0; y < aBmp.Height(); ++y) {
    for (int32_t x = 0; x < aBmp.Width(); ++x) {
      const TAlphaColor c = d.GetPixel(x, y);
      s += c == aBackground ? '.' : c == kRed ? 'R' : c == kBlue ? 'B' : '?';
    }
    s += '\n';
  }
  aBmp.Unmap(d);
  return s;
}

// Counts the pixels in aBox that differ from aColor; Right and Bottom are exclusive. Keep the box
// inside the bitmap: a pixel outside reads as 0 and would count as different from white.
int32_t CountNot(TBitmap& aBmp, TAlphaColor aColor, const TRect& aBox) {
  TBitmapData d;
  if (!aBmp.Map(TMapAccess::Read, d)) return 0;
  int32_t n = 0;
  for (int32_t y = aBox.Top; y < aBox.Bottom; ++y)
    for (int32_t x = aBox.Left; x < aBox.Right; ++x) n += d.GetPixel(x, y) != aColor;
  aBmp.Unmap(d);
  return n;
}

TEST(CanvasScene, NestedScenesShareOnePainterOnTheLiveStore) {
  TBitmap bmp(6, 2);
  TCanvas& cv = bmp.Canvas();
  TBitmapData reader;  // opened before any drawing, read while the scene is still open
  ASSERT_TRUE(bmp.Map(TMapAccess::Read, reader));

  ASSERT_TRUE(cv.BeginScene());
  cv.Fill.Color = kRed;
  cv.FillRect({0, 0, 2, 2});
  // The inner BeginScene only raises the depth from 1 to 2. Its EndScene must leave the outer
  // scene able to draw, which the third rectangle proves.
  ASSERT_TRUE(cv.BeginScene());
  EXPECT_EQ(cv.SceneDepth(), 2);
  cv.Fill.Color = kBlue;
  cv.FillRect({2, 0, 4, 2});
  cv.EndScene();
  EXPECT_EQ(cv.SceneDepth(), 1);
  // The painter works on the bitmap's memory: drawing is visible before the scene ends.
  EXPECT_EQ(reader.GetPixel(3, 1), kBlue);
  cv.Fill.Color = kRed;
  cv.FillRect({4, 0, 6, 2});
  cv.EndScene();
  // The depth must stop at 0 rather than go negative, or the next BeginScene would start from a
  // wrong count.
  cv.EndScene();  // one too many: harmless
  EXPECT_EQ(cv.SceneDepth(), 0);

  // The background is 0 because a new bitmap starts zero filled. Each rectangle covers two
  // columns, since the right edge is exclusive.
  EXPECT_EQ(Picture(bmp, 0), "RRBBRR\nRRBBRR\n");
  bmp.Unmap(reader);
}

TEST(CanvasScene, NothingToDrawOnRefusesTheScene) {
  TBitmap empty(0, 5);
  EXPECT_FALSE(empty.Canvas().BeginScene());
  EXPECT_EQ(empty.Canvas().SceneDepth(), 0);
  empty.Canvas().FillRect({0, 0, 1, 1});  // no crash, nothing to do

  // This format has a size and memory but no pixel access, so the scene is refused for a different
  // reason than the empty bitmap above.
  TBitmap unstored(2, 2, TPixelFormat::RGBA16);
  EXPECT_FALSE(unstored.Canvas().BeginScene());
}

TEST(CanvasScene, CallOutsideASceneDrawsAtOnce) {
  TBitmap bmp(3, 1);
  // The brush belongs to the canvas, not to a scene, so it can be set before any scene is open.
  bmp.Canvas().Fill.Color = kRed;
  bmp.Canvas().FillRect({1, 0, 2, 1});
  EXPECT_EQ(Picture(bmp, 0), ".R.\n");
}

TEST(CanvasScene, ResizeInsideASceneMovesThePainter) {
  TBitmap bmp(4, 4);
  TCanvas& cv = bmp.Canvas();
  ASSERT_TRUE(cv.BeginScene());
  // Pixel (6, 1) lies outside the old 4 x 4 size, so finding it red proves that the painter now
  // works on the new store.
  bmp.SetSize(8, 2);  // the old store is freed; drawing must not write into it
  cv.Fill.Color = kRed;
  cv.FillRect({6, 1, 7, 2});
  EXPECT_EQ(PixelAt(bmp, 6, 1), kRed);
  // The scene stays open although the bitmap has no memory left. Drawing is skipped until SetSize
  // gives it pixels again, and the single EndScene still balances the BeginScene.
  bmp.SetSize(0, 0);
  cv.FillRect({0, 0, 1, 1});  // nothing to draw on: skipped
  bmp.SetSize(3, 3);
  cv.FillRect({2, 2, 3, 3});  // drawing resumes in the same scene
  cv.EndScene();
  EXPECT_EQ(cv.SceneDepth(), 0);
  // Each new size starts zero filled, so only the rectangle drawn after the last resize is left.
  EXPECT_EQ(Picture(bmp, 0), "...\n...\n..R\n");
}

TEST(CanvasShapes, RectangleLineAndFillLandOnWholePixels) {
  TBitmap bmp(12, 12);
  TCanvas& cv = bmp.Canvas();
  ASSERT_TRUE(cv.BeginScene());
  cv.Clear(TAlphaColors::White);
  cv.Stroke.Color = kRed;
  cv.Stroke.Thickness = 1;
  // An outline includes its right and bottom coordinates, unlike a fill: DrawRect to 8 paints
  // column 8, while FillRect to 5 stops at column 4.
  cv.DrawRect({1, 1, 8, 6});      // outline on columns 1 and 8, rows 1 and 6
  cv.Fill.Color = kBlue;
  cv.FillRect({3, 3, 5, 5});      // pixels 3..4
  cv.DrawLine({2, 10}, {9, 10});  // flat cap: pixels 2..8
  cv.EndScene();
  EXPECT_EQ(Picture(bmp, TAlphaColors::White),
            "............\n"
            ".RRRRRRRR...\n"
            ".R......R...\n"
            ".R.BB...R...\n"
            ".R.BB...R...\n"
            ".R......R...\n"
            ".RRRRRRRR...\n"
            "............\n"
            "............\n"
            "............\n"
            "..RRRRRRR...\n"
            "............\n");
}

TEST(CanvasShapes, OpacityBrushKindAndThickness) {
  TBitmap bmp(4, 1);
  TCanvas& cv = bmp.Canvas();
  cv.Clear(TAlphaColors::Black);
  cv.Fill.Color = TAlphaColors::White;
  // White at opacity 0.5 over black gives 0.5 * 255 = 127.5 per channel. The check below allows 2
  // either way for rounding, and alpha stays full because the background is opaque.
  cv.FillRect({0, 0, 1, 1}, 0.5f);
  cv.Fill.Kind = TBrushKind::None;
  cv.FillRect({1, 0, 2, 1});  // no fill
  cv.Fill.Kind = TBrushKind::Gradient;
  cv.FillRect({2, 0, 3, 1});  // solid all the same
  // Thickness 0 has to mean no line at all. In Qt a pen of width 0 is a cosmetic pen one pixel
  // wide, so this case needs its own handling.
  cv.Stroke.Thickness = 0;
  cv.DrawLine({3, 0.5f}, {4, 0.5f});  // no outline
  const TAlphaColor half = PixelAt(bmp, 0, 0);
  EXPECT_EQ(half >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 128, 2);
  EXPECT_EQ(PixelAt(bmp, 1, 0), TAlphaColors::Black);
  EXPECT_EQ(PixelAt(bmp, 2, 0), TAlphaColors::White);
  EXPECT_EQ(PixelAt(bmp, 3, 0), TAlphaColors::Black);
}

TEST(CanvasShapes, ClearSetsAlphaWithoutBlending) {
  TBitmap bmp(2, 2);
  bmp.Canvas().Clear(0xFFFFFFFF);
  // Blending this colour over opaque white would leave alpha at 0xFF. The exact value read back
  // shows that Clear replaces the pixels.
  bmp.Canvas().Clear(0x40102030);
  EXPECT_EQ(PixelAt(bmp, 1, 1), 0x40102030u);
}

TEST(CanvasShapes, EllipsePolygonPathAndArc) {
  TBitmap bmp(20, 20);
  TCanvas& cv = bmp.Canvas();
  ASSERT_TRUE(cv.BeginScene());
  cv.Fill.Color = kRed;
  // The rectangle is the ellipse's bounding box, so the centre is (5, 5) and the corner pixel (0,
  // 0) stays untouched.
  cv.FillEllipse({0, 0, 10, 10});
  cv.FillPolygon({{10, 0}, {20, 0}, {20, 10}});  // upper right triangle
  TPathData path;
  path.MoveTo({0, 10});
  path.LineTo({10, 10});
  path.LineTo({10, 20});
  path.LineTo({0, 20});
  path.ClosePath();
  // Closing the path counts as a point of its own: one MoveTo, three LineTo and one ClosePath make
  // 5.
  EXPECT_EQ(path.Count(), 5);
  cv.Fill.Color = kBlue;
  cv.FillPath(path);
  cv.Fill.Color = kRed;
  // The arguments are centre, radii, start angle and sweep in degrees. The filled shape is a wedge
  // reaching the centre: pixel (16, 16) lies on the centre's side of the chord from (20, 15) to
  // (15, 20) and is still expected red.
  cv.FillArc({15, 15}, {5, 5}, 0, 90);  // clockwise from +x: the lower right quarter
  cv.EndScene();

  EXPECT_EQ(PixelAt(bmp, 5, 5), kRed);    // centre of the ellipse
  EXPECT_EQ(PixelAt(bmp, 0, 0), 0u);      // outside its corner
  EXPECT_EQ(PixelAt(bmp, 18, 2), kRed);   // inside the triangle
  // The diagonal runs along y = x - 10. At x = 12 it is at y = 2, so y = 8 lies below it, outside
  // the triangle.
  EXPECT_EQ(PixelAt(bmp, 12, 8), 0u);     // below its diagonal
  EXPECT_EQ(PixelAt(bmp, 0, 10), kBlue);
  EXPECT_EQ(PixelAt(bmp, 9, 19), kBlue);
  EXPECT_EQ(PixelAt(bmp, 16, 16), kRed);  // in the quarter below and right of the centre
  EXPECT_EQ(PixelAt(bmp, 16, 13), 0u);    // above the centre: not swept
}

TEST(CanvasShapes, OutlinedPolygonIsClosed) {
  TBitmap bmp(6, 6);
  TCanvas& cv = bmp.Canvas();
  cv.Stroke.Color = kRed;
  // Only three points are passed and the first is not repeated, so the edge from (4, 4) back to
  // (1, 1) has to come from DrawPolygon itself.
  cv.DrawPolygon({{1, 1}, {4, 1}, {4, 4}});
  EXPECT_EQ(PixelAt(bmp, 2, 1), kRed);  // first edge
  EXPECT_EQ(PixelAt(bmp, 4, 3), kRed);  // second edge
  EXPECT_EQ(PixelAt(bmp, 2, 2), kRed);  // the closing diagonal back to the start
  EXPECT_EQ(PixelAt(bmp, 1, 4), 0u);
}

TEST(CanvasShapes, MatrixMovesDrawingAndStaysUntilSetBack) {
  TBitmap bmp(6, 1);
  TCanvas& cv = bmp.Canvas();
  cv.Fill.Color = kRed;
  const TMatrix saved = cv.Matrix();
  cv.SetMatrix(TMatrix::Translation(4, 0));
  cv.FillRect({0, 0, 1, 1});
  ASSERT_TRUE(cv.BeginScene());  // a new scene keeps the matrix
  // With the shift of 4 this lands on column 5, next to the column 4 drawn before the scene. The
  // last rectangle, under the saved matrix, lands on column 0.
  cv.FillRect({1, 0, 2, 1});
  cv.EndScene();
  cv.SetMatrix(saved);
  cv.FillRect({0, 0, 1, 1});
  EXPECT_EQ(Picture(bmp, 0), "R...RR\n");
}

// A blue square on white, drawn into stored formats other than BGRA: the store takes the
// colour the format can hold (grey ramp index, black bit, 565 levels).
TEST(CanvasShapes, DrawsOnEveryStoredFormat) {
  // Inside is what reading back a blue pixel gives in that format, and Outside is the same for
  // white.
  struct Case {
    TPixelFormat Format;
    TAlphaColor Inside;
    TAlphaColor Outside;
  };
  const Case cases[] = {
      {TPixelFormat::RGBA, kBlue, TAlphaColors::White},
      {TPixelFormat::BGR, kBlue, TAlphaColors::White},
      {TPixelFormat::RGB, kBlue, TAlphaColors::White},
      {TPixelFormat::BGR_565, kBlue, TAlphaColors::White},
      {TPixelFormat::A, 0xFF555555, TAlphaColors::White},  // blue's nearest grey: 2i² + (255 - i)² is least at 85
      {TPixelFormat::L, TAlphaColors::Black, TAlphaColors::White},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PixelFormatName(c.Format));
    TBitmap bmp(10, 3, c.Format);
    TCanvas& cv = bmp.Canvas();
    ASSERT_TRUE(cv.BeginScene());
    cv.Clear(TAlphaColors::White);
    cv.Fill.Color = kBlue;
    // The square starts at column 8 on purpose: at one bit per pixel that is the first bit of the
    // second byte, while its neighbour at column 7 is the last bit of the first.
    cv.FillRect({8, 1, 10, 3});
    cv.EndScene();
    EXPECT_EQ(PixelAt(bmp, 9, 2), c.Inside);
    EXPECT_EQ(PixelAt(bmp, 8, 1), c.Inside);
    EXPECT_EQ(PixelAt(bmp, 7, 1), c.Outside);
    EXPECT_EQ(PixelAt(bmp, 9, 0), c.Outside);
  }
}

TEST(CanvasShapes, IndexedPictureKeepsIndicesOfUntouchedPixels) {
  TBitmap bmp(2, 1, TPixelFormat::A);
  TBitmapColorTable table = GreyColorTable();
  // Black now exists at index 0 and at index 200. Turning the whole picture into colours and back
  // could move pixel 0 from 200 to 0 without changing how it looks, so the test compares raw
  // indices.
  table[200] = 0xFF000000;  // a second black entry
  bmp.SetColorTable(table);
  bmp.Bits()[0] = 200;
  bmp.Canvas().Fill.Color = TAlphaColors::White;
  bmp.Canvas().FillRect({1, 0, 2, 1});
  EXPECT_EQ(bmp.Bits()[0], 200);
  // White is entry 255 of the grey ramp, so the drawn pixel must hold that index.
  EXPECT_EQ(bmp.Bits()[1], 255);
}

TEST(CanvasBitmap, SourceRectIntoDestRect) {
  TBitmap src(4, 4);
  src.Canvas().Clear(kRed);
  src.Canvas().Fill.Color = kBlue;
  src.Canvas().FillRect({2, 2, 4, 4});  // blue lower right quarter

  TBitmap dst(6, 6);
  TCanvas& cv = dst.Canvas();
  cv.Clear(TAlphaColors::White);
  // The source part holds red at (1, 1), (2, 1) and (1, 2) and blue at (2, 2). Each of these
  // pixels becomes a 2 x 2 block, which puts blue in the last two rows and columns.
  cv.DrawBitmap(src, {1, 1, 3, 3}, {2, 2, 6, 6}, 1, true);  // 2 x 2 scaled to 4 x 4, nearest
  EXPECT_EQ(Picture(dst, TAlphaColors::White),
            "......\n"
            "......\n"
            "..RRRR\n"
            "..RRRR\n"
            "..RRBB\n"
            "..RRBB\n");

  // Smooth scaling blends across the red/blue edge but keeps the far corners.
  cv.Clear(TAlphaColors::White);
  cv.DrawBitmap(src, {0, 0, 4, 4}, {0, 0, 6, 6}, 1, false);
  EXPECT_EQ(PixelAt(dst, 0, 0), kRed);
  EXPECT_EQ(PixelAt(dst, 5, 5), kBlue);
  // The scale is 1.5, so the centre of target pixel 3 maps to 3.5 / 1.5 = 2.33 in the source. That
  // is between the centres of a red pixel at 1.5 and a blue one at 2.5, so the result is a mix.
  const TAlphaColor edge = PixelAt(dst, 3, 3);
  EXPECT_NE(edge, kRed);
  EXPECT_NE(edge, kBlue);
}

TEST(CanvasBitmap, OpacityAndSelfDraw) {
  TBitmap src(1, 1);
  src.Canvas().Clear(TAlphaColors::White);
  TBitmap dst(2, 1);
  dst.Canvas().Clear(TAlphaColors::Black);
  // White at opacity 0.25 over black gives 0.25 * 255 = 63.75, hence 64 with a tolerance of 2.
  dst.Canvas().DrawBitmap(src, {0, 0, 1, 1}, {0, 0, 1, 1}, 0.25f, true);
  EXPECT_NEAR(static_cast<int>(PixelAt(dst, 0, 0) & 0xFF), 64, 2);

  // Copying the left pixel onto the right of the same bitmap.
  dst.Canvas().Clear(kRed);
  dst.Canvas().Fill.Color = kBlue;
  dst.Canvas().FillRect({0, 0, 1, 1});
  // Source and target are the same store here, so the drawing must cope with reading from the
  // memory it paints into.
  dst.Canvas().DrawBitmap(dst, {0, 0, 1, 1}, {1, 0, 2, 1}, 1, true);
  EXPECT_EQ(Picture(dst, 0), "BB\n");
}

TEST(CanvasBitmap, MonochromeAndIndexedSourcesUseTheirColours) {
  TBitmap mono(8, 1, TPixelFormat::L);
  mono.Bits()[0] = 0x80;  // pixel 0 black, the rest white
  TBitmap grey(1, 1, TPixelFormat::A);
  grey.Bits()[0] = 0x40;
  TBitmap dst(3, 1);
  TCanvas& cv = dst.Canvas();
  // The bits have to be turned into colours first: a set bit is black and a cleared one white, and
  // both come out opaque on the target, which starts as 0.
  cv.DrawBitmap(mono, {0, 0, 2, 1}, {0, 0, 2, 1}, 1, true);
  cv.DrawBitmap(grey, {0, 0, 1, 1}, {2, 0, 3, 1}, 1, true);
  EXPECT_EQ(PixelAt(dst, 0, 0), TAlphaColors::Black);
  EXPECT_EQ(PixelAt(dst, 1, 0), TAlphaColors::White);
  // Index 0x40 goes through the default grey ramp, giving 0x40 in all three channels with full
  // alpha.
  EXPECT_EQ(PixelAt(dst, 2, 0), 0xFF404040u);
}

TEST(CanvasText, MeasuresAndDrawsInsideTheRect) {
  TBitmap bmp(200, 60);
  TCanvas& cv = bmp.Canvas();
  cv.Clear(TAlphaColors::White);
  cv.Font.Size = 16;
  const std::string text = "Wheel 123";
  const float w = cv.TextWidth(text), h = cv.TextHeight(text);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  EXPECT_LT(cv.TextWidth("W"), w);
  EXPECT_GT(cv.TextHeight("a\nb"), h);

  cv.Fill.Color = TAlphaColors::Black;
  // The box has exactly the measured size, so the text fills it and right to left makes little
  // difference to where it lands. The test therefore checks the measurement against the pixels
  // really drawn.
  const TRectF box{10, 10, 10 + w, 10 + h};
  cv.FillText(box, text, false, 1, {TFillTextFlag::RightToLeft}, TTextAlign::Leading, TTextAlign::Leading);
  EXPECT_GT(CountNot(bmp, TAlphaColors::White, {10, 10, 11 + Round(w), 11 + Round(h)}), 0);
  // Equal counts mean that no pixel changed outside the slightly widened box. The margin absorbs
  // the rounding of w and h and glyph edges that reach just past the measured size.
  EXPECT_EQ(CountNot(bmp, TAlphaColors::White, {0, 0, 200, 60}),
            CountNot(bmp, TAlphaColors::White, {9, 9, 12 + Round(w), 12 + Round(h)}));

  // Centred in a wide box and not clipped by a box too small for it.
  cv.Clear(TAlphaColors::White);
  cv.FillText({0, 0, 200, 60}, text, false, 1, {}, TTextAlign::Center, TTextAlign::Center);
  // The box is centred on x = 100, so text narrower than 100 pixels leaves the first 50 columns
  // white.
  EXPECT_EQ(CountNot(bmp, TAlphaColors::White, {0, 0, 50, 60}), 0);
  EXPECT_GT(CountNot(bmp, TAlphaColors::White, {50, 0, 150, 60}), 0);
  cv.Clear(TAlphaColors::White);
  cv.FillText({10, 10, 12, 12}, text);
  // The box ends at column 12, so changed pixels from there on prove that the text runs past it.
  EXPECT_GT(CountNot(bmp, TAlphaColors::White, {12, 0, 200, 60}), 0);
}

TEST(CanvasText, RightToLeftSwapsLeadingAndTrailing) {
  struct Case {
    const char* Name;
    TFillTextFlags Flags;
    TTextAlign HAlign;
    bool OnTheLeft;
  };
  const Case cases[] = {
      {"leading", {}, TTextAlign::Leading, true},
      {"trailing", {}, TTextAlign::Trailing, false},
      {"leading, right to left", {TFillTextFlag::RightToLeft}, TTextAlign::Leading, false},
      {"trailing, right to left", {TFillTextFlag::RightToLeft}, TTextAlign::Trailing, true},
  };
  TBitmap bmp(300, 40);
  TCanvas& cv = bmp.Canvas();
  cv.Fill.Color = TAlphaColors::Black;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    cv.Clear(TAlphaColors::White);
    cv.FillText({0, 0, 300, 40}, "abc def", false, 1, c.Flags, c.HAlign, TTextAlign::Leading);
    // The canvas is split at its middle. The text is much narrower than 150 pixels, so exactly one
    // half may hold ink, and the two checks below also catch text that straddles the middle.
    const int32_t left = CountNot(bmp, TAlphaColors::White, {0, 0, 150, 40});
    const int32_t right = CountNot(bmp, TAlphaColors::White, {150, 0, 300, 40});
    EXPECT_EQ(left > 0, c.OnTheLeft);
    EXPECT_EQ(right > 0, !c.OnTheLeft);
  }
}

TEST(CanvasText, WordWrapBreaksIntoLines) {
  TBitmap bmp(200, 80);
  TCanvas& cv = bmp.Canvas();
  cv.Fill.Color = TAlphaColors::Black;
  // The width fits "abc" with 2 pixels to spare but not "abc def", so the only place to break is
  // the space.
  const float w = cv.TextWidth("abc") + 2;
  const int32_t lineH = Round(cv.TextHeight("abc"));
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap ? "wrapped" : "one line");
    cv.Clear(TAlphaColors::White);
    cv.FillText({0, 0, w, 80}, "abc def", wrap);
    // Ink below the first line is expected only with wrapping, and ink to the right of the box
    // only without it. Each pass thus checks both where the text goes and where it must not go.
    EXPECT_EQ(CountNot(bmp, TAlphaColors::White, {0, lineH + 1, 200, 80}) > 0, wrap);
    EXPECT_EQ(CountNot(bmp, TAlphaColors::White, {Round(w) + 1, 0, 200, 80}) > 0, !wrap);
  }
}

TEST(CanvasPainter, DrawsThroughTheCallersPainterAndRestoresIt) {
  QImage screen(8, 8, QImage::Format_ARGB32);
  screen.fill(Qt::white);
  QPainter painter(&screen);
  painter.translate(2, 0);  // the caller's own transform stays underneath
  {
    // The inner block ends the canvas's life before the caller's transform is checked, so whatever
    // the canvas puts back on destruction is included.
    TCanvas cv(painter);
    EXPECT_EQ(cv.Width(), 8);
    ASSERT_TRUE(cv.BeginScene());
    const TMatrix saved = cv.Matrix();
    // The canvas matrix is combined with the caller's shift: (0, 3) plus (2, 0) puts the 2 x 2
    // square on columns 2 to 3 and rows 3 to 4.
    cv.SetMatrix(TMatrix::Translation(0, 3));
    cv.Fill.Color = kRed;
    cv.FillRect({0, 0, 2, 2});
    cv.SetMatrix(saved);
    cv.EndScene();
  }
  EXPECT_EQ(painter.transform(), QTransform::fromTranslate(2, 0));
  // The painter is ended before the image is read, so that all drawing has reached it.
  painter.end();
  EXPECT_EQ(screen.pixel(2, 3), 0xFFFF0000u);
  EXPECT_EQ(screen.pixel(3, 4), 0xFFFF0000u);
  EXPECT_EQ(screen.pixel(0, 3), 0xFFFFFFFFu);
  EXPECT_EQ(screen.pixel(2, 0), 0xFFFFFFFFu);

  // A painter that was never begun has no device, so a canvas on it must refuse the scene.
  QPainter inactive;
  TCanvas idle(inactive);
  EXPECT_FALSE(idle.BeginScene());
}

TEST(CanvasRecording, LogsCallsWithTheirState) {
  TBitmap bmp(10, 10);
  TCanvas& cv = bmp.Canvas();
  cv.SetRecording(true);
  cv.Stroke.Color = kRed;
  cv.Stroke.Thickness = 3;
  cv.DrawLine({1, 2}, {3, 4});
  cv.Fill.Color = kBlue;
  cv.SetMatrix(TMatrix::Translation(5, 0));
  cv.FillEllipse({0, 0, 6, 6}, 0.5f);
  // A default matrix removes the shift again. The logged ellipse must keep its own copy of the
  // matrix, since the check below still expects the translation of 5.
  cv.SetMatrix({});
  cv.SetRecording(false);
  cv.FillRect({0, 0, 1, 1});

  // Only the two drawing calls are logged. Setting colours, thickness or the matrix adds no entry,
  // FillRect came after recording stopped, and stopping keeps the log.
  ASSERT_EQ(cv.Calls().size(), 2u);
  const TCanvasCall& line = cv.Calls()[0];
  EXPECT_EQ(line.Name, "DrawLine");
  EXPECT_EQ(line.Points, (std::vector<TPointF>{{1, 2}, {3, 4}}));
  EXPECT_EQ(line.Color, kRed);
  EXPECT_EQ(line.Thickness, 3);
  const TCanvasCall& ellipse = cv.Calls()[1];
  EXPECT_EQ(ellipse.Name, "FillEllipse");
  // The rectangle is logged as it was passed, before the matrix is applied; the shift is found
  // only in the Matrix field.
  EXPECT_EQ(ellipse.Rect, (TRectF{0, 0, 6, 6}));
  EXPECT_EQ(ellipse.Color, kBlue);
  EXPECT_EQ(ellipse.Opacity, 0.5f);
  EXPECT_EQ(ellipse.Matrix, TMatrix::Translation(5, 0));
  // The centre of this pixel is about 1.41 from the line, within half the thickness of 3. The
  // shifted ellipse starts at column 5, so it cannot have coloured it.
  EXPECT_EQ(PixelAt(bmp, 3, 2), kRed);  // recording also draws
  cv.ClearCalls();
  EXPECT_TRUE(cv.Calls().empty());
}

}  // namespace
