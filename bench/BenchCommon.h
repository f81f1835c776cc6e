// What every benchmark states beside its times: the compile flags of both sides, the
// threads each side runs on, the instruction set our kernels dispatch to, and the ratios of
// matching runs (same thread setting) at the end.
#pragma once

#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/core.hpp>
#pragma GCC diagnostic pop

#include <hwy/targets.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RastRowBand.h"
#include "RastSimd.h"

namespace bench {

// OpenCV's own thread count before anything changes it: its real pool. cv::setNumThreads(0)
// would turn the pool off, so "default" restores this number instead.
inline int OpenCVDefaultThreads() {
  static const int threads = cv::getNumThreads();
  return threads;
}

// The two thread settings every raster benchmark runs at: 1 = one thread each side;
// 0 = each side's default (ours on every core, OpenCV's pool).
inline void UseThreads(int64_t aSetting) {
  SetRastThreadCount(aSetting == 1 ? 1 : 0);
  cv::setNumThreads(aSetting == 1 ? 1 : OpenCVDefaultThreads());
}

inline const char* ThreadLabel(int64_t aSetting) { return aSetting == 1 ? "1 thread each" : "default threads"; }

// The lines of OpenCV's build information that say how it was compiled and threaded.
inline void PrintHeader(const char* aName) {
  (void)OpenCVDefaultThreads();
  std::printf("== %s ==\n", aName);
  std::printf("ours: %s\n", CROSS_BENCH_FLAGS);
  std::printf("ours: SIMD target %s (of", hwy::TargetName(RastSimdTarget()));
  for (const int64_t t : hwy::SupportedAndGeneratedTargets()) std::printf(" %s", hwy::TargetName(t));
  SetRastThreadCount(0);
  std::printf("); default threads %d (oneTBB)\n", RastThreadsInUse());
  std::istringstream info(cv::getBuildInformation());
  for (std::string line; std::getline(info, line);) {
    const auto has = [&](const char* s) { return line.find(s) != std::string::npos; };
    if (has("Version control") || has("C++ flags (Release)") || has("Baseline:") || has("Dispatched code") ||
        has("requested:") || has("Parallel framework") || has("C++ Compiler:")) {
      line.erase(0, line.find_first_not_of(' '));
      std::printf("OpenCV: %s\n", line.c_str());
    }
  }
  std::printf("OpenCV: version %s, default threads %d\n", CV_VERSION, OpenCVDefaultThreads());
}

// Console output plus the best real time of each run over its repetitions (medians when
// only aggregates are reported).
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& aRuns) override {
    for (const Run& r : aRuns) {
      const bool single = r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!single && !median) continue;
      const double t = r.GetAdjustedRealTime();
      // Names without the "/min_time:..." that a run's own minimum time appends.
      std::string name = r.run_name.str();
      if (const size_t cut = name.find("/min_time:"); cut != std::string::npos) name.erase(cut);
      auto [it, fresh] = Times.emplace(name, t);
      if (!fresh && single) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(aRuns);
  }
  // Prints ours / anchor when both ran.
  void Ratio(const std::string& aOurs, const std::string& aAnchor, const std::string& aLabel) const {
    const auto o = Times.find(aOurs), a = Times.find(aAnchor);
    if (o != Times.end() && a != Times.end() && a->second > 0)
      std::printf("ratio %s = %.2f (below 1: ours is faster)\n", aLabel.c_str(), o->second / a->second);
  }
  std::map<std::string, double> Times;
};

}  // namespace bench
