// Stand-in for the framework's bitmap: a plain C++ pixel store with a pixel format, rows
// padded to 4 bytes and straight (not premultiplied) alpha. Mapping hands out the live
// buffer, never a copy, for Read, Write and ReadWrite alike; mappings may nest and stay
// valid until a call replaces the store (see Map). Every size is checked against one limit,
// kMaxBitmapBytes, before anything is allocated. No Qt here: bitmaps can be made before any
// GUI application exists. Drawing on a bitmap goes through Canvas() (FmxCanvas.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FmxTypes.h"

// Every format name of the framework. Real storage and pixel access exist for BGRA (the
// default), RGBA, BGR, RGB, A (8-bit index into a 256-entry colour table), L (1 bit per
// pixel, most significant bit first, set = black) and BGR_565; the others keep a zeroed
// store of their size but read as 0 and ignore writes.
enum class TPixelFormat : uint8_t {
  None, RGB, RGBA, BGR, BGRA, RGBA16, BGR_565, BGRA4, BGR4, BGR5_A1, BGR5, BGR10_A2,
  RGB10_A2, L, LA, LA4, L16, A, R16F, RG16F, RGBA16F, R32F, RG32F, RGBA32F
};

// The format's name as the framework spells it ("BGRA", "BGR_565", ...).
const char* PixelFormatName(TPixelFormat aFormat);
// Bits per stored pixel (1 for L, 0 for None).
int32_t PixelFormatBits(TPixelFormat aFormat);
// True for the formats with real pixel access.
bool IsStoredPixelFormat(TPixelFormat aFormat);

// The one size limit of the library's picture stores: a bitmap, a raw image or a raw block
// holds at most this many bytes. It keeps every pitch, row offset and byte count inside the
// 32-bit fields that carry them (Pitch, DataByte). Sizes are computed in 64 bits and checked
// against it before anything is allocated; a size over it is refused, never wrapped.
inline constexpr int64_t kMaxBitmapBytes = INT32_MAX;

// Bytes of one row of aWidth pixels of the format, padded to a multiple of 4, in 64 bits
// (0 for a negative width or an unknown format).
int64_t BitmapRowBytes(int64_t aWidth, TPixelFormat aFormat);
// Bytes of an aWidth x aHeight store of the format, or -1 when it passes kMaxBitmapBytes.
int64_t BitmapStoreBytes(int64_t aWidth, int64_t aHeight, TPixelFormat aFormat);
// True when aFormat is one of the enumeration's values.
bool IsKnownPixelFormat(TPixelFormat aFormat);

enum class TMapAccess : uint8_t { Read, Write, ReadWrite };

using TBitmapColorTable = std::array<TAlphaColor, 256>;

// One mapping of a bitmap: the live buffer, its pitch, size and format.
struct TBitmapData {
  void* Data = nullptr;
  int32_t Pitch = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  TPixelFormat PixelFormat = TPixelFormat::None;
  TMapAccess Access = TMapAccess::Read;
  const TBitmapColorTable* ColorTable = nullptr;  // for "A": the owner's table
  uint64_t Store = 0;  // which store of the owner was mapped: a stale mapping's Unmap does nothing

  uint8_t* GetScanline(int32_t aRow) const {
    return static_cast<uint8_t*>(Data) + static_cast<ptrdiff_t>(aRow) * Pitch;
  }
  int32_t BytesPerPixel() const { return (PixelFormatBits(PixelFormat) + 7) / 8; }
  // One pixel as a straight-alpha colour. "A" reads its table entry with alpha FF; "L"
  // reads black or white. Coordinates outside the picture read 0 and write nothing.
  TAlphaColor GetPixel(int32_t x, int32_t y) const;
  // "A" stores the index of the matching, else nearest, table entry; "L" sets the bit
  // (black) for colours darker than middle grey.
  void SetPixel(int32_t x, int32_t y, TAlphaColor aColor) const;
};

class TCanvas;

