// Grey conversion of the raster processor in each of its container forms.
#include <gtest/gtest.h>

#include <tuple>

#include "FmxBitmap.h"
#include "RastManager.h"
#include "RastProcessor.h"
#include "TestBitmaps.h"

namespace {

// Checks grey conversion on bitmaps, colour tables and scan lines, mostly with one probe colour
// whose mean and HSV value differ, so a mixed-up method shows. Conversion works in place except in
// the form that takes an output bitmap. Refused calls must return false and leave the pixels as
// they were.
TRastProcessor& Processor() { return *TRastProcessor::Instance(); }

constexpr TAlphaColor kProbe = 0xFF1E3C5A;  // R 30, G 60, B 90: grey 60 (mean), 90 (HSV value)

TBitmap Filled(TPixelFormat fmt, TAlphaColor c) {
  TBitmap bmp(3, 2, fmt);
  bmp.Clear(c);
  return bmp;
}

}  // namespace

TEST(GrayScale, KnownPixelPerFormat) {
  struct Case {
    const char* name;
    TPixelFormat fmt;
    TGrayScaleMethod method;
    bool ok;
    TAlphaColor after;
  };
  const Case cases[] = {
      {"BGR, mean of the channels", TPixelFormat::BGR, gsRGB, true, 0xFF3C3C3C},
      {"BGR, HSV value", TPixelFormat::BGR, gsHSV, true, 0xFF5A5A5A},
      {"BGRA is not handled", TPixelFormat::BGRA, gsRGB, false, kProbe},
      {"RGB is not handled", TPixelFormat::RGB, gsRGB, false, kProbe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bmp = Filled(c.fmt, kProbe);
    EXPECT_EQ(Processor().GrayScale_TBitmap(&bmp, c.method), c.ok);
    // The last pixel of the 3 x 2 bitmap is read, so the conversion has to reach the end of the
    // last row.
    EXPECT_EQ(PixelAt(bmp, 2, 1), c.after);
    // No mapping may stay open after the call, whether it converted the bitmap or refused it.
    EXPECT_EQ(bmp.MapCount(), 0);
  }
  EXPECT_FALSE(Processor().GrayScale_TBitmap(nullptr, gsRGB));
  TBitmap empty(0, 0, TPixelFormat::BGR);
  EXPECT_FALSE(Processor().GrayScale_TBitmap(&empty, gsRGB));
  TBitmap bgr = Filled(TPixelFormat::BGR, kProbe);
  // The 8-bit form does not accept a three-byte bitmap.
  EXPECT_FALSE(Processor().GrayScale_TBitmap8(&bgr, gsRGB));
  EXPECT_FALSE(Processor().GrayScale_TBitmap24(nullptr, gsRGB));
}

// An "A" bitmap turns grey through its colour table: its indices stay, their colours change.
TEST(GrayScale, IndexedBitmapThroughItsColourTable) {
  TBitmap bmp(2, 2, TPixelFormat::A);
  TBitmapColorTable table = GreyColorTable();
  table[7] = kProbe;
  bmp.SetColorTable(table);
  bmp.Bits()[1] = 7;
  ASSERT_TRUE(Processor().GrayScale_TBitmap(&bmp, gsRGB));
  EXPECT_EQ(bmp.Bits()[1], 7);
  EXPECT_EQ(PixelAt(bmp, 1, 0), 0xFF3C3C3Cu);
  EXPECT_EQ(PixelAt(bmp, 0, 0), 0xFF000000u);
}

TEST(GrayScale, ColourTableKeepsTheFourthByte) {
  TColorTable table{};
  table[0] = tagRGBQUAD{90, 60, 30, 0x77};
  table[255] = tagRGBQUAD{0, 0, 255, 0x01};
  ASSERT_TRUE(Processor().GrayScale_TColorTable(table, gsHSV));
  // The HSV value is the largest channel, 90 here, and 255 for the pure red entry below.
  EXPECT_EQ(table[0], (tagRGBQUAD{90, 90, 90, 0x77}));
  EXPECT_EQ(table[255], (tagRGBQUAD{255, 255, 255, 0x01}));
  ASSERT_TRUE(Processor().GrayScale_TColorTable(table, gsRGB));
  // The entry is already grey from the first call, so the mean of 90, 90, 90 changes nothing.
  EXPECT_EQ(table[0], (tagRGBQUAD{90, 90, 90, 0x77}));
}

TEST(GrayScale, ScanlineRefusals) {
  TBGR24 row[2] = {{90, 60, 30}, {3, 2, 1}};
  const TPConstBGR24sArray lines{row};
  EXPECT_FALSE(Processor().GrayScale_Scanline24({}, 2, 1, gsRGB));
  // The row holds two pixels only, so the excessive width has to be refused before anything is
  // read.
  EXPECT_FALSE(Processor().GrayScale_Scanline24(lines, 5000001, 1, gsRGB));
  EXPECT_FALSE(Processor().GrayScale_Scanline24(lines, 2, 2, gsRGB));  // fewer rows than the height
  EXPECT_EQ(row[0], (TBGR24{90, 60, 30}));
  EXPECT_TRUE(Processor().GrayScale_Scanline24(lines, 2, 1, gsRGB));
  EXPECT_EQ(row[0], (TBGR24{60, 60, 60}));
  EXPECT_EQ(row[1], (TBGR24{2, 2, 2}));
}

TEST(GrayScale, IntoASecondBitmap) {
  // The output starts with another size and format to show that the call replaces both.
  TBitmap src = Filled(TPixelFormat::BGR, kProbe), out(7, 7, TPixelFormat::BGRA);
  ASSERT_TRUE(Processor().GrayScale_TBitmap(&src, out, gsRGB));
  EXPECT_EQ(out.PixelFormat(), TPixelFormat::BGR);
  EXPECT_EQ(out.Width(), 3);
  EXPECT_EQ(PixelAt(out, 0, 0), 0xFF3C3C3Cu);
  EXPECT_EQ(PixelAt(src, 0, 0), kProbe);

  TBitmap empty;
  EXPECT_FALSE(Processor().GrayScale(&empty, out, gsRGB));
  // A failed call leaves the earlier result in the output bitmap.
  EXPECT_EQ(out.Width(), 3);
}

TEST(RastProcessor, Settings) {
  EXPECT_EQ(Processor().UnitFileName(), "TRastProcessor");
  EXPECT_TRUE(Processor().Enable8To24BitProcess());
}
