// Neighbourhood operations of the raster processor: each output pixel depends on pixels
// around it. The 3 x 3 visitor, split blur and scattering work in place in scan order,
// where a pixel sees its already changed neighbours, so they run on one thread; the window
// statistics, morphology and mosaic read an unchanged picture and run in row bands.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "M2dPolygonManager.h"
#include "M2dVectorFitter.h"
#include "RastManager.h"
#include "RastPictureRows.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastRandom.h"
#include "RastRowBand.h"
#include "RastSFXer.h"
#include "RastSimd.h"

namespace {

// The instance pointer is dereferenced unchecked, so the manager has to exist before a method that
// goes through this helper is called.
const TRastManager& Manager() { return *TRastManager::Instance(); }

// Lets the row code count in bytes, so that one template can serve 1-byte and 3-byte pixels with a
// stride of C.
inline uint8_t* Bytes(void* aRow) { return static_cast<uint8_t*>(aRow); }

// ---------------------------------------------------------------------------------------
// Window histograms: 256 fine counts and 16 coarse counts of 16 values each, so that a
// rank or an end is found in at most 32 steps instead of 256.
struct TWindowHistogram {
  // Coarse[k] is the sum of Fine[16k] to Fine[16k + 15]. Add and Remove change both together, and
  // the searches below rely on the two levels agreeing.
  uint32_t Fine[256];
  uint32_t Coarse[16];
  uint64_t Sum;  // of the values, for the mean

