// Raw blocks and raw images of the raster manager: packing bitmaps into raw images and
// unpacking them.
#include <cstring>

#include "FmxApplication.h"
#include "RastManager.h"
#include "RastManagerInternal.h"
#include "RastProcessor.h"
#include "RastTransformer.h"

using RastManagerDetail::QuadTable;
using RastManagerDetail::Queryer;
using RastManagerDetail::RawBytes;
using RastManagerDetail::kMaxRawBytes;

namespace {

bool Is24or32(TPixelFormat f) { return f == TPixelFormat::BGR || f == TPixelFormat::BGRA; }

// Allocates a zero-filled block; null when the size is negative or past the limit.
uint8_t* NewZeroedBlock(int64_t size) {
  // The limit is tested on the 64-bit value before it is narrowed to size_t. A size of 0 passes
  // and gives a non-null pointer to no bytes, which still has to be released with delete[].
  if (size < 0 || size > kMaxRawBytes) return nullptr;
  return new uint8_t[static_cast<size_t>(size)]();
}

// Changes the caller's bitmap itself and does nothing when there is no transformer instance, so
// callers must read width and height after this call and not count on a power of two.
void RegulariseToPowerOf2(TBitmap* aBmp) {
  if (TRastTransformer* t = TRastTransformer::Instance()) t->RegularBitmap_PowerOf2(aBmp);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Raw blocks and raw images

void TRastManager::NewDIB(uint8_t*& pDIB, int32_t strideBytes, int32_t aHeight) const {
  // Each factor is tested on its own because two negative ones would multiply to a positive size.
  // The incoming pointer is overwritten without being freed, so a block it still holds must go
  // through FreeDIB first.
  pDIB = (strideBytes < 0 || aHeight < 0) ? nullptr
                                          : NewZeroedBlock(static_cast<int64_t>(strideBytes) * aHeight);
}

// Only the pointer matters; stride and height are ignored. Nulling it makes a second call
// harmless, since delete[] accepts null.
void TRastManager::FreeDIB(uint8_t*& pDIB, int32_t, int32_t) const {
  delete[] pDIB;
  pDIB = nullptr;
}

// Any block the record holds is released first, so dib must be initialised before the call. Width
// and height are recorded even when no block is made; callers have to test pData to know whether
// there is an image.
void TRastManager::CreateDIB(TImageRaw& dib, int32_t w, int32_t h, TImageType tp) const {
  FreeDIB(dib);
  dib = TImageRaw{};
  dib.ImgTp = itRGB24;
  dib.ImgW = w;
  dib.ImgH = h;
  if (tp != itRGB24 || w <= 0 || h <= 0) return;
  // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes, 15 + 3 = 18, and clearing
  // the two low bits gives 16.
  const int64_t rowBytes = (3 * static_cast<int64_t>(w) + 3) & ~int64_t{3};
  const int64_t size = RawBytes(rowBytes, h);
  if (size < 0) return;  // refused: no data
  dib.pData = NewZeroedBlock(size);
  dib.DataByte = static_cast<uint32_t>(size);
}

// Releases the pixels but keeps type, width and height; the converters reset the whole record
// afterwards for that reason.
void TRastManager::FreeDIB(TImageRaw& dib) const {
  delete[] dib.pData;
  dib.pData = nullptr;
  dib.DataByte = 0;
}

bool TRastManager::TBitmapToDIB(TBitmap* aBmp, TImageRaw& dib, bool AutoSizeInPo2) const {
  FreeDIB(dib);
  dib = TImageRaw{};
  // IsEmpty_TBitmap is true only when both sides are 0 or less, so a 0 x 5 picture has to be
  // caught by the separate side tests.
  if (Queryer().IsEmpty_TBitmap(aBmp) || aBmp->Width() < 1 || aBmp->Height() < 1) return false;
  if (AutoSizeInPo2 && !IsPo2Bmp(aBmp)) RegulariseToPowerOf2(aBmp);

  int32_t bpp;
  if (aBmp->PixelFormat() == TPixelFormat::BGR) {
    dib.ImgTp = itRGB24, bpp = 3;
  } else if (aBmp->PixelFormat() == TPixelFormat::BGRA) {
    dib.ImgTp = itRGBA32, bpp = 4;
  } else {
    return false;
  }
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  // The padding only matters for 3-byte pixels; a 4-byte row is already a multiple of 4.
  const int64_t rowBytes = (static_cast<int64_t>(w) * bpp + 3) & ~int64_t{3};
  const int64_t size = RawBytes(rowBytes, h);
  if (size < 0) return false;

  TBitmapData data;
  // Mapping comes before the allocation, so a failed map leaves no block behind in the record.
  if (!aBmp->Map(TMapAccess::Read, data)) return false;
  dib.pData = NewZeroedBlock(size);
  dib.DataByte = static_cast<uint32_t>(size);
  dib.ImgW = w;
  dib.ImgH = h;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = data.GetScanline(y);
    uint8_t* dst = dib.pData + y * rowBytes;
    if (bpp == 4) {
      std::memcpy(dst, src, static_cast<size_t>(w) * 4);
    } else {
      // 24-bit pixels are turned from blue-first to red-first, while the 32-bit branch keeps the
      // bitmap's byte order. Rows go in top first here, unlike in the overload with an alpha
      // bitmap.
      for (int32_t x = 0; x < w; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
    }
  }
  aBmp->Unmap(data);
  return true;
}

bool TRastManager::TBitmapToDIB(TBitmap* aBmp, TBitmap* aAlphaBmp, TImageRaw& dib, bool AutoSizeInPo2) const {
  FreeDIB(dib);
  dib = TImageRaw{};
  const TRastQueryer& q = Queryer();
  if (q.IsEmpty_TBitmap(aBmp) || q.IsEmpty_TBitmap(aAlphaBmp)) return false;
  // The pixels are read as blue, green, red and the alpha as its blue byte: only 24- and
  // 32-bit pictures can be read that way.
  if (!Is24or32(aBmp->PixelFormat()) || !Is24or32(aAlphaBmp->PixelFormat())) return false;
  if (AutoSizeInPo2 && !IsPo2Bmp(aBmp)) RegulariseToPowerOf2(aBmp);
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  if (w < 1 || h < 1) return false;
  // A mask of another size is resized and turned grey in place, so the caller's alpha bitmap is
  // changed. This follows the power-of-two step because that may alter the size to match.
  if (aAlphaBmp->Width() != w || aAlphaBmp->Height() != h) {
    if (TRastTransformer* t = TRastTransformer::Instance()) t->BmpResize(aAlphaBmp, w, h);
    if (const TRastProcessor* p = TRastProcessor::Instance()) p->GrayScale_TBitmap(aAlphaBmp, gsRGB);
  }
  // Checked again because the transformer may be absent or the steps above may not have produced a
  // usable size and format.
  if (aAlphaBmp->Width() != w || aAlphaBmp->Height() != h || !Is24or32(aAlphaBmp->PixelFormat())) return false;

  const int64_t rowBytes = 4 * static_cast<int64_t>(w);
  const int64_t size = RawBytes(rowBytes, h);
  if (size < 0) return false;
  TBitmapData pic, alpha;
  const bool mappedPic = aBmp->Map(TMapAccess::Read, pic);
  const bool mappedAlpha = aAlphaBmp->Map(TMapAccess::Read, alpha);
  // One of the two maps may have succeeded, so it must be released before leaving.
  if (!mappedPic || !mappedAlpha) {
    aBmp->Unmap(pic);
    aAlphaBmp->Unmap(alpha);
    return false;
  }
  dib.ImgTp = itRGBA32;
  dib.ImgW = w;
  dib.ImgH = h;
  dib.pData = NewZeroedBlock(size);
  dib.DataByte = static_cast<uint32_t>(size);
  // Picture and mask may differ in format, for example 3 bytes against 4, so each source pointer
  // advances by its own step.
  const int32_t picBpp = pic.BytesPerPixel(), alphaBpp = alpha.BytesPerPixel();
  for (int32_t r = 0; r < h; ++r) {
    // Bottom row of the picture first.
    const uint8_t* src = pic.GetScanline(h - 1 - r);
    const uint8_t* a = alpha.GetScanline(h - 1 - r);
    uint8_t* dst = dib.pData + r * rowBytes;
    for (int32_t x = 0; x < w; ++x, src += picBpp, a += alphaBpp, dst += 4)
      dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = a[0];
  }
  aBmp->Unmap(pic);
  aAlphaBmp->Unmap(alpha);
  return true;
}

bool TRastManager::DIBToTBitmap(const TImageRaw& dib, TBitmap* aBmp) const {
  if (Queryer().IsEmpty(dib)) return false;
  if (dib.ImgTp == itRGBA32) {
    ShowMessage("Image Fomate must be RGB24");
    return false;
  }
  if (aBmp == nullptr) return false;
  const int32_t w = dib.ImgW, h = dib.ImgH;
  if (w < 1 || h < 1) return false;
  const int64_t rowBytes = (3 * static_cast<int64_t>(w) + 3) & ~int64_t{3};
  const int64_t size = RawBytes(rowBytes, h);
  // For 5 x 2 pixels the record must declare at least 2 * 16 = 32 bytes, or the row loop would
  // read past the block.
  if (size < 0 || static_cast<int64_t>(dib.DataByte) < size) return false;  // the record lies about its size

  // Bytes are written blue, green, red: a 3-byte target as it is, a 4-byte one opaque,
  // anything else becomes "BGR".
  TPixelFormat f = aBmp->PixelFormat();
  const bool kept = f == TPixelFormat::BGR || f == TPixelFormat::RGB || f == TPixelFormat::BGRA || f == TPixelFormat::RGBA;
  // Refused before the target is touched: a picture its store cannot hold.
  if (BitmapStoreBytes(w, h, kept ? f : TPixelFormat::BGR) < 0) return false;
  if (!kept) {
    aBmp->SetSize(0, 0);
    aBmp->SetPixelFormat(TPixelFormat::BGR);
    f = TPixelFormat::BGR;
  }
  aBmp->SetSize(w, h);
  TBitmapData data;
  if (!aBmp->Map(TMapAccess::Write, data)) return false;
  const bool four = (f == TPixelFormat::BGRA || f == TPixelFormat::RGBA);
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* src = dib.pData + r * rowBytes;
    // The first raw row lands on the bottom row of the bitmap: with h = 3, r = 0 writes row 2 and
    // r = 2 writes row 0.
    uint8_t* dst = data.GetScanline(h - r - 1);
    if (four) {
      for (int32_t x = 0; x < w; ++x, src += 3, dst += 4) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 255;
    } else {
      for (int32_t x = 0; x < w; ++x, src += 3, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
    }
  }
  aBmp->Unmap(data);
  return true;
}

bool TRastManager::DIBToTBitmap(const uint8_t* pDib, int32_t aWidth, int32_t aHeight, int32_t aPxlBits,
                                TBitmap* aBmp) const {
  if (pDib == nullptr || aBmp == nullptr || aWidth < 1 || aHeight < 1) return false;
  TPixelFormat f;
  switch (aPxlBits) {
    case 8: f = TPixelFormat::A; break;
    case 16: f = TPixelFormat::BGR_565; break;
    case 24: f = TPixelFormat::BGR; break;
    case 32: f = TPixelFormat::BGRA; break;
    default: return false;
  }
  // Refused before the target is touched: a picture the store cannot hold.
  if (BitmapStoreBytes(aWidth, aHeight, f) < 0) return false;
  aBmp->SetSize(0, 0);
  aBmp->SetPixelFormat(f);
  aBmp->SetSize(aWidth, aHeight);
  TBitmapData data;
  if (!aBmp->Map(TMapAccess::Write, data)) return false;
  // Source rows are packed without padding: 5 pixels of 24 bits take 15 bytes, not 16. No length
  // is passed in, so the caller must supply srcRow * aHeight readable bytes.
  const size_t srcRow = static_cast<size_t>(aWidth) * static_cast<size_t>(aPxlBits / 8);
  for (int32_t y = 0; y < aHeight; ++y) std::memcpy(data.GetScanline(y), pDib + y * srcRow, srcRow);
  aBmp->Unmap(data);
  return true;
}

// On success the caller owns the block and frees it with FreeDIB. The old pointer value is
// dropped, not released.
bool TRastManager::TBitmapToDIB(TBitmap* aBmp, uint8_t*& pDIB) const {
  pDIB = nullptr;
  if (aBmp == nullptr || aBmp->Width() < 1 || aBmp->Height() < 1) return false;
  const bool is24 = aBmp->PixelFormat() == TPixelFormat::BGR;
  if (!is24 && aBmp->PixelFormat() != TPixelFormat::A) return false;
  const int32_t w = aBmp->Width(), h = aBmp->Height();
  // A 24-bit row is padded to 32 bits, an 8-bit row is not: width 5 gives 16 bytes against 5.
  const int64_t rowBytes = is24 ? Queryer().BytesPerScanline(w, 24, 32) : w;
  const int64_t size = RawBytes(rowBytes, h);
  TBitmapData data;
  if (size < 0 || !aBmp->Map(TMapAccess::Read, data)) return false;
  pDIB = NewZeroedBlock(size);
  // 8-bit pixels are indices, so each is looked up and the blue byte of its colour is stored, not
  // the index itself.
  const TColorTable table = is24 ? TColorTable{} : QuadTable(*aBmp);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = data.GetScanline(y);
    uint8_t* dst = pDIB + y * rowBytes;
    if (is24) std::memcpy(dst, src, static_cast<size_t>(w) * 3);
    else
      for (int32_t x = 0; x < w; ++x) dst[x] = table[src[x]].rgbBlue;
  }
  aBmp->Unmap(data);
  return true;
}

