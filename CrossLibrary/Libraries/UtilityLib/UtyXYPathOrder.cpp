// XY path ordering of the data manager: nearest-neighbour linking, 2-opt crossing removal,
// zig-zag rows and columns, and the quadtree-bucketed linking for large sets.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "UtyDataManager.h"

namespace {

constexpr double cNoDistance = 2147483647.0;  // distances start here wherever a nearest entry is sought

inline double ReadDouble(const void* aRecord, int32_t aOffset) {
  double v;
  std::memcpy(&v, static_cast<const char*>(aRecord) + aOffset, sizeof v);
  return v;
}

struct TXY {
  double X, Y;
};

inline TXY ReadXY(const void* aRecord, int32_t offX, int32_t offY) {
  return {ReadDouble(aRecord, offX), ReadDouble(aRecord, offY)};
}

bool ValidRange(const TList* aList, int32_t startID, int32_t endID) {
  return aList != nullptr && startID >= 0 && endID >= 0 && startID < aList->Count() && endID < aList->Count();
}

double PathLength(void* const* aSlots, int32_t startID, int32_t endID, int32_t offX, int32_t offY) {
  double len = 0;
  for (int32_t i = startID; i < endID; ++i) {
    const TXY a = ReadXY(aSlots[i], offX, offY), b = ReadXY(aSlots[i + 1], offX, offY);
    len += std::hypot(a.X - b.X, a.Y - b.Y);
  }
  return len;
}

// ---------------------------------------------------------------------------------------
// Nearest-neighbour linking.
//
// The scan of step a compares each later entry k with the best distance so far and, on a
// strictly smaller one, exchanges entries a + 1 and k at once, so the nearest entry comes to
// a + 1 and each entry it passed over moves back to the place of the next better one. Those
// exchanges decide which of several equally near entries a later step takes first, and
// replaying them costs about as much as the scan itself (the list drifts towards falling
// distance from the path, so a scan meets hundreds of improvements). Ranges up to
// cExactLinkLimit entries therefore run the scan as written. Longer ranges take the nearest
// remaining entry from a static kd-tree in n log n; they give the same path wherever the
// nearest entry is unique, and among equally near entries they take the first in the range's
// order at the call. When no remaining entry is nearer than 2147483647 (far or non-finite
// coordinates), both take the entry that happens to stand next: the scan the one at a + 1,
// the kd-tree form the first remaining one in the range's order.

constexpr int32_t cExactLinkLimit = 5000;

// dx^2 + dy^2 clearly above best^2 means hypot(dx, dy) > best: a cheap rejection ahead of
// hypot that never rejects a distance hypot would accept (the margin covers the rounding of
// both sides; squares of distances below 1e-150 may underflow, so they are not compared).
inline bool SurelyFarther(double dx, double dy, double best) {
  return best > 1e-150 && dx * dx + dy * dy > best * best * (1 + 1e-14);
}

// The scan over work positions 0 .. n - 1 (positions hold entry ids), on a copy of the
// coordinates in position order so the inner loop reads memory in sequence.
void LinkByScan(std::vector<int32_t>& at, const std::vector<TXY>& xy) {
  const int32_t n = static_cast<int32_t>(at.size());
  std::vector<TXY> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[static_cast<size_t>(i)] = xy[static_cast<size_t>(at[static_cast<size_t>(i)])];
  for (int32_t a = 0; a + 1 < n; ++a) {
    const TXY p = v[static_cast<size_t>(a)];
    double best = cNoDistance;
    // Squared bound for the cheap rejection; 0 rejects nothing when squares may underflow.
    double bound2 = best * best * (1 + 1e-14);
    for (int32_t k = a + 1; k < n; ++k) {
      const TXY q = v[static_cast<size_t>(k)];
      const double dx = std::fabs(q.X - p.X), dy = std::fabs(q.Y - p.Y);
      // One branch on the combined test: the separate ones are unpredictable on random input.
      const bool maybe = (dx < best) & (dy < best) & !(bound2 > 0 && dx * dx + dy * dy > bound2);
      if (maybe) {
        const double d = std::hypot(dx, dy);
        if (d < best) {
          best = d;
          bound2 = best > 1e-150 ? best * best * (1 + 1e-14) : 0;
          std::swap(at[static_cast<size_t>(a + 1)], at[static_cast<size_t>(k)]);
          std::swap(v[static_cast<size_t>(a + 1)], v[static_cast<size_t>(k)]);
        }
      }
    }
  }
}

// Greedy nearest-neighbour path over a static kd-tree (median splits on the wider axis,
// stored in place: the node of a range is its middle slot). Each node keeps the box of its
// subtree and the number of entries not yet on the path, so a query skips spent subtrees and
// boxes farther than the best distance found.
class TNearestLinker {
public:
  TNearestLinker(std::vector<int32_t>& aAt, const std::vector<TXY>& aXY) : at(aAt), xy(aXY) {
    const int32_t n = static_cast<int32_t>(at.size());
    alive.assign(static_cast<size_t>(n), 1);
    slotOf.assign(static_cast<size_t>(n), -1);
    // Only entries with finite coordinates can be nearest; the others are taken in turn when
    // nothing is nearer than 2147483647.
    for (int32_t id = 0; id < n; ++id)
      if (std::isfinite(xy[static_cast<size_t>(id)].X) && std::isfinite(xy[static_cast<size_t>(id)].Y))
        item.push_back(id);
    node.resize(item.size());
    Build(0, static_cast<int32_t>(item.size()));
    for (size_t s = 0; s < item.size(); ++s) slotOf[static_cast<size_t>(item[s])] = static_cast<int32_t>(s);
    Aggregate(0, static_cast<int32_t>(item.size()));
  }

