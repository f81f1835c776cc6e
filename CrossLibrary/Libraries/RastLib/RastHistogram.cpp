// Histograms of the raster manager: counting pictures and colour tables, the statistics of
// one table and the thresholds taken from them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "RastManager.h"
#include "RastPictureRows.h"
#include "RastRowBand.h"

namespace {

// Rows per block of a parallel count: each block counts into its own tables, and the
// blocks are summed in order, so the counts never depend on the thread count.
constexpr int32_t kRowsPerBlock = 64;

// One block's private counters. The empty braces zero every count, so a freshly built vector of
// these needs no fill before counting.
struct TFourTables {
  THistogramTable R{}, G{}, B{}, Grey{};
};

// Adds rows y0 ... y1 - 1 to t without clearing it first. It writes nothing but t, so blocks with
// a table set each can be counted at the same time.
void CountRows(const TPConstBGR24sArray& aLines, int32_t aWidth, int32_t y0, int32_t y1, TFourTables& t) {
  for (int32_t y = y0; y < y1; ++y) {
    const TBGR24* row = aLines[static_cast<size_t>(y)];
    for (int32_t x = 0; x < aWidth; ++x) {
      const TBGR24 p = row[x];
      ++t.B[p.B];
      ++t.G[p.G];
      ++t.R[p.R];
      // The sum is formed as int, so it can't wrap at 255: the largest value is 765 / 3 = 255,
      // still a valid index. The division truncates, so (10, 20, 31) counts at 61 / 3 = 20.
      ++t.Grey[(p.R + p.G + p.B) / 3];
    }
  }
}

void AddTables(const THistogramTable& a, THistogramTable& to) {
  for (size_t i = 0; i < 256; ++i) to[i] += a[i];
}

// The inclusive rectangle with its bounds clamped into a picture of W x H (W, H >= 1) and
// put in order.
struct TClampedRect {
  // Both ends are inclusive, so loops over the rectangle run with <= and visit at least one pixel.
  int32_t x0, x1, y0, y1;
};
// std::clamp needs its lower bound not above its upper one, hence W and H of at least 1. With W =
// 100, the pair 120, -5 clamps to 99, 0 and is swapped to 0 ... 99; the pair 150, 200 lies outside
// and collapses to column 99, which is still counted.
TClampedRect ClampRect(int32_t W, int32_t H, int32_t frX, int32_t toX, int32_t frY, int32_t toY) {
  TClampedRect r{std::clamp(frX, 0, W - 1), std::clamp(toX, 0, W - 1), std::clamp(frY, 0, H - 1),
                 std::clamp(toY, 0, H - 1)};
  if (r.x0 > r.x1) std::swap(r.x0, r.x1);
  if (r.y0 > r.y1) std::swap(r.y0, r.y1);
  return r;
}

// The sum is 64 bits wide because 256 counters of 32 bits can together exceed 32 bits.
uint64_t Total(const THistogramTable& t) {
  uint64_t n = 0;
  for (uint32_t c : t) n += c;
  return n;
}

// Count-weighted mean of the indices lo ... hi; false when the range holds no count.
bool RangeMean(const THistogramTable& t, int32_t lo, int32_t hi, double& aMean) {
  // With lo > hi the loop doesn't run and n stays 0, so an empty range reports false like a range
  // without counts. Threashold_Bayes relies on this. The weighted sum stays far below 2^64, as
  // each term is under 2^32 x 256.
  uint64_t n = 0, s = 0;
  for (int32_t i = lo; i <= hi; ++i) {
    n += t[static_cast<size_t>(i)];
    s += static_cast<uint64_t>(t[static_cast<size_t>(i)]) * static_cast<uint64_t>(i);
  }
  if (n == 0) return false;
  aMean = static_cast<double>(s) / static_cast<double>(n);
  return true;
}

}  // namespace

void TRastManager::Initial_THistogramTable(THistogramTable& HistogramTable, uint32_t) const {
  HistogramTable.fill(0);
}

