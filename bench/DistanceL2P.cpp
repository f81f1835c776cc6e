// Point-to-segment distance: DistanceL2P against Boost.Geometry's bg::distance(point,
// segment) on the same 10 million point-segment pairs (coordinates in [-1000, 1000], a tenth
// of the segments exactly vertical or horizontal). The distances are compared first (within
// 1e-9 of the coordinate scale); then both are timed. Prints ns per pair and the ratio
// ours / bg::distance.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CrossLibrary.h"
#include "M2dManager.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BSegment = bg::model::segment<BPoint>;

struct TPointSegment {
  double xs, ys, xe, ye, x, y;
};

constexpr size_t kPairs = 10'000'000;
constexpr double kScale = 1000;
std::vector<TPointSegment> gPairs;

void MakePairs() {
  std::mt19937_64 rng(4242);
  std::uniform_real_distribution<double> u(-kScale, kScale);
  std::uniform_int_distribution<int> pick(0, 99);
  gPairs.resize(kPairs);
  for (TPointSegment& p : gPairs) {
    p = {u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
    const int k = pick(rng);
    if (k < 5) p.xe = p.xs;       // vertical
    else if (k < 10) p.ye = p.ys;  // horizontal
  }
}

double Ours(const TPointSegment& p) {
  double xc, yc, dist;
  TM2dManager::Instance()->DistanceL2P(p.xs, p.ys, p.xe, p.ye, p.x, p.y, xc, yc, dist);
  return dist;
}

double Boost(const TPointSegment& p) {
  return bg::distance(BPoint(p.x, p.y), BSegment{{p.xs, p.ys}, {p.xe, p.ye}});
}

void BM_DistanceL2P(benchmark::State& state) {
  for (auto _ : state) {
    double sum = 0;
    for (const TPointSegment& p : gPairs) sum += Ours(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPairs));
}

void BM_BoostDistance(benchmark::State& state) {
  for (auto _ : state) {
    double sum = 0;
    for (const TPointSegment& p : gPairs) sum += Boost(p);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPairs));
}

BENCHMARK(BM_DistanceL2P)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BoostDistance)->Unit(benchmark::kMillisecond)->MinTime(2);

// Keeps the mean real time per pair of every benchmark, in ns.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> nsPerPair;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        nsPerPair[r.run_name.function_name] = r.GetAdjustedRealTime() * 1e6 / double(kPairs);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  MakePairs();

  size_t disagree = 0;
  double maxDiff = 0;
  for (const TPointSegment& p : gPairs) {
    const double diff = std::fabs(Ours(p) - Boost(p));
    maxDiff = std::max(maxDiff, diff);
    disagree += diff > 1e-9 * kScale;
  }
  std::printf("pairs %zu: distances differing by more than %.0e: %zu; largest difference %.3g\n", kPairs,
              1e-9 * kScale, disagree, maxDiff);
  if (disagree != 0) {
    std::printf("results disagree; not timing\n");
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.nsPerPair["BM_DistanceL2P"], boost = reporter.nsPerPair["BM_BoostDistance"];
  if (ours > 0 && boost > 0) {
    std::printf("DistanceL2P %.2f ns/pair, bg::distance %.2f ns/pair\n", ours, boost);
    std::printf("ratio ours/bg::distance = %.2f (below 1: ours is faster)\n", ours / boost);
  }
  benchmark::Shutdown();
  return 0;
}
