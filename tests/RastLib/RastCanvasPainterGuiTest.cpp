// Canvas painter: each overlay's drawing calls, geometry and restored state through the
// canvas's call recording, and one pixel per drawing on a small bitmap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FmxBitmap.h"
#include "FmxCanvas.h"
#include "RastCanvasPainter.h"
#include "TestBitmaps.h"

namespace {

// The reference is const, so the painter methods called through it have to be const members.
const TRastCanvasPainter& CP() { return *TRastCanvasPainter::Instance(); }

// Colours are written alpha first, then red, green and blue, so 0xFFFF0000 is opaque red.
constexpr TAlphaColor kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// A small "BGRA" bitmap whose canvas records, with known starting stroke and fill.
struct TRecordingCanvas {
  // Bmp must stay declared before Cnv, because members are initialised in declaration order and
  // Cnv binds to the canvas of a bitmap that has to exist by then.
  TBitmap Bmp{120, 120, TPixelFormat::BGRA};
  TCanvas& Cnv = Bmp.Canvas();
  TRecordingCanvas() {
    Bmp.Clear(0xFFFFFFFF);
    Cnv.Stroke.Color = kGreen;
    // A fractional width makes a save and restore visible: the tests that expect restoring read
    // back 3, not 2.6.
    Cnv.Stroke.Thickness = 2.6f;
    Cnv.Fill.Color = kBlue;
    // Recording starts after the setup, so the call lists hold what the painter did.
    Cnv.SetRecording(true);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const TCanvasCall& c : Cnv.Calls()) n.push_back(c.Name);
    return n;
  }
};

using TNames = std::vector<std::string>;

}  // namespace

TEST(CanvasPainter, FillFrameAndRectangles) {
  TRecordingCanvas r;
  // The area is smaller than the 120 by 120 bitmap, which tells the two steps apart: pixel (10,
  // 10) lies inside 50 by 40 and takes the colour, while (60, 60) lies outside and keeps the
  // opaque black of the Clear.
  CP().FillCanvas(&r.Cnv, 50, 40, 0x00123456);  // alpha 0 still paints opaque
  ASSERT_EQ(r.Names(), (TNames{"Clear", "FillRect"}));
  EXPECT_EQ(r.Cnv.Calls()[0].Color, 0xFF000000u);
  EXPECT_EQ(r.Cnv.Calls()[1].Color, 0xFF123456u);
  EXPECT_EQ(r.Cnv.Calls()[1].Rect, (TRectF{0, 0, 50, 40}));
  EXPECT_EQ(PixelAt(r.Bmp, 10, 10), 0xFF123456u);
  EXPECT_EQ(PixelAt(r.Bmp, 60, 60), 0xFF000000u);
  // A depth of 0 means each scene the painter began was also ended.
  EXPECT_EQ(r.Cnv.SceneDepth(), 0);

  r.Cnv.ClearCalls();
  CP().DrawFrame(&r.Cnv, 100, 90, kRed, 1);
  // The corners are passed in reverse, left 30 beyond right 10 and top 40 beyond bottom 20, so the
  // recorded rectangle shows the swap to {10, 20, 30, 40}.
  CP().DrawClearRectangle(&r.Cnv, {30, 40, 10, 20}, kBlue, TStrokeDash::Dash, 1);
  CP().DrawSolidRectangle(&r.Cnv, {60, 60, 70, 70}, kGreen, TStrokeDash::Solid, 3, TBrushKind::Solid);
  ASSERT_EQ(r.Names(), (TNames{"DrawRect", "DrawRect", "FillRect"}));
  EXPECT_EQ(r.Cnv.Calls()[0].Rect, (TRectF{0, 0, 100, 90}));
  EXPECT_EQ(r.Cnv.Calls()[0].Color, kRed);
  EXPECT_EQ(r.Cnv.Calls()[1].Rect, (TRectF{10, 20, 30, 40}));  // normalised
  EXPECT_EQ(r.Cnv.Calls()[2].Color, kGreen);
  // Outlines are sampled on an edge: x = 0 is the frame's left side and x = 10 the left side of
  // the swapped rectangle. The filled one is sampled at its middle.
  EXPECT_EQ(PixelAt(r.Bmp, 0, 50), kRed);
  EXPECT_EQ(PixelAt(r.Bmp, 10, 30), kBlue);
  EXPECT_EQ(PixelAt(r.Bmp, 65, 65), kGreen);
  // These leave what they set.
  EXPECT_EQ(r.Cnv.Stroke.Color, kGreen);
  EXPECT_EQ(r.Cnv.Stroke.Thickness, 3);
}

