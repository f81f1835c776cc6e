// Triangulation: PolygonToTriangles against CGAL's constrained Delaunay triangulation of the
// same polygon (its edges as constraints, the faces inside kept by their nesting level), on
// a 10,000-vertex random star-shaped polygon and a 100,000-vertex star. Before timing, each
// side's triangle count, area sum (against the polygon's area) and smallest angle are
// printed. One thread each (neither side has a pool for this).
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "CrossLibrary.h"
#include "M2dPolygonManager.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
// Triangulates each polygon in gInputs by both routes, prints count, area and angle statistics,
// then times the same two functions with the statistics switched off. The CGAL route fills the
// whole convex hull, so MarkLevels has to number the faces before Cgal can pick those inside. That
// number is the count of constraints crossed from the outside, with -1 for a face not reached yet.
// gBuffer and gInputs must be filled in main before a benchmark runs, as the benchmarks find their
// polygon by index.
struct TFaceInfo {
  int level = -1;
};
using Vb = CGAL::Triangulation_vertex_base_2<K>;
using Fbi = CGAL::Triangulation_face_base_with_info_2<TFaceInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbi>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;

struct TInput {
  std::string name;
  TDynFPoints polygon;
};
std::vector<TInput> gInputs;
std::unique_ptr<TConstFPoints> gBuffer;

