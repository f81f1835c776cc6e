// Concave splitting on the polygon manager: separating crossing loops, cutting diagonals
// from concave vertices under the seven ranking rules with the area-ratio test and the
// optional gap, and the two applications (convex pieces, tail removal).
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "UtyDataManager.h"

namespace {

TM2dManager& M2d() { return *TM2dManager::Instance(); }
TM2dQueryer& Queryer() { return *TM2dQueryer::Instance(); }
TUtyDataManager& Data() { return *TUtyDataManager::Instance(); }

constexpr double kDefaultSplitGap = 0.0001;
constexpr double kFar = 2147483647.0;

TFPoint& PointAt(const TList& aList, int32_t aSlot) { return *static_cast<TFPoint*>(aList.Get(aSlot)); }

// A TFPointList of borrowed pointers that frees nothing: the working lists of a split.
std::unique_ptr<TList> NewBorrowedList() { return std::make_unique<TList>(); }

// The piece's points as heap copies in a new TFPointList, appended to the output.
void AppendCopy(TFPointListList& aOut, const TList& aPolygon) {
  auto* piece = new TList;
  for (int32_t i = 0; i < aPolygon.Count(); ++i) piece->Add(NewHeapRecord(PointAt(aPolygon, i)));
  aOut.Add(piece);
}

double AreaOf(TM2dPolygonManager& pm, const TList& aPolygon) {
  double area = 0;
  pm.GetPolygonOrientation_PFPointList(&aPolygon, area);
  return area;
}

// Slots [from, to] of aSrc appended to aDst (nothing when from > to).
void AppendSlots(TList& aDst, const TList& aSrc, int32_t aFrom, int32_t aTo) {
  for (int32_t i = aFrom; i <= aTo; ++i) aDst.Add(aSrc.Get(i));
}

// The two pieces of a cut between slots a < b of a polygon whose last slot is n: slots
// b .. n then 0 .. a, and slots a .. b.
std::unique_ptr<TList> OuterPiece(const TList& aPolygon, int32_t a, int32_t b) {
  auto piece = NewBorrowedList();
  AppendSlots(*piece, aPolygon, b, aPolygon.Count() - 1);
  AppendSlots(*piece, aPolygon, 0, a);
  return piece;
}
std::unique_ptr<TList> InnerPiece(const TList& aPolygon, int32_t a, int32_t b) {
  auto piece = NewBorrowedList();
  AppendSlots(*piece, aPolygon, a, b);
  return piece;
}

// Test 2.1: both pieces of a cut between slots i and k keep at least 3 points.
bool PiecesLargeEnough(int32_t i, int32_t k, int32_t aLast) {
  if (i > k) std::swap(i, k);
  return std::min(k - i + 1, i + aLast - k + 2) >= 3;
}

// The chord C-K leaves the polygon: some edge crosses or overlaps it, or touches it
// anywhere but at C or K (a chord through a boundary vertex runs partly outside).
bool ChordLeavesPolygon(const TList& aPolygon, const TFPoint& c, const TFPoint& k) {
  TM2dQueryer& q = Queryer();
  const int32_t n = aPolygon.Count();
  for (int32_t i = 0; i < n; ++i) {
    const TFPoint& s = PointAt(aPolygon, i);
    const TFPoint& e = PointAt(aPolygon, (i + 1) % n);
    double xc, yc;
    TLineIntersectionMode mode = lNoIntersection;
    if (!q.Intersected_Line(s.X, s.Y, e.X, e.Y, c.X, c.Y, k.X, k.Y, xc, yc, &mode)) continue;
    if (mode == lIntersection || mode == lOverlap) return true;
    if (mode == lTouch && !q.IsEqual_TFPoint({xc, yc}, c) && !q.IsEqual_TFPoint({xc, yc}, k)) return true;
  }
  return false;
}

// One item of the explicit work stack of a split: split a piece, or move / restore the two
// end points of a cut (the gap).
struct TSplitTask {
  TList* polygon;                // the working list: owned below, or the caller's at the top
  std::unique_ptr<TList> owned;
  int32_t depth = 0;
  TSplitTask(std::unique_ptr<TList> aList, int32_t aDepth) : polygon(aList.get()), owned(std::move(aList)), depth(aDepth) {}
  TSplitTask(TList* aList, int32_t aDepth) : polygon(aList), depth(aDepth) {}
};
// Moves the cut's end points a (Pc) and b (Pk) by offset to the right of Pc -> Pk
// (negative: to the left), remembering where they were.
struct TMoveTask {
  TFPoint* a;
  TFPoint* b;
  double offset;
  std::shared_ptr<std::pair<TFPoint, TFPoint>> saved;
};
struct TRestoreTask {
  TFPoint* a;
  TFPoint* b;
  std::shared_ptr<std::pair<TFPoint, TFPoint>> saved;
};
using TTask = std::variant<TSplitTask, TMoveTask, TRestoreTask>;

struct TSplitSettings {
  bool checkSelfIntersect;
  double maxConcaveDegree;
  double areaRatio;
  double gap;
};

// The splitter: runs the recursive split as a depth-first walk over an explicit
// stack (piece 1 wholly before piece 2), so that the depth is bounded by memory only.
class TSplitter {
public:
  TSplitter(TM2dPolygonManager& aManager, const TSplitSettings& aSettings, TFPointListList& aOut)
      : FPm(aManager), FSettings(aSettings), FOut(aOut) {}