  void Clear() {
    // Zeroing the raw bytes is valid because the struct holds only plain unsigned integers.
    std::memset(this, 0, sizeof(*this));
  }
  // The high four bits choose the coarse cell: 200 goes to Fine[200] and Coarse[12].
  void Add(uint8_t v) {
    ++Fine[v], ++Coarse[v >> 4], Sum += v;
  }
  // Only a value added earlier may be removed: the counts are unsigned and would wrap below zero.
  void Remove(uint8_t v) {
    --Fine[v], --Coarse[v >> 4], Sum -= v;
  }
  // The first index whose cumulative count reaches aRank.
  int32_t FirstReaching(uint64_t aRank) const {
    // The coarse cells are skipped first, then the fine counts inside the cell where the walk
    // stopped. With 5 present four times and 40 five times, rank 4 stops in coarse cell 0 and
    // returns 5. The limits 15 and 255 keep the walk inside the tables, so a rank above the total
    // gives 255 and rank 0 gives 0.
    uint64_t c = 0;
    int32_t j = 0;
    while (j < 15 && c + Coarse[j] < aRank) c += Coarse[j++];
    int32_t i = j * 16;
    while (i < 255 && c + Fine[i] < aRank) c += Fine[i++];
    return i;
  }
  // Smallest value present, or 0 for an empty histogram. The fine loop needs no limit because a
  // non-zero coarse cell guarantees a non-zero fine count within its 16 values.
  int32_t First() const {
    int32_t j = 0;
    while (j < 16 && Coarse[j] == 0) ++j;
    if (j == 16) return 0;
    int32_t i = j * 16;
    while (Fine[i] == 0) ++i;
    return i;
  }
  // Mirror image of First: the largest value present, searched from cell 15 and from the top of
  // the cell found. An empty histogram gives 0 here too.
  int32_t Last() const {
    int32_t j = 15;
    while (j >= 0 && Coarse[j] == 0) --j;
    if (j < 0) return 0;
    int32_t i = j * 16 + 15;
    while (Fine[i] == 0) --i;
    return i;
  }
  // The statistics of the histogram module, the same values: the median is the bisection
  // on the cumulative counts for total div 2, i.e. the first index reaching it, at least 1.
  uint8_t Statistic(TMeanMedianMode aMode, uint64_t aCount) const {
    // aCount must be the number of values held and not zero, since the mean divides by it. For a 3
    // x 3 window the median rank is 9 / 2 = 4, so the fourth smallest value is returned, and a
    // window of zeros gives 1 because of the lower bound.
    switch (aMode) {
      case mmMean: return static_cast<uint8_t>(Round(static_cast<double>(Sum) / static_cast<double>(aCount)));
      case mmMedian: return static_cast<uint8_t>(std::max(1, FirstReaching(aCount / 2)));
      case mmMin: return static_cast<uint8_t>(First());
      default: return static_cast<uint8_t>(Last());
    }
  }
};

// The sliding window over rows of C-byte pixels: for each computed row, the window's
// histograms are built at its first column and moved one column per step.
template <int32_t C>
void WindowRows(const std::vector<uint8_t*>& src, const std::vector<uint8_t*>& dst, int32_t W, int32_t r,
                TMeanMedianMode aMode, int32_t y0, int32_t y1) {
  // One histogram per channel, local to the call, so that bands running at once share no counts.
  std::array<TWindowHistogram, C> hist;
  // Number of pixels in the square window, (2r + 1) squared: 25 for r = 2. It stays the same along
  // the row, as each step removes and adds one column of equal height.
  const uint64_t count = static_cast<uint64_t>(2 * r + 1) * static_cast<uint64_t>(2 * r + 1);
  // Columns outside xFirst to xLast are not written. With W = 10 and r = 2 the computed columns
  // are 3 to 7, and the last window then ends exactly at column 9.
  const int32_t xFirst = r + 1, xLast = W - r - 1;
  for (int32_t y = y0; y < y1; ++y) {
    // The histograms start afresh on each row, so a row's result does not depend on the band it
    // falls in.
    for (auto& h : hist) h.Clear();
    for (int32_t wy = y - r; wy <= y + r; ++wy) {
      const uint8_t* row = src[static_cast<size_t>(wy)];
      for (int32_t wx = xFirst - r; wx <= xFirst + r; ++wx)
        for (int32_t c = 0; c < C; ++c) hist[c].Add(row[wx * C + c]);
    }
    uint8_t* out = dst[static_cast<size_t>(y)];
    // The loop leaves in the middle, after the last pixel is written and before the window moves.
    // A further move would read column xLast + r + 1 = W, one past the row.
    for (int32_t x = xFirst;; ++x) {
      for (int32_t c = 0; c < C; ++c) out[x * C + c] = hist[c].Statistic(aMode, count);
      if (x == xLast) break;
      // Moving by one column costs 2r + 1 removals and as many additions per channel, instead of
      // recounting the whole square. At x = 5 with r = 2, column 3 leaves and column 8 enters.
      const int32_t leaving = x - r, entering = x + r + 1;
      for (int32_t wy = y - r; wy <= y + r; ++wy) {
        const uint8_t* row = src[static_cast<size_t>(wy)];
        for (int32_t c = 0; c < C; ++c) {
          hist[c].Remove(row[leaving * C + c]);
          hist[c].Add(row[entering * C + c]);
        }
      }
    }
  }
}

// Checks both pictures, settles the radius and hands the rows with a whole window to WindowRows in
// bands. Pixels without a whole window are not written, so aDst keeps what it held there; the
// bitmap methods fill the target with a copy of the source first for that reason.
template <int32_t C, class TRow>
bool MeanMedianRows(const std::vector<TRow*>& aSrc, const std::vector<TRow*>& aDst, int32_t W, int32_t H,
                    TMeanMedianMode aMode, int32_t aRadius) {
  if (!rast_rows::Usable(aSrc, W, H) || !rast_rows::Usable(aDst, W, H)) return false;
  int32_t r = aRadius;
  // The radius is doubled in 64 bits so that a very large one cannot wrap and slip past the test.
  // A radius whose double reaches either side of the picture is cut to half the shorter side.
  if (2 * static_cast<int64_t>(r) >= W || 2 * static_cast<int64_t>(r) >= H) r = std::min(W, H) / 2;
  // Refuses zero and negative radii, and also pictures one pixel wide or high whose radius was
  // just cut to 0.
  if (r <= 0) return false;
  const int32_t rowFirst = r + 1, rowLast = H - r - 1;
  if (rowLast < rowFirst || W - r - 1 < r + 1) return true;  // no pixel has a whole window
  // Only the row pointers are converted to bytes; the pixels stay where they are.
  std::vector<uint8_t*> src(aSrc.size()), dst(aDst.size());
  for (size_t i = 0; i < src.size(); ++i) src[i] = reinterpret_cast<uint8_t*>(aSrc[i]);
  for (size_t i = 0; i < dst.size(); ++i) dst[i] = reinterpret_cast<uint8_t*>(aDst[i]);
  // The work per output row is its byte length times the 2r + 1 source rows its window covers.
  // Bands count from 0, so rowFirst is added back to reach picture rows.
  ForEachRowBand(rowLast - rowFirst + 1, int64_t{C} * W * (2 * r + 1), [&](int32_t b0, int32_t b1) {
    WindowRows<C>(src, dst, W, r, aMode, rowFirst + b0, rowFirst + b1);
  });
  return true;
}

// ---------------------------------------------------------------------------------------
// Morphology. The in-place procedure (block ORs written one row up and one column left,
// then every pixel shifted back down and right) leaves every interior pixel with the OR /
// AND of its unchanged 3 x 3 block, and the frame with: row 0 and column 0 (up to w - 3,
// h - 3) the block one step inside; column w - 1 and row h - 1 the original pixel one step
// up and left; the rest unchanged. Computed here so that row bands can run at once, with
// the same bytes.
// out[j] = a[j] op b[j] op c[j] over n bytes, whole vectors in the kernel.
template <bool IsOr>
void Combine3(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, size_t n) {
  // The kernel returns how many leading bytes it has done, and the loop finishes the rest one by
  // one. This gives the same result whether the kernel handled the whole length or none of it.
  for (size_t j = RastCombine3Bytes(a, b, c, out, n, IsOr); j < n; ++j)
    out[j] = IsOr ? static_cast<uint8_t>(a[j] | b[j] | c[j]) : static_cast<uint8_t>(a[j] & b[j] & c[j]);
}

// The combination is bitwise, not a minimum or maximum: 15 AND 240 gives 0, although the smaller
// value is 15. The result goes back into the same rows, which makes the saved copies below
// necessary.
template <int32_t C, bool IsOr>
void Morphology(const std::vector<uint8_t*>& rows, int32_t W, int32_t H) {
  const size_t n = static_cast<size_t>(W) * C;
  // The copying runs from the bottom right corner backwards, so each source pixel is read before
  // it is overwritten. Row 0 and column 0 have no source and keep their values.
  if (W < 3 || H < 3) {
    // No block fits: only the shift moves pixels, (x, y) <- (x - 1, y - 1).
    for (int32_t y = H - 1; y >= 1; --y)
      for (int32_t x = W - 1; x >= 1; --x)
        std::memcpy(rows[static_cast<size_t>(y)] + x * C, rows[static_cast<size_t>(y - 1)] + (x - 1) * C, C);
    return;
  }
  // Bytes of the W - 2 interior pixels of a row, the ones that have a neighbour on both sides.
  const size_t inner = n - 2 * C;
  // Rows are changed in place in chunks that run at once. A chunk reads the unchanged rows
  // just outside it from copies taken before, since its neighbours may already have
  // written them; inside, it keeps a copy of the row above before writing over it.
  constexpr int32_t kChunk = 32;
  // Rounded up so that a short last chunk is counted. For H = 70 the 68 interior rows make 3
  // chunks: rows 1 to 32, 33 to 64 and 65 to 68.
  const int32_t chunks = (H - 2 + kChunk - 1) / kChunk;  // over the rows 1 ... h - 2
  // Two saved rows per chunk: slot 2c holds the row above chunk c and slot 2c + 1 the row below
  // it. They have to be filled before the parallel part starts.
  std::vector<uint8_t> edges(static_cast<size_t>(chunks) * 2 * n);
  for (int32_t c = 0; c < chunks; ++c) {
    const int32_t first = 1 + c * kChunk, last = std::min(H - 2, first + kChunk - 1);
    std::memcpy(edges.data() + (2 * c) * n, rows[static_cast<size_t>(first - 1)], n);
    std::memcpy(edges.data() + (2 * c + 1) * n, rows[static_cast<size_t>(last + 1)], n);
  }
  // The originals the frame takes: the row above the bottom and the column before the right.
  std::vector<uint8_t> rowAboveBottom(rows[static_cast<size_t>(H - 2)], rows[static_cast<size_t>(H - 2)] + n);
  // Row H - 2 and column W - 2 belong to the interior and are about to be rewritten, so the
  // originals the frame needs are saved here.
  std::vector<uint8_t> columnBeforeRight(static_cast<size_t>(H) * C);
  for (int32_t y = 0; y < H; ++y)
    std::memcpy(columnBeforeRight.data() + y * C, rows[static_cast<size_t>(y)] + (W - 2) * C, C);
  // The bands divide chunks, not rows, so a chunk is processed by one thread from its first row to
  // its last.
  ForEachRowBand(chunks, static_cast<int64_t>(n) * kChunk, [&](int32_t c0, int32_t c1) {
    // Working rows of this band alone. At the start of a row, above holds the original of the row
    // before it; vertical receives the three rows combined column by column.
    std::vector<uint8_t> above(n), vertical(n);
    for (int32_t c = c0; c < c1; ++c) {
      const int32_t first = 1 + c * kChunk, last = std::min(H - 2, first + kChunk - 1);
      // At the start of a chunk the row above comes from the saved copy, since the previous chunk
      // may already have rewritten it.
      std::memcpy(above.data(), edges.data() + (2 * c) * n, n);
      for (int32_t y = first; y <= last; ++y) {
        uint8_t* row = rows[static_cast<size_t>(y)];
        // Inside the chunk the next row is still original because the work goes downwards. Only
        // the last row looks into the next chunk and so needs the saved copy.
        const uint8_t* below = y == last ? edges.data() + (2 * c + 1) * n : rows[static_cast<size_t>(y + 1)];
        Combine3<IsOr>(above.data(), row, below, vertical.data(), n);
        // The order matters: the row is saved after its vertical combination was formed and before
        // it is overwritten, because the next row needs the original.
        std::memcpy(above.data(), row, n);
        // Joining the vertical results of columns x - 1, x and x + 1 gives the full 3 x 3 block.
        // The offsets are C and 2C bytes so that blue meets blue, green green and red red. Writing
        // starts at row + C and leaves the first and last pixel for the frame steps.
        Combine3<IsOr>(vertical.data(), vertical.data() + C, vertical.data() + 2 * C, row + C, inner);
      }
    }
  });
  // Row 0 takes the blocks centred one row down and one column right; column 0 likewise.
  std::memcpy(rows[0], rows[1] + C, inner);
  // Pixel (0, y) takes the finished block result of (1, y + 1). The loop stops at H - 3 because H
  // - 2 is the last row with such a result.
  for (int32_t y = 1; y <= H - 3; ++y) std::memcpy(rows[static_cast<size_t>(y)], rows[static_cast<size_t>(y + 1)] + C, C);
  // The right column takes saved originals, not block results: (W - 1, y) receives the old (W - 2,
  // y - 1). The corner in row 0 has no source and stays as it was.
  for (int32_t y = 1; y < H; ++y)
    std::memcpy(rows[static_cast<size_t>(y)] + (W - 1) * C, columnBeforeRight.data() + (y - 1) * C, C);
  // Pixels 1 to W - 1 of the bottom row take the old pixels 0 to W - 2 of the row above. The
  // bottom right corner gets the same value here as from the column step.
  std::memcpy(rows[static_cast<size_t>(H - 1)] + C, rowAboveBottom.data(), n - C);
}

// The result points into the caller's picture, so writing through it changes that picture. aLines
// must hold at least H rows.
template <class TRow>
std::vector<uint8_t*> ByteRows(const std::vector<TRow*>& aLines, int32_t H) {
  std::vector<uint8_t*> rows(static_cast<size_t>(H));
  for (int32_t y = 0; y < H; ++y) rows[static_cast<size_t>(y)] = reinterpret_cast<uint8_t*>(aLines[static_cast<size_t>(y)]);
  return rows;
}

// ---------------------------------------------------------------------------------------
// Flood fill over 4-neighbours, on a growable explicit stack. The region it reaches is the
// 4-connected set of pixels that pass aInside from the seed, whatever the visiting order;
// runs of a row are taken at once.
struct TSpan {
  // One pixel position waiting on a search stack, not a run with a length. The contour search uses
  // it as well.
  int32_t X, Y;
};

// aTake must make aInside false for the pixel it takes, by recolouring or labelling it; otherwise
// rows would seed each other without end. The first seed is tested without a range check, so it
// has to lie inside the picture. The caller owns the stack, and its memory can be reused over many
// fills.
template <class FInside, class FTake>
void FloodFill(int32_t W, int32_t H, int32_t sx, int32_t sy, FInside&& aInside, FTake&& aTake,
               std::vector<TSpan>& aStack) {
  aStack.clear();
  aStack.push_back({sx, sy});
  while (!aStack.empty()) {
    const TSpan p = aStack.back();
    aStack.pop_back();
    // A seed can be taken through another run while it waits on the stack, so it is tested again
    // when popped.
    if (!aInside(p.X, p.Y)) continue;
    int32_t x0 = p.X, x1 = p.X;
    while (x0 > 0 && aInside(x0 - 1, p.Y)) --x0;
    while (x1 + 1 < W && aInside(x1 + 1, p.Y)) ++x1;
    // The run is taken before its neighbour rows are examined, so when those rows look back they
    // no longer find it inside.
    for (int32_t x = x0; x <= x1; ++x) aTake(x, p.Y);
    // One seed per run of the rows above and below.
    for (int32_t ny : {p.Y - 1, p.Y + 1}) {
      // Rows outside the picture are dropped here, so aInside is called only with valid positions.
      if (ny < 0 || ny >= H) continue;
      bool inRun = false;
      for (int32_t x = x0; x <= x1; ++x) {
        const bool in = aInside(x, ny);
        // A seed is pushed only where a run begins. For a run over columns 2 to 6 whose upper
        // neighbours are inside at 2, 3 and 6, the seeds are 2 and 6. Parts of a neighbour run
        // beyond x0 or x1 are found when its seed is widened.
        if (in && !inRun) aStack.push_back({x, ny});
        inRun = in;
      }
    }
  }
}

// A hole is an area of the hole colour that cannot be reached from the frame. The reachable
// background is first recoloured to the marker, hole pixels still left become fill, and then the
// marker is turned back. The marker must differ from the hole colour, or the first flood would not
// end.
template <class TPixel>
bool FillHoleRows(const std::vector<TPixel*>& rows, int32_t W, int32_t H, TPixel hole, TPixel fill,
                  TPixel marker) {
  if (W < 1 || H < 1) return false;
  for (int32_t y = 0; y < H; ++y) {
    TPixel* row = rows[static_cast<size_t>(y)];
    // The outermost pixels are overwritten with the hole colour. This joins the background into
    // one region around the picture, so a single seed reaches it from every side; the frame also
    // ends up in that colour.
    row[0] = row[W - 1] = hole;
    if (y == 0 || y == H - 1) std::fill(row, row + W, hole);
  }
  // The frame now has the hole colour, so the first frame pixel seeds the fill.
  const int32_t sx = 0, sy = 0;
  // Shared by the two floods, which run one after the other.
  std::vector<TSpan> stack;
  const auto at = [&](int32_t x, int32_t y) -> TPixel& { return rows[static_cast<size_t>(y)][x]; };
  FloodFill(W, H, sx, sy, [&](int32_t x, int32_t y) { return at(x, y) == hole; },
            [&](int32_t x, int32_t y) { at(x, y) = marker; }, stack);
  // Each pixel is decided by its own value alone, so the bands need no order among themselves.
  // They may start only after the first flood has finished.
  ForEachRowBand(H, int64_t{W} * static_cast<int64_t>(sizeof(TPixel)), [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      TPixel* row = rows[static_cast<size_t>(y)];
      for (int32_t x = 0; x < W; ++x)
        if (row[x] == hole) row[x] = fill;
    }
  });
  // The corner was marked by the first flood, so the same seed works again, this time turning the
  // marker back.
  FloodFill(W, H, sx, sy, [&](int32_t x, int32_t y) { return at(x, y) == marker; },
            [&](int32_t x, int32_t y) { at(x, y) = hole; }, stack);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The 3 x 3 visitor

bool TRastProcessor::Box3x3_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                       T3x3BGR24Func aFunc) const {
  // The frame is not changed, because its blocks would reach outside the picture. A picture
  // narrower or lower than 3 pixels is accepted and left as it is.
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight) || aFunc == nullptr) return false;
  std::array<TBGR24, 9> block;
  for (int32_t y = 1; y < ImageHeight - 1; ++y)
    for (int32_t x = 1; x < ImageWidth - 1; ++x) {
      // The block is stored row by row, so index 4 is the pixel being replaced. The entries above
      // it and the one to its left are results of earlier calls.
      for (int32_t k = 0; k < 3; ++k)
        for (int32_t l = 0; l < 3; ++l)
          block[static_cast<size_t>(k * 3 + l)] = aScanLines[static_cast<size_t>(y - 1 + k)][x - 1 + l];
      aScanLines[static_cast<size_t>(y)][x] = aFunc(T3x3BGR24s(block));
    }
  return true;
}

