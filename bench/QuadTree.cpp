// Quadtree index: build over 1,000,000 random boxes in the unit square (sides up to 0.002;
// 8 objects per leaf, minimum width 1e-3) and 100,000 window queries of three sizes (sides
// 0.001, 0.01 and 0.05), against boost::geometry::index::rtree with rstar<16> (inserted one
// by one, and built by the packing constructor). Our query collects the leaves, reads their
// objects, removes the duplicates and keeps those meeting the window, which is what the
// rtree's intersects query returns; the object sets are compared per query first. Both
// sides are serial.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CrossLibrary.h"
#include "M2dQuadTreeManager.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BValue = std::pair<BBox, int32_t>;
using BTree = bgi::rtree<BValue, bgi::rstar<16>>;

constexpr int32_t kBoxes = 1'000'000, kQueries = 100'000;
const double kWindowSides[3] = {0.001, 0.01, 0.05};
std::vector<TFRect> gBoxes;
std::vector<TFRect> gWindows[3];

TM2dQuadTreeManager& QT() { return *TM2dQuadTreeManager::Instance(); }
// TFRect lists left, top, right, bottom with y pointing up, while a Boost box takes its minimum
// corner first, hence Left with Bottom and then Right with Top.
BBox ToBoost(const TFRect& r) { return BBox({r.Left, r.Bottom}, {r.Right, r.Top}); }

void MakeInput() {
  std::mt19937_64 rng(31);
  std::uniform_real_distribution<double> u(0, 1), s(0, 0.002);
  for (int32_t i = 0; i < kBoxes; ++i) {
    // The lower left corner stays below 0.998 and the sides below 0.002, so a box cannot leave the
    // unit square that TTree gives its root. In the braces the top side is drawn before the right
    // one, since such lists are evaluated left to right.
    const double x = u(rng) * 0.998, y = u(rng) * 0.998;
    gBoxes.push_back({x, y + s(rng), x + s(rng), y});
  }
  for (int k = 0; k < 3; ++k)
    for (int32_t i = 0; i < kQueries; ++i) {
      // The corner is limited to 1 - w so that the whole window lies in the unit square; with w =
      // 0.05 it falls between 0 and 0.95.
      const double w = kWindowSides[k], x = u(rng) * (1 - w), y = u(rng) * (1 - w);
      gWindows[k].push_back({x, y + w, x + w, y});
    }
}

struct TTree {
  TQuadTreeNode root;
  TTree() {
    QT().InitialQuadTreeRoot(root, {0, 1, 1, 0}, 8, 1e-3);
    // The box index i goes in with the object, and QueryOurs counts on reading it back from
    // qtDummy1.
    for (int32_t i = 0; i < kBoxes; ++i) QT().AddObject_ByObjMinMax(root, gBoxes[size_t(i)], nullptr, i, 0);
  }
  ~TTree() { QT().ReleaseQuadTreeRoot(root); }
};

// The comparisons include equality, so boxes that only touch the window count, as they do for
// bgi::intersects: a box ending at x = 0.5 meets a window starting there if their y ranges meet
// too.
bool Meets(const TFRect& b, const TFRect& w) {
  return b.Right >= w.Left && b.Left <= w.Right && b.Top >= w.Bottom && b.Bottom <= w.Top;
}

// The caller's side of a query: the objects of the returned leaves that meet the window,
// each once (a stamp per object marks the ones already taken by this query).
std::vector<uint32_t> gStamp(kBoxes, 0);
// Raised before each query, so the first one runs as number 1 and the initial stamps of 0 mark
// nothing as taken. This saves clearing a million stamps per query. Counter and stamps are shared
// by all calls, so queries must not run at the same time.
uint32_t gQueryNo = 0;
void QueryOurs(const TQuadTreeNode& root, const TFRect& w, TQuadTreeNodeList& leaves, std::vector<int32_t>& out) {
  out.clear();
  ++gQueryNo;
  QT().Get_TQuadTreeNodeList_IntersectMinMax(root, w, &leaves);
  for (int32_t i = 0; i < leaves.Count(); ++i) {
    TList& objs = *static_cast<PQuadTreeNode>(leaves.List()[i])->nodeObjects;
    for (int32_t k = 0; k < objs.Count(); ++k) {
      const auto& o = *static_cast<const TQtObject*>(objs.List()[k]);
      // A reference, so the assignment below reaches gStamp. A box that fails Meets is not stamped
      // and is simply tested again if another leaf holds it; the answer is the same.
      uint32_t& stamp = gStamp[size_t(o.qtDummy1)];
      if (stamp != gQueryNo && Meets(o.qtMinMax, w)) {
        stamp = gQueryNo;
        out.push_back(o.qtDummy1);
      }
    }
  }
}

void QueryBoost(const BTree& t, const TFRect& w, std::vector<BValue>& hits, std::vector<int32_t>& out) {
  hits.clear();
  out.clear();
  t.query(bgi::intersects(ToBoost(w)), std::back_inserter(hits));
  for (const BValue& v : hits) out.push_back(v.second);
  // The rtree returns hits in its own order; sorting the indices lets main compare whole results
  // with !=. QueryOurs leaves its output in leaf order, so main sorts that itself.
  std::sort(out.begin(), out.end());
}

