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
#include <span>
#include <string>
#include <vector>

#include "BenchCommon.h"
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
// The same pairs as the array form takes them.
std::vector<TFPoint> gStarts, gEnds, gPoints, gClosest;
std::vector<double> gDist;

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
  // range(0) pairs from the start: all of them streamed from memory, or a few thousand
  // that stay in cache.
  const size_t n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += Ours(gPairs[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_DistanceL2P_Array(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  TM2dManager& m = *TM2dManager::Instance();
  for (auto _ : state) {
    m.DistanceL2P_Array(std::span(gStarts).first(n), std::span(gEnds).first(n), std::span(gPoints).first(n),
                        gClosest, gDist);
    benchmark::DoNotOptimize(gDist.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_BoostDistance(benchmark::State& state) {
  // range(0) pairs from the start: all of them streamed from memory, or a few thousand
  // that stay in cache.
  const size_t n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += Boost(gPairs[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

// Both sides are plain per-call functions on one thread: neither has a pool for them, so
// one thread each is also each side's default.
constexpr int64_t kInCache = 4096;
BENCHMARK(BM_DistanceL2P)->ArgName("pairs")->Arg(int64_t(kPairs))->Arg(kInCache)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_DistanceL2P_Array)->ArgName("pairs")->Arg(int64_t(kPairs))->Arg(kInCache)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_BoostDistance)->ArgName("pairs")->Arg(int64_t(kPairs))->Arg(kInCache)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  bench::PrintHeader("DistanceL2P against bg::distance; one thread each (per-call functions)");
  MakePairs();

  for (const TPointSegment& p : gPairs) {
    gStarts.push_back({p.xs, p.ys});
    gEnds.push_back({p.xe, p.ye});
    gPoints.push_back({p.x, p.y});
  }
  gClosest.resize(kPairs);
  gDist.resize(kPairs);
  TM2dManager::Instance()->DistanceL2P_Array(gStarts, gEnds, gPoints, gClosest, gDist);
  size_t arrayDiffer = 0;
  for (size_t i = 0; i < kPairs; ++i) arrayDiffer += gDist[i] != Ours(gPairs[i]);
  std::printf("agreement: the array form differs from the single call in %zu of %zu distances\n", arrayDiffer, kPairs);
  size_t disagree = 0;
  double maxDiff = 0;
  for (const TPointSegment& p : gPairs) {
    const double diff = std::fabs(Ours(p) - Boost(p));
    maxDiff = std::max(maxDiff, diff);
    disagree += diff > 1e-9 * kScale;
  }
  std::printf("agreement with Boost: pairs %zu, distances differing by more than %.0e: %zu; largest difference %.3g\n", kPairs,
              1e-9 * kScale, disagree, maxDiff);
  if (disagree != 0) {
    std::printf("results disagree; not timing\n");
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string streamed = "/pairs:" + std::to_string(kPairs), cached = "/pairs:" + std::to_string(kInCache);
  reporter.Ratio("BM_DistanceL2P" + streamed, "BM_BoostDistance" + streamed, "ours/Boost, streamed, 1 thread each");
  reporter.Ratio("BM_DistanceL2P" + cached, "BM_BoostDistance" + cached, "ours/Boost, in cache, 1 thread each");
  reporter.Ratio("BM_DistanceL2P_Array" + streamed, "BM_BoostDistance" + streamed, "array/Boost, streamed, 1 thread each");
  reporter.Ratio("BM_DistanceL2P_Array" + cached, "BM_BoostDistance" + cached, "array/Boost, in cache, 1 thread each");
  benchmark::Shutdown();
  return 0;
}
