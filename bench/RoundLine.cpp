// Round-ended thick lines: 100,000 RndLineToPolygon calls on random segments of length
// 0.05 .. 0.5 and width 0.01 against the same segments through Clipper's ClipperOffset
// (jtRound / etOpenRound, coordinates x 1e6, delta 5000, ArcTolerance 6.25 = the decoder's
// chord height 5e-5 / 8, so both flatten the ends at about the same density). The outline
// areas are compared first (within 0.1 %, Clipper rounds to integer coordinates); point
// counts are printed beside the times. Both run on one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <polyclipping/clipper.hpp>
#include <random>
#include <string>
#include <vector>

#include "CrossLibrary.h"
#include "M2dShapeDecoder.h"

namespace {

// Draws a fixed set of random segments into gSegments, turns each into a polygon by both routes
// and times them only if their areas agree. MakeSegments must run first, since the check in main
// and both benchmarks loop over gSegments. Ours writes into the one shared buffer gOut, so its
// points have to be read before the next call. The reporter keeps the measured times so that main
// can print their ratio.
constexpr int kLines = 100'000;
constexpr double kWidth = 0.01, kScale = 1e6;

struct TSegment {
  double sx, sy, ex, ey;
};
std::vector<TSegment> gSegments;
std::unique_ptr<TConstFPoints> gOut = std::make_unique<TConstFPoints>();

void MakeSegments() {
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> pos(-10, 10), len(0.05, 0.5), angle(0, 2 * 3.141592653589793);
  for (int i = 0; i < kLines; ++i) {
    const double x = pos(rng), y = pos(rng), l = len(rng), a = angle(rng);
    gSegments.push_back({x, y, x + l * std::cos(a), y + l * std::sin(a)});
  }
}

// Shoelace sum, with the modulo closing the ring from the last point to the first. The unit square
// (0,0), (1,0), (1,1), (0,1) gives (0 + 1 + 1 + 0) / 2 = 1. Clockwise order gives a negative
// result, and n = 0 gives 0 because the loop never runs.
double Area(const TFPoint* p, int32_t n) {
  double s = 0;
  for (int32_t i = 0; i < n; ++i) s += p[i].X * p[(i + 1) % n].Y - p[i].Y * p[(i + 1) % n].X;
  return s / 2;
}

int32_t Ours(const TSegment& s) {
  int32_t n = 0;
  TM2dShapeDecoder::Instance()->RndLineToPolygon(s.sx, s.sy, s.ex, s.ey, kWidth, nullptr, 0, *gOut, n);
  return n;
}

ClipperLib::Paths ClipperLine(ClipperLib::ClipperOffset& co, const TSegment& s) {
  ClipperLib::Path line{{ClipperLib::cInt(std::llround(s.sx * kScale)), ClipperLib::cInt(std::llround(s.sy * kScale))},
                        {ClipperLib::cInt(std::llround(s.ex * kScale)), ClipperLib::cInt(std::llround(s.ey * kScale))}};
  // The offsetter is reused between calls, so the previous segment has to be dropped or it would
  // be offset again with this one. ArcTolerance survives Clear, which is why callers set it once.
  co.Clear();
  co.AddPath(line, ClipperLib::jtRound, ClipperLib::etOpenRound);
  ClipperLib::Paths out;
  // The offset is applied on both sides of the line, so it takes half the width: 0.01 / 2 * 1e6 =
  // 5000.
  co.Execute(out, kWidth / 2 * kScale);
  return out;
}

void BM_RndLineToPolygon(benchmark::State& state) {
  for (auto _ : state) {
    int64_t points = 0;
    for (const TSegment& s : gSegments) points += Ours(s);
    // Using the sum keeps the compiler from discarding the calls as dead work.
    benchmark::DoNotOptimize(points);
  }
}
void BM_ClipperOffset(benchmark::State& state) {
  ClipperLib::ClipperOffset co;
  co.ArcTolerance = 6.25;
  for (auto _ : state) {
    int64_t points = 0;
    for (const TSegment& s : gSegments)
      for (const ClipperLib::Path& p : ClipperLine(co, s)) points += int64_t(p.size());
    benchmark::DoNotOptimize(points);
  }
}
BENCHMARK(BM_RndLineToPolygon)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_ClipperOffset)->Unit(benchmark::kMillisecond)->MinTime(1);

class TTimeReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    // Errored runs and aggregates such as means are skipped. The key is the bare function name
    // because MinTime adds a suffix to the full benchmark name, which the lookups in main would
    // then miss.
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) ms[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  MakeSegments();
  ClipperLib::ClipperOffset co;
  co.ArcTolerance = 6.25;
  int64_t ourPoints = 0, clipperPoints = 0, differ = 0;
  for (const TSegment& s : gSegments) {
    const int32_t n = Ours(s);
    ourPoints += n;
    const double ours = Area(gOut->Items, n);
    double theirs = 0;
    for (const ClipperLib::Path& p : ClipperLine(co, s)) {
      clipperPoints += int64_t(p.size());
      // Lengths were scaled by kScale, so areas come back through its square.
      theirs += ClipperLib::Area(p) / (kScale * kScale);
    }
    // The bool adds 0 or 1. A 0.5 long line covers about 0.5 * 0.01 + pi * 0.005^2 = 0.00508, so
    // about 5e-6 is tolerated. Our area keeps its sign, so an outline running the opposite way to
    // Clipper's also counts as differing.
    differ += std::fabs(ours - theirs) > 1e-3 * std::fabs(theirs);
  }
  std::printf("%d lines: outline areas differing by more than 0.1%%: %lld; points: ours %lld, Clipper %lld\n", kLines,
              static_cast<long long>(differ), static_cast<long long>(ourPoints), static_cast<long long>(clipperPoints));
  if (differ != 0) {
    std::printf("results disagree; not timing\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  TTimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double a = reporter.ms["BM_RndLineToPolygon"], b = reporter.ms["BM_ClipperOffset"];
  // Indexing the map gives 0 for a benchmark that was filtered out or failed, so the test also
  // prevents a division by zero.
  if (a > 0 && b > 0) std::printf("ours %.2f ms, Clipper %.2f ms: ratio ours/Clipper = %.2f (1 thread each)\n", a, b, a / b);
  benchmark::Shutdown();
  return 0;
}
