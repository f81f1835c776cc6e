// Painting an image into a canvas through a view: inverse mapping with nearest-neighbour
// sampling in four loops (transform or not, view rotated/mirrored or not), with the pixel
// operation (copy, colour table, 1-bit, alpha blend) as a template parameter so that the
// inner loops never test it. Rows of the clip run in bands (ForEachRowBand).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "RastPainter.h"
#include "RastPainterMapping.h"
#include "RastRowBand.h"
#include "RastSimd.h"

namespace {

// Paints by walking canvas pixels and asking which image pixel lands on each one. A paint method
// checks its arguments, lets PrepareMapping turn view and transform into a clip, a loop choice and
// lookup tables, wraps the image in a TImageSource, then hands mapping and pixel operation to
// RunMapping, which feeds PaintRow. PaintRow computes positions and the operation moves the bytes.
// The order matters: the column tables are shared by the calls in this module, so a prepared
// mapping has to be painted before another one is prepared. While rows are painted, the mapping
// and the tables are read and not changed.
constexpr double kDegToRad = std::numbers::pi / 180.0;

// ---------------------------------------------------------------------------------------
// The module-wide column tables, allocated on first use. The pages are written only for
// the columns a call uses.

struct TColumnTables {
  std::unique_ptr<int32_t[]> Ints;
  std::unique_ptr<float[]> Floats;
};
// The buffers stay allocated once created, but their contents belong to the latest PrepareMapping.
// TPaintMapping keeps bare pointers into them, so preparing a second mapping overwrites the
// columns of the first.
TColumnTables gColumnTables;

int32_t* IntColumnTable() {
  // The entries start out indeterminate instead of zeroed, so a reader may index just the range
  // that PrepareMapping has filled for the current call. Zeroing would touch all 20,000,004 bytes
  // even for a small canvas.
  if (!gColumnTables.Ints) gColumnTables.Ints = std::make_unique_for_overwrite<int32_t[]>(cPaintColumnTableSize);
  return gColumnTables.Ints.get();
}
float* FloatColumnTable() {
  if (!gColumnTables.Floats)
    gColumnTables.Floats = std::make_unique_for_overwrite<float[]>(cPaintFloatColumnTableSize);
  return gColumnTables.Floats.get();
}

// Round half to even for values the paint geometry keeps far inside the int64 range.
inline int64_t RoundNear(double v) { return std::lrint(v); }

// Casting to unsigned folds the test for negative values into the upper bound: -1 becomes 2^64 - 1
// and fails against any width. This needs w and h to be positive, which PrepareMapping makes sure
// of, because a negative size would turn into a huge limit.
inline bool InImage(int64_t ix, int64_t iy, int32_t w, int32_t h) {
  return static_cast<uint64_t>(ix) < static_cast<uint64_t>(w) && static_cast<uint64_t>(iy) < static_cast<uint64_t>(h);
}

// For a bottom-up buffer row 0 is the last one in memory: with height 10, y = 0 gives row 9. The
// row number is widened before the multiplication, so the offset of a large picture doesn't
// overflow 32 bits.
inline uint8_t* RowOf(uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, int32_t y) {
  return scan0 + static_cast<ptrdiff_t>(upward ? height - 1 - y : y) * rowBytes;
}
inline const uint8_t* RowOf(const uint8_t* scan0, int32_t rowBytes, int32_t height, bool upward, int32_t y) {
  return scan0 + static_cast<ptrdiff_t>(upward ? height - 1 - y : y) * rowBytes;
}

// ---------------------------------------------------------------------------------------
// The mapping of one paint call: clip rectangle, loop, view and transform terms, tables.

enum class TLoop : uint8_t { Plain, Rotated, Transform, TransformRotated };

// Filled by PrepareMapping and passed on as const, so bands of rows can read one instance
// together. The starting values describe an empty clip (Right and Bottom at -1).
struct TPaintMapping {
  TLoop Loop = TLoop::Plain;
  int32_t Left = 0, Top = 0, Right = -1, Bottom = -1;  // clip, inclusive
  int32_t ImgW = 0, ImgH = 0;
  // view
  double ZCX = 0, ZCY = 0, CnvCX = 0, CnvCY = 0, Scale = 1;
  bool Mirror = false;
  double VCos = 1, VSin = 0;  // of the negated view angle
  // transform
  double ShiftX = 0, ShiftY = 0, RotCX = 0, RotCY = 0, ScaleX = 1, ScaleY = 1;
  bool ImgMirror = false, ImgRotated = false;
  double ICos = 1, ISin = 0;  // of the negated image angle
  // Plain and Rotated: image column of canvas column ColMin + i; Rotated also keeps image
  // rows of rounded canvas rows RowMin + j. Transform: real x of canvas column Left + i.
  const int32_t* Cols = nullptr;
  // For a turned view these are un-rotated canvas columns. They may be negative or lie beyond the
  // canvas, so the table is indexed with column - ColMin and not with the column itself.
  int32_t ColMin = 0, ColMax = -1;
  std::vector<int32_t> Rows;
  // Goes with Rows in the same way as ColMin goes with Cols: the image row for canvas row v is
  // Rows[v - RowMin], and RowMin may be negative.
  int32_t RowMin = 0;
  // Plain: how many columns from Left + i on take consecutive image columns.
  std::vector<int32_t> RunLengths;
  const float* RealXs = nullptr;

