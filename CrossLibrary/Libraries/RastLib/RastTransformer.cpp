/*
 * Scales whole bitmaps by picking one source pixel for each target pixel, without blending. The
 * size, scale and in-place entry points check their arguments and lead to one resampler, which
 * needs the target to have its final size and format already. The resampler maps both bitmaps,
 * builds a table of source columns and one of source rows, and hands them to a byte, bit or colour
 * loop. In-place calls first copy the picture, since resizing the target gives up the pixels still
 * to be read.
 */
#include "RastTransformer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "FmxApplication.h"
#include "RastQueryer.h"
#include "RastRowBand.h"

namespace {

// Unmaps a bitmap on every exit.
class TUnmapGuard {
public:
  // Mapping is left to the caller, who passes Data to Map; the destructor hands the same object
  // back to Unmap.
  explicit TUnmapGuard(TBitmap* aBmp) : FBmp(aBmp) {}
  ~TUnmapGuard() { FBmp->Unmap(Data); }
  // A copied guard would unmap the same bitmap a second time.
  TUnmapGuard(const TUnmapGuard&) = delete;
  TUnmapGuard& operator=(const TUnmapGuard&) = delete;
  TBitmapData Data;

private:
  TBitmap* FBmp;
};

// Source index of each target index: Trunc(i * (srcSize / dstSize)), kept inside the
// source against rounding at the far end.
std::vector<int32_t> SourceIndices(int32_t aSrcSize, int32_t aDstSize) {
  // Enlarging repeats indices and reducing skips them: 2 to 5 pixels has ratio 0.4 and gives 0, 0,
  // 0, 1, 1, while 5 to 2 has ratio 2.5 and gives 0, 2.
  std::vector<int32_t> idx(static_cast<size_t>(aDstSize));
  const double ratio = static_cast<double>(aSrcSize) / static_cast<double>(aDstSize);
  for (int32_t i = 0; i < aDstSize; ++i) {
    const int32_t s = Trunc(static_cast<double>(i) * ratio);
    idx[static_cast<size_t>(i)] = s < aSrcSize ? s : aSrcSize - 1;
  }
  return idx;
}

// Pixel-byte copy for equal formats of Bpp whole bytes per pixel.
template <int Bpp>
void ResampleBytes(const TBitmapData& aSrc, const TBitmapData& aDst, const std::vector<int32_t>& aCols,
                   const std::vector<int32_t>& aRows) {
  // Each band writes only its own target rows and just reads the shared index tables, so no band
  // depends on another.
  ForEachRowBand(aDst.Height, int64_t{2} * Bpp * aDst.Width, [&](int32_t aY0, int32_t aY1) {
    for (int32_t y = aY0; y < aY1; ++y) {
      const uint8_t* srow = aSrc.GetScanline(aRows[static_cast<size_t>(y)]);
      uint8_t* drow = aDst.GetScanline(y);
      for (int32_t x = 0; x < aDst.Width; ++x)
        std::memcpy(drow + static_cast<ptrdiff_t>(x) * Bpp,
                    srow + static_cast<ptrdiff_t>(aCols[static_cast<size_t>(x)]) * Bpp, Bpp);
    }
  });
}

void ResampleBytes(const TBitmapData& aSrc, const TBitmapData& aDst, const std::vector<int32_t>& aCols,
                   const std::vector<int32_t>& aRows, int32_t aBpp) {
  // Turns the run-time pixel size into a template constant, so that the inner memcpy has a fixed
  // length.
  switch (aBpp) {
    case 1: return ResampleBytes<1>(aSrc, aDst, aCols, aRows);
    case 2: return ResampleBytes<2>(aSrc, aDst, aCols, aRows);
    case 3: return ResampleBytes<3>(aSrc, aDst, aCols, aRows);
    case 4: return ResampleBytes<4>(aSrc, aDst, aCols, aRows);
    case 8: return ResampleBytes<8>(aSrc, aDst, aCols, aRows);
    case 16: return ResampleBytes<16>(aSrc, aDst, aCols, aRows);
    default: break;
  }
}

// 1-bit rows, most significant bit first.
void ResampleBits(const TBitmapData& aSrc, const TBitmapData& aDst, const std::vector<int32_t>& aCols,
                  const std::vector<int32_t>& aRows) {
  ForEachRowBand(aDst.Height, aDst.Width, [&](int32_t aY0, int32_t aY1) {
    for (int32_t y = aY0; y < aY1; ++y) {
      const uint8_t* srow = aSrc.GetScanline(aRows[static_cast<size_t>(y)]);
      uint8_t* drow = aDst.GetScanline(y);
      for (int32_t x = 0; x < aDst.Width; ++x) {
        const int32_t sx = aCols[static_cast<size_t>(x)];
        // Column x sits in byte x >> 3 at bit 0x80 >> (x & 7): column 10 is byte 1, mask 0x20. Set
        // and clear both keep the other seven pixels of the byte.
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (x & 7));
        if (srow[sx >> 3] & (0x80u >> (sx & 7)))
          drow[x >> 3] |= mask;
        else
          drow[x >> 3] &= static_cast<uint8_t>(~mask);
      }
    }
  });
}

// Different formats: each pixel through its colour.
void ResampleColors(const TBitmapData& aSrc, const TBitmapData& aDst, const std::vector<int32_t>& aCols,
                    const std::vector<int32_t>& aRows) {
  ForEachRowBand(aDst.Height, int64_t{16} * aDst.Width, [&](int32_t aY0, int32_t aY1) {
    for (int32_t y = aY0; y < aY1; ++y) {
      const int32_t sy = aRows[static_cast<size_t>(y)];
      for (int32_t x = 0; x < aDst.Width; ++x) aDst.SetPixel(x, y, aSrc.GetPixel(aCols[static_cast<size_t>(x)], sy));
    }
  });
}

