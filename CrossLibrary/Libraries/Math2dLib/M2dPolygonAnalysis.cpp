// Polygon analysis: closing, cleaning, orientation and area, reversal, transforms, ordering,
// point-in-polygon, concave vertices, crossing tests, self-intersection and the convex hull.
#include <algorithm>
#include <cmath>
#include <compare>
#include <cstring>
#include <vector>

#include "M2dManager.h"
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

// Crossing-number parity of (x, y) against the ring of n points, the first edge running from
// the last point to the first. An edge counts when its Y span holds y half-open and its X at
// height y lies strictly right of x.
template <class PointOf>
bool CrossingParity(int32_t n, PointOf pointOf, double x, double y) {
  bool inside = false;
  TFPoint pj = pointOf(n - 1);
  for (int32_t i = 0; i < n; ++i) {
    const TFPoint pi = pointOf(i);
    if (((pi.Y <= y) && (y < pj.Y)) || ((pj.Y <= y) && (y < pi.Y))) {
      if (pi.X + (pj.X - pi.X) * (y - pi.Y) / (pj.Y - pi.Y) > x) inside = !inside;
    }
    pj = pi;
  }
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
  size_t top = 0;
  for (size_t i = 1; i < n; ++i)
    if (polygon[i].Y > polygon[top].Y) top = i;
  const double maxY = polygon[top].Y;
  size_t start = top;
  for (size_t i = 0; i < n; ++i)
    if (IsEqual(polygon[i].Y, maxY) && polygon[i].X < polygon[start].X) start = i;
  Queryer().GetMinMax_TDynFPoints1(polygon, minMax);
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
  const TFPoint* p = polygon.data();
  return CrossingParity(static_cast<int32_t>(polygon.size()), [p](int32_t i) { return p[i]; }, pt.X, pt.Y);
}

bool TM2dPolygonManager::IsPtInPolygon_TConstFPonts(const TFPoint& pt, const TConstFPoints& polygon,
                                                    int32_t startID, int32_t endID) const {
  if (!ValidSpan(startID, endID)) return false;
  const TFPoint* p = &polygon[startID];
  return CrossingParity(endID - startID + 1, [p](int32_t i) { return p[i]; }, pt.X, pt.Y);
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
    if (((pi.Y <= y) && (y < pj.Y)) || ((pj.Y <= y) && (y < pi.Y))) {
      if (pi.X + (pj.X - pi.X) * (y - pi.Y) / (pj.Y - pi.Y) > x) inside = !inside;
    }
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