  // at[0] is the start; the path is written over at[].
  void Run() {
    const int32_t n = static_cast<int32_t>(at.size());
    int32_t cur = at[0];
    int32_t firstAlive = 0;  // no entry before it is left
    for (int32_t a = 0;; ++a) {
      at[static_cast<size_t>(a)] = cur;
      Remove(cur);
      if (a + 1 == n) break;
      const TXY p = xy[static_cast<size_t>(cur)];
      int32_t next = std::isfinite(p.X) && std::isfinite(p.Y) ? Nearest(p) : -1;
      if (next < 0) {
        while (!alive[static_cast<size_t>(firstAlive)]) ++firstAlive;
        next = firstAlive;
      }
      cur = next;
    }
  }

private:
  struct TNode {
    double minX, minY, maxX, maxY;  // box of the subtree
    int32_t alive;                  // entries of the subtree not yet on the path
  };

  static int32_t Mid(int32_t lo, int32_t hi) { return lo + (hi - lo) / 2; }

  void Build(int32_t lo, int32_t hi) {
    if (hi - lo <= 1) return;
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (int32_t s = lo; s < hi; ++s) {
      const TXY q = xy[static_cast<size_t>(item[static_cast<size_t>(s)])];
      x0 = std::min(x0, q.X), x1 = std::max(x1, q.X), y0 = std::min(y0, q.Y), y1 = std::max(y1, q.Y);
    }
    const bool byX = x1 - x0 >= y1 - y0;
    const int32_t m = Mid(lo, hi);
    std::nth_element(item.begin() + lo, item.begin() + m, item.begin() + hi, [&](int32_t a, int32_t b) {
      const TXY qa = xy[static_cast<size_t>(a)], qb = xy[static_cast<size_t>(b)];
      return byX ? qa.X < qb.X : qa.Y < qb.Y;
    });
    Build(lo, m);
    Build(m + 1, hi);
  }

  void Aggregate(int32_t lo, int32_t hi) {
    if (lo >= hi) return;
    const int32_t m = Mid(lo, hi);
    Aggregate(lo, m);
    Aggregate(m + 1, hi);
    TNode& t = node[static_cast<size_t>(m)];
    const TXY q = xy[static_cast<size_t>(item[static_cast<size_t>(m)])];
    t = {q.X, q.Y, q.X, q.Y, 1};
    for (const auto& [clo, chi] : {std::pair{lo, m}, std::pair{m + 1, hi}}) {
      if (clo >= chi) continue;
      const TNode& c = node[static_cast<size_t>(Mid(clo, chi))];
      t.minX = std::min(t.minX, c.minX), t.maxX = std::max(t.maxX, c.maxX);
      t.minY = std::min(t.minY, c.minY), t.maxY = std::max(t.maxY, c.maxY);
      t.alive += c.alive;
    }
  }

