/*
 * Draws shapes by reducing each one to rows of pixels or to single Bresenham pixels in a raw
 * buffer. A thick segment becomes a whole-point polygon that goes to the scan-line fill, a thin
 * one goes to ThinLine, and outlines of polygons, rectangles and ellipses are closed chains of
 * such segments. The helpers in the unnamed namespace locate rows and write colour bytes without
 * testing bounds, so the methods clip first. The painter's one setting is the polygon gap flag;
 * thick lines also pass through a global scratch point buffer, which is copied out before filling.
 */
#include "RastShapePainter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "M2dGlobals.h"
#include "M2dManager.h"
#include "M2dShapeDecoder.h"
#include "RastRowBand.h"

namespace {

// The upper limit of 4 bytes per pixel also keeps TColorBytes inside its four-byte array. ThinLine
// and the row helpers don't repeat this test, so whoever reaches them must have made it.
bool Usable(const TRastCanvasBuffer& c) {
  return c.CnvScan0 != nullptr && c.CnvWidth > 0 && c.CnvHeight > 0 && c.cBytesPerPixel >= 1 &&
         c.cBytesPerPixel <= 4;
}

// With cnvDIBUpWard and a height of 10, picture row 0 is stored row 9. The row is widened before
// the multiplication so that the byte offset of a large picture doesn't overflow 32 bits. y must
// already lie inside the picture.
uint8_t* RowOf(const TRastCanvasBuffer& c, int32_t y) {
  const int32_t row = c.cnvDIBUpWard ? c.CnvHeight - 1 - y : y;
  return c.CnvScan0 + static_cast<ptrdiff_t>(row) * c.cnvRowBytes;
}

// The colour's bytes in memory order, little-endian whatever the host.
struct TColorBytes {
  uint8_t Bytes[4];
  int32_t Count;
  // Shifting instead of copying the integer's memory makes the order independent of the host:
  // 0x11223344 with a count of 3 is written as 44 33 22.
  explicit TColorBytes(uint32_t aColor, int32_t aCount) : Count(aCount) {
    for (int i = 0; i < 4; ++i) Bytes[i] = static_cast<uint8_t>(aColor >> (8 * i));
  }
  void Put(uint8_t* p) const {
    for (int32_t i = 0; i < Count; ++i) p[i] = Bytes[i];
  }
};

// Pixels x0 ... x1 (inclusive, already inside the picture) of one row.
void PutSpan(const TRastCanvasBuffer& c, int32_t y, int32_t x0, int32_t x1, const TColorBytes& color) {
  uint8_t* p = RowOf(c, y) + static_cast<ptrdiff_t>(x0) * c.cBytesPerPixel;
  if (c.cBytesPerPixel == 1) {
    std::memset(p, color.Bytes[0], static_cast<size_t>(x1 - x0 + 1));
    return;
  }
  for (int32_t x = x0; x <= x1; ++x, p += c.cBytesPerPixel) color.Put(p);
}

// Whole points of a floating-point outline, a point equal to the one kept before it dropped.
void RoundOutline(const TConstFPoints& aPts, int32_t aCount, std::vector<TPoint>& aOut) {
  aOut.clear();
  aOut.reserve(static_cast<size_t>(aCount));
  for (int32_t i = 0; i < aCount; ++i) {
    const TPoint p{Round(aPts[i].X), Round(aPts[i].Y)};
    if (aOut.empty() || !(aOut.back() == p)) aOut.push_back(p);
  }
}

}  // namespace

void TRastShapePainter::SetPixel(const TRastCanvasBuffer& aCnv, int32_t aX, int32_t aY, uint32_t aColor) const {
  if (!Usable(aCnv) || aX < 0 || aY < 0 || aX >= aCnv.CnvWidth || aY >= aCnv.CnvHeight) return;
  TColorBytes(aColor, aCnv.cBytesPerPixel).Put(RowOf(aCnv, aY) + static_cast<ptrdiff_t>(aX) * aCnv.cBytesPerPixel);
}

