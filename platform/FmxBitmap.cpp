/*
 * Keeps pictures as rows of packed pixels and converts between those bytes and 0xAARRGGBB colours.
 * A static table of format facts feeds the size arithmetic, which can refuse a store before memory
 * is requested. Changes of size or format and assignments go through ReplaceStore, which swaps the
 * buffer, moves on the store number and resets the map count. Map hands out a view stamped with
 * that number, GetPixel and SetPixel work through such a view, and Unmap uses the stamp to tell a
 * current view from an outdated one.
 */
#include "FmxBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

// Stored is true exactly for the formats that have a case in GetPixel and SetPixel; a new case
// there needs the flag changed here.
struct TFormatInfo {
  const char* Name;
  int32_t Bits;
  bool Stored;
};

// Indexed by TPixelFormat. LA4, BGR4 and BGR5 are never used by the library; they are
// given the sizes their names suggest.
constexpr TFormatInfo kFormats[] = {
    {"None", 0, false},    {"RGB", 24, true},      {"RGBA", 32, true},     {"BGR", 24, true},
    {"BGRA", 32, true},    {"RGBA16", 64, false},  {"BGR_565", 16, true},  {"BGRA4", 16, false},
    {"BGR4", 16, false},   {"BGR5_A1", 16, false}, {"BGR5", 16, false},    {"BGR10_A2", 32, false},
    {"RGB10_A2", 32, false}, {"L", 1, true},       {"LA", 16, false},      {"LA4", 8, false},
    {"L16", 16, false},    {"A", 8, true},         {"R16F", 16, false},    {"RG16F", 32, false},
    {"RGBA16F", 64, false}, {"R32F", 32, false},   {"RG32F", 64, false},   {"RGBA32F", 128, false},
};
// Catches a missing or extra row, but not two rows in the wrong order, and relies on RGBA32F being
// the last enumerator.
static_assert(std::size(kFormats) == static_cast<size_t>(TPixelFormat::RGBA32F) + 1);

// A value outside the enumeration reads as "None".
const TFormatInfo& Info(TPixelFormat aFormat) {
  return IsKnownPixelFormat(aFormat) ? kFormats[static_cast<size_t>(aFormat)] : kFormats[0];
}