  void Remove(int32_t id) {
    alive[static_cast<size_t>(id)] = 0;
    const int32_t slot = slotOf[static_cast<size_t>(id)];
    if (slot < 0) return;
    int32_t lo = 0, hi = static_cast<int32_t>(item.size());
    while (lo < hi) {
      const int32_t m = Mid(lo, hi);
      --node[static_cast<size_t>(m)].alive;
      if (slot == m) break;
      if (slot < m) hi = m;
      else lo = m + 1;
    }
  }

  // The nearest remaining entry closer than cNoDistance (the first in the range's order
  // among equal distances), or -1.
  int32_t Nearest(const TXY& p) {
    q = p;
    bestD = cNoDistance;
    bestId = -1;
    if (!item.empty()) Search(0, static_cast<int32_t>(item.size()));
    return bestId;
  }

  // Gap between the query point and the box in each axis (0 inside).
  struct TGap {
    double x, y;
  };
  TGap GapOf(const TNode& t) const {
    return {std::max({t.minX - q.X, q.X - t.maxX, 0.0}), std::max({t.minY - q.Y, q.Y - t.maxY, 0.0})};
  }
  // The box lies farther than the best distance: every entry in it has a larger hypot. The
  // margins cover rounding, so a box that may hold a distance equal to the best is kept.
  // Below 1e-150 squares may underflow, so the larger gap alone is compared (a duplicate
  // point makes the best 0, and the search must still skip every box not touching it).
  bool Beyond(const TGap& g) const {
    if (bestD > 1e-150) return g.x * g.x + g.y * g.y > bestD * bestD * (1 + 1e-14);
    return std::max(g.x, g.y) * (1 - 1e-15) > bestD;
  }
  static double Order(const TGap& g) { return g.x * g.x + g.y * g.y; }

  void Search(int32_t lo, int32_t hi) {
    const int32_t m = Mid(lo, hi);
    const TNode& t = node[static_cast<size_t>(m)];
    if (t.alive == 0 || Beyond(GapOf(t))) return;
    const int32_t id = item[static_cast<size_t>(m)];
    if (alive[static_cast<size_t>(id)]) {
      const TXY e = xy[static_cast<size_t>(id)];
      const double dx = std::fabs(e.X - q.X), dy = std::fabs(e.Y - q.Y);
      if (dx <= bestD && dy <= bestD && !SurelyFarther(dx, dy, bestD)) {
        const double d = std::hypot(dx, dy);
        if (d < bestD || (d == bestD && bestId >= 0 && id < bestId)) bestD = d, bestId = id;
      }
    }
    const bool hasLeft = lo < m, hasRight = m + 1 < hi;
    if (hasLeft && hasRight) {
      const double gl = Order(GapOf(node[static_cast<size_t>(Mid(lo, m))]));
      const double gr = Order(GapOf(node[static_cast<size_t>(Mid(m + 1, hi))]));
      if (gl <= gr) {
        Search(lo, m);
        Search(m + 1, hi);
      } else {
        Search(m + 1, hi);
        Search(lo, m);
      }
    } else if (hasLeft) {
      Search(lo, m);
    } else if (hasRight) {
      Search(m + 1, hi);
    }
  }