  // Inverse of the view without its rotation: the distance from the canvas centre is divided by
  // the scale and added to the view centre. With ZCX 100, CnvCX 50 and Scale 2, canvas column 54
  // gives 100 + 4 / 2 = 102. Scale must not be zero, which PrepareMapping checks before any call.
  int32_t CanvasToRealX(int64_t x) const { return Round(ZCX + (double(x) - CnvCX) / Scale); }
  int32_t CanvasToRealY(int64_t y) const { return Round(ZCY + (double(y) - CnvCY) / Scale); }
};

// Sets up the mapping; false when nothing is to be painted.
bool PrepareMapping(const TImageTransform* pImgTransform, const TRastView& aView, int32_t CnvWidth,
                    int32_t CnvHeight, int32_t ImgWidth, int32_t ImgHeight, TPaintMapping& m) {
  // Sizes below 1 are refused first because the code below uses ImgWidth - 1 and ImgHeight - 1 as
  // corner coordinates, and the unsigned range tests in PaintRow rely on positive image sizes.
  if (CnvWidth < 1 || CnvHeight < 1 || ImgWidth < 1 || ImgHeight < 1) return false;
  const TRastViewControler& vc = *TRastViewControler::Instance();
  // When this is true pImgTransform is dereferenced below without a further null check. When it is
  // false the transform is ignored entirely and one of the two table-driven loops is chosen.
  const bool transform = vc.HasTransformData(pImgTransform);
  // A zero scale would divide by zero in every loop: nothing to paint.
  if (IsEqual(aView.ScaleCanvasDivReal, 0) || !std::isfinite(aView.ScaleCanvasDivReal)) return false;
  // PaintRow divides by both image scales as its last step, so a zero in either one has to end the
  // call here.
  if (transform && (IsEqual(pImgTransform->ImgScaleX, 0) || IsEqual(pImgTransform->ImgScaleY, 0))) return false;

  // The image's bounding box on the canvas, taken from its first and last pixel. For a turned
  // image the box also covers canvas pixels that miss the image, which is why PaintRow still tests
  // positions.
  int32_t bMinX, bMinY, bMaxX, bMaxY;
  if (transform)
    vc.ImageToCanvasMinMax(aView, pImgTransform, 0, 0, ImgWidth - 1, ImgHeight - 1, bMinX, bMinY, bMaxX, bMaxY);
  else
    vc.RealToCanvasMinMax(aView, 0, 0, ImgWidth - 1, ImgHeight - 1, bMinX, bMinY, bMaxX, bMaxY);
  // The clip is the overlap of view rectangle, canvas and image box, with inclusive edges. For a
  // canvas 800 wide, a view rectangle from 100 to 900 and an image box from -20 to 500, Left is
  // max(100, 0, -20) = 100 and Right is min(799, 900, 500) = 500.
  m.Left = std::max({aView.ZCnvMinX, 0, bMinX});
  m.Top = std::max({aView.ZCnvMinY, 0, bMinY});
  m.Right = std::min({CnvWidth - 1, aView.ZCnvMaxX, bMaxX});
  m.Bottom = std::min({CnvHeight - 1, aView.ZCnvMaxY, bMaxY});
  // The comparisons are strict, so a clip one pixel wide or high paints nothing, just like an
  // empty one. Past this point the clip has at least two columns and two rows.
  if (!(m.Top < m.Bottom && m.Left < m.Right)) return false;
  // The column tables hold canvas columns 0 .. 5,000,000.
  if (m.Right >= cPaintColumnTableSize) return false;

  m.ImgW = ImgWidth, m.ImgH = ImgHeight;
  m.ZCX = aView.ZCX, m.ZCY = aView.ZCY, m.CnvCX = aView.ZCnvCX, m.CnvCY = aView.ZCnvCY;
  m.Scale = aView.ScaleCanvasDivReal;
  m.Mirror = aView.ViewMirrorX != 0;
  // An angle that counts as zero gets the exact values 1 and 0 for cosine and sine below. A view
  // that is mirrored but not rotated still takes the turned loop, and this keeps its positions
  // free of trigonometric rounding.
  const bool rotated = !IsEqual(aView.ViewDegree, 0);
  const bool viewTurned = rotated || m.Mirror;
  // The sign is reversed because painting runs from the canvas back to the image. At 90 degrees
  // VCos is about 0 and VSin about -1, so a pixel 10 to the right of the canvas centre comes from
  // a point 10 above it in canvas rows (ny = CnvCY - 10).
  const double vr = -double(aView.ViewDegree) * kDegToRad;
  m.VCos = rotated ? std::cos(vr) : 1.0;
  m.VSin = rotated ? std::sin(vr) : 0.0;
  if (transform) {
    const TImageTransform& t = *pImgTransform;
    m.ShiftX = t.ImgShiftX, m.ShiftY = t.ImgShiftY, m.RotCX = t.ImgRotMrCX, m.RotCY = t.ImgRotMrCY;
    m.ScaleX = t.ImgScaleX, m.ScaleY = t.ImgScaleY;
    m.ImgMirror = t.ImgMirrorX != 0;
    // Decides in both transform loops whether the rotation step runs at all. ICos and ISin are
    // computed in either case, but without rotation they have no effect on the positions.
    m.ImgRotated = !IsEqual(t.ImgZRotateDegree, 0);
    const double ir = -double(t.ImgZRotateDegree) * kDegToRad;
    m.ICos = std::cos(ir), m.ISin = std::sin(ir);
  }

  if (!transform && !viewTurned) {
    m.Loop = TLoop::Plain;
    int32_t* cols = IntColumnTable();
    m.ColMin = m.Left, m.ColMax = m.Right;
    // Without rotation a column maps to the same image column in every row, so the division is
    // done once per column here instead of once per pixel. Values may lie outside the image;
    // PaintRow filters them.
    for (int32_t x = m.Left; x <= m.Right; ++x) cols[x - m.Left] = m.CanvasToRealX(x);
    m.Cols = cols;
    const int32_t n = m.Right - m.Left + 1;
    m.RunLengths.resize(size_t(n));
    // Run lengths are built from right to left, since each one extends its right neighbour's.
    // Image columns 4, 5, 6, 6, 7 give lengths 3, 2, 1, 2, 1: the repeated 6 breaks the run. The
    // last column has no neighbour and starts with 1.
    m.RunLengths[size_t(n - 1)] = 1;
    for (int32_t i = n - 2; i >= 0; --i)
      m.RunLengths[size_t(i)] = cols[i + 1] == cols[i] + 1 ? m.RunLengths[size_t(i + 1)] + 1 : 1;
  } else if (!transform) {
    m.Loop = TLoop::Rotated;
    // The clip's corners un-mirrored and un-rotated give the canvas columns and rows that
    // the pixels map to; the tables are indexed from their least values.
    const double cx[4] = {double(m.Left), double(m.Right), double(m.Right), double(m.Left)};
    // Rotation and mirroring are affine, so the extremes over the whole clip occur at its corners.
    // Four points are therefore enough to size both tables.
    const double cy[4] = {double(m.Top), double(m.Top), double(m.Bottom), double(m.Bottom)};
    double loX = 0, hiX = 0, loY = 0, hiY = 0;
    for (int i = 0; i < 4; ++i) {
      // Mirrors about the canvas centre column: with CnvCX 50, column 10 becomes 90. The mirror
      // comes before the rotation, and PaintRow has to keep the same order or its lookups would
      // miss the range computed here.
      const double x = m.Mirror ? 2.0 * m.CnvCX - cx[i] : cx[i];
      const double dx = x - m.CnvCX, dy = cy[i] - m.CnvCY;
      const double nx = m.CnvCX + (dx * m.VCos - dy * m.VSin), ny = m.CnvCY + (m.VCos * dy + dx * m.VSin);
      loX = i == 0 ? nx : std::min(loX, nx), hiX = i == 0 ? nx : std::max(hiX, nx);
      loY = i == 0 ? ny : std::min(loY, ny), hiY = i == 0 ? ny : std::max(hiY, ny);
    }
    const int64_t colMin = RoundNear(loX), colMax = RoundNear(hiX);
    const int64_t rowMin = RoundNear(loY), rowMax = RoundNear(hiY);
    // Checked before the shared table is written. A turned clip can span more columns than it is
    // wide: 4,000,000 by 4,000,000 pixels at 45 degrees cover about 5,660,000, which is more than
    // the table holds.
    if (colMax - colMin + 1 > cPaintColumnTableSize || rowMax - rowMin + 1 > cPaintColumnTableSize) return false;
    int32_t* cols = IntColumnTable();
    m.ColMin = static_cast<int32_t>(colMin), m.ColMax = static_cast<int32_t>(colMax);
    for (int64_t x = colMin; x <= colMax; ++x) cols[x - colMin] = m.CanvasToRealX(x);
    m.Cols = cols;
    m.RowMin = static_cast<int32_t>(rowMin);
    // Rows live in the mapping itself, unlike the columns, which go to the module-wide table.
    // After this loop a turned pixel needs two lookups instead of two divisions.
    m.Rows.resize(static_cast<size_t>(rowMax - rowMin + 1));
    for (int64_t y = rowMin; y <= rowMax; ++y) m.Rows[static_cast<size_t>(y - rowMin)] = m.CanvasToRealY(y);
  } else {
    m.Loop = viewTurned ? TLoop::TransformRotated : TLoop::Transform;
    if (!viewTurned) {
      // Stores the position in transform space and not an image column, because a rotated image
      // needs x and y together before it can round. PaintRow widens the entries to double again,
      // so they carry float precision. With ZCX 100, CnvCX 50, Scale 2 and ShiftX 10, column 60
      // gives 95; mirrored about RotCX 40 it becomes -15.
      float* xs = FloatColumnTable();
      for (int32_t x = m.Left; x <= m.Right; ++x) {
        double rx = m.ZCX + (double(x) - m.CnvCX) / m.Scale - m.ShiftX;
        if (m.ImgMirror) rx = 2.0 * m.RotCX - rx;
        // A double outside the float range has no defined conversion, so the value is limited to
        // just inside that range first. Such a position is far outside the image anyway.
        xs[x - m.Left] = static_cast<float>(std::clamp(rx, -3.0e38, 3.0e38));
      }
      m.RealXs = xs;
    }
  }
  return true;
}

// Round half to even of an image coordinate, in plain double arithmetic so that loops of it
// become vector code: adding and taking away 1.5 x 2^52 rounds to a whole number in the
// default rounding mode (exact for |v| < 2^51). Values beyond +-2^31 only need to stay
// outside the image, so they are clamped first.
inline int32_t RoundToImage(double v) {
  // The sum and the difference must be evaluated as written; arithmetic that cancels the constant
  // would remove the rounding. Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  constexpr double kMagic = 6755399441055744.0;
  v = v < -2147483648.0 ? -2147483648.0 : v;
  // The upper limit stays outside every image: a width is at most 2147483647, so its last column
  // is at most 2147483646.
  v = v > 2147483647.0 ? 2147483647.0 : v;
  return static_cast<int32_t>((v + kMagic) - kMagic);
}

// The pixels of one tile row of a turned mapping, gathered after all their positions are
// known: the copy loop then has no arithmetic between its image reads, so many of them are
// in flight at once (the image is read diagonally, one cache line per pixel).
constexpr int32_t kTileCols = 128;
struct TPixelSink {
  // Add doesn't check for room. It relies on PaintRow being called with at most kTileCols columns
  // for the turned mappings, and on each column being added at most once.
  int32_t Count = 0;
  int32_t Xs[kTileCols], Ixs[kTileCols], Iys[kTileCols];
  void Add(int32_t x, int32_t ix, int32_t iy) {
    Xs[Count] = x, Ixs[Count] = ix, Iys[Count] = iy;
    ++Count;
  }
  template <class TOp>
  void Flush(uint8_t* cnvRow, const TOp& aOp) {
    for (int32_t k = 0; k < Count; ++k) aOp.Put(cnvRow, Xs[k], Ixs[k], Iys[k]);
    // Resetting the count makes the sink usable for another row; the old positions remain in the
    // arrays but are no longer reached.
    Count = 0;
  }
};

// Columns xFrom .. xTo of the clip (at most kTileCols of them for the turned mappings).
template <class TOp>
void PaintRow(const TPaintMapping& m, int32_t y, uint8_t* cnvRow, const TOp& aOp, int32_t xFrom, int32_t xTo) {
  // Local to the call, so bands running side by side don't share it. The plain loop leaves it
  // unused and writes directly, which is why that loop accepts a row of any length.
  TPixelSink sink;
  switch (m.Loop) {
    case TLoop::Plain: {
      // Without rotation a whole canvas row reads from one image row, so a row outside the image
      // ends the call before any column is looked at.
      const int32_t iy = m.CanvasToRealY(y);
      if (iy < 0 || iy >= m.ImgH) return;
      // Shifts the base so that cols[x] takes the canvas column directly. Just the entries from
      // Left to Right are valid.
      const int32_t* cols = m.Cols - m.Left;
      for (int32_t x = xFrom; x <= xTo;) {
        const int32_t ix = cols[x];
        if (static_cast<uint32_t>(ix) >= static_cast<uint32_t>(m.ImgW)) {
          ++x;
          continue;
        }
        // Settled at compile time: TCopyOp and TAlphaBlendOp offer PutRun, the other operations
        // are called pixel by pixel.
        if constexpr (requires { aOp.PutRun(cnvRow, x, ix, iy, 1); }) {
          // Runs of consecutive image columns (a 1:1 or zoomed-in stretch of a row) go to
          // the operation at once.
          const int32_t n = std::min({m.RunLengths[size_t(x - m.Left)], xTo - x + 1, m.ImgW - ix});
          // The run is cut at the end of the requested columns and at the image's right edge. With
          // a run length of 5, 4 columns left to paint, an image 100 wide and ix = 97, n is min(5,
          // 4, 3) = 3. Because ix was tested just above, n is at least 1 and the loop advances.
          aOp.PutRun(cnvRow, x, ix, iy, n);
          x += n;
        } else {
          aOp.Put(cnvRow, x, ix, iy);
          ++x;
        }
      }
      return;
    }
    case TLoop::Rotated: {
      // The terms that depend on the row alone are taken out of the pixel loop. The grouping
      // matches the corner computation in PrepareMapping, so that both agree on the table range
      // apart from the last bit.
      const double dy = double(y) - m.CnvCY;
      const double rowX = dy * m.VSin, rowY = m.VCos * dy;
      const int32_t* cols = m.Cols;
      const int32_t* rows = m.Rows.data();
      const int64_t rowCount = static_cast<int64_t>(m.Rows.size()), colCount = int64_t{m.ColMax} - m.ColMin + 1;
      for (int32_t x = xFrom; x <= xTo; ++x) {
        const double xm = m.Mirror ? 2.0 * m.CnvCX - x : double(x);
        const double dx = xm - m.CnvCX;
        // An index into the column table, not a column: ColMin is already subtracted. The fallback
        // below adds it again to get back the canvas column that the formula needs.
        const int64_t rx = RoundNear(m.CnvCX + (dx * m.VCos - rowX)) - m.ColMin;
        const int64_t ry = RoundNear(m.CnvCY + (rowY + dx * m.VSin)) - m.RowMin;
        // The corners bound every pixel; a last-bit difference falls back to the formula.
        const int32_t iy = static_cast<uint64_t>(ry) < static_cast<uint64_t>(rowCount)
                               ? rows[ry]
                               : m.CanvasToRealY(ry + m.RowMin);
        // The row is tested first, so a pixel above or below the image costs no column lookup.
        if (static_cast<uint32_t>(iy) >= static_cast<uint32_t>(m.ImgH)) continue;
        const int32_t ix = static_cast<uint64_t>(rx) < static_cast<uint64_t>(colCount)
                               ? cols[rx]
                               : m.CanvasToRealX(rx + m.ColMin);
        if (static_cast<uint32_t>(ix) < static_cast<uint32_t>(m.ImgW)) sink.Add(x, ix, iy);
      }
      sink.Flush(cnvRow, aOp);
      return;
    }
    case TLoop::Transform: {
      // The row's y after undoing the view and the shift. It is constant along the row because the
      // view isn't turned; when the image is rotated, x and y still mix below.
      const double ry = m.ZCY + (double(y) - m.CnvCY) / m.Scale - m.ShiftY;
      const float* xs = m.RealXs - m.Left;
      const int32_t n = xTo - xFrom + 1;
      // Sized for one tile, so n must not exceed kTileCols. RunMapping and the 1-bit canvas loop
      // both cut their rows accordingly.
      int32_t ixs[kTileCols], iys[kTileCols];
      if (m.ImgRotated) {
        // Undoes the transform in the order shift, mirror (both already in the table), rotation
        // about RotCX and RotCY, and finally scale. Dividing before rotating would give other
        // positions as soon as ScaleX and ScaleY differ.
        for (int32_t k = 0; k < n; ++k) {
          const double rx = xs[xFrom + k];
          const double dx = rx - m.RotCX, dy = ry - m.RotCY;
          ixs[k] = RoundToImage((m.RotCX + (dx * m.ICos - dy * m.ISin)) / m.ScaleX);
          iys[k] = RoundToImage((m.RotCY + (m.ICos * dy + dx * m.ISin)) / m.ScaleY);
        }
      } else {
        for (int32_t k = 0; k < n; ++k) {
          // For example, a real x of 95 with ScaleX 2 gives 47.5, which rounds to the even column
          // 48.
          ixs[k] = RoundToImage(double(xs[xFrom + k]) / m.ScaleX);
          iys[k] = RoundToImage(ry / m.ScaleY);
        }
      }
      for (int32_t k = 0; k < n; ++k)
        if (InImage(ixs[k], iys[k], m.ImgW, m.ImgH)) sink.Add(xFrom + k, ixs[k], iys[k]);
      sink.Flush(cnvRow, aOp);
      return;
    }
    case TLoop::TransformRotated: {
      const double dy = double(y) - m.CnvCY;
      const double rowX = dy * m.VSin, rowY = m.VCos * dy;
      const int32_t n = xTo - xFrom + 1;
      int32_t ixs[kTileCols], iys[kTileCols];
      // Positions first, several per vector, then the copies.
      const double mirrorSign = m.Mirror ? -1.0 : 1.0, mirrorBase = m.Mirror ? 2.0 * m.CnvCX : 0.0;
      // Writing the mirror as base + sign * value replaces a branch in the loop. Mirrored, it is 2
      // * RotCX - value; otherwise it is 0 + value.
      const double imgSign = m.ImgMirror ? -1.0 : 1.0, imgBase = m.ImgMirror ? 2.0 * m.RotCX : 0.0;
      // The rotation flag is a template argument, so each of the two compiled variants has a loop
      // without that test.
      const auto positions = [&]<bool kImgRotated>() {
        const double vCos = m.VCos, vSin = m.VSin, cx = m.CnvCX, cy = m.CnvCY, scale = m.Scale;
        const double zcx = m.ZCX, zcy = m.ZCY, shiftX = m.ShiftX, shiftY = m.ShiftY;
        const double rcx = m.RotCX, rcy = m.RotCY, iCos = m.ICos, iSin = m.ISin, sx = m.ScaleX, sy = m.ScaleY;
        // Whole vectors in the kernel, each lane doing the operations below in the same
        // order; the rest here.
        const TRastViewStep step{.MirrorBase = mirrorBase, .MirrorSign = mirrorSign, .CX = cx, .CY = cy,
                                 .VCos = vCos, .VSin = vSin, .RowX = rowX, .RowY = rowY, .Scale = scale,
                                 .ImgBase = imgBase, .ImgSign = imgSign, .ZCX = zcx, .ZCY = zcy,
                                 .ShiftX = shiftX, .ShiftY = shiftY, .RotCX = rcx, .RotCY = rcy,
                                 .ICos = iCos, .ISin = iSin, .ScaleX = sx, .ScaleY = sy, .ImgRotated = kImgRotated};
        // The kernel returns how many positions it has filled from the start of the row, and the
        // scalar loop continues from there. Both must perform the same operations in the same
        // order; otherwise the image pixel chosen could depend on whether a column falls into a
        // whole vector or into the rest.
        int32_t k = static_cast<int32_t>(RastViewPositions(step, xFrom, static_cast<size_t>(n), ixs, iys));
        for (; k < n; ++k) {
          const double xm = mirrorBase + mirrorSign * double(xFrom + k);
          const double dx = xm - cx;
          const double nx = cx + (dx * vCos - rowX), ny = cy + (rowY + dx * vSin);
          // Undoes the view's scale, then the image shift, then the image mirror. This is the same
          // formula that fills the float table of the unturned case, but kept in double because
          // the un-rotated x differs from row to row.
          double ux = imgBase + imgSign * (zcx + (nx - cx) / scale - shiftX);
          double uy = zcy + (ny - cy) / scale - shiftY;
          if constexpr (kImgRotated) {
            const double ex = ux - rcx, ey = uy - rcy;
            ux = rcx + (ex * iCos - ey * iSin);
            uy = rcy + (iCos * ey + ex * iSin);
          }
          ixs[k] = RoundToImage(ux / sx);
          iys[k] = RoundToImage(uy / sy);
        }
      };
      if (m.ImgRotated)
        positions.template operator()<true>();
      else
        positions.template operator()<false>();
      for (int32_t k = 0; k < n; ++k)
        if (InImage(ixs[k], iys[k], m.ImgW, m.ImgH)) sink.Add(xFrom + k, ixs[k], iys[k]);
      sink.Flush(cnvRow, aOp);
      return;
    }
  }
}

template <class TOp>
void RunMapping(const TPaintMapping& m, uint8_t* CnvScan0, int32_t cnvRowBytes, int32_t CnvHeight,
                bool cnvDIBUpWard, const TOp& aOp) {
  const int32_t rows = m.Bottom - m.Top + 1;
  // Cost figure for one row, handed to ForEachRowBand. Mappings that compute a position per pixel
  // count four times as much: 1000 columns weigh 1000 when plain and 4000 when turned.
  const int64_t work = (int64_t{m.Right} - m.Left + 1) * (m.Loop == TLoop::Plain ? 1 : 4);
  ForEachRowBand(rows, work, [&](int32_t y0, int32_t y1) {
    // The plain loop reads one image row from left to right, so it gets the whole width at once.
    // Cutting it into tiles would also break up its runs.
    if (m.Loop == TLoop::Plain) {
      for (int32_t r = y0; r < y1; ++r) {
        const int32_t y = m.Top + r;
        PaintRow(m, y, RowOf(CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard, y), aOp, m.Left, m.Right);
      }
      return;
    }
    // Turned mappings walk the image diagonally: tiles of canvas pixels keep the image rows
    // they read in the caches. The order of pixels does not change any result.
    constexpr int32_t kTileRows = 16;
    // Tiles are 16 rows by 128 columns and are cut at the band's end and at the clip's right edge.
    // A clip from column 10 to 300 is painted as 10..137, 138..265 and 266..300. The column limit
    // also keeps the fixed arrays in PaintRow within bounds.
    for (int32_t r0 = y0; r0 < y1; r0 += kTileRows) {
      const int32_t r1 = std::min(y1, r0 + kTileRows);
      for (int32_t x0 = m.Left; x0 <= m.Right; x0 += kTileCols) {
        const int32_t x1 = std::min(m.Right, x0 + kTileCols - 1);
        for (int32_t r = r0; r < r1; ++r) {
          const int32_t y = m.Top + r;
          PaintRow(m, y, RowOf(CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard, y), aOp, x0, x1);
        }
      }
    }
  });
}

// The image as the loops read it. When the canvas and image buffers overlap (a bitmap
// painted onto itself) the image is read from a snapshot, so the result does not depend on
// the order in which pixels are written.
struct TImageSource {
  // Points either to the caller's buffer or into Snapshot. A copied TImageSource would still point
  // into the original's snapshot, so the operations hold it by reference and it has to outlive the
  // painting.
  const uint8_t* Scan0 = nullptr;
  int32_t RowBytes = 0, Height = 0;
  bool UpWard = false;
  std::vector<uint8_t> Snapshot;