TEST(CanvasPainter, LineRestoresTheStroke) {
  TRecordingCanvas r;
  CP().DrawScreenLine(&r.Cnv, {5, 50}, {100, 50}, kRed, TBrushKind::Solid, 1);
  ASSERT_EQ(r.Names(), (TNames{"DrawLine"}));
  EXPECT_EQ(r.Cnv.Calls()[0].Thickness, 1);
  EXPECT_EQ(r.Cnv.Calls()[0].Color, kRed);
  EXPECT_EQ(r.Cnv.Stroke.Thickness, 3);  // 2.6 comes back rounded
  EXPECT_EQ(r.Cnv.Stroke.Color, kGreen);
  EXPECT_EQ(PixelAt(r.Bmp, 50, 50), kRed);
}

TEST(CanvasPainter, PointMarkAndTriangles) {
  TRecordingCanvas r;
  CP().PaintScreenMark(&r.Cnv, 20, 30, kRed, TBrushKind::Solid);
  ASSERT_EQ(r.Names(), (TNames{"FillEllipse"}));
  // The mark reaches 3 pixels to each side of its centre: 20 - 3 = 17 and 20 + 3 = 23 across, 27
  // to 33 down.
  EXPECT_EQ(r.Cnv.Calls()[0].Rect, (TRectF{17, 27, 23, 33}));
  EXPECT_EQ(r.Cnv.Stroke.Color, kGreen);
  EXPECT_EQ(r.Cnv.Fill.Color, kBlue);
  EXPECT_EQ(PixelAt(r.Bmp, 20, 30), kRed);

  r.Cnv.ClearCalls();
  CP().PaintScreenTriMark1(&r.Cnv, 60, 60, 10, 10, 40, kRed, TBrushKind::Solid, TCorners{});
  EXPECT_TRUE(r.Cnv.Calls().empty());
  EXPECT_EQ(r.Cnv.Stroke.Color, kGreen);
  EXPECT_EQ(r.Cnv.Stroke.Thickness, 1);  // set even for no corner

  CP().PaintScreenTriMark1(&r.Cnv, 60, 60, 10, 10, 40, kRed, TBrushKind::Solid, TCorners{cnLowerLeft});
  ASSERT_EQ(r.Names(), (TNames{"DrawPolygon"}));
  // The tip sits half of each 10 away from the centre: 60 - 5 = 55 and 60 + 5 = 65. The other two
  // points are offset from the tip by the length 40 on one axis and half of it on the other: (55 -
  // 40, 65 + 20) and (55 - 20, 65 + 40).
  EXPECT_EQ(r.Cnv.Calls()[0].Points, (std::vector<TPointF>{{55, 65}, {15, 85}, {35, 105}}));
  EXPECT_EQ(PixelAt(r.Bmp, 55, 65), kRed);
  r.Cnv.ClearCalls();
  CP().PaintScreenTriMark(&r.Cnv, 60, 60, 10, 10, kRed, TBrushKind::Solid);
  ASSERT_EQ(r.Names(), (TNames{"DrawPolygon", "DrawPolygon", "DrawPolygon", "DrawPolygon"}));
  // Order: upper right, upper left, lower right, lower left.
  EXPECT_EQ(r.Cnv.Calls()[0].Points[0], (TPointF{65, 55}));
  EXPECT_EQ(r.Cnv.Calls()[1].Points[0], (TPointF{55, 55}));
  EXPECT_EQ(r.Cnv.Calls()[2].Points[0], (TPointF{65, 65}));
  EXPECT_EQ(r.Cnv.Calls()[3].Points[0], (TPointF{55, 65}));
  EXPECT_EQ(r.Cnv.Fill.Color, kBlue);
}