bool TRastManager::GetHistogramTable_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                                int32_t ImageHeight, THistogramTable& TableR, THistogramTable& TableG,
                                                THistogramTable& TableB, THistogramTable& TableRGB) const {
  // Clearing comes before the check, so a refused picture leaves zeroed tables rather than old
  // counts.
  TableR.fill(0), TableG.fill(0), TableB.fill(0), TableRGB.fill(0);
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight)) return false;
  // Rounds up so that a short last block is included: 130 rows give (130 + 63) / 64 = 3 blocks,
  // the last holding rows 128 and 129.
  const int32_t blocks = (ImageHeight + kRowsPerBlock - 1) / kRowsPerBlock;
  std::vector<TFourTables> counts(static_cast<size_t>(blocks));
  // The loop is divided over blocks, not rows, so the work figure per item is scaled by
  // kRowsPerBlock too. Each block index owns one element of counts, so bands share no counter.
  ForEachRowBand(blocks, int64_t{3} * ImageWidth * kRowsPerBlock, [&](int32_t b0, int32_t b1) {
    for (int32_t b = b0; b < b1; ++b)
      CountRows(aScanLines, ImageWidth, b * kRowsPerBlock, std::min(ImageHeight, (b + 1) * kRowsPerBlock),
                counts[static_cast<size_t>(b)]);
  });
  for (const TFourTables& t : counts) {
    AddTables(t.R, TableR), AddTables(t.G, TableG), AddTables(t.B, TableB), AddTables(t.Grey, TableRGB);
  }
  return true;
}

bool TRastManager::GetHistogramTable_Scanline24_Partial(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                                        int32_t ImageHeight, int32_t frX, int32_t toX, int32_t frY,
                                                        int32_t toY, THistogramTable& TableR,
                                                        THistogramTable& TableG, THistogramTable& TableB) const {
  // The update below accumulates, so the tables must start at zero to hold this rectangle alone.
  TableR.fill(0), TableG.fill(0), TableB.fill(0);
  return UpdateHistogramTable_Scanline24(aScanLines, ImageWidth, ImageHeight, frX, toX, frY, toY, true, TableR,
                                         TableG, TableB);
}

// Adds the rectangle's pixels to the tables or takes them out again, leaving the other counts in
// place. A caller can thus move a window by adding the entering column and removing the leaving
// one. Remove just what was added before: taking 1 from a count of 0 wraps to 4294967295.
bool TRastManager::UpdateHistogramTable_Scanline24(const TPConstBGR24sArray& aScanLines, int32_t ImageWidth,
                                                   int32_t ImageHeight, int32_t frX, int32_t toX, int32_t frY,
                                                   int32_t toY, bool blAdd, THistogramTable& TableR,
                                                   THistogramTable& TableG, THistogramTable& TableB) const {
  // An empty picture has no pixel to clamp a coordinate onto.
  if (!rast_rows::Usable(aScanLines, ImageWidth, ImageHeight) || ImageWidth < 1 || ImageHeight < 1) return false;
  const TClampedRect r = ClampRect(ImageWidth, ImageHeight, frX, toX, frY, toY);
  const uint32_t step = blAdd ? 1u : ~0u;  // unsigned wrap: adding ~0 subtracts 1
  for (int32_t y = r.y0; y <= r.y1; ++y) {
    const TBGR24* row = aScanLines[static_cast<size_t>(y)];
    for (int32_t x = r.x0; x <= r.x1; ++x) {
      TableB[row[x].B] += step;
      TableG[row[x].G] += step;
      TableR[row[x].R] += step;
    }
  }
  return true;
}

