// Grid warping of the raster transformer: displaced grids, per-pixel offset tables and the
// warp of a picture by either.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "RastRandom.h"
#include "RastRowBand.h"
#include "RastTransformer.h"

namespace {

// A regular grid with its inner points moved by aShift(u, v, dx, dy), u and v the point's
// place relative to the centre in half-sizes (-1 ... 1).
template <class FShift>
void MakeGrid(TDynDynPoints& aGrid, int32_t NX, int32_t NY, int32_t W, int32_t H, FShift&& aShift) {
  // The old contents go first, so a refused size leaves an empty grid and not a stale one. Each
  // axis needs two points because the spacing divides by NX - 1 and NY - 1.
  aGrid.clear();
  if (NX < 2 || NY < 2 || W < 1 || H < 1) return;
  aGrid.assign(static_cast<size_t>(NY), TDynPoints(static_cast<size_t>(NX)));
  // Half-sizes are held at 0.5 or more so that a picture one pixel wide or high does not divide by
  // zero below.
  const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, hw = std::max(cx, 0.5), hh = std::max(cy, 0.5);
  for (int32_t j = 0; j < NY; ++j)
    for (int32_t i = 0; i < NX; ++i) {
      // Multiplying before dividing puts the last point exactly on W - 1: with W = 101 and NX = 5
      // the columns are 0, 25, 50, 75 and 100. The product is 64-bit because i * (W - 1) can pass
      // int32.
      TPoint p{static_cast<int32_t>(int64_t{i} * (W - 1) / (NX - 1)), static_cast<int32_t>(int64_t{j} * (H - 1) / (NY - 1))};
      // Points on the border stay at their regular places; a grid of 2 by 2 has no inner point and
      // comes back undisplaced.
      if (i > 0 && j > 0 && i < NX - 1 && j < NY - 1) {
        int32_t dx = 0, dy = 0;
        aShift((p.X - cx) / hw, (p.Y - cy) / hh, dx, dy);
        p.X = static_cast<int32_t>(std::clamp<int64_t>(int64_t{p.X} + dx, INT32_MIN, INT32_MAX));
        p.Y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{p.Y} + dy, INT32_MIN, INT32_MAX));
      }
      aGrid[static_cast<size_t>(j)][static_cast<size_t>(i)] = p;
    }
}

// Towards the centre by aStrength (1 - d) where the profile distance d is below 1.
template <class FDist>
void PinchGrid(TDynDynPoints& aGrid, int32_t NX, int32_t NY, int32_t W, int32_t H, int32_t aStrength, FDist&& aDist) {
  // Only the size of the strength counts: -16 pinches just like 16.
  const double s = std::abs(static_cast<double>(aStrength));
  MakeGrid(aGrid, NX, NY, W, H, [&](double u, double v, int32_t& dx, int32_t& dy) {
    const double d = aDist(u, v);
    // Leaves dx and dy at the zero MakeGrid gave them.
    if (d >= 1) return;
    // The shift also scales with u and v, so it fades to zero at the centre as well as at d = 1.
    // Strength 16 at u = 0.5, v = 0: the ellipse profile gives d = 0.25, f = 12 and dx = -6; the
    // diamond profile gives d = 0.5, f = 8 and dx = -4.
    const double f = s * (1 - d);
    dx = Round(-u * f), dy = Round(-v * f);
  });
}

// Warp copies a pixel as a run of whole bytes, so formats with several pixels to a byte are
// refused, as is one of 0 bits.
bool WholeBytes(TPixelFormat f) { return PixelFormatBits(f) % 8 == 0 && PixelFormatBits(f) > 0; }

