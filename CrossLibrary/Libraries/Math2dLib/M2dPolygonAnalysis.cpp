// Polygon analysis: closing, cleaning, orientation and area, reversal, transforms, ordering,
// point-in-polygon, concave vertices, crossing tests, self-intersection and the convex hull.
#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <vector>

#include "M2dManager.h"
#include "M2dPolygonCrossing.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "UtyDataManager.h"

TValueUnit gPolygonWorkUnit = uInch;
const char* gPolygonMergeCaption = "Polygon Merge";

namespace {

TM2dManager& M2d() { return *TM2dManager::Instance(); }
const TM2dQueryer& Queryer() { return *TM2dQueryer::Instance(); }

inline bool SamePoint(const TFPoint& a, const TFPoint& b) { return IsEqual(a.X, b.X) && IsEqual(a.Y, b.Y); }
inline bool SameBytes(const TFPoint& a, const TFPoint& b) { return std::memcmp(&a, &b, sizeof(TFPoint)) == 0; }
inline const TFPoint& PointAt(const TList* aList, int32_t i) { return *static_cast<const TFPoint*>(aList->Get(i)); }

// A range of a TConstFPoints that lies wholly inside the buffer.
inline bool ValidSpan(int32_t aStartID, int32_t aEndID) {
  return aStartID >= 0 && aEndID >= aStartID && aEndID < cConstPointsCapacity;
}

// True when no slot of the list is nil.
bool AllSlotsSet(const TList* aList) {
  for (int32_t i = 0; i < aList->Count(); ++i)
    if (aList->Get(i) == nullptr) return false;
  return true;
}

// Shoelace sum of a ring given as n points in order; the last point is the closing one when
// it equals the first, otherwise the edge back to the first is added last.
template <class PointOf>
double ShoelaceSum(int32_t n, PointOf pointOf) {
  double s = 0;
  TFPoint prev = pointOf(0);
  const TFPoint first = prev;
  for (int32_t i = 1; i < n; ++i) {
    const TFPoint cur = pointOf(i);
    s += prev.X * cur.Y - prev.Y * cur.X;
    prev = cur;
  }
  if (!SamePoint(prev, first)) s += prev.X * first.Y - prev.Y * first.X;
  return s;
}

inline TRotateOrient OrientOfSum(double s) { return s < 0 ? oCW : oCCW; }

// One edge (pi, pj) of the crossing-number rule: its Y span holds y half-open and its X at
// height y lies strictly right of x.
inline bool EdgeSpansY(double yi, double yj, double y) { return ((yi <= y) & (y < yj)) | ((yj <= y) & (y < yi)); }
inline bool EdgeRightOf(const TFPoint& pi, const TFPoint& pj, double x, double y) {
  // Where the product cannot overflow and an underflow is negligible, the computed X lies
  // within a few units in the last place of the edge's X range, so a point well clear of
  // that range is decided without the division; the answer is the same.
  const double size = std::fabs(pi.X) + std::fabs(pj.X), dy = std::fabs(pj.Y - pi.Y);
  if (size < 1e150 && dy < 1e150 && dy >= 1e-30) {
    const double margin = 1e-12 * size + 1e-280;
    if (x < std::min(pi.X, pj.X) - margin) return true;
    if (x > std::max(pi.X, pj.X) + margin) return false;
  }
  return pi.X + (pj.X - pi.X) * (y - pi.Y) / (pj.Y - pi.Y) > x;
}

// Crossing-number parity of (x, y) against the ring of n points, the first edge running from
// the last point to the first. Each counted edge toggles the answer, so the order in which
// edges are counted does not matter.
template <class PointOf>
bool CrossingParity(int32_t n, PointOf pointOf, double x, double y) {
  bool inside = false;
  TFPoint pj = pointOf(n - 1);
  for (int32_t i = 0; i < n; ++i) {
    const TFPoint pi = pointOf(i);
    if (EdgeSpansY(pi.Y, pj.Y, y) && EdgeRightOf(pi, pj, x, y)) inside = !inside;
    pj = pi;
  }
  return inside;
}

// The same over contiguous points. A block of edges whose points all lie above y, or all at
// or below it, has no edge spanning y; only other blocks are walked edge by edge. (A NaN
// coordinate never spans y, so min and max may pass over it.)
bool CrossingParity(const TFPoint* p, int32_t n, double x, double y) {
  bool inside = EdgeSpansY(p[0].Y, p[n - 1].Y, y) && EdgeRightOf(p[0], p[n - 1], x, y);
  constexpr int32_t kBlock = 16;
  int32_t i = 1;
  for (; i + kBlock <= n; i += kBlock) {
    double lo = p[i - 1].Y, hi = lo;
    for (int32_t k = i; k < i + kBlock; ++k) {
      const double v = p[k].Y;
      lo = v < lo ? v : lo;
      hi = v > hi ? v : hi;
    }
    if (y < lo || hi <= y) continue;
    for (int32_t k = i; k < i + kBlock; ++k)
      if (EdgeSpansY(p[k].Y, p[k - 1].Y, y) && EdgeRightOf(p[k], p[k - 1], x, y)) inside = !inside;
  }
  for (; i < n; ++i)
    if (EdgeSpansY(p[i].Y, p[i - 1].Y, y) && EdgeRightOf(p[i], p[i - 1], x, y)) inside = !inside;
  return inside;
}

// Lexicographic order on (a1, a2) pairs that is total even with NaNs (std::sort needs a strict
// weak order on any input).
inline bool LessTotal(double a, double b) { return std::strong_order(a, b) < 0; }
template <bool kTotal>
inline bool LessPair(double a1, double a2, double b1, double b2) {
  if constexpr (kTotal) {
    const auto c = std::strong_order(a1, b1);
    return c < 0 || (c == 0 && LessTotal(a2, b2));
  } else {
    return a1 < b1 || (!(b1 < a1) && a2 < b2);
  }
}

bool AnyNaN(const TDynFPoints& aPoints) {
  for (const TFPoint& p : aPoints)
    if (std::isnan(p.X) || std::isnan(p.Y)) return true;
  return false;
}

}  // namespace

// ===== Housekeeping =====

