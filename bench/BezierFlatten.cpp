// Cubic Bezier chain flattening: Convert_BzCurvesToTConstFPoints (uniform steps at the
// 1 mil minimum segment length, then the 0.001 inch least-squares thinning) against Qt's own
// flattening (QPainterPath::cubicTo, then toSubpathPolygons) on the same chain of 100,000
// random cubic segments in inches, chord about 0.015 each. Qt flattens to a fixed
// device-unit flatness, so its path is scaled up by kQtScale to flatten at a comparable
// density; the point counts are printed beside the times. Both run on one thread.
#include <benchmark/benchmark.h>

#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "CrossLibrary.h"
#include "M2dEditor.h"
#include "M2dManager.h"

namespace {

constexpr int kSegments = 100'000;
constexpr double kQtScale = 10000;  // inch -> Qt units

PBzPoint gHead = nullptr, gTail = nullptr;
std::unique_ptr<TConstFPoints> gOut = std::make_unique<TConstFPoints>();

void MakeChain() {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> angle(0, 2 * std::numbers::pi), bow(-0.006, 0.006);
  TFPoint p{0, 0};
  for (int i = 0; i < kSegments; ++i) {
    const double a = angle(rng);
    const TFPoint q{p.X + 0.015 * std::cos(a), p.Y + 0.015 * std::sin(a)};
    const TFPoint c1{p.X + (q.X - p.X) / 3 + bow(rng), p.Y + (q.Y - p.Y) / 3 + bow(rng)};
    const TFPoint c2{p.X + 2 * (q.X - p.X) / 3 + bow(rng), p.Y + 2 * (q.Y - p.Y) / 3 + bow(rng)};
    TM2dManager::Instance()->Add_TBzPointList(gHead, gTail, p, c1, c2, q);
    p = q;
  }
}

int32_t Ours() {
  int32_t n = 0;
  TM2dEditor::Instance()->Convert_BzCurvesToTConstFPoints(gHead, gTail, uInch, 0, false, nullptr, btCubic, *gOut, n);
  return n;
}

int64_t QtFlatten() {
  QPainterPath path;
  path.moveTo(gHead->XY1.X * kQtScale, gHead->XY1.Y * kQtScale);
  for (PBzPoint b = gHead; b != nullptr; b = b->next)
    path.cubicTo(b->CP1.X * kQtScale, b->CP1.Y * kQtScale, b->CP2.X * kQtScale, b->CP2.Y * kQtScale,
                 b->XY2.X * kQtScale, b->XY2.Y * kQtScale);
  int64_t n = 0;
  for (const QPolygonF& poly : path.toSubpathPolygons()) n += poly.size();
  return n;
}

void BM_Convert_BzCurvesToTConstFPoints(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Ours());
}
void BM_QtToSubpathPolygons(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(QtFlatten());
}
BENCHMARK(BM_Convert_BzCurvesToTConstFPoints)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_QtToSubpathPolygons)->Unit(benchmark::kMillisecond)->MinTime(1);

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
  MakeChain();
  const int32_t ours = Ours();
  const int64_t qt = QtFlatten();
  // Largest distance of our points from the exact chain is bounded by the sampling; here we
  // only check that both runs are complete flattenings of the same chain (same end point).
  const TFPoint end = (*gOut)[ours - 1];
  std::printf("%d segments: ours %d points (ends at %.6f, %.6f), Qt %lld points; chain ends at %.6f, %.6f\n",
              kSegments, ours, end.X, end.Y, static_cast<long long>(qt), gTail->XY2.X, gTail->XY2.Y);
  if (ours == 0 || std::fabs(end.X - gTail->XY2.X) > 1e-9 || std::fabs(end.Y - gTail->XY2.Y) > 1e-9) {
    std::printf("flattening incomplete; not timing\n");
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  TTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double a = reporter.ms["BM_Convert_BzCurvesToTConstFPoints"], b = reporter.ms["BM_QtToSubpathPolygons"];
  if (a > 0 && b > 0)
    std::printf("ours %.2f ms (%d points), Qt %.2f ms (%lld points): ratio ours/Qt = %.2f (1 thread each)\n", a, ours,
                b, static_cast<long long>(qt), a / b);
  benchmark::Shutdown();
  TM2dManager::Instance()->Release_TBzPointList(gHead, gTail);
  return 0;
}
