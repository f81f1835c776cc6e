// 1:1 blits: a rectangle of the image copied to the canvas, optionally skipping a
// transparent colour or index, on raw buffers (byte pixels and 1-bit rows) and on bitmaps.
#include <algorithm>
#include <cstring>
#include <vector>

#include "RastPainter.h"
#include "RastPainterMapping.h"
#include "RastRowBand.h"

namespace {

struct TBlitClip {
  int32_t Left, Top, Right, Bottom;
  int32_t DX, DY;  // image = canvas + (DX, DY)
};

// The clip of canvas, requested rectangle and image, in canvas coordinates; false unless
// it is at least 2 x 2 pixels. Sums are taken in 64 bits so no input overflows.
bool ClipBlit(int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight, int32_t srcX, int32_t srcY,
              int32_t CnvWidth, int32_t CnvHeight, int32_t ImgWidth, int32_t ImgHeight, TBlitClip& c) {
  int64_t left = std::max<int64_t>(cnvX, 0), top = std::max<int64_t>(cnvY, 0);
  int64_t right = std::min<int64_t>(int64_t{CnvWidth} - 1, int64_t{cnvX} + aWidth - 1);
  int64_t bottom = std::min<int64_t>(int64_t{CnvHeight} - 1, int64_t{cnvY} + aHeight - 1);
  const int64_t ox = int64_t{cnvX} - srcX, oy = int64_t{cnvY} - srcY;
  left = std::max(left, ox), top = std::max(top, oy);
  right = std::min(right, ox + ImgWidth - 1), bottom = std::min(bottom, oy + ImgHeight - 1);
  if (!(top < bottom && left < right)) return false;
  c = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom), int32_t(-ox), int32_t(-oy)};
  return true;
}

inline uint8_t* RowOf(uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, int32_t y) {
  return scan0 + static_cast<ptrdiff_t>(upward ? height - 1 - y : y) * rowBytes;
}
inline const uint8_t* RowOf(const uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, int32_t y) {
  return scan0 + static_cast<ptrdiff_t>(upward ? height - 1 - y : y) * rowBytes;
}

// The image rows a blit reads: the buffer itself, or a copy of them when the canvas
// buffer overlaps it (a bitmap blitted onto itself), so the copy behaves as if the source
// had been taken first.
class TBlitSource {
public:
  TBlitSource(const uint8_t* aScan0, int32_t aRowBytes, int32_t aHeight, bool aUpWard, const uint8_t* aCnvScan0,
              int32_t aCnvRowBytes, int32_t aCnvHeight)
      : FScan0(aScan0), FRowBytes(aRowBytes), FHeight(aHeight), FUpWard(aUpWard) {
    const size_t imgBytes = size_t(std::max(aRowBytes, 0)) * size_t(std::max(aHeight, 0));
    const size_t cnvBytes = size_t(std::max(aCnvRowBytes, 0)) * size_t(std::max(aCnvHeight, 0));
    const auto img = reinterpret_cast<uintptr_t>(aScan0), cnv = reinterpret_cast<uintptr_t>(aCnvScan0);
    if (img < cnv + cnvBytes && cnv < img + imgBytes) {
      FCopy.assign(aScan0, aScan0 + imgBytes);
      FScan0 = FCopy.data();
    }
  }
  const uint8_t* Row(int32_t iy) const { return RowOf(FScan0, FRowBytes, FHeight, FUpWard, iy); }

private:
  const uint8_t* FScan0;
  int32_t FRowBytes, FHeight;
  bool FUpWard;
  std::vector<uint8_t> FCopy;
};

inline bool GetBit(const uint8_t* row, int64_t x) { return (row[x >> 3] & cBitSetMasks[x & 7]) != 0; }
inline void PutBit(uint8_t* row, int64_t x, bool on) {
  uint8_t& b = row[x >> 3];
  b = on ? uint8_t(b | cBitSetMasks[x & 7]) : uint8_t(b & cBitClearMasks[x & 7]);
}

}  // namespace

