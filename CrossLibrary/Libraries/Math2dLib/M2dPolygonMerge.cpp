// Polygon merging: holes cut into their outlines as keyholes, whole sets merged that way, and
// polygons bucketed into the cells of a square grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dUnitSwitcher.h"

namespace {

TM2dManager& M2d() { return *TM2dManager::Instance(); }
const TM2dQueryer& Queryer() { return *TM2dQueryer::Instance(); }

inline bool SamePoint(const TFPoint& a, const TFPoint& b) { return IsEqual(a.X, b.X) && IsEqual(a.Y, b.Y); }

// A length given in inches, in the polygon working unit (unchanged for an unknown unit).
double InchToWorkUnit(double aInch) {
  double v = aInch;
  TM2dUnitSwitcher::Instance()->UnitSwitchFromA2B(aInch, uInch, gPolygonWorkUnit, v);
  return v;
}

// The closed ring without points equal to the point before them.
TDynFPoints WithoutRepeats(const TDynFPoints& aRing) {
  TDynFPoints s;
  s.reserve(aRing.size());
  for (size_t i = 0; i < aRing.size(); ++i)
    if (i == 0 || !SamePoint(aRing[i], aRing[i - 1])) s.push_back(aRing[i]);
  return s;
}

// No cell grid larger than this is allocated (each cell owns a list).
constexpr int64_t cMaxGridCells = 10'000'000;

}  // namespace

// ===== Merging holes into outlines =====

bool TM2dPolygonManager::MergeOutInnPolygon(TDynFPoints& OutPolygon, TDynFPoints& InnPolygon,
                                            TDynFPoints& tarPolygon) {
  // The result is built aside and assigned last: tarPolygon may be one of the inputs.
  TDynFPoints merged;
  const auto finish = [&](bool aMerged) {
    tarPolygon = std::move(merged);
    return aMerged;
  };
  if (OutPolygon.empty() || InnPolygon.empty()) return finish(false);

  const double gap = InchToWorkUnit(FPolygonMergeGap_Inch);
  const double eps = InchToWorkUnit(0.0001);

  TFRect outBox, innBox;
  OrientatePolygon(OutPolygon, oCCW);
  ReSequencePolygonFromTopLeft(OutPolygon, outBox);
  OrientatePolygon(InnPolygon, oCCW);
  ReSequencePolygonFromTopLeft(InnPolygon, innBox);

  const TDynFPoints* container = nullptr;
  const TDynFPoints* hole = nullptr;
  const TFRect* containerBox = nullptr;
  if (IsPtInPolygon(InnPolygon[0], OutPolygon)) {
    container = &OutPolygon, hole = &InnPolygon, containerBox = &outBox;
  } else if (IsPtInPolygon(OutPolygon[0], InnPolygon)) {
    container = &InnPolygon, hole = &OutPolygon, containerBox = &innBox;
  } else {
    return finish(false);
  }

  const TDynFPoints c = WithoutRepeats(*container);
  const TDynFPoints h = WithoutRepeats(*hole);
  const TFPoint h0 = h[0];
  const TM2dQueryer& q = Queryer();

  if (IsEqual(gap, 0)) {
    // Zero-width bridge: the nearest outline crossing of the ray leftwards from the hole's
    // top-left point, walked out and back.
    const double sx = containerBox->Left - eps;
    double best = 2147483647.0;
    int32_t winner = -1;
    TFPoint bridge{};
    for (size_t k = 0; k + 1 < c.size(); ++k) {
      const TFPoint& a = c[k];
      const TFPoint& b = c[k + 1];
      const bool leftEnough = a.X < h0.X || IsEqual(a.X, h0.X) || b.X < h0.X || IsEqual(b.X, h0.X);
      const double lo = std::min(a.Y, b.Y), hi = std::max(a.Y, b.Y);
      const bool spans = (h0.Y > lo || IsEqual(h0.Y, lo)) && (h0.Y < hi || IsEqual(h0.Y, hi));
      if (!leftEnough || !spans) continue;
      double xc = 0, yc = 0;
      if (!q.Intersected_Line(a.X, a.Y, b.X, b.Y, sx, h0.Y, h0.X, h0.Y, xc, yc)) continue;
      const double d = q.Distance(xc, yc, h0.X, h0.Y);
      if (d < best) best = d, winner = static_cast<int32_t>(k), bridge = {xc, yc};
    }
    if (winner < 0) return finish(false);
    merged.reserve(c.size() + h.size() + 2);
    merged.insert(merged.end(), c.begin(), c.begin() + winner + 1);
    merged.push_back(bridge);
    merged.insert(merged.end(), h.rbegin(), h.rend());
    merged.push_back(bridge);
    merged.insert(merged.end(), c.begin() + winner + 1, c.end());
    return finish(true);
  }

  // Channel of half the gap's width from the outline to the hole vertex nearest to it.
  const size_t holeVertices = h.size() > 1 ? h.size() - 1 : 1;  // the closing copy excluded
  double best = 2147483647.0;
  int32_t edge = -1;
  size_t vertex = 0;
  TFPoint foot{};
  TM2dManager& m = M2d();
  for (size_t k = 0; k + 1 < c.size(); ++k) {
    const TFPoint& a = c[k];
    const TFPoint& b = c[k + 1];
    for (size_t v = 0; v < holeVertices; ++v) {
      double xc = 0, yc = 0, d = 0;
      m.DistanceL2P(a.X, a.Y, b.X, b.Y, h[v].X, h[v].Y, xc, yc, d);
      if (d < best) best = d, edge = static_cast<int32_t>(k), vertex = v, foot = {xc, yc};
    }
  }
  if (edge < 0) return finish(false);
  const double w = std::fabs(gap) / 2;
  const TFPoint hm = h[vertex];
  TFPoint s1{}, s2{};
  m.LineSidePoint0(foot.X, foot.Y, hm.X, hm.Y, w, hm.X, hm.Y, s1.X, s1.Y);
  m.LineSidePoint0(foot.X, foot.Y, hm.X, hm.Y, w, foot.X, foot.Y, s2.X, s2.Y);

  merged.reserve(c.size() + h.size() + 4);
  merged.insert(merged.end(), c.begin(), c.begin() + edge + 1);
  merged.push_back(foot);
  merged.push_back(hm);
  for (size_t v = vertex; v-- > 0;) merged.push_back(h[v]);
  for (size_t v = holeVertices - 1; v > vertex; --v) merged.push_back(h[v]);
  merged.push_back(s1);
  merged.push_back(s2);
  const size_t resume = static_cast<size_t>(edge) + (SamePoint(foot, c[static_cast<size_t>(edge) + 1]) ? 2 : 1);
  if (resume < c.size()) merged.insert(merged.end(), c.begin() + static_cast<ptrdiff_t>(resume), c.end());
  return finish(true);
}

