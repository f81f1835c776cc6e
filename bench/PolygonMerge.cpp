// Merging holes into their outline: MergePolygons with a zero gap against CGAL's
// connect_holes on the same job, a 100 x 100 outline with a 30 x 30 grid of 1 x 1 square
// holes (901 polygons). Both are single-threaded. Before timing, our result is checked to be
// one polygon of area 10,000 - 900 with no proper self-crossing, and CGAL's output size and
// area are printed beside it. Prints both times and the ratio ours / CGAL.
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_with_holes_2.h>
#include <CGAL/connect_holes.h>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "CrossLibrary.h"
#include "M2dPolygonManager.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using CPolygon = CGAL::Polygon_2<K>;
using CPolygonWithHoles = CGAL::Polygon_with_holes_2<K>;

TM2dPolygonManager& P() { return *TM2dPolygonManager::Instance(); }

TDynFPoints Square(double x0, double y0, double side) {
  return {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

TDynDynFPoints gSet;
CPolygonWithHoles gCgalInput;

void MakeInputs() {
  gSet.push_back(Square(0, 0, 100));
  CPolygon outline;
  for (const TFPoint& p : gSet[0]) outline.push_back(K::Point_2(p.X, p.Y));
  gCgalInput = CPolygonWithHoles(outline);
  for (int row = 0; row < 30; ++row)
    for (int col = 0; col < 30; ++col) {
      const TDynFPoints hole = Square(3 + 3.2 * col, 3 + 3.2 * row, 1);
      gSet.push_back(hole);
      CPolygon h;  // CGAL wants holes clockwise
      for (auto it = hole.rbegin(); it != hole.rend(); ++it) h.push_back(K::Point_2(it->X, it->Y));
      gCgalInput.add_hole(h);
    }
}

TDynDynFPoints OursOnce() {
  TDynDynFPoints set = gSet, merged;
  P().MergePolygons(set, 0, merged);
  return merged;
}

std::vector<K::Point_2> CgalOnce() {
  std::vector<K::Point_2> out;
  CGAL::connect_holes(gCgalInput, std::back_inserter(out));
  return out;
}

void BM_MergeGrid_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OursOnce().size());
}
void BM_MergeGrid_Cgal(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CgalOnce().size());
}
BENCHMARK(BM_MergeGrid_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeGrid_Cgal)->Unit(benchmark::kMillisecond);

class TRatioReporter : public benchmark::ConsoleReporter {
public:
  TRatioReporter() : ConsoleReporter(OO_Tabular) {}
  std::map<std::string, double> time;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) time[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  P().SetPolygonMergeGap_Inch(0);
  MakeInputs();

  const TDynDynFPoints merged = OursOnce();
  const double area = merged.empty() ? 0 : P().GetPolygonArea_TDynFPoints(merged[0]);
  const bool crossing = !merged.empty() && P().IsPolygonSelfIntersected(merged[0]);
  std::printf("ours: %zu polygon(s), %zu points, area %.12g (want 9100), proper self-crossing %s\n",
              merged.size(), merged.empty() ? size_t{0} : merged[0].size(), area, crossing ? "yes" : "no");
  const std::vector<K::Point_2> cgal = CgalOnce();
  CPolygon cgalPolygon(cgal.begin(), cgal.end());
  std::printf("CGAL connect_holes: %zu points, area %.12g\n", cgal.size(), CGAL::to_double(cgalPolygon.area()));

  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.time["BM_MergeGrid_Ours"], theirs = reporter.time["BM_MergeGrid_Cgal"];
  if (ours > 0 && theirs > 0) std::printf("MergeGrid ratio ours/CGAL = %.2f\n", ours / theirs);
  benchmark::Shutdown();
  return 0;
}