// Works like the 24-bit visitor, but the values are widened to 32 bits for aFunc. The function
// should return 0 to 255, since the cast keeps only the low byte: 256 would be stored as 0.
bool TRastProcessor::Box3x3_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                      T3x3IntFunc aFunc) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight) || aFunc == nullptr) return false;
  std::array<int32_t, 9> block;
  for (int32_t y = 1; y < ImageHeight - 1; ++y)
    for (int32_t x = 1; x < ImageWidth - 1; ++x) {
      for (int32_t k = 0; k < 3; ++k)
        for (int32_t l = 0; l < 3; ++l)
          block[static_cast<size_t>(k * 3 + l)] = aScanLines[static_cast<size_t>(y - 1 + k)][x - 1 + l];
      aScanLines[static_cast<size_t>(y)][x] = static_cast<uint8_t>(aFunc(T3x3Ints(block)));
    }
  return true;
}

// The true argument asks for rows that can be written, as the visitor stores its results in the
// same bitmap.
bool TRastProcessor::Box3x3_TBitmap24(TBitmap* aBmp, T3x3BGR24Func aFunc) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return Box3x3_Scanline24(l, w, h, aFunc);
  });
}

bool TRastProcessor::Box3x3_TBitmap8(TBitmap* aBmp, T3x3IntFunc aFunc) const {
  return rast_rows::OnRGB8Rows(aBmp, true, [&](const TPConstRGB8sArray& l, int32_t w, int32_t h) {
    return Box3x3_Scanline8(l, w, h, aFunc);
  });
}

// Each channel gets its own median, so the result can be a colour that none of the nine pixels
// has. After nth_element, index 4 holds the fifth smallest of the nine values.
TBGR24 TRastProcessor::Median3x3_BGR24(T3x3BGR24s aBlock) {
  std::array<uint8_t, 9> b, g, r;
  for (size_t i = 0; i < 9; ++i) b[i] = aBlock[i].B, g[i] = aBlock[i].G, r[i] = aBlock[i].R;
  std::nth_element(b.begin(), b.begin() + 4, b.end());
  std::nth_element(g.begin(), g.begin() + 4, g.end());
  std::nth_element(r.begin(), r.begin() + 4, r.end());
  return TBGR24{b[4], g[4], r[4]};
}

// The values are copied first because nth_element reorders the range it works on.
int32_t TRastProcessor::Median3x3_Int(T3x3Ints aBlock) {
  std::array<int32_t, 9> v;
  std::copy(aBlock.begin(), aBlock.end(), v.begin());
  std::nth_element(v.begin(), v.begin() + 4, v.end());
  return v[4];
}

// The second parameter is ignored: the window is 3 x 3 here. The filter works in place, so the
// medians use neighbours already filtered, unlike the versions with a second bitmap.
bool TRastProcessor::MeanMedian_FilterBox_TBitmap(TBitmap* aBmp, int32_t) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return Box3x3_TBitmap24(aBmp, &Median3x3_BGR24); },
      [&] { return Box3x3_TBitmap8(aBmp, &Median3x3_Int); });
}