// nBmp shaped like oBmp and filled with the back colour (zero without one); then every
// target pixel whose source aSource gives inside the picture takes it.
template <class FSource>
bool Warp(TBitmap* oBmp, TBitmap* nBmp, const TAlphaColor* pBackColor, FSource&& aSource) {
  // The target is resized and cleared before the source is read, hence the two must be different
  // bitmaps.
  if (oBmp == nullptr || nBmp == nullptr || oBmp == nBmp || oBmp->IsEmpty() || !WholeBytes(oBmp->PixelFormat()))
    return false;
  if (nBmp->PixelFormat() != oBmp->PixelFormat()) {
    nBmp->Clear();
    nBmp->SetPixelFormat(oBmp->PixelFormat());
  }
  nBmp->SetSize(oBmp->Width(), oBmp->Height());
  nBmp->SetColorTable(oBmp->ColorTable());
  // A pixel whose source falls outside the picture is not written again, so this fill is what
  // shows there.
  nBmp->Clear(pBackColor != nullptr ? *pBackColor : 0);
  TBitmapData s, d;
  if (!oBmp->Map(TMapAccess::Read, s)) return false;
  // The source is already mapped at this point and has to be released on this way out too.
  if (!nBmp->Map(TMapAccess::ReadWrite, d)) {
    oBmp->Unmap(s);
    return false;
  }
  const int32_t bpp = s.BytesPerPixel(), W = s.Width, H = s.Height;
  // A band writes only its own target rows and otherwise just reads, so no band depends on
  // another's result.
  ForEachRowBand(H, int64_t{W} * 8, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      uint8_t* out = d.GetScanline(y);
      for (int32_t x = 0; x < W; ++x, out += bpp) {
        int64_t sx, sy;
        aSource(x, y, sx, sy);
        // Both coordinates are 64-bit, so a far offset fails this test instead of wrapping back
        // into the picture.
        if (sx >= 0 && sy >= 0 && sx < W && sy < H)
          std::memcpy(out, s.GetScanline(static_cast<int32_t>(sy)) + sx * bpp, static_cast<size_t>(bpp));
      }
    }
  });
  nBmp->Unmap(d);
  oBmp->Unmap(s);
  return true;
}

}  // namespace

void TRastTransformer::CreateWarpGridTable_Random(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY,
                                                  int32_t aImgWidth, int32_t aImgHeight, int32_t aStrength) {
  // Widened first, because the absolute value of INT32_MIN does not fit int32.
  const int64_t s = std::llabs(int64_t{aStrength});
  // There are 2s + 1 whole numbers from -s to s: strength 3 asks for a range of 7 and takes 3 off
  // the result. Above s = 1073741823 the range stays at INT32_MAX.
  const int32_t range = static_cast<int32_t>(std::min<int64_t>(2 * s + 1, INT32_MAX));
  MakeGrid(aGridTable, aGridNX, aGridNY, aImgWidth, aImgHeight, [&](double, double, int32_t& dx, int32_t& dy) {
    dx = static_cast<int32_t>(Random(range) - s);
    dy = static_cast<int32_t>(Random(range) - s);
  });
}

void TRastTransformer::CreateWarpGridTable_Ellipse(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY,
                                                   int32_t aImgWidth, int32_t aImgHeight, int32_t aStrength) {
  // This profile reaches 1 on the ellipse that touches the middle of each side; points on it or
  // further out do not move.
  PinchGrid(aGridTable, aGridNX, aGridNY, aImgWidth, aImgHeight, aStrength,
            [](double u, double v) { return u * u + v * v; });
}

void TRastTransformer::CreateWarpGridTable_Diamond(TDynDynPoints& aGridTable, int32_t aGridNX, int32_t aGridNY,
                                                   int32_t aImgWidth, int32_t aImgHeight, int32_t aStrength) {
  // Here the profile reaches 1 on the rhombus joining the middles of the sides, so a larger part
  // of each corner stays still than with the ellipse.
  PinchGrid(aGridTable, aGridNX, aGridNY, aImgWidth, aImgHeight, aStrength,
            [](double u, double v) { return std::fabs(u) + std::fabs(v); });
}

bool TRastTransformer::ImageWarp_TBitmap(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets,
                                         const TAlphaColor* pBackColor) {
  // The table must have exactly one entry per pixel, since the lookup below does no bounds check
  // of its own.
  if (oBmp == nullptr || aImageOffsets.size() != static_cast<size_t>(std::max(oBmp->Height(), 0))) return false;
  for (const TDynPoints& row : aImageOffsets)
    if (row.size() != static_cast<size_t>(oBmp->Width())) return false;
  return Warp(oBmp, nBmp, pBackColor, [&](int32_t x, int32_t y, int64_t& sx, int64_t& sy) {
    const TPoint& o = aImageOffsets[static_cast<size_t>(y)][static_cast<size_t>(x)];
    // Offsets lead from target to source: (3, -2) at target (10, 10) fetches source pixel (13, 8).
    sx = int64_t{x} + o.X, sy = int64_t{y} + o.Y;
  });
}