void TM2dPolygonManager::Clear(TDynDynFPoints& aPolygons) { M2d().Clear_TDynDynFPoints(aPolygons); }
void TM2dPolygonManager::Clear(TDynFPoints& aPolygon) { M2d().Clear_TDynFPoints(aPolygon); }

void TM2dPolygonManager::CopyTDynFPoints(const TDynFPoints& frPolygon, TDynFPoints& toPolygon) {
  M2d().Copy_TDynFPoints(frPolygon, toPolygon);
}

void TM2dPolygonManager::CopyTDynDynFPoints(const TDynDynFPoints& frPolygons, TDynDynFPoints& toPolygons,
                                            bool aReversePolygonSequence) {
  M2d().Copy_TDynDynFPoints(frPolygons, toPolygons, aReversePolygonSequence);
}

void TM2dPolygonManager::SwapVariable(void* aVar1, void* aVar2, size_t Size) {
  if (aVar1 == aVar2 || Size == 0) return;
  std::vector<unsigned char> temp(Size);
  std::memcpy(temp.data(), aVar1, Size);
  std::memcpy(aVar1, aVar2, Size);
  std::memcpy(aVar2, temp.data(), Size);
}

bool TM2dPolygonManager::IsEmpty(const TList* aList) const { return aList == nullptr || aList->Count() == 0; }

// ===== Closing =====

void TM2dPolygonManager::AddFirstToEnd(TDynFPoints& polygon) {
  if (!polygon.empty() && !SamePoint(polygon.front(), polygon.back())) polygon.push_back(polygon.front());
}

// A single point counts as its own closing copy, but removing it would lose the polygon, so
// only a closed ring of at least two slots gives up its last point.
void TM2dPolygonManager::RemoveFirstFromEnd(TDynFPoints& polygon) {
  if (polygon.size() >= 2 && SamePoint(polygon.front(), polygon.back())) polygon.pop_back();
}

void TM2dPolygonManager::AddFirstToEnd_TFPointList(TFPointList* aPointList, bool allocatePt) {
  if (aPointList == nullptr || aPointList->Count() == 0) return;
  auto* first = static_cast<PFPoint>(aPointList->First());
  auto* last = static_cast<PFPoint>(aPointList->Last());
  if (first == nullptr || last == nullptr || SamePoint(*first, *last)) return;
  aPointList->Add(allocatePt ? NewHeapRecord(*first) : first);
}

void TM2dPolygonManager::RemoveFirstFromEnd_TFPointList(TFPointList* aPointList, bool disposePt) {
  if (aPointList == nullptr || aPointList->Count() < 2) return;
  auto* first = static_cast<PFPoint>(aPointList->First());
  auto* last = static_cast<PFPoint>(aPointList->Last());
  if (first == nullptr || last == nullptr || !SamePoint(*first, *last)) return;
  aPointList->Delete(aPointList->Count() - 1);
  // A list closed with the same pointer still holds it in slot 0.
  if (disposePt && aPointList->IndexOf(last) < 0) FreeHeapRecord(last);
}

// ===== Cleaning =====

void TM2dPolygonManager::RegularPolygon(TDynFPoints& aPolygon, bool aDoSort) {
  if (aPolygon.size() < 2) return;
  if (aDoSort) {
    if (AnyNaN(aPolygon))
      std::sort(aPolygon.begin(), aPolygon.end(),
                [](const TFPoint& a, const TFPoint& b) { return LessPair<true>(a.X, a.Y, b.X, b.Y); });
    else
      std::sort(aPolygon.begin(), aPolygon.end(),
                [](const TFPoint& a, const TFPoint& b) { return LessPair<false>(a.X, a.Y, b.X, b.Y); });
  }
  size_t kept = 1;
  for (size_t i = 1; i < aPolygon.size(); ++i)
    if (!SamePoint(aPolygon[i], aPolygon[kept - 1])) aPolygon[kept++] = aPolygon[i];
  aPolygon.resize(kept);
}

void TM2dPolygonManager::RegularPolygon_TConstFPoints(TConstFPoints& aPolygon, int32_t stID, int32_t& endID) {
  if (!ValidSpan(stID, endID) || endID - stID < 2) return;
  // Each point is compared with its predecessor as it was before any removal.
  TFPoint before = aPolygon[stID];
  int32_t w = stID + 1;
  for (int32_t i = stID + 1; i <= endID; ++i) {
    const TFPoint cur = aPolygon[i];
    if (!SamePoint(cur, before)) aPolygon[w++] = cur;
    before = cur;
  }
  endID = w - 1;
}

void TM2dPolygonManager::RegularPolygon_TPointList(TFPointList* aPointList, bool blDisposeMemory) {
  if (aPointList == nullptr || aPointList->Count() < 4) return;
  const auto same = [&](int32_t a, int32_t b) {
    const auto* pa = static_cast<const TFPoint*>(aPointList->Get(a));
    const auto* pb = static_cast<const TFPoint*>(aPointList->Get(b));
    if (pa == nullptr || pb == nullptr) return pa == pb;
    return SameBytes(*pa, *pb);
  };
  // A deleted point is freed only when no kept slot still holds the same pointer.
  const auto drop = [&](int32_t i) {
    void* p = aPointList->Get(i);
    aPointList->Delete(i);
    if (blDisposeMemory && p != nullptr && aPointList->IndexOf(p) < 0) FreeHeapRecord(p);
  };
  // The slot after a deletion is examined again, so a run of equal points collapses to one.
  int32_t i = 1;
  while (i < aPointList->Count() - 1) {
    if (same(i, i - 1))
      drop(i);
    else
      ++i;
  }
  const int32_t last = aPointList->Count() - 1;
  if (last > 0 && same(last, 0)) drop(last);
}

// ===== Orientation and area =====

TRotateOrient TM2dPolygonManager::GetPolygonOrientation_TDynFPoints(const TDynFPoints& polygon, double& aArea) {
  if (polygon.empty()) return oCCW;
  const double s = ShoelaceSum(static_cast<int32_t>(polygon.size()),
                               [&](int32_t i) { return polygon[static_cast<size_t>(i)]; });
  aArea = std::fabs(s) / 2;
  return OrientOfSum(s);
}

