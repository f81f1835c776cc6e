// Crop, flip, rotations and canvas placement of the raster transformer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "RastPainter.h"
#include "RastRowBand.h"
#include "RastTransformer.h"

namespace {

constexpr int32_t kMaxWidth = 4999999;

// Both bitmaps mapped for the length of an operation, unmapped on every exit.
class TMapPair {
public:
  TMapPair(TBitmap* aSrc, TBitmap* aDst) : FSrc(aSrc), FDst(aDst) {
    FOk = FSrc->Map(TMapAccess::Read, Src) && FDst->Map(TMapAccess::ReadWrite, Dst);
  }
  ~TMapPair() {
    FSrc->Unmap(Src);
    FDst->Unmap(Dst);
  }
  TMapPair(const TMapPair&) = delete;
  TMapPair& operator=(const TMapPair&) = delete;
  bool Ok() const { return FOk; }
  TBitmapData Src, Dst;

private:
  TBitmap *FSrc, *FDst;
  bool FOk = false;
};

bool WholeBytes(TPixelFormat f) { return PixelFormatBits(f) % 8 == 0 && PixelFormatBits(f) > 0; }

// Copies aCount pixels of one row from (sx, sy) to (tx, ty): bytes for equal formats of
// whole bytes, colours otherwise.
void CopyRun(const TBitmapData& s, const TBitmapData& d, int32_t sx, int32_t sy, int32_t tx, int32_t ty,
             int32_t aCount) {
  if (aCount <= 0) return;
  if (s.PixelFormat == d.PixelFormat && WholeBytes(s.PixelFormat)) {
    const int32_t bpp = s.BytesPerPixel();
    std::memcpy(d.GetScanline(ty) + static_cast<ptrdiff_t>(tx) * bpp, s.GetScanline(sy) + static_cast<ptrdiff_t>(sx) * bpp,
                static_cast<size_t>(aCount) * static_cast<size_t>(bpp));
    return;
  }
  for (int32_t i = 0; i < aCount; ++i) d.SetPixel(tx + i, ty, s.GetPixel(sx + i, sy));
}

// Places the w x h source at (left, top) of the target, clipped to the target.
void PlaceClipped(const TBitmapData& s, const TBitmapData& d, int64_t left, int64_t top) {
  const int64_t x0 = std::max<int64_t>(0, left), x1 = std::min<int64_t>(d.Width, left + s.Width);
  const int64_t y0 = std::max<int64_t>(0, top), y1 = std::min<int64_t>(d.Height, top + s.Height);
  if (x0 >= x1 || y0 >= y1) return;
  for (int64_t ty = y0; ty < y1; ++ty)
    CopyRun(s, d, static_cast<int32_t>(x0 - left), static_cast<int32_t>(ty - top), static_cast<int32_t>(x0),
            static_cast<int32_t>(ty), static_cast<int32_t>(x1 - x0));
}

// A pixel of Bpp bytes; the fixed size lets the compiler copy it without a call.
template <int Bpp>
struct TPixelBytes {
  uint8_t B[Bpp];
};

// Every target pixel from aSource(x, y, sx, sy), which says where its source is; sources
// outside the picture give zero bytes when aZeroOutside, else leave the target as it is.
template <int Bpp, class FSource>
void SampleRowsOf(const TBitmapData& s, const TBitmapData& d, bool aZeroOutside, FSource& aSource) {
  using TPix = TPixelBytes<Bpp>;
  ForEachRowBand(d.Height, int64_t{d.Width} * 8, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      TPix* out = reinterpret_cast<TPix*>(d.GetScanline(y));
      for (int32_t x = 0; x < d.Width; ++x) {
        int64_t sx, sy;
        aSource(x, y, sx, sy);
        if (sx >= 0 && sy >= 0 && sx < s.Width && sy < s.Height)
          out[x] = reinterpret_cast<const TPix*>(s.GetScanline(static_cast<int32_t>(sy)))[sx];
        else if (aZeroOutside)
          out[x] = TPix{};
      }
    }
  });
}

template <class FSource>
void SampleRows(const TBitmapData& s, const TBitmapData& d, bool aZeroOutside, FSource&& aSource) {
  switch (s.BytesPerPixel()) {
    case 1: return SampleRowsOf<1>(s, d, aZeroOutside, aSource);
    case 2: return SampleRowsOf<2>(s, d, aZeroOutside, aSource);
    case 3: return SampleRowsOf<3>(s, d, aZeroOutside, aSource);
    case 4: return SampleRowsOf<4>(s, d, aZeroOutside, aSource);
    case 8: return SampleRowsOf<8>(s, d, aZeroOutside, aSource);
    case 16: return SampleRowsOf<16>(s, d, aZeroOutside, aSource);
    default: return;
  }
}