// The angle grows in equal steps and the radius stays at 50 or more, so the outline goes round the
// origin once, counter-clockwise, and cannot cross itself however the radii fall.
TDynFPoints RandomStarShaped(int aVertices) {
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> radius(50, 100);
  TDynFPoints p;
  for (int k = 0; k < aVertices; ++k) {
    const double r = radius(rng), t = 2 * std::numbers::pi * k / aVertices;
    p.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return p;
}

// Tips at 1000 and notches at 900 alternate. aVertices has to be even for this to hold across the
// closing edge, or two tips would be neighbours there.
TDynFPoints Star(int aVertices) {
  TDynFPoints p;
  for (int k = 0; k < aVertices; ++k) {
    const double r = k % 2 ? 900 : 1000, t = 2 * std::numbers::pi * k / aVertices;
    p.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return p;
}

struct TStats {
  size_t triangles = 0;
  double area = 0, minAngleDeg = 180;
};

void AddTriangle(TStats& s, const TFPoint& a, const TFPoint& b, const TFPoint& c) {
  ++s.triangles;
  // Each triangle adds its absolute area whatever its orientation, so overlapping triangles cannot
  // cancel out and push the sum above the polygon's area.
  s.area += std::fabs((b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X)) / 2;
  const TFPoint v[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    const TFPoint &p = v[i], &q = v[(i + 1) % 3], &r = v[(i + 2) % 3];
    const double ux = q.X - p.X, uy = q.Y - p.Y, wx = r.X - p.X, wy = r.Y - p.Y;
    // atan2 of |cross| and dot gives 0 to 180 degrees without dividing by side lengths. Sides
    // (1,0) and (1,1) give atan2(1, 1) = 45. A corner with a zero-length side gives 0, so a
    // collapsed triangle shows up in the minimum.
    const double ang = std::atan2(std::fabs(ux * wy - uy * wx), ux * wx + uy * wy) * 180 / std::numbers::pi;
    s.minAngleDeg = std::min(s.minAngleDeg, ang);
  }
}

TStats Ours(const TDynFPoints& aPolygon, bool aStats) {
  for (size_t i = 0; i < aPolygon.size(); ++i) (*gBuffer)[static_cast<int32_t>(i)] = aPolygon[i];
  TDynDynFPoints tris;
  // The range is inclusive, hence size - 1. It also keeps out points left in the shared buffer by
  // a larger polygon.
  TM2dPolygonManager::Instance()->PolygonToTriangles(*gBuffer, 0, static_cast<int32_t>(aPolygon.size()) - 1, tris);
  TStats s;
  s.triangles = tris.size();
  if (aStats) {
    // AddTriangle counts as well, so the count starts again from 0 or it would be doubled.
    s.triangles = 0;
    for (const TDynFPoints& t : tris) AddTriangle(s, t[0], t[1], t[2]);
  }
  return s;
}

// Faces reached from the outside across an odd number of constraints are inside.
void MarkLevels(CDT& cdt) {
  // The infinite faces are included because the flood starts from one of them and passes round the
  // hull through the others.
  for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info().level = -1;
  std::deque<CDT::Face_handle> border{cdt.infinite_face()};
  cdt.infinite_face()->info().level = 0;
  while (!border.empty()) {
    // The inner queue floods one region bounded by constraints, while border collects the faces
    // just beyond them for later. As border is first in, first out, regions are handled in rising
    // level order.
    std::deque<CDT::Face_handle> queue{border.front()};
    border.pop_front();
    const int level = queue.front()->info().level;
    while (!queue.empty()) {
      CDT::Face_handle f = queue.front();
      queue.pop_front();
      for (int i = 0; i < 3; ++i) {
        CDT::Face_handle n = f->neighbor(i);
        if (n->info().level != -1) continue;
        // Edge (f, i) lies opposite vertex i and is the one shared with neighbor(i). Crossing a
        // constraint raises the level: the outside is 0, the polygon's interior 1, and a hole
        // would be 2. Setting the level at the push keeps a face from being queued twice.
        if (cdt.is_constrained(CDT::Edge(f, i))) {
          n->info().level = level + 1;
          border.push_back(n);
        } else {
          n->info().level = level;
          queue.push_back(n);
        }
      }
    }
  }
}

TStats Cgal(const TDynFPoints& aPolygon, bool aStats) {
  CDT cdt;
  std::vector<K::Point_2> pts;
  for (const TFPoint& p : aPolygon) pts.emplace_back(p.X, p.Y);
  // The final true joins the last point to the first. Without that edge the flood would leak in
  // and leave every face at level 0.
  cdt.insert_constraint(pts.begin(), pts.end(), true);
  MarkLevels(cdt);
  TStats s;
  for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
    if (f->info().level % 2 != 1) continue;
    // Timed runs only count, so the angle computation stays out of the measurement.
    if (!aStats) {
      ++s.triangles;
      continue;
    }
    const auto& a = f->vertex(0)->point();
    const auto& b = f->vertex(1)->point();
    const auto& c = f->vertex(2)->point();
    AddTriangle(s, {a.x(), a.y()}, {b.x(), b.y()}, {c.x(), c.y()});
  }
  return s;
}

void BM_PolygonToTriangles(benchmark::State& state) {
  const TInput& in = gInputs[static_cast<size_t>(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(Ours(in.polygon, false).triangles);
}

void BM_CgalConstrainedDelaunay(benchmark::State& state) {
  const TInput& in = gInputs[static_cast<size_t>(state.range(0))];
  for (auto _ : state) benchmark::DoNotOptimize(Cgal(in.polygon, false).triangles);
}

// The range 0 to 1 has to match the two entries main puts in gInputs, and the argument name
// becomes the "/input:0" part that main uses to look up the times.
BENCHMARK(BM_PolygonToTriangles)->ArgName("input")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalConstrainedDelaunay)->ArgName("input")->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  gBuffer = std::make_unique<TConstFPoints>();
  bench::PrintHeader("triangulation against CGAL's constrained Delaunay triangulation; one thread each");
  std::printf("CGAL %s\n", CGAL_VERSION_STR);
  gInputs.push_back({"random 10000", RandomStarShaped(10000)});
  gInputs.push_back({"star 100000", Star(100000)});
  int off = 0;
  for (const TInput& in : gInputs) {
    const double area = TM2dPolygonManager::Instance()->GetPolygonArea_TDynFPoints(in.polygon);
    const TStats o = Ours(in.polygon, true), c = Cgal(in.polygon, true);
    // The bound is relative: the star covers about pi * 900 * 1000 = 2.83e6, so its sum may be off
    // by about 0.0028. A mismatch is printed and counted but does not stop the timing.
    const bool ok = std::fabs(o.area - area) <= 1e-9 * area && std::fabs(c.area - area) <= 1e-9 * area;
    off += !ok;
    std::printf("%-13s: triangles ours %zu, CGAL %zu; area sums ours %.10g, CGAL %.10g, polygon %.10g; smallest angle "
                "ours %.3g deg, CGAL %.3g deg%s\n",
                in.name.c_str(), o.triangles, c.triangles, o.area, c.area, area, o.minAngleDeg, c.minAngleDeg,
                ok ? "" : "  (AREA MISMATCH)");
  }
  std::printf("agreement: %d of %zu inputs with an area sum off the polygon's\n", off, gInputs.size());

  benchmark::Initialize(&argc, argv);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (size_t i = 0; i < gInputs.size(); ++i) {
    const std::string args = "/input:" + std::to_string(i);
    reporter.Ratio("BM_PolygonToTriangles" + args, "BM_CgalConstrainedDelaunay" + args,
                   "ours/CGAL, " + gInputs[i].name + ", 1 thread each");
  }
  benchmark::Shutdown();
  return 0;
}