  // Splits aPolygon (the caller's list, changed in place as the first level changes it).
  // True when it passed its own area test and the output grew.
  bool Run(TList* aPolygon, int32_t aDepth) {
    const int32_t before = FOut.Count();
    const bool passed = SplitOne(*aPolygon, aDepth);
    while (!FStack.empty()) {
      TTask task = std::move(FStack.back());
      FStack.pop_back();
      if (auto* split = std::get_if<TSplitTask>(&task)) {
        (void)SplitOne(*split->polygon, split->depth);
      } else if (auto* move = std::get_if<TMoveTask>(&task)) {
        const TFPoint a = *move->a, b = *move->b;
        *move->saved = {a, b};
        M2d().LineSidePoint0(a.X, a.Y, b.X, b.Y, move->offset, a.X, a.Y, move->a->X, move->a->Y);
        M2d().LineSidePoint0(a.X, a.Y, b.X, b.Y, move->offset, b.X, b.Y, move->b->X, move->b->Y);
      } else {
        auto& restore = std::get<TRestoreTask>(task);
        *restore.a = restore.saved->first;
        *restore.b = restore.saved->second;
      }
    }
    return passed && FOut.Count() > before;
  }

private:
  // One polygon: orientation, area test, then the main step; its pieces are pushed to be
  // split next. False when it failed its area test (it is then output unchanged).
  bool SplitOne(TList& aPolygon, int32_t aDepth) {
    if (aPolygon.Count() <= 2) return true;
    FPm.OrientatePolygon_PFPointList0(&aPolygon, oCCW);
    // Every piece of a cut must exceed the ratio times the area of the polygon being cut.
    const double area = AreaOf(FPm, aPolygon);
    FMinArea = FSettings.areaRatio != 0 ? area * FSettings.areaRatio : 0;
    if (FSettings.areaRatio != 0 && !(area > FMinArea)) {
      AppendCopy(FOut, aPolygon);
      return false;
    }
    FPm.RemoveFirstFromEnd_TFPointList(&aPolygon, false);
    if (aPolygon.Count() <= 2) return true;
    if (FSettings.checkSelfIntersect)
      SeparateLoops(aPolygon, aDepth);
    else
      CutAtConcave(aPolygon, aDepth);
    return true;
  }

