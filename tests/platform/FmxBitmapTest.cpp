// The bitmap store: live mappings, sizing, layouts and pixel access of every stored format.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "FmxBitmap.h"

namespace {

TEST(BitmapMapping, LongLivedReadMappingSeesLaterWrites) {
  TBitmap bmp(4, 3);
  TBitmapData reader;
  ASSERT_TRUE(bmp.Map(TMapAccess::Read, reader));

  TBitmapData writer;
  ASSERT_TRUE(bmp.Map(TMapAccess::ReadWrite, writer));
  EXPECT_EQ(writer.Data, reader.Data);
  writer.SetPixel(2, 1, 0xFF123456);
  bmp.Unmap(writer);

  EXPECT_EQ(reader.GetPixel(2, 1), 0xFF123456u);
  EXPECT_EQ(bmp.MapCount(), 1);
  bmp.Unmap(reader);
  EXPECT_EQ(bmp.MapCount(), 0);
}

TEST(BitmapMapping, WriteMappingKeepsExistingPixels) {
  TBitmap bmp(3, 3);
  bmp.Clear(0xFF00FF00);
  TBitmapData d;
  ASSERT_TRUE(bmp.Map(TMapAccess::Write, d));
  EXPECT_EQ(d.GetPixel(1, 1), 0xFF00FF00u);
  bmp.Unmap(d);
}

TEST(BitmapMapping, NoAreaFailsButSizeIsKept) {
  TBitmap bmp(0, 5);
  TBitmapData d;
  d.Data = &d;  // cleared on failure
  EXPECT_FALSE(bmp.Map(TMapAccess::Read, d));
  EXPECT_EQ(d.Data, nullptr);
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_EQ(bmp.Height(), 5);
  EXPECT_EQ(bmp.MapCount(), 0);
}

TEST(BitmapMapping, UnmapAfterResizeIsHarmless) {
  TBitmap bmp(4, 4);
  TBitmapData d;
  ASSERT_TRUE(bmp.Map(TMapAccess::Read, d));
  bmp.SetSize(40, 40);
  bmp.Unmap(d);
  EXPECT_EQ(d.Data, nullptr);
  EXPECT_EQ(bmp.MapCount(), 0);
}

// Every call that replaces the store ends the mappings of the old one: their Unmap must
// not count against a mapping of the new store.
TEST(BitmapMapping, StoreReplacingCallsEndOldMappings) {
  struct Case {
    const char* name;
    void (*replace)(TBitmap&);
  };
  const Case cases[] = {
      {"SetSize", [](TBitmap& b) { b.SetSize(9, 9); }},
      {"SetPixelFormat", [](TBitmap& b) { b.SetPixelFormat(TPixelFormat::RGB); }},
      {"Assign", [](TBitmap& b) { b.Assign(TBitmap(7, 7, TPixelFormat::A)); }},
      {"Assign same size", [](TBitmap& b) { b.Assign(TBitmap(4, 4)); }},
      {"operator=", [](TBitmap& b) { b = TBitmap(2, 3, TPixelFormat::BGR); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap bmp(4, 4);
    TBitmapData stale;
    ASSERT_TRUE(bmp.Map(TMapAccess::Read, stale));
    const void* oldStore = stale.Data;
    c.replace(bmp);
    EXPECT_NE(bmp.Bits(), oldStore);
    EXPECT_EQ(bmp.MapCount(), 0);
    TBitmapData fresh;
    ASSERT_TRUE(bmp.Map(TMapAccess::ReadWrite, fresh));
    bmp.Unmap(stale);  // harmless: the fresh mapping still counts
    EXPECT_EQ(stale.Data, nullptr);
    EXPECT_EQ(bmp.MapCount(), 1);
    // The fresh mapping describes the store as it now is.
    EXPECT_EQ(fresh.Data, bmp.Bits());
    EXPECT_EQ(fresh.Pitch, bmp.Pitch());
    EXPECT_EQ(fresh.PixelFormat, bmp.PixelFormat());
    fresh.SetPixel(bmp.Width() - 1, bmp.Height() - 1, 0xFF808080);  // exact in every format here
    EXPECT_EQ(fresh.GetPixel(bmp.Width() - 1, bmp.Height() - 1), 0xFF808080u);
    bmp.Unmap(fresh);
    EXPECT_EQ(bmp.MapCount(), 0);
  }
}

// Calls that keep the store keep its mappings.
TEST(BitmapMapping, StoreKeepingCallsKeepMappings) {
  TBitmap bmp(4, 4);
  TBitmapData d;
  ASSERT_TRUE(bmp.Map(TMapAccess::Read, d));
  bmp.Clear(0xFF0000FF);
  bmp.SetPixelFormat(TPixelFormat::BGRA);
  bmp.SetSize(4, 4);
  EXPECT_EQ(d.Data, bmp.Bits());
  EXPECT_EQ(d.GetPixel(3, 3), 0xFF0000FFu);
  EXPECT_EQ(bmp.MapCount(), 1);
  bmp.Unmap(d);
  EXPECT_EQ(bmp.MapCount(), 0);
}

// Sizes are computed in 64 bits against one limit: a store past it is refused, never
// allocated with a wrapped size.
TEST(BitmapSize, OverTheLimitIsRefusedNotWrapped) {
  struct Case {
    const char* name;
    int32_t w, h;
    TPixelFormat f;
  };
  const Case cases[] = {
      {"pitch wraps to 4", 1073741825, 1, TPixelFormat::BGRA},
      {"pitch turns negative", 600000000, 1, TPixelFormat::BGRA},
      {"rows past the limit", 65536, 65536, TPixelFormat::BGRA},
      {"both sides at INT_MAX", INT32_MAX, INT32_MAX, TPixelFormat::RGBA32F},
      {"monochrome row past the limit", INT32_MAX, 9, TPixelFormat::L},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(BitmapStoreBytes(c.w, c.h, c.f), 0);
    TBitmap bmp(c.w, c.h, c.f);
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 0);
    EXPECT_TRUE(bmp.IsEmpty());
    TBitmapData d;
    EXPECT_FALSE(bmp.Map(TMapAccess::Read, d));
    EXPECT_EQ(d.GetPixel(1, 0), 0u);
    bmp.Clear(0xFFFFFFFF);  // nothing to write

    TBitmap grown(3, 3, c.f);
    grown.SetSize(c.w, c.h);
    EXPECT_TRUE(grown.IsEmpty());
    EXPECT_EQ(grown.Bits(), nullptr);
  }
  // 64-bit arithmetic at the edges of the limit itself.
  EXPECT_EQ(BitmapRowBytes(1073741825, TPixelFormat::BGRA), int64_t{4294967300});
  EXPECT_EQ(BitmapPitch(1073741825, TPixelFormat::BGRA), 0);
  EXPECT_EQ(BitmapStoreBytes(INT32_MAX, 1, TPixelFormat::A), -1);  // padded to 2^31
  EXPECT_EQ(BitmapStoreBytes(INT32_MAX - 3, 1, TPixelFormat::A), int64_t{INT32_MAX} - 3);
  EXPECT_EQ(BitmapStoreBytes(16384, 16384, TPixelFormat::BGRA), int64_t{1} << 30);
  EXPECT_EQ(BitmapStoreBytes(5, 0, TPixelFormat::BGRA), 0);
}

// A format change that the limit cannot hold empties the bitmap.
TEST(BitmapSize, FormatChangePastTheLimitEmpties) {
  TBitmap bmp(12000, 12000, TPixelFormat::L);  // 18 MB at one bit per pixel
  ASSERT_FALSE(bmp.IsEmpty());
  bmp.SetPixelFormat(TPixelFormat::RGBA32F);  // would be 2.3 GB
  EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::RGBA32F);
  EXPECT_TRUE(bmp.IsEmpty());
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_EQ(bmp.Bits(), nullptr);
}

TEST(BitmapSize, SameSizeKeepsBufferNewSizeZeroFills) {
  TBitmap bmp(5, 4);
  bmp.Clear(0xFFFFFFFF);
  uint8_t* before = bmp.Bits();
  bmp.SetSize(5, 4);
  EXPECT_EQ(bmp.Bits(), before);
  EXPECT_EQ(bmp.Bits()[0], 0xFF);

  bmp.SetSize(6, 4);
  ASSERT_NE(bmp.Bits(), nullptr);
  const size_t bytes = static_cast<size_t>(bmp.Pitch()) * 4;
  for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(bmp.Bits()[i], 0) << "byte " << i;

  bmp.Clear();
  EXPECT_TRUE(bmp.IsEmpty());
  EXPECT_EQ(bmp.Bits(), nullptr);
}

TEST(BitmapSize, NewBitmapsAreBgra) {
  EXPECT_EQ(TBitmap().PixelFormat(), TPixelFormat::BGRA);
  EXPECT_EQ(TBitmap(2, 2).PixelFormat(), TPixelFormat::BGRA);
}

TEST(BitmapAssign, IsDeep) {
  TBitmap src(3, 2, TPixelFormat::A);
  TBitmapColorTable table = GreyColorTable();
  table[7] = 0xFF102030;
  src.SetColorTable(table);
  TBitmapData d;
  ASSERT_TRUE(src.Map(TMapAccess::Write, d));
  d.SetPixel(1, 1, 0xFF102030);
  src.Unmap(d);

  TBitmap copy;
  copy.Assign(src);
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::A);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_NE(copy.Bits(), src.Bits());
  EXPECT_EQ(copy.ColorTable()[7], 0xFF102030u);
  EXPECT_EQ(std::memcmp(copy.Bits(), src.Bits(), static_cast<size_t>(src.Pitch()) * 2), 0);