class TBitmap {
public:
  TBitmap();
  // A format outside the enumeration makes a "None" bitmap; a size over kMaxBitmapBytes
  // makes a 0 x 0 one.
  TBitmap(int32_t aWidth, int32_t aHeight, TPixelFormat aFormat = TPixelFormat::BGRA);
  ~TBitmap();
  TBitmap(const TBitmap& aOther);
  TBitmap& operator=(const TBitmap& aOther);

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  TPixelFormat PixelFormat() const { return FFormat; }
  int32_t Pitch() const { return FPitch; }
  int32_t BytesPerPixel() const { return (PixelFormatBits(FFormat) + 7) / 8; }
  // True when the bitmap has no pixels: width or height 0, or the format "None" (which
  // keeps its size but has no store, no pitch and cannot be mapped).
  bool IsEmpty() const { return FWidth <= 0 || FHeight <= 0 || FFormat == TPixelFormat::None; }

  // Same size: nothing changes, the buffer and its address stay. A new size reallocates
  // and zero-fills. Negative sizes count as 0; a size whose store would pass
  // kMaxBitmapBytes is refused and leaves the bitmap 0 x 0.
  void SetSize(int32_t aWidth, int32_t aHeight);
  void SetWidth(int32_t aWidth) { SetSize(aWidth, FHeight); }
  void SetHeight(int32_t aHeight) { SetSize(FWidth, aHeight); }
  // Changes the format, converting the pixels through their colours. A value outside the
  // enumeration is refused (nothing changes); a size the new format cannot hold under
  // kMaxBitmapBytes leaves the bitmap 0 x 0 in the new format.
  void SetPixelFormat(TPixelFormat aFormat);
  // Deep copy of format, size, pixels and colour table, into a new store.
  void Assign(const TBitmap& aSource);
  // Sets the size to 0 x 0.
  void Clear();
  // Fills every pixel with one colour.
  void Clear(TAlphaColor aColor);

  // Hands out the live buffer; fails (false, aData cleared) when the bitmap is empty. The
  // mapping stays valid until a call replaces the store: SetSize with a new size (also
  // SetWidth, SetHeight and Clear()), SetPixelFormat with a new format, Assign and copy
  // assignment, or destruction. Those calls end every mapping of the old store. Clear with
  // a colour, pixel writes and SetColorTable keep the store.
  bool Map(TMapAccess aAccess, TBitmapData& aData);
  // Ends a mapping and clears aData; does nothing else for a mapping of a replaced store.
  void Unmap(TBitmapData& aData);
  int32_t MapCount() const { return FMapCount; }

  // The 256-entry colour table of "A" bitmaps (grey ramp by default, entry i = i,i,i).
  const TBitmapColorTable& ColorTable() const { return FColorTable; }
  void SetColorTable(const TBitmapColorTable& aTable) { FColorTable = aTable; }

  // The store itself (nullptr when empty).
  uint8_t* Bits() { return FStore.empty() ? nullptr : FStore.data(); }
  const uint8_t* Bits() const { return FStore.empty() ? nullptr : FStore.data(); }

  // A canvas drawing on this bitmap's own memory (created on first use).
  TCanvas& Canvas();

private:
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FPitch = 0;
  TPixelFormat FFormat = TPixelFormat::BGRA;
  int32_t FMapCount = 0;
  uint64_t FStoreId = 0;  // changes whenever the store is replaced
  std::vector<uint8_t> FStore;
  TBitmapColorTable FColorTable{};
  struct TCanvasDeleter {
    void operator()(TCanvas* aCanvas) const;  // defined with the canvas
  };
  std::unique_ptr<TCanvas, TCanvasDeleter> FCanvas;
  void Reallocate();
  void ReplaceStore(std::vector<uint8_t>&& aStore);
};

// Pitch of a row: bytes of aWidth pixels of the format, padded to a multiple of 4; 0 when
// that passes kMaxBitmapBytes (no bitmap has such a row).
int32_t BitmapPitch(int32_t aWidth, TPixelFormat aFormat);
// The default colour table: a grey ramp with opaque entries.
const TBitmapColorTable& GreyColorTable();
