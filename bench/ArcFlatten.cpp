// Arc flattening: ArcToPolyLine02 against OpenCV's cv::ellipse2Poly on the same 100,000
// arcs at the same point density. ellipse2Poly steps in whole degrees, so the arcs get the
// radius at which our chord-height rule also gives 360 steps per turn; both then emit about
// one point per degree. The runs are compared first (point counts, end points, distance of
// every point from the circle); the timing is normalised per point written. Prints ns per
// point and the ratios ours / cv::ellipse2Poly, for the single call and the batched form.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "CrossLibrary.h"
#include "M2dShapeDecoder.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr size_t kArcs = 100'000;

struct TArc {
  TFPoint c, s, e;  // centre, start, end (counter-clockwise)
  int startDeg, endDeg;
};

std::vector<TArc> gArcs;
double gRadius = 0;
std::unique_ptr<TConstFPoints> gBuffer = std::make_unique<TConstFPoints>();
size_t gOursPoints = 0, gCvPoints = 0;
// The arcs as the batched form takes them, and its output.
std::vector<TArcSpec> gSpecs;
std::vector<TFPoint> gBatchPoints;
std::vector<size_t> gBatchEnds;

// The radius at which the segmentation rule gives 360 steps per turn (one per degree).
double RadiusOfOneDegreeStep() {
  double lo = 0.01, hi = 1;
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    (TM2dShapeDecoder::Instance()->CircleSegmentAngle(mid) > kPi / 180 ? lo : hi) = mid;
  }
  return hi;
}

void MakeArcs() {
  gRadius = RadiusOfOneDegreeStep();
  std::mt19937_64 rng(4242);
  std::uniform_real_distribution<double> u(-100, 100);
  std::uniform_int_distribution<int> start(0, 359), sweep(10, 350);
  gArcs.resize(kArcs);
  for (TArc& a : gArcs) {
    a.c = {u(rng), u(rng)};
    a.startDeg = start(rng);
    a.endDeg = a.startDeg + sweep(rng);
    const double s = a.startDeg * kPi / 180, e = a.endDeg * kPi / 180;
    a.s = {a.c.X + gRadius * std::cos(s), a.c.Y + gRadius * std::sin(s)};
    a.e = {a.c.X + gRadius * std::cos(e), a.c.Y + gRadius * std::sin(e)};
  }
}

int32_t OursArc(const TArc& a) {
  int32_t n = 0;
  TM2dShapeDecoder::Instance()->ArcToPolyLine02(a.c, a.s, a.e, oCCW, 0, *gBuffer, n);
  return n;
}

void CvArc(const TArc& a, std::vector<cv::Point2d>& pts) {
  cv::ellipse2Poly(cv::Point2d(a.c.X, a.c.Y), cv::Size2d(gRadius, gRadius), 0, a.startDeg, a.endDeg, 1, pts);
}

