// Polygon merging: keyhole bridges and gap channels, merging whole sets, grid grouping.
#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
