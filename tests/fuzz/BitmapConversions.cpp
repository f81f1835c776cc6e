// The bitmap and raw-image conversions with sizes and formats taken from the input. Sizes
// past the store limit are refused without reading the source; sizes that fit convert and
// convert back to the same bytes; format changes keep the bitmap's queries consistent.
#include <algorithm>
#include <cstring>
#include <vector>

#include "FmxBitmap.h"
#include "FuzzSupport.h"
#include "RastManager.h"
#include "RastTransformer.h"

namespace {

constexpr int32_t kBitsOf[4] = {8, 16, 24, 32};
constexpr TPixelFormat kFormatOf[4] = {TPixelFormat::A, TPixelFormat::BGR_565, TPixelFormat::BGR, TPixelFormat::BGRA};

// Every query of a bitmap agrees with every other.
void CheckConsistent(TBitmap& aBmp) {
  const bool hasPixels = aBmp.Width() > 0 && aBmp.Height() > 0 && aBmp.PixelFormat() != TPixelFormat::None;
  FUZZ_CHECK(aBmp.IsEmpty() == !hasPixels);
  FUZZ_CHECK(IsKnownPixelFormat(aBmp.PixelFormat()));
  FUZZ_CHECK(aBmp.Pitch() == BitmapPitch(aBmp.Width(), aBmp.PixelFormat()));
  TBitmapData d;
  const bool mapped = aBmp.Map(TMapAccess::Read, d);
  FUZZ_CHECK(mapped == (hasPixels && aBmp.Bits() != nullptr));
  if (mapped) {
    FUZZ_CHECK(d.Data == aBmp.Bits() && d.Pitch == aBmp.Pitch());
    // The far corner is readable (the sanitizer checks the address).
    (void)d.GetPixel(aBmp.Width() - 1, aBmp.Height() - 1);
  }
  aBmp.Unmap(d);
  FUZZ_CHECK(aBmp.MapCount() == 0);
}

std::vector<uint8_t> Row(TBitmap& aBmp, int32_t aY, size_t aBytes) {
  TBitmapData d;
  FUZZ_CHECK(aBmp.Map(TMapAccess::Read, d));
  const uint8_t* row = d.GetScanline(aY);
  std::vector<uint8_t> out(row, row + aBytes);
  aBmp.Unmap(d);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  StartLibraryOnce();
  const TRastManager& rm = *TRastManager::Instance();
  TFuzzInput in(aData, aSize);
  const uint8_t mode = in.Byte();
  const int32_t kind = mode & 3;
  const int32_t bits = kBitsOf[kind];
  const int32_t bpp = bits / 8;

  // Arbitrary sizes: a size the store cannot hold is refused before the source is read.
  const int32_t hugeW = in.I32(), hugeH = in.I32();
  {
    TBitmap target(2, 2, TPixelFormat::BGR);
    const uint8_t probe[4] = {};
    if (BitmapStoreBytes(hugeW, hugeH, kFormatOf[kind]) < 0) {
      FUZZ_CHECK(!rm.DIBToTBitmap(probe, hugeW, hugeH, bits, &target));
      FUZZ_CHECK(target.Width() == 2 && target.PixelFormat() == TPixelFormat::BGR);
      if (BitmapStoreBytes(hugeW, hugeH, TPixelFormat::RGB) < 0) {
        TImageRaw dib;
        rm.CreateDIB(dib, hugeW, hugeH, itRGB24);
        FUZZ_CHECK(dib.pData == nullptr && dib.DataByte == 0);
      }
      TGridIntColors grid;
      TBitmap small(3, 3, TPixelFormat::BGR);
      if (hugeW > 0 && hugeH > 0 && static_cast<int64_t>(hugeW) * hugeH > kMaxBitmapBytes / 4)
        FUZZ_CHECK(!rm.GetGridColors(&small, TPoint{1, 1}, hugeW, hugeH, grid));
    }
    // An unpadded block that the input holds.
    if (hugeW > 0 && hugeH > 0 && static_cast<int64_t>(hugeW) * hugeH <= static_cast<int64_t>(in.Left()) / bpp) {
      FUZZ_CHECK(rm.DIBToTBitmap(in.Here(), hugeW, hugeH, bits, &target));
      FUZZ_CHECK(target.Width() == hugeW && target.Height() == hugeH && target.PixelFormat() == kFormatOf[kind]);
      for (int32_t y = 0; y < hugeH; ++y)
        FUZZ_CHECK(Row(target, y, static_cast<size_t>(hugeW) * bpp) ==
                   std::vector<uint8_t>(in.Here() + static_cast<size_t>(y) * hugeW * bpp,
                                        in.Here() + static_cast<size_t>(y + 1) * hugeW * bpp));
      CheckConsistent(target);
    }
  }

  // A small picture from the rest of the input.
  const int32_t w = 1 + in.Byte() % 48, h = 1 + in.Byte() % 48;
  const auto f1 = static_cast<TPixelFormat>(in.Byte()), f2 = static_cast<TPixelFormat>(in.Byte());
  const int32_t w2 = in.Byte() % 40, h2 = in.Byte() % 40;
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * bpp);
  for (uint8_t& b : pixels) b = in.Byte();

