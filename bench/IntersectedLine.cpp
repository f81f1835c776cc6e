// Segment intersection: Intersected_Line against Boost.Geometry's bg::intersects on the same
// 10 million segment pairs (coordinates in [-1000, 1000], a tenth of them axis-parallel and
// one in twenty sharing an end point). The answers are compared first and the number that
// differ is printed; then both are timed streamed and in cache. Prints the ratios
// ours / bg::intersects.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "CrossLibrary.h"
#include "M2dQueryer.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BSegment = bg::model::segment<BPoint>;

struct TSegmentPair {
  double x1, y1, x2, y2, x3, y3, x4, y4;
};

constexpr size_t kPairs = 10'000'000;
std::vector<TSegmentPair> gPairs;

void MakePairs() {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> u(-1000, 1000);
  std::uniform_int_distribution<int> pick(0, 99);
  gPairs.resize(kPairs);
  for (TSegmentPair& p : gPairs) {
    p = {u(rng), u(rng), u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)};
    const int k = pick(rng);
    if (k < 5) p.x2 = p.x1;          // vertical first segment
    else if (k < 10) p.y4 = p.y3;    // horizontal second segment
    else if (k < 15) {               // an end point shared in one of the four ways
      switch (k % 4) {
        case 0: p.x3 = p.x1, p.y3 = p.y1; break;
        case 1: p.x4 = p.x1, p.y4 = p.y1; break;
        case 2: p.x3 = p.x2, p.y3 = p.y2; break;
        default: p.x4 = p.x2, p.y4 = p.y2; break;
      }
    }
  }
}

bool Ours(const TSegmentPair& p) {
  double xc, yc;
  return TM2dQueryer::Instance()->Intersected_Line(p.x1, p.y1, p.x2, p.y2, p.x3, p.y3, p.x4, p.y4, xc, yc);
}

bool Boost(const TSegmentPair& p) {
  return bg::intersects(BSegment{{p.x1, p.y1}, {p.x2, p.y2}}, BSegment{{p.x3, p.y3}, {p.x4, p.y4}});
}

void BM_IntersectedLine(benchmark::State& state) {
  // range(0) pairs from the start: all of them streamed from memory, or a few thousand
  // that stay in cache.
  const size_t n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    size_t hits = 0;
    for (size_t i = 0; i < n; ++i) hits += Ours(gPairs[i]);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_BoostIntersects(benchmark::State& state) {
  // range(0) pairs from the start: all of them streamed from memory, or a few thousand
  // that stay in cache.
  const size_t n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    size_t hits = 0;
    for (size_t i = 0; i < n; ++i) hits += Boost(gPairs[i]);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

// Both sides are plain per-call functions on one thread: neither has a pool for them, so
// one thread each is also each side's default.
constexpr int64_t kInCache = 4096;
BENCHMARK(BM_IntersectedLine)->ArgName("pairs")->Arg(int64_t(kPairs))->Arg(kInCache)->Unit(benchmark::kMicrosecond)->MinTime(1);
BENCHMARK(BM_BoostIntersects)->ArgName("pairs")->Arg(int64_t(kPairs))->Arg(kInCache)->Unit(benchmark::kMicrosecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  bench::PrintHeader("Intersected_Line against bg::intersects; one thread each (per-call functions)");
  MakePairs();

  size_t both = 0, oursOnly = 0, boostOnly = 0, sharedEnd = 0, sharedMissed = 0;
  for (size_t i = 0; i < kPairs; ++i) {
    const TSegmentPair& p = gPairs[i];
    const bool a = Ours(p), b = Boost(p);
    both += a && b;
    oursOnly += a && !b;
    boostOnly += b && !a;
    const bool shared = (p.x1 == p.x3 && p.y1 == p.y3) || (p.x1 == p.x4 && p.y1 == p.y4) ||
                        (p.x2 == p.x3 && p.y2 == p.y3) || (p.x2 == p.x4 && p.y2 == p.y4);
    if (shared) {
      ++sharedEnd;
      sharedMissed += !a;
    }
  }
  std::printf("agreement: pairs %zu, differing answers %zu: both intersect %zu, only ours %zu, only Boost %zu\n", kPairs,
              oursOnly + boostOnly,
              both, oursOnly, boostOnly);
  std::printf("shared-end pairs %zu, of which ours missed %zu\n", sharedEnd,
              sharedMissed);

  benchmark::Initialize(&argc, argv);
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string streamed = "/pairs:" + std::to_string(kPairs), cached = "/pairs:" + std::to_string(kInCache);
  reporter.Ratio("BM_IntersectedLine" + streamed, "BM_BoostIntersects" + streamed, "ours/Boost, streamed, 1 thread each");
  reporter.Ratio("BM_IntersectedLine" + cached, "BM_BoostIntersects" + cached, "ours/Boost, in cache, 1 thread each");
  benchmark::Shutdown();
  return 0;
}