TEST(CanvasPainter, AxisAndText) {
  TRecordingCanvas r;
  CP().PaintScreenAxis(&r.Cnv, {40, 80}, "XY", kRed, TBrushKind::Solid);
  ASSERT_EQ(r.Names(), (TNames{"DrawLine", "DrawLine", "DrawPolygon", "DrawPolygon", "FillText"}));
  const auto& calls = r.Cnv.Calls();
  // Each arm is 32 pixels long from the origin (40, 80). Canvas y grows downwards, so the upright
  // arm ends at 80 - 32 = 48.
  EXPECT_EQ(calls[0].Points, (std::vector<TPointF>{{40, 80}, {72, 80}}));
  EXPECT_EQ(calls[0].Thickness, 3);
  EXPECT_EQ(calls[1].Points, (std::vector<TPointF>{{40, 80}, {40, 48}}));
  // An arrowhead starts at the arm's end and goes back 8 pixels, spreading 4 to each side: 72 - 8
  // = 64, with y 76 and 84.
  EXPECT_EQ(calls[2].Points, (std::vector<TPointF>{{72, 80}, {64, 76}, {64, 84}}));
  EXPECT_EQ(calls[2].Thickness, 1);
  EXPECT_EQ(calls[3].Points, (std::vector<TPointF>{{40, 48}, {36, 56}, {44, 56}}));
  EXPECT_EQ(calls[4].Rect.Left, 40);
  // The text begins 10 pixels below the origin, 80 + 10 = 90, and its box is as wide as the canvas
  // measures the text.
  EXPECT_EQ(calls[4].Rect.Top, 90);
  EXPECT_EQ(calls[4].Rect.Width(), r.Cnv.TextWidth("XY"));
  EXPECT_EQ(calls[4].Color, kRed);
  EXPECT_EQ(r.Cnv.Stroke.Thickness, 3);  // 2.6 rounded
  EXPECT_EQ(r.Cnv.Stroke.Color, kGreen);
  EXPECT_EQ(r.Cnv.Fill.Color, kBlue);
  EXPECT_EQ(PixelAt(r.Bmp, 55, 80), kRed);
}

TEST(CanvasPainter, AlignMarkThroughAViewWithNestedScenes) {
  TRecordingCanvas r;
  TRastView view;
  // Both ranges include their last index, so 0 to 59 is 60 pixels and 0 to 119 is 120, which gives
  // 120 / 60 = 2.
  TRastViewControler::Instance()->RefreshView1(view, 0, 0, 59, 59, 0, 0, 119, 119);  // scale 2
  ASSERT_FLOAT_EQ(view.ScaleCanvasDivReal, 2);
  TPoint c;
  // The expected centre comes from the view's own conversion, so the checks below are offsets from
  // c and do not repeat its rounding.
  TRastViewControler::Instance()->RealToCanvasXY(view, 30, 30, c);
  r.Cnv.BeginScene();  // an outer scene: every drawing must still land on the bitmap
  CP().PaintAlignMark(view, &r.Cnv, 30, 30, 20, 0, kRed, TBrushKind::Solid, "M1");
  r.Cnv.EndScene();
  ASSERT_EQ(r.Names(), (TNames{"DrawEllipse", "DrawPolygon", "DrawPolygon", "DrawPolygon", "DrawPolygon",
                               "FillText"}));
  const auto& calls = r.Cnv.Calls();
  // The radius of 20 is in canvas pixels: the view's scale of 2 moves the centre but does not
  // enlarge the mark.
  EXPECT_EQ(calls[0].Rect, (TRectF{float(c.X - 20), float(c.Y - 20), float(c.X + 20), float(c.Y + 20)}));
  EXPECT_EQ(calls[0].Thickness, 2);
  EXPECT_EQ(calls[1].Points[0], (TPointF{float(c.X + 5), float(c.Y - 5)}));
  EXPECT_EQ(calls[5].Rect.Left, c.X + 40);
  EXPECT_EQ(calls[5].Rect.Top, c.Y + 20);
  EXPECT_EQ(r.Cnv.Stroke.Thickness, 1);  // left by the triangles
  EXPECT_EQ(r.Cnv.Stroke.Color, kGreen);
  EXPECT_EQ(r.Cnv.Fill.Color, kBlue);
  EXPECT_EQ(PixelAt(r.Bmp, c.X + 20, c.Y), kRed);        // the circle
  EXPECT_EQ(PixelAt(r.Bmp, c.X + 5, c.Y - 5), kRed);     // a triangle's tip

  r.Cnv.ClearCalls();
  // The second size chooses the shape. With 0 the mark above was a circle of radius 20; with 10 it
  // is a rectangle reaching 20 sideways and 10 up and down from the centre.
  CP().PaintAlignMark(view, &r.Cnv, 30, 30, 20, 10, kRed, TBrushKind::Solid, "");
  ASSERT_EQ(r.Cnv.Calls()[0].Name, "DrawRect");
  EXPECT_EQ(r.Cnv.Calls()[0].Rect, (TRectF{float(c.X - 20), float(c.Y - 10), float(c.X + 20), float(c.Y + 10)}));
}