  std::vector<int32_t>& at;     // the path, written by Run
  const std::vector<TXY>& xy;   // entry id -> coordinates (ids are the range's order)
  std::vector<uint8_t> alive;   // entry id -> not yet on the path
  std::vector<int32_t> item;    // kd slot -> entry id
  std::vector<int32_t> slotOf;  // entry id -> kd slot (-1: not in the tree)
  std::vector<TNode> node;      // kd slot -> subtree summary
  TXY q{};
  double bestD = 0;
  int32_t bestId = -1;
};

// The limit form: after entry a, every later entry farther than the limit from it is
// exchanged into a + 1 in turn.
void LinkByLimit(std::vector<int32_t>& at, const std::vector<TXY>& xy, double aLimit) {
  const int32_t n = static_cast<int32_t>(at.size());
  for (int32_t a = 0; a + 1 < n; ++a) {
    const TXY p = xy[static_cast<size_t>(at[a])];
    for (int32_t k = a + 1; k < n; ++k) {
      const TXY e = xy[static_cast<size_t>(at[k])];
      if (std::hypot(e.X - p.X, e.Y - p.Y) > aLimit) std::swap(at[a + 1], at[k]);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Chains: collected into a list in chain order and relinked in the list's order. Links are
// read and written as bytes, since the nodes are the caller's own record types.

pBaseObject LinkOf(pBaseObject p, size_t aOffset) {
  pBaseObject v;
  std::memcpy(&v, reinterpret_cast<char*>(p) + aOffset, sizeof v);
  return v;
}
void SetLink(pBaseObject p, size_t aOffset, pBaseObject v) {
  std::memcpy(reinterpret_cast<char*>(p) + aOffset, &v, sizeof v);
}

void CollectChain(pBaseObject head, TList& aList) {
  for (pBaseObject p = head; p != nullptr; p = LinkOf(p, offsetof(BaseObject, next))) aList.Add(p);
}

void Relink(TList& aList, pBaseObject& head, pBaseObject& tail) {
  const int32_t n = aList.Count();
  for (int32_t i = 0; i < n; ++i) {
    const auto p = static_cast<pBaseObject>(aList.List()[i]);
    SetLink(p, offsetof(BaseObject, prior), i > 0 ? static_cast<pBaseObject>(aList.List()[i - 1]) : nullptr);
    SetLink(p, offsetof(BaseObject, next), i + 1 < n ? static_cast<pBaseObject>(aList.List()[i + 1]) : nullptr);
  }
  head = n > 0 ? static_cast<pBaseObject>(aList.List()[0]) : nullptr;
  tail = n > 0 ? static_cast<pBaseObject>(aList.List()[n - 1]) : nullptr;
}

void SetLength(PFloat pTotalLength, double aValue) {
  if (pTotalLength != nullptr) *pTotalLength = aValue;
}

const TXYPathGeometry& Geometry(const TUtyDataManager& m, bool aNeedsTree) {
  const TXYPathGeometry& g = m.XYPathGeometry;
  if (!g.SegmentsShareAPoint || (aNeedsTree && !g.QuadTreeLeaves))
    throw EAssertionFailed("TUtyDataManager: path ordering needs the geometry kernel started");
  return g;
}

}  // namespace

// ===== Bounding box =====

bool TUtyDataManager::GetMinMax_XYList(const TList* xyList, int32_t startId, int32_t endId, int32_t MemberOffsetX,
                                       int32_t MemberOffsetY, double& aMinX, double& aMinY, double& aMaxX,
                                       double& aMaxY) const {
  aMinX = aMinY = aMaxX = aMaxY = 0;
  if (startId >= endId || !ValidRange(xyList, startId, endId)) return false;
  double x0 = 2147483647.0, y0 = 2147483647.0, x1 = -2147483648.0, y1 = -2147483648.0;
  TList& list = const_cast<TList&>(*xyList);
  for (int32_t i = startId; i <= endId; ++i) {
    const TXY p = ReadXY(list.List()[i], MemberOffsetX, MemberOffsetY);
    if (p.X < x0) x0 = p.X;
    if (p.X > x1) x1 = p.X;
    if (p.Y < y0) y0 = p.Y;
    if (p.Y > y1) y1 = p.Y;
  }
  if (x0 > x1) return true;  // no comparable X: the zeros stand
  aMinX = x0, aMinY = y0, aMaxX = x1, aMaxY = y1;
  return true;
}

// ===== Nearest-neighbour linking =====

void TUtyDataManager::LinkPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                         int32_t MemberOffsetY, PFloat pTotalLength,
                                         const double* pLimitLinkDistance, const TFPoint* pNearStartXY) const {
  SetLength(pTotalLength, 0);
  if (xyList == nullptr || xyList->Count() < 2 || !ValidRange(xyList, startID, endID) || endID < startID + 1) return;
  const TCursorGuard cursor;
  void** slots = xyList->List();

  if (pNearStartXY != nullptr) {
    const TFPoint s = *pNearStartXY;
    double best = cNoDistance;
    int32_t bestID = -1;
    for (int32_t i = startID; i <= endID; ++i) {
      const TXY p = ReadXY(slots[i], MemberOffsetX, MemberOffsetY);
      const double d = std::hypot(p.X - s.X, p.Y - s.Y);
      if (d < best) best = d, bestID = i;
    }
    if (bestID >= 0) std::swap(slots[startID], slots[bestID]);
  }

  const int32_t n = endID - startID + 1;
  std::vector<TXY> xy(static_cast<size_t>(n));
  std::vector<void*> entry(slots + startID, slots + endID + 1);
  std::vector<int32_t> at(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    xy[static_cast<size_t>(i)] = ReadXY(entry[static_cast<size_t>(i)], MemberOffsetX, MemberOffsetY);
    at[static_cast<size_t>(i)] = i;
  }
  if (pLimitLinkDistance != nullptr) LinkByLimit(at, xy, *pLimitLinkDistance);
  else if (n <= cExactLinkLimit) LinkByScan(at, xy);
  else TNearestLinker(at, xy).Run();
  for (int32_t i = 0; i < n; ++i) slots[startID + i] = entry[static_cast<size_t>(at[static_cast<size_t>(i)])];

  SetLength(pTotalLength, PathLength(slots, startID, endID, MemberOffsetX, MemberOffsetY));
}

// ===== Crossing removal =====

void TUtyDataManager::UncrossPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                            int32_t MemberOffsetY, PFloat pTotalLength,
                                            bool& blHasCrossedLine) const {
  blHasCrossedLine = false;
  SetLength(pTotalLength, 0);
  if (!ValidRange(xyList, startID, endID)) return;
  const auto& meet = Geometry(*this, false).SegmentsShareAPoint;
  const TCursorGuard cursor;
  void** slots = xyList->List();
  const auto at = [&](int32_t i) { return ReadXY(slots[i], MemberOffsetX, MemberOffsetY); };
  for (int32_t a = startID; a <= endID - 3; ++a) {
    const TXY s0 = at(a), s1 = at(a + 1);
    for (int32_t d = a + 2; d <= endID - 1; ++d) {
      const TXY t0 = at(d), t1 = at(d + 1);
      if (meet(s0.X, s0.Y, s1.X, s1.Y, t0.X, t0.Y, t1.X, t1.Y)) {
        blHasCrossedLine = true;
        std::reverse(slots + a + 1, slots + d + 1);
      }
    }
  }
  if (endID > startID) SetLength(pTotalLength, PathLength(slots, startID, endID, MemberOffsetX, MemberOffsetY));
}

void TUtyDataManager::SortPathByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                         int32_t MemberOffsetY, PFloat pTotalLength, const double* pMinLinkDistance,
                                         const TFPoint* pNearStartXY, int32_t aUnCrossCount) const {
  SetLength(pTotalLength, 0);
  if (xyList == nullptr || xyList->Count() < 2 || !ValidRange(xyList, startID, endID) || endID < startID + 1) return;
  const TCursorGuard cursor;
  LinkPathByDoubleXY(xyList, startID, endID, MemberOffsetX, MemberOffsetY, nullptr, pMinLinkDistance, pNearStartXY);
  for (int32_t pass = 0; pass < aUnCrossCount; ++pass) {
    bool crossed = false;
    UncrossPathByDoubleXY(xyList, startID, endID, MemberOffsetX, MemberOffsetY, nullptr, crossed);
    if (!crossed) break;
  }
  SetLength(pTotalLength, PathLength(xyList->List(), startID, endID, MemberOffsetX, MemberOffsetY));
}