bool TRastTransformer::ImageWarp_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets,
                                           const TAlphaColor* pBackColor) {
  if (oBmp == nullptr || oBmp->PixelFormat() != TPixelFormat::BGR) return false;
  return ImageWarp_TBitmap(oBmp, nBmp, aImageOffsets, pBackColor);
}

bool TRastTransformer::ImageWarp_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aImageOffsets,
                                          const TAlphaColor* pBackColor) {
  if (oBmp == nullptr || oBmp->PixelFormat() != TPixelFormat::A) return false;
  return ImageWarp_TBitmap(oBmp, nBmp, aImageOffsets, pBackColor);
}

bool TRastTransformer::ImageWarp01_TBitmap(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable,
                                           int32_t aGridXPixels, int32_t aGridYPixels, const TAlphaColor* pBackColor) {
  // Mixing needs a cell with four corners, so at least two rows of two points; the steps are
  // divisors and must be positive.
  if (aGridXPixels < 1 || aGridYPixels < 1 || aGridTable.size() < 2) return false;
  for (const TDynPoints& row : aGridTable)
    if (row.size() < 2) return false;
  const int64_t lastRow = static_cast<int64_t>(aGridTable.size()) - 2;
  return Warp(oBmp, nBmp, pBackColor, [&](int32_t x, int32_t y, int64_t& sx, int64_t& sy) {
    // Pixels past the last cell reuse it and extend it in a straight line. With 5 columns 25
    // pixels apart, x = 110 gives 110 / 25 = 4, held to 3, and u = (110 - 75) / 25 = 1.4.
    const int64_t gy = std::min<int64_t>(y / aGridYPixels, lastRow);
    const TDynPoints& r0 = aGridTable[static_cast<size_t>(gy)];
    const TDynPoints& r1 = aGridTable[static_cast<size_t>(gy) + 1];
    // Rows may differ in length, so the shorter of the two bounds the cell.
    const int64_t lastCol = static_cast<int64_t>(std::min(r0.size(), r1.size())) - 2;
    const int64_t gx = std::min<int64_t>(x / aGridXPixels, lastCol);
    const double u = (x - static_cast<double>(gx) * aGridXPixels) / aGridXPixels;
    const double v = (y - static_cast<double>(gy) * aGridYPixels) / aGridYPixels;
    const TPoint &p00 = r0[static_cast<size_t>(gx)], &p10 = r0[static_cast<size_t>(gx) + 1];
    const TPoint &p01 = r1[static_cast<size_t>(gx)], &p11 = r1[static_cast<size_t>(gx) + 1];
    // Grid points hold source positions, not offsets. The four weights add up to 1: u = 0.2 and v
    // = 0.5 give 0.4, 0.1, 0.4 and 0.1.
    const auto mix = [&](double a, double b, double c, double d) {
      return (1 - u) * (1 - v) * a + u * (1 - v) * b + (1 - u) * v * c + u * v * d;
    };
    sx = Round64(mix(p00.X, p10.X, p01.X, p11.X));
    sy = Round64(mix(p00.Y, p10.Y, p01.Y, p11.Y));
  });
}

bool TRastTransformer::ImageWarp01_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable,
                                             int32_t aGridXPixels, int32_t aGridYPixels, const TAlphaColor* pBackColor) {
  if (oBmp == nullptr || oBmp->PixelFormat() != TPixelFormat::BGR) return false;
  return ImageWarp01_TBitmap(oBmp, nBmp, aGridTable, aGridXPixels, aGridYPixels, pBackColor);
}

bool TRastTransformer::ImageWarp01_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, const TDynDynPoints& aGridTable,
                                            int32_t aGridXPixels, int32_t aGridYPixels, const TAlphaColor* pBackColor) {
  if (oBmp == nullptr || oBmp->PixelFormat() != TPixelFormat::A) return false;
  return ImageWarp01_TBitmap(oBmp, nBmp, aGridTable, aGridXPixels, aGridYPixels, pBackColor);
}
