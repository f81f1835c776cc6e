// Polygon merging: keyhole bridges and gap channels, merging whole sets, grid grouping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

#include "M2dManager.h"
#include "M2dPolygonManager.h"

namespace {

TM2dPolygonManager& P() { return *TM2dPolygonManager::Instance(); }

TDynFPoints Square(double x0, double y0, double side) {
  return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// Restores the merge gap on every exit.
struct TGapScope {
  explicit TGapScope(double aInch) : saved(P().PolygonMergeGap_Inch()) { P().SetPolygonMergeGap_Inch(aInch); }
  ~TGapScope() { P().SetPolygonMergeGap_Inch(saved); }
  double saved;
};

void ExpectPointsNear(const TDynFPoints& got, const TDynFPoints& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].X, want[i].X, 1e-12) << i;
    EXPECT_NEAR(got[i].Y, want[i].Y, 1e-12) << i;
  }
}

const TDynFPoints kKeyhole = {{0, 10}, {0, 6}, {4, 6}, {6, 6}, {6, 4}, {4, 4},
                              {4, 6}, {0, 6}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};

TEST(PolygonMergeOutInn, ZeroWidthBridgeToTheTopLeftPoint) {
  TGapScope gap(0);
  // Either role order, and either input orientation, gives the same keyhole.
  struct Call {
    const char* name;
    TDynFPoints a, b;
  };
  TDynFPoints cwHole = Square(4, 4, 2);
  std::reverse(cwHole.begin(), cwHole.end());
  for (const Call& c : {Call{"outline first", Square(0, 0, 10), Square(4, 4, 2)},
                        Call{"hole first", Square(4, 4, 2), Square(0, 0, 10)},
                        Call{"clockwise hole", Square(0, 0, 10), cwHole}}) {
    SCOPED_TRACE(c.name);
    TDynFPoints a = c.a, b = c.b, tar = {{99, 99}};
    ASSERT_TRUE(P().MergeOutInnPolygon(a, b, tar));
    ExpectPointsNear(tar, kKeyhole);
    EXPECT_DOUBLE_EQ(P().GetPolygonArea_TDynFPoints(tar), 96);
    EXPECT_EQ(a.front(), a.back());  // inputs stay oriented, re-sequenced and closed
  }
}