// ---------------------------------------------------------------------------------------
// Sliding-window statistics

bool TRastProcessor::MeanMedian_Scanline24(const TPConstBGR24sArray& aScanLines, const TPConstBGR24sArray& nScanLines,
                                           int32_t ImageWidth, int32_t ImageHeight, TMeanMedianMode aMode,
                                           int32_t aRadius) const {
  // The template argument is the number of bytes per pixel and also the number of histograms kept.
  return MeanMedianRows<3>(aScanLines, nScanLines, ImageWidth, ImageHeight, aMode, aRadius);
}

bool TRastProcessor::MeanMedian_Scanline8(const TPConstRGB8sArray& aScanLines, const TPConstRGB8sArray& nScanLines,
                                          int32_t ImageWidth, int32_t ImageHeight, TMeanMedianMode aMode,
                                          int32_t aRadius) const {
  // The statistics are taken over the stored bytes as they are, without looking up the colour
  // table.
  return MeanMedianRows<1>(aScanLines, nScanLines, ImageWidth, ImageHeight, aMode, aRadius);
}

namespace {
// nBmp becomes a copy of aBmp (a different bitmap), then aRun(source rows, target rows).
template <class FRows, class F>
bool OnSourceAndCopy(TBitmap* aBmp, TBitmap* nBmp, FRows&& aRows, F&& aRun) {
  // Source and target must be two bitmaps, since the filters need unchanged input while they
  // write.
  if (nBmp == nullptr || aBmp == nullptr || aBmp == nBmp) return false;
  // The copy overwrites what nBmp held, and it also supplies the border pixels that the window
  // statistics do not write. If a later step fails, nBmp still holds the copy.
  Manager().CopyTBitmap(aBmp, nBmp);
  return aRows(aBmp, false, [&](const auto& s, int32_t w, int32_t h) {
    return aRows(nBmp, true, [&](const auto& n, int32_t, int32_t) { return aRun(s, n, w, h); });
  });
}
// A function template cannot be passed as an argument by its name alone. These generic lambdas
// wrap the two row openers so that OnSourceAndCopy can use either on both bitmaps.
constexpr auto kBGR24Rows = [](TBitmap* b, bool rw, auto&& f) { return rast_rows::OnBGR24Rows(b, rw, f); };
constexpr auto kRGB8Rows = [](TBitmap* b, bool rw, auto&& f) { return rast_rows::OnRGB8Rows(b, rw, f); };
}  // namespace

bool TRastProcessor::MeanMedian_TBitmap24(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode,
                                          int32_t aRadius) const {
  // The format is checked before OnSourceAndCopy so that a refused call leaves nBmp unchanged.
  if (!rast_rows::IsBitmapOf(aBmp, TPixelFormat::BGR)) return false;
  return OnSourceAndCopy(aBmp, nBmp, kBGR24Rows, [&](const auto& s, const auto& n, int32_t w, int32_t h) {
    return MeanMedian_Scanline24(s, n, w, h, aMode, aRadius);
  });
}

bool TRastProcessor::MeanMedian_TBitmap8(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius) const {
  if (!rast_rows::IsBitmapOf(aBmp, TPixelFormat::A)) return false;
  return OnSourceAndCopy(aBmp, nBmp, kRGB8Rows, [&](const auto& s, const auto& n, int32_t w, int32_t h) {
    return MeanMedian_Scanline8(s, n, w, h, aMode, aRadius);
  });
}

bool TRastProcessor::MeanMedian_TBitmap(TBitmap* aBmp, TBitmap* nBmp, TMeanMedianMode aMode, int32_t aRadius) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return MeanMedian_TBitmap24(aBmp, nBmp, aMode, aRadius); },
      [&] { return MeanMedian_TBitmap8(aBmp, nBmp, aMode, aRadius); });
}

// ---------------------------------------------------------------------------------------
// Blurs

bool TRastProcessor::SplitBlur_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                          int32_t ImageHeight, uint32_t offset) const {
  // Zero is refused: the four samples would then coincide wherever the offset does not leave the
  // picture.
  if (offset == 0 || !rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // Signed 64-bit copies, so that y - o and x + o are formed without unsigned wrap or overflow
  // even for a very large offset.
  const int64_t o = offset, W = ImageWidth, H = ImageHeight;
  // Each pixel reads the rows above it as already blurred: one thread, in scan order.
  for (int64_t y = 0; y < H; ++y) {
    // Where the offset would leave the picture at the top, the row itself is used. This index and
    // the fallback for the lower row stay within 0 to H - 1 for any offset, so no further range
    // check is needed.
    const TBGR24* up = aScanLines[static_cast<size_t>(y >= o ? y - o : y)];
    const TBGR24* low = aScanLines[static_cast<size_t>(y + o < H ? y + o : H - 1 - y)];
    TBGR24* row = aScanLines[static_cast<size_t>(y)];
    for (int64_t x = 0; x < W; ++x) {
      const int64_t l = x >= o ? x - o : x, r = x + o < W ? x + o : W - 1 - x;
      const TBGR24 ul = up[l], ll = low[l], ur = up[r], lr = low[r];
      // The sum is at most 4 * 255 = 1020 and is formed in int, so it cannot overflow. The shift
      // divides by 4 and drops the fraction: 10 + 10 + 10 + 13 = 43 gives 10.
      row[x] = TBGR24{static_cast<uint8_t>((ul.B + ll.B + ur.B + lr.B) >> 2),
                      static_cast<uint8_t>((ul.G + ll.G + ur.G + lr.G) >> 2),
                      static_cast<uint8_t>((ul.R + ll.R + ur.R + lr.R) >> 2)};
    }
  }
  return true;
}

bool TRastProcessor::SplitBlur_TBitmap24(TBitmap* aBmp, uint32_t offset) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return SplitBlur_Scanline24(l, w, h, offset);
  });
}

// Eight-bit pictures are refused and left untouched.
bool TRastProcessor::SplitBlur_TBitmap8(TBitmap*, uint32_t) const { return false; }

bool TRastProcessor::SplitBlur_TBitmap(TBitmap* aBmp, uint32_t offset) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return SplitBlur_TBitmap24(aBmp, offset); }, [&] { return SplitBlur_TBitmap8(aBmp, offset); });
}

bool TRastProcessor::GaussianBlur_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, uint32_t amount) const {
  // Zero is refused here as well, since no pass would run and success would be reported for an
  // unchanged picture.
  if (amount == 0) return false;
  // Each pass blurs the result of the one before with a wider offset: amount 3 gives passes with
  // offsets 1, 2 and 3. The cost therefore grows in proportion to the amount.
  for (uint32_t o = 1; o <= amount; ++o)
    if (!SplitBlur_Scanline24(aScanLines, ImageWidth, ImageHeight, o)) return false;
  return true;
}

bool TRastProcessor::GaussianBlur_TBitmap24(TBitmap* aBmp, uint32_t amount) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return GaussianBlur_Scanline24(l, w, h, amount);
  });
}

bool TRastProcessor::GaussianBlur_TBitmap8(TBitmap*, uint32_t) const { return false; }

bool TRastProcessor::GaussianBlur_TBitmap(TBitmap* aBmp, uint32_t amount) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return GaussianBlur_TBitmap24(aBmp, amount); }, [&] { return GaussianBlur_TBitmap8(aBmp, amount); });
}

// ---------------------------------------------------------------------------------------
// Morphology

