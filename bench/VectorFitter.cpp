// Vector fitter against OpenCV and Boost.Geometry on the same inputs:
// - FitLine on a 1,000,000-pixel traced line (integer pixels, one pixel of jitter) against
//   cv::fitLine(DIST_L2), the same orthogonal least-squares fit. The directions are compared
//   first (OpenCV returns floats, so agreement is to float precision).
// - FitPolyLines_LeastSquare (tolerance 1.5) on a 1,000,000-point noisy curve against
//   boost::geometry::simplify (Douglas-Peucker, 1.5) on the same points: a timing scale only,
//   the rules differ; both output sizes are printed.
// Both anchors and ours run on one thread (none of them has a threaded form).
#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <cmath>
#include <cstdio>
#include <map>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "CrossLibrary.h"
#include "M2dManager.h"
#include "M2dVectorFitter.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;

constexpr int kPoints = 1'000'000;

struct TChain {
  PVecPoint head = nullptr, tail = nullptr;
};

TChain gLineChain, gCurveChain;
std::vector<cv::Point2f> gLinePts;
BLine gCurve;

void MakeInputs() {
  std::mt19937_64 rng(99);
  std::uniform_int_distribution<int> jitter(-1, 1);
  TM2dManager& m = *TM2dManager::Instance();
  // A traced line of slope 0.37: pixel (i, round(0.37 i) + jitter).
  for (int i = 0; i < kPoints; ++i) {
    const double x = i, y = std::nearbyint(0.37 * i) + jitter(rng);
    m.Add_VecPointList(gLineChain.head, gLineChain.tail, x, y);
    gLinePts.emplace_back(float(x), float(y));
  }
  // A slowly winding curve with noise, sampled 0.5 apart.
  std::normal_distribution<double> noise(0, 0.4);
  for (int i = 0; i < kPoints; ++i) {
    const double t = i * 0.5;
    const double x = t + 40 * std::sin(t / 300), y = 200 * std::sin(t / 900) + noise(rng);
    m.Add_VecPointList(gCurveChain.head, gCurveChain.tail, x, y);
    gCurve.push_back({x, y});
  }
}

struct TFit {
  double A, B, C;
  TFPoint s, e;
  int32_t n;
};

TFit OurLine() {
  TFit f{};
  TM2dVectorFitter::Instance()->FitLine(gLineChain.head, gLineChain.tail, f.A, f.B, f.C, f.s, f.e, f.n);
  return f;
}

cv::Vec4f CvLine() {
  cv::Vec4f line;
  cv::fitLine(gLinePts, line, cv::DIST_L2, 0, 0.01, 0.01);
  return line;
}

int32_t OurReduce() {
  PVecPoint h = nullptr, t = nullptr;
  int32_t pixelNum = 0, pointNum = 0;
  TM2dVectorFitter::Instance()->FitPolyLines_LeastSquare(gCurveChain.head, gCurveChain.tail, 1.5, h, t, pixelNum,
                                                         pointNum);
  TM2dManager::Instance()->Release_VecPointList(h, t);
  return pointNum;
}

size_t BoostReduce() {
  BLine out;
  bg::simplify(gCurve, out, 1.5);
  return out.size();
}

void BM_FitLine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OurLine());
}
void BM_CvFitLine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CvLine());
}
// One walk of the chain summing its coordinates: the memory floor of any pass over it.
void BM_ChainWalk(benchmark::State& state) {
  for (auto _ : state) {
    double sx = 0, sy = 0;
    for (PVecPoint p = gLineChain.head; p != nullptr; p = p->next) sx += p->XY.X, sy += p->XY.Y;
    benchmark::DoNotOptimize(sx + sy);
  }
}
void BM_FitPolyLines_LeastSquare(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OurReduce());
}
void BM_BoostSimplify(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(BoostReduce());
}
BENCHMARK(BM_FitLine)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_CvFitLine)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ChainWalk)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_FitPolyLines_LeastSquare)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_BoostSimplify)->Unit(benchmark::kMillisecond)->MinTime(1);

class TTimeReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) ms[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  MakeInputs();

  // The same line? Our direction is (B, -A) normalised; OpenCV's (vx, vy), up to sign.
  const TFit f = OurLine();
  const cv::Vec4f cvl = CvLine();
  const double len = std::hypot(f.A, f.B);
  const double cross = (f.B / len) * cvl[1] - (-f.A / len) * cvl[0];
  std::printf("FitLine on %d pixels: direction cross product with cv::fitLine %.3g (float output)\n", kPoints, cross);
  std::printf("FitPolyLines_LeastSquare keeps %d of %d points; bg::simplify keeps %zu (different rules)\n",
              OurReduce(), kPoints, BoostReduce());
  if (!(std::fabs(cross) < 1e-6)) {
    std::printf("line fits disagree; not timing\n");
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  TTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* anchor) {
    const double a = reporter.ms[ours], b = reporter.ms[anchor];
    if (a > 0 && b > 0) std::printf("%s %.2f ms, %s %.2f ms: ratio ours/anchor = %.2f (1 thread each)\n", ours, a, anchor, b, a / b);
  };
  ratio("BM_FitLine", "BM_CvFitLine");
  // FitLine walks the chain three times (sums and extremes, centred moments, projections).
  ratio("BM_FitLine", "BM_ChainWalk");
  ratio("BM_FitPolyLines_LeastSquare", "BM_BoostSimplify");
  benchmark::Shutdown();
  TM2dManager::Instance()->Release_VecPointList(gLineChain.head, gLineChain.tail);
  TM2dManager::Instance()->Release_VecPointList(gCurveChain.head, gCurveChain.tail);
  return 0;
}