  void SeparateLoops(TList& aPolygon, int32_t aDepth) {
    int32_t i = 0, i1 = 0, j = 0, j1 = 0;
    TFPoint x{};
    if (!FPm.IsPolygonSelfIntersected_TFPointList(&aPolygon, &i, &i1, &j, &j1, &x)) {
      AppendCopy(FOut, aPolygon);
      return;
    }
    if (i > j) std::swap(i, j);
    FCrossings.push_back(std::make_unique<TFPoint>(x));
    TFPoint* cross = FCrossings.back().get();
    const int32_t last = aPolygon.Count() - 1;
    auto loop1 = NewBorrowedList();
    AppendSlots(*loop1, aPolygon, j + 1, last);
    AppendSlots(*loop1, aPolygon, 0, i);
    loop1->Add(cross);
    auto loop2 = NewBorrowedList();
    for (int32_t s = std::min(j, last); s >= i + 1; --s) loop2->Add(aPolygon.Get(s));
    loop2->Add(cross);
    // Pushed in reverse, so loop 1 is split wholly before loop 2.
    FStack.emplace_back(TSplitTask(std::move(loop2), aDepth + 1));
    FStack.emplace_back(TSplitTask(std::move(loop1), aDepth + 1));
  }

  void CutAtConcave(TList& aPolygon, int32_t aDepth) {
    TIntSortList concave;
    TRotateOrient orient = oCCW;
    FPm.Get_ConcaveConvexPoints0(&aPolygon, &concave, nullptr, FSettings.maxConcaveDegree, 0, orient);
    if (concave.Count() == 0) {
      AppendCopy(FOut, aPolygon);
      return;
    }
    int32_t c = -1, k = -1;
    if (!PrimarySearch(aPolygon, concave, c, k) && !FallbackSearch(aPolygon, concave, c, k)) c = k = -1;
    if (c > k) std::swap(c, k);
    const int32_t last = aPolygon.Count() - 1;
    if (c < 0 || c == k || k > last || (c == 0 && k == last)) {
      // No acceptable cut: the polygon stays whole rather than being lost.
      AppendCopy(FOut, aPolygon);
      return;
    }
    auto piece1 = OuterPiece(aPolygon, c, k);
    auto piece2 = InnerPiece(aPolygon, c, k);
    TFPoint* pc = static_cast<TFPoint*>(aPolygon.Get(c));
    TFPoint* pk = static_cast<TFPoint*>(aPolygon.Get(k));
    const bool gap = FPm.EnableSpligGap() && FSettings.gap != 0;
    // Pushed in reverse order of execution: piece 1 with its end points moved left of
    // Pc -> Pk, restored, then piece 2 with them moved right, restored.
    if (gap) PushMoveAndRestore(pc, pk, FSettings.gap / 2, std::move(piece2), aDepth + 1);
    else FStack.emplace_back(TSplitTask(std::move(piece2), aDepth + 1));
    if (gap) PushMoveAndRestore(pc, pk, -FSettings.gap / 2, std::move(piece1), aDepth + 1);
    else FStack.emplace_back(TSplitTask(std::move(piece1), aDepth + 1));
  }

  void PushMoveAndRestore(TFPoint* pc, TFPoint* pk, double aOffset, std::unique_ptr<TList> aPiece, int32_t aDepth) {
    auto saved = std::make_shared<std::pair<TFPoint, TFPoint>>();
    FStack.push_back(TRestoreTask{pc, pk, saved});
    FStack.emplace_back(TSplitTask(std::move(aPiece), aDepth));
    FStack.push_back(TMoveTask{pc, pk, aOffset, saved});
  }

  bool Accept(const TList& aPolygon, int32_t c, int32_t k) const {
    const int32_t last = aPolygon.Count() - 1;
    if (!PiecesLargeEnough(c, k, last)) return false;
    return PassesCutTests(aPolygon, c, k);
  }

  // Tests 2.2 to 2.4.
  bool PassesCutTests(const TList& aPolygon, int32_t c, int32_t k) const {
    const TFPoint& pc = PointAt(aPolygon, c);
    const TFPoint& pk = PointAt(aPolygon, k);
    if (ChordLeavesPolygon(aPolygon, pc, pk)) return false;
    const TFPoint mid{(pc.X + pk.X) / 2, (pc.Y + pk.Y) / 2};
    if (!FPm.IsPtInPolygon_TList(mid, &aPolygon)) return false;
    if (FSettings.areaRatio != 0) {
      const int32_t lo = std::min(c, k), hi = std::max(c, k);
      if (!(AreaOf(FPm, *OuterPiece(aPolygon, lo, hi)) > FMinArea)) return false;
      if (!(AreaOf(FPm, *InnerPiece(aPolygon, lo, hi)) > FMinArea)) return false;
    }
    return true;
  }