void TRastPainter::BitBltScan0(uint8_t* CnvScan0, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                               const uint8_t* ImgScan0, int32_t srcX, int32_t srcY, TRasPaintMode /*aPaintMode*/,
                               int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel, int32_t cnvRowBytes,
                               int32_t CnvWidth, int32_t CnvHeight, int32_t ImgRowBytes, int32_t ImgWidth,
                               int32_t ImgHeight, bool cnvDIBUpWard, bool ImgDIBUpWard,
                               const TAlphaColor* PTransparentColor, const uint8_t* PTransp8BitIndex,
                               const uint8_t* /*pAlphaValue*/) const {
  if (CnvScan0 == nullptr || ImgScan0 == nullptr || cnvBytesPerPixel <= 0 || imgBytesPerPixel <= 0) return;
  if (CnvWidth < 1 || CnvHeight < 1) return;
  TBlitClip c;
  if (!ClipBlit(cnvX, cnvY, aWidth, aHeight, srcX, srcY, CnvWidth, CnvHeight, ImgWidth, ImgHeight, c)) return;
  const TBlitSource src(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, CnvScan0, cnvRowBytes, CnvHeight);
  const int32_t cb = cnvBytesPerPixel, ib = imgBytesPerPixel;
  // Pixels of different sizes copy the smaller size; the rest of the canvas pixel stays.
  const size_t n = size_t(std::min(cb, ib));
  const int32_t count = c.Right - c.Left + 1;
  const bool byColor = PTransparentColor != nullptr && (ib == 3 || ib == 4);
  const bool byIndex = !byColor && PTransp8BitIndex != nullptr && ib == 1;
  const TBGR24 key = TRastManager::Instance()->TColorToTBGR24(PTransparentColor ? *PTransparentColor : 0);
  const uint8_t keyIndex = PTransp8BitIndex ? *PTransp8BitIndex : 0;

  ForEachRowBand(c.Bottom - c.Top + 1, int64_t{count} * cb, [&](int32_t y0, int32_t y1) {
    for (int32_t r = y0; r < y1; ++r) {
      const int32_t y = c.Top + r;
      uint8_t* out = RowOf(CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard, y) + ptrdiff_t(c.Left) * cb;
      const uint8_t* in = src.Row(y + c.DY) + ptrdiff_t(c.Left + c.DX) * ib;
      if (byColor) {
        for (int32_t i = 0; i < count; ++i, out += cb, in += ib)
          if (!(in[0] == key.B && in[1] == key.G && in[2] == key.R)) std::memcpy(out, in, n);
      } else if (byIndex) {
        for (int32_t i = 0; i < count; ++i, out += cb, in += ib)
          if (in[0] != keyIndex) std::memcpy(out, in, n);
      } else if (cb == ib) {
        std::memcpy(out, in, size_t(count) * size_t(cb));
      } else {
        for (int32_t i = 0; i < count; ++i, out += cb, in += ib) std::memcpy(out, in, n);
      }
    }
  });
}

void TRastPainter::BitBltScan0_1Bit(uint8_t* CnvScan0, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                                    const uint8_t* ImgScan0, int32_t srcX, int32_t srcY, int32_t cnvRowBytes,
                                    int32_t CnvWidth, int32_t CnvHeight, int32_t ImgRowBytes, int32_t ImgWidth,
                                    int32_t ImgHeight, bool cnvDIBUpWard, bool ImgDIBUpWard) const {
  if (CnvScan0 == nullptr || ImgScan0 == nullptr || CnvWidth < 1 || CnvHeight < 1) return;
  TBlitClip c;
  if (!ClipBlit(cnvX, cnvY, aWidth, aHeight, srcX, srcY, CnvWidth, CnvHeight, ImgWidth, ImgHeight, c)) return;
  const TBlitSource src(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, CnvScan0, cnvRowBytes, CnvHeight);
  // Whole bytes can be copied as a block only when image and canvas bits line up.
  const bool aligned = (((c.Left + c.DX) - c.Left) & 7) == 0;
  for (int32_t y = c.Top; y <= c.Bottom; ++y) {
    uint8_t* out = RowOf(CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard, y);
    const uint8_t* in = src.Row(y + c.DY);
    int32_t x = c.Left;
    if (aligned) {
      for (; x <= c.Right && (x & 7) != 0; ++x) PutBit(out, x, GetBit(in, int64_t{x} + c.DX));
      const int32_t bytes = (c.Right + 1 - x) / 8;
      if (bytes > 0) {
        std::memcpy(out + x / 8, in + (int64_t{x} + c.DX) / 8, size_t(bytes));
        x += bytes * 8;
      }
    }
    for (; x <= c.Right; ++x) PutBit(out, x, GetBit(in, int64_t{x} + c.DX));
  }
}