  // Changing the source afterwards leaves the copy alone.
  ASSERT_TRUE(src.Map(TMapAccess::Write, d));
  d.SetPixel(1, 1, 0xFFFFFFFF);
  src.Unmap(d);
  table[7] = 0;
  src.SetColorTable(table);
  ASSERT_TRUE(copy.Map(TMapAccess::Read, d));
  EXPECT_EQ(d.GetPixel(1, 1), 0xFF102030u);
  copy.Unmap(d);
}

// Byte layout of one pixel written at (1, 0) and what reading it gives back.
struct TLayoutCase {
  TPixelFormat Format;
  TAlphaColor Written;
  int32_t Pitch;  // for a 9-pixel row
  std::vector<uint8_t> Bytes;  // the stored bytes of pixel 1 (for "L": byte 0 of the row)
  TAlphaColor Read;
};

TEST(BitmapPixels, LayoutAndRoundTripOfEveryStoredFormat) {
  const TLayoutCase cases[] = {
      {TPixelFormat::BGRA, 0x80112233, 36, {0x33, 0x22, 0x11, 0x80}, 0x80112233},
      {TPixelFormat::RGBA, 0x80112233, 36, {0x11, 0x22, 0x33, 0x80}, 0x80112233},
      {TPixelFormat::BGR, 0x80112233, 28, {0x33, 0x22, 0x11}, 0xFF112233},
      {TPixelFormat::RGB, 0x80112233, 28, {0x11, 0x22, 0x33}, 0xFF112233},
      // 565: r = 0x11>>3 = 2, g = 0x22>>2 = 8, b = 0x33>>3 = 6 -> 0x1106, low byte first.
      {TPixelFormat::BGR_565, 0xFF112233, 20, {0x06, 0x11}, 0xFF102031},
      // Grey ramp: the colour is its own index.
      {TPixelFormat::A, 0xFF515151, 12, {0x51}, 0xFF515151},
      // Most significant bit first: pixel 1 is bit 6; set means black.
      {TPixelFormat::L, 0xFF000000, 4, {0x40}, 0xFF000000},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(PixelFormatName(c.Format));
    TBitmap bmp(9, 2, c.Format);
    EXPECT_EQ(bmp.Pitch(), c.Pitch);
    TBitmapData d;
    ASSERT_TRUE(bmp.Map(TMapAccess::ReadWrite, d));
    d.SetPixel(1, 0, c.Written);
    const uint8_t* p = d.GetScanline(0) + (c.Format == TPixelFormat::L ? 0 : bmp.BytesPerPixel());
    EXPECT_EQ(std::vector<uint8_t>(p, p + c.Bytes.size()), c.Bytes);
    EXPECT_EQ(d.GetPixel(1, 0), c.Read);
    // The same column of the next row and the pixel before stay as they were.
    EXPECT_EQ(d.GetPixel(1, 1), d.GetPixel(0, 0));
    EXPECT_NE(d.GetPixel(1, 1), c.Read);
    bmp.Unmap(d);
  }
}

