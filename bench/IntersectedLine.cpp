// Segment intersection: Intersected_Line against Boost.Geometry's bg::intersects on the same
// 10 million segment pairs (coordinates in [-1000, 1000], a tenth of them axis-parallel and
// one in twenty sharing an end point). The answers are compared first; the disagreements
// are the touches that the exact side tests on rounded slopes miss. Prints ns per pair and
// the ratio ours / bg::intersects.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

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
  for (auto _ : state) {
    size_t hits = 0;
    for (const TSegmentPair& p : gPairs) hits += Ours(p);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPairs));
}

void BM_BoostIntersects(benchmark::State& state) {
  for (auto _ : state) {
    size_t hits = 0;
    for (const TSegmentPair& p : gPairs) hits += Boost(p);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kPairs));
}

BENCHMARK(BM_IntersectedLine)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BoostIntersects)->Unit(benchmark::kMillisecond)->MinTime(2);

// Keeps the mean real time per pair of every benchmark, in ns.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  TRatioReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> nsPerPair;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        nsPerPair[r.benchmark_name().substr(0, r.benchmark_name().find('/'))] =
            r.GetAdjustedRealTime() * 1e6 / double(kPairs);
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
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
  std::printf("pairs %zu: both intersect %zu, only ours %zu (false positives), only Boost %zu (missed)\n", kPairs,
              both, oursOnly, boostOnly);
  std::printf("shared-end pairs %zu, of which ours missed %zu (exact side tests on rounded slopes)\n", sharedEnd,
              sharedMissed);

  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.nsPerPair["BM_IntersectedLine"], boost = reporter.nsPerPair["BM_BoostIntersects"];
  if (ours > 0 && boost > 0) {
    std::printf("Intersected_Line %.2f ns/pair, bg::intersects %.2f ns/pair\n", ours, boost);
    std::printf("ratio ours/bg::intersects = %.2f (below 1: ours is faster)\n", ours / boost);
  }
  benchmark::Shutdown();
  return 0;
}