void TRastShapePainter::ThinLine(const TRastCanvasBuffer& aCnv, int32_t sX, int32_t sY, int32_t eX, int32_t eY,
                                 uint32_t aColor) const {
  const int32_t w = aCnv.CnvWidth, h = aCnv.CnvHeight;
  // Both ends beyond the same side means that no part of the segment can touch the picture, so the
  // clipper isn't needed.
  if ((sX < 0 && eX < 0) || (sX >= w && eX >= w) || (sY < 0 && eY < 0) || (sY >= h && eY >= h)) return;
  if (!TM2dManager::Instance()->ClipRect_Integer(0, 0, w - 1, h - 1, sX, sY, eX, eY)) return;
  // The clipped ends can still lie a pixel outside the picture, so every pixel goes
  // through the bounds test; pixels inside are the plain Bresenham ones.
  const TColorBytes color(aColor, aCnv.cBytesPerPixel);
  // Two 32-bit coordinates can differ by more than 32 bits can hold, hence the 64-bit distances.
  const int64_t dx = std::llabs(static_cast<int64_t>(eX) - sX), dy = std::llabs(static_cast<int64_t>(eY) - sY);
  const int32_t stepX = eX >= sX ? 1 : -1, stepY = eY >= sY ? 1 : -1;
  const bool xMajor = dx >= dy;
  const int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  // Starting at half the major distance centres the minor steps. From (0,0) to (4,2), err starts
  // at 2 and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2). A segment of zero length still runs
  // the loop once and sets its single pixel.
  int64_t err = major / 2;
  int64_t x = sX, y = sY;
  for (int64_t i = 0; i <= major; ++i) {
    if (x >= 0 && y >= 0 && x < w && y < h)
      color.Put(RowOf(aCnv, static_cast<int32_t>(y)) + x * aCnv.cBytesPerPixel);
    err -= minor;
    if (err < 0) {
      err += major;
      if (xMajor) y += stepY; else x += stepX;
    }
    if (xMajor) x += stepX; else y += stepY;
  }
}

void TRastShapePainter::Line(const TRastCanvasBuffer& aCnv, int32_t lineSX, int32_t lineSY, int32_t lineEX,
                             int32_t lineEY, int32_t aPenWidth, uint32_t aPenColor, TLineEndType aLineEndType) const {
  if (!Usable(aCnv)) return;
  // Widths of zero and below also land here, and the line end type has no effect on a thin line.
  if (aPenWidth <= 1) {
    ThinLine(aCnv, lineSX, lineSY, lineEX, lineEY, aPenColor);
    return;
  }
  // A decoder that would pass the shared buffer's capacity refuses (false): then nothing.
  TM2dShapeDecoder& decoder = *TM2dShapeDecoder::Instance();
  TConstFPoints& pts = *gScratchFPoints;
  int32_t count = 0;
  bool ok = false;
  switch (aLineEndType) {
    case leRound:
      ok = decoder.RndLineToPolygon(lineSX, lineSY, lineEX, lineEY, aPenWidth, nullptr, 0, pts, count);
      break;
    case leSqrExtend:
      ok = decoder.SqrLineToPolygon_Extend(lineSX, lineSY, lineEX, lineEY, aPenWidth, 0, pts, count);
      break;
    case leSqrFlat:
      ok = decoder.SqrLineToPolygon_NoExtend(lineSX, lineSY, lineEX, lineEY, aPenWidth, 0, pts, count);
      break;
    case leShape: return;
  }
  // The count is checked against the buffer before any point is read from it.
  if (!ok || count <= 0 || count > TConstFPoints::Capacity) return;
  std::vector<TPoint> outline;
  RoundOutline(pts, count, outline);
  FillPolygon(aCnv, outline.data(), static_cast<int32_t>(outline.size()), aPenColor);
}

void TRastShapePainter::PolyLine(const TRastCanvasBuffer& aCnv, const TConstPoints& aPolyLine, int32_t startID,
                                 int32_t pointNum, int32_t aPenWidth, uint32_t aPenColor, int32_t /*aLineHeight*/) const {
  if (!TConstPoints::ValidRange(startID, pointNum)) return;
  // One segment fewer than there are points, so a single point draws nothing. Line tests the
  // canvas itself for each segment.
  for (int32_t i = startID; i + 1 < startID + pointNum; ++i)
    Line(aCnv, aPolyLine[i].X, aPolyLine[i].Y, aPolyLine[i + 1].X, aPolyLine[i + 1].Y, aPenWidth, aPenColor, leRound);
}

void TRastShapePainter::OutlinePoints(const TRastCanvasBuffer& aCnv, const TPoint* aPoints, int32_t pointNum,
                                      int32_t aPenWidth, uint32_t aPenColor) const {
  for (int32_t i = 0; i < pointNum; ++i) {
    const TPoint& a = aPoints[i];
    // The remainder leads the last point back to the first, which closes the outline.
    const TPoint& b = aPoints[(i + 1) % pointNum];
    Line(aCnv, a.X, a.Y, b.X, b.Y, aPenWidth, aPenColor, leRound);
  }
}

void TRastShapePainter::Polygon_Outline(const TRastCanvasBuffer& aCnv, const TConstPoints& aPolygon, int32_t startID,
                                        int32_t pointNum, uint32_t aPenColor) const {
  if (!Usable(aCnv) || pointNum < 2 || !TConstPoints::ValidRange(startID, pointNum)) return;
  OutlinePoints(aCnv, &aPolygon[startID], pointNum, 1, aPenColor);
}