TEST(BitmapPixels, MonochromeBitsAndThreshold) {
  TBitmap bmp(10, 1, TPixelFormat::L);
  TBitmapData d;
  ASSERT_TRUE(bmp.Map(TMapAccess::ReadWrite, d));
  EXPECT_EQ(d.GetPixel(0, 0), TAlphaColors::White);  // cleared bits are white
  d.SetPixel(0, 0, TAlphaColors::Black);
  d.SetPixel(7, 0, 0xFF202020);  // dark: black
  d.SetPixel(8, 0, TAlphaColors::Black);
  d.SetPixel(9, 0, 0xFFE0E0E0);  // light: white
  EXPECT_EQ(d.GetScanline(0)[0], 0x81);
  EXPECT_EQ(d.GetScanline(0)[1], 0x80);
  d.SetPixel(0, 0, TAlphaColors::White);
  EXPECT_EQ(d.GetScanline(0)[0], 0x01);
  bmp.Unmap(d);
}

TEST(BitmapPixels, IndexedStoresNearestTableEntry) {
  TBitmap bmp(2, 1, TPixelFormat::A);
  TBitmapColorTable table{};
  table.fill(0xFF000000);
  table[3] = 0xFFFF0000;
  table[9] = 0xFF00FF00;
  bmp.SetColorTable(table);
  TBitmapData d;
  ASSERT_TRUE(bmp.Map(TMapAccess::ReadWrite, d));
  d.SetPixel(0, 0, 0xFFF01010);  // nearest is red
  d.SetPixel(1, 0, 0x0000FF00);  // exact green; alpha plays no part
  EXPECT_EQ(d.GetScanline(0)[0], 3);
  EXPECT_EQ(d.GetScanline(0)[1], 9);
  EXPECT_EQ(d.GetPixel(0, 0), 0xFFFF0000u);
  bmp.Unmap(d);
}