// ===== Merging sets =====

void TM2dPolygonManager::MergePolygons(TDynDynFPoints& aPolygons, int32_t aHostID, TDynDynFPoints& newPolygons) {
  // The progress display is reset on every exit, errors included.
  struct TProgressReset {
    const TRunningProgressProc& progress;
    ~TProgressReset() {
      if (progress) progress(std::string(), 0, nullptr);
    }
  } reset{OnRunningProgress};

  TDynDynFPoints result;  // built aside: newPolygons may be aPolygons
  if (aPolygons.size() <= 1) {
    result = aPolygons;
    newPolygons = std::move(result);
    return;
  }
  (void)aHostID;  // accepted; nothing selects by it
  const auto last = static_cast<int32_t>(aPolygons.size()) - 1;

  ReOrderPolygons_DecTopY(aPolygons);
  std::vector<uint8_t> merged(aPolygons.size(), 0);
  TDynFPoints joined;
  for (int32_t i = 0; i < last; ++i) {
    const auto si = static_cast<size_t>(i);
    if (merged[si]) continue;
    TDynFPoints w = aPolygons[si];
    if (i % 50 == 1 && OnRunningProgress)
      OnRunningProgress(gPolygonMergeCaption,
                        static_cast<uint8_t>(Round(static_cast<double>(i) / last * 100)), nullptr);
    for (size_t j = si + 1; j < aPolygons.size(); ++j) {
      if (merged[j]) continue;
      if (MergeOutInnPolygon(w, aPolygons[j], joined)) {
        merged[si] = merged[j] = 1;
        std::swap(w, joined);
      }
    }
    merged[si] = 1;
    result.push_back(std::move(w));
  }
  if (!merged[static_cast<size_t>(last)]) result.push_back(aPolygons[static_cast<size_t>(last)]);
  newPolygons = std::move(result);
}

