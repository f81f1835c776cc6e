// Shared by the benchmarks: a console reporter that keeps the best real time per
// iteration of each benchmark (over repetitions) and prints ratios against anchors.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& aRuns) override {
    for (const Run& r : aRuns) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
      const double t = r.GetAdjustedRealTime();
      auto [it, added] = Times.emplace(r.run_name.str(), t);
      if (!added && t < it->second) it->second = t;
    }
    ConsoleReporter::ReportRuns(aRuns);
  }
  // Prints ours/anchor for each pair found.
  void PrintRatios(const std::vector<std::pair<std::string, std::string>>& aPairs) const {
    for (const auto& [ours, anchor] : aPairs) {
      const auto o = Times.find(ours), a = Times.find(anchor);
      if (o != Times.end() && a != Times.end() && a->second > 0)
        std::printf("ratio %s / %s = %.2f (below 1: ours is faster)\n", ours.c_str(), anchor.c_str(),
                    o->second / a->second);
    }
  }
  std::map<std::string, double> Times;
};