void TRastPainter::BitBltTBitmap(TBitmap* CnvBmp, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                                 TBitmap* ImgBmp, int32_t srcX, int32_t srcY, TRasPaintMode /*aPaintMode*/,
                                 const TAlphaColor* PTransparentColor) {
  if (CnvBmp == nullptr || ImgBmp == nullptr || CnvBmp->IsEmpty() || ImgBmp->IsEmpty()) return;
  TMappedBitmap cnv(CnvBmp, true), img(ImgBmp, false);
  if (!cnv.Ok() || !img.Ok()) return;
  if (cnv.Format() == TPixelFormat::L && img.Format() == TPixelFormat::L) {
    BitBltScan0_1Bit(cnv.Scan0, cnvX, cnvY, aWidth, aHeight, img.Scan0, srcX, srcY, cnv.RowBytes, cnv.Width(),
                     cnv.Height(), img.RowBytes, img.Width(), img.Height(), false, false);
    return;
  }
  if (cnv.BitsPerPixel < 8 || img.BitsPerPixel < 8) return;
  uint8_t index = 0;
  const uint8_t* pIndex = nullptr;
  if (img.Format() == TPixelFormat::A && PTransparentColor != nullptr) {
    // The index the bitmap would store for the colour, found on a one-pixel bitmap with the
    // same colour table, so the image itself is never written.
    TBitmap probe(1, 1, TPixelFormat::A);
    probe.SetColorTable(ImgBmp->ColorTable());
    TBitmapData d;
    if (probe.Map(TMapAccess::ReadWrite, d)) {
      d.SetPixel(0, 0, *PTransparentColor);
      index = *static_cast<const uint8_t*>(d.Data);
      probe.Unmap(d);
      pIndex = &index;
    }
  }
  BitBltScan0(cnv.Scan0, cnvX, cnvY, aWidth, aHeight, img.Scan0, srcX, srcY, rmSrc, cnv.BytesPerPixel(),
              img.BytesPerPixel(), cnv.RowBytes, cnv.Width(), cnv.Height(), img.RowBytes, img.Width(), img.Height(),
              false, false, pIndex != nullptr ? nullptr : PTransparentColor, pIndex, nullptr);
}

void TRastPainter::BitBltTBitmap_AlphaBlend(TBitmap* CnvBmp, int32_t cnvX, int32_t cnvY, int32_t aWidth,
                                            int32_t aHeight, TBitmap* ImgBmp, int32_t srcX, int32_t srcY,
                                            uint8_t aAlphaValue, const TAlphaColor* PTransparentColor) {
  if (CnvBmp == nullptr || ImgBmp == nullptr || CnvBmp->IsEmpty() || ImgBmp->IsEmpty()) return;
  // A reversed or empty rectangle would be ordered into a strip by the view fit.
  if (aWidth < 1 || aHeight < 1) return;
  const auto is24 = [](TPixelFormat f) { return f == TPixelFormat::RGB || f == TPixelFormat::BGR; };
  if (!is24(CnvBmp->PixelFormat()) || !is24(ImgBmp->PixelFormat())) {
    BitBltTBitmap(CnvBmp, cnvX, cnvY, aWidth, aHeight, ImgBmp, srcX, srcY, rmSrc, PTransparentColor);
    return;
  }
  const TRastViewControler& vc = *TRastViewControler::Instance();
  TRastView view;
  vc.InitialView(view);
  const auto last = [](int32_t a, int32_t n) { return int32_t(std::clamp<int64_t>(int64_t{a} + n - 1, INT32_MIN, INT32_MAX)); };
  vc.RefreshView1(view, srcX, srcY, last(srcX, aWidth), last(srcY, aHeight), cnvX, cnvY, last(cnvX, aWidth),
                  last(cnvY, aHeight));
  // The fit's centres truncate towards zero, which shifts the picture by one pixel for
  // negative positions; the centre is set so that canvas x takes image x + srcX - cnvX.
  view.ZCX = int32_t(std::clamp<int64_t>(int64_t{view.ZCnvCX} + srcX - cnvX, INT32_MIN, INT32_MAX));
  view.ZCY = int32_t(std::clamp<int64_t>(int64_t{view.ZCnvCY} + srcY - cnvY, INT32_MIN, INT32_MAX));
  TBGR24 key;
  if (PTransparentColor != nullptr) key = TRastManager::Instance()->TColorToTBGR24(*PTransparentColor);
  PaintTBitmap_AlphaBlend(nullptr, view, CnvBmp, ImgBmp, nullptr, &aAlphaValue,
                          PTransparentColor != nullptr ? &key : nullptr);
}
