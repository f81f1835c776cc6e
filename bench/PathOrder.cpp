// XY path ordering: LinkPathByDoubleXY_QuadTree and LinkPathByDoubleXY on 10,000, 100,000
// and 1,000,000 uniform points in [0, 10^4]^2 and on a clustered set (100 clusters), against
// a greedy nearest-neighbour tour on a boost::geometry::index::rtree (rstar<16>, packed:
// nearest query from the current point, then remove the visited point). Prints the time of
// each, the ratios and the tour length relative to the rtree tour, and how many positions of
// LinkPathByDoubleXY's tour differ from the rtree's (the same greedy rule, so 0 barring
// ties). Then UncrossPathByDoubleXY on a 10,000-point linked tour: time and length saved.
// Everything is serial; each run gets a fresh copy of the input order.
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <random>
#include <vector>

#include "CrossLibrary.h"
#include "UtyDataManager.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BValue = std::pair<BPoint, int32_t>;

struct TRec {
  double X, Y;
  int32_t mark, id;
};
constexpr int32_t kX = offsetof(TRec, X), kY = offsetof(TRec, Y), kMark = offsetof(TRec, mark);

TUtyDataManager& DM() { return *TUtyDataManager::Instance(); }

std::vector<TRec> MakePoints(int32_t n, bool clustered) {
  std::mt19937_64 rng(uint64_t(n) * 7 + clustered);
  std::uniform_real_distribution<double> u(0, 1e4);
  std::normal_distribution<double> g(0, 30);
  std::vector<TRec> v(static_cast<size_t>(n));
  std::vector<std::pair<double, double>> centres(100);
  for (auto& c : centres) c = {u(rng), u(rng)};
  for (int32_t i = 0; i < n; ++i) {
    if (clustered) {
      const auto& c = centres[size_t(i) % centres.size()];
      v[size_t(i)] = {c.first + g(rng), c.second + g(rng), 0, i};
    } else {
      v[size_t(i)] = {u(rng), u(rng), 0, i};
    }
  }
  return v;
}

double Length(const std::vector<int32_t>& order, const std::vector<TRec>& v) {
  double len = 0;
  for (size_t i = 1; i < order.size(); ++i)
    len += std::hypot(v[size_t(order[i])].X - v[size_t(order[i - 1])].X, v[size_t(order[i])].Y - v[size_t(order[i - 1])].Y);
  return len;
}

std::vector<int32_t> RtreeTour(const std::vector<TRec>& v) {
  std::vector<BValue> values;
  for (const TRec& r : v) values.push_back({BPoint(r.X, r.Y), r.id});
  bgi::rtree<BValue, bgi::rstar<16>> tree(values.begin(), values.end());
  std::vector<int32_t> order{0};
  tree.remove(values[0]);
  std::vector<BValue> hit;
  while (!tree.empty()) {
    hit.clear();
    const TRec& c = v[size_t(order.back())];
    tree.query(bgi::nearest(BPoint(c.X, c.Y), 1), std::back_inserter(hit));
    tree.remove(hit[0]);
    order.push_back(hit[0].second);
  }
  return order;
}

std::vector<int32_t> OursTour(std::vector<TRec>& v, bool quadTree) {
  TList list;
  for (TRec& r : v) list.Add(&r);
  if (quadTree) DM().LinkPathByDoubleXY_QuadTree(&list, kX, kY, kMark, nullptr, nullptr);
  else DM().LinkPathByDoubleXY(&list, 0, list.Count() - 1, kX, kY, nullptr, nullptr, nullptr);
  std::vector<int32_t> order;
  for (int32_t i = 0; i < list.Count(); ++i) order.push_back(static_cast<TRec*>(list.Get(i))->id);
  return order;
}

template <class F>
double TimeMs(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Timed by hand (one run each, the larger sets take seconds); Google Benchmark is kept for
// its flags and for the uncrossing pass below.
void BM_UncrossPathByDoubleXY(benchmark::State& state) {
  std::vector<TRec> v = MakePoints(10000, false);
  std::vector<TRec*> linked;
  {
    TList list;
    for (TRec& r : v) list.Add(&r);
    DM().LinkPathByDoubleXY(&list, 0, list.Count() - 1, kX, kY, nullptr, nullptr, nullptr);
    for (int32_t i = 0; i < list.Count(); ++i) linked.push_back(static_cast<TRec*>(list.Get(i)));
  }
  double before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TList list;
    for (TRec* r : linked) list.Add(r);
    state.ResumeTiming();
    bool crossed = false;
    DM().UncrossPathByDoubleXY(&list, 0, list.Count() - 1, kX, kY, &after, crossed);
  }
  for (size_t i = 1; i < linked.size(); ++i)
    before += std::hypot(linked[i]->X - linked[i - 1]->X, linked[i]->Y - linked[i - 1]->Y);
  state.counters["length_before"] = before;
  state.counters["length_after"] = after;
  state.counters["saved_pct"] = 100 * (before - after) / before;
}
BENCHMARK(BM_UncrossPathByDoubleXY)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  std::printf("%-10s %9s | %10s %10s %10s | %8s %8s | %8s %8s | %s\n", "set", "points", "rtree ms", "link ms",
              "qtree ms", "link/rt", "qtree/rt", "len link", "len qt", "link positions differing from rtree");
  for (const bool clustered : {false, true})
    for (const int32_t n : {10000, 100000, 1000000}) {
      const std::vector<TRec> input = MakePoints(n, clustered);
      std::vector<int32_t> rt, link, qt;
      const double tRt = TimeMs([&] { rt = RtreeTour(input); });
      std::vector<TRec> a = input, b = input;
      const double tLink = TimeMs([&] { link = OursTour(a, false); });
      const double tQt = TimeMs([&] { qt = OursTour(b, true); });
      size_t differ = 0;
      for (size_t i = 0; i < rt.size(); ++i) differ += rt[i] != link[i];
      const double lRt = Length(rt, input);
      std::printf("%-10s %9d | %10.1f %10.1f %10.1f | %8.2f %8.2f | %8.4f %8.4f | %zu\n",
                  clustered ? "clustered" : "uniform", n, tRt, tLink, tQt, tLink / tRt, tQt / tRt,
                  Length(link, input) / lRt, Length(qt, input) / lRt, differ);
      std::fflush(stdout);
    }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