// ===== Zig-zag =====

void TUtyDataManager::ZigZagByDoubleXY(TList* xyList, int32_t startID, int32_t endID, int32_t MemberOffsetX,
                                       int32_t MemberOffsetY, TCorner aStartCorner, bool aHorizontalFirst,
                                       double aSplitTol, PFloat pTotalLength) const {
  SetLength(pTotalLength, 0);
  if (xyList == nullptr || xyList->Count() < 2 || !ValidRange(xyList, startID, endID) || endID < startID + 1) return;
  const TCursorGuard cursor;
  TList work;
  for (int32_t i = startID; i <= endID; ++i) work.Add(xyList->List()[i]);

  // Rows split on Y and run along X; columns the other way round.
  const int32_t splitOff = aHorizontalFirst ? MemberOffsetY : MemberOffsetX;
  const int32_t alongOff = aHorizontalFirst ? MemberOffsetX : MemberOffsetY;
  const bool upper = aStartCorner == cnUpperRight || aStartCorner == cnUpperLeft;
  const bool right = aStartCorner == cnUpperRight || aStartCorner == cnLowerRight;
  const bool splitDescending = aHorizontalFirst ? upper : right;
  const int32_t q = (aHorizontalFirst ? right : upper) ? 1 : 0;

  if (splitDescending) DecSortDataByFloatMember(&work, splitOff);
  else IncSortDataByFloatMember(&work, splitOff);

  const int32_t n = work.Count();
  const auto sortRow = [&](int32_t aFirst, int32_t aLast, int32_t aRow) {
    if (aRow % 2 == q) IncSortDataByFloatMember(&work, alongOff, &aFirst, &aLast);
    else DecSortDataByFloatMember(&work, alongOff, &aFirst, &aLast);
  };
  int32_t rowStart = 0, row = 0;
  double reference = ReadDouble(work.List()[0], splitOff);
  for (int32_t i = 1; i < n; ++i) {
    const double v = ReadDouble(work.List()[i], splitOff);
    if (IsEqual(v, reference) || std::fabs(v - reference) < aSplitTol) continue;
    sortRow(rowStart, i - 1, row++);
    rowStart = i;
    reference = v;
  }
  sortRow(rowStart, n - 1, row);

  SetLength(pTotalLength, PathLength(work.List(), 0, n - 1, MemberOffsetX, MemberOffsetY));
  for (int32_t i = 0; i < n; ++i) xyList->List()[startID + i] = work.List()[i];
}