TRotateOrient TM2dPolygonManager::GetPolygonOrientation_TConstFPoints(const TConstFPoints& polygon,
                                                                      int32_t startID, int32_t ptNum,
                                                                      double& aArea) {
  aArea = 0;
  if (ptNum < 3 || !TConstFPoints::ValidRange(startID, ptNum)) return oCCW;
  const double s = ShoelaceSum(ptNum, [&](int32_t i) { return polygon[startID + i]; });
  aArea = std::fabs(s) / 2;
  return OrientOfSum(s);
}

TRotateOrient TM2dPolygonManager::GetPolygonOrientation_PFPointList(const TList* aPtPtrLst, double& aArea) {
  if (aPtPtrLst == nullptr || aPtPtrLst->Count() <= 2 || !AllSlotsSet(aPtPtrLst)) return oCCW;
  const double s = ShoelaceSum(aPtPtrLst->Count(), [&](int32_t i) { return PointAt(aPtPtrLst, i); });
  aArea = std::fabs(s) / 2;
  return OrientOfSum(s);
}

// Summed while walking the chain, in the order the range form sums, so any length works
// and no buffer is borrowed.
TRotateOrient TM2dPolygonManager::GetPolygonOrientation_TVecPoints(PVecPoint aPointHead, PVecPoint aPointTail,
                                                                   double& aArea) {
  aArea = 0;
  if (aPointHead == nullptr) return oCCW;
  const TFPoint first = aPointHead->XY;
  TFPoint prev = first;
  double s = 0;
  int32_t n = 1;
  for (PVecPoint p = aPointHead; p != aPointTail && p->next != nullptr;) {
    p = p->next;
    const TFPoint cur = p->XY;
    s += prev.X * cur.Y - prev.Y * cur.X;
    prev = cur;
    if (n < 3) ++n;
  }
  if (n < 3) return oCCW;
  if (!SamePoint(prev, first)) s += prev.X * first.Y - prev.Y * first.X;
  aArea = std::fabs(s) / 2;
  return OrientOfSum(s);
}

double TM2dPolygonManager::GetPolygonArea_TDynFPoints(const TDynFPoints& polygon) {
  double area = 0;
  GetPolygonOrientation_TDynFPoints(polygon, area);
  return area;
}

double TM2dPolygonManager::GetPolygonArea_TConstFPoints(const TConstFPoints& polygon, int32_t startID,
                                                        int32_t ptNum) {
  double area = 0;
  GetPolygonOrientation_TConstFPoints(polygon, startID, ptNum, area);
  return area;
}

double TM2dPolygonManager::GetPolygonArea_TVecPoints(PVecPoint aPointHead, PVecPoint aPointTail) {
  double area = 0;
  GetPolygonOrientation_TVecPoints(aPointHead, aPointTail, area);
  return area;
}

// ===== Reversal and orientation =====

void TM2dPolygonManager::ReversePolygon(TDynFPoints& polygon) {
  if (polygon.empty()) return;
  AddFirstToEnd(polygon);
  std::reverse(polygon.begin(), polygon.end());
}

void TM2dPolygonManager::ReversePolygon_PFPointList0(TList* polygon) {
  if (polygon == nullptr || polygon->Count() < 2) return;
  void** slots = polygon->List();
  std::reverse(slots, slots + polygon->Count());
}

void TM2dPolygonManager::OrientatePolygon(TDynFPoints& polygon, TRotateOrient orient) {
  double area = 0;
  if (GetPolygonOrientation_TDynFPoints(polygon, area) != orient) ReversePolygon(polygon);
}

void TM2dPolygonManager::OrientatePolygon_PFPointList0(TList* polygon, TRotateOrient orient) {
  if (polygon == nullptr || polygon->Count() <= 2) return;
  double area = 0;
  if (GetPolygonOrientation_PFPointList(polygon, area) != orient) ReversePolygon_PFPointList0(polygon);
}

// ===== Transforms =====

void TM2dPolygonManager::RotatePolygon(TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID, double aCX,
                                       double aCY, double aRotDeg) {
  if (!ValidSpan(startPtID, endPtID)) return;
  RotatePolygon_TFPointArray(std::span<TFPoint>(&aPolygon[startPtID], static_cast<size_t>(endPtID - startPtID + 1)),
                             aCX, aCY, aRotDeg);
}

void TM2dPolygonManager::RotatePolygon_TDynFPoints(TDynFPoints& aPolygon, double aCX, double aCY, double aRotDeg) {
  RotatePolygon_TFPointArray(std::span<TFPoint>(aPolygon), aCX, aCY, aRotDeg);
}

void TM2dPolygonManager::RotatePolygon_TFPointArray(std::span<TFPoint> aPolygon, double aCX, double aCY,
                                                    double aRotDeg) {
  if (IsEqual(aRotDeg, 0)) return;
  const double radian = M2d().DegreeToRadian(aRotDeg);
  const double c = std::cos(radian), s = std::sin(radian);
  TM2dManager& m = M2d();
  for (TFPoint& p : aPolygon) m.RotateXY(aCX, aCY, p.X, p.Y, c, s, p.X, p.Y);
}

void TM2dPolygonManager::MirrorXPolygon(TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID, double aCX) {
  if (!ValidSpan(startPtID, endPtID)) return;
  for (int32_t i = startPtID; i <= endPtID; ++i) aPolygon[i].X = 2 * aCX - aPolygon[i].X;
}

void TM2dPolygonManager::MirrorXPolygon_TDynFPoints(TDynFPoints& aPolygon, double aCX) {
  for (TFPoint& p : aPolygon) p.X = 2 * aCX - p.X;
}

// ===== Ordering =====