  TImageSource(const uint8_t* aScan0, int32_t aRowBytes, int32_t aHeight, bool aUpWard, const uint8_t* aCnvScan0,
               int32_t aCnvRowBytes, int32_t aCnvHeight)
      : Scan0(aScan0), RowBytes(aRowBytes), Height(aHeight), UpWard(aUpWard) {
    // Negative sizes count as 0 here, so that the conversion to size_t can't produce a huge range.
    const size_t imgBytes = size_t(std::max(aRowBytes, 0)) * size_t(std::max(aHeight, 0));
    const size_t cnvBytes = size_t(std::max(aCnvRowBytes, 0)) * size_t(std::max(aCnvHeight, 0));
    const auto img = reinterpret_cast<uintptr_t>(aScan0), cnv = reinterpret_cast<uintptr_t>(aCnvScan0);
    // Tests two half-open byte ranges for a common byte. An image at bytes 1000 to 1999 and a
    // canvas starting at 2000 just touch, so no snapshot is made. Scan0 is taken as the lowest
    // address in either row direction.
    if (img < cnv + cnvBytes && cnv < img + imgBytes) {
      Snapshot.assign(aScan0, aScan0 + imgBytes);
      Scan0 = Snapshot.data();
    }
  }
  const uint8_t* Row(int32_t iy) const { return RowOf(Scan0, RowBytes, Height, UpWard, iy); }
};

// ---------------------------------------------------------------------------------------
// Pixel operations

// N bytes from an image pixel of ImgBpp bytes into a canvas pixel of CnvBpp bytes.
template <int N>
struct TCopyOp {
  const TImageSource& Img;
  int32_t CnvBpp, ImgBpp;
  void Put(uint8_t* cnvRow, int32_t x, int32_t ix, int32_t iy) const {
    std::memcpy(cnvRow + ptrdiff_t(x) * CnvBpp, Img.Row(iy) + ptrdiff_t(ix) * ImgBpp, N);
  }
  // A single memcpy is possible when the pixels lie without gaps in both buffers: 10 pixels of 3
  // bytes are one copy of 30 bytes. When a 3-byte image goes to a 4-byte canvas, the fourth canvas
  // byte must stay as it is, so that case goes pixel by pixel.
  void PutRun(uint8_t* cnvRow, int32_t x, int32_t ix, int32_t iy, int32_t n) const {
    if (CnvBpp == N && ImgBpp == N) {
      std::memcpy(cnvRow + ptrdiff_t(x) * N, Img.Row(iy) + ptrdiff_t(ix) * N, size_t(n) * N);
      return;
    }
    for (int32_t k = 0; k < n; ++k) Put(cnvRow, x + k, ix + k, iy);
  }
};
struct TCopyAnyOp {
  // For sizes that have no compiled variant, such as 2 bytes. The byte count is known just at run
  // time, and there is no PutRun, so even the plain loop calls Put for each pixel.
  const TImageSource& Img;
  int32_t CnvBpp, ImgBpp, Bytes;
  void Put(uint8_t* cnvRow, int32_t x, int32_t ix, int32_t iy) const {
    std::memcpy(cnvRow + ptrdiff_t(x) * CnvBpp, Img.Row(iy) + ptrdiff_t(ix) * ImgBpp, size_t(Bytes));
  }
};

struct TColorTableOp {
  const TImageSource& Img;
  const TColorTable& Table;
  int32_t CnvBpp, Bytes;
  // The index byte isn't checked, so the table needs an entry for every value the image can hold.
  // Bytes must not exceed the four bytes of an entry; a wider canvas pixel keeps its remaining
  // bytes.
  void Put(uint8_t* cnvRow, int32_t x, int32_t ix, int32_t iy) const {
    std::memcpy(cnvRow + ptrdiff_t(x) * CnvBpp, &Table[Img.Row(iy)[ix]], size_t(Bytes));
  }
};

// Column 10, for example, is read from byte 1 with mask entry 2.
inline bool ImageBit(const uint8_t* row, int32_t ix) { return (row[ix >> 3] & cBitSetMasks[ix & 7]) != 0; }

struct TBitOp {
  const TImageSource& Img;
  int32_t CnvBpp;
  void Put(uint8_t* cnvRow, int32_t x, int32_t ix, int32_t iy) const {
    const bool set = ImageBit(Img.Row(iy), ix);
    switch (CnvBpp) {
      case 0: {
        // Reads, changes and writes back the whole byte, so the other seven pixels in it keep
        // their values. Two threads must therefore not work on the same byte.
        uint8_t& b = cnvRow[x >> 3];
        b = set ? uint8_t(b | cBitSetMasks[x & 7]) : uint8_t(b & cBitClearMasks[x & 7]);
        return;
      }
      case 1: cnvRow[x] = set ? 255 : 0; return;
      case 3: std::memset(cnvRow + ptrdiff_t(x) * 3, set ? 0 : 255, 3); return;
      // Reached with 4 bytes per pixel, since PaintScan0_1Bit lets no other size through. The
      // memcpy makes no demand on the alignment of the canvas.
      default: {
        const uint32_t v = set ? 0x00000000u : 0x7FFFFFFFu;
        std::memcpy(cnvRow + ptrdiff_t(x) * 4, &v, 4);
      }
    }
  }
};

// out = T[in][a] + T[out][255 - a] for each byte, with T[i][j] = i * j div 255 computed as
// (p + 1 + (p >> 8)) >> 8 for p = i * j <= 65025 (exact over that range), in 16-bit lanes.
void BlendBytes(const uint8_t* __restrict in, uint8_t* __restrict out, int32_t bytes, uint16_t a) {
  // Both weights add up to 255, so the sum fits in a byte. With in 200, out 100 and a 128, the
  // parts are 25600 div 255 = 100 and 12700 div 255 = 49, together 149. Each part drops its
  // fraction, so blending 100 onto 100 at that alpha gives 50 + 49 = 99.
  const uint16_t b = uint16_t(255 - a);
  for (int32_t k = 0; k < bytes; ++k) {
    const uint16_t p = uint16_t(in[k] * a), q = uint16_t(out[k] * b);
    out[k] = uint8_t(((p + 1 + (p >> 8)) >> 8) + ((q + 1 + (q >> 8)) >> 8));
  }
}

// The pixel operation of the alpha blend on a 3-byte canvas.
struct TAlphaBlendOp {
  // The fields depend on each other: with HasAlpha set and no AlphaRows, ConstAlpha is 0 or more.
  // Put relies on this when it uses the value as a table index.
  const TPConstBGR24sArray& ImgRows;    // entry 0 = top row
  const TPConstBGR24sArray* AlphaRows;  // null without an alpha picture
  int32_t ImgBpp, AlphaBpp;
  const TColorTable* Table;  // for an 8-bit image
  int32_t ConstAlpha;        // -1 without
  bool HasAlpha;
  bool HasTransparent;
  TBGR24 Transparent;