// ===== Quadtree linking =====

void TUtyDataManager::LinkPathByDoubleXY_QuadTree(TList* xyList, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                                  int32_t intMarkOffset, PFloat pTotalLength,
                                                  const double* pLimitLinkDistance) const {
  SetLength(pTotalLength, 0);
  if (xyList == nullptr || xyList->Count() < 2) return;
  double x0, y0, x1, y1;
  if (!GetMinMax_XYList(xyList, 0, xyList->Count() - 1, MemberOffsetX, MemberOffsetY, x0, y0, x1, y1)) return;
  const TXYPathGeometry& geometry = Geometry(*this, true);
  const TCursorGuard cursor;

  const int32_t n = xyList->Count();
  const std::vector<void*> original(xyList->List(), xyList->List() + n);
  const auto setMark = [&](void* aRecord, int32_t aMark) {
    std::memcpy(static_cast<char*>(aRecord) + intMarkOffset, &aMark, sizeof aMark);
  };
  const auto mark = [&](const void* aRecord) {
    int32_t v;
    std::memcpy(&v, static_cast<const char*>(aRecord) + intMarkOffset, sizeof v);
    return v;
  };
  for (void* r : original) setMark(r, 0);

  std::vector<TXYPathLeaf> leaves;
  geometry.QuadTreeLeaves(*xyList, MemberOffsetX, MemberOffsetY, TFRect{x0, y1, x1, y0}, leaves);
  xyList->Clear();

  // The leaves as a path of their upper-left corners.
  std::vector<TXY> corners(leaves.size());
  TList cornerList;
  for (size_t i = 0; i < leaves.size(); ++i) {
    corners[i] = {leaves[i].leafMinMax.Left, leaves[i].leafMinMax.Top};
    cornerList.Add(&corners[i]);
  }
  const int32_t last = cornerList.Count() - 1;
  if (last >= 1) {
    SortPathByDoubleXY(&cornerList, 0, last, offsetof(TXY, X), offsetof(TXY, Y), nullptr, nullptr, nullptr, 1);
    bool crossed = false;
    UncrossPathByDoubleXY(&cornerList, 0, last, offsetof(TXY, X), offsetof(TXY, Y), nullptr, crossed);
  }

  TList scratch;
  for (int32_t c = 0; c < cornerList.Count(); ++c) {
    const TXYPathLeaf& leaf = leaves[static_cast<size_t>(static_cast<TXY*>(cornerList.List()[c]) - corners.data())];
    scratch.Clear();
    for (void* e : leaf.leafEntries) scratch.Add(e);
    LinkPathByDoubleXY(&scratch, 0, scratch.Count() - 1, MemberOffsetX, MemberOffsetY, nullptr, pLimitLinkDistance,
                       nullptr);
    for (int32_t i = 0; i < scratch.Count(); ++i) {
      void* e = scratch.List()[i];
      if (mark(e) != 0) continue;
      setMark(e, 1);
      xyList->Add(e);
    }
  }
  // Entries that reached no leaf (a non-finite coordinate fits no rectangle) stay in the list.
  for (void* e : original) {
    if (mark(e) != 0) continue;
    setMark(e, 1);
    xyList->Add(e);
  }
  SetLength(pTotalLength, PathLength(xyList->List(), 0, xyList->Count() - 1, MemberOffsetX, MemberOffsetY));
}