void TRastShapePainter::Polygon(const TRastCanvasBuffer& aCnv, const TConstPoints& aPolygon, int32_t startID,
                                int32_t pointNum, int32_t aPenWidth, uint32_t aPenColor, uint32_t aBrushColor,
                                bool isSolid) const {
  if (!Usable(aCnv) || pointNum <= 2 || !TConstPoints::ValidRange(startID, pointNum)) return;
  if (!isSolid) {
    OutlinePoints(aCnv, &aPolygon[startID], pointNum, 1, aPenColor);
    return;
  }
  // The fill comes first so that the pen covers the border pixels the two share.
  FillPolygon(aCnv, &aPolygon[startID], pointNum, aBrushColor);
  if (aPenWidth >= 1) OutlinePoints(aCnv, &aPolygon[startID], pointNum, aPenWidth, aPenColor);
}

void TRastShapePainter::FillPolygon(const TRastCanvasBuffer& aCnv, const TPoint* aPoints, int32_t pointNum,
                                    uint32_t aBrushColor) const {
  if (!Usable(aCnv) || aPoints == nullptr || pointNum <= 2) return;
  int32_t minY = aPoints[0].Y, maxY = aPoints[0].Y;
  for (int32_t i = 1; i < pointNum; ++i) minY = std::min(minY, aPoints[i].Y), maxY = std::max(maxY, aPoints[i].Y);
  // Clamping the rows here bounds the work by the picture height, however far the polygon reaches.
  const int32_t y0 = std::max(minY, 0), y1 = std::min(maxY, aCnv.CnvHeight - 1);
  if (y0 > y1) return;
  const TColorBytes color(aBrushColor, aCnv.cBytesPerPixel);
  const bool fixGap = FFixPolygonGap;
  const int32_t lastX = aCnv.CnvWidth - 1;
  // Each row's crossings depend only on the polygon and the row, so bands of rows fill
  // independently and give the same pixels at any thread count.
  ForEachRowBand(y1 - y0 + 1, int64_t{pointNum} * 4, [&](int32_t b0, int32_t b1) {
    std::vector<int64_t> xs;
    for (int32_t y = y0 + b0; y < y0 + b1; ++y) {
      xs.clear();
      for (int32_t i = 0; i < pointNum; ++i) {
        const TPoint& s = aPoints[i];
        const TPoint& e = aPoints[i + 1 == pointNum ? 0 : i + 1];
        const int32_t lo = std::min(s.Y, e.Y), hi = std::max(s.Y, e.Y);
        // Leaving out the upper end counts a vertex once where the outline passes through it,
        // which keeps the crossings paired. A square from (0,0) to (4,3) gets crossings 0 and 4 on
        // rows 1 to 3 and none on row 0; with the gap flag its top edge supplies 0 and 4 there.
        if (lo < y && hi >= y) {
          // The test above guarantees ends of different height, so the divisor isn't zero. Edge
          // (0,0)-(10,4) at row 2 gives 2 * 10 / 4 = 5. Doubles hold the differences that would
          // overflow 32 bits.
          const double t = (static_cast<double>(y) - s.Y) * (static_cast<double>(e.X) - s.X) /
                           (static_cast<double>(e.Y) - s.Y);
          xs.push_back(Round64(static_cast<double>(s.X) + t));
        } else if (fixGap && s.Y == y && e.Y == y) {
          xs.push_back(s.X);
          xs.push_back(e.X);
        }
      }
      // Crossings arrive in edge order, while the pairing below needs them from left to right.
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        // A span wholly outside turns inside out and is skipped: -9 to -3 becomes a = 0, b = -3.
        const int64_t a = std::max<int64_t>(xs[k], 0), b = std::min<int64_t>(xs[k + 1], lastX);
        if (a <= b) PutSpan(aCnv, y, static_cast<int32_t>(a), static_cast<int32_t>(b), color);
      }
    }
  });
}

void TRastShapePainter::Rectangle(const TRastCanvasBuffer& aCnv, int32_t aLeft, int32_t aTop, int32_t aRight,
                                  int32_t aBottom, int32_t aPenWidth, uint32_t aPenColor, uint32_t aBrushColor) const {
  if (!Usable(aCnv)) return;
  const int64_t l = std::min(aLeft, aRight), r = std::max(aLeft, aRight);
  const int64_t t = std::min(aTop, aBottom), b = std::max(aTop, aBottom);
  const int64_t x0 = std::max<int64_t>(l, 0), x1 = std::min<int64_t>(r, aCnv.CnvWidth - 1);
  const int64_t yA = std::max<int64_t>(t, 0), yB = std::min<int64_t>(b, aCnv.CnvHeight - 1);
  const TColorBytes color(aBrushColor, aCnv.cBytesPerPixel);
  // Rows are written directly, so the top row is filled too, with no dependence on the polygon
  // crossing rule. A box above or below the picture leaves yA > yB and the loop empty.
  if (x0 <= x1)
    for (int64_t y = yA; y <= yB; ++y)
      PutSpan(aCnv, static_cast<int32_t>(y), static_cast<int32_t>(x0), static_cast<int32_t>(x1), color);
  if (aPenWidth >= 1) {
    // The corners are the unclipped ones; clipped corners would draw a false pen line along the
    // picture's border. They came from 32-bit values, so the casts lose nothing.
    const TPoint corners[4] = {{static_cast<int32_t>(l), static_cast<int32_t>(t)},
                               {static_cast<int32_t>(r), static_cast<int32_t>(t)},
                               {static_cast<int32_t>(r), static_cast<int32_t>(b)},
                               {static_cast<int32_t>(l), static_cast<int32_t>(b)}};
    OutlinePoints(aCnv, corners, 4, aPenWidth, aPenColor);
  }
}