TEST(BitmapPixels, OutsideReadsZeroAndWritesNothing) {
  TBitmap bmp(2, 2);
  bmp.Clear(0xFF0000FF);
  TBitmapData d;
  ASSERT_TRUE(bmp.Map(TMapAccess::ReadWrite, d));
  for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}}) {
    EXPECT_EQ(d.GetPixel(x, y), 0u);
    d.SetPixel(x, y, 0xFFFFFFFF);
  }
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(d.GetPixel(x, y), 0xFF0000FFu);
  bmp.Unmap(d);
}

TEST(BitmapFormats, EveryNameRepresentable) {
  EXPECT_STREQ(PixelFormatName(TPixelFormat::BGR_565), "BGR_565");
  EXPECT_STREQ(PixelFormatName(TPixelFormat::RGBA32F), "RGBA32F");
  EXPECT_EQ(PixelFormatBits(TPixelFormat::RGBA32F), 128);
  EXPECT_EQ(PixelFormatBits(TPixelFormat::L), 1);
  // A format without pixel access still has a zeroed store of its size.
  TBitmap bmp(3, 2, TPixelFormat::RGBA16);
  EXPECT_EQ(bmp.Pitch(), 24);
  EXPECT_FALSE(IsStoredPixelFormat(TPixelFormat::RGBA16));
  TBitmapData d;
  ASSERT_TRUE(bmp.Map(TMapAccess::Read, d));
  EXPECT_EQ(d.GetPixel(0, 0), 0u);
  bmp.Unmap(d);
}