// ===== Chain forms =====

void TUtyDataManager::LinkPathByDoubleXY_LinkList(int32_t MemberOffsetX, int32_t MemberOffsetY, bool aRemainTail,
                                                  PFloat pTotalLength, const double* pMinLinkDistance,
                                                  pBaseObject& head, pBaseObject& tail) const {
  SetLength(pTotalLength, 0);
  if (head == nullptr) return;
  TList list;
  CollectChain(head, list);
  const int32_t last = list.Count() - (aRemainTail ? 2 : 1);
  LinkPathByDoubleXY(&list, 0, last, MemberOffsetX, MemberOffsetY, pTotalLength, pMinLinkDistance, nullptr);
  Relink(list, head, tail);
}

void TUtyDataManager::UncrossPathByDoubleXY_LinkList(int32_t MemberOffsetX, int32_t MemberOffsetY,
                                                     PFloat pTotalLength, bool& blHasCrossedLine, pBaseObject& head,
                                                     pBaseObject& tail) const {
  blHasCrossedLine = false;
  SetLength(pTotalLength, 0);
  if (head == nullptr) return;
  TList list;
  CollectChain(head, list);
  UncrossPathByDoubleXY(&list, 0, list.Count() - 1, MemberOffsetX, MemberOffsetY, pTotalLength, blHasCrossedLine);
  Relink(list, head, tail);
}

void TUtyDataManager::SortPathByDoubleXY_LinkList(int32_t MemberOffsetX, int32_t MemberOffsetY, PFloat pTotalLength,
                                                  const double* pMinLinkDistance, pBaseObject& head,
                                                  pBaseObject& tail) const {
  SetLength(pTotalLength, 0);
  if (head == nullptr) return;
  TList list;
  CollectChain(head, list);
  const TCursorGuard cursor;
  const int32_t last = list.Count() - 1;
  LinkPathByDoubleXY(&list, 0, last, MemberOffsetX, MemberOffsetY, nullptr, pMinLinkDistance, nullptr);
  bool crossed = false;
  UncrossPathByDoubleXY(&list, 0, last, MemberOffsetX, MemberOffsetY, pTotalLength, crossed);
  Relink(list, head, tail);
}

void TUtyDataManager::ZigZagByDoubleXY_LinkList(int32_t MemberOffsetX, int32_t MemberOffsetY, TCorner aStartCorner,
                                                bool aHorizontalFirst, double aSplitTol, PFloat pTotalLength,
                                                pBaseObject& head, pBaseObject& tail) const {
  SetLength(pTotalLength, 0);
  if (head == nullptr) return;
  TList list;
  CollectChain(head, list);
  ZigZagByDoubleXY(&list, 0, list.Count() - 1, MemberOffsetX, MemberOffsetY, aStartCorner, aHorizontalFirst,
                   aSplitTol, pTotalLength);
  Relink(list, head, tail);
}

void TUtyDataManager::LinkPathByDoubleXY_LinkList_QuadTree0(int32_t MemberOffsetX, int32_t MemberOffsetY,
                                                            int32_t IntMarkOffset, PFloat pTotalLength,
                                                            const double* pMinLinkDistance, pBaseObject& head,
                                                            pBaseObject& tail) const {
  SetLength(pTotalLength, 0);
  if (head == nullptr) return;
  TList list;
  CollectChain(head, list);
  LinkPathByDoubleXY_QuadTree(&list, MemberOffsetX, MemberOffsetY, IntMarkOffset, pTotalLength, pMinLinkDistance);
  Relink(list, head, tail);
}

