// Concave splitting: the cut the default rule chooses on an L, the gap, loop separation,
// the area tests, tail removal, and the mends (no area lost, no cut through a vertex,
// appending output, in-place tail removal, the caller's buffer left alone).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "UtyDataManager.h"

namespace {

TM2dPolygonManager& Pm() { return *TM2dPolygonManager::Instance(); }

// Restores the manager's settings after a test changes them.
class PolygonSplit : public ::testing::Test {
protected:
  void SetUp() override {
    sort = Pm().ConcaveSortType();
    gap = Pm().EnableSpligGap();
  }
  void TearDown() override {
    Pm().SetConcaveSortType(sort);
    Pm().SetEnableSpligGap(gap);
  }
  TConcaveSortType sort{};
  bool gap{};
};

const TDynFPoints kL{{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};

double SumOfAreas(const TDynDynFPoints& aPieces) {
  double sum = 0;
  for (const TDynFPoints& p : aPieces) sum += Pm().GetPolygonArea_TDynFPoints(p);
  return sum;
}

std::unique_ptr<TConstFPoints> Buffer(const TDynFPoints& aPts) {
  auto buf = std::make_unique<TConstFPoints>();
  for (size_t i = 0; i < aPts.size(); ++i) (*buf)[static_cast<int32_t>(i)] = aPts[i];
  return buf;
}

TEST_F(PolygonSplit, ConvexPolygonComesBackWhole) {
  TDynDynFPoints pieces;
  const TDynFPoints cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_TRUE(Pm().Split_TDynFPoints1(cw, pieces, false, 180, 0.001, true));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].size(), 4u);
  double area = 0;
  EXPECT_EQ(Pm().GetPolygonOrientation_TDynFPoints(pieces[0], area), oCCW);
}

TEST_F(PolygonSplit, LShapeIsCutFromItsNotch) {
  auto buf = Buffer(kL);
  TDynDynFPoints pieces;
  ASSERT_TRUE(Pm().PolygonToConvexPolygons(*buf, 0, 5, pieces));
  const TDynDynFPoints want{{{0, 2}, {0, 0}, {2, 0}, {2, 1}, {1, 1}}, {{1, 1}, {1, 2}, {0, 2}}};
  EXPECT_EQ(pieces, want);
  // The caller's buffer is read, not cleaned in place.
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ((*buf)[i], kL[static_cast<size_t>(i)]);
  EXPECT_FALSE(Pm().PolygonToConvexPolygons(*buf, 0, cConstPointsCapacity, pieces));  // checked first
  EXPECT_FALSE(Pm().PolygonToConvexPolygons(*buf, 3, 2, pieces));
}

TEST_F(PolygonSplit, GapOpensAlongTheCut) {
  Pm().SetEnableSpligGap(true);
  const double gap = 0.2;
  TDynDynFPoints pieces;
  TDynFPoints l = kL;
  ASSERT_TRUE(Pm().Split_TDynFPoints1(l, pieces, false, 100, 0.001, true, &gap));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(l, kL);  // the moved points were a copy's
  // The cut edge of each piece runs along (1,1)-(0,2) shifted to either side: the distance
  // between the two parallel cut edges is the gap.
  const TFPoint a1 = pieces[0].back(), a0 = pieces[0].front();  // (1,1) and (0,2) moved left
  const TFPoint b0 = pieces[1].front(), b2 = pieces[1].back();   // moved right
  const double nx = 1 / std::sqrt(2.0), ny = 1 / std::sqrt(2.0);  // normal of the cut
  EXPECT_NEAR(std::fabs((b0.X - a1.X) * nx + (b0.Y - a1.Y) * ny), gap, 1e-9);
  EXPECT_NEAR(std::fabs((b2.X - a0.X) * nx + (b2.Y - a0.Y) * ny), gap, 1e-9);
}