  TBitmap bmp;
  FUZZ_CHECK(rm.DIBToTBitmap(pixels.data(), w, h, bits, &bmp));
  if (bits == 24 || bits == 8) {
    // Packing gives the rows back: BGR padded to 4 bytes, "A" as the grey table's index.
    uint8_t* packed = nullptr;
    FUZZ_CHECK(rm.TBitmapToDIB(&bmp, packed));
    const size_t stride = bits == 24 ? static_cast<size_t>((w * 3 + 3) / 4 * 4) : static_cast<size_t>(w);
    for (int32_t y = 0; y < h; ++y)
      FUZZ_CHECK(std::memcmp(packed + y * stride, pixels.data() + static_cast<size_t>(y) * w * bpp,
                             static_cast<size_t>(w) * bpp) == 0);
    rm.FreeDIB(packed, 0, 0);
  }

  // The raw image: rows flip on the way in and are packed top row first on the way out.
  if (bits == 24) {
    TImageRaw dib;
    rm.CreateDIB(dib, w, h, itRGB24);
    FUZZ_CHECK(dib.pData != nullptr);
    const size_t stride = static_cast<size_t>((w * 3 + 3) / 4 * 4);
    for (int32_t r = 0; r < h; ++r)
      std::memcpy(dib.pData + r * stride, pixels.data() + static_cast<size_t>(r) * w * 3, static_cast<size_t>(w) * 3);
    TBitmap fromRaw(1, 1, (mode & 4) ? TPixelFormat::BGRA : TPixelFormat::A);
    FUZZ_CHECK(rm.DIBToTBitmap(dib, &fromRaw));
    if (fromRaw.PixelFormat() == TPixelFormat::BGR) {
      TImageRaw back;
      FUZZ_CHECK(rm.TBitmapToDIB(&fromRaw, back, false));
      for (int32_t y = 0; y < h; ++y)
        FUZZ_CHECK(std::memcmp(back.pData + y * stride, dib.pData + (h - 1 - y) * stride, static_cast<size_t>(w) * 3) == 0);
    }
    CheckConsistent(fromRaw);
  }

  // Format changes to any value, known or not; 32-bit formats convert losslessly.
  TBitmap copy(bmp);
  copy.SetPixelFormat(f1);
  CheckConsistent(copy);
  copy.SetPixelFormat(f2);
  CheckConsistent(copy);
  if (bmp.PixelFormat() == TPixelFormat::BGRA) {
    TBitmap swapped(bmp);
    swapped.SetPixelFormat(TPixelFormat::RGBA);
    swapped.SetPixelFormat(TPixelFormat::BGRA);
    for (int32_t y = 0; y < h; ++y) FUZZ_CHECK(Row(swapped, y, static_cast<size_t>(w) * 4) == Row(bmp, y, static_cast<size_t>(w) * 4));
  }

  // Resizing gives the size asked for in the source's format; the same size keeps the bytes.
  TRastTransformer& t = *TRastTransformer::Instance();
  TBitmap resized;
  const bool ok = t.BmpResize(&bmp, &resized, w2, h2);
  FUZZ_CHECK(ok == (w2 >= 1 && h2 >= 1));
  if (ok) {
    FUZZ_CHECK(resized.Width() == w2 && resized.Height() == h2 && resized.PixelFormat() == bmp.PixelFormat());
    CheckConsistent(resized);
  }
  TBitmap same;
  FUZZ_CHECK(t.BmpResize(&bmp, &same, w, h));
  for (int32_t y = 0; y < h; ++y)
    FUZZ_CHECK(Row(same, y, static_cast<size_t>(w) * bpp) == Row(bmp, y, static_cast<size_t>(w) * bpp));

  // Grids of any small size around any pixel: entries inside match the row colours.
  if (bmp.PixelFormat() == TPixelFormat::BGR || bmp.PixelFormat() == TPixelFormat::A) {
    const TPoint c{static_cast<int32_t>(mode) % w, h / 2};
    TGridIntColors grid;
    const int32_t xg = 1 + w2, yg = 1 + h2;
    FUZZ_CHECK(rm.GetGridColors(&bmp, c, xg, yg, grid));
    FUZZ_CHECK(static_cast<int32_t>(grid.size()) == yg);
    TDynIntColors row;
    const int32_t top = std::max(c.Y - yg / 2, 0), left = std::max(c.X - xg / 2, 0);
    for (int32_t r = 0; r < yg; ++r) {
      const int32_t y = top + r;
      if (y < h) FUZZ_CHECK(rm.GetRowColors(&bmp, y, row));
      for (int32_t col = 0; col < xg; ++col) {
        const int32_t x = left + col;
        const int32_t want = (y < h && x < w) ? row[static_cast<size_t>(x)] : -1;
        FUZZ_CHECK(grid[static_cast<size_t>(r)][static_cast<size_t>(col)] == want);
      }
    }
  }
  return 0;
}
