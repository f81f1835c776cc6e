// Triangulation on the polygon manager: ear clipping of a simple polygon (keyholes from
// merged holes included), with the ear tests answered through a z-order index of the
// vertices so that large polygons take about n log n, then edge flips towards the
// constrained Delaunay triangulation, so that thin triangles remain only where the
// outline forces them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "M2dPolygonManager.h"
#include "M2dQueryer.h"

namespace {

struct TNode {
  TFPoint p;
  int32_t prev = -1, next = -1;    // the ring
  int32_t prevZ = -1, nextZ = -1;  // the z-order list
  uint32_t z = 0;
  bool removed = false;
};

// Twice the signed area of abc: positive when a -> b -> c turns counter-clockwise.
double Cross(const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  return (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
}

bool SamePoint(const TFPoint& a, const TFPoint& b) { return a.X == b.X && a.Y == b.Y; }

// p lies in the closed triangle abc (counter-clockwise).
bool InTriangle(const TFPoint& a, const TFPoint& b, const TFPoint& c, const TFPoint& p) {
  return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// Spreads the low 16 bits of v to the even bits.
uint32_t Spread(uint32_t v) {
  v &= 0xFFFF;
  v = (v | (v << 8)) & 0x00FF00FF;
  v = (v | (v << 4)) & 0x0F0F0F0F;
  v = (v | (v << 2)) & 0x33333333;
  v = (v | (v << 1)) & 0x55555555;
  return v;
}

class TEarClipper {
public:
  explicit TEarClipper(const TDynFPoints& aRing) {
    const int32_t n = static_cast<int32_t>(aRing.size());
    FNodes.resize(aRing.size());
    for (int32_t i = 0; i < n; ++i) {
      FNodes[i].p = aRing[static_cast<size_t>(i)];
      FNodes[i].prev = (i + n - 1) % n;
      FNodes[i].next = (i + 1) % n;
    }
    FCount = n;
    if (n >= 64) BuildIndex();
  }

  using TTriangle = std::array<int32_t, 3>;

  void Run(std::vector<TTriangle>& aOut) {
    int32_t ear = 0, stop = 0;
    int pass = 0;
    while (FCount > 3) {
      const int32_t prev = FNodes[ear].prev, next = FNodes[ear].next;
      if (IsEar(ear, pass >= 1)) {
        Emit(prev, ear, next, aOut);
        Remove(ear);
        pass = 0;
        ear = FNodes[next].next;
        stop = ear;
        continue;
      }
      ear = next;
      if (ear != stop) continue;
      // A whole round without an ear: first accept ears that only touch other vertices,
      // then give up on the degenerate rest (it has no area left to cover).
      if (++pass > 1) return;
    }
    if (FCount == 3) {
      const int32_t a = First(), b = FNodes[a].next, c = FNodes[b].next;
      if (Cross(FNodes[a].p, FNodes[b].p, FNodes[c].p) > 0) Emit(a, b, c, aOut);
    }
  }

private:
  int32_t First() const {
    for (size_t i = 0; i < FNodes.size(); ++i)
      if (!FNodes[i].removed) return static_cast<int32_t>(i);
    return -1;
  }

  void Emit(int32_t a, int32_t b, int32_t c, std::vector<TTriangle>& aOut) const { aOut.push_back({a, b, c}); }

  void Remove(int32_t i) {
    TNode& n = FNodes[i];
    FNodes[n.prev].next = n.next;
    FNodes[n.next].prev = n.prev;
    if (n.prevZ >= 0) FNodes[n.prevZ].nextZ = n.nextZ;
    if (n.nextZ >= 0) FNodes[n.nextZ].prevZ = n.prevZ;
    n.removed = true;
    --FCount;
  }

  uint32_t ZOf(const TFPoint& p) const {
    const auto cell = [](double v) {
      return static_cast<uint32_t>(std::clamp(v, 0.0, 65535.0));
    };
    return Spread(cell((p.X - FMinX) * FInvSize)) | (Spread(cell((p.Y - FMinY) * FInvSize)) << 1);
  }

  void BuildIndex() {
    FMinX = FMinY = 1e300;
    double maxX = -1e300, maxY = -1e300;
    for (const TNode& n : FNodes) {
      FMinX = std::min(FMinX, n.p.X), FMinY = std::min(FMinY, n.p.Y);
      maxX = std::max(maxX, n.p.X), maxY = std::max(maxY, n.p.Y);
    }
    const double size = std::max(maxX - FMinX, maxY - FMinY);
    FInvSize = size > 0 ? 65535.0 / size : 0;
    std::vector<int32_t> order(FNodes.size());
    for (size_t i = 0; i < order.size(); ++i) {
      order[i] = static_cast<int32_t>(i);
      FNodes[i].z = ZOf(FNodes[i].p);
    }
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return FNodes[a].z != FNodes[b].z ? FNodes[a].z < FNodes[b].z : a < b;
    });
    for (size_t k = 0; k < order.size(); ++k) {
      FNodes[order[k]].prevZ = k > 0 ? order[k - 1] : -1;
      FNodes[order[k]].nextZ = k + 1 < order.size() ? order[k + 1] : -1;
    }
    FIndexed = true;
  }

  // The vertex p keeps the ear abc from being cut: it lies in the triangle and is not one of
  // its corners. With aTouchOk only points strictly inside block (a relaxed second round for
  // vertices that merely touch, as the two copies of a keyhole bridge do).
  bool Blocks(int32_t p, int32_t a, int32_t b, int32_t c, bool aTouchOk) const {
    if (p == a || p == b || p == c) return false;
    const TFPoint& q = FNodes[p].p;
    const TFPoint &pa = FNodes[a].p, &pb = FNodes[b].p, &pc = FNodes[c].p;
    if (SamePoint(q, pa) || SamePoint(q, pb) || SamePoint(q, pc)) return false;
    if (!InTriangle(pa, pb, pc, q)) return false;
    if (aTouchOk) return Cross(pa, pb, q) > 0 && Cross(pb, pc, q) > 0 && Cross(pc, pa, q) > 0;
    return true;
  }

  bool IsEar(int32_t b, bool aTouchOk) const {
    const int32_t a = FNodes[b].prev, c = FNodes[b].next;
    const TFPoint &pa = FNodes[a].p, &pb = FNodes[b].p, &pc = FNodes[c].p;
    if (Cross(pa, pb, pc) <= 0) return false;  // reflex or flat
    if (!FIndexed) {
      for (int32_t p = FNodes[c].next; p != a; p = FNodes[p].next)
        if (Blocks(p, a, b, c, aTouchOk)) return false;
      return true;
    }
    const double minX = std::min({pa.X, pb.X, pc.X}), minY = std::min({pa.Y, pb.Y, pc.Y});
    const double maxX = std::max({pa.X, pb.X, pc.X}), maxY = std::max({pa.Y, pb.Y, pc.Y});
    const uint32_t minZ = ZOf({minX, minY}), maxZ = ZOf({maxX, maxY});
    // Every vertex in the triangle's box has a z-value between those of the box's corners.
    for (int32_t p = FNodes[b].nextZ; p >= 0 && FNodes[p].z <= maxZ; p = FNodes[p].nextZ)
      if (Blocks(p, a, b, c, aTouchOk)) return false;
    for (int32_t p = FNodes[b].prevZ; p >= 0 && FNodes[p].z >= minZ; p = FNodes[p].prevZ)
      if (Blocks(p, a, b, c, aTouchOk)) return false;
    return true;
  }

  std::vector<TNode> FNodes;
  int32_t FCount = 0;
  bool FIndexed = false;
  double FMinX = 0, FMinY = 0, FInvSize = 0;
};

// Edge flips (Lawson) towards the constrained Delaunay triangulation: an inner edge whose
// opposite vertex lies clearly inside the circle of the other triangle is replaced by the
// quad's other diagonal, when both new triangles keep a positive area. The outline's edges
// (each owned by one triangle only) are never flipped. The tolerance keeps nearly
// cocircular quads as they are, and a flip budget bounds the work on any input.
void FlipTowardsDelaunay(const TDynFPoints& aPts, std::vector<std::array<int32_t, 3>>& aTris) {
  const auto key = [](int32_t u, int32_t v) { return (static_cast<uint64_t>(static_cast<uint32_t>(u)) << 32) | static_cast<uint32_t>(v); };
  std::unordered_map<uint64_t, int32_t> owner;
  owner.reserve(aTris.size() * 3);
  std::vector<std::pair<int32_t, int32_t>> stack;
  for (size_t t = 0; t < aTris.size(); ++t)
    for (int e = 0; e < 3; ++e) {
      const int32_t u = aTris[t][e], v = aTris[t][(e + 1) % 3];
      owner[key(u, v)] = static_cast<int32_t>(t);
      stack.push_back({u, v});
    }
  const auto inCircle = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
    const TFPoint &pa = aPts[static_cast<size_t>(a)], &pb = aPts[static_cast<size_t>(b)];
    const TFPoint &pc = aPts[static_cast<size_t>(c)], &pd = aPts[static_cast<size_t>(d)];
    const double ax = pa.X - pd.X, ay = pa.Y - pd.Y, bx = pb.X - pd.X, by = pb.Y - pd.Y;
    const double cx = pc.X - pd.X, cy = pc.Y - pd.Y;
    const double det = (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
                       (cx * cx + cy * cy) * (ax * by - bx * ay);
    const double scale = std::max({std::fabs(ax), std::fabs(ay), std::fabs(bx), std::fabs(by), std::fabs(cx),
                                   std::fabs(cy)});
    return det > 1e-9 * scale * scale * scale * scale;
  };
  const auto third = [&](int32_t t, int32_t u, int32_t v) {
    for (int32_t w : aTris[static_cast<size_t>(t)])
      if (w != u && w != v) return w;
    return -1;
  };
  size_t budget = 64 * aTris.size() + 64;
  while (!stack.empty() && budget > 0) {
    const auto [a, b] = stack.back();
    stack.pop_back();
    const auto it = owner.find(key(a, b)), jt = owner.find(key(b, a));
    if (it == owner.end() || jt == owner.end()) continue;  // an outline edge, or flipped away
    const int32_t t = it->second, u = jt->second;
    const int32_t c = third(t, a, b), d = third(u, b, a);
    if (c < 0 || d < 0 || c == d || !inCircle(a, b, c, d)) continue;
    const TFPoint &pa = aPts[static_cast<size_t>(a)], &pb = aPts[static_cast<size_t>(b)];
    const TFPoint &pc = aPts[static_cast<size_t>(c)], &pd = aPts[static_cast<size_t>(d)];
    if (!(Cross(pa, pd, pc) > 0) || !(Cross(pd, pb, pc) > 0)) continue;  // the quad is not convex
    --budget;
    aTris[static_cast<size_t>(t)] = {a, d, c};
    aTris[static_cast<size_t>(u)] = {d, b, c};
    owner.erase(key(a, b));
    owner.erase(key(b, a));
    owner[key(a, d)] = t, owner[key(d, c)] = t, owner[key(c, a)] = t;
    owner[key(d, b)] = u, owner[key(b, c)] = u, owner[key(c, d)] = u;
    stack.push_back({a, d});
    stack.push_back({d, b});
    stack.push_back({b, c});
    stack.push_back({c, a});
  }
}

}  // namespace