#define RAST_MORPHOLOGY(Name, IsOr)                                                                            \
  bool TRastProcessor::Name##_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,             \
                                         int32_t ImageHeight) const {                                          \
    if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;                                 \
    Morphology<3, IsOr>(ByteRows(aScanLines, ImageHeight), ImageWidth, ImageHeight);                           \
    return true;                                                                                               \
  }                                                                                                            \
  bool TRastProcessor::Name##_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth,               \
                                        int32_t ImageHeight) const {                                           \
    if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;                                 \
    Morphology<1, IsOr>(ByteRows(aScanLines, ImageHeight), ImageWidth, ImageHeight);                           \
    return true;                                                                                               \
  }                                                                                                            \
  bool TRastProcessor::Name##_TBitmap24(TBitmap* aBmp, int32_t aCount) const {                                 \
    return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {         \
      for (int32_t i = 0; i < std::max(aCount, 1); ++i)                                                        \
        if (!Name##_Scanline24(l, w, h)) return false;                                                         \
      return true;                                                                                             \
    });                                                                                                        \
  }                                                                                                            \
  bool TRastProcessor::Name##_TBitmap8(TBitmap* aBmp, int32_t aCount) const {                                  \
    return rast_rows::OnRGB8Rows(aBmp, true, [&](const TPConstRGB8sArray& l, int32_t w, int32_t h) {           \
      for (int32_t i = 0; i < std::max(aCount, 1); ++i)                                                        \
        if (!Name##_Scanline8(l, w, h)) return false;                                                          \
      return true;                                                                                             \
    });                                                                                                        \
  }                                                                                                            \
  bool TRastProcessor::Name##_TBitmap(TBitmap* aBmp, int32_t aCount) const {                                   \
    return rast_rows::Dispatch(                                                                                \
        aBmp, [&] { return Name##_TBitmap24(aBmp, aCount); }, [&] { return Name##_TBitmap8(aBmp, aCount); }); \
  }

// The second argument selects the operation: false combines the 3 x 3 block with AND, true with
// OR. The bitmap versions repeat the pass aCount times on its own result, and a count below 1
// still gives one pass.
RAST_MORPHOLOGY(Erosion, false)
RAST_MORPHOLOGY(Dilation, true)

// ---------------------------------------------------------------------------------------
// Scattering and mosaic

namespace {
// The random source of one pixel: a coin, then the two distances.
struct TScatter {
  // Arguments for the two distance draws, made once per picture by ScatterOf. One coin sets the
  // sign of both distances, so a sample lies right and down or left and up of the pixel, not on
  // the other diagonal. Nothing here clips sx and sy to the picture.
  int32_t dx, dy;
  void Next(int32_t x, int32_t y, int32_t& sx, int32_t& sy) const {
    const bool forward = Random(2) == 1;
    // The draws follow a fixed order, coin, horizontal, vertical. Changing it would give another
    // picture for the same random sequence.
    const int32_t r1 = Random(dx), r2 = Random(dy);
    sx = forward ? x + r1 : x - r1;
    sy = forward ? y + r2 : y - r2;
  }
};
TScatter ScatterOf(uint8_t s, int32_t W, int32_t H) {
  // The strength is a share of half the picture side. With s = 51 and W = 100 this is 0.2 * 100 /
  // 2 = 10, and s = 255 gives 50.
  return TScatter{Round(s / 255.0 * W / 2.0), Round(s / 255.0 * H / 2.0)};
}
}  // namespace

bool TRastProcessor::Pixelize_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                         int32_t ImageHeight, uint8_t shiftPxls) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  const TScatter scatter = ScatterOf(shiftPxls, ImageWidth, ImageHeight);
  const TRastSFXer* sfx = TRastSFXer::Instance();
  // Read once before the loop, so the whole picture is sampled in one way. Without a TRastSFXer
  // instance the plain lookup is used.
  const bool bilinear = sfx != nullptr && sfx->UseInterpolation();
  const TRastManager& rm = Manager();
  for (int32_t y = 0; y < ImageHeight; ++y) {
    TBGR24* row = aScanLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < ImageWidth; ++x) {
      int32_t sx, sy;
      scatter.Next(x, y, sx, sy);
      // The sample comes from the same rows that are being written, so it may be a pixel this loop
      // has already replaced.
      row[x] = bilinear ? rm.GetRGB_Interpolation(aScanLines, ImageWidth, ImageHeight, sx, sy)
                        : rm.GetRGB_Normal(aScanLines, ImageWidth, ImageHeight, sx, sy);
    }
  }
  return true;
}

bool TRastProcessor::Pixelize_Scanline8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                        uint8_t shiftPxls) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  const TScatter scatter = ScatterOf(shiftPxls, ImageWidth, ImageHeight);
  const TRastManager& rm = Manager();
  for (int32_t y = 0; y < ImageHeight; ++y) {
    uint8_t* row = aScanLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < ImageWidth; ++x) {
      int32_t sx, sy;
      scatter.Next(x, y, sx, sy);
      // Only single indices are fetched: a blend of two indices would name an unrelated table
      // entry, so there is no interpolating branch here.
      row[x] = rm.GetColorIndex(aScanLines, ImageWidth, ImageHeight, sx, sy);
    }
  }
  return true;
}

bool TRastProcessor::Pixelize_TBitmap24(TBitmap* aBmp, uint8_t shiftPxls) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return Pixelize_Scanline24(l, w, h, shiftPxls);
  });
}

bool TRastProcessor::Pixelize_TBitmap8(TBitmap* aBmp, uint8_t shiftPxls) const {
  return rast_rows::OnRGB8Rows(aBmp, true, [&](const TPConstRGB8sArray& l, int32_t w, int32_t h) {
    return Pixelize_Scanline8(l, w, h, shiftPxls);
  });
}

bool TRastProcessor::Pixelize_TBitmap(TBitmap* aBmp, uint8_t shiftPxls) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return Pixelize_TBitmap24(aBmp, shiftPxls); }, [&] { return Pixelize_TBitmap8(aBmp, shiftPxls); });
}

namespace {
// Whole tiles and the partial ones at the right and bottom alike take the source pixel at
// their first column of their first row: pixel (x, y) takes (x - x mod t, y - y mod t).
template <class TPixel>
bool MosaicRows(const std::vector<TPixel*>& src, const std::vector<TPixel*>& dst, int32_t W, int32_t H, int32_t t) {
  // Tiles below 2 are refused: 1 would only copy the picture, and 0 would divide by zero in the
  // remainder below.
  if (!rast_rows::Usable(src, W, H) || !rast_rows::Usable(dst, W, H) || t < 2) return false;
  ForEachRowBand(H, int64_t{W} * static_cast<int64_t>(sizeof(TPixel)), [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      // The row index is rounded down to the tile's first row, for example 10 to 8 for t = 4. A
      // row therefore depends only on the source, and a tile may be split between two bands.
      const TPixel* s = src[static_cast<size_t>(y - y % t)];
      TPixel* d = dst[static_cast<size_t>(y)];
      // The end of the last tile is cut at W: for W = 10 and t = 4 the runs are 0 to 3, 4 to 7 and
      // 8 to 9.
      for (int32_t x = 0; x < W; x += t) std::fill(d + x, d + std::min(W, x + t), s[x]);
    }
  });
  return true;
}
}  // namespace

bool TRastProcessor::Mosaic_Scanline24(const TPConstBGR24sArray& aScanLines, const TPConstBGR24sArray& nScanLines,
                                       int32_t ImageWidth, int32_t ImageHeight, int32_t tilePxls) const {
  // Input and output must be separate pictures. The test compares the two array objects, not the
  // row pointers they contain.
  if (&aScanLines == &nScanLines) return false;
  return MosaicRows(aScanLines, nScanLines, ImageWidth, ImageHeight, tilePxls);
}

bool TRastProcessor::Mosaic_Scanlines8(const TPConstRGB8sArray& aScanLines, const TPConstRGB8sArray& nScanLines,
                                       int32_t ImageWidth, int32_t ImageHeight, int32_t tilePxls) const {
  if (&aScanLines == &nScanLines) return false;
  return MosaicRows(aScanLines, nScanLines, ImageWidth, ImageHeight, tilePxls);
}

bool TRastProcessor::Mosaic_TBitmap24(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls) const {
  // Format and tile size are checked before the copy is made, so a refused call does not touch
  // nBmp. MosaicRows tests the tile size again for direct callers of the scan line version.
  if (!rast_rows::IsBitmapOf(oBmp, TPixelFormat::BGR) || tilePxls < 2) return false;
  return OnSourceAndCopy(oBmp, nBmp, kBGR24Rows, [&](const auto& s, const auto& n, int32_t w, int32_t h) {
    return Mosaic_Scanline24(s, n, w, h, tilePxls);
  });
}

