// Clearance: Space_CircleToPolygon for 100,000 random circles against one 10,000-vertex
// polygon, against Boost.Geometry's bg::distance from the centre to the ring taken as a
// linestring (spacing = distance - radius). The spacings are compared first (within 1e-12
// relative to the coordinate scale, wherever the centre lies outside the polygon); then both
// are timed. One thread each (per-call functions).
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "BenchCommon.h"
#include "CrossLibrary.h"
#include "M2dPolygonManager.h"
#include "M2dQueryer.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;

struct TCircle {
  TFPoint c;
  double r;
};
TDynFPoints gPolygon;
// Holds the vertices of gPolygon in the same order plus a repeat of the first, so 10,001 points.
BLine gRing;
std::vector<TCircle> gCircles;

// Appends to the globals, so it must run exactly once, before the comparison and the benchmarks
// read them. The angle grows with k while the radius stays positive, so the outline is jagged but
// never crosses itself. The fixed seed repeats the same input on every run.
void MakeInput() {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> radius(900, 1000), coord(-1500, 1500), rad(0.5, 5);
  for (int k = 0; k < 10000; ++k) {
    const double r = radius(rng), t = 2 * std::numbers::pi * k / 10000;
    gPolygon.push_back({r * std::cos(t), r * std::sin(t)});
    gRing.push_back({gPolygon.back().X, gPolygon.back().Y});
  }
  // A linestring does not close itself; without this point the edge from the last vertex back to
  // the first would be missing from the Boost distances.
  gRing.push_back(gRing.front());
  // Centres fill a square of half-width 1500 around an outline of radius 900 to 1000, so they fall
  // on both sides of it.
  for (int i = 0; i < 100000; ++i) gCircles.push_back({{coord(rng), coord(rng)}, rad(rng)});
}

void BM_Space_CircleToPolygon(benchmark::State& state) {
  TM2dQueryer& q = *TM2dQueryer::Instance();
  for (auto _ : state) {
    double sum = 0;
    for (const TCircle& c : gCircles) sum += q.Space_CircleToPolygon(c.c, c.r, gPolygon);
    // Using the sum keeps the compiler from dropping the calls.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gCircles.size()));
}

void BM_BoostDistance(benchmark::State& state) {
  for (auto _ : state) {
    double sum = 0;
    // Negative when the circle reaches across the outline: distance 3 with radius 5 gives -2.
    for (const TCircle& c : gCircles) sum += bg::distance(BPoint{c.c.X, c.c.Y}, gRing) - c.r;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gCircles.size()));
}

BENCHMARK(BM_Space_CircleToPolygon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostDistance)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  bench::PrintHeader("Space_CircleToPolygon against bg::distance; one thread each (per-call functions)");
  MakeInput();
  TM2dQueryer& q = *TM2dQueryer::Instance();
  TM2dPolygonManager& pm = *TM2dPolygonManager::Instance();
  size_t outside = 0, differ = 0;
  double worst = 0;
  for (const TCircle& c : gCircles) {
    // A linestring has no interior, so Boost measures to the outline even from inside. These
    // circles are left out here but stay in both timed loops.
    if (pm.IsPtInPolygon(c.c, gPolygon)) continue;
    ++outside;
    const double diff = std::fabs(q.Space_CircleToPolygon(c.c, c.r, gPolygon) - (bg::distance(BPoint{c.c.X, c.c.Y}, gRing) - c.r));
    worst = std::max(worst, diff);
    // The limit is 1.5e-9; the comparison adds 0 or 1.
    differ += diff > 1e-12 * 1500;
  }
  std::printf("agreement: %zu circles outside the polygon, %zu spacings differ by more than %.1e; largest difference %.3g\n",
              outside, differ, 1e-12 * 1500, worst);

  benchmark::Initialize(&argc, argv);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both names must match the registered functions exactly, as Ratio prints nothing when a lookup
  // fails. Adding an argument to a benchmark changes its run name.
  reporter.Ratio("BM_Space_CircleToPolygon", "BM_BoostDistance", "ours/Boost, 1 thread each");
  benchmark::Shutdown();
  return 0;
}