  void Put(uint8_t* cnvRow, int32_t x, int32_t ix, int32_t iy) const {
    const uint8_t* row = reinterpret_cast<const uint8_t*>(ImgRows[size_t(iy)]);
    TBGR24 c;
    // Set for 3- and 4-byte images and left null otherwise. The later read of px[3] is limited to
    // 4-byte images.
    const uint8_t* px = nullptr;
    switch (ImgBpp) {
      case 0: c = ImageBit(row, ix) ? cBlackBGR24 : cWhiteBGR24; break;
      case 1: {
        const tagRGBQUAD& q = (*Table)[row[ix]];
        c = TBGR24{q.rgbBlue, q.rgbGreen, q.rgbRed};
        break;
      }
      default: px = row + ptrdiff_t(ix) * ImgBpp, c = TBGR24{px[0], px[1], px[2]};
    }
    // Compares the resolved colour, so the transparent colour also works for palette images (by
    // the entry's colour) and 1-bit images (black or white). The fourth byte of a 4-byte image
    // takes no part.
    if (HasTransparent && c == Transparent) return;
    uint8_t* out = cnvRow + ptrdiff_t(x) * 3;
    // Without an alpha picture or a constant alpha the colour is copied as it is, even from a
    // 4-byte image: its own alpha comes into play just in combination with one of the other two.
    if (!HasAlpha) {
      out[0] = c.B, out[1] = c.G, out[2] = c.R;
      return;
    }
    // The alpha picture is read at the image's coordinates, not the canvas's, which is why both
    // pictures must have the same size.
    const int32_t alphaBlue =
        AlphaRows != nullptr
            ? reinterpret_cast<const uint8_t*>((*AlphaRows)[size_t(iy)])[ptrdiff_t(ix) * AlphaBpp]
            : ConstAlpha;
    int32_t a;
    // Up to three alphas are multiplied, with 255 standing in for a missing constant. An own alpha
    // of 200 and an alpha picture value of 128 give 25600 div 255 = 100; a constant of 128 on top
    // gives 12800 div 255 = 50. For other images the alpha picture replaces the constant instead
    // of multiplying with it.
    if (ImgBpp == 4) {
      int32_t p = px[3];
      if (AlphaRows != nullptr) p = gBlendTable[size_t(p)][size_t(alphaBlue)];
      a = gBlendTable[size_t(ConstAlpha >= 0 ? ConstAlpha : 255)][size_t(p)];
    } else {
      a = alphaBlue;
    }
    const auto& keep = gBlendTable;
    // Must give the same bytes as BlendBytes, because the same picture takes that path when
    // painted plain and this one when the view is turned.
    out[0] = uint8_t(keep[c.B][size_t(a)] + keep[out[0]][size_t(255 - a)]);
    out[1] = uint8_t(keep[c.G][size_t(a)] + keep[out[1]][size_t(255 - a)]);
    out[2] = uint8_t(keep[c.R][size_t(a)] + keep[out[2]][size_t(255 - a)]);
  }