void TM2dPolygonManager::ReSequencePolygonFromTopLeft(TDynFPoints& polygon, TFRect& minMax) {
  if (polygon.empty()) return;
  AddFirstToEnd(polygon);
  const size_t n = polygon.size();
  // The top point and the bounding box in one pass; the box folds from the queryer's start
  // values, as its GetMinMax does.
  size_t top = 0;
  TFRect box{TM2dQueryer::cFarPositive, TM2dQueryer::cFarNegative, TM2dQueryer::cFarNegative,
             TM2dQueryer::cFarPositive};
  for (size_t i = 0; i < n; ++i) {
    const TFPoint& p = polygon[i];
    if (p.Y > polygon[top].Y) top = i;
    if (p.X < box.Left) box.Left = p.X;
    if (p.X > box.Right) box.Right = p.X;
    if (p.Y < box.Bottom) box.Bottom = p.Y;
    if (p.Y > box.Top) box.Top = p.Y;
  }
  minMax = box;
  const double maxY = polygon[top].Y;
  size_t start = top;
  for (size_t i = 0; i < n; ++i)
    if (IsEqual(polygon[i].Y, maxY) && polygon[i].X < polygon[start].X) start = i;
  // The closing copy stands for the first point.
  if (start == 0 || start == n - 1) return;
  TDynFPoints ring;
  ring.reserve(n);
  ring.insert(ring.end(), polygon.begin() + static_cast<ptrdiff_t>(start), polygon.end() - 1);
  ring.insert(ring.end(), polygon.begin(), polygon.begin() + static_cast<ptrdiff_t>(start));
  ring.push_back(polygon[start]);
  polygon = std::move(ring);
}

void TM2dPolygonManager::ReOrderPolygons_DecTopY(TDynDynFPoints& aPolygons, TDynBooleans* PIsHoles) {
  if (aPolygons.size() < 2) return;
  struct TTopItem {
    double top;
    int32_t index;
  };
  std::vector<TTopItem> items(aPolygons.size());
  TList order;
  for (size_t i = 0; i < aPolygons.size(); ++i) {
    TFRect box;
    Queryer().GetMinMax_TDynFPoints1(aPolygons[i], box);
    items[i] = {box.Top, static_cast<int32_t>(i)};
    order.Add(&items[i]);
  }
  TUtyDataManager::Instance()->DecSortDataByFloatMember(&order, static_cast<int32_t>(offsetof(TTopItem, top)));
  TDynDynFPoints sorted(aPolygons.size());
  for (int32_t k = 0; k < order.Count(); ++k)
    sorted[static_cast<size_t>(k)] = std::move(aPolygons[static_cast<size_t>(static_cast<TTopItem*>(order[k])->index)]);
  aPolygons = std::move(sorted);
  if (PIsHoles != nullptr && PIsHoles->size() == items.size()) {
    TDynBooleans flags(PIsHoles->size());
    for (int32_t k = 0; k < order.Count(); ++k)
      flags[static_cast<size_t>(k)] = (*PIsHoles)[static_cast<size_t>(static_cast<TTopItem*>(order[k])->index)];
    *PIsHoles = std::move(flags);
  }
}

// ===== Point in polygon =====

bool TM2dPolygonManager::IsPtInPolygon(const TFPoint& pt, const TDynFPoints& polygon) const {
  if (polygon.empty()) return false;
  return CrossingParity(polygon.data(), static_cast<int32_t>(polygon.size()), pt.X, pt.Y);
}

bool TM2dPolygonManager::IsPtInPolygon_TConstFPonts(const TFPoint& pt, const TConstFPoints& polygon,
                                                    int32_t startID, int32_t endID) const {
  if (!ValidSpan(startID, endID)) return false;
  return CrossingParity(&polygon[startID], endID - startID + 1, pt.X, pt.Y);
}

// A nil slot makes the answer unknown, which is reported as outside.
bool TM2dPolygonManager::IsPtInPolygon_TList(const TFPoint& pt, const TList* polygon) const {
  if (polygon == nullptr || polygon->Count() <= 1 || !AllSlotsSet(polygon)) return false;
  return CrossingParity(polygon->Count(), [polygon](int32_t i) { return PointAt(polygon, i); }, pt.X, pt.Y);
}

bool TM2dPolygonManager::IsPtInPolygon_PVecPoint(const TFPoint& pt, PVecPoint aPointHead,
                                                 PVecPoint aPointTail) const {
  if (aPointHead == nullptr) return false;
  PVecPoint last = aPointHead;
  while (last != aPointTail && last->next != nullptr) last = last->next;
  bool inside = false;
  const double x = pt.X, y = pt.Y;
  TFPoint pj = last->XY;
  for (PVecPoint node = aPointHead;; node = node->next) {
    const TFPoint pi = node->XY;
    if (EdgeSpansY(pi.Y, pj.Y, y) && EdgeRightOf(pi, pj, x, y)) inside = !inside;
    pj = pi;
    if (node == last) break;
  }
  return inside;
}

// ===== Convex hull =====

