// Polygon analysis against Boost.Geometry on the same inputs, single-threaded on both sides
// (neither library uses threads for these operations):
// - ConvexHull on 1,000,000 random points and on 100,000 points of a circle (every point on
//   the hull) against bg::convex_hull; the hull vertex sets are compared first.
// - IsPtInPolygon with a 10,000-vertex star and 100,000 query points against bg::within;
//   the answers are compared, and each disagreement is checked to lie on the boundary.
// - Polygon area of the same star against bg::area.
// - IsPolygonSelfIntersected on a 2,000-vertex ring that crosses itself three times, and on
//   a simple 4,000-vertex star (the scan runs to completion), against bg::intersects of the
//   ring with itself (bg::is_simple of the closed boundary line calls that star not simple).
// Prints the time of each and the ratio ours / Boost (below 1: ours is faster).
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CrossLibrary.h"
#include "M2dPolygonManager.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BRing = bg::model::ring<BPoint, false, false>;  // counter-clockwise, open
using BLine = bg::model::linestring<BPoint>;
using BMultiPoint = bg::model::multi_point<BPoint>;

TM2dPolygonManager& P() { return *TM2dPolygonManager::Instance(); }

// ---------------------------------------------------------------------------------------
// Inputs

TDynFPoints gCloud, gCircle;  // hull inputs
BMultiPoint gCloudB, gCircleB;
TDynFPoints gStar;  // 10,000 vertices
BRing gStarB;
// 100,000 rather than 1,000,000 queries: Boost's within takes minutes over a million.
constexpr int kQueries = 100'000;
TDynFPoints gQueries;
std::vector<BPoint> gQueriesB;
TDynFPoints gTwisted, gSimpleStar;  // self-intersection inputs
BRing gTwistedB, gSimpleStarB;