bool TRastProcessor::Mosaic_TBitmap8(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls) const {
  if (!rast_rows::IsBitmapOf(oBmp, TPixelFormat::A) || tilePxls < 2) return false;
  return OnSourceAndCopy(oBmp, nBmp, kRGB8Rows, [&](const auto& s, const auto& n, int32_t w, int32_t h) {
    return Mosaic_Scanlines8(s, n, w, h, tilePxls);
  });
}

bool TRastProcessor::Mosaic_TBitmap0(TBitmap* oBmp, TBitmap* nBmp, int32_t tilePxls) const {
  return rast_rows::Dispatch(
      oBmp, [&] { return Mosaic_TBitmap24(oBmp, nBmp, tilePxls); },
      [&] { return Mosaic_TBitmap8(oBmp, nBmp, tilePxls); });
}

// There is no in-place mosaic: this overload returns false, and Mosaic_TBitmap0 writes into a
// second bitmap instead.
bool TRastProcessor::Mosaic_TBitmap(TBitmap*, int32_t) const { return false; }

// ---------------------------------------------------------------------------------------
// Hole filling

namespace {
// The marker: the hole colour's blue byte (an index for 8-bit pictures) moved by one.
inline uint8_t MarkerByte(uint8_t b) { return b < 125 ? static_cast<uint8_t>(b + 1) : static_cast<uint8_t>(b - 1); }
}  // namespace

bool TRastProcessor::FillHole_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         TAlphaColor clrHole, TAlphaColor clrFill) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  const TBGR24 hole = Manager().TColorToTBGR24(clrHole), fill = Manager().TColorToTBGR24(clrFill);
  TBGR24 marker = hole;
  // Only blue is moved, which is enough to differ from the hole colour. The step goes up below 125
  // and down from there, so 0 becomes 1 and 255 becomes 254 without leaving the byte.
  marker.B = MarkerByte(hole.B);
  return FillHoleRows(aScanLines, ImageWidth, ImageHeight, hole, fill, marker);
}

bool TRastProcessor::FillHole_Scanlines8(const TPConstRGB8sArray& aScanLines, int32_t ImageWidth, int32_t ImageHeight,
                                         uint8_t idxHole, uint8_t idxFill) const {
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // Here the pixels are table indices, so the marker is a neighbouring index and need not have a
  // meaningful colour; it is used only while the fill runs.
  return FillHoleRows(aScanLines, ImageWidth, ImageHeight, idxHole, idxFill, MarkerByte(idxHole));
}

bool TRastProcessor::FillHole_TBitmap24(TBitmap* aBmp, TAlphaColor clrHole, TAlphaColor clrFill) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return FillHole_Scanline24(l, w, h, clrHole, clrFill);
  });
}

bool TRastProcessor::FillHole_TBitmap8(TBitmap* aBmp, TAlphaColor clrHole, TAlphaColor clrFill) const {
  if (!rast_rows::IsBitmapOf(aBmp, TPixelFormat::A)) return false;
  // The table starts as zeros, so entries that the call below does not fill are defined when the
  // search reads them.
  TColorTable table{};
  int32_t count = 0;
  Manager().GetTColorTable(aBmp, table, count);
  // Finds the table index of a colour and takes the first match. If the table holds the same
  // colour twice, only pixels with the lower index are treated as holes.
  const auto indexOf = [&](TAlphaColor c, int32_t& aIndex) {
    const TBGR24 p = Manager().TColorToTBGR24(c);
    for (int32_t i = 0; i < 256; ++i)
      if (TRastQueryer::Instance()->IsEqual_TBGR24_32(p, table[static_cast<size_t>(i)])) {
        aIndex = i;
        return true;
      }
    return false;
  };
  int32_t hole = 0, fill = 0;
  // Both colours must be present in the table. Otherwise the call is refused before a pixel,
  // including the frame, has been changed.
  if (!indexOf(clrHole, hole) || !indexOf(clrFill, fill)) return false;
  return rast_rows::OnRGB8Rows(aBmp, true, [&](const TPConstRGB8sArray& l, int32_t w, int32_t h) {
    return FillHole_Scanlines8(l, w, h, static_cast<uint8_t>(hole), static_cast<uint8_t>(fill));
  });
}

bool TRastProcessor::FillHole_TBitmap(TBitmap* aBmp, TAlphaColor clrHole, TAlphaColor clrFill) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return FillHole_TBitmap24(aBmp, clrHole, clrFill); },
      [&] { return FillHole_TBitmap8(aBmp, clrHole, clrFill); });
}

// ---------------------------------------------------------------------------------------
// Colour segmentation

namespace {

// Colour of one label, with the label as index into the list. It holds the region's mean first and
// the merged average later.
struct TSegmentEntry {
  TBGR24 Colour;
};

// Buckets of entry colours, cells of the given size per channel: two colours that match
// lie in the same or neighbouring cells, so a pass visits 27 cells instead of every later
// entry. Entries are dropped from their cell once merged or passed.
class TColourBuckets {
public:
  // The sizes are given as R, G, B but stored as B, G, R, the order CellOf uses. They must be at
  // least 1 because CellOf divides by them.
  TColourBuckets(int32_t aCellR, int32_t aCellG, int32_t aCellB) : FCell{aCellB, aCellG, aCellR} {}
  void Add(uint32_t aEntry, const TBGR24& c) { FCells[Key(CellOf(c))].push_back(aEntry); }
  // Calls aVisit(j) for the live entries of the cells around c; aLive(j) tells which are.
  template <class FLive, class FVisit>
  void Around(const TBGR24& c, FLive&& aLive, FVisit&& aVisit) {
    // Neighbouring cells suffice as long as matching colours differ by no more than the cell size
    // per channel. With size 10, the values 19 and 29 lie in cells 1 and 2.
    const std::array<int32_t, 3> k = CellOf(c);
    for (int32_t db = -1; db <= 1; ++db)
      for (int32_t dg = -1; dg <= 1; ++dg)
        for (int32_t dr = -1; dr <= 1; ++dr) {
          // A lookup with find, so that probing empty cells does not create them.
          const auto it = FCells.find(Key({k[0] + db, k[1] + dg, k[2] + dr}));
          if (it == FCells.end()) continue;
          std::vector<uint32_t>& cell = it->second;
          // Dead entries are squeezed out first, keeping the order, so later searches do not walk
          // over them again. The visitor may make entries dead while the cell is being read, but
          // it must not add entries to it.
          size_t kept = 0;
          for (uint32_t j : cell)
            if (aLive(j)) cell[kept++] = j;
          cell.resize(kept);
          for (uint32_t j : cell) aVisit(j);
        }
  }

private:
  std::array<int32_t, 3> FCell;
  std::unordered_map<uint32_t, std::vector<uint32_t>> FCells;
  std::array<int32_t, 3> CellOf(const TBGR24& c) const { return {c.B / FCell[0], c.G / FCell[1], c.R / FCell[2]}; }
  // Adding 1 turns the range into 0 to 257, which fits 9 bits, so different cells get different
  // keys. Cell (0, 0, 0) has the key 262144 + 512 + 1 = 262657.
  static uint32_t Key(const std::array<int32_t, 3>& k) {
    // Cells lie in -1 ... 256 per channel: 9 bits each.
    return static_cast<uint32_t>(k[0] + 1) << 18 | static_cast<uint32_t>(k[1] + 1) << 9 |
           static_cast<uint32_t>(k[2] + 1);
  }
};

}  // namespace