bool TM2dPolygonManager::ConvexHull(TDynFPoints& aPtsToPlg) {
  RegularPolygon(aPtsToPlg, true);
  const size_t n = aPtsToPlg.size();
  if (n < 3) return false;
  if (n == 3) return true;

  // Anchor: the lowest point, the rightmost among equal lows. Scanned from point 0, so some
  // point is always chosen whatever the coordinates.
  size_t a = 0;
  for (size_t i = 1; i < n; ++i) {
    const TFPoint& p = aPtsToPlg[i];
    if (p.Y < aPtsToPlg[a].Y || (p.Y == aPtsToPlg[a].Y && p.X > aPtsToPlg[a].X)) a = i;
  }
  const TFPoint anchor = aPtsToPlg[a];
  aPtsToPlg[a] = aPtsToPlg.back();
  aPtsToPlg.pop_back();

  // Polar key (anchor.X - X) / d, ascending = counter-clockwise about the anchor. Points with
  // equal keys (within 1e-10: collinear with the anchor) go nearest first; a far point before
  // a near one on the same ray would be taken for a collinear one and lose a hull corner.
  struct TKeyed {
    double key, dist;
    TFPoint p;
  };
  std::vector<TKeyed> keyed;
  keyed.reserve(aPtsToPlg.size());
  bool anyNaN = std::isnan(anchor.X) || std::isnan(anchor.Y);
  for (const TFPoint& p : aPtsToPlg) {
    const double d = M2dDetail::FastHypot(anchor.X - p.X, anchor.Y - p.Y);
    const double key = IsEqual(d, 0) ? 0 : (anchor.X - p.X) / d;
    anyNaN = anyNaN || std::isnan(key) || std::isnan(d);
    keyed.push_back({key, d, p});
  }
  const auto byKey = [anyNaN](const TKeyed& l, const TKeyed& r) {
    return anyNaN ? LessPair<true>(l.key, l.dist, r.key, r.dist) : LessPair<false>(l.key, l.dist, r.key, r.dist);
  };
  std::sort(keyed.begin(), keyed.end(), byKey);
  for (size_t g = 0; g < keyed.size();) {
    size_t e = g + 1;
    while (e < keyed.size() && IsEqual(keyed[e].key, keyed[e - 1].key)) ++e;
    if (e - g > 2 || (e - g == 2 && !(keyed[g].dist <= keyed[g + 1].dist)))
      std::sort(keyed.begin() + static_cast<ptrdiff_t>(g), keyed.begin() + static_cast<ptrdiff_t>(e),
                [anyNaN](const TKeyed& l, const TKeyed& r) { return anyNaN ? LessTotal(l.dist, r.dist) : l.dist < r.dist; });
    g = e;
  }

  // Graham scan as a stack: a point is dropped while the turn prev -> cur -> next is not a
  // strict left turn; the first point is never tested and the last always stays.
  TDynFPoints hull;
  hull.reserve(keyed.size() + 1);
  hull.push_back(keyed[0].p);
  if (keyed.size() > 1) hull.push_back(keyed[1].p);
  for (size_t k = 2; k < keyed.size(); ++k) {
    const TFPoint& next = keyed[k].p;
    while (hull.size() >= 2) {
      const TFPoint& prev = hull[hull.size() - 2];
      const TFPoint& cur = hull.back();
      const double t = (prev.X - cur.X) * (next.Y - cur.Y) - (next.X - cur.X) * (prev.Y - cur.Y);
      if (t < 0) break;
      hull.pop_back();
    }
    hull.push_back(next);
  }
  hull.push_back(anchor);
  aPtsToPlg = std::move(hull);
  return true;
}

// ===== Concave vertices =====

bool TM2dPolygonManager::IsConcavePoint0(const TFPoint& sPt, const TFPoint& cPt, const TFPoint& ePt,
                                         TRotateOrient aPolygonOrient) {
  double cross = 0;
  M2d().VectorCrossProduct(sPt.X - cPt.X, sPt.Y - cPt.Y, ePt.X - cPt.X, ePt.Y - cPt.Y, cross);
  return aPolygonOrient == oCCW ? cross > 0 : cross < 0;
}

bool TM2dPolygonManager::IsConcavePoint_TDynFPoints(const TDynFPoints& aPolygon, int32_t atID) {
  const auto n = static_cast<int32_t>(aPolygon.size());
  if (n < 3 || atID < 0 || atID >= n) return false;
  double area = 0;
  const TRotateOrient orient = GetPolygonOrientation_TDynFPoints(aPolygon, area);
  const auto at = [&](int32_t i) { return aPolygon[static_cast<size_t>(i)]; };
  return IsConcavePoint0(at(atID == 0 ? n - 1 : atID - 1), at(atID), at(atID == n - 1 ? 0 : atID + 1), orient);
}

bool TM2dPolygonManager::IsConcavePoint_TConstFPoints(const TConstFPoints& aPolygon, int32_t startID, int32_t endID,
                                                      int32_t atID) {
  if (!ValidSpan(startID, endID) || endID - startID < 2 || atID < startID || atID > endID) return false;
  double area = 0;
  const TRotateOrient orient = GetPolygonOrientation_TConstFPoints(aPolygon, startID, endID - startID + 1, area);
  return IsConcavePoint0(aPolygon[atID == startID ? endID : atID - 1], aPolygon[atID],
                         aPolygon[atID == endID ? startID : atID + 1], orient);
}

bool TM2dPolygonManager::Get_ConcaveConvexPoints0(TList* aPtPtrLst, TIntSortList* aConcavePtLst,
                                                  TIntSortList* aConvexPtLst, double aMaxDegree,
                                                  double aMinConcavePtSideLength, TRotateOrient& aPolygonOrient) {
  if (aPtPtrLst == nullptr || aPtPtrLst->Count() <= 2 || (aConcavePtLst == nullptr && aConvexPtLst == nullptr))
    return false;
  if (!AllSlotsSet(aPtPtrLst)) return false;
  const TUtyDataManager& data = *TUtyDataManager::Instance();
  data.Clear_TIntSortList(aConcavePtLst);
  double area = 0;
  aPolygonOrient = GetPolygonOrientation_PFPointList(aPtPtrLst, area);
  const int32_t n = aPtPtrLst->Count();
  const TM2dQueryer& q = Queryer();
  for (int32_t k = 0; k < n; ++k) {
    const TFPoint& cur = PointAt(aPtPtrLst, k);
    // Neighbours skip points equal to this one, so a closing copy is passed over.
    int32_t before = k, after = k;
    for (int32_t step = 1; step < n; ++step) {
      const int32_t b = (k - step + n) % n;
      if (!SamePoint(PointAt(aPtPtrLst, b), cur)) {
        before = b;
        break;
      }
    }
    for (int32_t step = 1; step < n; ++step) {
      const int32_t a = (k + step) % n;
      if (!SamePoint(PointAt(aPtPtrLst, a), cur)) {
        after = a;
        break;
      }
    }
    if (before == k || after == k || before == after) break;
    const TFPoint& prev = PointAt(aPtPtrLst, before);
    const TFPoint& next = PointAt(aPtPtrLst, after);
    if (!IsConcavePoint0(prev, cur, next, aPolygonOrient)) continue;
    double angle = 0;
    M2d().VectorsAngle_Degree(prev.X - cur.X, prev.Y - cur.Y, next.X - cur.X, next.Y - cur.Y, angle);
    if (!(std::fabs(angle) < aMaxDegree)) continue;
    if (aMinConcavePtSideLength > 0 &&
        !(q.Distance(prev, cur) >= aMinConcavePtSideLength && q.Distance(cur, next) > aMinConcavePtSideLength))
      continue;
    if (aConcavePtLst == nullptr) continue;
    PIntSortItem item = data.Add_TIntSortList(aConcavePtLst, k, aPtPtrLst->Get(k));
    item->isFloat1 = std::fabs(angle);
  }
  if (aConcavePtLst == nullptr) return false;
  data.IncSort_TIntSortList_isInt(aConcavePtLst);
  return aConcavePtLst->Count() > 0;
}