TDynFPoints Star(int aTips, double r1, double r2) {
  TDynFPoints s;
  for (int i = 0; i < 2 * aTips; ++i) {
    const double a = std::numbers::pi * i / aTips, r = i % 2 == 0 ? r1 : r2;
    s.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return s;
}

BMultiPoint ToMultiPoint(const TDynFPoints& a) {
  BMultiPoint m;
  for (const TFPoint& p : a) bg::append(m, BPoint(p.X, p.Y));
  return m;
}

BRing ToRing(const TDynFPoints& a) {
  BRing r;
  for (const TFPoint& p : a) r.push_back(BPoint(p.X, p.Y));
  return r;
}

BLine ClosedLine(const TDynFPoints& a) {
  BLine l;
  for (const TFPoint& p : a) l.push_back(BPoint(p.X, p.Y));
  l.push_back(l.front());
  return l;
}

void MakeInputs() {
  std::mt19937_64 rng(20261221);
  std::uniform_real_distribution<double> u(-1000, 1000);
  for (int i = 0; i < 1'000'000; ++i) gCloud.push_back({u(rng), u(rng)});
  std::uniform_real_distribution<double> turn(0, 2 * std::numbers::pi);
  for (int i = 0; i < 100'000; ++i) {
    const double a = turn(rng);
    gCircle.push_back({1000 * std::cos(a), 1000 * std::sin(a)});
  }
  gCloudB = ToMultiPoint(gCloud);
  gCircleB = ToMultiPoint(gCircle);

  gStar = Star(5000, 1, 0.5);
  for (const TFPoint& p : gStar) gStarB.push_back(BPoint(p.X, p.Y));
  std::uniform_real_distribution<double> q(-1.05, 1.05);
  for (int i = 0; i < kQueries; ++i) {
    gQueries.push_back({q(rng), q(rng)});
    gQueriesB.emplace_back(gQueries.back().X, gQueries.back().Y);
  }

  // A ring of 2,000 vertices with three bow-ties: vertices k and k+1 swapped at three places
  // spread over the ring, so each swap makes one crossing.
  gTwisted.clear();
  for (int i = 0; i < 2000; ++i) {
    const double a = 2 * std::numbers::pi * i / 2000, r = 1 + 0.05 * std::sin(7 * a);
    gTwisted.push_back({r * std::cos(a), r * std::sin(a)});
  }
  for (int k : {700, 1200, 1700}) std::swap(gTwisted[static_cast<size_t>(k)], gTwisted[static_cast<size_t>(k) + 1]);
  gTwistedB = ToRing(gTwisted);
  gSimpleStar = Star(2000, 1, 0.5);
  gSimpleStarB = ToRing(gSimpleStar);
}

// ---------------------------------------------------------------------------------------
// Answers compared before timing

std::set<std::pair<double, double>> Vertices(const TDynFPoints& a) {
  std::set<std::pair<double, double>> s;
  for (const TFPoint& p : a) s.emplace(p.X, p.Y);
  return s;
}

void CompareHulls(const char* aName, const TDynFPoints& aPoints, const BMultiPoint& aPointsB) {
  TDynFPoints ours = aPoints;
  P().ConvexHull(ours);
  bg::model::ring<BPoint> ref;
  bg::convex_hull(aPointsB, ref);
  std::set<std::pair<double, double>> theirs;
  for (size_t i = 0; i + 1 < ref.size(); ++i) theirs.emplace(ref[i].x(), ref[i].y());
  const auto mine = Vertices(ours);
  size_t onlyOurs = 0, onlyBoost = 0;
  for (const auto& v : mine) onlyOurs += theirs.count(v) == 0;
  for (const auto& v : theirs) onlyBoost += mine.count(v) == 0;
  std::printf("%s: hull vertices ours %zu, Boost %zu; only ours %zu, only Boost %zu\n", aName, mine.size(),
              theirs.size(), onlyOurs, onlyBoost);
}

void CompareContainment() {
  size_t differ = 0, differOffBoundary = 0, inside = 0;
  for (size_t i = 0; i < gQueries.size(); ++i) {
    const bool a = P().IsPtInPolygon(gQueries[i], gStar);
    const bool b = bg::within(gQueriesB[i], gStarB);
    inside += a;
    if (a != b) {
      ++differ;
      if (bg::distance(gQueriesB[i], ClosedLine(gStar)) > 1e-9) ++differOffBoundary;
    }
  }
  std::printf("IsPtInPolygon: %zu queries, %zu inside; answers differ %zu times, %zu of them off the boundary\n",
              gQueries.size(), inside, differ, differOffBoundary);
  std::printf("area: ours %.15g, Boost %.15g\n", P().GetPolygonArea_TDynFPoints(gStar), bg::area(gStarB));
}

void CompareSelfIntersection() {
  int32_t i1 = 0, i3 = 0;
  const bool twisted = P().IsPolygonSelfIntersected(gTwisted, &i1, nullptr, &i3);
  std::printf("self-intersection, twisted ring: ours %d (first crossing edges %d and %d), Boost %d\n", twisted, i1,
              i3, bg::intersects(gTwistedB));
  std::printf("self-intersection, simple star: ours %d, Boost %d\n", P().IsPolygonSelfIntersected(gSimpleStar),
              bg::intersects(gSimpleStarB));

}

// ---------------------------------------------------------------------------------------
// Benchmarks

void BM_Hull_Cloud_Ours(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TDynFPoints pts = gCloud;
    state.ResumeTiming();
    benchmark::DoNotOptimize(P().ConvexHull(pts));
  }
}
void BM_Hull_Cloud_Boost(benchmark::State& state) {
  for (auto _ : state) {
    bg::model::ring<BPoint> hull;
    bg::convex_hull(gCloudB, hull);
    benchmark::DoNotOptimize(hull.size());
  }
}
void BM_Hull_Circle_Ours(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TDynFPoints pts = gCircle;
    state.ResumeTiming();
    benchmark::DoNotOptimize(P().ConvexHull(pts));
  }
}
void BM_Hull_Circle_Boost(benchmark::State& state) {
  for (auto _ : state) {
    bg::model::ring<BPoint> hull;
    bg::convex_hull(gCircleB, hull);
    benchmark::DoNotOptimize(hull.size());
  }
}
void BM_PointInStar_Ours(benchmark::State& state) {
  for (auto _ : state) {
    size_t n = 0;
    for (const TFPoint& q : gQueries) n += P().IsPtInPolygon(q, gStar);
    benchmark::DoNotOptimize(n);
  }
}
void BM_PointInStar_Boost(benchmark::State& state) {
  for (auto _ : state) {
    size_t n = 0;
    for (const BPoint& q : gQueriesB) n += bg::within(q, gStarB);
    benchmark::DoNotOptimize(n);
  }
}
void BM_AreaStar_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(P().GetPolygonArea_TDynFPoints(gStar));
}
void BM_AreaStar_Boost(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bg::area(gStarB));
}
void BM_SelfCross_Twisted_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(P().IsPolygonSelfIntersected(gTwisted));
}
void BM_SelfCross_Twisted_Boost(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bg::intersects(gTwistedB));
}
void BM_SelfCross_SimpleStar_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(P().IsPolygonSelfIntersected(gSimpleStar));
}
void BM_SelfCross_SimpleStar_Boost(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bg::intersects(gSimpleStarB));
}

BENCHMARK(BM_Hull_Cloud_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hull_Cloud_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hull_Circle_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hull_Circle_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointInStar_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointInStar_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaStar_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AreaStar_Boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelfCross_Twisted_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelfCross_Twisted_Boost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelfCross_SimpleStar_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelfCross_SimpleStar_Boost)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of every benchmark (in its own unit) for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  TRatioReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> time;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) time[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  MakeInputs();
  CompareHulls("ConvexHull, 1,000,000 random points", gCloud, gCloudB);
  CompareHulls("ConvexHull, 100,000 points on a circle", gCircle, gCircleB);
  CompareContainment();
  CompareSelfIntersection();

  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* job : {"Hull_Cloud", "Hull_Circle", "PointInStar", "AreaStar", "SelfCross_Twisted",
                          "SelfCross_SimpleStar"}) {
    const double ours = reporter.time["BM_" + std::string(job) + "_Ours"];
    const double boost = reporter.time["BM_" + std::string(job) + "_Boost"];
    if (ours > 0 && boost > 0) std::printf("%-22s ratio ours/Boost = %.2f\n", job, ours / boost);
  }
  benchmark::Shutdown();
  return 0;
}
