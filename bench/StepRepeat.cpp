// Step-and-repeat of outlines: StepRepeat_TDynDynFPoints on 1,000 polygons of 1,000 points
// (datum (3, 4), 37 degrees, mirror, shift (10, -2)) against cv::transform with the same
// placement as a 2 x 3 matrix on CV_64FC2, one Mat per polygon. The results are compared
// first (largest difference, and how many points differ by 1e-9 or more); both transform in
// place on each run. OpenCV runs at one thread and at its default; ours is serial.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CrossLibrary.h"
#include "M2dStepRepeater.h"

namespace {

constexpr int kPolygons = 1000, kPoints = 1000;
TDynDynFPoints gPolygons;
std::vector<cv::Mat> gMats;
cv::Matx23d gMatrix;
TStepRepeat gPlacement;

void MakeInput() {
  std::mt19937_64 rng(21);
  std::uniform_real_distribution<double> u(-100, 100);
  gPolygons.assign(kPolygons, TDynFPoints(kPoints));
  for (auto& p : gPolygons)
    for (auto& q : p) q = {u(rng), u(rng)};
  gPlacement = TM2dStepRepeater::Instance()->GetStepRepeatInfo2({3, 4}, 37, 1, {10, -2});
  // P' = D + S + M R (P - D): x' = -(c dx - s dy), y' = s dx + c dy, so the matrix is
  // [[-c, s, tx], [s, c, ty]] with t = D + S - M R D.
  const double r = 37 * 3.14159265358979323846 / 180, c = std::cos(r), s = std::sin(r);
  const double dx = 3, dy = 4;
  gMatrix = cv::Matx23d(-c, s, dx + 10 - (-(c * dx - s * dy)), s, c, dy - 2 - (s * dx + c * dy));
}

void CopyToMats() {
  gMats.clear();
  for (const auto& p : gPolygons) {
    cv::Mat m(kPoints, 1, CV_64FC2);
    std::memcpy(m.ptr<double>(), p.data(), sizeof(TFPoint) * p.size());
    gMats.push_back(m);
  }
}

void BM_StepRepeat_TDynDynFPoints(benchmark::State& state) {
  TDynDynFPoints work = gPolygons;
  for (auto _ : state) {
    TM2dStepRepeater::Instance()->StepRepeat_TDynDynFPoints(work, gPlacement);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons * kPoints);
}

void BM_CvTransform(benchmark::State& state) {
  cv::setNumThreads(static_cast<int>(state.range(0)));
  CopyToMats();
  for (auto _ : state) {
    for (cv::Mat& m : gMats) cv::transform(m, m, gMatrix);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons * kPoints);
  cv::setNumThreads(-1);
}

BENCHMARK(BM_StepRepeat_TDynDynFPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CvTransform)->Arg(1)->Arg(-1)->Unit(benchmark::kMillisecond);

class TRatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  MakeInput();
  TDynDynFPoints ours = gPolygons;
  TM2dStepRepeater::Instance()->StepRepeat_TDynDynFPoints(ours, gPlacement);
  CopyToMats();
  double maxDiff = 0;
  size_t differ = 0;
  for (int i = 0; i < kPolygons; ++i) {
    cv::transform(gMats[size_t(i)], gMats[size_t(i)], gMatrix);
    const double* cvp = gMats[size_t(i)].ptr<double>();
    for (int k = 0; k < kPoints; ++k) {
      const double d = std::max(std::fabs(ours[size_t(i)][size_t(k)].X - cvp[2 * k]),
                                std::fabs(ours[size_t(i)][size_t(k)].Y - cvp[2 * k + 1]));
      maxDiff = std::max(maxDiff, d);
      differ += d >= 1e-9;
    }
  }
  std::printf("points %d: largest difference %.3g, points differing by 1e-9 or more: %zu\n", kPolygons * kPoints,
              maxDiff, differ);

  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double o = reporter.ms["BM_StepRepeat_TDynDynFPoints"];
  const double c1 = reporter.ms["BM_CvTransform/1"], cd = reporter.ms["BM_CvTransform/-1"];
  if (o > 0 && c1 > 0 && cd > 0)
    std::printf("ratio ours/cv::transform: %.2f at one thread, %.2f against its default threads (below 1: ours is faster)\n",
                o / c1, o / cd);
  benchmark::Shutdown();
  return 0;
}