BTree BuildInserted() {
  BTree t;
  for (int32_t i = 0; i < kBoxes; ++i) t.insert({ToBoost(gBoxes[size_t(i)]), i});
  return t;
}
BTree BuildPacked() {
  std::vector<BValue> v;
  v.reserve(size_t(kBoxes));
  for (int32_t i = 0; i < kBoxes; ++i) v.push_back({ToBoost(gBoxes[size_t(i)]), i});
  // The range constructor is what selects Boost's packing algorithm; calling insert in a loop
  // would build the other tree. Filling v is part of the measured build.
  return BTree(v.begin(), v.end());
}

void BM_QuadTreeBuild(benchmark::State& state) {
  for (auto _ : state) {
    // The destructor runs at the end of each iteration, so releasing the tree is timed along with
    // building it.
    TTree t;
    benchmark::DoNotOptimize(t.root.nodeChilds);
  }
}
void BM_RtreeInsertBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BuildInserted().size());
}
void BM_RtreePackBuild(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BuildPacked().size());
}

// These point to trees that live in main. They must be set before the benchmarks run, because the
// query benchmarks dereference them unchecked.
TTree* gOurTree = nullptr;
BTree* gInserted = nullptr;
BTree* gPacked = nullptr;

void BM_QuadTreeQuery(benchmark::State& state) {
  TQuadTreeNodeList leaves;
  std::vector<int32_t> out;
  size_t total = 0;
  for (auto _ : state)
    for (const TFRect& w : gWindows[state.range(0)]) {
      QueryOurs(gOurTree->root, w, leaves, out);
      total += out.size();
    }
  benchmark::DoNotOptimize(total);
}
void BM_RtreeQuery(benchmark::State& state) {
  const BTree& t = state.range(1) == 0 ? *gInserted : *gPacked;
  std::vector<BValue> hits;
  std::vector<int32_t> out;
  size_t total = 0;
  for (auto _ : state)
    for (const TFRect& w : gWindows[state.range(0)]) {
      QueryBoost(t, w, hits, out);
      total += out.size();
    }
  benchmark::DoNotOptimize(total);
}

BENCHMARK(BM_QuadTreeBuild)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RtreeInsertBuild)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RtreePackBuild)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QuadTreeQuery)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);
// The first argument picks the window size and the second the tree, 0 for inserted and 1 for
// packed, giving six runs. The fixed iteration count adds /iterations:1 to the run names, and the
// lookups in main include it.
BENCHMARK(BM_RtreeQuery)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

class TRatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    // Aggregates and failed runs are left out. The adjusted time is in the unit of the benchmark,
    // here milliseconds throughout, so the times can be divided by each other directly.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  MakeInput();
  TTree ours;
  BTree inserted = BuildInserted(), packed = BuildPacked();
  gOurTree = &ours, gInserted = &inserted, gPacked = &packed;
  int32_t depth, leaves, items;
  QT().GetNodeDepthAndNum(ours.root, depth, leaves, items);
  std::printf("quadtree: depth %d, %d leaves, %d items for %d boxes\n", depth, leaves, items, kBoxes);
  {
    TQuadTreeNodeList nodes;
    std::vector<BValue> hits;
    std::vector<int32_t> a, b, c;
    for (int k = 0; k < 3; ++k) {
      size_t differ = 0, found = 0;
      for (const TFRect& w : gWindows[k]) {
        QueryOurs(ours.root, w, nodes, a);
        std::sort(a.begin(), a.end());
        QueryBoost(inserted, w, hits, b);
        QueryBoost(packed, w, hits, c);
        // A window adds one for each rtree whose set differs from ours, so 0, 1 or 2.
        differ += (a != b) + (a != c);
        found += a.size();
      }
      std::printf("windows of side %g: %zu objects found in all, queries whose sets differ: %zu\n",
                  kWindowSides[k], found, differ);
    }
  }
  benchmark::Initialize(&argc, argv);
  TRatioReporter r;
  benchmark::RunSpecifiedBenchmarks(&r);
  const double b = r.ms["BM_QuadTreeBuild/iterations:1"];
  std::printf("build ratio ours/rtree insert %.2f, ours/rtree packing %.2f\n",
              b / r.ms["BM_RtreeInsertBuild/iterations:1"], b / r.ms["BM_RtreePackBuild/iterations:1"]);
  for (int k = 0; k < 3; ++k) {
    const std::string s = std::to_string(k);
    // For k = 2 the keys are BM_QuadTreeQuery/2/iterations:1 and BM_RtreeQuery/2/0/iterations:1 or
    // BM_RtreeQuery/2/1/iterations:1. They must match the generated names exactly, since
    // operator[] answers an unknown name with 0.
    const double q = r.ms["BM_QuadTreeQuery/" + s + "/iterations:1"];
    std::printf("query side %g: ratio ours/rtree insert %.2f, ours/rtree packing %.2f\n", kWindowSides[k],
                q / r.ms["BM_RtreeQuery/" + s + "/0/iterations:1"], q / r.ms["BM_RtreeQuery/" + s + "/1/iterations:1"]);
  }
  benchmark::Shutdown();
  return 0;
}
