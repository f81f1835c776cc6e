// Records, arrays and constants shared by every raster module: the 3- and 4-byte pixels,
// colour and histogram tables, row views and scan-line arrays, the packed raw image, the
// sprite, the logical palette, the bit masks and the blend table. Leans on UtyBase (colour
// value) and the platform bitmap.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FmxBitmap.h"
#include "UtyBase.h"

// ---------------------------------------------------------------------------------------
// Pixels

#pragma pack(push, 1)
// The 3-byte pixel: byte 0 blue, byte 1 green, byte 2 red.
struct TBGR24 {
  uint8_t B = 0;
  uint8_t G = 0;
  uint8_t R = 0;
  friend bool operator==(const TBGR24&, const TBGR24&) = default;
};

// The platform's 4-byte colour quad: blue, green, red, reserved (alpha).
struct tagRGBQUAD {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
  friend bool operator==(const tagRGBQUAD&, const tagRGBQUAD&) = default;
};
#pragma pack(pop)
static_assert(sizeof(TBGR24) == 3);
static_assert(sizeof(tagRGBQUAD) == 4);

using PBGR24 = TBGR24*;
using TRGBQuad = tagRGBQUAD;
using PRGBQuad = tagRGBQUAD*;

// ---------------------------------------------------------------------------------------
// Tables

// Colour table of an 8-bit indexed picture, indexed by the pixel value.
using TColorTable = std::array<tagRGBQUAD, 256>;
using PColorTable = TColorTable*;

// 256 counts indexed by a byte value.
using THistogramTable = std::array<uint32_t, 256>;
using PHistogramTable = THistogramTable*;

// ---------------------------------------------------------------------------------------
// Rows and scan-line arrays

// A row holds at most this many pixels (highest index cMaxRowPixels - 1); the scan-line
// forms of the raster operations refuse wider pictures.
constexpr int32_t cMaxRowPixels = 5000000;

// One row viewed as an array of pixels. The P... types point at the row's first pixel, so
// that a pixel is reached as row[x].
using TConstBGR24s = TBGR24[cMaxRowPixels];
using TConstRGB8s = uint8_t[cMaxRowPixels];
using TConstBGR32s = tagRGBQUAD[cMaxRowPixels];
using PConstBGR24s = TBGR24*;
using PConstRGB8s = uint8_t*;
using PConstBGR32s = tagRGBQUAD*;

// Scan-line arrays: one row pointer per picture row, entry 0 = top row. They own only the
// pointer array, never the pixels.
using TPConstBGR24sArray = std::vector<PConstBGR24s>;
using TPConstRGB8sArray = std::vector<PConstRGB8s>;
using TPConstBGR32sArray = std::vector<PConstBGR32s>;

using TDynBGR24s = std::vector<TBGR24>;
// 32-bit colour integers.
using TDynIntColors = std::vector<int32_t>;
// Rows of colour integers.
using TGridIntColors = std::vector<TDynIntColors>;

// ---------------------------------------------------------------------------------------
// The packed raw image

enum TImageType : uint8_t { itRGB24, itRGBA32 };

// Rows top row first, each padded with zero bytes to a multiple of 4. itRGB24 pixels are
// red, green, blue; itRGBA32 pixels blue, green, red, alpha. The record owns pData
// (allocated with new[], released by FreeDIB or the destructor); it can be moved, not
// copied.
struct TImageRaw {
  TImageType ImgTp = itRGB24;
  int32_t ImgW = 0;
  int32_t ImgH = 0;
  uint8_t* pData = nullptr;
  uint32_t DataByte = 0;

  TImageRaw() = default;
  ~TImageRaw() { delete[] pData; }
  TImageRaw(const TImageRaw&) = delete;
  TImageRaw& operator=(const TImageRaw&) = delete;
  TImageRaw(TImageRaw&& o) noexcept
      : ImgTp(o.ImgTp), ImgW(o.ImgW), ImgH(o.ImgH), pData(o.pData), DataByte(o.DataByte) {
    o.pData = nullptr;
    o.ImgW = o.ImgH = 0;
    o.DataByte = 0;
  }
  TImageRaw& operator=(TImageRaw&& o) noexcept {
    if (this != &o) {
      delete[] pData;
      ImgTp = o.ImgTp, ImgW = o.ImgW, ImgH = o.ImgH, pData = o.pData, DataByte = o.DataByte;
      o.pData = nullptr;
      o.ImgW = o.ImgH = 0;
      o.DataByte = 0;
    }
    return *this;
  }
};
using PImageRaw = TImageRaw*;

// ---------------------------------------------------------------------------------------
// Sprites

// A named picture. The record owns its bitmap.
struct TRastSprite {
  std::string rsFullFileName;
  std::string rsName;
  std::unique_ptr<TBitmap> rsBmp;
};
using PRastSprite = TRastSprite*;

// ---------------------------------------------------------------------------------------
// The platform's logical palette

#pragma pack(push, 1)
struct TPaletteEntry {
  uint8_t peRed = 0;
  uint8_t peGreen = 0;
  uint8_t peBlue = 0;
  uint8_t peFlags = 0;
};

struct TMaxLogPalette {
  uint16_t palVersion = 0;
  uint16_t palNumEntries = 0;
  std::array<TPaletteEntry, 256> palPalEntry{};
};
#pragma pack(pop)
static_assert(sizeof(TPaletteEntry) == 4);
static_assert(sizeof(TMaxLogPalette) == 4 + 256 * 4);
using PMaxLogPalette = TMaxLogPalette*;

// ---------------------------------------------------------------------------------------
// Shared constants

constexpr TBGR24 cWhiteBGR24{255, 255, 255};
constexpr TBGR24 cBlackBGR24{0, 0, 0};
// White and black as colour-table quad integers.
constexpr int32_t cWhiteQuadInt = 0x00FFFFFF;
constexpr int32_t cBlackQuadInt = 0;

// Bit masks of a 1-bit row, indexed by x mod 8: pixel x is bit 7 - x mod 8 of byte x div 8.
constexpr uint8_t cBitSetMasks[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
constexpr uint8_t cBitClearMasks[8] = {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE};

// The blend table: gBlendTable[i][j] = i * j div 255, filled at start-up.
using TBlendTable = std::array<std::array<uint8_t, 256>, 256>;
extern TBlendTable gBlendTable;

// The grey palette made at start-up: version 0x300, 256 entries, entry i = (i, i, i, 0).
extern TMaxLogPalette gGrayPalette;

// Two scratch bitmaps for in-place conversions, alive from start-up to shutdown and
// emptied after each use.
extern TBitmap* gScratchBitmap1;
extern TBitmap* gScratchBitmap2;