// Counts every table entry once, whether or not a picture uses it, so this measures the palette
// and not the pixels.
bool TRastManager::GetHistogramTable_TColorTable(const TColorTable& aColorTable, THistogramTable& TableR,
                                                 THistogramTable& TableG, THistogramTable& TableB,
                                                 THistogramTable& TableRGB) const {
  TableR.fill(0), TableG.fill(0), TableB.fill(0), TableRGB.fill(0);
  for (const tagRGBQUAD& e : aColorTable) {
    ++TableB[e.rgbBlue];
    ++TableG[e.rgbGreen];
    ++TableR[e.rgbRed];
    ++TableRGB[(e.rgbRed + e.rgbGreen + e.rgbBlue) / 3];
  }
  return true;
}

bool TRastManager::GetHistogramTable_TBitmap24(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                               THistogramTable& TableB, THistogramTable& TableRGB) const {
  // The tables are cleared inside the inner call, so they keep their former contents if the
  // callback is not run.
  return rast_rows::OnBGR24Rows(aBmp, false, [&](const TPConstBGR24sArray& lines, int32_t w, int32_t h) {
    return GetHistogramTable_Scanline24(lines, w, h, TableR, TableG, TableB, TableRGB);
  });
}

bool TRastManager::GetHistogramTable_TBitmap8(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                              THistogramTable& TableB, THistogramTable& TableRGB) const {
  TColorTable table{};
  int32_t count = 0;
  // The colour table is read before the rows are opened. For another format it stays zeroed, and
  // whether such a bitmap gets further is up to OnRGB8Rows.
  if (rast_rows::IsBitmapOf(aBmp, TPixelFormat::A)) GetTColorTable(aBmp, table, count);
  return rast_rows::OnRGB8Rows(aBmp, false, [&](const TPConstRGB8sArray& lines, int32_t w, int32_t h) {
    // Count the indices, then give each index's count to its table colour.
    THistogramTable indices{};
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) ++indices[lines[static_cast<size_t>(y)][x]];
    TableR.fill(0), TableG.fill(0), TableB.fill(0), TableRGB.fill(0);
    // Adding rather than assigning matters because several indices can share a channel value: if
    // indices 3 and 7 both have red 200 and counts 10 and 5, TableR[200] ends at 15.
    for (size_t i = 0; i < 256; ++i) {
      const tagRGBQUAD& e = table[i];
      TableB[e.rgbBlue] += indices[i];
      TableG[e.rgbGreen] += indices[i];
      TableR[e.rgbRed] += indices[i];
      TableRGB[(e.rgbRed + e.rgbGreen + e.rgbBlue) / 3] += indices[i];
    }
    return true;
  });
}

bool TRastManager::GetHistogramTable(TBitmap* aBmp, THistogramTable& TableR, THistogramTable& TableG,
                                     THistogramTable& TableB, THistogramTable& TableRGB) const {
  return rast_rows::Dispatch(
      aBmp, [&] { return GetHistogramTable_TBitmap24(aBmp, TableR, TableG, TableB, TableRGB); },
      [&] { return GetHistogramTable_TBitmap8(aBmp, TableR, TableG, TableB, TableRGB); });
}

// An empty table also gives 0 and true, so the result alone doesn't tell it from a table whose
// lowest occupied index is 0.
bool TRastManager::Min_THistogramTable(const THistogramTable& aTable, uint8_t& aValue) const {
  aValue = 0;
  for (size_t i = 0; i < 256; ++i)
    if (aTable[i] != 0) {
      aValue = static_cast<uint8_t>(i);
      break;
    }
  return true;
}

bool TRastManager::Max_THistogramTable(const THistogramTable& aTable, uint8_t& aValue) const {
  aValue = 0;
  // Testing before decrementing visits 255 down to 0 and stops without the unsigned index running
  // below zero.
  for (size_t i = 256; i-- > 0;)
    if (aTable[i] != 0) {
      aValue = static_cast<uint8_t>(i);
      break;
    }
  return true;
}