bool TM2dPolygonManager::Get_ConcaveConvexPoints1(TDynFPoints& aPolygon, TIntSortList* aConcavePtLst,
                                                  TIntSortList* aConvexPtLst, double aMaxDegree,
                                                  double aMinConcavePtSideLength, TRotateOrient& aPolygonOrient) {
  if (aPolygon.size() < 3 || aConcavePtLst == nullptr) return false;
  TList pointers;
  for (TFPoint& p : aPolygon) pointers.Add(&p);
  return Get_ConcaveConvexPoints0(&pointers, aConcavePtLst, aConvexPtLst, aMaxDegree, aMinConcavePtSideLength,
                                  aPolygonOrient);
}

// ===== Crossing tests =====

namespace {

// The edge a -> b (segment 1) meets the segment in one of the valid modes.
inline bool EdgeMeets(const TM2dQueryer& q, const TFPoint& a, const TFPoint& b, double xs, double ys, double xe,
                      double ye, TLineIntersectionModes aValidModes) {
  double xc = 0, yc = 0;
  TLineIntersectionMode mode = lNoIntersection;
  return q.Intersected_Line(a.X, a.Y, b.X, b.Y, xs, ys, xe, ye, xc, yc, &mode) && aValidModes.Contains(mode);
}

template <class PointOf>
bool LineCrossesRing(int32_t n, PointOf pointOf, bool aAlwaysClose, double xs, double ys, double xe, double ye,
                     TLineIntersectionModes aValidModes) {
  const TM2dQueryer& q = Queryer();
  for (int32_t k = 0; k + 1 < n; ++k)
    if (EdgeMeets(q, pointOf(k), pointOf(k + 1), xs, ys, xe, ye, aValidModes)) return true;
  if (n >= 2 && (aAlwaysClose || !SamePoint(pointOf(n - 1), pointOf(0))))
    return EdgeMeets(q, pointOf(n - 1), pointOf(0), xs, ys, xe, ye, aValidModes);
  return false;
}

}  // namespace

bool TM2dPolygonManager::IsLineCrossPolygon(double xs, double ys, double xe, double ye, const TDynFPoints& polygon,
                                            TLineIntersectionModes aValidModes) const {
  if (polygon.empty()) return false;
  const TFPoint* p = polygon.data();
  return LineCrossesRing(static_cast<int32_t>(polygon.size()), [p](int32_t i) { return p[i]; }, false, xs, ys, xe,
                         ye, aValidModes);
}

// The closing edge back to stID is always tested; for a closed range it is degenerate and
// meets nothing.
bool TM2dPolygonManager::IsLineCrossPolygon_TConstFPoints(double xs, double ys, double xe, double ye,
                                                          const TConstFPoints& polygon, int32_t stID, int32_t eID,
                                                          TLineIntersectionModes aValidModes) const {
  if (!ValidSpan(stID, eID) || eID - stID < 2) return false;
  const TFPoint* p = &polygon[stID];
  return LineCrossesRing(eID - stID + 1, [p](int32_t i) { return p[i]; }, true, xs, ys, xe, ye, aValidModes);
}

bool TM2dPolygonManager::IsLineCrossPolygon_TList(double xs, double ys, double xe, double ye, const TList* polygon,
                                                  TLineIntersectionModes aValidModes) const {
  if (polygon == nullptr || polygon->Count() < 2 || !AllSlotsSet(polygon)) return false;
  return LineCrossesRing(polygon->Count(), [polygon](int32_t i) { return PointAt(polygon, i); }, false, xs, ys, xe,
                         ye, aValidModes);
}

bool TM2dPolygonManager::IsPolygonAInSideB_TDynFPoints(const TDynFPoints& plgA, const TDynFPoints& plgB) const {
  for (const TFPoint& p : plgA)
    if (!IsPtInPolygon(p, plgB)) return false;
  return true;
}

bool TM2dPolygonManager::IsPolygonAIntersectB(TDynFPoints& A, TDynFPoints& B, const TFRect* pAndMinMax) {
  if (A.empty() || B.empty()) return false;
  AddFirstToEnd(A);
  AddFirstToEnd(B);
  // Both come back open on every exit.
  struct TReopen {
    TM2dPolygonManager& m;
    TDynFPoints& a;
    TDynFPoints& b;
    ~TReopen() { m.RemoveFirstFromEnd(a), m.RemoveFirstFromEnd(b); }
  } reopen{*this, A, B};

  const TM2dQueryer& q = Queryer();
  TFRect filter;
  if (pAndMinMax != nullptr) {
    filter = *pAndMinMax;
  } else {
    TFRect boxA, boxB;
    q.GetMinMax_TDynFPoints1(A, boxA);
    q.GetMinMax_TDynFPoints1(B, boxB);
    if (!q.Get_AndTFRect(boxA, boxB, filter)) return false;
  }
  const auto outside = [&filter](const TFPoint& a, const TFPoint& b) {
    return (a.X < filter.Left && b.X < filter.Left) || (a.X > filter.Right && b.X > filter.Right) ||
           (a.Y < filter.Bottom && b.Y < filter.Bottom) || (a.Y > filter.Top && b.Y > filter.Top);
  };
  std::vector<size_t> edgesB;
  for (size_t k = 0; k + 1 < B.size(); ++k)
    if (!outside(B[k], B[k + 1])) edgesB.push_back(k);
  for (size_t i = 0; i + 1 < A.size(); ++i) {
    const TFPoint& a1 = A[i];
    const TFPoint& a2 = A[i + 1];
    if (outside(a1, a2)) continue;
    for (size_t k : edgesB) {
      double xc = 0, yc = 0;
      if (q.Intersected_Line(a1.X, a1.Y, a2.X, a2.Y, B[k].X, B[k].Y, B[k + 1].X, B[k + 1].Y, xc, yc)) return true;
    }
  }
  return false;
}