// One row mirrored: target column x takes source column W - 1 - x.
template <int Bpp>
void MirrorRow(const uint8_t* aIn, uint8_t* aOut, int32_t W) {
  using TPix = TPixelBytes<Bpp>;
  const TPix* in = reinterpret_cast<const TPix*>(aIn);
  TPix* out = reinterpret_cast<TPix*>(aOut);
  for (int32_t x = 0, r = W - 1; x < W; ++x, --r) out[x] = in[r];
}

void MirrorRow(const uint8_t* aIn, uint8_t* aOut, int32_t W, int32_t aBpp) {
  switch (aBpp) {
    case 1: return MirrorRow<1>(aIn, aOut, W);
    case 2: return MirrorRow<2>(aIn, aOut, W);
    case 3: return MirrorRow<3>(aIn, aOut, W);
    case 4: return MirrorRow<4>(aIn, aOut, W);
    case 8: return MirrorRow<8>(aIn, aOut, W);
    case 16: return MirrorRow<16>(aIn, aOut, W);
    default: return;
  }
}

double Radians(int32_t aDeg) { return static_cast<double>(aDeg) * std::numbers::pi / 180.0; }

// The target takes the source's format, colour table and size.
void ShapeLike(const TBitmap& aSrc, TBitmap& aDst, int32_t w, int32_t h) {
  if (aDst.PixelFormat() != aSrc.PixelFormat()) {
    aDst.Clear();
    aDst.SetPixelFormat(aSrc.PixelFormat());
  }
  aDst.SetSize(w, h);
  aDst.SetColorTable(aSrc.ColorTable());
}