  static int32_t Slot(const TList& aList, int32_t i) { return static_cast<PIntSortItem>(aList.Get(i))->isInt; }

  // The earlier member of the closest pair of concave vertices (the only one when alone).
  int32_t ClosestPairVertex(const TList& aPolygon, const TIntSortList& concave) const {
    if (concave.Count() == 1) return Slot(concave, 0);
    double best = kFar;
    int32_t chosen = Slot(concave, 0);
    for (int32_t i = 0; i < concave.Count(); ++i)
      for (int32_t j = i + 1; j < concave.Count(); ++j) {
        const double d = Queryer().Distance(PointAt(aPolygon, Slot(concave, i)), PointAt(aPolygon, Slot(concave, j)));
        if (d < best) best = d, chosen = Slot(concave, i);
      }
    return chosen;
  }

  // The scores of every vertex as partners of c under the weights (zero normalisers give a
  // zero part).
  void ScoreAll(const TList& aPolygon, int32_t c, double wAngle, double wLength, double wDist,
                TIntSortList& aOut) const {
    const int32_t n = aPolygon.Count() - 1;
    const TFPoint& pc = PointAt(aPolygon, c);
    std::vector<double> angle(n + 1, 0), length(n + 1, 0), dist(n + 1, 0);
    if (wAngle != 0) {
      const TFPoint& next = PointAt(aPolygon, c == n ? 0 : c + 1);
      double amax = 0;
      for (int32_t k = 0; k <= n; ++k) {
        if (k == c) {
          angle[k] = 90;
          continue;
        }
        const TFPoint& pk = PointAt(aPolygon, k);
        double theta = 0;
        M2d().VectorsAngle_Degree_ByOrient(next.X - pc.X, next.Y - pc.Y, pk.X - pc.X, pk.Y - pc.Y, oCCW, theta);
        angle[k] = std::min(std::fabs(90 - theta), 90.0);
        amax = std::max(amax, angle[k]);
      }
      for (int32_t k = 0; k <= n; ++k) angle[k] = amax > 0 ? (1 - angle[k] / amax) * 100 : 0;
    }
    if (wLength != 0) {
      std::vector<double> along(n + 1, 0);
      double run = 0;
      for (int32_t k = 0; k <= n; ++k) {
        run += Queryer().Distance(PointAt(aPolygon, k), PointAt(aPolygon, k == n ? 0 : k + 1));
        along[k] = run;
      }
      const double total = along[n];
      double lmax = 0;
      for (int32_t k = 0; k <= n; ++k) {
        const double d = std::fabs(along[k] - along[c]);
        length[k] = std::min(d, total - d);
        lmax = std::max(lmax, length[k]);
      }
      for (int32_t k = 0; k <= n; ++k) length[k] = lmax > 0 ? length[k] / lmax * 100 : 0;
    }
    if (wDist != 0) {
      double dmax = 0;
      for (int32_t k = 0; k <= n; ++k) dmax = std::max(dmax, dist[k] = Queryer().Distance(PointAt(aPolygon, k), pc));
      for (int32_t k = 0; k <= n; ++k) dist[k] = dmax > 0 ? (1 - dist[k] / dmax) * 100 : 0;
    }
    Data().Add_TIntSortList(&aOut, c, const_cast<TFPoint*>(&pc));
    for (int32_t k = 0; k <= n; ++k) {
      if (k == c) continue;
      const int32_t steps = k > c ? k - c : k + n - c + 1;
      const double score = wDist * dist[k] + wLength * length[k] + wAngle * angle[k] +
                           (1 - static_cast<double>(steps) / n) * 100 * 0.01;
      Data().Add_TIntSortList(&aOut, k, aPolygon.Get(k))->isFloat1 = score;
    }
    if (aOut.Count() > 2) {
      const int32_t from = 1, to = aOut.Count() - 1;
      Data().DecSort_TIntSortList_isFloat1(&aOut, &from, &to);
    }
  }