// Works in three stages: a flood fill labels connected regions of similar colour and records their
// means, similar means are then merged across the whole picture, and finally each pixel takes the
// colour of its label's representative. The picture is unchanged until that last stage, so the
// comparisons before it see original pixels.
bool TRastProcessor::ColorSegment_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                             int32_t ImageHeight, int16_t tolR, int16_t tolG, int16_t tolB,
                                             TColorSegmentMode aClrSegMode, int32_t& aColorNum) const {
  aColorNum = 0;
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // Tolerances below 10 are raised to 10, negative ones included.
  const int32_t tr = std::max<int32_t>(tolR, 10), tg = std::max<int32_t>(tolG, 10), tb = std::max<int32_t>(tolB, 10);
  // 32-bit: in 16 bits, tolerances of about 105 wrapped to a negative square.
  const int32_t sqrTol = tr * tr + 2 * tb * tb;
  const TRastQueryer& q = *TRastQueryer::Instance();
  // csRgbTol compares the channels against separate tolerances; the other mode uses a single
  // squared limit. Both stages go through this function with their own limits.
  const auto matches = [&](const TBGR24& a, const TBGR24& b, int32_t r, int32_t g, int32_t bl, int32_t sq) {
    return aClrSegMode == csRgbTol ? q.IsEqual_TBGR24_Tolerance(a, b, r, g, bl) : q.IsEqual_TBGR24_TolSquareRGB(a, b, sq);
  };
  const int32_t W = ImageWidth, H = ImageHeight;
  // 32-bit labels: pictures easily have more than 65,535 regions.
  std::vector<uint32_t> labels(static_cast<size_t>(W) * static_cast<size_t>(H), 0);
  // Entry 0 is black and belongs to no region, because label 0 means "not yet labelled". The first
  // region gets label 1.
  std::vector<TSegmentEntry> entries{{cBlackBGR24}};
  std::vector<TSpan> stack;
  const auto pixel = [&](int32_t x, int32_t y) -> const TBGR24& { return aScanLines[static_cast<size_t>(y)][x]; };
  const auto labelAt = [&](int32_t x, int32_t y) -> uint32_t& {
    return labels[static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)];
  };
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      // A pixel already labelled belongs to an earlier region. The scan therefore starts one fill
      // per region, at its first pixel in scan order.
      if (labelAt(x, y) != 0) continue;
      const uint32_t label = static_cast<uint32_t>(entries.size());
      // Pixels are compared with this seed and not with their neighbour, so a slow gradient cannot
      // carry a region further and further from its starting colour.
      const TBGR24 seed = pixel(x, y);
      // The sums are 64-bit because a channel of 255 passes 32 bits after about 16.8 million
      // pixels.
      uint64_t sb = 0, sg = 0, sr = 0, n = 0;
      FloodFill(
          W, H, x, y,
          [&](int32_t px, int32_t py) { return labelAt(px, py) == 0 && matches(pixel(px, py), seed, tr, tg, tb, sqrTol); },
          [&](int32_t px, int32_t py) {
            labelAt(px, py) = label;
            const TBGR24& c = pixel(px, py);
            sb += c.B, sg += c.G, sr += c.R, ++n;
          },
          stack);
      const auto mean = [&](uint64_t s) {
        return static_cast<uint8_t>(Round(static_cast<double>(s) / static_cast<double>(n)));
      };
      // The label was the list size before this push, so the new entry lands exactly at that
      // index.
      entries.push_back({TBGR24{mean(sb), mean(sg), mean(sr)}});
    }

  // Merging: entry i (still its own representative) takes every later live entry j whose
  // colour matches i's colour at the start of the pass; i's colour becomes the truncated
  // average. Sums do not depend on the order in which the j are found.
  const int32_t tmin = std::min({tr, tg, tb});
  const int32_t mr = tmin, mg = tg, mb = tb, msq = 3 * tmin * tmin;
  const size_t N = entries.size();
  // rep[j] names the entry whose colour j takes. Entries are merged only into an earlier one that
  // represents itself and can no longer be merged, so one lookup is enough and no chains arise.
  std::vector<uint32_t> rep(N);
  for (size_t i = 0; i < N; ++i) rep[i] = static_cast<uint32_t>(i);
  std::vector<bool> passed(N, false);
  // Cells as wide as the largest difference that can still match.
  int32_t cr = mr, cg = mg, cb = mb;
  // In this mode one limit covers the three channels together, so the cells are the rounded-up
  // root of it. For tmin = 10 the limit is 300, its root about 17.3 and the cell 18.
  if (aClrSegMode == csSqrRgbTol) cr = cg = cb = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(msq))));
  TColourBuckets buckets(std::max(cr, 1), std::max(cg, 1), std::max(cb, 1));
  // Entry 0 is left out, so it is not merged into another entry, but it can itself take in regions
  // close to black. The cells stay right during merging because an entry's colour changes only
  // after it has been passed.
  for (size_t j = 1; j < N; ++j) buckets.Add(static_cast<uint32_t>(j), entries[j].Colour);
  const auto live = [&](uint32_t j) { return !passed[j] && rep[j] == j; };
  for (size_t i = 0; i + 1 < N; ++i) {
    // Set before the search, so entry i is no longer live and drops out of its own cell.
    passed[i] = true;
    if (rep[i] != i) continue;
    ++aColorNum;
    // A copy, so that the average does not shift while matches are gathered and the result does
    // not depend on their order.
    const TBGR24 ci = entries[i].Colour;
    uint64_t sb = ci.B, sg = ci.G, sr = ci.R, n = 1;
    buckets.Around(ci, live, [&](uint32_t j) {
      if (j <= i || !matches(entries[j].Colour, ci, mr, mg, mb, msq)) return;
      rep[j] = static_cast<uint32_t>(i);
      const TBGR24& c = entries[j].Colour;
      sb += c.B, sg += c.G, sr += c.R, ++n;
    });
    // Every merged entry counts once, whatever the size of its region: 100, 105 and 107 give 312 /
    // 3 = 104.
    entries[i].Colour = TBGR24{static_cast<uint8_t>(sb / n), static_cast<uint8_t>(sg / n), static_cast<uint8_t>(sr / n)};
  }
  // The labels and entries are final and only read from here on, so the rows can be written in any
  // order.
  ForEachRowBand(H, int64_t{3} * W, [&](int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) {
      TBGR24* row = aScanLines[static_cast<size_t>(y)];
      const uint32_t* l = labels.data() + static_cast<size_t>(y) * static_cast<size_t>(W);
      for (int32_t x = 0; x < W; ++x) row[x] = entries[rep[l[x]]].Colour;
    }
  });
  return true;
}

bool TRastProcessor::ColorSegment_TBitmap24(TBitmap* aBmp, int16_t tolR, int16_t tolG, int16_t tolB,
                                            TColorSegmentMode aClrSegMode, int32_t& aColorNum) const {
  // Set here too, so that the count is 0 when the bitmap is refused before the scan line version
  // runs.
  aColorNum = 0;
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return ColorSegment_Scanline24(l, w, h, tolR, tolG, tolB, aClrSegMode, aColorNum);
  });
}

// ---------------------------------------------------------------------------------------
// Edge-preserving smoothing