constexpr uint8_t Blue(TAlphaColor c) { return c & 0xFF; }
constexpr uint8_t Green(TAlphaColor c) { return (c >> 8) & 0xFF; }
constexpr uint8_t Red(TAlphaColor c) { return (c >> 16) & 0xFF; }
constexpr uint8_t Alpha(TAlphaColor c) { return c >> 24; }
constexpr TAlphaColor MakeColor(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0xFF) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Index of the table entry equal to the colour's RGB, else the nearest one.
uint8_t NearestIndex(const TBitmapColorTable& aTable, TAlphaColor aColor) {
  int32_t best = 0;
  int32_t bestDist = 1 << 30;
  for (int32_t i = 0; i < 256; ++i) {
    const TAlphaColor e = aTable[static_cast<size_t>(i)];
    const int32_t dr = Red(e) - Red(aColor), dg = Green(e) - Green(aColor), db = Blue(e) - Blue(aColor);
    const int32_t d = dr * dr + dg * dg + db * db;
    // Strictly less, so of several equally near entries the lowest index wins; alpha takes no
    // part.
    if (d < bestDist) {
      bestDist = d;
      best = i;
      if (d == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace

bool IsKnownPixelFormat(TPixelFormat aFormat) { return static_cast<size_t>(aFormat) < std::size(kFormats); }

const char* PixelFormatName(TPixelFormat aFormat) { return Info(aFormat).Name; }
int32_t PixelFormatBits(TPixelFormat aFormat) { return Info(aFormat).Bits; }
bool IsStoredPixelFormat(TPixelFormat aFormat) { return Info(aFormat).Stored; }

int64_t BitmapRowBytes(int64_t aWidth, TPixelFormat aFormat) {
  // Widths come from 32-bit fields: aWidth * 128 bits cannot overflow for them, and larger
  // ones are clamped first so that the product never wraps.
  const int64_t width = std::clamp<int64_t>(aWidth, 0, int64_t{1} << 40);
  // Rounds the bits up to whole 32-bit words: 3 BGR pixels are 72 bits, (72 + 31) / 32 = 3 words,
  // 12 bytes.
  return (width * PixelFormatBits(aFormat) + 31) / 32 * 4;
}

int64_t BitmapStoreBytes(int64_t aWidth, int64_t aHeight, TPixelFormat aFormat) {
  const int64_t row = BitmapRowBytes(aWidth, aFormat);
  const int64_t rows = std::max<int64_t>(aHeight, 0);
  // Dividing the limit avoids a product that could overflow. For 30000 x 30000 BGRA a row is
  // 120000 bytes, the limit allows 17895 rows, and the result is -1.
  if (row > kMaxBitmapBytes || (row > 0 && rows > kMaxBitmapBytes / row)) return -1;
  return row * rows;
}

int32_t BitmapPitch(int32_t aWidth, TPixelFormat aFormat) {
  const int64_t row = BitmapRowBytes(aWidth, aFormat);
  return row > kMaxBitmapBytes ? 0 : static_cast<int32_t>(row);
}

const TBitmapColorTable& GreyColorTable() {
  static const TBitmapColorTable table = [] {
    TBitmapColorTable t{};
    for (uint32_t i = 0; i < 256; ++i) t[i] = MakeColor(i, i, i);
    return t;
  }();
  return table;
}

// --- pixel access ----------------------------------------------------------------------

TAlphaColor TBitmapData::GetPixel(int32_t x, int32_t y) const {
  if (Data == nullptr || x < 0 || y < 0 || x >= Width || y >= Height) return 0;
  const uint8_t* row = GetScanline(y);
  switch (PixelFormat) {
    case TPixelFormat::BGRA: {
      const uint8_t* p = row + x * 4;
      return MakeColor(p[2], p[1], p[0], p[3]);
    }
    case TPixelFormat::RGBA: {
      const uint8_t* p = row + x * 4;
      return MakeColor(p[0], p[1], p[2], p[3]);
    }
    case TPixelFormat::BGR: {
      const uint8_t* p = row + x * 3;
      return MakeColor(p[2], p[1], p[0]);
    }
    case TPixelFormat::RGB: {
      const uint8_t* p = row + x * 3;
      return MakeColor(p[0], p[1], p[2]);
    }
    case TPixelFormat::A: {
      const TBitmapColorTable& table = ColorTable ? *ColorTable : GreyColorTable();
      return table[row[x]] | 0xFF000000u;
    }
    case TPixelFormat::L:
      // The leftmost pixel is the top bit: x = 10 is byte 1, mask 0x80 >> 2 = 0x20.
      return (row[x >> 3] & (0x80 >> (x & 7))) ? TAlphaColors::Black : TAlphaColors::White;
    case TPixelFormat::BGR_565: {
      const uint16_t v = static_cast<uint16_t>(row[x * 2] | (row[x * 2 + 1] << 8));
      const uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
      // Copies the top bits into the freed low ones so that full scale stays full: 31 becomes 248
      // | 7 = 255, where a bare shift would stop at 248.
      return MakeColor((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
    }
    default:
      return 0;
  }
}

void TBitmapData::SetPixel(int32_t x, int32_t y, TAlphaColor c) const {
  if (Data == nullptr || x < 0 || y < 0 || x >= Width || y >= Height) return;
  uint8_t* row = GetScanline(y);
  switch (PixelFormat) {
    case TPixelFormat::BGRA: {
      uint8_t* p = row + x * 4;
      p[0] = Blue(c), p[1] = Green(c), p[2] = Red(c), p[3] = Alpha(c);
      break;
    }
    case TPixelFormat::RGBA: {
      uint8_t* p = row + x * 4;
      p[0] = Red(c), p[1] = Green(c), p[2] = Blue(c), p[3] = Alpha(c);
      break;
    }
    case TPixelFormat::BGR: {
      uint8_t* p = row + x * 3;
      p[0] = Blue(c), p[1] = Green(c), p[2] = Red(c);
      break;
    }
    case TPixelFormat::RGB: {
      uint8_t* p = row + x * 3;
      p[0] = Red(c), p[1] = Green(c), p[2] = Blue(c);
      break;
    }
    case TPixelFormat::A:
      row[x] = NearestIndex(ColorTable ? *ColorTable : GreyColorTable(), c);
      break;
    case TPixelFormat::L: {
      // Luminance below middle grey is black (bit set).
      const uint32_t lum = (Red(c) * 299u + Green(c) * 587u + Blue(c) * 114u) / 1000u;
      const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
      // Pure red gives 255 * 299 / 1000 = 76 and turns black; pure green gives 149 and turns
      // white. The other seven bits of the byte are left as they were.
      if (lum < 128) row[x >> 3] |= mask;
      else row[x >> 3] &= static_cast<uint8_t>(~mask);
      break;
    }
    case TPixelFormat::BGR_565: {
      // Keeps the top 5, 6 and 5 bits. A value widened by GetPixel returns to the same bits: 16
      // reads as 132, and 132 >> 3 is 16.
      const uint16_t v = static_cast<uint16_t>(((Red(c) >> 3) << 11) | ((Green(c) >> 2) << 5) | (Blue(c) >> 3));
      row[x * 2] = static_cast<uint8_t>(v & 0xFF);
      row[x * 2 + 1] = static_cast<uint8_t>(v >> 8);
      break;
    }
    default:
      break;
  }
}

// --- the bitmap ------------------------------------------------------------------------

TBitmap::TBitmap() : FColorTable(GreyColorTable()) {}

TBitmap::TBitmap(int32_t aWidth, int32_t aHeight, TPixelFormat aFormat)
    : FFormat(IsKnownPixelFormat(aFormat) ? aFormat : TPixelFormat::None), FColorTable(GreyColorTable()) {
  // The format must be set by now, since the pitch and the store size come from it.
  SetSize(aWidth, aHeight);
}

TBitmap::~TBitmap() = default;

TBitmap::TBitmap(const TBitmap& aOther) : FColorTable(GreyColorTable()) { Assign(aOther); }

TBitmap& TBitmap::operator=(const TBitmap& aOther) {
  if (this != &aOther) Assign(aOther);
  return *this;
}

void TBitmap::ReplaceStore(std::vector<uint8_t>&& aStore) {
  // The new store is allocated while the old one still exists, so the address always
  // changes: canvases can tell that the store moved. Mappings of the old one end here.
  FStore = std::move(aStore);
  // The new number and the zeroed count belong together: a later Unmap of an old view then finds
  // another number and cannot lower the count of new mappings.
  ++FStoreId;
  FMapCount = 0;
}

void TBitmap::Reallocate() {
  // A size over the limit is refused as a whole: the bitmap becomes 0 x 0.
  if (BitmapStoreBytes(FWidth, FHeight, FFormat) < 0) FWidth = FHeight = 0;
  // Must follow the size check, which may have set the width to 0. Format None gives pitch 0 and
  // thus an empty store, with the size kept.
  FPitch = BitmapPitch(FWidth, FFormat);
  ReplaceStore(std::vector<uint8_t>(static_cast<size_t>(FPitch) * static_cast<size_t>(FHeight), 0));
}

void TBitmap::SetSize(int32_t aWidth, int32_t aHeight) {
  aWidth = std::max(aWidth, 0);
  aHeight = std::max(aHeight, 0);
  if (aWidth == FWidth && aHeight == FHeight && FPitch == BitmapPitch(aWidth, FFormat)) return;
  FWidth = aWidth;
  FHeight = aHeight;
  Reallocate();
}

void TBitmap::SetPixelFormat(TPixelFormat aFormat) {
  if (aFormat == FFormat || !IsKnownPixelFormat(aFormat)) return;
  if (IsEmpty() || BitmapStoreBytes(FWidth, FHeight, aFormat) < 0) {
    // Nothing to convert: the store is made anew for the new format (or refused).
    FFormat = aFormat;
    Reallocate();
    return;
  }
  TBitmap converted(FWidth, FHeight, aFormat);
  // Needed before any pixel is written, as SetPixel on an A bitmap searches this table.
  converted.FColorTable = FColorTable;
  TBitmapData src, dst;
  Map(TMapAccess::Read, src);
  // For target None this mapping fails and dst stays cleared, so the writes below do nothing and
  // the size is kept with an empty store.
  converted.Map(TMapAccess::Write, dst);
  for (int32_t y = 0; y < FHeight; ++y)
    for (int32_t x = 0; x < FWidth; ++x) dst.SetPixel(x, y, src.GetPixel(x, y));
  Unmap(src);
  converted.Unmap(dst);
  FFormat = aFormat;
  FPitch = converted.FPitch;
  ReplaceStore(std::move(converted.FStore));
}

// The source already keeps the size limit, so its fields are taken without a new check. The canvas
// is not carried over.
void TBitmap::Assign(const TBitmap& aSource) {
  if (this == &aSource) return;
  FWidth = aSource.FWidth;
  FHeight = aSource.FHeight;
  FPitch = aSource.FPitch;
  FFormat = aSource.FFormat;
  ReplaceStore(std::vector<uint8_t>(aSource.FStore));
  FColorTable = aSource.FColorTable;
}

void TBitmap::Clear() { SetSize(0, 0); }

void TBitmap::Clear(TAlphaColor aColor) {
  TBitmapData d;
  if (!Map(TMapAccess::Write, d)) return;
  // One row through the pixel writer, then copied: every format, one code path.
  for (int32_t x = 0; x < FWidth; ++x) d.SetPixel(x, 0, aColor);
  for (int32_t y = 1; y < FHeight; ++y) std::memcpy(d.GetScanline(y), d.GetScanline(0), static_cast<size_t>(FPitch));
  Unmap(d);
}

// Nested mappings are only counted, and Access is recorded without changing what is handed out.
// The view points at this bitmap's buffer and colour table, so the bitmap must outlive it, and a
// later SetColorTable shows through it.
bool TBitmap::Map(TMapAccess aAccess, TBitmapData& aData) {
  aData = TBitmapData{};
  if (IsEmpty() || FStore.empty()) return false;
  aData.Data = FStore.data();
  aData.Pitch = FPitch;
  aData.Width = FWidth;
  aData.Height = FHeight;
  aData.PixelFormat = FFormat;
  aData.Access = aAccess;
  aData.ColorTable = &FColorTable;
  aData.Store = FStoreId;
  ++FMapCount;
  return true;
}

void TBitmap::Unmap(TBitmapData& aData) {
  // Clearing the view below makes a second Unmap of it do nothing, as Data is then null.
  if (aData.Data != nullptr && aData.Store == FStoreId && FMapCount > 0) --FMapCount;
  aData = TBitmapData{};
}
