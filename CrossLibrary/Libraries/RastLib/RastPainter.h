// The raster painter: puts pixels into a target picture (the canvas). Fills of one colour,
// 1:1 blits with a transparent colour or index, painting a picture (the image) through a
// view by inverse mapping with nearest-neighbour sampling (optionally after the image's own
// transform, through a colour table, from 1-bit pixels or alpha-blended), and the
// colour-selection pictures (the hue-saturation wheel, the HSV ramp and the RGB ramp).
// Each exists on raw buffers (...Scan0) and on platform bitmaps (...TBitmap, which map,
// dispatch by format and unmap). Canvas pixels whose image pixel falls outside the image
// stay untouched. Leans on the view controller, the raster manager and queryer.
//
// Sources by concern: RastPainter.cpp (fills, colour-selection pictures), RastPainterBlit.cpp
// (blits), RastPainterView.cpp (painting through a view).
#pragma once

#include <cstdint>

#include "FmxBitmap.h"
#include "RastTypes.h"
#include "RastViewControler.h"
#include "UtyBase.h"

// Accepted by the blits; every blit copies the source.
enum TRasPaintMode : uint8_t { rmOr, rmXor, rmSrc, rmAnd, rmNotSrc, rmAddition, rmSubtraction };

// The module-wide column tables of the paint loops: image column per canvas column and
// real x per canvas column. Allocated on first use (a program that never paints through a
// view never holds them); canvases wider than the integer table paint nothing.
constexpr int32_t cPaintColumnTableSize = 5000001;
constexpr int32_t cPaintFloatColumnTableSize = 10000001;
// Bytes the tables hold now (0 until a paint through a view needs them).
size_t PaintColumnTablesBytes();

// Which HSV component the ramp of Paint_HSVGradient varies.
enum THSVMode : uint8_t { cHue, cSaturation, cValue };

class TAbstractRastPainter : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TRastPainter : public TAbstractRastPainter, public TCountedSingleton<TRastPainter> {
public:
  TRastPainter();
  ~TRastPainter() override;

  // --- fills on raw buffers ---
  // Every pixel of the (normalised, clamped, inclusive) rectangle, or of the whole buffer
  // when pFillRect is null, receives the colour's bytes in memory order blue, green, red,
  // alpha, as many as the pixel has (8-bit: the blue byte). Pixels wider than 4 bytes get
  // the 4 colour bytes followed by zeros. Nothing for a null buffer, bytes per pixel below
  // 1 or no size.
  void FillScan0(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TAlphaColor aColor,
                 int32_t cnvBytesPerPixel, const TRect* pFillRect) const;
  // 1-bit rows (pixel x is bit 7 - x mod 8 of byte x div 8): opaque black (0xFF000000)
  // clears the bits, any other colour sets them. Without a rectangle whole rows are written;
  // with one, the bits outside its columns keep their values.
  void FillScan0_1Bit(void* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, TAlphaColor aColor,
                      const TRect* pFillRect) const;

  // --- fills on bitmaps ---
  // Maps the bitmap for writing and fills it: "L" bitmaps as 1-bit rows, every format of
  // 8 or more bits per pixel with its own bytes per pixel. Nothing for a bitmap without size.
  void FillTBitmap(TBitmap* aBmp, TAlphaColor aColor, const TRect* pFillRect) const;