// The nearest power of two to a side of a >= 1 pixels, searched from 2 upwards; the larger
// one on a tie. 64-bit so that sides near the int32 limit cannot loop.
int32_t NearestPowerOf2(int32_t a) {
  // Starting at 2 leaves 1 as the lower candidate for a side of 1, so such a side keeps its size.
  int64_t p = 2;
  while (p < a) p *= 2;
  const int64_t lower = p / 2;
  const int64_t chosen = (a - lower < p - a) ? lower : p;
  // A side of 2147483647 is nearest to 2^31, which int32 cannot hold, so it falls back to 2^30.
  return chosen > INT32_MAX ? static_cast<int32_t>(lower) : static_cast<int32_t>(chosen);
}

}  // namespace

bool TRastTransformer::BmpResizeEX(TBitmap* src, TBitmap* dest) {
  if (src == nullptr || dest == nullptr || src->IsEmpty() || dest->IsEmpty()) return false;
  // Same size (or the same bitmap): every pixel maps onto itself.
  if (src == dest) return true;

  TUnmapGuard s(src), d(dest);
  if (!src->Map(TMapAccess::Read, s.Data) || !dest->Map(TMapAccess::Write, d.Data)) return false;

  const std::vector<int32_t> cols = SourceIndices(src->Width(), dest->Width());
  const std::vector<int32_t> rows = SourceIndices(src->Height(), dest->Height());
  const TPixelFormat fmt = src->PixelFormat();
  // Differing formats are sorted out first, because the bit and byte loops below copy raw storage
  // and need the same layout on both sides.
  if (fmt != dest->PixelFormat()) {
    ResampleColors(s.Data, d.Data, cols, rows);
  } else if (fmt == TPixelFormat::L) {
    ResampleBits(s.Data, d.Data, cols, rows);
  } else {
    ResampleBytes(s.Data, d.Data, cols, rows, src->BytesPerPixel());
    // Indices mean the source's colours.
    if (fmt == TPixelFormat::A) dest->SetColorTable(src->ColorTable());
  }
  return true;
}

bool TRastTransformer::BmpResize(TBitmap* src, TBitmap* dest) { return BmpResizeEX(src, dest); }

bool TRastTransformer::BmpResize(TBitmap* obmp, TBitmap* nBmp, int32_t w, int32_t h) {
  if (obmp == nullptr || obmp->IsEmpty() || nBmp == nullptr || w < 1 || h < 1) return false;
  // A target the store cannot hold is refused before anything is allocated.
  if (BitmapStoreBytes(w, h, obmp->PixelFormat()) < 0) return false;
  // The in-place overload calls back with a separate copy as the source, so this branch is taken
  // at most once.
  if (obmp == nBmp) return BmpResize(obmp, w, h);
  if (nBmp->PixelFormat() != obmp->PixelFormat()) {
    nBmp->Clear();  // its pixels are replaced anyway: no conversion of the old ones
    nBmp->SetPixelFormat(obmp->PixelFormat());
  }
  // BmpResizeEX takes the target size from the bitmap itself, so the size must be set before the
  // call.
  nBmp->SetSize(w, h);
  if (BmpResizeEX(obmp, nBmp)) return true;
  char text[96];
  // Four int32 values of up to 11 characters plus 13 fixed ones make at most 57, which fits the
  // buffer.
  std::snprintf(text, sizeof text, "Src:%d*%d  dest:%d*%d", obmp->Width(), obmp->Height(), w, h);
  ShowMessage(text);
  return false;
}

bool TRastTransformer::BmpResize(TBitmap* aBmp, int32_t w, int32_t h) {
  if (aBmp == nullptr || aBmp->IsEmpty() || w < 1 || h < 1) return false;
  // Tested before the copy is made, so a refused size does not cost a duplicate of the picture.
  if (BitmapStoreBytes(w, h, aBmp->PixelFormat()) < 0) return false;
  TBitmap copy(*aBmp);
  if (!BmpResize(&copy, aBmp, w, h)) return false;
  return true;
}

bool TRastTransformer::BmpResize(TBitmap* obmp, TBitmap* nBmp, double Scale) {
  // Written as a negated comparison so that NaN is refused too; Scale <= 0 would let it through.
  if (!(Scale > 0) || obmp == nullptr) return false;
  // A small scale can round a side to 0, as 0.1 of 4 pixels does; the called overload then returns
  // false.
  return BmpResize(obmp, nBmp, Round(Scale * obmp->Width()), Round(Scale * obmp->Height()));
}

bool TRastTransformer::BmpResize(TBitmap* aBmp, double Scale) {
  if (!(Scale > 0) || aBmp == nullptr) return false;
  return BmpResize(aBmp, Round(Scale * aBmp->Width()), Round(Scale * aBmp->Height()));
}

void TRastTransformer::RegularBitmap_PowerOf2(TBitmap* abmp) {
  if (abmp == nullptr || abmp->IsEmpty()) return;
  const int32_t w = NearestPowerOf2(abmp->Width());
  const int32_t h = NearestPowerOf2(abmp->Height());
  // Each side is chosen separately, so proportions may change: 300 x 200 becomes 256 x 256. A
  // bitmap whose sides both fit already is not resampled.
  if (w != abmp->Width() || h != abmp->Height()) BmpResize(abmp, w, h);
}
