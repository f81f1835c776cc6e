// Vector kernels of the raster kernel, one source for every instruction set (Highway); the
// best set the processor has is chosen at run time. Each kernel gives the same bytes as the
// plain per-pixel formulas on every set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RastManager.h"
#include "RastProcessor.h"

// Converts the first pixels of in[0, n) to BGR, as ColorHSV2RGB does, several per step;
// returns how many it converted (the caller converts the rest one by one). Writes nothing
// beyond out[n).
size_t RastHsvToBgrBlock(const THSVColor* in, TBGR24* out, size_t n);

// Wheel indices H * 256 + S of the n pixels dx = dx0 ... dx0 + n - 1 of the wheel row at dy
// (radius rad): S = Round(sqrt(dx^2 + dy^2) * 255 / rad), H from atan2(dx, dy) in degrees.
void RastWheelRowIndices(int32_t dx0, int32_t n, int32_t dy, int32_t rad, uint32_t* aIdx);

// The same index as evaluated plainly, in double precision.
uint32_t RastExactWheelIndex(int32_t dx, int32_t dy, int32_t rad);

// Byte kernels of the point and neighbourhood operations. Each does the first bytes of
// [0, n) in whole vectors and returns how many; the caller does the rest one by one.

// p[i] + v saturated to 0 ... 255, for v in -255 ... 255.
size_t RastAddToBytes(uint8_t* p, size_t n, int32_t v);
// p[i] = ~p[i].
size_t RastInvertBytes(uint8_t* p, size_t n);
// d[i] = s[i] | d[i], s[i] & d[i], s[i] ^ d[i], or s[i] & ~d[i] (lmNot).
size_t RastLogicBytes(const uint8_t* s, uint8_t* d, size_t n, TLogicMode aMethod);
// out[i] = a[i] | b[i] | c[i] (aOr) or a[i] & b[i] & c[i]; out overlaps none of the inputs.
size_t RastCombine3Bytes(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, size_t n, bool aOr);

// Difference of BGR pixels s and d, n pixels: a pixel of d whose three channels all lie
// within aTol (B, G, R) of s becomes black, the others keep their bytes (or become aMark
// when aPaint). Returns the pixels done.
size_t RastDifferencePixels(const uint8_t* s, uint8_t* d, size_t n, const uint8_t (&aTol)[3], bool aPaint,
                            const TBGR24& aMark);

// Dichotomy of n BGR pixels: black where (B + G + R) div 3 < aValue, white otherwise.
// Returns the pixels done.
size_t RastDichotomyPixels(uint8_t* p, size_t n, int32_t aValue);

// The image position of canvas columns X + k through a rotated and zoomed view, in double
// precision, each step as the painter's plain loop writes it:
//   dx = (MirrorBase + MirrorSign * x) - CX
//   nx = CX + (dx * VCos - RowX), ny = CY + (RowY + dx * VSin)
//   ux = ImgBase + ImgSign * ((ZCX + (nx - CX) / Scale) - ShiftX)
//   uy = (ZCY + (ny - CY) / Scale) - ShiftY
//   turned image: ex = ux - RotCX, ey = uy - RotCY,
//     ux = RotCX + (ex * ICos - ey * ISin), uy = RotCY + (ICos * ey + ex * ISin)
//   ix = round half even of ux / ScaleX clamped to the int32 range, iy likewise.
struct TRastViewStep {
  double MirrorBase, MirrorSign, CX, CY, VCos, VSin, RowX, RowY, Scale;
  double ImgBase, ImgSign, ZCX, ZCY, ShiftX, ShiftY;
  double RotCX, RotCY, ICos, ISin, ScaleX, ScaleY;
  bool ImgRotated;
};
// Fills ixs[k], iys[k] for the first columns k of [0, n) (x = aX + k); returns how many.
size_t RastViewPositions(const TRastViewStep& aStep, int32_t aX, size_t n, int32_t* ixs, int32_t* iys);

// The instruction set the kernels dispatch to now (a Highway target bit), for tests and
// benchmarks.
int64_t RastSimdTarget();
