// A table of jobs, each ours against an anchor on the same input, run at one thread and at
// each side's default, timed by hand (resets untimed), with ns per pixel and the ratios
// printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "RastRowBand.h"

namespace bench {

struct TJob {
  std::string Name;
  int64_t Pixels;
  std::function<void()> Ours, Theirs;  // Theirs may be empty: no anchor
  std::function<void()> Reset;         // restores in-place inputs before each run (not timed)
  int Iterations = 3;
};

inline std::vector<TJob>& Jobs() {
  static std::vector<TJob> jobs;
  return jobs;
}

inline int64_t CountDiff(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return -1;
  cv::Mat d = a.reshape(1) != b.reshape(1);
  return cv::countNonZero(d);
}

inline void RunJob(benchmark::State& state, const TJob* job, bool ours, int64_t threads) {
  UseThreads(threads);
  for (auto _ : state) {
    if (job->Reset) job->Reset();
    const auto t0 = std::chrono::steady_clock::now();
    (ours ? job->Ours : job->Theirs)();
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  UseThreads(0);
  state.SetItemsProcessed(state.iterations() * job->Pixels);
}

// Registers every job, runs them and prints the table; jobs more than aFlag times slower
// than their anchor (at one thread) are listed at the end.
inline int RunJobs(int argc, char** argv, const char* aTitle, double aFlag) {
  PrintHeader(aTitle);
  benchmark::Initialize(&argc, argv);
  const char* sides[4] = {"ours/1", "ours/default", "opencv/1", "opencv/default"};
  for (const TJob& job : Jobs())
    for (int s = 0; s < 4; ++s) {
      if (s >= 2 && !job.Theirs) continue;
      benchmark::RegisterBenchmark((job.Name + " " + sides[s]).c_str(), RunJob, &job, s < 2, s % 2 == 0 ? 1 : 0)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(job.Iterations)
          ->UseManualTime();
    }
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-28s %10s %10s %10s %10s %8s %8s\n", "ns per pixel", sides[0], sides[1], sides[2], sides[3],
              "ratio 1", "ratio def");
  std::vector<std::string> slow;
  for (const TJob& job : Jobs()) {
    double ns[4] = {0, 0, 0, 0};
    for (int s = 0; s < 4; ++s) {
      const auto it = reporter.Times.find(job.Name + " " + sides[s] + "/iterations:" + std::to_string(job.Iterations) +
                                          "/manual_time");
      if (it != reporter.Times.end()) ns[s] = it->second * 1e6 / static_cast<double>(job.Pixels);
    }
    const double r1 = ns[2] > 0 ? ns[0] / ns[2] : 0, rd = ns[3] > 0 ? ns[1] / ns[3] : 0;
    std::printf("%-28s %10.3f %10.3f %10.3f %10.3f %8.2f %8.2f\n", job.Name.c_str(), ns[0], ns[1], ns[2], ns[3], r1, rd);
    if (r1 > aFlag) slow.push_back(job.Name);
  }
  std::printf("ratio = ours / OpenCV at one thread and at each side's default (below 1: ours is faster; 0: no anchor)\n");
  std::printf("more than %.0fx slower than the anchor at one thread:", aFlag);
  for (const std::string& s : slow) std::printf(" %s;", s.c_str());
  std::printf("%s\n", slow.empty() ? " none" : "");
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
