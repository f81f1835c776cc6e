// HSV to RGB over 4096 x 4096 random triples: the raster manager's integer ColorHSV2RGB,
// called once per pixel in a loop and as the array operation ColorHSV2RGB_Array, against
// OpenCV's cvtColor(COLOR_HSV2BGR_FULL) on the same colours. OpenCV's full-range 8-bit hue
// is a byte with 255 = a full turn, ours is in degrees: each random byte hue is given to ours
// as the nearest whole degree. Before anything is timed, the two forms of ours must agree
// exactly and OpenCV must agree within a few levels per channel. The array operation and
// OpenCV run at one thread each and at each side's default threads; the ratios compare runs
// of the same setting.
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

#include "BenchCommon.h"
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
  size_t arrayDiffer = 0;
  for (size_t i = 0; i < kPixels; ++i) arrayDiffer += std::memcmp(&array[i], &ours[3 * i], 3) != 0;
  std::printf("agreement: ColorHSV2RGB_Array differs from ColorHSV2RGB in %zu of %zu pixels\n", arrayDiffer, kPixels);
  if (arrayDiffer != 0) return false;
  cv::Mat theirs;
  cv::cvtColor(in.hsv, theirs, cv::COLOR_HSV2BGR_FULL);
  const uint8_t* t = theirs.ptr<uint8_t>();
  int maxDiff = 0;
  double sumDiff = 0;
  size_t differ = 0;
  for (size_t i = 0; i < kPixels * 3; ++i) {
    const int d = std::abs(ours[i] - t[i]);
    maxDiff = std::max(maxDiff, d);
    sumDiff += d;
    differ += d != 0;
  }
  std::printf("agreement with OpenCV: %zu of %zu channels differ (hue quantisation), max %d, mean %.3f\n", differ,
              kPixels * 3, maxDiff, sumDiff / static_cast<double>(kPixels * 3));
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
  bench::UseThreads(state.range(0));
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
  bench::UseThreads(state.range(0));
  cv::Mat out(kSide, kSide, CV_8UC3);
  for (auto _ : state) {
    cv::cvtColor(in.hsv, out, cv::COLOR_HSV2BGR_FULL);
    benchmark::DoNotOptimize(out.data);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPixels));
}

// The per-pixel call is a plain loop on one thread. Argument 1: one thread each side;
// 0: each side's default (ours on every core, OpenCV's pool).
BENCHMARK(BM_Ours_ColorHSV2RGB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_ColorHSV2RGB_Array)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCV_cvtColor)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  bench::PrintHeader("ColorHSV2RGB: ColorHSV2RGB_Array against cv::cvtColor(COLOR_HSV2BGR_FULL), 4096 x 4096");
  benchmark::Initialize(&argc, argv);
  if (!CheckComparable()) {
    std::fprintf(stderr, "results differ beyond the expected quantisation: not timing\n");
    return 1;
  }
  {
    // The array operation at one thread and at every core: the same bytes.
    std::vector<TBGR24> one(kPixels), all(kPixels);
    bench::UseThreads(1);
    OursArray(Input().ours, one);
    bench::UseThreads(0);
    OursArray(Input().ours, all);
    size_t differ = 0;
    for (size_t i = 0; i < kPixels; ++i) differ += std::memcmp(&one[i], &all[i], sizeof(TBGR24)) != 0;
    std::printf("agreement: the array operation at 1 thread and at %d threads differs in %zu pixels\n",
                RastThreadsInUse(), differ);
  }
  bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Ratio("BM_Ours_ColorHSV2RGB", "BM_OpenCV_cvtColor/threads:1", "per-pixel ours (1 thread)/OpenCV 1 thread");
  reporter.Ratio("BM_Ours_ColorHSV2RGB_Array/threads:1", "BM_OpenCV_cvtColor/threads:1", "array/OpenCV, 1 thread each");
  reporter.Ratio("BM_Ours_ColorHSV2RGB_Array/threads:0", "BM_OpenCV_cvtColor/threads:0", "array/OpenCV, default threads");
  benchmark::Shutdown();
  return 0;
}