bool TRastManager::Mean_THistogramTable(const THistogramTable& aTable, uint8_t& aValue) const {
  double mean = 0;
  aValue = 0;
  if (!RangeMean(aTable, 0, 255, mean)) return false;
  // A mean of indices 0 ... 255 stays in that range, so the narrowing loses nothing.
  aValue = static_cast<uint8_t>(Round(mean));
  return true;
}

// Bisects the running totals for the smallest index of 1 ... 255 whose total reaches half of all
// counts. With 4 counts at 10 and 6 at 20, half is 5; the total at 10 is 4 and at 20 is 10, so the
// median is 20.
bool TRastManager::Median_THistogramTable(const THistogramTable& aTable, uint8_t& aValue) const {
  std::array<uint64_t, 256> cumulative{};
  uint64_t c = 0;
  for (size_t i = 0; i < 256; ++i) cumulative[i] = c += aTable[i];
  const uint64_t half = c / 2;
  int32_t a = 0, b = 255;
  // The total at b is at least half throughout, since the total at 255 is the full count. The gap
  // shrinks until a and b are neighbours, which ends the loop.
  while (b != a + 1) {
    const int32_t m = (a + b) / 2;
    if (cumulative[static_cast<size_t>(m)] < half)
      a = m;
    else
      b = m;
  }
  aValue = static_cast<uint8_t>(b);
  return true;
}

bool TRastManager::Threashold_Average(const THistogramTable& aTable, uint8_t& Threashold) const {
  Threashold = 0;
  const uint64_t total = Total(aTable);
  if (total == 0) return false;
  float s = 0;
  // The sum is cut back to single precision after each step, so the last digits can differ from
  // Mean_THistogramTable. Keeping it in double could change a result that lies near a rounding
  // tie.
  for (size_t i = 0; i < 256; ++i)
    s = static_cast<float>(s + static_cast<double>(aTable[i]) / static_cast<double>(total) * static_cast<double>(i));
  Threashold = static_cast<uint8_t>(std::clamp(Round(s), 0, 255));
  return true;
}

// Starts midway between the lowest and highest occupied index, then moves t to the midpoint of the
// means below t and from t up. With 30 counts at 10, 10 at 50 and 10 at 200, t starts at 105; the
// means 20 and 200 give 110, and the next round confirms it.
bool TRastManager::Threashold_Bayes(const THistogramTable& aTable, uint8_t& Threashold) const {
  Threashold = 255;
  int32_t lo = 255, hi = 0;
  for (int32_t i = 0; i < 256; ++i)
    if (aTable[static_cast<size_t>(i)] != 0) {
      lo = i;
      break;
    }
  for (int32_t i = 255; i >= 0; --i)
    if (aTable[static_cast<size_t>(i)] != 0) {
      hi = i;
      break;
    }
  int32_t t = (lo + hi) / 2;
  // g(t) is non-decreasing, so the iteration is monotone and ends within 256 steps; the
  // bound only guards against a table that changes under us.
  for (int32_t step = 0; step < 512; ++step) {
    double m1 = 0, m2 = 0;
    // A table with fewer than two occupied indices leaves the lower part empty: this returns false
    // and the threshold stays 255.
    if (!RangeMean(aTable, lo, t - 1, m1) || !RangeMean(aTable, t, hi, m2)) return false;
    const double x = (m1 + m2) / 2;
    // The rounding test is needed besides the distance test: at t = 110 and x = 110.4 the distance
    // is 0.4, yet the next t would be 110 again.
    if (std::fabs(t - x) < 0.1 || Round(x) == t) break;
    t = Round(x);
  }
  Threashold = static_cast<uint8_t>(std::clamp(t, 0, 255));
  return true;
}

bool TRastManager::Threashold_Bayes1(TBitmap* aBmp, uint8_t& Threashold) const {
  // The threshold comes from the grey table alone. If the histogram can't be taken, Threashold is
  // left untouched.
  THistogramTable r, g, b, grey;
  if (!GetHistogramTable(aBmp, r, g, b, grey)) return false;
  return Threashold_Bayes(grey, Threashold);
}
