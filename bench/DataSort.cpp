// The data manager's float-key record sort against std::sort on the same input: a million
// heap records {links, int, double} in random order, sorted by the double through their
// pointer slots. Both results are checked before anything is timed; the ratio is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "CrossLibrary.h"
#include "UtyDataManager.h"

namespace {

struct TRecord {
  BaseObject link;
  int32_t id;
  double key;
};
constexpr int32_t kKeyOff = offsetof(TRecord, key);
constexpr int32_t kCount = 1000000;

// The records and their shuffled pointer order, made once.
struct TInput {
  std::vector<TRecord> records;
  std::vector<void*> order;
  TInput() : records(kCount) {
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> key(-1e6, 1e6);
    for (int32_t i = 0; i < kCount; ++i) records[static_cast<size_t>(i)] = {{}, i, key(rng)};
    for (TRecord& r : records) order.push_back(&r);
    std::shuffle(order.begin(), order.end(), rng);
  }
};
const TInput& Input() {
  static const TInput input;
  return input;
}

double KeyOf(const void* p) { return static_cast<const TRecord*>(p)->key; }

void Fill(TList& list, const std::vector<void*>& order) {
  list.SetCount(static_cast<int32_t>(order.size()));
  std::copy(order.begin(), order.end(), list.List());
}

void SortOurs(TList& list) { TUtyDataManager::Instance()->IncSortDataByFloatMember(&list, kKeyOff); }

void SortStd(std::vector<void*>& v) {
  std::sort(v.begin(), v.end(), [](const void* a, const void* b) { return KeyOf(a) < KeyOf(b); });
}

// std::sort with the same key caching that the data manager uses: (key, pointer) pairs,
// sorted, the pointers written back.
void SortStdDecorated(std::vector<void*>& v) {
  std::vector<std::pair<double, void*>> pairs;
  pairs.reserve(v.size());
  for (void* p : v) pairs.emplace_back(KeyOf(p), p);
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < v.size(); ++i) v[i] = pairs[i].second;
}

// All three sorts must give the same key sequence, ascending, over the same records.
bool ResultsAgree() {
  TList list;
  Fill(list, Input().order);
  SortOurs(list);
  std::vector<void*> v = Input().order;
  SortStd(v);
  std::vector<void*> d = Input().order;
  SortStdDecorated(d);
  for (size_t i = 0; i < d.size(); ++i)
    if (KeyOf(d[i]) != KeyOf(v[i])) return false;
  std::vector<void*> ours(list.List(), list.List() + list.Count());
  for (size_t i = 0; i < v.size(); ++i)
    if (KeyOf(ours[i]) != KeyOf(v[i])) return false;
  if (!std::is_sorted(ours.begin(), ours.end(), [](const void* a, const void* b) { return KeyOf(a) < KeyOf(b); }))
    return false;
  std::sort(ours.begin(), ours.end());
  std::sort(v.begin(), v.end());
  return ours == v;
}

void BM_DataManager_IncSortDataByFloatMember(benchmark::State& state) {
  TList list;
  for (auto _ : state) {
    state.PauseTiming();
    Fill(list, Input().order);
    state.ResumeTiming();
    SortOurs(list);
    benchmark::DoNotOptimize(list.List());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_DataManager_IncSortDataByFloatMember)->Unit(benchmark::kMillisecond);

void BM_StdSort_PointerByFloatKey(benchmark::State& state) {
  std::vector<void*> v;
  for (auto _ : state) {
    state.PauseTiming();
    v = Input().order;
    state.ResumeTiming();
    SortStd(v);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_StdSort_PointerByFloatKey)->Unit(benchmark::kMillisecond);

void BM_StdSort_DecoratedPairs(benchmark::State& state) {
  std::vector<void*> v;
  for (auto _ : state) {
    state.PauseTiming();
    v = Input().order;
    state.ResumeTiming();
    SortStdDecorated(v);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_StdSort_DecoratedPairs)->Unit(benchmark::kMillisecond);

// Console output plus the best real time per iteration of each benchmark, for the ratio.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) {
        const double t = r.GetAdjustedRealTime();
        auto [it, fresh] = times.emplace(r.benchmark_name(), t);
        if (!fresh) it->second = std::min(it->second, t);  // best of the repetitions
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  if (!ResultsAgree()) {
    std::fprintf(stderr, "the two sorts disagree\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ours = reporter.times.find("BM_DataManager_IncSortDataByFloatMember");
  for (const char* anchor : {"BM_StdSort_PointerByFloatKey", "BM_StdSort_DecoratedPairs"}) {
    const auto theirs = reporter.times.find(anchor);
    if (ours != reporter.times.end() && theirs != reporter.times.end() && theirs->second > 0)
      std::printf("ratio ours/%s = %.2f (below 1: ours is faster)\n", anchor, ours->second / theirs->second);
  }
  benchmark::Shutdown();
  return 0;
}