void TRastShapePainter::Ellipse(const TRastCanvasBuffer& aCnv, int32_t aLeft, int32_t aTop, int32_t aRight,
                                int32_t aBottom, int32_t aPenWidth, uint32_t aPenColor, uint32_t aBrushColor,
                                bool isSolid) const {
  if (!Usable(aCnv)) return;
  const double l = std::min(aLeft, aRight), r = std::max(aLeft, aRight);
  const double t = std::min(aTop, aBottom), b = std::max(aTop, aBottom);
  // Halves are kept: a box from 0 to 5 has its centre at 2.5.
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  // About one vertex per two pixels of perimeter, at least 16, at most 4096.
  const double perimeter = 2 * std::numbers::pi * std::max(rx, ry);
  // A box 100 wide and 40 high has a larger radius of 50, a perimeter of about 314 and so 157
  // vertices; a radius of 5 is raised to 16.
  const int32_t n = static_cast<int32_t>(std::clamp(perimeter / 2, 16.0, 4096.0));
  std::vector<TPoint> pts;
  pts.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    const TPoint p{Round(cx + rx * std::cos(a)), Round(cy + ry * std::sin(a))};
    if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
  }
  // Neighbours were compared while adding, but the last vertex can still round onto the first. A
  // box of a single point ends with one vertex, and then neither fill nor outline draws.
  if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  const int32_t count = static_cast<int32_t>(pts.size());
  if (isSolid) FillPolygon(aCnv, pts.data(), count, aBrushColor);
  if (aPenWidth >= 1 && count >= 2) OutlinePoints(aCnv, pts.data(), count, aPenWidth, aPenColor);
}

// Output vertex i belongs to input vertex i, where edges i - 1 and i meet. nPolygon must not be
// the same buffer as aPolygon, since later vertices still read input points whose places have
// already been written.
void TRastShapePainter::PolygonBuffer(const TConstPoints& aPolygon, int32_t pointNum, int32_t aOffset,
                                      TConstPoints& nPolygon, int32_t& npointNum) const {
  npointNum = 0;
  if (pointNum < 3 || !TConstPoints::ValidRange(0, pointNum)) return;
  auto shifted = [&](int32_t i, double& px, double& py, double& dx, double& dy) {
    const TPoint& a = aPolygon[i];
    const TPoint& b = aPolygon[(i + 1) % pointNum];
    dx = static_cast<double>(b.X) - a.X, dy = static_cast<double>(b.Y) - a.Y;
    const double len = std::hypot(dx, dy);
    // The unit normal is the edge direction turned by a quarter: edge (0,0)-(4,0) has normal
    // (0,-1). An edge of zero length gets a zero normal and stays in place, which avoids dividing
    // by zero.
    const double nx = len > 0 ? dy / len : 0, ny = len > 0 ? -dx / len : 0;
    px = a.X + nx * aOffset, py = a.Y + ny * aOffset;
  };
  for (int32_t i = 0; i < pointNum; ++i) {
    double p1x, p1y, d1x, d1y, p2x, p2y, d2x, d2y;
    shifted((i + pointNum - 1) % pointNum, p1x, p1y, d1x, d1y);
    shifted(i, p2x, p2y, d2x, d2y);
    const double den = d1x * d2y - d1y * d2x;
    double x = p2x, y = p2y;
    if (std::fabs(den) > 1e-12) {
      // Solves for the point on the previous shifted line that also lies on the current one. For
      // the square (0,0), (4,0), (4,4), (0,4) and offset 1, vertex 1 has p1 = (0,-1), d1 = (4,0),
      // p2 = (5,0), d2 = (0,4), so den = 16, u = 20 / 16 = 1.25 and the result is (5,-1).
      const double u = ((p2x - p1x) * d2y - (p2y - p1y) * d2x) / den;
      x = p1x + u * d1x, y = p1y + u * d1y;
    }
    nPolygon[i] = TPoint{Round(x), Round(y)};
  }
  npointNum = pointNum;
}