  // The ranking rule's candidates: item 0 is the cut vertex, the rest its partners in order.
  void Rank(const TList& aPolygon, TIntSortList& concave, TIntSortList& aOut) const {
    const auto addConcave = [&](int32_t i) {
      const auto* item = static_cast<PIntSortItem>(concave.Get(i));
      Data().Add_TIntSortList(&aOut, item->isInt, item->pObj)->isFloat1 = item->isFloat1;
    };
    const auto sortRest = [&](bool aDescendingSlot, bool aByFloat) {
      if (aOut.Count() <= 2) return;
      const int32_t from = 1, to = aOut.Count() - 1;
      if (aByFloat)
        Data().IncSort_TIntSortList_isFloat1(&aOut, &from, &to);
      else if (aDescendingSlot)
        Data().DecSort_TIntSortList_isInt(&aOut, &from, &to);
    };
    const int32_t m = concave.Count();
    switch (FPm.ConcaveSortType()) {
      case cstCnvPtSequence: {
        addConcave(m - 1);
        for (int32_t i = 0; i < m - 1; ++i) addConcave(i);
        sortRest(true, false);
        break;
      }
      case cstCnvPtDegree: {
        int32_t best = 0;
        for (int32_t i = 1; i < m; ++i)
          if (static_cast<PIntSortItem>(concave.Get(i))->isFloat1 <
              static_cast<PIntSortItem>(concave.Get(best))->isFloat1)
            best = i;
        addConcave(best);
        for (int32_t i = 0; i < m; ++i)
          if (i != best) addConcave(i);
        sortRest(false, true);
        break;
      }
      case cstCnvPtSideLength: {
        const int32_t c = ClosestPairVertex(aPolygon, concave);
        int32_t ci = 0;
        for (int32_t i = 0; i < m; ++i)
          if (Slot(concave, i) == c) ci = i;
        addConcave(ci);
        for (int32_t i = 0; i < m; ++i) {
          if (i == ci) continue;
          const TFPoint& p = PointAt(aPolygon, Slot(concave, i));
          const double before = Queryer().Distance(p, PointAt(aPolygon, Slot(concave, (i + m - 1) % m)));
          const double after = Queryer().Distance(p, PointAt(aPolygon, Slot(concave, (i + 1) % m)));
          addConcave(i);
          static_cast<PIntSortItem>(aOut.Last())->isFloat1 = std::max(before, after);
        }
        sortRest(false, true);
        break;
      }
      case cstDistToCnvPt:
        ScoreAll(aPolygon, ClosestPairVertex(aPolygon, concave), 0, 0, 1, aOut);
        break;
      case cstCnvPtIncLength:
        ScoreAll(aPolygon, ClosestPairVertex(aPolygon, concave), 0, 1, 0, aOut);
        break;
      case cstSplitAngle:
        ScoreAll(aPolygon, ClosestPairVertex(aPolygon, concave), 1, 0, 0, aOut);
        break;
      case cstVariedWeight:
        ScoreAll(aPolygon, ClosestPairVertex(aPolygon, concave), FPm.SplitAngleWeight(), FPm.IncLWeight(),
                 FPm.DistWeight(), aOut);
        break;
    }
  }

  bool PrimarySearch(const TList& aPolygon, TIntSortList& concave, int32_t& c, int32_t& k) const {
    TIntSortList ranked;
    Rank(aPolygon, concave, ranked);
    if (ranked.Count() == 0) return false;
    c = Slot(ranked, 0);
    for (int32_t i = 1; i < ranked.Count(); ++i)
      if (Accept(aPolygon, c, Slot(ranked, i))) {
        k = Slot(ranked, i);
        return true;
      }
    return false;
  }