bool TM2dPolygonManager::IsPolygonsIntersected_TDynDynFPoints(TDynDynFPoints& allPolygons) {
  for (size_t i = 0; i < allPolygons.size(); ++i)
    for (size_t j = i + 1; j < allPolygons.size(); ++j)
      if (IsPolygonAIntersectB(allPolygons[i], allPolygons[j])) return true;
  return false;
}

// ===== Self-intersection =====

namespace {

// The first proper crossing of two non-adjacent edges of a closed ring (slots 0 .. e, e edges),
// in the order i ascending, then j descending. Pairs whose boxes are apart are skipped: two
// segments with disjoint boxes share no point. Each box is widened by what the segment test's
// 1e-10 tolerances can reach beyond it (the reach of a tolerance in X along a steep edge is
// its slope times 1e-10, and likewise in Y), so no crossing the test reports is skipped.
struct TRingCrossing {
  int32_t i = 0, j = 0;
  TFPoint x{0, 0};
};

bool FindRingCrossing(const TDynFPoints& ring, bool aTouchesCount, TRingCrossing& aFound);

bool FindSelfCrossing(const TDynFPoints& ring, TRingCrossing& aFound) { return FindRingCrossing(ring, false, aFound); }

}  // namespace

bool M2dPolygonDetail::FirstRingCrossing(const TDynFPoints& aRing, bool aTouchesCount, int32_t& i, int32_t& j,
                                         TFPoint& x) {
  TRingCrossing c;
  if (!FindRingCrossing(aRing, aTouchesCount, c)) return false;
  i = c.i, j = c.j, x = c.x;
  return true;
}

namespace {

// With aTouchesCount a touch (an end of one edge on the other) counts as well as a proper
// crossing.
bool FindRingCrossing(const TDynFPoints& ring, bool aTouchesCount, TRingCrossing& aFound) {
  const auto e = static_cast<int32_t>(ring.size()) - 1;
  if (e <= 3) return false;
  std::vector<double> lox(static_cast<size_t>(e)), hix(lox.size()), loy(lox.size()), hiy(lox.size());
  for (int32_t k = 0; k < e; ++k) {
    const TFPoint& a = ring[static_cast<size_t>(k)];
    const TFPoint& b = ring[static_cast<size_t>(k) + 1];
    const double w = std::fabs(b.X - a.X), h = std::fabs(b.Y - a.Y);
    const double scale = std::max({std::fabs(a.X), std::fabs(a.Y), std::fabs(b.X), std::fabs(b.Y)});
    const double base = 2 * cFloatEqualEps + 1e-12 * scale;
    const double mx = base + std::min(w, h > 0 ? cFloatEqualEps * w / h : w);
    const double my = base + std::min(h, w > 0 ? cFloatEqualEps * h / w : h);
    const size_t s = static_cast<size_t>(k);
    lox[s] = std::min(a.X, b.X) - mx, hix[s] = std::max(a.X, b.X) + mx;
    loy[s] = std::min(a.Y, b.Y) - my, hiy[s] = std::max(a.Y, b.Y) + my;
  }
  const TM2dQueryer& q = Queryer();
  const auto crossesProperly = [&](int32_t i, int32_t j) {
    const TFPoint& p1 = ring[static_cast<size_t>(i)];
    const TFPoint& p2 = ring[static_cast<size_t>(i) + 1];
    const TFPoint& p3 = ring[static_cast<size_t>(j)];
    const TFPoint& p4 = ring[static_cast<size_t>(j) + 1];
    double xc = 0, yc = 0;
    TLineIntersectionMode mode = lNoIntersection;
    if (q.Intersected_Line(p1.X, p1.Y, p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y, xc, yc, &mode) &&
        (mode == lIntersection || (aTouchesCount && mode == lTouch))) {
      aFound = {i, j, {xc, yc}};
      return true;
    }
    return false;
  };
  const auto boxesMeet = [&](size_t a, size_t b) {
    return !(lox[b] > hix[a] || hix[b] < lox[a] || loy[b] > hiy[a] || hiy[b] < loy[a]);
  };
  // A pair the scan tests: not neighbours, and not the first and last edge (they share the
  // closing point).
  const auto tested = [e](int32_t i, int32_t j) { return j >= i + 2 && !(i == 0 && j == e - 1); };

  // The pairs whose boxes meet, found by a sweep over the boxes in X. The scan's first
  // crossing is the crossing pair that comes first in its order (i ascending, j descending),
  // so a pair is tested only when it comes before the best crossing found so far.
  const bool finiteBoxes = std::all_of(lox.begin(), lox.end(), [](double v) { return std::isfinite(v); }) &&
                           std::all_of(hix.begin(), hix.end(), [](double v) { return std::isfinite(v); });
  if (!finiteBoxes) {
    for (int32_t i = 0; i <= e - 3; ++i)
      for (int32_t j = e - 1; j >= i + 2; --j)
        if (tested(i, j) && boxesMeet(static_cast<size_t>(i), static_cast<size_t>(j)) && crossesProperly(i, j))
          return true;
    return false;
  }
  std::vector<int32_t> byLeft(static_cast<size_t>(e));
  for (int32_t k = 0; k < e; ++k) byLeft[static_cast<size_t>(k)] = k;
  std::sort(byLeft.begin(), byLeft.end(), [&](int32_t a, int32_t b) {
    return lox[static_cast<size_t>(a)] < lox[static_cast<size_t>(b)] ||
           (!(lox[static_cast<size_t>(b)] < lox[static_cast<size_t>(a)]) && a < b);
  });
  // The boxes in sweep order, side by side, so the inner loop reads them in sequence.
  std::vector<double> sLox(byLeft.size()), sHix(byLeft.size()), sLoy(byLeft.size()), sHiy(byLeft.size());
  for (size_t n = 0; n < byLeft.size(); ++n) {
    const size_t k = static_cast<size_t>(byLeft[n]);
    sLox[n] = lox[k], sHix[n] = hix[k], sLoy[n] = loy[k], sHiy[n] = hiy[k];
  }
  const auto orderKey = [e](int32_t i, int32_t j) { return (static_cast<uint64_t>(i) << 32) | uint64_t(e - j); };
  uint64_t best = UINT64_MAX;
  TRingCrossing first;
  for (size_t n = 0; n < byLeft.size(); ++n) {
    const double right = sHix[n], bottom = sLoy[n], top = sHiy[n];
    for (size_t m = n + 1; m < byLeft.size() && sLox[m] <= right; ++m) {
      if (sLoy[m] > top || sHiy[m] < bottom) continue;
      const int32_t i = std::min(byLeft[n], byLeft[m]), j = std::max(byLeft[n], byLeft[m]);
      if (!tested(i, j) || orderKey(i, j) >= best) continue;
      if (crossesProperly(i, j)) best = orderKey(i, j), first = aFound;
    }
  }
  if (best == UINT64_MAX) return false;
  aFound = first;
  return true;
}

TDynFPoints ClosedRing(TDynFPoints aPoints) {
  if (!aPoints.empty() && !SamePoint(aPoints.front(), aPoints.back())) aPoints.push_back(aPoints.front());
  return aPoints;
}

// Cuts the closed ring at a crossing into its two loops (the second one reversed).
void SplitAtCrossing(const TDynFPoints& ring, const TRingCrossing& c, TDynFPoints& aLoop1, TDynFPoints& aLoop2) {
  const auto i = static_cast<size_t>(c.i), j = static_cast<size_t>(c.j);
  aLoop1.assign(ring.begin() + static_cast<ptrdiff_t>(j) + 1, ring.end());
  aLoop1.insert(aLoop1.end(), ring.begin(), ring.begin() + static_cast<ptrdiff_t>(i) + 1);
  aLoop1.push_back(c.x);
  aLoop2.clear();
  for (size_t k = j; k > i; --k) aLoop2.push_back(ring[k]);
  aLoop2.push_back(c.x);
}

// Splits the ring's loops until none crosses itself and appends those of more than 2 points,
// loop 1 (with everything split from it) before loop 2.
void AppendCrossingFreeLoops(const TDynFPoints& ring, const TRingCrossing& first, TDynDynFPoints& aLoops) {
  std::vector<TDynFPoints> pending;
  TDynFPoints l1, l2;
  SplitAtCrossing(ring, first, l1, l2);
  pending.push_back(std::move(l2));
  pending.push_back(std::move(l1));
  while (!pending.empty()) {
    TDynFPoints loop = std::move(pending.back());
    pending.pop_back();
    TRingCrossing c;
    const TDynFPoints closed = ClosedRing(loop);
    if (loop.size() >= 4 && FindSelfCrossing(closed, c)) {
      SplitAtCrossing(closed, c, l1, l2);
      pending.push_back(std::move(l2));
      pending.push_back(std::move(l1));
    } else if (loop.size() > 2) {
      aLoops.push_back(std::move(loop));
    }
  }
}

}  // namespace