  // A run of consecutive image pixels. With one constant alpha over a 3-byte image and no
  // transparent colour, every byte is blended the same way, in vector code.
  void PutRun(uint8_t* cnvRow, int32_t x, int32_t ix, int32_t iy, int32_t n) const {
    // The remaining cases need a decision or an alpha per pixel and go through Put. ConstAlpha can
    // be converted without a check here, because an alpha without an alpha picture has to be the
    // constant one.
    if (ImgBpp == 3 && HasAlpha && AlphaRows == nullptr && !HasTransparent) {
      // The image is never the canvas here (an overlapping image is read from a snapshot).
      const uint8_t* __restrict in = reinterpret_cast<const uint8_t*>(ImgRows[size_t(iy)]) + ptrdiff_t(ix) * 3;
      uint8_t* __restrict out = cnvRow + ptrdiff_t(x) * 3;
      BlendBytes(in, out, 3 * n, uint16_t(ConstAlpha));
      return;
    }
    for (int32_t k = 0; k < n; ++k) Put(cnvRow, x + k, ix + k, iy);
  }
};

// Copies min(cnv, img) bytes per pixel, with the common sizes compiled on their own.
void RunCopy(const TPaintMapping& m, uint8_t* CnvScan0, int32_t cnvRowBytes, int32_t CnvHeight, bool cnvUp,
             const TImageSource& img, int32_t cnvBpp, int32_t imgBpp) {
  // A 4-byte image on a 3-byte canvas gives n = 3: colour bytes are copied and the fourth is
  // dropped. The compiled variants turn each pixel copy into a memcpy of fixed size and also bring
  // PutRun for the plain loop.
  const int32_t n = std::min(cnvBpp, imgBpp);
  if (n == 3 && cnvBpp == 3 && imgBpp == 3)
    RunMapping(m, CnvScan0, cnvRowBytes, CnvHeight, cnvUp, TCopyOp<3>{img, 3, 3});
  else if (n == 4)
    RunMapping(m, CnvScan0, cnvRowBytes, CnvHeight, cnvUp, TCopyOp<4>{img, cnvBpp, imgBpp});
  else if (n == 3)
    RunMapping(m, CnvScan0, cnvRowBytes, CnvHeight, cnvUp, TCopyOp<3>{img, cnvBpp, imgBpp});
  else if (n == 1)
    RunMapping(m, CnvScan0, cnvRowBytes, CnvHeight, cnvUp, TCopyOp<1>{img, cnvBpp, imgBpp});
  else
    RunMapping(m, CnvScan0, cnvRowBytes, CnvHeight, cnvUp, TCopyAnyOp{img, cnvBpp, imgBpp, n});
}

// RGB and BGR count as alike here. The painting code doesn't swap channels, so the bytes arrive on
// the canvas in the order the image has them.
bool Is24(TPixelFormat f) { return f == TPixelFormat::RGB || f == TPixelFormat::BGR; }
bool Is32(TPixelFormat f) { return f == TPixelFormat::RGBA || f == TPixelFormat::BGRA; }

[[noreturn]] void AssertFail(const std::string& aText) { throw EAssertionFailed(aText + " (RastLib\\RastPaint)"); }

}  // namespace