TEST_F(PolygonSplit, BowTieSeparatesIntoTwoLoops) {
  TDynDynFPoints pieces;
  const TDynFPoints bowTie{{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  ASSERT_TRUE(Pm().Split_TDynFPoints1(bowTie, pieces, true, 180, 0, true));
  ASSERT_EQ(pieces.size(), 2u);
  for (const TDynFPoints& p : pieces) EXPECT_EQ(p.size(), 3u);
  EXPECT_NEAR(SumOfAreas(pieces), 2, 1e-12);
}

TEST_F(PolygonSplit, AreaTests) {
  // A ratio of 1 fails the polygon's own test: it is output unchanged, and false.
  TDynFPoints l = kL;
  TList list;
  for (TFPoint& pt : l) list.Add(&pt);
  TList out;
  EXPECT_FALSE(Pm().Split_PFPointList0(&list, &out, 0, false, 180, 1, true));
  ASSERT_EQ(out.Count(), 1);
  EXPECT_EQ(static_cast<TList*>(out.Get(0))->Count(), 6);
  TM2dManager::Instance()->Clear_TFPointListList(&out, true);
  TDynDynFPoints pieces;
  // Every cut of the L fails a ratio of 0.5: the L stays whole instead of being lost.
  EXPECT_TRUE(Pm().Split_TDynFPoints1(kL, pieces, false, 180, 0.5, true));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_NEAR(SumOfAreas(pieces), 3, 1e-12);
  // Without clearing, pieces are appended to what was there.
  EXPECT_TRUE(Pm().Split_TDynFPoints1(kL, pieces, false, 100, 0.001, false));
  EXPECT_EQ(pieces.size(), 3u);
}

TEST_F(PolygonSplit, NoCutThroughABoundaryVertex) {
  // The chord (1,1.5)-(4,3) passes through the vertex (3,2.5) and leaves the polygon there.
  const TDynFPoints p{{0, 2}, {1, 1.5}, {0, 0}, {2, 1}, {3, 2.5}, {4, 4}, {4, 3}, {6, 4}, {6, 7}, {0, 4}};
  const double area = Pm().GetPolygonArea_TDynFPoints(p);
  for (TConcaveSortType rule : {cstCnvPtSequence, cstCnvPtDegree, cstDistToCnvPt, cstCnvPtSideLength,
                                cstCnvPtIncLength, cstSplitAngle, cstVariedWeight}) {
    SCOPED_TRACE(static_cast<int>(rule));
    Pm().SetConcaveSortType(rule);
    TDynDynFPoints pieces;
    ASSERT_TRUE(Pm().Split_TDynFPoints1(p, pieces, false, 180, 0.001, true));
    EXPECT_NEAR(SumOfAreas(pieces), area, 1e-9);
    // Every cut (a piece edge that is no edge of the outline) runs inside the outline.
    const auto isOutlineEdge = [&](const TFPoint& s, const TFPoint& e) {
      for (size_t i = 0; i < p.size(); ++i) {
        const TFPoint& a = p[i];
        const TFPoint& b = p[(i + 1) % p.size()];
        if ((a == s && b == e) || (a == e && b == s)) return true;
      }
      return false;
    };
    for (const TDynFPoints& piece : pieces)
      for (size_t i = 0; i < piece.size(); ++i) {
        const TFPoint& s = piece[i];
        const TFPoint& e = piece[(i + 1) % piece.size()];
        if (isOutlineEdge(s, e)) continue;
        for (int k = 1; k < 10; ++k) {
          const TFPoint q{s.X + (e.X - s.X) * k / 10, s.Y + (e.Y - s.Y) * k / 10};
          EXPECT_TRUE(Pm().IsPtInPolygon(q, p)) << "cut " << s.X << "," << s.Y << " - " << e.X << "," << e.Y;
        }
      }
  }
}

TEST_F(PolygonSplit, CombSplitsIntoTeethWithoutLosingArea) {
  // Teeth [2t, 2t + 1] x [0, 5] on a base [0, W] x [-1, 0], counter-clockwise.
  const int teeth = 60;
  const double w = 2.0 * teeth - 1;
  TDynFPoints comb{{0, -1}, {w, -1}};
  for (int t = teeth - 1; t >= 0; --t) {
    if (t < teeth - 1) comb.push_back({2.0 * t + 1, 0});
    comb.push_back({2.0 * t + 1, 5});
    comb.push_back({2.0 * t, 5});
    if (t > 0) comb.push_back({2.0 * t, 0});
  }
  TDynDynFPoints pieces;
  ASSERT_TRUE(Pm().Split_TDynFPoints1(comb, pieces, false, 180, 0, true));
  EXPECT_GT(pieces.size(), static_cast<size_t>(teeth));
  EXPECT_NEAR(SumOfAreas(pieces), w + 5.0 * teeth, 1e-9);
}

PVecPoint Chain(const TDynFPoints& aPts, PVecPoint& aTail) {
  PVecPoint head = nullptr;
  aTail = nullptr;
  for (const TFPoint& p : aPts) {
    TVecPoint node{};
    node.XY = p;
    TUtyDataManager::Instance()->AddData_LinkList(&node, sizeof(TVecPoint), head, aTail);
  }
  return head;
}

TEST_F(PolygonSplit, TailRemovalKeepsTheCompactPiece) {
  const TDynFPoints spiked{{0, 0}, {4, 0}, {4, 4}, {2.1, 4}, {2, 10}, {1.9, 4}, {0, 4}};
  PVecPoint tail = nullptr;
  PVecPoint head = Chain(spiked, tail);
  // In place: the input chain is also the result, released only after it was read.
  ASSERT_TRUE(Pm().Delete_PolygonTail(head, tail, head, tail));
  TDynFPoints kept;
  for (PVecPoint p = head; p != nullptr; p = p->next) kept.push_back(p->XY);
  TM2dManager::Instance()->Release_VecPointList(head, tail);
  double minY = 1e9, maxY = -1e9;
  for (const TFPoint& p : kept) minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxY, 4);  // the spike is gone
  EXPECT_NEAR(Pm().GetPolygonArea_TDynFPoints(kept), 16, 1e-9);

  PVecPoint none = nullptr, noneTail = nullptr;
  EXPECT_FALSE(Pm().Delete_PolygonTail(nullptr, nullptr, none, noneTail));
}

}  // namespace