// ===== Grid grouping =====

// The cells are laid from (aMinX, aMinY), so that round(extent / grdW) + 1 of them cover every
// box; laid from the origin they would miss every polygon away from it.
bool TM2dPolygonManager::GroupPolygons_Grid(const TDynDynFPoints& allPolygons, double grdW, double& aMinX,
                                            double& aMinY, double& aMaxX, double& aMaxY, TDynDynGrids& aGridGroup) {
  aMinX = aMinY = aMaxX = aMaxY = 0;
  TM2dManager& m = M2d();
  m.Release_TDynDynGrids(aGridGroup);
  if (allPolygons.empty() || !(grdW > 0)) return false;

  const TM2dQueryer& q = Queryer();
  double minX = 2147483647.0, minY = 2147483647.0, maxX = -2147483648.0, maxY = -2147483648.0;
  // Polygons of zero width or height have no box and go into no cell.
  std::vector<TFRect> boxes(allPolygons.size());
  std::vector<uint8_t> hasBox(allPolygons.size(), 0);
  for (size_t k = 0; k < allPolygons.size(); ++k) {
    TFRect box;
    q.GetMinMax_TDynFPoints1(allPolygons[k], box);
    if (box.Right - box.Left > 0 && box.Top - box.Bottom > 0) {
      boxes[k] = box;
      hasBox[k] = 1;
      minX = std::min(minX, box.Left), minY = std::min(minY, box.Bottom);
      maxX = std::max(maxX, box.Right), maxY = std::max(maxY, box.Top);
    }
  }
  if (minX > maxX || minY > maxY) return false;

  int64_t nX = 1, nY = 1;
  if (allPolygons.size() > 1) {
    nX = static_cast<int64_t>(Round(std::fabs(maxX - minX) / grdW)) + 1;
    nY = static_cast<int64_t>(Round(std::fabs(maxY - minY) / grdW)) + 1;
  }
  if (nX * nY > cMaxGridCells) return false;
  aMinX = minX, aMinY = minY, aMaxX = maxX, aMaxY = maxY;
  m.Create_TDynDynGrids(aGridGroup, grdW, static_cast<int32_t>(nX), static_cast<int32_t>(nY));

  const auto cellRect = [&](int64_t row, int64_t col) {
    TFRect r;
    r.Left = minX + static_cast<double>(col) * grdW;
    r.Right = minX + static_cast<double>(col + 1) * grdW;
    r.Bottom = minY + static_cast<double>(row) * grdW;
    r.Top = minY + static_cast<double>(row + 1) * grdW;
    return r;
  };
  // Polygon by polygon over the cells its box can reach (one cell of slack each way, then
  // the exact closed test against each cell as computed), so every cell lists its polygons
  // in polygon order.
  const auto clampIndex = [](double v, int64_t n) {
    if (!(v > 0)) return int64_t{0};
    return v >= static_cast<double>(n - 1) ? n - 1 : static_cast<int64_t>(v);
  };
  for (size_t k = 0; k < allPolygons.size(); ++k) {
    if (!hasBox[k]) continue;
    const TFRect& box = boxes[k];
    const int64_t c0 = std::max<int64_t>(clampIndex((box.Left - minX) / grdW, nX) - 1, 0);
    const int64_t c1 = std::min<int64_t>(clampIndex((box.Right - minX) / grdW, nX) + 1, nX - 1);
    const int64_t r0 = std::max<int64_t>(clampIndex((box.Bottom - minY) / grdW, nY) - 1, 0);
    const int64_t r1 = std::min<int64_t>(clampIndex((box.Top - minY) / grdW, nY) + 1, nY - 1);
    for (int64_t row = r0; row <= r1; ++row)
      for (int64_t col = c0; col <= c1; ++col) {
        if (!q.IntersectedOrInSide_TFRect(cellRect(row, col), box)) continue;
        TGrid& cell = aGridGroup[static_cast<size_t>(row)][static_cast<size_t>(col)];
        cell.grdObjList->Add(NewHeapRecord(TPolygonGridItem{box, &allPolygons[k]}));
      }
  }
  return true;
}