// 20,000,004 bytes for the integer table and 40,000,004 for the float table. An unturned paint
// with an image transform needs just the float table; a view turned together with a transform
// needs neither.
size_t PaintColumnTablesBytes() {
  return (gColumnTables.Ints ? sizeof(int32_t) * cPaintColumnTableSize : 0) +
         (gColumnTables.Floats ? sizeof(float) * cPaintFloatColumnTableSize : 0);
}

// ---------------------------------------------------------------------------------------
// Raw buffers

void TRastPainter::PaintScan0(const TImageTransform* pImgTransform, const TRastView& aView, uint8_t* CnvScan0,
                              int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight, const uint8_t* ImgScan0,
                              int32_t ImgRowBytes, int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel,
                              int32_t imgBytesPerPixel, bool cnvDIBUpWard, bool ImgDIBUpWard) const {
  if (CnvScan0 == nullptr || ImgScan0 == nullptr || cnvBytesPerPixel < 1 || imgBytesPerPixel < 1) return;
  TPaintMapping m;
  if (!PrepareMapping(pImgTransform, aView, CnvWidth, CnvHeight, ImgWidth, ImgHeight, m)) return;
  // Built after the mapping, so a call that paints nothing doesn't pay for a snapshot.
  const TImageSource img(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, CnvScan0, cnvRowBytes, CnvHeight);
  RunCopy(m, CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard, img, cnvBytesPerPixel, imgBytesPerPixel);
}