  bool FallbackSearch(const TList& aPolygon, TIntSortList& concave, int32_t& c, int32_t& k) const {
    const int32_t m = concave.Count(), last = aPolygon.Count() - 1;
    c = -1;
    if (m == 1) {
      c = Slot(concave, 0);
    } else {
      for (int32_t p = 0; p + 1 < m && c < 0; ++p)
        if (PiecesLargeEnough(Slot(concave, p), Slot(concave, p + 1), last)) c = Slot(concave, p);
      if (PiecesLargeEnough(Slot(concave, m - 1), Slot(concave, 0), last)) c = Slot(concave, 0);
    }
    if (c < 0) return false;
    std::vector<bool> isConcave(last + 1, false);
    for (int32_t i = 0; i < m; ++i) isConcave[Slot(concave, i)] = true;
    std::vector<int32_t> partners;
    const int32_t n = last + 1;
    for (int32_t step = 2; step <= n - 2; ++step) {
      const int32_t v = (c + step) % n;
      if (!isConcave[v] && PiecesLargeEnough(c, v, last)) partners.push_back(v);
    }
    std::sort(partners.begin(), partners.end(), std::greater<>());
    for (int32_t v : partners)
      if (PassesCutTests(aPolygon, c, v)) {
        k = v;
        return true;
      }
    return false;
  }

  TM2dPolygonManager& FPm;
  TSplitSettings FSettings;
  TFPointListList& FOut;
  std::vector<TTask> FStack;
  std::vector<std::unique_ptr<TFPoint>> FCrossings;  // crossing points the loops share
  double FMinArea = 0;  // of the polygon being split now
};

}  // namespace

// ---------------------------------------------------------------------------------------

bool TM2dPolygonManager::Split_PFPointList0(TFPointList* oPolygon, TFPointListList* nPolygons, int32_t aDepth,
                                            bool blCheckSelfIntersect, double aMaxConcaveDegree,
                                            double aMinPolygonAreaRatio, bool aClear_nPolygons,
                                            const double* pSplitGap) {
  if (oPolygon == nullptr || oPolygon->Count() <= 2 || nPolygons == nullptr) return false;
  if (aClear_nPolygons) M2d().Clear_TFPointListList(nPolygons, true);
  const TSplitSettings settings{blCheckSelfIntersect, aMaxConcaveDegree, aMinPolygonAreaRatio,
                                pSplitGap != nullptr ? *pSplitGap : kDefaultSplitGap};
  TSplitter splitter(*this, settings, *nPolygons);
  return splitter.Run(oPolygon, aDepth);
}

namespace {
// A working list over the points, skipping each point equal to the one before it.
void FillSkippingRepeats(TList& aList, std::span<TFPoint> aPoints) {
  TM2dQueryer& q = Queryer();
  for (size_t i = 0; i < aPoints.size(); ++i)
    if (i == 0 || !q.IsEqual_TFPoint(aPoints[i], aPoints[i - 1])) aList.Add(&aPoints[i]);
}

// Moves the pieces of a TFPointListList into arrays and frees the list's contents.
void TakePieces(TFPointListList& aPieces, TDynDynFPoints& aOut) {
  for (int32_t i = 0; i < aPieces.Count(); ++i) {
    const auto* piece = static_cast<const TList*>(aPieces.Get(i));
    if (piece == nullptr) continue;
    TDynFPoints pts;
    pts.reserve(static_cast<size_t>(piece->Count()));
    for (int32_t j = 0; j < piece->Count(); ++j) pts.push_back(PointAt(*piece, j));
    aOut.push_back(std::move(pts));
  }
  M2d().Clear_TFPointListList(&aPieces, true);
}
}  // namespace

// Pieces are appended: replacing the caller's earlier polygons when the flag says to keep
// them would lose them.
bool TM2dPolygonManager::Split_TDynFPoints1(const TDynFPoints& oPolygon, TDynDynFPoints& nPolygons,
                                            bool blCheckSelfIntersect, double aMaxConcaveDegree,
                                            double aMinPolygonAreaRatio, bool aClear_nPolygons,
                                            const double* pSplitGap) {
  if (oPolygon.size() < 3) return false;
  if (aClear_nPolygons) nPolygons.clear();
  TDynFPoints work = oPolygon;  // the gap moves points; the caller's stay as they are
  TList list;
  FillSkippingRepeats(list, work);
  TList pieces;
  Split_PFPointList0(&list, &pieces, 0, blCheckSelfIntersect, aMaxConcaveDegree, aMinPolygonAreaRatio, true,
                     pSplitGap);
  const size_t before = nPolygons.size();
  TakePieces(pieces, nPolygons);
  return nPolygons.size() > before;
}