TEST(BitmapFormats, ValuesOutsideTheEnumerationAreRefused) {
  const auto bogus = static_cast<TPixelFormat>(200);
  EXPECT_FALSE(IsKnownPixelFormat(bogus));
  EXPECT_STREQ(PixelFormatName(bogus), "None");
  EXPECT_EQ(PixelFormatBits(bogus), 0);
  EXPECT_FALSE(IsStoredPixelFormat(bogus));

  TBitmap bmp(3, 3);
  bmp.Clear(0xFF336699);
  bmp.SetPixelFormat(bogus);
  EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::BGRA);
  TBitmapData d;
  ASSERT_TRUE(bmp.Map(TMapAccess::Read, d));
  EXPECT_EQ(d.GetPixel(2, 2), 0xFF336699u);
  bmp.Unmap(d);

  TBitmap made(3, 3, bogus);
  EXPECT_EQ(made.PixelFormat(), TPixelFormat::None);
  EXPECT_TRUE(made.IsEmpty());
}

// "None" keeps its size but has no pixels, and every query says so.
TEST(BitmapFormats, NoneWithASizeIsEmptyForEveryQuery) {
  TBitmap made(5, 4, TPixelFormat::None);
  TBitmap converted(5, 4);
  converted.SetPixelFormat(TPixelFormat::None);
  for (TBitmap* bmp : {&made, &converted}) {
    EXPECT_EQ(bmp->Width(), 5);
    EXPECT_EQ(bmp->Height(), 4);
    EXPECT_TRUE(bmp->IsEmpty());
    EXPECT_EQ(bmp->Pitch(), 0);
    EXPECT_EQ(bmp->BytesPerPixel(), 0);
    EXPECT_EQ(bmp->Bits(), nullptr);
    TBitmapData d;
    EXPECT_FALSE(bmp->Map(TMapAccess::Read, d));
    EXPECT_EQ(bmp->MapCount(), 0);
  }
  // Leaving "None" makes a full store of the size.
  made.SetPixelFormat(TPixelFormat::BGR);
  EXPECT_FALSE(made.IsEmpty());
  EXPECT_EQ(made.Pitch(), 16);
  TBitmapData d;
  ASSERT_TRUE(made.Map(TMapAccess::ReadWrite, d));
  d.SetPixel(4, 3, 0xFF010203);
  EXPECT_EQ(d.GetPixel(4, 3), 0xFF010203u);
  made.Unmap(d);
}

TEST(BitmapFormats, SetPixelFormatConvertsThroughColours) {
  TBitmap bmp(2, 1);
  TBitmapData d;
  ASSERT_TRUE(bmp.Map(TMapAccess::Write, d));
  d.SetPixel(0, 0, 0xFF102030);
  d.SetPixel(1, 0, 0xFFFFFFFF);
  bmp.Unmap(d);
  bmp.SetPixelFormat(TPixelFormat::RGB);
  EXPECT_EQ(bmp.Pitch(), 8);
  ASSERT_TRUE(bmp.Map(TMapAccess::Read, d));
  EXPECT_EQ(d.GetPixel(0, 0), 0xFF102030u);
  EXPECT_EQ(d.GetPixel(1, 0), 0xFFFFFFFFu);
  bmp.Unmap(d);
}

}  // namespace