void TRastPainter::PaintScan0_1Bit(const TImageTransform* pImgTransform, const TRastView& aView, uint8_t* CnvScan0,
                                   int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                                   const uint8_t* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                                   int32_t ImgHeight, int32_t CnvBytesPerPixel, int32_t /*imgBytesPerPixel*/,
                                   bool cnvDIBUpWard, bool ImgDIBUpWard) const {
  if (CnvScan0 == nullptr || ImgScan0 == nullptr) return;
  // These are the sizes TBitOp can write. Any other size would fall into its 4-byte case and write
  // at the wrong offsets.
  if (CnvBytesPerPixel != 0 && CnvBytesPerPixel != 1 && CnvBytesPerPixel != 3 && CnvBytesPerPixel != 4) return;
  TPaintMapping m;
  if (!PrepareMapping(pImgTransform, aView, CnvWidth, CnvHeight, ImgWidth, ImgHeight, m)) return;
  const TImageSource img(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, CnvScan0, cnvRowBytes, CnvHeight);
  // Since RunMapping isn't used here, the columns are cut into pieces of kTileCols by hand, as the
  // turned loops in PaintRow need.
  if (CnvBytesPerPixel == 0) {
    // Neighbouring canvas bits share bytes, so a 1-bit canvas is painted in one band.
    for (int32_t y = m.Top; y <= m.Bottom; ++y)
      for (int32_t x0 = m.Left; x0 <= m.Right; x0 += kTileCols)
        PaintRow(m, y, RowOf(CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard, y), TBitOp{img, 0}, x0,
                 std::min(m.Right, x0 + kTileCols - 1));
    return;
  }
  RunMapping(m, CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard, TBitOp{img, CnvBytesPerPixel});
}

void TRastPainter::PaintScan0_TColorTable(const TImageTransform* pImgTransform, const TRastView& aView,
                                          uint8_t* CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth,
                                          int32_t CnvHeight, const uint8_t* ImgScan0, int32_t ImgRowBytes,
                                          int32_t ImgWidth, int32_t ImgHeight, int32_t cnvBytesPerPixel,
                                          int32_t imgBytesPerPixel, bool cnvDIBUpWard, bool ImgDIBUpWard,
                                          const TColorTable& ImgColorTable) const {
  // The image byte is a table index, so exactly one byte per pixel is required. Canvases of 1 or 2
  // bytes can't hold the three colour bytes and are refused.
  if (CnvScan0 == nullptr || ImgScan0 == nullptr || cnvBytesPerPixel <= 2 || imgBytesPerPixel != 1) return;
  TPaintMapping m;
  if (!PrepareMapping(pImgTransform, aView, CnvWidth, CnvHeight, ImgWidth, ImgHeight, m)) return;
  const TImageSource img(ImgScan0, ImgRowBytes, ImgHeight, ImgDIBUpWard, CnvScan0, cnvRowBytes, CnvHeight);
  RunMapping(m, CnvScan0, cnvRowBytes, CnvHeight, cnvDIBUpWard,
             TColorTableOp{img, ImgColorTable, cnvBytesPerPixel, std::min(cnvBytesPerPixel, 4)});
}

void TRastPainter::PaintScan0_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView,
                                         PBGR24 CnvScan0, int32_t cnvRowBytes, int32_t CnvWidth, int32_t CnvHeight,
                                         const TBGR24* ImgScan0, int32_t ImgRowBytes, int32_t ImgWidth,
                                         int32_t ImgHeight, int32_t cnvBytesPerPixel, int32_t imgBytesPerPixel,
                                         bool cnvDIBUpWard, bool ImgDIBUpWard, const TBGR24* AlphaScan0,
                                         int32_t AlphaRowBytes, int32_t AlphaWidth, int32_t AlphaHeight,
                                         int32_t alphaBytesPerPixel, const uint8_t* pImgAlpha,
                                         const TBGR24* pTransparentColor, const TColorTable* pImgColorTable) {
  // TAlphaBlendOp writes three bytes at x * 3, so any other canvas pixel size has to be turned
  // away here. This comes before the assertions, so a null buffer or an empty canvas returns
  // quietly even if the alpha picture's size is wrong.
  if (CnvScan0 == nullptr || ImgScan0 == nullptr || cnvBytesPerPixel != 3 || CnvWidth < 1 || CnvHeight < 1) return;
  const bool alphaPicture = AlphaScan0 != nullptr;
  // Raised before the clip is known, so a mismatch shows up even when the view would paint
  // nothing.
  if (alphaPicture && (AlphaWidth != ImgWidth || AlphaHeight != ImgHeight))
    AssertFail("Alpha Bitmap and Image Bimtap must be same size");
  if (ImgWidth - 1 > cMaxRowPixels - 1)
    AssertFail(std::to_string(ImgWidth - 1) + " (ImageWidth-1) must <= " + std::to_string(cMaxRowPixels - 1) +
               " (High(TConstBGR24s))");
  if (alphaPicture && AlphaWidth - 1 > cMaxRowPixels - 1)
    AssertFail(std::to_string(AlphaWidth - 1) + " (AlphaWidth-1) must <= " + std::to_string(cMaxRowPixels - 1) +
               " )High(TConstBGR24s))");
  if (imgBytesPerPixel != 0 && imgBytesPerPixel != 1 && imgBytesPerPixel != 3 && imgBytesPerPixel != 4) return;
  if (imgBytesPerPixel == 1 && pImgColorTable == nullptr) return;  // an index without a table means nothing
  if (alphaPicture && alphaBytesPerPixel < 1) return;

  TPaintMapping m;
  if (!PrepareMapping(pImgTransform, aView, CnvWidth, CnvHeight, ImgWidth, ImgHeight, m)) return;
  auto* cnv = reinterpret_cast<uint8_t*>(CnvScan0);
  const TImageSource img(reinterpret_cast<const uint8_t*>(ImgScan0), ImgRowBytes, ImgHeight, ImgDIBUpWard, cnv,
                         cnvRowBytes, CnvHeight);
  const TRastManager& rm = *TRastManager::Instance();
  // The rows are taken from img.Scan0 and not from ImgScan0, so they follow a snapshot if one was
  // made; the snapshot must therefore exist first. The row pointers remain in the member after the
  // return but are valid just during this call. Sharing that member also means that one painter
  // can run one alpha blend at a time.
  rm.CreateBGR24Scanlines(const_cast<uint8_t*>(img.Scan0), ImgRowBytes, ImgHeight, ImgDIBUpWard, FPImgLines24);
  if (alphaPicture)
    rm.CreateBGR24Scanlines(reinterpret_cast<uint8_t*>(const_cast<TBGR24*>(AlphaScan0)), AlphaRowBytes,
                            AlphaHeight, false, FPAlphaLines24);
  // A null constant alpha becomes -1, which keeps it apart from a real alpha of 0. HasAlpha is
  // true as soon as either source is given.
  TAlphaBlendOp op{FPImgLines24,
                   alphaPicture ? &FPAlphaLines24 : nullptr,
                   imgBytesPerPixel,
                   alphaBytesPerPixel,
                   pImgColorTable,
                   pImgAlpha != nullptr ? int32_t{*pImgAlpha} : -1,
                   alphaPicture || pImgAlpha != nullptr,
                   pTransparentColor != nullptr,
                   pTransparentColor != nullptr ? *pTransparentColor : TBGR24{}};
  RunMapping(m, cnv, cnvRowBytes, CnvHeight, cnvDIBUpWard, op);
}

// ---------------------------------------------------------------------------------------
// Bitmaps