bool TM2dPolygonManager::Split_Polygons_TVectPoint(PVecPoint oPtHead, PVecPoint oPtTail,
                                                   TFPointListList* polygonsLst, double maxSplitDegree) {
  if (polygonsLst == nullptr || oPtHead == nullptr || oPtHead == oPtTail) return false;
  M2d().Clear_TFPointListList(polygonsLst, true);
  TList list;
  TM2dQueryer& q = Queryer();
  const TFPoint* previous = nullptr;
  for (PVecPoint p = oPtHead; p != nullptr; p = p->next) {
    if (previous == nullptr || !q.IsEqual_TFPoint(p->XY, *previous)) list.Add(&p->XY);
    previous = &p->XY;
    if (p == oPtTail) break;
  }
  Split_PFPointList0(&list, polygonsLst, 0, false, maxSplitDegree, 0.001, true, nullptr);
  return polygonsLst->Count() > 0;
}

// The range is checked before it is read, and cleaned in a private copy: the caller's
// buffer keeps its points.
bool TM2dPolygonManager::PolygonToConvexPolygons(const TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID,
                                                 TDynDynFPoints& nPolygons) {
  nPolygons.clear();
  if (startPtID < 0 || endPtID < startPtID || endPtID >= cConstPointsCapacity) return false;
  TDynFPoints work(aPolygon.Items + startPtID, aPolygon.Items + endPtID + 1);
  TList list;
  FillSkippingRepeats(list, work);
  if (list.Count() < 3) return false;
  TList pieces;
  Split_PFPointList0(&list, &pieces, 0, false, 100, 0.001, true, nullptr);
  TakePieces(pieces, nPolygons);
  return !nPolygons.empty();
}

// The result is built in temporaries and the old result released last, so the output may
// be the input chain itself.
bool TM2dPolygonManager::Delete_PolygonTail(PVecPoint oPtHead, PVecPoint oPtTail, PVecPoint& nPtHead,
                                            PVecPoint& nPtTail) {
  PVecPoint newHead = nullptr, newTail = nullptr;
  if (oPtHead != nullptr && oPtHead != oPtTail) {
    TList pieces;
    Split_Polygons_TVectPoint(oPtHead, oPtTail, &pieces, 170);
    if (pieces.Count() > 1) {
      TFloatSortList rated;
      for (int32_t i = 0; i < pieces.Count(); ++i) {
        const auto* piece = static_cast<const TList*>(pieces.Get(i));
        double minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;
        for (int32_t j = 0; j < piece->Count(); ++j) {
          const TFPoint& p = PointAt(*piece, j);
          minX = std::min(minX, p.X), maxX = std::max(maxX, p.X);
          minY = std::min(minY, p.Y), maxY = std::max(maxY, p.Y);
        }
        const double w = maxX - minX, h = maxY - minY;
        // A piece without width or height has no shape to keep: rating 0.
        double rating = 0;
        if (w > 0 && h > 0) {
          const double area = AreaOf(*this, *piece);
          rating = 0.3 * (area / (w * h)) + 0.7 * (std::min(w, h) / std::max(w, h));
        }
        Data().Add_TFloatSortList(&rated, rating, const_cast<TList*>(piece));
      }
      Data().IncSort_TFloatSortList(&rated);
      const auto* best = static_cast<const TList*>(static_cast<PFloatSortItem>(rated.Last())->pObj);
      for (int32_t j = 0; j < best->Count(); ++j) {
        TVecPoint node{};
        node.XY = PointAt(*best, j);
        Data().AddData_LinkList(&node, sizeof(TVecPoint), newHead, newTail);
      }
    }
    M2d().Clear_TFPointListList(&pieces, true);
  }
  PVecPoint oldHead = nPtHead, oldTail = nPtTail;
  nPtHead = newHead;
  nPtTail = newTail;
  if (oldHead != nullptr && oldHead != newHead) M2d().Release_VecPointList(oldHead, oldTail);
  return nPtHead != nullptr;
}
