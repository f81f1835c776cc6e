/*
 * Checks the data manager's path operations: linking nearest neighbours, removing crossings,
 * zigzag ordering, splitting at long steps and bounding boxes. The manager reads the caller's own
 * records through byte offsets, and the tests give it the data as a list of record pointers or as
 * a chain joined by prior and next. Each record carries an id, mostly its input position, so a
 * result is checked as a sequence of ids against a worked order, a plain reference scan, or the
 * rule that no entry is lost or repeated. All tests share one manager, so the test that replaces
 * its geometry puts the old one back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "UtyDataManager.h"

namespace {

// Not const, since the last test assigns to the manager's XYPathGeometry. Such a change stays in
// force for every later test until it is undone.
TUtyDataManager& DM() { return *TUtyDataManager::Instance(); }

// mark lies between X and Y, so Y does not directly follow X and an operation has to use both
// offsets. Its start value -5 differs from the 1 that the quad-tree linking is expected to leave
// there.
struct TRec {
  double X = 0;
  int32_t mark = -5;
  double Y = 0;
  int32_t id = 0;
};
// offsetof relies on TRec staying a standard-layout type, so it should get no virtual functions.
constexpr int32_t kX = offsetof(TRec, X), kY = offsetof(TRec, Y), kMark = offsetof(TRec, mark);

// The list holds pointers into recs, so recs must not grow after construction: a reallocation
// would leave the list with dangling pointers. The operations reorder the list, while recs keeps
// the input order.
struct TSet {
  std::vector<TRec> recs;
  TList list;
  explicit TSet(const std::vector<std::pair<double, double>>& aXY) {
    recs.reserve(aXY.size());
    for (size_t i = 0; i < aXY.size(); ++i) recs.push_back({aXY[i].first, -5, aXY[i].second, int32_t(i)});
    for (TRec& r : recs) list.Add(&r);
  }
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < list.Count(); ++i) ids.push_back(static_cast<const TRec*>(list.Get(i))->id);
    return ids;
  }
  // Ranges are given by inclusive indexes, so this is the end of a whole-list range; it is -1 for
  // an empty list.
  int32_t Last() const { return list.Count() - 1; }
};

// The linking scan exactly as written: exchange at once on every strictly smaller distance.
void ReferenceLink(std::vector<TRec*>& v) {
  // Written as a + 1 < size, because size() - 1 would wrap around to a huge value for an empty
  // vector.
  for (size_t a = 0; a + 1 < v.size(); ++a) {
    double best = 2147483647.0;
    for (size_t k = a + 1; k < v.size(); ++k) {
      const double dx = std::fabs(v[k]->X - v[a]->X), dy = std::fabs(v[k]->Y - v[a]->Y);
      // If either side alone reaches best, the distance cannot be smaller, so hypot is skipped.
      // Comparisons with NaN are false, so a NaN entry is never taken.
      if (dx < best && dy < best) {
        const double d = std::hypot(dx, dy);
        // The exchange happens during the scan and so shifts the entries that later steps see,
        // which decides the order among equal distances. For x = 0, 5, 1, 2 the first pass gives
        // 0, 1, 5, 2 and the second 0, 1, 2, 5. Collecting the minimum first and exchanging once
        // could leave another order.
        if (d < best) best = d, std::swap(v[a + 1], v[k]);
      }
    }
  }
}

TEST(XYPathOrder, LinksNearestNeighbours) {
  TSet s({{0, 0}, {5, 0}, {1, 0}, {2, 0}});
  double len = -1;
  DM().LinkPathByDoubleXY(&s.list, 0, s.Last(), kX, kY, &len, nullptr, nullptr);
  EXPECT_EQ(s.Ids(), (std::vector<int32_t>{0, 2, 3, 1}));
  EXPECT_EQ(len, 5);

  TSet t({{0, 0}, {5, 0}, {1, 0}, {2, 0}});
  // The entry nearest to the start, x = 5, comes first. The length is 3 + 1 + 1 = 5, so the step
  // of 1 from the start point to that entry is not counted.
  const TFPoint start{6, 0};
  DM().LinkPathByDoubleXY(&t.list, 0, t.Last(), kX, kY, &len, nullptr, &start);
  EXPECT_EQ(t.Ids(), (std::vector<int32_t>{1, 3, 2, 0}));
  EXPECT_EQ(len, 5);

  // Invalid input changes nothing and reports 0.
  for (auto [st, en] : {std::pair{0, 0}, std::pair{-1, 2}, std::pair{1, 4}, std::pair{3, 1}}) {
    // The four ranges are a single entry, a start below 0, an end equal to the count and a start
    // after the end. Each gets a fresh set, so one failure cannot disturb the next.
    TSet u({{0, 0}, {5, 0}, {1, 0}, {2, 0}});
    len = -1;
    DM().LinkPathByDoubleXY(&u.list, st, en, kX, kY, &len, nullptr, nullptr);
    EXPECT_EQ(u.Ids(), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(len, 0);
  }
  DM().LinkPathByDoubleXY(nullptr, 0, 1, kX, kY, &len, nullptr, nullptr);
  EXPECT_EQ(len, 0);

  // With a limit, every later entry farther than the limit is moved behind the current one in turn.
  TSet w({{0, 0}, {1, 0}, {10, 0}, {20, 0}});
  const double limit = 5;
  // From x = 0 both 10 and 20 are beyond 5 and are exchanged to the second place in turn, which
  // leaves 0, 20, 1, 10. From 20 both remaining entries are too far as well, and the last one
  // exchanged, 10, ends up next.
  DM().LinkPathByDoubleXY(&w.list, 0, w.Last(), kX, kY, &len, &limit, nullptr);
  EXPECT_EQ(w.Ids(), (std::vector<int32_t>{0, 3, 2, 1}));
}

TEST(XYPathOrder, FastLinkingLeavesTheListTheScanLeaves) {
  // The engine's numbers are fixed by the standard but the distributions' results are not, so the
  // expected order is computed by the reference and not written down.
  std::mt19937_64 rng(5);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // Sizes run from 49 to 1699, below the 5000 entries from which the kd-tree takes over. Beyond
    // that, ties may fall differently and an exact comparison with the scan would not hold.
    const int n = 49 + round * 150;
    // Grid coordinates give many equal distances, so ties and their order matter.
    std::uniform_int_distribution<int> g(0, round % 2 == 0 ? 30 : 1000);
    std::vector<std::pair<double, double>> xy;
    // 0.5 and 0.25 are exact in binary, so distances that are equal on paper are also equal as
    // doubles and the ties are real.
    for (int i = 0; i < n; ++i) xy.push_back({g(rng) * 0.5, g(rng) * 0.25});
    if (round % 3 == 0) {
      xy[5] = {std::nan(""), 1};
      xy[7] = {3e9, 0};  // farther than any distance the scan takes
      xy[9] = {1, INFINITY};
    }
    TSet s(xy);
    std::vector<TRec*> ref;
    for (TRec& r : s.recs) ref.push_back(&r);
    const TFPoint start{7, 3};
    // True for rounds 1, 5 and 9. Round 9 also has the NaN and the far entries, so it covers the
    // start point together with them.
    const bool withStart = round % 4 == 1;
    if (withStart) {
      // The start entry is exchanged to the front first, as the operation does.
      double best = 2147483647.0;
      size_t at = 0;
      for (size_t i = 0; i < ref.size(); ++i) {
        const double d = std::hypot(ref[i]->X - start.X, ref[i]->Y - start.Y);
        if (d < best) best = d, at = i;
      }
      std::swap(ref[0], ref[at]);
    }
    ReferenceLink(ref);
    DM().LinkPathByDoubleXY(&s.list, 0, s.Last(), kX, kY, nullptr, nullptr, withStart ? &start : nullptr);
    std::vector<int32_t> want;
    for (TRec* r : ref) want.push_back(r->id);
    EXPECT_EQ(s.Ids(), want);
  }
}

// Checks that each next entry of the linked list is a nearest remaining one, at the first
// and the last steps (the whole check is quadratic). Entries in aSkip are never nearest.
void ExpectGreedyPath(const TSet& s, const std::set<int32_t>& aSkip) {
  const std::vector<int32_t> ids = s.Ids();
  std::vector<char> visited(ids.size(), 0), skip(ids.size(), 0);
  for (int32_t k : aSkip) skip[size_t(k)] = 1;
  for (size_t i = 0; i + 1 < ids.size(); ++i) {
    // Marked before the shortcut below, so that steps which are not checked still remove their
    // entry from the remaining ones.
    visited[size_t(ids[i])] = 1;
    if (i > 200 && i + 100 < ids.size()) continue;
    const TRec& c = s.recs[size_t(ids[i])];
    const TRec& nx = s.recs[size_t(ids[i + 1])];
    // Distances from a NaN entry mean nothing, and a skipped entry is reached only when no nearest
    // one can be named, so neither kind of step is checked.
    if (!std::isfinite(c.X) || skip[size_t(ids[i + 1])]) continue;
    double best = 2147483647.0;
    for (size_t k = 0; k < ids.size(); ++k)
      if (!visited[k] && !skip[k]) best = std::min(best, std::hypot(s.recs[k].X - c.X, s.recs[k].Y - c.Y));
    // Distances are compared and not ids, so either of two equally near entries passes. ASSERT
    // needs a function returning void, and a failure leaves only this helper, so the calling test
    // goes on.
    ASSERT_EQ(std::hypot(nx.X - c.X, nx.Y - c.Y), best) << i;
  }
  // The sorted ids must be exactly 0 to n - 1, which shows that no entry was lost or listed twice.
  std::vector<int32_t> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], int32_t(i));
}

// Ranges beyond 5000 entries take the nearest entry from a kd-tree: a nearest remaining entry
// at every step (so the scan's path wherever the nearest entry is unique, as it is for random
// coordinates), also on a grid full of equal distances, with a NaN and a far entry kept.
TEST(XYPathOrder, LongRangesLinkNearestNeighboursInNLogN) {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> u(0, 1000);
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 5200; ++i) xy.push_back({u(rng), u(rng)});
  TSet s(xy);
  double len = 0;
  DM().LinkPathByDoubleXY(&s.list, 0, s.Last(), kX, kY, &len, nullptr, nullptr);
  EXPECT_EQ(s.Ids()[0], 0);
  ExpectGreedyPath(s, {});
  EXPECT_GT(len, 0);

  // 0 to 60 gives 61 x 61 = 3721 grid points for 5500 entries, so many entries are sure to
  // coincide and distances of 0 occur too.
  std::uniform_int_distribution<int> g(0, 60);
  xy.clear();
  for (int i = 0; i < 5500; ++i) xy.push_back({double(g(rng)), double(g(rng))});
  xy[100] = {std::nan(""), 0};
  xy[200] = {5e9, 0};
  TSet grid(xy);
  DM().LinkPathByDoubleXY(&grid.list, 0, grid.Last(), kX, kY, nullptr, nullptr, nullptr);
  ExpectGreedyPath(grid, {100, 200});
}

TEST(XYPathOrder, UncrossingReversesCrossedLinks) {
  // The links (0,0)-(1,1) and (1,0)-(0,1) cross. Reversing the two entries between them gives a
  // path along three sides of the unit square, hence the length 3. The second run below has to
  // find nothing left to do.
  TSet s({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
  bool crossed = false;
  double len = -1;
  DM().UncrossPathByDoubleXY(&s.list, 0, s.Last(), kX, kY, &len, crossed);
  EXPECT_TRUE(crossed);
  EXPECT_EQ(s.Ids(), (std::vector<int32_t>{0, 2, 1, 3}));
  EXPECT_EQ(len, 3);
  DM().UncrossPathByDoubleXY(&s.list, 0, s.Last(), kX, kY, &len, crossed);
  EXPECT_FALSE(crossed);

  TSet three({{0, 0}, {2, 2}, {2, 0}});
  DM().UncrossPathByDoubleXY(&three.list, 0, three.Last(), kX, kY, &len, crossed);
  EXPECT_FALSE(crossed);
  EXPECT_EQ(three.Ids(), (std::vector<int32_t>{0, 1, 2}));
  // The expression comes to sqrt(8) + 2, the diagonal and then the side. Two links that share an
  // entry do not count as crossed, so the order stays and the length is still reported.
  EXPECT_NEAR(len, 2 * std::sqrt(8.0) / 2 + 2, 1e-12);

  // Linking three points reports the linked length even though no uncrossing takes place.
  TSet sorted({{0, 0}, {4, 0}, {1, 0}});
  DM().SortPathByDoubleXY(&sorted.list, 0, sorted.Last(), kX, kY, &len, nullptr, nullptr, 5);
  EXPECT_EQ(sorted.Ids(), (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(len, 4);
}

TEST(XYPathOrder, SortingShortensARandomTour) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(0, 100);
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 300; ++i) xy.push_back({u(rng), u(rng)});
  TSet s(xy);
  double linked = 0, sorted = 0;
  DM().LinkPathByDoubleXY(&s.list, 0, s.Last(), kX, kY, &linked, nullptr, nullptr);
  // A second set from the same coordinates, so that sorting starts from the input order and not
  // from the path already linked in s.
  TSet t(xy);
  DM().SortPathByDoubleXY(&t.list, 0, t.Last(), kX, kY, &sorted, nullptr, nullptr, 10);
  EXPECT_LT(sorted, linked);
  std::vector<int32_t> ids = t.Ids();
  std::sort(ids.begin(), ids.end());
  for (int i = 0; i < 300; ++i) ASSERT_EQ(ids[size_t(i)], i);
}

// A 3 x 3 grid, ids row by row from the bottom left: 0 1 2 / 3 4 5 / 6 7 8 (y = 0, 1, 2).
struct ZigCase {
  const char* name;
  TCorner corner;
  bool rows;
  std::vector<int32_t> order;
};
// Every order begins at the named corner and turns round at the end of each row or column. From
// the upper right by rows that is 8 7 6, back along 3 4 5, then 2 1 0.
const ZigCase kZig[] = {
    {"upper right, rows", cnUpperRight, true, {8, 7, 6, 3, 4, 5, 2, 1, 0}},
    {"upper left, rows", cnUpperLeft, true, {6, 7, 8, 5, 4, 3, 0, 1, 2}},
    {"lower left, rows", cnLowerLeft, true, {0, 1, 2, 5, 4, 3, 6, 7, 8}},
    {"lower right, rows", cnLowerRight, true, {2, 1, 0, 3, 4, 5, 8, 7, 6}},
    {"upper right, columns", cnUpperRight, false, {8, 5, 2, 1, 4, 7, 6, 3, 0}},
    {"upper left, columns", cnUpperLeft, false, {6, 3, 0, 1, 4, 7, 8, 5, 2}},
    {"lower left, columns", cnLowerLeft, false, {0, 3, 6, 7, 4, 1, 2, 5, 8}},
    {"lower right, columns", cnLowerRight, false, {2, 5, 8, 7, 4, 1, 0, 3, 6}},
};

TEST(XYPathOrder, ZigZagStartsAtTheCorner) {
  for (const ZigCase& c : kZig) {
    SCOPED_TRACE(c.name);
    TSet s({{2, 1}, {0, 2}, {1, 0}, {2, 2}, {0, 0}, {1, 1}, {2, 0}, {0, 1}, {1, 2}});
    const int32_t gridId[9] = {5, 6, 1, 8, 0, 4, 2, 3, 7};  // the records above, by grid id
    // Replaces the ids that TSet gave by input position. A grid id is x + 3 * y, so the first
    // record (2, 1) gets 5.
    for (int i = 0; i < 9; ++i) s.recs[size_t(i)].id = gridId[i];
    double len = 0;
    DM().ZigZagByDoubleXY(&s.list, 0, s.Last(), kX, kY, c.corner, c.rows, 0, &len);
    EXPECT_EQ(s.Ids(), c.order);
    // Nine points joined by eight steps of length 1; a path that did not turn back at the end of a
    // row would be longer.
    EXPECT_EQ(len, 8);
  }
  // Rows split within the tolerance: {0, 0.05}, {1, 1.02}, {2}.
  TSet s({{0, 0}, {5, 0.05}, {0, 1.02}, {5, 1}, {0, 2}, {5, 2}});
  DM().ZigZagByDoubleXY(&s.list, 0, s.Last(), kX, kY, cnLowerLeft, true, 0.1, nullptr);
  EXPECT_EQ(s.Ids(), (std::vector<int32_t>{0, 1, 3, 2, 4, 5}));
  // With tolerance 0 the y values 0, 0.05, 1 and 1.02 are four rows, so the ids simply follow y.
  // The tolerant run above begins with the same four ids for another reason: there 3 comes before
  // 2 because the second row runs from right to left.
  TSet strict({{0, 0}, {5, 0.05}, {0, 1.02}, {5, 1}});
  DM().ZigZagByDoubleXY(&strict.list, 0, strict.Last(), kX, kY, cnLowerLeft, true, 0, nullptr);
  EXPECT_EQ(strict.Ids(), (std::vector<int32_t>{0, 1, 3, 2}));  // one entry per row
}

TEST(XYPathOrder, BoundingBoxOfARange) {
  TSet s({{3, -1}, {-2, 4}, {5, 0}});
  double a = 9, b = 9, c = 9, d = 9;
  // The outputs are the smallest X and Y, then the largest X and Y.
  EXPECT_TRUE(DM().GetMinMax_XYList(&s.list, 0, 2, kX, kY, a, b, c, d));
  EXPECT_EQ(std::tuple(a, b, c, d), std::tuple(-2.0, -1.0, 5.0, 4.0));
  // A range of one entry is refused just like a reversed or overlong one, and a refusal sets all
  // four outputs to 0 instead of leaving them alone.
  for (auto [st, en] : {std::pair{1, 1}, std::pair{2, 0}, std::pair{0, 3}, std::pair{-1, 2}}) {
    a = b = c = d = 9;
    EXPECT_FALSE(DM().GetMinMax_XYList(&s.list, st, en, kX, kY, a, b, c, d));
    EXPECT_EQ(std::tuple(a, b, c, d), std::tuple(0.0, 0.0, 0.0, 0.0));
  }
  EXPECT_FALSE(DM().GetMinMax_XYList(nullptr, 0, 2, kX, kY, a, b, c, d));
}

TEST(XYPathOrder, QuadTreeLinkingKeepsEveryEntryOnce) {
  std::mt19937_64 rng(13);
  std::uniform_real_distribution<double> u(0, 1000);
  // One leaf: the plain linking of the whole list, since the leaf keeps the list's order.
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 1000; ++i) xy.push_back({u(rng), u(rng)});
  TSet plain(xy), bucketed(xy);
  DM().LinkPathByDoubleXY(&plain.list, 0, plain.Last(), kX, kY, nullptr, nullptr, nullptr);
  double len = -1;
  DM().LinkPathByDoubleXY_QuadTree(&bucketed.list, kX, kY, kMark, &len, nullptr);
  EXPECT_EQ(bucketed.Ids(), plain.Ids());
  double plainLen = -1;
  // The first linking asked for no length, so the list is linked again to get one. It already is a
  // nearest-neighbour path from the same first entry, so the second run keeps it.
  DM().LinkPathByDoubleXY(&plain.list, 0, plain.Last(), kX, kY, &plainLen, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(len, plainLen);  // the length of the path, as the plain form reports it

  // Many leaves, a NaN entry and an entry listed twice.
  xy.clear();
  for (int i = 0; i < 12000; ++i) xy.push_back({u(rng), u(rng)});
  xy[17] = {std::nan(""), 5};
  TSet big(xy);
  // The list now has 12001 entries for 12000 records. The count checked below shows that the
  // second mention of record 3 is dropped.
  big.list.Add(&big.recs[3]);
  DM().LinkPathByDoubleXY_QuadTree(&big.list, kX, kY, kMark, nullptr, nullptr);
  ASSERT_EQ(big.list.Count(), 12000);
  std::vector<int32_t> ids = big.Ids();
  EXPECT_EQ(ids.back(), 17);  // after the linked entries
  std::sort(ids.begin(), ids.end());
  for (int i = 0; i < 12000; ++i) ASSERT_EQ(ids[size_t(i)], i);
  // The mark field is written in every record, the NaN one included, so a caller must give the
  // offset of an int32_t whose old value may be lost.
  for (const TRec& r : big.recs) ASSERT_EQ(r.mark, 1);
  // Consecutive entries are mostly neighbours: far shorter than the input order.
  double linked = 0, input = 0;
  for (int i = 0; i + 1 < big.list.Count(); ++i) {
    const auto* p = static_cast<const TRec*>(big.list.Get(i));
    const auto* q = static_cast<const TRec*>(big.list.Get(i + 1));
    const auto* a = &big.recs[size_t(i)];
    const auto* b = &big.recs[size_t(i + 1)];
    // The two sums test for NaN separately, because the NaN entry is last in the linked order but
    // at position 17 in the input.
    if (std::isfinite(p->X) && std::isfinite(q->X)) linked += std::hypot(p->X - q->X, p->Y - q->Y);
    if (std::isfinite(a->X) && std::isfinite(b->X)) input += std::hypot(a->X - b->X, a->Y - b->Y);
  }
  // 12000 points in a square of side 1000 lie about 1000 / sqrt(12000) = 9 apart, while two random
  // ones are some 520 apart, so a factor of 20 leaves a wide margin.
  EXPECT_LT(linked * 20, input);
}

// Chain nodes of the caller's own type.
struct TNode {
  TNode* prior = nullptr;
  TNode* next = nullptr;
  double X = 0;
  double Y = 0;
  int32_t mark = 0;
  int32_t id = 0;
};
struct TChain {
  std::vector<TNode> nodes;
  pBaseObject head = nullptr, tail = nullptr;
  // nodes gets its full size before the loop, so the address of the following node is already
  // valid when a link to it is stored. The vector must not be resized afterwards. An empty input
  // leaves head and tail null.
  explicit TChain(const std::vector<std::pair<double, double>>& aXY) : nodes(aXY.size()) {
    for (size_t i = 0; i < aXY.size(); ++i) {
      nodes[i] = {i > 0 ? &nodes[i - 1] : nullptr, i + 1 < aXY.size() ? &nodes[i + 1] : nullptr, aXY[i].first,
                  aXY[i].second, 0, int32_t(i)};
    }
    if (!nodes.empty()) head = reinterpret_cast<pBaseObject>(&nodes.front()), tail = reinterpret_cast<pBaseObject>(&nodes.back());
  }
  // Also checks the chain while walking it: each prior must name the node just passed, and tail
  // the last one. EXPECT is used because ASSERT cannot stand in a function that returns a value.
  std::vector<int32_t> Ids() const {
    std::vector<int32_t> ids;
    const TNode* last = nullptr;
    for (const TNode* p = reinterpret_cast<const TNode*>(head); p != nullptr; last = p, p = p->next) {
      EXPECT_EQ(p->prior, last);
      ids.push_back(p->id);
    }
    EXPECT_EQ(reinterpret_cast<const TNode*>(tail), last);
    return ids;
  }
};
constexpr int32_t kNX = offsetof(TNode, X), kNY = offsetof(TNode, Y), kNMark = offsetof(TNode, mark);

TEST(XYPathOrder, ChainForms) {
  double len = -1;
  TChain link({{0, 0}, {5, 0}, {1, 0}, {2, 0}});
  DM().LinkPathByDoubleXY_LinkList(kNX, kNY, false, &len, nullptr, link.head, link.tail);
  EXPECT_EQ(link.Ids(), (std::vector<int32_t>{0, 2, 3, 1}));
  EXPECT_EQ(len, 5);

  TChain keepTail({{0, 0}, {5, 0}, {1, 0}, {2, 0}});
  // true keeps the last node in place, so only the first three are linked: 0, 1, 5, and then x = 2
  // stays at the end. The length is 1 + 4 = 5 and leaves out the step of 3 to the kept tail.
  DM().LinkPathByDoubleXY_LinkList(kNX, kNY, true, &len, nullptr, keepTail.head, keepTail.tail);
  EXPECT_EQ(keepTail.Ids(), (std::vector<int32_t>{0, 2, 1, 3}));
  EXPECT_EQ(len, 5);  // 0 .. count - 2 only

  TChain two({{0, 0}, {5, 0}});
  DM().LinkPathByDoubleXY_LinkList(kNX, kNY, true, &len, nullptr, two.head, two.tail);
  EXPECT_EQ(two.Ids(), (std::vector<int32_t>{0, 1}));

  bool crossed = false;
  TChain square({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
  DM().UncrossPathByDoubleXY_LinkList(kNX, kNY, &len, crossed, square.head, square.tail);
  EXPECT_TRUE(crossed);
  EXPECT_EQ(square.Ids(), (std::vector<int32_t>{0, 2, 1, 3}));
  EXPECT_EQ(len, 3);

  // Both (0, 1) and (1, 0) are at distance 1 from the first node. Either way round the square
  // gives 3, so only the length is checked and not the order.
  TChain sorted({{0, 0}, {1, 1}, {0, 1}, {1, 0}});
  DM().SortPathByDoubleXY_LinkList(kNX, kNY, &len, nullptr, sorted.head, sorted.tail);
  EXPECT_EQ(len, 3);

  TChain zig({{1, 0}, {0, 0}, {1, 1}, {0, 1}});
  DM().ZigZagByDoubleXY_LinkList(kNX, kNY, cnLowerLeft, true, 0, &len, zig.head, zig.tail);
  EXPECT_EQ(zig.Ids(), (std::vector<int32_t>{1, 0, 2, 3}));

  TChain bucketed({{0, 0}, {5, 0}, {1, 0}, {2, 0}});
  DM().LinkPathByDoubleXY_LinkList_QuadTree0(kNX, kNY, kNMark, &len, nullptr, bucketed.head, bucketed.tail);
  EXPECT_EQ(bucketed.Ids(), (std::vector<int32_t>{0, 2, 3, 1}));

  TChain empty({});
  // len still holds the result of an earlier call, so the 0 expected below has to be written by
  // this one.
  DM().SortPathByDoubleXY_LinkList(kNX, kNY, &len, nullptr, empty.head, empty.tail);
  EXPECT_EQ(empty.head, nullptr);
  EXPECT_EQ(len, 0);

}

// Stroke records: a segment from S to E.
struct TStroke {
  TStroke* prior = nullptr;
  TStroke* next = nullptr;
  double SX = 0, SY = 0, EX = 0, EY = 0;
  int32_t id = 0;
};

TEST(XYPathOrder, StrokesInPenOrder) {
  // Three strokes along a line, given out of order and one of them backwards.
  std::vector<TStroke> s{{nullptr, nullptr, 0, 0, 1, 0, 0}, {nullptr, nullptr, 5, 0, 4, 0, 1},
                         {nullptr, nullptr, 2, 0, 3, 0, 2}};
  // The links are set only after the vector is complete, since the addresses of its elements do
  // not exist while it is being built.
  for (size_t i = 0; i < s.size(); ++i) {
    s[i].prior = i > 0 ? &s[i - 1] : nullptr;
    s[i].next = i + 1 < s.size() ? &s[i + 1] : nullptr;
  }
  auto head = reinterpret_cast<pBaseObject>(&s[0]), tail = reinterpret_cast<pBaseObject>(&s[2]);
  double travel = -1;
  // From the end of the first stroke at 1 the pen goes to 2, draws to 3 and finds 4, the far end
  // of the remaining stroke, nearer than 5. That stroke has its S and E exchanged in the record
  // itself, so the caller's data changes and not just the order.
  DM().LinkLinePathByDoubleXY_LinkList(offsetof(TStroke, SX), offsetof(TStroke, SY), offsetof(TStroke, EX),
                                       offsetof(TStroke, EY), false, &travel, nullptr, head, tail);
  std::vector<int32_t> ids;
  for (auto* p = reinterpret_cast<TStroke*>(head); p != nullptr; p = p->next) ids.push_back(p->id);
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(s[1].SX, 4);  // reversed: its far end was the nearer
  EXPECT_EQ(s[1].EX, 5);
  EXPECT_DOUBLE_EQ(travel, 2);  // 1 -> 2 and 3 -> 4
  EXPECT_EQ(reinterpret_cast<TStroke*>(tail)->id, 1);

  // Random strokes: the pen travels far less than in the given order, and every stroke
  // keeps its length.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(0, 100), d(-2, 2);
  std::vector<TStroke> r(400);
  double given = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const double x = u(rng), y = u(rng);
    r[i] = {i > 0 ? &r[i - 1] : nullptr, i + 1 < r.size() ? &r[i + 1] : nullptr, x, y, x + d(rng), y + d(rng),
            int32_t(i)};
    // Counts only the moves between strokes, from the end of one to the start of the next, which
    // is what the travel result measures as well.
    if (i > 0) given += std::hypot(r[i].SX - r[i - 1].EX, r[i].SY - r[i - 1].EY);
  }
  head = reinterpret_cast<pBaseObject>(&r.front()), tail = reinterpret_cast<pBaseObject>(&r.back());
  DM().LinkLinePathByDoubleXY_LinkList(offsetof(TStroke, SX), offsetof(TStroke, SY), offsetof(TStroke, EX),
                                       offsetof(TStroke, EY), true, &travel, nullptr, head, tail);
  EXPECT_LT(travel * 5, given);
  EXPECT_EQ(reinterpret_cast<TStroke*>(tail)->id, 399);  // the tail stayed last
  int32_t count = 0;
  for (auto* p = reinterpret_cast<TStroke*>(head); p != nullptr; p = p->next) ++count;
  EXPECT_EQ(count, 400);
}

TEST(XYPathOrder, SplitByDistanceCutsAtLongSteps) {
  // Two clusters of 50 points each, 1 apart inside, 1000 apart between them.
  std::vector<std::pair<double, double>> xy;
  for (int i = 0; i < 50; ++i) xy.push_back({double(i), 0});
  // The y of 10 gives the whole area a height; with every y at 0 it would have no size and come
  // back as one run, as in the second half. The step to be cut, from (49, 0) to (1000, 10), is
  // about 951 long against 1 inside a cluster.
  for (int i = 0; i < 50; ++i) xy.push_back({1000.0 + i, 10});
  TSet set(xy);
  TList runs;
  DM().Split_ByDistance(&set.list, kX, kY, &runs, nullptr);
  ASSERT_EQ(runs.Count(), 2);
  EXPECT_EQ(static_cast<TList*>(runs.Get(0))->Count(), 50);
  EXPECT_EQ(static_cast<TList*>(runs.Get(1))->Count(), 50);
  EXPECT_EQ(static_cast<TList*>(runs.Get(1))->Get(0), &set.recs[50]);
  // The runs are TList objects that the caller has to delete. The outer list holds plain pointers,
  // hence the cast, without which the destructor would not run.
  for (int32_t i = 0; i < runs.Count(); ++i) delete static_cast<TList*>(runs.Get(i));
  // An area without size: one run of all.
  TSet line({{0, 0}, {1, 0}, {50, 0}});
  TList one;
  DM().Split_ByDistance(&line.list, kX, kY, &one, nullptr);
  ASSERT_EQ(one.Count(), 1);
  EXPECT_EQ(static_cast<TList*>(one.Get(0))->Count(), 3);
  delete static_cast<TList*>(one.Get(0));
}

TEST(XYPathOrder, TheCursorIsBusyDuringTheRunAndRestoredAfterAnException) {
  // The geometry belongs to the shared manager, so a copy is kept to put back at the end.
  const TXYPathGeometry saved = DM().XYPathGeometry;
  // 7 is neither the hourglass nor the default cursor, so finding it again below proves that the
  // old cursor was restored and not merely reset.
  Screen().SetCursor(7);
  int32_t seen = 0;
  // Runs in the middle of the uncrossing, the only moment at which the busy cursor can be seen,
  // and then leaves by an exception to test the way out.
  DM().XYPathGeometry.SegmentsShareAPoint = [&](double, double, double, double, double, double, double, double) -> bool {
    seen = Screen().Cursor();
    throw std::runtime_error("stop");
  };
  // Four entries are needed: with three there is no pair of separate links to test, and the
  // function above might never be called.
  TSet s({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
  bool crossed;
  EXPECT_THROW(DM().UncrossPathByDoubleXY(&s.list, 0, s.Last(), kX, kY, nullptr, crossed), std::runtime_error);
  EXPECT_EQ(seen, crHourGlass);
  EXPECT_EQ(Screen().Cursor(), 7);
  // With no geometry functions set, the operation raises an assertion error.
  DM().XYPathGeometry = TXYPathGeometry{};
  EXPECT_THROW(DM().UncrossPathByDoubleXY(&s.list, 0, s.Last(), kX, kY, nullptr, crossed), EAssertionFailed);
  // The checks above are EXPECT forms, which go on after a failure, so these two lines are reached
  // and later tests find the usual state.
  DM().XYPathGeometry = saved;
  Screen().SetCursor(crDefault);
}

}  // namespace