  // --- 1:1 blits on raw buffers ---
  // Canvas pixel (x, y) receives image pixel (x + srcX - cnvX, y + srcY - cnvY) inside the
  // clip of the canvas, the requested rectangle and the image; a clip one pixel wide or
  // high copies nothing. With a transparent colour (3- or 4-byte image) image pixels of
  // that colour are skipped; with a transparent index (1-byte image) that index is.
  // Pixels of different sizes copy the smaller size and keep the canvas pixel's other
  // bytes. Overlapping buffers (a bitmap onto itself) copy as if from a snapshot.
  // aPaintMode and pAlphaValue are not looked at.
  void BitBltScan0(uint8_t* CnvScan0, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                   const uint8_t* ImgScan0, int32_t srcX, int32_t srcY, TRasPaintMode aPaintMode,
                   int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel, int32_t cnvRowBytes, int32_t CnvWidth,
                   int32_t CnvHeight, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, bool cnvDIBUpWard,
                   bool ImgDIBUpWard, const TAlphaColor* PTransparentColor, const uint8_t* PTransp8BitIndex,
                   const uint8_t* pAlphaValue) const;
  // The same clip on 1-bit rows; bits outside the clipped columns keep their values.
  void BitBltScan0_1Bit(uint8_t* CnvScan0, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                        const uint8_t* ImgScan0, int32_t srcX, int32_t srcY, int32_t cnvRowBytes, int32_t CnvWidth,
                        int32_t CnvHeight, int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight,
                        bool cnvDIBUpWard, bool ImgDIBUpWard) const;

  // --- 1:1 blits on bitmaps ---
  // Both "L": the 1-bit blit; else both of 8 or more bits per pixel. For an "A" image the
  // transparent colour stands for the index the bitmap would store for it.
  void BitBltTBitmap(TBitmap* CnvBmp, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight, TBitmap* ImgBmp,
                     int32_t srcX, int32_t srcY, TRasPaintMode aPaintMode, const TAlphaColor* PTransparentColor);
  // 24-bit canvas and image: painted 1:1 with the constant alpha (same placement as
  // BitBltTBitmap); other formats: BitBltTBitmap without blending. Nothing for a
  // rectangle under 1 pixel.
  void BitBltTBitmap_AlphaBlend(TBitmap* CnvBmp, int32_t cnvX, int32_t cnvY, int32_t aWidth, int32_t aHeight,
                                TBitmap* ImgBmp, int32_t srcX, int32_t srcY, uint8_t aAlphaValue,
                                const TAlphaColor* PTransparentColor);

