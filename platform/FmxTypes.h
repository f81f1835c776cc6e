// Value types the platform's drawing interfaces speak: the 32-bit colour, float points and
// rectangles, and the 3 x 3 canvas matrix. Plain C++.
#pragma once

#include <cstdint>

#include "UtyBase.h"  // TAlphaColor

namespace TAlphaColors {
constexpr TAlphaColor Null = 0x00000000;
constexpr TAlphaColor Black = 0xFF000000;
constexpr TAlphaColor White = 0xFFFFFFFF;
constexpr TAlphaColor Red = 0xFFFF0000;
constexpr TAlphaColor Lime = 0xFF00FF00;
constexpr TAlphaColor Blue = 0xFF0000FF;
constexpr TAlphaColor Gray = 0xFF808080;
}  // namespace TAlphaColors

struct TPointF {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

struct TRectF {
  float Left = 0;
  float Top = 0;
  float Right = 0;
  float Bottom = 0;
  float Width() const { return Right - Left; }
  float Height() const { return Bottom - Top; }
  friend bool operator==(const TRectF&, const TRectF&) = default;
};

// Affine 3 x 3 matrix acting on row vectors (x, y, 1): x' = x*m11 + y*m21 + m31.
struct TMatrix {
  float m11 = 1, m12 = 0, m13 = 0;
  float m21 = 0, m22 = 1, m23 = 0;
  float m31 = 0, m32 = 0, m33 = 1;
  static TMatrix Identity() { return {}; }
  static TMatrix Translation(float dx, float dy) {
    TMatrix m;
    m.m31 = dx;
    m.m32 = dy;
    return m;
  }
  friend bool operator==(const TMatrix&, const TMatrix&) = default;
};