// Compares the two runs of every arc; returns false when they do not describe the same arc.
bool CompareRuns() {
  std::vector<cv::Point2d> pts;
  size_t maxCountGap = 0;
  double worstRadial = 0, worstEnd = 0;
  size_t batchDiffer = 0, at = 0, index = 0;
  for (const TArc& a : gArcs) {
    const int32_t n = OursArc(a);
    const size_t end = gBatchEnds[index++];
    batchDiffer += end - at != size_t(n) || std::memcmp(gBatchPoints.data() + at, gBuffer->Items, sizeof(TFPoint) * size_t(n)) != 0;
    at = end;
    CvArc(a, pts);
    gOursPoints += size_t(n);
    gCvPoints += pts.size();
    maxCountGap = std::max<size_t>(maxCountGap, size_t(std::abs(long(n) - long(pts.size()))));
    const TConstFPoints& b = *gBuffer;
    for (int32_t i = 0; i < n; ++i)
      worstRadial = std::max(worstRadial, std::fabs(std::hypot(b[i].X - a.c.X, b[i].Y - a.c.Y) - gRadius));
    for (const cv::Point2d& p : pts)
      worstRadial = std::max(worstRadial, std::fabs(std::hypot(p.x - a.c.X, p.y - a.c.Y) - gRadius));
    worstEnd = std::max({worstEnd, std::hypot(b[0].X - pts.front().x, b[0].Y - pts.front().y),
                         std::hypot(b[n - 1].X - pts.back().x, b[n - 1].Y - pts.back().y)});
  }
  std::printf("agreement: radius %.6f: points ours %zu, OpenCV %zu, largest count gap per arc %zu; batched runs "
              "differing from the single call %zu of %zu\n", gRadius, gOursPoints, gCvPoints, maxCountGap, batchDiffer,
              gArcs.size());
  std::printf("largest distance of a point from the circle %.3g, largest end-point gap %.3g\n", worstRadial,
              worstEnd);
  // OpenCV works from a float sine table, so its points sit within ~1e-7 of the circle.
  return batchDiffer == 0 && maxCountGap <= 2 && worstRadial < 1e-6 && worstEnd < 1e-6;
}

void BM_ArcToPolyLine02(benchmark::State& state) {
  for (auto _ : state) {
    size_t n = 0;
    for (const TArc& a : gArcs) n += size_t(OursArc(a));
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gOursPoints));
}

void BM_CvEllipse2Poly(benchmark::State& state) {
  std::vector<cv::Point2d> pts;
  for (auto _ : state) {
    size_t n = 0;
    for (const TArc& a : gArcs) {
      CvArc(a, pts);
      n += pts.size();
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gCvPoints));
}

void BM_ArcsToPolyLines(benchmark::State& state) {
  for (auto _ : state) {
    gBatchPoints.clear();
    gBatchEnds.clear();
    TM2dShapeDecoder::Instance()->ArcsToPolyLines(gSpecs, gBatchPoints, gBatchEnds);
    benchmark::DoNotOptimize(gBatchPoints.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gOursPoints));
}

BENCHMARK(BM_ArcToPolyLine02)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ArcsToPolyLines)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CvEllipse2Poly)->Unit(benchmark::kMillisecond)->MinTime(2);

// Keeps the real time per point of every benchmark, in ns.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  TRatioReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> nsPerPoint;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if ((r.run_type != Run::RT_Iteration && !median) || r.error_occurred) continue;
      const std::string name = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
      const double points = double(name == "BM_CvEllipse2Poly" ? gCvPoints : gOursPoints);
      nsPerPoint[name] = r.GetAdjustedRealTime() * 1e6 / points;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  bench::PrintHeader("ArcToPolyLine02 against cv::ellipse2Poly; one thread each (per-call functions), output in cache");
  MakeArcs();
  for (const TArc& a : gArcs) gSpecs.push_back({a.c, a.s, a.e, oCCW});
  TM2dShapeDecoder::Instance()->ArcsToPolyLines(gSpecs, gBatchPoints, gBatchEnds);
  if (!CompareRuns()) {
    std::printf("the two flattenings disagree; no timing\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.nsPerPoint["BM_ArcToPolyLine02"], cv = reporter.nsPerPoint["BM_CvEllipse2Poly"];
  const double batch = reporter.nsPerPoint["BM_ArcsToPolyLines"];
  if (ours > 0 && cv > 0) {
    std::printf("ArcToPolyLine02 %.2f ns/point, ArcsToPolyLines %.2f ns/point, cv::ellipse2Poly %.2f ns/point\n", ours,
                batch, cv);
    std::printf("ratio ours/cv::ellipse2Poly = %.2f (below 1: ours is faster)\n", ours / cv);
    if (batch > 0) std::printf("ratio batch/cv::ellipse2Poly = %.2f (below 1: ours is faster)\n", batch / cv);
  }
  benchmark::Shutdown();
  return 0;
}