bool TM2dPolygonManager::IsPolygonSelfIntersected_TFPointList(TFPointList* polygon, int32_t* pId1, int32_t* pId2,
                                                              int32_t* pId3, int32_t* pId4, TFPoint* pIntersectPt,
                                                              TDynDynFPoints* pSplitPolygons) {
  // No crossing: every output 0 and (0, 0).
  const auto report = [&](int32_t i1, int32_t i2, int32_t i3, int32_t i4, const TFPoint& x) {
    if (pId1 != nullptr) *pId1 = i1;
    if (pId2 != nullptr) *pId2 = i2;
    if (pId3 != nullptr) *pId3 = i3;
    if (pId4 != nullptr) *pId4 = i4;
    if (pIntersectPt != nullptr) *pIntersectPt = x;
  };
  report(0, 0, 0, 0, TFPoint{0, 0});
  if (polygon == nullptr || polygon->Count() < 4 || !AllSlotsSet(polygon)) return false;

  TDynFPoints ring;
  ring.reserve(static_cast<size_t>(polygon->Count()) + 1);
  for (int32_t k = 0; k < polygon->Count(); ++k) ring.push_back(PointAt(polygon, k));
  const bool cameClosed = SamePoint(ring.front(), ring.back());
  if (!cameClosed) ring.push_back(ring.front());
  // The list is measured as a closed ring and comes back open: a closed list loses its last
  // slot, which is not freed (the list may hold the first pointer there, or own a copy the
  // caller must free).
  if (cameClosed) polygon->Delete(polygon->Count() - 1);

  TRingCrossing c;
  if (!FindSelfCrossing(ring, c)) return false;
  report(c.i, c.i + 1, c.j, c.j + 1, c.x);
  if (pSplitPolygons != nullptr) AppendCrossingFreeLoops(ring, c, *pSplitPolygons);
  return true;
}

bool TM2dPolygonManager::IsPolygonSelfIntersected(const TDynFPoints& polygon, int32_t* pId1, int32_t* pId2,
                                                  int32_t* pId3, int32_t* pId4, TFPoint* pIntersectPt,
                                                  TDynDynFPoints* pSplitPolygons) {
  if (polygon.size() < 4) {
    TList none;
    return IsPolygonSelfIntersected_TFPointList(&none, pId1, pId2, pId3, pId4, pIntersectPt, pSplitPolygons);
  }
  TList pointers;
  for (const TFPoint& p : polygon) pointers.Add(const_cast<TFPoint*>(&p));  // only read
  return IsPolygonSelfIntersected_TFPointList(&pointers, pId1, pId2, pId3, pId4, pIntersectPt, pSplitPolygons);
}

bool TM2dPolygonManager::IsPolygonSelfIntersected_TConstFPoints(const TConstFPoints& polygon, int32_t startID,
                                                                int32_t endID, int32_t* pId1, int32_t* pId2,
                                                                int32_t* pId3, int32_t* pId4, TFPoint* pIntersectPt,
                                                                TDynDynFPoints* pSplitPolygons) {
  TList pointers;
  if (ValidSpan(startID, endID) && endID - startID >= 2)
    for (int32_t k = startID; k <= endID; ++k) pointers.Add(const_cast<TFPoint*>(&polygon[k]));  // only read
  return IsPolygonSelfIntersected_TFPointList(&pointers, pId1, pId2, pId3, pId4, pIntersectPt, pSplitPolygons);
}