void AlignedOrigin(TBmpAlign align, int32_t W, int32_t H, int32_t w, int32_t h, int64_t& left, int64_t& top) {
  const int64_t cl = int64_t{W} / 2 - w / 2, ct = int64_t{H} / 2 - h / 2, r = int64_t{W} - w, b = int64_t{H} - h;
  switch (align) {
    case baCentral: left = cl, top = ct; break;
    case baLeft: left = 0, top = ct; break;
    case baTop: left = cl, top = 0; break;
    case baRight: left = r, top = ct; break;
    case baBottom: left = cl, top = b; break;
    case baLeftTop: left = 0, top = 0; break;
    case baRightTop: left = r, top = 0; break;
    case baLeftBottom: left = 0, top = b; break;
    case baRightBottom: left = r, top = b; break;
    default: left = cl, top = ct; break;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Crop and flip

bool TRastTransformer::BmpCrop(TBitmap* abmp, int32_t left, int32_t top, int32_t Width, int32_t Height) {
  if (abmp == nullptr || abmp->IsEmpty()) return false;
  const int64_t kw = (int64_t{left} + Width > abmp->Width()) ? int64_t{abmp->Width()} - left : Width;
  const int64_t kh = (int64_t{top} + Height > abmp->Height()) ? int64_t{abmp->Height()} - top : Height;
  // A rectangle wholly past the picture (or without area) would replace it by nothing.
  if (kw < 1 || kh < 1 || kw > INT32_MAX || kh > INT32_MAX) return false;
  if (BitmapStoreBytes(kw, kh, abmp->PixelFormat()) < 0) return false;
  TBitmap kept(static_cast<int32_t>(kw), static_cast<int32_t>(kh), abmp->PixelFormat());
  kept.SetColorTable(abmp->ColorTable());
  {
    TMapPair maps(abmp, &kept);
    if (!maps.Ok()) return false;
    PlaceClipped(maps.Src, maps.Dst, -int64_t{left}, -int64_t{top});
  }
  *abmp = kept;
  return false;
}

bool TRastTransformer::BmpFlip(TBitmap* abmp, TFlips FlipXY) {
  if (abmp == nullptr || abmp->IsEmpty() || FlipXY.IsEmpty() || abmp->Width() > kMaxWidth) return false;
  const bool fx = FlipXY.Contains(flpX), fy = FlipXY.Contains(flpY);
  if (!WholeBytes(abmp->PixelFormat())) {
    // Bit-packed rows: through a copy, pixel by pixel.
    TBitmap copy(*abmp);
    TMapPair maps(&copy, abmp);
    if (!maps.Ok()) return false;
    const int32_t W = abmp->Width(), H = abmp->Height();
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) maps.Dst.SetPixel(x, y, maps.Src.GetPixel(fx ? W - 1 - x : x, fy ? H - 1 - y : y));
    return true;
  }
  // In place: row y and its partner H - 1 - y (or the row itself) are exchanged together,
  // so every pair is read before either is written.
  TBitmapData d;
  if (!abmp->Map(TMapAccess::ReadWrite, d)) return false;
  const int32_t W = d.Width, H = d.Height, bpp = d.BytesPerPixel();
  const int32_t pairs = fy ? (H + 1) / 2 : H;
  ForEachRowBand(pairs, int64_t{W} * bpp * 2, [&](int32_t p0, int32_t p1) {
    std::vector<uint8_t> scratch(static_cast<size_t>(W) * static_cast<size_t>(bpp));
    for (int32_t y = p0; y < p1; ++y) {
      uint8_t* a = d.GetScanline(y);
      uint8_t* b = d.GetScanline(fy ? H - 1 - y : y);
      const size_t bytes = scratch.size();
      if (a == b) {  // one row, mirrored in place (or left as it is)
        if (!fx) continue;
        std::memcpy(scratch.data(), a, bytes);
        MirrorRow(scratch.data(), a, W, bpp);
      } else if (fx) {
        std::memcpy(scratch.data(), a, bytes);
        MirrorRow(b, a, W, bpp);
        MirrorRow(scratch.data(), b, W, bpp);
      } else {
        std::memcpy(scratch.data(), a, bytes);
        std::memcpy(a, b, bytes);
        std::memcpy(b, scratch.data(), bytes);
      }
    }
  });
  abmp->Unmap(d);
  return true;
}

// ---------------------------------------------------------------------------------------
// Rotations

bool TRastTransformer::BmpRotate(TBitmap* oBmp, TBitmap* nBmp, const TPoint& CXY, int32_t rotDeg) {
  if (oBmp == nullptr || nBmp == nullptr) return false;
  if (rotDeg == 0 || rotDeg == 360) {
    if (oBmp != nBmp) *nBmp = *oBmp;
    return false;
  }
  if (oBmp->IsEmpty() || oBmp->Width() > kMaxWidth || !WholeBytes(oBmp->PixelFormat())) return false;
  if (oBmp == nBmp) return BmpRotate(oBmp, CXY, rotDeg);
  ShapeLike(*oBmp, *nBmp, oBmp->Width(), oBmp->Height());
  TMapPair maps(oBmp, nBmp);
  if (!maps.Ok()) return false;
  const double t = Radians(rotDeg), c = std::cos(t), s = std::sin(t);
  const int64_t cx = CXY.X, cy = CXY.Y;
  // The column products once per column: the same bits as computing them per pixel.
  const int32_t W = oBmp->Width();
  std::vector<double> dxc(static_cast<size_t>(W)), dxs(static_cast<size_t>(W));
  for (int32_t x = 0; x < W; ++x) {
    const double dx = static_cast<double>(x - cx);
    dxc[static_cast<size_t>(x)] = dx * c, dxs[static_cast<size_t>(x)] = dx * s;
  }
  SampleRows(maps.Src, maps.Dst, true, [&](int32_t x, int32_t y, int64_t& sx, int64_t& sy) {
    const double dy = static_cast<double>(y - cy);
    sx = cx + Round(dxc[static_cast<size_t>(x)] - dy * s);
    sy = cy + Round(dxs[static_cast<size_t>(x)] + dy * c);
  });
  return true;
}

bool TRastTransformer::BmpRotate(TBitmap* aBmp, const TPoint& CXY, int32_t rotDeg) {
  if (aBmp == nullptr || aBmp->IsEmpty()) return false;
  TBitmap copy(*aBmp);
  return BmpRotate(&copy, aBmp, CXY, rotDeg);
}

bool TRastTransformer::BmpRotate(TBitmap* obmp, TBitmap* nBmp, int32_t RotDeg, bool AutoExpand) {
  if (AutoExpand) return BmpRotateExpand(obmp, nBmp, RotDeg);
  if (obmp == nullptr) return false;
  return BmpRotate(obmp, nBmp, TPoint{obmp->Width() / 2, obmp->Height() / 2}, RotDeg);
}

bool TRastTransformer::BmpRotateExpand(TBitmap* obmp, TBitmap* nBmp, int32_t RotDeg) {
  if (obmp == nullptr || nBmp == nullptr) return false;
  if (RotDeg == 0 || RotDeg == 360) return BmpRotate(obmp, nBmp, TPoint{obmp->Width() / 2, obmp->Height() / 2}, RotDeg);
  if (obmp->IsEmpty() || obmp->Width() > kMaxWidth || !WholeBytes(obmp->PixelFormat())) return false;
  if (obmp == nBmp) return BmpRotateExpand(obmp, RotDeg);
  const double t = Radians(RotDeg), c = std::cos(t), s = std::sin(t);
  const double ccx = (obmp->Width() - 1) / 2.0, ccy = (obmp->Height() - 1) / 2.0;
  // The corners turned by -RotDeg about the centre give the new extent.
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  const double corners[4][2] = {{0, 0}, {2 * ccx, 0}, {0, 2 * ccy}, {2 * ccx, 2 * ccy}};
  for (int i = 0; i < 4; ++i) {
    const double dx = corners[i][0] - ccx, dy = corners[i][1] - ccy;
    const double rx = dx * c + dy * s, ry = -dx * s + dy * c;
    if (i == 0) minX = maxX = rx, minY = maxY = ry;
    minX = std::min(minX, rx), maxX = std::max(maxX, rx), minY = std::min(minY, ry), maxY = std::max(maxY, ry);
  }
  const int32_t nW = std::min(Round(maxX - minX) + 1, kMaxWidth), nH = Round(maxY - minY) + 1;
  if (BitmapStoreBytes(nW, nH, obmp->PixelFormat()) < 0) return false;
  ShapeLike(*obmp, *nBmp, nW, nH);
  nBmp->Clear(FCanvasFillColor);
  TMapPair maps(obmp, nBmp);
  if (!maps.Ok()) return false;
  const double ncx = (nW - 1) / 2.0, ncy = (nH - 1) / 2.0;
  SampleRows(maps.Src, maps.Dst, false, [&](int32_t x, int32_t y, int64_t& sx, int64_t& sy) {
    const double dx = x - ncx, dy = y - ncy;
    sx = Round(ccx + dx * c - dy * s);
    sy = Round(ccy + dx * s + dy * c);
  });
  return true;
}

bool TRastTransformer::BmpRotateExpand(TBitmap* aBmp, int32_t RotDeg) {
  if (aBmp == nullptr || aBmp->IsEmpty()) return false;
  TBitmap copy(*aBmp);
  return BmpRotateExpand(&copy, aBmp, RotDeg);
}

// A real angle about pCXY (else (width div 2, height div 2)), with the sampling rule of the
// whole-degree form; target pixels whose source falls outside take aClrBackground.
bool TRastTransformer::BmpRotate(TBitmap* src, TBitmap* dst, double ccwRotateDegree, TAlphaColor aClrBackground,
                                 const TPoint* pCXY) {
  if (src == nullptr || dst == nullptr || src->IsEmpty() || !std::isfinite(ccwRotateDegree)) return false;
  if (src->Width() > kMaxWidth || !WholeBytes(src->PixelFormat())) return false;
  if (src == dst) {
    TBitmap copy(*src);
    return BmpRotate(&copy, dst, ccwRotateDegree, aClrBackground, pCXY);
  }
  ShapeLike(*src, *dst, src->Width(), src->Height());
  dst->Clear(aClrBackground);
  TMapPair maps(src, dst);
  if (!maps.Ok()) return false;
  const double t = ccwRotateDegree * std::numbers::pi / 180.0, c = std::cos(t), sn = std::sin(t);
  const TPoint centre = pCXY != nullptr ? *pCXY : TPoint{src->Width() / 2, src->Height() / 2};
  const int64_t cx = centre.X, cy = centre.Y;
  SampleRows(maps.Src, maps.Dst, false, [&](int32_t x, int32_t y, int64_t& sx, int64_t& sy) {
    const double dx = static_cast<double>(x - cx), dy = static_cast<double>(y - cy);
    sx = cx + Round64(dx * c - dy * sn);
    sy = cy + Round64(dx * sn + dy * c);
  });
  return true;
}

namespace {
// Bilinear resampling of byte channels with pixel centres aligned: target (x, y) reads the
// source at ((x + 0.5) W / w - 0.5, (y + 0.5) H / h - 0.5), clamped to the picture, each
// channel mixed from the four neighbours and rounded to the nearest (halves to even).
void StretchBilinear(const TBitmapData& s, const TBitmapData& d, int32_t aChannels) {
  const double fx = static_cast<double>(s.Width) / d.Width, fy = static_cast<double>(s.Height) / d.Height;
  std::vector<int32_t> x0(static_cast<size_t>(d.Width)), x1(x0.size());
  std::vector<double> wx(x0.size());
  for (int32_t x = 0; x < d.Width; ++x) {
    const double sx = std::clamp((x + 0.5) * fx - 0.5, 0.0, static_cast<double>(s.Width - 1));
    const auto i = static_cast<int32_t>(sx);
    x0[static_cast<size_t>(x)] = i, x1[static_cast<size_t>(x)] = std::min(i + 1, s.Width - 1);
    wx[static_cast<size_t>(x)] = sx - i;
  }
  ForEachRowBand(d.Height, int64_t{d.Width} * aChannels * 4, [&](int32_t yb, int32_t ye) {
    for (int32_t y = yb; y < ye; ++y) {
      const double sy = std::clamp((y + 0.5) * fy - 0.5, 0.0, static_cast<double>(s.Height - 1));
      const auto j = static_cast<int32_t>(sy);
      const double wy = sy - j;
      const uint8_t* r0 = s.GetScanline(j);
      const uint8_t* r1 = s.GetScanline(std::min(j + 1, s.Height - 1));
      uint8_t* out = d.GetScanline(y);
      for (int32_t x = 0; x < d.Width; ++x) {
        const size_t k = static_cast<size_t>(x);
        const double w = wx[k];
        for (int32_t ch = 0; ch < aChannels; ++ch) {
          const double top = r0[x0[k] * aChannels + ch] * (1 - w) + r0[x1[k] * aChannels + ch] * w;
          const double bottom = r1[x0[k] * aChannels + ch] * (1 - w) + r1[x1[k] * aChannels + ch] * w;
          const double v = std::nearbyint(top * (1 - wy) + bottom * wy);
          out[x * aChannels + ch] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
        }
      }
    }
  });
}
}  // namespace

// src stretched over dst's own size. Pictures of 3 or 4 byte channels in the same format are
// mixed bilinearly; other formats (indices, bits) take the nearest source pixel as
// BmpResizeEX does, since mixing indices would make colours the picture does not have.
bool TRastTransformer::BmpStretch(TBitmap* src, TBitmap* dst) {
  if (src == nullptr || dst == nullptr || src->IsEmpty() || dst->IsEmpty()) return false;
  if (src == dst) return true;
  const TPixelFormat f = src->PixelFormat();
  const bool byteChannels = f == TPixelFormat::BGR || f == TPixelFormat::BGRA || f == TPixelFormat::RGB ||
                            f == TPixelFormat::RGBA;
  if (!byteChannels || dst->PixelFormat() != f || src->Width() > kMaxWidth || dst->Width() > kMaxWidth)
    return BmpResizeEX(src, dst);
  TMapPair maps(src, dst);
  if (!maps.Ok()) return false;
  StretchBilinear(maps.Src, maps.Dst, src->BytesPerPixel());
  return true;
}

// ---------------------------------------------------------------------------------------
// Canvases

bool TRastTransformer::BmpCanvasResize(TBitmap* src, TBitmap* dst, TBmpAlign align, TAlphaColor aClrBackground) {
  if (src == nullptr || dst == nullptr || src->IsEmpty() || dst->IsEmpty() || src == dst) return false;
  TRastPainter::Instance()->FillTBitmap(dst, aClrBackground, nullptr);
  int64_t left = 0, top = 0;
  AlignedOrigin(align, dst->Width(), dst->Height(), src->Width(), src->Height(), left, top);
  TMapPair maps(src, dst);
  if (!maps.Ok()) return false;
  PlaceClipped(maps.Src, maps.Dst, left, top);
  return true;
}

bool TRastTransformer::ResizeCanvas(TBitmap* oBmp, TBitmap* nBmp, int32_t newWidth, int32_t newHeight,
                                    TBmpAlign align, TAlphaColor aBackColor) {
  if (oBmp == nullptr || nBmp == nullptr || oBmp->IsEmpty() || newWidth < 1 || newHeight < 1) return false;
  if (BitmapStoreBytes(newWidth, newHeight, oBmp->PixelFormat()) < 0) return false;
  if (oBmp == nBmp) {
    TBitmap copy(*oBmp);
    return ResizeCanvas(&copy, nBmp, newWidth, newHeight, align, aBackColor);
  }
  ShapeLike(*oBmp, *nBmp, newWidth, newHeight);
  return BmpCanvasResize(oBmp, nBmp, align, aBackColor);
}

bool TRastTransformer::ResizeCanvas(TBitmap* oBmp, TBitmap* nBmp, int32_t newWidth, int32_t newHeight,
                                    TBmpAlign align) {
  return ResizeCanvas(oBmp, nBmp, newWidth, newHeight, align, 0xFFFFFFFF);
}

void TRastTransformer::GetMaskBitmap(TBitmap* bmp, TAlphaColor, std::unique_ptr<TBitmap>& maskBmp) {
  if (bmp == nullptr) return;
  if (!maskBmp) maskBmp = std::make_unique<TBitmap>();
  *maskBmp = *bmp;
}