TEST(PolygonMergeOutInn, GapChannelHasHalfTheGapsWidth) {
  TGapScope gap(0.2);
  TDynFPoints out = Square(0, 0, 10), inn = Square(4, 4, 2), tar;
  ASSERT_TRUE(P().MergeOutInnPolygon(out, inn, tar));
  ExpectPointsNear(tar, {{0, 10}, {0, 6}, {4, 6}, {6, 6}, {6, 4}, {4, 4},
                         {4, 5.9}, {0, 5.9}, {0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_NEAR(P().GetPolygonArea_TDynFPoints(tar), 95.6, 1e-12);
}

TEST(PolygonMergeOutInn, DisjointOrEmptyGiveFalseAndEmpty) {
  TGapScope gap(0);
  TDynFPoints a = Square(0, 0, 1), b = Square(5, 5, 1), tar = {{1, 1}};
  EXPECT_FALSE(P().MergeOutInnPolygon(a, b, tar));
  EXPECT_TRUE(tar.empty());
  TDynFPoints none;
  tar = {{1, 1}};
  EXPECT_FALSE(P().MergeOutInnPolygon(a, none, tar));
  EXPECT_TRUE(tar.empty());
}

// The result may go into one of the inputs.
TEST(PolygonMergeOutInn, ResultIntoAnInput) {
  TGapScope gap(0);
  TDynFPoints out = Square(0, 0, 10), inn = Square(4, 4, 2);
  ASSERT_TRUE(P().MergeOutInnPolygon(out, inn, out));
  ExpectPointsNear(out, kKeyhole);
}

// Bridges never cross, so the merged outline of a zero-gap merge is free of proper crossings.
void ExpectSimpleOutline(const TDynFPoints& aPolygon) { EXPECT_FALSE(P().IsPolygonSelfIntersected(aPolygon)); }

TEST(PolygonMergeSet, OutlineHoleAndSeparateSquare) {
  TGapScope gap(0);
  TDynDynFPoints set = {Square(20, 0, 3), Square(4, 4, 2), Square(0, 0, 10)};
  TDynDynFPoints merged;
  P().MergePolygons(set, 0, merged);
  ASSERT_EQ(merged.size(), 2u);
  // Sorted by descending top: the outline first, then the square.
  ExpectPointsNear(merged[0], kKeyhole);
  EXPECT_DOUBLE_EQ(P().GetPolygonArea_TDynFPoints(merged[1]), 9);
  // The caller's set comes back sorted; every polygon tried as a hole is re-sequenced and closed.
  EXPECT_EQ(set[0], Square(0, 0, 10));
  EXPECT_EQ(set[1].front(), (TFPoint{4, 6}));
  EXPECT_EQ(set[2].front(), set[2].back());
}

// Outline, hole, island in the hole, hole in the island: the island is a separate outline.
TEST(PolygonMergeSet, NestedOutlinesAndHoles) {
  TGapScope gap(0);
  TDynDynFPoints set = {Square(4, 4, 2), Square(0, 0, 10), Square(3, 3, 4), Square(1, 1, 8)};
  P().MergePolygons(set, 99, set);  // into the input itself
  ASSERT_EQ(set.size(), 2u);
  EXPECT_DOUBLE_EQ(P().GetPolygonArea_TDynFPoints(set[0]), 100 - 64);
  EXPECT_DOUBLE_EQ(P().GetPolygonArea_TDynFPoints(set[1]), 16 - 4);
  ExpectSimpleOutline(set[0]);
  ExpectSimpleOutline(set[1]);
}

// Holes with equal tops: the later bridge ends on the earlier hole's corner.
TEST(PolygonMergeSet, HolesWithEqualTops) {
  TGapScope gap(0);
  TDynDynFPoints set = {Square(0, 0, 10), Square(2, 4, 2), Square(6, 4, 2), Square(2, 1, 1)};
  TDynDynFPoints merged;
  P().MergePolygons(set, 0, merged);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_DOUBLE_EQ(P().GetPolygonArea_TDynFPoints(merged[0]), 100 - 4 - 4 - 1);
  ExpectSimpleOutline(merged[0]);
}

// Known limit of gap channels: a channel runs to the nearest edge of the outline merged so
// far and may pass through a hole that is merged later (here the wide lower hole lies across
// the upper hole's channel to the bottom edge), so the result crosses itself. Zero-width
// bridges cannot: a hole across a bridge's ray has a higher top and is merged first.
TEST(PolygonMergeSet, GapChannelCanCrossALaterHole) {
  const auto rect = [](double x, double y, double w, double h) {
    return TDynFPoints{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  };
  for (const double gapInch : {0.2, 0.0}) {
    SCOPED_TRACE(gapInch);
    TGapScope gap(gapInch);
    TDynDynFPoints set = {rect(0, 0, 10, 10), rect(3, 1, 4, 1), rect(4, 3, 2, 1)}, merged;
    P().MergePolygons(set, 0, merged);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(P().IsPolygonSelfIntersected(merged[0]), gapInch != 0);
  }
}

TEST(PolygonMergeSet, ProgressAndSmallSets) {
  TGapScope gap(0);
  std::vector<std::pair<std::string, int>> calls;
  P().OnRunningProgress = [&](const std::string& aCaption, uint8_t aPercent, const uint32_t* pMs) {
    EXPECT_EQ(pMs, nullptr);
    calls.emplace_back(aCaption, aPercent);
  };
  TDynDynFPoints set;
  for (int i = 0; i < 101; ++i) set.push_back(Square(i * 2.0, 0, 1));
  TDynDynFPoints merged;
  P().MergePolygons(set, 0, merged);
  EXPECT_EQ(merged.size(), 101u);
  // At i = 1 and 51 of last index 100, then the reset.
  EXPECT_EQ(calls, (std::vector<std::pair<std::string, int>>{{"Polygon Merge", 1}, {"Polygon Merge", 51}, {"", 0}}));

  calls.clear();
  TDynDynFPoints one = {Square(0, 0, 1)};
  P().MergePolygons(one, 0, merged);
  EXPECT_EQ(merged, one);
  TDynDynFPoints none;
  P().MergePolygons(none, 0, merged);
  EXPECT_TRUE(merged.empty());
  EXPECT_EQ(calls.size(), 2u);  // only the resets
  P().OnRunningProgress = nullptr;
}

// ---------------------------------------------------------------------------------------
// Grid grouping

// The polygons of each cell, by index into the set.
std::vector<int> CellPolygons(const TGrid& aCell, const TDynDynFPoints& aSet) {
  std::vector<int> ids;
  for (int32_t k = 0; k < aCell.grdObjList->Count(); ++k)
    ids.push_back(static_cast<int>(static_cast<PPolygonGridItem>(aCell.grdObjList->Get(k))->pgPolygon - aSet.data()));
  return ids;
}

TEST(PolygonGrid, CellsAreLaidFromTheMinimumCorner) {
  const TDynDynFPoints set = {Square(100, 100, 1), Square(101.5, 100.2, 0.3), {{105, 100}, {106, 100}},
                              Square(100.2, 101.6, 1)};
  double minX, minY, maxX, maxY;
  TDynDynGrids grid;
  ASSERT_TRUE(P().GroupPolygons_Grid(set, 1, minX, minY, maxX, maxY, grid));
  EXPECT_EQ(std::tuple(minX, minY, maxX, maxY), std::tuple(100.0, 100.0, 101.8, 102.6));
  // round(1.8) + 1 = 3 columns, round(2.6) + 1 = 4 rows.
  ASSERT_EQ(grid.size(), 4u);
  ASSERT_EQ(grid[0].size(), 3u);
  EXPECT_EQ(CellPolygons(grid[0][0], set), (std::vector<int>{0}));
  EXPECT_EQ(CellPolygons(grid[0][1], set), (std::vector<int>{0, 1}));  // closed borders: 0 touches x = 101
  EXPECT_EQ(CellPolygons(grid[1][0], set), (std::vector<int>{0, 3}));
  EXPECT_EQ(CellPolygons(grid[2][1], set), (std::vector<int>{3}));
  EXPECT_EQ(CellPolygons(grid[3][2], set), (std::vector<int>{}));
  const auto* item = static_cast<PPolygonGridItem>(grid[0][0].grdObjList->Get(0));
  EXPECT_EQ(item->pgMinMax, (TFRect{100, 101, 101, 100}));
  // The flat polygon 2 is listed nowhere.
  for (const TDynGrids& row : grid)
    for (const TGrid& cell : row) {
      const auto ids = CellPolygons(cell, set);
      EXPECT_EQ(std::count(ids.begin(), ids.end(), 2), 0);
    }
  TM2dManager::Instance()->Release_TDynDynGrids(grid);
}

TEST(PolygonGrid, NothingToBuild) {
  double minX = 1, minY = 1, maxX = 1, maxY = 1;
  TDynDynGrids grid;
  const TDynDynFPoints set = {Square(5, 5, 1)};
  for (const double w : {0.0, -1.0}) {
    EXPECT_FALSE(P().GroupPolygons_Grid(set, w, minX, minY, maxX, maxY, grid));
    EXPECT_EQ(std::tuple(minX, minY, maxX, maxY), std::tuple(0.0, 0.0, 0.0, 0.0));
    EXPECT_TRUE(grid.empty());
  }
  const TDynDynFPoints flat = {{{0, 0}, {1, 0}}};
  EXPECT_FALSE(P().GroupPolygons_Grid(flat, 1, minX, minY, maxX, maxY, grid));
  EXPECT_EQ(std::tuple(minX, maxX), std::tuple(0.0, 0.0));
  // A width so small that the grid would have billions of cells is refused.
  EXPECT_FALSE(P().GroupPolygons_Grid({Square(0, 0, 1), Square(5, 5, 1)}, 1e-6, minX, minY, maxX, maxY, grid));
  EXPECT_TRUE(grid.empty());
  // One polygon gets one cell.
  ASSERT_TRUE(P().GroupPolygons_Grid(set, 0.25, minX, minY, maxX, maxY, grid));
  ASSERT_EQ(grid.size(), 1u);
  EXPECT_EQ(CellPolygons(grid[0][0], set), (std::vector<int>{0}));
  TM2dManager::Instance()->Release_TDynDynGrids(grid);
}

}  // namespace