bool TRastProcessor::RGBSmooth_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                          int32_t ImageHeight, uint8_t aTolR, uint8_t aTolG, uint8_t aTolB) const {
  // At least one tolerance must be above zero. Each interior row is first averaged with its
  // neighbours, then the colour steps along it are reduced to a few key points, and the pixels
  // between these are replaced by straight ramps.
  if ((aTolR == 0 && aTolG == 0 && aTolB == 0) || !rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // The reduction works on one curve, so only the largest of the three tolerances has an effect.
  const double tol = std::max({aTolR, aTolG, aTolB});
  const int32_t W = ImageWidth;
  std::vector<TFPoint> steps;
  std::vector<int32_t> kept;
  // Each row reads the rows above as already smoothed: one thread, top to bottom.
  for (int32_t y = 1; y < ImageHeight - 1; ++y) {
    TBGR24* row = aScanLines[static_cast<size_t>(y)];
    const TBGR24* above = aScanLines[static_cast<size_t>(y - 1)];
    const TBGR24* below = aScanLines[static_cast<size_t>(y + 1)];
    for (int32_t x = 1; x < W - 1; ++x) {
      // The mean covers the 3 x 3 block, whose upper row and left pixel are already averaged. The
      // sum is at most 9 * 255 = 2295, so the truncated quotient fits a byte.
      int32_t b = 0, g = 0, r = 0;
      for (const TBGR24* line : {above, static_cast<const TBGR24*>(row), below})
        for (int32_t dx = -1; dx <= 1; ++dx) b += line[x + dx].B, g += line[x + dx].G, r += line[x + dx].R;
      row[x] = TBGR24{static_cast<uint8_t>(b / 9), static_cast<uint8_t>(g / 9), static_cast<uint8_t>(r / 9)};
    }
    steps.clear();
    // Point x holds the largest channel difference between pixels x - 1 and x, so the list index
    // is x - 1. The first and last pixel take part with the values they had, since the averaging
    // skips them.
    for (int32_t x = 1; x < W; ++x) {
      const TBGR24 &c = row[x], &p = row[x - 1];
      const int32_t d = std::max({std::abs(c.B - p.B), std::abs(c.G - p.G), std::abs(c.R - p.R)});
      steps.push_back(TFPoint{static_cast<double>(x), static_cast<double>(d)});
    }
    // With fewer than two points, which is the case for rows narrower than 3 pixels, there is no
    // segment to draw.
    if (steps.size() < 2) continue;
    LeastSquareReduceIndices(steps.data(), static_cast<int32_t>(steps.size()), tol, kept);
    for (size_t k = 0; k + 1 < kept.size(); ++k) {
      // kept holds indices into steps, and the stored X leads back to the column. Column 0 has no
      // point of its own, since the points start at column 1.
      const int32_t a = std::clamp(Round(steps[static_cast<size_t>(kept[k])].X), 0, W - 1);
      const int32_t b = std::clamp(Round(steps[static_cast<size_t>(kept[k + 1])].X), 0, W - 1);
      // Coinciding kept points (a = b) leave pixel a as it is; a reversed pair is skipped.
      if (b <= a) continue;
      // Both ends are copied because the loop overwrites them as well.
      const TBGR24 ca = row[a], cb = row[b];
      // Linear interpolation between the end values: from 10 to 20 over columns 4 to 8, column 6
      // gives 10 + 10 * 2 / 4 = 15. The last column gives exactly the end value, so the next
      // segment starts from an unchanged pixel.
      const auto ramp = [&](uint8_t from, uint8_t to, int32_t i) {
        return static_cast<uint8_t>(std::clamp(Round(from + static_cast<double>((to - from) * (i - a)) / (b - a)), 0, 255));
      };
      for (int32_t i = a; i <= b; ++i) row[i] = TBGR24{ramp(ca.B, cb.B, i), ramp(ca.G, cb.G, i), ramp(ca.R, cb.R, i)};
    }
  }
  return true;
}

// One tolerance serves the three channels.
bool TRastProcessor::RGBSmooth_TBitmap24(TBitmap* aBmp, uint8_t aTolRGB) const {
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return RGBSmooth_Scanline24(l, w, h, aTolRGB, aTolRGB, aTolRGB);
  });
}

bool TRastProcessor::RGBSmooth_TBitmap8(TBitmap*, uint8_t) const { return false; }

bool TRastProcessor::RGBSmooth_TBitmap(TBitmap* aBmp, uint8_t aTolRGB) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return RGBSmooth_TBitmap24(aBmp, aTolRGB); }, [&] { return RGBSmooth_TBitmap8(aBmp, aTolRGB); });
}

// ---------------------------------------------------------------------------------------
// Blob contours

bool TRastProcessor::GetContours_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                            int32_t ImageHeight, TAlphaColor aInvalidClr, const TRect* pValidRect,
                                            TDynDynFPoints& aContours) const {
  // Cleared before the checks, so that a refused call does not leave older contours in the list.
  aContours.clear();
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  int32_t x0 = 0, x1 = ImageWidth - 1, y0 = 0, y1 = ImageHeight - 1;
  if (pValidRect != nullptr) {
    // Right and Bottom belong to the area. After clipping to the picture the area must be at least
    // 2 pixels wide and high, or the call is refused.
    x0 = std::max(pValidRect->Left, 0), x1 = std::min(pValidRect->Right, ImageWidth - 1);
    y0 = std::max(pValidRect->Top, 0), y1 = std::min(pValidRect->Bottom, ImageHeight - 1);
    if (!(x0 < x1 && y0 < y1)) return false;
  }
  const TBGR24 invalid = Manager().TColorToTBGR24(aInvalidClr);
  // Limit on the points gathered for one blob. When it is reached the search is cut off; the part
  // of the blob not yet erased is met again later in the scan and handled as another blob.
  constexpr size_t kMaxPoints = 1001;
  // The depth-first search on an explicit stack: neighbours are pushed in reverse order
  // and tested when popped, which is when the recursive search would test them.
  static constexpr int32_t kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  std::vector<TSpan> stack;
  TDynFPoints points;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) {
      // Pixels of the invalid colour are background. The search erases what it visits to that
      // colour, so a finished blob does not start a second search, and the picture is used up in
      // the process.
      if (aScanLines[static_cast<size_t>(y)][x] == invalid) continue;
      points.clear();
      stack.assign(1, TSpan{x, y});
      while (!stack.empty()) {
        const TSpan p = stack.back();
        stack.pop_back();
        // Positions outside the area are dropped without a point, so a blob that touches the edge
        // has no contour points there.
        if (p.X < x0 || p.X > x1 || p.Y < y0 || p.Y > y1) continue;
        TBGR24& c = aScanLines[static_cast<size_t>(p.Y)][p.X];
        if (c == invalid) {
          // The points are background pixels just outside the blob, not blob pixels. One of them
          // is recorded again for each blob pixel it touches, so the list may hold duplicates.
          points.push_back(TFPoint{static_cast<double>(p.X), static_cast<double>(p.Y)});
          // Every later visit would stop at once.
          if (points.size() >= kMaxPoints) stack.clear();
          continue;
        }
        // The pixel is erased before its neighbours are pushed. They will push it back, and it
        // must then count as background or the search would not end.
        c = invalid;
        // The last pushed is popped first, so pushing from 7 down to 0 visits the right-hand
        // neighbour first, as the direction tables list it.
        for (int32_t k = 7; k >= 0; --k) stack.push_back(TSpan{p.X + kDx[k], p.Y + kDy[k]});
      }
      // Small blobs are dropped although they have been erased: a single pixel away from the edge
      // yields only 8 points. Duplicates count towards the 100.
      if (points.size() > 100) {
        // Fewer than 3 distinct points leave what the hull call made of them.
        TM2dPolygonManager::Instance()->ConvexHull(points);
        // Stored as a copy, since points is cleared and filled again for the next blob.
        aContours.push_back(points);
      }
    }
  return true;
}

// Eight-bit pictures are refused; the list is still cleared, as in the other versions.
bool TRastProcessor::GetContours_Scanline8(const TPConstRGB8sArray&, int32_t, int32_t, TAlphaColor, const TRect*,
                                           TDynDynFPoints& aContours) const {
  aContours.clear();
  return false;
}

bool TRastProcessor::GetContours_TBitmap24(TBitmap* aBmp, TAlphaColor aInvalidClr, const TRect* pValidRect,
                                           TDynDynFPoints& aContours) const {
  aContours.clear();
  // Writable rows are requested because the search erases blobs in the bitmap itself. A caller
  // that still needs the picture has to pass a copy.
  return rast_rows::OnBGR24Rows(aBmp, true, [&](const TPConstBGR24sArray& l, int32_t w, int32_t h) {
    return GetContours_Scanline24(l, w, h, aInvalidClr, pValidRect, aContours);
  });
}

bool TRastProcessor::GetContours_TBitmap8(TBitmap*, TAlphaColor, const TRect*, TDynDynFPoints& aContours) const {
  aContours.clear();
  return false;
}

bool TRastProcessor::GetContours_TBitmap(TBitmap* aBmp, TAlphaColor aInvalidClr, const TRect* pValidRect,
                                         TDynDynFPoints& aContours) const {
  // Cleared here as well, so the list is empty even when the bitmap suits neither branch.
  aContours.clear();
  return rast_rows::Dispatch(
      aBmp, [&] { return GetContours_TBitmap24(aBmp, aInvalidClr, pValidRect, aContours); },
      [&] { return GetContours_TBitmap8(aBmp, aInvalidClr, pValidRect, aContours); });
}