void TRastPainter::PaintTBitmap(const TImageTransform* pImgTransform, const TRastView& aView, TBitmap* CnvBmp,
                                TBitmap* ImgBmp) {
  if (CnvBmp == nullptr || ImgBmp == nullptr || CnvBmp->IsEmpty() || ImgBmp->IsEmpty()) return;
  // Both mappings last until the end of the method, so the raw pointers stay valid during the
  // painting, and an early return unmaps them as well.
  TMappedBitmap cnv(CnvBmp, true), img(ImgBmp, true);
  if (!cnv.Ok() || !img.Ok()) return;
  const TPixelFormat cf = cnv.Format(), imf = img.Format();
  const int32_t cBpp = cnv.BytesPerPixel();
  auto paint = [&](int32_t iBpp) {
    PaintScan0(pImgTransform, aView, cnv.Scan0, cnv.RowBytes, cnv.Width(), cnv.Height(), img.Scan0, img.RowBytes,
               img.Width(), img.Height(), cBpp, iBpp, cnv.UpWard, img.UpWard);
  };
  // Handled first because bit images have their own paint method and accept canvases that the
  // checks below refuse. Canvas size 0 tells that method to write bits.
  if (imf == TPixelFormat::L) {
    if (cf == TPixelFormat::L || cBpp >= 1)
      PaintScan0_1Bit(pImgTransform, aView, cnv.Scan0, cnv.RowBytes, cnv.Width(), cnv.Height(), img.Scan0,
                      img.RowBytes, img.Width(), img.Height(), cf == TPixelFormat::L ? 0 : cBpp, 0, cnv.UpWard,
                      img.UpWard);
    return;
  }
  // From here on whole bytes are copied, so canvases with less than 8 bits per pixel drop out.
  if (cnv.BitsPerPixel < 8) return;
  if (Is24(imf) && cf == TPixelFormat::BGR) {
    paint(3);
  } else if (Is32(imf) && (Is24(cf) || Is32(cf))) {
    // Passes 4 for the image while the canvas may have 3 bytes; RunCopy then copies the three
    // colour bytes and leaves out the alpha.
    paint(4);
  } else if (imf == TPixelFormat::A && Is24(cf)) {
    TColorTable table;
    int32_t count = 0;
    TRastManager::Instance()->GetTColorTable(ImgBmp, table, count);
    PaintScan0_TColorTable(pImgTransform, aView, cnv.Scan0, cnv.RowBytes, cnv.Width(), cnv.Height(), img.Scan0,
                           img.RowBytes, img.Width(), img.Height(), cBpp, 1, cnv.UpWard, img.UpWard, table);
  } else if (imf == TPixelFormat::A && cf == TPixelFormat::A) {
    // The index bytes are copied unchanged, so the colours that appear depend on the canvas's own
    // colour table.
    paint(1);
  }
}

void TRastPainter::PaintTBitmap_AlphaBlend(const TImageTransform* pImgTransform, const TRastView& aView,
                                           TBitmap* CnvBmp, TBitmap* ImgBmp, TBitmap* AlphaBmp,
                                           const uint8_t* pAlphaValue, const TBGR24* pTransparentColor) {
  if (CnvBmp == nullptr || ImgBmp == nullptr || CnvBmp->IsEmpty() || ImgBmp->IsEmpty()) return;
  if (!Is24(CnvBmp->PixelFormat())) return;
  // A wrong alpha bitmap ends the call quietly here, so the size assertion in
  // PaintScan0_AlphaBlend isn't reached by this route.
  if (AlphaBmp != nullptr && (!(Is24(AlphaBmp->PixelFormat()) || Is32(AlphaBmp->PixelFormat())) ||
                              AlphaBmp->Width() != ImgBmp->Width() || AlphaBmp->Height() != ImgBmp->Height()))
    return;
  const TPixelFormat imf = ImgBmp->PixelFormat();
  if (!(Is24(imf) || Is32(imf) || imf == TPixelFormat::L || imf == TPixelFormat::A)) return;
  // The formats are checked before this line, so refused bitmaps are not mapped at all. A null
  // AlphaBmp is allowed: its mapping keeps Scan0 null and RowBytes 0, but Width() and Height()
  // would dereference the null bitmap, hence the conditions in the call below.
  TMappedBitmap cnv(CnvBmp, true), img(ImgBmp, true), alpha(AlphaBmp, true);
  if (!cnv.Ok() || !img.Ok() || (AlphaBmp != nullptr && !alpha.Ok()) || cnv.BitsPerPixel < 24) return;
  TColorTable table;
  // Just palette images need the table; for the other formats a null pointer is passed instead.
  if (imf == TPixelFormat::A) {
    int32_t count = 0;
    TRastManager::Instance()->GetTColorTable(ImgBmp, table, count);
  }
  PaintScan0_AlphaBlend(pImgTransform, aView, reinterpret_cast<PBGR24>(cnv.Scan0), cnv.RowBytes, cnv.Width(),
                        cnv.Height(), reinterpret_cast<const TBGR24*>(img.Scan0), img.RowBytes, img.Width(),
                        img.Height(), 3, imf == TPixelFormat::L ? 0 : img.BytesPerPixel(), cnv.UpWard, img.UpWard,
                        AlphaBmp != nullptr ? reinterpret_cast<const TBGR24*>(alpha.Scan0) : nullptr,
                        alpha.RowBytes, AlphaBmp != nullptr ? alpha.Width() : 0,
                        AlphaBmp != nullptr ? alpha.Height() : 0, alpha.BytesPerPixel(), pAlphaValue,
                        pTransparentColor, imf == TPixelFormat::A ? &table : nullptr);
  // The arrays hold pointers into memory that is unmapped when this method returns, so they are
  // emptied before that.
  FPImgLines24.clear();
  FPAlphaLines24.clear();
}

namespace {
// The plain mapping (loop 1) between two bitmaps of one pixel size, whatever the view's
// rotation.
void PaintPlain(const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp, int32_t aBpp) {
  TMappedBitmap cnv(CnvBmp, true), img(ImgBmp, false);
  if (!cnv.Ok() || !img.Ok()) return;
  // Works on a copy so that the caller's view keeps its angle and mirror. With both cleared and no
  // transform, PrepareMapping chooses the plain loop.
  TRastView plain = aView;
  plain.ViewDegree = 0;
  plain.ViewMirrorX = 0;
  TPaintMapping m;
  if (!PrepareMapping(nullptr, plain, cnv.Width(), cnv.Height(), img.Width(), img.Height(), m)) return;
  const TImageSource src(img.Scan0, img.RowBytes, img.Height(), img.UpWard, cnv.Scan0, cnv.RowBytes, cnv.Height());
  // Equal pixel sizes on both sides let TCopyOp copy whole runs with one memcpy.
  RunCopy(m, cnv.Scan0, cnv.RowBytes, cnv.Height(), cnv.UpWard, src, aBpp, aBpp);
}
}  // namespace

void TRastPainter::PaintBGR24_TBitmap(const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp) {
  if (CnvBmp == nullptr || ImgBmp == nullptr || CnvBmp->IsEmpty() || ImgBmp->IsEmpty()) return;
  // An RGB image on a BGR canvas passes this test too, and its bytes are copied without swapping.
  if (!Is24(CnvBmp->PixelFormat()) || !Is24(ImgBmp->PixelFormat())) return;
  PaintPlain(aView, CnvBmp, ImgBmp, 3);
}

void TRastPainter::PaintRGB8_TBitmap(const TRastView& aView, TBitmap* CnvBmp, TBitmap* ImgBmp) {
  if (CnvBmp == nullptr || ImgBmp == nullptr || CnvBmp->IsEmpty() || ImgBmp->IsEmpty()) return;
  // Both bitmaps must hold indices, since they are copied as they are and no colour table is
  // consulted.
  if (CnvBmp->PixelFormat() != TPixelFormat::A || ImgBmp->PixelFormat() != TPixelFormat::A) return;
  PaintPlain(aView, CnvBmp, ImgBmp, 1);
}
