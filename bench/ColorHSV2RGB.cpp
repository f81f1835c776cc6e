// HSV to RGB over 4096 x 4096 random triples: the raster manager's integer ColorHSV2RGB,
// called once per pixel in a loop and as the array operation ColorHSV2RGB_Array, against
// OpenCV's cvtColor(COLOR_HSV2BGR_FULL) on the same colours. OpenCV's full-range 8-bit hue
// is a byte with 255 = a full turn, ours is in degrees: each random byte hue is given to ours
// as the nearest whole degree. Before anything is timed, the two forms of ours must agree
// exactly and OpenCV must agree within a few levels per channel; the ratios are printed at
// the end.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CrossLibrary.h"
#include "RastManager.h"

namespace {

constexpr int kSide = 4096;
constexpr size_t kPixels = static_cast<size_t>(kSide) * kSide;

struct TInput {
  std::vector<THSVColor> ours;
  cv::Mat hsv;  // CV_8UC3, hue 0..255 for a full turn
};

const TInput& Input() {
  static const TInput input = [] {
    TInput in;
    in.ours.resize(kPixels);
    in.hsv.create(kSide, kSide, CV_8UC3);
    std::mt19937 rng(20261221);
    std::uniform_int_distribution<int> byte(0, 255);
    uint8_t* p = in.hsv.ptr<uint8_t>();
    for (size_t i = 0; i < kPixels; ++i) {
      const int h = byte(rng), s = byte(rng), v = byte(rng);
      p[3 * i] = static_cast<uint8_t>(h), p[3 * i + 1] = static_cast<uint8_t>(s), p[3 * i + 2] = static_cast<uint8_t>(v);
      // Nearest whole degree of h / 255 of a turn (255 gives 360, which both read as red).
      in.ours[i] = THSVColor{static_cast<uint16_t>((h * 360 + 127) / 255), static_cast<uint8_t>(s), static_cast<uint8_t>(v)};
    }
    return in;
  }();
  return input;
}

void Ours(const std::vector<THSVColor>& in, uint8_t* bgr) {
  const TRastManager& rm = *TRastManager::Instance();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i, bgr += 3) rm.ColorHSV2RGB(in[i].H, in[i].S, in[i].V, bgr[2], bgr[1], bgr[0]);
}

void OursArray(const std::vector<THSVColor>& in, std::vector<TBGR24>& bgr) {
  TRastManager::Instance()->ColorHSV2RGB_Array(in, bgr);
}

// Both produce BGR bytes; the hue quantisation (whole degrees against 1/255 turns) and
// OpenCV's float arithmetic allow a few levels of difference per channel.
bool CheckComparable() {
  const TInput& in = Input();
  std::vector<uint8_t> ours(kPixels * 3);
  Ours(in.ours, ours.data());
  std::vector<TBGR24> array(kPixels);
  OursArray(in.ours, array);
  static_assert(sizeof(TBGR24) == 3);
  if (std::memcmp(array.data(), ours.data(), ours.size()) != 0) {
    std::printf("ColorHSV2RGB_Array differs from ColorHSV2RGB\n");
    return false;
  }
  cv::Mat theirs;
  cv::cvtColor(in.hsv, theirs, cv::COLOR_HSV2BGR_FULL);
  const uint8_t* t = theirs.ptr<uint8_t>();
  int maxDiff = 0;
  double sumDiff = 0;
  for (size_t i = 0; i < kPixels * 3; ++i) {
    const int d = std::abs(ours[i] - t[i]);
    maxDiff = std::max(maxDiff, d);
    sumDiff += d;
  }
  std::printf("comparison: max channel difference %d, mean %.3f over %zu channels\n", maxDiff,
              sumDiff / static_cast<double>(kPixels * 3), kPixels * 3);
  return maxDiff <= 6;
}

void BM_Ours_ColorHSV2RGB(benchmark::State& state) {
  const TInput& in = Input();
  std::vector<uint8_t> out(kPixels * 3);
  for (auto _ : state) {
    Ours(in.ours, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}

void BM_Ours_ColorHSV2RGB_Array(benchmark::State& state) {
  const TInput& in = Input();
  std::vector<TBGR24> out(kPixels);
  for (auto _ : state) {
    OursArray(in.ours, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}

void BM_OpenCV_cvtColor(benchmark::State& state) {
  const TInput& in = Input();
  const int threads = static_cast<int>(state.range(0));
  const int saved = cv::getNumThreads();
  cv::setNumThreads(threads);
  cv::Mat out(kSide, kSide, CV_8UC3);
  for (auto _ : state) {
    cv::cvtColor(in.hsv, out, cv::COLOR_HSV2BGR_FULL);
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  cv::setNumThreads(saved);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}

BENCHMARK(BM_Ours_ColorHSV2RGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ColorHSV2RGB_Array)->Unit(benchmark::kMillisecond);
// 1 thread: the like-for-like comparison (ours is single-threaded); 0: OpenCV's default pool.
BENCHMARK(BM_OpenCV_cvtColor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Console output plus the best time per iteration of each benchmark over its repetitions
// (--benchmark_repetitions=N steadies the ratios on a busy machine). When only aggregates
// are reported, the medians stand in.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool single = r.run_type == Run::RT_Iteration && r.iterations > 0;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!single && !median) continue;
      const double t = r.GetAdjustedRealTime();
      auto [it, fresh] = times.emplace(r.run_name.str(), t);
      if (!fresh && single) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  benchmark::Initialize(&argc, argv);
  if (!CheckComparable()) {
    std::fprintf(stderr, "results differ beyond the expected quantisation: not timing\n");
    return 1;
  }
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  // "ours" is the per-pixel loop, "ours array" the array operation.
  for (const auto& [ours, oursName] : {std::pair{"BM_Ours_ColorHSV2RGB", "ours"},
                                       std::pair{"BM_Ours_ColorHSV2RGB_Array", "ours array"}})
    for (const auto& [anchor, anchorName] : {std::pair{"BM_OpenCV_cvtColor/1", "OpenCV 1 thread"},
                                             std::pair{"BM_OpenCV_cvtColor/0", "OpenCV default threads"}}) {
      const auto o = t.find(ours), a = t.find(anchor);
      if (o != t.end() && a != t.end() && a->second > 0)
        std::printf("ratio %s/%s = %.2f (below 1: ours is faster)\n", oursName, anchorName, o->second / a->second);
    }
  benchmark::Shutdown();
  return 0;
}