// Strokes in pen order: from the first stroke, the next is always the remaining stroke with
// an end nearest to the pen (where the last stroke ended); a stroke whose far end is the
// nearer one is reversed, its start and end exchanged. A stroke whose near end lies within
// *pMinLinkDistance of the pen is taken at once, without looking further. With aRemainTail
// the last stroke stays last, as it was. The length reported is the pen's travel between
// strokes (end of one to start of the next).
void TUtyDataManager::LinkLinePathByDoubleXY_LinkList(int32_t MemberOffsetSX, int32_t MemberOffsetSY,
                                                      int32_t MemberOffsetEX, int32_t MemberOffsetEY, bool aRemainTail,
                                                      PFloat pTotalLength, const double* pMinLinkDistance,
                                                      pBaseObject& head, pBaseObject& tail) const {
  SetLength(pTotalLength, 0);
  if (head == nullptr) return;
  TList strokes;
  CollectChain(head, strokes);
  const int32_t n = strokes.Count();
  void** s = strokes.List();
  const int32_t last = aRemainTail && n > 1 ? n - 2 : n - 1;  // the last slot that takes part
  const double takeAtOnce = pMinLinkDistance != nullptr && *pMinLinkDistance > 0 ? *pMinLinkDistance : -1;
  const auto start = [&](void* r) { return ReadXY(r, MemberOffsetSX, MemberOffsetSY); };
  const auto end = [&](void* r) { return ReadXY(r, MemberOffsetEX, MemberOffsetEY); };
  const auto reverse = [&](void* r) {
    const TXY a = start(r), b = end(r);
    auto* bytes = static_cast<char*>(r);
    std::memcpy(bytes + MemberOffsetSX, &b.X, sizeof b.X);
    std::memcpy(bytes + MemberOffsetSY, &b.Y, sizeof b.Y);
    std::memcpy(bytes + MemberOffsetEX, &a.X, sizeof a.X);
    std::memcpy(bytes + MemberOffsetEY, &a.Y, sizeof a.Y);
  };
  for (int32_t a = 0; a < last; ++a) {
    const TXY pen = end(s[a]);
    int32_t best = -1;
    bool flip = false;
    double bestD = 2147483647.0;
    for (int32_t k = a + 1; k <= last; ++k) {
      const TXY ps = start(s[k]), pe = end(s[k]);
      const double ds = std::hypot(ps.X - pen.X, ps.Y - pen.Y), de = std::hypot(pe.X - pen.X, pe.Y - pen.Y);
      const double d = std::min(ds, de);
      if (d < bestD || best < 0) best = k, bestD = d, flip = de < ds;
      if (bestD <= takeAtOnce) break;
    }
    std::swap(s[a + 1], s[best]);
    if (flip) reverse(s[a + 1]);
  }
  double travel = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const TXY e = end(s[i]), b = start(s[i + 1]);
    travel += std::hypot(b.X - e.X, b.Y - e.Y);
  }
  Relink(strokes, head, tail);
  SetLength(pTotalLength, travel);
}

// Groups a path of entries (in list order) into runs: a run ends where the step to the next
// entry is longer than twice the typical spacing of the entries over their area (the box
// of the entries, or pValidMinMax), sqrt(area / count). Each run is appended to
// splitObjLst as a new TList of the entries' pointers (the caller frees the TList objects;
// the records stay the caller's). Fewer than 2 entries give one run; an area without size
// gives one run of all.
void TUtyDataManager::Split_ByDistance(TList* objLst, int32_t MemberOffsetX, int32_t MemberOffsetY,
                                       TList* splitObjLst, const TFRect* pValidMinMax) const {
  if (objLst == nullptr || splitObjLst == nullptr || objLst->Count() == 0) return;
  const int32_t n = objLst->Count();
  TFRect area{};
  if (pValidMinMax != nullptr)
    area = *pValidMinMax;
  else if (n > 1)
    GetMinMax_XYList(objLst, 0, n - 1, MemberOffsetX, MemberOffsetY, area.Left, area.Bottom, area.Right, area.Top);
  const double size = std::fabs((area.Right - area.Left) * (area.Top - area.Bottom));
  const double limit = size > 0 && std::isfinite(size) ? 2 * std::sqrt(size / n) : 2147483647.0;
  auto* run = new TList;
  splitObjLst->Add(run);
  void** slots = objLst->List();
  run->Add(slots[0]);
  for (int32_t i = 1; i < n; ++i) {
    const TXY a = ReadXY(slots[i - 1], MemberOffsetX, MemberOffsetY), b = ReadXY(slots[i], MemberOffsetX, MemberOffsetY);
    if (!(std::hypot(b.X - a.X, b.Y - a.Y) <= limit)) {
      run = new TList;
      splitObjLst->Add(run);
    }
    run->Add(slots[i]);
  }
}