// Consecutive repeated points are dropped and the ring is taken counter-clockwise; every
// other vertex, collinear ones included, is a corner of some triangle. A keyhole's two
// bridge copies touch but do not block each other. Triangles come counter-clockwise.
bool TM2dPolygonManager::PolygonToTriangles(const TConstFPoints& aPolygon, int32_t startPtID, int32_t endPtID,
                                            TDynDynFPoints& nTriangles) {
  nTriangles.clear();
  if (startPtID < 0 || endPtID < startPtID || endPtID >= cConstPointsCapacity) return false;
  TDynFPoints ring;
  for (int32_t i = startPtID; i <= endPtID; ++i)
    if (ring.empty() || !SamePoint(ring.back(), aPolygon[i])) ring.push_back(aPolygon[i]);
  while (ring.size() > 1 && SamePoint(ring.back(), ring.front())) ring.pop_back();
  if (ring.size() < 3) return false;
  for (const TFPoint& p : ring)
    if (!std::isfinite(p.X) || !std::isfinite(p.Y)) return false;
  double area = 0;
  if (GetPolygonOrientation_TDynFPoints(ring, area) == oCW) std::reverse(ring.begin(), ring.end());
  TEarClipper clipper(ring);
  std::vector<std::array<int32_t, 3>> tris;
  clipper.Run(tris);
  FlipTowardsDelaunay(ring, tris);
  nTriangles.reserve(tris.size());
  for (const auto& t : tris)
    nTriangles.push_back({ring[static_cast<size_t>(t[0])], ring[static_cast<size_t>(t[1])], ring[static_cast<size_t>(t[2])]});
  return !nTriangles.empty();
}