  // --- painting through a view on raw buffers ---
  // Each canvas pixel of the view's canvas rectangle, the canvas and the image's canvas box
  // is mapped back to an image pixel (through pImgTransform when it is present) and takes
  // a copy of it when it lies inside the image. Pixels of different sizes copy the smaller
  // size. Nothing for a zero scale of the view or the transform, or a clip right of
  // column 5,000,000. Results are the same at any thread count.
  void PaintScan0(const TImageTransform* pImgTransform, const TRastView& aView, uint8_t* CnvScan0,
                  int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const uint8_t* ImgScan0,
                  int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel,
                  int32_t imgBytesPerPixel, bool cnvDIBUpWard, bool ImgDIBUpWard) const;
  // A 1-bit image: canvas bytes per pixel 0 (1-bit canvas: the bit), 1 (set 255, clear 0),
  // 3 (set black, clear white) or 4 (set 0x00000000, clear 0x7FFFFFFF).
  void PaintScan0_1Bit(const TImageTransform* pImgTransform, const TRastView& aView, uint8_t* CnvScan0,
                       int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const uint8_t* ImgScan0,
                       int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, int32_t CnvBytesPerPixel,
                       int32_t imgBytesPerPixel, bool cnvDIBUpWard, bool ImgDIBUpWard) const;
  // An 8-bit image into a canvas of 3 or more bytes per pixel: the colour-table entry's
  // bytes (blue, green, red, reserved), as many as the canvas pixel has (at most 4).
  void PaintScan0_TColorTable(const TImageTransform* pImgTransform, const TRastView& aView, uint8_t* CnvScan0,
                              int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const uint8_t* ImgScan0,
                              int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel,
                              int32_t imgBytesPerPixel, bool cnvDIBUpWard, bool ImgDIBUpWard,
                              const TColorTable& ImgColorTable) const;
  // A 3-byte canvas blended with a 3- or 4-byte, 8-bit (pImgColorTable) or 1-bit (bytes
  // per pixel 0) image: canvas = T[image][a] + T[canvas][255 - a] per channel. The alpha is
  // the alpha picture's blue byte, else *pImgAlpha; a 4-byte image also multiplies in its
  // own alpha. Image pixels equal to *pTransparentColor are skipped. Without any alpha the
  // image is copied (skipping the transparent colour). Raises EAssertionFailed when the
  // alpha picture's size differs from the image's or a width exceeds 5,000,000.
  void PaintScan0_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView, PBGR24 CnvScan0,
                             int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const TBGR24* ImgScan0,
                             int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel,
                             int32_t imgBytesPerPixel, bool cnvDIBUpWard, bool ImgDIBUpWard,
                             const TBGR24* AlphaScan0, int32_t AlphaRowBytes, int32_t AlphaWidth,
                             int32_t AlphaHeight, int32_t alphaBytesPerPixel, const uint8_t* pImgAlpha,
                             const TBGR24* pTransparentColor, const TColorTable* pImgColorTable);

  // --- painting through a view on bitmaps (mapped, dispatched by format, unmapped) ---
  // Image "RGB"/"BGR" into "BGR"; "RGBA"/"BGRA" into "RGB", "RGBA", "BGR" or "BGRA"; "L"
  // into any (a 1-bit canvas takes the bits); "A" into "RGB"/"BGR" through its colour table
  // or into "A" as indices. Other pairs paint nothing.
  void PaintTBitmap(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp);
  // Canvas "RGB" or "BGR"; image "RGB", "RGBA", "BGR", "BGRA", "L" or "A"; an alpha bitmap
  // ("RGB", "RGBA", "BGR", "BGRA") must have the image's size, else nothing is painted.
  void PaintTBitmap_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* CnvBmp,
                               TBitmap* ImgBmp, TBitmap* AlphaBmp, const uint8_t* pAlphaValue,
                               const TBGR24* pTransparentColor);
  // The plain (unrotated, untransformed) mapping for two 24-bit bitmaps or two "A" bitmaps.
  void PaintBGR24_TBitmap(const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp);
  void PaintRGB8_TBitmap(const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp);

  // --- colour-selection pictures ---
  // Each first fills the whole bitmap with BackgroundColor made opaque, then paints "BGRA",
  // "RGBA" and "BGR" bitmaps row by row; other formats (and "RGB", which has no 24-bit
  // scan-line array) keep only the background and give false, as does a missing or empty
  // bitmap.

  // The hue-saturation wheel at brightness ValueLevel (clamped to 0..255): a disc of radius
  // min(width, height) div 2 centred on (rad, rad), saturation 0 at the centre and 255 on
  // the rim, hue counter-clockwise from the right with the screen's up positive (right red,
  // up 90, left 180, down 270). False when the radius is 0.
  bool Paint_HueSaturationCircle(TBitmap* aBmp, int32_t ValueLevel, TAlphaColor BackgroundColor);
  // A ramp over columns 0..min(width - 1, 255) of one HSV component (cHue: hue
  // MulDivRound(360, column, 255)); later columns keep the background, alpha stays 255.
  bool Paint_HSVGradient(TBitmap* aBmp, THSVMode aHSV, uint16_t aHue, uint8_t aSaturation, uint8_t aValue,
                         TAlphaColor BackgroundColor);
  // Channel = low 8 bits of Round(column * ratio) for every column, so large products wrap;
  // a ratio whose product is not finite gives 0. Alpha stays 255. A bitmap with a size but
  // no area (0 x 5) gives true with nothing painted.
  bool Paint_RGBGradient(TBitmap* aBmp, double ratioR, double ratioG, double ratioB, TAlphaColor BackgroundColor);

  // Empties the reused 8-bit, 24-bit and alpha scan-line arrays.
  void ReturnMemory();

private:
  // Scan-line arrays kept between calls so that their storage is reused.
  TPConstBGR32sArray FPImgLines32;
  TPConstBGR24sArray FPImgLines24;
  TPConstBGR24sArray FPAlphaLines24;
  TPConstRGB8sArray FPImgLines8;
};
