// Convex decomposition: PolygonToConvexPolygons against CGAL's approx_convex_partition_2
// (Hertel-Mehlhorn) on combs of 250 and 1,000 teeth (teeth 1 wide and 5 high, gaps 1 wide,
// on a base 1 high: every notch is a right angle, so all are cut) and a 1,000-vertex random
// star-shaped polygon. Before timing, each side's pieces are checked: their areas must sum
// to the polygon's, and the piece counts are printed. One thread each (neither has a pool).
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Partition_traits_2.h>
#include <CGAL/partition_2.h>
#include <cmath>
#include <cstdio>
#include <list>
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
using Traits = CGAL::Partition_traits_2<K>;
using CPolygon = Traits::Polygon_2;

// The inputs live in one global list that main fills once, and each benchmark picks its polygon
// from it by index. Ours and Cgal each take the same polygon, partition it and return the piece
// count. With an area pointer they also sum the piece areas, which main uses for its check; the
// timed loops leave it null, so only the conversion and partition are measured.
struct TInput {
  std::string name;
  TDynFPoints polygon;
};
std::vector<TInput> gInputs;
std::unique_ptr<TConstFPoints> gBuffer;

// Gives 4 * aTeeth vertices, counter-clockwise. Two teeth give (0,-1), (3,-1), (3,5), (2,5),
// (2,0), (1,0), (1,5), (0,5).
TDynFPoints Comb(int aTeeth) {
  const double w = 2.0 * aTeeth - 1;
  TDynFPoints comb{{0, -1}, {w, -1}};
  for (int t = aTeeth - 1; t >= 0; --t) {
    // The last tooth's right side and the first tooth's left side run straight down to the base,
    // so a point at height 0 there would be collinear; both are left out.
    if (t < aTeeth - 1) comb.push_back({2.0 * t + 1, 0});
    comb.push_back({2.0 * t + 1, 5});
    comb.push_back({2.0 * t, 5});
    if (t > 0) comb.push_back({2.0 * t, 0});
  }
  return comb;
}

// The angle grows by an equal step around the origin and the radius stays positive, so the outline
// cannot cross itself and runs counter-clockwise. The fixed seed repeats the same polygon on each
// run.
TDynFPoints RandomStarShaped(int aVertices) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> radius(50, 100);
  TDynFPoints p;
  for (int k = 0; k < aVertices; ++k) {
    const double r = radius(rng), t = 2 * std::numbers::pi * k / aVertices;
    p.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return p;
}

size_t Ours(const TDynFPoints& aPolygon, double* pArea = nullptr) {
  // The partitioner reads its vertices from the shared buffer, so this copy is part of the timed
  // work, as building the CGAL polygon is in Cgal.
  for (size_t i = 0; i < aPolygon.size(); ++i) (*gBuffer)[static_cast<int32_t>(i)] = aPolygon[i];
  TDynDynFPoints pieces;
  TM2dPolygonManager& pm = *TM2dPolygonManager::Instance();
  // The range is inclusive, hence the last index is size - 1.
  pm.PolygonToConvexPolygons(*gBuffer, 0, static_cast<int32_t>(aPolygon.size()) - 1, pieces);
  if (pArea != nullptr) {
    *pArea = 0;
    for (const TDynFPoints& p : pieces) *pArea += pm.GetPolygonArea_TDynFPoints(p);
  }
  return pieces.size();
}

size_t Cgal(const TDynFPoints& aPolygon, double* pArea = nullptr) {
  CPolygon poly;
  for (const TFPoint& p : aPolygon) poly.push_back(Traits::Point_2(p.X, p.Y));
  std::list<CPolygon> parts;
  // CGAL requires a simple polygon in counter-clockwise order, which both generators deliver.
  CGAL::approx_convex_partition_2(poly.vertices_begin(), poly.vertices_end(), std::back_inserter(parts));
  if (pArea != nullptr) {
    *pArea = 0;
    for (const CPolygon& p : parts) *pArea += std::fabs(CGAL::to_double(p.area()));
  }
  return parts.size();
}

void BM_PolygonToConvexPolygons(benchmark::State& state) {
  const TInput& in = gInputs[static_cast<size_t>(state.range(0))];
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = Ours(in.polygon));
  state.counters["pieces"] = static_cast<double>(n);
}

void BM_CgalApproxConvexPartition(benchmark::State& state) {
  const TInput& in = gInputs[static_cast<size_t>(state.range(0))];
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(n = Cgal(in.polygon));
  state.counters["pieces"] = static_cast<double>(n);
}

// Registration runs before main fills gInputs, so the range 0 to 2 is fixed by hand and must match
// the three inputs pushed there.
BENCHMARK(BM_PolygonToConvexPolygons)->ArgName("input")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalApproxConvexPartition)->ArgName("input")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  // Must exist before the first call of Ours, which writes through it.
  gBuffer = std::make_unique<TConstFPoints>();
  bench::PrintHeader("convex decomposition against CGAL approx_convex_partition_2; one thread each");
  std::printf("CGAL %s\n", CGAL_VERSION_STR);
  gInputs.push_back({"comb 250", Comb(250)});
  gInputs.push_back({"comb 1000", Comb(1000)});
  gInputs.push_back({"random 1000", RandomStarShaped(1000)});
  int differ = 0;
  for (const TInput& in : gInputs) {
    const double area = TM2dPolygonManager::Instance()->GetPolygonArea_TDynFPoints(in.polygon);
    double ao = 0, ac = 0;
    const size_t po = Ours(in.polygon, &ao), pc = Cgal(in.polygon, &ac);
    // The tolerance is relative: comb 250 has area 499 + 250 * 5 = 1749, so a sum may be off by
    // about 1.7e-6. A NaN sum fails too.
    const bool ok = std::fabs(ao - area) <= 1e-9 * area && std::fabs(ac - area) <= 1e-9 * area;
    // A mismatch is counted and printed, but the timing still runs.
    differ += !ok;
    std::printf("%-12s vertices %zu: pieces ours %zu, CGAL %zu; area sums ours %.9g, CGAL %.9g, polygon %.9g%s\n",
                in.name.c_str(), in.polygon.size(), po, pc, ao, ac, area, ok ? "" : "  (AREA MISMATCH)");
  }
  std::printf("agreement: %d of %zu inputs with an area sum off the polygon's\n", differ, gInputs.size());

  benchmark::Initialize(&argc, argv);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (size_t i = 0; i < gInputs.size(); ++i) {
    // Must match the suffix that ArgName and DenseRange give the benchmark names, such as
    // "/input:0".
    const std::string args = "/input:" + std::to_string(i);
    reporter.Ratio("BM_PolygonToConvexPolygons" + args, "BM_CgalApproxConvexPartition" + args,
                   "ours/CGAL, " + gInputs[i].name + ", 1 thread each");
  }
  benchmark::Shutdown();
  return 0;
}
